// A document on its way into the viewer: style data loaded into the sheet
// as an exam file brings it, the RVF read against that sheet, rendered into
// a QTextDocument, laid out at a width, and hit-tested the way the mouse
// does. The first four bytes give the length of the style data that follows
// (0: the sheet as it is); the rest is the RVF. A sheet whose data fails
// keeps what was read, as the reader leaves it. The rendering must cover
// every top-level item with positions inside the document.

#include "foundation/RichViewRoutines.h"
#include "fuzz/FuzzGuiApplication.h"
#include "platform/Exceptions.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QTextDocument>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Lists are not part of style data; the sheet brings a numbered and a
// lettered one so that list paragraphs reach their markers.
TRVStyle SheetWithLists()
{
    TRVStyle style;
    TRVListLevel decimal;
    decimal.ListType = TRVListType::rvlstDecimal;
    decimal.FormatString = QStringLiteral("%s.");
    TRVListLevel roman = decimal;
    roman.ListType = TRVListType::rvlstLowerRoman;
    roman.MarkerIndent = 30;
    style.ListStyles = { { QStringLiteral("Numbering"), { decimal, roman } }, { QStringLiteral("Bullets"), {} } };
    return style;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 4, qsizetype(size) - 4);
    const qsizetype styleSize = qsizetype(std::min<uint32_t>(
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24,
        uint32_t(input.size())));

    TRVStyle style = SheetWithLists();
    if (styleSize > 0) {
        TMemoryStream styles(input.left(styleSize));
        try {
            LoadRVStyles(style, styles);
        } catch (const Exception&) {
        }
    }
    TRVFReadOptions readOptions;
    readOptions.Style = &style;
    TRVDocument document;
    ReadRVF(input.mid(styleSize), document, readOptions);

    QTextDocument target;
    const TRVTextDocumentMap map = BuildMappedTextDocument(document, style, target);
    target.setTextWidth(400);
    const QSizeF extent = target.documentLayout()->documentSize();
    LocateControls(target, map.Controls);

    Check(map.Items.size() == document.Items.size());
    for (const TRVItemRange& range : map.Items) {
        Check(range.First >= 0 && range.First <= range.Last && range.Last <= target.characterCount());
        const QRectF rect = ItemRect(target, range);
        LinkAtPoint(target, rect.center());
        ItemAtPosition(map.Items, range.First);
    }
    for (const QPointF& point : { QPointF(5, 5), QPointF(extent.width() / 2, extent.height() / 2),
                                  QPointF(extent.width() - 1, extent.height() - 1) }) {
        ItemAtPoint(target, map.Items, point);
        LinkAtPoint(target, point);
    }
    return 0;
}
