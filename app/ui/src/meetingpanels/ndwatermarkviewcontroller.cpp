/*
 * Lays a text in faint, slanted rows over the meeting view, and drives the popup button that flips
 * the watermark state. createWaterMarkView measures the text, takes the finished lines from the
 * presenter functions and hands one cell per line to the table, which paints them into a picture
 * it keeps. The first cell drawn calls back through the controller to the scroll view, which sets
 * the table's turn in the middle of that paint. Wheel turns leave by the scroll view and a relay
 * to the meeting view. The popup does not touch the layer: it asks the meeting model for the
 * opposite state.
 */
#include "meetingpanels/ndwatermarkviewcontroller.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWheelEvent>
#include <optional>

#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetingpresenters/watermarkpresenter.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace ndwatermark_local {

// One process-wide override, empty until set; createWaterMarkView reads it, so a change shows only
// at the next call.
std::optional<QSize>& waterMarkTestScreen() {
  static std::optional<QSize> size;
  return size;
}

// The width of a text in the watermark's font, with the font's leading.
double waterMarkTextWidth(const QFontMetricsF& metrics, const QString& text) {
  if (text.isEmpty()) return 0;
  return metrics.boundingRect(QRectF(0, 0, 0, 0), Qt::TextSingleLine | Qt::TextDontClip, text).width();
}

}  // namespace ndwatermark_local

// ---- one row

NDWaterMarkCellView::NDWaterMarkCellView(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("NDWaterMarkCellView"));
}

void NDWaterMarkCellView::setWaterMarkNameLabel(const QString& line) { nameLabel_ = line; }

void NDWaterMarkCellView::draw(QPainter& painter, const QRectF& rect) {
  // Told before the early return below, so even a blank or hidden row can trigger the layer's
  // turn.
  if (delegate_ != nullptr) delegate_->waterMarkCellDrawingRect();
  // A row out of sight, or of blanks only, draws nothing.
  if (rect.isEmpty() || nameLabel_.trimmed().isEmpty()) return;
  const QFont font = NDWaterMarkViewController::waterMarkFont();
  const QFontMetricsF metrics(font);
  // The glyphs filled white at 0.2 and outlined black at 0.15 (a stroke of
  // width -6: filled and outlined, the outline 3 points wide).
  QPainterPath path;
  // addText takes the baseline, not the top. With a row centre at 90, ascent 24 and descent 6 the
  // baseline is 99, so the text spans 75 to 105 and sits centred on 90.
  path.addText(QPointF(rect.left(), rect.center().y() + (metrics.ascent() - metrics.descent()) / 2), font, nameLabel_);
  // Alpha 38 of 255 is about 0.15 and 51 of 255 is 0.2. drawPath fills first and then strokes
  // along the glyph edge, so half of the 3-point line lies over the fill.
  painter.setPen(QPen(QColor(0, 0, 0, 38), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(QColor(255, 255, 255, 51));
  painter.drawPath(path);
}

// ---- the table

WaterMarkTableView::WaterMarkTableView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("waterMarkTableView"));
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_NoSystemBackground, true);
}

// The cells stay owned by the caller. The cache is dropped even when the pointers are unchanged,
// because the same cells may carry new lines.
void WaterMarkTableView::setCells(QList<NDWaterMarkCellView*> cells) {
  cells_ = std::move(cells);
  invalidatePaintCache();
}

void WaterMarkTableView::setRotation(double degrees) {
  if (rotation_ == degrees) return;
  rotation_ = degrees;
  invalidatePaintCache();
}

void WaterMarkTableView::invalidatePaintCache() {
  cache_ = QImage();
  cacheRect_ = QRect();
  update();
}

// The rows turn about the centre, which moves with the size, so a picture kept from the old size
// would be misplaced.
void WaterMarkTableView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  invalidatePaintCache();
}

