// The data conference from the meeting window (its screens come later: first forms that log their call).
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

void MeetingViewController::saveWhiteBoardImageByCloseMeeting() { meetingFirstForm("saveWhiteBoardImageByCloseMeeting"); }

void MeetingViewController::saveWhiteBoardImageWhenQuitDataMeeting() { meetingFirstForm("saveWhiteBoardImageWhenQuitDataMeeting"); }

void MeetingViewController::deallocDataMeetingView() { meetingFirstForm("deallocDataMeetingView"); }

void MeetingViewController::createDataMeeting() { meetingFirstForm("createDataMeeting"); }

void MeetingViewController::endDataMeeting() { meetingFirstForm("endDataMeeting"); }

void MeetingViewController::exitDataMeeting() { meetingFirstForm("exitDataMeeting"); }

}  // namespace orbui
