/*
 * Generates random rich documents from a choice source, prints them through a recording printer,
 * and checks what was drawn. GenerateDocument picks a style, a page size and content, while
 * TDocumentBuilder names every word qNz and gives each picture and line its own colour, writing
 * all of them into the expectation. TRecordingPrinter sends QPrinter's drawing to
 * TRecordingPaintEngine, which stores each page's text boxes and shape colours, boxes and clips;
 * newPage starts the next page. PrintoutFaults compares those pages with the expectation:
 * placement inside the printable area, overlaps, each word, picture and line drawn once, and pages
 * left short without cause.
 */
#include "PrintedDocuments.h"

#include "examwindow/ExamPrinting.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace {

// Indices into the paragraph styles; pkCount is their number and the upper bound for random
// paragraph picks.
enum TParaKind { pkLeft, pkJustified, pkUnwrapped, pkSpaced, pkCentered, pkCount };
// Style 1 sets the printouts' headings, which keep with what follows them:
// the documents leave it unused, so that every short page has its reason
// in what the rules name.
constexpr int kTextStyles = 7;
constexpr int kHeadingStyle = 1;
// Tables within tables within a table, no deeper.
constexpr int kDeepestCell = 3;
// Qt makes a line as tall as a picture that its paragraph's next line
// begins with, its words at its foot: without tall pictures within
// paragraphs, those stay about a line tall.
constexpr int kInlineHeight = 40;

// Builds one document from the choices, numbering its words, pictures and
// lines in reading order.
class TDocumentBuilder
{
public:
    TDocumentBuilder(TChoiceSource& AChoices, const TGeneratedScope& AScope, TPrintExpectation& AExpected)
        : C(AChoices), S(AScope), E(AExpected)
    {
    }

    // AWidth: about how wide the content lies, in pixels.
    void Content(TRVDocument& ADocument, int ADepth, int AParts, int AWidth)
    {
        for (int part = 0; part < AParts; ++part) {
            // 0–49 gives a paragraph, 50–65 a picture, 66–75 a line, and the rest a table when
            // depth and width allow, otherwise a paragraph. A picture pick that is not allowed
            // falls through to a line: 55 at depth 1 without pictures in cells gives a line.
            const int kind = C.Pick(0, 99);
            if (kind < 50)
                Paragraph(ADocument, ADepth);
            else if (kind < 66 && (ADepth == 0 || S.PicturesInCells))
                Picture(ADocument, C.Pick(0, pkCount - 1));
            else if (kind < 76)
                Line(ADocument);
            else if (ADepth < kDeepestCell && AWidth >= S.NarrowestColumn)
                Table(ADocument, ADepth, AWidth);
            else
                Paragraph(ADocument, ADepth);
        }
    }

private:
    // The pre-increment numbers words from 1, so the first is q1z; the q…z frame is what
    // WordNumbers looks for in drawn text.
    QString Word() { return QStringLiteral("q%1z").arg(++FWords); }

    int TextStyle()
    {
        // Picks one of kTextStyles - 1 values and moves those at or above the heading style up by
        // one. With 7 styles, picks 0..5 become 0, 2, 3, 4, 5, 6, so style 1 never appears.
        const int style = C.Pick(0, kTextStyles - 2);
        return style >= kHeadingStyle ? style + 1 : style;
    }

    void Paragraph(TRVDocument& ADocument, int ADepth)
    {
        int para = C.Pick(0, pkCount - 1);
        // Unless the scope allows unwrapped paragraphs in cells, a cell falls back to a
        // left-aligned paragraph.
        if (para == pkUnwrapped && ADepth > 0 && !S.UnwrappedInCells)
            para = pkLeft;
        const int runs = C.Pick(1, 3);
        for (int run = 0; run < runs; ++run) {
            // Unwrapped runs get at most 6 words; the others get up to 14.
            const int words = C.Pick(1, para == pkUnwrapped ? 6 : 14);
            QString text;
            for (int i = 0; i < words; ++i) {
                text += Word();
                // Recorded after Word has incremented FWords, so the expected name matches the
                // word just added to the text.
                E.Words << QStringLiteral("q%1z").arg(FWords);
                text += u' ';
            }
            // Only the first run carries the paragraph style; later runs pass -1.
            const int item = ADocument.AddNL(text, TextStyle(), run == 0 ? para : -1);
            // A forced page break is recorded by its paragraph's first word. E.Words.size() -
            // words is the index of the first word just added: with 12 words recorded, 5 of them
            // in this run, index 7 is q8z. PrintoutFaults then excuses the short page before it.
            if (run == 0 && ADepth == 0 && C.Chance(8)) {
                ADocument.Items[size_t(item)].PageBreakBefore = true;
                E.PageStarts << E.Words[E.Words.size() - words];
            }
            // An inline picture is limited to kInlineHeight unless the scope allows tall ones; 0
            // lets Picture choose its own limit.
            if ((ADepth == 0 || S.PicturesInCells) && C.Chance(12))
                Picture(ADocument, -1, S.TallInlinePictures ? 0 : kInlineHeight);
        }
    }

