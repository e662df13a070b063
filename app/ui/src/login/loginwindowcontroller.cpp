// The login window.
#include "login/loginwindowcontroller.h"

#include "base/orbviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "orb/versionutil.h"

namespace orbui {

LoginWindowController::LoginWindowController() { setObjectName(QStringLiteral("loginWindow")); }

LoginWindowController::~LoginWindowController() = default;

void LoginWindowController::windowDidLoad() {
  OrbMacWindowController::windowDidLoad();
  const std::string appName = orb::NDVersionUtil::getAppName();
  setWindowTitle(appName.empty() ? QString::fromUtf8(kDefaultTitle) : QString::fromStdString(appName));
  loginViewController_ = OrbViewController::shareInstance<LoginViewController>();
  setContentViewController(loginViewController_);
  setMovableByWindowBackground(true);
  setZoomButtonHidden(this, true);
  setFixedSize(loginViewController_->sizeHint());
}

}  // namespace orbui
