#pragma once
// The contact picker as the start-meeting and scheduling forms open it.

#include <cstdint>

namespace orbui {

class SelectContactViewControllerDelegate;

namespace formpicker {
// The picker no longer reports to a form that is going away.
void forgetPickerDelegate(SelectContactViewControllerDelegate* form);
// Opens the shared picker for the form in the mode, modal, centred (an
// invitation panel of a running meeting closes first).
void openPickerForForm(SelectContactViewControllerDelegate* form, int32_t mode);
}  // namespace formpicker

}  // namespace orbui
