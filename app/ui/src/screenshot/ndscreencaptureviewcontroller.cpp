// The screenshot tool: a capture from start to stop, the window list and the
// frozen picture, the overlay's views, the choice of the region (a window
// under the pointer, the whole screen, or a dragged rectangle with eight
// handles), the size label and the keyboard.
#include "screenshot/ndscreencaptureviewcontroller.h"

#include <QApplication>
#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/keyboardaccess.h"
#include "base/ndalertviewcontroller.h"
#include "base/textlabel.h"
#include "chat/chatui.h"
#include "orb/netutil.h"
#include "orb/versionutil.h"
#include "screenshot/screencapturesource.h"
#include "screenshot/screencapturewindowcontroller.h"
#include "screenshot/screenshotgeometry.h"
#include "screenshot/shotwidgets.h"

namespace orbui {

namespace ndscreencapture_local {

// The accent colour of the region's border and handles.
const QColor kShotAccentColor(1, 129, 198);
// The handles: their side, and the margin of the handle layer around the region.
constexpr int kShotDotSide = 6;
// Half of kShotDotSide, so a handle centred on the region's edge still fits inside the handle
// layer. With a smaller margin the layer, as the handles' parent, would clip their outer halves.
constexpr int kShotDragMargin = 3;
constexpr int kShotSizeViewHeight = 22;

// A point in a rectangle as the platform tests it: left and bottom edges in,
// right and top edges out.
bool pointInShotRect(const QPointF& p, const QRectF& r) {
  // Since two edges are out, rectangles that touch never both claim a point, and a rectangle
  // without width or height contains no point at all.
  return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

// The centre of each handle in the region's frame (bottom-left origin), in
// the order of the hit test: up, down, left, right, upleft, upright,
// downleft, downright; with the direction each one adjusts.
struct ShotDotPlace {
  // Fractions of the region's width and height, with fy growing upwards. The hit test uses fy as
  // it is, while the layout, which counts y downwards, uses 1 - fy.
  double fx, fy;
  int direction;
  const char* name;
};
// The order decides which handle wins where their hit areas overlap. In a region 10 points wide
// the upper handle's area spans x 0 to 10 and the upper left corner's spans -5 to 5, so a press at
// x 2 on the top edge takes the upper handle. The position in this table is also the index into
// dragDots_, whereas the direction is a separate number: upright is 6 and stands before downleft,
// which is 5.
constexpr ShotDotPlace kShotDotPlaces[8] = {
    {0.5, 1, 0, "upDragDot"},     {0.5, 0, 1, "downDragDot"},    {0, 0.5, 2, "leftDragDot"},
    {1, 0.5, 3, "rightDragDot"},  {0, 1, 4, "upleftDragDot"},    {1, 1, 6, "uprightDragDot"},
    {0, 0, 5, "downleftDragDot"}, {1, 0, 7, "downrightDragDot"},
};

// The band belongs to its parent and lets the pointer through, so presses on it reach the page.
// The style has no selector and therefore also reaches the band's children, which is why the size
// label sets its own transparent background.
QWidget* makeShotBand(QWidget* parent, const char* name, const QString& style) {
  auto* band = OrbViewController::named(new QWidget(parent), name);
  band->setAttribute(Qt::WA_StyledBackground);
  band->setAttribute(Qt::WA_TransparentForMouseEvents);
  band->setStyleSheet(style);
  return band;
}

}  // namespace ndscreencapture_local

namespace shotcap_l = ndscreencapture_local;

NDScreenCaptureViewController::NDScreenCaptureViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("NDScreenCaptureViewController"));
}

NDScreenCaptureViewController::~NDScreenCaptureViewController() {
  // The page may outlive the application object; qApp is null then and there is nothing left to
  // unregister from.
  if (keyDownMonitor_ && qApp != nullptr) qApp->removeEventFilter(this);
}

// ---- the view

