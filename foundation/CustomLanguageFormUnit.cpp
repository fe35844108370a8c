/*
 * A fixed-size dialog lists the languages of a TLocalizationStore and lets the user add, replace,
 * export or remove custom languages from text files. Each button mirrors a QAction: the action's
 * caption and enabled state are copied onto the button, a click triggers the action, and every run
 * ends in UpdateActions, which also runs on each selection change. Each row keeps a raw pointer to
 * its TLanguage in its user data, and the actions read it back from the selected row. File names
 * come through FFileDialogs, which the constructor sets to the system file dialogs, and errors
 * inside the actions are shown by CatchAndShowError.
 */
#include "CustomLanguageFormUnit.h"

#include "foundation/LocalizationStore.h"
#include "foundation/LocalizationUtils.h"
#include "foundation/QorListView.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/QorRoutine.h"
#include "platform/MessageBoxSink.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace {

// Every geometry below is in fixed pixels of this client area: the list spans x 8 to 345 and the
// buttons start at 351.
constexpr QSize kClientSize(436, 216);
constexpr QSize kButtonSize(75, 23);
// With 75-pixel buttons at x 351 the column ends at 426, 10 pixels short of the 436-pixel width.
constexpr int kButtonsLeft = 351;
// Room right of the buttons once German captions have widened them.
constexpr int kWidenedRightMargin = 13;
// Added to the widest button width when FormShow widens the buttons.
constexpr int kWidenedButtonExtra = 5;
const QString kHelpTopic = QStringLiteral("html/client/main_window/toolbar.html");
const QString kHelpAnchor = QStringLiteral("language");

