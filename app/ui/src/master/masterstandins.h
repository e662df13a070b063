#pragma once
// The pages the main window hosts whose own screens come later (the meeting
// password prompt is the meeting window's stand-in): each is the
// class the main window talks to, with the operations it calls, and logs
// what it was asked. They are plain empty pages until then.

#include <memory>
#include <string>

#include "base/orbviewcontroller.h"

class QWidget;

namespace orb {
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

class CreateMeetingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit CreateMeetingViewController(QWidget* parent = nullptr);
  void initCreateMeetingView();
  void hideExtendView();
};

class CreateAgendaViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit CreateAgendaViewController(QWidget* parent = nullptr);
  // type 1 a new booking, 2 editing.
  void initWithType(int type);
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
