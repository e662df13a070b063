// Placeholders of the picker's directory pane (replaced as it is built).
#include "contacts/selectcontactviewcontroller.h"

namespace orbui {

void SelectContactViewController::loadDirectoryPane() {}
void SelectContactViewController::directoryPaneDidLoad() {}
void SelectContactViewController::updateOrganizationTableView() {}
void SelectContactViewController::organizationGetFailViewIsShow(bool, bool) {}
void SelectContactViewController::clearSearchButtonClicked() {}

}  // namespace orbui