void WaterMarkTableView::renderRows(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // Turned about the centre, counter-clockwise on screen.
  const QPointF centre(width() / 2.0, height() / 2.0);
  // The two translations make the centre the pivot instead of the top left corner. Qt turns
  // clockwise for positive angles, hence the minus. The transform stays on the painter, so callers
  // draw nothing more with it.
  painter.translate(centre);
  painter.rotate(-rotation_);
  painter.translate(-centre);
  // The clip in the turned rows' coordinates: rows outside it are not drawn.
  const QRectF visible = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
  // An empty `visible` means there is no clip to test against, and then every row is drawn.
  for (int row = 0; row < cells_.size(); ++row) {
    const QRectF rect(0, row * meetingpresenters::kWaterMarkRowHeight, width(), meetingpresenters::kWaterMarkRowHeight);
    if (!visible.isEmpty() && !rect.intersects(visible)) {
      // Out of sight: the cell still tells its delegate it draws.
      cells_[row]->draw(painter, QRectF());
      continue;
    }
    cells_[row]->draw(painter, rect);
  }
}

void WaterMarkTableView::paintEvent(QPaintEvent* event) {
  // The layer is far larger than the part in view (four screens by six):
  // the rows are painted once for the part in view, kept, and that picture
  // is put back at every repaint of the video beneath.
  QRect inView = visibleRegion().boundingRect().intersected(rect());
  // A widget that is not shown has an empty visible region; the area asked for by the event stands
  // in.
  if (inView.isEmpty()) inView = event->rect().intersected(rect());
  if (inView.isEmpty()) return;
  constexpr qint64 kMostCachedPixels = qint64(4096) * 4096;
  const qreal ratio = devicePixelRatioF();
  // Counted in device pixels, so the ratio enters twice: 1920 by 1080 at ratio 2 is 8,294,400 and
  // is kept, while 3840 by 2160 at ratio 2 is 33,177,600, over the limit of 16,777,216.
  if (qint64(inView.width()) * inView.height() * ratio * ratio > kMostCachedPixels) {
    // Too large a part to keep: painted as it is.
    const double turn = rotation_;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    renderRows(painter);
    ++paintedFrames_;
    // A cell changed the turn after renderRows had already set its transform, so this frame has
    // the old angle and another is requested.
    if (turn != rotation_) update();
    return;
  }
  // A part lying inside the kept one reuses the picture: after painting 1920 by 1080 at the
  // origin, a 1280 by 720 part at (100, 100) needs no new rendering.
  if (cache_.isNull() || !cacheRect_.contains(inView)) {
    QImage image(inView.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    // Lets the painter work in widget units: an 800 by 600 part at ratio 2 has 1600 by 1200 pixels
    // but is still addressed as 800 by 600.
    image.setDevicePixelRatio(ratio);
    // The cells' first drawing turns the rows: a turn made while painting is
    // painted again at once.
    for (int pass = 0; pass < 2; ++pass) {
      const double turn = rotation_;
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        // Moves the part's corner to the image's origin. The clip is set after this, so it is
        // given in the widget's coordinates like the rows.
        painter.translate(-inView.topLeft());
        painter.setClipRect(inView);
        renderRows(painter);
      }
      if (turn == rotation_) break;
    }
    // Stored only after the passes: a turn made while painting calls invalidatePaintCache, which
    // would empty a picture already placed in cache_.
    cache_ = std::move(image);
    cacheRect_ = inView;
    ++paintedFrames_;
  }
  QPainter painter(this);
  painter.setClipRegion(event->region());
  // Placed at the kept part's corner, not at inView's, since the kept part can be larger.
  painter.drawImage(cacheRect_.topLeft(), cache_);
}

// ---- the scroll view

WaterMarkScrollView::WaterMarkScrollView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("waterMarkScrollView"));
  setAttribute(Qt::WA_TranslucentBackground, true);
  table_ = new WaterMarkTableView(this);
}

// The angle is held here and in the table; going through this method keeps the two equal.
void WaterMarkScrollView::setFrameCenterRotation(double degrees) {
  rotation_ = degrees;
  table_->setRotation(degrees);
}

void WaterMarkScrollView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  table_->setGeometry(rect());
}

void WaterMarkScrollView::wheelEvent(QWheelEvent* event) {
  // Never scrolls: the turn goes to the delegate only.
  event->accept();
  if (delegate_ != nullptr) delegate_->waterMarkScrollWheel(this, event);
}