void NDScreenCaptureViewController::loadView() {
  setAttribute(Qt::WA_TranslucentBackground);
  // Without tracking, Qt sends moves only while a button is held, and the highlight under the
  // pointer would not follow a free pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);

  // The views laid over the page let mouse events through, so the page receives them and works out
  // itself what was hit. The tool bar is the exception, because its buttons need their own clicks.
  backgroundImageView_ = named(makeTextLabel(this), "backgroundImageView");
  backgroundImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The frozen picture may hold more pixels than the screen has points, for example 3840 over
  // 1920, so the label scales it to its own size.
  backgroundImageView_->setScaledContents(true);

  contentView_ = named(new QWidget(this), "contentView");
  contentView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  shotImageView_ = named(makeTextLabel(contentView_), "shotImageView");
  shotImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  shotImageView_->setScaledContents(true);
  auto* border = named(new QWidget(contentView_), "contentViewBorder");
  border->setAttribute(Qt::WA_StyledBackground);
  border->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The id selector keeps the rule to this one widget. The widget is not kept in a member;
  // layoutShotViews finds it again by this object name, so the two names must stay equal.
  border->setStyleSheet(
      QStringLiteral("#contentViewBorder { background: transparent; border: 2px solid rgb(1, 129, 198); }"));

  shotDragView_ = named(new QWidget(this), "shotDragView");
  shotDragView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (int i = 0; i < 8; ++i) {
    dragDots_[i] = named(new ShotDragDot(shotDragView_), shotcap_l::kShotDotPlaces[i].name);
    dragDots_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  shotSizeView_ = shotcap_l::makeShotBand(this, "shotSizeView", QStringLiteral("background: rgba(0, 0, 0, 128);"));
  shotSizeLabel_ = named(makeTextLabel(shotSizeView_), "shotSizeLabel");
  shotSizeLabel_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  shotSizeLabel_->setAlignment(Qt::AlignCenter);

  toolView_ = named(new QWidget(this), "toolView");
  previewView_ = named(new QWidget(this), "previewView");
  previewView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  previewImageView_ = named(makeTextLabel(previewView_), "previewImageView");
  previewImageView_->setScaledContents(true);
  previewInfoView_ = named(new QWidget(previewView_), "previewInfoView");
  previewPositionLabel_ = named(makeTextLabel(previewInfoView_), "previewPositionLabel");
  previewColorLabel_ = named(makeTextLabel(previewInfoView_), "previewColorLabel");
}

void NDScreenCaptureViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  const QSizeF screen = screenSize();
  resize(static_cast<int>(screen.width()), static_cast<int>(screen.height()));
  initBackgroundView();
  initToolView();
  drawColor_ = Qt::red;
  drawWidth_ = 2;
  // The magnifier: a 1-point black border, the text panel black.
  previewView_->setAttribute(Qt::WA_StyledBackground);
  previewView_->setStyleSheet(QStringLiteral("#previewView { background: transparent; border: 1px solid black; }"));
  previewInfoView_->setAttribute(Qt::WA_StyledBackground);
  previewInfoView_->setStyleSheet(QStringLiteral("background: black;"));
  previewPositionLabel_->setStyleSheet(QStringLiteral("color: white; font-size: 12px;"));
  previewColorLabel_->setStyleSheet(QStringLiteral("color: white; font-size: 12px;"));
  previewView_->resize(static_cast<int>(shotgeom::kPreviewAreaWidth), 140);
  // The box is 140 points high: 100 for the enlarged picture and 40 for the text panel below it.
  previewImageView_->setGeometry(0, 0, 120, 100);
  previewInfoView_->setGeometry(0, 100, 120, 40);
  previewPositionLabel_->setGeometry(6, 2, 112, 18);
  previewColorLabel_->setGeometry(6, 20, 112, 18);
  shotImageArray_.clear();
  curMouseWindowIndex_ = kNoWindowIndex;
}

void NDScreenCaptureViewController::freshUIByLanguage() {
  // The tool's only texts are the size, the coordinates and the colour.
}

// Dims the screen with four bands around the region instead of one sheet over everything, so the
// region itself stays at full brightness. The bands get their places in layoutShotViews.
void NDScreenCaptureViewController::initBackgroundView() {
  const QString dim = QStringLiteral("background: rgba(0, 0, 0, 102);");
  topBackgroundView_ = shotcap_l::makeShotBand(this, "topBackgroundView", dim);
  bottomBackgroundView_ = shotcap_l::makeShotBand(this, "bottomBackgroundView", dim);
  leftBackgroundView_ = shotcap_l::makeShotBand(this, "leftBackgroundView", dim);
  rightBackgroundView_ = shotcap_l::makeShotBand(this, "rightBackgroundView", dim);
  // Above the frozen picture, below the region's views.
  for (QWidget* band : {topBackgroundView_, bottomBackgroundView_, leftBackgroundView_, rightBackgroundView_}) {
    // A new child widget starts on top of its siblings, so without this the bands would cover the
    // region and its handles.
    band->stackUnder(contentView_);
  }
  backgroundImageView_->lower();
}

// The page is reused from one capture to the next, so whatever the last capture left visible or
// switched on is put back here, before the overlay is shown. The taken pictures are not reset
// here; clearViewData empties them when a capture stops.
void NDScreenCaptureViewController::viewWillAppear() {
  toolView_->hide();
  shotImageView_->hide();
  previewView_->hide();
  shotSizeView_->hide();
  shotDragView_->hide();
  isDrawing_ = false;
  isShotDraging_ = false;
  drawShape_ = 0;
  pointCount_ = 0;
  curDragDirection_ = kDragNone;
  curMouseWindowIndex_ = kNoWindowIndex;
  // Tags run from 101 to 109 and the images from 0 to 8, so tag 103 uses image 2. This also
  // removes a hover image left from the last capture.
  for (int tag = kToolRectangle; tag <= kToolConfirm; ++tag) {
    if (QPushButton* button = toolButton(tag))
      button->setIcon(QIcon(toolButtonNormalImageArray_[tag - kToolRectangle]));
  }
  if (!keyDownMonitor_) {
    // Installed on the application, so keys are seen whichever widget has the focus, and so are
    // pointer moves over the tool bar, which do not reach the page.
    qApp->installEventFilter(this);
    keyDownMonitor_ = true;
  }
}

