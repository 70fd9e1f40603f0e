#include "Core_DecoderManager.h"

#include "Core_TextIds.h"
#include "Platform_Format.h"
#include "RobiLap_ComDecoder.h"
#include "RobiLap_HidDecoder.h"

TCore_DecoderManager::TCore_DecoderManager(TDecoderHost& host) : FHost(host) {
    FDecoderList.Load();
}

TCore_DecoderManager::~TCore_DecoderManager() {
    FStarting = false;
    StopDecoder();
    FDecoderList.Clear();
}

std::unique_ptr<TBase_Decoder> TCore_DecoderManager::CreateDecoder(quint8 type, quint8 interfaceType,
                                                                   TDecoderHost& host) {
    if (type == 4 && interfaceType == 0)
        return std::make_unique<TRobiLap_ComDecoder>(host);
    if (type == 4 && interfaceType == 1)
        return std::make_unique<TRobiLap_HidDecoder>(host);
    // The other device families have no class here yet: their cells stay empty.
    return nullptr;
}

void TCore_DecoderManager::StartDecoder() {
    if (FStarting)
        return;
    TDecoder* config = FDecoderList.FirstActive();
    if (!config) {
        FailText(FHost.Text(TextId::kDecoderNoActive));
        return;
    }
    const quint8 type = config->DecoderType;
    const quint8 iface = config->InterfaceType;
    if (type == FCurrentType && iface == FCurrentInterface)
        return;
    if (FDecoder) {
        FDecoder->Stop();
        FDecoder->Disconnect();
        FDecoder.reset();
    }
    std::unique_ptr<TBase_Decoder> decoder = CreateDecoder(type, iface, FHost);
    if (!decoder)
        return;
    FDecoder = std::move(decoder);
    FDecoder->Config = config;
    FDecoder->OnStatusChange = [this](TBase_Decoder* sender, bool online) { DecoderStatusChanged(sender, online); };
    {
        QMutexLocker lock(&FNameLock);
        FDecoderName = FDecoder->GetDecoderName();
    }
    SetStatusText(SafeFormat(QStringLiteral("  %s : %s"), {FDecoder->GetDecoderName(), QStringLiteral("Offline")}));

    // The waits of a start let window events run; a restart or stop asked for meanwhile runs
    // once the start has ended, never under the decoder's feet.
    FStarting = true;
    bool connected = false;
    bool started = false;
    try {
        connected = FDecoder->Connect();
        if (connected)
            started = FDecoder->InitDecoder() && FDecoder->ResetDecoderTime();
    } catch (...) {
        started = false;
    }
    FStarting = false;

    if (!connected) {
        FCurrentType = TDecoder::kNoDecoderType;
        FCurrentInterface = TDecoder::kNoInterface;
        Fail(iface == 1   ? TextId::kDecoderUsbOpenFailed
             : iface == 2 ? TextId::kDecoderTcpOpenFailed
                          : TextId::kDecoderSerialOpenFailed);
    } else if (!started) {
        FCurrentType = TDecoder::kNoDecoderType;
        FCurrentInterface = TDecoder::kNoInterface;
        FailText(SafeFormat(FHost.Text(TextId::kDecoderInitFailed), {FDecoder->GetDecoderName()}));
    } else {
        FCurrentType = type;
        FCurrentInterface = iface;
    }

    if (FStopPending) {
        FStopPending = false;
        FRestartPending = false;
        StopDecoder();
    } else if (FRestartPending) {
        FRestartPending = false;
        RestartDecoder();
    }
}

void TCore_DecoderManager::StopDecoder() {
    if (FStarting) {
        FStopPending = true;
        return;
    }
    if (!FDecoder)
        return;
    FDecoder->Stop();
    FDecoder->Disconnect();
    FDecoder.reset();
    QMutexLocker lock(&FNameLock);
    FDecoderName.clear();
}

void TCore_DecoderManager::RestartDecoder() {
    if (FStarting) {
        FRestartPending = true;
        return;
    }
    TDecoder* config = FDecoderList.FirstActive();
    if (!config)
        return;
    if (config->DecoderType != FCurrentType || config->InterfaceType != FCurrentInterface) {
        StopDecoder();
        StartDecoder();
    } else if (FDecoder) {
        FDecoder->Reconnect();
    }
}

void TCore_DecoderManager::ResetDecoderTime() {
    if (FDecoder && FDecoder->Connected())
        FDecoder->ResetDecoderTime();
}

void TCore_DecoderManager::DecoderStatusChanged(TBase_Decoder* sender, bool online) {
    QString name;
    {
        QMutexLocker lock(&FNameLock);
        name = FDecoderName;
    }
    if (name.isEmpty())
        name = QStringLiteral("Undefined");
    SetStatusText(
        SafeFormat(QStringLiteral(" %s : %s"), {name, online ? QStringLiteral("Online") : QStringLiteral("Offline")}));
}

void TCore_DecoderManager::SetStatusText(const QString& text) {
    QMetaObject::invokeMethod(
        &FContext,
        [this, text] {
            if (OnStatusText)
                OnStatusText(text);
        },
        Qt::QueuedConnection);
}

void TCore_DecoderManager::Fail(int textId) {
    FailText(FHost.Text(textId));
}

void TCore_DecoderManager::FailText(const QString& text) {
    FHost.Notify(TDecoderHost::nkError, TBase_Decoder::kTitleManager, text, 10000);
}
