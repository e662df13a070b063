#pragma once
// LoginWindowController: the login window, the first window of the
// application. Its title is the application's name; its content the login
// page (the shared LoginViewController). Moved by dragging its background;
// no zoom button.

#include <QPointer>

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class LoginViewController;

class LoginWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  LoginWindowController();
  ~LoginWindowController() override;

  LoginViewController* loginViewController() const { return loginViewController_; }

 protected:
  void windowDidLoad() override;

 private:
  QPointer<LoginViewController> loginViewController_;
};

}  // namespace orbui
