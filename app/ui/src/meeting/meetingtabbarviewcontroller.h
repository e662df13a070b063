#pragma once
// The meeting toolbar along the bottom of the meeting window: microphone,
// speaker and camera (each with its device arrow), participants, invite,
// share, cloud recording, data conference, apply for the floor and leave.
// Every click goes to the delegate (the meeting view) as one button tag; the
// meeting view and its model callbacks set the bar's look through the state
// methods. The on/off buttons keep their state in the button (checked is
// state 1), so the button is the bar's memory of what it shows.
//
// Two button sets live in one view, one of them visible: the normal bar
// `tabbarView`, and the audience bar `rtcLargeMeetingTabbarView` (speaker,
// camera, participants, invite, apply, leave) of a large meeting's audience.
//
// What the bar asks of the meeting view goes through a small port, so the
// bar can be tested alone: MeetingTabBarHost (the meeting view's questions
// and its meeting model; by default the shared meeting view; null puts the
// default back). The devices are the media bridge's (orbui::rtcDevices()):
// the bar counts them, keeps the name of the device in use of each kind,
// finds it again by name when devices come and go, and listens to the
// system's default-device changes (meetingtabbar_devices.cpp).
//
// Pointer hover: one tracking area per button container (21, each named by
// its hover key) tells the bar when the pointer enters or leaves it
// (meetingtabbar_hover.cpp).
//
// Main thread only.

#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/orbviewcontroller.h"

namespace orb {
class MainTimer;
}  // namespace orb

namespace mtrtcmphost {
class RtcAudioDeviceTestDelegate;
class RtcDeviceApi;
}  // namespace mtrtcmphost

namespace orbui {

class MeetingTabbarViewController;
class MenuExtendViewController;

// Button tags the bar reports (110 is not used).
enum MeetingTabBarTag : int64_t {
  kTabBarTagMicrophone = 100,
  kTabBarTagSpeaker = 101,
  kTabBarTagCamera = 102,
  kTabBarTagMeetingMember = 103,
  kTabBarTagInvite = 104,
  kTabBarTagShare = 105,
  kTabBarTagEndMeeting = 106,
  kTabBarTagMicrophoneArrow = 107,
  kTabBarTagSpeakerArrow = 108,
  kTabBarTagCameraArrow = 109,
  kTabBarTagApplySpeaker = 111,
  kTabBarTagRecord = 112,
  kTabBarTagDataMeeting = 113,
};

// The meeting view's side. A delegate that does not override a method does
// not take that call (the bar's "responds to" check).
class MeetingTabBarDelegate {
 public:
  virtual ~MeetingTabBarDelegate() = default;
  // One reported click: the tag, and the origin x of the group's view in the
  // bar's coordinates (0 where the tag has none).
  virtual void meetingTabBarViewController(MeetingTabbarViewController* tabbar, double originX, int64_t buttonTag) {
    (void)tabbar;
    (void)originX;
    (void)buttonTag;
  }
  virtual void microphoneDeviceCountChange(bool existInputDevice) { (void)existInputDevice; }
  virtual void cameraDeviceCountChange(bool existCamera) { (void)existCamera; }
  virtual void showMicrophoneMuteTipView(bool show, double microphoneViewOriginX) {
    (void)show;
    (void)microphoneViewOriginX;
  }
  // Never called by the bar (the meeting view sends it to itself).
  virtual void applySpeakerResultMessage(bool accepted) { (void)accepted; }
};

// What the bar asks of the meeting view.
class MeetingTabBarHost {
 public:
  virtual ~MeetingTabBarHost() = default;
  // NO while a confirmation alert of the meeting view is open.
  virtual bool needExecuteButtonAction() = 0;
  // NO while the apply-for-the-floor group shows an enabled button or a
  // request is pending.
  virtual bool isCanShowTemporaryMicrophoneWindow() = 0;
  // Asks the running meeting's model to mute the local microphone
  // (changeLocalMute YES; nothing without a meeting model).
  virtual void muteLocalMicrophone() = 0;
};

// One toolbar button: flat, an image by name, and for the on/off buttons a
// state (0 or 1, the checked flag) that a click flips before the action runs.
class MeetingTabbarButton : public QPushButton {
  Q_OBJECT
 public:
  explicit MeetingTabbarButton(QWidget* parent = nullptr);
  // The image shown, by its resource name (also the "imageName" property).
  void setImageName(const QString& name);
  const QString& imageName() const { return imageName_; }
  int state() const { return isChecked() ? 1 : 0; }
  void setState(int state) { setChecked(state != 0); }
  // Sets the opposite of the current state: takes a click back.
  void takeBack() { setChecked(!isChecked()); }

