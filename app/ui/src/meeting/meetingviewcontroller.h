#pragma once
// MeetingViewController: the one view controller of the meeting window and
// the centre of the in-meeting screens. It holds the meeting model of the
// running meeting (made once, with the controller), installs the model's
// blocks (each hops to the main queue and holds the controller weakly),
// owns the panels of the running meeting, and is the delegate of the
// toolbar and of every panel.
//
// One instance for the whole run (shareInstance); the meeting window puts
// it in as its content. Between meetings the window is closed, not
// destroyed: createBaseMeetingView puts the per-meeting state back at every
// start.
//
// Geometry: the window's frames are given the desktop way (origin top left,
// y downwards, device-independent pixels). Views are child widgets named
// after their outlets (objectName); a panel counts as open while its widget
// has a parent.
//
// The methods are spread over several files:
//   meetingviewcontroller.cpp           construction, styling, state queries
//   meetingview_lifecycle.cpp           join, open, the clock, the closes
//   meetingview_bindings.cpp            the model's blocks
//   meetingview_setup.cpp               toolbar and video-area set-up
//   meetingview_actions.cpp             toolbar actions, prompts, tear-down
//   meetingview_notices.cpp             notices and alerts
//   meetingview_title.cpp               the title, the counts, the waiting view
//   meetingview_messages.cpp            system messages and button tips
//   meetingview_paging.cpp              the small-video list's paging, focus
//   meetingview_zoom.cpp                the shared screen's zoom, the tables
//   meetingview_panels.cpp              participants, invitation, statistics
//   meetingview_sharing.cpp             screen sharing and recording
//   meetingview_approvals.cpp           requests and approvals
//   meetingview_fullscreen.cpp          the frame, full screen, bar hiding
//   meetingview_pointer.cpp             the pointer and the keys
//   meetingview_datameeting.cpp         the data conference
//   meetingview_video.cpp, meetingview_bigvideo.cpp   the video area
//
// Each area's own state and helpers sit in its section below (marked with
// the area's name); its views are made by its load...Views step (called at
// the end of loadView), put back by its reset...State step (from
// createBaseMeetingView), placed by its layout...Views step (from
// layoutViews) and let go by its clear...State step (from
// clearViewController).

#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meetingpresenters/pagingpresenter.h"
#include "orb/meeting/meetingrecords.h"

class QAbstractButton;
class QEvent;
class QKeyEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QResizeEvent;
class QWheelEvent;
class QScrollArea;

namespace orb {
class MainTimer;
class MeetingMemberData;
class MeetingModel;
class RtcStreamData;
}  // namespace orb

namespace orbui {

class ApproveManagerViewController;
class ApproveOperaterViewController;
class ApproveSpeakerViewController;
class GalleryStyleViewController;
class InviteMemberViewControler;
class MeetingExtendWindowController;
class MeetingMemberViewController;
class MeetingMessageViewController;
class MeetingPasswordViewController;
class MeetingSharingExtendNsPanel;
class MeetingSharingNSPanel;
class MeetingSharingViewController;
class MeetingSharingWindowController;
class MeetingSpeakerViewController;
class MenuExtendViewController;
class NDShowButtonTipWindowController;
class NDShowMessageWindowController;
class NDWaterMarkViewController;
class QualityMonitorViewController;
class RecStatusViewController;
class SmallVideoListViewController;
class TemporaryMicrophoneViewController;
class TemporaryMicrophoneWindow;

// The window's notifications (default notification center; the "object"
// entry of the user information holds the text "YES" or "NO").
inline constexpr char kWindowFrameChanged[] = "WindowFrameChanged";
inline constexpr char kWindowFrameWillChange[] = "WindowFrameWillChange";
inline constexpr char kWindowDidExitFullScreen[] = "WindowDidExitFullScreen";
inline constexpr char kWindowNoteObjectKey[] = "object";

// The window's standard and minimum content size, the toolbar's and the
// title bar's heights, the small-video column and the participants column.
inline constexpr int kMeetingWindowWidth = 944;
inline constexpr int kMeetingWindowHeight = 646;
inline constexpr int kMeetingToolbarHeight = 77;
inline constexpr int kMeetingTitleBarHeight = 26;
inline constexpr int kSmallVideoColumnWidth = 191;
inline constexpr int kParticipantsColumnWidth = 300;

// The constant of one layout rule of the view (what an interface file's
// constraint holds); the view lays itself out from these.
struct LayoutConstraint {
  double constant = 0.0;
};

class MeetingViewController : public OrbMacViewController, public MeetingTabBarDelegate {
  Q_OBJECT

 public:
  // The one instance (made on first use, with its model and its blocks).
  static MeetingViewController* shareInstance();

  explicit MeetingViewController(QWidget* parent = nullptr);
  ~MeetingViewController() override;

  // The model a new controller makes (null: a MeetingModel with the
  // desktop's parts). Tests give the model of their fixture.
  using ModelFactory = std::function<std::shared_ptr<orb::MeetingModel>()>;
  static void setModelFactory(ModelFactory factory);

  // ======================================================================
  // ---- meeting window (construction, lifecycle, bindings, actions)
  // ======================================================================

