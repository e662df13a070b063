#pragma once

#include "base/orbmacwindowcontroller.h"

class QWidget;

namespace orbui {

class UpgradeWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit UpgradeWindowController(QWidget* parent = nullptr);
};

}  // namespace orbui
