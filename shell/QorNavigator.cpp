/*
 * Draws and runs a toolbar of text links with icons, and a navigation panel that shows one page at
 * a time, both on a stretched caption gradient. Toolbar mouse input passes through the pure move,
 * press and release state functions into each link's state, and only a release on a pressed link
 * runs its handler. LayoutToolButtons turns measured caption widths into link rects whenever size,
 * font, links or captions change. Pages join the panel from their own constructor, and panel and
 * page both re-apply NavPageBounds on resize, move or caption height change. Accessibility
 * interfaces, installed once through a factory, expose the drawn links and the caption as
 * children.
 */
#include "QorNavigator.h"

#include "foundation/QorMessageDialog.h"

#include <QAccessibleWidget>
#include <QChildEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <array>
#include <map>

namespace {

// Pen colour of every frame DrawFrame draws.
const QColor kMedGray(160, 160, 164);

// Width of the icon box at the left of a link or caption; link text starts 2 pixels past it
// (kButtonTextIndent), caption text right at its edge (kCaptionTextLeft).
constexpr int kImageBoxWidth = 32;
constexpr int kButtonTextIndent = 34;
constexpr int kButtonPadding = 38;
constexpr int kButtonGap = 4;
constexpr int kRightStart = 14;
constexpr int kCaptionTextLeft = 32;
// Caption() reads at most this many characters; the stored caption keeps its full length.
constexpr int kCaptionLimit = 129;

// The outline of rect on its own edge pixels.
void DrawFrame(QPainter& painter, const QRect& rect)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(kMedGray);
    // A one-pixel pen outlines a w x h rectangle over w+1 x h+1 pixels, so shrinking by one keeps
    // the outline on rect's last row and column.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void DrawImage(QPainter& painter, const TImageList* images, int index, const QRect& box)
{
    // A missing list or an index outside it, the -1 default included, draws nothing.
    if (!images || index < 0 || index >= images->size())
        return;
    const QPixmap& image = (*images)[index];
    // Device-independent size measures high-DPI pixmaps in logical pixels, the units the box is
    // in.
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
    // One pixel wide with one row per entry; callers stretch it over the target rect with
    // drawImage, so only the vertical run matters.
    QImage image(1, int(kRows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        image.setPixel(0, y, qRgb(kRows[y][0], kRows[y][1], kRows[y][2]));
    return image;
}

TToolButtonState ToolButtonStateAfterMove(TToolButtonState state, bool inside)
{
    // A pressed link keeps its state even after the pointer leaves, so returning over it and
    // releasing still clicks.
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
    // A release elsewhere, or on a link that was not pressed, leaves it Normal even under the
    // pointer; the next move makes it hot again.
    if (state == TToolButtonState::Pressed && inside)
        return { TToolButtonState::Hot, true };
    return { TToolButtonState::Normal, false };
}

QList<QRect> LayoutToolButtons(const QList<TToolButtonMeasure>& buttons, const QSize& toolBarSize)
{
    QList<QRect> rects;
    // Example: toolbar 300 x 30, a right link with text 50 is 88 wide and spans x 198..285, y
    // 4..25; the next right link ends at 193 (right becomes 194). A left link with text 40 spans x
    // 4..81 and the next starts at 86.
    int right = toolBarSize.width() - kRightStart;
    int left = kButtonGap;
    const int top = kButtonGap;
    const int bottom = toolBarSize.height() - kButtonGap;
    for (const TToolButtonMeasure& button : buttons) {
        const int width = button.TextWidth + kButtonPadding;
        if (button.Right) {
            // A QRect built from two points includes both, hence the ends right - 1 and bottom -
            // 1.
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
    // Example: box left 10, top 4, height 22, image 16 x 16 gives (18, 7); an image 40 wide gives
    // x = 10 + (-8)/2 = 6, left of the box.
    return { box.left() + (kImageBoxWidth - imageSize.width()) / 2,
             box.top() + (box.height() - imageSize.height()) / 2 };
}

QRect NavPageBounds(const QSize& panelSize, int captionHeight)
{
    // Example: panel 200 x 150 with caption 25 gives (4, 29, 192 x 117); std::max keeps the size
    // at zero for panels too small to hold a page.
    return { 4, captionHeight + 4, std::max(0, panelSize.width() - 8),
             std::max(0, panelSize.height() - captionHeight - 8) };
}

// A child of a drawn control that has no object of its own; it lives as
// long as its parent's interface.
class TDrawnChildAccessible : public QAccessibleInterface
{
public:
    explicit TDrawnChildAccessible(QWidget* owner)
        : FOwner(owner)
    {
    }

    // No QObject stands behind a drawn child; it exists only through its owner.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FOwner ? FOwner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(FOwner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override { }

protected:
    // QPointer turns null once the owner widget is destroyed, which every guard on FOwner here and
    // in subclasses relies on.
    QPointer<QWidget> FOwner;
};

class TQorToolButtonAccessible : public TDrawnChildAccessible, public QAccessibleActionInterface
{
public:
    TQorToolButtonAccessible(TQorToolBar* toolBar, int index)
        : TDrawnChildAccessible(toolBar)
        , FIndex(index)
    {
    }

    // The owner must still exist and the index still name a link.
    bool isValid() const override { return FOwner && FIndex < ToolBar()->ButtonCount(); }
    QAccessible::Role role() const override { return QAccessible::Button; }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered, so a screen reader presses the link through
        // doAction.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name && isValid() ? ToolBar()->GetButton(FIndex)->Caption() : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State result;
        if (!isValid()) {
            result.invalid = true;
            return result;
        }
        result.focusable = true;
        // Focused only for the link the keyboard frame is on, and only while the toolbar itself
        // holds focus.
        result.focused = ToolBar()->hasFocus() && ToolBar()->FFocusIndex == FIndex;
        result.invisible = !ToolBar()->isVisible();
        result.disabled = !ToolBar()->isEnabled();
        return result;
    }

    QRect rect() const override
    {
        // Link rects are in toolbar coordinates; shifting by the toolbar's global origin gives
        // screen coordinates.
        return isValid() ? ToolBar()->GetButton(FIndex)->Rect().translated(ToolBar()->mapToGlobal(QPoint(0, 0)))
                         : QRect();
    }

    QStringList actionNames() const override { return { pressAction() }; }

    void doAction(const QString& name) override
    {
        // Uses ClickButton, the same path as a mouse release or Space and Enter, but refuses on a
        // disabled toolbar.
        if (name == pressAction() && isValid() && ToolBar()->isEnabled())
            ToolBar()->ClickButton(FIndex);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TQorToolBar* ToolBar() const { return static_cast<TQorToolBar*>(FOwner.data()); }

    int FIndex;
};

namespace {

class TQorToolBarAccessible : public QAccessibleWidget
{
public:
    explicit TQorToolBarAccessible(TQorToolBar* toolBar)
        : QAccessibleWidget(toolBar, QAccessible::ToolBar)
    {
    }

    // Interfaces registered in child() are owned by the registry under their ids; they are deleted
    // together with the toolbar's interface.
    ~TQorToolBarAccessible() override
    {
        for (const auto& [index, id] : FChildren)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return ToolBar()->ButtonCount(); }

    // Children are made lazily and cached per index, so repeated queries for one link return the
    // same interface.
    QAccessibleInterface* child(int index) const override
    {
        // The range check comes before the cache, so a cached index past the current link count is
        // refused.
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = FChildren.find(index); found != FChildren.end())
            return QAccessible::accessibleInterface(found->second);
        auto* button = new TQorToolButtonAccessible(ToolBar(), index);
        FChildren.emplace(index, QAccessible::registerAccessibleInterface(button));
        return button;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [index, id] : FChildren)
            if (QAccessible::accessibleInterface(id) == child)
                return index < childCount() ? index : -1;
        return -1;
    }

private:
    TQorToolBar* ToolBar() const { return static_cast<TQorToolBar*>(widget()); }

    // Mutable because child(), a const method, fills it.
    mutable std::map<int, QAccessible::Id> FChildren;
};

class TNavCaptionAccessible : public TDrawnChildAccessible
{
public:
    using TDrawnChildAccessible::TDrawnChildAccessible;

    // Valid while the panel exists.
    bool isValid() const override { return FOwner; }
    QAccessible::Role role() const override { return QAccessible::Heading; }

    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name && FOwner ? static_cast<TQorNavPanel*>(FOwner.data())->Caption() : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State result;
        result.readOnly = true;
        result.invisible = FOwner && !FOwner->isVisible();
        return result;
    }

    QRect rect() const override
    {
        if (!FOwner)
            return {};
        const auto* panel = static_cast<TQorNavPanel*>(FOwner.data());
        // The caption strip across the panel's full width at its top, in global coordinates.
        return QRect(panel->mapToGlobal(QPoint(0, 0)), QSize(panel->width(), panel->CaptionHeight()));
    }
};

class TQorNavPanelAccessible : public QAccessibleWidget
{
public:
    explicit TQorNavPanelAccessible(TQorNavPanel* panel)
        : QAccessibleWidget(panel, QAccessible::Grouping)
        , FCaptionId(QAccessible::registerAccessibleInterface(new TNavCaptionAccessible(panel)))
    {
    }

    ~TQorNavPanelAccessible() override { QAccessible::deleteAccessibleInterface(FCaptionId); }

    QString text(QAccessible::Text type) const override
    {
        // An explicit accessible name wins; otherwise the truncated caption names the group.
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<TQorNavPanel*>(widget())->Caption();
        return QAccessibleWidget::text(type);
    }

    // The caption is child 0 and every widget child moves one place up; child and indexOfChild
    // apply the same shift, so widget child 0 is reported as 1.
    int childCount() const override { return QAccessibleWidget::childCount() + 1; }

    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::accessibleInterface(FCaptionId) : QAccessibleWidget::child(index - 1);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child == QAccessible::accessibleInterface(FCaptionId))
            return 0;
        const int index = QAccessibleWidget::indexOfChild(child);
        return index < 0 ? -1 : index + 1;
    }

private:
    QAccessible::Id FCaptionId;
};

QAccessibleInterface* NavigatorAccessibleFactory(const QString&, QObject* object)
{
    // Null for other objects leaves them to other factories and default handling.
    if (auto* toolBar = qobject_cast<TQorToolBar*>(object))
        return new TQorToolBarAccessible(toolBar);
    if (auto* panel = qobject_cast<TQorNavPanel*>(object))
        return new TQorNavPanelAccessible(panel);
    return nullptr;
}

void InstallNavigatorAccessibleFactory()
{
    // A function-local static initialises once and thread-safely, so the factory is installed once
    // however many controls are built; the comma only yields a value to store.
    static const bool installed = (QAccessible::installFactory(NavigatorAccessibleFactory), true);
    Q_UNUSED(installed);
}

} // namespace

