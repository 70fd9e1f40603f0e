/*
 * Builds a database-backed core for tests. Each constructor first settles the program folder (a
 * fresh temporary one, or an adopted existing one), then calls Open, which assembles the core from
 * an engine, a client and master data. The accessors hand out references into that core, and
 * Scalar and RowCount run queries through its client.
 */
#include "DatabaseFixture.h"

#include "Core.h"
#include "Core_MasterData.h"
#include "FlashFiler_DataModule.h"
#include "FlashFiler_EngineManager.h"

#include <QSqlRecord>

TDatabaseFixture::TDatabaseFixture(bool connect) : FFolder(std::make_unique<TTempProgramFolder>()) {
    Open(connect);
}

// An empty path falls back to a fresh temporary folder; any other path is wrapped by Adopt.
TDatabaseFixture::TDatabaseFixture(const QString& existingFolder)
    : FFolder(existingFolder.isEmpty() ? std::make_unique<TTempProgramFolder>()
                                       : TTempProgramFolder::Adopt(existingFolder)) {
    Open(true);
}

void TDatabaseFixture::Open(bool connect) {
    FCore = std::make_unique<TCore>();
    FCore->SetEngine(std::make_unique<TFF_EngineManager>());
    // The engine is started before the client exists, because Connect takes that started engine.
    FCore->Engine()->Startup();
    FCore->SetClient(std::make_unique<TdmFFClient>());
    FCore->SetMasterData(std::make_unique<TCore_MasterData>());
    if (connect)
        FCore->Client()->Connect(FCore->Engine());
}

TDatabaseFixture::~TDatabaseFixture() {
    // The core is released first, so engine and client shut down while the folder is still held.
    FCore.reset();
}

bool TDatabaseFixture::Connected() const {
    return FCore->Client()->Connected();
}

TdmFFClient& TDatabaseFixture::Client() const {
    return *FCore->Client();
}

TFF_EngineManager& TDatabaseFixture::Engine() const {
    return *FCore->Engine();
}

TCore_MasterData& TDatabaseFixture::MasterData() const {
    return *FCore->MasterData();
}

QVariant TDatabaseFixture::Scalar(const QString& sql, const QVariantList& values) const {
    QVariant result;
    bool first = true;
    // The callback runs once per row, but only the first row's first column is kept; with no rows
    // the result stays an invalid QVariant.
    FCore->Client()->SelectSql(sql, values, [&](const QSqlRecord& row) {
        if (first)
            result = row.value(0);
        first = false;
    });
    return result;
}

qint64 TDatabaseFixture::RowCount(const QString& table) const {
    return FCore->Client()->RowCount(table);
}
