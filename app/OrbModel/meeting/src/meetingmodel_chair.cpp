// MeetingModel: the chair and speaker operations the conference information calls.
#include "orb/meeting/meetingmodel.h"

namespace orb {

void MeetingModel::changeMemberManager(uint64_t /*mtId*/) {
  logLine("MeetingModel changeMemberManager");
}

void MeetingModel::changeMemberSpeaker(uint64_t /*mtId*/) {
  logLine("MeetingModel changeMemberSpeaker");
}

void MeetingModel::setMeetingManagerName() {
  logLine("MeetingModel setMeetingManagerName");
}

void MeetingModel::setMeetingSpeakerName() {
  logLine("MeetingModel setMeetingSpeakerName");
}

void MeetingModel::getMeetingHasSpeakerMtId(uint64_t /*speakerId*/, uint64_t /*managerId*/) {
  logLine("MeetingModel getMeetingHasSpeakerMtId");
}

void MeetingModel::saveManagerNameAndSpeakerName() {
  logLine("MeetingModel saveManagerNameAndSpeakerName");
}

void MeetingModel::addMeetingHistoryData(const std::string& /*text*/) {
  logLine("MeetingModel addMeetingHistoryData");
}

}  // namespace orb