TQorToolButton::TQorToolButton(const QString& caption, TQorToolBar* toolBar, TClickHandler onClick)
    : FQorToolBar(toolBar)
    , FCaption(caption)
    , FOnClick(std::move(onClick))
{
}

TQorToolBar::TQorToolBar(QWidget* parent)
    : QWidget(parent)
{
    InstallNavigatorAccessibleFactory();
    // Mouse tracking delivers moves without a button held, which hover underlining needs.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
}

TQorToolBar::~TQorToolBar() = default;

TQorToolButton* TQorToolBar::AddButton(const QString& caption, bool right, int imageIndex, void* data,
    TQorToolButton::TClickHandler onClick)
{
    // The constructor is private and open only to this friend class, so std::make_unique cannot
    // reach it.
    auto button = std::unique_ptr<TQorToolButton>(new TQorToolButton(caption, this, std::move(onClick)));
    button->FRight = right;
    // The link takes the list set at this moment; a later SetImageList leaves existing links
    // unchanged.
    button->FImageList = FImageList;
    button->FImageIndex = imageIndex;
    button->FData = data;
    // unique_ptr keeps each link's address stable as the vector grows, so the returned pointer
    // stays valid after later additions.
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
    // Widths come from the current font and positions from size(), which is why resize and font
    // change also call this.
    const QFontMetrics metrics(font());
    QList<TToolButtonMeasure> measures;
    for (const auto& button : FButtons)
        measures.append({ metrics.horizontalAdvance(button->FCaption), button->FRight });
    const QList<QRect> rects = LayoutToolButtons(measures, size());
    // rects holds one entry per link, in list order.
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
        // Underline is the only hover mark; pressed and normal links look alike.
        linkFont.setUnderline(button->FState == TToolButtonState::Hot);
        painter.setFont(linkFont);
        painter.setPen(Qt::black);
        const QRect& bounds = button->FRect;
        // Text starts 34 pixels in, right of the 32-pixel icon box, and runs to the link's right
        // edge.
        const QRect textRect(QPoint(bounds.left() + kButtonTextIndent, bounds.top()), bounds.bottomRight());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, button->FCaption);
        DrawImage(painter, button->FImageList, button->FImageIndex,
            QRect(bounds.left(), bounds.top(), kImageBoxWidth, bounds.height()));
    }
    if (hasFocus() && FFocusIndex >= 0 && FFocusIndex < ButtonCount()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = FButtons[size_t(FFocusIndex)]->FRect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

std::vector<int> TQorToolBar::VisualOrder() const
{
    std::vector<int> order(FButtons.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Stable sort by left edge; ties keep list order. Example: A left, B right, C right places B
    // rightmost and C before it, giving A, C, B.
    std::stable_sort(order.begin(), order.end(),
        [this](int a, int b) { return FButtons[size_t(a)]->FRect.left() < FButtons[size_t(b)]->FRect.left(); });
    return order;
}

void TQorToolBar::ClickButton(int index)
{
    if (index < 0 || index >= ButtonCount() || !FButtons[size_t(index)]->FOnClick)
        return;
    TQorToolButton* button = FButtons[size_t(index)].get();
    // The copy keeps the handler alive for the whole call even if the handler replaces the link's
    // own.
    const TQorToolButton::TClickHandler onClick = button->FOnClick;
    CatchAndShowError(window(), [&onClick, button] { onClick(button); });
}

void TQorToolBar::keyPressEvent(QKeyEvent* event)
{
    // Keys move through links in screen order, not list order.
    const std::vector<int> order = VisualOrder();
    const auto at = std::find(order.begin(), order.end(), FFocusIndex);
    // -1 when no link is framed yet; Left from there gives max(-2, 0) = 0, the leftmost link.
    const int position = at == order.end() ? -1 : int(at - order.begin());
    int next = position;
    switch (event->key()) {
    // Both ends clamp; there is no wrapping.
    case Qt::Key_Left: next = std::max(position - 1, 0); break;
    case Qt::Key_Right: next = std::min(position + 1, int(order.size()) - 1); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = int(order.size()) - 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        // ClickButton ignores -1 and a link without a handler.
        ClickButton(FFocusIndex);
        return;
    // Other keys are left to the base class.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    // With no links, Right gives min(0, -1) = -1 and stops here; a key that leaves the frame in
    // place changes nothing.
    if (next < 0 || next >= int(order.size()) || order[size_t(next)] == FFocusIndex)
        return;
    FFocusIndex = order[size_t(next)];
    update();
    // The focus event names the link by list index, the numbering TQorToolBarAccessible::child
    // uses.
    QAccessibleEvent focused(this, QAccessible::Focus);
    focused.setChild(FFocusIndex);
    QAccessible::updateAccessibility(&focused);
}

void TQorToolBar::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // First focus, or an index no longer in range, starts on the leftmost link; otherwise the
    // frame returns where it was.
    if ((FFocusIndex < 0 || FFocusIndex >= ButtonCount()) && ButtonCount() > 0)
        FFocusIndex = VisualOrder().front();
    update();
}

void TQorToolBar::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Repaints to remove the focus frame.
    update();
}

void TQorToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Right-side links are placed from the width, so their rects move on every resize.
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
        // Repaints only when some link's state changed, not on every move.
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
        if (release.Click)
            ClickButton(int(i));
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
    InstallNavigatorAccessibleFactory();
}

