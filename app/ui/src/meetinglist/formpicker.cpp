/*
 * Points the one shared contact picker at whichever form opens it, and breaks that link again when
 * the form goes away.
 */
#include "meetinglist/formpicker.h"

#include "contacts/selectcontactviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace formpicker {

void forgetPickerDelegate(SelectContactViewControllerDelegate* form) {
  if (auto* picker = OrbViewController::registeredInstance<SelectContactViewController>()) {
    // Another form may have taken over the shared picker since; its delegate has to stay.
    if (picker->delegate() == form) picker->setDelegate(nullptr);
  }
}

void openPickerForForm(SelectContactViewControllerDelegate* form, int32_t mode) {
  if (orb::OrbModel::getIsInMeeting()) {
    if (auto* meeting = OrbViewController::registeredInstance<MeetingViewController>()) {
      meeting->removeInviteMemberView();
    }
  }
  auto* picker = OrbViewController::shareInstance<SelectContactViewController>();
  // Delegate and mode are set before the modal window opens.
  picker->setDelegate(form);
  picker->initSelectContactDataWithType(mode);
  picker->openModalWindowWithFrame(SelectContactViewController::modalFrameOnMainScreen());
}

}  // namespace formpicker

}  // namespace orbui
