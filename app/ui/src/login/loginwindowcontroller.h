#pragma once
// LoginWindowController: the login window, the first window of the
// application. Its title is the application's name; its content the login
// page (the shared LoginViewController). Moved by dragging its background;
// no zoom button.

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class LoginViewController;

class LoginWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  // The title when the edition has not named the application.
  static constexpr const char* kDefaultTitle = "QuorvanOrb通用版";

  explicit LoginWindowController(QWidget* parent = nullptr);
  ~LoginWindowController() override;

  static LoginWindowController* shareInstance();

  void windowDidLoad() override;
  LoginViewController* loginViewController() const { return loginViewController_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  LoginViewController* loginViewController_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace orbui
