#pragma once
// The pages the main window hosts whose own screens come later (the meeting
// password prompt is the meeting window's stand-in): each is the
// class the main window talks to, with the operations it calls, and logs
// what it was asked. They are plain empty pages until then.

#include <memory>
#include <string>

#include <QString>

#include "base/orbviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"

class QPushButton;
class QWidget;

namespace orb {
class CreateAgendaModel;
class CreateAgendaPort;
class CreateMeetingModel;
class CreateMeetingPort;
class OrganizationModel;
struct ChatroomData;
struct OrganizationData;
}  // namespace orb

namespace orbui {

class MasterViewController;
class PersonalInfoViewControllerDelegate;

// A hosted page still to come: logs its hooks, shows nothing.
class MasterStandInPage : public OrbMacViewController {
  Q_OBJECT

 public:
  explicit MasterStandInPage(const char* className, QWidget* parent = nullptr);
  void setModelCallback() override;
  void freshUIByLanguage() override {}
  void clearViewController() override;

 protected:
  // Logs "<class> <what>" (the page itself comes later).
  void logCall(const char* what) const;

 private:
  const char* className_;
};

// The meeting information view beside the meetings tab.
class MeetingInformationViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit MeetingInformationViewController(QWidget* parent = nullptr);
  QWidget* meetingInfoView = nullptr;
  void hideExtenView();
  void updateBackToMeetingButton();
};

class PersonalInfoViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit PersonalInfoViewController(QWidget* parent = nullptr);
  void setDelegate(PersonalInfoViewControllerDelegate* delegate) { delegate_ = delegate; }
  PersonalInfoViewControllerDelegate* delegate() const { return delegate_; }

 private:
  PersonalInfoViewControllerDelegate* delegate_ = nullptr;
};

class MeetingAgendaViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit MeetingAgendaViewController(QWidget* parent = nullptr);
  void queryMeetingAgendaList();
};

class AgendaDetailViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit AgendaDetailViewController(QWidget* parent = nullptr);
  // The details model holds participants.
  bool hasParticipants() const { return false; }
};

// The start-meeting form: the contact picker's delegate in mode 1.
class CreateMeetingViewController : public MasterStandInPage, public SelectContactViewControllerDelegate {
  Q_OBJECT

 public:
  explicit CreateMeetingViewController(QWidget* parent = nullptr);
  ~CreateMeetingViewController() override;
  void initCreateMeetingView();
  void hideExtendView();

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

  // The add-participant button: opens the picker in mode 1.
  QPushButton* addMeetingMemberButton = nullptr;
  bool isAddingMember = false;
  void addMeetingMemberButtonClicked();
  bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) override;

 private:
  std::shared_ptr<orb::CreateMeetingModel> ownCreateMeetingModel_;
  std::shared_ptr<orb::CreateMeetingPort> createMeetingModel_;
  QString meetingName_;
};

// The scheduling form: the contact picker's delegate in mode 7.
class CreateAgendaViewController : public MasterStandInPage, public SelectContactViewControllerDelegate {
  Q_OBJECT

 public:
  explicit CreateAgendaViewController(QWidget* parent = nullptr);
  ~CreateAgendaViewController() override;
  // type 1 a new booking (a new model for the opening, the user as its
  // first participant, 4 hours 0 minutes), 2 editing.
  void initWithType(int type);

  // The meeting being scheduled, as the picker reaches it: the form's own
  // model unless another port was set (null sets the own model back).
  std::shared_ptr<orb::CreateAgendaPort> createAgendaModel() const { return createAgendaModel_; }
  void setCreateAgendaModel(std::shared_ptr<orb::CreateAgendaPort> model);
  // The model of the current opening (one is made with the form).
  std::shared_ptr<orb::CreateAgendaModel> ownCreateAgendaModel() const { return ownCreateAgendaModel_; }

  // The participants button: opens the picker in mode 7.
  QPushButton* addMeetingMemberButton = nullptr;
  void addMeetingMemberButtonClicked();
  bool closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) override;

 private:
  std::shared_ptr<orb::CreateAgendaModel> ownCreateAgendaModel_;
  std::shared_ptr<orb::CreateAgendaPort> createAgendaModel_;
};

class ModifyPasswordViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit ModifyPasswordViewController(QWidget* parent = nullptr);
  void showModifyPasswordAlertView();
  void showModifyPasswordInputView();
};

class PersonalMeetingRoomSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit PersonalMeetingRoomSettingViewController(QWidget* parent = nullptr);
  void initPersonalMeetingRoomSettingView();
};

class LoginSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit LoginSettingViewController(QWidget* parent = nullptr);
  void initLoginSettingViewWithLoginSuccess(bool loginSuccess, bool isShowVideo);
};

}  // namespace orbui
