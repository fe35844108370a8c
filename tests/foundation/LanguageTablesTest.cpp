/*
 * Loads each built-in language's string tables through TStandartLanguage and ParseLanguageTable,
 * and checks them against the English table. Every table must carry the expected byte order mark
 * at the start of its resource files. It must also have its own title and version 3.2, and hold
 * exactly the English keys. Each text must keep the same placeholders, in the same order, and the
 * same number of '|' characters as its English counterpart.
 */
#include "foundation/LocalizationStore.h"
#include "foundation/LocalizationUtils.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct TableCase
{
    const char* resourceIDList;
    const char* title;
};

// Each entry names a common and a client resource separated by ';', with the title that table must
// declare. The first entry, English, is the reference for the others.
const TableCase kTables[] = {
    { "ENGLISH_COMMON;ENGLISH_CLIENT", "English" },
    { "DEUTSCH_COMMON;DEUTSCH_CLIENT", "Deutsch" },
    { "FRENCH_COMMON;FRENCH_CLIENT", "Francais" },
    { "RUSSIAN_COMMON;RUSSIAN_CLIENT", "\u0420\u0443\u0441\u0441\u043A\u0438\u0439" },
};

TCstStringHash Entries(const char* resourceIDList)
{
    TCstStringHash map;
    ParseLanguageTable(TStandartLanguage(QLatin1String(resourceIDList)).LoadStrings().Lines, map);
    return map;
}

QStringList Placeholders(const QString& text)
{
    // Collects %s, %d and %% in order of appearance, so "%d of %s%%" gives ["%d", "%s", "%%"].
    static const QRegularExpression placeholder(QStringLiteral("%[sd%]"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

TEST(LanguageTables, ResourcesCarryTheirByteOrderMarks)
{
    struct Row { const char* resource; QByteArray mark; };
    const Row rows[] = {
        { "ENGLISH_COMMON", {} }, { "ENGLISH_CLIENT", {} },
        { "DEUTSCH_COMMON", "\xFF\xFE" }, { "DEUTSCH_CLIENT", "\xFF\xFE" },
        { "FRENCH_COMMON", "\xFF\xFE" }, { "FRENCH_CLIENT", "\xEF\xBB\xBF" },
        { "RUSSIAN_COMMON", "\xFF\xFE" }, { "RUSSIAN_CLIENT", "\xFF\xFE" },
    };
    for (const Row& row : rows) {
        QFile resource(QStringLiteral(":/languages/%1.txt").arg(QLatin1String(row.resource)));
        ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << row.resource;
        const QByteArray bytes = resource.readAll();
        // A resource listed without a mark must start with none of the three marks tested here.
        if (row.mark.isEmpty()) {
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
                << row.resource;
        } else {
            EXPECT_TRUE(bytes.startsWith(row.mark)) << row.resource;
        }
    }
}

TEST(LanguageTables, AllFourHoldTheSameKeysWithRealTexts)
{
    const TCstStringHash english = Entries(kTables[0].resourceIDList);
    // The score report printout is titled by it.
    EXPECT_EQ(english.Value(QStringLiteral("PRINT_SCORE_REPORT_TITLE")), QStringLiteral("Score Report"));
    for (const TableCase& table : kTables) {
        const TCstStringHash entries = Entries(table.resourceIDList);
        EXPECT_EQ(entries.Value(QStringLiteral("LANGUAGE_TITLE")), QString::fromUtf8(table.title));
        EXPECT_EQ(entries.Value(QStringLiteral("LANGUAGE_VERSION")), QStringLiteral("3.2"));
        for (auto it = english.Items().cbegin(); it != english.Items().cend(); ++it) {
            // A missing key ends the whole test at once, before the texts of the remaining keys
            // are compared.
            ASSERT_TRUE(entries.Contains(it.key())) << table.title << " lacks " << it.key().toStdString();
            const QString text = entries.Value(it.key());
            EXPECT_FALSE(text.trimmed().isEmpty()) << table.title << ' ' << it.key().toStdString();
            // Format fills placeholders in order, so every table needs the same ones.
            EXPECT_EQ(Placeholders(text), Placeholders(it.value())) << table.title << ' ' << it.key().toStdString();
            EXPECT_EQ(text.count(u'|'), it.value().count(u'|')) << table.title << ' ' << it.key().toStdString();
        }
        // The reverse pass reports keys that a translation has but English lacks.
        for (auto it = entries.Items().cbegin(); it != entries.Items().cend(); ++it)
            EXPECT_TRUE(english.Contains(it.key())) << table.title << " has extra " << it.key().toStdString();
    }
}

} // namespace
