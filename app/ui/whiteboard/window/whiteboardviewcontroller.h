#pragma once
// The hidden board of one tab: WhiteboardViewController holds its own board
// container (wb::WhiteBoardView) that every operation of that board is
// drawn into, current or not, so that a picture of any board can be taken.
// It is never shown: a picture is a BoardSurface render of the container
// at the visible board's size, on white.
//
// WhiteboardWindowController: the per-tab window controller of the
// dictionaries (never mapped either); it holds the tab's view controller
// as its content and keeps the frame the container covers.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wb {
class BoardImages;
class WhiteBoardView;
}  // namespace wb

namespace orbui {

class WhiteboardViewController : public QObject {
  Q_OBJECT

 public:
  explicit WhiteboardViewController(std::shared_ptr<wb::BoardImages> images, QObject* parent = nullptr);
  ~WhiteboardViewController() override;

  // The tab's board container (owned).
  wb::WhiteBoardView* whiteBoardView() const { return whiteBoardView_.get(); }
  // Sets the container's size (the data-meeting window's board area).
  void setBoardSize(int width, int height);
  QSize boardSize() const;

  // No callbacks of its own.
  void setModelCallback() {}
  // PNG bytes of the board on white at its size (empty for a zero size).
  std::vector<uint8_t> getCurrentWhiteBoardImage(double ratio = 1) const;

 private:
  std::unique_ptr<wb::WhiteBoardView> whiteBoardView_;
};

class WhiteboardWindowController : public QObject {
  Q_OBJECT

 public:
  explicit WhiteboardWindowController(WhiteboardViewController* content, QObject* parent = nullptr);
  ~WhiteboardWindowController() override;

  WhiteboardViewController* contentViewController() const { return content_; }
  // The frame the tab's board covers (the data-meeting window's origin and
  // its content's size); setting it sizes the container too.
  void setFrame(const QRect& frame);
  QRect frame() const { return frame_; }
  // Closed: taken out of the dictionaries; closing twice does nothing.
  void close();
  bool isClosed() const { return closed_; }

 private:
  QPointer<WhiteboardViewController> content_;
  QRect frame_;
  bool closed_ = false;
};

}  // namespace orbui