void NDScreenCaptureViewController::viewDidAppear() {
  // With an empty region the top band alone covers the screen: on a screen 1080 points high the
  // region's top lies at 1080, so that band is 1080 high and the bottom one 0. The whole picture
  // is therefore dimmed until something is highlighted.
  contentFrame_ = QRectF();
  const QSizeF screen = screenSize();
  setGeometry(0, 0, static_cast<int>(screen.width()), static_cast<int>(screen.height()));
  if (!totalScreenImage_.isNull()) {
    backgroundImageView_->setPixmap(QPixmap::fromImage(totalScreenImage_));
  } else {
    // Without a new picture the label would go on showing the one from the capture before.
    backgroundImageView_->clear();
  }
  layoutShotViews();
}

void NDScreenCaptureViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  if (isViewLoaded()) layoutShotViews();
}

// The size reported by the capture source comes first, so that flips and scales agree with the
// frozen picture. The last resort is 1 x 1 rather than 0 because getOnScreenAllWindowInfo divides
// by this size.
QSizeF NDScreenCaptureViewController::screenSize() const {
  if (!captureScreenSize_.isEmpty()) return captureScreenSize_;
  if (QScreen* screen = QGuiApplication::primaryScreen()) return QSizeF(screen->geometry().size());
  return QSizeF(1, 1);
}

ScreenCaptureSource* NDScreenCaptureViewController::source() {
  // Made at first use, so a source set beforehand is kept. Setting a null source makes the next
  // call create the default one again. The returned pointer is still owned by source_ and dies
  // when another source is set.
  if (!source_) source_ = makeDefaultScreenCaptureSource();
  return source_.get();
}

void NDScreenCaptureViewController::setScreenCaptureSource(std::unique_ptr<ScreenCaptureSource> source) {
  source_ = std::move(source);
}

QPointF NDScreenCaptureViewController::toViewPoint(const QPointF& widgetPos) const {
  // Flips y: on a screen 1080 points high, a widget y of 100 becomes 980. Applying the flip twice
  // gives the first value back.
  return QPointF(widgetPos.x(), screenSize().height() - widgetPos.y());
}

QRectF NDScreenCaptureViewController::shotContentViewFrame() const { return contentFrame_; }

// Places every view of the overlay after the region, the size label, the
// tool bar and the magnifier.
void NDScreenCaptureViewController::layoutShotViews() {
  if (!isViewLoaded()) return;
  const QSizeF screen = screenSize();
  const int W = static_cast<int>(screen.width()), H = static_cast<int>(screen.height());
  backgroundImageView_->setGeometry(0, 0, W, H);
  const QRectF r = contentFrame_;
  const QRect q = QRectF(r.x(), screen.height() - r.y() - r.height(), r.width(), r.height()).toRect();
  // The top and bottom bands take the full width and the side bands just the region's height, so
  // no two overlap and no strip is dimmed twice. For a region at (100, 200) of 300 x 150 on a 1920
  // x 1080 screen, the region's top is 730: the top band is 730 high, the bottom one starts at
  // 880, the left one is 100 wide and the right one starts at 400.
  topBackgroundView_->setGeometry(0, 0, W, q.top());
  bottomBackgroundView_->setGeometry(0, q.top() + q.height(), W, H - q.top() - q.height());
  leftBackgroundView_->setGeometry(0, q.top(), q.left(), q.height());
  rightBackgroundView_->setGeometry(q.left() + q.width(), q.top(), W - q.left() - q.width(), q.height());
  contentView_->setGeometry(q);
  shotImageView_->setGeometry(0, 0, q.width(), q.height());
  if (QWidget* border = contentView_->findChild<QWidget*>(QStringLiteral("contentViewBorder"))) {
    border->setGeometry(0, 0, q.width(), q.height());
    border->raise();
  }
  if (shotTextField_ != nullptr) shotTextField_->raise();
  // The handles on the region's edges and corners.
  const int m = shotcap_l::kShotDragMargin;
  shotDragView_->setGeometry(q.adjusted(-m, -m, m, m));
  for (int i = 0; i < 8; ++i) {
    const auto& place = shotcap_l::kShotDotPlaces[i];
    // In the layer's own coordinates the region starts at the margin. For a region 300 wide, the
    // right handle has its centre at 303 and covers 300 to 306, exactly up to the edge of the
    // layer, which is 306 wide.
    const int cx = m + static_cast<int>(std::lround(place.fx * q.width()));
    const int cy = m + static_cast<int>(std::lround((1 - place.fy) * q.height()));
    dragDots_[i]->setGeometry(cx - shotcap_l::kShotDotSide / 2, cy - shotcap_l::kShotDotSide / 2,
                              shotcap_l::kShotDotSide, shotcap_l::kShotDotSide);
  }
  // The size label above the region's top-left corner (inside it near the
  // screen's top).
  const int sizeWidth = std::max(80, shotSizeLabel_->sizeHint().width() + 12);
  // The constant is the distance from the region's top to the label's bottom. With -2 the label
  // ends 2 points above the region; with 26 it starts 4 points below the region's top, because the
  // label is 22 high.
  shotSizeView_->setGeometry(q.left(),
                             q.top() + static_cast<int>(shotSizeViewBottomConstant_) - shotcap_l::kShotSizeViewHeight,
                             sizeWidth, shotcap_l::kShotSizeViewHeight);
  shotSizeLabel_->setGeometry(0, 0, sizeWidth, shotcap_l::kShotSizeViewHeight);
  // The tool bar under the region's bottom-right corner (inside it near the
  // screen's bottom).
  const QSize toolSize = toolView_->size();
  // The bar is aligned to the region's right edge. For a region near the left of the screen and
  // narrower than the bar this would give a negative x, so the bar then starts at 0.
  toolView_->move(std::max(0, q.left() + q.width() - toolSize.width()),
                  q.top() + q.height() + static_cast<int>(toolViewTopConstant_));
  previewView_->move(static_cast<int>(std::lround(previewLeftConstant_)),
                     static_cast<int>(std::lround(previewTopConstant_)));
  // Stacking: the picture, the bands, the region, the handles, the labels, the tool bar.
  shotDragView_->raise();
  shotSizeView_->raise();
  toolView_->raise();
  previewView_->raise();
}

