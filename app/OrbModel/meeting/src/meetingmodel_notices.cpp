// MeetingModel: the conference notices: end and prolong, encryption, meeting types, short messages, password, open mode, logo and the meeting switch.
// (to be filled: the handlers and operations only log for now)
#include "orb/meeting/meetingmodel.h"

#include "mtc/ctrl/confctrl.h"

namespace orb {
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


}  // namespace orb