// ---- the controller

class NDWaterMarkViewController::WheelRelay : public NDWaterMarkScrollViewDelegate {
 public:
  explicit WheelRelay(NDWaterMarkViewController* owner) : owner_(owner) {}
  void waterMarkScrollWheel(QWidget* source, QWheelEvent* event) override {
    if (MeetingViewController* view = owner_->delegate()) {
      view->waterMarkScrollWheel(source, event->position(), event->angleDelta().y());
    }
  }

 private:
  NDWaterMarkViewController* owner_;
};

NDWaterMarkViewController::NDWaterMarkViewController()
    : MeetingPanel(), wheelRelay_(std::make_unique<WheelRelay>(this)) {
  setObjectName(QStringLiteral("NDWaterMarkViewController"));
}

// The relay is a member and dies before the QWidget base deletes the child scroll view, so the raw
// pointer is cleared first. The scroll view is null when loadView never ran.
NDWaterMarkViewController::~NDWaterMarkViewController() {
  if (waterMarkScrollView != nullptr) waterMarkScrollView->setDelegate(nullptr);
}

void NDWaterMarkViewController::setDelegate(MeetingViewController* delegate) {
  delegate_ = delegate;
  logCall("setDelegate");
}

void NDWaterMarkViewController::loadView() {
  // Clear throughout: only the rows' glyphs are drawn.
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_NoSystemBackground, true);
  backgroundView = named(new QWidget(this), "backgroundView");
  backgroundView->setAttribute(Qt::WA_TranslucentBackground, true);
  waterMarkScrollView = new WaterMarkScrollView(this);
  waterMarkScrollView->setDelegate(wheelRelay_.get());
  waterMarkTableView = waterMarkScrollView->tableView();
}

// A resize can arrive before loadView has made the children; backgroundView being null stands for
// both of them.
void NDWaterMarkViewController::resizeEvent(QResizeEvent* event) {
  MeetingPanel::resizeEvent(event);
  if (backgroundView == nullptr) return;
  backgroundView->setGeometry(rect());
  waterMarkScrollView->setGeometry(rect());
}

// Used both for measuring in createWaterMarkView and for drawing in the cell, so the widths the
// layout is computed from belong to the glyphs drawn.
QFont NDWaterMarkViewController::waterMarkFont() {
  QFont font = QApplication::font();
  // The platform's font where it is installed, else the application's
  // pinned CJK font.
  font.setFamilies({QStringLiteral("PingFangSC-Regular"), QApplication::font().family()});
  font.setPixelSize(meetingpresenters::kWaterMarkFontSize);
  return font;
}

// An empty size, such as 0 by 800, removes the override.
void NDWaterMarkViewController::setMainScreenSizeForTesting(const QSize& size) {
  ndwatermark_local::waterMarkTestScreen() = size.isEmpty() ? std::optional<QSize>() : std::optional<QSize>(size);
}

int NDWaterMarkViewController::tableViewHeightOfRow(int /*row*/) const {
  return meetingpresenters::kWaterMarkRowHeight;
}

NDWaterMarkCellView* NDWaterMarkViewController::cellAtRow(int row) const {
  if (row < 0 || row >= cells_.size()) return nullptr;
  return cells_[row];
}

void NDWaterMarkViewController::createWaterMarkView(const QString& name) {
  logCall("createWaterMarkView", name);
  // Must come before reloadTable, which uses the table that loadView creates.
  loadViewIfNeeded();
  nameString = name;
  dataSource.clear();
  QSize screen;
  if (ndwatermark_local::waterMarkTestScreen().has_value()) {
    screen = *ndwatermark_local::waterMarkTestScreen();
  } else if (auto* window =
                 delegate_ != nullptr ? qobject_cast<MeetingWindowController*>(delegate_->window()) : nullptr) {
    screen = window->mainScreenFrame().size();
  }
  // Reached with no delegate, with a delegate in another kind of window, or when that window
  // reports an empty screen.
  if (screen.isEmpty() && QGuiApplication::primaryScreen() != nullptr) {
    screen = QGuiApplication::primaryScreen()->geometry().size();
  }
  const QFontMetricsF metrics(waterMarkFont());
  const meetingpresenters::WaterMarkLayout layout = meetingpresenters::waterMarkLayout(
      ndwatermark_local::waterMarkTextWidth(metrics, QStringLiteral(" ")),
      ndwatermark_local::waterMarkTextWidth(metrics, name), screen.width(), screen.height());
  for (const std::string& row : meetingpresenters::waterMarkRows(name.toStdString(), layout)) {
    dataSource.append(QString::fromStdString(row));
  }
  reloadTable();
}

