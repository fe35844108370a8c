// Language tables as the next start reads them back from the shared
// database, where any program may have written the rows. The input is the
// rows, split at "\n@@ROW@@\n" (eight at most); a row whose first byte is 1,
// 2 or 3 is stored as text, null or an integer, any other as the blob of the
// table's file. Loading keeps every blob that parses and every null row,
// skips the rest, and each text kept differs from its row only by a
// translator's "% s" or "% d" made right for the English value of its key.

#include "foundation/LocalizationUtils.h"
#include "foundation/LocalizationStore.h"
#include "platform/Exceptions.h"
#include "platform/SQLiteDatabase.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::optional<TCstStringHash> Parse(const QByteArray& blob)
{
    TCstStringHash table;
    try {
        ParseLanguageTable(DecodeTextLines(blob, TUtf8Detection::ByteOrderMarkOnly).Lines, table);
    } catch (const EHashError&) {
        return std::nullopt;
    }
    return table;
}

std::vector<QByteArray> Rows(const QByteArray& input)
{
    static const QByteArray kSeparator = QByteArrayLiteral("\n@@ROW@@\n");
    std::vector<QByteArray> rows;
    qsizetype from = 0;
    while (rows.size() < 8) {
        const qsizetype at = input.indexOf(kSeparator, from);
        rows.push_back(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0)
            break;
        from = at + kSeparator.size();
    }
    return rows;
}

// The program's English table alone: the rewrite looks at nothing else, and
// every input builds the store anew.
class TEnglishStore : public TLocalizationStore
{
public:
    QStringList GetResourceIDLists() const override { return { QStringLiteral("ENGLISH_COMMON;ENGLISH_CLIENT") }; }

protected:
    friend class TLocalizationStore;
    using TLocalizationStore::TLocalizationStore;
};

struct TFixture
{
    QTemporaryDir Folder;
    TSQLiteDatabase Database { Folder.filePath(QStringLiteral("qorserver.db")) };
    QString RegistryFile = Folder.filePath(QStringLiteral("registry.ini"));

    // A throw-away file: waiting for the disk on every row would only slow
    // the fuzzer down.
    TFixture() { Database.ExecSQL(QStringLiteral("PRAGMA synchronous = OFF")); }
};

void CheckLanguage(const TLanguage& language, const TCstStringHash& table, const TLanguage& english)
{
    for (auto it = table.Items().cbegin(); it != table.Items().cend(); ++it) {
        Check(language.HasString(it.key()));
        const QString text = language.GetString(it.key());
        Check(RemoveBlanks(text) == RemoveBlanks(it.value()));
        Check(text == it.value()
            || (english.HasString(it.key())
                && PlaceholderLetters(text) == PlaceholderLetters(english.GetString(it.key()))));
        Format(text, { QStringLiteral("%d"), int64_t(12) });
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture fixture;
    TSQLiteDatabase& database = fixture.Database;
    database.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS custom_language "
                                    "(id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB)"));
    database.ExecSQL(QStringLiteral("DELETE FROM custom_language"));

    std::vector<std::optional<TCstStringHash>> kept;
    database.BeginTransaction();
    for (const QByteArray& row : Rows(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) {
        TSQLiteStatement insert = database.Prepare(QStringLiteral("INSERT INTO custom_language (data) VALUES (?)"));
        const char kind = row.isEmpty() ? '\0' : row.front();
        if (kind == '\1') {
            insert.BindText(1, QString::fromUtf8(row.mid(1)));
        } else if (kind == '\2') {
            insert.BindNull(1);
            kept.emplace_back();
        } else if (kind == '\3') {
            insert.BindInt64(1, row.size());
        } else {
            insert.BindBlob(1, row);
            if (std::optional<TCstStringHash> table = Parse(row))
                kept.push_back(std::move(table));
        }
        static_cast<void>(insert.Step());
    }
    database.Commit();

    const auto store = TLocalizationStore::Create<TEnglishStore>(
        &database, TRegistryStore(fixture.RegistryFile), [] { return QLocale::English; });
    const int builtIn = 1;
    Check(store->SupportedLanguageCount() == builtIn + int(kept.size()));
    const TLanguage& english = *store->GetLanguage(0);
    for (size_t i = 0; i < kept.size(); ++i) {
        TLanguage& language = *store->GetLanguage(builtIn + int(i));
        if (kept[i])
            CheckLanguage(language, *kept[i], english);
        store->SetCurrentLanguage(language.Title());
        store->GetString(QStringLiteral("LANGUAGE_TITLE"));
    }
    return 0;
}
