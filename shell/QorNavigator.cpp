#include "QorNavigator.h"

#include "foundation/QorMessageDialog.h"

#include <QChildEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <array>

namespace {

const QColor kMedGray(160, 160, 164);

constexpr int kImageBoxWidth = 32;
constexpr int kButtonTextIndent = 34;
constexpr int kButtonPadding = 38;
constexpr int kButtonGap = 4;
constexpr int kRightStart = 14;
constexpr int kCaptionTextLeft = 32;
constexpr int kCaptionLimit = 129;

// The outline of rect on its own edge pixels.
void DrawFrame(QPainter& painter, const QRect& rect)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(kMedGray);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void DrawImage(QPainter& painter, const TImageList* images, int index, const QRect& box)
{
    if (!images || index < 0 || index >= images->size())
        return;
    const QPixmap& image = (*images)[index];
    painter.drawPixmap(CenteredImagePosition(box, image.deviceIndependentSize().toSize()), image);
}

} // namespace

QImage CaptionGradient()
{
    static constexpr std::array<std::array<int, 3>, 23> kRows { {
        { 253, 253, 253 }, { 252, 252, 253 }, { 252, 252, 252 }, { 251, 251, 251 }, { 250, 250, 250 },
        { 249, 249, 249 }, { 248, 248, 249 }, { 248, 247, 247 }, { 246, 246, 247 }, { 245, 246, 245 },
        { 244, 244, 244 }, { 243, 243, 243 }, { 242, 242, 241 }, { 241, 241, 241 }, { 240, 240, 240 },
        { 239, 239, 238 }, { 238, 238, 238 }, { 237, 236, 236 }, { 236, 235, 235 }, { 234, 235, 234 },
        { 234, 234, 233 }, { 233, 233, 233 }, { 233, 232, 232 },
    } };
    QImage image(1, int(kRows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(0, y, qRgb(kRows[y][0], kRows[y][1], kRows[y][2]));
    return image;
}

TToolButtonState ToolButtonStateAfterMove(TToolButtonState state, bool inside)
{
    if (state == TToolButtonState::Pressed)
        return state;
    return inside ? TToolButtonState::Hot : TToolButtonState::Normal;
}

TToolButtonState ToolButtonStateAfterPress(TToolButtonState state, bool inside)
{
    return inside ? TToolButtonState::Pressed : state;
}

TToolButtonRelease ToolButtonStateAfterRelease(TToolButtonState state, bool inside)
{
    if (state == TToolButtonState::Pressed && inside)
        return { TToolButtonState::Hot, true };
    return { TToolButtonState::Normal, false };
}

QList<QRect> LayoutToolButtons(const QList<TToolButtonMeasure>& buttons, const QSize& toolBarSize)
{
    QList<QRect> rects;
    int right = toolBarSize.width() - kRightStart;
    int left = kButtonGap;
    const int top = kButtonGap;
    const int bottom = toolBarSize.height() - kButtonGap;
    for (const TToolButtonMeasure& button : buttons) {
        const int width = button.TextWidth + kButtonPadding;
        if (button.Right) {
            rects.append(QRect(QPoint(right - width, top), QPoint(right - 1, bottom - 1)));
            right -= width + kButtonGap;
        } else {
            rects.append(QRect(QPoint(left, top), QPoint(left + width - 1, bottom - 1)));
            left += width + kButtonGap;
        }
    }
    return rects;
}

QPoint CenteredImagePosition(const QRect& box, const QSize& imageSize)
{
    return { box.left() + (kImageBoxWidth - imageSize.width()) / 2,
             box.top() + (box.height() - imageSize.height()) / 2 };
}

QRect NavPageBounds(const QSize& panelSize, int captionHeight)
{
    return { 4, captionHeight + 4, std::max(0, panelSize.width() - 8),
             std::max(0, panelSize.height() - captionHeight - 8) };
}

TQorToolButton::TQorToolButton(const QString& caption, TQorToolBar* toolBar, TClickHandler onClick)
    : FQorToolBar(toolBar)
    , FCaption(caption)
    , FOnClick(std::move(onClick))
{
}

TQorToolBar::TQorToolBar(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

TQorToolBar::~TQorToolBar() = default;

TQorToolButton* TQorToolBar::AddButton(const QString& caption, bool right, int imageIndex, void* data,
    TQorToolButton::TClickHandler onClick)
{
    auto button = std::unique_ptr<TQorToolButton>(new TQorToolButton(caption, this, std::move(onClick)));
    button->FRight = right;
    button->FImageList = FImageList;
    button->FImageIndex = imageIndex;
    button->FData = data;
    FButtons.push_back(std::move(button));
    UpdateButtons();
    return FButtons.back().get();
}

TQorToolButton* TQorToolBar::GetButton(int index) const
{
    if (index < 0 || index >= ButtonCount())
        return nullptr;
    return FButtons[size_t(index)].get();
}

void TQorToolBar::SetButtonCaption(int index, const QString& caption)
{
    if (index < 0 || index >= ButtonCount())
        return;
    FButtons[size_t(index)]->FCaption = caption;
    UpdateButtons();
    update();
}

void TQorToolBar::UpdateButtons()
{
    const QFontMetrics metrics(font());
    QList<TToolButtonMeasure> measures;
    for (const auto& button : FButtons)
        measures.append({ metrics.horizontalAdvance(button->FCaption), button->FRight });
    const QList<QRect> rects = LayoutToolButtons(measures, size());
    for (size_t i = 0; i < FButtons.size(); ++i)
        FButtons[i]->FRect = rects[qsizetype(i)];
}

void TQorToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), CaptionGradient());
    DrawFrame(painter, rect());
    for (const auto& button : FButtons) {
        QFont linkFont = font();
        linkFont.setUnderline(button->FState == TToolButtonState::Hot);
        painter.setFont(linkFont);
        painter.setPen(Qt::black);
        const QRect& bounds = button->FRect;
        const QRect textRect(QPoint(bounds.left() + kButtonTextIndent, bounds.top()), bounds.bottomRight());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, button->FCaption);
        DrawImage(painter, button->FImageList, button->FImageIndex,
            QRect(bounds.left(), bounds.top(), kImageBoxWidth, bounds.height()));
    }
}

void TQorToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateButtons();
}

void TQorToolBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateButtons();
}

void TQorToolBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    bool overLink = false;
    bool changed = false;
    for (const auto& button : FButtons) {
        const bool inside = button->FRect.contains(position);
        overLink = overLink || inside;
        const TToolButtonState state = ToolButtonStateAfterMove(button->FState, inside);
        changed = changed || state != button->FState;
        button->FState = state;
    }
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (changed)
        update();
}

void TQorToolBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    for (const auto& button : FButtons)
        button->FState = ToolButtonStateAfterPress(button->FState, button->FRect.contains(position));
    update();
}

void TQorToolBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    // A click handler may add links, change captions or run a modal loop
    // that ends with this toolbar gone: links are fetched by index each
    // time, and the walk stops with the toolbar.
    const QPointer<TQorToolBar> alive(this);
    for (size_t i = 0; alive && i < FButtons.size(); ++i) {
        TQorToolButton* button = FButtons[i].get();
        const TToolButtonRelease release = ToolButtonStateAfterRelease(button->FState, button->FRect.contains(position));
        button->FState = release.State;
        if (release.Click && button->FOnClick) {
            const TQorToolButton::TClickHandler onClick = button->FOnClick;
            CatchAndShowError(window(), [&onClick, button] { onClick(button); });
        }
    }
    if (alive)
        update();
}

void TQorToolBar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    for (const auto& button : FButtons)
        button->FState = TToolButtonState::Normal;
    update();
}

TQorNavPanel::TQorNavPanel(QWidget* parent)
    : QWidget(parent)
{
}

QString TQorNavPanel::Caption() const
{
    return FCaption.left(kCaptionLimit);
}

void TQorNavPanel::SetCaption(const QString& value)
{
    FCaption = value;
    update(0, 0, width(), FCaptionHeight);
}

void TQorNavPanel::SetCaptionHeight(int value)
{
    FCaptionHeight = value;
    for (TQorTranspPanel* page : FPanels)
        page->KeepInPlace();
    update();
}

void TQorNavPanel::SetCaptionImageList(const TImageList* value)
{
    FCaptionImageList = value;
    update();
}

void TQorNavPanel::SetCaptionImageIndex(int value)
{
    FCaptionImageIndex = value;
    update();
}

void TQorNavPanel::SetCurrentIndex(int value)
{
    if (FPanels.isEmpty()) {
        FTempValue = value;
        return;
    }
    if (value != FCurrentIndex)
        ShowPanel(std::clamp(value, 0, int(FPanels.size()) - 1));
}

void TQorNavPanel::ShowPanel(int index)
{
    FTempValue = index;
    FCurrentIndex = index;
    ShowCurrentPage();
}

void TQorNavPanel::ShowCurrentPage()
{
    for (int i = 0; i < FPanels.size(); ++i) {
        FPanels[i]->setVisible(i == FCurrentIndex);
        if (i == FCurrentIndex)
            FPanels[i]->raise();
    }
}

void TQorNavPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    const QRect captionStrip(0, 0, width(), FCaptionHeight);
    painter.drawImage(captionStrip, CaptionGradient());
    DrawFrame(painter, captionStrip);
    DrawFrame(painter, rect());

    QFont captionFont = font();
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(QRect(kCaptionTextLeft, 0, width() - kCaptionTextLeft, FCaptionHeight),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Caption());
    DrawImage(painter, FCaptionImageList, FCaptionImageIndex, QRect(0, 0, kImageBoxWidth, FCaptionHeight));
}

void TQorNavPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (TQorTranspPanel* page : FPanels)
        page->KeepInPlace();
}

void TQorNavPanel::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->removed())
        FPanels.removeIf([child = event->child()](const TQorTranspPanel* page) { return page == child; });
}

void TQorNavPanel::AddPage(TQorTranspPanel* page)
{
    FPanels.append(page);
    page->FParentQorNavPanel = this;
    page->KeepInPlace();
    // An index asked for before its page existed is kept and applies once
    // the page joins; meanwhile the nearest page shows.
    FCurrentIndex = std::clamp(FTempValue, 0, int(FPanels.size()) - 1);
    ShowCurrentPage();
}

TQorTranspPanel::TQorTranspPanel(QWidget* parent)
    : QWidget(parent)
{
    if (auto* panel = qobject_cast<TQorNavPanel*>(parent))
        panel->AddPage(this);
}

void TQorTranspPanel::SetTransparent(bool value)
{
    FTransparent = value;
    update();
}

void TQorTranspPanel::paintEvent(QPaintEvent*)
{
    if (!FTransparent)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
}

void TQorTranspPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    KeepInPlace();
}

void TQorTranspPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    KeepInPlace();
}

void TQorTranspPanel::KeepInPlace()
{
    if (FParentQorNavPanel)
        setGeometry(NavPageBounds(FParentQorNavPanel->size(), FParentQorNavPanel->CaptionHeight()));
}
