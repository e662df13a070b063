#pragma once
// CreateAgendaViewController: the scheduling form laid over the main
// window, for a new booking (type 1) or an edit (type 2) of a booked one:
// subject, start (the calendar drop-down), duration (the duration drop-down),
// participants (the contact picker in mode 7), rooms (edit), a numeric
// password, mute on entry and a brief of up to 500 characters. The view is a
// dimmed layer with the form panel in it; the main window tells whether the
// form is up by whether the view has a parent.
//
// A new booking is sent by the form's model and answered to the form (the
// confirm button stays disabled until the answer came, so a booking is sent
// once); an edit is sent through the details page's model, which answers the
// details page.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

#include "base/orbviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"

namespace orb {
class AgendaDetailModel;
class CreateAgendaModel;
class MeetingAgendaModel;
class CreateAgendaPort;
}  // namespace orb

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace orbui {

class NDCustomTextField;
class NDCustomTintColorTextField;
class NDCustomTintColorSecureTextField;

class CreateAgendaViewController : public OrbMacViewController, public SelectContactViewControllerDelegate {
  Q_OBJECT

 public:
  // The panel's size.
  static constexpr int kPanelWidth = 420;
  static constexpr int kPanelHeight = 490;

  explicit CreateAgendaViewController(QWidget* parent = nullptr);
  ~CreateAgendaViewController() override;

  // ---- opening
  // A new booking (type 1) from the home page, with the scheduled list's
  // model (its deadline): nothing happens unless the account may book.
  void initWithType(int type, const std::shared_ptr<orb::MeetingAgendaModel>& meetingAgendaModel);
  // An edit (type 2) of the booked meeting the details page shows.
  void initWithType(int type, const std::shared_ptr<orb::AgendaDetailModel>& agendaDetailModel);
  // The opening itself for type 1 (a new model, the user as its first
  // participant, 4 hours 0 minutes, the defaults), without the account
  // check; the deadline is the scheduled list page's. Other types: nothing.
  void initWithType(int type);

  // The meeting being scheduled, as the picker reaches it: the form's own
  // model unless another port was set (null sets the own model back).
  std::shared_ptr<orb::CreateAgendaPort> createAgendaModel() const { return createAgendaModel_; }
  void setCreateAgendaModel(std::shared_ptr<orb::CreateAgendaPort> model);
  // The model of the current opening (a fresh, unopened one after a close).
  std::shared_ptr<orb::CreateAgendaModel> ownCreateAgendaModel() const { return ownCreateAgendaModel_; }
  std::shared_ptr<orb::MeetingAgendaModel> meetingAgendaModel() const { return meetingAgendaModel_.lock(); }

  // ---- steps
  void setModelCallback() override;
  void freshUIByLanguage() override;
  // Drops the opening's model (a fresh one takes its place) and closes the
  // drop-downs.
  void clearViewController() override;
  void setCreateAgendaDataDefaultData();
  void getNormalStartTimeWithCreateAgendaTime();
  void setUpdateMeetingAgendaData();
  void displayTitleString();
  QString getMeetingAddressStringWitheetingRoomNameArray() const;
  void closeChooseTimeView();
  // The layout by the model's type (shown, or opened while shown).
  void viewWillAppear();
  // The form's view off its parent, as the close buttons and a booking's
  // success do it.
  void removeFromSuperview();

  // ---- actions
  void closeViewButtonClicked();
  void cancelButtonClicked();
  void confirmButtonClicked();
  void addMeetingMemberButtonClicked();
  void chooseMeetingDateButtonClicked();
  void chooseMeetingHourButtonClicked();
  void chooseMeetingHourArrowButtonClicked();
  void passwordSwitchButtonClicked();
  void passwordSecureTextButtonClicked();
  void muteButtonClicked();
  bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) override;
  // A text changed in one of the form's fields (any other object is
  // ignored).
  void textFieldTextDidChange(QObject* field);
  // The pointer at a point of createAgendaView: the close button's picture.
  void mouseMoved(const QPoint& at);

  // ---- the brief's measure (the 14-point font, 226 wide, raised to a
  // whole number)
  int briefTextHeight(const QString& text) const;
  // The heights now in force.
  int meetingBriefViewHeightConstraint = 28;
  int agendaScrollViewContentHeightConstraint = 370;
  int briefScrollViewContentHeightConstraint = 20;
  int meetingRoomAddressViewTopConstraint = 0;
  int meetingRoomAddressViewHeightConstraint = 0;

  // The application event filter while a drop-down is open (null
  // otherwise).
  QObject* mouseDownMonitor() const { return mouseDownMonitor_.data(); }
  // A booking is sent and its answer not in yet.
  bool isAwaitingAnswer() const { return awaitingAnswer_; }

  // ---- outlets
  QWidget* createAgendaView = nullptr;
  QWidget* titleView = nullptr;
  QLabel* agendaTitleLabel = nullptr;
  QPushButton* closeViewButton = nullptr;
  QScrollArea* agendaScrollView = nullptr;
  QWidget* agendaContentView = nullptr;
  NDCustomTextField* meetingNameTextField = nullptr;
  QWidget* meetingNameBottomLineView = nullptr;
  QWidget* chooseDateButtonView = nullptr;
  QPushButton* chooseDateButton = nullptr;
  QLabel* chooseMeetingDateLabel = nullptr;
  QWidget* chooseMeetingDateView = nullptr;
  QWidget* chooseMeetingHourButtonView = nullptr;
  QPushButton* chooseMeetingHourButton = nullptr;
  QLabel* chooseMeetingHourLabel = nullptr;
  QPushButton* chooseMeetingHourArrowImageView = nullptr;
  QWidget* addMeetingMemberButtonView = nullptr;
  QPushButton* addMeetingMemberButton = nullptr;
  QWidget* meetingRoomAddressView = nullptr;
  QLineEdit* meetingRoomAddressTextField = nullptr;
  QWidget* meetingBriefView = nullptr;
  QScrollArea* briefScrollView = nullptr;
  QPlainTextEdit* meetingBriefTextField = nullptr;
  QLabel* briefNumberCountLabel = nullptr;
  QPushButton* passwordSwitchButton = nullptr;
  QWidget* passwordInputView = nullptr;
  QLabel* passwordBackgroundImageView = nullptr;
  NDCustomTintColorTextField* passwordTextField = nullptr;
  NDCustomTintColorSecureTextField* passwordSecureTextField = nullptr;
  QPushButton* passwordSecureTextButton = nullptr;
  QPushButton* muteButton = nullptr;
  QPushButton* confirmButton = nullptr;
  QPushButton* cancelButton = nullptr;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class MouseDownMonitor;
  void openWithModel(int type);
  void layoutPanel();
  void layoutForm();
  void setConfirmEnabled(bool enabled);
  void enableConfirm() { setConfirmEnabled(true); }
  void applyBriefHeights(int height, bool afterTyping);
  void showMessage(const QString& text);
  void installMonitor();
  void removeMonitor();
  void bookingAnswered(bool success, uint32_t errorId);
  // The list model whose deadline the calendar gets and is checked against.
  std::shared_ptr<orb::MeetingAgendaModel> deadlineModel() const;
  QString nowText() const;
  bool isEditMode() const;

  std::shared_ptr<orb::CreateAgendaModel> ownCreateAgendaModel_;
  std::shared_ptr<orb::CreateAgendaPort> createAgendaModel_;
  std::weak_ptr<orb::MeetingAgendaModel> meetingAgendaModel_;
  std::weak_ptr<orb::AgendaDetailModel> agendaDetailModel_;
  QLabel* roomCaption_ = nullptr;
  QLabel* briefCaption_ = nullptr;
  QPointer<QObject> mouseDownMonitor_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool awaitingAnswer_ = false;
  bool pickerOpen_ = false;
  bool updatingFields_ = false;
};

}  // namespace orbui
