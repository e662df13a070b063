/*
 * Runs a small floating bar that names the current speaker, with a microphone button, an animated
 * microphone and a button that brings the meeting window forward, and places the frameless window
 * that carries it. Callers push the name, the mute and heard states and the display of the expand
 * button into the view; clicks go out to the registered meeting view and meeting window. The mute
 * and heard setters drive the same animation, so they share its timer, frame index and first-load
 * flag. The window takes the shared view when it loads and compares it again at each ordering
 * front.
 */
#include "meetingpanels/meetingspeakerviewcontroller.h"

#include <algorithm>

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "base/textlabel.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "mtc/platform/dispatch.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/orbmodel.h"
#include "video/videotile.h"

namespace orbui {

namespace meetingspeaker_local {

// The view's look: (26, 26, 26) with round corners of 4, a grey divider.
const QColor kSpeakerBackground(26, 26, 26);
const QColor kSpeakerSeparator(128, 128, 128);
constexpr int kSpeakerCornerRadius = 4;
// The animated microphone's frames and their period.
constexpr int kSpeakerGifFrames = 4;
// With four frames, one turn of the animation lasts 4 x 150 = 600 ms.
constexpr int kSpeakerGifFrameMs = 150;
// The controls' places in the 248 x 36 view.
constexpr int kSpeakerMicX = 8;
constexpr int kSpeakerMicSide = 20;
constexpr int kSpeakerSeparatorX = 34;
constexpr int kSpeakerLabelX = 40;
constexpr int kSpeakerMaxGap = 4;

// A picture by its name: the toolbar's drawings, else one of ours (a
// missing picture is drawn, never an error).
QPixmap speakerImage(const QString& name) {
  // The toolbar's drawing wins whenever it has one; what follows is drawn only when that pixmap
  // comes back null.
  QPixmap pixmap = MeetingTabbarViewController::getImageByImageName(name);
  if (!pixmap.isNull()) return pixmap;
  pixmap = QPixmap(20, 20);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::white, 1.5));
  // Matched by prefix, so the name with its "-normal" ending, as the expand button asks for it,
  // gets this drawing too. Other names without a picture share the plain circle.
  if (name.startsWith(QStringLiteral("展开默认窗口"))) {
    // A window with its expand arrow.
    p.drawRect(QRectF(3.5, 5.5, 13, 10));
    p.drawLine(QPointF(8, 12), QPointF(13, 8));
    p.drawLine(QPointF(10, 8), QPointF(13, 8));
    p.drawLine(QPointF(13, 8), QPointF(13, 11));
  } else {
    p.drawEllipse(QRectF(4, 4, 12, 12));
  }
  return pixmap;
}

// A frame of the animated microphone "台标动态麦克风": the microphone with a
// green level rising with the frame.
QPixmap speakerGifFrame(int frame) {
  QPixmap pixmap(kSpeakerMicSide, kSpeakerMicSide);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(7, 2, 6, 11), 3, 3);
  // QPainter counts angles in sixteenths of a degree, counterclockwise from three o'clock:
  // starting at 180 and turning 180 more draws the lower half, the holder under the microphone.
  p.drawArc(QRectF(4, 5, 12, 11), 180 * 16, 180 * 16);
  p.drawLine(QPointF(10, 16), QPointF(10, 18.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(64, 200, 96));
  // The bar's foot stays at y = 12 and its top rises: frame 0 is 9 x 1/4 = 2.25 high, frame 3 the
  // full 9, from y = 3 to 12, still inside the microphone's body (2 to 13).
  const double level = 9.0 * (frame + 1) / kSpeakerGifFrames;
  p.drawRoundedRect(QRectF(8, 12 - level, 4, level), 2, 2);
  return pixmap;
}

// Keeps the picture's name in the button's "imageName" property, since an icon cannot tell which
// picture it was made from. An empty name is recorded as well and clears the icon.
void setSpeakerButtonImage(QPushButton* button, const QString& name) {
  button->setProperty("imageName", name);
  if (name.isEmpty()) {
    button->setIcon(QIcon());
    return;
  }
  const QPixmap pixmap = speakerImage(name);
  button->setIcon(QIcon(pixmap));
  button->setIconSize(QSize(kSpeakerMicSide, kSpeakerMicSide));
}

