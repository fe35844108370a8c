#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>

// Counts the paints of the objects it filters and the pixels they cover.
class TPaintCounter : public QObject
{
public:
    int Paints = 0;
    double Pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                Pixels += double(rect.width()) * rect.height();
        }
        return false;
    }
};
