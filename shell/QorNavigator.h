#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Pictures shared by the controls that draw them; the controls do not own
// the list.
using TImageList = QList<QPixmap>;

// The light 1 x 23 gradient behind captions, stretched over the area it fills.
QImage CaptionGradient();

enum class TToolButtonState { Normal = 1, Hot = 2, Pressed = 3 };

// A pressed link stays pressed while the pointer moves; any other is hot
// exactly while the pointer is inside it.
TToolButtonState ToolButtonStateAfterMove(TToolButtonState state, bool inside);
// Only the link under the pointer becomes pressed.
TToolButtonState ToolButtonStateAfterPress(TToolButtonState state, bool inside);
struct TToolButtonRelease
{
    TToolButtonState State;
    bool Click;
};
// A click needs press and release on the same link.
TToolButtonRelease ToolButtonStateAfterRelease(TToolButtonState state, bool inside);

struct TToolButtonMeasure
{
    int TextWidth;
    bool Right;
};
// Each link is 38 pixels wider than its text and 4 apart from the next;
// right-side links run leftwards from width - 14 in list order, left-side
// links rightwards from 4; all span 4 .. height - 4.
QList<QRect> LayoutToolButtons(const QList<TToolButtonMeasure>& buttons, const QSize& toolBarSize);

// Where an image goes centred in a 32-pixel-wide box at box's left, over
// box's height; halves are cut toward zero.
QPoint CenteredImagePosition(const QRect& box, const QSize& imageSize);

// A navigation panel's page: 4 pixels inside the frame, below the caption.
QRect NavPageBounds(const QSize& panelSize, int captionHeight);

class TQorToolBar;

// One text link of a toolbar, drawn by it.
class TQorToolButton
{
public:
    using TClickHandler = std::function<void(TQorToolButton* sender)>;

    TToolButtonState State() const { return FState; }
    TQorToolBar* QorToolBar() const { return FQorToolBar; }
    const QString& Caption() const { return FCaption; }
    // In toolbar coordinates.
    const QRect& Rect() const { return FRect; }
    bool Right() const { return FRight; }
    void* Data() const { return FData; }
    const TImageList* ImageList() const { return FImageList; }
    int ImageIndex() const { return FImageIndex; }

private:
    friend class TQorToolBar;
    TQorToolButton(const QString& caption, TQorToolBar* toolBar, TClickHandler onClick);

    TToolButtonState FState = TToolButtonState::Normal;
    TQorToolBar* FQorToolBar;
    QString FCaption;
    QRect FRect;
    bool FRight = false;
    void* FData = nullptr;
    const TImageList* FImageList = nullptr;
    int FImageIndex = -1;
    TClickHandler FOnClick;
};

// A strip of text links with icons on the caption gradient. A link is
// underlined while the pointer is over it and clicks on release. From the
// keyboard, the arrows move a focus frame along the links as they stand and
// Space or Enter clicks the framed one; a screen reader sees a tool bar of
// buttons named by their captions.
class TQorToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit TQorToolBar(QWidget* parent = nullptr);
    ~TQorToolBar() override;

    const TImageList* ImageList() const { return FImageList; }
    void SetImageList(const TImageList* value) { FImageList = value; }

    // A negative image index draws no icon.
    TQorToolButton* AddButton(const QString& caption, bool right, int imageIndex, void* data,
        TQorToolButton::TClickHandler onClick);
    // Null outside the list.
    TQorToolButton* GetButton(int index) const;
    int ButtonCount() const { return int(FButtons.size()); }
    // An index outside the list is ignored.
    void SetButtonCaption(int index, const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TQorToolButtonAccessible;

    void UpdateButtons();
    // Indexes of the links from left to right.
    std::vector<int> VisualOrder() const;
    void ClickButton(int index);

    const TImageList* FImageList = nullptr;
    std::vector<std::unique_ptr<TQorToolButton>> FButtons;
    // The link Space or Enter clicks.
    int FFocusIndex = -1;
};

class TQorTranspPanel;

// A framed container with a caption strip; of its pages (TQorTranspPanel
// children) only the current one is shown. The localisation store sets the
// caption through the "caption" property. A screen reader sees a group named
// by the caption, the caption first in it as a heading.
class TQorNavPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)

public:
    explicit TQorNavPanel(QWidget* parent = nullptr);

    // At most the first 129 characters of what was set.
    QString Caption() const;
    void SetCaption(const QString& value);
    int CaptionHeight() const { return FCaptionHeight; }
    void SetCaptionHeight(int value);
    const TImageList* CaptionImageList() const { return FCaptionImageList; }
    void SetCaptionImageList(const TImageList* value);
    // Negative: no image.
    int CaptionImageIndex() const { return FCaptionImageIndex; }
    void SetCaptionImageIndex(int value);

    int CurrentIndex() const { return FCurrentIndex; }
    // Clamped to the pages there are; without pages it waits for the first.
    void SetCurrentIndex(int value);
    void ShowPanel(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    friend class TQorTranspPanel;
    void AddPage(TQorTranspPanel* page);
    void ShowCurrentPage();

    int FCaptionHeight = 25;
    QList<TQorTranspPanel*> FPanels;
    int FCurrentIndex = 0;
    // The index asked for last, which may wait for its page.
    int FTempValue = 0;
    const TImageList* FCaptionImageList = nullptr;
    int FCaptionImageIndex = -1;
    QString FCaption;
};

// A page of a navigation panel: created as the panel's child it joins the
// panel and keeps itself in the panel's page bounds. Transparent pages fill
// themselves with their own background colour; others show the panel's.
class TQorTranspPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TQorTranspPanel(QWidget* parent = nullptr);

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    TQorNavPanel* ParentQorNavPanel() const { return FParentQorNavPanel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TQorNavPanel;
    void KeepInPlace();

    bool FTransparent = false;
    TQorNavPanel* FParentQorNavPanel = nullptr;
};