  // ---- construction and state queries
  void viewDidLoad() override;
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;
  void createBaseMeetingView();
  bool getMeetingWindowIsFullScreen() const { return isFullScreen; }
  bool getIsKeyDownState() const { return isKeyDown; }
  bool getIsMoseInSelectStyleView() const { return isMouseInSelectViewStyleView; }
  bool getPageButtonIsEnable() const;
  void removeInviteMemberView();
  void setIsNeedTerminateApp(bool terminate) { needTerminate = terminate; }
  // The meeting model (made with the controller, never replaced).
  std::shared_ptr<orb::MeetingModel> meetingModel() const { return meetingModel_; }

  // ---- lifecycle
  // camera / microphone: 1 on, 0 off, anything else keeps the current state.
  void joinMeetingWithCameraState(int64_t camera, int64_t microphone);
  void initMeetingViewWithType(int32_t type);
  void startMeetingTimer();
  void updateTime();
  void updateSpeakerLabelName();
  void meetingWindwoWillMinimize(bool minimize);
  void meetingWindwoDidChangeOcclusionState(bool covered);
  void makeWindowToFront();
  void showEndMeetingAlertViewWithTerminateAPP(bool quit);
  void closeMeetingView();
  void closeMeetingAndShowIdleView();
  void forceQuitMeetingView();
  void createTemporaryMicrophoneView();
  void setTemporaryMicrophoneWindowFrame();
  bool isCanShowTemporaryMicrophoneWindow() const;
  // The application's quit (SIGTERM, the menu's quit after its question):
  // leaves the meeting (quitMeeting, the data meeting too) and closes the
  // view at once, without asking. Nothing when no meeting view is open.
  void quitMeetingForTermination();
  // The computer goes to sleep / its screens sleep (the shell's sleep
  // watch): leaves the meeting and closes the view.
  void receiveSleepNote();
  void receiveScreensSleepNote();

  // ---- set-up of the toolbar and the video area
  void initVideoTabbar();
  void initVideoView();
  void checkDevicePermission();
  void boundsDidChangeNotification(int x, int y);
  void setMeetingViewWindowIsEnable(bool enable);
  void showSpeakerWindowAction();
  void historyButtonClicked();
  void meetingHistoryViewUpdate();
  void topMeetingMemberButtonClicked();
  void showSharingBubbleView();
  void addConstraintWithItem(QWidget* item, QWidget* superItem);
  void addConstraintToMeetingMemberView();

  // ---- actions (toolbar, menus, prompts) and tear-down
  void microphoneButtonClicked();
  void speakerButtonClicked();
  void cameraButtonClicked();
  void meetingManageButtonClickedWithOriginX(double originX);
  void meetingMemberListButtonClicked();
  void applyManagerButtonClicked();
  void applyManagerAction();
  void endMeetingButtonClicked();
  void applySpeakerButtonClicked();
  void dataMeetingButtonClicked();
  void microphoneExtendButtonClickedWithOriginX(double originX);
  void speakerExtendButtonClickedWithOriginX(double originX);
  void cameraExtendButtonClickedWithOriginX(double originX);
  // The prompts' buttons (not guarded).
  void confirmEndMeeting();
  void cancelEndMeeting();
  void managerConfirmEndMeetingButtonClicked();
  void managerQuitMeetingButtonClicked();
  void managerCancelEndMeetingButtonClicked();
  // Panel delegates.
  void setMicrophoneStateIsMute(bool mute, int64_t sliderValue);
  void videoSetingMethodWithMenuExtendViewController(MenuExtendViewController* menu, bool showAudio);
  void delayMeetingWithTimeValue(int32_t minutes);
  void waterMarkScrollWheel(QWidget* source, int x, int y);
  void deallocMeetingView();

