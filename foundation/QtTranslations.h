#pragma once

#include <QString>

#include <memory>

class QTranslator;

// Qt's own texts (its standard dialogs and buttons, the context menu of a
// text field, the print dialog) in one language, from the translations
// installed with Qt. They stay installed while the object lives.
class TQtTranslations
{
public:
    TQtTranslations();
    ~TQtTranslations();
    TQtTranslations(const TQtTranslations&) = delete;
    TQtTranslations& operator=(const TQtTranslations&) = delete;

    // Replaces the translations in use by those of languageCode ("de",
    // "fr", "ru"); an empty code, or one whose files are not installed,
    // leaves Qt's English.
    void Use(const QString& languageCode);

private:
    std::unique_ptr<QTranslator> FTranslator;
    QString FLanguageCode;
};
