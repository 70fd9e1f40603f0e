#pragma once
// The program parameters of "Config/parameter.ini": the peer servers, the decoder session log,
// the lap-list report layout, and a decoder type and chip-card options that are only stored.
// Threads: loaded, changed and saved on the window thread; the interface settings and the
// listening addresses may be read from the server threads at any time.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTime>

class TCore_Parameter {
public:
    struct TInterface {
        bool Activated = false;
        int ListenerPort = 0;
        QString ListenerAddress;
        int MaxConnections = 1;
    };
    enum TInterfaceKind { kPublisher, kVoice, kBoard, kSignal };

    TCore_Parameter();

    // A missing file or key gives its default; a value that is no number gives its default.
    void LoadFromFile(const QString& fileName);
    // Creates the folder when missing; false (nothing written) when that or the write fails.
    bool SaveToFile(const QString& fileName);
    bool Save() { return SaveToFile(FFileName); }
    QString FileName() const { return FFileName; }

    // A copy, safe to take on any thread. Board and Signal are built in and never stored.
    TInterface Interface(TInterfaceKind kind) const;
    void SetInterface(TInterfaceKind kind, const TInterface& settings);

    // The listening address of an interface.
    QString GetPublisherAddress() const { return ListenAddress(kPublisher); }
    QString GetVoiceAddress() const { return ListenAddress(kVoice); }
    QString GetBoardAddress() const { return ListenAddress(kBoard); }
    QString GetSignalAddress() const { return ListenAddress(kSignal); }
    // The configured address when it is one of the machine's own, a loopback or the any-address;
    // otherwise the first own address, or "127.0.0.1" when there is none.
    static QString ChooseAddress(const QString& configured, const QStringList& ownAddresses);
    // The machine's own IPv4 addresses (at most 11), loopback excluded.
    static QStringList LocalAddresses();

    quint8 DecoderType = 1; // internal 0, 1 or 4; stored, not used
    int InterfaceType = 0;
    bool LogfileEnabled = false;
    int MaxLogfileLines = 10000;
    bool ArchiveLogfiles = true;
    int Port = 2;
    QString Exhibitor = "-";
    int Rows = 65;
    int Cols = 6;
    bool CheckRaceTime = false;
    bool CheckBreakTime = false;
    QTime MaxRaceTime = QTime(0, 5, 0);
    QTime MinBreakTime = QTime(1, 0, 0);
    bool CheckFrequency = false;
    bool CheckTransponder = false;

private:
    void SetDefaults();
    QString ListenAddress(TInterfaceKind kind) const;

    mutable QMutex FMutex; // guards the interfaces
    QString FFileName;
    TInterface FInterfaces[4];
};
