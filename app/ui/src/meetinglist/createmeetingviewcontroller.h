#pragma once
// CreateMeetingViewController: the start-meeting form laid over the main
// window (a dimmed layer over the whole page with the white panel
// createMeetingView in it); the contact picker's delegate in mode 1.
//
// The user names the meeting (32 UTF-16 units, meeting-name characters),
// may set a numeric password (16 digits), picks participants in the
// contact picker and switches camera and microphone (each switch writes
// "LocalCameraState" / "MicrophoneState" at once). In edition 2 with the
// personal meeting room on, the room's row stands in place of the password
// row and the meeting starts in the room.
//
// Create runs the busy checks, asks the platform whether the name is free
// (the model's name check; its block hops to the main queue holding the
// form weakly) and then starts: the calling window, the media bridge's
// configuration, the creating flag, and 2 s later (unless the calling
// window's cancel cleared the flag) the create request and the meeting
// window's join. The form closes and the main window is ordered out at once.
//
// Main thread only (the name check's block excepted, see above).

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/orbviewcontroller.h"
#include "base/uitimer.h"
#include "contacts/selectcontactviewcontroller.h"

namespace orb {
class CreateMeetingModel;
class CreateMeetingPort;
}  // namespace orb
namespace mtrtcmphost {
struct RtcConfigData;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orbui {

class CreateMeetingViewController : public OrbMacViewController, public SelectContactViewControllerDelegate {
  Q_OBJECT

 public:
  // The white panel's size.
  static constexpr int kPanelWidth = 480;
  static constexpr int kPanelHeight = 400;
  // The delay between the calling window and the create request.
  static constexpr int kStartDelayMs = 2000;
  // The still image the media bridge sends while the camera is off.
  static constexpr uint32_t kStaticImageWidth = 1280;
  static constexpr uint32_t kStaticImageHeight = 704;

  explicit CreateMeetingViewController(QWidget* parent = nullptr);
  ~CreateMeetingViewController() override;

  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // ---- asked by the main window and the other screens
  // Lays the form over the host's whole view (following its size). The
  // caller then calls initCreateMeetingView.
  void addToView(QWidget* host);
  // Takes the form off its host (harmless when it has none); a name check
  // still out then starts no meeting.
  void removeFromSuperview();
  bool isViewInSuperview() const;
  // Resets the form (every time it is shown).
  void initCreateMeetingView();
  // Hides the device panel (the main window calls it on every mouse-down).
  void hideExtendView();
  // The personal meeting room row from the current record (edition 2 with
  // the room on; otherwise nothing).
  void updatePersonalMeetingRoomView();

  // The meeting being created, as the picker reaches it: the form's own
  // model unless another port was set (null sets the own model back).
  std::shared_ptr<orb::CreateMeetingPort> createMeetingModel() const { return createMeetingModel_; }
  void setCreateMeetingModel(std::shared_ptr<orb::CreateMeetingPort> model);
  // The model the form made with itself (kept for the form's life).
  std::shared_ptr<orb::CreateMeetingModel> ownCreateMeetingModel() const { return ownCreateMeetingModel_; }
  // The name the group-meeting picker hands over for the meeting to create
  // (the form's model takes it too).
  void setMeetingName(const QString& name);
  QString meetingName() const { return meetingName_; }

  // ---- actions (a switch's state: 1 on, 0 off; other states are ignored)
  void createMeetingButtonClicked();
  void closeCreateViewButtonClicked();
  void addMeetingMemberButtonClicked();
  void microphoneSwitchButtonClicked(int state);
  void cameraSwitchButtonClicked(int state);
  void passwordSwitchButtonClicked(int state);
  void passwordSecureTextButtonClicked(int state);
  void personalMeetingButtonClicked();
  void meetingNumberCopyButtonClicked();
  // The start that follows a free name.
  void createMeetingAction();
  // The name check's answer (on the main queue): true, the name is taken.
  void confNameVerifyResult(bool nameRejected);
  // A field changed as the user typed or pasted.
  void textFieldTextDidChange(QObject* field);
  // The pointer at `at` in createMeetingView's coordinates.
  void mouseMoved(const QPoint& at);

