/*
 * Exercises the client localization store against a temporary SQLite database and an INI-backed
 * registry. Each test builds its own store through the fixture's CreateStore, so the system
 * language can be varied per case. The tests cover the four built-in tables, automatic choice by
 * system language, saving the choice to the registry when the store is destroyed, and migrating a
 * legacy integer setting. They also cover importing, changing, deleting and exporting custom
 * tables, and how Qt's own texts follow the chosen language. A second fixture, LocalizeWindows,
 * imports a table keyed by object names and checks which widgets LocalizeForm and LocalizeFrame
 * rewrite.
 */
#include "foundation/Frame.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorListView.h"
#include "platform/Exceptions.h"
#include "platform/SQLiteDatabase.h"
#include "tests/support/QtTexts.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// Stands in for the shell's navigation panel, which the client store
// recognises by class name.
class TQorNavPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption MEMBER FCaption)

public:
    // MEMBER exposes this field as the readable and writable caption property with no accessors;
    // the form test reads the field directly to see what the store wrote.
    QString FCaption;
};

namespace {

// Registry section the store reads and writes; tests look at the string value app_language and the
// older integer value language under it.
const QString kRegistryKey = QStringLiteral("Software\\Qor Testing System");
// Title of the fourth built-in table, kept in one constant because several tests compare against
// it and also pass it as a choice.
const QString kRussian = QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439");

// Wraps lines into the TTextLines that the import API takes. The encoding defaults to UTF-8 unless
// a test needs to check that another encoding survives import and export.
TTextLines Table(const QStringList& lines, TTextEncoding encoding = TTextEncoding::Utf8)
{
    return { lines, encoding };
}

// Each test gets a fresh temporary directory, so the database and the registry file start empty.
// FDir is declared before FDatabase and FRegistry because members are built in declaration order
// and both need its path.
class LocalizationStoreTest : public testing::Test
{
protected:
    // The lambda reads FSystemLanguage when it is called, not when it is made. A test that changes
    // the field before creating or reconfiguring a store therefore changes what automatic choice
    // sees.
    std::unique_ptr<TQorClientLocalizationStore> CreateStore()
    {
        return TLocalizationStore::Create<TQorClientLocalizationStore>(
            &FDatabase, FRegistry, [this] { return FSystemLanguage; });
    }

    // Counts stored custom tables straight from SQL, independent of the store's in-memory list; -1
    // means the query produced no row at all.
    int64_t RowCount()
    {
        TSQLiteStatement count = FDatabase.Prepare(QStringLiteral("SELECT COUNT(*) FROM custom_language"));
        return count.Step() ? count.ColumnInt64(0) : -1;
    }

