#include "whiteboard/window/whiteboardcollectionviewitem.h"

namespace orbui {

WhiteBoardCollectionViewItem::WhiteBoardCollectionViewItem(QWidget* parent) : QWidget(parent) {}
WhiteBoardCollectionViewItem::~WhiteBoardCollectionViewItem() = default;
void WhiteBoardCollectionViewItem::deleteBoardButtonWithTarget(std::function<void(int64_t)> action) {
  deleteAction_ = std::move(action);
}
void WhiteBoardCollectionViewItem::setCellStyleBySelected(bool selected) { selected_ = selected; }
QString WhiteBoardCollectionViewItem::boardNameText(uint32_t) { return {}; }
void WhiteBoardCollectionViewItem::mouseMoveEvent(QMouseEvent*) {}
void WhiteBoardCollectionViewItem::mousePressEvent(QMouseEvent*) {}
void WhiteBoardCollectionViewItem::leaveEvent(QEvent*) {}

}  // namespace orbui

#include "moc_whiteboardcollectionviewitem.cpp"
