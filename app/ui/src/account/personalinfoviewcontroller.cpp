#include "account/personalinfoviewcontroller.h"

namespace orbui {

PersonalInfoViewController::PersonalInfoViewController(QWidget* parent)
    : MasterStandInPage("PersonalInfoViewController", parent) {}

}  // namespace orbui
