/*
 * Shows a case study as a dialog. The constructor places a bordered rich view and a default Close
 * button, and PlaceControls keeps the button in the bottom-right corner with the document filling
 * the space above it. ParseExhibitData swaps that layout for a tab widget: its first tab holds the
 * same rich view, and each later tab shows one exhibit picture in a scroll box. LoadCaseStudyText
 * then fills the rich view. It adds the title as a heading only when no tab caption already
 * carries it. Esc and Close both end the dialog through accept.
 */
#include "CaseStudyFormUnit.h"

#include "foundation/QorComponents.h"
#include "platform/WindowPlacement.h"
#include "platform/richtext/RichView.h"
#include "views/ExhibitRecords.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Design sizes. At the 615x456 client the button sits at (535, 428), and the document spans (5, 4)
// to (609, 420), which is 605 by 417 pixels.
constexpr QSize kDesignClientSize(615, 456);
constexpr QSize kCloseButtonSize(75, 23);
constexpr QPoint kDocumentAt(5, 4);
constexpr int kButtonMargin = 5;
constexpr int kDocumentGap = 7;
// Text and paragraph style numbers in the style sheet set through SetStyle, used for the title
// heading and the empty line after it.
constexpr int kTitleTextStyle = 1;
constexpr int kTitleParaStyle = 0;

// Puts the widget into the sheet, filling it.
void FillSheet(QWidget* sheet, QWidget* widget)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
}

// Rewinds first, so the whole stream is read whatever its position, in a buffer sized by Size().
QByteArray ReadWhole(TStream& stream)
{
    stream.SetPosition(0);
    QByteArray data(qsizetype(stream.Size()), Qt::Uninitialized);
    stream.ReadBuffer(data.data(), data.size());
    return data;
}

} // namespace

TCaseStudyForm::TCaseStudyForm(QWidget* AOwner)
    : TQorUIStateForm(AOwner)
{
    setObjectName(QStringLiteral("CaseStudyForm"));
    setWindowTitle(QStringLiteral("Case Study"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);

    CaseStudyRichView = new TRichView(this);
    CaseStudyRichView->setObjectName(QStringLiteral("CaseStudyRichView"));
    CaseStudyRichView->setFrameStyle(QFrame::Box | QFrame::Plain);
    CaseStudyRichView->setLineWidth(1);

    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(kCloseButtonSize);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &TCaseStudyForm::accept);

    resize(kDesignClientSize);
    PlaceControls();
    CenterDialogOnShow(this);
}

TRVStyle* TCaseStudyForm::Style() const
{
    return CaseStudyRichView->Style();
}

void TCaseStudyForm::SetStyle(TRVStyle* style)
{
    CaseStudyRichView->SetStyle(style);
}

void TCaseStudyForm::ParseExhibitData(TStream& AExhibitData, int32_t AExhibitCount)
{
    // Each call creates the tab widget. From then on PlaceControls sizes the tab widget instead of
    // the rich view, and the layout below moves the rich view onto the first tab.
    FPageControl = new QTabWidget(this);
    FPageControl->setObjectName(QStringLiteral("CaseStudyPageControl"));
    QFont bold = FPageControl->tabBar()->font();
    bold.setBold(true);
    FPageControl->tabBar()->setFont(bold);
    FPageControl->setUsesScrollButtons(true);
    auto* documentSheet = new QWidget;
    FillSheet(documentSheet, CaseStudyRichView);
    FPageControl->addTab(documentSheet, FCaseStudyTitle);
    FPageControl->show();
    // Set before any record is read, so LoadCaseStudyText leaves the title to the tab caption even
    // when no record has a picture or reading throws.
    FExhibitPresent = true;
    PlaceControls();

    for (const TExhibitRecord& record : ReadExhibitRecords(AExhibitData, AExhibitCount)) {
        // Records without a picture get no tab, so the number of exhibit tabs can be below
        // AExhibitCount.
        if (!ExhibitHasPicture(record))
            continue;
        const QImage picture = DecodeExhibitPicture(record);
        auto* scrollBox = new TFlatScrollBox;
        scrollBox->SetCtl3D(false);
        scrollBox->SetBorderStyle(TFlatBorderStyle::Single);
        // The scroll box background takes the Base colour, so the space around a small picture
        // matches it. The label is fixed to the picture's size, so a larger picture scrolls
        // instead of shrinking.
        QPalette windowColour = scrollBox->palette();
        windowColour.setColor(QPalette::Window, windowColour.color(QPalette::Base));
        scrollBox->setPalette(windowColour);
        auto* image = new QLabel;
        image->setAlignment(Qt::AlignCenter);
        image->setPixmap(QPixmap::fromImage(picture));
        image->setFixedSize(picture.size());
        scrollBox->setWidget(image);
        auto* sheet = new QWidget;
        FillSheet(sheet, scrollBox);
        FPageControl->addTab(sheet, record.Title);
    }
}

void TCaseStudyForm::LoadCaseStudyText(TStream& ACaseStudyText)
{
    const QByteArray data = ReadWhole(ACaseStudyText);
    // With exhibits, the document replaces the view's whole content. Without them, the title and
    // an empty paragraph come first, and the document is appended after them.
    if (FExhibitPresent) {
        CaseStudyRichView->LoadRVF(data);
    } else {
        CaseStudyRichView->Clear();
        CaseStudyRichView->Document().AddNL(FCaseStudyTitle, kTitleTextStyle, kTitleParaStyle);
        CaseStudyRichView->Document().AddNL(QString(), kTitleTextStyle, kTitleParaStyle);
        CaseStudyRichView->AppendRVF(data);
    }
    CaseStudyRichView->Format();
}

void TCaseStudyForm::keyPressEvent(QKeyEvent* event)
{
    // Esc presses the Close button, whose result is OK.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CloseButton->click();
        return;
    }
    TQorUIStateForm::keyPressEvent(event);
}

void TCaseStudyForm::resizeEvent(QResizeEvent* event)
{
    TQorUIStateForm::resizeEvent(event);
    PlaceControls();
}

void TCaseStudyForm::PlaceControls()
{
    const QSize client = size();
    const QPoint buttonAt(client.width() - kButtonMargin - kCloseButtonSize.width(),
        client.height() - kButtonMargin - kCloseButtonSize.height());
    CloseButton->move(buttonAt);
    // The rectangle's corners are inclusive, hence the -1 on the right and bottom edges.
    const QRect documentArea(
        kDocumentAt, QPoint(client.width() - kDocumentAt.x() - 1, buttonAt.y() - kDocumentGap - 1));
    if (FPageControl)
        FPageControl->setGeometry(documentArea);
    else
        CaseStudyRichView->setGeometry(documentArea);
}
