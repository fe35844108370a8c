#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPaintDevice;
class QPainter;

// A bar chart of the passing score (upper bar, blue) against the candidate's
// (lower bar, red when below the passing score, else green) on a 0 to 1000
// axis with grid lines at every tenth. A screen reader reads the figures.
class TScoreChart : public QWidget
{
    Q_OBJECT

public:
    explicit TScoreChart(QWidget* parent = nullptr);

    // 0: axis labels in percent; otherwise on the 0 to 1000 scale.
    int32_t ScoreMode() const { return FScoreMode; }
    void SetScoreMode(int32_t value);
    // 0 to 1000.
    int32_t CandidateScore() const { return FCandidateScore; }
    void SetCandidateScore(int32_t value);
    int32_t RequiredScore() const { return FRequiredScore; }
    void SetRequiredScore(int32_t value);
    // Pixels left of the plot area.
    int32_t TextOffset() const { return FTextOffset; }
    void SetTextOffset(int32_t value);
    // Pixels below the plot area for the axis labels.
    int32_t BottomTextHeight() const { return FBottomTextHeight; }
    void SetBottomTextHeight(int32_t value);
    int32_t BarHeight() const { return FBarHeight; }
    void SetBarHeight(int32_t value);

    // Draws the chart at the painter's origin in the control's size and
    // font, pixel-exact: the right and bottom edges of a rectangle and the
    // end point of a line are left out, as the report's layout expects.
    void PaintTo(QPainter& painter) const;

    struct TAxisLabel
    {
        QString Text;
        QRect Box;
    };
    // The axis labels and the boxes they are drawn in, left- and
    // top-aligned, in the control's font on the device: a label that would
    // run past the right edge is moved left to end at it.
    std::vector<TAxisLabel> AxisLabels(const QPaintDevice* device) const;

    // The figures the bars show, as text: "Required Score 70%, Your Score 62.5%".
    QString FiguresText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetValue(int32_t& field, int32_t value);

    int32_t FScoreMode = 1;
    int32_t FCandidateScore = 0;
    int32_t FRequiredScore = 700;
    int32_t FTextOffset = 100;
    int32_t FBottomTextHeight = 30;
    int32_t FBarHeight = 20;
};
