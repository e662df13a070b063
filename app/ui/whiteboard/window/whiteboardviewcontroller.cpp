#include "whiteboard/window/whiteboardviewcontroller.h"

#include "wb/whiteboardview.h"

namespace orbui {

WhiteboardViewController::WhiteboardViewController(std::shared_ptr<wb::BoardImages> images, QObject* parent)
    : QObject(parent), whiteBoardView_(std::make_unique<wb::WhiteBoardView>(std::move(images))) {}
WhiteboardViewController::~WhiteboardViewController() = default;
void WhiteboardViewController::setBoardSize(int, int) {}
QSize WhiteboardViewController::boardSize() const { return {}; }
std::vector<uint8_t> WhiteboardViewController::getCurrentWhiteBoardImage(double) const { return {}; }

WhiteboardWindowController::WhiteboardWindowController(WhiteboardViewController* content, QObject* parent)
    : QObject(parent), content_(content) {}
WhiteboardWindowController::~WhiteboardWindowController() = default;
void WhiteboardWindowController::setFrame(const QRect& frame) { frame_ = frame; }
void WhiteboardWindowController::close() { closed_ = true; }

}  // namespace orbui

#include "moc_whiteboardviewcontroller.cpp"
