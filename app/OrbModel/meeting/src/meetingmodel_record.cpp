// MeetingModel: recording and the data meeting.
// (to be filled: the handlers and operations only log for now)
#include "orb/meeting/meetingmodel.h"

namespace orb {
void MeetingModel::restStartRecordResult(const Note& /*note*/) {
  logLine("MeetingModel restStartRecordResult");
}

void MeetingModel::restStopRecordResult(const Note& /*note*/) {
  logLine("MeetingModel restStopRecordResult");
}

void MeetingModel::restGetRecordStateResult(const Note& /*note*/) {
  logLine("MeetingModel restGetRecordStateResult");
}

void MeetingModel::restModifyRecordStateResult(const Note& /*note*/) {
  logLine("MeetingModel restModifyRecordStateResult");
}

void MeetingModel::restGetRecordList(const Note& /*note*/) {
  logLine("MeetingModel restGetRecordList");
}

void MeetingModel::restGetRecordListFinish(const Note& /*note*/) {
  logLine("MeetingModel restGetRecordListFinish");
}

void MeetingModel::dcsConnectConfResult(const Note& /*note*/) {
  logLine("MeetingModel dcsConnectConfResult");
}

void MeetingModel::dcsJoinDataMeetingResult(const Note& /*note*/) {
  logLine("MeetingModel dcsJoinDataMeetingResult");
}

void MeetingModel::dcsQuitDataMeetingResult(const Note& /*note*/) {
  logLine("MeetingModel dcsQuitDataMeetingResult");
}

void MeetingModel::dcsReleaseConf(const Note& /*note*/) {
  logLine("MeetingModel dcsReleaseConf");
}

void MeetingModel::dcsGetUserListResponse(const Note& /*note*/) {
  logLine("MeetingModel dcsGetUserListResponse");
}

void MeetingModel::dcsUserJoinConfNotify(const Note& /*note*/) {
  logLine("MeetingModel dcsUserJoinConfNotify");
}

void MeetingModel::dcsUserQuitConfNotify(const Note& /*note*/) {
  logLine("MeetingModel dcsUserQuitConfNotify");
}

void MeetingModel::dcsDelOperatorResponse(const Note& /*note*/) {
  logLine("MeetingModel dcsDelOperatorResponse");
}

void MeetingModel::startRecordWithPublishMode(bool /*publish*/) {
  logLine("MeetingModel startRecordWithPublishMode");
}

void MeetingModel::stopRecord() {
  logLine("MeetingModel stopRecord");
}

void MeetingModel::modifyRecordState(bool /*pause*/) {
  logLine("MeetingModel modifyRecordState");
}

void MeetingModel::getRecordState() {
  logLine("MeetingModel getRecordState");
}

void MeetingModel::getRecordList() {
  logLine("MeetingModel getRecordList");
}

void MeetingModel::joinDataMeeting() {
  logLine("MeetingModel joinDataMeeting");
}

void MeetingModel::quitDataMeetingWithQuitConf(bool /*quitConf*/) {
  logLine("MeetingModel quitDataMeetingWithQuitConf");
}

void MeetingModel::releaseDataMeeting() {
  logLine("MeetingModel releaseDataMeeting");
}

void MeetingModel::addMeetingMemberJoinDcs(const MeetingMemberData& /*member*/) {
  logLine("MeetingModel addMeetingMemberJoinDcs");
}

void MeetingModel::deleteMeetingMemberInDcs(const MeetingMemberData& /*member*/) {
  logLine("MeetingModel deleteMeetingMemberInDcs");
}

void MeetingModel::translateConfUserInfo(const TDCSUserInfo_Api& /*info*/, DcsUserInfoData& /*data*/) {
  logLine("MeetingModel translateConfUserInfo");
}


}  // namespace orb
