#pragma once

#include <QWidget>

// Base of the program's frames: reusable panels that localise themselves.
// The form that holds a frame leaves the frame's own components alone.
class TFrame : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};