    void Picture(TRVDocument& ADocument, int APara, int ATallest = 0)
    {
        // The colour comes from the picture's index, so every picture gets a different colour.
        const QRgb colour = PictureColour(int(E.Pictures.size()));
        E.Pictures.push_back(colour);
        // Uses the given limit when there is one; otherwise 2600 when Chance(20) holds, else 400.
        const int tallest = ATallest > 0 ? ATallest : C.Chance(20) ? 2600 : 400;
        // Never so flat or so thin that shrinking leaves nothing to see.
        const int width = C.Pick(4, C.Chance(30) ? 1300 : 300);
        // The height is clamped between width / 8 (at least 4) and width * 8. For width 300, a
        // pick of 10 becomes 37 and a pick of 2600 becomes 2400.
        const QSize size(width, std::clamp(C.Pick(4, tallest), std::max(4, width / 8), width * 8));
        ADocument.AddPicture(QString(), ColourPicture(colour), APara, TRVVAlign::rvvaBaseline, size);
    }

    void Line(TRVDocument& ADocument)
    {
        const QRgb colour = LineColour(int(E.Lines.size()));
        E.Lines.push_back(colour);
        // The break's own colour lets PrintoutFaults find and count this line.
        ADocument.AddBreak(C.Pick(1, 60), 0, QColorToColor(QColor(colour)));
    }

    void Table(TRVDocument& ADocument, int ADepth, int AWidth)
    {
        const int rows = C.Pick(1, ADepth == 0 ? 6 : 2);
        // The number of columns is limited by how many of the narrowest column fit, and never
        // exceeds 4. With width 500 and a narrowest column of 150, this allows up to 3 columns.
        const int columns = C.Pick(1, std::clamp(AWidth / S.NarrowestColumn, 1, 4));
        auto table = std::make_unique<TRVTable>(rows, columns);
        table->CellPadding = C.Pick(0, 12);
        table->CellBorderWidth = C.Pick(0, 3);
        table->BorderWidth = C.Pick(0, 3);
        table->CellHSpacing = C.Pick(0, 4);
        table->CellVSpacing = C.Pick(0, 4);
        for (int row = 0; row < rows; ++row)
            table->RowVAlign.push_back(TRVCellVAlign(C.Pick(0, 3)));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                TRVTableCell& cell = table->Cell(row, column);
                cell.VAlign = TRVCellVAlign(C.Pick(0, 3));
                // The cell's room is the column's share minus padding, cell border and table
                // border on both sides, the spacing and 24 more. With width 600, 2 columns,
                // padding 4, borders 1 and 1 and spacing 2: 300 - 12 - 2 - 24 = 262. Nested
                // content checks its tables against this.
                const int inner = AWidth / columns - 2 * (table->CellPadding + table->CellBorderWidth + table->BorderWidth)
                    - table->CellHSpacing - 24;
                Content(cell.Document, ADepth + 1, C.Pick(0, ADepth == 0 ? 3 : 2), inner);
            }
        ADocument.AddTable(QString(), std::move(table), C.Pick(0, pkCount - 1));
    }

    TChoiceSource& C;
    const TGeneratedScope& S;
    TPrintExpectation& E;
    int FWords = 0;
};

TRVStyle GeneratedStyle(TChoiceSource& AChoices)
{
    TRVStyle style;
    // Every text style gets a random size from 6 to 36, including the unused heading style.
    style.TextStyles.resize(kTextStyles);
    for (TFontInfo& font : style.TextStyles)
        font.Size = AChoices.Pick(6, 36);
    // pkLeft keeps the default paragraph style; the other four each differ from it in one way.
    style.ParaStyles.resize(pkCount);
    style.ParaStyles[pkJustified].Alignment = TRVAlignment::rvaJustify;
    style.ParaStyles[pkUnwrapped].Options = QStringList { QStringLiteral("rvpaoNoWrap") };
    style.ParaStyles[pkSpaced].SpaceBefore = AChoices.Pick(0, 30);
    style.ParaStyles[pkSpaced].SpaceAfter = AChoices.Pick(0, 30);
    style.ParaStyles[pkSpaced].FirstIndent = AChoices.Pick(0, 40);
    style.ParaStyles[pkCentered].Alignment = TRVAlignment::rvaCenter;
    return style;
}

