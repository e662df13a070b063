// MeetingModel: the chair and floor requests, recording and the data meeting,
// the conference notices and the video-mix layouts. Their handlers and
// operations only log for now; arming's requests (setSubMtList,
// getEncryptType) are sent.
#include "orb/meeting/meetingmodel.h"

#include "mtc/ctrl/confctrl.h"

namespace orb {

void MeetingModel::applyChairNotify(const Note& /*note*/) {
  logLine("MeetingModel applyChairNotify");
}

void MeetingModel::applyChairResponse(const Note& /*note*/) {
  logLine("MeetingModel applyChairResponse");
}

void MeetingModel::releaseChairResponse(const Note& /*note*/) {
  logLine("MeetingModel releaseChairResponse");
}

void MeetingModel::applySpeakNotify(const Note& /*note*/) {
  logLine("MeetingModel applySpeakNotify");
}

void MeetingModel::releaseSpeakResponse(const Note& /*note*/) {
  logLine("MeetingModel releaseSpeakResponse");
}

void MeetingModel::isSpeakerNotify(const Note& /*note*/) {
  logLine("MeetingModel isSpeakerNotify");
}

void MeetingModel::muteNotify(const Note& /*note*/) {
  logLine("MeetingModel muteNotify");
}

void MeetingModel::quietNotify(const Note& /*note*/) {
  logLine("MeetingModel quietNotify");
}

void MeetingModel::getMtListAudStatusNotify(const Note& /*note*/) {
  logLine("MeetingModel getMtListAudStatusNotify");
}

void MeetingModel::makeTerMuteNotify(const Note& /*note*/) {
  logLine("MeetingModel makeTerMuteNotify");
}

void MeetingModel::chairInviteMtFailedResult(const Note& /*note*/) {
  logLine("MeetingModel chairInviteMtFailedResult");
}

void MeetingModel::dcsUserApplyOperNotify(const Note& /*note*/) {
  logLine("MeetingModel dcsUserApplyOperNotify");
}

void MeetingModel::applyChairman() {
  logLine("MeetingModel applyChairman");
}

void MeetingModel::releaseChairman() {
  logLine("MeetingModel releaseChairman");
}

void MeetingModel::applySpeaker() {
  logLine("MeetingModel applySpeaker");
}

void MeetingModel::acceptApplyChairAtIndex(uint64_t /*index*/) {
  logLine("MeetingModel acceptApplyChairAtIndex");
}

void MeetingModel::rejectApplyChair() {
  logLine("MeetingModel rejectApplyChair");
}

void MeetingModel::acceptApplySpeakAtIndex(uint64_t /*index*/) {
  logLine("MeetingModel acceptApplySpeakAtIndex");
}

void MeetingModel::rejectAllApplySpeak() {
  logLine("MeetingModel rejectAllApplySpeak");
}

void MeetingModel::assignChairWithMemberData(const MeetingMemberData& /*member*/) {
  logLine("MeetingModel assignChairWithMemberData");
}

void MeetingModel::setMemberMuteWith(const MeetingMemberData& /*member*/, bool /*isMute*/) {
  logLine("MeetingModel setMemberMuteWith");
}

void MeetingModel::setAllMemberMute(bool /*mute*/) {
  logLine("MeetingModel setAllMemberMute");
}

void MeetingModel::changeTerminalMute() {
  logLine("MeetingModel changeTerminalMute");
}

void MeetingModel::changeTerminalQuiet() {
  logLine("MeetingModel changeTerminalQuiet");
}

void MeetingModel::changeLocalMute(bool /*mute*/) {
  logLine("MeetingModel changeLocalMute");
}

void MeetingModel::changeLocalQuiet(bool /*quiet*/) {
  logLine("MeetingModel changeLocalQuiet");
}

void MeetingModel::getMemberAudioStatus() {
  logLine("MeetingModel getMemberAudioStatus");
}

void MeetingModel::acceptApplyCooperationAtIndex(uint64_t /*index*/) {
  logLine("MeetingModel acceptApplyCooperationAtIndex");
}

void MeetingModel::rejectApplyCooperationAtIndex(uint64_t /*index*/) {
  logLine("MeetingModel rejectApplyCooperationAtIndex");
}

void MeetingModel::acceptApplyCooperationWithIndexArray(const std::vector<uint64_t>& /*indices*/) {
  logLine("MeetingModel acceptApplyCooperationWithIndexArray");
}

void MeetingModel::acceptAllApplyCooperation() {
  logLine("MeetingModel acceptAllApplyCooperation");
}

void MeetingModel::rejectAllApplyCooperation() {
  logLine("MeetingModel rejectAllApplyCooperation");
}

bool MeetingModel::getMemberIsMuteByMcuId(uint32_t /*mcuId*/, uint32_t /*terId*/) const {
  logLine("MeetingModel getMemberIsMuteByMcuId");
  return false;
}

bool MeetingModel::geMemberIsAudioOnlyByMcuId(uint32_t /*mcuId*/, uint32_t /*terId*/) const {
  logLine("MeetingModel geMemberIsAudioOnlyByMcuId");
  return false;
}

std::string MeetingModel::getFirstMembertNameWithNotMute() const {
  logLine("MeetingModel getFirstMembertNameWithNotMute");
  return {};
}

void MeetingModel::modifyLocalConfigValueOnKey(const std::string& /*key*/, const std::string& /*value*/) {
  logLine("MeetingModel modifyLocalConfigValueOnKey");
}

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

void MeetingModel::meetingWillEndNotify(const Note& /*note*/) {
  logLine("MeetingModel meetingWillEndNotify");
}

void MeetingModel::meetingDelayNotify(const Note& /*note*/) {
  logLine("MeetingModel meetingDelayNotify");
}

void MeetingModel::prolongResultNotify(const Note& /*note*/) {
  logLine("MeetingModel prolongResultNotify");
}

void MeetingModel::callEncryptNotify(const Note& /*note*/) {
  logLine("MeetingModel callEncryptNotify");
}

void MeetingModel::getEncryptTypeResponse(const Note& /*note*/) {
  logLine("MeetingModel getEncryptTypeResponse");
}

void MeetingModel::getEncryptTypeNotify(const Note& /*note*/) {
  logLine("MeetingModel getEncryptTypeNotify");
}

void MeetingModel::confTypeNotify(const Note& /*note*/) {
  logLine("MeetingModel confTypeNotify");
}

void MeetingModel::smsNotify(const Note& /*note*/) {
  logLine("MeetingModel smsNotify");
}

void MeetingModel::meetingTypeNotify(const Note& /*note*/) {
  logLine("MeetingModel meetingTypeNotify");
}

void MeetingModel::meetingTypeRjkNotify(const Note& /*note*/) {
  logLine("MeetingModel meetingTypeRjkNotify");
}

void MeetingModel::modifyConfResultNotify(const Note& /*note*/) {
  logLine("MeetingModel modifyConfResultNotify");
}

void MeetingModel::changeMeetingCompleteNotify(const Note& /*note*/) {
  logLine("MeetingModel changeMeetingCompleteNotify");
}

void MeetingModel::setStaticPicturNotify(const Note& /*note*/) {
  logLine("MeetingModel setStaticPicturNotify");
}

void MeetingModel::delayMeeting(uint16_t /*minutes*/) {
  logLine("MeetingModel delayMeeting");
}

void MeetingModel::getEncryptType() {
  logLine("MeetingModel getEncryptType");
  if (CConfCtrl* conf = confCtrl()) conf->GetEncryptTypeReq();
}

void MeetingModel::setSubMtList(bool sub) {
  logLine("MeetingModel setSubMtList");
  if (CConfCtrl* conf = confCtrl()) conf->SetSubMtList(sub ? 1 : 0);
}

void MeetingModel::modifyConfOpenModeCmd(int32_t /*mode*/) {
  logLine("MeetingModel modifyConfOpenModeCmd");
}

void MeetingModel::setConfPassword(const std::string& /*password*/) {
  logLine("MeetingModel setConfPassword");
}

void MeetingModel::quitConfWithNoPassword() {
  logLine("MeetingModel quitConfWithNoPassword");
}

void MeetingModel::applyChangeMeeting() {
  logLine("MeetingModel applyChangeMeeting");
}

void MeetingModel::hideLogo() {
  logLine("MeetingModel hideLogo");
}

void MeetingModel::restartMeetingVideo() {
  logLine("MeetingModel restartMeetingVideo");
}

void MeetingModel::joinMeetingChatroom() {
  logLine("MeetingModel joinMeetingChatroom");
}

void MeetingModel::quitMeetingChatroom() {
  logLine("MeetingModel quitMeetingChatroom");
}

void MeetingModel::changeEncryptTypeToString(int32_t /*type*/) {
  logLine("MeetingModel changeEncryptTypeToString");
}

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