    QTemporaryDir FDir;
    TSQLiteDatabase FDatabase { FDir.filePath(QStringLiteral("qorserver.db")) };
    TRegistryStore FRegistry { FDir.filePath(QStringLiteral("registry.ini")) };
    // Italian by default. It has no built-in table, so automatic choice falls back to English
    // unless a test sets another language.
    QLocale::Language FSystemLanguage = QLocale::Italian;
};

// LanguageLocale is expected to take the language from the chosen built-in table. It keeps the
// system's country only when that country suits the language: German on Austria gives de_AT and
// English on a British system gives en_GB, while French on a German system gives fr_FR. An
// imported table has no language of its own, so the system locale comes back unchanged, as de_DE
// shows.
TEST_F(LocalizationStoreTest, NumbersAndDatesFollowTheChosenLanguageNotTheSystem)
{
    auto store = CreateStore();
    // Imported only so that the last row can select a language that is not built in.
    store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=Plain Words") }));
    struct Row {
        const char* name;
        QString language;
        QLocale system;
        QString expected;
    };
    const Row rows[] = {
        { "French on a German system", QStringLiteral("Francais"), QLocale(QLocale::German, QLocale::Germany),
            QStringLiteral("fr_FR") },
        { "German on an Austrian system keeps the country", QStringLiteral("Deutsch"),
            QLocale(QLocale::German, QLocale::Austria), QStringLiteral("de_AT") },
        { "English on a French system", QStringLiteral("English"), QLocale(QLocale::French, QLocale::France),
            QStringLiteral("en_US") },
        { "English on a British system", QStringLiteral("English"), QLocale(QLocale::English, QLocale::UnitedKingdom),
            QStringLiteral("en_GB") },
        { "Russian on a C system", kRussian, QLocale::c(), QStringLiteral("ru_RU") },
        { "imported keeps the system's", QStringLiteral("Plain Words"), QLocale(QLocale::German, QLocale::Germany),
            QStringLiteral("de_DE") },
    };
    // One store is switched from row to row; each row's system locale goes straight to
    // LanguageLocale rather than through the fixture's callback.
    for (const Row& row : rows) {
        store->SetCurrentLanguage(row.language);
        EXPECT_EQ(LanguageLocale(store->CurrentLanguage(), row.system).name(), row.expected) << row.name;
    }
}

// Built-ins appear in a fixed order at indexes 0 to 3, all at version 3.2. A lookup of an unknown
// key returns the key itself, and an empty key is never reported as present.
TEST_F(LocalizationStoreTest, BuiltInLanguagesInOrder)
{
    auto store = CreateStore();
    ASSERT_EQ(store->SupportedLanguageCount(), 4);
    const QStringList titles { QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Francais"), kRussian };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(store->GetLanguage(i)->Title(), titles[i]);
        EXPECT_EQ(store->GetLanguage(i)->Version(), QStringLiteral("3.2"));
    }
    // Values continued over several lines come back joined with CRLF, including the empty line
    // between the two sentences.
    EXPECT_EQ(store->GetString(QStringLiteral("END_EXAM_INCOMPLETE_MESSAGE")),
              QStringLiteral("Your response to some items is incomplete. Incomplete items will be marked as incorrect.\r\n"
                             "\r\nAre you sure you wish to end this exam?"));
    EXPECT_EQ(store->GetString(QStringLiteral("NO_SUCH_KEY")), QStringLiteral("NO_SUCH_KEY"));
    EXPECT_FALSE(store->HasString(QString()));
    // Each table carries its own DEFAULT_LANGUAGE, the caption of the automatic list item; here it
    // is read from the Russian table directly, not through the current language.
    EXPECT_EQ(store->GetLanguage(3)->GetString(QStringLiteral("DEFAULT_LANGUAGE")), QStringLiteral("\u0410\u0432\u0442\u043E"));
}

// TStandartLanguage takes a semicolon-separated list of resource names, and entries of the later
// resource replace those of the earlier one with the same key. Keys found only in the first
// resource keep their values, including non-ASCII text. A missing resource makes the constructor
// itself throw EResNotFound.
TEST(StandartLanguage, ClientResourceOverridesCommonAndMarksChooseTheEncoding)
{
    TStandartLanguage language(QStringLiteral("TEST_COMMON;TEST_CLIENT"));
    EXPECT_EQ(language.Title(), QStringLiteral("Test"));
    EXPECT_EQ(language.GetString(QStringLiteral("SHARED")), QStringLiteral("client"));
    EXPECT_EQ(language.GetString(QStringLiteral("ONLY_COMMON")), QStringLiteral("c\u00E4"));
    EXPECT_EQ(language.LoadStrings().Lines.size(), 4);
    EXPECT_THROW(TStandartLanguage(QStringLiteral("TEST_COMMON;MISSING_CLIENT")), EResNotFound);
}

// A fresh store is made for each system language with no saved choice. Languages with a built-in
// table select it, while the neutral C locale and languages without one fall back to English; Auto
// stays true in every row.
TEST_F(LocalizationStoreTest, AutomaticChoiceFollowsTheSystemLanguage)
{
    struct Row { const char* name; QLocale::Language system; QString title; };
    const Row rows[] = {
        { "Neutral", QLocale::C, QStringLiteral("English") },
        { "English", QLocale::English, QStringLiteral("English") },
        { "German", QLocale::German, QStringLiteral("Deutsch") },
        { "French", QLocale::French, QStringLiteral("Francais") },
        { "Russian", QLocale::Russian, kRussian },
        { "Italian", QLocale::Italian, QStringLiteral("English") },
        { "Ukrainian", QLocale::Ukrainian, QStringLiteral("English") },
    };
    for (const Row& row : rows) {
        FSystemLanguage = row.system;
        {
            auto store = CreateStore();
            EXPECT_TRUE(store->Auto()) << row.name;
            EXPECT_EQ(store->CurrentLanguage()->Title(), row.title) << row.name;
            // In automatic mode the title shown to the user is the current table's
            // DEFAULT_LANGUAGE text, not the language's own title.
            EXPECT_EQ(store->GetCurrentLanguageTitle(), store->GetString(QStringLiteral("DEFAULT_LANGUAGE")))
                << row.name;
        }
        EXPECT_EQ(FRegistry.ReadString(kRegistryKey, QStringLiteral("app_language")), QStringLiteral("Auto"))
            << row.name;
    }
}

// A known title turns automatic mode off. An unknown title such as Klingon turns it back on and
// falls to English, since the fixture's system language is Italian.
TEST_F(LocalizationStoreTest, SetCurrentLanguage)
{
    auto store = CreateStore();
    store->SetCurrentLanguage(QStringLiteral("Deutsch"));
    EXPECT_FALSE(store->Auto());
    EXPECT_EQ(store->GetCurrentLanguageTitle(), QStringLiteral("Deutsch"));
    // This index counts only real languages, so Deutsch is 1 and Russian is 3, with no slot for
    // the automatic item.
    EXPECT_EQ(store->GetCurrentLanguageIndexWithOutAuto(), 1);

    store->SetCurrentLanguage(QStringLiteral("Klingon"));
    EXPECT_TRUE(store->Auto());
    EXPECT_EQ(store->CurrentLanguage()->Title(), QStringLiteral("English"));

    store->SetCurrentLanguage(kRussian);
    EXPECT_EQ(store->GetCurrentLanguageIndexWithOutAuto(), 3);
    // The automatic item's own caption is in the list but names no language.
    store->SetCurrentLanguage(QStringLiteral("\u0410\u0432\u0442\u043E"));
    // Choosing that caption neither switches automatic mode on nor changes the current table, so
    // Russian stays selected.
    EXPECT_FALSE(store->Auto());
    EXPECT_EQ(store->CurrentLanguage()->Title(), kRussian);

    // The list puts the automatic item first with a null language pointer, then the four
    // built-ins. Francais, at store index 2, therefore sits at list index 3.
    const std::vector<TLanguageListItem> list = store->GetLanguageList();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].Text, QStringLiteral("\u0410\u0432\u0442\u043E"));
    EXPECT_EQ(list[0].Language, nullptr);
    EXPECT_EQ(list[3].Text, QStringLiteral("Francais"));
    EXPECT_EQ(list[3].Language, store->GetLanguage(2));
}

