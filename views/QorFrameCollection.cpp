/*
 * Switches which of a window's frames is shown in a parent control, one frame at a time.
 */
#include "QorFrameCollection.h"

#include <QWidget>

// A null control leaves both the form and the control null.
TQorFrameCollection::TQorFrameCollection(QWidget* AParentControl)
    : FParentForm(AParentControl ? AParentControl->parentWidget() : nullptr)
    , FParentControl(AParentControl)
{
}

void TQorFrameCollection::SetVisibleFrame(TBaseFrame* AFrame)
{
    if (AFrame == FVisibleFrame)
        return;
    if (AFrame)
        AFrame->show();
    if (FVisibleFrame)
        FVisibleFrame->hide();
    FVisibleFrame = AFrame;
}
