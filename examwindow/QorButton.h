#pragma once

#include <QPushButton>

// The push button of the exam window. Its accelerator is Alt with the marked
// letter and nothing else, so that letters typed into an answer never press
// it, and it presses at once rather than after a flash.
class TButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override;
};