// Inside the scope the registry still has no app_language after a choice; the value appears once
// the store is destroyed. A new store then reads it back as a fixed, non-automatic choice.
TEST_F(LocalizationStoreTest, ChoiceReachesTheRegistryWhenTheStoreGoes)
{
    {
        auto store = CreateStore();
        store->SetCurrentLanguage(QStringLiteral("Francais"));
        EXPECT_FALSE(FRegistry.ValueExists(kRegistryKey, QStringLiteral("app_language")));
    }
    EXPECT_EQ(FRegistry.ReadString(kRegistryKey, QStringLiteral("app_language")), QStringLiteral("Francais"));
    auto store = CreateStore();
    EXPECT_EQ(store->CurrentLanguage()->Title(), QStringLiteral("Francais"));
    EXPECT_FALSE(store->Auto());
}

// One store is switched through several languages in turn. After each switch the standard
// QLineEdit context menu must carry that language's Qt translations. An imported table has no Qt
// translation and shows English, while Auto on a German system shows German.
TEST_F(LocalizationStoreTest, QtsOwnTextsFollowEachChangeOfLanguage)
{
    // Fails rather than skips when Qt's translation files are absent, since every expected menu
    // text depends on them.
    ASSERT_TRUE(QtTranslationsInstalled());
    auto store = CreateStore();
    store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=Plain Words") }));
    struct Row { const char* name; QString choice; QLocale::Language system; QString undo; QString selectAll; };
    const Row rows[] = {
        { "German", QStringLiteral("Deutsch"), QLocale::Italian, QStringLiteral("&R\u00FCckg\u00E4ngig"),
            QStringLiteral("Alles ausw\u00E4hlen") },
        { "Russian after German", kRussian, QLocale::Italian,
            QStringLiteral("&\u041E\u0442\u043C\u0435\u043D\u0438\u0442\u044C \u0434\u0435\u0439\u0441\u0442\u0432\u0438\u0435"),
            QStringLiteral("\u0412\u044B\u0434\u0435\u043B\u0438\u0442\u044C \u0432\u0441\u0451") },
        { "back to English", QStringLiteral("English"), QLocale::Italian, QStringLiteral("&Undo"),
            QStringLiteral("Select All") },
        { "French", QStringLiteral("Francais"), QLocale::Italian, QStringLiteral("&Annuler"),
            QStringLiteral("Tout s\u00E9lectionner") },
        { "an imported language has Qt's English", QStringLiteral("Plain Words"), QLocale::German,
            QStringLiteral("&Undo"), QStringLiteral("Select All") },
        { "automatic on a German system", QStringLiteral("Auto"), QLocale::German,
            QStringLiteral("&R\u00FCckg\u00E4ngig"), QStringLiteral("Alles ausw\u00E4hlen") },
    };
    for (const Row& row : rows) {
        // Only the Auto row depends on the system language; the imported row also sets German and
        // still expects English.
        FSystemLanguage = row.system;
        store->SetCurrentLanguage(row.choice);
        const QStringList menu = LineEditMenuTexts();
        // The menu is expected to hold seven entries, but only the first (undo) and last (select
        // all) are compared.
        ASSERT_EQ(menu.size(), 7) << row.name;
        EXPECT_EQ(menu.front(), row.undo) << row.name;
        EXPECT_EQ(menu.back(), row.selectAll) << row.name;
    }
}

// A choice saved before the store exists is applied by the constructor to Qt's texts as well. The
// store's destruction then puts Qt's English texts back.
TEST_F(LocalizationStoreTest, QtsOwnTextsStartInTheSavedLanguageAndEndWithTheStore)
{
    ASSERT_TRUE(QtTranslationsInstalled());
    FRegistry.WriteString(kRegistryKey, QStringLiteral("app_language"), kRussian);
    {
        auto store = CreateStore();
        EXPECT_EQ(LineEditMenuTexts().value(2), QStringLiteral("&\u0412\u044B\u0440\u0435\u0437\u0430\u0442\u044C"));
    }
    EXPECT_EQ(LineEditMenuTexts().value(2), QStringLiteral("Cu&t"));
}

