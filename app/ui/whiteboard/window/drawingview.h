#pragma once
// DrawingView: the transparent input layer exactly over the visible board.
// It turns the mouse into drawing input and reports it to its delegate; it
// keeps no board content and never talks to the model.
//
// Mouse to gesture: a press reports touchesAtPoint (mouseDown); the first
// move with the left button held begins the pan gesture at the press point,
// each further move changes it, the release ends it. A pan that is lost
// (the grab lost, the window deactivated, Escape, a dialog over it) is
// cancelled: an open pencil stroke then ends with a finished batch, so that
// no stroke stays open on the board (an unfinished last stroke blocks undo
// for everybody).
//
// The pencil: points 16 points below the pointer, delivered in batches every
// 0.12 s (a UiTimer on the models' clock) and once more, finished, at the
// end. The preview (the figure being made) is painted through the board
// engine's painter (QtBoardPainter).
//
// DataMeetingFlippedView: a plain widget of the window (Qt's coordinates
// are already top-left).
//
// Main thread only.

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/uitimer.h"
#include "orb/whiteboard/boardgeometry.h"

class QPainter;

namespace wb {
class BoardPath;
}

namespace orbui {

class DrawingView;

// The drawing types (values as the tool bar and the delegate use them).
enum DrawingType : int32_t {
  DrawingLine = 0,
  DrawingCircle = 1,
  DrawingRectangle = 2,
  DrawingRectangleErase = 3,
  DrawingPencil = 5,
  DrawingDragImage = 9,
  DrawingChooseImage = 11,
  DrawingDragScreen = 12,
};

// The receiver of the view's reports. Every method is optional: the view
// asks respondsTo() before each report and skips it when false.
class DrawingViewDelegate {
 public:
  enum class Method {
    DrawAtBeginPointEndPoint,
    DrawPoints,
    LongPressAtPoint,
    TouchesAtPoint,
    TouchesBeganAtPoint,
    TouchesMovedAtPoint,
    TouchesEndedAtPoint,
  };
  virtual ~DrawingViewDelegate() = default;
  virtual bool respondsTo(Method) const { return true; }

  virtual void drawingViewDrawAtBeginPointEndPoint(DrawingView* view, QPointF begin, QPointF end) {}
  // points: the view's array, read during the call only (emptied after it).
  virtual void drawingViewDrawPoints(DrawingView* view, const std::vector<QPointF>& points,
                                     const std::string& pencilEntityId, bool finished) {}
  virtual void drawingViewLongPressAtPoint(DrawingView* view, QPointF p) {}
  virtual void drawingViewTouchesAtPoint(DrawingView* view, QPointF p) {}
  virtual void drawingViewTouchesBeganAtPoint(DrawingView* view, QPointF p) {}
  virtual void drawingViewTouchesMovedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) {}
  virtual void drawingViewTouchesEndedAtPoint(DrawingView* view, QPointF p, QPointF movedVector) {}
};

class DrawingView : public QWidget {
  Q_OBJECT

 public:
  // The states of the pan gesture.
  enum class PanState { Began, Changed, Ended, Cancelled, Failed };
  // The pencil's offset below the pointer and its delivery period.
  static constexpr double kPencilOffsetY = 16;
  static constexpr int kPencilPeriodMs = 120;

  explicit DrawingView(QWidget* parent = nullptr);
  ~DrawingView() override;

  // ---- properties
  DrawingViewDelegate* delegate = nullptr;  // not owned
  int32_t drawingType = DrawingPencil;
  uint32_t lineWidth = 2;
  QColor lineColor = Qt::white;
  double totalScale = 0;
  QPointF beginPoint;
  QPointF lastMovedPoint;
  std::vector<QPointF> pointsArray;  // pencil points since the last delivery
  std::string pencilEntityId;        // "" when no stroke is open

  // ---- the gesture's steps (the mouse events call them; tests too)
  void panGesture(PanState state, QPointF p);
  void longPressGesture(PanState state, QPointF p);
  void drawBeginPoint(QPointF p);
  void drawMovedPoint(QPointF p);
  void addTimer();
  void refreshPencilOperate();
  void deleteTimer();
  // Drops the preview and an open stroke (no finished batch is sent).
  void clearDrawingView();
  // Whether a pencil stroke is open (its timer runs).
  bool isDrawingPencil() const;

  // ---- the preview (for tests): its path, and how many times it was painted
  const wb::BoardPath* previewPath() const;
  uint64_t previewPaints() const { return previewPaints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // A pan in progress is cancelled (a lost grab, a dialog, Escape).
  void losePan();
  // Whether the delegate takes the report (a delegate is set and answers yes).
  bool delegateTakes(DrawingViewDelegate::Method method) const;
  // Schedules the repaint of the preview's area: what it covered at its last
  // paint and what it covers now (the whole view when asked). The board
  // under the view keeps its cached frame; only this area is composed again.
  void updatePreview(bool wholeView);
  // The area a path painted with the current settings covers (its bounds and
  // the stroke's reach), in the view's pixels.
  QRectF previewReach(const wb::BoardPath& path) const;
  // Delivers the open stroke's last batch (finished) and closes the stroke.
  void finishPencilStroke();
  // Paints the pencil's preview through its layer (only what was added since
  // the last frame is stroked; opaque colours).
  void paintPencilLayer(QPainter& qp, const wb::BoardPath& path, uint32_t color);

  struct Preview;
  std::unique_ptr<Preview> preview_;
  UiTimer pencilTimer_;
  bool hasPointsArray_ = false;  // pointsArray exists (none after clearDrawingView until a stroke begins)
  bool pressed_ = false;
  bool panning_ = false;
  QPointF pressPoint_;
  QPointF lastPointer_;  // where the pointer was last seen in a pan (a lost pan ends there)
  QRectF paintedReach_;  // the preview's area at its last scheduled paint
  uint64_t previewPaints_ = 0;
};

class DataMeetingFlippedView : public QWidget {
  Q_OBJECT

 public:
  explicit DataMeetingFlippedView(QWidget* parent = nullptr);
  bool isFlipped() const { return true; }
};

}  // namespace orbui
