#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window of the given size sits centred on its parent; halves are
// rounded toward zero.
QPoint CenteredDialogPosition(const QRect& parentGeometry, const QSize& dialogSize);
// Makes dialog centre itself on its parent's window each time it is shown.
void CenterDialogOnShow(QWidget* dialog);
