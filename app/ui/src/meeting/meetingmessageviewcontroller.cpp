// The meeting message window (notice or prolong offer), its window, and the
// floating panel window.
#include "meeting/meetingmessageviewcontroller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include "base/keyboardaccess.h"
#include "base/textlabel.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace meetingmessage_local {

constexpr int kMargin = 24;
constexpr int kNoticeTextTop = 24;
constexpr int kDelayTextTop = 22;
constexpr int kDelayTextHeight = 44;
constexpr int kPopUpWidth = 120;
constexpr int kPopUpHeight = 28;
constexpr int kPopUpTop = 80;
constexpr int kArrowSize = 12;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 32;
constexpr int kButtonBottom = 24;
const QColor kUnderLineColour(200, 200, 200);
const QColor kTextColour(51, 51, 51);

// The choice's arrow, drawn (a small grey triangle pointing down).
QPixmap messageArrowImage() {
  QPixmap pixmap(kArrowSize, kArrowSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(153, 153, 153));
  // The points lie inside the 12 by 12 pixmap, so a change of kArrowSize needs new points too.
  const QPointF points[] = {{2.0, 4.0}, {10.0, 4.0}, {6.0, 9.0}};
  painter.drawPolygon(points, 3);
  return pixmap;
}

// Without a primary screen both rectangles stay at the 1920 by 1080 fallback, so the caller always
// gets something to place the window in.
void messageScreenFrames(QRect* screenFrame, QRect* available) {
  *screenFrame = QRect(0, 0, 1920, 1080);
  *available = *screenFrame;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    *screenFrame = screen->geometry();
    *available = screen->availableGeometry();
  }
}

}  // namespace meetingmessage_local

// ---------------------------------------------------------------- the message view

MeetingMessageViewController::MeetingMessageViewController(QWidget* parent)
    : OrbMacViewController(parent),
      delayTimeArray{QStringLiteral("30分钟"), QStringLiteral("60分钟"), QStringLiteral("120分钟")} {
  setObjectName(QStringLiteral("MeetingMessageViewController"));
}

MeetingMessageViewController::~MeetingMessageViewController() = default;

// Places the window near the bottom right corner. The horizontal position is counted from the
// right edge of the whole screen to the window's left edge; the vertical one from the bottom of
// the available area, so a 40 pixel bar at the bottom of the screen lifts the window by 40. The
// bottom edge is the same for both kinds of message, and the taller one reaches further up. x() +
// width() is used because QRect::right() is one pixel less.
QRect MeetingMessageViewController::messageFrameFor(const QRect& screenFrame, const QRect& availableFrame,
                                                    bool isDelayMeeting) {
  const int height = isDelayMeeting ? kDelayHeight : kNoticeHeight;
  const int x = screenFrame.x() + screenFrame.width() - kRightOffset;
  const int bottom = availableFrame.y() + availableFrame.height() - kBottomMargin;
  return QRect(x, bottom - height, kWidth, height);
}

// The two setDelegate overloads exclude each other: setting one kind of delegate clears the other,
// so an accepted offer is reported to one receiver at most.
void MeetingMessageViewController::setDelegate(MeetingViewController* delegate) {
  meetingViewDelegate_ = delegate;
  delegate_ = nullptr;
}

void MeetingMessageViewController::setDelegate(MeetingMessageViewDelegate* delegate) {
  delegate_ = delegate;
  meetingViewDelegate_ = nullptr;
}

