#pragma once
// The server settings page (before login): the platform's address.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class ServerSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit ServerSettingViewController(QWidget* parent = nullptr);
};

}  // namespace orbui
