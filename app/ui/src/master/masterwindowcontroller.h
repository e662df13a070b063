#pragma once
// MasterWindowController: the main window, the application's home after a
// login. It holds the shared MasterViewController as its content; the
// window can be dragged by its background and has no zoom button. Made once
// at launch (the application delegate) and kept for the process; the login
// page centres and shows it after a login and hides it again at logout.

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class MasterViewController;

class MasterWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit MasterWindowController(QWidget* parent = nullptr);
  ~MasterWindowController() override;

  // Centres the window on the primary screen, shows it and makes it key
  // and front (the login page and the meeting screens call this).
  void showCentredAndActivate();

  MasterViewController* masterViewController() const;

 protected:
  // The framework's step, then the shared MasterViewController as the
  // content, the window dragged by its background, no zoom button.
  void windowDidLoad() override;
};

}  // namespace orbui
