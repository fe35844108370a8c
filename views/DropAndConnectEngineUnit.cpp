/*
 * Runs a drop-and-connect diagram on a scrollable canvas: boxes and relationship captions are
 * child widgets that follow their model objects through OnChanged callbacks, while every
 * relationship line is painted by one layer widget that indexes the lines in a grid of cells. The
 * engine filters the mouse events of the canvas, the viewport and each box or label widget:
 * presses select boxes or a relationship, left-button moves drag an outline, and the left release
 * commits the new position. Choosing a connector while two boxes are selected adds a relationship
 * between them. LoadQuestionData creates connectors and boxes, LoadState then restores positions
 * and relationships, SaveState writes them back, and scoring compares the candidate relationships
 * with the correct answer stored by StoreCorrectAnswerData.
 */
#include "DropAndConnectEngineUnit.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorComponents.h"
#include "foundation/QorMessageDialog.h"
#include "foundation/TreeViewEx.h"
#include "platform/Exceptions.h"
#include "views/DropAndConnectConnectorsFormUnit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Pixels between the Connectors window and both the viewport's right edge and the canvas top.
constexpr int kConnectorsWindowMargin = 5;
constexpr int kOutlineWidth = 2;
constexpr QColor kOutlineColor(136, 136, 153);

QFont CanvasFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    return font;
}

// Throws ERangeError for any index outside the list; it dereferences the stored pointer without
// checking it for null.
template <typename Item> auto& ItemAt(const std::vector<std::unique_ptr<Item>>& items, int index)
{
    if (index < 0 || size_t(index) >= items.size())
        throw ERangeError();
    return *items[size_t(index)];
}

bool IsMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove
        || type == QEvent::MouseButtonRelease;
}

// A double click counts as a press, so it selects exactly as a single press does.
bool IsPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
}

// Builds many widgets on the canvas and shows them all at once. A widget
// shown on a visible canvas is hit-tested against all the others, and the
// repaint Qt queues for each shown widget is compared with all the others
// at the next paint: both grow with the square of the widgets. So the
// canvas stays hidden meanwhile, with its updates off until the repaints
// its widgets queued on showing have been turned away; one update of the
// canvas then paints them all. A widget of the canvas that had the focus
// gets it back.
class TCanvasRebuild {
public:
    // Records everything the destructor must restore. WA_ForceUpdatesDisabled means the canvas's
    // updates were turned off explicitly, so they are left off at the end.
    explicit TCanvasRebuild(QWidget& ACanvas)
        : FCanvas(&ACanvas)
        , FWasShown(!ACanvas.isHidden())
        , FHadUpdates(ACanvas.updatesEnabled())
        , FWasForcedOff(ACanvas.testAttribute(Qt::WA_ForceUpdatesDisabled))
    {
        // Only a focus inside the canvas is remembered, because hiding the canvas takes it away.
        QWidget* focused = QApplication::focusWidget();
        if (focused && ACanvas.isAncestorOf(focused))
            FFocused = focused;
        ACanvas.setUpdatesEnabled(false);
        ACanvas.hide();
    }

    ~TCanvasRebuild()
    {
        // The canvas may have been deleted meanwhile; the QPointer is then null and nothing is
        // restored.
        if (!FCanvas)
            return;
        if (FWasShown)
            FCanvas->show();
        if (FHadUpdates) {
            // The queued repaints are delivered while the canvas still has its updates off. The
            // children's updates are then turned on without any repaint, so the canvas's own
            // setUpdatesEnabled below finds nothing left to change under it and asks for one
            // repaint of the canvas alone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
            EnableUpdatesQuietly(*FCanvas);
        }
        // Updates stay off when they had been forced off before the rebuild.
        if (!FWasForcedOff)
            FCanvas->setUpdatesEnabled(true);
        // Focus goes back only when that widget still exists and is visible.
        if (FFocused && FFocused->isVisible())
            FFocused->setFocus(Qt::OtherFocusReason);
    }

    TCanvasRebuild(const TCanvasRebuild&) = delete;
    TCanvasRebuild& operator=(const TCanvasRebuild&) = delete;

private:
    // The widgets whose updates the canvas's turned off, as Qt would turn
    // them on but without asking each of them to repaint.
    static void EnableUpdatesQuietly(QWidget& AParent)
    {
        for (QObject* child : AParent.children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Skips top-level windows and widgets whose updates were forced off, and so does not
            // descend into them either.
            if (!widget || widget->isWindow() || widget->testAttribute(Qt::WA_ForceUpdatesDisabled))
                continue;
            widget->setAttribute(Qt::WA_UpdatesDisabled, false);
            EnableUpdatesQuietly(*widget);
        }
    }

    QPointer<QWidget> FCanvas;
    QPointer<QWidget> FFocused;
    bool FWasShown;
    bool FHadUpdates;
    bool FWasForcedOff;
};

// Boxes and labels reach a screen reader by their captions, as graphics
// and texts that the candidate selects.
class TDiagramObjectAccessible : public QAccessibleWidget {
public:
    TDiagramObjectAccessible(QWidget* widget, QAccessible::Role role, std::function<bool()> selected)
        : QAccessibleWidget(widget, role)
        , FSelected(std::move(selected))
    {
    }

    // The selected state is read through the callback on every query, so it always follows the
    // model.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = FSelected();
        return state;
    }

private:
    std::function<bool()> FSelected;
};

QAccessibleInterface* DiagramObjectAccessibleFactory(const QString& /*className*/, QObject* object)
{
    // A box counts as selected when its model says so; a label counts as selected while its
    // caption font is bold, which SetLabelBold sets for the selected relationship.
    if (auto* box = qobject_cast<TDiagramBoxWidget*>(object))
        return new TDiagramObjectAccessible(box, QAccessible::Graphic, [box] { return box->Box().Selected(); });
    if (auto* label = qobject_cast<TDiagramLabelWidget*>(object))
        return new TDiagramObjectAccessible(
            label, QAccessible::StaticText, [label] { return label->Relationship().CaptionLabel.Font().bold(); });
    // Any other object gets no interface from this factory.
    return nullptr;
}

void InstallDiagramAccessibility()
{
    // The comma expression lets the static initialiser install the factory exactly once per
    // process, when the first box or label widget is built.
    static const bool installed = (QAccessible::installFactory(DiagramObjectAccessibleFactory), true);
    Q_UNUSED(installed);
}

} // namespace

// Widgets

TDiagramBoxWidget::TDiagramBoxWidget(TBoxControl& ABox, QWidget* AParent)
    : QWidget(AParent)
    , FBox(ABox)
{
    InstallDiagramAccessibility();
    // The model's callback now points at this widget; the destructor clears it so the model never
    // calls a deleted widget.
    FBox.OnChanged = [this] { Follow(); };
    Follow();
}

TDiagramBoxWidget::~TDiagramBoxWidget()
{
    FBox.OnChanged = nullptr;
}

void TDiagramBoxWidget::Follow()
{
    // Geometry, accessible name and visibility are all taken from the model, then the widget
    // repaints.
    setGeometry(FBox.BoundsRect());
    setAccessibleName(FBox.BoxCaption());
    setVisible(FBox.Visible());
    update();
}

void TDiagramBoxWidget::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The box paints itself into the widget from the widget's top-left corner.
    FBox.PaintTo(painter, QPoint(0, 0), false);
}

TDiagramLabelWidget::TDiagramLabelWidget(TRelationship& ARelationship, QWidget* AParent)
    : QWidget(AParent)
    , FRelationship(ARelationship)
{
    InstallDiagramAccessibility();
    FRelationship.CaptionLabel.OnChanged = [this] { Follow(); };
    Follow();
}

