#pragma once
// The configured decoders, read from and written to "Config/Decoder/Decoder.ini", one section each.
// Owns its TDecoder objects. Threads: window thread only (the running decoder reads its own
// TDecoder, which lives as long as the list).

#include "Decoder.h"

#include <QString>
#include <memory>
#include <vector>

class TIniFile;

class TDecoderList {
public:
    static constexpr const char* kFileName = "Config\\Decoder\\Decoder.ini";

    TDecoderList() = default;
    ~TDecoderList() = default;
    TDecoderList(const TDecoderList&) = delete;
    TDecoderList& operator=(const TDecoderList&) = delete;

    void Clear();
    int Count() const { return int(FItems.size()); }
    TDecoder* Item(int i) const;
    // Appends a decoder the list then owns.
    TDecoder* Add(std::unique_ptr<TDecoder> decoder);

    void Load();
    void Reload();
    void Save(TDecoder* decoder);
    // False when the file could not be written.
    bool SaveAll();

    TDecoder* FirstActive() const;
    TDecoder* FindByType(quint8 code) const;
    void SetActiveType(quint8 code);

    void CreateDefaults();
    void EnsureActive();

    // Stored type numbers differ from the internal codes; -1 for a code outside 0 to 7.
    static int TypeToIni(quint8 code);
    static int TypeFromIni(int iniType);

    // The transports a device type offers besides its serial port: what the configuration
    // dialog lets the user choose. Nothing for a code outside 0 to 7.
    struct TInterfaces {
        bool Usb = false;
        bool TcpIp = false;
    };
    static TInterfaces DeviceInterfaces(quint8 code);

    static QString FilePath();

private:
    static void ReadKeys(const TIniFile& ini, TDecoder& decoder);
    static void WriteKeys(TIniFile& ini, const TDecoder& decoder);

    std::vector<std::unique_ptr<TDecoder>> FItems;
};
