// The data conference from the meeting window (its screens come later: first forms that log their call).
#include "meeting/meetinglog.h"
#include "meeting/meetingviewcontroller.h"

namespace orbui {

void MeetingViewController::saveWhiteBoardImageByCloseMeeting() { meetingFirstForm("saveWhiteBoardImageByCloseMeeting"); }

void MeetingViewController::saveWhiteBoardImageWhenQuitDataMeeting() { meetingFirstForm("saveWhiteBoardImageWhenQuitDataMeeting"); }

void MeetingViewController::deallocDataMeetingView() { meetingFirstForm("deallocDataMeetingView"); }

void MeetingViewController::createDataMeeting() { meetingFirstForm("createDataMeeting"); }

void MeetingViewController::endDataMeeting() { meetingFirstForm("endDataMeeting"); }

void MeetingViewController::exitDataMeeting() { meetingFirstForm("exitDataMeeting"); }

}  // namespace orbui
