#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QWidget>

// The white header band of the begin-exam and new-student dialogs.

// Where the server's logo picture goes in the candidate dialog's header, and
// what moves below it.
struct TLogoHeaderLayout
{
    // The image control; the picture is drawn from its top-left corner,
    // unscaled or stretched to the control.
    QRect ImageRect;
    bool Stretched = false;
    int DividerTop = 0;
    int HintTop = 0;
};

constexpr int kLogoHeaderHeight = 100;
constexpr int kLogoHeaderMaxUnscaledWidth = 400;
constexpr int kHeaderDividerHeight = 10;

// A picture at most 100 high and 400 wide keeps its size; a larger one is
// made 100 high, its width in proportion, rounded half to even. Either is
// centred in whole pixels, or spans the client width when it would not
// leave at least one pixel. The divider lies 8 above the image's bottom.
TLogoHeaderLayout CustomLogoHeaderLayout(QSize APictureSize, int AClientWidth);

// The program's own header picture.
QPixmap BuiltInHeaderPicture(QSize ASize);

// A bevel that draws one sunken line along its bottom edge.
class TBottomLineBevel : public QWidget
{
public:
    explicit TBottomLineBevel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A header picture: the built-in one, or the server's logo.
class THeaderImage : public QWidget
{
public:
    explicit THeaderImage(QWidget* parent = nullptr);

    // Unscaled from the top-left corner, or stretched to the control.
    void SetPicture(const QPixmap& APicture, bool AStretched);
    const QPixmap& Picture() const { return FPicture; }
    bool Stretched() const { return FStretched; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap FPicture;
    bool FStretched = true;
};
