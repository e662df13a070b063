// What the login page asks of the other windows.
#include "login/loginpeers.h"

#include <QStringList>

#include "base/ndalertviewcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "orb/orbmodel.h"
#include "shell/appdelegate.h"

namespace orbui::loginpeers {

namespace {
void loginpeersLog(const std::string& text) { orb::OrbModel::saveLog(text); }
MasterViewController* loginpeersMaster() { return OrbViewController::shareInstance<MasterViewController>(); }
MeetingListViewController* loginpeersMeetingList() {
  return OrbViewController::shareInstance<MeetingListViewController>();
}
}  // namespace

void showMasterWindow() { OrbMacWindowController::shareInstance<MasterWindowController>()->showCentredAndActivate(); }

void hideMasterWindow() {
  if (auto* window = OrbMacWindowController::registeredInstance<MasterWindowController>()) window->hide();
}

void updateLoginUserInfo() { loginpeersMaster()->updateLoginUserInfo(); }

void updatePersonalMeetingRoomView() { loginpeersMaster()->updatePersonalMeetingRoomView(); }

void showModifyLoginPasswordAlertView() { loginpeersMaster()->showModifyLoginPasswordAlertView(); }

void showDisconnectServerView(bool show, bool isLoginFail) {
  loginpeersMeetingList()->showDisconnectServerView(show, isLoginFail);
}

void showConnectingView() { loginpeersMeetingList()->showConnectingView(); }

void meetingListAfterLogin() {
  MeetingListViewController* list = loginpeersMeetingList();
  list->queryMeetingList();
  list->showDisconnectServerView(false, false);
  if (OrbViewController::getIsOnMasterView()) list->joinURLNotifyMeeting();
}

void setCoreDataContext(const std::optional<std::string>& storeName) {
  if (!storeName || storeName->empty()) {
    loginpeersLog("LoginViewController loginCoreDataBlock: no store name yet");
    return;
  }
  AppDelegate::sharedDelegate().setCoreDataContext(*storeName);
}

void clearCoreDataContext() { AppDelegate::sharedDelegate().clearCoreDataContext(); }

void showMessage(const QString& text) { loginpeersMaster()->showMessageWithString(text); }

void showSheetOnMasterWindow(const QString& title, const QString& text, const QString& button,
                             std::function<void(int)> answered) {
  QWidget* window = OrbMacWindowController::shareInstance<MasterWindowController>();
  NDAlertViewController::showSheet(window, title, text, QStringList{button}, std::move(answered));
}

void startScreenCapture(bool excludeMainWindow) {
  // The screenshot tool comes with its own work.
  loginpeersLog(std::string("LoginViewController startScreenCapture: no screenshot tool yet (exclude window ") +
                (excludeMainWindow ? "YES" : "NO") + ")");
}

void showLoginSettings() {
  OrbViewController::shareInstance<LoginSettingViewController>()->initLoginSettingViewWithLoginSuccess(false, false);
}

}  // namespace orbui::loginpeers
