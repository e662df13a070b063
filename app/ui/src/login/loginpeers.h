#pragma once
// What the login page asks of the other windows: the main window, the
// meeting list, the application delegate, the alerts and the toast. One
// place, so the page reads as its own steps.

#include <QString>

class QImage;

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
// The account's object store (once set, the chat screens' login steps).
void setCoreDataContext(const std::optional<std::string>& storeName);
// After a login, with the account's store set: the room list's model
// callbacks again, the conversation list's history read, the login model
// handed to the directory model.
void chatScreensAfterLogin();
// The screenshot tool's end: its picture into the chat input while the
// chat view is in a window (on the main thread).
void screenCaptureCompleted(const QImage& image, const QString& imagePath);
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