// ---- start and stop

void NDScreenCaptureViewController::startScreenCaptureWithExcludeWindow(const uint32_t* excludeWindow,
                                                                        CompleteCallback complete) {
  // Tested before anything is stored, so a second start cannot replace the completion, the
  // excluded window or the pictures of the capture that is running.
  if (isScreenCapturing_) return;
  orb::PrivacyUtil::showScreenRecordingPrompt();
  if (!orb::PrivacyUtil::screeningRecordPermissionCheck()) {
    // Keeps repeated starts, such as several presses of the hot key, from stacking up sheets.
    // Nothing is remembered for later on this path: the completion is dropped and the user has to
    // start again once permission is given.
    if (isShowAlert_) return;
    isShowAlert_ = true;
    const QString appName = QString::fromStdString(orb::NDVersionUtil::getAppName());
    // The answer may come after the page is gone. The guarded pointer is null then, and the flag
    // is left alone.
    QPointer<NDScreenCaptureViewController> self(this);
    NDAlertViewController::showSheet(
        nullptr, QStringLiteral("打开截图"),
        QStringLiteral("请在“系统偏好设置”的“安全性与隐私”中允许“%1”使用屏幕录制").arg(appName),
        {QStringLiteral("打开系统偏好设置"), QStringLiteral("取消")}, [self](int answer) {
          // Answers count the buttons in the order given above, so 0 opens the system settings and
          // any other value is treated as cancel.
          if (answer == 0) {
            chatLog(QStringLiteral("打开系统偏好设置按钮点击事件"));
            orb::PrivacyUtil::openScreenCaptureSystemPrivacySetting();
          } else {
            chatLog(QStringLiteral("取消按钮点击事件"));
          }
          if (self) self->isShowAlert_ = false;
        });
    return;
  }
  captureCompleteCallback_ = std::move(complete);
  excludeWindowId_ = excludeWindow != nullptr ? std::optional<uint32_t>(*excludeWindow) : std::nullopt;
  loadViewIfNeeded();
  // Must come before the pictures and windows are read, because their flips and scales are
  // computed from screenSize().
  captureScreenSize_ = QSizeF(source()->screenSize());
  if (captureScreenSize_.isEmpty()) captureScreenSize_ = QSizeF();
  // Taken before the overlay is shown, so that the overlay is not part of the frozen picture.
  getOnScreenAllWindowInfo();
  auto* window = OrbMacWindowController::shareInstance<ScreenCaptureWindowController>();
  const QSizeF screen = screenSize();
  // Over the primary screen (its origin on the virtual desktop).
  const QPoint origin = QGuiApplication::primaryScreen() != nullptr
                            ? QGuiApplication::primaryScreen()->geometry().topLeft()
                            : QPoint();
  window->setOverlayFrame(QRect(origin, QSize(static_cast<int>(screen.width()), static_cast<int>(screen.height()))));
  window->setContentViewController(this);
  // Called by hand around showing the window: the leftovers of the last capture are hidden first,
  // and the frozen picture is set afterwards.
  viewWillAppear();
  window->orderFrontAsKeyWindow();
  viewDidAppear();
  // Set last. Until then the mouse operations and the key monitor ignore their input, so none of
  // them can act on a capture that is half set up.
  isScreenCapturing_ = true;
  setFocus(Qt::ActiveWindowFocusReason);
}

