#include "master/masterstandins.h"

#include <QWidget>

#include <string>

#include "chat/chatroomsviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"

namespace orbui {

MasterStandInPage::MasterStandInPage(const char* className, QWidget* parent)
    : OrbMacViewController(parent), className_(className) {
  setObjectName(QString::fromUtf8(className));
}

void MasterStandInPage::setModelCallback() { OrbMacViewController::setModelCallback(); }

void MasterStandInPage::clearViewController() { logCall("clearViewController"); }

void MasterStandInPage::logCall(const char* what) const {
  orb::ConsoleLog(std::string(className_) + " " + what);
}

// ---- meetings

MeetingInformationViewController::MeetingInformationViewController(QWidget* parent)
    : MasterStandInPage("MeetingInformationViewController", parent) {
  meetingInfoView = new QWidget(this);
  meetingInfoView->setObjectName(QStringLiteral("meetingInfoView"));
  meetingInfoView->hide();
}
void MeetingInformationViewController::hideExtenView() {}
void MeetingInformationViewController::updateBackToMeetingButton() { logCall("updateBackToMeetingButton"); }

PersonalInfoViewController::PersonalInfoViewController(QWidget* parent)
    : MasterStandInPage("PersonalInfoViewController", parent) {}

MeetingAgendaViewController::MeetingAgendaViewController(QWidget* parent)
    : MasterStandInPage("MeetingAgendaViewController", parent) {}
void MeetingAgendaViewController::queryMeetingAgendaList() { logCall("queryMeetingAgendaList"); }

AgendaDetailViewController::AgendaDetailViewController(QWidget* parent)
    : MasterStandInPage("AgendaDetailViewController", parent) {}

CreateMeetingViewController::CreateMeetingViewController(QWidget* parent)
    : MasterStandInPage("CreateMeetingViewController", parent) {}
void CreateMeetingViewController::initCreateMeetingView() { logCall("initCreateMeetingView"); }
void CreateMeetingViewController::hideExtendView() {}

CreateAgendaViewController::CreateAgendaViewController(QWidget* parent)
    : MasterStandInPage("CreateAgendaViewController", parent) {}
void CreateAgendaViewController::initWithType(int type) { logCall(type == 1 ? "initWithType 1" : "initWithType 2"); }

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
void LoginSettingViewController::initLoginSettingViewWithLoginSuccess(bool, bool) {
  logCall("initLoginSettingViewWithLoginSuccess");
}

}  // namespace orbui