QPageSize GeneratedPageSize(TChoiceSource& AChoices)
{
    // Three ISO sizes or a small 120 × 90 mm page, chosen evenly.
    switch (AChoices.Pick(0, 3)) {
    case 0: return QPageSize(QPageSize::A4);
    case 1: return QPageSize(QPageSize::A5);
    case 2: return QPageSize(QPageSize::A6);
    default: return QPageSize(QSizeF(120, 90), QPageSize::Millimeter);
    }
}

QRgb Colour(const QPainter* APainter)
{
    // 0 without a painter. It matches neither PictureColour nor LineColour, whose red is at least
    // 40, so PrintoutFaults skips such shapes.
    return APainter ? APainter->brush().color().rgb() : 0;
}

// The numbers of the document's words a text holds.
std::vector<int> WordNumbers(const QString& AText)
{
    // Built once and shared by all calls.
    static const QRegularExpression word(QStringLiteral("q(\\d+)z"));
    std::vector<int> numbers;
    for (auto match = word.globalMatch(AText); match.hasNext();)
        numbers.push_back(match.next().captured(1).toInt());
    return numbers;
}

// The letters and digits of the texts, in order.
std::map<QChar, int> Characters(const QStringList& ATexts)
{
    // Counts letters and digits, so texts compare equal however they were split into items or
    // spaced.
    std::map<QChar, int> characters;
    for (const QString& text : ATexts)
        for (const QChar c : text)
            if (c.isLetterOrNumber())
                ++characters[c];
    return characters;
}

std::string Describe(const QRectF& ARect)
{
    // Rounded to whole units for fault messages.
    return QStringLiteral("(%1, %2 %3 x %4)")
        .arg(ARect.left(), 0, 'f', 0)
        .arg(ARect.top(), 0, 'f', 0)
        .arg(ARect.width(), 0, 'f', 0)
        .arg(ARect.height(), 0, 'f', 0)
        .toStdString();
}

bool Within(const QRectF& AInner, const QRectF& AOuter, qreal ATolerance)
{
    // The tolerance widens the outer rectangle on every side before the containment test.
    return AOuter.adjusted(-ATolerance, -ATolerance, ATolerance, ATolerance).contains(AInner);
}

} // namespace

int TSeededChoices::Pick(int AFirst, int ALast)
{
    // A last value below the first is raised to it, so the range is never empty and the result is
    // AFirst.
    return std::uniform_int_distribution<int>(AFirst, std::max(AFirst, ALast))(FEngine);
}

int TByteChoices::Pick(int AFirst, int ALast)
{
    // An empty range or used-up bytes give AFirst, so short input steers toward the smallest
    // choices.
    if (ALast <= AFirst || FNext >= FBytes.size())
        return AFirst;
    const unsigned range = unsigned(ALast - AFirst) + 1;
    unsigned value = uchar(FBytes[FNext++]);
    // Ranges over 256 take a second byte. Pick(4, 1300) has range 1297; bytes 0x05 0x10 give 1296,
    // and 1296 % 1297 = 1296, so the result is 1300.
    if (range > 256 && FNext < FBytes.size())
        value = value << 8 | uchar(FBytes[FNext++]);
    return AFirst + int(value % range);
}

TGeneratedDocument GenerateDocument(TChoiceSource& AChoices, const TGeneratedScope& AScope)
{
    TGeneratedDocument generated;
    generated.Style = GeneratedStyle(AChoices);
    generated.PageSize = GeneratedPageSize(AChoices);
    // Page width in points, converted at 96 pixels per 72 points, minus 151. A4's 595 points give
    // 793 - 151 = 642.
    const int width = int(generated.PageSize.sizePoints().width() * 96 / 72) - 151;
    TDocumentBuilder(AChoices, AScope, generated.Expected).Content(generated.Document, 0, AChoices.Pick(1, 10), width);
    return generated;
}

QImage ColourPicture(QRgb AColour)
{
    // A single colour, so drawImage can read the picture's colour from its centre pixel at any
    // scale.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(AColour);
    return picture;
}