// An integer under the old value name is turned into a title, written to app_language, and the old
// value is deleted. The legacy 2 selects Russian, which is built-in index 3, so the legacy
// numbering is not the built-in order.
TEST_F(LocalizationStoreTest, LegacyChoiceIsMigratedOnce)
{
    FRegistry.WriteInteger(kRegistryKey, QStringLiteral("language"), 2);
    auto store = CreateStore();
    EXPECT_EQ(store->CurrentLanguage()->Title(), kRussian);
    EXPECT_FALSE(store->Auto());
    EXPECT_EQ(FRegistry.ReadString(kRegistryKey, QStringLiteral("app_language")), kRussian);
    EXPECT_FALSE(FRegistry.ValueExists(kRegistryKey, QStringLiteral("language")));
}

// When app_language already exists, the legacy value is neither read nor removed.
TEST_F(LocalizationStoreTest, LegacyValueIsLeftAloneBesideANewChoice)
{
    FRegistry.WriteInteger(kRegistryKey, QStringLiteral("language"), 1);
    FRegistry.WriteString(kRegistryKey, QStringLiteral("app_language"), QStringLiteral("Francais"));
    auto store = CreateStore();
    EXPECT_EQ(store->CurrentLanguage()->Title(), QStringLiteral("Francais"));
    EXPECT_EQ(FRegistry.ReadInteger(kRegistryKey, QStringLiteral("language")), 1);
}

// An integer under app_language and a string under language are both ignored, so the store starts
// in automatic mode.
TEST_F(LocalizationStoreTest, ValuesOfTheWrongTypeCountAsAbsent)
{
    FRegistry.WriteInteger(kRegistryKey, QStringLiteral("app_language"), 1);
    FRegistry.WriteString(kRegistryKey, QStringLiteral("language"), QStringLiteral("2"));
    auto store = CreateStore();
    EXPECT_TRUE(store->Auto());
    EXPECT_EQ(store->CurrentLanguage()->Title(), QStringLiteral("English"));
}

