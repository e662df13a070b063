// The hidden board of one tab and its never-mapped window.
#include "whiteboard/window/whiteboardviewcontroller.h"

#include "wb/whiteboardview.h"
#include "wbqt/boardsurface.h"

namespace orbui {

WhiteboardViewController::WhiteboardViewController(std::shared_ptr<wb::BoardImages> images, QObject* parent)
    : QObject(parent), whiteBoardView_(std::make_unique<wb::WhiteBoardView>(std::move(images))) {
  setObjectName(QStringLiteral("WhiteboardViewController"));
}

// Defined here, where wb::WhiteBoardView is a complete type: the header only forward-declares it,
// and the unique_ptr needs the full type to delete it.
WhiteboardViewController::~WhiteboardViewController() = default;

void WhiteboardViewController::setBoardSize(int width, int height) {
  // Negative sides become 0: (-5, 300) gives 0 x 300, for which getCurrentWhiteBoardImage returns
  // no bytes.
  const wb::BoardSize size{static_cast<double>(std::max(0, width)), static_cast<double>(std::max(0, height))};
  // An unchanged size is not set again, so a frame that only moves leaves the container alone.
  if (whiteBoardView_->frameSize() != size) whiteBoardView_->setFrameSize(size);
}

QSize WhiteboardViewController::boardSize() const {
  const wb::BoardSize size = whiteBoardView_->frameSize();
  return QSize(static_cast<int>(size.width), static_cast<int>(size.height));
}

std::vector<uint8_t> WhiteboardViewController::getCurrentWhiteBoardImage(double ratio) const {
  const QSize size = boardSize();
  // QSize::isEmpty is true when either side is 0, not just both.
  if (size.isEmpty()) return {};
  return wb::BoardSurface::renderPng(*whiteBoardView_, size.width(), size.height(), ratio, true);
}

WhiteboardWindowController::WhiteboardWindowController(WhiteboardViewController* content, QObject* parent)
    : QObject(parent), content_(content) {
  setObjectName(QStringLiteral("WhiteboardWindowController"));
}

WhiteboardWindowController::~WhiteboardWindowController() = default;

void WhiteboardWindowController::setFrame(const QRect& frame) {
  frame_ = frame;
  // The QPointer turns null once the view controller is destroyed; the frame is still kept.
  if (content_ != nullptr) content_->setBoardSize(frame.width(), frame.height());
}

// Only sets the flag: content and frame stay readable.
void WhiteboardWindowController::close() { closed_ = true; }

}  // namespace orbui

#include "moc_whiteboardviewcontroller.cpp"
