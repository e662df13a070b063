// MeetingModel: the RTC stream list and the played-stream set.
#include "orb/meeting/meetingmodel.h"

namespace orb {

void MeetingModel::rtcStreamListNotify(const Note& /*note*/) {
  logLine("MeetingModel rtcStreamListNotify");
}

void MeetingModel::rtcStreamAddNotify(const Note& /*note*/) {
  logLine("MeetingModel rtcStreamAddNotify");
}

void MeetingModel::rtcStreamLeftNotify(const Note& /*note*/) {
  logLine("MeetingModel rtcStreamLeftNotify");
}

void MeetingModel::rtcMixStreamChangeNotify(const Note& /*note*/) {
  logLine("MeetingModel rtcMixStreamChangeNotify");
}

void MeetingModel::rtcPlayNotify(const Note& /*note*/) {
  logLine("MeetingModel rtcPlayNotify");
}

void MeetingModel::meetingReceiveAssistantStream(const Note& /*note*/) {
  logLine("MeetingModel meetingReceiveAssistantStream");
}

void MeetingModel::assSndSreamStatus(const Note& /*note*/) {
  logLine("MeetingModel assSndSreamStatus");
}

void MeetingModel::assistantStreamSender(const Note& /*note*/) {
  logLine("MeetingModel assistantStreamSender");
}

void MeetingModel::primeVideoOffNotify(const Note& /*note*/) {
  logLine("MeetingModel primeVideoOffNotify");
}

void MeetingModel::startChangeMeetingNotify(const Note& /*note*/) {
  logLine("MeetingModel startChangeMeetingNotify");
}

void MeetingModel::setSendAssistantStream(int32_t /*on*/) {
  logLine("MeetingModel setSendAssistantStream");
}

void MeetingModel::addPlayedRtcStreamInfoData(const RtcStreamInfoDataPtr& /*info*/) {
  logLine("MeetingModel addPlayedRtcStreamInfoData");
}

int64_t MeetingModel::removePlayedRtcStreamInfoData(const RtcStreamInfoDataPtr& /*info*/) {
  logLine("MeetingModel removePlayedRtcStreamInfoData");
  return -1;
}

int64_t MeetingModel::removePlayedRtcStreamDataByMtId(const TMtId_Api& /*id*/) {
  logLine("MeetingModel removePlayedRtcStreamDataByMtId");
  return -1;
}

bool MeetingModel::addPlayedRtcStreamDataByMeetingMember(const MeetingMemberDataPtr& /*member*/) {
  logLine("MeetingModel addPlayedRtcStreamDataByMeetingMember");
  return false;
}

void MeetingModel::removeAssistantPlayedRtcStreamInfoData() {
  logLine("MeetingModel removeAssistantPlayedRtcStreamInfoData");
}

void MeetingModel::removeAssistantaStreamDataFromStreamArray() {
  logLine("MeetingModel removeAssistantaStreamDataFromStreamArray");
}

void MeetingModel::reAddAssistantaStreamDataFromStreamArray() {
  logLine("MeetingModel reAddAssistantaStreamDataFromStreamArray");
}

RtcStreamDataPtr MeetingModel::getRtcStreamDataByTMtid(const TMtId_Api& /*id*/) const {
  logLine("MeetingModel getRtcStreamDataByTMtid");
  return {};
}

RtcStreamDataPtr MeetingModel::getRtcStreamDataByMcuId(uint32_t /*mcuId*/, uint32_t /*terId*/) const {
  logLine("MeetingModel getRtcStreamDataByMcuId");
  return {};
}

bool MeetingModel::getStreamDataIsExist(const RtcStreamInfoData& /*info*/) const {
  logLine("MeetingModel getStreamDataIsExist");
  return false;
}

bool MeetingModel::getContainsAssistantStream() const {
  logLine("MeetingModel getContainsAssistantStream");
  return false;
}

int64_t MeetingModel::getAllStreamsArrayIndexByAssistantData() const {
  logLine("MeetingModel getAllStreamsArrayIndexByAssistantData");
  return -1;
}

int64_t MeetingModel::getUIArrayIndexByAssistantData() const {
  logLine("MeetingModel getUIArrayIndexByAssistantData");
  return -1;
}

uint64_t MeetingModel::getIndexByPlayedRtcStreamData(const RtcStreamData& /*entry*/) const {
  logLine("MeetingModel getIndexByPlayedRtcStreamData");
  return 0;
}

int64_t MeetingModel::getIndexByUIArrayStreamData(const RtcStreamData& /*entry*/) const {
  logLine("MeetingModel getIndexByUIArrayStreamData");
  return -1;
}

RtcStreamDataPtr MeetingModel::selectPlayedRtcStreamData(uint64_t /*index*/) const {
  logLine("MeetingModel selectPlayedRtcStreamData");
  return {};
}

RtcStreamDataPtr MeetingModel::selectForceBroadCastStreamData(uint64_t /*index*/) const {
  logLine("MeetingModel selectForceBroadCastStreamData");
  return {};
}

bool MeetingModel::isPhoneTypeByRtcData(const RtcStreamData& /*entry*/) const {
  logLine("MeetingModel isPhoneTypeByRtcData");
  return false;
}

bool MeetingModel::isNeedRtcPlay(const TMtId_Api& /*id*/) const {
  logLine("MeetingModel isNeedRtcPlay");
  return false;
}

RtcStreamDataPtr MeetingModel::selectRtcPlayStreamByTrackId(const std::string& /*trackId*/, bool /*isVideo*/, uint32_t* /*indexOf*/) const {
  logLine("MeetingModel selectRtcPlayStreamByTrackId");
  return {};
}

void MeetingModel::addRtcStreamInfoData(const RtcStreamInfoDataPtr& /*info*/) {
  logLine("MeetingModel addRtcStreamInfoData");
}

void MeetingModel::removeRtcStreamInfoData(const RtcStreamInfoDataPtr& /*info*/) {
  logLine("MeetingModel removeRtcStreamInfoData");
}

void MeetingModel::rtcGetAssistantStreamSenderByMtId(const TMtId_Api& /*id*/, bool /*isReceivetAssistant*/) {
  logLine("MeetingModel rtcGetAssistantStreamSenderByMtId");
}

void MeetingModel::endisAssistantStreamSenderStatus() {
  logLine("MeetingModel endisAssistantStreamSenderStatus");
}

}  // namespace orb