  // ---- the other screens' steps (notices, title, panels, sharing,
  // requests, pointer): first forms; their own screens fill them in
  void showAlertView(const QString& text);
  void applySpeakerResultMessage(bool accepted) override;
  void showMeetingMessageString(const QString& text);
  void reloadMeetingMemberState(bool isLocal);
  void meetingMemberStateChange();
  void showVmpModeChangeMessage();
  void displayWaterMarkState();
  void showWaterMarkViewWithName(bool withName);
  void hideWaterMarkView();
  void showBigVideoLoadingView(bool show);
  void showSpeakerViewButton();
  void hideSpeakerViewButton();
  void isJoinMeetingByAudience(bool isAudience);
  void isSendingAssistantStream(bool isSending);
  void dataMeetingShowMessageWithState(int32_t state, bool success, int64_t errorId);
  void displayMeetingName();
  QString refreshMeetingTitleString() const;
  void showTabbarMeetingMemberViewState();
  void setSuperLargeWaitingViewByMemberCount();
  void disPlaySuperLargeWaitingView(bool show);
  void videoMeetingConfinfoChanged();
  void videoDetailDataChangeIsManagerChange(bool manager);
  void updateNotMeetingMemberStatusByIsExistData(bool exists);
  void topPageUpButtonClickAction();
  void bottomPageDownButtonClickAction();
  void plyaSmsAudioTone();
  void shareButtonClicked();
  void confirmShareScreenButtonClicked();
  void cancelShareScreenButtonClicked();
  void startSharingAction();
  void stopShareButtonClicked();
  // A share that failed (refused, unanswered, or its capture did not start)
  // is taken back at once: no border, no sharing toolbar, the layout it
  // found, and the user told.
  void undoFailedShare();
  // The conference's answer to this terminal's request for its content
  // stream: false when the answer was a refusal of a share not started.
  bool shareRequestAnswered(bool isSending);
  void showProjectionScreenAuthorityAlert();
  void showCameraAuthorityAlert();
  void showMicrophoneAuthorityAlert();
  void startToRecord();
  void stopToRecord();
  void meetingSharingViewControllerWithButtonTag(MeetingSharingViewController* sharing, int64_t tag);
  void meetingSharingViewControllerEndMeetingAction();
  void inviteButtonClicked();
  void meetingMemberButtonClicked();
  void closeMeetingMemberView();
  void closeQualityMonitorView();
  void closeInviteMemberView();
  void hideAllExtendView();
  void hideTabBar();
  void windowFrameChanged(bool isScreenSize);
  void windowFrameWillChange(bool isScreenSize);
  void windowDidExitFullScreen(bool yes);
  void receiveApplyChairWithName(const QString& name, bool isAddMember);
  void receiveApplySpeakWithName(const QString& name, bool isAddMember);
  void receiveApplyCooperationWithName(const QString& name, bool isAddMember);
  void displayApplySpeakerViewState();
  void applySpeakerTimeout();
  void showApplyManagerResutMessage();
  void addSystemMessageWithString(const QString& text);
  QString getImageByImageNamed(const QString& name) const;
  // The big video's pictures: in place of a video (audio, telephone, the
  // camera off) and the microphone mark beside the name; null for another
  // name.
  static QStringList bigVideoImageNames();
  static QPixmap bigVideoImage(const QString& name);
  void openMouseOverflowEvent();
  void closeMouseOverflowEvent();
  // True when the meeting took the key (the space bar held to talk, Escape
  // out of full screen): it goes no further, to no focused control.
  bool keyDown(QKeyEvent* event);
  // A prompt of the view that is up (leave or end the meeting, share the
  // screen) answers Return and keypad Enter with its default button and
  // Escape with its cancel button; true when one did.
  bool answerPromptKey(int qtKey);
  void keyUp(QKeyEvent* event);
  // The automatic save of the boards at the data conference's end; thenClose
  // (the page's clear) runs once the boards are recorded, the files follow
  // off the main thread.
  void saveWhiteBoardImageByCloseMeeting(std::function<void()> thenClose = nullptr);
  void saveWhiteBoardImageWhenQuitDataMeeting();
  void deallocDataMeetingView();
  void createDataMeeting();
  void endDataMeeting();
  void exitDataMeeting();
  // One board through the save panel (name proposed; the data meeting ended
  // for everybody with closeDataMeeting, else left, once the file is written).
  void saveWhiteBoardImageWithName(const QString& name, bool dataMeetingButtonClicked, bool closeDataMeeting,
                                   bool endMeeting);
  // The single save's file written once the board's picture is made.
  void writeWhiteBoardImage(const QString& path, const std::vector<uint8_t>& image, const std::string& tabId,
                            bool closeDataMeeting);
  void showSaveWhiteBoardFilePathAlertViewWithFilePath(const QString& path);
  // Sends the release (release) or the leave (quitConf: the meeting too)
  // and marks the choice (isQuitDataMeeting) when it went out.
  void sendDataMeetingLeave(bool release, bool quitConf = false);
  // The folder of an automatic save: the meeting's name (when it is one
  // safe path component of at most 64 bytes, else "whiteboard") and the
  // time stamp.
  static std::string whiteboardFolderName(const std::string& meetingName, const std::string& stamp);

  // ======================================================================
  // ---- video (the video area's layouts, the big video and its stream) ----
  // ======================================================================
  void reloadRtcVideoView();
  void reloadRtcVideoViewWithAudioHeardChanged();
  void adjustAssistantViewWithScale();
  void getIsNeedKeepCameraInFront();
  void fullScreenShowMoreOneMemberWithNeedRecoverOrgin(bool recover);
  void normalScreenShowMoreOneMember();
  void normalScreenShowOnlyOneMember();
  void refreshSmallVideoListViewFrame();
  void setSmallVideoListViewDefaultOrgin();
  void setPageLeftViewShow(bool left, bool right);
  void setPageLeftViewIsEnable(bool left, bool right);
  void setPageUpViewShow(bool up, bool down);
  void setPageUpButtonEnable(bool up, bool down);
  void viewStyleChangeButtonClicked();
  void changeGalleryStyleButtonClicked();
  void changeSpeakerStyleButtonClicked();
  void showFoucsViewIsSelected(bool selected);
  void setRtcBigEaglVideoViewByStreamData(const std::shared_ptr<orb::RtcStreamData>& stream, bool isLocal);
  void changeLocalStaticImageToBigView();
  void changeRemoteStaticImageToBigViewByIsAudioMeeting(bool isAudioMeeting, bool isPhoneType);
  void rtcBigViewShowNameLabel();
  void reloadRtcVideoViewBaseLocalCameraState();
  void reloadRtcVideoViewHasFrame();
  // The big video's loading look for the remote video it shows: over its
  // last picture while the bridge sees no frames of it, gone when they come
  // again (the model says so, or the next frame reaches its tile).
  void reloadBigVideoFrameState();
  void reloadRtcViewByIsAssisantStream(bool isReceiving);
  void reloadRtcVideoViewBeHeard();
  void reloadLoaclCanBeHeard();
  // Any thread (they hop to the main queue themselves).
  void setBigVideoViewCanBeHeared(bool heard);
  void setBigVideoViewIsMute(bool mute);
  // The logo's speaking microphone plays (the animated "台标动态麦克风").
  bool isBigVideoMicAnimating() const;
  // The video area's own state (video adds here).
  void setAssistantScaleValue(float value) { assistantScaleValue = value; }

