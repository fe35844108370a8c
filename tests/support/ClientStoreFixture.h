#pragma once

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "platform/SQLiteDatabase.h"

#include <QLocale>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// The system language the tests' stores see: English, except in a
// screenshot test, which shows the built-in language QOR_SCREENSHOT_LANGUAGE
// names ("en", "de", "fr" or "ru"), so that the pictures can be looked at
// in each of them.
inline QLocale::Language TestSystemLanguage()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const QString language = qEnvironmentVariable("QOR_SCREENSHOT_LANGUAGE");
    if (!test || language.isEmpty())
        return QLocale::English;
    const QString name = QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    return name.contains(QLatin1String("Screenshot")) ? QLocale(language).language() : QLocale::English;
}

// The program's localisation store on a throw-away database and registry,
// installed as the process's store for the fixture's lifetime; in the
// language of TestSystemLanguage unless a test chooses otherwise.
class TClientStoreFixture
{
public:
    TClientStoreFixture()
        : FDatabase(FDir.filePath(QStringLiteral("qorserver.db")))
        , FStore(TLocalizationStore::Create<TQorClientLocalizationStore>(
              &FDatabase, TRegistryStore(FDir.filePath(QStringLiteral("registry.ini"))), TestSystemLanguage))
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
