/*
 * Stores the outer border style and reapplies it only when it changes.
 */
#include "BaseFrameUnit.h"

TBaseFrame::TBaseFrame(QWidget* AOwner)
    : TFrame(AOwner)
{
}

void TBaseFrame::SetOuterBorderStyle(TBorderStyle value)
{
    if (value == FOuterBorderStyle)
        return;
    FOuterBorderStyle = value;
    ApplyOuterBorderStyle();
}
