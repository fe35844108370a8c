#pragma once

#include "tests/support/Bytes.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Whether the translations of Qt's own texts for the built-in languages are
// there; without them every language shows Qt's English.
inline testing::AssertionResult QtTranslationsInstalled()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* code : { "de", "fr", "ru" }) {
        for (const char* catalogue : { "qt", "qtbase" }) {
            const QString file = QStringLiteral("%1/%2_%3.qm").arg(folder, QLatin1String(catalogue), QLatin1String(code));
            if (!QFileInfo::exists(file))
                return testing::AssertionFailure()
                    << "Qt's translations are not installed: " << file.toStdString()
                    << " is missing (scripts/install-deps.sh installs qt6-translations-l10n)";
        }
    }
    return testing::AssertionSuccess();
}

// The entries of a text field's context menu as Qt names them, without
// their shortcuts: Undo, Redo, Cut, Copy, Paste, Delete, Select All.
inline QStringList LineEditMenuTexts()
{
    QLineEdit edit(QStringLiteral("text"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts.append(action->text().section(u'\t', 0, 0));
    return texts;
}

// The print dialog's title and its buttons' captions (Print, Cancel,
// Options), " | " between them, as it opens for a PDF file; opened without a
// modal loop and closed again.
inline QString PrintDialogTexts()
{
    QTemporaryDir folder;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath(QStringLiteral("page.pdf")));
    QPrintDialog dialog(&printer);
    dialog.open();
    QStringList texts { dialog.windowTitle() };
    if (const auto* buttons = dialog.findChild<QDialogButtonBox*>())
        for (const QAbstractButton* button : buttons->buttons())
            texts.append(button->text());
    dialog.reject();
    return texts.join(QLatin1String(" | "));
}