void NDWaterMarkViewController::reloadTable() {
  while (cells_.size() > dataSource.size()) delete cells_.takeLast();
  // Cells are reused between calls: going from 5 rows to 8 keeps 5 and adds 3. The controller is
  // their parent and their delegate.
  while (cells_.size() < dataSource.size()) {
    auto* cell = new NDWaterMarkCellView(this);
    cell->setDelegate(this);
    cells_.append(cell);
  }
  for (int row = 0; row < dataSource.size(); ++row) cells_[row]->setWaterMarkNameLabel(dataSource[row]);
  // Needed at each reload: the table holds raw pointers, some of which may just have been deleted,
  // and this replaces them before the next paint.
  waterMarkTableView->setCells(cells_);
}

// Runs inside the table's painting, where changing the angle leads to the second pass. Zero counts
// as not yet turned, so an angle set to 0 is replaced at the next drawing.
void NDWaterMarkViewController::waterMarkCellDrawingRect() {
  // Turned once; a turn set otherwise stays.
  if (waterMarkScrollView->frameCenterRotation() == 0) {
    waterMarkScrollView->setFrameCenterRotation(meetingpresenters::kWaterMarkTurnDegrees);
  }
}

// ---- the popup

WaterMarkExtendViewController::WaterMarkExtendViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("WaterMarkExtendViewController"));
  resize(120, 36);
}

void WaterMarkExtendViewController::loadView() {
  displayWaterMarkButton = named(new QPushButton(QStringLiteral("开启视频水印"), this), "displayWaterMarkButton");
  displayWaterMarkButton->setGeometry(0, 0, 120, 36);
  connect(displayWaterMarkButton, &QPushButton::clicked, this, [this] { showWaterMarkButtonClicked(); });
}

// Changes the label only; the meeting's state is left alone.
void WaterMarkExtendViewController::isShowingWaterMark(bool showing) {
  loadViewIfNeeded();
  displayWaterMarkButton->setText(showing ? QStringLiteral("关闭视频水印") : QStringLiteral("开启视频水印"));
}

void WaterMarkExtendViewController::showWaterMarkButtonClicked() {
  // window() returns the panel itself when it is top-level, and then nothing is hidden.
  if (QWidget* popup = window(); popup != this) popup->hide();
  auto* view = OrbViewController::registeredInstance<MeetingViewController>();
  if (view == nullptr || !view->meetingModel()) return;
  // The copied shared pointer keeps the model alive through both calls below.
  const std::shared_ptr<orb::MeetingModel> model = view->meetingModel();
  model->setConfWaterMark(!model->meetingDetailData()->isWaterMarkOn());
}

WaterMarkExtendWindowController::WaterMarkExtendWindowController() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("WaterMarkExtendWindowController"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

void WaterMarkExtendWindowController::windowDidLoad() {
  extendViewController_ = WaterMarkExtendViewController::shareInstance();
  setContentViewController(extendViewController_.data());
  setAttribute(Qt::WA_TranslucentBackground, true);
}

void WaterMarkExtendWindowController::showEvent(QShowEvent* event) {
  MeetingPanelWindow::showEvent(event);
  // Null until windowDidLoad has run, and again once the panel is destroyed, as QPointer clears
  // itself.
  if (WaterMarkExtendViewController* extend = extendViewController_.data()) {
    MeetingMemberViewController::shareInstance()->setWaterMarkExtendView(extend);
  }
}

}  // namespace orbui
