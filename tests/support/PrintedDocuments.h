#pragma once

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

#include <QByteArray>
#include <QPageSize>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrinter>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <memory>
#include <random>
#include <string>
#include <vector>

// Documents built from choices, printed through the program's print path
// into a printer that records what each page draws, and the rules every
// printout keeps, checked on what was drawn.

// Where a generated document takes its choices from.
class TChoiceSource
{
public:
    virtual ~TChoiceSource() = default;
    // A number from AFirst to ALast, both included.
    virtual int Pick(int AFirst, int ALast) = 0;
    bool Chance(int APercent) { return Pick(0, 99) < APercent; }
};

class TSeededChoices : public TChoiceSource
{
public:
    explicit TSeededChoices(unsigned ASeed) : FEngine(ASeed) {}
    int Pick(int AFirst, int ALast) override;

private:
    std::mt19937 FEngine;
};

// Choices read from bytes, the first of the range once they run out.
class TByteChoices : public TChoiceSource
{
public:
    explicit TByteChoices(QByteArray ABytes) : FBytes(std::move(ABytes)) {}
    int Pick(int AFirst, int ALast) override;

private:
    QByteArray FBytes;
    qsizetype FNext = 0;
};

// What a printout of the document must show: each of its words once, each
// picture and horizontal line (told apart by colour) once.
struct TPrintExpectation
{
    QStringList Words;
    std::vector<QRgb> Pictures;
    std::vector<QRgb> Lines;
    // The words that begin a paragraph asked to start a page.
    QStringList PageStarts;
};

struct TGeneratedDocument
{
    TRVDocument Document;
    TRVStyle Style;
    QPageSize PageSize;
    TPrintExpectation Expected;
};

// What a generated document may hold beyond paragraphs, pictures between
// them, horizontal lines, page breaks and tables.
struct TGeneratedScope
{
    bool PicturesInCells = true;
    // Pictures within paragraphs of any height, not only about a line tall.
    bool TallInlinePictures = true;
    // Paragraphs that may not wrap in table cells too.
    bool UnwrappedInCells = true;
    // How narrow a table's columns may get, in pixels: a word wider than
    // its column breaks where the column ends.
    int NarrowestColumn = 100;
};

// The scope whose printouts the program prints whole today but for the
// seeds the generated test names.
constexpr TGeneratedScope kPrintedWholeScope { true, true, true, 280 };

// A document of paragraphs in sizes from 6 to 36 pt (justified, centred,
// spaced or not to wrap), pictures of any size between them and within
// them, horizontal lines, page breaks, and tables of one to four columns,
// nested two deep, with every vertical alignment, padding and borders, as
// far as the scope allows; and a page size to print it on.
TGeneratedDocument GenerateDocument(TChoiceSource& AChoices, const TGeneratedScope& AScope = {});

// A picture of the colour, for a generated document to show at any size.
QImage ColourPicture(QRgb AColour);
// The colour of a document's picture or horizontal line of the number.
QRgb PictureColour(int ANumber);
QRgb LineColour(int ANumber);

// Something a page drew, in device pixels from the printable area's top
// left corner, and the clip it was drawn in (the page when none).
struct TDrawnText
{
    QString Text;
    QRectF Box;
    QRectF Clip;
};

struct TDrawnShape
{
    QRgb Colour = 0;
    bool Picture = false;
    QRectF Box;
    QRectF Clip;
};

struct TDrawnPage
{
    std::vector<TDrawnText> Texts;
    std::vector<TDrawnShape> Shapes;
};

class TRecordingPaintEngine : public QPaintEngine
{
public:
    TRecordingPaintEngine();
    bool begin(QPaintDevice* ADevice) override;
    bool end() override;
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF& APosition, const QTextItem& AItem) override;
    void drawImage(const QRectF& ARect, const QImage& AImage, const QRectF& ASource,
        Qt::ImageConversionFlags AFlags) override;
    void drawPixmap(const QRectF& ARect, const QPixmap& APixmap, const QRectF& ASource) override;
    void drawRects(const QRectF* ARects, int ACount) override;
    void drawPath(const QPainterPath& APath) override;
    void drawPolygon(const QPointF* APoints, int ACount, PolygonDrawMode AMode) override;
    void drawLines(const QLineF* ALines, int ACount) override;

    std::vector<TDrawnPage> Pages;

private:
    void AddShape(const QRectF& ARect, QRgb AColour, bool APicture);
    QRectF Clip() const;
};

// Keeps the page settings in a printer of its own and the pages in the
// paint engine.
class TRecordingPrintEngine : public QPrintEngine
{
public:
    TRecordingPrintEngine(QPrintEngine& ASettings, TRecordingPaintEngine& APaint);
    void setProperty(PrintEnginePropertyKey AKey, const QVariant& AValue) override;
    QVariant property(PrintEnginePropertyKey AKey) const override;
    bool newPage() override;
    bool abort() override { return false; }
    int metric(QPaintDevice::PaintDeviceMetric AMetric) const override;
    QPrinter::PrinterState printerState() const override;

private:
    QPrintEngine& FSettings;
    TRecordingPaintEngine& FPaint;
};

// Built before the printer and gone after it, as the printer's engines must.
struct TRecordingEngines
{
    explicit TRecordingEngines(const QPageSize& APageSize);
    QPrinter Settings;
    TRecordingPaintEngine Paint;
    TRecordingPrintEngine Print;
};

// A pixel of a printed document (96 dpi) in the recorded device pixels.
constexpr qreal kRecordedPixel = 1200.0 / 96;

// A printer at 1200 dpi that draws nowhere and records its pages.
class TRecordingPrinter : private TRecordingEngines, public QPrinter
{
public:
    explicit TRecordingPrinter(const QPageSize& APageSize);
    const std::vector<TDrawnPage>& Pages() const { return Paint.Pages; }
    // The printable area, in device pixels.
    QRectF Printable() const;
};

// Prints the document through the program's print path.
std::vector<TDrawnPage> PrintRecorded(const TRVDocument& ADocument, const TRVStyle& AStyle, const QPageSize& APageSize,
    QRectF* APrintable = nullptr);

// What the pages break of the rules: every word of the document drawn once,
// every line of text and every picture and horizontal line whole within one
// page's printable area and its clip, pictures apart from each other and
// from the text, and no page but the last less than half full unless the
// next begins at a page break or with what would not have fitted.
std::vector<std::string> PrintoutFaults(
    const std::vector<TDrawnPage>& APages, const QRectF& APrintable, const TPrintExpectation& AExpected);
