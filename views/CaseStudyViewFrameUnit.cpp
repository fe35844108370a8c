/*
 * Shows a case study inside a question view: a title band over a tab widget that holds the "All"
 * overview and the pages built on it. A second tab widget, shown only in exhibit mode, gets one
 * tab per exhibit picture. LoadObject clears the frame, then builds the pages from the testlet,
 * then the exhibit tabs, and finally the overview, which reads the pages just made. The pages are
 * owned in FPages and take the overview's style sheet and the frame's URL opener. Both tab widgets
 * occupy the same rectangle, and SetCaseViewMode shows at most one of them.
 */
#include "CaseStudyViewFrameUnit.h"

#include "foundation/QorComponents.h"
#include "foundation/QorExceptions.h"
#include "foundation/QorClientLocalizationStore.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RichView.h"
#include "views/ExhibitRecords.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// At the design size the client inside the 1-pixel margins is 421x270. That gives a shape of
// 413x23 at (4, 4), a title of 397x19 at (12, 7), and pages spanning (4, 30) to (416, 265), all
// shifted by (1, 1).
constexpr QSize kDesignSize(423, 272);
constexpr int kEdge = 4;
constexpr int kShapeHeight = 23;
constexpr QPoint kTitleAt(12, 7);
constexpr int kTitleHeight = 19;
constexpr int kPagesTop = 30;
constexpr int kOverviewSideMargin = 10;

// Style numbers in the shared style sheet. Captions use text style 1. A page header uses paragraph
// style 4, or 5 when the page has items, and each item uses paragraph style 6 with list style 2.
constexpr int kCaptionTextStyle = 1;
constexpr int kPageHeaderParaStyle = 4;
constexpr int kPageWithSubItemsHeaderParaStyle = 5;
constexpr int kSubItemHeaderParaStyle = 6;
constexpr int kSubItemListStyle = 2;

void FillSheet(QWidget* sheet, QWidget* widget)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
}

QTabWidget* NewPageControl(QWidget* parent, const QString& name)
{
    auto* pageControl = new QTabWidget(parent);
    pageControl->setObjectName(name);
    // Rows of tabs that do not fit scroll instead of wrapping.
    pageControl->setUsesScrollButtons(true);
    return pageControl;
}

} // namespace

TCaseStudyFrameLayout CaseStudyFrameLayout(const QSize& client)
{
    TCaseStudyFrameLayout layout;
    layout.Shape = QRect(kEdge, kEdge, client.width() - 2 * kEdge, kShapeHeight);
    layout.Title = QRect(kTitleAt, QSize(client.width() - 2 * kTitleAt.x(), kTitleHeight));
    layout.Pages = QRect(QPoint(kEdge, kPagesTop), QPoint(client.width() - kEdge - 1, client.height() - kEdge - 1));
    return layout;
}

TCaseStudyViewFrame::TCaseStudyViewFrame(QWidget* AOwner)
    : QWidget(AOwner)
    , FUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("CaseStudyViewFrame"));
    // The 1-pixel frame is painted around the client area.
    setContentsMargins(1, 1, 1, 1);

    auto* shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("BackgroundShape"));
    shape->setFrameStyle(QFrame::Box | QFrame::Plain);
    shape->setLineWidth(1);
    QPalette shapeColours = shape->palette();
    shapeColours.setColor(QPalette::Window, ColorToQColor(clWindow, shapeColours));
    shapeColours.setColor(QPalette::WindowText, ColorToQColor(clBtnShadow, shapeColours));
    shape->setPalette(shapeColours);
    shape->setAutoFillBackground(true);
    BackgroundShape = shape;

    CaseStudyTitleLabel = new QLabel(QStringLiteral("Case Study Title"), this);
    CaseStudyTitleLabel->setObjectName(QStringLiteral("CaseStudyTitleLabel"));
    CaseStudyTitleLabel->setAttribute(Qt::WA_TranslucentBackground);

    PageControl = NewPageControl(this, QStringLiteral("PageControl"));
    OverviewTabSheet = new QWidget;
    OverviewTabSheet->setObjectName(QStringLiteral("OverviewTabSheet"));
    OverviewRichView = new TRichView(OverviewTabSheet);
    OverviewRichView->setObjectName(QStringLiteral("OverviewRichView"));
    OverviewRichView->setFrameShape(QFrame::NoFrame);
    OverviewRichView->SetMargins(kOverviewSideMargin, 0, kOverviewSideMargin, 0);
    // Links clicked in the overview go to HyperlinkClick and from there to the URL opener.
    connect(OverviewRichView, &TRichView::Jump, this, &TCaseStudyViewFrame::HyperlinkClick);
    FillSheet(OverviewTabSheet, OverviewRichView);
    PageControl->addTab(OverviewTabSheet, QStringLiteral("All"));

    FExhibitPageControl = NewPageControl(this, QStringLiteral("ExhibitPageControl"));
    FExhibitPageControl->hide();

    resize(kDesignSize);
    PlaceControls();
}

