/*
 * Turns an RV document and its style into a QTextDocument, and answers layout questions about the
 * result. Build clears the target, sets its width and registers one TRVTextObjectHandler, then
 * adds every item inside a single edit block. Tables and horizontal lines become frames; all other
 * items become text, images or sized objects in blocks whose formats are cached per style number.
 * Build returns one range per top-level item and one slot per reserved control. ItemRect,
 * ItemAtPosition, ItemAtPoint, LinkAtPoint and LocateControls read the laid-out document through
 * these ranges, and LocateControls relies on the handler that Build registered.
 */
#include "RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Room for an embedded control; the viewer puts the widget there.
constexpr int kControlObject = QTextFormat::UserObject + 2;
// Marks a format as a link: Jump text styles, hot pictures, hot spots and overlaid hot pictures
// set it. ItemCharFormat copies the item's Tag as href only when it is set, and LinkAtPoint
// reports only formats that carry it.
constexpr int kLinkProperty = QTextFormat::UserProperty + 1;
// The overlaid picture, held by pointer: the format compares it cheaply, and
// the image stays shared.
constexpr int kOverlaidPictureProperty = QTextFormat::UserProperty + 3;

using TSharedPicture = std::shared_ptr<const TRVPicture>;

// Blank space above and below a horizontal line.
constexpr int kBreakGap = 4;
// Box size for a hot spot or bullet whose picture size is empty, and for a placeholder or unusable
// picture whose size clamps to empty.
constexpr QSize kImageListPictureSize(16, 16);
// Documents come from outside: nothing they state may make the layout
// allocate or recurse without bound.
constexpr int kMaxTableDepth = 32;
// Upper bound, in pixels, for indents, margins, widths, heights and object sizes taken from the
// document.
constexpr int kMaxExtent = 10000;
// Cap on the point size; a size of zero or below becomes 10 points instead.
constexpr int kMaxFontSize = 400;
// Cap on how many levels of one list TRVListNumbering::Next tracks and resets.
constexpr int kMaxListLevels = 32;
// Slack around a paragraph drawn to find its controls, in pixels.
constexpr qreal kLocateMargin = 2;

} // namespace

