// MeetingModel: the chair and speaker marks and names that the conference
// information sets, and the in-meeting history lines.
#include <cstdint>
#include <string>
#include <utility>

#include "orb/meeting/meetingmodel.h"
#include "orb/timeutil.h"

namespace orb {

namespace chair_names {
namespace {

// The name a participant is shown by: its name, or its number when it has
// no name.
std::string shownName(const MeetingMemberData& m) {
  std::string name = m.nameText();
  return name.empty() ? m.e164Text() : name;
}

// A history line's height: the measured text plus the line's margins, at
// least one line's row.
constexpr double kHistoryMinTextHeight = 19.0;
constexpr double kHistoryMargins = 20.0;
constexpr double kHistoryRowHeight = 36.0;
// TimeUtil's "yyyy-MM-dd HH:mm:ss".
constexpr int32_t kHistoryTimeFormat = 4;

}  // namespace
}  // namespace chair_names

void MeetingModel::changeMemberManager(uint64_t mtId) {
  const TMtId_Api id = mtIdFromU64(mtId);
  std::string managerName;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
      const bool chair = m->hasId(id.dwMcuId, id.dwTerId);
      m->setIsManager(chair);
      if (chair) managerName = chair_names::shownName(*m);
    }
  }
  meetingDetailData_->setManagerName(std::move(managerName));
}

void MeetingModel::changeMemberSpeaker(uint64_t mtId) {
  const TMtId_Api id = mtIdFromU64(mtId);
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  for (const MeetingMemberDataPtr& m : meetingMemberArray_) m->setIsSpeaker(m->hasId(id.dwMcuId, id.dwTerId));
}

void MeetingModel::setMeetingManagerName() {
  std::string name;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
      if (m->isManager()) {
        name = chair_names::shownName(*m);
        break;
      }
    }
  }
  meetingDetailData_->setManagerName(std::move(name));
}

void MeetingModel::setMeetingSpeakerName() {
  std::string name;
  {
    std::lock_guard<std::mutex> guard(meetingMemberCondition_);
    for (const MeetingMemberDataPtr& m : meetingMemberArray_) {
      if (m->isSpeaker()) {
        name = chair_names::shownName(*m);
        break;
      }
    }
  }
  meetingDetailData_->setSpeakerName(std::move(name));
}

void MeetingModel::getMeetingHasSpeakerMtId(uint64_t speakerId, uint64_t managerId) {
  meetingDetailData_->setHasSpeaker(speakerId != 0);
  meetingDetailData_->setHasManager(managerId != 0);
}

void MeetingModel::saveManagerNameAndSpeakerName() {
  const std::string manager = meetingDetailData_->managerNameText();
  const std::string speaker = meetingDetailData_->speakerNameText();
  std::string line;
  if (!manager.empty() && !speaker.empty()) {
    line = "当前管理方是[" + manager + "]，当前主讲人是[" + speaker + "]";
  } else if (!manager.empty()) {
    line = "当前管理方是[" + manager + "]，当前没有主讲人";
  } else if (!speaker.empty()) {
    line = "当前没有管理方，当前主讲人是[" + speaker + "]";
  } else {
    line = "当前没有管理方也没有主讲人";
  }
  addMeetingHistoryData(line);
}

void MeetingModel::addMeetingHistoryData(const std::string& text) {
  auto line = std::make_shared<MeetingHistoryData>();
  line->setHistoryTime(TimeUtil::getCurrentLocalTime(chair_names::kHistoryTimeFormat));
  line->setHistoryMessage(text);
  // Measured before the lock: the measure is the desktop's.
  const double height = deps_.textMeasure->historyLineHeight(text);
  line->setMessageHeight(height > chair_names::kHistoryMinTextHeight ? height + chair_names::kHistoryMargins
                                                                     : chair_names::kHistoryRowHeight);
  std::lock_guard<std::mutex> guard(meetingMemberCondition_);
  // Newest first; past the bound the oldest lines go.
  if (meetingHistoryArray_.size() >= kMaxMeetingHistoryLines) meetingHistoryArray_.resize(kMaxMeetingHistoryLines - 1);
  meetingHistoryArray_.insert(meetingHistoryArray_.begin(), std::move(line));
}

}  // namespace orb