QRgb PictureColour(int ANumber)
{
    // Red and green take the low and next seven bits of the number, and blue is 200. Numbers below
    // 16384 therefore get distinct colours, and the blue keeps them apart from line colours.
    return qRgb(40 + (ANumber & 0x7f), 40 + (ANumber >> 7 & 0x7f), 200);
}

QRgb LineColour(int ANumber)
{
    // Same scheme as pictures, but with blue 20.
    return qRgb(40 + (ANumber & 0x7f), 40 + (ANumber >> 7 & 0x7f), 20);
}

TRecordingPaintEngine::TRecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

bool TRecordingPaintEngine::begin(QPaintDevice*)
{
    // Each print starts with one empty page; newPage appends the following ones.
    Pages.assign(1, {});
    return true;
}

bool TRecordingPaintEngine::end()
{
    return true;
}

QRectF TRecordingPaintEngine::Clip() const
{
    const QPainter* p = painter();
    if (!p || !p->hasClipping())
        return {};
    // The clip is mapped into device coordinates like the boxes. Without clipping, an empty
    // rectangle is returned, which PrintoutFaults reads as "no clip" and replaces with the
    // printable area.
    return p->combinedTransform().mapRect(p->clipBoundingRect());
}

void TRecordingPaintEngine::drawTextItem(const QPointF& APosition, const QTextItem& AItem)
{
    // The box is built from the baseline position: its top is ascent above it and its height is
    // ascent plus descent, before the painter's transform is applied.
    const QRectF box(APosition.x(), APosition.y() - AItem.ascent(), AItem.width(), AItem.ascent() + AItem.descent());
    Pages.back().Texts.push_back({ AItem.text(), painter()->combinedTransform().mapRect(box), Clip() });
}

void TRecordingPaintEngine::AddShape(const QRectF& ARect, QRgb AColour, bool APicture)
{
    Pages.back().Shapes.push_back({ AColour, APicture, painter()->combinedTransform().mapRect(ARect), Clip() });
}

void TRecordingPaintEngine::drawImage(const QRectF& ARect, const QImage& AImage, const QRectF&, Qt::ImageConversionFlags)
{
    // Samples the centre pixel as the shape's colour; a null image records 0.
    AddShape(ARect, AImage.isNull() ? 0 : AImage.pixel(AImage.width() / 2, AImage.height() / 2), true);
}

void TRecordingPaintEngine::drawPixmap(const QRectF& ARect, const QPixmap& APixmap, const QRectF& ASource)
{
    // Pixmaps are converted so that both kinds of picture are recorded by drawImage.
    drawImage(ARect, APixmap.toImage(), ASource, Qt::AutoColor);
}

void TRecordingPaintEngine::drawRects(const QRectF* ARects, int ACount)
{
    for (int i = 0; i < ACount; ++i)
        AddShape(ARects[i], Colour(painter()), false);
}

void TRecordingPaintEngine::drawPath(const QPainterPath& APath)
{
    AddShape(APath.boundingRect(), Colour(painter()), false);
}

void TRecordingPaintEngine::drawPolygon(const QPointF* APoints, int ACount, PolygonDrawMode)
{
    AddShape(QPolygonF(QList<QPointF>(APoints, APoints + ACount)).boundingRect(), Colour(painter()), false);
}

void TRecordingPaintEngine::drawLines(const QLineF* ALines, int ACount)
{
    // Lines are recorded with colour 0 and so never count as expected pictures or lines.
    for (int i = 0; i < ACount; ++i)
        AddShape(QRectF(ALines[i].p1(), ALines[i].p2()).normalized(), 0, false);
}

TRecordingPrintEngine::TRecordingPrintEngine(QPrintEngine& ASettings, TRecordingPaintEngine& APaint)
    : FSettings(ASettings), FPaint(APaint)
{
}

void TRecordingPrintEngine::setProperty(PrintEnginePropertyKey AKey, const QVariant& AValue)
{
    FSettings.setProperty(AKey, AValue);
}

QVariant TRecordingPrintEngine::property(PrintEnginePropertyKey AKey) const
{
    return FSettings.property(AKey);
}

bool TRecordingPrintEngine::newPage()
{
    FPaint.Pages.emplace_back();
    return true;
}

int TRecordingPrintEngine::metric(QPaintDevice::PaintDeviceMetric AMetric) const
{
    return FSettings.metric(AMetric);
}

QPrinter::PrinterState TRecordingPrintEngine::printerState() const
{
    // The printer counts as active exactly while the recording paint engine is active.
    return FPaint.isActive() ? QPrinter::Active : QPrinter::Idle;
}