TDiagramLabelWidget::~TDiagramLabelWidget()
{
    FRelationship.CaptionLabel.OnChanged = nullptr;
}

void TDiagramLabelWidget::Follow()
{
    const TCaptionLabel& label = FRelationship.CaptionLabel;
    setGeometry(label.BoundsRect());
    setAccessibleName(label.Caption());
    setVisible(label.Visible());
    update();
}

void TDiagramLabelWidget::paintEvent(QPaintEvent* /*event*/)
{
    const TCaptionLabel& label = FRelationship.CaptionLabel;
    QPainter painter(this);
    painter.setFont(label.Font());
    // An invalid font colour falls back to the palette's window text colour.
    painter.setPen(label.FontColor().isValid() ? label.FontColor() : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label.Caption());
}

namespace {

// Cells are 256 pixels square (1 << 8).
constexpr int kLineCellShift = 8;
// A line over more cells than this stands apart, looked at by every paint.
constexpr int64_t kMaxLineCells = 64;

int64_t CellKey(int x, int y)
{
    // x fills the high 32 bits; y is cast to unsigned so that a negative y does not sign-extend
    // over x, so (1, −1) becomes 0x1FFFFFFFF.
    return (int64_t(x) << 32) | uint32_t(y);
}

// Inclusive, in cells.
QRect CellsOf(const QRect& ARect)
{
    // The arithmetic shift rounds negative coordinates down, so pixel −1 lies in cell −1 and pixel
    // 255 in cell 0.
    return QRect(QPoint(ARect.left() >> kLineCellShift, ARect.top() >> kLineCellShift),
        QPoint(ARect.right() >> kLineCellShift, ARect.bottom() >> kLineCellShift));
}

int64_t CellCount(const QRect& ACells)
{
    // An inclusive QRect's width is right − left + 1, so a rectangle of cells 0..7 × 0..1 counts
    // 16.
    return int64_t(ACells.width()) * ACells.height();
}

// Whether the segment runs through the rectangle: what is left of it after
// cutting away what lies beyond each side.
bool SegmentMeets(const QLine& ALine, const QRect& AArea)
{
    // The segment is taken as start + t·(dx, dy) for t from 0 to 1; each side narrows the range
    // [enter, leave], and the segment meets the area while that range stays non-empty. The right
    // and bottom sides are moved out by one so the last pixel column and row belong to the area.
    // For example, (0,0)–(10,0) against an area starting at x = 5 gives enter = 5/10 = 0.5.
    const double x = ALine.x1();
    const double y = ALine.y1();
    const double dx = ALine.dx();
    const double dy = ALine.dy();
    double enter = 0;
    double leave = 1;
    const auto cut = [&](double toward, double room) {
        // A segment parallel to a side meets the area only when its start lies on the inner side
        // of it.
        if (toward == 0)
            return room >= 0;
        const double t = room / toward;
        if (toward < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    return cut(-dx, x - AArea.left()) && cut(dx, AArea.right() + 1 - x) && cut(-dy, y - AArea.top())
        && cut(dy, AArea.bottom() + 1 - y);
}

} // namespace

TDiagramLineLayer::TDiagramLineLayer(QWidget* AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("DiagramLines"));
    // Presses pass through the line layer to the widgets and the canvas below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

TDiagramLineLayer::~TDiagramLineLayer()
{
    // Detaches from every line still held, so that none of them calls back into a deleted layer.
    StopFollowing();
}

void TDiagramLineLayer::StopFollowing()
{
    for (TEntry& entry : FEntries)
        if (entry.Line)
            entry.Line->OnChanged = nullptr;
}

// A freed handle is reused before the entry list grows, so handles stay small and stable; the
// OnChanged lambda captures the handle. Each line gets a lower depth than any line before it, and
// LinesIn returns ascending depth, so the newest line is painted first, under the older ones: the
// first line added has depth −1, the second −2.
int TDiagramLineLayer::AddUnderTheOthers(TSimpleLine& ALine)
{
    int handle;
    if (FFreeEntries.empty()) {
        handle = int(FEntries.size());
        FEntries.emplace_back();
    } else {
        handle = FFreeEntries.back();
        FFreeEntries.pop_back();
    }
    TEntry& entry = FEntries[size_t(handle)];
    entry.Line = &ALine;
    entry.Depth = --FNextDepth;
    entry.Bounds = ALine.BoundsRect();
    ++FLineCount;
    Index(handle);
    ALine.OnChanged = [this, handle] { Follow(handle); };
    // Only a visible line needs a repaint of its bounds.
    if (ALine.Visible())
        update(entry.Bounds);
    return handle;
}

void TDiagramLineLayer::Remove(int AHandle)
{
    // A bad or already removed handle is ignored, so removing a handle twice does nothing.
    if (AHandle < 0 || size_t(AHandle) >= FEntries.size() || !FEntries[size_t(AHandle)].Line)
        return;
    TEntry& entry = FEntries[size_t(AHandle)];
    // The old area is repainted while its bounds are still known.
    update(entry.Bounds);
    entry.Line->OnChanged = nullptr;
    entry.Line = nullptr;
    // The line's references stay in the cells; bumping the version only makes them stale, to be
    // dropped by a later rebuild.
    Unindex(entry);
    // The slot stays in FEntries with a null line until AddUnderTheOthers reuses it.
    FFreeEntries.push_back(AHandle);
    --FLineCount;
    DropStaleReferences();
}

void TDiagramLineLayer::Clear()
{
    StopFollowing();
    FEntries.clear();
    FFreeEntries.clear();
    FCells.clear();
    FApart.clear();
    FReferences = 0;
    FStaleReferences = 0;
    FLineCount = 0;
    update();
}

void TDiagramLineLayer::Follow(int AHandle)
{
    TEntry& entry = FEntries[size_t(AHandle)];
    // Repaints where the line was, then, if visible, where it is now.
    update(entry.Bounds);
    const QRect bounds = entry.Line->BoundsRect();
    const QRect cells = CellsOf(bounds);
    const bool apart = CellCount(cells) > kMaxLineCells;
    // A line standing apart is re-indexed only if it was in cells before, since FApart is searched
    // whatever its bounds; a line in cells is re-indexed only when its range of cells changed. The
    // bounds themselves are always updated because LinesIn tests them.
    const bool moved = apart ? !entry.Cells.isNull() : cells != entry.Cells;
    entry.Bounds = bounds;
    if (moved) {
        Unindex(entry);
        Index(AHandle);
        DropStaleReferences();
    }
    if (entry.Line->Visible())
        update(bounds);
}

void TDiagramLineLayer::Index(int AHandle)
{
    TEntry& entry = FEntries[size_t(AHandle)];
    const QRect cells = CellsOf(entry.Bounds);
    // The reference carries the entry's version at indexing time; a later Unindex bumps the
    // version and so marks it stale.
    const TReference reference { AHandle, entry.Version };
    if (CellCount(cells) > kMaxLineCells) {
        // A null cell rectangle marks a line that stands apart.
        entry.Cells = QRect();
        FApart.push_back(reference);
        ++FReferences;
        return;
    }
    entry.Cells = cells;
    for (int y = cells.top(); y <= cells.bottom(); ++y)
        for (int x = cells.left(); x <= cells.right(); ++x)
            FCells[CellKey(x, y)].push_back(reference);
    // FReferences counts every reference, stale or live.
    FReferences += size_t(CellCount(cells));
}

void TDiagramLineLayer::Unindex(TEntry& AEntry)
{
    ++AEntry.Version;
    // The stale count grows by as many references as that version held: one for a line apart,
    // otherwise its cell count.
    FStaleReferences += AEntry.Cells.isNull() ? 1 : size_t(CellCount(AEntry.Cells));
}

void TDiagramLineLayer::DropStaleReferences()
{
    // Once most references are stale: linear in the references, so a
    // move costs a constant on average.
    if (FStaleReferences < 1024 || FStaleReferences * 2 < FReferences)
        return;
    FCells.clear();
    FApart.clear();
    FReferences = 0;
    FStaleReferences = 0;
    // Every live entry is indexed again with its current version, so only live references remain.
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Line)
            Index(int(i));
}

std::vector<const TSimpleLine*> TDiagramLineLayer::LinesIn(const QRect& AArea) const
{
    // The search counter marks entries already reported, so a line listed in many cells appears
    // once; when the counter wraps to zero, all marks are cleared first.
    if (++FSearch == 0) {
        for (const TEntry& entry : FEntries)
            entry.Seen = 0;
        FSearch = 1;
    }
    std::vector<std::pair<int64_t, const TSimpleLine*>> found;
    const auto consider = [&](const TReference& reference) {
        const TEntry& entry = FEntries[size_t(reference.Entry)];
        // Removed entries and stale references are skipped.
        if (!entry.Line || entry.Version != reference.Version || entry.Seen == FSearch)
            return;
        entry.Seen = FSearch;
        // Cells are coarse, so each line's own bounds are tested against the area as well.
        if (entry.Line->Visible() && entry.Bounds.intersects(AArea))
            found.emplace_back(entry.Depth, entry.Line);
    };
    if (AArea.isEmpty())
        return {};
    const QRect cells = CellsOf(AArea);
    // When the area spans more cells than the map holds, walking the map costs less than probing
    // each cell: a 10 × 10 area is 100 probes against, say, 30 filled cells.
    if (CellCount(cells) > int64_t(FCells.size())) {
        for (const auto& [key, references] : FCells)
            for (const TReference& reference : references)
                consider(reference);
    } else {
        for (int y = cells.top(); y <= cells.bottom(); ++y)
            for (int x = cells.left(); x <= cells.right(); ++x)
                if (const auto cell = FCells.find(CellKey(x, y)); cell != FCells.end())
                    for (const TReference& reference : cell->second)
                        consider(reference);
    }
    // Lines that stand apart are considered in every search.
    for (const TReference& reference : FApart)
        consider(reference);
    // Depths are unique because each addition lowers FNextDepth, so the order is fully determined
    // even though the sort is not stable.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const TSimpleLine*> lines;
    lines.reserve(found.size());
    for (const auto& [depth, line] : found)
        lines.push_back(line);
    return lines;
}

std::vector<const TSimpleLine*> TDiagramLineLayer::LinesToPaint(const QRect& AArea) const
{
    std::vector<const TSimpleLine*> lines = LinesIn(AArea);
    std::erase_if(lines, [&](const TSimpleLine* line) {
        // The area is widened by the pen width plus one, so a thick line whose centre passes just
        // outside still paints its pixels inside: a pen width of 3 widens each side by 4.
        const int reach = line->PenWidth + 1;
        return !SegmentMeets(line->MyBoundsRect(), AArea.adjusted(-reach, -reach, reach, reach));
    });
    return lines;
}

void TDiagramLineLayer::paintEvent(QPaintEvent* event)
{
    // Each line by itself and with flat ends: lines drawn together, or
    // with round ends, make one outline of many curves to fill, whose cost
    // grows with all of them rather than with what the area shows.
    QPainter painter(this);
    QPen pen;
    for (const TSimpleLine* line : LinesToPaint(event->rect())) {
        QPen linePen = line->Pen();
        linePen.setCapStyle(Qt::FlatCap);
        // The pen is set only when it changes, so consecutive lines with the same pen share one
        // setPen.
        if (linePen != pen) {
            pen = linePen;
            painter.setPen(pen);
        }
        painter.drawLine(line->MyBoundsRect());
    }
}

TDragOutline::TDragOutline(QWidget* AParent)
    : QWidget(AParent)
{
    // The outline takes no mouse input and stays hidden until a drag shows it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void TDragOutline::SetColorSchemeMode(int AMode)
{
    FColorSchemeMode = AMode;
    update();
}

void TDragOutline::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // Mode 1 draws white, any other mode grey; the 2-pixel pen is centred one pixel in, so the
    // stroke covers pixels 0 to 2 and stays inside the widget.
    painter.setPen(QPen(FColorSchemeMode == 1 ? QColor(Qt::white) : kOutlineColor, kOutlineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// TDropAndConnectEngine

TDropAndConnectEngine::TBoxItem::~TBoxItem()
{
    // The widget is deleted in the body, before the Box member is destroyed, so its destructor can
    // still clear the box's callback. If the canvas already deleted the widget, the QPointer is
    // null and deleting null does nothing.
    delete Widget.data();
}

TDropAndConnectEngine::TRelationshipItem::~TRelationshipItem()
{
    // As for boxes: the label is deleted while its relationship still exists, and a label already
    // deleted with its layer leaves a null pointer.
    delete Label.data();
}

TDropAndConnectEngine::TDropAndConnectEngine(
    QWidget* AParentFrame, TFlatScrollBox* ADragArea, QMenu* ARelationshipPopUpMenu, QMenu* ABoxPopUpMenu)
    : FParentFrame(AParentFrame)
    , FDragArea(ADragArea)
    , FBoxPopUpMenu(ABoxPopUpMenu)
    , FRelationshipPopUpMenu(ARelationshipPopUpMenu)
{
    // The canvas is created without a parent and handed to the scroll area; with widgetResizable
    // off, only FitCanvas sets its size.
    FCanvas = new QWidget;
    FCanvas->setObjectName(QStringLiteral("DragAreaCanvas"));
    FCanvas->setAutoFillBackground(true);
    FDragArea->setWidgetResizable(false);
    FDragArea->setWidget(FCanvas);
    // On the canvas, the filter sees resizes and mouse events; on the viewport, only resizes are
    // acted on.
    FCanvas->installEventFilter(this);
    FDragArea->viewport()->installEventFilter(this);
    FLineLayer = new TDiagramLineLayer(FCanvas);
    FLineLayer->setGeometry(FCanvas->rect());
    // Lowest of the canvas's children, so boxes and labels lie above every line.
    FLineLayer->lower();
    FLineLayer->show();

    FConnectForm = new TDropAndConnectConnectorsForm(FCanvas);
    FConnectForm->Localize();
    FConnectForm->OnConnectorSelected = [this](int AConnectorIndex) { ConnectorSelected(AConnectorIndex); };
    FConnectForm->show();
    FConnectForm->raise();
    FDragOutline = new TDragOutline(FCanvas);
    // Mode 0 gives the canvas and outline their initial palette.
    SetColorSchemeMode(0);
    FitCanvas();
    PlaceConnectorsWindow();
}

TDropAndConnectEngine::~TDropAndConnectEngine()
{
    CancelDrag();
    // The line layer goes before the relationships because its destructor clears the callbacks of
    // lines that live inside them; the label layers also go first, leaving the items' label
    // pointers null.
    delete FLineLayer.data();
    for (const QPointer<QWidget>& layer : FLabelLayers)
        delete layer.data();
    FRelationshipList.clear();
    FBoxList.clear();
}

QString TDropAndConnectEngine::ConnectorWindowCaption() const
{
    // Empty when the form no longer exists.
    return FConnectForm ? FConnectForm->windowTitle() : QString();
}

TBoxControl& TDropAndConnectEngine::GetBox(int AIndex) const
{
    return *ItemAt(FBoxList, AIndex).Box;
}

TConnector& TDropAndConnectEngine::GetConnector(int AIndex) const
{
    return ItemAt(FConnectorList, AIndex);
}

TRelationship& TDropAndConnectEngine::GetRelationship(int AIndex) const
{
    return *ItemAt(FRelationshipList, AIndex).Relationship;
}

TDiagramBoxWidget& TDropAndConnectEngine::BoxWidget(int AIndex) const
{
    return *ItemAt(FBoxList, AIndex).Widget;
}

TDiagramLabelWidget& TDropAndConnectEngine::LabelWidget(int AIndex) const
{
    return *ItemAt(FRelationshipList, AIndex).Label;
}

void TDropAndConnectEngine::Clear()
{
    CancelDrag();
    // An open menu would act on a relationship that is gone.
    if (FRelationshipPopUpMenu)
        FRelationshipPopUpMenu->close();
    // Selections are dropped before the boxes and relationships they point to are destroyed.
    FSelectedBox1 = nullptr;
    FSelectedBox2 = nullptr;
    FSelectedRelationship = nullptr;
    FWasActivity = false;
    // Relationships go before boxes because they hold raw pointers to their boxes.
    RemoveAllRelationships();
    FBoxList.clear();
    FUnshownBoxPositions.clear();
    FConnectorList.clear();
    // The tree is cleared together with the connector list, so node tags and connector indexes
    // stay matched.
    FConnectForm->ConnectionsTree->Clear();
    FCorrectAnswer.clear();
    FCorrectPositions = {};
    FHasCorrectAnswer = false;
    FQuestionBoxCount = 0;
    FitCanvas();
    PlaceConnectorsWindow();
}

void TDropAndConnectEngine::LoadQuestionData(TDropAndConnectQuestion& AQuestion)
{
    // Only the item's own saved answer brings activity.
    FWasActivity = false;
    // Saving is required only for a question with no data, below, or after ContentChanged.
    FRequireSaving = false;
    FConnectForm->setWindowTitle(AQuestion.ConnectorWindowCaption());
    FConnectForm->ConnectionsTree->setAccessibleName(AQuestion.ConnectorWindowCaption());
    FConnectForm->update();
    FBoxHeight = BoxSideInRange(AQuestion.BoxHeight());
    FBoxWidth = BoxSideInRange(AQuestion.BoxWidth());
    FQuestionBoxCount = 0;
    if (AQuestion.QuestionData().Size() != 0) {
        const TDropAndConnectObjects all = AQuestion.GetObjects();
        // Counts every box of the question, shown or not; StoreCorrectAnswerData reads answers
        // with this count.
        FQuestionBoxCount = size_t(all.Boxes.size());
        const TDropAndConnectObjects objects = ShownDiagramObjects(all);
        TTreeViewEx& tree = *FConnectForm->ConnectionsTree;
        // The tree's updates are held for the whole loop, and node heights are recomputed once
        // after it.
        tree.BeginUpdate();
        for (const TDropConnectorRecord& connector : objects.Connectors)
            AddConnector(connector.Caption, TConnectorType(connector.ConnectorType));
        tree.EndUpdate();
        tree.UpdateAllNodeHeight();
        FConnectForm->raise();
        // The rebuild lasts until the end of this block, so the canvas is shown and repainted
        // once, after every box exists.
        const TCanvasRebuild rebuild(*FCanvas);
        for (const QString& caption : objects.Boxes)
            CreateNewBox(caption, false);
        // Boxes that are not shown still get default grid places, numbered after the shown boxes,
        // so saved state covers every box of the question.
        for (qsizetype i = objects.Boxes.size(); i < all.Boxes.size(); ++i)
            FUnshownBoxPositions.push_back(DefaultBoxPosition(int(i), FBoxWidth, FBoxHeight));
    } else {
        // A question without data starts with one box and one connector, and must be saved.
        FRequireSaving = true;
        CreateNewBox(LocalizedString(QStringLiteral("DROP_OBJECT")) + QStringLiteral(" 1"), true);
        CreateNewConnector(LocalizedString(QStringLiteral("DROP_CONNECTOR")) + QStringLiteral(" 1"), ctNotDirectional);
    }
    FitCanvas();
}

TVirtualNode* TDropAndConnectEngine::AddConnector(const QString& ACaption, TConnectorType AConnectorType)
{
    auto connector = std::make_unique<TConnector>();
    // The connector's index is its position in the list; it is also passed to the node, whose tag
    // ConnectorSelected later uses to index FConnectorList.
    connector->Index = ConnectorCount();
    connector->SetCaption(ACaption);
    connector->SetConnectorType(AConnectorType);
    TTreeViewEx& tree = *FConnectForm->ConnectionsTree;
    tree.BeginUpdate();
    TVirtualNode* node = tree.AddNewNode(nullptr, amInsertAfter, ACaption, 0, true, false, connector->Index, true);
    tree.EndUpdate();
    tree.UpdateAllNodeHeight();
    FConnectorList.push_back(std::move(connector));
    return node;
}

void TDropAndConnectEngine::CreateNewConnector(const QString& ACaption, TConnectorType AConnectorType)
{
    FConnectForm->ConnectionsTree->ScrollIntoView(AddConnector(ACaption, AConnectorType));
    ContentChanged();
}

TBoxControl* TDropAndConnectEngine::CreateNewBox(const QString& ACaption, bool AInteractive)
{
    // One pass over the boxes: asking each of them at each grid place grows
    // with the cube of the boxes a question loads.
    QSet<QPoint> taken;
    // One set of the places already taken, then the first free grid place wins: with boxes at
    // places 0 and 2, the new box takes place 1.
    taken.reserve(qsizetype(FBoxList.size()));
    for (const std::unique_ptr<TBoxItem>& item : FBoxList)
        taken.insert(item->Box->Position());
    int i = 0;
    while (taken.contains(DefaultBoxPosition(i, FBoxWidth, FBoxHeight)))
        ++i;
    TBoxControl* box = AddBox(ACaption, DefaultBoxPosition(i, FBoxWidth, FBoxHeight));
    if (AInteractive)
        ContentChanged();
    return box;
}

TBoxControl* TDropAndConnectEngine::AddBox(const QString& ACaption, const QPoint& APosition)
{
    auto item = std::make_unique<TBoxItem>();
    item->Box = std::make_unique<TBoxControl>();
    TBoxControl& box = *item->Box;
    box.Index = BoxCount();
    // The box stays invisible until its widget exists and follows it, and is shown only at the
    // end.
    box.SetVisible(false);
    box.SetFont(CanvasFont());
    box.SetSize(FBoxWidth, FBoxHeight);
    box.SetPosition(APosition);
    box.SetBoxCaption(ACaption);
    item->Widget = new TDiagramBoxWidget(box, FCanvas);
    item->Widget->installEventFilter(this);
    // New box widgets go under the first label layer, so every label stays above every box.
    if (!FLabelLayers.empty() && FLabelLayers.front())
        item->Widget->stackUnder(FLabelLayers.front());
    FBoxList.push_back(std::move(item));
    box.SetVisible(true);
    FConnectForm->raise();
    return &box;
}

TRelationship* TDropAndConnectEngine::NewRelationship()
{
    auto item = std::make_unique<TRelationshipItem>();
    item->Relationship = std::make_unique<TRelationship>();
    TRelationship& relationship = *item->Relationship;
    relationship.SetColorSchemeMode(FColorSchemeMode);
    relationship.SetIndex(RelationshipCount());
    // The label goes into a shared label layer, which holds up to 500 labels.
    item->Label = new TDiagramLabelWidget(relationship, LabelLayerForANewLabel());
    item->Label->installEventFilter(this);
    FRelationshipList.push_back(std::move(item));
    return &relationship;
}

void TDropAndConnectEngine::StackLinesUnderTheOthers(TRelationshipItem& AItem)
{
    // The handles are kept on the item so DeleteRelationship can remove the lines from the layer.
    AItem.Line1 = FLineLayer->AddUnderTheOthers(AItem.Relationship->Line1);
    AItem.Line2 = FLineLayer->AddUnderTheOthers(AItem.Relationship->Line2);
}

void TDropAndConnectEngine::RemoveAllRelationships()
{
    if (FLineLayer)
        FLineLayer->Clear();
    // A widget not yet polished holds a queued request, which Qt looks for
    // among all queued events when the widget goes: handled first, in one
    // pass, they leave nothing to look for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
    // Deleting a layer deletes its label widgets with it, and the items' label pointers become
    // null, so clearing the items deletes nothing twice.
    for (const QPointer<QWidget>& layer : FLabelLayers)
        delete layer.data();
    FLabelLayers.clear();
    FRelationshipList.clear();
}

QWidget* TDropAndConnectEngine::LabelLayerForANewLabel()
{
    constexpr qsizetype kLabelsPerLayer = 500;
    // The last layer is reused until it has 500 children; then a new one is added.
    if (!FLabelLayers.empty() && FLabelLayers.back() && FLabelLayers.back()->children().size() < kLabelsPerLayer)
        return FLabelLayers.back();
    auto* layer = new QWidget(FCanvas);
    layer->setObjectName(QStringLiteral("DiagramLabels"));
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each layer covers the whole canvas; HandleEvent resizes the layers whenever the canvas
    // resizes.
    layer->setGeometry(FCanvas->rect());
    // A new layer sits just under the Connectors window and so above the older layers, so later
    // labels lie on top.
    layer->stackUnder(FConnectForm);
    layer->show();
    FLabelLayers.emplace_back(layer);
    return layer;
}

TDiagramLabelWidget* TDropAndConnectEngine::LabelAt(const QPoint& ACanvasPoint) const
{
    // The search runs from the newest relationship back, so where labels overlap the one drawn on
    // top is found.
    for (auto item = FRelationshipList.rbegin(); item != FRelationshipList.rend(); ++item) {
        TDiagramLabelWidget* label = (*item)->Label;
        if (label && !label->isHidden() && label->geometry().contains(ACanvasPoint))
            return label;
    }
    return nullptr;
}

bool TDropAndConnectEngine::RelationshipExists(
    TBoxControl* ABox1, TBoxControl* ABox2, bool ADirect, TConnector* AConnector) const
{
    // A relationship exists when IsCorrectRelationship matches it with any current one, given
    // whether the connector has a direction.
    const TRelationshipRecord candidate { ABox1->Index, ABox2->Index, AConnector->Index, ADirect };
    return std::any_of(FRelationshipList.begin(), FRelationshipList.end(), [&](const auto& item) {
        const TRelationship& existing = *item->Relationship;
        return IsCorrectRelationship(candidate, AConnector->HasDirection(),
            { existing.Box1->Index, existing.Box2->Index, existing.Connector->Index, existing.Direct });
    });
}

TRelationship* TDropAndConnectEngine::AddRelationship(TBoxControl* ABox1, TBoxControl* ABox2, bool AInteractive,
    const QPoint& APosition, bool ADirect, TConnector* AConnector)
{
    TRelationship* relationship = PlaceRelationship(ABox1, ABox2, AInteractive, APosition, ADirect, AConnector);
    if (!relationship)
        return nullptr;
    // PlaceRelationship leaves the lines out of the line layer; the new item is last because
    // NewRelationship appends it.
    StackLinesUnderTheOthers(*FRelationshipList.back());
    FConnectForm->raise();
    FitCanvas();
    if (AInteractive)
        ContentChanged();
    return relationship;
}

TRelationship* TDropAndConnectEngine::PlaceRelationship(TBoxControl* ABox1, TBoxControl* ABox2, bool AInteractive,
    const QPoint& APosition, bool ADirect, TConnector* AConnector)
{
    // A missing box or connector gives no relationship; LoadState passes null for saved indexes
    // out of range, which drops that entry.
    if (!ABox1 || !ABox2 || !AConnector)
        return nullptr;
    // Only interactive additions are checked for duplicates; saved relationships are placed as
    // they were saved.
    if (AInteractive && RelationshipExists(ABox1, ABox2, ADirect, AConnector))
        return nullptr;
    TRelationship* relationship = NewRelationship();
    relationship->Box1 = ABox1;
    // A box that is joined loses its selection, so it is not carried into the next pair.
    if (ABox1->Selected()) {
        ABox1->SetSelected(false);
        FSelectedBox1 = nullptr;
    }
    relationship->Box2 = ABox2;
    if (ABox2->Selected()) {
        ABox2->SetSelected(false);
        FSelectedBox2 = nullptr;
    }
    relationship->Direct = ADirect;
    relationship->Connector = AConnector;
    TCaptionLabel& label = relationship->CaptionLabel;
    // A directional connector's caption is framed by >> markers.
    label.SetCaption(AConnector->ConnectorType() == ctDirectional
            ? QStringLiteral(">> ") + AConnector->Caption() + QStringLiteral(" >>")
            : AConnector->Caption());
    // An interactive label is centred between its two boxes; a restored label goes to its saved
    // point passed through DiagramPointInRange.
    label.SetPosition(AInteractive ? CentredLabelPosition(ABox1->BoundsRect(), ABox2->BoundsRect(), label.Size())
                                   : DiagramPointInRange(APosition));
    label.SetVisible(true);
    relationship->Update();
    return relationship;
}

TDropAndConnectEngine::TRelationshipItem* TDropAndConnectEngine::ItemOf(const TRelationship* ARelationship)
{
    for (const std::unique_ptr<TRelationshipItem>& item : FRelationshipList)
        if (item->Relationship.get() == ARelationship)
            return item.get();
    return nullptr;
}

void TDropAndConnectEngine::DeleteRelationship(TRelationship* ARelationship)
{
    // A relationship that is not in the list is ignored.
    if (!ItemOf(ARelationship))
        return;
    if (ARelationship == FSelectedRelationship)
        FSelectedRelationship = nullptr;
    TRelationshipItem& item = *ItemOf(ARelationship);
    if (FLineLayer) {
        // The lines go from the layer before the item is destroyed, because the layer holds
        // pointers into the relationship.
        FLineLayer->Remove(item.Line1);
        FLineLayer->Remove(item.Line2);
    }
    std::erase_if(FRelationshipList, [&](const auto& item) { return item->Relationship.get() == ARelationship; });
    // Indexes are renumbered to match list positions, which SaveState and LoadState rely on for
    // the selected relationship.
    for (size_t i = 0; i < FRelationshipList.size(); ++i)
        FRelationshipList[i]->Relationship->SetIndex(int32_t(i));
    FitCanvas();
    ContentChanged();
}

void TDropAndConnectEngine::ReverseRelationship(TRelationship* ARelationship)
{
    // Only a connector with a direction can be reversed.
    if (!ItemOf(ARelationship) || !ARelationship->Connector->HasDirection())
        return;
    ARelationship->Direct = !ARelationship->Direct;
    ARelationship->Update();
    ContentChanged();
}

void TDropAndConnectEngine::SetSelectedRelationship(TRelationship* Value)
{
    if (Value == FSelectedRelationship)
        return;
    // The old selection is unbolded before the new one is bolded.
    if (FSelectedRelationship)
        SetLabelBold(*FSelectedRelationship, false);
    FSelectedRelationship = Value;
    if (FSelectedRelationship)
        SetLabelBold(*FSelectedRelationship, true);
}

void TDropAndConnectEngine::SetLabelBold(TRelationship& ARelationship, bool ABold)
{
    TCaptionLabel& label = ARelationship.CaptionLabel;
    const int oldWidth = label.Size().width();
    QFont font = label.Font();
    font.setBold(ABold);
    label.SetFont(font);
    // Centred where it stood: halves to even, as the default rounding mode
    // gives them.
    const int shift = int(std::lrint((oldWidth - label.Size().width()) / 2.0));
    label.SetPosition(label.Position() + QPoint(shift, 0));
    ARelationship.Update();
}

void TDropAndConnectEngine::ConnectorSelected(int AConnectorIndex)
{
    // With two boxes selected, a valid index adds a directed relationship and an invalid one does
    // nothing; with fewer than two, the message is shown instead.
    if (FSelectedBox1 && FSelectedBox2) {
        if (AConnectorIndex >= 0 && AConnectorIndex < ConnectorCount())
            AddRelationship(
                FSelectedBox1, FSelectedBox2, true, QPoint(), true, FConnectorList[size_t(AConnectorIndex)].get());
        return;
    }
    ShowConnectorsMessage();
}

void TDropAndConnectEngine::ShowConnectorsMessage()
{
    // Once the release that chose the connector has been handled, so that
    // no control of the canvas is on the stack while the box is open.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The message belongs to the active window, or else to the canvas's top-level window.
            QWidget* owner = QApplication::activeWindow();
            if (!owner && FCanvas)
                owner = FCanvas->window();
            ShowInformationCaption(owner, LocalizedString(QStringLiteral("DROP_AND_CONNECT")),
                LocalizedString(QStringLiteral("DROP_AND_CONNECT_CONNECTORS_MESSAGE")));
        },
        Qt::QueuedConnection);
}

void TDropAndConnectEngine::ClearBoxSelection()
{
    // Both pointers are cleared even when only one was set.
    for (TBoxControl* box : { FSelectedBox1, FSelectedBox2 })
        if (box)
            box->SetSelected(false);
    FSelectedBox1 = nullptr;
    FSelectedBox2 = nullptr;
}

void TDropAndConnectEngine::UpdateRelationshipsOf(const TBoxControl* ABox)
{
    for (const std::unique_ptr<TRelationshipItem>& item : FRelationshipList)
        if (item->Relationship->Box1 == ABox || item->Relationship->Box2 == ABox)
            item->Relationship->Update();
}

void TDropAndConnectEngine::UpdateAllRelationships()
{
    for (const std::unique_ptr<TRelationshipItem>& item : FRelationshipList)
        item->Relationship->Update();
}

void TDropAndConnectEngine::ContentChanged()
{
    FRequireSaving = true;
    // The change callback is optional; saving is required in any case.
    if (FOnContentChanged)
        FOnContentChanged();
}

void TDropAndConnectEngine::Reset()
{
    CancelDrag();
    BeginParentPanelUpdate();
    ClearBoxSelection();
    // Shown boxes go back to the default grid in list order; unshown positions carry on the
    // numbering, so with 3 shown and 2 unshown boxes they take places 3 and 4.
    for (size_t i = 0; i < FBoxList.size(); ++i)
        FBoxList[i]->Box->SetPosition(DefaultBoxPosition(int(i), FBoxWidth, FBoxHeight));
    for (size_t i = 0; i < FUnshownBoxPositions.size(); ++i)
        FUnshownBoxPositions[i] = DefaultBoxPosition(int(FBoxList.size() + i), FBoxWidth, FBoxHeight);
    SetSelectedRelationship(nullptr);
    // Every relationship is removed, and the drag area's updates stay off for the whole reset.
    RemoveAllRelationships();
    FitCanvas();
    PlaceConnectorsWindow();
    ContentChanged();
    EndParentPanelUpdate();
}

void TDropAndConnectEngine::BeginParentPanelUpdate()
{
    // The counter nests: only the outermost Begin turns updates off, and only if the area is
    // visible; only the matching End turns them back on.
    if (FDragArea->isVisible() && FParentPanelUpdateCounter == 0)
        FDragArea->setUpdatesEnabled(false);
    ++FParentPanelUpdateCounter;
}

void TDropAndConnectEngine::EndParentPanelUpdate()
{
    if (--FParentPanelUpdateCounter == 0)
        FDragArea->setUpdatesEnabled(true);
}

void TDropAndConnectEngine::SetColorSchemeMode(int AMode)
{
    FColorSchemeMode = AMode;
    // The mode is kept for new relationships whatever its value; only modes 0 and 1 change the
    // palette.
    if (AMode != 0 && AMode != 1)
        return;
    QPalette palette = FCanvas->palette();
    palette.setColor(QPalette::Window, AMode == 0 ? ColorToQColor(clWindow) : QColor(Qt::black));
    FCanvas->setPalette(palette);
    FDragOutline->SetColorSchemeMode(AMode);
}

void TDropAndConnectEngine::PlaceConnectorsWindow()
{
    // The horizontal scroll offset is added so the window stays at the viewport's right edge in
    // canvas coordinates: a 600-pixel viewport, a 186-pixel form and a scroll of 100 give 600 −
    // 186 − 5 + 100 = 509.
    const int left = FDragArea->viewport()->width() - FConnectForm->width() - kConnectorsWindowMargin
        + FDragArea->horizontalScrollBar()->value();
    FConnectForm->move(left, kConnectorsWindowMargin);
}

void TDropAndConnectEngine::FitCanvas()
{
    QSize extent = FDragArea->viewport()->size();
    // The canvas is never smaller than the viewport and reaches the right and bottom edge of every
    // box and label; edges at negative coordinates count as 0.
    const auto reach = [&](const QRect& rect) {
        extent = extent.expandedTo(QSize(std::max(rect.x() + rect.width(), 0), std::max(rect.y() + rect.height(), 0)));
    };
    for (const std::unique_ptr<TBoxItem>& item : FBoxList)
        reach(item->Box->BoundsRect());
    for (const std::unique_ptr<TRelationshipItem>& item : FRelationshipList)
        reach(item->Relationship->CaptionLabel.BoundsRect());
    // Resizing only on a real change avoids a resize event, which would resize every layer.
    if (FCanvas->size() != extent)
        FCanvas->resize(extent);
}

// Mouse

bool TDropAndConnectEngine::eventFilter(QObject* watched, QEvent* event)
{
    bool handled = false;
    // An exception while handling is shown against the parent frame, and the event then counts as
    // not handled.
    CatchAndShowError(FParentFrame, [&] { handled = HandleEvent(watched, event); });
    return handled;
}

bool TDropAndConnectEngine::HandleEvent(QObject* watched, QEvent* event)
{
    // Viewport events are never consumed; a resize only refits the canvas and moves the Connectors
    // window.
    if (FDragArea && watched == FDragArea->viewport()) {
        if (event->type() == QEvent::Resize) {
            FitCanvas();
            PlaceConnectorsWindow();
        }
        return false;
    }
    // Lines and labels follow the canvas size; the event then goes on, as a resize is no mouse
    // event.
    if (watched == FCanvas && event->type() == QEvent::Resize) {
        if (FLineLayer)
            FLineLayer->resize(FCanvas->size());
        for (const QPointer<QWidget>& layer : FLabelLayers)
            if (layer)
                layer->resize(FCanvas->size());
    }
    if (!IsMouseEvent(event->type()))
        return false;
    auto* boxWidget = qobject_cast<TDiagramBoxWidget*>(watched);
    auto* labelWidget = qobject_cast<TDiagramLabelWidget*>(watched);
    // Only the canvas, box widgets and label widgets take part in mouse handling.
    if (watched != FCanvas && !boxWidget && !labelWidget)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Moves and releases go to drag handling with the control pressed last.
    if (!IsPress(event->type()))
        return DragMouseEvent(FPressedControl, event);
    const QPoint global = mouse->globalPosition().toPoint();
    // Label layers are transparent to the mouse, so a press on the canvas or a box first looks for
    // a label under the point, in canvas coordinates; a label over a box wins.
    if (!labelWidget)
        labelWidget = LabelAt(static_cast<QWidget*>(watched)->mapTo(FCanvas, mouse->position().toPoint()));
    if (labelWidget) {
        FPressedControl = labelWidget;
        LabelMouseDown(labelWidget->Relationship(), mouse->button(), global);
        return true;
    }
    if (boxWidget) {
        FPressedControl = boxWidget;
        BoxMouseDown(boxWidget->Box(), mouse->modifiers());
        // A right press selects the box as a left press would, then opens the box menu unless a
        // drag is running.
        if (mouse->button() == Qt::RightButton && FBoxPopUpMenu && !FIsDragging)
            FBoxPopUpMenu->popup(global);
        return true;
    }
    // A press on empty canvas clears the pressed control, so a following move starts no drag, and
    // drops the relationship selection.
    FPressedControl = nullptr;
    DragAreaMouseDown();
    return true;
}

void TDropAndConnectEngine::FocusCanvas()
{
    // Focus is taken only if the drag area accepts it.
    if (FDragArea->focusPolicy() != Qt::NoFocus && !FDragArea->hasFocus())
        FDragArea->setFocus(Qt::MouseFocusReason);
}

void TDropAndConnectEngine::DragAreaMouseDown()
{
    FocusCanvas();
    SetSelectedRelationship(nullptr);
}

void TDropAndConnectEngine::BoxMouseDown(TBoxControl& ABox, Qt::KeyboardModifiers AModifiers)
{
    if (FIsDragging)
        return;
    FocusCanvas();
    if (AModifiers & Qt::ShiftModifier) {
        // At most two boxes, and never the first one twice.
        if (FSelectedBox1 && !FSelectedBox2 && &ABox != FSelectedBox1) {
            FSelectedBox2 = &ABox;
            ABox.SetSelected(true);
        } else if (!FSelectedBox1 && !FSelectedBox2) {
            FSelectedBox1 = &ABox;
            ABox.SetSelected(true);
        }
        return;
    }
    // A plain click on box 1 keeps it and drops box 2.
    if (&ABox == FSelectedBox1) {
        if (FSelectedBox2)
            FSelectedBox2->SetSelected(false);
        FSelectedBox2 = nullptr;
        return;
    }
    // A plain click on box 2 makes it box 1, still selected, and box 2 becomes empty.
    if (&ABox == FSelectedBox2) {
        if (FSelectedBox1)
            FSelectedBox1->SetSelected(false);
        FSelectedBox1 = &ABox;
        FSelectedBox2 = nullptr;
        return;
    }
    // A click on any other box makes it the only selected box.
    ClearBoxSelection();
    FSelectedBox1 = &ABox;
    ABox.SetSelected(true);
}

void TDropAndConnectEngine::LabelMouseDown(
    TRelationship& ARelationship, Qt::MouseButton AButton, const QPoint& AGlobalPoint)
{
    SetSelectedRelationship(&ARelationship);
    // Any press selects the relationship; only a right press, outside a drag and with a menu set,
    // goes on to the menu.
    if (AButton != Qt::RightButton || FIsDragging || !FRelationshipPopUpMenu)
        return;
    const QList<QAction*> actions = FRelationshipPopUpMenu->actions();
    // The first action is shown only for a connector with a direction; the second is always shown.
    if (!actions.isEmpty())
        actions[0]->setVisible(ARelationship.Connector->HasDirection());
    if (actions.size() > 1)
        actions[1]->setVisible(true);
    FRelationshipPopUpMenu->popup(AGlobalPoint);
}

bool TDropAndConnectEngine::DragMouseEvent(QWidget* AControl, QEvent* AEvent)
{
    auto* mouse = static_cast<QMouseEvent*>(AEvent);
    const QPoint global = mouse->globalPosition().toPoint();
    if (AEvent->type() == QEvent::MouseMove) {
        // A move without the left button passes on unhandled.
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        // The first left-button move over a pressed control starts the drag; with no pressed
        // control, the move is consumed and does nothing.
        if (FIsDragging)
            DragMove(global);
        else if (AControl)
            BeginDrag(AControl, global);
        return true;
    }
    // Only a left release during a drag ends it; any other release passes on.
    if (AEvent->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && FIsDragging) {
        EndDrag();
        return true;
    }
    return false;
}

void TDropAndConnectEngine::BeginDrag(QWidget* AControl, const QPoint& AGlobalPoint)
{
    FCurrentDragedControl = AControl;
    FIsDragging = true;
    FAllowDrop = true;
    FDragRect = AControl->geometry();
    // The grab offset within the control keeps the outline under the pointer at the same spot: a
    // control at (100, 40) grabbed at canvas point (110, 50) keeps an offset of (10, 10).
    FDragPoint = FCanvas->mapFromGlobal(AGlobalPoint) - FDragRect.topLeft();
}

void TDropAndConnectEngine::DragMove(const QPoint& AGlobalPoint)
{
    QWidget* viewport = FDragArea->viewport();
    const QRect canvasRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QRect connectorsRect(FConnectForm->mapToGlobal(QPoint(0, 0)), FConnectForm->size());
    FDragRect.moveTopLeft(FCanvas->mapFromGlobal(AGlobalPoint) - FDragPoint);
    // Outside the viewport, or over the visible Connectors window, a drop is refused and the
    // outline hidden, while FDragRect keeps following the pointer.
    if (!canvasRect.contains(AGlobalPoint) || (FConnectForm->isVisible() && connectorsRect.contains(AGlobalPoint))) {
        SetDragCursor(Qt::ForbiddenCursor);
        FAllowDrop = false;
        FDragOutline->hide();
        return;
    }
    FDragOutline->setGeometry(FDragRect);
    FDragOutline->show();
    // Raised on every move so it stays above every other child of the canvas.
    FDragOutline->raise();
    SetDragCursor(Qt::ArrowCursor);
    FAllowDrop = true;
}

void TDropAndConnectEngine::EndDrag()
{
    // No event loop runs here: what the drop changes is done before any
    // other event can clear the question.
    FIsDragging = false;
    FDragOutline->hide();
    QWidget* control = FCurrentDragedControl;
    FCurrentDragedControl = nullptr;
    // The drop happens only if the last move allowed it; a release straight after BeginDrag drops
    // the control at its own place.
    if (control && FAllowDrop) {
        if (auto* boxWidget = qobject_cast<TDiagramBoxWidget*>(control)) {
            boxWidget->Box().SetPosition(FDragRect.topLeft());
            UpdateRelationshipsOf(&boxWidget->Box());
        } else if (auto* labelWidget = qobject_cast<TDiagramLabelWidget*>(control)) {
            labelWidget->Relationship().CaptionLabel.SetPosition(FDragRect.topLeft());
            labelWidget->Relationship().Update();
        }
        FitCanvas();
        ContentChanged();
    }
    // Relationships are updated even when nothing was dropped.
    UpdateAllRelationships();
    RestoreCursor();
    if (!control)
        FCanvas->update();
}

void TDropAndConnectEngine::CancelDrag()
{
    // Nothing is committed: the drag state is dropped and the cursor restored.
    FPressedControl = nullptr;
    FIsDragging = false;
    FCurrentDragedControl = nullptr;
    if (FDragOutline)
        FDragOutline->hide();
    RestoreCursor();
}

void TDropAndConnectEngine::SetDragCursor(Qt::CursorShape AShape)
{
    // The override cursor is pushed once per drag and then changed in place, so one restore
    // balances it.
    if (FCursorOverridden) {
        QGuiApplication::changeOverrideCursor(AShape);
        return;
    }
    QGuiApplication::setOverrideCursor(AShape);
    FCursorOverridden = true;
}

void TDropAndConnectEngine::RestoreCursor()
{
    if (!FCursorOverridden)
        return;
    QGuiApplication::restoreOverrideCursor();
    FCursorOverridden = false;
}

// Answer

void TDropAndConnectEngine::StoreCorrectAnswerData(TDropAndConnectQuestion& AQuestion)
{
    FHasCorrectAnswer = AQuestion.CorrectAnswerData().Size() != 0;
    // Without correct answer data the list is empty, and CreateAnswerPicture returns a null image.
    FCorrectAnswer = FHasCorrectAnswer ? AQuestion.GetCorrectRelationships() : std::vector<TRelationshipRecord>();
    // The boxes and the correct answer are read once for each load: a
    // correct answer may hold tens of thousands of relationships.
    FCorrectPositions = AQuestion.GetAnswerState(FQuestionBoxCount, FCorrectAnswer.size());
}

QImage TDropAndConnectEngine::CreateAnswerPicture() const
{
    if (!FHasCorrectAnswer)
        return {};
    QStringList captions;
    // Captions are taken only from the shown boxes.
    for (const std::unique_ptr<TBoxItem>& item : FBoxList)
        captions.append(item->Box->BoxCaption());
    return CorrectDiagramPicture(FConnectorList, captions, FBoxWidth, FBoxHeight, FCorrectAnswer, FCorrectPositions);
}

std::vector<TRelationshipRecord> TDropAndConnectEngine::CandidateRelationships() const
{
    std::vector<TRelationshipRecord> records;
    records.reserve(FRelationshipList.size());
    for (const std::unique_ptr<TRelationshipItem>& item : FRelationshipList) {
        const TRelationship& relationship = *item->Relationship;
        // Each record holds both box indexes, the connector index and the direction, in list
        // order.
        records.push_back(
            { relationship.Box1->Index, relationship.Box2->Index, relationship.Connector->Index, relationship.Direct });
    }
    return records;
}

int32_t TDropAndConnectEngine::GetUserScore(int32_t AComplexityLevel) const
{
    // One entry per connector, by connector index.
    std::vector<bool> directions;
    for (const std::unique_ptr<TConnector>& connector : FConnectorList)
        directions.push_back(connector->HasDirection());
    return DropAndConnectScore(CandidateRelationships(), FCorrectAnswer, directions, AComplexityLevel);
}

void TDropAndConnectEngine::SaveState(TStream& AStateStream)
{
    // The stream is emptied and rewound before writing.
    AStateStream.SetSize(0);
    AStateStream.SetPosition(0);
    // Labels are kept where they stand unbolded.
    TRelationship* selected = FSelectedRelationship;
    // Unselecting unbolds the label and shifts it back, so the unbolded position is saved;
    // reselecting afterwards bolds it again.
    SetSelectedRelationship(nullptr);
    TDropAndConnectState state;
    for (const std::unique_ptr<TBoxItem>& item : FBoxList)
        state.Boxes.push_back(item->Box->Position());
    // Unshown box positions follow the shown ones, so the state lists every box of the question in
    // order.
    state.Boxes.insert(state.Boxes.end(), FUnshownBoxPositions.begin(), FUnshownBoxPositions.end());
    const std::vector<TRelationshipRecord> records = CandidateRelationships();
    for (size_t i = 0; i < records.size(); ++i)
        state.Relationships.push_back({ records[i], FRelationshipList[i]->Relationship->CaptionLabel.Position() });
    state.SelectedBox1 = FSelectedBox1 ? FSelectedBox1->Index : -1;
    state.SelectedBox2 = FSelectedBox2 ? FSelectedBox2->Index : -1;
    state.SelectedRelationship = selected ? selected->Index() : -1;
    state.WasActivity = FWasActivity;
    SetSelectedRelationship(selected);
    WriteDropAndConnectState(state, AStateStream);
}

void TDropAndConnectEngine::LoadState(TStream& AStateStream)
{
    // An empty stream leaves the current layout as it is.
    if (AStateStream.Size() == 0)
        return;
    const std::optional<TDropAndConnectState> state
        = ReadDropAndConnectState(AStateStream, FBoxList.size() + FUnshownBoxPositions.size());
    if (!state)
        return;
    const auto boxAt = [this](int32_t index) {
        // An index out of range gives null, which PlaceRelationship turns into a dropped entry.
        return index >= 0 && index < BoxCount() ? FBoxList[size_t(index)]->Box.get() : nullptr;
    };
    for (size_t i = 0; i < FBoxList.size(); ++i)
        FBoxList[i]->Box->SetPosition(DiagramPointInRange(state->Boxes[i]));
    std::copy(state->Boxes.begin() + ptrdiff_t(FBoxList.size()), state->Boxes.end(), FUnshownBoxPositions.begin());
    const TCanvasRebuild rebuild(*FCanvas);
    // Relationships that existed before keep their lines; only the restored ones get lines,
    // stacked in order once all are placed.
    const size_t firstRestored = FRelationshipList.size();
    std::vector<TRelationship*> restored;
    for (const TDiagramRelationship& saved : state->Relationships) {
        TConnector* connector = saved.Record.Connector >= 0 && saved.Record.Connector < ConnectorCount()
            ? FConnectorList[size_t(saved.Record.Connector)].get()
            : nullptr;
        // Failed placements still push a null, keeping restored positions aligned with the saved
        // indexes used for the selected relationship.
        restored.push_back(PlaceRelationship(
            boxAt(saved.Record.Box1), boxAt(saved.Record.Box2), false, saved.Label, saved.Record.Direct, connector));
    }
    for (size_t i = firstRestored; i < FRelationshipList.size(); ++i)
        StackLinesUnderTheOthers(*FRelationshipList[i]);
    FConnectForm->raise();
    if (TBoxControl* box = boxAt(state->SelectedBox1)) {
        box->SetSelected(true);
        FSelectedBox1 = box;
    }
    // A second box equal to the first is ignored.
    if (TBoxControl* box = boxAt(state->SelectedBox2); box && box != FSelectedBox1) {
        box->SetSelected(true);
        FSelectedBox2 = box;
    }
    const int32_t selected = state->SelectedRelationship;
    SetSelectedRelationship(selected >= 0 && size_t(selected) < restored.size() ? restored[size_t(selected)] : nullptr);
    FWasActivity = state->WasActivity;
    // Every relationship is updated once and the canvas refitted, before the rebuild ends with the
    // function and the canvas repaints.
    UpdateAllRelationships();
    FitCanvas();
}
