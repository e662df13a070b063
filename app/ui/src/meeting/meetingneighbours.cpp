// The screens around the meeting window, as it calls them. Each step asks
// the screen's one instance when it exists (the application makes them at
// launch) and makes none of its own.
#include "meeting/meetingneighbours.h"

#include "base/orbmacwindowcontroller.h"
#include "base/orbviewcontroller.h"
#include "login/loginviewcontroller.h"
#include "master/masterstandins.h"
#include "chat/chatmessagealertviewcontroller.h"
#include "chat/chatviewcontroller.h"
#include "chat/historyviewcontroller.h"
#include "master/masterviewcontroller.h"
#include "master/masterwindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "orb/loginmodel.h"
#include "orb/orbmodel.h"
#include "shell/appdelegate.h"

namespace orbui::meetingneighbours {

namespace {

template <class T>
T* page() {
  return OrbViewController::registeredInstance<T>();
}

MasterViewController* masterView() {
  if (auto* window = OrbMacWindowController::registeredInstance<MasterWindowController>()) {
    return window->masterViewController();
  }
  return page<MasterViewController>();
}

}  // namespace

void showMainWindow() {
  if (auto* window = OrbMacWindowController::registeredInstance<MasterWindowController>()) window->showCentredAndActivate();
}

void hideHomeMeetingView() {
  if (MasterViewController* master = masterView()) master->hideHomeMeetingView();
}

void updateBackToMeetingButton() {
  if (auto* info = page<MeetingInformationViewController>()) info->updateBackToMeetingButton();
}

void showMainWindowMessage(const QString& text) {
  if (MasterViewController* master = masterView()) master->showMessageWithString(text);
}

bool isMainWindowKey() {
  auto* window = OrbMacWindowController::registeredInstance<MasterWindowController>();
  return window != nullptr && window->isActiveWindow();
}

bool isWillSleep() {
  auto* login = page<LoginViewController>();
  return login != nullptr && login->loginModel() != nullptr && login->loginModel()->isWillSleep();
}

void logout() {
  if (auto* login = page<LoginViewController>()) login->logout(false, false);
}

void queryMeetingList() {
  if (auto* list = page<MeetingListViewController>()) list->queryMeetingList();
}

void queryMeetingAgendaList() {
  if (auto* agenda = page<MeetingAgendaViewController>()) agenda->queryMeetingAgendaList();
}

void joinPasswordMeetingSuccess() {
  if (auto* list = page<MeetingListViewController>()) list->joinPasswordMeetingSuccess();
}

void closeChatMessageAlertView() {
  if (auto* alert = page<ChatMessageAlertViewController>()) alert->closeChatMessageAlertView();
}

void terminateApplication() {
  meetingLog(QStringLiteral("meeting closed: the application quits"));
  // The meeting's end report normally came first; after a forced close the
  // model may still count the meeting as running, and the quit would only
  // ask again: then the stop leaves it and ends the application.
  if (orb::OrbModel::getIsInMeeting()) {
    AppDelegate::sharedDelegate().stop(0);
  } else {
    AppDelegate::sharedDelegate().terminate(0);
  }
}

}  // namespace orbui::meetingneighbours
