#pragma once
// The general settings page: the switches, the sizes of the stored files and
// their clean-ups.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class GeneralSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit GeneralSettingViewController(QWidget* parent = nullptr);
};

}  // namespace orbui
