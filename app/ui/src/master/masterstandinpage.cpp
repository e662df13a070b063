/*
 * Gives a page its object name and writes the hooks it is asked to the console log. The class name
 * is kept as a bare pointer, so it must outlive the page.
 */
#include "master/masterstandinpage.h"

#include <string>

#include "orb/modelhelpers.h"

namespace orbui {

MasterStandInPage::MasterStandInPage(const char* className, QWidget* parent)
    : OrbMacViewController(parent), className_(className) {
  setObjectName(QString::fromUtf8(className));
}

void MasterStandInPage::setModelCallback() { OrbMacViewController::setModelCallback(); }

void MasterStandInPage::clearViewController() { logCall("clearViewController"); }

void MasterStandInPage::logCall(const char* what) const {
  orb::ConsoleLog(std::string(className_) + " " + what);
}

}  // namespace orbui
