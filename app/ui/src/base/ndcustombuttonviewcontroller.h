#pragma once
// The button-title utility (through shareInstance): sets a coloured
// button's title, white and centred.

#include <QString>

#include "base/orbviewcontroller.h"

class QAbstractButton;

namespace orbui {

class NDCustomButtonViewController : public OrbMacViewController {
  Q_OBJECT

 public:
  NDCustomButtonViewController();
  ~NDCustomButtonViewController() override;

  // Logs the call; a missing button is logged and changes nothing.
  void setCustomButtonWith(QAbstractButton* button, const QString& title);

 protected:
  void freshUIByLanguage() override {}
  void clearViewController() override {}
};

}  // namespace orbui
