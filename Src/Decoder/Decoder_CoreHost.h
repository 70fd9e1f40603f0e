#pragma once
// The decoder host on the core's services: the race manager's heat state and passing entry, the
// language texts, the notification queue and the log manager.
// Threads: as TDecoderHost says; the core's services are read through the global Core.

#include "Decoder_Host.h"

#include <QMutex>
#include <memory>
#include <vector>

class TCore_Logfile;

class TDecoder_CoreHost : public TDecoderHost {
public:
    TDecoder_CoreHost();
    ~TDecoder_CoreHost() override;

    quint8 HeatState() const override;
    QString Text(int id) const override;
    void Notify(int kind, const QString& title, const QString& text, int durationMs) override;
    bool NoticeOpen(const QString& title, const QString& text) const override;
    void Withdraw(const QString& title, const QString& text) override;
    TDecoderCommLog* CreateCommLog(const QString& folder) override;
    void ProcessPassing(const TDecoderPassing& passing) override;
    void Log(const QString& text) override;
    void LogError(const QString& text) override;

private:
    class TLogAdapter;
    QMutex FLock;
    std::vector<std::unique_ptr<TLogAdapter>> FLogs;
};
