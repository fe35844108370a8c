#pragma once

#include "foundation/Frame.h"

#include <cstdint>

enum TBorderStyle : uint8_t { bsNone, bsSingle };

// The base of the question views and the frames that stand in for them: a
// border around the frame's content and the two operations every one of
// them answers to.
class TBaseFrame : public TFrame
{
    Q_OBJECT

public:
    explicit TBaseFrame(QWidget* AOwner = nullptr);

    TBorderStyle OuterBorderStyle() const { return FOuterBorderStyle; }
    void SetOuterBorderStyle(TBorderStyle value);

    virtual void ApplyOuterBorderStyle() {}
    // Forgets what the frame shows.
    virtual void Clear() = 0;
    virtual void CloseCalculator() = 0;

private:
    TBorderStyle FOuterBorderStyle = bsSingle;
};