// Open mode accepts only an existing file, save mode any name; a name typed without a suffix gets
// ".txt". Cancelling returns an empty string, which every caller treats as doing nothing.
QString AskForFile(QWidget* owner, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Text Documents (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// Columns 0 to 2 follow the header labels; called both for a new row and after a change, so a
// replaced language's row shows its new details.
void ShowLanguage(QTreeWidgetItem* item, const TLanguage* language)
{
    item->setText(0, language->Title());
    item->setText(1, language->Info());
    item->setText(2, language->Version());
}

} // namespace

// The open dialog comes first and the save dialog second, matching GetOpenFileName and
// GetSaveFileName.
TLanguageFileDialogs SystemLanguageFileDialogs()
{
    return { [](QWidget* owner) { return AskForFile(owner, QFileDialog::AcceptOpen); },
             [](QWidget* owner) { return AskForFile(owner, QFileDialog::AcceptSave); } };
}

// FHelpFolder ends with '/', so acHelpExecute appends kHelpTopic directly.
TCustomLanguageForm::TCustomLanguageForm(QWidget* owner, TLocalizationStore& store)
    : TQorUIStateForm(owner)
    , FStore(store)
    , FFileDialogs(SystemLanguageFileDialogs())
    , FHelpFolder(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help")) + u'/')
{
    setObjectName(QStringLiteral("CustomLanguageForm"));
    setWindowTitle(QStringLiteral("Custom Languages"));
    // A dialog frame with title, system menu and close button but no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    // FormShow may later widen the dialog through setFixedWidth.
    setFixedSize(kClientSize);

    LanguageListView = new TListView(this);
    LanguageListView->setObjectName(QStringLiteral("LanguageListView"));
    LanguageListView->setGeometry(8, 8, 337, 200);
    LanguageListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LanguageListView->setSelectionMode(QAbstractItemView::SingleSelection);
    LanguageListView->setHeaderLabels(
        { QStringLiteral("Language name"), QStringLiteral("Translated by"), QStringLiteral("Version") });
    LanguageListView->setColumnWidth(0, 113);
    LanguageListView->setColumnWidth(1, 110);
    LanguageListView->setColumnWidth(2, 110);
    // Change, Export and Remove depend on the selection, so their enabled state is renewed
    // whenever it changes.
    connect(LanguageListView, &QTreeWidget::itemSelectionChanged, this, &TCustomLanguageForm::UpdateActions);

    OkButton = CreateButton(QStringLiteral("OkButton"), { kButtonsLeft, 8 });
    OkButton->setText(QStringLiteral("&OK"));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    AddButton1 = CreateButton(QStringLiteral("AddButton1"), { kButtonsLeft, 37 });
    ChangeButton1 = CreateButton(QStringLiteral("ChangeButton1"), { kButtonsLeft, 66 });
    ExportButton1 = CreateButton(QStringLiteral("ExportButton1"), { kButtonsLeft, 95 });
    DeleteButton = CreateButton(QStringLiteral("DeleteButton"), { kButtonsLeft, 124 });
    // Help stands apart at 185; the 29-pixel step of the other buttons would have put it at 153.
    HelpButton = CreateButton(QStringLiteral("HelpButton"), { kButtonsLeft, 185 });

    // The buttons exist before their actions, so CreateAction can bind each pair; only OK gets its
    // caption from the code, the others from their actions.
    acAddLanguage = CreateAction(QStringLiteral("acAddLanguage"), QStringLiteral("&Add..."), AddButton1,
                                 &TCustomLanguageForm::acAddLanguageExecute);
    acChangeLanguage = CreateAction(QStringLiteral("acChangeLanguage"), QStringLiteral("&Change..."), ChangeButton1,
                                    &TCustomLanguageForm::acChangeLanguageExecute);
    acExportLanguage = CreateAction(QStringLiteral("acExportLanguage"), QStringLiteral("&Export..."), ExportButton1,
                                    &TCustomLanguageForm::acExportLanguageExecute);
    acDeleteLanguage = CreateAction(QStringLiteral("acDeleteLanguage"), QStringLiteral("&Remove"), DeleteButton,
                                    &TCustomLanguageForm::acDeleteLanguageExecute);
    acHelp = CreateAction(QStringLiteral("acHelp"), QStringLiteral("&Help"), HelpButton,
                          &TCustomLanguageForm::acHelpExecute);

    // The list is filled before UpdateActions; with no row selected, Change, Export and Remove
    // start disabled.
    FormCreate();
    UpdateActions();
}

QPushButton* TCustomLanguageForm::CreateButton(const QString& name, const QPoint& at)
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setGeometry(QRect(at, kButtonSize));
    return button;
}

QAction* TCustomLanguageForm::CreateAction(const QString& name, const QString& text, QPushButton* button,
                                           void (TCustomLanguageForm::*execute)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    // The button shows the action: its caption and whether it may run.
    const auto show = [action, button] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    // Run once now, so the button has its caption and state before any change signal arrives.
    show();
    connect(action, &QAction::changed, button, show);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // After every run the actions are updated; after Remove has cleared the selection, Change,
    // Export and Remove become disabled.
    connect(action, &QAction::triggered, this, [this, execute] {
        (this->*execute)();
        UpdateActions();
    });
    return action;
}

// The string for the key in the store's current language.
QString TCustomLanguageForm::Text(const char* key) const
{
    return FStore.GetString(QLatin1String(key));
}

void TCustomLanguageForm::FormCreate()
{
    for (int index = 0; index < FStore.SupportedLanguageCount(); ++index)
        AddRow(FStore.GetLanguage(index));
}

void TCustomLanguageForm::AfterLocalize()
{
    // The leading '&' makes the caption's first letter the mnemonic of Remove.
    acDeleteLanguage->setText(u'&' + Text("CAPTION_REMOVE"));
}

void TCustomLanguageForm::showEvent(QShowEvent* event)
{
    // Only shows the program asks for run FormShow; spontaneous shows sent by the window system,
    // such as a restore, do not.
    if (!event->spontaneous())
        FormShow();
    TQorUIStateForm::showEvent(event);
}

void TCustomLanguageForm::FormShow()
{
    // German chosen has always widened the buttons; any language whose
    // captions do not fit the layout's buttons widens them the same way, and
    // no button ends narrower than its caption needs.
    const QList<QPushButton*> buttons = findChildren<QPushButton*>();
    // Both maxima run over every push button of the form: widest over current widths and size
    // hints, captionWidth over what each caption needs.
    int widest = 0;
    int captionWidth = 0;
    for (const QPushButton* button : buttons) {
        widest = std::max({ widest, button->width(), button->sizeHint().width() });
        captionWidth = std::max(captionWidth, ButtonWidthForCaption(button, 0));
    }
    // A language other than German whose captions all fit in 75 pixels keeps the layout; for
    // example, widest 80 and captionWidth 90 give buttons 90 wide and a dialog 90 + 351 + 13 = 454
    // wide.
    if (FStore.GetCurrentLanguageTitle() != QLatin1String("Deutsch") && captionWidth <= kButtonSize.width())
        return;
    const int width = std::max(widest + kWidenedButtonExtra, captionWidth);
    for (QPushButton* button : buttons)
        button->resize(width, button->height());
    // The dialog grows so that the buttons, which start at OkButton's x, still fit with the right
    // margin.
    setFixedWidth(width + OkButton->x() + kWidenedRightMargin);
}

void TCustomLanguageForm::keyPressEvent(QKeyEvent* event)
{
    // OK is the cancel button too: Esc closes as OK does, since every change
    // has already been made.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OkButton->click();
        return;
    }
    TQorUIStateForm::keyPressEvent(event);
}

