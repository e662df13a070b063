/*
 * Small Qt widgets, plus a grey-image helper, that adjust a few events or paint routines and leave
 * the rest to their Qt base. The scroll views turn scroll bar changes into delegate calls or
 * mirror them onto overlay bars. The scroller and the slider work out their geometry in const
 * helpers from the current state, and their paint routines draw from those. Delegates are raw
 * pointers checked only for null, so one must be unset before it is destroyed.
 */
#include "base/ndcontrols.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace orbui {

// ---- NDNoDragTextView

NDNoDragTextView::NDNoDragTextView(QWidget* parent) : QTextEdit(parent) {
  setAcceptDrops(false);
  // Drag events reach a scroll area through its viewport, so the flag is cleared there as well.
  viewport()->setAcceptDrops(false);
}

void NDNoDragTextView::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }

void NDNoDragTextView::dragMoveEvent(QDragMoveEvent* event) { event->ignore(); }

void NDNoDragTextView::dropEvent(QDropEvent* event) { event->ignore(); }

// ---- NDBaseScrollView

NDBaseScrollView::NDBaseScrollView(QWidget* parent) : QScrollArea(parent) {
  // Wheel, drag and program moves all end in a bar's valueChanged. A diagonal move changes both
  // bars and so reports twice; a resize that leaves both values alone reports nothing.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportOffset(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { reportOffset(); });
}

QRect NDBaseScrollView::visibleDocumentRect() const {
  return QRect(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
               viewport()->height());
}

void NDBaseScrollView::reportOffset() {
  if (delegate_ != nullptr) delegate_->baseScrollViewDidContentOffsetChange(this, visibleDocumentRect());
}

// ---- NDBanTableScrollView

NDBanTableScrollView::NDBanTableScrollView(QWidget* parent) : NDBaseScrollView(parent) {}

void NDBanTableScrollView::wheelEvent(QWheelEvent* event) {
  // Without a delegate the wheel scrolls as usual. A vetoed event is accepted so that it does not
  // travel on to a parent that might scroll instead.
  if (delegate() != nullptr && !delegate()->baseScrollViewWheel(this, event)) {
    event->accept();  // dropped
    return;
  }
  NDBaseScrollView::wheelEvent(event);
}

// ---- NDTileScrollView

NDTileScrollView::NDTileScrollView(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // The area's own bars take no room; bars of the same range lie over the
  // content instead.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  vertical_ = new QScrollBar(Qt::Vertical, this);
  horizontal_ = new QScrollBar(Qt::Horizontal, this);
  for (auto [own, over] : {std::pair{verticalScrollBar(), vertical_}, std::pair{horizontalScrollBar(), horizontal_}}) {
    over->setObjectName(own->orientation() == Qt::Vertical ? QStringLiteral("tileVerticalScroller")
                                                           : QStringLiteral("tileHorizontalScroller"));
    connect(own, &QScrollBar::rangeChanged, over, [this, over](int min, int max) {
      over->setRange(min, max);
      tile();
    });
    // setValue emits valueChanged only on a real change, so this two-way link stops after one
    // round trip instead of looping.
    connect(own, &QScrollBar::valueChanged, over, &QScrollBar::setValue);
    connect(over, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    over->hide();
  }
}

QScrollBar* NDTileScrollView::overlayScrollBar(Qt::Orientation orientation) const {
  return orientation == Qt::Vertical ? vertical_ : horizontal_;
}

void NDTileScrollView::resizeEvent(QResizeEvent* event) {
  // The base goes first because it updates the ranges tile() reads. The call after it is still
  // needed: a resize that keeps the ranges emits no rangeChanged.
  QScrollArea::resizeEvent(event);
  tile();
}

void NDTileScrollView::tile() {
  const QRect area = contentsRect();
  const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vertical_);
  // right() is left + width - 1, hence the + 1: an area 200 wide at x 0 with a thickness of 12
  // puts the bar at 199 + 1 - 12 = 188, flush with the edge.
  vertical_->setGeometry(area.right() + 1 - thickness, area.top(), thickness, area.height());
  horizontal_->setGeometry(area.left(), area.bottom() + 1 - thickness, area.width(), thickness);
  vertical_->setVisible(vertical_->maximum() > vertical_->minimum());
  horizontal_->setVisible(horizontal_->maximum() > horizontal_->minimum());
  vertical_->raise();
  horizontal_->raise();
}

// ---- CustomTableScrollView

CustomTableScrollView::CustomTableScrollView(QWidget* parent) : QScrollArea(parent) {}

// Accepted without calling the base, so neither this area nor a parent scrolls by the wheel.
void CustomTableScrollView::wheelEvent(QWheelEvent* event) { event->accept(); }

// ---- CustomScroller

CustomScroller::CustomScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {
  setAttribute(Qt::WA_TranslucentBackground, true);
}

QRect CustomScroller::knobOverlayRect() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  // Inset across the bar: left and right of a vertical one.
  return orientation() == Qt::Vertical ? knob.adjusted(4, 0, -4, 0) : knob.adjusted(0, 4, 0, -4);
}

