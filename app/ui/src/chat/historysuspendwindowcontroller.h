#pragma once
// HistorySuspendWindowController: the one floating window for contact cards
// (the chat view's peer card, the room members' card). Its background is
// clear; the card page it is given fills it.
//
//   auto* window = OrbMacWindowController::shareInstance<HistorySuspendWindowController>();
//   window->setContentViewController(card);
//   window->setGeometry(x, y, 250, 324);
//   window->showWindow();

#include "base/orbmacwindowcontroller.h"

namespace orbui {

class HistorySuspendWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit HistorySuspendWindowController(QWidget* parent = nullptr);
  ~HistorySuspendWindowController() override;

 protected:
  void windowDidLoad() override;
};

}  // namespace orbui
