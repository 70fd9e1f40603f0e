#pragma once
// What a decoder needs from the rest of the program: the heat state, language texts,
// notifications, its communication log and the race manager's passing entry. The core wiring
// implements it on the core's services; tests give a fake. Threads: HeatState, Text, Notify,
// NoticeOpen, Withdraw and CreateCommLog may be called from any thread; ProcessPassing runs on the window
// thread only (decoders reach it through TPassingHandOver).

#include <QByteArray>
#include <QString>

// One passing as a device reported it. The race logic's lap record is built from it on the
// window thread (TDecoderHost::ProcessPassing).
struct TDecoderPassing {
    quint16 Source = 0; // AMBID_Source: 0 AMB 20, 1 AMBrc text, 2 RobiLap, 3 AMB binary, 5 Kyosho, 6 GiroZ
    quint32 SeqNr = 0;
    QString TxNr;
    quint32 Time = 0; // ms on the decoder time base
    qint32 Hits = 0;
    qint32 Strength = 0;
    qint32 BatteryLoop = 0;
    // Timed on a clock the heat's times are not on (see TBase_Decoder::RelativeTime): stored as a
    // passing, never counted, never a reference.
    bool Stale = false;
    // A doubtful time held under this id (with Stale); the device's later times may count it.
    quint32 HoldId = 0;
    // Counts the passing handed over before under HoldId, with Time on the heat's clock: its row
    // is counted and rewritten, no new row.
    bool Recount = false;
    // A recount that the device's times never told (they fitted two clocks to the heat's end, or
    // the device went on on another one): decided by the likeliest reading of them.
    bool Likeliest = false;
};

// A communication log: lines of received ("[<]", kind 2) or sent ("[>]", kind 3) bytes, written
// as they are (mode 0) or as hexadecimal (mode 1). Any one decoder thread writes it at a time.
class TDecoderCommLog {
public:
    virtual ~TDecoderCommLog() = default;
    virtual void WriteData(const QByteArray& bytes, int mode, int kind) = 0;
};

class TDecoderHost {
public:
    enum TNoticeKind { nkError = 0, nkWarning = 1, nkInformation = 2 };
    enum TLogKind { lkInfo = 0, lkError = 1, lkReceived = 2, lkSent = 3 };

    virtual ~TDecoderHost() = default;

    // The race manager's heat state (5 none ready, 3 prepared, 0 running, 4 time over, 2 aborted).
    virtual quint8 HeatState() const = 0;
    virtual QString Text(int id) const = 0;
    // Posts a notification; a duration of 0 keeps it until the user closes it.
    virtual void Notify(int kind, const QString& title, const QString& text, int durationMs) = 0;
    // Whether a notification with this title and text is posted and not yet closed.
    virtual bool NoticeOpen(const QString& title, const QString& text) const = 0;
    // Takes back the notifications with this title and text that are not closed yet: what they
    // told is over. Any thread.
    virtual void Withdraw(const QString& title, const QString& text) = 0;
    // A new log file in the folder (relative to the program folder, ending in "\"); owned by the
    // host, alive until the host ends.
    virtual TDecoderCommLog* CreateCommLog(const QString& folder) = 0;
    // Hands the passing to the race logic as a lap; window thread.
    virtual void ProcessPassing(const TDecoderPassing& passing) = 0;
    // A line for the program's log: what the decoder found and did (Log), or what went wrong on
    // the line (LogError), for later. Any thread.
    virtual void Log(const QString& text) { (void)text; }
    virtual void LogError(const QString& text) { (void)text; }
};
