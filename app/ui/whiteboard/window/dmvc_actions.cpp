#include "whiteboard/window/datameetingviewcontroller.h"

namespace orbui {

void DataMeetingViewController::drawingViewDrawAtBeginPointEndPoint(DrawingView* view, QPointF begin, QPointF end) {}
void DataMeetingViewController::drawingViewDrawPoints(DrawingView* view, const std::vector<QPointF>& points, const std::string& pencilEntityId, bool finished) {}
void DataMeetingViewController::drawingViewLongPressAtPoint(DrawingView* view, QPointF p) {}
void DataMeetingViewController::drawingViewTouchesAtPoint(DrawingView* view, QPointF p) {}
void DataMeetingViewController::drawingViewTouchesBeganAtPoint(DrawingView* view, QPointF p) {}
void DataMeetingViewController::drawingViewTouchesMovedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) {}
void DataMeetingViewController::drawingViewTouchesEndedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) {}
void DataMeetingViewController::deleteImageButtonClicked() {}
void DataMeetingViewController::clearChooseImageState() {}
void DataMeetingViewController::updateDeleteImageButtonAndChooseImageState() {}
void DataMeetingViewController::updateInsertImageStateByImageOperateData(const orb::OperationPtr& op) {}
void DataMeetingViewController::moveDeleteImageButton(QPointF vector) {}
void DataMeetingViewController::insertPictureFile(const QString& path) {}
void DataMeetingViewController::panGesture(GripState state, QPointF translation) {}
void DataMeetingViewController::refreshTrackingArea() {}
void DataMeetingViewController::mouseMoved(QPointF p) {}
void DataMeetingViewController::mouseExited() {}
void DataMeetingViewController::mouseMoveEvent(QMouseEvent* event) { OrbMacViewController::mouseMoveEvent(event); }
void DataMeetingViewController::leaveEvent(QEvent* event) { OrbMacViewController::leaveEvent(event); }
bool DataMeetingViewController::eventFilter(QObject* watched, QEvent* event) {
  return OrbMacViewController::eventFilter(watched, event);
}
void DataMeetingViewController::loadPictureControls() {}
void DataMeetingViewController::placeDeleteImageButton(const QRectF& pictureFrame) {}

}  // namespace orbui
