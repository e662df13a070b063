#pragma once
// The personal information panel over the main window.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class PersonalInfoViewControllerDelegate;

class PersonalInfoViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit PersonalInfoViewController(QWidget* parent = nullptr);
  void setDelegate(PersonalInfoViewControllerDelegate* delegate) { delegate_ = delegate; }
  PersonalInfoViewControllerDelegate* delegate() const { return delegate_; }

 private:
  PersonalInfoViewControllerDelegate* delegate_ = nullptr;
};

}  // namespace orbui
