#pragma once
// PersonalMeetingRoomSettingViewController: the settings of the signed-in
// user's personal meeting room (edition 2): name, protocol, dual-stream
// mode, mute on entry, video watermark, a numeric password and joining
// before the owner; the room's number can be copied. The page edits a copy
// of the room (PersonalMeetingRoomSettingModel's roomData) and sends it on
// "确定"; close and cancel drop the edits.
//
// A host (the main window, the create-meeting page) sizes the page's view to
// its own bounds, adds it and calls initPersonalMeetingRoomSettingView.
//
// The password is never put on the clipboard: both password fields refuse
// copy, cut and dragging their text out; the copy button copies the room's
// meeting number only.
//
// Threads: everything on the main thread; the model's result block holds the
// page weakly and moves to the main queue.

#include <QPointer>
#include <QString>
#include <memory>

#include "base/orbviewcontroller.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orb {
class PersonalMeetingRoomSettingModel;
struct PersonalMeetingRoomData;
}  // namespace orb

namespace orbui {

class NDCustomTextField;

class PersonalMeetingRoomSettingViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  // The caps of the name (meeting-name characters) and the password (digits).
  static constexpr int kNameMaxLength = 32;
  static constexpr int kPasswordMaxLength = 16;

  explicit PersonalMeetingRoomSettingViewController(QWidget* parent = nullptr);
  ~PersonalMeetingRoomSettingViewController() override;

  // ---- hooks of the base
  void setModelCallback() override;
  void freshUIByLanguage() override;
  void clearViewController() override;

  // Loads the user's room into the model's copy and fills the controls.
  void initPersonalMeetingRoomSettingView();
  // The room arrived from the platform: copy it again and fill the controls.
  void updatePersonalMeetingRoomSettingView();
  void updatePersonalMeetingRoomViewWithData(const orb::PersonalMeetingRoomData& data);

  // ---- actions
  void closeViewButtonClicked();
  void cancelButtonClicked();
  void confirmButtonClicked();
  void meetingNumberCopyButtonClicked();
  void rtcMeetingButtonClicked();
  void traditionalMeetingButton();
  void anyVenueButtonClicked();
  void speechVenueButtonClicked();
  void muteSwitchButtonClicked();
  void videoWaterMarkSwitchButtonClicked();
  void passwordSwitchButtonClicked();
  void passwordSecureTextButtonClicked();
  void allowJoinBeforeOwnerButtonClicked();
  // Every user change of a text field (the name and the two password fields).
  void textFieldTextDidChange(QObject* sender);
  // The change's answer (on the main queue).
  void modifyPersonalMeetingRoomResult(bool success);
  // The close button's image follows the pointer (page coordinates).
  void mouseMoved(const QPoint& at);

  // The page's view taken off its host; nothing is sent.
  void removeFromSuperview();
  bool isViewInSuperview() const { return parentWidget() != nullptr; }

  std::shared_ptr<orb::PersonalMeetingRoomSettingModel> personalMeetingRoomSettingModel() const {
    return personalMeetingRoomSettingModel_;
  }
  // The page's copy of the room as edited (a copy).
  orb::PersonalMeetingRoomData roomData() const;

  // ---- outlets
  QFrame* personalMeetingRoomView = nullptr;
  QFrame* titleView = nullptr;
  QLabel* titleLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  NDCustomTextField* meetingNameTextField = nullptr;
  QLabel* meetingNumberLabel = nullptr;
  QPushButton* meetingNumberCopyButton = nullptr;
  QPushButton* rtcMeetingButton = nullptr;
  // The outlet "traditionalMeetingButton" (its action has that name).
  QPushButton* traditionalButton = nullptr;
  QPushButton* anyVenueButton = nullptr;
  QPushButton* speechVenueButton = nullptr;
  QPushButton* muteSwitchButton = nullptr;
  QPushButton* videoWaterMarkSwitchButton = nullptr;
  QPushButton* passwordSwitchButton = nullptr;
  QFrame* passwordInputView = nullptr;
  QLabel* passwordBackgroundImageView = nullptr;
  QLineEdit* passwordTextField = nullptr;
  QLineEdit* passwordSecureTextField = nullptr;
  QPushButton* passwordSecureTextButton = nullptr;
  QPushButton* allowJoinBeforeOwnerButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* confirmButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // Return, Enter and Escape as the page's default and cancel buttons.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Fills the password controls from the data (step 5 of the fill).
  void fillPassword(const orb::PersonalMeetingRoomData& data);
  // Hands the page's edit to the model.
  void storeEdit();
  void showMessage(const QString& text);
  void setCloseImage(bool hover);
  void layoutPanel();

  std::shared_ptr<orb::PersonalMeetingRoomSettingModel> personalMeetingRoomSettingModel_;
  std::unique_ptr<orb::PersonalMeetingRoomData> roomData_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orbui
