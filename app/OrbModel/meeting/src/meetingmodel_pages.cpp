// MeetingModel: stream playback and pages.
#include "orb/meeting/meetingmodel.h"

namespace orb {

void MeetingModel::rtcPlay(bool /*assistantOnly*/) {
  logLine("MeetingModel rtcPlay");
}

void MeetingModel::rtcPlayAssistantStream() {
  logLine("MeetingModel rtcPlayAssistantStream");
}

void MeetingModel::rtcPlayCurrentPage(int64_t /*page*/) {
  logLine("MeetingModel rtcPlayCurrentPage");
}

void MeetingModel::rtcPlayBychangeViewStyle() {
  logLine("MeetingModel rtcPlayBychangeViewStyle");
}

void MeetingModel::getPlayedRtcStreamsUIArrayByPage(int32_t /*page*/) {
  logLine("MeetingModel getPlayedRtcStreamsUIArrayByPage");
}

void MeetingModel::setRtcStreamDataLevelWithMeetingMemberData(const MeetingMemberData& /*member*/) {
  logLine("MeetingModel setRtcStreamDataLevelWithMeetingMemberData");
}

bool MeetingModel::sortPlayStreamArrayByLevel() {
  logLine("MeetingModel sortPlayStreamArrayByLevel");
  return false;
}

void MeetingModel::sortMeetingMemberArrayByRtcStreamsArray() {
  logLine("MeetingModel sortMeetingMemberArrayByRtcStreamsArray");
}

void MeetingModel::setMeetingMemberIsFocus(const MeetingMemberData& /*member*/, bool /*isFocus*/, bool /*needSort*/) {
  logLine("MeetingModel setMeetingMemberIsFocus");
}

void MeetingModel::setMeetingMemberIsNotFocusExceptTMtid(const TMtId_Api& /*id*/) {
  logLine("MeetingModel setMeetingMemberIsNotFocusExceptTMtid");
}

bool MeetingModel::getMeetingMemberIsLocalFoucs(const MeetingMemberData& /*member*/) const {
  logLine("MeetingModel getMeetingMemberIsLocalFoucs");
  return false;
}

void MeetingModel::changePlayedRtcStreamDataToFirst(uint64_t /*index*/) {
  logLine("MeetingModel changePlayedRtcStreamDataToFirst");
}

void MeetingModel::changeLastDataToFirstIndex() {
  logLine("MeetingModel changeLastDataToFirstIndex");
}

void MeetingModel::getStreamDataFromForceBroadcastTmtIDArray() {
  logLine("MeetingModel getStreamDataFromForceBroadcastTmtIDArray");
}

void MeetingModel::addAssistantStreameDataToForceArray() {
  logLine("MeetingModel addAssistantStreameDataToForceArray");
}

void MeetingModel::removeAssistantStreameDataToForceArray(const RtcStreamInfoDataPtr& /*info*/) {
  logLine("MeetingModel removeAssistantStreameDataToForceArray");
}

void MeetingModel::removeDataFromBroadcastArray(const RtcStreamDataPtr& /*entry*/) {
  logLine("MeetingModel removeDataFromBroadcastArray");
}

void MeetingModel::changeForceAssistantStreamToLastIndex() {
  logLine("MeetingModel changeForceAssistantStreamToLastIndex");
}

void MeetingModel::turnOnOrOffCamera(bool /*off*/) {
  logLine("MeetingModel turnOnOrOffCamera");
}

void MeetingModel::switchCamera() {
  logLine("MeetingModel switchCamera");
}

void MeetingModel::turnOnOrOffStatistic(bool /*on*/) {
  logLine("MeetingModel turnOnOrOffStatistic");
}

void MeetingModel::clearAllVideoTrack() {
  logLine("MeetingModel clearAllVideoTrack");
}

}  // namespace orb
