#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

TQtTranslations::TQtTranslations() = default;

TQtTranslations::~TQtTranslations() = default;

void TQtTranslations::Use(const QString& languageCode)
{
    if (languageCode == FLanguageCode)
        return;
    // Destroying a translator takes it out of the application, so that
    // English is Qt's again when the new language has none.
    FTranslator.reset();
    FLanguageCode = languageCode;
    if (languageCode.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    // "qt_<code>" gathers the catalogues of Qt's modules, qtbase's among them.
    if (!translator->load(QStringLiteral("qt_") + languageCode, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    FTranslator = std::move(translator);
}