// Draws the boxes and the overlaid pictures, and records where the control
// rooms were drawn, which is where the viewer places the widgets.
class TRVTextObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    // Qt sizes every registered object by the QSizeF that AddBox, AddOverlaidPicture or AddControl
    // stored in the format, so layout never needs the picture or the widget.
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        return format.property(kRVObjectSizeProperty).toSizeF();
    }

    // position is the document position of the object character, the same value AddControl stored
    // in the control's slot. Control rooms draw nothing and only record their rectangle mapped
    // through the painter's transform, so frame and cell offsets applied during drawing are
    // included; LocateControls reads Drawn afterwards.
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int position,
                    const QTextFormat& format) override
    {
        if (format.objectType() == kControlObject) {
            Drawn[position] = painter->transform().mapRect(rect);
            return;
        }
        if (format.objectType() == kRVOverlaidPictureObject) {
            DrawOverlaidPicture(*painter, rect, format.property(kOverlaidPictureProperty).value<TSharedPicture>());
            return;
        }
        // Anything else is a box: a 1-pixel outline in the format's foreground, which AddBox set
        // to the palette's Mid colour. Moving each edge inward by half a pixel puts the line on
        // pixel centres inside rect.
        painter->save();
        painter->setPen(QPen(format.foreground().color(), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }

    // Keyed by object position; an entry stays until the map is cleared, so later paints overwrite
    // earlier ones. LocateControls clears it before it draws.
    std::map<int, QRectF> Drawn;

private:
    // The painter's clip keeps the drawing to what shows, however large the
    // picture.
    static void DrawOverlaidPicture(QPainter& painter, const QRectF& rect, const TSharedPicture& picture)
    {
        // With no picture or a null image the object keeps its room but stays blank.
        if (!picture || picture->Image.isNull())
            return;
        const QImage& image = picture->Image;
        painter.save();
        painter.translate(rect.topLeft());
        // Maps image pixels onto rect; for example, a 200x100 image drawn in a 100x50 rect gets a
        // scale of 0.5 on both axes. A non-null image has a non-zero width and height, so neither
        // division is by zero. The overlay then draws in image coordinates.
        painter.scale(rect.width() / image.width(), rect.height() / image.height());
        painter.drawImage(QPointF(0, 0), image);
        // Marks stay on the picture, as they would on a copy of it.
        painter.setClipRect(image.rect(), Qt::IntersectClip);
        picture->Overlay(painter, image);
        painter.restore();
    }
};

namespace {

// One handler serves all three object types, so looking it up by the control type finds it. The
// result is null when no handler is registered or when another class handles that type.
TRVTextObjectHandler* HandlerOf(const QTextDocument& target)
{
    return dynamic_cast<TRVTextObjectHandler*>(target.documentLayout()->handlerForObject(kControlObject));
}

// Reuses a handler already present, so rebuilding the same document does not register a second
// one. The handler's parent is the document, which therefore owns it.
TRVTextObjectHandler& EnsureHandler(QTextDocument& target)
{
    if (TRVTextObjectHandler* existing = HandlerOf(target))
        return *existing;
    auto* handler = new TRVTextObjectHandler(&target);
    target.documentLayout()->registerHandler(kRVBoxObject, handler);
    target.documentLayout()->registerHandler(kControlObject, handler);
    target.documentLayout()->registerHandler(kRVOverlaidPictureObject, handler);
    return *handler;
}

// Used where a colour must always be drawn: an invalid colour from ColorToQColor gives way to the
// fallback.
QColor ColorOr(TColor color, const QPalette& palette, const QColor& fallback)
{
    const QColor result = ColorToQColor(color, palette);
    return result.isValid() ? result : fallback;
}

// Left, and any value not listed, become AlignLeft.
Qt::Alignment ToQtAlignment(TRVAlignment alignment)
{
    switch (alignment) {
    case TRVAlignment::rvaRight: return Qt::AlignRight;
    case TRVAlignment::rvaCenter: return Qt::AlignHCenter;
    case TRVAlignment::rvaJustify: return Qt::AlignJustify;
    case TRVAlignment::rvaLeft: break;
    }
    return Qt::AlignLeft;
}

// Both middle alignments centre the object on the line; baseline and any value not listed keep
// normal alignment.
QTextCharFormat::VerticalAlignment ToQtVAlign(TRVVAlign vAlign)
{
    switch (vAlign) {
    case TRVVAlign::rvvaMiddle:
    case TRVVAlign::rvvaAbsMiddle: return QTextCharFormat::AlignMiddle;
    case TRVVAlign::rvvaAbsTop: return QTextCharFormat::AlignTop;
    case TRVVAlign::rvvaAbsBottom: return QTextCharFormat::AlignBottom;
    case TRVVAlign::rvvaBaseline: break;
    }
    return QTextCharFormat::AlignNormal;
}

// Top and default both become AlignTop. CellFormat stores an alignment only when it is not top.
QTextCharFormat::VerticalAlignment ToQtVAlign(TRVCellVAlign vAlign)
{
    switch (vAlign) {
    case TRVCellVAlign::rvcMiddle: return QTextCharFormat::AlignMiddle;
    case TRVCellVAlign::rvcBottom: return QTextCharFormat::AlignBottom;
    case TRVCellVAlign::rvcTop:
    case TRVCellVAlign::rvcDefault: break;
    }
    return QTextCharFormat::AlignTop;
}

// Only raised and lowered matter: plain colour and any value not listed are drawn solid.
QTextFrameFormat::BorderStyle ToQtBorderStyle(TRVTableBorderStyle style)
{
    switch (style) {
    case TRVTableBorderStyle::rvtbRaised:
    case TRVTableBorderStyle::rvtbRaisedColor: return QTextFrameFormat::BorderStyle_Outset;
    case TRVTableBorderStyle::rvtbLowered:
    case TRVTableBorderStyle::rvtbLoweredColor: return QTextFrameFormat::BorderStyle_Inset;
    case TRVTableBorderStyle::rvtbColor: break;
    }
    return QTextFrameFormat::BorderStyle_Solid;
}

// Positive values are pixels, capped at kMaxExtent. Negative values are percentages: -50 gives
// 50%, -250 gives 100%. The value is negated in 64 bits so that the lowest int does not overflow.
// Zero gives a variable length that Qt sizes to the content.
QTextLength BestWidthLength(int bestWidth)
{
    if (bestWidth > 0)
        return QTextLength(QTextLength::FixedLength, std::min(bestWidth, kMaxExtent));
    if (bestWidth < 0)
        return QTextLength(QTextLength::PercentageLength, std::min(-qint64(bestWidth), qint64(100)));
    return QTextLength();
}

// Each side is clamped to 0..kMaxExtent, so a negative width becomes 0 and the size counts as
// empty.
QSize ClampedSize(QSize size)
{
    return { std::clamp(size.width(), 0, kMaxExtent), std::clamp(size.height(), 0, kMaxExtent) };
}

// The size a control asks for: the one its owner gave it, else its hint.
QSize ControlSize(const QWidget& control)
{
    // Qt sets WA_Resized once the widget has been resized explicitly; before that the size hint is
    // the better guess.
    return ClampedSize(control.testAttribute(Qt::WA_Resized) ? control.size() : control.sizeHint());
}

// Cells is open to writers: a table whose grid lacks cells is not shown.
bool HasAllCells(const TRVTable& table)
{
    // Multiplying in size_t keeps large row and column counts from overflowing int. Extra cells
    // beyond the grid are accepted.
    return table.Cells.size() >= size_t(table.RowCount()) * size_t(table.ColCount());
}

// These items are not inline content: AddDocument turns each one into a frame of its own instead
// of adding it to a paragraph.
bool IsFrameItem(const TRVItem& item)
{
    return item.Type == TRVItemType::Table || item.Type == TRVItemType::Break;
}

// Builds one document: it caches formats per style number and carries list numbering and the
// current marker from one item to the next. The style, target and options are held by reference
// and must outlive it.
class TBuilder
{
public:
    // FTextColor is the fallback for text foreground and for cell and table border colours.
    TBuilder(const TRVStyle& style, QTextDocument& target, const TRVTextDocumentOptions& options)
        : FStyle(style)
        , FTarget(target)
        , FOptions(options)
        , FTextColor(options.Palette.color(QPalette::Text))
    {
    }

    // The target is cleared with undo off, so building leaves no undo steps, and with a zero
    // margin, so item positions start at the frame's edge. Only top-level items get ranges; cells
    // are built without them. The control slots gathered along the way are moved into the map.
    TRVTextDocumentMap Build(const TRVDocument& document)
    {
        FTarget.clear();
        FTarget.setUndoRedoEnabled(false);
        FTarget.setDocumentMargin(0);
        // Text style 0 sets the default font; this also fills the first entry of the format cache.
        FTarget.setDefaultFont(CharFormat(0).font());
        // The document is laid out once, when the edit block ends: the width
        // and the handler that sizes the objects are in place before.
        if (FOptions.TextWidth > 0 && FTarget.textWidth() != FOptions.TextWidth)
            FTarget.setTextWidth(FOptions.TextWidth);
        EnsureHandler(FTarget);

        TRVTextDocumentMap map;
        QTextCursor cursor(&FTarget);
        cursor.beginEditBlock();
        AddDocument(document, cursor, 0, &map.Items);
        // Before the edit block ends, when the document is laid out.
        if (FOptions.KeepShapedText)
            for (QTextBlock block = FTarget.begin(); block.isValid(); block = block.next())
                block.layout()->setCacheEnabled(true);
        cursor.endEditBlock();
        map.Controls = std::move(FControls);
        return map;
    }

private:
    // A number out of range falls back to the first text style, or to a default TFontInfo when the
    // style has none.
    const TFontInfo& TextStyle(int styleNo) const
    {
        static const TFontInfo fallback;
        if (styleNo >= 0 && styleNo < int(FStyle.TextStyles.size()))
            return FStyle.TextStyles[size_t(styleNo)];
        return FStyle.TextStyles.empty() ? fallback : FStyle.TextStyles.front();
    }

    // Same fallback as TextStyle, for paragraph styles.
    const TParaInfo& ParaStyle(int paraNo) const
    {
        static const TParaInfo fallback;
        if (paraNo >= 0 && paraNo < int(FStyle.ParaStyles.size()))
            return FStyle.ParaStyles[size_t(paraNo)];
        return FStyle.ParaStyles.empty() ? fallback : FStyle.ParaStyles.front();
    }

    // kRVParagraphDefaultStyle takes the DefStyleNo of the paragraph style; anything out of range
    // then becomes 0. For example, with three text styles, 5 resolves to 0.
    int ResolveStyleNo(int styleNo, int paraNo) const
    {
        if (styleNo == kRVParagraphDefaultStyle)
            styleNo = ParaStyle(paraNo).DefStyleNo;
        return styleNo >= 0 && styleNo < int(FStyle.TextStyles.size()) ? styleNo : 0;
    }

    // Builds each format on first use. The number is resolved again with paragraph 0, which makes
    // it a valid index. The returned reference points into the cache and stays valid only until a
    // call with a larger number resizes it.
    const QTextCharFormat& CharFormat(int styleNo)
    {
        styleNo = ResolveStyleNo(styleNo, 0);
        if (FCharFormats.size() <= size_t(styleNo))
            FCharFormats.resize(size_t(styleNo) + 1);
        std::optional<QTextCharFormat>& cached = FCharFormats[size_t(styleNo)];
        if (!cached)
            cached = MakeCharFormat(TextStyle(styleNo));
        return *cached;
    }

    // The flags in StyleEx are matched by name. Character scale becomes font stretch only when it
    // is positive and not 100. Spacing is absolute pixels clamped to ±100, and the vertical shift
    // is clamped to ±1000. A Jump style marks the format as a link, but the href depends on the
    // item and is set in ItemCharFormat.
    QTextCharFormat MakeCharFormat(const TFontInfo& style) const
    {
        QTextCharFormat format;
        const QString family = MapFontFamily(style.FontName);
        format.setFontFamilies(QStringList { family });
        format.setFontPointSize(style.Size > 0 ? std::min(style.Size, kMaxFontSize) : 10);
        format.setFontWeight(style.Bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(style.Italic);
        format.setFontUnderline(style.Underline);
        format.setFontStrikeOut(style.StrikeOut);
        if (style.StyleEx.contains(QLatin1String("rvfsOverline")))
            format.setFontOverline(true);
        if (style.StyleEx.contains(QLatin1String("rvfsAllCaps")))
            format.setFontCapitalization(QFont::AllUppercase);
        if (style.CharScale != 100 && style.CharScale > 0)
            format.setFontStretch(std::clamp(style.CharScale, 1, 4000));
        if (style.CharSpacing != 0) {
            format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            format.setFontLetterSpacing(std::clamp(style.CharSpacing, -100, 100));
        }
        format.setForeground(ColorOr(style.Color, FOptions.Palette, FTextColor));
        const QColor back = ColorToQColor(style.BackColor, FOptions.Palette);
        if (back.isValid())
            format.setBackground(back);
        if (style.VShift != 0)
            format.setBaselineOffset(std::clamp(style.VShift, -1000, 1000));
        if (style.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else if (style.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (style.Jump) {
            format.setAnchor(true);
            format.setProperty(kLinkProperty, true);
        }
        return format;
    }

    // Starts from a copy of the cached style format. The item's own shift adds to the style's: a
    // style offset of 10 with an item VShift of -3 gives 7.
    QTextCharFormat ItemCharFormat(const TRVItem& item, int paraNo)
    {
        QTextCharFormat format = CharFormat(ResolveStyleNo(item.StyleNo, paraNo));
        if (format.boolProperty(kLinkProperty))
            format.setAnchorHref(item.Tag);
        if (item.VShift != 0)
            format.setBaselineOffset(format.baselineOffset() + std::clamp(item.VShift, -1000, 1000));
        return format;
    }

    // Out-of-range paragraph numbers use the entry for style 0, as ParaStyle would.
    const QTextBlockFormat& BlockFormat(int paraNo)
    {
        if (paraNo < 0 || paraNo >= int(FStyle.ParaStyles.size()))
            paraNo = 0;
        if (FBlockFormats.size() <= size_t(paraNo))
            FBlockFormats.resize(size_t(paraNo) + 1);
        std::optional<QTextBlockFormat>& cached = FBlockFormats[size_t(paraNo)];
        if (!cached)
            cached = MakeBlockFormat(ParaStyle(paraNo));
        return *cached;
    }

    // Margins are clamped to 0..kMaxExtent; the first-line indent alone may be negative, giving a
    // hanging line. A percentage of 100 or 0 keeps Qt's normal line height, while 150 gives 150%
    // proportional height. The other spacing types pass their pixel value to the matching Qt
    // height type.
    QTextBlockFormat MakeBlockFormat(const TParaInfo& para) const
    {
        QTextBlockFormat format;
        format.setAlignment(ToQtAlignment(para.Alignment));
        format.setLeftMargin(std::clamp(para.LeftIndent, 0, kMaxExtent));
        format.setRightMargin(std::clamp(para.RightIndent, 0, kMaxExtent));
        format.setTextIndent(std::clamp(para.FirstIndent, -kMaxExtent, kMaxExtent));
        format.setTopMargin(std::clamp(para.SpaceBefore, 0, kMaxExtent));
        format.setBottomMargin(std::clamp(para.SpaceAfter, 0, kMaxExtent));
        const int spacing = std::clamp(para.LineSpacing, 0, kMaxExtent);
        switch (para.LineSpacingType) {
        case TRVLineSpacingType::rvlsPercent:
            if (spacing != 100 && spacing > 0)
                format.setLineHeight(spacing, QTextBlockFormat::ProportionalHeight);
            break;
        case TRVLineSpacingType::rvlsSpaceBetween:
            format.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
            break;
        case TRVLineSpacingType::rvlsLineHeightAtLeast:
            format.setLineHeight(spacing, QTextBlockFormat::MinimumHeight);
            break;
        case TRVLineSpacingType::rvlsLineHeightExact:
            format.setLineHeight(spacing, QTextBlockFormat::FixedHeight);
            break;
        }
        const QColor back = ColorToQColor(para.BackgroundColor, FOptions.Palette);
        if (back.isValid())
            format.setBackground(back);
        // Options are matched by name, as StyleEx is in MakeCharFormat.
        if (para.Options.contains(QLatin1String("rvpaoNoWrap")))
            format.setNonBreakableLines(true);
        if (para.BiDiMode == TRVBiDiMode::rvbdRightToLeft)
            format.setLayoutDirection(Qt::RightToLeft);
        else if (para.BiDiMode == TRVBiDiMode::rvbdLeftToRight)
            format.setLayoutDirection(Qt::LeftToRight);
        return format;
    }

    // The text style that sizes a paragraph: that of its first text item.
    int ParagraphStyleNo(const TRVDocument& document, size_t start) const
    {
        // The scan stops at the next paragraph start or frame item, but the start item itself is
        // always examined even though it starts the paragraph. A list marker is skipped, so the
        // text after it sets the size.
        for (size_t i = start; i < document.Items.size(); ++i) {
            const TRVItem& item = document.Items[i];
            if (i > start && (item.StartsParagraph || IsFrameItem(item)))
                break;
            if (item.Type == TRVItemType::Text || item.Type == TRVItemType::Tab)
                return ResolveStyleNo(item.StyleNo, document.Items[start].ParaNo);
        }
        // With no text or tab in the paragraph, the paragraph style's default text style applies.
        // It is resolved through paragraph 0, so kRVParagraphDefaultStyle there means paragraph
        // 0's default.
        return ResolveStyleNo(ParaStyle(document.Items[start].ParaNo).DefStyleNo, 0);
    }

    // ranges, when given, gets exactly one entry per item in item order, so an item's index is
    // also its index in the map. paraNo and markerStyleNo carry over from the item that opened the
    // paragraph to the inline items that follow it.
    void AddDocument(const TRVDocument& document, QTextCursor& cursor, int depth, std::vector<TRVItemRange>* ranges)
    {
        // The block the cursor stands in is still empty and can take the
        // first paragraph.
        bool fresh = true;
        bool afterFrame = false;
        int paraNo = 0;
        int markerStyleNo = 0;
        if (ranges)
            ranges->reserve(document.Items.size());
        for (size_t i = 0; i < document.Items.size(); ++i) {
            const TRVItem& item = document.Items[i];
            TRVItemRange range;
            if (IsFrameItem(item)) {
                paraNo = item.ParaNo;
                // A frame item that cannot be built leaves nothing in the document and records an
                // empty range at the cursor.
                range.Frame = item.Type == TRVItemType::Table ? AddTable(item, cursor, depth) : AddBreak(item, cursor);
                if (range.Frame) {
                    // One position before the frame's first position and one after its last, so
                    // the range spans the frame's boundary characters as well.
                    range.First = range.Frame->firstPosition() - 1;
                    range.Last = range.Frame->lastPosition() + 1;
                    fresh = false;
                    // The cursor now stands in the empty spacer block that LeaveFrame prepared, so
                    // the next inline item has to open a new block after it.
                    afterFrame = true;
                } else {
                    range.First = range.Last = cursor.position();
                }
                if (ranges)
                    ranges->push_back(range);
                continue;
            }
            // A list marker always opens a paragraph, even without StartsParagraph, because
            // StartListParagraph has to shape the block before the marker is added.
            if (i == 0 || item.StartsParagraph || afterFrame || item.Type == TRVItemType::ListMarker) {
                paraNo = item.ParaNo;
                markerStyleNo = ParagraphStyleNo(document, i);
                QTextBlockFormat blockFormat = BlockFormat(paraNo);
                if (item.PageBreakBefore)
                    blockFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                if (item.Type == TRVItemType::ListMarker)
                    StartListParagraph(item, markerStyleNo, blockFormat);
                const QTextCharFormat& charFormat = CharFormat(markerStyleNo);
                // Reusing the empty block avoids a blank first line at the top of the document or
                // of a cell; every later paragraph is inserted as a new block.
                if (fresh) {
                    cursor.setBlockFormat(blockFormat);
                    SizeFreshBlock(cursor, charFormat);
                } else {
                    cursor.insertBlock(blockFormat, charFormat);
                }
                fresh = false;
                afterFrame = false;
            } else if (item.LineBreakBefore) {
                // Inside a paragraph, a line break becomes a line separator in the item's own
                // format, so it stays in the same block.
                cursor.insertText(QString(QChar::LineSeparator), ItemCharFormat(item, paraNo));
            }
            range.First = cursor.position();
            AddInline(item, paraNo, markerStyleNo, cursor);
            range.Last = cursor.position();
            if (ranges)
                ranges->push_back(range);
        }
        // A document with no items, or whose only frame items failed, still sizes its empty block
        // with text style 0.
        if (fresh)
            SizeFreshBlock(cursor, CharFormat(0));
    }

    // The first block of a table cell carries the cell's format as its
    // character format: only the font that sizes an empty line goes there.
    static void SizeFreshBlock(QTextCursor& cursor, const QTextCharFormat& format)
    {
        // Copies only the font properties, so the cell format already on the block keeps
        // everything else.
        QTextCharFormat font;
        font.setFont(format.font(), QTextCharFormat::FontPropertiesAll);
        cursor.mergeBlockCharFormat(font);
    }

    // The marker stands at the level's marker indent; a tab takes the text
    // to the level's left indent, where the following lines start too.
    void StartListParagraph(const TRVItem& item, int styleNo, QTextBlockFormat& blockFormat)
    {
        // Each marker advances the list's counters, and the text and picture are kept in
        // FMarkerText and FMarkerPicture for the ListMarker item that AddInline adds right after
        // this call.
        const TRVListLevel level = ListLevel(item.ListNo, item.ListLevel);
        FMarkerText = ListMarkerText(ListInfo(item.ListNo), item.ListLevel,
                                     FNumbering.Next(FStyle, item.ListNo, item.ListLevel, item.StartFrom,
                                                     item.UseStartFrom));
        FMarkerPicture = level.ListType == TRVListType::rvlstImageList ? level.Picture : QImage();
        const int left = std::clamp(level.LeftIndent, 0, kMaxExtent);
        const int marker = std::clamp(level.MarkerIndent, 0, kMaxExtent);
        const QFontMetricsF metrics(CharFormat(styleNo).font());
        // The marker needs its text, or its picture, plus one space. For example, with left 24 and
        // marker 6 the margin is 24 and the indent -18. The tab is then at 18 unless the marker
        // and its space are wider, in which case the tab moves out to their width.
        const qreal markerWidth = FMarkerPicture.isNull()
            ? metrics.horizontalAdvance(FMarkerText + u' ')
            : std::min(FMarkerPicture.width(), kMaxExtent) + metrics.horizontalAdvance(u' ');
        blockFormat.setLeftMargin(left);
        blockFormat.setTextIndent(marker - left);
        blockFormat.setTabPositions(
            { QTextOption::Tab(std::max<qreal>(left - marker, markerWidth), QTextOption::LeftTab) });
    }

    // A list number out of range gives a default TRVListInfo rather than failing.
    const TRVListInfo& ListInfo(int listNo) const
    {
        static const TRVListInfo fallback;
        if (listNo >= 0 && listNo < int(FStyle.ListStyles.size()))
            return FStyle.ListStyles[size_t(listNo)];
        return fallback;
    }

    // The level is clamped into the list's levels; a list with no levels gives a default level.
    TRVListLevel ListLevel(int listNo, int level) const
    {
        const TRVListInfo& list = ListInfo(listNo);
        if (list.Levels.empty())
            return {};
        return list.Levels[size_t(std::clamp(level, 0, int(list.Levels.size()) - 1))];
    }

    // Frame items never reach here: AddDocument handles them before calling.
    void AddInline(const TRVItem& item, int paraNo, int markerStyleNo, QTextCursor& cursor)
    {
        switch (item.Type) {
        case TRVItemType::Text: {
            // Text in a hidden style adds nothing, although its item still gets an empty range.
            if (TextStyle(ResolveStyleNo(item.StyleNo, paraNo)).Options.contains(QLatin1String("rvteoHidden")))
                return;
            QString text = item.Text;
            if (text.contains(u'\r') || text.contains(u'\n')) {
                // "\r\n" is replaced first so that the pair becomes one separator rather than two.
                text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
                text.replace(u'\r', QChar::LineSeparator);
                text.replace(u'\n', QChar::LineSeparator);
            }
            cursor.insertText(text, ItemCharFormat(item, paraNo));
            return;
        }
        case TRVItemType::Tab:
            cursor.insertText(QStringLiteral("\t"), ItemCharFormat(item, paraNo));
            return;
        case TRVItemType::ListMarker:
            // A text marker is its text followed by a tab in the paragraph's sizing style; a
            // picture marker is the image at its own size, clamped, followed by the same tab.
            if (FMarkerPicture.isNull()) {
                cursor.insertText(FMarkerText + u'\t', CharFormat(markerStyleNo));
                return;
            }
            AddImage(FMarkerPicture, ClampedSize(FMarkerPicture.size()), item, false, cursor);
            cursor.insertText(QStringLiteral("\t"), CharFormat(markerStyleNo));
            return;
        case TRVItemType::Picture:
        case TRVItemType::HotPicture:
            AddPicture(item, cursor);
            return;
        case TRVItemType::HotSpot:
        case TRVItemType::Bullet:
            AddBox(item, item.Picture.Size.isEmpty() ? kImageListPictureSize : item.Picture.Size,
                   item.Type == TRVItemType::HotSpot, cursor);
            return;
        case TRVItemType::Control:
            AddControl(item, cursor);
            return;
        case TRVItemType::Break:
        case TRVItemType::Table: return;
        }
    }

    // Sets the same link properties as a Jump text style, so LinkAtPoint finds linked objects as
    // it finds linked text.
    void SetLink(QTextFormat& format, const TRVItem& item) const
    {
        format.setProperty(QTextFormat::IsAnchor, true);
        format.setProperty(QTextFormat::AnchorHref, item.Tag);
        format.setProperty(kLinkProperty, true);
    }

    // The picture's stated size wins over the image's own size. A placeholder, a null image or an
    // empty size becomes an outlined box that keeps the link.
    void AddPicture(const TRVItem& item, QTextCursor& cursor)
    {
        const TRVPicture& picture = item.Picture;
        const QSize size = ClampedSize(picture.Size.isEmpty() ? picture.Image.size() : picture.Size);
        const bool link = item.Type == TRVItemType::HotPicture;
        if (picture.Placeholder || picture.Image.isNull() || size.isEmpty()) {
            AddBox(item, size.isEmpty() ? kImageListPictureSize : size, link, cursor);
            return;
        }
        if (picture.Overlay) {
            AddOverlaidPicture(item, size, link, cursor);
            return;
        }
        AddImage(picture.Image, size, item, link, cursor);
    }

    // The picture is copied into a shared pointer held by the format, and the handler draws it
    // together with its overlay.
    void AddOverlaidPicture(const TRVItem& item, QSize size, bool link, QTextCursor& cursor)
    {
        QTextCharFormat format;
        format.setObjectType(kRVOverlaidPictureObject);
        format.setProperty(kRVObjectSizeProperty, QSizeF(size));
        format.setProperty(
            kOverlaidPictureProperty, QVariant::fromValue(std::make_shared<const TRVPicture>(item.Picture)));
        format.setVerticalAlignment(ToQtVAlign(item.VAlign));
        if (link)
            SetLink(format, item);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }

    // Each image is registered as a document resource under a new name, "rvpicture:" plus a
    // counter that starts again at 1 with each builder.
    void AddImage(const QImage& image, QSize size, const TRVItem& item, bool link, QTextCursor& cursor)
    {
        const QString name = QStringLiteral("rvpicture:%1").arg(++FImageCount);
        FTarget.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(size.width());
        format.setHeight(size.height());
        format.setVerticalAlignment(ToQtVAlign(item.VAlign));
        if (link)
            SetLink(format, item);
        cursor.insertImage(format);
    }

    // The box takes the palette's Mid colour as foreground, which drawObject uses for the outline.
    void AddBox(const TRVItem& item, QSize size, bool link, QTextCursor& cursor)
    {
        QTextCharFormat format;
        format.setObjectType(kRVBoxObject);
        format.setProperty(kRVObjectSizeProperty, QSizeF(ClampedSize(size)));
        format.setForeground(FOptions.Palette.color(QPalette::Mid));
        format.setVerticalAlignment(ToQtVAlign(item.VAlign));
        if (link)
            SetLink(format, item);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }

    // Without ReserveControls the widget is embedded as a snapshot image at its requested size.
    // Otherwise its room is an object character. The slot records the cursor position before the
    // insert, which is the character's own position and the key that drawObject uses.
    void AddControl(const TRVItem& item, QTextCursor& cursor)
    {
        if (!item.Control)
            return;
        const QSize size = ControlSize(*item.Control);
        if (!FOptions.ReserveControls) {
            AddImage(item.Control->grab().toImage(), size, item, false, cursor);
            return;
        }
        QTextCharFormat format;
        format.setObjectType(kControlObject);
        format.setProperty(kRVObjectSizeProperty, QSizeF(size));
        format.setVerticalAlignment(ToQtVAlign(item.VAlign));
        FControls.push_back({ item.Control, cursor.position(), size });
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }

    // A frame leaves the cursor in the block after it, which stays empty and
    // takes no room, so that the frame's bottom is that block's top.
    void LeaveFrame(QTextFrame* frame, QTextCursor& cursor)
    {
        cursor.setPosition(frame->lastPosition() + 1);
        QTextBlockFormat spacer;
        spacer.setLineHeight(0, QTextBlockFormat::FixedHeight);
        cursor.setBlockFormat(spacer);
        QTextCharFormat tiny;
        tiny.setProperty(QTextFormat::FontPixelSize, 1);
        cursor.setBlockCharFormat(tiny);
    }

    // The line is a full-width frame filled with the colour, whose single block has a fixed height
    // equal to the width clamped to 1..100. kBreakGap above and below keeps it off the text.
    // Without a usable colour it takes the foreground of text style 0.
    QTextFrame* AddBreak(const TRVItem& item, QTextCursor& cursor)
    {
        const int width = std::clamp(item.BreakWidth, 1, 100);
        QColor color = ColorToQColor(item.BreakColor, FOptions.Palette);
        if (!color.isValid())
            color = CharFormat(0).foreground().color();
        QTextFrameFormat format;
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setBorder(0);
        format.setPadding(0);
        format.setMargin(0);
        format.setTopMargin(kBreakGap);
        format.setBottomMargin(kBreakGap);
        format.setBackground(color);
        QTextFrame* frame = cursor.insertFrame(format);
        QTextCursor inner = frame->firstCursorPosition();
        QTextBlockFormat line;
        line.setLineHeight(width, QTextBlockFormat::FixedHeight);
        inner.setBlockFormat(line);
        QTextCharFormat tiny;
        tiny.setProperty(QTextFormat::FontPixelSize, 1);
        inner.setBlockCharFormat(tiny);
        LeaveFrame(frame, cursor);
        return frame;
    }

    // Qt has a single cell spacing, so the larger of the two values is used. For example,
    // BorderHSpacing 10, BorderVSpacing 4 and spacing 2 give horizontal 8 and vertical 2. The
    // padding is then 2, the left and right margins 6 and the top and bottom margins 0. Justify
    // alignment becomes left, since a table cannot be justified.
    QTextTableFormat TableFormat(const TRVTable& table, int paraNo) const
    {
        QTextTableFormat format;
        format.setBorder(0);
        const int spacing = std::clamp(std::max(table.CellHSpacing, table.CellVSpacing), 0, 100);
        format.setCellSpacing(spacing);
        format.setCellPadding(std::clamp(table.CellPadding, 0, 100));
        // Qt's cell spacing also separates the outer cells from the border,
        // and its padding is one for all sides: what one side needs more
        // goes outside the border.
        const int horizontal = std::clamp(table.BorderHSpacing - spacing, 0, 100);
        const int vertical = std::clamp(table.BorderVSpacing - spacing, 0, 100);
        const int padding = std::min(horizontal, vertical);
        format.setPadding(padding);
        format.setLeftMargin(horizontal - padding);
        format.setRightMargin(horizontal - padding);
        format.setTopMargin(vertical - padding);
        format.setBottomMargin(vertical - padding);
        const QColor back = ColorToQColor(table.Color, FOptions.Palette);
        if (back.isValid())
            format.setBackground(back);
        format.setWidth(BestWidthLength(table.BestWidth));
        const Qt::Alignment alignment = ToQtAlignment(ParaStyle(paraNo).Alignment);
        format.setAlignment(alignment == Qt::AlignJustify ? Qt::AlignLeft : alignment);
        std::vector<QTextLength> columns = ColumnWidthConstraints(table);
        if (FOptions.FitTablesToWidth && FOptions.TextWidth > 0)
            FitToWidth(format, columns, FOptions.TextWidth);
        format.setColumnWidthConstraints(QList<QTextLength>(columns.begin(), columns.end()));
        // The heading row count is clamped to 0..RowCount.
        format.setHeaderRowCount(std::clamp(table.HeadingRowCount, 0, table.RowCount()));
        return format;
    }

    // A table, or columns, wider in pixels than the width become shares of
    // it, in the proportions they had.
    static void FitToWidth(QTextTableFormat& format, std::vector<QTextLength>& columns, qreal width)
    {
        if (format.width().type() == QTextLength::FixedLength && format.width().rawValue() > width)
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        qreal pixels = 0;
        qreal percent = 0;
        for (const QTextLength& column : columns) {
            if (column.type() == QTextLength::FixedLength)
                pixels += column.rawValue();
            else if (column.type() == QTextLength::PercentageLength)
                percent += column.rawValue();
        }
        const qreal share = std::max<qreal>(0, 100 - percent);
        if (pixels <= width * share / 100)
            return;
        for (QTextLength& column : columns)
            if (column.type() == QTextLength::FixedLength)
                column = QTextLength(QTextLength::PercentageLength, column.rawValue() / pixels * share);
    }

    // Borders are set only when the table's cell border width is positive; each side is either
    // that width or 0. The border colour is the cell's own, or else the table's, or else the text
    // colour.
    QTextTableCellFormat CellFormat(const TRVTable& table, int row, const TRVTableCell& cell) const
    {
        QTextTableCellFormat format;
        const QColor back = ColorToQColor(cell.Color, FOptions.Palette);
        if (back.isValid())
            format.setBackground(back);
        // Qt reads a cell's format again and again while it lays the table
        // out, so it holds only what differs from the defaults: a cell
        // without border properties has the table's border, which is none.
        const qreal width = std::clamp(table.CellBorderWidth, 0, 100);
        if (width > 0) {
            format.setLeftBorder(cell.VisibleBorders.Left ? width : 0);
            format.setTopBorder(cell.VisibleBorders.Top ? width : 0);
            format.setRightBorder(cell.VisibleBorders.Right ? width : 0);
            format.setBottomBorder(cell.VisibleBorders.Bottom ? width : 0);
            const TColor borderColor = cell.BorderColor != clNone ? cell.BorderColor : table.CellBorderColor;
            format.setBorderBrush(ColorOr(borderColor, FOptions.Palette, FTextColor));
            format.setBorderStyle(ToQtBorderStyle(table.CellBorderStyle));
        }
        TRVCellVAlign vAlign = cell.VAlign;
        // A cell with default alignment takes the alignment of its row, when the row has one
        // listed.
        if (vAlign == TRVCellVAlign::rvcDefault && size_t(row) < table.RowVAlign.size())
            vAlign = table.RowVAlign[size_t(row)];
        if (ToQtVAlign(vAlign) != QTextCharFormat::AlignTop)
            format.setVerticalAlignment(ToQtVAlign(vAlign));
        return format;
    }

    // Qt draws a table's border around every cell as well, so a table with a
    // border of its own goes into a one-cell table whose cell border is it.
    QTextTable* AddBorder(const TRVTable& table, QTextTableFormat& format, QTextCursor& cursor)
    {
        QTextTableFormat frameFormat;
        frameFormat.setBorder(0);
        frameFormat.setBorderCollapse(true);
        frameFormat.setCellSpacing(0);
        // Collapsed borders reach into the cell: the padding keeps the table
        // off them, the background fills it.
        frameFormat.setCellPadding(std::clamp(table.BorderWidth, 0, 100));
        frameFormat.setBackground(format.background());
        frameFormat.setPadding(0);
        frameFormat.setMargin(0);
        frameFormat.setWidth(format.width());
        frameFormat.setAlignment(format.alignment());
        if (format.width().type() != QTextLength::VariableLength)
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QTextTable* frame = cursor.insertTable(1, 1, frameFormat);
        QTextTableCellFormat border;
        border.setBorder(std::clamp(table.BorderWidth, 0, 100));
        border.setBorderBrush(ColorOr(table.BorderColor, FOptions.Palette, FTextColor));
        border.setBorderStyle(ToQtBorderStyle(table.BorderStyle));
        frame->cellAt(0, 0).setFormat(border);
        return frame;
    }

    // Returns null, and adds nothing, when there is no table, when tables are nested
    // kMaxTableDepth deep, or when the grid is empty or short of cells.
    QTextFrame* AddTable(const TRVItem& item, QTextCursor& cursor, int depth)
    {
        if (!item.Table || depth >= kMaxTableDepth)
            return nullptr;
        const TRVTable& table = *item.Table;
        if (table.RowCount() == 0 || table.ColCount() == 0 || !HasAllCells(table))
            return nullptr;
        QTextTableFormat format = TableFormat(table, item.ParaNo);
        QTextTable* frame = table.BorderWidth > 0 ? AddBorder(table, format, cursor) : nullptr;
        QTextCursor frameCursor = frame ? frame->cellAt(0, 0).firstCursorPosition() : QTextCursor();
        QTextTable* qtable = (frame ? frameCursor : cursor).insertTable(table.RowCount(), table.ColCount(), format);
        // All merges are made before any content is added. A span is clamped to the rows and
        // columns left, so RowSpan 5 at row 3 of a 4-row table merges one row.
        for (int row = 0; row < table.RowCount(); ++row)
            for (int col = 0; col < table.ColCount(); ++col) {
                const TRVTableCell& cell = table.Cell(row, col);
                if (!cell.Covered && (cell.RowSpan > 1 || cell.ColSpan > 1))
                    qtable->mergeCells(row, col, std::clamp(cell.RowSpan, 1, table.RowCount() - row),
                                       std::clamp(cell.ColSpan, 1, table.ColCount() - col));
            }
        for (int row = 0; row < table.RowCount(); ++row)
            for (int col = 0; col < table.ColCount(); ++col) {
                const TRVTableCell& cell = table.Cell(row, col);
                QTextTableCell qcell = qtable->cellAt(row, col);
                // Covered cells, and grid places that a merge folded into another cell, get
                // neither a format nor content.
                if (cell.Covered || qcell.row() != row || qcell.column() != col)
                    continue;
                qcell.setFormat(CellFormat(table, row, cell));
                QTextCursor cellCursor = qcell.firstCursorPosition();
                AddDocument(cell.Document, cellCursor, depth + 1, nullptr);
                // For example, BestHeight 40 with padding 4 and cell border 1 gives a minimum
                // first-line height of 40 - 8 - 2 = 30. A negative result is clamped to 0.
                if (cell.BestHeight > 0) {
                    // Qt has no row height: the first line stands in for it.
                    const int inner = cell.BestHeight - 2 * std::clamp(table.CellPadding, 0, 100)
                        - 2 * std::clamp(table.CellBorderWidth, 0, 100);
                    QTextBlockFormat least;
                    least.setLineHeight(std::clamp(inner, 0, kMaxExtent), QTextBlockFormat::MinimumHeight);
                    qtable->cellAt(row, col).firstCursorPosition().mergeBlockFormat(least);
                }
            }
        // The page break goes on the outermost table, so the border frame moves together with the
        // table.
        if (item.PageBreakBefore) {
            QTextTable* outer = frame ? frame : qtable;
            QTextTableFormat outerFormat = outer->format();
            outerFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            outer->setFormat(outerFormat);
        }
        if (!frame) {
            LeaveFrame(qtable, cursor);
            return qtable;
        }
        // The inner table is left inside the border cell first, then the border table in the
        // enclosing document, so each gets its own spacer block.
        LeaveFrame(qtable, frameCursor);
        LeaveFrame(frame, cursor);
        return frame;
    }

    // FControls is filled by AddControl and moved out by Build. FNumbering lives for one build.
    // FMarkerText and FMarkerPicture pass a marker from StartListParagraph to AddInline.
    // FImageCount names the image resources.
    const TRVStyle& FStyle;
    QTextDocument& FTarget;
    const TRVTextDocumentOptions& FOptions;
    QColor FTextColor;
    std::vector<std::optional<QTextCharFormat>> FCharFormats;
    std::vector<std::optional<QTextBlockFormat>> FBlockFormats;
    std::vector<TRVControlSlot> FControls;
    TRVListNumbering FNumbering;
    QString FMarkerText;
    QImage FMarkerPicture;
    int FImageCount = 0;
};

// Counts in base 26 without a zero digit: 1 is a, 26 is z and 27 is aa. Tracing 28: (27 % 26)
// gives b, then the number becomes 27 / 26 = 1, which gives a, so the result is "ab". Zero and
// negative numbers give an empty string.
QString LetterNumber(int number, char16_t first)
{
    QString letters;
    for (; number > 0; number = (number - 1) / 26)
        letters.prepend(QChar(char16_t(first + (number - 1) % 26)));
    return letters;
}

// Takes the largest values first, with subtractive pairs; 1994 gives m, cm, xc, iv, that is
// "mcmxciv". Callers pass only 1..3999.
QString RomanNumber(int number)
{
    static const std::pair<int, const char*> kDigits[] = { { 1000, "m" }, { 900, "cm" }, { 500, "d" },
        { 400, "cd" }, { 100, "c" }, { 90, "xc" }, { 50, "l" }, { 40, "xl" }, { 10, "x" }, { 9, "ix" }, { 5, "v" },
        { 4, "iv" }, { 1, "i" } };
    QString roman;
    for (const auto& [value, digits] : kDigits)
        for (; number >= value; number -= value)
            roman += QLatin1String(digits);
    return roman;
}

// Other frames, and tables nested in another frame, use the layout's rectangle as it is.
QRectF FrameRect(const QTextDocument& target, QTextFrame* frame)
{
    QAbstractTextDocumentLayout* layout = target.documentLayout();
    QRectF rect = layout->frameBoundingRect(frame);
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table || frame->parentFrame() != target.rootFrame())
        return rect;
    // Qt places a table's rectangle at its first cell; the table itself ends
    // where the empty block after it ends and is aligned in the root.
    const QRectF after = layout->blockBoundingRect(target.findBlock(frame->lastPosition() + 1));
    // The spare width of the root is split according to the table's alignment: a 400-pixel table
    // in a 600-pixel root sits at 100 when centred and at 200 when right-aligned.
    const qreal room = layout->frameBoundingRect(target.rootFrame()).width() - rect.width();
    qreal left = 0;
    if (room > 0) {
        const Qt::Alignment alignment = table->format().alignment();
        if (alignment & Qt::AlignRight)
            left = room;
        else if (alignment & Qt::AlignHCenter)
            left = room / 2;
    }
    // The spacer after the table is zero high, so its bottom is the table's bottom; the top is
    // found by subtracting the table's height.
    rect.moveTopLeft(QPointF(left, after.bottom() - rect.height()));
    return rect;
}

} // namespace

// A new builder for each call, so format caches, image names and list numbering all start fresh.
TRVTextDocumentMap BuildMappedTextDocument(const TRVDocument& document, const TRVStyle& style, QTextDocument& target,
                                           const TRVTextDocumentOptions& options)
{
    return TBuilder(style, target, options).Build(document);
}

// Gives the item ranges only, for callers with no reserved controls to place.
std::vector<TRVItemRange> BuildTextDocument(const TRVDocument& document, const TRVStyle& style, QTextDocument& target,
                                            const TRVTextDocumentOptions& options)
{
    return BuildMappedTextDocument(document, style, target, options).Items;
}

// For inline items, the result is the union of the line pieces between First and Last across the
// blocks they reach. An empty range gives a zero-width rectangle at its first line. A range that
// is not found gives a null QRectF.
QRectF ItemRect(const QTextDocument& target, const TRVItemRange& range)
{
    if (range.Frame)
        return FrameRect(target, range.Frame);
    QAbstractTextDocumentLayout* layout = target.documentLayout();
    QRectF result;
    bool found = false;
    for (QTextBlock block = target.findBlock(range.First); block.isValid(); block = block.next()) {
        // A block that starts after Last cannot hold the range. Once part of the range is found, a
        // block that starts exactly at Last adds nothing.
        if (block.position() > range.Last || (found && block.position() >= range.Last))
            break;
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout* textLayout = block.layout();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            const int from = std::max(range.First, lineStart);
            const int to = std::min(range.Last, lineEnd);
            // Skips lines that miss the range, lines that a non-empty range only touches at an
            // edge, and every line after the first for an empty range.
            if (from > to || (from == to && range.First != range.Last) || (found && range.First == range.Last))
                continue;
            // Offsets are relative to the block. In right-to-left text x2 can be less than x1,
            // hence min and abs.
            const qreal x1 = line.cursorToX(from - block.position());
            const qreal x2 = line.cursorToX(to - block.position());
            const QRectF lineRect(blockRect.left() + std::min(x1, x2), blockRect.top() + line.y(), std::abs(x2 - x1),
                                  line.height());
            result = found ? result.united(lineRect) : lineRect;
            found = true;
        }
    }
    return result;
}

// Relies on First never decreasing from item to item, which holds for ranges built in document
// order. Walks back from the last item that starts at or before the position. Empty ranges are
// skipped, and the walk stops at the first non-empty range that does not hold the position.
// Example with [0,5), [5,5), [5,9): position 5 gives 2, and position 9 gives -1.
int ItemAtPosition(const std::vector<TRVItemRange>& items, int position)
{
    auto it = std::upper_bound(items.begin(), items.end(), position,
                               [](int value, const TRVItemRange& range) { return value < range.First; });
    while (it != items.begin()) {
        --it;
        if (position < it->Last)
            return int(it - items.begin());
        if (it->First < it->Last)
            break;
    }
    return -1;
}

int ItemAtPoint(const QTextDocument& target, const std::vector<TRVItemRange>& items, const QPointF& point)
{
    // Frames are tested first by rectangle, so a point inside a table or line returns that item
    // even over cell text.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].Frame && FrameRect(target, items[i].Frame).contains(point))
            return int(i);
    // An exact hit only: a point beside the text gives a negative position and -1.
    const int position = target.documentLayout()->hitTest(point, Qt::ExactHit);
    return position < 0 ? -1 : ItemAtPosition(items, position);
}

std::pair<bool, QString> LinkAtPoint(const QTextDocument& target, const QPointF& point)
{
    // Only formats marked with kLinkProperty count; the href they return may be empty.
    const QTextFormat format = target.documentLayout()->formatAt(point);
    if (!format.boolProperty(kLinkProperty))
        return { false, {} };
    return { true, format.stringProperty(QTextFormat::AnchorHref) };
}

// Returns one rectangle per slot, with the slot's size at the place where drawing put its object,
// or an empty QRect when it was not drawn. The result is all empty when there are no slots or no
// handler registered.
std::vector<QRect> LocateControls(const QTextDocument& target, const std::vector<TRVControlSlot>& slots)
{
    std::vector<QRect> rects(slots.size());
    TRVTextObjectHandler* handler = HandlerOf(target);
    if (slots.empty() || !handler)
        return rects;
    // Drawing is what tells where Qt put each object (alignment, cells), so
    // the document is drawn onto a scratch image: only the paragraphs that
    // hold controls, unless one of them is not found there.
    handler->Drawn.clear();
    // A 1x1 target is enough: the layout still calls drawObject for each object inside the clip,
    // and only the transform matters.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    const auto draw = [&](const QRectF& clip) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        target.documentLayout()->draw(&painter, context);
    };
    const auto drawn = [&] {
        return std::all_of(slots.begin(), slots.end(),
                           [&](const TRVControlSlot& slot) { return handler->Drawn.count(slot.Position) > 0; });
    };
    std::vector<QRectF> paragraphs;
    for (const TRVControlSlot& slot : slots) {
        // Qt rounds frame offsets as it draws: the margin keeps the
        // paragraph inside the clip.
        const QRectF paragraph = target.documentLayout()
                                     ->blockBoundingRect(target.findBlock(slot.Position))
                                     .adjusted(-kLocateMargin, -kLocateMargin, kLocateMargin, kLocateMargin);
        // Several controls in one paragraph share a clip, so that paragraph is drawn only once.
        if (std::find(paragraphs.begin(), paragraphs.end(), paragraph) == paragraphs.end())
            paragraphs.push_back(paragraph);
    }
    for (const QRectF& paragraph : paragraphs)
        draw(paragraph);
    // A control missed in the clipped pass leads to a full redraw of the whole document, after
    // clearing what the first pass recorded.
    if (!drawn()) {
        handler->Drawn.clear();
        draw(QRectF(QPointF(0, 0), target.documentLayout()->documentSize()));
    }
    painter.end();
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto it = handler->Drawn.find(slots[i].Position);
        // The top-left is rounded to whole pixels; the size is the slot's, not the size that was
        // drawn.
        rects[i] = it != handler->Drawn.end() ? QRect(it->second.topLeft().toPoint(), slots[i].Size) : QRect();
    }
    return rects;
}