// Each refused import raises EQorException with the given message: a table without a title, a
// built-in's title, or the automatic item's English caption. None of these cases, nor the
// empty-key case below, leaves a database row or a new language.
TEST_F(LocalizationStoreTest, ImportRefusesTablesWithoutTitleOrWithATakenOne)
{
    auto store = CreateStore();
    struct Row { QStringList lines; QString message; };
    const Row rows[] = {
        { { QStringLiteral("KEY=value") }, QStringLiteral("Language title not found.") },
        { { QStringLiteral("LANGUAGE_TITLE=Deutsch") }, QStringLiteral("This language is already exist.") },
        { { QStringLiteral("LANGUAGE_TITLE=Auto") }, QStringLiteral("This language is already exist.") },
    };
    for (const Row& row : rows) {
        try {
            store->AddCustomLanguage(Table(row.lines));
            ADD_FAILURE() << "imported " << row.lines.join(u' ').toStdString();
        } catch (const EQorException& error) {
            EXPECT_EQ(error.Message(), row.message);
        }
    }
    // The parse fails with the map's own EHashError on the line whose key is empty, after the
    // title line has already been read.
    EXPECT_THROW(store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=X"), QStringLiteral("=v") })), EHashError);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(store->SupportedLanguageCount(), 4);
}

// GetString returns the value with the blank inside its placeholder removed. GetLanguageStrings
// keeps the lines and their UTF-16LE encoding exactly as imported, which is what export writes
// back.
TEST_F(LocalizationStoreTest, ImportedLanguageIsStoredAsWrittenAndKeptInItsEncoding)
{
    const TTextLines lines = Table({ QStringLiteral("LANGUAGE_TITLE=Esperanto"),
                                     QStringLiteral("COUNT_SELECT_COMMENT=Elektu % d.") },
                                   TTextEncoding::Utf16LE);
    auto store = CreateStore();
    TCustomLanguage* language = store->AddCustomLanguage(lines);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(store->SupportedLanguageCount(), 5);
    EXPECT_EQ(language->GetString(QStringLiteral("COUNT_SELECT_COMMENT")), QStringLiteral("Elektu %d."));
    EXPECT_EQ(language->GetLanguageStrings().Encoding, TTextEncoding::Utf16LE);
    EXPECT_EQ(language->GetLanguageStrings().Lines, lines.Lines);
    EXPECT_EQ(RowCount(), 1);
}

// Each row pairs a real key with a translated value, so the rewrite compares it with that key's
// English value. The same formatted text is required right after import and again after a new
// store loads the saved row. For example, 'Question % d sur %  d' with 3 and 10 gives 'Question 3
// sur 10'. Rows whose placeholders do not match the English value, or whose key has no English
// value, keep their blanks, so Format finds no placeholder and prints them unchanged.
TEST_F(LocalizationStoreTest, ImportedValuesFormatTheSameAfterARestart)
{
    struct Row { const char* name; QString key; QString value; TFormatArgument first, second; QString formatted; };
    const std::vector<Row> rows = {
        { "TranslatorsBlankBecomesThePlaceholder", QStringLiteral("CONNECTING_MESSAGE"),
          QStringLiteral("Connexion \u00E0 % s..."), QStringLiteral("srv"), 0,
          QStringLiteral("Connexion \u00E0 srv...") },
        { "BothPlaceholdersOfTheKey", QStringLiteral("ITEM_NUMBER_TEMPLATE"), QStringLiteral("Question % d sur %  d"),
          3, 10, QStringLiteral("Question 3 sur 10") },
        { "PercentBeforeOrdinaryText", QStringLiteral("NO_UPDATE_AVAIBLE"), QStringLiteral("I am 100% sure about %s"),
          QStringLiteral("Qor Client"), 0, QStringLiteral("I am 100% sure about Qor Client") },
        { "FrenchPercentBeforeDes", QStringLiteral("COUNT_SELECT_COMMENT"), QStringLiteral("%d % des points"),
          50, 0, QStringLiteral("50 % des points") },
        { "MoreBlanksThanTheKeyHasPlaceholders", QStringLiteral("MULTIPLE_CHOICE_MAXIMUM_CHECKED"),
          QStringLiteral("Elektu % d el % s."), 4, QStringLiteral("x"), QStringLiteral("Elektu % d el % s.") },
        { "NoEnglishTwin", QStringLiteral("OWN_KEY"), QStringLiteral("% d and % s"), 1, QStringLiteral("x"),
          QStringLiteral("% d and % s") },
    };
    // The title line comes first, then one key=value line per row, built into a single imported
    // table.
    QStringList lines { QStringLiteral("LANGUAGE_TITLE=Mixed") };
    for (const Row& row : rows)
        lines << row.key + u'=' + row.value;
    // Every row passes exactly two arguments; where the text has one placeholder the second
    // argument is simply unused.
    const auto formatted = [](const TLocalizationStore& store, const Row& row) {
        return Format(store.GetString(row.key), { row.first, row.second });
    };
    {
        auto store = CreateStore();
        store->AddCustomLanguage(Table(lines));
        store->SetCurrentLanguage(QStringLiteral("Mixed"));
        for (const Row& row : rows)
            EXPECT_EQ(formatted(*store, row), row.formatted) << "imported: " << row.name;
    }
    // Created after the first store is destroyed, so it reads the saved choice Mixed and rebuilds
    // the custom table from its stored row.
    auto store = CreateStore();
    ASSERT_EQ(store->CurrentLanguage()->Title(), QStringLiteral("Mixed"));
    for (const Row& row : rows)
        EXPECT_EQ(formatted(*store, row), row.formatted) << "restarted: " << row.name;
}

// A UTF-8 file without a byte order mark must still load with its non-ASCII title and value
// intact.
TEST_F(LocalizationStoreTest, ImportedUtf8FileWithoutMarkKeepsItsCharacters)
{
    const QString fileName = FDir.filePath(QStringLiteral("import.txt"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // CRLF line ends, and no byte order mark, since QString::toUtf8 never writes one.
    file.write(QStringLiteral("LANGUAGE_TITLE=\u010Ce\u0161tina\r\nK=\u0159\r\n").toUtf8());
    file.close();

    auto store = CreateStore();
    TCustomLanguage* language = store->AddCustomLanguage(LoadLanguageFile(fileName));
    EXPECT_EQ(language->Title(), QStringLiteral("\u010Ce\u0161tina"));
    EXPECT_EQ(language->GetString(QStringLiteral("K")), QStringLiteral("\u0159"));
    // Stored with its mark, so that the next start reads it the same way.
    EXPECT_EQ(language->GetLanguageStrings().Encoding, TTextEncoding::Utf8);
}

// Changing a custom table keeps it at the same index (4) and rewrites placeholders in the new
// values. Deleting the current language selects English in non-automatic mode and removes only
// that row, leaving 5 languages and 1 stored row.
TEST_F(LocalizationStoreTest, ChangeKeepsThePlaceAndDeleteOfTheCurrentMakesEnglishCurrent)
{
    auto store = CreateStore();
    TCustomLanguage* first = store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=One") }));
    store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=Two") }));
    store->ChangeCustomLanguage(
        first, Table({ QStringLiteral("LANGUAGE_TITLE=Uno"), QStringLiteral("COUNT_SELECT_COMMENT=% d") }));
    EXPECT_EQ(store->GetLanguage(4), first);
    EXPECT_EQ(first->Title(), QStringLiteral("Uno"));
    EXPECT_EQ(first->GetString(QStringLiteral("COUNT_SELECT_COMMENT")), QStringLiteral("%d"));
    // A replacement table without LANGUAGE_TITLE is refused, as on import.
    EXPECT_THROW(store->ChangeCustomLanguage(first, Table({ QStringLiteral("K=v") })), EQorException);

    store->SetCurrentLanguage(QStringLiteral("Uno"));
    store->DeleteCustomLanguage(first);
    EXPECT_EQ(store->CurrentLanguage()->Title(), QStringLiteral("English"));
    EXPECT_FALSE(store->Auto());
    EXPECT_EQ(store->SupportedLanguageCount(), 5);
    EXPECT_EQ(RowCount(), 1);
}

// Titles are compared case-sensitively against built-ins, other custom tables and the automatic
// caption, and a refused change leaves the table's lines as they were. Both last rows use english,
// so the second checks that a table may keep the title it already has.
TEST_F(LocalizationStoreTest, ChangeRefusesATitleThatAnotherEntryHas)
{
    auto store = CreateStore();
    TCustomLanguage* one = store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=One") }));
    store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=Two") }));
    struct Row { const char* name; QString title; bool refused; };
    const Row rows[] = {
        { "BuiltIn", QStringLiteral("English"), true },
        { "OtherCustom", QStringLiteral("Two"), true },
        { "AutomaticChoice", QStringLiteral("Auto"), true },
        { "OtherCase", QStringLiteral("english"), false },
        { "ItsOwn", QStringLiteral("english"), false },
    };
    for (const Row& row : rows) {
        // Captured before each attempt, so a refused change can be shown to leave the stored lines
        // untouched.
        const QStringList before = one->GetLanguageStrings().Lines;
        const TTextLines lines = Table({ QStringLiteral("LANGUAGE_TITLE=") + row.title, QStringLiteral("K=v") });
        try {
            store->ChangeCustomLanguage(one, lines);
            EXPECT_FALSE(row.refused) << row.name;
            EXPECT_EQ(one->GetLanguageStrings().Lines, lines.Lines) << row.name;
        } catch (const EQorException& error) {
            EXPECT_TRUE(row.refused) << row.name;
            EXPECT_EQ(error.Message(), QStringLiteral("This language is already exist.")) << row.name;
            EXPECT_EQ(one->GetLanguageStrings().Lines, before) << row.name;
        }
    }
    EXPECT_EQ(one->Title(), QStringLiteral("english"));
    EXPECT_EQ(store->GetLanguage(4), one);
}

// A second connection to the same file deletes the row behind the store's back. The change must
// then fail with its own message and leave the in-memory title unchanged.
TEST_F(LocalizationStoreTest, ChangeOfARowThatAnotherUserRemovedRaises)
{
    auto store = CreateStore();
    TCustomLanguage* language = store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=Gone") }));
    TSQLiteDatabase otherUser(FDatabase.FileName());
    otherUser.ExecSQL(QStringLiteral("DELETE FROM custom_language"));
    try {
        store->ChangeCustomLanguage(language, Table({ QStringLiteral("LANGUAGE_TITLE=Back") }));
        ADD_FAILURE() << "changed a removed row";
    } catch (const EQorException& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("This language is no longer stored. Another user of this computer may have removed it."));
    }
    EXPECT_EQ(language->Title(), QStringLiteral("Gone"));
    EXPECT_EQ(RowCount(), 0);
}

// The trigger fires only on UPDATE of an existing row, so the import must already have written its
// row when it fails. A count of 0 afterwards shows that row did not survive the failure, and the
// language list stays at the four built-ins.
TEST_F(LocalizationStoreTest, FailedImportLeavesNoRowBehind)
{
    auto store = CreateStore();
    FDatabase.ExecSQL(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON custom_language "
                                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(store->AddCustomLanguage(Table({ QStringLiteral("LANGUAGE_TITLE=Lost") })), ESQLiteException);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(store->SupportedLanguageCount(), 4);
}

TEST_F(LocalizationStoreTest, DamagedRowsAreSkippedAtStartUp)
{
    // This store is discarded at once; it is created only so that the custom_language table exists
    // for the inserts below.
    CreateStore();
    FDatabase.ExecSQL(QStringLiteral("INSERT INTO custom_language (data) VALUES('LANGUAGE_TITLE=Text')"));
    FDatabase.ExecSQL(QStringLiteral("INSERT INTO custom_language (data) VALUES(X'4C414E47554147455F5449544C453D420D0A3D78')"));
    FDatabase.ExecSQL(QStringLiteral("INSERT INTO custom_language (data) VALUES(X'4C414E47554147455F5449544C453D476F6F64')"));
    FDatabase.ExecSQL(QStringLiteral("INSERT INTO custom_language (data) VALUES(NULL)"));
    // Of the four rows inserted, only two are expected to load: one titled Good at index 4 and one
    // with an empty title at index 5. The others are skipped without stopping startup.
    auto store = CreateStore();
    ASSERT_EQ(store->SupportedLanguageCount(), 6);
    EXPECT_EQ(store->GetLanguage(4)->Title(), QStringLiteral("Good"));
    EXPECT_EQ(store->GetLanguage(5)->Title(), QString());
}

// Built-in tables are exported as UTF-8 with a byte order mark, which reading with
// ByteOrderMarkOnly detection proves. A custom table is written in the encoding it was imported
// with, and a null language writes no file.
TEST_F(LocalizationStoreTest, ExportWritesBuiltInTablesAsUtf8AndCustomOnesAsImported)
{
    auto store = CreateStore();
    const QString builtIn = FDir.filePath(QStringLiteral("russian.txt"));
    store->ExportLanguage(store->GetLanguage(3), builtIn);
    const TTextLines exported = LoadTextFile(builtIn, TUtf8Detection::ByteOrderMarkOnly);
    EXPECT_EQ(exported.Encoding, TTextEncoding::Utf8);
    EXPECT_TRUE(exported.Lines.contains(QStringLiteral("LANGUAGE_TITLE=") + kRussian));
    EXPECT_EQ(exported.Lines, store->GetLanguage(3)->GetLanguageStrings().Lines);

    TCustomLanguage* custom = store->AddCustomLanguage(
        Table({ QStringLiteral("LANGUAGE_TITLE=Polski"), QStringLiteral("K=\u0141") }, TTextEncoding::Utf16BE));
    const QString customFile = FDir.filePath(QStringLiteral("custom.txt"));
    store->ExportLanguage(custom, customFile);
    QFile file(customFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A UTF-16BE file starts with the big-endian byte order mark, followed by the first character
    // of LANGUAGE_TITLE.
    EXPECT_TRUE(file.readAll().startsWith("\xFE\xFF\x00L"));
    store->ExportLanguage(nullptr, FDir.filePath(QStringLiteral("nothing.txt")));
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("nothing.txt"))));
}

// Imports a table keyed by object names and makes it current before each test, so every Localize
// call looks names up in it. ChoiceCombo has an empty third piece, and NoteLabel doubles its first
// ampersand.
class LocalizeWindows : public LocalizationStoreTest
{
protected:
    void SetUp() override
    {
        FStore = CreateStore();
        FStore->AddCustomLanguage(Table({
            QStringLiteral("LANGUAGE_TITLE=Fixture"),
            QStringLiteral("FixtureForm=Window caption"),
            QStringLiteral("KnownLabel=Known"),
            QStringLiteral("OkButton=&OK"),
            QStringLiteral("ChoiceCombo=one|two||four"),
            QStringLiteral("ColumnsView=Name|Translated by|Version"),
            QStringLiteral("acBrowse=&Browse..."),
            QStringLiteral("FirstPage=Page one"),
            QStringLiteral("navpnlMain=Navigation"),
            QStringLiteral("ServerStaticText=&Server name:"),
            QStringLiteral("NoteLabel=Tom && &Jerry"),
            QStringLiteral("AnswerTree=Answer|Points"),
        }));
        FStore->SetCurrentLanguage(QStringLiteral("Fixture"));
    }

    std::unique_ptr<TQorClientLocalizationStore> FStore;
};

// LocalizeForm sets the form's caption and the text of descendants whose names are keys, nested
// ones included. Combo items are split on '|', list view columns get their captions, actions get a
// tooltip derived from their text, and the tab page and nav panel get their captions. Unknown
// names keep their text, and labels inside a TFrame or a child dialog are left for their own
// localization.
TEST_F(LocalizeWindows, FormChangesOnlyComponentsWhoseNamesAreKeys)
{
    QDialog form;
    form.setObjectName(QStringLiteral("FixtureForm"));
    auto* known = new QLabel(QStringLiteral("layout"), &form);
    known->setObjectName(QStringLiteral("KnownLabel"));
    auto* unknown = new QLabel(QStringLiteral("layout"), &form);
    unknown->setObjectName(QStringLiteral("UnknownLabel"));
    auto* holder = new QWidget(&form);
    auto* nested = new QPushButton(holder);
    nested->setObjectName(QStringLiteral("OkButton"));
    auto* combo = new QComboBox(&form);
    combo->setObjectName(QStringLiteral("ChoiceCombo"));
    combo->addItem(QStringLiteral("old"));
    auto* columns = new TListView(&form);
    columns->setObjectName(QStringLiteral("ColumnsView"));
    // ColumnsView has three pieces but the view only two columns, and only those two are checked.
    columns->setColumnCount(2);
    auto* action = new QAction(&form);
    action->setObjectName(QStringLiteral("acBrowse"));
    auto* tabs = new QTabWidget(&form);
    // Created without a parent; addTab below reparents it into the tab widget.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("FirstPage"));
    tabs->addTab(page, QStringLiteral("layout"));
    auto* navigation = new TQorNavPanel;
    navigation->setParent(&form);
    navigation->setObjectName(QStringLiteral("navpnlMain"));

    auto* frame = new TFrame(&form);
    auto* frameLabel = new QLabel(QStringLiteral("layout"), frame);
    frameLabel->setObjectName(QStringLiteral("KnownLabel"));
    auto* child = new QDialog(&form);
    auto* childLabel = new QLabel(QStringLiteral("layout"), child);
    childLabel->setObjectName(QStringLiteral("KnownLabel"));

    FStore->LocalizeForm(&form);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Window caption"));
    EXPECT_EQ(known->text(), QStringLiteral("Known"));
    EXPECT_EQ(unknown->text(), QStringLiteral("layout"));
    EXPECT_EQ(nested->text(), QStringLiteral("&OK"));
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(2), QString());
    EXPECT_EQ(combo->itemText(3), QStringLiteral("four"));
    EXPECT_EQ(columns->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(columns->headerItem()->text(1), QStringLiteral("Translated by"));
    EXPECT_EQ(action->text(), QStringLiteral("&Browse..."));
    // The tooltip is the text without accelerator and trailing dots, as MakeActionHint produces.
    EXPECT_EQ(action->toolTip(), QStringLiteral("Browse"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Page one"));
    EXPECT_EQ(navigation->FCaption, QStringLiteral("Navigation"));
    EXPECT_EQ(frameLabel->text(), QStringLiteral("layout"));
    EXPECT_EQ(childLabel->text(), QStringLiteral("layout"));
}

// A label with a buddy keeps its '&', so Alt+S moves focus to the line edit. A label without a
// buddy has its markers removed, with '&&' becoming a single '&'.
TEST_F(LocalizeWindows, LabelsShowAcceleratorsOnlyForTheControlTheyName)
{
    QDialog form;
    auto* serverLabel = new QLabel(QStringLiteral("layout"), &form);
    serverLabel->setObjectName(QStringLiteral("ServerStaticText"));
    auto* serverEdit = new QLineEdit(&form);
    serverLabel->setBuddy(serverEdit);
    auto* noteLabel = new QLabel(QStringLiteral("layout"), &form);
    noteLabel->setObjectName(QStringLiteral("NoteLabel"));
    auto* button = new QPushButton(QStringLiteral("Other"), &form);
    auto* layout = new QVBoxLayout(&form);
    for (QWidget* widget : std::initializer_list<QWidget*> { serverLabel, serverEdit, noteLabel, button })
        layout->addWidget(widget);

    FStore->LocalizeForm(&form);
    EXPECT_EQ(serverLabel->text(), QStringLiteral("&Server name:"));
    EXPECT_EQ(noteLabel->text(), QStringLiteral("Tom & Jerry"));

    // The form must be shown and active before the shortcut reaches the label's buddy. Focus
    // starts on the button, so focus landing on the edit proves the shortcut worked.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(serverEdit->hasFocus());
}

// Only TListView takes the pipe-separated captions. A plain QTreeWidget with the same key and an
// unknown table keep the headers they had.
TEST_F(LocalizeWindows, OnlyListViewsTakeColumnCaptions)
{
    TFrame frame;
    auto* list = new TListView(&frame);
    list->setObjectName(QStringLiteral("AnswerTree"));
    list->setColumnCount(2);
    auto* tree = new QTreeWidget(&frame);
    tree->setObjectName(QStringLiteral("AnswerTree"));
    tree->setHeaderLabels({ QStringLiteral("layout") });
    auto* table = new QTableWidget(1, 2, &frame);
    table->setObjectName(QStringLiteral("UnknownTable"));
    table->setHorizontalHeaderLabels({ QStringLiteral("left"), QStringLiteral("right") });

    FStore->LocalizeFrame(&frame);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Answer"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Points"));
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("layout"));
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), QStringLiteral("left"));
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("right"));
}

// Unlike LocalizeForm, LocalizeFrame also sets a named component with no key, and the text it sets
// is the object name, matching GetString's fallback for unknown keys. The frame's own window title
// is left untouched.
TEST_F(LocalizeWindows, FrameSetsEveryNamedComponentEvenWithoutAKey)
{
    TFrame frame;
    frame.setWindowTitle(QStringLiteral("untouched"));
    auto* known = new QLabel(QStringLiteral("layout"), &frame);
    known->setObjectName(QStringLiteral("KnownLabel"));
    auto* unknown = new QLabel(QStringLiteral("layout"), &frame);
    unknown->setObjectName(QStringLiteral("UnknownLabel"));
    FStore->LocalizeFrame(&frame);
    EXPECT_EQ(known->text(), QStringLiteral("Known"));
    EXPECT_EQ(unknown->text(), QStringLiteral("UnknownLabel"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("untouched"));
}

} // namespace

#include "LocalizationStoreTest.moc"
