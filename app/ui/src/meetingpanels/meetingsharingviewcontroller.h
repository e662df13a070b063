#pragma once
// The sharing toolbar (MeetingSharingViewController): while this terminal
// shares its screen the meeting window hides and this view, the content of
// the full-screen sharing panel (meetingsharingwindows.h), carries the
// meeting's controls: the title strip with the elapsed time and the
// meeting's name, the button bar (microphone, speaker and camera with their
// device arrows, participants and their pop-up, invite, stop sharing, cloud
// recording, data collaboration, apply to speak), the small sharing image
// shown while the two are auto-hidden, the end-meeting confirmation, the
// current-speaker line, and the floating small-video list with its
// collapsed bar.
//
// The toolbar keeps no meeting state: the meeting window pushes state in,
// and each press goes to the delegate as a tag (200 to 210). Two-state
// buttons hold their state in the button: 1 is off (muted, quiet, camera
// off, not recording, not in the data conference), 0 on.
//
// Pointer tracking: one tracking area per part of the toolbar (by its hover
// key), fed by the application's pointer events while the toolbar shows
// (meetingsharing_tracking.cpp); auto-hide after 5 s, the collapsed bar's
// expand button for 4 s, and the drags of the list and the open panels.
// Every change of what shows re-masks the sharing panel, so the pointer
// reaches the windows under it everywhere else.
//
// Main thread only.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QPixmap>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "meetingpanels/meetingpanel.h"

class QLabel;
class QPushButton;
class QResizeEvent;

namespace orbui {

class MeetingViewController;
class MeetingTabbarButton;
class UiTimer;
class MenuExtendViewController;
class SmallVideoListViewController;
class MeetingMemberViewController;
class QualityMonitorViewController;

// The constant of one layout rule of the toolbar.
struct MeetingSharingConstraint {
  double constant = 0.0;
};

class MeetingSharingViewController : public MeetingPanel {
  Q_OBJECT
  ORBUI_MEETING_PANEL_SHARED(MeetingSharingViewController)

 public:
  // The bar's picture of that name: the meeting toolbar's, else the bar's
  // own (drawnImageNames: the toolbar's arrows turned down); null for a
  // name of neither.
  static QPixmap sharingImage(const QString& name);
  static QStringList drawnImageNames();
  // The toolbar's button tags.
  static constexpr int64_t kTagMicrophone = 200;
  static constexpr int64_t kTagSpeaker = 201;
  static constexpr int64_t kTagCamera = 202;
  static constexpr int64_t kTagMeetingMember = 203;
  static constexpr int64_t kTagInvite = 204;
  static constexpr int64_t kTagStopShare = 205;
  static constexpr int64_t kTagQualityMonitor = 206;
  static constexpr int64_t kTagApplySpeaker = 207;
  static constexpr int64_t kTagApplyManager = 208;
  static constexpr int64_t kTagRecord = 209;
  static constexpr int64_t kTagDataMeeting = 210;
  // The timers (ms).
  static constexpr int kTitleTickMs = 1000;
  static constexpr int kAutoHideMs = 5000;
  static constexpr int kExpandButtonMs = 4000;

  MeetingSharingViewController();
  ~MeetingSharingViewController() override;
  void setDelegate(MeetingViewController* delegate);
  MeetingViewController* delegate() const;

  // Stops the running share as the stop button does: the toolbar hides, the
  // meeting window comes back at 944 x 646 where it stood, then tag 205.
  void stopSharingAction();
  // A press of the toolbar's button of that tag, as the user's click
  // (the stop: stopSharingAction). Other tags go to the delegate as they are.
  void buttonClickedWithTag(int64_t tag);

  // ---- state setters
  void initTabbarWithIsMute(bool mute, bool quiet, bool cameraOff);
  void setExistCamera(bool exists);
  void initVideoListTableView();
  void reloadSharingViewVideoListTableView();
  void hideVideoListTableView();
  void showVideoMeetingTabBarWithManager(bool manager, int64_t memberCount);
  void showVideoTabbarByRecordAndDataMeetingRight();
  void meetingSharingViewShowApplySpeakerView(bool show, bool isSpeaker);
  void meetingSharingViewShowApplyButtonStateIsNormal(bool normal);
  void meetingSharingViewSetApplyButtonStateIsApplying();
  void setSharingViewLoaclStreamCanBeHeard(bool heard);
  void showMeetingName(const QString& name, int64_t timeCount);
  void changeMeetingName(const QString& name);
  void refreshRecordButtonStateWithIsRecording(bool recording);
  void showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting);
  void revertAllSettingHoverButton();
  void showConfirmEndMeetingView();
  void getIsNeedKeepCameraInSharingView();
  void showTopTitleView();
  void setSharingViewIsVisible(bool visible);
  // Back to the look of a new share: timers stopped, pointer state and
  // pop-ups cleared, the list bar hidden.
  void clearViewController() override;

