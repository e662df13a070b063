// The meeting view: construction, the view tree and its styling, the
// observers, the key-event monitor and the state queries.
#include "meeting/meetingviewcontroller.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <type_traits>

#include "chat/chatimages.h"
#include "base/keyboardaccess.h"
#include "base/ndalertviewcontroller.h"
#include "base/ndshowmessagewindowcontroller.h"
#include "base/textlabel.h"
#include "base/uitimer.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingwindowcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "whiteboard/window/datameeingwindowcontroller.h"
#include "whiteboard/window/datameetingviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/invitememberviewcontroler.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meetinglist/meetingpasswordviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/meetingsharingwindows.h"
#include "meetingpanels/meetingspeakerviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/ndwatermarkviewcontroller.h"
#include "meetingpanels/qualitymonitorviewcontroller.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "mtc/platform/notification.h"
#include "orb/configfile.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelhelpers.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"
#include "shell/composition.h"

namespace orbui {

// Builds the meeting view's widgets, places them, connects them to the shared panel controllers
// and passes key events on to the meeting. loadView makes the tree, which the styling, the layout
// and viewDidLoad all rely on; viewDidLoad does its wiring once, and createBaseMeetingView puts
// the state back to its starting values for a meeting. Late callbacks are held back in two ways:
// alive_ tells whether the controller still exists, and meetingGeneration tells whether the
// meeting that asked for a step is still the current one. Keys arrive through an application-wide
// event filter that decides, window by window, whether the meeting takes them.
void meetingLog(const QString& text) {
  const std::string line = text.toStdString();
  orb::ConsoleLog(line);
  orb::OrbModel::saveLog(line);
}

// The arguments follow the method name after one space; with an empty string the line ends at the
// name, without a trailing space.
void meetingFirstForm(const char* method, const QString& arguments) {
  QString line = QStringLiteral("MeetingViewController ") + QString::fromLatin1(method);
  if (!arguments.isEmpty()) line += QLatin1Char(' ') + arguments;
  meetingLog(line);
}

namespace meetingviewcontroller_detail {

// "background-color" of a grey level (alpha 1) or of a colour with alpha.
QString greyCss(int level) { return QStringLiteral("rgb(%1,%1,%1)").arg(level); }
QString rgbaCss(int r, int g, int b, double alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(r).arg(g).arg(b).arg(alpha);
}

// A styled child: its objectName selects its own rule only.
void styleView(QWidget* view, const QString& background, int radius = 0, const QString& border = QString()) {
  // A null view is passed over, so callers may hand in outlets without a check of their own.
  if (view == nullptr) return;
  // Lets the sheet's background be painted on a plain QWidget or a subclass that does no such
  // painting itself.
  view->setAttribute(Qt::WA_StyledBackground, true);
  // The rule is built from the object name, so the name has to be set before this runs. focusView
  // with grey 28 gets "#focusView { background-color: rgb(28,28,28); }". An empty background, a
  // zero radius or an empty border leaves its property out.
  QString css = QStringLiteral("#%1 { ").arg(view->objectName());
  if (!background.isEmpty()) css += QStringLiteral("background-color: %1; ").arg(background);
  if (radius > 0) css += QStringLiteral("border-radius: %1px; ").arg(radius);
  if (!border.isEmpty()) css += QStringLiteral("border: %1; ").arg(border);
  css += QStringLiteral("}");
  // The same sheet again would re-polish the view and everything in it.
  if (view->styleSheet() == css) return;
  // This replaces the view's whole sheet, so rules set on the same view by other means are lost
  // here.
  view->setStyleSheet(css);
}

// The meeting view's colours, corners and borders, and the prompts'
// shadows: set when the view is made and checked again at each meeting's
// start (a sheet already in place is left alone).
void styleMeetingView(MeetingViewController& v) {
  // The tree must exist by now: the scroll view and the prompts further down are dereferenced
  // without a check. The view's own rule works because the constructor gives it an object name.
  styleView(&v, greyCss(28));
  styleView(v.videoView, greyCss(36));
  styleView(v.meetingTopView, greyCss(28));
  styleView(v.meetingTopSeparateView, greyCss(36));
  styleView(v.bigVideoView, greyCss(20));
  styleView(v.sharingBubbleView, QStringLiteral("transparent"));
  styleView(v.bigVideoLogoView, rgbaCss(0, 0, 0, 0.6));
  styleView(v.focusView, greyCss(28));
  styleView(v.bigVideoStaticImageView, greyCss(20));
  styleView(v.localStaticImageView, greyCss(20));
  styleView(v.confirmEndMeetingAlertView, QStringLiteral("white"), 4);
  styleView(v.confirmShareScreenAlertView, QStringLiteral("white"), 4);
  styleView(v.managerEndMeetingAlertView, QStringLiteral("white"), 4);
  const QString promptBorder = QStringLiteral("1px solid %1").arg(greyCss(193));
  for (QPushButton* b :
       {v.confirmEndCancelButton, v.cancelShareScreenButton, v.managerEndQuitButton, v.managerEndCancelButton}) {
    // The empty background keeps the button's own face; only the corners and the grey border are
    // set.
    styleView(b, QString(), 4, promptBorder);
  }
  styleView(v.fullScreenAlertView, rgbaCss(0, 0, 0, 0.7), 5);
  styleView(v.showVideoListView, greyCss(36), 2, QStringLiteral("1px solid rgba(255,255,255,0.12)"));
  styleView(v.showSpeakerView, greyCss(36));
  styleView(v.meetingManageView, greyCss(46), 4);
  styleView(v.assistantScaleView, greyCss(46), 4);
  styleView(v.selectViewStyleView, greyCss(46), 2);
  styleView(v.systemMessageView, rgbaCss(0, 0, 0, 0.9), 2);
  for (QWidget* w :
       {v.galleryVideoView, v.galleryBackgroundView, v.galleryLeftPageControlView, v.galleryRightPageControlView}) {
    styleView(w, QStringLiteral("transparent"));
  }
  styleView(v.meetingHistoryView, QStringLiteral("white"), 4);
  styleView(v.meetingHistoryTitleView, rgbaCss(230, 230, 230, 0.5));
  styleView(v.videoLoadingView, rgbaCss(0, 0, 0, 0.5));
  styleView(v.superLargeStaticView, QStringLiteral("black"));
  styleView(v.bigVideoScrollView->widget(), greyCss(36));
  styleView(v.bigVideoScrollView, greyCss(36));
  styleView(v.displayWaterMarkBackgroundView, QStringLiteral("transparent"));
  for (QWidget* prompt : {v.confirmEndMeetingAlertView, v.confirmShareScreenAlertView, v.meetingHistoryView}) {
    // A widget holds one graphics effect and owns it. Since this function runs again at each
    // meeting's start, the check keeps the first shadow rather than making another to replace it.
    if (prompt->graphicsEffect() == nullptr) {
      auto* shadow = new QGraphicsDropShadowEffect(prompt);
      shadow->setBlurRadius(10);
      shadow->setOffset(0, 0);
      prompt->setGraphicsEffect(shadow);
    }
  }
}

// The key-event monitor: passes each key press and release (once, as the
// window receives it) to the meeting view. A key the meeting takes (the
// space bar held to talk, Escape out of full screen) goes no further: a
// focused button would otherwise be pressed by it. A text field keeps the
// spaces typed into it. In the meeting's windows, where the space bar is
// the talk key, Return presses the focused button.
class MeetingKeyMonitor : public QObject {
 public:
  // As a child of the view the monitor is deleted with it, and Qt then drops it from the
  // application's filters.
  explicit MeetingKeyMonitor(MeetingViewController* view) : QObject(view), view_(view) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sits on the application and sees events for each object in it. Letting through
    // only those sent to a QWindow means a key is handled once, before Qt passes it on to the
    // focused widget and its parents.
    if (!watched->isWindowType() || view_ == nullptr) return false;
    // A widget without a native window yet has a null windowHandle(), which cannot equal watched,
    // so these tests are simply false until the window exists.
    const bool meetingWindow = watched == static_cast<QObject*>(view_->window()->windowHandle());
    const bool sharingPanel = view_->meetingSharingPanel != nullptr &&
                              watched == static_cast<QObject*>(view_->meetingSharingPanel->windowHandle());
    const bool extendPanel = view_->meetingExtendNsPanel != nullptr &&
                             watched == static_cast<QObject*>(view_->meetingExtendNsPanel->windowHandle());
    // The meeting message window's keys are its own (its buttons take
    // Space and Return, Escape hands the keyboard back).
    MeetingMessageViewController* message = view_->meetingMessageViewController;
    if (message != nullptr && message->meetingMessageWindowController != nullptr &&
        watched == static_cast<QObject*>(message->meetingMessageWindowController->windowHandle())) {
      // This comes before the other key handling, so neither keyDown nor keyUp sees what is typed
      // in the message window.
      return false;
    }
    // F6 hands the keyboard to the meeting's end offer while it shows (from
    // the meeting window, or the sharing bar or floating panel over it).
    if (event->type() == QEvent::KeyPress && (meetingWindow || sharingPanel || extendPanel) && message != nullptr &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F6 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && message->takeKeyboard()) {
      return true;
    }
    // The meeting window's own keys answer a prompt or a menu that is up first.
    if (event->type() == QEvent::KeyPress && meetingWindow &&
        view_->answerPromptKey(static_cast<QKeyEvent*>(event)->key())) {
      return true;
    }
    // Tested after the prompts, so that Return answers an open prompt first. If no focused button
    // was pressed, the event goes on to the checks below.
    if (event->type() == QEvent::KeyPress && (meetingWindow || sharingPanel || extendPanel) &&
        keyboardaccess::isReturnKey(static_cast<QKeyEvent*>(event)) &&
        keyboardaccess::pressFocusedButton(static_cast<QWindow*>(watched))) {
      return true;
    }
    // Escape on the invitation (in the extension panel) closes it as its
    // close button does (its picker's own keys included).
    if (event->type() == QEvent::KeyPress && extendPanel && view_->isInviteMemberViewShow &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier &&
        view_->inviteMemberViewController != nullptr &&
        view_->inviteMemberViewController->window() == view_->meetingExtendNsPanel) {
      // Runs the same handler as the close button, so the panel's state is cleaned up in one
      // place, and returns true before keyDown could read Escape as leaving full screen.
      view_->inviteMemberViewController->closeButtonClicked();
      return true;
    }
    // Escape on the statistics (in the extension panel) closes them as
    // their close button does.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        view_->meetingExtendNsPanel != nullptr &&
        watched == static_cast<QObject*>(view_->meetingExtendNsPanel->windowHandle()) &&
        view_->isQualityMonitorViewShow && view_->qualityMonitorViewController != nullptr) {
      // Comes after the invitation's check: when both are marked as shown in the panel, Escape
      // closes the invitation first and the statistics at the next press.
      view_->qualityMonitorViewController->closeButtonClicked();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // There is no window test here, so presses in the application's other windows reach keyDown
      // as well, apart from the message window's, which returned earlier.
      const bool taken = view_->keyDown(key);
      if (key->key() != Qt::Key_Space) return taken;
      // keyDown has already run at this point, even when a text field has the focus. The focus
      // test decides only whether the press is also kept from the field: in a text field
      // spaceTaken_ is false and the space is typed.
      spaceTaken_ = taken && !keyboardaccess::typesText(QApplication::focusWidget());
      return spaceTaken_;
    }
    if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      // keyUp is told of each release that gets here, taken or not; spaceTaken_ decides only
      // whether the focused widget sees it too. A button thus does not get a release for a press
      // it was never given.
      view_->keyUp(key);
      if (key->key() != Qt::Key_Space || !spaceTaken_) return false;
      // The release that ends the hold (a repeat's release comes before its press).
      if (!key->isAutoRepeat()) spaceTaken_ = false;
      return true;
    }
    return false;
  }

 private:
  // Becomes null by itself once the view is destroyed, which the first test in eventFilter relies
  // on.
  QPointer<MeetingViewController> view_;
  // The space bar's last press went to the meeting: its release does too.
  bool spaceTaken_ = false;
};

}  // namespace meetingviewcontroller_detail