// The parent owns the button, so callers need not delete it. Without a focus policy, a click on it
// does not move the keyboard focus to it.
QPushButton* speakerFlatButton(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(accessibleName);
  button->setToolTip(accessibleName);
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
  return button;
}

}  // namespace meetingspeaker_local

MeetingSpeakerViewController::MeetingSpeakerViewController() : MeetingPanel() {
  setObjectName(QStringLiteral("MeetingSpeakerViewController"));
  buildSpeakerView();
}

MeetingSpeakerViewController::~MeetingSpeakerViewController() = default;

void MeetingSpeakerViewController::buildSpeakerView() {
  using namespace meetingspeaker_local;
  resize(kWindowWidth, kWindowHeight);
  setAttribute(Qt::WA_StyledBackground, true);
  // The selector is the object name, so the constructor has to set that name before building the
  // view. It also keeps the dark background and round corners off the child widgets.
  setStyleSheet(QStringLiteral("#MeetingSpeakerViewController { background-color: rgb(%1, %2, %3); "
                               "border-radius: %4px; }")
                    .arg(QString::number(kSpeakerBackground.red()), QString::number(kSpeakerBackground.green()),
                         QString::number(kSpeakerBackground.blue()), QString::number(kSpeakerCornerRadius)));
  microphoneButton = speakerFlatButton(this, "microphoneButton", QStringLiteral("麦克风"));
  connect(microphoneButton, &QPushButton::clicked, this, [this] { microphoneButtonClicked(); });
  // Made after the button because later siblings are stacked above earlier ones; both get the same
  // rectangle, and the animation has to lie on top.
  microphoneGifImageView = makeTextLabel(this);
  microphoneGifImageView->setObjectName(QStringLiteral("microphoneGifImageView"));
  microphoneGifImageView->setAccessibleName(QStringLiteral("正在讲话"));
  // Over the button: the clicks reach the button under it.
  microphoneGifImageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  microphoneGifImageView->hide();
  separatorView = new QWidget(this);
  separatorView->setObjectName(QStringLiteral("separatorView"));
  separatorView->setAttribute(Qt::WA_StyledBackground, true);
  separatorView->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                                   .arg(QString::number(kSpeakerSeparator.red()),
                                        QString::number(kSpeakerSeparator.green()),
                                        QString::number(kSpeakerSeparator.blue())));
  speakerLabel = makeTextLabel(this);
  speakerLabel->setObjectName(QStringLiteral("speakerLabel"));
  speakerLabel->setStyleSheet(QStringLiteral("color: white; font-size: 12px; background: transparent;"));
  // Presses and double clicks on the name fall through to this view, so a double click on the text
  // counts as one on the bar.
  speakerLabel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  speakerLabel->setText(QStringLiteral("当前发言: "));
  speakerMaxButton = speakerFlatButton(this, "speakerMaxButton", QStringLiteral("展开默认窗口"));
  connect(speakerMaxButton, &QPushButton::clicked, this, [this] { maxButtonClicked(); });
  speakerMaxButton->hide();
  setSpeakerButtonImage(microphoneButton, QStringLiteral("静音-关闭-normal"));
  // Has to come last: it places all five child widgets and would meet one not yet made if called
  // earlier.
  layoutSpeakerViews();
}

// Places the children by fixed numbers, with the two width constraints as the only variable input.
// A change to either constraint shows only after this runs again. The 20-point controls are
// centred in the 36-point height: (36 - 20) / 2 = 8.
void MeetingSpeakerViewController::layoutSpeakerViews() {
  using namespace meetingspeaker_local;
  const int micY = (kWindowHeight - kSpeakerMicSide) / 2;
  microphoneButton->setGeometry(kSpeakerMicX, micY, kSpeakerMicSide, kSpeakerMicSide);
  microphoneGifImageView->setGeometry(kSpeakerMicX, micY, kSpeakerMicSide, kSpeakerMicSide);
  separatorView->setGeometry(kSpeakerSeparatorX, 10, 1, kWindowHeight - 20);
  speakerLabel->setGeometry(kSpeakerLabelX, 0, speakerLabelWidthConstraint, kWindowHeight);
  // The expand button follows the label's right edge: a label of 180 puts it at 40 + 180 + 4 =
  // 224, and its width of 20 ends at 244, inside the 248 of the view.
  const int maxX = kSpeakerLabelX + speakerLabelWidthConstraint + kSpeakerMaxGap;
  speakerMaxButton->setGeometry(maxX, (kWindowHeight - kSpeakerMicSide) / 2, maxButtonWidthConstraint, kSpeakerMicSide);
}