void NDScreenCaptureViewController::getOnScreenAllWindowInfo() {
  ScreenCaptureSource* src = source();
  std::vector<uint32_t> numbers = src->onScreenWindowNumbers();
  const QSizeF screen = screenSize();
  // The frozen picture is taken whatever the window list holds (a screen
  // without windows still has its background).
  allWindowIdArray_ = numbers;
  // Must precede the picture below, since shotScreenImageWithFrame passes this list to the source
  // to say which windows to draw.
  if (excludeWindowId_.has_value()) std::erase(allWindowIdArray_, *excludeWindowId_);
  totalScreenImage_ = shotScreenImageWithFrame(QRectF(0, 0, screen.width(), screen.height()));
  // The overlay still opens without a picture, but the window list stays empty and mouseUp takes
  // nothing, since a crop of a null picture is null.
  if (totalScreenImage_.isNull()) return;
  chatLog(QStringLiteral("image: w==%1,h==%2; screen: w==%3,h==%4")
              .arg(totalScreenImage_.width())
              .arg(totalScreenImage_.height())
              .arg(screen.width(), 0, 'f', 6)
              .arg(screen.height(), 0, 'f', 6));
  // Pixels per point, used to turn region frames into crops: a picture 3840 pixels wide on a
  // screen of 1920 points gives 2.
  sx_ = static_cast<float>(totalScreenImage_.width() / screen.width());
  sy_ = static_cast<float>(totalScreenImage_.height() / screen.height());
  totalScreenBitmapContext_ = createARGBBitmapContextFromImageRef(totalScreenImage_);
  if (numbers.empty()) return;
  std::vector<OnScreenWindowInfo> kept;
  for (const ScreenWindowDescription& d : src->onScreenWindowDescriptions()) {
    chatLog(QStringLiteral("getOnScreenAllWindowInfo: id: %1, layer: %2, x==%3, y==%4, w==%5, h==%6")
                .arg(d.number)
                .arg(d.layer)
                .arg(double(d.bounds.x()), 0, 'f', 6)
                .arg(double(d.bounds.y()), 0, 'f', 6)
                .arg(double(d.bounds.width()), 0, 'f', 6)
                .arg(double(d.bounds.height()), 0, 'f', 6));
    // This limits what can be highlighted, not what is pictured: allWindowIdArray_ is not filtered
    // by layer.
    if (d.layer != 0) continue;
    if (excludeWindowId_.has_value() && d.number == *excludeWindowId_) continue;
    const QRectF b(d.bounds);
    // The source counts y downwards from the top, the tool upwards from the bottom. On a screen
    // 1080 high, a window at y 50 with height 400 gets y 630. The source's order is kept, and the
    // highlight takes the first window that contains the pointer.
    kept.push_back({d.number, QRectF(b.x(), screen.height() - b.y() - b.height(), b.width(), b.height())});
  }
  allWindowInfoArray_ = std::move(kept);
}

void NDScreenCaptureViewController::stopScreenCapture() {
  clearViewData();
  if (auto* window = OrbMacWindowController::shareInstance<ScreenCaptureWindowController>()) window->closeOverlay();
  isScreenCapturing_ = false;
  removeTextField();
  // Dropping the completion also releases whatever it captured. Code that wants to call it after
  // stopping has to take it out of the member first.
  captureCompleteCallback_ = nullptr;
}

void NDScreenCaptureViewController::clearViewData() {
  allWindowIdArray_.clear();
  allWindowInfoArray_.clear();
  // Whether this list is empty is what tells the tool's two stages apart: empty while the region
  // is still being chosen, filled once it is taken. Leaving an entry here would make the next
  // capture start in the second stage.
  shotImageArray_.clear();
  totalScreenImage_ = QImage();
  totalScreenBitmapContext_ = QImage();
  previewImage_ = QImage();
  if (keyDownMonitor_) {
    qApp->removeEventFilter(this);
    keyDownMonitor_ = false;
  }
  // The pointer is compared but not dereferenced. It is forgotten because a later event may be
  // allocated at the same address and would then pass for one already seen.
  handledKeyEvent_ = nullptr;
}

// ---- the pictures

QImage NDScreenCaptureViewController::shotScreenImageWithFrame(const QRectF& frame) {
  const QSizeF screen = screenSize();
  const QRect flipped =
      QRectF(frame.x(), screen.height() - (frame.y() + frame.height()), frame.width(), frame.height()).toRect();
  return source()->screenImage(allWindowIdArray_, flipped);
}

QImage NDScreenCaptureViewController::shotImageForWindowId(uint32_t windowId, const QRectF& frame) {
  chatLog(QStringLiteral("windowId====%1, x====%2, y====%3, w====%4, h====%5")
              .arg(windowId)
              .arg(frame.x(), 0, 'f', 6)
              .arg(frame.y(), 0, 'f', 6)
              .arg(frame.width(), 0, 'f', 6)
              .arg(frame.height(), 0, 'f', 6));
  const QSizeF screen = screenSize();
  const QRect flipped =
      QRectF(frame.x(), screen.height() - (frame.y() + frame.height()), frame.width(), frame.height()).toRect();
  return source()->windowImage(windowId, flipped);
}