TRecordingEngines::TRecordingEngines(const QPageSize& APageSize)
    : Settings(QPrinter::HighResolution), Print(*Settings.printEngine(), Paint)
{
    // A high-resolution PDF printer supplies the page metrics and properties that the recording
    // print engine passes through.
    Settings.setOutputFormat(QPrinter::PdfFormat);
    Settings.setPageSize(APageSize);
}

TRecordingPrinter::TRecordingPrinter(const QPageSize& APageSize) : TRecordingEngines(APageSize)
{
    setOutputFormat(QPrinter::PdfFormat);
    // From here, all of the printer's drawing and paging goes to the recording engines.
    setEngines(&Print, &Paint);
}

QRectF TRecordingPrinter::Printable() const
{
    // Device pixels at the printer's resolution, the same space as the recorded boxes.
    return QRectF(0, 0, width(), height());
}

std::vector<TDrawnPage> PrintRecorded(
    const TRVDocument& ADocument, const TRVStyle& AStyle, const QPageSize& APageSize, QRectF* APrintable)
{
    TRecordingPrinter printer(APageSize);
    PrintRichDocument(ADocument, AStyle, printer, QStringLiteral("Generated"));
    if (APrintable)
        *APrintable = printer.Printable();
    return printer.Pages();
}

std::vector<std::string> PrintoutFaults(
    const std::vector<TDrawnPage>& APages, const QRectF& APrintable, const TPrintExpectation& AExpected)
{
    std::vector<std::string> faults;
    // Every comparison allows up to one recorded pixel of slack.
    const qreal tolerance = kRecordedPixel;

    QStringList drawn;
    std::map<int, int> wordCounts;
    std::map<QRgb, int> pictureCounts;
    std::map<QRgb, int> lineCounts;
    const std::vector<QRgb>& pictures = AExpected.Pictures;
    const std::vector<QRgb>& lines = AExpected.Lines;
    for (size_t number = 0; number < APages.size(); ++number) {
        const TDrawnPage& page = APages[number];
        const std::string where = " on page " + std::to_string(number + 1);
        for (const TDrawnText& text : page.Texts) {
            drawn << text.Text;
            // A recorded clip is intersected with the printable area; text without a clip is held
            // to the printable area alone.
            const QRectF clip = text.Clip.isValid() ? text.Clip & APrintable : APrintable;
            if (!Within(text.Box, clip, tolerance))
                faults.push_back(QStringLiteral("\"%1\" drawn at %2 beyond the printable area or clip %3")
                                     .arg(text.Text.trimmed(), QString::fromStdString(Describe(text.Box)),
                                         QString::fromStdString(Describe(clip)))
                                     .toStdString()
                    + where);
        }
        std::vector<QRectF> shown;
        for (const TDrawnShape& shape : page.Shapes) {
            // Only shapes in an expected picture or line colour are checked; borders, backgrounds
            // and colour-0 lines are skipped.
            const bool picture = shape.Picture && std::find(pictures.begin(), pictures.end(), shape.Colour) != pictures.end();
            const bool line = !shape.Picture && std::find(lines.begin(), lines.end(), shape.Colour) != lines.end();
            if (!picture && !line)
                continue;
            const QRectF clip = shape.Clip.isValid() ? shape.Clip & APrintable : APrintable;
            // A sliver of less than a pixel is the rounding of a line or
            // picture that begins where the page ends.
            const QRectF visible = shape.Box & clip;
            // Checked before counting, so a clipped sliver neither counts as a drawing nor takes
            // part in overlap checks.
            if (visible.height() < tolerance || visible.width() < tolerance)
                continue;
            ++(picture ? pictureCounts : lineCounts)[shape.Colour];
            const std::string name = (picture ? "picture " : "horizontal line ")
                + QColor(shape.Colour).name().toStdString();
            if (!Within(shape.Box, clip, tolerance))
                faults.push_back(name + " at " + Describe(shape.Box) + " cut by the clip " + Describe(clip) + where);
            if (!picture)
                continue;
            for (const QRectF& other : shown)
                if (visible.adjusted(tolerance, tolerance, -tolerance, -tolerance).intersects(other))
                    faults.push_back(name + " at " + Describe(visible) + " overlaps another picture" + where);
            for (const TDrawnText& text : page.Texts)
                if (visible.adjusted(tolerance, tolerance, -tolerance, -tolerance).intersects(text.Box)
                    && !text.Text.trimmed().isEmpty())
                    faults.push_back(name + " at " + Describe(visible) + " overlaps \""
                        + text.Text.trimmed().toStdString() + "\"" + where);
            shown.push_back(visible);
        }
    }

    // A word wider than its room breaks where the room ends, its pieces
    // drawn one after the other: counted in the texts joined.
    for (const int word : WordNumbers(drawn.join(QString())))
        ++wordCounts[word];
    // When the letters differ, up to 8 words not drawn exactly once are listed; if every word was
    // drawn once yet the letters still differ, one general fault is added instead.
    if (Characters(drawn) != Characters(AExpected.Words)) {
        int listed = 0;
        for (int word = 1; word <= int(AExpected.Words.size()) && listed < 8; ++word) {
            const auto count = wordCounts.find(word);
            const int times = count == wordCounts.end() ? 0 : count->second;
            if (times != 1) {
                faults.push_back(QStringLiteral("word q%1z drawn %2 times").arg(word).arg(times).toStdString());
                ++listed;
            }
        }
        if (listed == 0)
            faults.push_back("the drawn letters differ from the document's");
    }
    // Each expected colour must be seen exactly once across all pages, counting only visible
    // drawings.
    for (const auto& [expected, counts, kind] :
        { std::tuple(&pictures, &pictureCounts, "picture "), std::tuple(&lines, &lineCounts, "horizontal line ") })
        for (const QRgb colour : *expected) {
            const auto count = counts->find(colour);
            const int times = count == counts->end() ? 0 : count->second;
            if (times != 1)
                faults.push_back(kind + QColor(colour).name().toStdString() + " drawn " + std::to_string(times)
                    + " times");
        }

    // What each page fills: its lowest text, picture or line; and what
    // comes first on it.
    QStringList pageStarts = AExpected.PageStarts;
    // The last page may be short. A page counts as short when its lowest content lies above half
    // the printable height.
    for (size_t number = 0; number + 1 < APages.size(); ++number) {
        qreal used = 0;
        for (const TDrawnText& text : APages[number].Texts)
            used = std::max(used, text.Box.bottom());
        for (const TDrawnShape& shape : APages[number].Shapes)
            if (!(shape.Box & APrintable).isEmpty())
                used = std::max(used, (shape.Box & (shape.Clip.isValid() ? shape.Clip : APrintable)).bottom());
        if (used >= APrintable.height() / 2)
            continue;
        const TDrawnPage& next = APages[number + 1];
        int firstWord = std::numeric_limits<int>::max();
        qreal firstTop = std::numeric_limits<qreal>::max();
        for (const TDrawnText& text : next.Texts) {
            for (const int word : WordNumbers(text.Text))
                firstWord = std::min(firstWord, word);
            firstTop = std::min(firstTop, text.Box.top());
        }
        for (const TDrawnShape& shape : next.Shapes)
            if (shape.Picture)
                firstTop = std::min(firstTop, shape.Box.top());
        // A page break from the document explains the short page. A next page with no words leaves
        // firstWord at the int maximum, which matches no start.
        if (pageStarts.contains(QStringLiteral("q%1z").arg(firstWord)))
            continue;
        // What begins the next page would not have fitted below: its first
        // line, down to the foot of all that overlaps it (a tall picture
        // and the words on its base line).
        qreal firstBottom = firstTop;
        // Repeats until the bottom stops growing, so a chain of overlaps is followed. Text
        // starting at 0 may reach a picture starting at 20, which reaches down to 300, which takes
        // in words based at 280.
        for (qreal reached = -1; reached < firstBottom;) {
            reached = firstBottom;
            for (const TDrawnText& text : next.Texts)
                if (text.Box.top() < reached + tolerance && !text.Text.trimmed().isEmpty())
                    firstBottom = std::max(firstBottom, text.Box.bottom());
            for (const TDrawnShape& shape : next.Shapes)
                if (shape.Picture && shape.Box.top() < reached + tolerance)
                    firstBottom = std::max(firstBottom, shape.Box.bottom());
        }
        // It would not have fitted when its depth exceeds the room left below what was used: with
        // printable height 1000 and 300 used, a firstBottom of 650 fits and is reported.
        if (firstBottom > APrintable.height() - used - tolerance)
            continue;
        faults.push_back("page " + std::to_string(number + 1) + " is filled only to "
            + std::to_string(int(100 * used / APrintable.height())) + " %, and what begins the next would fit");
    }
    return faults;
}
