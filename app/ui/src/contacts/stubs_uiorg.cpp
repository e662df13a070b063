// Placeholder of the contacts tab's column (replaced as it is built).
#include "chat/chatui.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "orb/contacts/organizationmodel.h"

namespace orbui {

void OrganizationViewController::clearSearchResultWhenLogout() {
  organizationModel_->clearOrganizationSearchResult();
  ContactInfoViewController* details = OrbViewController::shareInstance<ContactInfoViewController>();
  details->clearContactInfoWhenLogout();
  details->hide();
}

}  // namespace orbui

// ---- until the search section lands (removed at its merge)
#include "chat/chatrecordtablecellview.h"

namespace orbui {
namespace stubs_uiorg_local {
class EmptySearchSource : public RecordTableSource {
 public:
  int numberOfRowsInTableView(RecordTableView*) override { return 0; }
  QWidget* tableViewViewForRow(RecordTableView*, int) override { return nullptr; }
  int tableViewHeightOfRow(RecordTableView*, int) override { return 32; }
  bool tableViewShouldSelectRow(RecordTableView*, int) override { return false; }
  QString tableViewAccessibleTextOfRow(RecordTableView*, int) override { return QString(); }
};
}  // namespace stubs_uiorg_local
void OrganizationViewController::installSearchSection() {}
void OrganizationViewController::setSearchModelCallback() {}
RecordTableSource* OrganizationViewController::searchTableSource() {
  static stubs_uiorg_local::EmptySearchSource source;
  return &source;
}
bool OrganizationViewController::searchTableShouldSelectRow(int64_t) { return false; }
void OrganizationViewController::searchTableDoubleClicked(int64_t) {}
}  // namespace orbui
