/*
 * Stands in for the decoder's host in tests. It records what the decoder hands over (notices,
 * passings, log and error lines, comm logs) under one mutex, because the decoder may call from its
 * own threads while the test reads copies through the accessors. PassingRows folds a passing list
 * into result rows, replacing a held passing's row when its recount arrives.
 */
#include "FakeDecoderHost.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <map>

// Mode 1 logs the bytes as upper-case hex, other modes as Latin-1 text; for example, kind 2 in
// mode 1 with bytes 0x0A 0xFF gives "2:0AFF".
void TFakeCommLog::WriteData(const QByteArray& bytes, int mode, int kind) {
    QMutexLocker lock(&Lock);
    Lines << QStringLiteral("%1:%2").arg(kind).arg(mode == 1 ? QString::fromLatin1(bytes.toHex().toUpper())
                                                             : QString::fromLatin1(bytes));
}

TFakeDecoderHost::~TFakeDecoderHost() {
    OnPassing = nullptr; // the test's hook may use what the test freed already
    QCoreApplication* app = QCoreApplication::instance();
    // Queued meta-calls posted to the application object are delivered now, while the host still
    // exists, but only on the application's thread.
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

QString TFakeDecoderHost::Text(int id) const {
    // Only %1 is filled, so the "%s" slots stay literal; for example, id 32020 yields "T32020 %s
    // %s/%s".
    if (id == 11033 || id == 21028 || id == 21020 || id == 30200 || id == 30201 || id == 33000 || id == 33001)
        return QStringLiteral("T%1 %s").arg(id);
    if (id == 32020)
        return QStringLiteral("T%1 %s %s/%s").arg(id);
    return QStringLiteral("T%1").arg(id);
}

void TFakeDecoderHost::Notify(int kind, const QString& title, const QString& text, int durationMs) {
    QMutexLocker lock(&FLock);
    // A timed notice closes by itself; the tests look at what was posted.
    FNotices.append({kind, title, text, durationMs, durationMs == 0});
}

bool TFakeDecoderHost::NoticeOpen(const QString& title, const QString& text) const {
    QMutexLocker lock(&FLock);
    for (const TFakeNotice& n : FNotices)
        if (n.Open && n.Title == title && n.Text == text)
            return true;
    return false;
}

void TFakeDecoderHost::Withdraw(const QString& title, const QString& text) {
    QMutexLocker lock(&FLock);
    for (TFakeNotice& n : FNotices)
        if (n.Title == title && n.Text == text)
            n.Open = false;
}

std::vector<TPassingRow> PassingRows(const std::vector<TDecoderPassing>& passings) {
    std::vector<TPassingRow> rows;
    std::map<quint32, size_t> held;
    for (const TDecoderPassing& p : passings) {
        // A recount replaces the row remembered for its HoldId and is marked counted. A recount
        // with an unknown HoldId becomes a new row. For example, A (hold 5), B, then a recount of
        // hold 5 gives two rows, with row 0 replaced.
        const auto it = p.Recount ? held.find(p.HoldId) : held.end();
        if (it != held.end()) {
            rows[it->second] = {p.TxNr, p.Time, true, p.Likeliest};
            continue;
        }
        // A repeated HoldId without Recount moves the remembered row to the newer passing.
        if (p.HoldId != 0)
            held[p.HoldId] = rows.size();
        rows.push_back({p.TxNr, p.Time, !p.Stale, false});
    }
    return rows;
}

bool AllCounted(const std::vector<TPassingRow>& rows, size_t count) {
    // The count must match exactly; an empty list with count 0 is true.
    return rows.size() == count &&
           std::all_of(rows.begin(), rows.end(), [](const TPassingRow& r) { return r.Counted; });
}

TDecoderCommLog* TFakeDecoderHost::CreateCommLog(const QString& folder) {
    QMutexLocker lock(&FLock);
    // The host owns the logs, so the returned pointer lives as long as the host.
    FLogs.push_back(std::make_unique<TFakeCommLog>(folder));
    return FLogs.back().get();
}

void TFakeDecoderHost::ProcessPassing(const TDecoderPassing& passing) {
    {
        QMutexLocker lock(&FLock);
        FPassings.push_back(passing);
    }
    // The hook runs after the lock is released, so it may call the host's accessors, which take
    // that same lock.
    if (OnPassing)
        OnPassing(passing);
}

QList<TFakeNotice> TFakeDecoderHost::Notices() const {
    QMutexLocker lock(&FLock);
    return FNotices;
}

int TFakeDecoderHost::CountNotices(const QString& text) const {
    QMutexLocker lock(&FLock);
    int n = 0;
    for (const TFakeNotice& notice : FNotices)
        n += notice.Text == text ? 1 : 0;
    return n;
}

void TFakeDecoderHost::CloseNotices() {
    QMutexLocker lock(&FLock);
    for (TFakeNotice& n : FNotices)
        n.Open = false;
}

std::vector<TDecoderPassing> TFakeDecoderHost::Passings() const {
    QMutexLocker lock(&FLock);
    return FPassings;
}

int TFakeDecoderHost::PassingCount() const {
    QMutexLocker lock(&FLock);
    return int(FPassings.size());
}

QStringList TFakeDecoderHost::LogFolders() const {
    QMutexLocker lock(&FLock);
    QStringList folders;
    for (const auto& log : FLogs)
        folders << log->Folder;
    return folders;
}

void TFakeDecoderHost::Log(const QString& text) {
    QMutexLocker lock(&FLock);
    FLogLines << text;
}

void TFakeDecoderHost::LogError(const QString& text) {
    QMutexLocker lock(&FLock);
    // Error lines go into both lists, so LogLines shows them in order with ordinary lines.
    FLogLines << text;
    FErrorLines << text;
}

QStringList TFakeDecoderHost::LogLines() const {
    QMutexLocker lock(&FLock);
    return FLogLines;
}

QStringList TFakeDecoderHost::ErrorLines() const {
    QMutexLocker lock(&FLock);
    return FErrorLines;
}