// Cuts the region out of a picture of the whole screen. With a scale of 2 on a 1920 x 1080 screen,
// the region (100, 200) of 300 x 150 becomes the pixels (200, 1460) of 600 x 300. The result is
// null when the picture is null or the region misses it, so callers test for that.
QImage NDScreenCaptureViewController::shotImageFromCGImageRef(const QImage& image, const QRectF& frame) const {
  if (image.isNull()) return {};
  const QSizeF screen = screenSize();
  // The intersection matters because QImage::copy fills the parts outside the picture with blank
  // pixels instead of leaving them out.
  const QRect pixels = QRectF(frame.x() * sx_, (screen.height() - frame.y() - frame.height()) * sy_,
                              frame.width() * sx_, frame.height() * sy_)
                           .toRect()
                           .intersected(QRect(QPoint(0, 0), image.size()));
  if (pixels.isEmpty()) return {};
  QImage crop = image.copy(pixels);
  // Makes 600 pixels at a scale of 2 measure 300 points when drawn, the size of the region on the
  // screen.
  crop.setDevicePixelRatio(sx_);
  return crop;
}

QImage NDScreenCaptureViewController::createARGBBitmapContextFromImageRef(const QImage& image) {
  if (image.isNull()) {
    chatLog(QStringLiteral("Context not create"));
    return {};
  }
  QImage bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) chatLog(QStringLiteral("Memory not allocated"));
  return bitmap;
}

// ---- highlighting and the region

void NDScreenCaptureViewController::shotWindowOnScreenWithMousePosition(const QPointF& point) {
  for (size_t i = 0; i < allWindowInfoArray_.size(); ++i) {
    if (shotcap_l::pointInShotRect(point, allWindowInfoArray_[i].frame)) {
      setShotContentViewFrame(allWindowInfoArray_[i].frame);
      // mouseUp uses this index to ask for a picture of that window alone. The value for the whole
      // screen is negative and so leads to the frozen picture instead.
      curMouseWindowIndex_ = static_cast<int64_t>(i);
      return;
    }
  }
  const QSizeF screen = screenSize();
  setShotContentViewFrame(QRectF(0, 0, screen.width(), screen.height()));
  curMouseWindowIndex_ = kWholeScreenIndex;
}

void NDScreenCaptureViewController::setShotContentViewFrame(const QRectF& frame) {
  const QSizeF screen = screenSize();
  const QRectF r = shotgeom::clampToScreen(frame, screen);
  // The stored frame may differ from the one passed in, so callers that need the region afterwards
  // must read contentFrame_ and not their own argument.
  contentFrame_ = r;
  if (!(r.width() == 0 && r.height() == 0)) {
    shotSizeView_->show();
    shotSizeLabel_->setText(
        QStringLiteral("%1 x %2").arg(static_cast<int>(r.width())).arg(static_cast<int>(r.height())));
    // A region whose top is at 1070 on a screen 1080 high leaves no room for the label, since 1070
    // + 22 is 1092, so the label goes inside. With the top at 900 it stays above.
    shotSizeViewBottomConstant_ = r.y() + r.height() + 22 > screen.height() ? 26 : -2;
  }
  layoutShotViews();
}

void NDScreenCaptureViewController::setDragDirectionWithMousePosition(const QPointF& point) {
  const QRectF r = contentFrame_;
  for (const auto& place : shotcap_l::kShotDotPlaces) {
    const QPointF centre(r.x() + place.fx * r.width(), r.y() + place.fy * r.height());
    const double half = shotcap_l::kShotDotSide / 2.0;
    // The 6-point handle is grown by 2 on each side to make it easier to hit. For the region (100,
    // 200) of 300 x 150, the upper handle is centred at (250, 350) and reacts from 245 to 255 and
    // from 345 to 355.
    const QRectF grown(centre.x() - half - 2, centre.y() - half - 2, shotcap_l::kShotDotSide + 4,
                       shotcap_l::kShotDotSide + 4);
    if (shotcap_l::pointInShotRect(point, grown)) {
      curDragDirection_ = place.direction;
      return;
    }
  }
  // Tested after the handles, because part of each handle's area lies inside the region and would
  // otherwise start a move.
  curDragDirection_ = shotcap_l::pointInShotRect(point, r) ? kDragMove : kDragNone;
}

void NDScreenCaptureViewController::dragShotContentViewToPoint(const QPointF& point) {
  // The distance is measured from the press and applied to the frame at the press, not to the last
  // frame, so rounding and clamping do not add up over a long drag.
  const QPointF delta = point - changeShotStartPoint_;
  const shotgeom::RegionAdjustment step =
      shotgeom::adjustRegion(curDragDirection_, changeshotStartFrame_, delta, screenSize());
  // When the adjustment reports a flip, the drag goes on from the new frame, direction and point.
  // Without this new base, the next step would add the distance already used a second time.
  if (step.flipped) {
    curDragDirection_ = step.direction;
    changeshotStartFrame_ = step.frame;
    changeShotStartPoint_ = point;
  }
  setShotContentViewFrame(step.frame);
}

// ---- the mouse