  // ---- actions (the buttons' clicks; the button has flipped its state)
  void microphoneButtonClicked();
  void microphoneArrowButtonClicked();
  void speakerButtonClicked();
  void speakerArrowButtonClicked();
  void cameraButtonClicked();
  void cameraArrowButtonClicked();
  void meetingMemberButtonClicked();
  void meetingMemberListButtonClicked();
  void applyManagerButtonClicked();
  void inviteButtonClicked();
  void qualityMonitorButtonClicked();
  void shareButtonClicked();
  void applySpeakerButtonClicked();
  void recordButtonClicked();
  void dataMeetingButtonClicked();
  void confirmEndMeetingButtonClicked();
  void cancelButtonClicked();
  void showVideoListButtonClicked();

  // ---- pointer tracking, auto-hide, the list (meetingsharing_tracking.cpp)
  void initMouseHoverEvent();
  // The pointer entered or left the part of that hover key.
  void mouseEntered(const QString& hoverKey);
  void mouseExited(const QString& hoverKey);
  // Pointer events at a point of this view's coordinates.
  void mouseMovedAt(const QPointF& point);
  void mouseDownAt(const QPointF& point);
  void mouseDraggedAt(const QPointF& point);
  void mouseUpAt(const QPointF& point);
  // The pointer now at a point of the screen (global coordinates): the
  // tracking areas' entered and exited, then the move. Fed by the
  // application's pointer events; tests may call it.
  void pointerMovedToGlobal(const QPoint& global);
  // The pointer left the toolbar's windows: every area is exited.
  void pointerLeftAll();
  void updateTime();
  void hideTabBar();
  void showTabBar();
  void showSpeakerViewButton();
  void hideSpeakerViewButton();
  void hideSharingView();
  // The hover keys, in the order of their areas.
  static const QStringList& hoverKeys();
  // The view of a hover key (null for an unknown key or a view not there).
  QWidget* trackedViewOf(const QString& hoverKey) const;
  // The keys whose areas hold the pointer now.
  QStringList hoveredKeys() const { return hoveredKeys_; }

  // ---- what the toolbar shows (read back)
  bool isMute() const;
  bool isQuiet() const;
  bool isCameraOff() const;
  bool existCamera() const { return isExistCamera; }
  bool isApplySpeakerShown() const;
  bool isRecording() const;
  bool isInDataMeeting() const;
  QString meetingName() const { return meetingName_; }
  bool isTitleTimerRunning() const;
  bool hasAutoHideTimer() const { return sharingTabbarTimer_; }
  bool hasExpandButtonTimer() const { return showSpeakerViewTimer_; }
  bool isMicrophoneAnimating() const;
  bool isTabBarHidden() const;
  // The frame of a panel (participant list, quality monitor) in this view's
  // coordinates: its own in this view, its window's when it floats.
  QRect panelFrameInView(const QWidget* panel) const;

  // ---- outlets: the title strip and the bar
  QWidget* tabbarView = nullptr;
  QWidget* meetingTitleView = nullptr;
  QLabel* meetingTitleLabel = nullptr;
  QLabel* sharingImageView = nullptr;
  QLabel* speakerLabel = nullptr;
  QWidget* microphoneButtonView = nullptr;
  MeetingTabbarButton* microphoneButton = nullptr;
  QLabel* microphoneGifImageView = nullptr;
  QLabel* microphoneButtonLabel = nullptr;
  QWidget* microphoneExtendView = nullptr;
  MeetingTabbarButton* microphoneArrowButton = nullptr;
  QWidget* speakerButtonView = nullptr;
  MeetingTabbarButton* speakerButton = nullptr;
  QLabel* speakerButtonLabel = nullptr;
  QWidget* speakerExtendView = nullptr;
  MeetingTabbarButton* speakerArrowButton = nullptr;
  QWidget* cameraButtonView = nullptr;
  MeetingTabbarButton* cameraButton = nullptr;
  QLabel* cameraButtonLabel = nullptr;
  QWidget* cameraExtendView = nullptr;
  MeetingTabbarButton* cameraArrowButton = nullptr;
  QWidget* meetingMemberButtonView = nullptr;
  MeetingTabbarButton* meetingMemberButton = nullptr;
  QLabel* meetingMemberButtonLabel = nullptr;
  QWidget* inviteButtonView = nullptr;
  MeetingTabbarButton* inviteButton = nullptr;
  QLabel* inviteButtonLabel = nullptr;
  QWidget* shareButtonView = nullptr;
  MeetingTabbarButton* shareButton = nullptr;
  QLabel* shareButtonLabel = nullptr;
  QWidget* recordButtonView = nullptr;
  MeetingTabbarButton* recordButton = nullptr;
  QLabel* recordButtonLabel = nullptr;
  QWidget* dataMeetingView = nullptr;
  MeetingTabbarButton* dataMeetingButton = nullptr;
  QLabel* dataMeetingLabel = nullptr;
  QWidget* applySpeakerView = nullptr;
  MeetingTabbarButton* applySpeakerButton = nullptr;
  QLabel* applySpeakerLabel = nullptr;
  // The participant button's pop-up.
  QWidget* meetingManageView = nullptr;
  QPushButton* meetingMemberListButton = nullptr;
  QPushButton* applyManagerButton = nullptr;
  QPushButton* qualityMonitorButton = nullptr;
  // The end-meeting confirmation.
  QWidget* confirmEndMeetingView = nullptr;
  QLabel* confirmEndMeetingLabel = nullptr;
  QPushButton* confirmEndMeetingButton = nullptr;
  QPushButton* cancelButton = nullptr;
  // The collapsed bar of the small-video list and its expand button.
  QWidget* showVideoListView = nullptr;
  QPushButton* showListViewButton = nullptr;
  QWidget* tempLocalView = nullptr;