QString TQorNavPanel::Caption() const
{
    return FCaption.left(kCaptionLimit);
}

void TQorNavPanel::SetCaption(const QString& value)
{
    FCaption = value;
    // Only the caption strip needs repainting.
    update(0, 0, width(), FCaptionHeight);
}

void TQorNavPanel::SetCaptionHeight(int value)
{
    FCaptionHeight = value;
    // Pages sit below the caption, so each must move.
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
    // With no pages the value waits in FTempValue; AddPage clamps and applies it.
    if (FPanels.isEmpty()) {
        FTempValue = value;
        return;
    }
    // Compared before clamping: with three pages and current 2, value 5 clamps to 2, reshows page
    // 2 and stores 2 as the wanted index.
    if (value != FCurrentIndex)
        ShowPanel(std::clamp(value, 0, int(FPanels.size()) - 1));
}

void TQorNavPanel::ShowPanel(int index)
{
    // FTempValue follows, so a later AddPage keeps this page current rather than an older request.
    // The index is not clamped: outside the pages none matches and every page is hidden.
    FTempValue = index;
    FCurrentIndex = index;
    ShowCurrentPage();
}

void TQorNavPanel::ShowCurrentPage()
{
    for (int i = 0; i < FPanels.size(); ++i) {
        // Every page but the current one is hidden; the current one is raised above its siblings.
        FPanels[i]->setVisible(i == FCurrentIndex);
        if (i == FCurrentIndex)
            FPanels[i]->raise();
    }
}

void TQorNavPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The whole panel is filled with its background, which shows through pages that paint nothing.
    painter.fillRect(rect(), palette().color(backgroundRole()));
    const QRect captionStrip(0, 0, width(), FCaptionHeight);
    painter.drawImage(captionStrip, CaptionGradient());
    DrawFrame(painter, captionStrip);
    DrawFrame(painter, rect());

    QFont captionFont = font();
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.setPen(palette().color(foregroundRole()));
    // Bold caption text starts at the icon box's right edge.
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
    // The back pointer must be set before KeepInPlace, which does nothing without it.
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
    // A page joins only if its parent at construction is a navigation panel; a parent set later
    // does not join it.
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
    // Non-transparent pages paint nothing, leaving the panel's fill visible.
    if (!FTransparent)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
}

void TQorTranspPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Any outside move snaps back to the page bounds; setting geometry a widget already has sends
    // no further event, so this settles after one round.
    KeepInPlace();
}

void TQorTranspPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Any outside resize snaps back the same way.
    KeepInPlace();
}

void TQorTranspPanel::KeepInPlace()
{
    // Before joining, a page keeps whatever geometry it is given.
    if (FParentQorNavPanel)
        setGeometry(NavPageBounds(FParentQorNavPanel->size(), FParentQorNavPanel->CaptionHeight()));
}
