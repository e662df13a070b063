// Screen sharing and recording.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "base/ndshowmessagewindowcontroller.h"
#include "meeting/meetinglog.h"
#include "meeting/meetingtabbarviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "meetingpanels/approvespeakerviewcontroller.h"
#include "meetingpanels/gallerystyleviewcontroller.h"
#include "meetingpanels/meetingmemberviewcontroller.h"
#include "meeting/meetingmessageviewcontroller.h"
#include "meetingpanels/meetingsharingviewcontroller.h"
#include "meetingpanels/menuextendviewcontroller.h"
#include "meetingpanels/smallvideolistviewcontroller.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modelqueue.h"

namespace orbui {

void MeetingViewController::isSendingAssistantStream(bool isSending) {
  meetingFirstForm("isSendingAssistantStream", QString::number(isSending));
}

void MeetingViewController::shareButtonClicked() {
  meetingLog(QStringLiteral("shareButtonClicked"));
  if (!needExecuteButtonAction()) return;
  meetingFirstForm("shareButtonClicked");
}

void MeetingViewController::confirmShareScreenButtonClicked() { confirmShareScreenAlertView->hide(); }

void MeetingViewController::cancelShareScreenButtonClicked() { confirmShareScreenAlertView->hide(); }

void MeetingViewController::startSharingAction() { meetingFirstForm("startSharingAction"); }

void MeetingViewController::stopShareButtonClicked() { meetingFirstForm("stopShareButtonClicked"); }

void MeetingViewController::showProjectionScreenAuthorityAlert() { meetingFirstForm("showProjectionScreenAuthorityAlert"); }

void MeetingViewController::showCameraAuthorityAlert() { meetingFirstForm("showCameraAuthorityAlert"); }

void MeetingViewController::showMicrophoneAuthorityAlert() { meetingFirstForm("showMicrophoneAuthorityAlert"); }

void MeetingViewController::startToRecord() { meetingFirstForm("startToRecord"); }

void MeetingViewController::stopToRecord() { meetingFirstForm("stopToRecord"); }

void MeetingViewController::meetingSharingViewControllerWithButtonTag(MeetingSharingViewController* /*sharing*/,
                                                                      int64_t tag) {
  meetingFirstForm("meetingSharingViewController:withButtonTag:", QString::number(tag));
}

void MeetingViewController::meetingSharingViewControllerEndMeetingAction() { confirmEndMeeting(); }

// ---------------------------------------------------------------- the area's views and state

void MeetingViewController::loadSharingViews() {}
void MeetingViewController::resetSharingState() {}
void MeetingViewController::layoutSharingViews() {}
void MeetingViewController::clearSharingState() {}

}  // namespace orbui
