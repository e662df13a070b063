#pragma once
// The video settings page: the cameras and the preview.

#include "master/masterstandinpage.h"

class QWidget;

namespace orbui {

class VideoSettingViewController : public MasterStandInPage {
  Q_OBJECT

 public:
  explicit VideoSettingViewController(QWidget* parent = nullptr);
  void initVideoSettingViewController();
};

}  // namespace orbui
