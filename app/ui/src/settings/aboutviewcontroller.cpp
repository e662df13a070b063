#include "settings/aboutviewcontroller.h"

namespace orbui {

AboutViewController::AboutViewController(QWidget* parent) : MasterStandInPage("AboutViewController", parent) {}

}  // namespace orbui