void CustomScroller::sliderChange(SliderChange change) {
  // The bar shows its knob only: a change of the range, value or steps that
  // leaves the knob where it was last painted (a long conversation's knob
  // stays at its least length at the bottom as messages arrive) repaints
  // nothing; while repaints are held, the last release decides.
  if (held_ > 0) {
    changedWhileHeld_ = true;
    return;
  }
  // An orientation change is passed on even with an unmoved knob, and so is any change before the
  // first paint, when there is no knob to compare with.
  if (change != SliderOrientationChange && paintedKnob_.isValid() && knobOverlayRect() == paintedKnob_) return;
  QScrollBar::sliderChange(change);
}

void CustomScroller::holdRepaints() { ++held_; }

void CustomScroller::releaseRepaints() {
  // The order of the tests matters: a release without a hold returns before the decrement, so
  // held_ cannot go below 0. With two nested holds the first release takes it from 2 to 1 and
  // returns; the second reaches 0 and goes on.
  if (held_ == 0 || --held_ > 0 || !changedWhileHeld_) return;
  changedWhileHeld_ = false;
  if (!paintedKnob_.isValid() || knobOverlayRect() != paintedKnob_) update();
}

void CustomScroller::paintEvent(QPaintEvent*) {
  // sliderChange() and releaseRepaints() compare against this, so it must be the rectangle drawn
  // below.
  paintedKnob_ = knobOverlayRect();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath path;
  path.addRoundedRect(QRectF(knobOverlayRect()), 3, 3);
  painter.fillPath(path, QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.25f));
}

// ---- MySliderCell

MySliderCell::MySliderCell(QWidget* parent) : QSlider(Qt::Horizontal, parent) { setMinimumHeight(kKnobSize); }

void MySliderCell::sliderCellIsInMeeting(bool inMeeting) {
  isMeetingSlider_ = inMeeting;
  update();
}

int MySliderCell::filledWidth() const {
  const int range = maximum() - minimum();
  // Maps the value onto the width less one knob, so the knob stays inside at the maximum: range 0
  // to 100, value 25 and width 216 give 0.25 × 200 = 50. An empty range gives 0 instead of
  // dividing by it.
  const double f = range > 0 ? double(value() - minimum()) / range : 0.0;
  return int(f * (width() - kKnobSize));
}

QRect MySliderCell::barRect() const { return QRect(0, height() / 2 - 1, width(), 2); }

QRect MySliderCell::meetingKnobRect() const {
  const QRect bar = barRect();
  // center() rounds down, hence the + 1: at height 16 the bar's top and centre are both 7, and the
  // knob's top is 7 + 1 - 8 = 0.
  return QRect(filledWidth(), bar.center().y() + 1 - kKnobSize / 2, kKnobSize, kKnobSize);
}

void MySliderCell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRect bar = barRect();
  leftBarRect_ = QRect(bar.x(), bar.y(), filledWidth(), 2);
  QPainterPath whole;
  whole.addRoundedRect(QRectF(bar), 1, 1);
  const int grey = isMeetingSlider_ ? 128 : 230;
  painter.fillPath(whole, QColor(grey, grey, grey));
  if (leftBarRect_.width() > 0) {
    QPainterPath filled;
    filled.addRoundedRect(QRectF(leftBarRect_), 1, 1);
    painter.fillPath(filled, ndAccentColor());
  }
  if (isMeetingSlider_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(meetingKnobRect());
    return;
  }
  QStyleOptionSlider option;
  initStyleOption(&option);
  // Only the handle is asked for, so the style's groove does not cover the bar painted above.
  option.subControls = QStyle::SC_SliderHandle;
  style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

// ---- NDMaskView

NDMaskView::NDMaskView(QWidget* parent) : QWidget(parent) {}

void NDMaskView::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton && delegate_ != nullptr) delegate_->ndMaskViewMouseDown(event);
}

void NDMaskView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// The QWidget default would call mousePressEvent(), and the delegate would hear the second click
// of a double click too.
void NDMaskView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

bool NDMaskView::event(QEvent* event) {
  // Gestures come as events of their own, not as mouse presses, so they are stopped here.
  if (event->type() == QEvent::NativeGesture || event->type() == QEvent::Gesture) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

// ---- NDNSSplitView

NDNSSplitView::NDNSSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
  setHandleWidth(1);
  setStyleSheet(QStringLiteral("QSplitter::handle { background: transparent; }"));
}

// ---- NDImageUtil

QImage NDImageUtil::getGrayImage(const QImage& image) {
  if (image.isNull()) return QImage();
  // RGB32 has no alpha, so drawing over the black fill blends transparency away: half-transparent
  // white ends up mid grey.
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::black);
  {
    // The scope ends the painter before flat is converted.
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
  grey.setDevicePixelRatio(1.0);
  return grey;
}

}  // namespace orbui

#include "moc_ndcontrols.cpp"
