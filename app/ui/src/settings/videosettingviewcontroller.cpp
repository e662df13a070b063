#include "settings/videosettingviewcontroller.h"

namespace orbui {

VideoSettingViewController::VideoSettingViewController(QWidget* parent) : MasterStandInPage("VideoSettingViewController", parent) {}
void VideoSettingViewController::initVideoSettingViewController() { logCall("initVideoSettingViewController"); }

}  // namespace orbui
