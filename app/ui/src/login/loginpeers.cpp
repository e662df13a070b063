// What the login page asks of the other windows.
#include "login/loginpeers.h"

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QThread>

#include "base/ndalertviewcontroller.h"
#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "chat/chatroomsviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "contacts/contactinfoviewcontroller.h"
#include "contacts/organizationviewcontroller.h"
#include "master/masterstandins.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "mtc/platform/dispatch.h"
#include "orb/chat/historymodel.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/orbmodel.h"
#include "screenshot/ndscreencaptureviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"
#include "shell/appdelegate.h"

namespace orbui::loginpeers {

namespace loginpeers_local {

void loginpeersLog(const std::string& text) { orb::OrbModel::saveLog(text); }
MasterViewController* loginpeersMaster() { return OrbViewController::shareInstance<MasterViewController>(); }
MeetingListViewController* loginpeersMeetingList() {
  return OrbViewController::shareInstance<MeetingListViewController>();
}

}  // namespace loginpeers_local

// The capture's picture goes into the chat input, only while the chat view
// is in a window (on the main thread, whichever thread the tool ends on).
void screenCaptureCompleted(const QImage& image, const QString& imagePath) {
  if (QThread::currentThread() != qApp->thread()) {
    mtc::platform::MainQueue::async([image, imagePath] { screenCaptureCompleted(image, imagePath); });
    return;
  }
  ChatViewController* chat = OrbViewController::shareInstance<ChatViewController>();
  if (chat->parentWidget() == nullptr) return;
  chat->inputImage(image, imagePath);
}

// Entering the main window and going back to the login window both close
// the settings window first (its pages belong to the mode it was opened in).
void showMasterWindow() {
  LoginSettingWindowController::closeSettingWindow();
  OrbMacWindowController::shareInstance<MasterWindowController>()->showCentredAndActivate();
}

void hideMasterWindow() {
  LoginSettingWindowController::closeSettingWindow();
  if (auto* window = OrbMacWindowController::registeredInstance<MasterWindowController>()) window->hide();
}

void updateLoginUserInfo() { loginpeers_local::loginpeersMaster()->updateLoginUserInfo(); }

void updatePersonalMeetingRoomView() { loginpeers_local::loginpeersMaster()->updatePersonalMeetingRoomView(); }

void showModifyLoginPasswordAlertView() { loginpeers_local::loginpeersMaster()->showModifyLoginPasswordAlertView(); }

void showDisconnectServerView(bool show, bool isLoginFail) {
  loginpeers_local::loginpeersMeetingList()->showDisconnectServerView(show, isLoginFail);
}

void showConnectingView() { loginpeers_local::loginpeersMeetingList()->showConnectingView(); }

void meetingListAfterLogin() {
  MeetingListViewController* list = loginpeers_local::loginpeersMeetingList();
  list->queryMeetingList();
  list->showDisconnectServerView(false, false);
  if (OrbViewController::getIsOnMasterView()) list->joinURLNotifyMeeting();
}

void setCoreDataContext(const std::optional<std::string>& storeName) {
  if (!storeName || storeName->empty()) {
    loginpeers_local::loginpeersLog("LoginViewController loginCoreDataBlock: no store name yet");
    return;
  }
  AppDelegate::sharedDelegate().setCoreDataContext(*storeName);
  chatScreensAfterLogin();
}

void chatScreensAfterLogin() {
  // The account's store is set: the room list takes the model's reports
  // again, the conversation list reads the account's conversations.
  OrbViewController::shareInstance<ChatroomsViewController>()->setModelCallback();
  OrbViewController::shareInstance<HistoryViewController>()->historyModel()->selectAllHistory();
  // The directory model reports the user's own presence through the login model.
  if (LoginViewController* login = OrbViewController::registeredInstance<LoginViewController>()) {
    OrbViewController::shareInstance<OrganizationViewController>()->organizationModel()->initWithLoginModel(
        login->loginModel());
  }
}

void clearCoreDataContext() { AppDelegate::sharedDelegate().clearCoreDataContext(); }

void showMessage(const QString& text) { loginpeers_local::loginpeersMaster()->showMessageWithString(text); }

void showSheetOnMasterWindow(const QString& title, const QString& text, const QString& button,
                             std::function<void(int)> answered) {
  QWidget* window = OrbMacWindowController::shareInstance<MasterWindowController>();
  NDAlertViewController::showSheet(window, title, text, QStringList{button}, std::move(answered));
}

void startScreenCapture(bool excludeMainWindow) {
  NDScreenCaptureViewController* tool = OrbViewController::shareInstance<NDScreenCaptureViewController>();
  // The main window's number (its X11 window), left out of the capture when asked.
  uint32_t mainWindow = 0;
  if (excludeMainWindow) {
    QWidget* window = OrbMacWindowController::shareInstance<MasterWindowController>();
    mainWindow = static_cast<uint32_t>(window->winId());
  }
  tool->startScreenCaptureWithExcludeWindow(excludeMainWindow ? &mainWindow : nullptr,
                                            [](const QImage& image, const QString& imagePath) {
                                              screenCaptureCompleted(image, imagePath);
                                            });
}

void showLoginSettings() {
  LoginSettingWindowController::frontSettingWindow();
  OrbViewController::shareInstance<LoginSettingViewController>()->initLoginSettingViewWithLoginSuccess(false, false);
}

}  // namespace orbui::loginpeers
