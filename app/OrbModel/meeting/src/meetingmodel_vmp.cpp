// MeetingModel: the video-mix layouts: composition, custom layouts, forced views and what the terminal sees.
// (to be filled: the handlers and operations only log for now)
#include "orb/meeting/meetingmodel.h"

namespace orb {
void MeetingModel::getConfVMPResult(const Note& /*note*/) {
  logLine("MeetingModel getConfVMPResult");
}

void MeetingModel::youAreSeeing_Ntf(const Note& /*note*/) {
  logLine("MeetingModel youAreSeeing_Ntf");
}

void MeetingModel::startCustomVMPResult_Ntf(const Note& /*note*/) {
  logLine("MeetingModel startCustomVMPResult_Ntf");
}

void MeetingModel::stopCustomVMPResult_Ntf(const Note& /*note*/) {
  logLine("MeetingModel stopCustomVMPResult_Ntf");
}

void MeetingModel::viewMtParamNotify(const Note& /*note*/) {
  logLine("MeetingModel viewMtParamNotify");
}

void MeetingModel::getCustomVMPResultNotify(const Note& /*note*/) {
  logLine("MeetingModel getCustomVMPResultNotify");
}

void MeetingModel::getIsMulitImageComposing() {
  logLine("MeetingModel getIsMulitImageComposing");
}

void MeetingModel::setMultiImageComposingState(bool /*on*/) {
  logLine("MeetingModel setMultiImageComposingState");
}

void MeetingModel::startCustomVMPWithIndex(int64_t /*index*/) {
  logLine("MeetingModel startCustomVMPWithIndex");
}

void MeetingModel::stopCustomVMP() {
  logLine("MeetingModel stopCustomVMP");
}

int64_t MeetingModel::getIndexByConfVmpData() const {
  logLine("MeetingModel getIndexByConfVmpData");
  return -1;
}

int64_t MeetingModel::getIndexByAllMemberListConfVmpData() const {
  logLine("MeetingModel getIndexByAllMemberListConfVmpData");
  return -1;
}

void MeetingModel::removeConfVmpData() {
  logLine("MeetingModel removeConfVmpData");
}

bool MeetingModel::isExistVmpMemberInEnableAudience() const {
  logLine("MeetingModel isExistVmpMemberInEnableAudience");
  return false;
}

MemberDetailDataPtr MeetingModel::selectVmpMemberByMcuId(uint32_t /*mcuId*/, uint32_t /*terId*/) const {
  logLine("MeetingModel selectVmpMemberByMcuId");
  return {};
}

void MeetingModel::getVmpMembersFrom(const TMtVmpParam_Api& /*param*/) {
  logLine("MeetingModel getVmpMembersFrom");
}

void MeetingModel::getVmpMembersContactInfo() {
  logLine("MeetingModel getVmpMembersContactInfo");
}

void MeetingModel::sortRTCStreamByCustomVMPResult(const TMtCustomVmpParam_Api& /*param*/) {
  logLine("MeetingModel sortRTCStreamByCustomVMPResult");
}

bool MeetingModel::addVmpStreamDataToForceArray() {
  logLine("MeetingModel addVmpStreamDataToForceArray");
  return false;
}

void MeetingModel::addVmpStreamDataToRtcStreamsArray() {
  logLine("MeetingModel addVmpStreamDataToRtcStreamsArray");
}


}  // namespace orb
