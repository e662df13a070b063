// What the login page asks of the other windows.
#include "login/loginpeers.h"

#include "orb/orbmodel.h"

namespace orbui::loginpeers {

namespace {
void loginpeersLog(const std::string& text) { orb::OrbModel::saveLog(text); }
}  // namespace

void showMasterWindow() {}
void hideMasterWindow() {}
void updateLoginUserInfo() {}
void updatePersonalMeetingRoomView() {}
void showModifyLoginPasswordAlertView() {}
void showDisconnectServerView(bool, bool) {}
void showConnectingView() {}
void meetingListAfterLogin() {}
void setCoreDataContext(const std::optional<std::string>&) {}
void clearCoreDataContext() {}
void showMessage(const QString&) {}
void showSheetOnMasterWindow(const QString&, const QString&, const QString&, std::function<void(int)>) {}

void startScreenCapture(bool excludeMainWindow) {
  // The screenshot tool comes with its own work.
  loginpeersLog(std::string("LoginViewController startScreenCapture: no screenshot tool yet (exclude window ") +
                (excludeMainWindow ? "YES" : "NO") + ")");
}

void showLoginSettings() { loginpeersLog("LoginViewController settingButtonClicked: no settings window yet"); }

}  // namespace orbui::loginpeers