// The name is trimmed and compared without case. An empty name gives Liberation Sans, and the two
// sans serif names give the system's general font. Any other name is kept, trimmed.
QString MapFontFamily(const QString& fontName)
{
    static const std::pair<const char*, const char*> kFamilies[] = {
        { "Arial", "Liberation Sans" },
        { "Helvetica", "Liberation Sans" },
        { "Courier New", "Liberation Mono" },
        { "Courier", "Liberation Mono" },
        { "Times New Roman", "Liberation Serif" },
    };
    const QString name = fontName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Liberation Sans");
    for (const auto& [from, to] : kFamilies)
        if (name.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
            return QLatin1String(to);
    if (name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Microsoft Sans Serif"), Qt::CaseInsensitive) == 0)
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return name;
}

// For each column, only uncovered cells spanning a single column count. The widest pixel width
// wins, and any pixel width wins over percentages. For example, cells of 80, 120 and -30 give 120
// pixels fixed. A column with neither stays variable, and so does every column when the grid lacks
// cells.
std::vector<QTextLength> ColumnWidthConstraints(const TRVTable& table)
{
    std::vector<QTextLength> columns(size_t(table.ColCount()));
    if (!HasAllCells(table))
        return columns;
    for (int col = 0; col < table.ColCount(); ++col) {
        int pixels = 0;
        int percent = 0;
        for (int row = 0; row < table.RowCount(); ++row) {
            const TRVTableCell& cell = table.Cell(row, col);
            if (cell.Covered || cell.ColSpan != 1)
                continue;
            if (cell.BestWidth > 0)
                pixels = std::max(pixels, std::min(cell.BestWidth, kMaxExtent));
            else if (cell.BestWidth < 0)
                percent = std::max(percent, int(std::min(-qint64(cell.BestWidth), qint64(100))));
        }
        if (pixels > 0)
            columns[size_t(col)] = QTextLength(QTextLength::FixedLength, pixels);
        else if (percent > 0)
            columns[size_t(col)] = QTextLength(QTextLength::PercentageLength, percent);
    }
    return columns;
}

// Letters serve positive numbers and Roman numerals 1..3999; anything else falls back to decimal,
// so lower Roman 0 gives "0" and 4000 gives "4000".
QString ListNumberText(TRVListType type, int number)
{
    switch (type) {
    case TRVListType::rvlstLowerAlpha:
        if (number > 0)
            return LetterNumber(number, u'a');
        break;
    case TRVListType::rvlstUpperAlpha:
        if (number > 0)
            return LetterNumber(number, u'A');
        break;
    case TRVListType::rvlstLowerRoman:
        if (number > 0 && number < 4000)
            return RomanNumber(number);
        break;
    case TRVListType::rvlstUpperRoman:
        if (number > 0 && number < 4000)
            return RomanNumber(number).toUpper();
        break;
    case TRVListType::rvlstBullet:
    case TRVListType::rvlstImageList:
    case TRVListType::rvlstDecimal: break;
    }
    return QString::number(number);
}

// Bullet and image levels show their format string as it is, or a bullet when it is empty. For
// example, with decimal levels, numbers {2, 3} and "%0:s.%1:s" the result is "2.3". In "%1:s-%s"
// the plain %s takes level 2, the one after the last level used.
QString ListMarkerText(const TRVListInfo& list, int level, const std::vector<int>& numbers)
{
    static const QString kBullet(QChar(0x2022));
    if (list.Levels.empty())
        return kBullet;
    level = std::clamp(level, 0, int(list.Levels.size()) - 1);
    const TRVListLevel& own = list.Levels[size_t(level)];
    if (own.ListType == TRVListType::rvlstBullet || own.ListType == TRVListType::rvlstImageList)
        return own.FormatString.isEmpty() ? kBullet : own.FormatString;
    const QString format = own.FormatString.isEmpty() ? QStringLiteral("%s.") : own.FormatString;
    // The level's format string: "%s" or "%d" takes the next level's counter,
    // "%2:s" that of level 2, "%%" a percent sign.
    QString text;
    int nextArgument = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A percent sign at the very end is copied as it stands.
        if (format[i] != u'%' || i + 1 >= format.size()) {
            text += format[i];
            continue;
        }
        if (format[i + 1] == u'%') {
            text += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int index = -1;
        int digits = 0;
        // At most four digits are read, so the index stays below 10000.
        while (j < format.size() && format[j].isDigit() && digits < 4) {
            index = std::max(index, 0) * 10 + format[j].digitValue();
            ++j;
            ++digits;
        }
        if (index >= 0 && (j >= format.size() || format[j] != u':')) {
            // Digits without a colon are a width, which markers ignore.
            index = -1;
        } else if (index >= 0) {
            ++j;
        }
        // Skips flags and width, as in "%-3s".
        while (j < format.size() && (format[j] == u'-' || format[j].isDigit()))
            ++j;
        // An unknown conversion keeps its percent sign as text and parsing resumes with the next
        // character.
        if (j >= format.size() || (format[j] != u's' && format[j] != u'd')) {
            text += format[i];
            continue;
        }
        const int argument = index >= 0 ? index : nextArgument;
        nextArgument = argument + 1;
        // An argument beyond the numbers given, or beyond the list's levels, adds nothing.
        if (argument < int(numbers.size()) && argument < int(list.Levels.size()))
            text += ListNumberText(list.Levels[size_t(argument)].ListType, numbers[size_t(argument)]);
        // The loop's increment then moves past the conversion letter.
        i = j;
    }
    return text;
}

// Counters are kept per list and level. An explicit start sets the counter; otherwise it goes up
// by one, or starts at the level's StartFrom, which is 1 for a missing level. Deeper levels are
// cleared so that they start again. With starts of 1, markers at levels 0, 1, 1, 0, 1 give {1},
// {1,1}, {1,2}, {2}, {2,1}.
std::vector<int> TRVListNumbering::Next(const TRVStyle& style, int listNo, int level, int startFrom, bool useStartFrom)
{
    static const TRVListInfo fallback;
    const TRVListInfo& list
        = listNo >= 0 && listNo < int(style.ListStyles.size()) ? style.ListStyles[size_t(listNo)] : fallback;
    // A list with no levels is numbered as one level, and at most kMaxListLevels levels are reset.
    const int levelCount = std::clamp(int(list.Levels.size()), 1, kMaxListLevels);
    level = std::clamp(level, 0, levelCount - 1);
    auto levelStart = [&](int l) { return size_t(l) < list.Levels.size() ? list.Levels[size_t(l)].StartFrom : 1; };

    const auto key = std::make_pair(listNo, level);
    const auto found = FCounters.find(key);
    FCounters[key] = useStartFrom ? startFrom : found != FCounters.end() ? found->second + 1 : levelStart(level);
    for (int deeper = level + 1; deeper < levelCount; ++deeper)
        FCounters.erase(std::make_pair(listNo, deeper));

    // Levels above the current one that have no counter yet show their start value.
    std::vector<int> numbers(size_t(level) + 1);
    for (int l = 0; l <= level; ++l) {
        const auto counter = FCounters.find(std::make_pair(listNo, l));
        numbers[size_t(l)] = counter != FCounters.end() ? counter->second : levelStart(l);
    }
    return numbers;
}

#include "RVTextDocument.moc"
