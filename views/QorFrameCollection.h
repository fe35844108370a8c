#pragma once

#include "views/BaseFrameUnit.h"

#include <QObject>
#include <QPointer>

class QWidget;

// The frames of one window, shown one at a time in a parent control.
class TQorFrameCollection : public QObject
{
    Q_OBJECT

public:
    // The control's parent is taken as the form.
    explicit TQorFrameCollection(QWidget* AParentControl);

    QWidget* ParentControl() const { return FParentControl; }
    QWidget* ParentForm() const { return FParentForm; }
    TBaseFrame* VisibleFrame() const { return FVisibleFrame; }
    // Shows the new frame before it hides the one shown so far, so that the
    // control never shows an empty area; the frame already shown stays as
    // it is. nullptr hides the one shown.
    void SetVisibleFrame(TBaseFrame* AFrame);
    int SplitterHeight() const { return GetSplitterHeight(); }

    virtual int GetSplitterHeight() const { return 100; }
    virtual void SetSplitterHeight(int /*AHeight*/) {}
    virtual void InitializeFrames() {}
    virtual void CloseCalculator() = 0;
    virtual void ToInitialState() = 0;
    virtual void Clear() {}

private:
    QWidget* FParentForm = nullptr;
    QWidget* FParentControl = nullptr;
    QPointer<TBaseFrame> FVisibleFrame;
};
