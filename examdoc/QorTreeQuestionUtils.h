#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class TTreeViewEx;

// The pieces of the tree questions' pictures that imitate their answer
// frames: titles, list frames, the up and down buttons and push buttons.

// Bold 10-point Arial on the button face, word-wrapped into rect from its
// top left.
void DrawTreeTitle(QPainter& canvas, const QRect& rect, const QString& text);
// A one-pixel button-shadow outline along rect's edges, inside nothing.
void DrawTreeFrame(QPainter& canvas, const QRect& rect);
// Two 18 x 18 buttons at point and 19 pixels below, with images 0 and 1 of
// images drawn disabled inside them; missing images are left out.
void DrawOrderButtons(QPainter& canvas, const QList<QPixmap>& images, const QPoint& point);
// The width a push button of the pictures needs to show text whole: the
// style's measure of the screen's buttons, taken in the pictures' font, and
// never less than the 75 pixels the buttons were designed with.
int PushButtonWidth(const QString& text);
// A push button width x 23 at point, its text in regular 10-point Arial
// centred 3 pixels below its top.
void DrawPushButton(QPainter& canvas, const QPoint& point, const QString& text, int width);
// The tree's buttons, root and lines shown or hidden together.
void SetTreeLinesVisible(TTreeViewEx& tree, bool visible);
