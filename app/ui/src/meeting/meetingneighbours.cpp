// The screens around the meeting window, as it calls them.
#include "meeting/meetingneighbours.h"

#include "meeting/meetinglog.h"

namespace orbui::meetingneighbours {

void showMainWindow() { meetingLog(QStringLiteral("meeting window: main window to front")); }
void hideHomeMeetingView() { meetingLog(QStringLiteral("meeting window: hideHomeMeetingView")); }
void updateBackToMeetingButton() { meetingLog(QStringLiteral("meeting window: updateBackToMeetingButton")); }
void showMainWindowMessage(const QString& text) { meetingLog(QStringLiteral("meeting window: message ") + text); }
bool isMainWindowKey() { return false; }
bool isWillSleep() { return false; }
void logout() { meetingLog(QStringLiteral("meeting window: logout")); }
void queryMeetingList() { meetingLog(QStringLiteral("meeting window: queryMeetingList")); }
void queryMeetingAgendaList() { meetingLog(QStringLiteral("meeting window: queryMeetingAgendaList")); }
void joinPasswordMeetingSuccess() { meetingLog(QStringLiteral("meeting window: joinPasswordMeetingSuccess")); }
void closeChatMessageAlertView() {}
void terminateApplication() { meetingLog(QStringLiteral("meeting window: terminate")); }

}  // namespace orbui::meetingneighbours