  // ======================================================================
  // ---- the areas' own steps and state ----
  // ======================================================================
  // ---- notices [owner: ntc]: notices, the title and counts, system messages and tips
  void loadNoticesViews();
  void resetNoticesState();
  void layoutNoticesViews();
  void clearNoticesState();
  // Where the floating notice of that size goes for the text (screen
  // coordinates of its top-left corner).
  QPoint alertViewOrigin(const QString& text, const QSize& notice) const;
  // One cycle of the system-message ticker (the first queued message), and
  // the ticker's clean slate (queue emptied, a running cycle made stale).
  void showScrollLabelString();
  void clearSystemMessages();
  // The running ticker cycle's number (0: none).
  uint64_t systemMessageCycle() const;
  // The hover tip under a title-bar button: show NO closes it.
  void hoverButton(QWidget* button, bool show, const QString& tip);
  // The meeting's password was taken: the zoom button back, the prompt gone.
  void joinConfSuccessWithPassword();
  // The conference's report that this terminal's content stream started
  // (sharing starts, 0.3 s later when the video area first made room) or
  // stopped (the notice, the sharing windows closed): the body of
  // isSendingAssistantStream.
  void sendingAssistantStreamChanged(bool isSending);
  // ---- end notices

  // ---- setup [owner: vid]: the video area's set-up, the speaker window, the history panel, the small-video list's paging and focus, the zoom
  void loadSetupViews();
  void resetSetupState();
  void layoutSetupViews();
  void clearSetupState();
  // The small-video list (SmallVideoListViewDelegate and the reveal
  // button), the lock button, the gallery's arrows and the wheel.
  void showVideoListButtonClicked();
  void hideSmallVideoListTableView();
  void changeSmallVideoToBigVideoWithRow(int64_t row);
  void changeVideoToFullScreenWithRow(int64_t row);
  void isScrollWheelPageUp(bool pageUp);
  // The lock button's state is already the new one (0 locked, 1 unlocked).
  void focusButtonClicked();
  void focusButtonAction();
  void galleryLeftButtonClicked();
  void galleryRightButtonClicked();
  // A wheel event at point (the view's coordinates) with its vertical
  // delta (positive: away from the user).
  void scrollWheelActionWithPoint(QPointF point, double deltaY);
  void setIsScrollWheel(bool locked);
  // The shared screen's zoom and the view's two tables (the zoom list and
  // the history). A table's rows are built from the methods below.
  void showAssitantCaleViewButtonClicked();
  void adjustAssistantStreamAction();
  int64_t numberOfRowsInTableView(QListWidget* table) const;
  QWidget* tableViewViewForRow(QListWidget* table, int64_t row);
  double tableViewHeightOfRow(QListWidget* table, int64_t row) const;
  bool tableViewShouldSelectRow(QListWidget* table, int64_t row);
  void closeMeetingHistoryViewButtonClicked();
  // Rebuilds a table's rows from the data source (reloadData).
  void reloadTableView(QListWidget* table);
  // The history table brought to the model's lines: new lines are added
  // above the rows shown and the oldest removed, the other rows stay.
  void reloadHistoryTableView();
  // The wheel over the view.
  void wheelEvent(QWheelEvent* event) override;
  // ---- end setup

  // ---- actions [owner: act]: toolbar actions, device menus, requests for the floor and the chair, the participants, invitation and statistics panels
  void loadActionsViews();
  void resetActionsState();
  void layoutActionsViews();
  void clearActionsState();
  // The participants column (or, during a share, the floating panel), the
  // invitation and the call-statistics panels, and their delegate calls.
  void showMeetingMemberViewInMeetingView();
  void meetingMemberViewControllerShowInviteMemberView(MeetingMemberViewController* panel);
  void meetingMemberViewControllerSelectMeetingMemberByMemberData(
      MeetingMemberViewController* panel, const std::shared_ptr<orb::MeetingMemberData>& member);
  void qualityMonitorButtonClicked();
  void openQualityMonitorView();
  void showQualityMonitorView();
  void qualityMonitorViewControllerUpdateWindowHeight(QualityMonitorViewController* panel, double height);
  // The watermark layer's wheel event: its position in the source's
  // coordinates (null source: the window's) and its vertical delta, handled
  // as a wheel turn at that point of the view.
  void waterMarkScrollWheel(QWidget* source, QPointF position, double deltaY);
  // ---- end actions

  // ---- sharing [owner: shr]: screen sharing, recording, requests and approvals
  void loadSharingViews();
  void resetSharingState();
  void layoutSharingViews();
  void clearSharingState();
  // The sharing toolbar's pointer over its video list (the paging arrows).
  void meetingSharingViewControllerIsMouseMovedInSmallListView(bool inside);
  // The statistics panel from the sharing toolbar (tag 206).
  void openQualityMonitorViewFromSharing();
  // The approval panels: shown, answered one row at a time, all refused.
  void showApproveSpeakerView();
  void showApproveManagerView();
  void showApproveOperaterView();
  void applySpeakerApproveAtIndex(uint64_t index, bool agree);
  void applyManagerApproveAtIndex(uint64_t index, bool agree);
  void applyOperaterApproveAtIndex(uint64_t index, bool agree);
  void rejectAllApplySpeaker();
  void rejectAllApplyManager();
  void rejectAllApplyOperater();
  // Whether the desktop capture of the running share was started.
  bool isDesktopCaptureStarted() const;
  // The approval panel's window of the kind (0 chair, 1 speak, 3
  // cooperation; null while none is shown).
  QWidget* approvalPanelWindow(int32_t kind) const;
  // The permission alert shown last (null once closed).
  QWidget* privacyAlert() const;
  // ---- end sharing

