#pragma once

#include <QMargins>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QWidget>

class QColor;
class QFrame;
class QPainter;

enum class TPanelAlignment { Left, Center, Right };
enum class TPanelBevel { None, Lowered, Raised };
enum class TFlatBorderStyle { None, Single };

// What a flat panel draws outside its client area, in the order the cases
// are tried.
enum class TFlatPanelFrame { SingleFlat, Single3D, BottomWhiteLine, None };

TFlatPanelFrame FlatPanelFrame(TFlatBorderStyle borderStyle, bool ctl3D, bool showBottomWhiteLine);
// The frame of a scrolling control with that border: a 1-pixel button-shadow
// box when single without 3-D look, sunken when single with it.
void ApplyFlatBorderFrame(QFrame& frame, TFlatBorderStyle borderStyle, bool ctl3D);
// Draws the flat box over the frame Qt painted: the plain box takes the text
// colour, the flat look wants the shadow.
void PaintFlatBorderFrame(QWidget& widget);
// The room the frame takes, kept as the widget's contents margins.
QMargins FlatPanelFrameMargins(TFlatPanelFrame frame);
// The client area less the panel's insets; the panel paints only here.
QRect FlatPanelPaintRect(const QRect& clientRect, int leftBorder, int topBorder, int rightBorder, int bottomBorder);
// Width rings of one pixel, top and left in one colour, right and bottom in
// the other; rect shrinks by what was drawn.
void DrawFrame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight, int width);

// A panel with per-side insets and a flat one-pixel frame.
class TFlatPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TFlatPanel(QWidget* parent = nullptr);

    int TopBorder() const { return FTopBorder; }
    void SetTopBorder(int value);
    int LeftBorder() const { return FLeftBorder; }
    void SetLeftBorder(int value);
    int RightBorder() const { return FRightBorder; }
    void SetRightBorder(int value);
    int BottomBorder() const { return FBottomBorder; }
    void SetBottomBorder(int value);
    // False leaves the background as it is and paints only the insets' inside.
    bool EraseBkgnd() const { return FEraseBkgnd; }
    void SetEraseBkgnd(bool value);
    bool ShowBottomWhiteLine() const { return FShowBottomWhiteLine; }
    void SetShowBottomWhiteLine(bool value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    TPanelAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPanelAlignment value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    TFlatBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFlatBorderStyle value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateFrame();
    void PaintFrame(QPainter& painter) const;
    void PaintBevel(QPainter& painter, QRect& rect, TPanelBevel bevel) const;

    int FTopBorder = 0;
    int FLeftBorder = 0;
    int FRightBorder = 0;
    int FBottomBorder = 0;
    bool FEraseBkgnd = true;
    bool FShowBottomWhiteLine = false;
    QString FCaption;
    TPanelAlignment FAlignment = TPanelAlignment::Center;
    TPanelBevel FBevelOuter = TPanelBevel::Raised;
    TPanelBevel FBevelInner = TPanelBevel::None;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TFlatBorderStyle FBorderStyle = TFlatBorderStyle::None;
    bool FCtl3D = true;
};

// A scroll box whose single border is flat without the 3-D look.
class TFlatScrollBox : public QScrollArea
{
    Q_OBJECT

public:
    explicit TFlatScrollBox(QWidget* parent = nullptr);

    TFlatBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFlatBorderStyle value);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

protected:
    bool event(QEvent* event) override;

private:
    bool HasFlatFrame() const { return FBorderStyle == TFlatBorderStyle::Single && !FCtl3D; }
    void UpdateFrame();

    TFlatBorderStyle FBorderStyle = TFlatBorderStyle::Single;
    bool FCtl3D = true;
};

enum TQorSpeedButtonType { qsbUp, qsbDown };

// The up and down buttons of a tree answer frame. The type names the role;
// the caller gives the button its picture.
class TQorSpeedButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TQorSpeedButton(QWidget* parent = nullptr);

    TQorSpeedButtonType SpeedButtonType() const { return FSpeedButtonType; }
    void SetSpeedButtonType(TQorSpeedButtonType value) { FSpeedButtonType = value; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TQorSpeedButtonType FSpeedButtonType = qsbUp;
};
