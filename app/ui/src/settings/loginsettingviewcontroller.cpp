#include "settings/loginsettingviewcontroller.h"

namespace orbui {

LoginSettingViewController::LoginSettingViewController(QWidget* parent) : MasterStandInPage("LoginSettingViewController", parent) {}
void LoginSettingViewController::initLoginSettingViewWithLoginSuccess(bool /*loginSuccess*/, bool /*isShowVideo*/) { logCall("initLoginSettingViewWithLoginSuccess"); }
void LoginSettingViewController::showAboutView() { logCall("showAboutView"); }
void LoginSettingViewController::showAudioView() { logCall("showAudioView"); }
bool LoginSettingViewController::getSettingViewIsDisplayed() const { return false; }
void LoginSettingViewController::showMessageWithString(const QString& /*text*/, bool /*isShowImage*/) { logCall("showMessageWithString"); }

}  // namespace orbui
