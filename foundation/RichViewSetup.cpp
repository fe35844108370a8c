#include "RichViewSetup.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/RichViewRoutines.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVFWriter.h"

#include <QFrame>

#include <algorithm>
#include <vector>

namespace {

constexpr int kViewerSideMargin = 10;
constexpr int kViewerTopMargin = 8;
// Main text, bold, monowidth and highlight; the sheet's other own styles
// keep their colours.
constexpr size_t kViewColorOwnStyles = 4;

constexpr int kHeadingTextStyle = 1;
constexpr int kQuestionMarkerCellWidth = 21;
constexpr int kChoiceMarkerCellWidth = 22;
constexpr int kLargeFontChoiceMarkerCellWidth = 26;
constexpr int kLargeFontPixelsPerInch = 120;
constexpr int kChoiceTableBorderHSpacing = 4;

// The whole stream from its start, read as a loader reads it.
QByteArray ReadAll(TMemoryStream& stream)
{
    stream.SetPosition(0);
    QByteArray data(qsizetype(stream.Size()), Qt::Uninitialized);
    stream.ReadBuffer(data.data(), data.size());
    return data;
}

void LoadIntoCell(TRichView& viewer, TRVTableCell& cell, const QByteArray& data)
{
    // A document that does not parse shows what was read of it.
    viewer.LoadRVFIntoCell(cell, data);
    // The table's colours show through: the document's own background is not taken.
    cell.Document.BackgroundColor = clNone;
}

// The list marker of the paragraph that itemNo lies in, nullptr when it is no list paragraph.
const TRVItem* ListMarkerOf(const TRVDocument& document, int itemNo)
{
    const int start = document.ParagraphStart(itemNo);
    if (start < 0)
        return nullptr;
    const TRVItem& first = document.Items[size_t(start)];
    return first.Type == TRVItemType::ListMarker ? &first : nullptr;
}

void SetLastParagraphMarker(TRVDocument& document, const TRVItem& marker)
{
    const int start = document.ParagraphStart(document.ItemCount() - 1);
    if (start < 0)
        return;
    TRVItem& first = document.Items[size_t(start)];
    TRVItem copy;
    copy.Type = TRVItemType::ListMarker;
    copy.ListNo = marker.ListNo;
    copy.ListLevel = marker.ListLevel;
    copy.StartFrom = marker.StartFrom;
    copy.UseStartFrom = marker.UseStartFrom;
    copy.ParaNo = first.ParaNo;
    first.StartsParagraph = false;
    first.LineBreakBefore = false;
    document.Items.insert(document.Items.begin() + start, std::move(copy));
}

// Adds a text item where the source item stood: starting a paragraph in
// paraNo, on a new line, or continuing the current paragraph.
int AddTextLike(TRVDocument& document, const QString& text, int styleNo, const QString& tag, const TRVItem& source,
    bool startsParagraph, int paraNo)
{
    const int added = document.AddNL(text, styleNo, startsParagraph ? paraNo : -1, tag);
    TRVItem& item = document.Items[size_t(added)];
    if (!item.StartsParagraph)
        item.LineBreakBefore = source.LineBreakBefore;
    return added;
}

// Gives the picture just added a paragraph style like the source paragraph's,
// its alignment included: the first such style of the sheet, else a new one.
// The picture's size came with it.
void SetLastPictureLayout(TRVDocument& document, TRVStyle& sheet, int sourceParaNo)
{
    const bool known = sourceParaNo >= 0 && sourceParaNo < int(sheet.ParaStyles.size());
    TParaInfo wanted = known ? sheet.ParaStyles[size_t(sourceParaNo)] : TParaInfo();
    int paraNo = sheet.FindParaStyle(wanted);
    if (paraNo < 0) {
        wanted.Standard = false;
        sheet.ParaStyles.push_back(std::move(wanted));
        paraNo = int(sheet.ParaStyles.size()) - 1;
    }
    document.Items.back().ParaNo = paraNo;
}

void AddPictureCopy(TRVDocument& document, TRVStyle& sheet, const TRVItem& source, int sourceParaNo)
{
    const TRVPictureFormat format = DetectPictureFormat(source.Picture.Data);
    const bool raster = format == TRVPictureFormat::Gif || format == TRVPictureFormat::Jpeg;
    if (!raster && format != TRVPictureFormat::Wmf && format != TRVPictureFormat::Emf)
        return;
    TRVItem picture;
    picture.Type = TRVItemType::Picture;
    picture.Text = source.Text;
    picture.Picture = source.Picture;
    picture.VAlign = source.VAlign;
    picture.ParaNo = 0;
    picture.StartsParagraph = true;
    document.AddItem(std::move(picture));
    // A metafile is only a box here: it keeps the size it was shown at.
    if (raster)
        SetLastPictureLayout(document, sheet, sourceParaNo);
}

} // namespace

void SetupRichView(TRichView& viewer, bool top)
{
    // What else the read-only viewers are set up with holds for TRichView
    // as it is: it has no selection (so nothing to copy, select by double
    // click or deselect by right click), formats whole documents only (no
    // appended tail to scroll to) and repaints whenever it formats, reads no
    // RTF, and saves binary RVF with picture bodies, reading unknown
    // pictures as placeholders and skipping controls.
    viewer.setProperty(kRichViewTagProperty, kReadOnlyViewerTag);
    viewer.SetColor(clWindow);
    viewer.setFrameShape(QFrame::NoFrame);
    viewer.SetMargins(kViewerSideMargin, top ? kViewerTopMargin : 0, kViewerSideMargin, 0);
    viewer.SetConvertUnknownStylesToZero(true);
}