 private:
  QString imageName_;
};

// The pointer tracking of one container: made by initMouseHoverEvent, a
// child of the container (so it lives as long as the container), named by
// its hover key; tells the bar when the pointer enters or leaves the
// container's visible part.
class MeetingTabbarTrackingArea : public QObject {
  Q_OBJECT
 public:
  // Mouse entered and exited, always active, in the visible rectangle.
  static constexpr int kOptions = 0x281;
  MeetingTabbarTrackingArea(QWidget* container, MeetingTabbarViewController* owner, const QString& hoverKey);
  const QString& hoverKey() const { return hoverKey_; }
  QWidget* container() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<MeetingTabbarViewController> owner_;
  QString hoverKey_;
};

class MeetingTabbarViewController : public OrbMacViewController {
  Q_OBJECT
 public:
  explicit MeetingTabbarViewController(QWidget* parent = nullptr);
  ~MeetingTabbarViewController() override;

  static constexpr int kTabbarHeight = 77;

  // ---- ports (null: the default)
  void setHost(std::shared_ptr<MeetingTabBarHost> host);

  // ---- set-up (the view is built by the first shareInstance)
  void initMeetingTabBarWithDelegate(MeetingTabBarDelegate* delegate);

  // ---- state methods
  // microphone 0 unmuted / 1 muted; speaker 0 on / 1 quiet; camera 0 on /
  // 1 off; other values leave that button alone.
  void changeTabbarStateWithMicrophoneState(int microphoneState, int speakerState, int cameraState);
  void showMeetingTabBarWithMute(bool muted);
  void setLoaclStreamCanBeHeard(bool heard);
  void deallocMicrophoneImageView();
  void showMeetingTabBarWithQuiet(bool quiet);
  void setCurrentMeetingSpeakerState(bool quiet);
  void setCurrentMeetingIsAudience(bool audience, bool cameraOff);
  void setCurrentMeetingIs64BitRateMeeting(bool is64Bitrate);
  void showVideoMeetingTabBarWithManager(bool isManager, int meetingMemberCount);
  void showVideoTabbarByRecordAndDataMeetingRight();
  void changeTabbarStateWithIsSharing(bool sharing);
  void refreshRecordButtonStateWithIsRecording(bool recording);
  void showVideoMeetingTabBarWithIsInDataMeeting(bool inDataMeeting);
  void showApplySpeakerView(bool show, bool isSpeaker);
  void showApplyButtonStateIsNormal(bool normal);
  void setApplyButtonStateIsApplying();
  void setEndButtonLabelByIsManager(bool isManager);
  // The named image of the application's resources (drawn by the bar's
  // image set; a null pixmap for an unknown name).
  static QPixmap getImageByImageName(const QString& name);
  // Every name of the bar's drawn set: each base with "-normal", "-hover"
  // and "-disable" (the recording button's resting images bare instead of
  // "-normal").
  static QStringList drawnImageNames();
  // A frame of the animated microphone, the bar's and the sharing bar's:
  // `base` with a level rising with the frame (0 to kMicrophoneGifFrames - 1).
  static constexpr int kMicrophoneGifFrames = 4;
  static QPixmap microphoneGifFrame(const QPixmap& base, int frame);

  // ---- button actions (the clicking button is not used)
  void microphoneButtonClicked();
  void microphoneArrowButtonClicked();
  void speakerButtonClicked();
  void speakerArrowButtonClicked();
  void cameraButtonClicked();
  void cameraArrowButtonClicked();
  void meetingMemberButtonClicked();
  void inviteButtonClicked();
  void shareButtonClicked();
  void endMeetingButtonClicked();
  void applySpeakerButtonClicked();
  void recordButtonClicked();
  void dataMeetingButtonClicked();

  // ---- pointer tracking
  void initMouseHoverEvent();
  // The pointer entered or left the container of that hover key (a key of
  // none of the 21 containers changes nothing).
  void mouseEntered(const QString& hoverKey);
  void mouseExited(const QString& hoverKey);
  // The hover keys, in the order their areas are made.
  static const std::vector<QString>& hoverKeys();

  // ---- devices
  void checkHardwareDeviceCount();
  int checkExistInputDevice();
  bool checkIsExistCamera();
  void inputCountChange();
  void outputCountChange();
  void cameraDeviceCountChange();
  void getCurrentMicrophoneNameWithIndex(int index);
  void getCurrentSpeakerNameWithIndex(int index);
  void getCurrentCameraNameWithIndex(int index);
  std::string getCurrentSelectedCameraName() const { return selectedCameraNameString; }
  void setCurrentSelectedCameraName(const std::string& name) { selectedCameraNameString = name; }
  std::string getCurrentSelectedSpeakerName() const { return selectedSpeakerNameString; }
  // The bridge's default-device listener, on the main thread: does nothing
  // with the meter's power; a change of the system's default input device
  // during a meeting refreshes the microphone button.
  void rtcHelperReceiveAudioPower(double power, int type) {
    (void)power;
    (void)type;
  }
  void rtcHelperAudioDeviceChangedWithType(int type);

