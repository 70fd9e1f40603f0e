#pragma once
// A fresh program folder with an empty database, and a bare core holding a started engine,
// a connected client and master data, so records can be written and read as in the program.

#include "TempProgramFolder.h"

#include <memory>

class TCore;
class TdmFFClient;
class TFF_EngineManager;
class TCore_MasterData;

class TDatabaseFixture {
public:
    // connect = false leaves the client unconnected (to test Connect itself).
    explicit TDatabaseFixture(bool connect = true);
    // The same on an existing program folder (empty: a fresh one), connected.
    explicit TDatabaseFixture(const QString& existingFolder);
    ~TDatabaseFixture();

    bool Connected() const;
    TCore& CoreObject() const { return *FCore; }
    TdmFFClient& Client() const;
    TFF_EngineManager& Engine() const;
    TCore_MasterData& MasterData() const;
    TTempProgramFolder& Folder() { return *FFolder; }

    // Runs a query and returns the first column of the first row (invalid when none).
    QVariant Scalar(const QString& sql, const QVariantList& values = {}) const;
    qint64 RowCount(const QString& table) const;

private:
    void Open(bool connect);

    std::unique_ptr<TTempProgramFolder> FFolder;
    std::unique_ptr<TCore> FCore;
};