void SetViewColors(TRichView& viewer, int mode)
{
    TColor background;
    TColor text;
    switch (mode) {
    case 0:
        background = clWhite;
        text = clBlack;
        break;
    case 1:
        background = clBlack;
        text = clWhite;
        break;
    default:
        return;
    }
    viewer.SetColor(background);
    std::vector<TFontInfo>& styles = viewer.Style()->TextStyles;
    for (size_t i = 0; i < styles.size(); ++i)
        if (i < kViewColorOwnStyles || i >= size_t(kRVOwnStyleCount))
            styles[i].Color = text;
}

std::unique_ptr<TRVTable> AddQuestionBlock(TRichView& viewer, TMemoryStream& stream, bool isInline, int number)
{
    std::unique_ptr<TRVTable> table;
    if (!isInline) {
        table = std::make_unique<TRVTable>(1, 2);
        table->Cell(0, 0).BestWidth = kQuestionMarkerCellWidth;
        SetQuestionTableStyle(*table);
    }
    stream.SetPosition(0);
    if (stream.Size() == 0)
        return table;
    const QByteArray data = ReadAll(stream);
    if (table) {
        LoadIntoCell(viewer, table->Cell(0, 1), data);
        return table;
    }
    TRVDocument& document = viewer.Document();
    if (number > 0)
        document.AddNL(
            LocalizedString(QStringLiteral("QUESTION_UPPER")) + u' ' + QString::number(number), kHeadingTextStyle, 0);
    else if (number == 0)
        document.AddNL(LocalizedString(QStringLiteral("EXPLANATION_REFERENCE_TITLE")) + u':', kHeadingTextStyle, 0);
    viewer.AppendRVF(data);
    return nullptr;
}

std::unique_ptr<TRVTable> CreateChoiceTable(TRichView& viewer, TMemoryStream& stream, bool single, TColor color)
{
    auto table = std::make_unique<TRVTable>(1, single ? 1 : 3);
    table->Color = clNone;
    SetPlainTableStyle(*table);
    if (!single) {
        const int markerWidth
            = ScreenPixelsPerInch == kLargeFontPixelsPerInch ? kLargeFontChoiceMarkerCellWidth : kChoiceMarkerCellWidth;
        table->Cell(0, 0).BestWidth = markerWidth;
        table->Cell(0, 1).BestWidth = markerWidth;
        table->BorderHSpacing = kChoiceTableBorderHSpacing;
    }
    TRVTableCell& cell = table->Cell(0, table->ColCount() - 1);
    stream.SetPosition(0);
    if (stream.Size() > 0)
        LoadIntoCell(viewer, cell, ReadAll(stream));
    if (color != clWindowText)
        RecolorCell(viewer, cell, color);
    return table;
}

void RecolorCell(TRichView& viewer, TRVTableCell& cell, TColor color)
{
    TRVStyle& sheet = *viewer.Style();
    // A round trip through RVF, as any document reaches a viewer: style
    // numbers the sheet lacks become 0 and only readable items remain.
    const QByteArray saved = WriteRVF(cell.Document, TRVFMode::Binary);
    cell.Clear();
    TRVDocument source;
    TRVFReadOptions options;
    options.Style = &sheet;
    options.ConvertUnknownStylesToZero = true;
    ReadRVF(saved, source, options);

    TRVDocument& target = cell.Document;
    // A list marker is the paragraph's, not an item of its own: text after
    // it starts the paragraph, and the marker comes back with the
    // paragraph's first text. A marker before anything else keeps its
    // paragraph as empty text, so that what follows stays apart.
    bool markerPending = false;
    for (int i = 0; i < source.ItemCount(); ++i) {
        const TRVItem& item = source.Items[size_t(i)];
        const int paraNo = source.Items[size_t(std::max(0, source.ParagraphStart(i)))].ParaNo;
        const bool startsParagraph = item.StartsParagraph || markerPending;
        markerPending = false;
        switch (item.Type) {
        case TRVItemType::Text: {
            const bool known = item.StyleNo >= 0 && item.StyleNo < int(sheet.TextStyles.size());
            const int styleNo = known ? item.StyleNo : 0;
            TFontInfo recoloured = known ? sheet.TextStyles[size_t(styleNo)] : TFontInfo();
            if (recoloured.Color != clBlue && !recoloured.Jump)
                recoloured.Color = color;
            const int newStyleNo = FindOrAddTextStyle(sheet, styleNo, recoloured);
            const int added = AddTextLike(target, item.Text, newStyleNo, item.Tag, item, startsParagraph, paraNo);
            if (const TRVItem* marker = ListMarkerOf(source, i); marker && !ListMarkerOf(target, added))
                SetLastParagraphMarker(target, *marker);
            break;
        }
        case TRVItemType::Picture:
        case TRVItemType::HotPicture:
            AddPictureCopy(target, sheet, item, paraNo);
            break;
        case TRVItemType::ListMarker:
            if (i + 1 < source.ItemCount() && source.Items[size_t(i + 1)].Type == TRVItemType::Text
                && !source.Items[size_t(i + 1)].StartsParagraph) {
                markerPending = true;
                break;
            }
            [[fallthrough]];
        default:
            AddTextLike(target, QString(), 0, QString(), item, startsParagraph, paraNo);
            break;
        }
    }
}

bool RVFContainsText(TRichView& viewer, const QString& text, TMemoryStream& stream, bool matchCase, bool wholeWord)
{
    // The search reads the document itself: it needs no formatting.
    try {
        viewer.Clear();
        viewer.LoadRVF(ReadAll(stream));
        const bool found = viewer.SearchText(text, matchCase, wholeWord);
        viewer.Clear();
        return found;
    } catch (...) {
        viewer.Clear();
        throw;
    }
}
