#pragma once
// The pages the main window hosts whose own screens come later: each is the
// class the main window talks to, with the operations it calls, and logs
// what it was asked. They are plain empty pages until then. (The meeting
// list's and scheduling screens have their own headers, included here for
// the pages that reach them through this one.)

#include <memory>
#include <string>

#include <QString>

#include "master/masterstandinpage.h"
#include "meetinglist/agendadetailviewcontroller.h"
#include "meetinglist/createagendaviewcontroller.h"
#include "meetinglist/createmeetingviewcontroller.h"
#include "meetinglist/meetingagendaviewcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"

class QWidget;

namespace orbui {

class MasterViewController;
class PersonalInfoViewControllerDelegate;

class PersonalInfoViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit PersonalInfoViewController(QWidget* parent = nullptr);
  void setDelegate(PersonalInfoViewControllerDelegate* delegate) { delegate_ = delegate; }
  PersonalInfoViewControllerDelegate* delegate() const { return delegate_; }

 private:
  PersonalInfoViewControllerDelegate* delegate_ = nullptr;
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