  // ---- the layout constants the toolbar sets
  MeetingSharingConstraint tabbarWidthConstraint, meetingTitleViewWidthConstraint, meetingTitleLabelWidthConstraint,
      meetingMemberCenterXConstraint, shareButtonViewLeadingConstraint, meetingManageViewLeadingConstraint,
      meetingMangerViewHeightConstraint, showVideoListViewTopConstraint, showVideoListViewTrailingConstraint,
      showVideoListViewHeightConstraint;

  // ---- the panels it shows (shared instances)
  QPointer<MenuExtendViewController> menuExtendViewController;
  QPointer<SmallVideoListViewController> smallVideoListViewController;
  QPointer<MeetingMemberViewController> meetingMemberViewController;
  QPointer<QualityMonitorViewController> qualityMonitorViewController;

  // ---- state
  int32_t meetingTimeCount = 0;
  bool isManager = false;
  bool isExistCamera = true;
  bool isMouseInSmallListView = false;
  bool isMoveInVideoListView = false;
  bool isDraged = false;
  bool isDragVideoList = false;
  double originalX = 0, originalY = 0;
  double originalFrameX = 0, originalFrameY = 0;
  QPoint videoListOriginalPoint;
  double showVideoViewOriginalTopValue = 0, showVideoViewOriginalTrailingValue = 0;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The end-meeting question answers Return ("确定", or the focused button)
  // and Escape ("取消"); Escape also closes the participant button's pop-up.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A button's named image (names the toolbar's image set lacks are drawn).
  static void setButtonImage(MeetingTabbarButton* button, const QString& name);
  // "<on or off>-normal" / "-hover" of a two-state button's state.
  static QString stateImageName(const char* on, const char* off, int state, bool hover);
  // The shared panels again where one went (they go with the meeting's
  // view and come anew).
  void takeSharedPanels();
  void buildView();
  void layoutToolbar();
  void layoutBar();
  void layoutVideoListBar();
  // The sharing panel takes the pointer over what shows now.
  void updatePointerMask();
  void report(int64_t tag);
  void hideManageView();
  void meetingSharingViewSetApplyButtonStateIsApplyingLook();
  void setArrowImages(const QString& microphone, const QString& speaker, const QString& camera);
  MeetingTabbarButton* arrowOfType(int32_t type) const;
  void openDeviceMenu(int32_t type);
  bool isDeviceMenuOpen() const;
  void closeDeviceMenu();
  void placeDeviceMenu(int32_t type);
  void setMicrophoneAnimating(bool animating);
  void setTitleText(const QString& text);
  void startTracking();
  void stopTracking();
  bool isTrackedEventTarget(const QObject* target) const;
  QRect trackedAreaInGlobal(const QString& key) const;
  // The panels whose drags this toolbar handles.
  std::vector<QWidget*> openPanels() const;
  void movePanelTo(QWidget* panel, const QPoint& originInView);

  QPointer<MeetingViewController> delegate_;
  QString meetingName_;
  std::unique_ptr<UiTimer> meetingContinueTimer_;
  std::unique_ptr<UiTimer> sharingTabbarTimerObject_;
  std::unique_ptr<UiTimer> showSpeakerViewTimerObject_;
  std::unique_ptr<UiTimer> gifTimer_;
  // The timers' references (kept after a one-shot fires, as the rules need).
  bool sharingTabbarTimer_ = false;
  bool showSpeakerViewTimer_ = false;
  bool applyShown_ = false;
  bool gifLoaded_ = false;
  // Counts the voice-activity pushes: a deferred show gives way to a later push.
  uint64_t heardPushes_ = 0;
  int gifFrame_ = 0;
  bool tracking_ = false;
  bool maskUpdatePending_ = false;
  QStringList hoveredKeys_;
  // The last pointer event taken from the application (one event reaches
  // the filter once per widget it propagates through).
  int lastPointerType_ = 0;
  quint64 lastPointerStamp_ = 0;
  QPointF lastPointerGlobal_;
};

}  // namespace orbui
