/*
 * Shows one exhibit picture in a dialog: a scroll box fills the client area above a Close button
 * in the bottom-right corner. The constructor builds everything at a fixed design size. SetPicture
 * then resizes the window through ExhibitFormSize and hands the picture to the label.
 * PlaceControls recomputes the layout from the current size on every resize, and showEvent centres
 * the window on the stored screen.
 */
#include "ExhibitFormUnit.h"

#include "foundation/QorComponents.h"
#include "platform/WindowPlacement.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// Used until SetPicture sizes the window. kMargin must stay equal to the 7-pixel gap that
// ExhibitFormSize assumes, or its Bordered result stops matching the real picture area.
constexpr QSize kDesignClientSize(500, 354);
constexpr QSize kCloseButtonSize(75, 23);
constexpr int kMargin = 7;

} // namespace

TExhibitForm::TExhibitForm(QWidget* owner)
    : TQorUIStateForm(owner)
    , FScreenMetrics(ScreenMetricsOf(owner))
{
    setObjectName(QStringLiteral("ExhibitForm"));
    setWindowTitle(QStringLiteral("Exhibit"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    // The window and the picture area show in the window colour.
    QPalette windowColour = palette();
    // The Window role takes the Base colour, so the dialog and the area behind a small picture
    // share one colour.
    windowColour.setColor(QPalette::Window, windowColour.color(QPalette::Base));
    setPalette(windowColour);
    setAutoFillBackground(true);

    HostScrollBox = new TFlatScrollBox(this);
    HostScrollBox->setObjectName(QStringLiteral("HostScrollBox"));
    HostScrollBox->SetBorderStyle(TFlatBorderStyle::None);
    // The image fills the box and never shrinks below its picture: the
    // picture stays centred while it fits and the box scrolls where not.
    HostScrollBox->setWidgetResizable(true);
    // Created without a parent: setWidget reparents the label into the scroll box, which then owns
    // it.
    ExhibitImage = new QLabel;
    ExhibitImage->setObjectName(QStringLiteral("ExhibitImage"));
    ExhibitImage->setAlignment(Qt::AlignCenter);
    HostScrollBox->setWidget(ExhibitImage);

    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(kCloseButtonSize);
    // As the default button, Close is what Enter triggers.
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &TExhibitForm::CloseButtonClick);

    // A fixed size keeps the user from resizing, so only SetPicture changes the layout.
    setFixedSize(kDesignClientSize);
    PlaceControls();
}

void TExhibitForm::SetPicture(const QImage& APicture)
{
    // The button's height is fixed at 23 by the constructor, so the vertical frame is always the
    // same.
    const TExhibitFormSize size
        = ExhibitFormSize(APicture.size(), FScreenMetrics.WorkArea.size(), CloseButton->height());
    setFixedSize(size.Client);
    // Called directly because a widget that is not yet shown gets its resize event only when it is
    // shown.
    PlaceControls();
    // The border appears exactly when the picture is larger than its area, that is, when the box
    // scrolls.
    HostScrollBox->SetBorderStyle(size.Bordered ? TFlatBorderStyle::Single : TFlatBorderStyle::None);
    ExhibitImage->setPixmap(QPixmap::fromImage(APicture));
    update();
}

void TExhibitForm::resizeEvent(QResizeEvent* event)
{
    TQorUIStateForm::resizeEvent(event);
    PlaceControls();
}

void TExhibitForm::showEvent(QShowEvent* event)
{
    // Screen is an empty rectangle when ScreenMetricsOf found no screen. The system then places
    // the window. The frame size includes the title bar, so the whole window is centred.
    if (FScreenMetrics.Screen.isValid())
        move(CenteredDialogPosition(FScreenMetrics.Screen, frameGeometry().size()));
    TQorUIStateForm::showEvent(event);
}

void TExhibitForm::CloseButtonClick()
{
    close();
}

void TExhibitForm::PlaceControls()
{
    const QSize client = size();
    const QPoint buttonAt(
        client.width() - kMargin - kCloseButtonSize.width(), client.height() - kMargin - kCloseButtonSize.height());
    CloseButton->move(buttonAt);
    HostScrollBox->setGeometry(kMargin, kMargin, client.width() - 2 * kMargin, buttonAt.y() - 2 * kMargin);
}