// Builds the controls of both forms, notice and offer, once. initMessageViewIsDelayMeeting later
// switches between the forms by showing or hiding the offer's controls.
void MeetingMessageViewController::loadView() {
  using namespace meetingmessage_local;
  resize(kWidth, kNoticeHeight);
  // A QWidget subclass paints a style sheet background only with this attribute. The selector
  // below matches the object name set in the constructor, so the two must change together.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#MeetingMessageViewController { background-color: white; border-radius: 2px; }"));

  messageLabel = named(makeTextLabel(this), "messageLabel");
  messageLabel->setWordWrap(true);
  {
    QFont font = messageLabel->font();
    font.setPixelSize(14);
    messageLabel->setFont(font);
    QPalette palette = messageLabel->palette();
    palette.setColor(QPalette::WindowText, kTextColour);
    messageLabel->setPalette(palette);
  }

  timePopUpButton = named(new QComboBox(this), "timePopUpButton");
  timePopUpButton->setFocusPolicy(Qt::TabFocus);
  timePopUpButton->setStyleSheet(
      QStringLiteral("QComboBox { border: none; background: transparent; color: rgb(51, 51, 51); font-size: 14px; }"
                     "QComboBox::drop-down { width: 0px; border: none; }"));
  // activated is emitted for a choice made by the user, not for setCurrentIndex, so code that sets
  // the index must set delayTimeValue itself.
  connect(timePopUpButton, qOverload<int>(&QComboBox::activated), this, [this](int) { timePopUpButtonClicked(); });

  underLineView = named(new QWidget(this), "underLineView");
  underLineView->setAutoFillBackground(true);
  {
    QPalette palette = underLineView->palette();
    palette.setColor(QPalette::Window, kUnderLineColour);
    underLineView->setPalette(palette);
  }

  arrowImageView = named(makeTextLabel(this), "arrowImageView");
  arrowImageView->setPixmap(messageArrowImage());
  // The arrow lies over the right end of the choice; letting the mouse through makes a click on it
  // open the choice beneath.
  arrowImageView->setAttribute(Qt::WA_TransparentForMouseEvents, true);

  cancelDelayButton = named(new QPushButton(QStringLiteral("取消"), this), "cancelDelayButton");
  cancelDelayButton->setFocusPolicy(Qt::TabFocus);
  cancelDelayButton->setCursor(Qt::PointingHandCursor);
  cancelDelayButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: rgb(51, 51, 51); background-color: white; border: 1px solid rgb(193, 193, 193);"
      " border-radius: 4px; font-size: 14px; }"));
  connect(cancelDelayButton, &QPushButton::clicked, this, [this] { cancelDelayMeetingButtonClicked(); });

  delayButton = named(new QPushButton(QStringLiteral("延长"), this), "delayButton");
  delayButton->setFocusPolicy(Qt::TabFocus);
  delayButton->setCursor(Qt::PointingHandCursor);
  delayButton->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background-color: rgb(38, 132, 255); border: none; border-radius: 4px;"
      " font-size: 14px; }"));
  connect(delayButton, &QPushButton::clicked, this, [this] { delayMeetingButtonClicked(); });

  // The offer's controls start hidden, since the view begins in its notice form.
  for (QWidget* w : {static_cast<QWidget*>(timePopUpButton), underLineView, static_cast<QWidget*>(arrowImageView),
                     static_cast<QWidget*>(delayButton), static_cast<QWidget*>(cancelDelayButton)}) {
    w->hide();
  }
  // The Tab key follows the places on screen: the choice, then the left button, then the right
  // one.
  keyboardaccess::chainTabOrder({timePopUpButton, cancelDelayButton, delayButton});
  layoutViews();
}

void MeetingMessageViewController::viewDidLoad() { OrbMacViewController::viewDidLoad(); }

void MeetingMessageViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutViews();
}

void MeetingMessageViewController::layoutViews() {
  using namespace meetingmessage_local;
  // A resize can come before loadView has run. The label stands for all the controls here, because
  // loadView makes them in one go.
  if (messageLabel == nullptr) return;
  const int w = width();
  const int h = height();
  // The offer keeps a fixed strip of text above the choice, while a notice gives the text the full
  // height less the margins. isDelayMeeting_ must therefore be set before this runs.
  if (isDelayMeeting_) {
    messageLabel->setGeometry(kMargin, kDelayTextTop, w - 2 * kMargin, kDelayTextHeight);
  } else {
    messageLabel->setGeometry(kMargin, kNoticeTextTop, w - 2 * kMargin, h - 2 * kNoticeTextTop);
  }
  // In a view 320 wide the choice starts at (320 - 120) / 2 = 100, and the arrow at 100 + 120 - 12
  // = 208, with its top at 80 + (28 - 12) / 2 = 88.
  const int popUpX = (w - kPopUpWidth) / 2;
  timePopUpButton->setGeometry(popUpX, kPopUpTop, kPopUpWidth, kPopUpHeight);
  underLineView->setGeometry(popUpX, kPopUpTop + kPopUpHeight, kPopUpWidth, 1);
  arrowImageView->setGeometry(popUpX + kPopUpWidth - kArrowSize, kPopUpTop + (kPopUpHeight - kArrowSize) / 2,
                              kArrowSize, kArrowSize);
  // The free width is split into three equal gaps, left of, between and right of the buttons. At a
  // width of 320 the gap is (320 - 200) / 3 = 40, so the buttons start at 40 and 180.
  const int gap = (w - 2 * kButtonWidth) / 3;
  const int y = h - kButtonBottom - kButtonHeight;
  cancelDelayButton->setGeometry(gap, y, kButtonWidth, kButtonHeight);
  delayButton->setGeometry(2 * gap + kButtonWidth, y, kButtonWidth, kButtonHeight);
}