void NDScreenCaptureViewController::mouseMoved(const QPointF& point) {
  if (!isScreenCapturing_) return;
  if (shotImageArray_.empty()) {
    setPreviewWithMousePosition(point);
    shotWindowOnScreenWithMousePosition(point);
  } else {
    setToolButtonWithMousePosition(point);
  }
}

void NDScreenCaptureViewController::mouseDown(const QPointF& point, int clickCount) {
  if (!isScreenCapturing_) return;
  // Comes before the drawing test, so a double click inside the region confirms even while a mark
  // tool is active.
  if (clickCount == 2 && !shotImageArray_.empty() && shotcap_l::pointInShotRect(point, contentFrame_)) {
    confirmButtonClicked();
    return;
  }
  if (isDrawing_) {
    drawingMouseDown(point);
    return;
  }
  if (shotImageArray_.empty()) startShotPoint_ = point;
  // isShotDraging_ stays true after a dragged region is taken, so this allows adjusting such
  // regions, while a region taken by a click on a window or the screen keeps its frame.
  if (isShotDraging_ && !shotImageArray_.empty()) {
    changeShotStartPoint_ = point;
    changeshotStartFrame_ = contentFrame_;
    // Kept apart from changeshotStartFrame_, which a flip replaces during the drag; mouseUp needs
    // the frame from before the whole adjustment to fall back on.
    adjustStartFrame_ = contentFrame_;
    setDragDirectionWithMousePosition(point);
    toolView_->hide();
    previewView_->hide();
  }
}

void NDScreenCaptureViewController::mouseDragged(const QPointF& point) {
  if (!isScreenCapturing_) return;
  if (isDrawing_) {
    if (drawShape_ != kToolText) drawingMouseDragged(point);
    return;
  }
  if (!shotImageArray_.empty()) {
    if (curDragDirection_ == kDragNone) return;
    dragShotContentViewToPoint(point);
    if (curDragDirection_ != kDragMove) setPreviewWithMousePosition(point);
    return;
  }
  isShotDraging_ = true;
  const double dx = point.x() - startShotPoint_.x(), dy = point.y() - startShotPoint_.y();
  // Below one point in either direction the highlighted frame stays, so a slight tremble during a
  // click does not shrink it to a sliver.
  if (std::abs(dx) >= 1 && std::abs(dy) >= 1) {
    // The minimum and the absolute values allow a drag in any direction: from (400, 300) to (100,
    // 450) gives the region (100, 300) of 300 x 150.
    setShotContentViewFrame(QRectF(std::min(point.x(), startShotPoint_.x()), std::min(point.y(), startShotPoint_.y()),
                                   std::abs(dx), std::abs(dy)));
  }
  setPreviewWithMousePosition(point);
}

void NDScreenCaptureViewController::mouseUp(const QPointF& point) {
  if (!isScreenCapturing_) return;
  if (isDrawing_) {
    if (drawShape_ != kToolText) drawingMouseUp(point);
    return;
  }
  if (!shotImageArray_.empty()) {
    if (curDragDirection_ != kDragNone) {
      dragShotContentViewToPoint(point);
      // An adjustment that leaves no area keeps the region it started from.
      if (contentFrame_.width() <= 0 || contentFrame_.height() <= 0) setShotContentViewFrame(adjustStartFrame_);
      shotDragView_->show();
      // The region has changed, so its picture is cut anew from the frozen screen. If that fails,
      // the earlier picture is kept.
      QImage plain = shotImageFromCGImageRef(totalScreenImage_, contentFrame_);
      if (!plain.isNull()) shotImageArray_[0] = plain;
    }
    curDragDirection_ = kDragNone;
  } else if (isShotDraging_) {
    const QRectF frame(std::min(point.x(), startShotPoint_.x()), std::min(point.y(), startShotPoint_.y()),
                       std::abs(point.x() - startShotPoint_.x()), std::abs(point.y() - startShotPoint_.y()));
    // Tested on a copy first, so a drag without area leaves the current region untouched before
    // the tool returns to highlighting.
    const QRectF clamped = shotgeom::clampToScreen(frame, screenSize());
    if (clamped.width() < 1 || clamped.height() < 1) {
      // A region without area is not taken: the tool goes on choosing.
      isShotDraging_ = false;
      chatLog(QStringLiteral("%1 mouseUp: empty region, still choosing").arg(className()));
      shotWindowOnScreenWithMousePosition(point);
      return;
    }
    setShotContentViewFrame(frame);
    QImage crop = shotImageFromCGImageRef(totalScreenImage_, contentFrame_);
    if (crop.isNull()) {
      // The screen could not be pictured: nothing to take (Escape ends).
      isShotDraging_ = false;
      chatLog(QStringLiteral("%1 mouseUp: no screen picture, nothing taken").arg(className()));
      return;
    }
    shotImageArray_.push_back(crop);
    shotDragView_->show();
  } else {
    if (contentFrame_.width() < 1 || contentFrame_.height() < 1) {
      // A click before anything was highlighted: a region without area is
      // not taken; the window under the pointer is highlighted for the next.
      chatLog(QStringLiteral("%1 mouseUp: empty region, still choosing").arg(className()));
      shotWindowOnScreenWithMousePosition(point);
      return;
    }
    QImage picture;
    // Both negative values, nothing highlighted and whole screen, fail this test and leave the
    // picture null for the fallback below.
    if (curMouseWindowIndex_ >= 0 && curMouseWindowIndex_ < windowCount()) {
      picture = shotImageForWindowId(allWindowInfoArray_[static_cast<size_t>(curMouseWindowIndex_)].windowNumber,
                                     contentFrame_);
      chatLog(QStringLiteral("image ==== %1x%2").arg(picture.width()).arg(picture.height()));
    }
    // The window system could not picture the window alone (or the whole
    // screen is chosen): the frozen picture at the region.
    if (picture.isNull()) picture = shotImageFromCGImageRef(totalScreenImage_, contentFrame_);
    if (picture.isNull()) {
      chatLog(QStringLiteral("%1 mouseUp: no screen picture, nothing taken").arg(className()));
      return;
    }
    // A window picture may come without a scale. Giving it the screen's makes it measure in points
    // like the crops, which already carry theirs.
    if (picture.devicePixelRatio() == 1 && sx_ != 1) picture.setDevicePixelRatio(sx_);
    shotImageArray_.push_back(picture);
    // The window alone can look different from the frozen screen, where others may cover it, so it
    // has to be laid over the region. A dragged region needs no such layer: the frozen picture
    // shows through.
    showShotImage(picture);
  }
  toolView_->show();
  // With the region's bottom at y 20 there is no room below, since 20 - 38 is negative, so the bar
  // starts 38 points above that edge, inside the region. From y 38 upwards it sits 8 points below.
  // The value takes effect in layoutShotViews, hence the call at the end.
  toolViewTopConstant_ = contentFrame_.y() - 38 < 0 ? -38 : 8;
  previewView_->hide();
  layoutShotViews();
}

