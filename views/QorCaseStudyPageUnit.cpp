/*
 * Builds one case-study tab: a radio panel, hidden until the first sub-item, above a read-only
 * rich view editor. The tab goes in before the tab widget's last tab. AddItem grows three parallel
 * lists at once: an RVF text stream, a selection record and a radio button. A radio click finds
 * the button's index and calls SetSelectedItemIndex, which loads that sub-item's text into the
 * editor. An event filter reports the editor's focus-in through the text-enter handler. Hyperlink
 * jumps become URLs for the URL opener.
 */
#include "QorCaseStudyPageUnit.h"

#include "foundation/QorMessageDialog.h"
#include "foundation/RichViewSetup.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RichView.h"

#include <QDesktopServices>
#include <QEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRadioPanelMargin = 5;
constexpr int kEditorMargin = 5;

} // namespace

TCaseStudyPage::TCaseStudyPage(QTabWidget* APageControl, const QString& ACaption, TRVStyle* AStyle)
    : FPageControl(APageControl)
    , FUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    // The last tab is taken before the insert, because inserting changes the count. With no tabs,
    // the page is simply appended.
    QWidget* allTab = APageControl->count() > 0 ? APageControl->widget(APageControl->count() - 1) : nullptr;
    FTabSheet = new QWidget;
    FTabSheet->setObjectName(QStringLiteral("CaseStudyTabSheet"));
    auto* layout = new QVBoxLayout(FTabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FRadioPanel = new TRadioPanel(FTabSheet);
    FRadioPanel->setObjectName(QStringLiteral("RadioPanel"));
    FRadioPanel->hide();
    FRadioPanel->SetTopMargin(kRadioPanelMargin);
    FRadioPanel->SetBottomMargin(kRadioPanelMargin);
    FRadioPanel->setAutoFillBackground(true);
    QPalette white = FRadioPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    FRadioPanel->setPalette(white);
    // The callback captures this. The panel is a child of FTabSheet, which the destructor deletes.
    FRadioPanel->SetOnRadioClick([this](TCustomRadioPanel*, QRadioButton* button) { RadioClick(button); });
    layout->addWidget(FRadioPanel);

    FPageEditor = new TRichView(FTabSheet);
    FPageEditor->setObjectName(QStringLiteral("PageEditor"));
    FPageEditor->SetStyle(AStyle);
    ::SetupRichView(*FPageEditor, true);
    FPageEditor->SetMargins(kEditorMargin, kEditorMargin, kEditorMargin, 0);
    // The filter lets eventFilter see the editor's focus-in.
    FPageEditor->installEventFilter(this);
    connect(FPageEditor, &TRichView::Jump, this, &TCaseStudyPage::HyperlinkClick);
    layout->addWidget(FPageEditor);

    // "All" stays the last tab.
    const int index = allTab ? APageControl->indexOf(allTab) : APageControl->count();
    APageControl->insertTab(index, FTabSheet, ACaption);
    // A newly added page becomes the current tab.
    APageControl->setCurrentWidget(FTabSheet);
}

TCaseStudyPage::~TCaseStudyPage()
{
    // FTabSheet is a QPointer, so if the tab widget already destroyed the sheet, this deletes
    // nullptr and does nothing.
    delete FTabSheet;
}

QString TCaseStudyPage::Caption() const
{
    // An empty caption comes back once either the tab widget or the sheet is gone.
    return FPageControl && FTabSheet ? FPageControl->tabText(FPageControl->indexOf(FTabSheet)) : QString();
}

int TCaseStudyPage::AddItem(const QString& ACaption, bool AChecked, bool /*AInteractive*/)
{
    // Index k names the same sub-item in the text list, the selection list and the panel's
    // buttons. ItemCount counts the text list.
    FItemTextStreamList.push_back(std::make_unique<TMemoryStream>());
    FSelectionInfoList.push_back(std::make_unique<TSelectionInfo>());
    QRadioButton* button = FRadioPanel->AddRadioButton(ACaption);
    button->setChecked(AChecked);
    // The panel stays hidden while the page has no sub-items.
    FRadioPanel->show();
    return ItemCount() - 1;
}

void TCaseStudyPage::SetSelectedItemIndex(int k)
{
    // FSelectedItemIndex starts at -1, so the first valid index always loads. Choosing the
    // sub-item already shown does not reload it.
    if (k < 0 || k >= ItemCount() || k == FSelectedItemIndex)
        return;
    // The editor is read-only: the text it shows is still the item's own,
    // so nothing is stored back.
    if (QRadioButton* button = FRadioPanel->GetRadioButton(k))
        button->setChecked(true);
    FPageEditor->Clear();
    const TMemoryStream& text = *FItemTextStreamList[size_t(k)];
    // An empty stream leaves the editor cleared. Format runs either way.
    if (text.Size() > 0)
        FPageEditor->LoadRVF(text.Bytes());
    FPageEditor->Format();
    FSelectedItemIndex = k;
}

void TCaseStudyPage::RadioClick(QRadioButton* AButton)
{
    // Maps the clicked button to its position. For example, the third button selects sub-item 2.
    for (int k = 0; k < FRadioPanel->RadioButtonCount(); ++k)
        if (FRadioPanel->GetRadioButton(k) == AButton)
            SetSelectedItemIndex(k);
}

void TCaseStudyPage::Update()
{
    // Colour scheme mode 1 gives a black editor. Any other value gives white.
    FPageEditor->SetColor(FColorSchemeMode == 1 ? clBlack : clWhite);
}

void TCaseStudyPage::ReformatPage()
{
    FPageEditor->Format();
}

TMemoryStream& TCaseStudyPage::GetItemText(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ItemCount())
        throw ERangeError();
    return *FItemTextStreamList[size_t(AIndex)];
}

QString TCaseStudyPage::GetItemCaption(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ItemCount())
        throw ERangeError();
    // The caption is read from the button at the same index, so the button list must stay parallel
    // to the item lists.
    return FRadioPanel->GetRadioButton(AIndex)->text();
}

TSelectionInfo& TCaseStudyPage::GetSelectionInfo(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ItemCount())
        throw ERangeError();
    return *FSelectionInfoList[size_t(AIndex)];
}

bool TCaseStudyPage::eventFilter(QObject* watched, QEvent* event)
{
    // Calling the base filter passes each event on, so the focus-in still reaches the editor.
    if (watched == FPageEditor && event->type() == QEvent::FocusIn && FOnTextEnter)
        CatchAndShowError(FPageEditor, FOnTextEnter);
    return QObject::eventFilter(watched, event);
}

void TCaseStudyPage::HyperlinkClick(const QString& tag)
{
    // Only tags that HyperlinkUrl turns into a URL are opened. With no opener set, clicks do
    // nothing.
    if (const std::optional<QUrl> url = HyperlinkUrl(tag); url && FUrlOpener)
        FUrlOpener(*url);
}
