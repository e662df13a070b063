#pragma once
// The small controls the pages put into their layouts, each a Qt control
// that changes only what is said here.
//
// - NDNoDragTextView: a text edit that takes no drops.
// - NDBaseScrollView: a scroll area that reports every move of its visible
//   document rectangle (top-left origin: y 0 is the top) to its delegate.
// - NDBanTableScrollView: the same, whose delegate may veto wheel events.
// - NDTileScrollView: the content runs under the scroll bars.
// - CustomTableScrollView: wheel events do nothing.
// - CustomScroller: a thin scroll bar: no track, a rounded grey knob.
// - MySliderCell: a slider drawn as a 2-pixel bar, the part up to the value
//   in the accent colour; in meeting mode a white 16 × 16 knob.
// - NDMaskView: swallows every mouse press (a left press goes to its
//   delegate), so nothing under it gets a click.
// - NDNSSplitView: a splitter with a clear, 1-pixel divider.
// - NDImageUtil::getGrayImage: a grey copy (transparent parts black).

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTextEdit>
#include <QWidget>

class QWheelEvent;
class QMouseEvent;

namespace orbui {

// The accent colour of the application.
inline QColor ndAccentColor() { return QColor(30, 148, 218); }

class NDNoDragTextView : public QTextEdit {
  Q_OBJECT

 public:
  explicit NDNoDragTextView(QWidget* parent = nullptr);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class NDBaseScrollView;

class NDBaseScrollViewDelegate {
 public:
  virtual ~NDBaseScrollViewDelegate() = default;
  // True lets the view scroll by the wheel (asked by NDBanTableScrollView).
  virtual bool baseScrollViewWheel(NDBaseScrollView* view, QWheelEvent* event) { return true; }
  virtual void baseScrollViewDidContentOffsetChange(NDBaseScrollView* view, const QRect& visible) {}
};

class NDBaseScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit NDBaseScrollView(QWidget* parent = nullptr);
  void setDelegate(NDBaseScrollViewDelegate* delegate) { delegate_ = delegate; }
  NDBaseScrollViewDelegate* delegate() const { return delegate_; }
  // The part of the document in view.
  QRect visibleDocumentRect() const;

 private:
  void reportOffset();

  NDBaseScrollViewDelegate* delegate_ = nullptr;
};

class NDBanTableScrollView : public NDBaseScrollView {
  Q_OBJECT

 public:
  explicit NDBanTableScrollView(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

class NDTileScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit NDTileScrollView(QWidget* parent = nullptr);
  // The scroll bars over the content (shown while there is something to
  // scroll), kept in step with the area's own.
  QScrollBar* overlayScrollBar(Qt::Orientation orientation) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void tile();

  QScrollBar* vertical_ = nullptr;
  QScrollBar* horizontal_ = nullptr;
};

class CustomTableScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit CustomTableScrollView(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

class CustomScroller : public QScrollBar {
  Q_OBJECT

 public:
  explicit CustomScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
  // The knob's rounded rectangle: the knob inset by 4 on its long sides.
  QRect knobOverlayRect() const;
  // Changes made between these two (nested) repaint nothing on their own:
  // the last release repaints the bar once if the knob is not where it was
  // painted (a range that grows and a value set to its new end in one step
  // leave a knob at the bottom where it was).
  void holdRepaints();
  void releaseRepaints();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Repaints only when the knob moves or changes its length.
  void sliderChange(SliderChange change) override;

 private:
  // The knob as last painted (invalid: not painted yet).
  QRect paintedKnob_;
  int held_ = 0;
  bool changedWhileHeld_ = false;
};

// Holds a bar's repaints for a scope (nothing for a bar of another kind).
class ScrollerRepaintHold {
 public:
  explicit ScrollerRepaintHold(QScrollBar* bar) : bar_(qobject_cast<CustomScroller*>(bar)) {
    if (bar_ != nullptr) bar_->holdRepaints();
  }
  ~ScrollerRepaintHold() {
    if (bar_ != nullptr) bar_->releaseRepaints();
  }
  ScrollerRepaintHold(const ScrollerRepaintHold&) = delete;
  ScrollerRepaintHold& operator=(const ScrollerRepaintHold&) = delete;

 private:
  QPointer<CustomScroller> bar_;
};

class MySliderCell : public QSlider {
  Q_OBJECT

 public:
  static constexpr int kKnobSize = 16;

  explicit MySliderCell(QWidget* parent = nullptr);
  void sliderCellIsInMeeting(bool inMeeting);
  bool isMeetingSlider() const { return isMeetingSlider_; }
  // The filled part of the bar, as last drawn.
  QRect leftBarRect() const { return leftBarRect_; }
  // The bar and the meeting knob for the current value and size.
  QRect barRect() const;
  QRect meetingKnobRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int filledWidth() const;

  bool isMeetingSlider_ = false;
  QRect leftBarRect_;
};

class NDMaskViewDelegate {
 public:
  virtual ~NDMaskViewDelegate() = default;
  virtual void ndMaskViewMouseDown(QMouseEvent* event) {}
};

class NDMaskView : public QWidget {
  Q_OBJECT

 public:
  explicit NDMaskView(QWidget* parent = nullptr);
  void setDelegate(NDMaskViewDelegate* delegate) { delegate_ = delegate; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  NDMaskViewDelegate* delegate_ = nullptr;
};

class NDNSSplitView : public QSplitter {
  Q_OBJECT

 public:
  explicit NDNSSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
};

class NDImageUtil {
 public:
  NDImageUtil() = delete;
  // A grey copy of the same pixel size; transparent parts come out black.
  static QImage getGrayImage(const QImage& image);
};

}  // namespace orbui
