#pragma once
// The audio settings page: the devices, their volumes and their tests.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class AudioSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit AudioSettingViewController(QWidget* parent = nullptr);
  void initAudioSettingViewController();
};

}  // namespace orbui
