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

// ---- contacts

OrganizationViewController::OrganizationViewController(QWidget* parent)
    : MasterStandInPage("OrganizationViewController", parent), organizationModel_(orb::OrganizationModel::create()) {
  // The room list's model, which the directory's search consults; the login
  // model when the login page is up already (else the login hands it over).
  organizationModel_->initWithChatroomsModel(OrbViewController::shareInstance<ChatroomsViewController>()->chatroomsModel());
  if (LoginViewController* login = OrbViewController::registeredInstance<LoginViewController>()) {
    organizationModel_->initWithLoginModel(login->loginModel());
  }
}
OrganizationViewController::~OrganizationViewController() = default;
void OrganizationViewController::getOrganizationCacheByLoginAccount() {
  (void)organizationModel_->getOrganizationCacheByLoginAccount();
}
void OrganizationViewController::queryOrganizationInfo() { organizationModel_->queryOrganizationInfo(); }
void OrganizationViewController::refreshOrganizationData() {
  if (!orb::NetworkStatesUtil::isEnableNetwork()) {
    OrbViewController::shareInstance<MasterViewController>()->showMessageWithString(
        QStringLiteral("网络异常，请检查网络设置。"));
    return;
  }
  organizationModel_->downloadNewOrganizationData();
}
void OrganizationViewController::updateScrollViewFrame() {}
void OrganizationViewController::clearSearchResultWhenLogout() {
  organizationModel_->clearOrganizationSearchResult();
  ContactInfoViewController* details = OrbViewController::shareInstance<ContactInfoViewController>();
  details->clearContactInfoWhenLogout();
  details->hide();
}

ContactInfoViewController::ContactInfoViewController(QWidget* parent)
    : MasterStandInPage("ContactInfoViewController", parent) {}
void ContactInfoViewController::initContactInfoViewWithOrganizationData(std::shared_ptr<const orb::OrganizationData>) {
  logCall("initContactInfoViewWithOrganizationData");
}
void ContactInfoViewController::initContactInfoViewWithChatroomData(std::shared_ptr<const orb::ChatroomData>, bool) {
  logCall("initContactInfoViewWithChatroomData");
}
void ContactInfoViewController::updateViewWhenChatroomInfoChange(const std::string&) {}
void ContactInfoViewController::displayContactInfoIdleView() {}
void ContactInfoViewController::clearContactInfoWhenLogout() { logCall("clearContactInfoWhenLogout"); }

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
