#include "RichView.h"

// Placeholder bodies until the viewer is written.
TRichView::TRichView(QWidget* parent) : QAbstractScrollArea(parent) {}
TRichView::~TRichView() = default;
void TRichView::paintEvent(QPaintEvent*) {}
void TRichView::resizeEvent(QResizeEvent*) {}
void TRichView::scrollContentsBy(int, int) {}
void TRichView::mousePressEvent(QMouseEvent*) {}
void TRichView::mouseReleaseEvent(QMouseEvent*) {}
void TRichView::mouseMoveEvent(QMouseEvent*) {}
QSize TRichView::sizeHint() const { return {}; }
