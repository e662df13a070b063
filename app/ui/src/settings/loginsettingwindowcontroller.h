#pragma once

#include "base/orbmacwindowcontroller.h"

class QWidget;

namespace orbui {

class LoginSettingWindowController : public OrbMacWindowController {
  Q_OBJECT

 public:
  explicit LoginSettingWindowController(QWidget* parent = nullptr);
};

}  // namespace orbui
