#pragma once
// JoinMeetingWindowController: a window of its own for the join-by-number
// panel (the shared JoinMeetingViewController, the same one the meetings tab
// lays over the main window). The window is not moved by its background,
// has no zoom or minimise button, keeps its size and shows the panel's
// dimmed backdrop over a clear background.
//
//   auto* window = OrbMacWindowController::shareInstance<JoinMeetingWindowController>();
//   OrbViewController::shareInstance<JoinMeetingViewController>()->initJoinMeetingViewControllerWithDelegate(list);
//   window->show();

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class JoinMeetingWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit JoinMeetingWindowController(QWidget* parent = nullptr);
  ~JoinMeetingWindowController() override;

 protected:
  void windowDidLoad() override;
};

}  // namespace orbui