using meetingviewcontroller_detail::greyCss;
using meetingviewcontroller_detail::rgbaCss;
using meetingviewcontroller_detail::styleView;

MeetingViewController* MeetingViewController::shareInstance() {
  return OrbViewController::shareInstance<MeetingViewController>();
}

namespace meetingviewcontroller_detail {
// A function-local static is made at first use, so a factory can be set early in start-up whatever
// the order of other static objects. The reference lets setModelFactory write to the same object
// the constructor reads.
MeetingViewController::ModelFactory& modelFactory() {
  static MeetingViewController::ModelFactory factory;
  return factory;
}
}  // namespace meetingviewcontroller_detail

// Has an effect only on controllers made afterwards, because the constructor asks for the factory
// once. Set it before the first shareInstance call.
void MeetingViewController::setModelFactory(ModelFactory factory) {
  meetingviewcontroller_detail::modelFactory() = std::move(factory);
}

MeetingViewController::MeetingViewController(QWidget* parent) : OrbMacViewController(parent) {
  setObjectName(QStringLiteral("MeetingViewController"));
  // An unset factory tests false and is not called. If there is none, or it returns null, the next
  // line takes the model from the shared composition, so a factory may decline by returning null.
  if (const ModelFactory& factory = meetingviewcontroller_detail::modelFactory()) meetingModel_ = factory();
  if (!meetingModel_) meetingModel_ = OrbComposition::shared().makeMeetingModel();
  // The model's blocks exist before any view does.
  setModelCallback();
}

