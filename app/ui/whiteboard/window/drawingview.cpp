#include "whiteboard/window/drawingview.h"

#include "wb/boardpath.h"

namespace orbui {

struct DrawingView::Preview {};

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {}
DrawingView::~DrawingView() = default;
void DrawingView::panGesture(PanState, QPointF) {}
void DrawingView::longPressGesture(PanState, QPointF) {}
void DrawingView::drawBeginPoint(QPointF) {}
void DrawingView::drawMovedPoint(QPointF) {}
void DrawingView::addTimer() {}
void DrawingView::refreshPencilOperate() {}
void DrawingView::deleteTimer() {}
void DrawingView::clearDrawingView() {}
bool DrawingView::isDrawingPencil() const { return false; }
const wb::BoardPath* DrawingView::previewPath() const { return nullptr; }
void DrawingView::paintEvent(QPaintEvent*) {}
void DrawingView::mousePressEvent(QMouseEvent*) {}
void DrawingView::mouseMoveEvent(QMouseEvent*) {}
void DrawingView::mouseReleaseEvent(QMouseEvent*) {}
void DrawingView::keyPressEvent(QKeyEvent*) {}
bool DrawingView::event(QEvent* event) { return QWidget::event(event); }
void DrawingView::losePan() {}

DataMeetingFlippedView::DataMeetingFlippedView(QWidget* parent) : QWidget(parent) {}

}  // namespace orbui

#include "moc_drawingview.cpp"