void MeetingSpeakerViewController::setMeetingSpeakerName(const QString& name) {
  logCall("setMeetingSpeakerName", name);
  speakerName_ = name;
  speakerLabel->setText(QStringLiteral("当前发言: %1").arg(name));
}

// Applies the state at once. Muted stops the timer and hides the animation, which uncovers the
// button's own picture; unmuted shows the animation over the button and starts the timer.
void MeetingSpeakerViewController::setSpeakerMicrophoneStateWithIsMute(bool mute) {
  logCall("setSpeakerMicrophoneStateWithIsMute", QString::number(mute));
  muted_ = mute;
  if (mute) {
    setMicrophoneAnimating(false);
    microphoneGifImageView->hide();
    meetingspeaker_local::setSpeakerButtonImage(microphoneButton, QStringLiteral("静音-开启-normal"));
    return;
  }
  microphoneGifImageView->show();
  // Only the first showing has to draw a picture here; later ones find the last frame still in the
  // label until the timer moves on.
  if (!gifLoaded_) {
    gifLoaded_ = true;
    ++gifLoadCount_;
    showMicrophoneGifFrame();
  }
  setMicrophoneAnimating(true);
  meetingspeaker_local::setSpeakerButtonImage(microphoneButton, QStringLiteral("静音-关闭-normal"));
}

void MeetingSpeakerViewController::setSpeakerMicrophoneCanBeHeard(bool heard) {
  logCall("setSpeakerMicrophoneCanBeHeard", QString::number(heard));
  if (!heard) {
    setMicrophoneAnimating(false);
    microphoneGifImageView->hide();
    return;
  }
  // The view may be destroyed before the queued block runs; the guarded pointer turns null then,
  // and the block does nothing.
  QPointer<MeetingSpeakerViewController> self(this);
  mtc::platform::MainQueue::async([self] {
    if (self == nullptr) return;
    self->microphoneGifImageView->show();
    // "台标动态麦克风" (gif), loaded the first time only.
    if (!self->gifLoaded_) {
      self->gifLoaded_ = true;
      ++self->gifLoadCount_;
      self->showMicrophoneGifFrame();
    }
    self->setMicrophoneAnimating(true);
  });
}

bool MeetingSpeakerViewController::isMicrophoneAnimating() const {
  // isHidden() tells whether the image itself was hidden, whatever its window does, so an
  // animation in a window not yet on screen still counts as running.
  return gifTimer_.isActive() && !microphoneGifImageView->isHidden();
}

// Stopping leaves the frame index alone, so the next start goes on from the frame where it
// stopped.
void MeetingSpeakerViewController::setMicrophoneAnimating(bool animating) {
  if (!animating) {
    gifTimer_.stop();
    return;
  }
  // Both setters may ask for an animation that already runs; returning here keeps its rhythm
  // instead of starting it anew.
  if (gifTimer_.isActive()) return;
  gifTimer_.startRepeating(meetingspeaker_local::kSpeakerGifFrameMs, this, [this] {
    // The index wraps from 3 to 0, so it stays within the frames speakerGifFrame draws.
    gifFrame_ = (gifFrame_ + 1) % meetingspeaker_local::kSpeakerGifFrames;
    showMicrophoneGifFrame();
  });
}

void MeetingSpeakerViewController::showMicrophoneGifFrame() {
  microphoneGifImageView->setPixmap(meetingspeaker_local::speakerGifFrame(gifFrame_));
}