  // SelectContactViewControllerDelegate: the picker closed.
  bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) override;

  // ---- state
  bool isAddingMember = false;
  bool personalMeetingRoomOpen = false;
  // The layout's offsets of the personal room row.
  int meetingNumberViewTopConstraint = 0;
  int meetingNumberViewHeightConstraint = 0;
  int microphoneSwitchButtonTopConstraint = 53;

  // ---- outlets (objectName = the outlet's name)
  QWidget* createMeetingView = nullptr;
  QWidget* titleView = nullptr;
  QLabel* titleLabel = nullptr;
  QWidget* meetingNameView = nullptr;
  QLabel* meetingNameBackgroundImageView = nullptr;
  QLineEdit* meetingNameTextField = nullptr;
  // The platform's reason for refusing the name (hidden otherwise).
  QLabel* meetingNameReasonLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  QPushButton* createMeetingButton = nullptr;
  QPushButton* addMeetingMemberButton = nullptr;
  QPushButton* extendButton = nullptr;
  QWidget* extendView = nullptr;
  QWidget* microphoneView = nullptr;
  QWidget* cameraView = nullptr;
  QPushButton* microphoneButton = nullptr;
  QPushButton* cameraButton = nullptr;
  QPushButton* microphoneSwitchButton = nullptr;  // checked = on
  QPushButton* cameraSwitchButton = nullptr;      // checked = on
  QPushButton* passwordSwitchButton = nullptr;    // checked = on
  QWidget* meetingPasswordView = nullptr;
  QWidget* passwordInputView = nullptr;
  QLabel* passwordBackgroundImageView = nullptr;
  QLineEdit* passwordTextField = nullptr;
  QLineEdit* passwordSecureTextField = nullptr;
  QPushButton* passwordSecureTextButton = nullptr;  // checked = shown
  QWidget* meetingNumberView = nullptr;
  QLabel* meetingNumberLabel = nullptr;
  QPushButton* meetingNumberCopyButton = nullptr;
  QWidget* personalMeetingButtonView = nullptr;
  QPushButton* personalMeetingButton = nullptr;
  QWidget* personalMeetingButtonUnderline = nullptr;
  QLabel* personalPasswordLabel = nullptr;

  // What a start hands on (default: the shared RtcHelper, the privacy
  // checks and the shared meeting window; tests record them). Null members
  // keep the default.
  struct StartPorts {
    std::function<void(const mtrtcmphost::RtcConfigData&)> rtcConfig;
    std::function<bool()> cameraPermitted;
    std::function<bool()> microphonePermitted;
    std::function<void(int64_t camera, int64_t microphone)> joinMeeting;
  };
  static void setStartPortsForTest(StartPorts ports);

 protected:
  void loadView() override;
  void showEvent(QShowEvent* event) override;  // viewWillAppear
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPanel();
  // The name field back to "<name>的会议", create enabled by the name.
  void resetMeetingName();
  void setMemberButtonCount(int64_t pickedContacts);
  // The personal room row of the edition, setting and record.
  void applyPersonalMeetingRoomRow();
  void emptyPasswordFields();
  bool isPersonalRoomStart() const;

  std::shared_ptr<orb::CreateMeetingModel> ownCreateMeetingModel_;
  std::shared_ptr<orb::CreateMeetingPort> createMeetingModel_;
  QString meetingName_;
  QPointer<QWidget> host_;
  bool filtering_ = false;
  // A name check asked from the form and not answered yet.
  bool isCheckingName_ = false;
  // The form went away while its name check was out: that answer starts
  // nothing.
  bool dropNameAnswer_ = false;
  // The create request 2 s after a start (a new start replaces a cancelled
  // one's).
  UiTimer startTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The name and password fields' filter for NDCustomTextField::verifyTextWithMaxLength (the scheduling form's
// fields too): a text the NDVerifyUtil check passes stays, otherwise only the UTF-16 units that pass alone.
std::function<QString(const QString&)> createMeetingFieldFilter(bool (*check)(std::optional<std::string_view>));

}  // namespace orbui