  // ---- frame [owner: win]: the window frame, full screen, toolbar hiding, the pointer and the keys
  void loadFrameViews();
  void resetFrameState();
  void layoutFrameViews();
  void clearFrameState();
  // The bars come back in full screen (the pointer moved).
  void showTabBar();
  // Back to 944 x 646 when the window is wider (nothing in full screen).
  void setWindowToOriginalSize();
  // Renews the meeting view's tracking area after a frame change.
  void refreshMouseTracingArea();
  // The pointer over the meeting window: positions in the window's
  // coordinates (origin top left); clickCount 2 is a double click.
  void mouseMoved(const QPointF& inWindow);
  void mouseEntered(const QString& hoverKey);
  void mouseExited(const QString& hoverKey);
  void mouseDown(const QPointF& inWindow, int clickCount);
  void mouseDragged(const QPointF& inWindow);
  void mouseUp(const QPointF& inWindow);
  // The keys by the desktop's key codes (49 the space bar, 53 Escape); a
  // key's auto-repeat comes as repeated presses.
  static constexpr int kSpaceKeyCode = 49;
  static constexpr int kEscapeKeyCode = 53;
  bool keyDownWithKeyCode(int keyCode);
  // The keyboard's way through the window: prompts and menus take the focus
  // while up (once, at the view's load); Tab's order from the title bar to
  // the toolbar (once the toolbar is in).
  void setUpKeyboard();
  void orderTheKeyboardsWay();
  void keyUpWithKeyCode(int keyCode);
  // The desktop's key code of a Qt key (-1: none of ours).
  static int keyCodeOfQtKey(int qtKey);
  // The tracking area over the meeting view (null while tracking is off)
  // and the hover buttons: key to (button, tip text).
  QPointer<QObject> trackingArea;
  struct HoverButtonEntry {
    QPointer<QPushButton> button;
    QString tipText;
  };
  std::vector<std::pair<QString, HoverButtonEntry>> hoverButtonDictionary;
  // ---- end frame

  // A step run ms later on the main queue while the controller lives and the
  // meeting it was asked for is still the open one (a step of a meeting that
  // closed, or of an earlier one, does nothing).
  void afterDelayInMeeting(int64_t ms, std::function<void()> step);
  // Counts the meetings opened and closed: the value a delayed step carries.
  uint64_t meetingGeneration = 0;

  // ======================================================================
  // ---- toolbar hooks ----
  // ======================================================================
  // MeetingTabBarDelegate: the toolbar's click with its button tag (the
  // tag table: 100 microphone ... 113 data meeting), the device counts,
  // the microphone tip. applySpeakerResultMessage is above.
  void meetingTabBarViewController(MeetingTabbarViewController* tabbar, double originX, int64_t buttonTag) override;
  void cameraDeviceCountChange(bool exists) override;
  void microphoneDeviceCountChange(bool exists) override;
  void showMicrophoneMuteTipView(bool show, double originX) override;
  // YES only while no alert and no end-meeting prompt is open: the
  // toolbar drops a press otherwise.
  bool needExecuteButtonAction() const;

  // ======================================================================
  // ---- state (plain public members, named as the rest of the screens
  // read them)
  // ======================================================================

  // ---- owned controllers (shared instances, set in viewDidLoad)
  QPointer<MeetingTabbarViewController> meetingTabbarViewController;
  QPointer<MeetingPasswordViewController> meetingPasswordViewController;
  QPointer<MeetingMemberViewController> meetingMemberViewController;
  QPointer<MenuExtendViewController> menuExtendViewController;
  QPointer<SmallVideoListViewController> smallVideoListViewController;
  QPointer<MeetingMessageViewController> meetingMessageViewController;
  QPointer<QualityMonitorViewController> qualityMonitorViewController;
  QPointer<MeetingSpeakerViewController> meetingSpeakerViewController;
  QPointer<MeetingExtendWindowController> meetingExtendNsPanel;
  QPointer<RecStatusViewController> recStatusViewController;
  QPointer<ApproveSpeakerViewController> approveSpeakerViewController;
  QPointer<ApproveManagerViewController> approveManagerViewController;
  QPointer<ApproveOperaterViewController> approveOperaterViewController;
  QPointer<NDWaterMarkViewController> waterMarkViewController;
  QPointer<MeetingSharingViewController> meetingSharingViewController;
  QPointer<GalleryStyleViewController> galleryStyleViewController;
  QPointer<NDShowMessageWindowController> showMessageWindowController;
  QPointer<InviteMemberViewControler> inviteMemberViewController;
  QPointer<TemporaryMicrophoneViewController> temporaryMicrophoneViewController;
  QPointer<TemporaryMicrophoneWindow> temporaryMicrophoneWindow;
  QPointer<NDShowButtonTipWindowController> microphoneHoverTipWindow;
  QPointer<NDShowButtonTipWindowController> hoverButtonTipWindowController;
  QPointer<MeetingSharingNSPanel> meetingSharingPanel;
  QPointer<MeetingSharingWindowController> meetingSharingWindowController;
  QPointer<MeetingSharingExtendNsPanel> meetingSharingExtendPanel;
  QPointer<QWidget> backgroundView;
  std::shared_ptr<orb::RtcStreamData> bigVideoViewData;
  std::vector<QString> assistantScaleArary;
  std::vector<QString> systemMessageArray;