TCaseStudyViewFrame::~TCaseStudyViewFrame()
{
    // The pages free their tabs while the page control still lives.
    FPages.clear();
}

void TCaseStudyViewFrame::PlaceControls()
{
    // Positions are computed inside the 1-pixel contents margins and then shifted by their
    // top-left corner.
    const QRect client = contentsRect();
    const TCaseStudyFrameLayout layout = CaseStudyFrameLayout(client.size());
    const QPoint origin = client.topLeft();
    BackgroundShape->setGeometry(layout.Shape.translated(origin));
    CaseStudyTitleLabel->setGeometry(layout.Title.translated(origin));
    PageControl->setGeometry(layout.Pages.translated(origin));
    // The exhibit tabs cover exactly the page tabs, so switching modes swaps one widget for the
    // other in place.
    FExhibitPageControl->setGeometry(PageControl->geometry());
}

void TCaseStudyViewFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TCaseStudyViewFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(ColorToQColor(clBtnShadow, palette()));
    // Shrunk by one pixel because a 1-pixel outline is drawn one pixel wider and taller than its
    // rectangle; the outline lands in the contents margin.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TRVStyle* TCaseStudyViewFrame::Style() const
{
    return OverviewRichView->Style();
}

void TCaseStudyViewFrame::SetStyle(TRVStyle* AStyle)
{
    OverviewRichView->SetStyle(AStyle);
}

void TCaseStudyViewFrame::SetUrlOpener(TUrlOpener opener)
{
    FUrlOpener = std::move(opener);
    // Pages built later get FUrlOpener in LoadPages; pages already built get it here.
    for (const std::unique_ptr<TCaseStudyPage>& page : FPages)
        page->SetUrlOpener(FUrlOpener);
}

QString TCaseStudyViewFrame::CaseStudyTitle() const
{
    return CaseStudyTitleLabel->text();
}

int TCaseStudyViewFrame::ExhibitCount() const
{
    return FExhibitPageControl->count();
}

TCaseStudyPage* TCaseStudyViewFrame::GetCaseStudyPage(int AIndex) const
{
    // Indexes outside the built pages give nullptr rather than failing.
    return AIndex >= 0 && AIndex < PageCount() ? FPages[size_t(AIndex)].get() : nullptr;
}

void TCaseStudyViewFrame::LoadObject(TQorTestlet& ATestlet)
{
    // Order matters. Clear drops the previous pages and exhibit tabs, and BuildOverview must
    // follow LoadPages because it reads FPages.
    Clear();
    CaseStudyTitleLabel->setText(ATestlet.Title());
    LoadPages(ATestlet);
    LoadExhibits(ATestlet);
    BuildOverview(ATestlet);
    PageControl->setCurrentIndex(0);
}

void TCaseStudyViewFrame::LoadPages(TQorTestlet& ATestlet)
{
    for (int i = 0; i < ATestlet.PageCount(); ++i) {
        TCaseStudyPageData& data = ATestlet.GetPageData(i);
        // Each page takes the overview's style sheet when built. SetStyle later changes only the
        // overview, so the style has to be set before LoadObject.
        auto page = std::make_unique<TCaseStudyPage>(PageControl, data.Caption(), Style());
        page->SetColorSchemeMode(FColorSchemeMode);
        page->SetUrlOpener(FUrlOpener);
        page->Update();
        // The reference stays valid after the move, because only the owning pointer moves into
        // FPages, not the page itself.
        TCaseStudyPage& shown = *page;
        FPages.push_back(std::move(page));
        // A page with child pages becomes a list of items, one per child, each with its text
        // copied from the child's stream. Otherwise the page's editor loads the page's own text.
        if (data.PageCount() > 0) {
            for (int k = 0; k < data.PageCount(); ++k) {
                TCaseStudyPageData& child = data.GetPage(k);
                const int item = shown.AddItem(child.Caption(), false, false);
                shown.GetItemText(item).CopyFrom(child.PageTextStream(), 0);
            }
            shown.SetSelectedItemIndex(data.SelectedPageIndex());
        } else {
            shown.PageEditor()->LoadRVF(data.PageTextStream().Bytes());
            shown.PageEditor()->Format();
        }
    }
}

void TCaseStudyViewFrame::LoadExhibits(TQorTestlet& ATestlet)
{
    TMemoryStream& data = ATestlet.ExhibitDataStream();
    // No exhibits, or an empty stream, leaves the exhibit tabs as Clear left them: empty.
    if (ATestlet.ExhibitCount() <= 0 || data.Size() == 0)
        return;
    // Records are read from the stream's position, so the stream is rewound first.
    data.SetPosition(0);
    std::vector<TExhibitRecord> records;
    try {
        records = ReadExhibitRecords(data, ATestlet.ExhibitCount());
    } catch (const EQorIncorrectFileFormat&) {
        // Records that do not match their count show no exhibit at all.
        return;
    }
    for (const TExhibitRecord& record : records) {
        if (!ExhibitHasPicture(record))
            continue;
        try {
            AddExhibitTab(record.Title, DecodeExhibitPicture(record));
        } catch (const EInvalidGraphic&) {
            // A picture that does not decode gets no tab; the others still show.
        }
    }
}

