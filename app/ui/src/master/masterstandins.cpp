#include "master/masterstandins.h"

#include <QPushButton>
#include <QWidget>

#include <string>

#include "chat/chatroomsviewcontroller.h"
#include "contacts/selectcontactviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/contacts/pickerports.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/netutil.h"
#include "orb/orbmodel.h"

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

namespace masterstandins_local {

// The picker no longer reports to a form that is going away.
void forgetPickerDelegate(SelectContactViewControllerDelegate* form) {
  if (auto* picker = OrbViewController::registeredInstance<SelectContactViewController>()) {
    if (picker->delegate() == form) picker->setDelegate(nullptr);
  }
}

// Opens the shared picker for the form in the mode, modal, centred.
void openPickerForForm(SelectContactViewControllerDelegate* form, int32_t mode) {
  if (orb::OrbModel::getIsInMeeting()) {
    if (auto* meeting = OrbViewController::registeredInstance<MeetingViewController>()) {
      meeting->removeInviteMemberView();
    }
  }
  auto* picker = OrbViewController::shareInstance<SelectContactViewController>();
  picker->setDelegate(form);
  picker->initSelectContactDataWithType(mode);
  picker->openModalWindowWithFrame(SelectContactViewController::modalFrameOnMainScreen());
}

}  // namespace masterstandins_local

CreateMeetingViewController::CreateMeetingViewController(QWidget* parent)
    : MasterStandInPage("CreateMeetingViewController", parent),
      ownCreateMeetingModel_(orb::CreateMeetingModel::create()),
      createMeetingModel_(ownCreateMeetingModel_) {
  addMeetingMemberButton = named(new QPushButton(QStringLiteral("添加（1）"), this), "addMeetingMemberButton");
  connect(addMeetingMemberButton, &QPushButton::clicked, this, [this] { addMeetingMemberButtonClicked(); });
}
CreateMeetingViewController::~CreateMeetingViewController() { masterstandins_local::forgetPickerDelegate(this); }
void CreateMeetingViewController::initCreateMeetingView() { logCall("initCreateMeetingView"); }
void CreateMeetingViewController::hideExtendView() {}
void CreateMeetingViewController::setCreateMeetingModel(std::shared_ptr<orb::CreateMeetingPort> model) {
  createMeetingModel_ = model ? std::move(model) : ownCreateMeetingModel_;
}
void CreateMeetingViewController::setMeetingName(const QString& name) {
  meetingName_ = name;
  ownCreateMeetingModel_->setMeetingName(name.toStdString());
  logCall("setMeetingName");
}
void CreateMeetingViewController::addMeetingMemberButtonClicked() {
  logCall("addMeetingMemberButtonClicked");
  isAddingMember = true;
  masterstandins_local::openPickerForForm(this, 1);
}
bool CreateMeetingViewController::closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
  isAddingMember = false;
  // The picker's count leaves the user out.
  if (confirmed) addMeetingMemberButton->setText(QStringLiteral("添加（%1）").arg(memberCount + 1));
  return true;
}

CreateAgendaViewController::CreateAgendaViewController(QWidget* parent)
    : MasterStandInPage("CreateAgendaViewController", parent),
      ownCreateAgendaModel_(orb::CreateAgendaModel::create()),
      createAgendaModel_(ownCreateAgendaModel_) {
  addMeetingMemberButton = named(new QPushButton(QStringLiteral("添加 (1)"), this), "addMeetingMemberButton");
  connect(addMeetingMemberButton, &QPushButton::clicked, this, [this] { addMeetingMemberButtonClicked(); });
}
CreateAgendaViewController::~CreateAgendaViewController() { masterstandins_local::forgetPickerDelegate(this); }
void CreateAgendaViewController::initWithType(int type) {
  logCall(type == 1 ? "initWithType 1" : "initWithType 2");
  if (type != 1) return;
  // A new model for every opening; a port set from outside stays the picker's.
  const bool ownIsPort = createAgendaModel_ == ownCreateAgendaModel_;
  ownCreateAgendaModel_ = orb::CreateAgendaModel::create();
  ownCreateAgendaModel_->initWithContactsModel({});
  ownCreateAgendaModel_->initWithType(type);
  if (ownIsPort) createAgendaModel_ = ownCreateAgendaModel_;
}
void CreateAgendaViewController::setCreateAgendaModel(std::shared_ptr<orb::CreateAgendaPort> model) {
  createAgendaModel_ = model ? std::move(model) : ownCreateAgendaModel_;
}
void CreateAgendaViewController::addMeetingMemberButtonClicked() {
  logCall("addMeetingMemberButtonClicked");
  masterstandins_local::openPickerForForm(this, 7);
}
bool CreateAgendaViewController::closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
  // The count includes the user; a cancel changes nothing.
  if (confirmed) addMeetingMemberButton->setText(QStringLiteral("添加 (%1)").arg(memberCount));
  return true;
}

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
