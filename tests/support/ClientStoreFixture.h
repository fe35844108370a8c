#pragma once

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "platform/SQLiteDatabase.h"

#include <QTemporaryDir>

#include <memory>

// The program's localisation store on a throw-away database and registry,
// installed as the process's store for the fixture's lifetime; English
// unless a test chooses otherwise.
class TClientStoreFixture
{
public:
    TClientStoreFixture()
        : FDatabase(FDir.filePath(QStringLiteral("qorserver.db")))
        , FStore(TLocalizationStore::Create<TQorClientLocalizationStore>(
              &FDatabase, TRegistryStore(FDir.filePath(QStringLiteral("registry.ini"))), [] { return QLocale::English; }))
    {
        ClientLocalizationStore = FStore.get();
    }
    ~TClientStoreFixture() { ClientLocalizationStore = nullptr; }
    TClientStoreFixture(const TClientStoreFixture&) = delete;
    TClientStoreFixture& operator=(const TClientStoreFixture&) = delete;

    TQorClientLocalizationStore& Store() { return *FStore; }

private:
    QTemporaryDir FDir;
    TSQLiteDatabase FDatabase;
    std::unique_ptr<TQorClientLocalizationStore> FStore;
};
