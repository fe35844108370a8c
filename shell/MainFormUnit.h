#pragma once

#include <QMainWindow>

// The program's main window. For now it is an empty frame that the
// program's start-up can show and close.
class TQorClientMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TQorClientMainForm(QWidget* parent = nullptr);
};
