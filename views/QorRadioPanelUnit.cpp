/*
 * Lays out radio buttons in wrapping rows. RadioPanelLayout works only from the button widths, the
 * client width and the margins, so it can be checked on its own. TCustomRadioPanel passes it its
 * buttons' current widths and moves each button to the position returned. This happens after each
 * added button, each margin change and each resize, and the panel's height is fixed to the
 * layout's. Clicks go to the handler set with SetOnRadioClick, inside CatchAndShowError.
 */
#include "QorRadioPanelUnit.h"

#include "foundation/QorMessageDialog.h"

#include <QFontMetrics>
#include <QRadioButton>

// Example: widths 50, 60, 40, client width 100, top margin 3, bottom 2. The first goes at (0,3).
// The second wraps to (0,25) since 50+60 > 100. The third fits at (60,25) since 60+40 is not above
// 100. Height is 25+22+2 = 49.
TRadioPanelLayout RadioPanelLayout(const std::vector<int>& widths, int clientWidth, int topMargin, int bottomMargin)
{
    TRadioPanelLayout layout;
    QPoint next(0, topMargin);
    for (const int width : widths) {
        // The next.x() > 0 test keeps a button wider than the client on the current row when it
        // would be first, so no row is ever left empty.
        if (next.x() > 0 && next.x() + width > clientWidth)
            next = QPoint(0, next.y() + kRadioButtonHeight);
        layout.Positions.push_back(next);
        next.rx() += width;
    }
    if (!widths.empty())
        layout.Height = layout.Positions.back().y() + kRadioButtonHeight + bottomMargin;
    return layout;
}

TCustomRadioPanel::TCustomRadioPanel(QWidget* AOwner)
    : QFrame(AOwner)
{
    setFrameShape(QFrame::NoFrame);
}

TCustomRadioPanel::~TCustomRadioPanel() = default;

QRadioButton* TCustomRadioPanel::AddRadioButton(const QString& ATitle)
{
    auto* button = new QRadioButton(this);
    // Kept hidden until UpdateLayout has moved it, so it is only shown in its laid-out place.
    button->hide();
    button->setProperty("Tag", 1);
    button->setText(ATitle);
    button->resize(QFontMetrics(font()).horizontalAdvance(ATitle) + kRadioCaptionPadding, kRadioButtonHeight);
    // The handler is read at click time, so one set after the buttons were added still gets their
    // clicks.
    connect(button, &QRadioButton::clicked, this, [this, button] {
        if (FOnRadioButtonClick)
            CatchAndShowError(this, [&] { FOnRadioButtonClick(this, button); });
    });
    FRadioButtonList.push_back(button);
    UpdateLayout();
    button->show();
    return button;
}

QRadioButton* TCustomRadioPanel::GetRadioButton(int AIndex) const
{
    return AIndex >= 0 && AIndex < RadioButtonCount() ? FRadioButtonList[size_t(AIndex)] : nullptr;
}

void TCustomRadioPanel::UpdateLayout()
{
    std::vector<int> widths;
    widths.reserve(FRadioButtonList.size());
    for (const QRadioButton* button : FRadioButtonList)
        widths.push_back(button->width());
    const TRadioPanelLayout layout = RadioPanelLayout(widths, contentsRect().width(), FTopMargin, FBottomMargin);
    for (size_t i = 0; i < FRadioButtonList.size(); ++i)
        FRadioButtonList[i]->move(layout.Positions[i]);
    // Without buttons the height is left as it was.
    if (layout.Height)
        setFixedHeight(*layout.Height);
}

void TCustomRadioPanel::SetTopMargin(int value)
{
    FTopMargin = value;
    UpdateLayout();
}

void TCustomRadioPanel::SetBottomMargin(int value)
{
    FBottomMargin = value;
    UpdateLayout();
}

void TCustomRadioPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    UpdateLayout();
}
