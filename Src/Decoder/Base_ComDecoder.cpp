#include "Base_ComDecoder.h"

#include "Decoder.h"
#include "Platform_Clock.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <poll.h>

namespace {
QSerialPort::DataBits ToDataBits(quint8 code) {
    switch (code) {
    case TDecoder::dbFive:
        return QSerialPort::Data5;
    case TDecoder::dbSix:
        return QSerialPort::Data6;
    case TDecoder::dbSeven:
        return QSerialPort::Data7;
    default:
        return QSerialPort::Data8;
    }
}

QSerialPort::StopBits ToStopBits(quint8 code) {
    switch (code) {
    case TDecoder::sbOneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case TDecoder::sbTwo:
        return QSerialPort::TwoStop;
    default:
        return QSerialPort::OneStop;
    }
}

QSerialPort::Parity ToParity(quint8 code) {
    switch (code) {
    case TDecoder::prOdd:
        return QSerialPort::OddParity;
    case TDecoder::prEven:
        return QSerialPort::EvenParity;
    case TDecoder::prMark:
        return QSerialPort::MarkParity;
    case TDecoder::prSpace:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}
} // namespace

TBase_ComDecoder::TBase_ComDecoder(TDecoderHost& host) : TBase_Decoder(host) {
    FPortThread.setObjectName(QStringLiteral("SerialPort"));
    FPortContext = new QObject;
    FPortContext->moveToThread(&FPortThread);
    QObject::connect(&FPortThread, &QThread::finished, FPortContext, &QObject::deleteLater);
    FPortThread.start();
}

TBase_ComDecoder::~TBase_ComDecoder() {
    ShutdownPort();
}

void TBase_ComDecoder::ShutdownPort() {
    Stop();
    if (!FPortThread.isRunning())
        return;
    RunOnPort([this] {
        delete FPort; // closes it
        FPort = nullptr;
        FOpen = false;
        return true;
    });
    FPortThread.quit();
    FPortThread.wait();
    FPortContext = nullptr;
}

bool TBase_ComDecoder::RunOnPort(const std::function<bool()>& work) {
    if (!FPortThread.isRunning() || !FPortContext)
        return false;
    if (QThread::currentThread() == &FPortThread)
        return work();
    // The port thread never waits for another thread: waiting for it here is safe.
    bool result = false;
    QMetaObject::invokeMethod(
        FPortContext, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

TBase_ComDecoder::TLineSettings TBase_ComDecoder::WantedSettings() const {
    TLineSettings s;
    if (!Config)
        return s;
    s.Name = Config->SerialPortName();
    s.BaudRate = Config->BaudRate;
    s.DataBits = Config->DataBits;
    s.StopBits = Config->StopBits;
    s.Parity = Config->Parity;
    return s;
}

QString TBase_ComDecoder::PortName() const {
    QMutexLocker lock(&FSettingsLock);
    return FLive.Name;
}

bool TBase_ComDecoder::Connect() {
    const bool ok = OpenConfiguredPort(true);
    if (!ok && !isRunning() && !Terminated())
        start();
    return ok;
}

bool TBase_ComDecoder::OpenConfiguredPort(bool keepTrying) {
    const TLineSettings wanted = WantedSettings();
    // Marked lost on the port thread, in turn with ClosePort: a close on request is never undone.
    const bool ok = RunOnPort([this, wanted, keepTrying] {
        const bool open = OpenPort(wanted, true);
        if (!open && keepTrying)
            FLost = true;
        return open;
    });
    SetConnected(ok);
    return ok;
}

bool TBase_ComDecoder::OpenPort(const TLineSettings& s, bool clearInput) {
    {
        QMutexLocker lock(&FSettingsLock);
        FLive = s;
    }
    FLost = false;
    if (FPort) {
        FPort->close();
    } else {
        FPort = new QSerialPort(FPortContext);
        QObject::connect(FPort, &QSerialPort::readyRead, FPortContext, [this] { ReadPort(); });
        QObject::connect(FPort, &QSerialPort::errorOccurred, FPortContext, [this](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                error == QSerialPort::WriteError)
                PortFailed();
        });
    }
    FPort->setPortName(s.Name);
    FOpen = false;
    if (!FPort->open(QIODevice::ReadWrite))
        return false;
    // The flow-control settings are kept in the file only: a device without RTS/CTS lines, or one
    // that sends XON/XOFF bytes as data, would stall under them.
    if (!FPort->setBaudRate(s.BaudRate) || !FPort->setDataBits(ToDataBits(s.DataBits)) ||
        !FPort->setParity(ToParity(s.Parity)) || !FPort->setStopBits(ToStopBits(s.StopBits)) ||
        !FPort->setFlowControl(QSerialPort::NoFlowControl)) {
        FPort->close();
        return false;
    }
    if (clearInput)
        FPort->clear();
    FPort->clearError();
    // Not every line has modem control (a pseudo-terminal has none); the port works without it.
    FPort->setDataTerminalReady(true);
    FPort->setRequestToSend(true);
    FPort->clearError();
    FOpen = true;
    return true;
}

void TBase_ComDecoder::ReadPort() {
    if (!FPort)
        return;
    const QByteArray bytes = FPort->readAll();
    if (!bytes.isEmpty())
        DoRxChar(bytes);
}

void TBase_ComDecoder::TakeBuffered() {
    RunOnPort([this] {
        if (FPort && FOpen) {
            FPort->waitForReadyRead(0);
            ReadPort();
        }
        return true;
    });
}

bool TBase_ComDecoder::LineGone() const {
    pollfd line{int(FPort->handle()), POLLIN, 0};
    if (line.fd < 0 || ::poll(&line, 1, 0) < 0)
        return true;
    return (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TBase_ComDecoder::PortFailed() {
    if (!FPort || !FOpen)
        return;
    // A read that finds nothing is reported as a failure too: TakeBuffered may have read the bytes
    // whose arrival the event loop was about to report. The line is up, so reading goes on.
    if (!LineGone()) {
        FPort->clearError();
        ReadPort(); // reading from an empty buffer enables the read notification again
        return;
    }
    FPort->close();
    FOpen = false;
    FLost = true;
    SetConnected(false);
    OnTransportLost();
}

TBase_ComDecoder::TLineSettings TBase_ComDecoder::LiveSettings() const {
    QMutexLocker lock(&FSettingsLock);
    return FLive;
}

bool TBase_ComDecoder::ReopenIfLost() {
    if (!FLost || Terminated())
        return false;
    const qint64 now = TClock::Current().SteadyMs();
    if (now - FLastReopenMs < kReopenPeriodMs)
        return false;
    FLastReopenMs = now;
    const TLineSettings live = LiveSettings();
    // Decided again on the port thread, in turn with Connect and ClosePort: a port that was opened
    // or closed on request meanwhile stays as it is.
    bool tried = false;
    const bool open = RunOnPort([this, live, &tried] {
        if (!FLost)
            return false;
        tried = true;
        return OpenPort(live, false);
    });
    if (!tried)
        return false;
    if (!open) {
        FLost = true;
        return false;
    }
    SetConnected(true);
    OnTransportReopened();
    return true;
}

bool TBase_ComDecoder::ReopenPort() {
    if (Terminated())
        return false;
    const TLineSettings live = LiveSettings();
    bool tried = false;
    const bool open = RunOnPort([this, live, &tried] {
        // A port closed, lost or opened on request meanwhile stays as it is.
        if (!FPort || !FOpen || FLost)
            return false;
        tried = true;
        // Opened again: what the port holds then (the device back on another terminal under the
        // name, with what it sent meanwhile) comes with this opening, not the last one. Told before
        // the port thread can read it.
        SetConnected(false);
        if (OpenPort(live, false)) {
            SetConnected(true);
            return true;
        }
        FLost = true;
        OnTransportLost();
        return false;
    });
    if (open)
        OnTransportReopened();
    return tried && open;
}

bool TBase_ComDecoder::ClosePort() {
    const bool ok = RunOnPort([this] {
        if (FPort && FOpen && FPort->bytesToWrite() > 0)
            FPort->waitForBytesWritten(100); // a goodbye still queued goes out first
        // What the device sent up to the close is parsed, not left in the line.
        if (FPort && FOpen) {
            FPort->waitForReadyRead(0);
            ReadPort();
        }
        if (FPort)
            FPort->close();
        FOpen = false;
        FLost = false;
        return true;
    });
    SetConnected(false);
    return ok || !FPortThread.isRunning();
}

bool TBase_ComDecoder::SettingsChanged() const {
    const TLineSettings wanted = WantedSettings();
    QMutexLocker lock(&FSettingsLock);
    return !(wanted == FLive);
}

bool TBase_ComDecoder::SendBytes(const QByteArray& bytes) {
    if (!FOpen || !FPortContext)
        return false;
    return QMetaObject::invokeMethod(
        FPortContext,
        [this, bytes] {
            if (FPort && FOpen)
                FPort->write(bytes);
        },
        Qt::QueuedConnection);
}

bool TBase_ComDecoder::SendText(const QString& text) {
    LogData(text.toLatin1(), 0, TDecoderHost::lkSent);
    return SendBytes(text.toLatin1());
}

void TBase_ComDecoder::SetLines(bool on) {
    if (!FPortContext)
        return;
    QMetaObject::invokeMethod(
        FPortContext,
        [this, on] {
            if (!FPort || !FOpen)
                return;
            FPort->setDataTerminalReady(on);
            FPort->setRequestToSend(on);
            FPort->clearError();
        },
        Qt::QueuedConnection);
}

void TBase_ComDecoder::RaiseLines() {
    SetLines(true);
}

void TBase_ComDecoder::LowerLines() {
    SetLines(false);
}

void TBase_ComDecoder::Execute() {
    qint64 lastCheck = WatchdogFromMs();
    while (!Terminated()) {
        const qint64 now = TClock::Current().SteadyMs();
        if (now - lastCheck > kWatchdogPeriodMs) {
            CheckWatchdog();
            lastCheck = now;
        }
        ReopenIfLost();
        OnTurn(now);
        QThread::msleep(10);
    }
}

void TBase_ComDecoder::Delay(int ms) {
    TBase_Decoder::Delay(ms);
}
