#include "meetinglist/createmeetingviewcontroller.h"

#include <QPushButton>

#include "meetinglist/formpicker.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/contacts/pickerports.h"

namespace orbui {

CreateMeetingViewController::CreateMeetingViewController(QWidget* parent)
    : MasterStandInPage("CreateMeetingViewController", parent),
      ownCreateMeetingModel_(orb::CreateMeetingModel::create()),
      createMeetingModel_(ownCreateMeetingModel_) {
  addMeetingMemberButton = named(new QPushButton(QStringLiteral("添加（1）"), this), "addMeetingMemberButton");
  connect(addMeetingMemberButton, &QPushButton::clicked, this, [this] { addMeetingMemberButtonClicked(); });
}
CreateMeetingViewController::~CreateMeetingViewController() { formpicker::forgetPickerDelegate(this); }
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
  formpicker::openPickerForForm(this, 1);
}
bool CreateMeetingViewController::closeAddMeetingViewWithConfirm(bool confirmed, int64_t memberCount) {
  isAddingMember = false;
  // The picker's count leaves the user out.
  if (confirmed) addMeetingMemberButton->setText(QStringLiteral("添加（%1）").arg(memberCount + 1));
  return true;
}

}  // namespace orbui
