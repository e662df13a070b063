#include "meetinglist/createagendaviewcontroller.h"

#include <QPushButton>

#include "meetinglist/formpicker.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/contacts/pickerports.h"

namespace orbui {

CreateAgendaViewController::CreateAgendaViewController(QWidget* parent)
    : MasterStandInPage("CreateAgendaViewController", parent),
      ownCreateAgendaModel_(orb::CreateAgendaModel::create()),
      createAgendaModel_(ownCreateAgendaModel_) {
  addMeetingMemberButton = named(new QPushButton(QStringLiteral("添加 (1)"), this), "addMeetingMemberButton");
  connect(addMeetingMemberButton, &QPushButton::clicked, this, [this] { addMeetingMemberButtonClicked(); });
}
CreateAgendaViewController::~CreateAgendaViewController() { formpicker::forgetPickerDelegate(this); }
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
void CreateAgendaViewController::initWithType(int type, const std::shared_ptr<orb::MeetingAgendaModel>&) {
  initWithType(type);
}
void CreateAgendaViewController::initWithType(int type, const std::shared_ptr<orb::AgendaDetailModel>&) {
  initWithType(type);
}
void CreateAgendaViewController::setCreateAgendaModel(std::shared_ptr<orb::CreateAgendaPort> model) {
  createAgendaModel_ = model ? std::move(model) : ownCreateAgendaModel_;
}
void CreateAgendaViewController::addMeetingMemberButtonClicked() {
  logCall("addMeetingMemberButtonClicked");
  formpicker::openPickerForForm(this, 7);
}
bool CreateAgendaViewController::closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
  // The count includes the user; a cancel changes nothing.
  if (confirmed) addMeetingMemberButton->setText(QStringLiteral("添加 (%1)").arg(memberCount));
  return true;
}

}  // namespace orbui
