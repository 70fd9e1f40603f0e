#include "Core_DecoderManager.h"

#include "Amb20_Decoder.h"
#include "AmbRC4_ComDecoder.h"
#include "AmbRC4_NetDecoder.h"
#include "AmbRC_ComDecoder.h"
#include "AmbRC_USBDecoder.h"
#include "Core_TextIds.h"
#include "GiroZ_ComDecoder.h"
#include "KyoshoIcTag_ComDecoder.h"
#include "Platform_Format.h"
#include "RobiLap_ComDecoder.h"
#include "RobiLap_HidDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

TCore_DecoderManager::TCore_DecoderManager(TDecoderHost& host) : FHost(host) {
    FDecoderList.Load();
    FControlThread.setObjectName(QStringLiteral("DecoderControl"));
    FControl = new QObject;
    FControl->moveToThread(&FControlThread);
    QObject::connect(&FControlThread, &QThread::finished, FControl, &QObject::deleteLater);
    FControlThread.start();
}

TCore_DecoderManager::~TCore_DecoderManager() {
    // Requests still queued are moot; the one running ends its waits at once, then the decoder is
    // stopped on the control thread. No decoder thread waits for this thread meanwhile: Abort lets
    // every passing go.
    FClosing = true;
    {
        QMutexLocker lock(&FDecoderLock);
        if (FDecoder)
            FDecoder->Abort();
    }
    QMetaObject::invokeMethod(
        FControl,
        [this] {
            DoStop();
            FControlThread.quit();
        },
        Qt::QueuedConnection);
    FControlThread.wait();
    // The program may end without its event loop running again: what the decoder handed over
    // reaches the host now, the times its stop decided with it.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    FDecoderList.Clear();
}

std::unique_ptr<TBase_Decoder> TCore_DecoderManager::CreateDecoder(quint8 type, quint8 interfaceType,
                                                                   TDecoderHost& host) {
    if (type == 0 && interfaceType == 0)
        return std::make_unique<TAmb20_Decoder>(host);
    if (type == 1 && interfaceType == 0)
        return std::make_unique<TAmbRC_ComDecoder>(host);
    if (type == 1 && interfaceType == 1)
        return std::make_unique<TAmbRC_USBDecoder>(host);
    if (type == 2 && interfaceType == 0)
        return std::make_unique<TAmbRC3_ComDecoder>(host);
    if (type == 2 && interfaceType == 2)
        return std::make_unique<TAmbRC3_NetDecoder>(host);
    if (type == 3 && interfaceType == 0)
        return std::make_unique<TAmbRC4_ComDecoder>(host);
    if (type == 3 && interfaceType == 2)
        return std::make_unique<TAmbRC4_NetDecoder>(host);
    if (type == 4 && interfaceType == 0)
        return std::make_unique<TRobiLap_ComDecoder>(host);
    if (type == 4 && interfaceType == 1)
        return std::make_unique<TRobiLap_HidDecoder>(host);
    if (type == 6 && interfaceType == 0)
        return std::make_unique<TKyoshoIcTag_ComDecoder>(host);
    if (type == 7 && interfaceType == 0)
        return std::make_unique<TGiroZ_ComDecoder>(host);
    // The other device families have no class here yet: their cells stay empty.
    return nullptr;
}

TBase_Decoder* TCore_DecoderManager::Decoder() const {
    QMutexLocker lock(&FDecoderLock);
    return FDecoder.get();
}

void TCore_DecoderManager::StartDecoder() {
    Post(TRequest::Start);
}

void TCore_DecoderManager::StopDecoder() {
    Post(TRequest::Stop);
}

void TCore_DecoderManager::RestartDecoder() {
    Post(TRequest::Restart);
}

void TCore_DecoderManager::ResetDecoderTime(std::optional<qint64> zeroMs) {
    {
        // At once, not when the request runs: the heat runs from its zero on, and a passing timed
        // on the device's old clock meanwhile must not count into it. Also while the device is
        // away: its times count from the zero when it is back.
        QMutexLocker lock(&FDecoderLock);
        if (FDecoder)
            FDecoder->MarkHeatStart(zeroMs);
    }
    Post(TRequest::ResetTime);
}

void TCore_DecoderManager::DecideWaitingTimes() {
    QMutexLocker lock(&FDecoderLock);
    if (FDecoder)
        FDecoder->DecideWaitingTimes();
}

void TCore_DecoderManager::Post(TRequest request) {
    if (FClosing)
        return;
    ++FPending;
    QMetaObject::invokeMethod(
        FControl,
        [this, request] {
            if (!FClosing) {
                try {
                    Run(request);
                } catch (...) {
                    // A fault in one request leaves the manager ready for the next.
                }
            }
            --FPending;
        },
        Qt::QueuedConnection);
}

