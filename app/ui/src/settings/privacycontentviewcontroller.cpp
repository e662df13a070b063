#include "settings/privacycontentviewcontroller.h"

namespace orbui {

PrivacyContentViewController::PrivacyContentViewController(QWidget* parent) : MasterStandInPage("PrivacyContentViewController", parent) {}

}  // namespace orbui