  // ---- timers (clearViewController stops them)
  std::shared_ptr<orb::MainTimer> meetingContinueTimer;
  std::shared_ptr<orb::MainTimer> closeMeetingTimer;
  std::shared_ptr<orb::MainTimer> tabbarStatusTimer;
  std::shared_ptr<orb::MainTimer> showSpeakerViewTimer;
  std::shared_ptr<orb::MainTimer> applySpeakerTimer;
  std::shared_ptr<orb::MainTimer> applyManagerTimer;
  std::shared_ptr<orb::MainTimer> approveSpeakerTimer;
  std::shared_ptr<orb::MainTimer> approveManagerTimer;

  // ---- counters and values
  int32_t meetingTimeCount = 0;
  int64_t volumeValue = 0;
  float assistantScaleValue = 0.0f;
  float adjustStreamScale = 0.0f;
  int64_t selectedItemIndex = 0;
  int32_t galleryViewCurrentPage = 0;
  int32_t galleryViewTotalPage = 1;
  int32_t speakerViewCurrentPage = 0;
  int32_t speakerViewTotalPage = 1;
  float originScreenWidth = 0.0f;
  QSize beforeScreenSize;
  double originalX = 0, originalY = 0, originalFrameX = 0, originalFrameY = 0;
  int32_t dragBeforeX = 0, dragBeforeY = 0;
  QPointF videoListOriginalPoint;
  QPointF contentChangedPoint;
  double showVideoViewOriginalTopValue = 0;
  double showVideoViewOriginalTrailingValue = 0;

  // ---- flags
  bool isMeetingViewClosed = true;
  bool isMeetingWindowMinimize = false;
  bool needTerminate = false;
  bool isQuitDataMeeting = false;
  bool isFullScreen = false;
  bool isCameraOff = false;
  bool isExistMicrophoneDevice = true;
  bool isAudioConvertVideo = false;
  bool isChangeLocalStreamToLeftBigVideo = false;
  bool isChangeLocalStreamToFullScreen = false;
  bool isBigVideoShowLocalStream = false;
  // The big video's tile's next frame takes its loading look away.
  QMetaObject::Connection bigVideoFrameWatch_;
  bool isFirstReceiveSharing = false;
  bool isNeedRefreshAssistantStream = false;
  bool is64BitRateMeeting = false;
  bool isChangeViewIndex = false;
  bool isPoorNetworkSleepingTime = false;
  bool isMeetingMemberViewShow = false;
  bool isQualityMonitorViewShow = false;
  bool isInviteMemberViewShow = false;
  bool isTemporaryMicrophoneViewShow = false;
  bool isApplyingSpeaker = false;
  bool isApplyingManager = false;
  bool isActiveStopSharing = false;
  bool isKeyDown = false;
  bool isDragVideoList = false;
  bool isDraged = false;
  bool isMoveInVideoListView = false;
  bool isScrollWheel = false;
  bool isMouseInLeftPageButton = false;
  bool isMouseInRightPageButton = false;
  bool isMouseInTopPageButton = false;
  bool isMouseInBottomPageButton = false;
  bool isMouseInSmallListView = false;
  bool isMouseInGalleryView = false;
  bool isMouseInSelectViewStyleView = false;
  bool isNeedRecoverWindowSize = false;
  bool isFirstTimeToMute = true;
  bool isShowMicMuteMessage = true;
  bool isFirstTimeShowFocusString = true;
  // The local camera preview is shown flipped left to right (the setting
  // "videoIsMirrored" off at a meeting's start flips it once; it is never
  // flipped back). The preview tile follows it.
  bool isLocalPreviewFlipped = false;

