// MeetingModel: chair, speaker and floor requests: the applications and their answers, handing over the chair, muting and quieting, audio states, invitation failures and the drawing-right applications.
// (to be filled: the handlers and operations only log for now)
#include "orb/meeting/meetingmodel.h"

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


}  // namespace orb