void NDScreenCaptureViewController::rightMouseDown() {
  if (isScreenCapturing_) stopScreenCapture();
}

void NDScreenCaptureViewController::showShotImage(const QImage& image) {
  shownImage_ = image;
  shotImageView_->setPixmap(QPixmap::fromImage(image));
  shotImageView_->show();
}

// ---- the widget events

void NDScreenCaptureViewController::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = toViewPoint(event->position());
  // A move event reports no single button, so the held ones are asked for.
  if (event->buttons() & Qt::LeftButton) {
    mouseDragged(point);
  } else {
    mouseMoved(point);
  }
}

void NDScreenCaptureViewController::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    rightMouseDown();
  } else if (event->button() == Qt::LeftButton) {
    mouseDown(toViewPoint(event->position()), 1);
  }
  event->accept();
}

// Qt sends this event in place of the second press, so the first click has already gone through
// mouseDown and mouseUp when it arrives.
void NDScreenCaptureViewController::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    mouseDown(toViewPoint(event->position()), 2);
  } else if (event->button() == Qt::RightButton) {
    rightMouseDown();
  }
  event->accept();
}

void NDScreenCaptureViewController::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) mouseUp(toViewPoint(event->position()));
  event->accept();
}

// The capture's key monitor: every key press of the application while a
// capture runs is seen once (not again as it goes up to the parents).
bool NDScreenCaptureViewController::eventFilter(QObject* watched, QEvent* event) {
  // The widget test must come before the cast, since an application-wide filter also sees objects
  // that are not widgets. The position is taken from the global one because the event's own is
  // relative to the watched button.
  if (event->type() == QEvent::MouseMove && isScreenCapturing_ && !shotImageArray_.empty() && watched->isWidgetType() &&
      (watched == toolView_ || toolView_->isAncestorOf(static_cast<QWidget*>(watched)))) {
    // The tool bar's own moves (the page does not see them): the hover images.
    const QPointF inView = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition());
    setToolButtonWithMousePosition(toViewPoint(inView));
  } else if (event->type() == QEvent::KeyRelease) {
    handledKeyEvent_ = nullptr;
  } else if (event->type() == QEvent::KeyPress && isScreenCapturing_) {
    // Qt hands a key press to the window first and then to the widgets, from the focused one up to
    // its parents, and the filter sees each delivery. One to a window counts as a new press; the
    // later ones are recognised by the event's address and skipped.
    const bool fromWindow = watched->isWindowType();
    if (fromWindow || event != handledKeyEvent_) {
      handledKeyEvent_ = event;
      auto* key = static_cast<QKeyEvent*>(event);
      chatLog(QStringLiteral("keyDown: %1").arg(key->key()));
      // Only Escape ends a capture; the key goes on to its receiver either way.
      if (key->key() == Qt::Key_Escape) stopScreenCapture();
      // Return on the tool the keyboard is on presses it.
      if (keyboardaccess::isReturnKey(key) && keyboardaccess::pressFocusedButtonWithin(toolView_)) return true;
    }
  }
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui

#include "moc_ndscreencaptureviewcontroller.cpp"