  // ---- views (children of this widget, objectName = the outlet's name)
  // title bar
  QWidget* meetingTopView = nullptr;
  QWidget* meetingTopSeparateView = nullptr;
  QWidget* meetingTopCaptureView = nullptr;
  QLabel* meetingTitleLabel = nullptr;
  QLabel* meetingTimeLabel = nullptr;
  QPushButton* historyButton = nullptr;
  QPushButton* topMeetingMemberButton = nullptr;
  QPushButton* viewStyleChangeButton = nullptr;
  QPushButton* qualityMonitorButton = nullptr;
  // manage menu
  QWidget* meetingManageView = nullptr;
  QPushButton* meetingMemberButton = nullptr;
  QPushButton* applyManagerButton = nullptr;
  // layout menu
  QWidget* selectViewStyleView = nullptr;
  QLabel* selectGalleryImage = nullptr;
  QLabel* selectSpeakerImage = nullptr;
  QPushButton* galleryViewButton = nullptr;
  QPushButton* speakerViewButton = nullptr;
  // video area
  QWidget* videoView = nullptr;
  QWidget* bigVideoView = nullptr;
  QScrollArea* bigVideoScrollView = nullptr;
  QLabel* bigVideoStaticImageView = nullptr;
  QLabel* localStaticImageView = nullptr;
  QWidget* temporaryLocalView = nullptr;
  QWidget* videoLoadingView = nullptr;
  QProgressBar* videoLoadingIndicator = nullptr;
  QWidget* bigVideoLogoView = nullptr;
  QLabel* bigVideoLogoImage = nullptr;
  QLabel* bigVideoLogoNameLabel = nullptr;
  QPushButton* showAssitantScaleButton = nullptr;
  QWidget* superLargeStaticView = nullptr;
  QLabel* superLargeStaticImageView = nullptr;
  QLabel* superLargeStaticLabel = nullptr;
  QWidget* sharingBubbleView = nullptr;
  QWidget* displayWaterMarkBackgroundView = nullptr;
  QWidget* fullScreenAlertView = nullptr;
  // small-video list
  QWidget* showVideoListView = nullptr;
  QPushButton* showVideoViewButton = nullptr;
  QWidget* showSpeakerView = nullptr;
  QLabel* speakerLabel = nullptr;
  // focus
  QWidget* focusView = nullptr;
  QPushButton* focusButton = nullptr;
  // zoom list
  QWidget* assistantScaleView = nullptr;
  QListWidget* assistantScaleTableView = nullptr;
  // gallery
  QWidget* galleryVideoView = nullptr;
  QWidget* galleryBackgroundView = nullptr;
  QWidget* galleryLeftPageControlView = nullptr;
  QWidget* galleryRightPageControlView = nullptr;
  QPushButton* galleryLeftPageControlButton = nullptr;
  QPushButton* galleryRightPageControlButton = nullptr;
  // history panel
  QWidget* meetingHistoryView = nullptr;
  QWidget* meetingHistoryTitleView = nullptr;
  QListWidget* meetingHistoryTableView = nullptr;
  // The lines the history table's rows show, in order, and its width then.
  std::vector<orb::MeetingHistoryDataPtr> shownHistoryLines_;
  int shownHistoryWidth_ = -1;
  QScrollArea* meetingHistoryScrollView = nullptr;
  QPushButton* closeHistoryViewButton = nullptr;
  // system messages
  QWidget* systemMessageView = nullptr;
  QLabel* systemMessageLabel = nullptr;
  // end-meeting prompt (participant)
  QWidget* confirmEndMeetingAlertView = nullptr;
  QPushButton* confirmEndMeetingButton = nullptr;
  QPushButton* confirmExitButton = nullptr;
  QPushButton* confirmEndCancelButton = nullptr;
  // end-meeting prompt (manager)
  QWidget* managerEndMeetingAlertView = nullptr;
  QPushButton* managerEndQuitButton = nullptr;
  QPushButton* managerEndCancelButton = nullptr;
  QPushButton* managerEndConfirmButton = nullptr;
  // share prompt
  QWidget* confirmShareScreenAlertView = nullptr;
  QLabel* confirmShareScreenLabel = nullptr;
  QPushButton* confirmShareScreenButton = nullptr;
  QPushButton* cancelShareScreenButton = nullptr;
  // layout rules
  LayoutConstraint meetingTitleLabelWidthConstraint, meetingTopViewTrailingConstraint,
      meetingManageViewHeightConstraint, meetingManageViewLeadingConstraint, meetingManageViewBottomConstraint,
      selectStyleViewTrailingConstraint, videoViewTopConstraint, videoViewBottomConstraint,
      bigVideoViewWidthConstraint, logoNameLabelLeadingConstraint, bigVideoLogoViewBottomConstraint,
      bigvideoLogoViewWidthConstraint, logoImageWidthConstraint, superLargeStaticViewTrailingConstraint,
      sharingBubbleViewLeadingConstraint, showVideoListViewTopConstraint, showVideoListViewTrailingConstraint,
      showVideoListHeightConstraint, focusViewWidthConstraint, focusViewTopConstraint,
      assistantScaleViewLeadingConstraint, galleryRightPageTrailingConstraint, systemMessageViewTopConstraint,
      systemMessageCenterXConstraint;

  // ---- test and diagnosis hooks
  // Whether the key-event monitor is installed (once per run).
  bool hasKeyEventMonitor() const { return keyMonitor_ != nullptr; }
  // Key presses and releases the monitor passed on.
  int keyEventsSeen = 0;

 protected:
  // Builds the view tree (once).
  void loadView() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Lays the fixed parts out for the current size.
  void layoutViews();
  // Runs the step on the main queue after ms (0: at the next turn), while
  // the controller lives.
  void afterDelay(int64_t ms, std::function<void()> step);
  // The meeting window (null before it is made).
  QWidget* meetingWindow() const;
  // Refills the member panel (once made) from the model's list, with the
  // count it shows: the total of a meeting with an audience, else the
  // list's length.
  void refreshMemberPanelList();
  // Whether the shared alert panel is showing.
  bool isAlertShowing() const;
  // The end-meeting prompts' placement over the video area.
  void placePrompt(QWidget* prompt);

  // The model's block handlers (main queue).
  void handleMeetingInfoUpdate(bool waterMark, bool memberCount, bool allMute, bool mixType);
  void handleMeetingDetailDataChange(int32_t kind, bool value);
  void handleMuteChange(bool value);
  void handleReceiveApply(int32_t kind, const QString& name, bool added, bool hasName);
  void handleMeetingMessage(int32_t kind, const QString& text);
  void handleSystemMessage(const QString& text);
  void handleRecordState(int32_t action, bool success);
  void handleRecordInfomationChange(bool isRecording);
  void handleAudienceMeetingType();
  void handlePlayedRtcStreamsUpdate();
  void handleAudioHeardChanged();
  void handleRefreshBigVideoView(bool isFirstStream);
  void handleAssistantStreamReceived(bool isReceiving);
  void handleForceBroadcast(bool showNotice);
  void handlePoorNetwork(bool flag);
  void handleInviteMembers(const QString& firstName, uint64_t count);
  void handleMicrophoneStateChange(bool muted);

