// The window frame, full screen and toolbar hiding.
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

void MeetingViewController::hideTabBar() { tabbarStatusTimer.reset(); }

void MeetingViewController::windowFrameChanged(bool isScreenSize) {
  if (isMeetingViewClosed) return;
  meetingLog(QStringLiteral("windowFrameChanged %1").arg(isScreenSize ? QStringLiteral("YES") : QStringLiteral("NO")));
  reloadRtcVideoView();
}

void MeetingViewController::windowFrameWillChange(bool isScreenSize) {
  meetingFirstForm("windowFrameWillChange", QString::number(isScreenSize));
}

void MeetingViewController::windowDidExitFullScreen(bool yes) { meetingFirstForm("windowDidExitFullScreen", QString::number(yes)); }

// ---------------------------------------------------------------- the area's views and state

void MeetingViewController::loadFrameViews() {}
void MeetingViewController::resetFrameState() {}
void MeetingViewController::layoutFrameViews() {}
void MeetingViewController::clearFrameState() {}

}  // namespace orbui