// ---- showing

void MeetingMessageViewController::initMessageViewIsDelayMeeting(bool isDelayMeeting, const QString& message) {
  // The application log keeps the message.
  panelcalls::logCall(QStringLiteral("MeetingMessageViewController"), "initMessageViewIsDelayMeeting",
                    QStringLiteral("%1 %2").arg(QString::number(isDelayMeeting ? 1 : 0), message));
  // The label and the choice are used further down, so the view has to be built before anything
  // else.
  loadViewIfNeeded();
  // 1.-2. The window, placed.
  meetingMessageWindowController = OrbMacWindowController::shareInstance<MeetingMessageWindowController>();
  MeetingMessageWindowController* window = meetingMessageWindowController;
  QRect screenFrame;
  QRect available;
  meetingmessage_local::messageScreenFrames(&screenFrame, &available);
  const QRect frame = messageFrameFor(screenFrame, available, isDelayMeeting);
  // The two forms differ in height, so the fixed size is set anew for each message, before the
  // window is moved to its frame.
  window->setFixedSize(frame.size());
  window->setGeometry(frame);
  isDelayMeeting_ = isDelayMeeting;
  // Laid out again by hand: a resize caused by setGeometry ran with the previous form's flag, and
  // there is no resize at all when the size stays the same.
  layoutViews();
  // 3. To the front (not key), the text.
  if (QWidget* active = QApplication::activeWindow(); active != nullptr && active != window) keyboardOwner_ = active;
  // The active window was noted just before this, because showing this window may change which one
  // is active. It is the window that gets the keyboard back later.
  window->show();
  window->raise();
  messageLabel->setText(message);
  const bool offer = isDelayMeeting;
  for (QWidget* w : {static_cast<QWidget*>(timePopUpButton), underLineView, static_cast<QWidget*>(arrowImageView),
                     static_cast<QWidget*>(delayButton), static_cast<QWidget*>(cancelDelayButton)}) {
    w->setVisible(offer);
  }
  if (offer) {
    // 4. The offer: no auto-hide, and a notice's pending one is cancelled
    // (it would take the offer away before the chair answers).
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    window->setWindowTitle(QString());
    timePopUpButton->clear();
    timePopUpButton->addItems(delayTimeArray);
    timePopUpButton->setCurrentIndex(0);
    // Goes with index 0 set above. setCurrentIndex does not run timePopUpButtonClicked, so without
    // this line a value chosen in an earlier offer would be sent for the new one.
    delayTimeValue = 30;
    viewShowTimer.stop();
    return;
  }
  // 5. A notice: five seconds, counted from the first of a run of notices.
  messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  window->setWindowTitle(QStringLiteral("提示"));
  // A notice that comes while the timer runs replaces the text but does not extend the time: with
  // notices at 0 and 3 seconds the window hides at 5, so the second is seen for 2 seconds.
  if (!viewShowTimer.isActive()) {
    QPointer<MeetingMessageViewController> weak(this);
    viewShowTimer.startOnce(kNoticeShowMs, this, [weak] {
      if (weak) weak->hideMessageWindow();
    });
  }
}

