#pragma once
// A decoder host for tests: a settable heat state, texts "T<id>" (with "%s" for the ids that take
// a name), recorded notices, communication-log lines and passings, and notices that stay open
// until a test closes them.

#include "Decoder_Host.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

struct TFakeNotice {
    int Kind = 0;
    QString Title;
    QString Text;
    int DurationMs = 0;
    bool Open = true;
};

// One passing of the device as the race logic holds it: a recount rewrites the row of the passing
// held before under its id.
struct TPassingRow {
    QString Tx;
    quint32 Time = 0;
    bool Counted = false;
    bool Likeliest = false; // counted by the likeliest reading of the device's times
};
std::vector<TPassingRow> PassingRows(const std::vector<TDecoderPassing>& passings);
// Every row there is, and each counted.
bool AllCounted(const std::vector<TPassingRow>& rows, size_t count);

class TFakeCommLog : public TDecoderCommLog {
public:
    explicit TFakeCommLog(const QString& folder) : Folder(folder) {}
    void WriteData(const QByteArray& bytes, int mode, int kind) override;
    QString Folder;
    QStringList Lines; // "<kind>:<text>" with the bytes as hex in mode 1
    mutable QMutex Lock;
};

class TFakeDecoderHost : public TDecoderHost {
public:
    TFakeDecoderHost() = default;
    // Takes the passings a stopped decoder posted to the window thread and no event loop ran yet
    // (a test that ended early): they would reach this host after it is gone.
    ~TFakeDecoderHost() override;
    quint8 HeatState() const override { return State; }
    QString Text(int id) const override;
    void Notify(int kind, const QString& title, const QString& text, int durationMs) override;
    bool NoticeOpen(const QString& title, const QString& text) const override;
    // Closes the open notices of this title and text.
    void Withdraw(const QString& title, const QString& text) override;
    TDecoderCommLog* CreateCommLog(const QString& folder) override;
    void ProcessPassing(const TDecoderPassing& passing) override;
    void Log(const QString& text) override;
    void LogError(const QString& text) override;
    // Every log line in order; and the error lines alone.
    QStringList LogLines() const;
    QStringList ErrorLines() const;

    QList<TFakeNotice> Notices() const;
    int CountNotices(const QString& text) const;
    void CloseNotices();
    std::vector<TDecoderPassing> Passings() const;
    int PassingCount() const;
    std::vector<TPassingRow> Rows() const { return PassingRows(Passings()); }
    int RowCount() const { return int(Rows().size()); }
    QStringList LogFolders() const;

    std::atomic<quint8> State{5};
    // Runs inside ProcessPassing on the window thread (a test's hook).
    std::function<void(const TDecoderPassing&)> OnPassing;

private:
    mutable QMutex FLock;
    QList<TFakeNotice> FNotices;
    std::vector<TDecoderPassing> FPassings;
    QStringList FLogLines;
    QStringList FErrorLines;
    std::vector<std::unique_ptr<TFakeCommLog>> FLogs;
};
