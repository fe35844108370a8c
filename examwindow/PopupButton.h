#pragma once

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QToolButton>

#include <vector>

// The caption with its first "&" taken out and no accelerator left in it.
QString CaptionWithoutAccelerator(const QString& caption);

// Where the menu opens so that it stands above the button: 20 pixels per
// item and 6 more above the button's top-left corner.
QPoint PopupMenuTopLeft(QPoint buttonTopLeft, int itemCount);

// One row of the drop arrow, from Left to Right excluded.
struct TArrowLine
{
    int Y = 0;
    int Left = 0;
    int Right = 0;

    bool operator==(const TArrowLine&) const = default;
};

// The rows of the downward triangle in the right ArrowWidth pixels.
std::vector<TArrowLine> PopupArrowLines(QSize buttonSize, int arrowWidth);

// The review button of the exam window: a speed button with a drop arrow
// whose press opens its menu above it; so do Space, Enter and the down
// arrow. A screen reader sees a menu button with the menu as its child.
class TPopupButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TPopupButton(QWidget* parent = nullptr);

    int ArrowWidth() const { return FArrowWidth; }
    void SetArrowWidth(int value);
    // The caption as set; the button shows it without an accelerator.
    QString Caption() const { return FAmpersandCaption; }
    void SetCaption(const QString& value);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TPopupButtonAccessible;

    void OpenMenu(bool pressed);

    int FArrowWidth = 13;
    QString FAmpersandCaption;
    QPointer<QMenu> FPopupMenu;
};