void MeetingSpeakerViewController::setMaxButtonisDisplay(bool display) {
  logCall("setMaxButtonisDisplay", QString::number(display));
  QPointer<MeetingSpeakerViewController> self(this);
  mtc::platform::MainQueue::async([self, display] {
    if (self == nullptr) return;
    // The hosting window keeps its origin at the indicator's size.
    if (QWidget* host = self->window(); host != nullptr && host != self.data()) {
      host->setGeometry(host->x(), host->y(), kWindowWidth, kWindowHeight);
    }
    if (display) {
      meetingspeaker_local::setSpeakerButtonImage(self->speakerMaxButton, QStringLiteral("展开默认窗口-normal"));
      self->maxButtonWidthConstraint = 20;
      self->speakerLabelWidthConstraint = 180;
      self->speakerMaxButton->show();
    } else {
      self->speakerMaxButton->hide();
      meetingspeaker_local::setSpeakerButtonImage(self->speakerMaxButton, QString());
      // The hidden button gives its room to the label: 200 wide, ending at 240, with a token width
      // of 1 left for the button.
      self->maxButtonWidthConstraint = 1;
      self->speakerLabelWidthConstraint = 200;
    }
    // The new widths are only stored above; this moves the widgets.
    self->layoutSpeakerViews();
  });
}

// Parks the camera's preview widget in this view, hidden and one point in size, instead of showing
// it. Nothing happens when the keep-capture setting is off, the meeting shows a static picture, no
// factory is installed, or the factory has no preview. A missing meeting view, model or detail
// does not stop it.
void MeetingSpeakerViewController::disPlayLocalPreview() {
  logCall("disPlayLocalPreview");
  if (!orb::OrbModel::getNeedKeepCameraCaptureWhenMiniaturize()) return;
  auto* view = OrbViewController::registeredInstance<MeetingViewController>();
  if (view != nullptr && view->meetingModel() != nullptr) {
    const std::shared_ptr<orb::MeetingDetailData> detail = view->meetingModel()->meetingDetailData();
    if (detail != nullptr && detail->isStaticPicture()) return;
  }
  // The camera capturer's preview (the tiles' factory the application
  // installed; none made here).
  const std::shared_ptr<QtVideoViewFactory> factory = QtVideoViewFactory::installed();
  if (!factory) return;
  QWidget* preview = factory->cameraCapturerPreviewLayer();
  if (preview == nullptr) return;
  // A repeated call finds the preview already here and skips the move. As a child, it is destroyed
  // with this view unless another parent takes it first.
  if (preview->parentWidget() != this) {
    preview->hide();
    preview->setParent(this);
  }
  preview->setGeometry(0, 0, 1, 1);
  preview->hide();
  localPreview_ = preview;
}

