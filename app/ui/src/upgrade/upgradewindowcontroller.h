#pragma once
// The upgrade window: holds the upgrade page (its only content), moves by
// its background, has no zoom or minimise button and no resizing, and stays
// above the other windows. Closing it ends its modality; the page decides
// whether it may close (not while an install runs).

#include "base/orbmacwindowcontroller.h"

class QCloseEvent;
class QWidget;

namespace orbui {

class UpgradeViewController;

class UpgradeWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit UpgradeWindowController(QWidget* parent = nullptr);
  ~UpgradeWindowController() override;

  // The page it shows (the class's shared one).
  UpgradeViewController* upgradeViewController() const;

 protected:
  void windowDidLoad() override;
  void closeEvent(QCloseEvent* event) override;
};

}  // namespace orbui
