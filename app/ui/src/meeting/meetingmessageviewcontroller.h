#pragma once
// The meeting's small windows near the lower right corner of the screen
// and the floating panel window:
//
// MeetingMessageViewController (in MeetingMessageWindowController): either
// a short notice that hides itself after five seconds (a second notice
// within them replaces the text and goes with the first one's timer), or
// the offer to the chair to prolong a meeting about to end by 30, 60 or 120
// minutes. Confirming tells the delegate (the meeting view:
// delayMeetingWithTimeValue), declining sends nothing. An offer cancels a
// notice's pending auto-hide: the offer stays until the chair answers it.
// Both are one instance for the whole run (shareInstance). The window is
// 392 wide, 126 high for a notice and 200 for an offer, 20 from the right
// edge of the main screen, its bottom 25 above the available area's
// bottom; a floating window at the highest level that never takes the
// keyboard by itself (the chair may be typing elsewhere). The meeting
// window hands the keyboard to an offer (F6 there: takeKeyboard), onto its
// time choice: Tab goes round the choice, 取消 and 延长, Return or Space
// presses the focused button, Escape hands the keyboard back and leaves the
// offer up; an answer hands it back too.
//
// MeetingExtendWindowController: the transparent, shadowed floating panel
// the meeting view fills with the participants, invitation or statistics
// panel (and the whiteboard with its own content). Whatever style it is
// made with, it is titled, closable, non-activating, with full-size content.
//
// Main thread only; the auto-hide runs on the models' clock (UiTimer).

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "base/uitimer.h"
#include "meetingpanels/meetingpanel.h"

class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;
class QResizeEvent;

namespace orbui {

class MeetingViewController;
class MeetingMessageWindowController;

// What the message window asks of its delegate.
class MeetingMessageViewDelegate {
 public:
  virtual ~MeetingMessageViewDelegate() = default;
  virtual void delayMeetingWithTimeValue(int32_t minutes) = 0;
};

class MeetingMessageViewController : public OrbMacViewController {
  Q_OBJECT
 public:
  explicit MeetingMessageViewController(QWidget* parent = nullptr);
  ~MeetingMessageViewController() override;
  static MeetingMessageViewController* shareInstance() {
    return OrbViewController::shareInstance<MeetingMessageViewController>();
  }

  static constexpr int kWidth = 392;
  static constexpr int kNoticeHeight = 126;
  static constexpr int kDelayHeight = 200;
  static constexpr int kRightOffset = 412;
  static constexpr int kBottomMargin = 25;
  static constexpr int kNoticeShowMs = 5000;

  // The window's frame (top-left origin) for a screen's frame and its
  // available area.
  static QRect messageFrameFor(const QRect& screenFrame, const QRect& availableFrame, bool isDelayMeeting);

  // The meeting view (it prolongs the meeting), or another delegate (not
  // owned; the meeting view is held weakly).
  void setDelegate(MeetingViewController* delegate);
  void setDelegate(MeetingMessageViewDelegate* delegate);

  // Shows the window with the text: a notice (NO) or the prolong offer (YES).
  void initMessageViewIsDelayMeeting(bool isDelayMeeting, const QString& message);
  // Empties the text, hides the window, cancels a pending auto-hide.
  void hideMessageWindow();
  // The meeting's end closes the window (hidden, nothing pending).
  void closeWindow();

  // ---- actions
  void timePopUpButtonClicked();
  void delayMeetingButtonClicked();
  void cancelDelayMeetingButtonClicked();

  // ---- the keyboard
  // An offer that shows takes the keyboard from the active window: false
  // when there is none.
  bool takeKeyboard();
  // The keyboard back to the window it came from (the offer stays).
  void giveKeyboardBack();
  bool hasKeyboard() const { return keyboardTaken_; }
  // The window became the active one: unless the keyboard was handed to it,
  // it goes back where it was.
  void windowActivated();

  // ---- state
  QPointer<MeetingMessageWindowController> meetingMessageWindowController;
  // The pending auto-hide of a notice.
  UiTimer viewShowTimer;
  bool isViewShowTimerPending() const { return viewShowTimer.isActive(); }
  const QStringList delayTimeArray;
  int32_t delayTimeValue = 30;
  bool isDelayMeeting() const { return isDelayMeeting_; }

  // ---- outlets
  QLabel* messageLabel = nullptr;
  QComboBox* timePopUpButton = nullptr;
  QWidget* underLineView = nullptr;
  QLabel* arrowImageView = nullptr;
  QPushButton* delayButton = nullptr;
  QPushButton* cancelDelayButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void freshUIByLanguage() override {}
  void clearViewController() override {}
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void layoutViews();
  // The window accepts the focus only while the keyboard is handed to it.
  void acceptFocus(bool accept);

  QPointer<MeetingViewController> meetingViewDelegate_;
  MeetingMessageViewDelegate* delegate_ = nullptr;
  bool isDelayMeeting_ = false;
  // The window the keyboard was in when the message came, and goes back to.
  QPointer<QWidget> keyboardOwner_;
  bool keyboardTaken_ = false;
};

class MeetingMessageWindowController : public OrbMacWindowController {
  Q_OBJECT
 public:
  explicit MeetingMessageWindowController(QWidget* parent = nullptr);
  ~MeetingMessageWindowController() override;

  QPointer<MeetingMessageViewController> meetingMessageViewController;

 protected:
  void windowDidLoad() override;
  void changeEvent(QEvent* event) override;
};

// The floating panel window (orderFront, orderOut and closeWindow are the
// window's own, each written to the application log).
class MeetingExtendWindowController : public MeetingPanelWindow {
  Q_OBJECT
 public:
  // The panel's style bits.
  static constexpr uint32_t kStyleTitled = 1;
  static constexpr uint32_t kStyleClosable = 2;
  static constexpr uint32_t kStyleNonactivatingPanel = 128;
  static constexpr uint32_t kStyleFullSizeContentView = 32768;
  static constexpr uint32_t kPanelStyleMask =
      kStyleTitled | kStyleClosable | kStyleNonactivatingPanel | kStyleFullSizeContentView;  // 32899
  // The modal-panel level, and "may join all spaces, full-screen auxiliary".
  static constexpr int kPanelLevel = 8;
  static constexpr uint32_t kPanelCollectionBehavior = 257;

  // The content rectangle (top-left origin; empty: wherever it is put
  // later) and the style asked for, which the panel's own replaces.
  explicit MeetingExtendWindowController(const QRect& contentRect = QRect(),
                                         uint32_t styleMask = kStyleNonactivatingPanel);
  ~MeetingExtendWindowController() override;

  uint32_t styleMask() const { return styleMask_; }
  int level() const { return kPanelLevel; }
  uint32_t collectionBehavior() const { return kPanelCollectionBehavior; }
  bool hasShadow() const { return true; }
  bool isOpaque() const { return false; }
  // Shows the panel, raises it and gives it the keyboard.
  void makeKeyAndOrderFront();
  // Hides the panel; only a shown panel's close is logged ("close").
  void closeWindow();

 protected:
  // The title bar's close button: the meeting view closes the panel the
  // window holds (participants, invitation or statistics: their close
  // methods put the view's state back), then the window hides.
  void closeEvent(QCloseEvent* event) override;

 private:
  uint32_t styleMask_ = kPanelStyleMask;
};

}  // namespace orbui
