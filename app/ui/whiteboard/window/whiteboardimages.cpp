#include "whiteboard/window/whiteboardimages.h"

namespace orbui {

QPixmap whiteboardImage(const QString&, int side) { return QPixmap(side, side); }
QCursor whiteboardPencilCursor() { return QCursor(Qt::ArrowCursor); }

WbImageButton::WbImageButton(QWidget* parent) : QPushButton(parent) { setCheckable(true); }
void WbImageButton::setImageName(const QString& name) { imageName_ = name; }
void WbImageButton::setImages(const QString& normal, const QString& down) {
  normal_ = normal;
  down_ = down;
}
void WbImageButton::setToolTipAndName(const QString& tip) {
  setToolTip(tip);
  setAccessibleName(tip);
}
void WbImageButton::paintEvent(QPaintEvent* event) { QPushButton::paintEvent(event); }

}  // namespace orbui

#include "moc_whiteboardimages.cpp"
