#include "RichViewSetup.h"

#include "foundation/QorClientLocalizationStore.h"
#include "foundation/QorGlobal.h"
#include "foundation/RichViewRoutines.h"

#include <QFrame>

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

// Tables in documents nest far less deeply; a document built deeper keeps
// the colours of what lies below this.
constexpr int kMaxRecolourDepth = 64;

// The style of a text item in the given colour, blue text and hyperlinks
// keeping theirs. A style number the sheet lacks shows as style 0.
int RecolouredTextStyle(TRVStyle& sheet, int styleNo, TColor color)
{
    if (styleNo < 0 || styleNo >= int(sheet.TextStyles.size()))
        styleNo = 0;
    TFontInfo recoloured = sheet.TextStyles.empty() ? TFontInfo() : sheet.TextStyles[size_t(styleNo)];
    if (recoloured.Color != clBlue && !recoloured.Jump)
        recoloured.Color = color;
    return FindOrAddTextStyle(sheet, styleNo, recoloured);
}

// Only text items change, those of nested tables included: pictures,
// tables, breaks, tabs, list markers and the layout stay as they are.
void RecolourDocument(TRVDocument& document, TRVStyle& sheet, TColor color, int depth)
{
    for (TRVItem& item : document.Items) {
        if (item.Type == TRVItemType::Text)
            item.StyleNo = RecolouredTextStyle(sheet, item.StyleNo, color);
        else if (item.Table && depth < kMaxRecolourDepth)
            for (TRVTableCell& cell : item.Table->Cells)
                RecolourDocument(cell.Document, sheet, color, depth + 1);
    }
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
    RecolourDocument(cell.Document, *viewer.Style(), color, 0);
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