void MeetingSpeakerViewController::maxButtonClicked() {
  meetingLog(QStringLiteral("MeetingSpeakerViewController maxButtonClicked"));
  auto* meetingWindow = OrbMacWindowController::registeredInstance<MeetingWindowController>();
  if (meetingWindow == nullptr) return;
  // To the front, not the key window.
  meetingWindow->setAttribute(Qt::WA_ShowWithoutActivating, true);
  if (meetingWindow->isMinimized()) {
    // Clears the minimized bit alone, so a window that was maximized or full-screen comes back
    // that way.
    meetingWindow->setWindowState((meetingWindow->windowState() & ~Qt::WindowMinimized));
  }
  meetingWindow->show();
  meetingWindow->raise();
  // The attribute counts when the window is shown, so it is set before show() and taken back only
  // here; later shows of the meeting window may activate it as usual.
  meetingWindow->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void MeetingSpeakerViewController::microphoneButtonClicked() {
  meetingLog(QStringLiteral("MeetingSpeakerViewController microphoneButtonClicked"));
  // Only passes the click on. The picture here does not change until
  // setSpeakerMicrophoneStateWithIsMute brings the new state.
  if (auto* view = OrbViewController::registeredInstance<MeetingViewController>()) view->microphoneButtonClicked();
}

// A double click on the bar does what the expand button does, but only while that button is
// displayed. The pressure has to be exactly 1.0: (2, 1.0) brings the meeting window forward, (2,
// 0.5) does nothing.
void MeetingSpeakerViewController::speakerViewPressed(int clickCount, double pressure) {
  if (speakerMaxButton->isHidden()) return;
  if (clickCount == 2 && pressure == 1.0) maxButtonClicked();
}

void MeetingSpeakerViewController::mousePressEvent(QMouseEvent* event) {
  // The press goes on to the window (it drags by its background).
  event->ignore();
}

void MeetingSpeakerViewController::mouseDoubleClickEvent(QMouseEvent* event) {
  // An event without points counts as full pressure, so it still passes the test in
  // speakerViewPressed.
  const double pressure = event->points().isEmpty() ? 1.0 : event->points().first().pressure();
  speakerViewPressed(2, pressure);
  event->ignore();
}

// ---- the window

MeetingSpeakerWindowController::MeetingSpeakerWindowController() : MeetingPanelWindow() {
  setObjectName(QStringLiteral("MeetingSpeakerWindowController"));
  // Together with showing without activation, the no-focus flag lets the bar appear and be clicked
  // while the keyboard stays with the window that had it.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  resize(MeetingSpeakerViewController::kWindowWidth, MeetingSpeakerViewController::kWindowHeight);
}

// On a 1920 x 1080 screen at (0, 0) the frame is at (1660, 64), 248 x 36: its right edge at 1908
// leaves 12 points to the screen's edge. The screen's own origin is added, so a second screen
// works alike.
QRect MeetingSpeakerWindowController::frameOnScreen(const QRect& screen) {
  // 100 below the top to the window's bottom edge: its top 100 - 36 below.
  return QRect(screen.x() + screen.width() - 260, screen.y() + 100 - MeetingSpeakerViewController::kWindowHeight,
               MeetingSpeakerViewController::kWindowWidth, MeetingSpeakerViewController::kWindowHeight);
}

// Moves the frame off the avoided rectangle, trying below, above, left and right in that order,
// and takes the first place that lies wholly in the available area. For a frame at (1660, 64) and
// an avoided rectangle at (1600, 50) of 320 x 60, below gives y = 109 + 1 + 8 = 118. If none fits,
// the frame comes back unchanged, still overlapping.
QRect MeetingSpeakerWindowController::frameClearOf(const QRect& frame, const QRect& avoid, const QRect& available) {
  if (!frame.intersects(avoid)) return frame;
  constexpr int kGap = 8;
  // QRect's right() and bottom() are the last points inside, hence the + 1. The inner max keeps
  // the upper bound from falling below the lower one when the frame is larger than the area, which
  // std::clamp does not allow.
  const int x = std::clamp(frame.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width()));
  const int y = std::clamp(frame.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height()));
  const QPoint candidates[] = {
      {x, avoid.bottom() + 1 + kGap},
      {x, avoid.top() - kGap - frame.height()},
      {avoid.left() - kGap - frame.width(), y},
      {avoid.right() + 1 + kGap, y},
  };
  for (const QPoint& at : candidates) {
    const QRect moved(at, frame.size());
    if (available.contains(moved) && !moved.intersects(avoid)) return moved;
  }
  return frame;
}

void MeetingSpeakerWindowController::windowDidLoad() {
  MeetingPanelWindow::windowDidLoad();
  meetingSpeakerViewController = MeetingSpeakerViewController::shareInstance();
  setMovableByWindowBackground(true);
  // The same level as the share's border and one below the sharing toolbar's panel, so raising the
  // bar can put it over the border, while a visible toolbar panel is raised again above it.
  windowlevels::setWindowLevel(this, windowlevels::kMaximumWindowLevel);
  setContentViewController(meetingSpeakerViewController);
  // Not opaque, a clear background: the view's round corners show.
  setAttribute(Qt::WA_TranslucentBackground, true);
}

void MeetingSpeakerWindowController::orderFront() {
  // The view of the run (a released one is made again).
  MeetingSpeakerViewController* content = MeetingSpeakerViewController::shareInstance();
  // Both the kept pointer and the installed content are compared, so the content is set again only
  // when one of them is no longer the shared view.
  if (meetingSpeakerViewController != content || contentViewController() != content) {
    meetingSpeakerViewController = content;
    setContentViewController(content);
  }
  MeetingPanelWindow::orderFront();
  // Follows the base class's ordering front, so that visible windows of a higher level end up
  // above the bar again.
  windowlevels::raiseAtLevel(this);
}

// Reads the level windowDidLoad stored; before that it reports the normal level, 0.
int MeetingSpeakerWindowController::windowLevel() const { return windowlevels::windowLevel(this); }

}  // namespace orbui
