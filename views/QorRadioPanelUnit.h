#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QRadioButton;

constexpr int kRadioButtonHeight = 22;
// Room for the button's circle beside its caption.
constexpr int kRadioCaptionPadding = 26;

// Where buttons of the given widths go: left to right from x 0 on the row
// y = topMargin; a button that is not the first of its row and would pass
// the client width starts a new row at x 0, one button height lower. The
// panel's height is the last button's bottom + bottomMargin; none without
// buttons.
struct TRadioPanelLayout
{
    std::vector<QPoint> Positions;
    std::optional<int> Height;

    friend bool operator==(const TRadioPanelLayout&, const TRadioPanelLayout&) = default;
};
TRadioPanelLayout RadioPanelLayout(const std::vector<int>& widths, int clientWidth, int topMargin, int bottomMargin);

// A panel of radio buttons in wrapping rows, as tall as its rows; the
// buttons are laid out again whenever it is resized.
class TCustomRadioPanel : public QFrame
{
    Q_OBJECT

public:
    using TRadioClickEvent = std::function<void(TCustomRadioPanel* APanel, QRadioButton* AButton)>;

    explicit TCustomRadioPanel(QWidget* AOwner = nullptr);
    ~TCustomRadioPanel() override;

    // A button captioned ATitle, as wide as its caption in the panel's font
    // + 26 and 22 high, placed after the others.
    QRadioButton* AddRadioButton(const QString& ATitle);
    // nullptr for an index outside the list.
    QRadioButton* GetRadioButton(int AIndex) const;
    int RadioButtonCount() const { return int(FRadioButtonList.size()); }
    void UpdateLayout();

    int TopMargin() const { return FTopMargin; }
    void SetTopMargin(int value);
    int BottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(int value);
    const TRadioClickEvent& OnRadioClick() const { return FOnRadioButtonClick; }
    void SetOnRadioClick(TRadioClickEvent handler) { FOnRadioButtonClick = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int FTopMargin = 0;
    int FBottomMargin = 0;
    std::vector<QRadioButton*> FRadioButtonList;
    TRadioClickEvent FOnRadioButtonClick;
};

class TRadioPanel : public TCustomRadioPanel
{
    Q_OBJECT

public:
    using TCustomRadioPanel::TCustomRadioPanel;
};
