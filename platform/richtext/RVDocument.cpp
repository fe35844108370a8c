/*
 * Keeps a rich-view document as a flat list of items, where a paragraph runs from an item with
 * StartsParagraph up to the next such item, table or break. Each table item owns a TRVTable whose
 * cells hold documents of their own. The Add methods append through AddItem, which settles
 * paragraph numbers and starts. DeleteItems and Clear hide the embedded widgets and schedule their
 * deletion, including those inside nested tables. ContainsText and PlainText read text through
 * CollectParagraphs, which descends into table cells, with all recursion stopping at kMaxDepth.
 */
#include "RVDocument.h"

#include <QPainter>

#include <algorithm>

namespace {

// Tables nest; documents from outside may nest them deeper than any caller
// needs.
constexpr int kMaxDepth = 64;

// Gathers the item's widget and those in its table's cells, depth first; tables nested kMaxDepth
// levels down are not searched.
void CollectControls(const TRVItem& item, std::vector<QWidget*>& controls, int depth)
{
    if (item.Control)
        controls.push_back(item.Control);
    if (!item.Table || depth >= kMaxDepth)
        return;
    for (const TRVTableCell& cell : item.Table->Cells)
        for (const TRVItem& inner : cell.Document.Items)
            CollectControls(inner, controls, depth + 1);
}

void FreeControls(const std::vector<QWidget*>& controls)
{
    // hide removes the widget from view at once; deleteLater defers destruction to the event loop,
    // so a control can be removed from within one of its own event handlers.
    for (QWidget* control : controls) {
        control->hide();
        control->deleteLater();
    }
}

// The text of each paragraph in reading order, a table's cells where the
// table stands; pictures and controls count as one non-word character.
void CollectParagraphs(const TRVDocument& document, QStringList& paragraphs, int depth)
{
    QString current;
    bool open = false;
    for (const TRVItem& item : document.Items) {
        // A table or break closes any open paragraph; the table's cells then add their own
        // paragraphs in place.
        if (item.Type == TRVItemType::Table || item.Type == TRVItemType::Break) {
            if (open)
                paragraphs.append(current);
            current.clear();
            open = false;
            if (item.Table && depth < kMaxDepth)
                for (const TRVTableCell& cell : item.Table->Cells)
                    CollectParagraphs(cell.Document, paragraphs, depth + 1);
            continue;
        }
        // An item that starts a paragraph ends the previous one, while a line break stays inside
        // it as U+2028. Text "a" (starting), Text "b" (line break before), a table with one cell
        // "c", then Text "d" give "a", U+2028, "b" as one paragraph, then "c" and "d".
        if (item.StartsParagraph && open) {
            paragraphs.append(current);
            current.clear();
        } else if (item.LineBreakBefore && open) {
            current += QChar::LineSeparator;
        }
        open = true;
        switch (item.Type) {
        case TRVItemType::Text: current += item.Text; break;
        case TRVItemType::Tab: current += u'\t'; break;
        // A list marker adds no text but still opens the paragraph.
        case TRVItemType::ListMarker: break;
        default: current += QChar::ObjectReplacementCharacter; break;
        }
    }
    if (open)
        paragraphs.append(current);
}

bool IsWordCharacter(QChar c)
{
    // Anything else, including the U+FFFC standing for pictures and controls, counts as a word
    // boundary for ContainsText.
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

// With no overlay, or a null image, the stored image comes back unchanged; otherwise the overlay
// paints on a copy and receives the unpainted original, so the stored picture is not altered.
QImage ShownPicture(const TRVPicture& picture)
{
    if (!picture.Overlay || picture.Image.isNull())
        return picture.Image;
    QImage shown = picture.Image.copy();
    QPainter painter(&shown);
    picture.Overlay(painter, picture.Image);
    return shown;
}

// Gives the copy its own TRVTable, so editing one item's cells does not touch the other's; the
// Control pointer is copied, so both items refer to the same widget.
TRVItem::TRVItem(const TRVItem& other)
    : Type(other.Type)
    , StyleNo(other.StyleNo)
    , ParaNo(other.ParaNo)
    , StartsParagraph(other.StartsParagraph)
    , LineBreakBefore(other.LineBreakBefore)
    , PageBreakBefore(other.PageBreakBefore)
    , Tag(other.Tag)
    , Text(other.Text)
    , Checkpoint(other.Checkpoint)
    , VShift(other.VShift)
    , Picture(other.Picture)
    , VAlign(other.VAlign)
    , Extras(other.Extras)
    , BreakColor(other.BreakColor)
    , BreakStyle(other.BreakStyle)
    , BreakWidth(other.BreakWidth)
    , ListNo(other.ListNo)
    , ListLevel(other.ListLevel)
    , StartFrom(other.StartFrom)
    , UseStartFrom(other.UseStartFrom)
    , ImageIndex(other.ImageIndex)
    , HotImageIndex(other.HotImageIndex)
    , Control(other.Control)
    , ControlClass(other.ControlClass)
    , Table(other.Table ? std::make_unique<TRVTable>(*other.Table) : nullptr)
{
}

// Builds the full copy before touching this item, so a copy that throws leaves it unchanged, then
// moves the copy in.
TRVItem& TRVItem::operator=(const TRVItem& other)
{
    if (this != &other) {
        TRVItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TRVItem::~TRVItem() = default;

// A negative ParaNo continues the current paragraph and takes the ParaNo of that paragraph's
// starting item; after a table or break, or in an empty document, the item starts a paragraph
// instead. With items [Text ParaNo 2 starting, Text], adding Text with ParaNo -1 gives ParaNo 2
// and no paragraph start. Returns the new item's index.
int TRVDocument::AddItem(TRVItem item)
{
    if (Items.empty()
        || (item.ParaNo < 0
            && (Items.back().Type == TRVItemType::Table || Items.back().Type == TRVItemType::Break)))
        item.StartsParagraph = true;
    if (item.ParaNo < 0) {
        // When no starting item is found, ParagraphStart gives -1, clamped here to item 0.
        item.ParaNo = Items.empty() ? 0 : Items[size_t(std::max(0, ParagraphStart(ItemCount() - 1)))].ParaNo;
        if (!item.StartsParagraph || Items.empty())
            item.StartsParagraph = Items.empty();
    }
    Items.push_back(std::move(item));
    return ItemCount() - 1;
}

int TRVDocument::AddNL(const QString& text, int styleNo, int paraNo, const QString& tag)
{
    TRVItem item;
    item.Text = text;
    item.StyleNo = styleNo;
    item.ParaNo = paraNo;
    // A non-negative paraNo opens a new paragraph in that style; a negative one appends to the
    // current paragraph.
    item.StartsParagraph = paraNo >= 0;
    item.Tag = tag;
    return AddItem(std::move(item));
}

int TRVDocument::AddPicture(const QString& name, const QImage& image, int paraNo, TRVVAlign vAlign, const QSize& size)
{
    TRVItem item;
    item.Type = TRVItemType::Picture;
    item.Text = name;
    item.Picture.Image = image;
    // An invalid size means the image's own size.
    item.Picture.Size = size.isValid() ? size : image.size();
    item.VAlign = vAlign;
    item.ParaNo = paraNo;
    item.StartsParagraph = paraNo >= 0;
    return AddItem(std::move(item));
}

int TRVDocument::AddOverlaidPicture(
    const QString& name, const QImage& image, TRVPictureOverlay overlay, int paraNo, TRVVAlign vAlign)
{
    const int index = AddPicture(name, image, paraNo, vAlign);
    // Set after AddPicture, which knows nothing of overlays; the returned index locates the new
    // item.
    Items[size_t(index)].Picture.Overlay = std::move(overlay);
    return index;
}

int TRVDocument::AddBreak(int width, int style, TColor color)
{
    TRVItem item;
    item.Type = TRVItemType::Break;
    item.BreakWidth = width;
    item.BreakStyle = style;
    item.BreakColor = color;
    return AddItem(std::move(item));
}

int TRVDocument::AddControl(const QString& name, QWidget* control, int paraNo, TRVVAlign vAlign)
{
    TRVItem item;
    item.Type = TRVItemType::Control;
    item.Text = name;
    item.Control = control;
    // The class name comes from Qt's meta-object, so control must not be null.
    item.ControlClass = QString::fromLatin1(control->metaObject()->className());
    item.VAlign = vAlign;
    item.ParaNo = paraNo;
    item.StartsParagraph = paraNo >= 0;
    return AddItem(std::move(item));
}

int TRVDocument::AddTable(const QString& name, std::unique_ptr<TRVTable> table, int paraNo)
{
    TRVItem item;
    item.Type = TRVItemType::Table;
    item.Text = name;
    item.Table = std::move(table);
    // A negative paraNo is raised to 0, so a table never inherits the previous paragraph's number.
    item.ParaNo = std::max(paraNo, 0);
    return AddItem(std::move(item));
}

int TRVDocument::AddListMarker(int listNo, int level, int startFrom, bool useStartFrom, int paraNo)
{
    TRVItem item;
    item.Type = TRVItemType::ListMarker;
    item.ListNo = listNo;
    item.ListLevel = level;
    item.StartFrom = startFrom;
    item.UseStartFrom = useStartFrom;
    // Clamped as for tables, so a marker never takes the continuing path.
    item.ParaNo = std::max(paraNo, 0);
    return AddItem(std::move(item));
}

void TRVDocument::DeleteItems(int first, int count)
{
    // The range is cut to the items that exist: with 8 items, first 5 and count 10 remove items 5
    // to 7; a negative count removes nothing.
    first = std::clamp(first, 0, ItemCount());
    count = std::clamp(count, 0, ItemCount() - first);
    std::vector<QWidget*> controls;
    // Widgets, nested ones included, are gathered before the items holding them are erased.
    for (int i = first; i < first + count; ++i)
        CollectControls(Items[size_t(i)], controls, 0);
    FreeControls(controls);
    Items.erase(Items.begin() + first, Items.begin() + first + count);
    // An item left at the front, or right after a table or break, without a paragraph start is
    // made to start one, as AddItem would have.
    if (first < ItemCount() && !Items[size_t(first)].StartsParagraph
        && (first == 0 || Items[size_t(first - 1)].Type == TRVItemType::Table
            || Items[size_t(first - 1)].Type == TRVItemType::Break))
        Items[size_t(first)].StartsParagraph = true;
}

void TRVDocument::Clear()
{
    // Frees every control, nested ones too, before the items holding them go.
    FreeControls(Controls());
    Items.clear();
}

std::vector<QWidget*> TRVDocument::Controls() const
{
    std::vector<QWidget*> controls;
    for (const TRVItem& item : Items)
        CollectControls(item, controls, 0);
    return controls;
}

// An empty pattern matches nothing. Each paragraph is searched separately, so a match never spans
// two, and advancing by one finds overlapping matches. With wholeWord, "cat" in "cats cat" fails
// at 0 because "s" follows, then succeeds at 5.
bool TRVDocument::ContainsText(const QString& text, bool matchCase, bool wholeWord) const
{
    if (text.isEmpty())
        return false;
    QStringList paragraphs;
    CollectParagraphs(*this, paragraphs, 0);
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString& paragraph : paragraphs)
        for (qsizetype at = paragraph.indexOf(text, 0, sensitivity); at >= 0;
             at = paragraph.indexOf(text, at + 1, sensitivity)) {
            const qsizetype end = at + text.size();
            if (!wholeWord
                || ((at == 0 || !IsWordCharacter(paragraph[at - 1]))
                    && (end >= paragraph.size() || !IsWordCharacter(paragraph[end]))))
                return true;
        }
    return false;
}

QString TRVDocument::PlainText() const
{
    QStringList paragraphs;
    CollectParagraphs(*this, paragraphs, 0);
    // Paragraphs are joined with spaces and the U+FFFC for pictures and controls is removed;
    // simplified then collapses tabs, line separators and runs of spaces into single spaces and
    // trims the ends.
    return paragraphs.join(u' ').remove(QChar::ObjectReplacementCharacter).simplified();
}

// Walks back from itemNo, capped at the last item, to the nearest item that starts a paragraph; -1
// when there is none, including for an empty document.
int TRVDocument::ParagraphStart(int itemNo) const
{
    for (int i = std::min(itemNo, ItemCount() - 1); i >= 0; --i)
        if (Items[size_t(i)].StartsParagraph)
            return i;
    return -1;
}

// Negative dimensions count as 0, giving an empty table; Cells holds rows × cols cells.
TRVTable::TRVTable(int rows, int cols)
    : Cells(size_t(std::max(rows, 0) * std::max(cols, 0)))
    , FRowCount(std::max(rows, 0))
    , FColCount(std::max(cols, 0))
{
}

void TRVTable::MergeCells(int row, int col, int colSpan, int rowSpan)
{
    // Spans are held between 1 and the cells left to the table's edge: in a 3-column table, col 1
    // with colSpan 5 becomes 2.
    colSpan = std::clamp(colSpan, 1, FColCount - col);
    rowSpan = std::clamp(rowSpan, 1, FRowCount - row);
    TRVTableCell& top = Cell(row, col);
    top.ColSpan = colSpan;
    top.RowSpan = rowSpan;
    // The top-left cell keeps its content and takes the spans; each other cell in the block is
    // marked Covered and cleared.
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c)
            if (r != row || c != col) {
                Cell(r, c).Covered = true;
                Cell(r, c).Clear();
            }
}