  // ---- notices state [owner: ntc] (this section only)
  // The ticker's label where the running cycle has moved it (at rest
  // without one); the end of cycle `number`.
  void layoutSystemMessageLabel();
  void endScrollLabelCycle(uint64_t number);
  // The ticker's queue and cycle numbers, and the running cycle's move on
  // the models' clock (made on first use).
  struct NoticesTicker;
  NoticesTicker& systemMessageTicker();
  std::shared_ptr<NoticesTicker> systemMessageTicker_;
  // ---- end notices state

  // ---- setup state [owner: vid] (this section only)
  // The wheel lock on the models' clock (isScrollWheel is its public
  // mirror); each take counts, so only the release of the last take frees
  // it.
  meetingpresenters::WheelLock wheelLock_;
  uint64_t wheelLockTakes_ = 0;
  // Whether the wheel lock is held now.
  bool isWheelLocked() const;
  // Takes the wheel lock and schedules its release 0.5 s later.
  void takeWheelLock();
  // The wheel's zoom step over the big video (true: it acted).
  bool wheelZoomStep(QPointF point, double deltaY);
  // The stream's member (the lock is kept on the member).
  void setStreamIsFocus(const std::shared_ptr<orb::RtcStreamData>& stream, bool focus, bool needSort);
  // The camera preview comes back out of the speaker window (page 0).
  void takeLocalPreviewBackFromSpeakerWindow();
  // ---- end setup state

  // ---- actions state [owner: act] (this section only)
  // The participants panel's fill step (after the button, at once or 0.5 s
  // later).
  void fillMeetingMemberView();
  // The 300 points of the column given back (full screen: the views move;
  // in a window: the window narrows).
  void giveBackMeetingMemberColumn();
  // A panel put into the extension panel as its content / taken out of
  // wherever it stands.
  void putPanelIntoExtendPanel(OrbViewController* panel);
  void takePanelOutOfSuperview(OrbViewController* panel);
  // The main screen's frame (the window's, when there is one).
  QRect mainScreenFrame() const;
  // The extension panel shown at that frame.
  void showExtendPanelAt(const QRect& frame);
  // The meeting window's minimum content size.
  void setMeetingWindowMinimumSize(int width, int height);
  // ---- end actions state

  // ---- data meeting state [owner: lv] (this section only)
  // The end-or-leave step: release (end) or leave, through the save prompt
  // when boards would be lost.
  void endOrLeaveDataMeeting(bool end);
  // The prompts of the data meeting's button: over the sharing bar's view
  // centred on the main screen while sharing, else centred in this view.
  QWidget* placeDataMeetingPrompt(QWidget* prompt, int width, int height);
  // ---- end data meeting state

  // ---- sharing state [owner: shr] (this section only)
  // The area's own state (meetingview_sharingstate.h), made on first use.
  struct SharingAreaState;
  SharingAreaState& sharingArea() const;
  mutable std::shared_ptr<SharingAreaState> sharingArea_;
  // The main screen's frame (the meeting window's, which tests may set).
  QRect sharingScreenFrame() const;
  void placeRecStatusViewOnSharingToolbar();
  // The participants' column open before a share opens again at its end.
  void reopenMemberColumnAfterShare();
  void showPrivacyAlert(const char* name, const QString& message, const QString& templateText, void (*openSettings)());
  // The rows of the approval panel of the kind (the model's list), read at
  // each reload.
  std::function<QStringList()> approvalRowSource(int32_t kind);
  bool approvalPanelIsOpen(QWidget* panel, int32_t kind) const;
  void restartApprovalTimer(int32_t kind);
  void stopApprovalTimer(int32_t kind);
  void showApprovalPanel(QWidget* panel, int32_t kind);
  // ---- end sharing state

  // ---- frame state [owner: win] (this section only)
  // The window layout and the full-screen layout of a frame change.
  void layoutForFullScreen();
  void layoutForWindow();
  void frameChangeTail();
  // The main screen's frame (the meeting window's, which tests may set).
  QRect frameScreen() const;
  // The small-video list has something beside the big video.
  bool frameListHasContent() const;
  bool isMemberColumnShown() const;
  bool isDeviceMenuShown() const;
  // The window's full-screen transition is under way.
  bool frameTransitionUnderWay() const;
  // Tracking areas on the named views (the list's and the hover buttons').
  void addFrameTrackingArea(QWidget* view, const QString& hoverKey);
  std::vector<QPointer<QObject>> frameTrackingAreas_;
  // ---- end frame state

  std::shared_ptr<orb::MeetingModel> meetingModel_;
  // Held by the model's blocks and the delayed steps, weakly: gone with the
  // controller.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::vector<std::shared_ptr<orb::MainTimer>> delays_;
  // The big video's speaking microphone: its frame and the timer that turns it.
  void startBigVideoMicAnimation();
  void stopBigVideoMicAnimation();
  std::shared_ptr<orb::MainTimer> bigVideoMicTimer_;
  int bigVideoMicFrame_ = 0;
  QObject* keyMonitor_ = nullptr;
  bool viewLoaded_ = false;
};

}  // namespace orbui