void TCustomLanguageForm::AddRow(TLanguage* language)
{
    auto* item = new QTreeWidgetItem(LanguageListView);
    // Stored untyped in column 0's user role; SelectedLanguage casts it back.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(language)));
    ShowLanguage(item, language);
}

QTreeWidgetItem* TCustomLanguageForm::SelectedItem() const
{
    // Null when no row is selected; single selection leaves at most one.
    return LanguageListView->selectedItems().value(0);
}

TLanguage* TCustomLanguageForm::SelectedLanguage() const
{
    const QTreeWidgetItem* item = SelectedItem();
    return item ? static_cast<TLanguage*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void TCustomLanguageForm::UpdateActions()
{
    acAddLanguageUpdate();
    acChangeLanguageUpdate();
    acDeleteLanguageUpdate();
    acExportLanguageUpdate();
    acHelpUpdate();
}

void TCustomLanguageForm::acAddLanguageExecute()
{
    CatchAndShowError(this, [this] {
        const QString fileName = FFileDialogs.GetOpenFileName(this);
        if (fileName.isEmpty())
            return;
        // A null result from the store adds no row; the file is loaded before the store sees it.
        if (TCustomLanguage* language = FStore.AddCustomLanguage(LoadLanguageFile(fileName)))
            AddRow(language);
    });
    // Focus returns to the list after every outcome, error or cancel included.
    LanguageListView->setFocus();
}

void TCustomLanguageForm::acAddLanguageUpdate()
{
    acAddLanguage->setEnabled(true);
}

void TCustomLanguageForm::acChangeLanguageExecute()
{
    CatchAndShowError(this, [this] {
        QTreeWidgetItem* item = SelectedItem();
        if (!item)
            return;
        // Standard languages are not TCustomLanguage objects and may not be changed; they get a
        // warning instead.
        auto* language = dynamic_cast<TCustomLanguage*>(SelectedLanguage());
        if (!language) {
            ShowWarning(this, Text("CHANGE_STANDART_LANGUAGE_MESSAGE"));
            return;
        }
        const QString fileName = FFileDialogs.GetOpenFileName(this);
        if (fileName.isEmpty())
            return;
        // The row keeps its pointer, and ShowLanguage then reads title, info and version again
        // from the same object.
        FStore.ChangeCustomLanguage(language, LoadLanguageFile(fileName));
        ShowLanguage(item, language);
    });
    LanguageListView->setFocus();
}

void TCustomLanguageForm::acChangeLanguageUpdate()
{
    acChangeLanguage->setEnabled(SelectedItem() != nullptr);
}

void TCustomLanguageForm::acDeleteLanguageExecute()
{
    CatchAndShowError(this, [this] {
        QTreeWidgetItem* item = SelectedItem();
        if (!item)
            return;
        auto* language = dynamic_cast<TCustomLanguage*>(SelectedLanguage());
        if (!language) {
            ShowWarning(this, Text("DELETE_STANDART_LANGUAGE_MESSAGE"));
            return;
        }
        if (ShowQuestion(this, Text("DELETE_LANGUAGE_PROMPT")) != IDYES)
            return;
        // The store drops the language first; deleting the item then takes its row out of the
        // list.
        FStore.DeleteCustomLanguage(language);
        delete item;
        // No other row takes the selection, so that a second Remove asks for one.
        LanguageListView->clearSelection();
    });
    LanguageListView->setFocus();
}

void TCustomLanguageForm::acDeleteLanguageUpdate()
{
    acDeleteLanguage->setEnabled(SelectedItem() != nullptr);
}

void TCustomLanguageForm::acExportLanguageExecute()
{
    CatchAndShowError(this, [this] {
        // Standard and custom languages alike can be exported, so there is no cast here.
        const TLanguage* language = SelectedLanguage();
        if (!language)
            return;
        const QString fileName = FFileDialogs.GetSaveFileName(this);
        if (!fileName.isEmpty())
            FStore.ExportLanguage(language, fileName);
    });
    LanguageListView->setFocus();
}

void TCustomLanguageForm::acExportLanguageUpdate()
{
    acExportLanguage->setEnabled(SelectedItem() != nullptr);
}

void TCustomLanguageForm::acHelpExecute()
{
    CatchAndShowError(this, [this] {
        const QString page = FHelpFolder + kHelpTopic;
        // With no help page installed the button does nothing and shows no message.
        if (!QFileInfo(page).isFile())
            return;
        QUrl url = QUrl::fromLocalFile(page);
        // The fragment jumps to the page's language section.
        url.setFragment(kHelpAnchor);
        QDesktopServices::openUrl(url);
    });
}

void TCustomLanguageForm::acHelpUpdate()
{
    // Help stays enabled even when the page is missing.
    acHelp->setEnabled(true);
}
