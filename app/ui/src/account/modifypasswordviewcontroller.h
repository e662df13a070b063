#pragma once
// The change-password page, from the main window and as the forced change
// after a login.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class ModifyPasswordViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit ModifyPasswordViewController(QWidget* parent = nullptr);
  void showModifyPasswordAlertView();
  void showModifyPasswordInputView();
};

}  // namespace orbui
