// The big video and its stream binding (first form: the steps do nothing yet).
#include "meeting/meetingviewcontroller.h"

namespace orbui {

void MeetingViewController::setRtcBigEaglVideoViewByStreamData(const std::shared_ptr<orb::RtcStreamData>&, bool) {}
void MeetingViewController::changeLocalStaticImageToBigView() {}
void MeetingViewController::changeRemoteStaticImageToBigViewByIsAudioMeeting(bool, bool) {}
void MeetingViewController::rtcBigViewShowNameLabel() {}
void MeetingViewController::reloadRtcVideoViewBaseLocalCameraState() {}
void MeetingViewController::reloadRtcVideoViewHasFrame() {}
void MeetingViewController::reloadRtcViewByIsAssisantStream(bool) {}
void MeetingViewController::reloadRtcVideoViewBeHeard() {}
void MeetingViewController::reloadLoaclCanBeHeard() {}
void MeetingViewController::setBigVideoViewCanBeHeared(bool) {}
void MeetingViewController::setBigVideoViewIsMute(bool) {}

}  // namespace orbui
