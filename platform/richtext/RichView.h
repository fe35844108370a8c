#pragma once

#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVFReader.h"
#include "platform/richtext/RVTextDocument.h"

#include <QAbstractScrollArea>
#include <QTextDocument>

#include <memory>
#include <optional>
#include <vector>

// A read-only viewer of one document in a style sheet that it shares with
// other viewers (not owned). Build or load the document, then Format() to
// lay it out; the viewer owns the controls placed in it.
class TRichView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit TRichView(QWidget* parent = nullptr);
    ~TRichView() override;

    TRVStyle* Style() const { return FStyle; }
    // nullptr goes back to the viewer's own default sheet.
    void SetStyle(TRVStyle* style);
    TRVDocument& Document() { return FDocument; }
    const TRVDocument& Document() const { return FDocument; }

    void SetMargins(int left, int top, int right, int bottom);
    int LeftMargin() const { return FLeftMargin; }
    int TopMargin() const { return FTopMargin; }
    int RightMargin() const { return FRightMargin; }
    int BottomMargin() const { return FBottomMargin; }
    // Background; clNone takes the style sheet's colour.
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    bool ConvertUnknownStylesToZero() const { return FConvertUnknownStylesToZero; }
    void SetConvertUnknownStylesToZero(bool convert) { FConvertUnknownStylesToZero = convert; }
    // Grows to the height of its content instead of scrolling.
    bool AutoHeight() const { return FAutoHeight; }
    void SetAutoHeight(bool autoHeight);

    // Replaces the document; false when the data did not parse (what was
    // read before the fault stays).
    bool LoadRVF(const QByteArray& data);
    // Appends a document at the end.
    bool AppendRVF(const QByteArray& data);
    // Loads a document into a table cell of this viewer's document.
    bool LoadRVFIntoCell(TRVTableCell& cell, const QByteArray& data);
    QByteArray SaveRVF() const;

    void Clear();
    // Lays the document out and places its controls; call after changes.
    void Format();
    void Reformat() { Format(); }
    int ItemCount() const { return FDocument.ItemCount(); }
    int ClientWidth() const;
    // The height of the laid-out document with the top and bottom margins.
    int ContentHeight() const;
    // The colour the background is painted in.
    QColor BackgroundColor() const;

    // The top-level item under a point of the viewport, -1 for none.
    int GetItemAt(const QPoint& point) const;
    // An item's rectangle in viewport coordinates.
    QRect GetItemCoords(int itemNo) const;
    // Whether the text occurs in the document (formatted or not).
    bool SearchText(const QString& text, bool matchCase, bool wholeWord) const;

    int VScrollPos() const;
    void SetVScrollPos(int position);
    int HScrollPos() const;
    void SetHScrollPos(int position);
    int HScrollMax() const;

    // The laid-out content. Controls are only room here: printing renders
    // the document again with TRVTextDocumentOptions::ReserveControls off.
    const QTextDocument& TextDocument() const { return FTextDocument; }

Q_SIGNALS:
    // A hyperlink was clicked; tag is the item's tag.
    void Jump(const QString& tag);
    void ItemMouseDown(int itemNo, Qt::MouseButton button, const QPoint& point);
    void Formatted();
    // After the content moved in the viewport, and after a resize laid it out again.
    void Scrolled();
    void Resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

private:
    void UpdateLayout();
    // The width the text wraps at.
    qreal LayoutWidth() const;
    void UpdateScrollBars();
    void PlaceControls();
    // Where the document's origin lies in the viewport: the margins less
    // the scrolling.
    QPoint DocumentOffset() const;
    TRVFReadOptions ReadOptions() const;

    friend class TRichViewAccessible;

    TRVStyle* FStyle = nullptr;
    std::unique_ptr<TRVStyle> FOwnStyle;
    TRVDocument FDocument;
    QTextDocument FTextDocument;
    TRVTextDocumentMap FMap;
    // Where the controls' rooms are, in document coordinates.
    std::vector<QRect> FControlRects;
    QSizeF FContentSize;
    bool FFormatted = false;
    bool FInLayout = false;
    bool FOverLink = false;
    // The target of the link the left button went down on.
    std::optional<QString> FPressedLink;
    int FLeftMargin = 10;
    int FTopMargin = 8;
    int FRightMargin = 10;
    int FBottomMargin = 0;
    TColor FColor = clNone;
    bool FConvertUnknownStylesToZero = true;
    bool FAutoHeight = false;
};
