#pragma once
// The privacy text.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class PrivacyContentViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit PrivacyContentViewController(QWidget* parent = nullptr);
};

}  // namespace orbui