MeetingViewController::~MeetingViewController() {
  // The blocks hold the controller weakly; they end here.
  alive_.reset();
  // The observers were added with this as their key in viewDidLoad, so one call takes them all
  // off.
  mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Use this for steps that belong to one meeting. A step asked for in generation 3 is dropped once
// createBaseMeetingView has moved the count to 4, and also when the meeting view is closed by the
// time the delay ends.
void MeetingViewController::afterDelayInMeeting(int64_t ms, std::function<void()> step) {
  const uint64_t generation = meetingGeneration;
  afterDelay(ms, [this, generation, step = std::move(step)] {
    if (generation == meetingGeneration && !isMeetingViewClosed) step();
  });
}

void MeetingViewController::afterDelay(int64_t ms, std::function<void()> step) {
  // The timer keeps a weak pointer, so a waiting step does not prolong the token's life. Once the
  // destructor has reset alive_, the step is skipped instead of running on a destroyed controller.
  std::weak_ptr<int> alive = alive_;
  // The delay is narrowed to int, so it has to stay below about 2.1 billion milliseconds.
  uitimer::after(static_cast<int>(ms), this, [alive, step = std::move(step)] {
    if (!alive.expired()) step();
  });
}

QWidget* MeetingViewController::meetingWindow() const {
  // window() returns the widget itself when it has no window above it. That case is given back as
  // null, so callers can tell a placed view from a free one.
  QWidget* top = window();
  return top == this ? nullptr : top;
}

bool MeetingViewController::isAlertShowing() const {
  // Having no registered alert counts as no alert showing.
  auto* alert = OrbViewController::registeredInstance<NDAlertViewController>();
  return alert != nullptr && alert->isShown();
}

// ---------------------------------------------------------------- the view tree

namespace meetingviewcontroller_detail {

// Makes a child widget and names it. The name is what styleView later uses as selector, so it
// should be unique and equal to the outlet's. The parent owns the widget; with a null parent
// someone else must take it.
template <class W>
W* makeOutlet(QWidget* parent, const char* name) {
  W* w = nullptr;
  // Decided at compile time: labels come from makeTextLabel, other types from their constructor,
  // which must accept a parent widget.
  if constexpr (std::is_same_v<W, QLabel>) {
    w = makeTextLabel(parent);
  } else {
    w = new W(parent);
  }
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The title serves as both text and accessible name. A picture button is made without a title, so
// its accessible name is empty until the caller sets one.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& title = QString()) {
  auto* b = makeOutlet<QPushButton>(parent, name);
  b->setText(title);
  // Its name is what it shows: a picture button is named where it is made.
  b->setAccessibleName(title);
  return b;
}

}  // namespace meetingviewcontroller_detail

// Children need their parents made first. The order also sets what lies on top, since Qt puts a
// new child above its earlier siblings: the menus, the history panel and the prompts are made
// after videoView and so cover it. Most overlays are hidden as soon as they are made, because a
// child would otherwise appear along with the view.
void MeetingViewController::loadView() {
  using meetingviewcontroller_detail::makeButton;
  using meetingviewcontroller_detail::makeOutlet;
  resize(kMeetingWindowWidth, kMeetingWindowHeight);
  setMinimumSize(kMeetingWindowWidth, kMeetingWindowHeight);

  // title bar
  meetingTopView = makeOutlet<QWidget>(this, "meetingTopView");
  meetingTopSeparateView = makeOutlet<QWidget>(meetingTopView, "meetingTopSeparateView");
  meetingTopCaptureView = makeOutlet<QWidget>(meetingTopView, "meetingTopCaptureView");
  meetingTitleLabel = makeOutlet<QLabel>(meetingTopView, "meetingTitleLabel");
  meetingTitleLabel->setStyleSheet(QStringLiteral("color: white;"));
  meetingTimeLabel = makeOutlet<QLabel>(meetingTopView, "meetingTimeLabel");
  meetingTimeLabel->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
  meetingTimeLabel->setText(QStringLiteral("00:00:00"));
  historyButton = makeButton(meetingTopView, "historyButton", QStringLiteral("会议记录"));
  topMeetingMemberButton = makeButton(meetingTopView, "topMeetingMemberButton", QStringLiteral("与会方"));
  viewStyleChangeButton = makeButton(meetingTopView, "viewStyleChangeButton", QStringLiteral("画面切换"));
  qualityMonitorButton = makeButton(meetingTopView, "qualityMonitorButton", QStringLiteral("通话统计"));

  // video area
  videoView = makeOutlet<QWidget>(this, "videoView");
  bigVideoView = makeOutlet<QWidget>(videoView, "bigVideoView");
  bigVideoScrollView = makeOutlet<QScrollArea>(bigVideoView, "bigVideoScrollView");
  bigVideoScrollView->setFrameShape(QFrame::NoFrame);
  // Made without a parent because setWidget takes ownership of it and puts it inside the scroll
  // area.
  bigVideoScrollView->setWidget(makeOutlet<QWidget>(nullptr, "bigVideoScrollDocumentView"));
  bigVideoScrollView->hide();
  bigVideoStaticImageView = makeOutlet<QLabel>(bigVideoView, "bigVideoStaticImageView");
  bigVideoStaticImageView->hide();
  localStaticImageView = makeOutlet<QLabel>(bigVideoView, "localStaticImageView");
  localStaticImageView->hide();
  temporaryLocalView = makeOutlet<QWidget>(bigVideoView, "temporaryLocalView");
  temporaryLocalView->hide();
  videoLoadingView = makeOutlet<QWidget>(bigVideoView, "videoLoadingView");
  videoLoadingIndicator = makeOutlet<QProgressBar>(videoLoadingView, "videoLoadingIndicator");
  // Equal ends of the range make Qt show a busy bar with no percentage.
  videoLoadingIndicator->setRange(0, 0);
  videoLoadingIndicator->setTextVisible(false);
  videoLoadingIndicator->setAccessibleName(QStringLiteral("加载中"));
  videoLoadingView->hide();
  bigVideoLogoView = makeOutlet<QWidget>(bigVideoView, "bigVideoLogoView");
  bigVideoLogoImage = makeOutlet<QLabel>(bigVideoLogoView, "bigVideoLogoImage");
  bigVideoLogoNameLabel = makeOutlet<QLabel>(bigVideoLogoView, "bigVideoLogoNameLabel");
  bigVideoLogoNameLabel->setStyleSheet(QStringLiteral("color: white;"));
  showAssitantScaleButton = makeButton(bigVideoView, "showAssitantScaleButton");
  showAssitantScaleButton->setAccessibleName(QStringLiteral("缩放比例"));
  showAssitantScaleButton->hide();
  superLargeStaticView = makeOutlet<QWidget>(videoView, "superLargeStaticView");
  superLargeStaticImageView = makeOutlet<QLabel>(superLargeStaticView, "superLargeStaticImageView");
  superLargeStaticLabel = makeOutlet<QLabel>(superLargeStaticView, "superLargeStaticLabel");
  superLargeStaticView->hide();
  sharingBubbleView = makeOutlet<QWidget>(videoView, "sharingBubbleView");
  sharingBubbleView->hide();
  displayWaterMarkBackgroundView = makeOutlet<QWidget>(videoView, "displayWaterMarkBackgroundView");
  // The watermark layer covers the whole video area; without this attribute it would swallow the
  // clicks meant for the widgets below.
  displayWaterMarkBackgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
  displayWaterMarkBackgroundView->hide();
  fullScreenAlertView = makeOutlet<QWidget>(videoView, "fullScreenAlertView");
  fullScreenAlertView->hide();
  showVideoListView = makeOutlet<QWidget>(videoView, "showVideoListView");
  showVideoViewButton = makeButton(showVideoListView, "showVideoViewButton");
  showVideoViewButton->setAccessibleName(QStringLiteral("显示视频列表"));
  showVideoListView->hide();
  showSpeakerView = makeOutlet<QWidget>(videoView, "showSpeakerView");
  speakerLabel = makeOutlet<QLabel>(showSpeakerView, "speakerLabel");
  speakerLabel->setText(QStringLiteral("当前发言: "));
  speakerLabel->setStyleSheet(QStringLiteral("color: white;"));
  showSpeakerView->hide();
  focusView = makeOutlet<QWidget>(videoView, "focusView");
  focusButton = makeButton(focusView, "focusButton", QStringLiteral("锁定"));
  assistantScaleView = makeOutlet<QWidget>(videoView, "assistantScaleView");
  assistantScaleTableView = makeOutlet<QListWidget>(assistantScaleView, "assistantScaleTableView");
  assistantScaleView->hide();
  galleryVideoView = makeOutlet<QWidget>(videoView, "galleryVideoView");
  galleryBackgroundView = makeOutlet<QWidget>(videoView, "galleryBackgroundView");
  galleryLeftPageControlView = makeOutlet<QWidget>(videoView, "galleryLeftPageControlView");
  galleryRightPageControlView = makeOutlet<QWidget>(videoView, "galleryRightPageControlView");
  galleryLeftPageControlButton = makeButton(galleryLeftPageControlView, "galleryLeftPageControlButton");
  galleryRightPageControlButton = makeButton(galleryRightPageControlView, "galleryRightPageControlButton");
  galleryLeftPageControlButton->setAccessibleName(QStringLiteral("向左翻页"));
  galleryRightPageControlButton->setAccessibleName(QStringLiteral("向右翻页"));
  setNamedImage(galleryLeftPageControlButton, QStringLiteral("向左翻页-normal"));
  setNamedImage(galleryRightPageControlButton, QStringLiteral("向右翻页-normal"));
  // The arrows stand on the video itself (no button face under them).
  for (QPushButton* arrow : {galleryLeftPageControlButton, galleryRightPageControlButton}) {
    arrow->setFlat(true);
    arrow->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
  }
  galleryVideoView->hide();
  galleryBackgroundView->hide();
  galleryLeftPageControlView->hide();
  galleryRightPageControlView->hide();

  // manage menu, layout menu
  meetingManageView = makeOutlet<QWidget>(this, "meetingManageView");
  meetingMemberButton = makeButton(meetingManageView, "meetingMemberButton", QStringLiteral("与会方列表"));
  applyManagerButton = makeButton(meetingManageView, "applyManagerButton", QStringLiteral("申请管理权"));
  meetingManageView->hide();
  selectViewStyleView = makeOutlet<QWidget>(this, "selectViewStyleView");
  selectGalleryImage = makeOutlet<QLabel>(selectViewStyleView, "selectGalleryImage");
  selectSpeakerImage = makeOutlet<QLabel>(selectViewStyleView, "selectSpeakerImage");
  galleryViewButton = makeButton(selectViewStyleView, "galleryViewButton", QStringLiteral("画廊视图"));
  speakerViewButton = makeButton(selectViewStyleView, "speakerViewButton", QStringLiteral("演讲者视图"));
  selectViewStyleView->hide();

  // history panel
  meetingHistoryView = makeOutlet<QWidget>(this, "meetingHistoryView");
  meetingHistoryTitleView = makeOutlet<QWidget>(meetingHistoryView, "meetingHistoryTitleView");
  meetingHistoryScrollView = makeOutlet<QScrollArea>(meetingHistoryView, "meetingHistoryScrollView");
  meetingHistoryTableView = makeOutlet<QListWidget>(meetingHistoryView, "meetingHistoryTableView");
  closeHistoryViewButton = makeButton(meetingHistoryView, "closeHistoryViewButton", QStringLiteral("关闭"));
  // The panel's close picture in place of its text (its accessible name stays "关闭").
  closeHistoryViewButton->setText(QString());
  setNamedImage(closeHistoryViewButton, QStringLiteral("弹框面板-关闭"));
  meetingHistoryView->hide();

  // system messages
  systemMessageView = makeOutlet<QWidget>(this, "systemMessageView");
  systemMessageLabel = makeOutlet<QLabel>(systemMessageView, "systemMessageLabel");
  systemMessageLabel->setStyleSheet(QStringLiteral("color: white;"));
  systemMessageView->hide();

  // the end-meeting prompts and the share prompt
  confirmEndMeetingAlertView = makeOutlet<QWidget>(this, "confirmEndMeetingAlertView");
  auto* confirmText = makeOutlet<QLabel>(confirmEndMeetingAlertView, "confirmEndMeetingTextLabel");
  confirmText->setText(QStringLiteral("确定要离开会议吗？"));
  confirmText->setAlignment(Qt::AlignCenter);
  confirmText->setGeometry(0, 24, 328, 40);
  confirmEndMeetingButton = makeButton(confirmEndMeetingAlertView, "confirmEndMeetingButton", QStringLiteral("结束会议"));
  // Stays hidden here, so the two buttons in view are cancel and confirmExitButton, whose click
  // runs confirmEndMeeting.
  confirmEndMeetingButton->hide();
  confirmExitButton = makeButton(confirmEndMeetingAlertView, "confirmExitButton", QStringLiteral("确定"));
  // In the 328 wide prompt cancel covers 24 to 144 and this button 184 to 304, which leaves 24 at
  // either side.
  confirmExitButton->setGeometry(184, 96, 120, 32);
  confirmEndCancelButton = makeButton(confirmEndMeetingAlertView, "confirmEndCancelButton", QStringLiteral("取消"));
  confirmEndCancelButton->setGeometry(24, 96, 120, 32);
  // The prompts have a fixed size; layoutViews only moves them, through placePrompt.
  confirmEndMeetingAlertView->resize(328, 144);
  confirmEndMeetingAlertView->hide();

  managerEndMeetingAlertView = makeOutlet<QWidget>(this, "managerEndMeetingAlertView");
  auto* managerText = makeOutlet<QLabel>(managerEndMeetingAlertView, "managerEndMeetingTextLabel");
  managerText->setText(QStringLiteral("结束会议还是离开会议？"));
  managerText->setAlignment(Qt::AlignCenter);
  managerText->setGeometry(0, 24, 328, 40);
  managerEndConfirmButton = makeButton(managerEndMeetingAlertView, "managerEndConfirmButton", QStringLiteral("结束会议"));
  // Three buttons of 88 with gaps of 16 fill the width: 16 to 104, 120 to 208 and 224 to 312, with
  // 16 left before the edge at 328.
  managerEndConfirmButton->setGeometry(224, 96, 88, 32);
  managerEndQuitButton = makeButton(managerEndMeetingAlertView, "managerEndQuitButton", QStringLiteral("离开会议"));
  managerEndQuitButton->setGeometry(120, 96, 88, 32);
  managerEndCancelButton = makeButton(managerEndMeetingAlertView, "managerEndCancelButton", QStringLiteral("取消"));
  managerEndCancelButton->setGeometry(16, 96, 88, 32);
  managerEndMeetingAlertView->resize(328, 144);
  managerEndMeetingAlertView->hide();

  confirmShareScreenAlertView = makeOutlet<QWidget>(this, "confirmShareScreenAlertView");
  confirmShareScreenLabel = makeOutlet<QLabel>(confirmShareScreenAlertView, "confirmShareScreenLabel");
  confirmShareScreenLabel->setGeometry(16, 24, 296, 40);
  confirmShareScreenLabel->setWordWrap(true);
  confirmShareScreenButton = makeButton(confirmShareScreenAlertView, "confirmShareScreenButton", QStringLiteral("确定"));
  confirmShareScreenButton->setGeometry(184, 96, 120, 32);
  cancelShareScreenButton = makeButton(confirmShareScreenAlertView, "cancelShareScreenButton", QStringLiteral("取消"));
  cancelShareScreenButton->setGeometry(24, 96, 120, 32);
  confirmShareScreenAlertView->resize(328, 144);
  confirmShareScreenAlertView->hide();

  // actions of the view's own buttons
  connect(confirmExitButton, &QPushButton::clicked, this, [this] { confirmEndMeeting(); });
  connect(confirmEndCancelButton, &QPushButton::clicked, this, [this] { cancelEndMeeting(); });
  connect(managerEndConfirmButton, &QPushButton::clicked, this, [this] { managerConfirmEndMeetingButtonClicked(); });
  connect(managerEndQuitButton, &QPushButton::clicked, this, [this] { managerQuitMeetingButtonClicked(); });
  connect(managerEndCancelButton, &QPushButton::clicked, this, [this] { managerCancelEndMeetingButtonClicked(); });
  connect(confirmShareScreenButton, &QPushButton::clicked, this, [this] { confirmShareScreenButtonClicked(); });
  connect(cancelShareScreenButton, &QPushButton::clicked, this, [this] { cancelShareScreenButtonClicked(); });
  connect(meetingMemberButton, &QPushButton::clicked, this, [this] { meetingMemberListButtonClicked(); });
  connect(applyManagerButton, &QPushButton::clicked, this, [this] { applyManagerButtonClicked(); });
  connect(historyButton, &QPushButton::clicked, this, [this] { historyButtonClicked(); });
  connect(topMeetingMemberButton, &QPushButton::clicked, this, [this] { topMeetingMemberButtonClicked(); });
  connect(viewStyleChangeButton, &QPushButton::clicked, this, [this] { viewStyleChangeButtonClicked(); });
  connect(galleryViewButton, &QPushButton::clicked, this, [this] { changeGalleryStyleButtonClicked(); });
  // The big video's scroll position, as its content view moves.
  auto boundsChanged = [this] {
    // Either bar's signal carries just its own value, so both positions are read afresh and
    // reported together.
    boundsDidChangeNotification(bigVideoScrollView->horizontalScrollBar()->value(),
                                bigVideoScrollView->verticalScrollBar()->value());
  };
  connect(bigVideoScrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, boundsChanged);
  connect(bigVideoScrollView->verticalScrollBar(), &QScrollBar::valueChanged, this, boundsChanged);
  connect(speakerViewButton, &QPushButton::clicked, this, [this] { changeSpeakerStyleButtonClicked(); });

  // The areas add their own widgets once the common tree stands, so they can use its outlets as
  // parents. layoutViews comes last because it also calls each area's layout step.
  loadNoticesViews();
  loadSetupViews();
  loadActionsViews();
  loadSharingViews();
  loadFrameViews();
  layoutViews();
}

void MeetingViewController::placePrompt(QWidget* prompt) {
  if (prompt == nullptr) return;
  // Centres by the prompt's present size: in a view 1000 wide, a prompt of 328 starts at (1000 -
  // 328) / 2 = 336.
  prompt->move((width() - prompt->width()) / 2, (height() - prompt->height()) / 2);
}

// Places the common widgets from the current size and then lets each area place its own. It runs
// again at each resize, so geometry set by hand on these widgets does not last.
void MeetingViewController::layoutViews() {
  // meetingTopView is the first widget loadView makes. While it is null there is no tree to place,
  // and a resize that comes that early is ignored.
  if (meetingTopView == nullptr) return;
  const int w = width();
  const int h = height();
  meetingTopView->setGeometry(0, 0, w, kMeetingTitleBarHeight);
  // The separator takes the title bar's last pixel row, and the capture area stops one pixel short
  // to leave it free.
  meetingTopSeparateView->setGeometry(0, kMeetingTitleBarHeight - 1, w, 1);
  meetingTopCaptureView->setGeometry(0, 0, w, kMeetingTitleBarHeight - 1);
  meetingTitleLabel->setGeometry(12, 3, qMax(0, w / 2 - 12), 20);
  meetingTimeLabel->setGeometry(w / 2, 3, 80, 20);
  // These buttons are set from the right edge. Each of the first three is 72 wide with a gap of 4,
  // hence the steps of 76 from 316 to 240 to 164; the last is 80 wide and ends 8 before the edge.
  historyButton->setGeometry(w - 316, 1, 72, 24);
  topMeetingMemberButton->setGeometry(w - 240, 1, 72, 24);
  qualityMonitorButton->setGeometry(w - 164, 1, 72, 24);
  viewStyleChangeButton->setGeometry(w - 88, 1, 80, 24);

  // What the title bar and the toolbar leave. The clamp keeps the height from going negative in a
  // very low window.
  const int videoHeight = qMax(0, h - kMeetingTitleBarHeight - kMeetingToolbarHeight);
  videoView->setGeometry(0, kMeetingTitleBarHeight, w, videoHeight);
  // The big video fills the area only while it has no width yet or no width constraint has been
  // set. Otherwise the size it was given elsewhere is kept through a resize.
  if (bigVideoView->width() == 0 || bigVideoViewWidthConstraint.constant <= 0) {
    bigVideoView->setGeometry(0, 0, w, videoHeight);
  }
  superLargeStaticView->setGeometry(0, 0, w, videoHeight);
  displayWaterMarkBackgroundView->setGeometry(0, 0, w, videoHeight);
  galleryVideoView->setGeometry(0, 0, w, videoHeight);
  galleryBackgroundView->setGeometry(0, 0, w, videoHeight);
  bigVideoLogoView->setGeometry(0, qMax(0, videoHeight - 28), 240, 28);
  bigVideoLogoImage->setGeometry(4, 4, 20, 20);
  bigVideoLogoNameLabel->setGeometry(28, 4, 208, 20);
  // Follows the big video's own size rather than the whole area's, so it has to come after the big
  // video is placed.
  videoLoadingView->setGeometry(0, 0, bigVideoView->width(), bigVideoView->height());
  videoLoadingIndicator->setGeometry(qMax(0, bigVideoView->width() / 2 - 40), qMax(0, bigVideoView->height() / 2 - 8),
                                     80, 16);
  focusView->setGeometry(8, 8, 60, 24);
  focusButton->setGeometry(0, 0, 60, 24);
  // 600 wide and centred: a view of 1000 puts it at 200. In a view narrower than 600 it starts at
  // 0 and runs over the right edge.
  systemMessageView->setGeometry(qMax(0, (w - 600) / 2), kMeetingTitleBarHeight + 8, 600, 30);
  systemMessageLabel->setGeometry(8, 5, 584, 20);
  // 420 wide from w - 436, which leaves 16 at the right. The height is 8 less than the video area,
  // for a gap of 4 above and 4 below.
  meetingHistoryView->setGeometry(qMax(0, w - 436), kMeetingTitleBarHeight + 4, 420, qMax(0, videoHeight - 8));
  placePrompt(confirmEndMeetingAlertView);
  placePrompt(managerEndMeetingAlertView);
  placePrompt(confirmShareScreenAlertView);
  // The toolbar is placed only while it is this view's direct child; under another parent these
  // coordinates would be wrong for it.
  if (meetingTabbarViewController != nullptr && meetingTabbarViewController->parentWidget() == this) {
    meetingTabbarViewController->setGeometry(0, h - kMeetingToolbarHeight, w, kMeetingToolbarHeight);
  }
  // The areas come after the common widgets, so they can measure against positions that are
  // already up to date.
  layoutNoticesViews();
  layoutSetupViews();
  layoutActionsViews();
  layoutSharingViews();
  layoutFrameViews();
}

void MeetingViewController::resizeEvent(QResizeEvent* event) {
  OrbMacViewController::resizeEvent(event);
  layoutViews();
}

// ---------------------------------------------------------------- view load

void MeetingViewController::viewDidLoad() {
  OrbMacViewController::viewDidLoad();
  // Loading again would connect signals twice, add the observers a second time and make another
  // extension panel, so all that follows is done once.
  if (viewLoaded_) return;
  viewLoaded_ = true;
  // Styled once here, before any meeting: a meeting's start only checks.
  meetingviewcontroller_detail::styleMeetingView(*this);
  setUpKeyboard();

  // The panel controllers are shared instances kept in members. Many of them report back through
  // setDelegate(this), and later code reaches them by these members, which are null until now.
  menuExtendViewController = MenuExtendViewController::shareInstance();
  meetingMemberViewController = MeetingMemberViewController::shareInstance();
  meetingTabbarViewController = OrbViewController::shareInstance<MeetingTabbarViewController>();
  smallVideoListViewController = SmallVideoListViewController::shareInstance();
  meetingPasswordViewController = MeetingPasswordViewController::shareInstance();
  meetingMessageViewController = MeetingMessageViewController::shareInstance();
  meetingSpeakerViewController = MeetingSpeakerViewController::shareInstance();
  qualityMonitorViewController = QualityMonitorViewController::shareInstance();
  menuExtendViewController->setDelegate(this);
  meetingMemberViewController->setDelegate(this);
  smallVideoListViewController->setDelegate(this);
  // The keyboard on the small-video list shows its paging arrows, as the
  // pointer over it does (with more than one page), next to it in the Tab order.
  keyboardaccess::whenTabReaches(smallVideoListViewController->mySmallViewListScroll, this, [this] {
    // Both arrows show or hide together; with a single page there is nothing to turn to.
    setPageUpViewShow(speakerViewTotalPage > 1, speakerViewTotalPage > 1);
  });
  // Tab goes from the upper arrow to the list and then to the lower arrow, as they are used from
  // top to bottom.
  keyboardaccess::chainTabOrder({smallVideoListViewController->topPageControlButton,
                                 smallVideoListViewController->mySmallViewListScroll,
                                 smallVideoListViewController->bottomPageControlButton});
  meetingMessageViewController->setDelegate(this);
  qualityMonitorViewController->setDelegate(this);

  // The extension panel: 312 x 506 centred on the main screen.
  meetingExtendNsPanel = new MeetingExtendWindowController();
  // A window of its own (no parent), gone with the view.
  connect(this, &QObject::destroyed, meetingExtendNsPanel.data(), &QObject::deleteLater);
  // A session without a screen gives null, and the empty rectangle then stands in for its frame.
  // On a screen of 1920 x 1080 the panel lands at (1920 - 312) / 2 = 804 and (1080 - 506) / 2 =
  // 287.
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect screenFrame = screen != nullptr ? screen->geometry() : QRect();
  meetingExtendNsPanel->setGeometry((screenFrame.width() - 312) / 2, (screenFrame.height() - 506) / 2, 312, 506);

  recStatusViewController = RecStatusViewController::shareInstance();
  approveSpeakerViewController = ApproveSpeakerViewController::shareInstance();
  approveManagerViewController = ApproveManagerViewController::shareInstance();
  approveOperaterViewController = ApproveOperaterViewController::shareInstance();
  waterMarkViewController = NDWaterMarkViewController::shareInstance();
  meetingSharingViewController = MeetingSharingViewController::shareInstance();
  galleryStyleViewController = GalleryStyleViewController::shareInstance();
  showMessageWindowController = OrbMacWindowController::shareInstance<NDShowMessageWindowController>();
  approveSpeakerViewController->setDelegate(this);
  approveManagerViewController->setDelegate(this);
  approveOperaterViewController->setDelegate(this);
  waterMarkViewController->setDelegate(this);
  meetingSharingViewController->setDelegate(this);

  // The window's frame notifications (never removed: the controller lives
  // as long as the application).
  auto& center = mtc::platform::NotificationCenter::defaultCenter();
  // The observer blocks can outlast this function and perhaps the controller, so they carry weak
  // handles in place of a bare this.
  std::weak_ptr<int> alive = alive_;
  QPointer<MeetingViewController> self(this);
  auto objectIsYes = [](const mtc::platform::Notification& note) {
    // Missing user info or a missing entry reads as false. So does anything but the exact bytes
    // "YES": the length counts, and lower case does not match.
    if (!note.userInfo) return false;
    const mtc::platform::Box* box = note.userInfo->find(kWindowNoteObjectKey);
    if (box == nullptr) return false;
    return std::string_view(reinterpret_cast<const char*>(box->data()), box->size()) == "YES";
  };
  auto observe = [&](const char* name, void (MeetingViewController::*handler)(bool)) {
    // Captured by value, because the center keeps the block long after viewDidLoad's locals are
    // gone.
    center.addObserver(this, name, [alive, self, objectIsYes, handler](const mtc::platform::Notification& note) {
      // The answer is worked out while the notification is at hand; only the bool travels to the
      // main queue, not the notification.
      const bool yes = objectIsYes(note);
      // Posted on the main thread by the window; a post from elsewhere
      // comes over.
      mtc::platform::MainQueue::async([alive, self, handler, yes] {
        // Tested when the queued block runs, since the controller may have been destroyed between
        // the post and this moment.
        if (alive.expired() || self == nullptr) return;
        (self.data()->*handler)(yes);
      });
    });
  };
  observe(kWindowFrameChanged, &MeetingViewController::windowFrameChanged);
  observe(kWindowFrameWillChange, &MeetingViewController::windowFrameWillChange);
  observe(kWindowDidExitFullScreen, &MeetingViewController::windowDidExitFullScreen);

  // The zoom choices of a shared screen.
  assistantScaleArary = {QStringLiteral("自适应"), QStringLiteral("50%"),  QStringLiteral("75%"),
                         QStringLiteral("100%  (原始大小)"), QStringLiteral("150%"), QStringLiteral("200%"),
                         QStringLiteral("300%")};
  // The list's row number is the index into this array and also the argument of zoomOfRow, so a
  // change in the order or number of choices has to be made there as well. The plain text items
  // are given cells at the first reloadTableView.
  assistantScaleTableView->clear();
  for (const QString& choice : assistantScaleArary) assistantScaleTableView->addItem(choice);

  // The result is dropped: the call is there to have the shared controller ready before a meeting
  // asks for it.
  if (orb::OrbModel::getUserDCSEnable()) DataMeetingViewController::shareInstance();
}

void MeetingViewController::freshUIByLanguage() {}

// ---------------------------------------------------------------- base view

void MeetingViewController::createBaseMeetingView() {
  // 1. styling
  meetingviewcontroller_detail::styleMeetingView(*this);

  // 2.-5. per-meeting flags
  const std::shared_ptr<orb::MeetingDetailData> detail = meetingModel_->meetingDetailData();
  // The controller serves one meeting after another, so flags left over from the last one are put
  // back here. A new per-meeting flag needs its reset here or in one of the area resets at the
  // end.
  isAudioConvertVideo = false;
  isChangeLocalStreamToLeftBigVideo = false;
  // The small-video list keeps its own note of this switch, so it is reset along with the flag
  // above.
  if (smallVideoListViewController != nullptr) smallVideoListViewController->changeLocaStreamToLeftBigVideo(false);
  isChangeLocalStreamToFullScreen = false;
  isFullScreen = false;
  needTerminate = false;
  isFirstReceiveSharing = false;
  isApplyingSpeaker = false;
  isApplyingManager = false;
  isChangeViewIndex = false;
  isMeetingWindowMinimize = false;
  // A meeting starts in the speaker layout; the button's picture set further down has to show the
  // same choice.
  detail->setIsSpeakerViewStyle(true);
  isFirstTimeToMute = true;
  isShowMicMuteMessage = true;
  isFirstTimeShowFocusString = true;
  isNeedRefreshAssistantStream = true;
  isPoorNetworkSleepingTime = false;
  isMouseInLeftPageButton = false;
  isMouseInRightPageButton = false;
  isMouseInTopPageButton = false;
  isMouseInBottomPageButton = false;
  isMouseInSmallListView = false;
  isMouseInGalleryView = false;

  // 6. the main screen's width
  QScreen* screen = QGuiApplication::primaryScreen();
  originScreenWidth = screen != nullptr ? static_cast<float>(screen->geometry().width()) : 0.0f;

  // 7. paging
  galleryViewCurrentPage = 0;
  // One page means no paging yet, which also keeps the arrows away when Tab reaches the
  // small-video list.
  galleryViewTotalPage = 1;
  speakerViewCurrentPage = 0;
  speakerViewTotalPage = 1;

  // 8. the layout button's picture
  setNamedImage(viewStyleChangeButton, getImageByImageNamed(QStringLiteral("画面切换_演讲者_normal")));

  // 9.-10.
  openMouseOverflowEvent();
  // Row 0 is the first choice in the zoom list, the one that adapts to the window. Row and scale
  // are reset together so that the mark agrees with the value.
  selectedItemIndex = 0;
  assistantScaleValue = 0;

  // 11. the local picture is static unless the camera setting is on
  const std::optional<orb::PlistValue> camera = orb::ConfigFileController::getSystemSettingPathValueWithKey("LocalCameraState");
  // A missing setting counts as camera off: static is false only when the key exists and reads
  // true.
  detail->setIsStaticPicture(!(camera && camera->boolValue()));

  // 12. one key-event monitor for the run
  if (keyMonitor_ == nullptr) {
    // Made at the first meeting and kept for later ones. A second filter would hand each key to
    // keyDown twice.
    keyMonitor_ = new meetingviewcontroller_detail::MeetingKeyMonitor(this);
    qApp->installEventFilter(keyMonitor_);
  }

  // 13. the areas' own per-meeting state
  ++meetingGeneration;
  // The generation is raised before these resets, so steps still waiting from the last meeting are
  // void, while a step that a reset starts through afterDelayInMeeting belongs to the new one.
  resetNoticesState();
  resetSetupState();
  resetActionsState();
  resetSharingState();
  resetFrameState();
  if (recStatusViewController != nullptr) recStatusViewController->meetingOpened();
}

// ---------------------------------------------------------------- queries

bool MeetingViewController::getPageButtonIsEnable() const {
  // With the pointer over neither arrow, or without a small-video list, the answer is true. Over a
  // disabled arrow it is false, and if both flags are set, both arrows must be enabled.
  bool enable = true;
  if (smallVideoListViewController == nullptr) return enable;
  if (isMouseInTopPageButton) enable = smallVideoListViewController->topPageControlButton->isEnabled();
  if (isMouseInBottomPageButton) enable = enable && smallVideoListViewController->bottomPageControlButton->isEnabled();
  return enable;
}

// Tells whether a button's action may go ahead: it is held back while an alert or one of the two
// end-meeting prompts is up. isHidden() reads a prompt's own hide flag, so an open prompt still
// counts when the window around it is not visible.
bool MeetingViewController::needExecuteButtonAction() const {
  if (isAlertShowing()) return false;
  if (confirmEndMeetingAlertView != nullptr && !confirmEndMeetingAlertView->isHidden()) return false;
  if (managerEndMeetingAlertView != nullptr && !managerEndMeetingAlertView->isHidden()) return false;
  return true;
}

void MeetingViewController::removeInviteMemberView() {
  // Checked first so that callers can ask for removal at any time without closing an invitation
  // that is not open.
  if (isInviteMemberViewShow) closeInviteMemberView();
}

bool MeetingViewController::eventFilter(QObject* watched, QEvent* event) {
  // Adds nothing to the base class's handling; the meeting's keys are dealt with in
  // MeetingKeyMonitor.
  return OrbMacViewController::eventFilter(watched, event);
}

}  // namespace orbui
