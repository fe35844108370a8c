#pragma once

#include "foundation/QtTranslations.h"
#include "platform/RegistryStore.h"
#include "platform/StringHash.h"
#include "platform/TextLines.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QWidget;
class TFrame;
class TSQLiteDatabase;

// One parsed language table.
class TLanguage
{
public:
    virtual ~TLanguage() = default;

    virtual QString GetTitle() const;
    // The table's lines as they were loaded, with their encoding.
    virtual TTextLines GetLanguageStrings() const = 0;

    QString Title() const { return GetTitle(); }
    QString Info() const;
    QString Version() const;
    bool HasString(const QString& key) const;
    // The key itself when the table lacks it.
    QString GetString(const QString& key) const;

protected:
    TCstStringHash FCstStringHash;
};

// A table built into the program: resources named in a ";"-separated list,
// read in order so that later resources override earlier ones.
class TStandartLanguage : public TLanguage
{
public:
    // Raises EResNotFound for a missing resource.
    explicit TStandartLanguage(QString resourceIDList);

    TTextLines GetLanguageStrings() const override { return LoadStrings(); }
    TTextLines LoadStrings() const;

private:
    QString FResourceIDList;
};

// A table imported by the user and kept in the shared database.
class TCustomLanguage : public TLanguage
{
public:
    explicit TCustomLanguage(TSQLiteDatabase* database);

    TTextLines GetLanguageStrings() const override;
    // Replaces the table by map, a translator's "% s"/"% d" rewritten where
    // the English value of the key asks for those placeholders. Every load
    // goes through here, so a table reads the same at start-up as on import.
    void FillStringHashTable(const TCstStringHash& map, const TLanguage* english);

    int64_t FID = 0;

private:
    friend class TLocalizationStore;
    TSQLiteDatabase* FSQLiteDatabaseLink;
};

// The conventions of numbers and dates shown in language: a built-in
// language's own, in the system's country where the system speaks that
// language (an Austrian system keeps its dates under German), else in the
// language's main country; the system's for an imported language, whose
// conventions the program cannot know.
QLocale LanguageLocale(const TLanguage* language, const QLocale& system);

struct TLanguageListItem
{
    QString Text;
    // Null for the automatic choice.
    TLanguage* Language = nullptr;
};

// The one source of the program's texts: the built-in and custom languages,
// the current one, the user's choice kept in the registry, and localisation
// of forms and frames by component name. Qt's own texts follow the current
// language where Qt has it.
class TLocalizationStore
{
public:
    using TSystemLanguageSource = std::function<QLocale::Language()>;

    virtual ~TLocalizationStore();
    TLocalizationStore(const TLocalizationStore&) = delete;
    TLocalizationStore& operator=(const TLocalizationStore&) = delete;

    // Builds a store of class T and loads its languages and the choice;
    // raises what loading the built-in tables raises. A database it cannot
    // read leaves it with the built-in languages (CustomLanguagesError).
    template <typename T>
    static std::unique_ptr<T> Create(TSQLiteDatabase* database, TRegistryStore registry = TRegistryStore(),
                                     TSystemLanguageSource systemLanguage = {})
    {
        std::unique_ptr<T> store(new T(database, std::move(registry), std::move(systemLanguage)));
        store->Load();
        return store;
    }

    virtual QString GetProductKeyName() const;
    virtual QStringList GetResourceIDLists() const = 0;
    virtual void ProcessComponent(QObject* component, const QString& text);

    QString GetString(const QString& key) const;
    // The English text where the current language lacks the key: an
    // imported table written before the program had it.
    QString GetStringOrEnglish(const QString& key) const;
    // LanguageLocale of the current language on this system.
    QLocale CurrentLocale() const;
    bool HasString(const QString& key) const;
    std::vector<TLanguageListItem> GetLanguageList() const;
    TLanguage* GetLanguage(int index) const { return FLanguage.at(size_t(index)).get(); }
    int SupportedLanguageCount() const { return int(FLanguage.size()); }
    TLanguage* CurrentLanguage() const { return FCurrentLanguage; }
    bool Auto() const { return FAuto; }
    QString GetCurrentLanguageTitle() const;
    int GetCurrentLanguageIndexWithOutAuto() const;
    void SetCurrentLanguage(const QString& title);
    bool IsInLanguageList(const QString& title) const;
    QString GetSystemLanguageTitle() const;

    void LocalizeForm(QWidget* form);
    void LocalizeFrame(TFrame* frame);
    void LocalizeComponent(QObject* component);

    // Null when the store has no database. Raises EQorException with the
    // text of "LANGUAGE_TITLE_NOT_FOUND" or "LANGUAGE_TITLE_EXIST", or
    // EHashError, before anything is written.
    TCustomLanguage* AddCustomLanguage(const TTextLines& lines);
    // Raises as AddCustomLanguage when the new title is another entry's of
    // the language list, and EQorException with the text of
    // "CUSTOM_LANGUAGE_NOT_FOUND" when the language's row is gone.
    void ChangeCustomLanguage(TCustomLanguage* language, const TTextLines& lines);
    void DeleteCustomLanguage(TCustomLanguage* language);
    void ExportLanguage(const TLanguage* language, const QString& fileName) const;

    void SaveLanguageChoice();

    // Why the custom languages could not be read from the database; empty
    // when they were. The store then holds the built-in languages alone and
    // keeps the database, so that an import reports the database's own error.
    const QString& CustomLanguagesError() const { return FCustomLanguagesError; }

protected:
    TLocalizationStore(TSQLiteDatabase* database, TRegistryStore registry, TSystemLanguageSource systemLanguage);

private:
    void Load();
    void LoadStandardLanguages();
    void LoadCustomLanguages();
    std::vector<std::unique_ptr<TLanguage>> ReadCustomLanguages();
    void LoadLanguageChoice();
    std::optional<int32_t> ReadLegacyLanguage();
    const TLanguage* EnglishLanguage() const;
    QString RegistryKey() const;
    TCstStringHash ParseImportedTable(const QStringList& lines) const;
    void StoreLines(int64_t id, const TTextLines& lines);
    void CurrentLanguageChanged();

    bool FAuto = false;
    // The stored choice could not be applied for want of the database's
    // languages, and no other was made since.
    bool FKeepStoredChoice = false;
    std::vector<std::unique_ptr<TLanguage>> FLanguage;
    TLanguage* FCurrentLanguage = nullptr;
    TSQLiteDatabase* FSQLiteDatabaseLink;
    TRegistryStore FRegistry;
    TSystemLanguageSource FSystemLanguage;
    QString FCustomLanguagesError;
    TQtTranslations FQtTranslations;
};
