// Placeholder of the contact picker (replaced as it is built).
#include <QRect>
#include <QString>

#include "contacts/selectcontactviewcontroller.h"
#include "orb/contacts/selectcontactmodel.h"

namespace orbui {

// Creates the picker's model and names the object, but opens no window and loads no data. The
// type, contacts and frame handed to the calls below are dropped, so none of them changes what a
// later call sees.
SelectContactViewController::SelectContactViewController(QWidget* parent)
    : OrbMacViewController(parent), model_(orb::SelectContactModel::create()) {
  setObjectName(QStringLiteral("SelectContactViewController"));
}
SelectContactViewController::~SelectContactViewController() = default;
void SelectContactViewController::initSelectContactDataWithType(int32_t) {}
void SelectContactViewController::initSelectContactViewWithType(int32_t, const QString&,
                                                                std::vector<std::shared_ptr<orb::ContactData>>, bool) {}
void SelectContactViewController::openModalWindowWithFrame(const QRect&) {}
void SelectContactViewController::clearSelectContactData() {}
void SelectContactViewController::cancelSearchView() {}
void SelectContactViewController::closeViewController() {}
// Constant answer that agrees with openModalWindowWithFrame, which shows nothing: a caller that
// asks after opening still gets false.
bool SelectContactViewController::isWindowShowing() const { return false; }
// Only the base class's callbacks are set up; none is set on model_ here.
void SelectContactViewController::setModelCallback() { OrbMacViewController::setModelCallback(); }
void SelectContactViewController::freshUIByLanguage() {}
void SelectContactViewController::clearViewController() {}

// Adds nothing to the base window controller.
SelectContactWindowController::SelectContactWindowController(QWidget* parent) : OrbMacWindowController(parent) {}
SelectContactWindowController::~SelectContactWindowController() = default;

}  // namespace orbui