  // ---- flags and references
  MeetingTabBarDelegate* delegate = nullptr;  // not owned
  bool isManager = false;
  bool isAudience = false;
  bool is64BitrateMeeting = false;
  bool isCameraButtonClicked = false;
  bool isMouseOnMicrophone = false;
  bool isMouseOnSpeaker = false;
  bool isMouseOnCamera = false;
  bool existInputDevice = true;
  bool existCameraDevice = true;
  int microphoneDeviceCount = 0;
  int outputDeviceCount = 0;
  int64_t cameraDeviceCount = 0;
  std::string selectedMicNameString;
  std::string selectedSpeakerNameString;
  std::string selectedCameraNameString;
  // The one device menu, taken when the view loads.
  QPointer<MenuExtendViewController> menuExtendViewController;

  // The layout constants the bar changes (points).
  double meetingMemberViewCenterXConstraint() const { return meetingMemberViewCenterX_; }
  double shareButtonViewLeadingConstraint() const { return shareButtonViewLeading_; }
  double endMeetingButtonViewLeadingConstraint() const { return endMeetingButtonViewLeading_; }
  // Whether the animated microphone runs (shown and moving).
  bool isMicrophoneAnimating() const;

  // ---- outlets: the normal bar
  QWidget* tabbarView = nullptr;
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
  MeetingTabbarButton* recordStatusButton = nullptr;
  QLabel* recordStatusLabel = nullptr;
  QWidget* dataMeetingButtonView = nullptr;
  MeetingTabbarButton* dataMeetingStatusButton = nullptr;
  QLabel* dataMeetingStatusLabel = nullptr;
  QWidget* applySpeakerButtonView = nullptr;
  MeetingTabbarButton* applySpeakerButton = nullptr;
  QLabel* applySpeakerLabel = nullptr;
  QWidget* endMeetingButtonView = nullptr;
  MeetingTabbarButton* endMeetingButton = nullptr;
  QLabel* endMeetingButtonLabel = nullptr;
  QWidget* meetingTabbarSeparateView = nullptr;

  // ---- outlets: the audience bar
  QWidget* rtcLargeMeetingTabbarView = nullptr;
  QWidget* rtcLargeMeetingSpeakerButtonView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingSpeakerButton = nullptr;
  QWidget* rtcLargeMeetingSpeakerExtendView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingSpeakerArrowButton = nullptr;
  QWidget* rtcLargeMeetingCameraButtonView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingCameraButton = nullptr;
  QWidget* rtcLargeMeetingCameraExtendView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingCameraArrow = nullptr;
  QWidget* rtcLargeMeetingMemberButtonView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingMemberButton = nullptr;
  QLabel* rtcLargeMeetingMemberLabel = nullptr;
  QWidget* rtcLargeMeetingInviteButtonView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingInviteButton = nullptr;
  QWidget* rtcLargeMeetingApplySpeakerView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingApplySpeakerButton = nullptr;
  QLabel* rtcLargeMeetingApplySpeakerLabel = nullptr;
  QWidget* rtcLargeMeetingEndButtonView = nullptr;
  MeetingTabbarButton* rtcLargeMeetingEndButton = nullptr;
  QWidget* largeMeetingSeparateView = nullptr;

 protected:
  void loadView() override;
  // After the base's hooks: the pointer tracking.
  void viewDidLoad() override;
  void freshUIByLanguage() override {}
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutBars();
  // Sets a group's label and its button's accessible name.
  void setLabelText(QLabel* label, const QString& text);
  void fitGroupToLabel(QLabel* label);
  void report(double originX, int64_t tag);
  MeetingTabBarHost& host();
  bool hostNeedExecuteButtonAction();
  // The device menu's delayed refresh of one kind (0, 1, 2).
  void refreshDeviceMenu(int kind);
  MenuExtendViewController* deviceMenu();
  // rtcDevices(), or the former port's reads over it.
  mtrtcmphost::RtcDeviceApi& devices();
  void registerDeviceListener();
  void unregisterDeviceListener();
  // The view's origin x in the bar's coordinates (0 without a view).
  double originXOf(const QWidget* view) const;
  MeetingTabbarButton* visibleSpeakerButton() const;
  MeetingTabbarButton* visibleCameraButton() const;
  void setMicrophoneAnimating(bool animating);

  QHash<QLabel*, QPointer<MeetingTabbarButton>> labelButtons_;
  std::shared_ptr<MeetingTabBarHost> host_;
  // The listener the bridge calls on its own thread (it hops to the main
  // queue), and the device set it was given to.
  std::unique_ptr<mtrtcmphost::RtcAudioDeviceTestDelegate> deviceListener_;
  mtrtcmphost::RtcDeviceApi* deviceListenerApi_ = nullptr;
  std::shared_ptr<orb::MainTimer> cameraClickReset_;
  std::shared_ptr<orb::MainTimer> gifTimer_;
  int gifFrame_ = 0;
  bool gifLoaded_ = false;
  double meetingMemberViewCenterX_ = 0;
  double shareButtonViewLeading_ = 0;
  double endMeetingButtonViewLeading_ = 0;
};

}  // namespace orbui