// The common end of every message: the timer, both buttons and closeWindow come here. It can run
// before the view or the window exists, hence the null checks. Stopping the timer matters for the
// next notice, which starts its own five seconds only when no timer is active. The keyboard goes
// back last, once the window is hidden.
void MeetingMessageViewController::hideMessageWindow() {
  if (messageLabel != nullptr) messageLabel->setText(QString());
  if (meetingMessageWindowController) meetingMessageWindowController->hide();
  viewShowTimer.stop();
  giveKeyboardBack();
}

void MeetingMessageViewController::closeWindow() {
  panelcalls::logCall(QStringLiteral("MeetingMessageViewController"), "close");
  hideMessageWindow();
  // Looks the window up in the registry as well, since the member is filled in when a message is
  // shown and may still be null here.
  if (auto* window = OrbMacWindowController::registeredInstance<MeetingMessageWindowController>()) window->hide();
}

// ---- the choice and the answers

void MeetingMessageViewController::timePopUpButtonClicked() {
  // The cases follow the order of delayTimeArray, so index 1 (the second entry) means 60 minutes.
  // A change to that list needs the same change here. With no selection the index is -1 and the
  // value stays as it was.
  switch (timePopUpButton->currentIndex()) {
    case 0:
      delayTimeValue = 30;
      break;
    case 1:
      delayTimeValue = 60;
      break;
    case 2:
      delayTimeValue = 120;
      break;
    default:
      break;
  }
}

void MeetingMessageViewController::delayMeetingButtonClicked() {
  const int32_t minutes = delayTimeValue;
  const char* line = "MeetingMessageViewController delayMeetingButtonClicked";
  orb::ConsoleLog(line);
  orb::OrbModel::saveLog(line);
  // The meeting view is asked first and the plain delegate only in its absence. With neither set
  // the answer is only logged, and the window hides all the same.
  if (meetingViewDelegate_) {
    meetingViewDelegate_->delayMeetingWithTimeValue(minutes);
  } else if (delegate_ != nullptr) {
    delegate_->delayMeetingWithTimeValue(minutes);
  }
  hideMessageWindow();
}

// Declining tells no delegate; the offer just goes away.
void MeetingMessageViewController::cancelDelayMeetingButtonClicked() { hideMessageWindow(); }

// ---- the keyboard

void MeetingMessageViewController::acceptFocus(bool accept) {
  // On the platform window alone: the widget's flags stay (changing them
  // would hide and remake the window).
  if (meetingMessageWindowController == nullptr) return;
  // The handle is null until the platform window has been created, and then there is nothing to
  // change. The flag is a negative one, so accepting the focus means clearing it.
  if (QWindow* handle = meetingMessageWindowController->windowHandle()) {
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
  }
}

// Moves the keyboard into a visible offer and returns false, changing nothing, when there is none.
// The order counts: keyboardTaken_ is set before the activation, because windowActivated would
// otherwise send the keyboard straight back, and the window has to accept focus before it can be
// activated.
bool MeetingMessageViewController::takeKeyboard() {
  MeetingMessageWindowController* window = meetingMessageWindowController;
  if (!isDelayMeeting_ || window == nullptr || !window->isVisible()) return false;
  if (QWidget* active = QApplication::activeWindow(); active != nullptr && active != window) keyboardOwner_ = active;
  keyboardTaken_ = true;
  acceptFocus(true);
  timePopUpButton->setFocus(Qt::TabFocusReason);
  window->activateWindow();
  return true;
}

// Undoes takeKeyboard and does nothing if the keyboard was not taken, so hideMessageWindow can
// call it for notices too. The flag is cleared first, so a repeated call ends at once. An owner
// that is gone or hidden is not activated.
void MeetingMessageViewController::giveKeyboardBack() {
  if (!keyboardTaken_) return;
  keyboardTaken_ = false;
  acceptFocus(false);
  if (keyboardOwner_ != nullptr && keyboardOwner_->isVisible()) keyboardOwner_->activateWindow();
}

// Called by the window when it becomes active. Unless takeKeyboard asked for it, the activation is
// passed back to the window that had it before. The last comparison keeps the window from
// activating itself again.
void MeetingMessageViewController::windowActivated() {
  if (keyboardTaken_) return;
  if (keyboardOwner_ != nullptr && keyboardOwner_->isVisible() && keyboardOwner_ != meetingMessageWindowController) {
    keyboardOwner_->activateWindow();
  }
}

