#pragma once
// What the login page asks of the other windows: the main window, the
// meeting list, the application delegate, the alerts and the toast. One
// place, so the page reads as its own steps.

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace orbui::loginpeers {

// The main window centred, shown, raised and activated / hidden.
void showMasterWindow();
void hideMasterWindow();
void updateLoginUserInfo();
void updatePersonalMeetingRoomView();
// The forced password change (failure codes 100004 to 100006).
void showModifyLoginPasswordAlertView();
// The meeting list's banners.
void showDisconnectServerView(bool show, bool isLoginFail);
void showConnectingView();
// After a login with the meeting server registered and the network up: the
// meeting list queried, its banner hidden, a pending join link followed.
void meetingListAfterLogin();
// The account's object store.
void setCoreDataContext(const std::optional<std::string>& storeName);
void clearCoreDataContext();
// The transient message of the main window.
void showMessage(const QString& text);
// A sheet on the main window with one button; answered(0) for it.
void showSheetOnMasterWindow(const QString& title, const QString& text, const QString& button,
                             std::function<void(int)> answered);
// The screenshot tool (leaving the main window out when asked).
void startScreenCapture(bool excludeMainWindow);
// The login settings window.
void showLoginSettings();

}  // namespace orbui::loginpeers
