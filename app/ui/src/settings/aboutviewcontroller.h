#pragma once
// The about page: the version, the edition's texts and links, the upgrade check.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class AboutViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit AboutViewController(QWidget* parent = nullptr);
};

}  // namespace orbui