void MeetingMessageViewController::keyPressEvent(QKeyEvent* event) {
  // A plain Escape gives the keyboard back but leaves the offer open, so it can still be answered.
  // Escape with a modifier is handled like other keys.
  if (keyboardTaken_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    giveKeyboardBack();
    return;
  }
  // Return presses the focused button; when there is none to press, the key goes on to the base
  // class.
  if (keyboardaccess::isReturnKey(event) && keyboardaccess::pressFocusedButtonWithin(this)) return;
  OrbMacViewController::keyPressEvent(event);
}

// ---------------------------------------------------------------- the message window

MeetingMessageWindowController::MeetingMessageWindowController(QWidget* parent) : OrbMacWindowController(parent) {
  setObjectName(QStringLiteral("MeetingMessageWindowController"));
}

MeetingMessageWindowController::~MeetingMessageWindowController() = default;

void MeetingMessageWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  // The highest level: above the meeting window in full screen too; no
  // zoom or minimise button, never the focus.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  // Lets what is behind the window show through at the rounded corners of the message view.
  setAttribute(Qt::WA_TranslucentBackground, true);
  // changeEvent needs this pointer to pass activations on to the view.
  meetingMessageViewController = MeetingMessageViewController::shareInstance();
  setContentViewController(meetingMessageViewController);
  setMovableByWindowBackground(true);
}

void MeetingMessageWindowController::changeEvent(QEvent* event) {
  OrbMacWindowController::changeEvent(event);
  // Qt sends ActivationChange both when the window gains and when it loses activation, so
  // isActiveWindow picks out the gain. The pointer is null until windowDidLoad has run, and change
  // events can come before that.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && meetingMessageViewController) {
    meetingMessageViewController->windowActivated();
  }
}

// ---------------------------------------------------------------- the floating panel

MeetingExtendWindowController::MeetingExtendWindowController(const QRect& contentRect, uint32_t styleMask)
    : MeetingPanelWindow(nullptr) {
  (void)styleMask;  // the panel's own style replaces the one asked for
  setObjectName(QStringLiteral("MeetingExtendWindowController"));
  // Titled and closable, without zoom or minimise; a utility panel over the
  // meeting window (the modal-panel level); shadowed by the window manager.
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                 Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_TranslucentBackground, true);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setMovableByWindowBackground(true);
  styleMask_ = kPanelStyleMask;
  // A rectangle without a positive width and height is not valid and leaves the window's geometry
  // alone.
  if (contentRect.isValid()) setGeometry(contentRect);
}

MeetingExtendWindowController::~MeetingExtendWindowController() = default;

// The panel is set to show without activating, so the keyboard has to be asked for in a separate
// step after it is shown.
void MeetingExtendWindowController::makeKeyAndOrderFront() {
  orderFront();
  activateWindow();
}

void MeetingExtendWindowController::closeWindow() {
  // Makes a second close harmless: closeEvent calls this after the meeting view may already have
  // closed the panel.
  if (!isVisible()) return;
  MeetingPanelWindow::closeWindow();
}

void MeetingExtendWindowController::closeEvent(QCloseEvent* event) {
  // The event is refused so that Qt does not close the window on its own. The closing goes through
  // the meeting view, which has a close method for each kind of content.
  event->ignore();
  if (!isVisible()) return;
  MeetingViewController* view = OrbViewController::registeredInstance<MeetingViewController>();
  const OrbViewController* content = contentViewController();
  // The view is involved only if this window is its current panel. The content then decides which
  // of its close methods runs; for other content only the window itself is closed, below.
  if (view != nullptr && content != nullptr && view->meetingExtendNsPanel.data() == this) {
    if (content == view->qualityMonitorViewController.data()) {
      view->closeQualityMonitorView();
    } else if (content == view->meetingMemberViewController.data()) {
      view->closeMeetingMemberView();
    } else if (content == view->inviteMemberViewController.data()) {
      view->closeInviteMemberView();
    }
  }
  // Whatever the view did, the window is closed now.
  closeWindow();
}

}  // namespace orbui
