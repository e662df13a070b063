/*
 * Passes each page's class name to MasterStandInPage and answers its screen-specific calls with a
 * log line through logCall. The main page calls these methods after it has laid the page over
 * itself, or after it has brought up the settings window. The calls keep no state here, so they
 * can come in any order and any number of times.
 */
#include "master/masterstandins.h"

#include <QWidget>

#include <string>

#include "chat/chatroomsviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"

namespace orbui {

PersonalInfoViewController::PersonalInfoViewController(QWidget* parent)
    : MasterStandInPage("PersonalInfoViewController", parent) {}

// ---- account and settings

ModifyPasswordViewController::ModifyPasswordViewController(QWidget* parent)
    : MasterStandInPage("ModifyPasswordViewController", parent) {}
void ModifyPasswordViewController::showModifyPasswordAlertView() { logCall("showModifyPasswordAlertView"); }
void ModifyPasswordViewController::showModifyPasswordInputView() { logCall("showModifyPasswordInputView"); }

PersonalMeetingRoomSettingViewController::PersonalMeetingRoomSettingViewController(QWidget* parent)
    : MasterStandInPage("PersonalMeetingRoomSettingViewController", parent) {}
void PersonalMeetingRoomSettingViewController::initPersonalMeetingRoomSettingView() {
  logCall("initPersonalMeetingRoomSettingView");
}

LoginSettingViewController::LoginSettingViewController(QWidget* parent)
    : MasterStandInPage("LoginSettingViewController", parent) {}
// Both flags are unnamed because nothing here depends on them; the main page passes true and
// false.
void LoginSettingViewController::initLoginSettingViewWithLoginSuccess(bool, bool) {
  logCall("initLoginSettingViewWithLoginSuccess");
}

}  // namespace orbui
