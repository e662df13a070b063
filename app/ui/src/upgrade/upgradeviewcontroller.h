#pragma once
// The upgrade window's page: the check, the offer, the download and the
// signature-checked install.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class UpgradeViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit UpgradeViewController(QWidget* parent = nullptr);
  bool checkUpgrade();
  void orderFrontUpgradeWindowWithAppearType(int /*type*/);
  bool isUpgrading() const;
  bool isManualUpgrade() const;
  void setIsManualUpgrade(bool /*manual*/);
  bool isRelunch() const;
};

}  // namespace orbui
