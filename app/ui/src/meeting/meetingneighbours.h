#pragma once
// What the meeting window asks of the screens around it (the main window,
// the meeting list, the login page, the application): one place, so the
// meeting window's files name no other screen's class.

#include <QString>

namespace orbui::meetingneighbours {

// The main window: key and front (centred), its running-meeting panel gone,
// the back-to-meeting button of the meeting details updated.
void showMainWindow();
void hideHomeMeetingView();
void updateBackToMeetingButton();
// A notice over the main window.
void showMainWindowMessage(const QString& text);
// The main window is the key window.
bool isMainWindowKey();
// The login model says the computer is about to sleep; signing out.
bool isWillSleep();
void logout();
// The meeting list and the scheduled meetings asked for again.
void queryMeetingList();
void queryMeetingAgendaList();
// The password-protected meeting was entered.
void joinPasswordMeetingSuccess();
// The chat's new-message popup closed.
void closeChatMessageAlertView();
// The application ends (its delegate's last steps, then the quit).
void terminateApplication();

}  // namespace orbui::meetingneighbours
