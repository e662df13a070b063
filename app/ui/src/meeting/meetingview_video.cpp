// The video area and its layouts (first form: the steps do nothing yet).
#include "meeting/meetingviewcontroller.h"

namespace orbui {

void MeetingViewController::reloadRtcVideoView() {}
void MeetingViewController::reloadRtcVideoViewWithAudioHeardChanged() {}
void MeetingViewController::adjustAssistantViewWithScale() {}
void MeetingViewController::getIsNeedKeepCameraInFront() {}
void MeetingViewController::fullScreenShowMoreOneMemberWithNeedRecoverOrgin(bool) {}
void MeetingViewController::normalScreenShowMoreOneMember() {}
void MeetingViewController::normalScreenShowOnlyOneMember() {}
void MeetingViewController::refreshSmallVideoListViewFrame() {}
void MeetingViewController::setSmallVideoListViewDefaultOrgin() {}
void MeetingViewController::setPageLeftViewShow(bool, bool) {}
void MeetingViewController::setPageLeftViewIsEnable(bool, bool) {}
void MeetingViewController::setPageUpViewShow(bool, bool) {}
void MeetingViewController::setPageUpButtonEnable(bool, bool) {}
void MeetingViewController::viewStyleChangeButtonClicked() {}
void MeetingViewController::changeGalleryStyleButtonClicked() {}
void MeetingViewController::changeSpeakerStyleButtonClicked() {}
void MeetingViewController::showFoucsViewIsSelected(bool) {}

}  // namespace orbui
