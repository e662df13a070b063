#include "settings/audiosettingviewcontroller.h"

namespace orbui {

AudioSettingViewController::AudioSettingViewController(QWidget* parent) : MasterStandInPage("AudioSettingViewController", parent) {}
void AudioSettingViewController::initAudioSettingViewController() { logCall("initAudioSettingViewController"); }

}  // namespace orbui
