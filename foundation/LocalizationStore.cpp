/*
 * Loads the built-in language tables from Qt resources and the custom ones from a table in the
 * shared SQLite database, then picks the current language from the choice stored in the registry,
 * moving an old integer value over to the title-based one. Texts are served by key, falling back
 * to the key itself or to English. Localisation walks a form's or frame's named components,
 * stopping at other windows and frames, and sets each component's text according to its kind.
 * Custom languages are written to the database first and changed in memory only after that
 * succeeds. Load must run before any other use, which Create does, and destruction saves the
 * choice.
 */
#include "LocalizationStore.h"

#include "foundation/Frame.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorListView.h"
#include "platform/Exceptions.h"
#include "platform/SQLiteDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <iterator>

namespace {

// Each row holds an autoincrement id and the table's encoded lines as a blob.
const QString kTableName = QStringLiteral("custom_language");
// Registry text meaning that the choice follows the system language.
const QString kAutoChoice = QStringLiteral("Auto");
const QString kAppLanguageValue = QStringLiteral("app_language");
// The old registry value held an index of 0 to 2 and is removed once it has been moved to the
// title-based value.
const QString kLegacyLanguageValue = QStringLiteral("language");

// Opens the resource ":/languages/<id>.txt" and appends its lines, so the resources of one list
// add up in the order given; raises EResNotFound when the resource cannot be opened.
void AppendResourceLines(const QString& resourceID, TTextLines& lines)
{
    QFile resource(QStringLiteral(":/languages/%1.txt").arg(resourceID));
    if (!resource.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(resourceID));
    // UTF-8 is recognised by a byte order mark alone, as for every table this file decodes.
    const TTextLines decoded = DecodeTextLines(resource.readAll(), TUtf8Detection::ByteOrderMarkOnly);
    lines.Lines += decoded.Lines;
}

// A form's own components: stops at other windows (menus excepted, they
// belong to their window) and at frames, which localise themselves.
bool IsBoundary(const QObject* object)
{
    // A frame is tested first: it is a widget but not a window, and its whole subtree is skipped.
    if (qobject_cast<const TFrame*>(object))
        return true;
    const auto* widget = qobject_cast<const QWidget*>(object);
    // Dialogs and other top-level windows owned by the form are left to localise themselves; a
    // QMenu counts as a window but is still part of the form.
    return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

// Depth-first walk that skips each boundary together with its subtree, and visits every named
// descendant otherwise.
void ForEachOwnedComponent(QObject* owner, const std::function<void(QObject*)>& visit)
{
    for (QObject* child : owner->children()) {
        if (IsBoundary(child))
            continue;
        const QString name = child->objectName();
        // Unnamed objects and Qt's own ("qt_…") are not the program's components.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            visit(child);
        // Descends even into unnamed children, so that named components inside unnamed containers
        // are still reached.
        ForEachOwnedComponent(child, visit);
    }
}

// The language a built-in table is written in; AnyLanguage for an imported
// one, whatever its title says.
QLocale::Language BuiltInLanguage(const TLanguage* language)
{
    // Only built-in tables are matched by title; an imported table titled "English" still yields
    // AnyLanguage.
    if (!dynamic_cast<const TStandartLanguage*>(language))
        return QLocale::AnyLanguage;
    const QString title = language->Title();
    if (title == QLatin1String("English"))
        return QLocale::English;
    if (title == QLatin1String("Deutsch"))
        return QLocale::German;
    if (title == QLatin1String("Francais"))
        return QLocale::French;
    if (title == QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"))
        return QLocale::Russian;
    return QLocale::AnyLanguage;
}

// Qt has its own texts in each built-in language; English is theirs already,
// and an imported language has no counterpart.
QString QtLanguageCode(const TLanguage* language)
{
    // German gives "de"; English and imported tables give an empty code.
    const QLocale::Language spoken = BuiltInLanguage(language);
    return spoken == QLocale::AnyLanguage || spoken == QLocale::English ? QString() : QLocale::languageToCode(spoken);
}

} // namespace

QLocale LanguageLocale(const TLanguage* language, const QLocale& system)
{
    // With a de_AT system and the German table, the system locale is kept; with the French table
    // the result is QLocale(French), France's conventions.
    const QLocale::Language spoken = BuiltInLanguage(language);
    if (spoken == QLocale::AnyLanguage || system.language() == spoken)
        return system;
    return QLocale(spoken);
}

QString TLanguage::GetTitle() const
{
    return FCstStringHash.Value(QStringLiteral("LANGUAGE_TITLE"));
}

QString TLanguage::Info() const
{
    return FCstStringHash.Value(QStringLiteral("LANGUAGE_INFO"));
}

QString TLanguage::Version() const
{
    return FCstStringHash.Value(QStringLiteral("LANGUAGE_VERSION"));
}

bool TLanguage::HasString(const QString& key) const
{
    // The empty key is never found, so GetString("") returns "".
    return !key.isEmpty() && FCstStringHash.Contains(key);
}

QString TLanguage::GetString(const QString& key) const
{
    // A missing key comes back as itself, so an untranslated text shows its key.
    return HasString(key) ? FCstStringHash.Value(key) : key;
}

TStandartLanguage::TStandartLanguage(QString resourceIDList)
    : FResourceIDList(std::move(resourceIDList))
{
    // The table is parsed once here; LoadStrings reads the resources again whenever the lines are
    // asked for, as on export.
    ParseLanguageTable(LoadStrings().Lines, FCstStringHash);
}

TTextLines TStandartLanguage::LoadStrings() const
{
    TTextLines lines;
    // Empty pieces are dropped, so "a;;b;" reads a and then b.
    for (const QString& resourceID : FResourceIDList.split(u';', Qt::SkipEmptyParts))
        AppendResourceLines(resourceID, lines);
    return lines;
}

TCustomLanguage::TCustomLanguage(TSQLiteDatabase* database)
    : FSQLiteDatabaseLink(database)
{
}

TTextLines TCustomLanguage::GetLanguageStrings() const
{
    // The data is read from the database on each call. A row that is gone, or whose data is not a
    // blob, gives empty lines.
    TSQLiteStatement select = FSQLiteDatabaseLink->Prepare(
        QStringLiteral("SELECT data FROM %1 WHERE id = %2").arg(kTableName).arg(FID));
    if (select.Step() && select.ColumnType(0) == TSQLiteColumnType::Blob)
        return DecodeTextLines(select.ColumnBlob(0), TUtf8Detection::ByteOrderMarkOnly);
    return {};
}

// Clears the table and then copies every key. A key that English also has goes through
// RewritePlaceholders against the English value. With no English table, values are copied
// unchanged.
void TCustomLanguage::FillStringHashTable(const TCstStringHash& map, const TLanguage* english)
{
    FCstStringHash.Clear();
    for (auto it = map.Items().cbegin(); it != map.Items().cend(); ++it) {
        const bool hasTwin = english && english->HasString(it.key());
        FCstStringHash.SetValue(
            it.key(), hasTwin ? RewritePlaceholders(it.value(), english->GetString(it.key())) : it.value());
    }
}

// Without an injected source, the system language is taken from Qt's system locale.
TLocalizationStore::TLocalizationStore(TSQLiteDatabase* database, TRegistryStore registry,
                                       TSystemLanguageSource systemLanguage)
    : FSQLiteDatabaseLink(database)
    , FRegistry(std::move(registry))
    , FSystemLanguage(systemLanguage ? std::move(systemLanguage) : [] { return QLocale::system().language(); })
{
}

TLocalizationStore::~TLocalizationStore()
{
    // Saving on destruction keeps a choice made during the run without a separate save call.
    SaveLanguageChoice();
}

void TLocalizationStore::Load()
{
    // Order matters: built-ins first puts English at the front, custom tables need English for
    // their placeholders, and the choice needs the full list to find its title.
    LoadStandardLanguages();
    LoadCustomLanguages();
    LoadLanguageChoice();
}

QString TLocalizationStore::GetProductKeyName() const
{
    return QStringLiteral("Qor Testing System");
}

QString TLocalizationStore::RegistryKey() const
{
    // The registry key is the product key name under "Software\", so a subclass changes it through
    // GetProductKeyName.
    return QStringLiteral("Software\\") + GetProductKeyName();
}

void TLocalizationStore::LoadStandardLanguages()
{
    // Each entry becomes one built-in language in list order; a missing resource raises out of
    // Load.
    for (const QString& resourceIDList : GetResourceIDLists())
        FLanguage.push_back(std::make_unique<TStandartLanguage>(resourceIDList));
}

void TLocalizationStore::LoadCustomLanguages()
{
    // With no database there are no custom languages and no error is recorded.
    if (!FSQLiteDatabaseLink)
        return;
    // A shared database that cannot be read costs the custom languages, not
    // the start: the program goes on with the built-in ones.
    try {
        std::vector<std::unique_ptr<TLanguage>> loaded = ReadCustomLanguages();
        // Appended only after every row has been read, so a failure partway through adds none of
        // them.
        std::move(loaded.begin(), loaded.end(), std::back_inserter(FLanguage));
    } catch (const ESQLiteException& error) {
        // Only ESQLiteException is caught; any other exception leaves Load.
        FCustomLanguagesError = error.Message();
    }
}

std::vector<std::unique_ptr<TLanguage>> TLocalizationStore::ReadCustomLanguages()
{
    std::vector<std::unique_ptr<TLanguage>> loaded;
    // On first use the table is created and there is nothing to read.
    if (!FSQLiteDatabaseLink->TableExists(kTableName)) {
        FSQLiteDatabaseLink->ExecSQL(
            QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB)").arg(kTableName));
        return loaded;
    }
    TSQLiteStatement select = FSQLiteDatabaseLink->Prepare(QStringLiteral("SELECT id, data FROM %1").arg(kTableName));
    while (select.Step()) {
        auto language = std::make_unique<TCustomLanguage>(FSQLiteDatabaseLink);
        language->FID = select.ColumnInt64(0);
        const TSQLiteColumnType type = select.ColumnType(1);
        // A row that another program damaged must not keep this one from starting.
        if (type != TSQLiteColumnType::Blob && type != TSQLiteColumnType::Null)
            continue;
        // A NULL data row is kept as a language with an empty table.
        if (type == TSQLiteColumnType::Blob) {
            TCstStringHash map;
            try {
                ParseLanguageTable(DecodeTextLines(select.ColumnBlob(1), TUtf8Detection::ByteOrderMarkOnly).Lines, map);
            } catch (const EHashError&) {
                // A blob that fails to parse skips only that row.
                continue;
            }
            // English is already at the front here, because the built-in tables were loaded first.
            language->FillStringHashTable(map, EnglishLanguage());
        }
        loaded.push_back(std::move(language));
    }
    return loaded;
}

std::optional<int32_t> TLocalizationStore::ReadLegacyLanguage()
{
    // When the new value exists, any old value is ignored and left in place. Otherwise the old
    // integer is deleted after reading, so the move happens only once.
    const QString key = RegistryKey();
    if (FRegistry.ReadString(key, kAppLanguageValue))
        return std::nullopt;
    const std::optional<int32_t> legacy = FRegistry.ReadInteger(key, kLegacyLanguageValue);
    if (legacy)
        FRegistry.DeleteValue(key, kLegacyLanguageValue);
    return legacy;
}

const TLanguage* TLocalizationStore::EnglishLanguage() const
{
    // The built-in tables come first, English leading.
    return FLanguage.empty() ? nullptr : FLanguage.front().get();
}

void TLocalizationStore::LoadLanguageChoice()
{
    // The old index maps 0 to English, 1 to Deutsch and 2 to the fourth built-in title; any other
    // value means Auto. The result is saved at once and then read back just below.
    if (const std::optional<int32_t> legacy = ReadLegacyLanguage()) {
        static const QString kLegacyTitles[] = { QStringLiteral("English"), QStringLiteral("Deutsch"),
                                                 QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439") };
        SetCurrentLanguage(*legacy >= 0 && *legacy <= 2 ? kLegacyTitles[*legacy] : kAutoChoice);
        SaveLanguageChoice();
    }
    const std::optional<QString> stored = FRegistry.ReadString(RegistryKey(), kAppLanguageValue);
    // A missing value means Auto.
    SetCurrentLanguage(stored.value_or(kAutoChoice));
    // A language of the database that could not be read stays the stored
    // choice: the refusal costs this run its languages, not the user his.
    FKeepStoredChoice = stored && FAuto && *stored != kAutoChoice && !FCustomLanguagesError.isEmpty();
}

void TLocalizationStore::SaveLanguageChoice()
{
    // Nothing is written while no language is current or while the stored choice must be kept.
    if (!FCurrentLanguage || FKeepStoredChoice)
        return;
    FRegistry.WriteString(RegistryKey(), kAppLanguageValue, FAuto ? kAutoChoice : GetCurrentLanguageTitle());
}

QString TLocalizationStore::GetString(const QString& key) const
{
    // With no current language every key comes back as itself.
    return FCurrentLanguage ? FCurrentLanguage->GetString(key) : key;
}

QString TLocalizationStore::GetStringOrEnglish(const QString& key) const
{
    // HasString being true guarantees that FCurrentLanguage is set.
    if (HasString(key))
        return FCurrentLanguage->GetString(key);
    const TLanguage* english = EnglishLanguage();
    // When English lacks the key too, the key itself is returned.
    return english ? english->GetString(key) : key;
}

QLocale TLocalizationStore::CurrentLocale() const
{
    // The process's default locale is the system's; a test sets another.
    return LanguageLocale(FCurrentLanguage, QLocale());
}

bool TLocalizationStore::HasString(const QString& key) const
{
    return FCurrentLanguage && FCurrentLanguage->HasString(key);
}

std::vector<TLanguageListItem> TLocalizationStore::GetLanguageList() const
{
    std::vector<TLanguageListItem> list;
    list.reserve(FLanguage.size() + 1);
    // The automatic entry comes first, with localised text and no language; reserve counts it.
    list.push_back({ GetString(QStringLiteral("DEFAULT_LANGUAGE")), nullptr });
    for (const auto& language : FLanguage)
        list.push_back({ language->Title(), language.get() });
    return list;
}

bool TLocalizationStore::IsInLanguageList(const QString& title) const
{
    const std::vector<TLanguageListItem> list = GetLanguageList();
    // Titles are compared exactly and include the automatic entry's text, so an import cannot take
    // that text either.
    return std::any_of(list.begin(), list.end(), [&](const TLanguageListItem& item) { return item.Text == title; });
}

QString TLocalizationStore::GetSystemLanguageTitle() const
{
    // Any system language other than these three gets English.
    switch (FSystemLanguage()) {
    case QLocale::German: return QStringLiteral("Deutsch");
    // The French table ships complete, so a French system gets it too.
    case QLocale::French: return QStringLiteral("Francais");
    case QLocale::Russian: return QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439");
    default: return QStringLiteral("English");
    }
}

void TLocalizationStore::SetCurrentLanguage(const QString& title)
{
    // Any explicit choice ends the keeping of the stored choice.
    FKeepStoredChoice = false;
    QString wanted;
    // "Deutsch" from the list fixes the choice. "Auto" or an unknown title follows the system, for
    // example "Francais" on a French system.
    if (title != kAutoChoice && IsInLanguageList(title)) {
        FAuto = false;
        wanted = title;
    } else {
        FAuto = true;
        wanted = GetSystemLanguageTitle();
    }
    const auto match = std::find_if(FLanguage.begin(), FLanguage.end(),
                                    [&](const auto& language) { return language->Title() == wanted; });
    // When no language has that title, the current language stays as it was, which is null on the
    // first call.
    if (match != FLanguage.end())
        FCurrentLanguage = match->get();
    // Runs even when the language did not change.
    CurrentLanguageChanged();
}

void TLocalizationStore::CurrentLanguageChanged()
{
    FQtTranslations.Use(QtLanguageCode(FCurrentLanguage));
}

QString TLocalizationStore::GetCurrentLanguageTitle() const
{
    // In Auto mode the localised text of the automatic entry is shown instead of a language title.
    if (FAuto)
        return GetString(QStringLiteral("DEFAULT_LANGUAGE"));
    return FCurrentLanguage ? FCurrentLanguage->Title() : QStringLiteral("English");
}

// Index among the built-in languages only: English 0, Deutsch 1, Francais 2, the fourth title 3; a
// custom language gives 0.
int TLocalizationStore::GetCurrentLanguageIndexWithOutAuto() const
{
    if (!FCurrentLanguage)
        return 0;
    const QString title = FCurrentLanguage->Title();
    if (title == QLatin1String("Deutsch"))
        return 1;
    if (title == QLatin1String("Francais"))
        return 2;
    if (title == QStringLiteral("\u0420\u0443\u0441\u0441\u043A\u0438\u0439"))
        return 3;
    return 0;
}

void TLocalizationStore::LocalizeForm(QWidget* form)
{
    if (HasString(form->objectName()))
        form->setWindowTitle(GetString(form->objectName()));
    // Only components the table names are touched, so the others keep their own text.
    // LocalizeFrame instead sets every named component, and a missing key becomes its text.
    ForEachOwnedComponent(form, [this](QObject* component) {
        if (HasString(component->objectName()))
            ProcessComponent(component, GetString(component->objectName()));
    });
}

void TLocalizationStore::LocalizeFrame(TFrame* frame)
{
    ForEachOwnedComponent(frame, [this](QObject* component) { LocalizeComponent(component); });
}

void TLocalizationStore::LocalizeComponent(QObject* component)
{
    ProcessComponent(component, GetString(component->objectName()));
}

void TLocalizationStore::ProcessComponent(QObject* component, const QString& text)
{
    // The tests are independent, so an object that matches several kinds gets each treatment.
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(text);
        action->setToolTip(MakeActionHint(text));
        action->setStatusTip(MakeActionHint(text));
    }
    // Only these three button kinds are set; other QAbstractButton subclasses keep their text.
    if (qobject_cast<QPushButton*>(component) || qobject_cast<QCheckBox*>(component)
        || qobject_cast<QRadioButton*>(component))
        static_cast<QAbstractButton*>(component)->setText(text);
    if (auto* menu = qobject_cast<QMenu*>(component))
        menu->setTitle(text);
    // The form links a label to the control it names as its buddy, so that
    // Alt and the letter focus that control. Without a buddy Qt would draw
    // the marker itself, so the text goes on without it.
    if (auto* label = qobject_cast<QLabel*>(component))
        label->setText(label->buddy() ? text : RemoveAcceleratorMarkers(text));
    if (auto* comboBox = qobject_cast<QComboBox*>(component)) {
        comboBox->clear();
        // The items are replaced, which also clears the current selection.
        comboBox->addItems(SplitPieces(text));
    }
    if (auto* listView = qobject_cast<TListView*>(component)) {
        const QStringList pieces = SplitPieces(text);
        // Extra pieces or columns are ignored: with 3 columns and 2 pieces, only the first two
        // headers are set.
        const int columns = std::min<int>(listView->columnCount(), int(pieces.size()));
        for (int i = 0; i < columns; ++i)
            listView->headerItem()->setText(i, pieces[i]);
    }
    // A tab page: its caption is the tab's text on the tab widget that shows it.
    if (auto* page = qobject_cast<QWidget*>(component); page && page->parentWidget()
        && qobject_cast<QStackedWidget*>(page->parentWidget())) {
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
            tabs->setTabText(tabs->indexOf(page), text);
    }
}

TCstStringHash TLocalizationStore::ParseImportedTable(const QStringList& lines) const
{
    TCstStringHash map;
    ParseLanguageTable(lines, map);
    // A table without a title is refused before anything is stored.
    if (!map.Contains(QStringLiteral("LANGUAGE_TITLE")))
        throw EQorException(GetString(QStringLiteral("LANGUAGE_TITLE_NOT_FOUND")));
    return map;
}

void TLocalizationStore::StoreLines(int64_t id, const TTextLines& lines)
{
    TSQLiteStatement update = FSQLiteDatabaseLink->Prepare(
        QStringLiteral("UPDATE %1 SET data = ? WHERE id = %2").arg(kTableName).arg(id));
    // The blob keeps the table's own encoding, so an export gives back the imported form.
    update.BindBlob(1, EncodeTextLines(lines.Lines, lines.Encoding));
    (void)update.Step();
    // Every user of the machine shares the database, so another one may
    // have removed the row meanwhile.
    TSQLiteStatement changes = FSQLiteDatabaseLink->Prepare(QStringLiteral("SELECT changes()"));
    // A changes() count of zero means that no row had this id.
    if (!changes.Step() || changes.ColumnInt64(0) == 0)
        throw EQorException(GetString(QStringLiteral("CUSTOM_LANGUAGE_NOT_FOUND")));
}

TCustomLanguage* TLocalizationStore::AddCustomLanguage(const TTextLines& lines)
{
    // Without a database nothing is added and null is returned.
    if (!FSQLiteDatabaseLink)
        return nullptr;
    const TCstStringHash map = ParseImportedTable(lines.Lines);
    // The duplicate check runs before any write.
    if (IsInLanguageList(map.Value(QStringLiteral("LANGUAGE_TITLE"))))
        throw EQorException(GetString(QStringLiteral("LANGUAGE_TITLE_EXIST")));

    auto language = std::make_unique<TCustomLanguage>(FSQLiteDatabaseLink);
    {
        // One transaction, so that a failure leaves no row without its lines.
        TSQLiteTransaction transaction(*FSQLiteDatabaseLink);
        // A NULL row is inserted to obtain the id; StoreLines then fills it in, and its row check
        // confirms the row exists.
        FSQLiteDatabaseLink->ExecSQL(QStringLiteral("INSERT INTO %1 (data) VALUES(NULL)").arg(kTableName));
        language->FID = FSQLiteDatabaseLink->GetLastInsertRowID();
        StoreLines(language->FID, lines);
        transaction.Commit();
    }
    // Memory changes only after the commit, so a failure leaves the list untouched.
    language->FillStringHashTable(map, EnglishLanguage());
    FLanguage.push_back(std::move(language));
    // The cast holds because a TCustomLanguage was just pushed.
    return static_cast<TCustomLanguage*>(FLanguage.back().get());
}

void TLocalizationStore::ChangeCustomLanguage(TCustomLanguage* language, const TTextLines& lines)
{
    if (!FSQLiteDatabaseLink)
        return;
    const TCstStringHash map = ParseImportedTable(lines.Lines);
    // Its own title may stay; any other taken one could never be chosen.
    const QString title = map.Value(QStringLiteral("LANGUAGE_TITLE"));
    const std::vector<TLanguageListItem> list = GetLanguageList();
    // The automatic entry has no language, so its text is still compared and refused.
    if (std::any_of(list.begin(), list.end(),
            [&](const TLanguageListItem& item) { return item.Language != language && item.Text == title; }))
        throw EQorException(GetString(QStringLiteral("LANGUAGE_TITLE_EXIST")));
    // The database comes first; if StoreLines raises, the in-memory table stays as it was.
    StoreLines(language->FID, lines);
    language->FillStringHashTable(map, EnglishLanguage());
}

void TLocalizationStore::DeleteCustomLanguage(TCustomLanguage* language)
{
    if (!FSQLiteDatabaseLink)
        return;
    // The row is deleted without checking whether it still existed.
    FSQLiteDatabaseLink->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE id = %2").arg(kTableName).arg(language->FID));
    // A deleted current language falls back to the front language, English; FAuto is left
    // unchanged.
    if (FCurrentLanguage == language)
        FCurrentLanguage = FLanguage.front().get();
    // Erasing destroys the object, so the caller's pointer is invalid afterwards.
    std::erase_if(FLanguage, [language](const auto& item) { return item.get() == language; });
}

void TLocalizationStore::ExportLanguage(const TLanguage* language, const QString& fileName) const
{
    // A null language exports nothing.
    if (!language)
        return;
    // A built-in table reads its resources again; a custom one reads its blob.
    const TTextLines lines = language->GetLanguageStrings();
    // Built-in tables hold characters that no single ANSI code page has.
    const bool builtIn = dynamic_cast<const TStandartLanguage*>(language) != nullptr;
    // A custom table keeps the encoding it was imported with.
    SaveTextFile(fileName, lines.Lines, builtIn ? TTextEncoding::Utf8 : lines.Encoding);
}