bool TCore_DecoderManager::WaitIdle(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (FPending > 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // Deliver the status texts the requests posted.
    QCoreApplication::processEvents();
    return true;
}

void TCore_DecoderManager::Run(TRequest request) {
    switch (request) {
    case TRequest::Start:
        DoStart();
        break;
    case TRequest::Stop:
        DoStop();
        break;
    case TRequest::Restart:
        DoRestart();
        break;
    case TRequest::ResetTime:
        if (FDecoder && FDecoder->Connected())
            FDecoder->ResetDecoderTime();
        break;
    }
}

void TCore_DecoderManager::DoStart() {
    TDecoder* config = FDecoderList.FirstActive();
    if (!config) {
        FailText(FHost.Text(TextId::kDecoderNoActive));
        return;
    }
    const quint8 type = config->DecoderType;
    const quint8 iface = config->InterfaceType;
    if (type == FCurrentType && iface == FCurrentInterface)
        return;
    DoStop();
    std::unique_ptr<TBase_Decoder> decoder = CreateDecoder(type, iface, FHost);
    if (!decoder)
        return;
    decoder->Config = config;
    decoder->OnStatusChange = [this](TBase_Decoder* sender, bool online) { DecoderStatusChanged(sender, online); };
    {
        QMutexLocker lock(&FNameLock);
        FDecoderName = decoder->GetDecoderName();
    }
    SetStatusText(SafeFormat(QStringLiteral("  %s : %s"), {decoder->GetDecoderName(), QStringLiteral("Offline")}));
    {
        QMutexLocker lock(&FDecoderLock);
        FDecoder = std::move(decoder);
        if (FClosing)
            FDecoder->Abort();
    }

    bool connected = false;
    bool started = false;
    try {
        connected = FDecoder->Connect();
        if (connected)
            started = FDecoder->InitDecoder() && FDecoder->ResetDecoderTime();
    } catch (...) {
        started = false;
    }
    if (FClosing)
        return;

    if (!connected) {
        FCurrentType = TDecoder::kNoDecoderType;
        FCurrentInterface = TDecoder::kNoInterface;
        // A serial decoder keeps trying its port and takes the device up once it opens; until the
        // device is heard, its silence adds no offline notice to this one.
        FDecoder->SkipOfflineNotice();
        Fail(iface == 1   ? TextId::kDecoderUsbOpenFailed
             : iface == 2 ? TextId::kDecoderTcpOpenFailed
                          : TextId::kDecoderSerialOpenFailed);
    } else if (!started) {
        FCurrentType = TDecoder::kNoDecoderType;
        FCurrentInterface = TDecoder::kNoInterface;
        // One notice for one failure: the device that never answered is not also reported
        // offline by the watchdog.
        FDecoder->SkipOfflineNotice();
        FailText(SafeFormat(FHost.Text(TextId::kDecoderInitFailed), {FDecoder->GetDecoderName()}));
    } else {
        FCurrentType = type;
        FCurrentInterface = iface;
    }
}

void TCore_DecoderManager::DoStop() {
    std::unique_ptr<TBase_Decoder> decoder;
    {
        QMutexLocker lock(&FDecoderLock);
        decoder = std::move(FDecoder);
    }
    if (!decoder)
        return;
    decoder->Stop();
    decoder->Disconnect();
    // Nothing more comes to tell the times that still wait: each is decided by its likeliest
    // reading, so that no passing the device sent is lost with the decoder.
    decoder->DecideWaitingTimes();
    decoder.reset();
    QMutexLocker lock(&FNameLock);
    FDecoderName.clear();
}

void TCore_DecoderManager::DoRestart() {
    TDecoder* config = FDecoderList.FirstActive();
    if (!config)
        return;
    if (config->DecoderType != FCurrentType || config->InterfaceType != FCurrentInterface) {
        DoStop();
        DoStart();
    } else if (FDecoder) {
        FDecoder->Reconnect();
    }
}

void TCore_DecoderManager::DecoderStatusChanged(TBase_Decoder* sender, bool online) {
    QString name;
    {
        QMutexLocker lock(&FNameLock);
        name = FDecoderName;
    }
    // Back online: the notice that the decoder went offline is over.
    if (online && sender)
        FHost.Withdraw(TBase_Decoder::kTitle, sender->OfflineText());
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
    FHost.Notify(TDecoderHost::nkError, TBase_Decoder::kTitle, text, 10000);
}
