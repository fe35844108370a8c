/*
 * Builds a fixed-size dialog that shows one picture per tab above a Close button. AddExhibit adds
 * a tab with a scrolling, centred picture, and records the picture's size in parallel lists.
 * AdjustFormSize passes all recorded sizes and the screen's areas to MultipleExhibitFormSize, then
 * applies the window size and per-picture borders it returns. PlaceControls lays out the button
 * and tabs from the window size on each resize, and showEvent moves the window to
 * MultipleExhibitFormPosition before it appears.
 */
#include "MultipleExhibitFormUnit.h"

#include "foundation/QorComponents.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The window's size until AdjustFormSize gives another one.
constexpr QSize kDesignClientSize(549, 380);
constexpr QSize kCloseButtonSize(75, 23);
constexpr QPoint kPageControlAt(6, 4);
constexpr int kButtonMargin = 7;
constexpr int kPageControlGap = 6;

} // namespace

// The screen metrics come from the owner here. SetScreenMetrics must replace them before
// AdjustFormSize or showing for the change to count.
TMultipleExhibitForm::TMultipleExhibitForm(QWidget* owner)
    : TQorUIStateForm(owner)
    , FScreenMetrics(ScreenMetricsOf(owner))
{
    setObjectName(QStringLiteral("MultipleExhibitForm"));
    setWindowTitle(QStringLiteral("Exhibit"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);

    pcExhibit = new QTabWidget(this);
    pcExhibit->setObjectName(QStringLiteral("pcExhibit"));

    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(kCloseButtonSize);
    CloseButton->setDefault(true);
    // Close ends the dialog as rejected. No result is read from it.
    connect(CloseButton, &QPushButton::clicked, this, &TMultipleExhibitForm::reject);

    setFixedSize(kDesignClientSize);
    // Places the controls now, so they have positions even before any resize event arrives.
    PlaceControls();
    FormCreate();
}

void TMultipleExhibitForm::FormCreate()
{
    QFont bold = pcExhibit->tabBar()->font();
    bold.setBold(true);
    pcExhibit->tabBar()->setFont(bold);
}

void TMultipleExhibitForm::AddExhibit(const QImage& APicture, const QString& NameCaption)
{
    auto* sheet = new QWidget;
    auto* scrollBox = new TFlatScrollBox(sheet);
    scrollBox->SetBorderStyle(TFlatBorderStyle::None);
    // The image fills the box and never shrinks below its picture: the
    // picture stays centred while it fits and the box scrolls where not.
    scrollBox->setWidgetResizable(true);
    auto* image = new QLabel;
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(QPixmap::fromImage(APicture));
    scrollBox->setWidget(image);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollBox);
    pcExhibit->addTab(sheet, NameCaption);

    TabSheets.push_back(sheet);
    ScrollBoxes.push_back(scrollBox);
    Images.push_back(image);
    // The size list stays parallel to ScrollBoxes. AdjustFormSize reads Bordered by scroll box
    // position, so each exhibit needs exactly one entry in both lists, in tab order.
    FPictureSizes.push_back(APicture.size());
}

void TMultipleExhibitForm::AdjustFormSize()
{
    const std::optional<TMultipleExhibitFormSize> size
        = MultipleExhibitFormSize(FPictureSizes, FScreenMetrics.WorkArea.size(), FScreenMetrics.Screen.size());
    // Without a size, the window keeps its current size and the scroll boxes keep their borders.
    if (!size)
        return;
    setFixedSize(size->Client);
    PlaceControls();
    for (size_t i = 0; i < ScrollBoxes.size(); ++i)
        ScrollBoxes[i]->SetBorderStyle(size->Bordered[i] ? TFlatBorderStyle::Single : TFlatBorderStyle::None);
}

void TMultipleExhibitForm::resizeEvent(QResizeEvent* event)
{
    TQorUIStateForm::resizeEvent(event);
    PlaceControls();
}

void TMultipleExhibitForm::showEvent(QShowEvent* event)
{
    // With no valid desktop rectangle, the window keeps the position Qt gives it.
    if (FScreenMetrics.Desktop.isValid())
        move(MultipleExhibitFormPosition(FScreenMetrics, frameGeometry().size()));
    TQorUIStateForm::showEvent(event);
}

void TMultipleExhibitForm::PlaceControls()
{
    const QSize client = size();
    // With the design size 549x380, the button goes to (549-7-75, 380-7-23) = (467, 350). The tabs
    // get x 6, y 4, width 537 and height 350-6-4 = 340.
    const QPoint buttonAt(client.width() - kButtonMargin - kCloseButtonSize.width(),
        client.height() - kButtonMargin - kCloseButtonSize.height());
    CloseButton->move(buttonAt);
    pcExhibit->setGeometry(kPageControlAt.x(), kPageControlAt.y(), client.width() - 2 * kPageControlAt.x(),
        buttonAt.y() - kPageControlGap - kPageControlAt.y());
}
