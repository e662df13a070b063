#pragma once
// The safety settings page: the telnet debug shell's switch.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class SafetySettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit SafetySettingViewController(QWidget* parent = nullptr);
};

}  // namespace orbui
