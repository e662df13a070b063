// The login window.
#include "login/loginwindowcontroller.h"

#include "base/orbviewcontroller.h"
#include "login/loginviewcontroller.h"

namespace orbui {

LoginWindowController::LoginWindowController() { setObjectName(QStringLiteral("loginWindow")); }

LoginWindowController::~LoginWindowController() = default;

void LoginWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  setWindowTitle(productName());
  // The page is the shared instance other code reaches too, so the window holds it through a
  // QPointer.
  loginViewController_ = OrbViewController::shareInstance<LoginViewController>();
  setContentViewController(loginViewController_);
  setMovableByWindowBackground(true);
  setZoomButtonHidden(this, true);
  // Comes after the page is fetched, since its hint gives the size.
  setFixedSize(loginViewController_->sizeHint());
}

}  // namespace orbui