void TCaseStudyViewFrame::AddExhibitTab(const QString& ATitle, const QImage& APicture)
{
    auto* scrollBox = new TFlatScrollBox;
    scrollBox->SetCtl3D(false);
    scrollBox->SetBorderStyle(TFlatBorderStyle::Single);
    // The scroll box and the label both centre, so a picture smaller than the tab sits in its
    // middle. The label fixed to the picture's size makes a larger picture scroll.
    scrollBox->setAlignment(Qt::AlignCenter);
    QPalette windowColour = scrollBox->palette();
    // The background takes the Base colour, so the space around the picture matches it.
    windowColour.setColor(QPalette::Window, windowColour.color(QPalette::Base));
    scrollBox->setPalette(windowColour);
    auto* image = new QLabel;
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(QPixmap::fromImage(APicture));
    image->setFixedSize(APicture.size());
    scrollBox->setWidget(image);
    auto* sheet = new QWidget;
    FillSheet(sheet, scrollBox);
    FExhibitPageControl->addTab(sheet, ATitle);
}

void TCaseStudyViewFrame::BuildOverview(TQorTestlet& ATestlet)
{
    TRichView& overview = *OverviewRichView;
    overview.Clear();
    overview.SetColor(clWindow);
    TRVDocument& document = overview.Document();
    try {
        for (int i = 0; i < PageCount(); ++i) {
            TCaseStudyPage& page = *FPages[size_t(i)];
            // A page with items gets its caption in paragraph style 5, then for each item a list
            // marker, the item caption with a colon (for example "Budget:"), and the item's text
            // from the page. A page without items gets its caption in paragraph style 4, followed
            // by its text.
            if (page.ItemCount() > 0) {
                document.AddNL(page.Caption(), kCaptionTextStyle, kPageWithSubItemsHeaderParaStyle);
                for (int k = 0; k < page.ItemCount(); ++k) {
                    document.AddListMarker(kSubItemListStyle, 0, 1, false, kSubItemHeaderParaStyle);
                    document.AddNL(page.GetItemCaption(k) + u':', kCaptionTextStyle, -1);
                    overview.AppendRVF(page.GetItemText(k).Bytes());
                }
            } else {
                document.AddNL(page.Caption(), kCaptionTextStyle, kPageHeaderParaStyle);
                // The page's own bytes: the editor is read-only, so they are
                // what it shows, and nothing the model does not keep is lost.
                overview.AppendRVF(ATestlet.GetPageData(i).PageTextStream().Bytes());
            }
        }
    } catch (...) {
        // On any failure the overview is still formatted with what was added so far, and then the
        // exception goes on.
        overview.Format();
        throw;
    }
    overview.Format();
}

void TCaseStudyViewFrame::Clear()
{
    CaseStudyTitleLabel->clear();
    // Destroying the pages frees their tabs. The overview's tab stays, and only its content is
    // cleared.
    FPages.clear();
    OverviewRichView->Clear();
    // Deleting a sheet removes its tab, so counting down from the last index keeps the remaining
    // indices valid.
    for (int i = FExhibitPageControl->count() - 1; i >= 0; --i)
        delete FExhibitPageControl->widget(i);
}

void TCaseStudyViewFrame::ReformatPages()
{
    // Formats the overview and then every page again with the current style sheet.
    OverviewRichView->Format();
    for (const std::unique_ptr<TCaseStudyPage>& page : FPages)
        page->ReformatPage();
}

void TCaseStudyViewFrame::SetCaseViewMode(TCaseViewMode AValue)
{
    // Setting the same mode does nothing. Controls are placed before the switch so the widget
    // being shown has the current geometry; a mode other than the two named hides both widgets.
    if (AValue == FCaseViewMode)
        return;
    PlaceControls();
    PageControl->setVisible(AValue == cvmCase);
    FExhibitPageControl->setVisible(AValue == cvmExhibit);
    FCaseViewMode = AValue;
}

void TCaseStudyViewFrame::SetFrameVisible(bool AValue)
{
    // While hidden and parented, the frame is first sized to the parent's contents rectangle so it
    // shows over the parent's whole client area. Controls are laid out only when showing.
    if (isHidden() && parentWidget())
        setGeometry(parentWidget()->contentsRect());
    if (AValue)
        PlaceControls();
    setVisible(AValue);
}

void TCaseStudyViewFrame::HyperlinkClick(const QString& tag)
{
    // A tag that yields no URL, or an empty opener, does nothing. The default opener is
    // QDesktopServices::openUrl.
    if (const std::optional<QUrl> url = HyperlinkUrl(tag); url && FUrlOpener)
        FUrlOpener(*url);
}
