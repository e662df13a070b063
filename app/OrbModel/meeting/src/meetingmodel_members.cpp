// MeetingModel: the conference information and the member lists.
#include "orb/meeting/meetingmodel.h"

namespace orb {

void MeetingModel::confSimpleInfoNotify(const Note& /*note*/) {
  logLine("MeetingModel confSimpleInfoNotify");
}

void MeetingModel::confOnlineTerminalNotify(const Note& /*note*/) {
  logLine("MeetingModel confOnlineTerminalNotify");
}

void MeetingModel::confInfoNotify(const Note& /*note*/) {
  logLine("MeetingModel confInfoNotify");
}

void MeetingModel::myTerminalInfo(const Note& /*note*/) {
  logLine("MeetingModel myTerminalInfo");
}

void MeetingModel::terminalJoinNotify(const Note& /*note*/) {
  logLine("MeetingModel terminalJoinNotify");
}

void MeetingModel::terminalLeftNotify(const Note& /*note*/) {
  logLine("MeetingModel terminalLeftNotify");
}

void MeetingModel::vipListNotify(const Note& /*note*/) {
  logLine("MeetingModel vipListNotify");
}

void MeetingModel::getTerStatusListResult(const Note& /*note*/) {
  logLine("MeetingModel getTerStatusListResult");
}

void MeetingModel::getTerminalStatusResult(const Note& /*note*/) {
  logLine("MeetingModel getTerminalStatusResult");
}

void MeetingModel::onMianConfTerminalInfo(const Note& /*note*/) {
  logLine("MeetingModel onMianConfTerminalInfo");
}

void MeetingModel::onConfOffTerminalInfoResponse(const Note& /*note*/) {
  logLine("MeetingModel onConfOffTerminalInfoResponse");
}

void MeetingModel::queryContactsWeiboInfoByE164Finish(int64_t /*unused*/) {
  logLine("MeetingModel queryContactsWeiboInfoByE164Finish");
}

void MeetingModel::addMembers(const std::vector<InviteContact>& /*contacts*/) {
  logLine("MeetingModel addMembers");
}

void MeetingModel::addMemberByE164(const std::string& /*e164*/) {
  logLine("MeetingModel addMemberByE164");
}

void MeetingModel::addMembersByPhoneNumber(const std::string& /*number*/) {
  logLine("MeetingModel addMembersByPhoneNumber");
}

void MeetingModel::addTelephoneMembers(const std::vector<InviteContact>& /*contacts*/) {
  logLine("MeetingModel addTelephoneMembers");
}

void MeetingModel::callAllNotMeetingMembers() {
  logLine("MeetingModel callAllNotMeetingMembers");
}

void MeetingModel::startNotMeetingMemberTimer() {
  logLine("MeetingModel startNotMeetingMemberTimer");
}

void MeetingModel::getAllTerminalStatus() {
  logLine("MeetingModel getAllTerminalStatus");
}

void MeetingModel::deleteTerminalWith(const MeetingMemberData& /*member*/) {
  logLine("MeetingModel deleteTerminalWith");
}

void MeetingModel::setConfWaterMark(bool /*on*/) {
  logLine("MeetingModel setConfWaterMark");
}

void MeetingModel::getConfInfo() {
  logLine("MeetingModel getConfInfo");
}

void MeetingModel::getOnlineMtRangeTerReq() {
  logLine("MeetingModel getOnlineMtRangeTerReq");
}

void MeetingModel::getOfflineMtRangeTerReq() {
  logLine("MeetingModel getOfflineMtRangeTerReq");
}

bool MeetingModel::isLocalTerMinalByMcuId(uint32_t /*mcuId*/, uint32_t /*terId*/) const {
  logLine("MeetingModel isLocalTerMinalByMcuId");
  return false;
}

std::string MeetingModel::getMeetingMemberNameByMcuId(uint32_t /*mcuId*/, uint32_t /*terId*/) const {
  logLine("MeetingModel getMeetingMemberNameByMcuId");
  return {};
}

bool MeetingModel::getCurrentMemberIsInMeeting(const MeetingMemberData& /*member*/) const {
  logLine("MeetingModel getCurrentMemberIsInMeeting");
  return false;
}

MeetingMemberDataPtr MeetingModel::selectMeetingMemberByMcuId(uint32_t /*mcuId*/, uint32_t /*terId*/) const {
  logLine("MeetingModel selectMeetingMemberByMcuId");
  return {};
}

MeetingMemberDataPtr MeetingModel::selectMeetingMemberByE164(const std::string& /*e164*/) const {
  logLine("MeetingModel selectMeetingMemberByE164");
  return {};
}

MeetingMemberDataPtr MeetingModel::removeMeetingMemberByMtId(const TMtId_Api& /*id*/) {
  logLine("MeetingModel removeMeetingMemberByMtId");
  return {};
}

bool MeetingModel::getMemberInTerminalJoinMemberArrayByMtId(const TMtId_Api& /*id*/) const {
  logLine("MeetingModel getMemberInTerminalJoinMemberArrayByMtId");
  return false;
}

void MeetingModel::removeMemberFromTerminalJoinMemberArrayByMtId(const TMtId_Api& /*id*/) {
  logLine("MeetingModel removeMemberFromTerminalJoinMemberArrayByMtId");
}

void MeetingModel::addMeetingMember(const MeetingMemberDataPtr& /*member*/) {
  logLine("MeetingModel addMeetingMember");
}

void MeetingModel::addNotMeetingMember(const MeetingMemberDataPtr& /*member*/, const std::vector<MemberDetailDataPtr>& /*tempArray*/) {
  logLine("MeetingModel addNotMeetingMember");
}

bool MeetingModel::matchVipListAndMeetingMemberArray() {
  logLine("MeetingModel matchVipListAndMeetingMemberArray");
  return false;
}

bool MeetingModel::setTerminalStatusByEntityStatus(const TMtEntityStatus_Api& /*status*/) {
  logLine("MeetingModel setTerminalStatusByEntityStatus");
  return false;
}

void MeetingModel::updateNotMeetingMember() {
  logLine("MeetingModel updateNotMeetingMember");
}

void MeetingModel::translateConfInfo(const TMtConfInfo_Api& /*info*/, MeetingDetailData& /*detail*/) {
  logLine("MeetingModel translateConfInfo");
}

void MeetingModel::translateEntityInfo(const TMTEntityInfo_Api& /*entity*/, MeetingMemberData& /*member*/, bool /*withCsrc*/) {
  logLine("MeetingModel translateEntityInfo");
}

}  // namespace orb
