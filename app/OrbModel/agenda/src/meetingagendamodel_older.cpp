// MeetingAgendaModel: the platform's older list interface (rooms, short
// meetings, end of list), the declined and the unanswered meetings.
#include <algorithm>
#include <cstring>
#include <utility>

#include "agendatext.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/modelhelpers.h"
#include "orb/sound.h"
#include "orb/store/contactstore.h"

namespace orb {

namespace agendaolder {

// Runs the older list query and files its answers into the containers that the two-phase query
// also uses; both share restGetState_, and either starts only from idle. The first room page
// clears those containers, and the meeting pages add to them without clearing, so rooms must come
// first. A meeting goes to the confirmed day groups or to the declined ones by the login user's
// response. The end step then marks clashes, decides on a reminder and reports. Running-now is
// worked out before agendaCondition_ is taken.
constexpr double kDaySeconds = 86'400;

// Statuses the meeting step skips.
bool SkippedStatus(int32_t status) { return status == 5 || status == 6 || status == 7; }

}  // namespace agendaolder

// ---- the request

void MeetingAgendaModel::queryAgendaList() {
  int32_t expected = kRestIdle;
  if (!restGetState_.compare_exchange_strong(expected, kRestRequested)) return;
  log("queryAgendaList");
  armQueryStallGuard();
  requestServerTime();
  double now = double(OrbModel::getServerTime());
  // A server time of 0 means none is known, and the local date stands in.
  if (now == 0) now = double(TimeUtil::timeStampWithString(TimeUtil::getCurrentDate(), 1));
  const std::string deadLine = deadLineTime();
  // With a deadline stored the range ends one day past it, so a stamp of 1,000,000 gives
  // 1,086,400; otherwise it ends kEightDays after now.
  const double end = !deadLine.empty() ? double(TimeUtil::timeStampWithString(deadLine, 1)) + agendaolder::kDaySeconds
                                       : now + double(kEightDays);
  TMTMeetingList_Api request;
  std::memset(&request, 0, sizeof request);
  agendatext::PutText(request.achStartDay, TimeUtil::timeStringWithStamp(now - double(kThirtyDays), 1));
  agendatext::PutText(request.achEndDay, TimeUtil::timeStringWithStamp(end, 1));
  request.bIsConfirm = 0;
  CMtEntityCtrl* owner = MtEntityPtr();
  if (owner != nullptr) (void)owner->GetMeetingCtrl()->RestGetMeetingListReq(&request);
}

// ---- the three events

void MeetingAgendaModel::restGetMeetingShortRoom(const Note& note) {
  log("restGetMeetingShortRoom");
  runOnAgendaQueue(note, &MeetingAgendaModel::shortRoomStep);
}

void MeetingAgendaModel::restGetMeetingRoomId(const Note&) { log("restGetMeetingRoomId"); }

void MeetingAgendaModel::restGetShortMeeting(const Note& note) {
  log("restGetShortMeeting");
  runOnAgendaQueue(note, &MeetingAgendaModel::shortMeetingStep);
}

void MeetingAgendaModel::restGetMeetingListFinish(const Note& note) {
  log("restGetMeetingListFinish");
  runOnAgendaQueue(note, &MeetingAgendaModel::olderFinishStep);
}

void MeetingAgendaModel::translateTMTShortRoom(const TMTShortRoom_Api& room, MeetingRoomData& data) {
  fillMeetingRoomData(room, data);
}

void MeetingAgendaModel::shortRoomStep(const Note& note) {
  const auto rooms = agendatext::Payload<TMTShortRooms_Api>(note, "TMTShortRooms_Api");
  int32_t expected = kRestRequested;
  if (restGetState_.compare_exchange_strong(expected, kRestOlderList)) removeAllAgendaArray();
  touchQueryStallGuard();
  // iCount is signed: a value of -1 turned straight into size_t would be huge, so it is raised to
  // 0 first and then cut to the array's size.
  const size_t count = std::min<size_t>(size_t(std::max<int32_t>(rooms->iCount, 0)), std::size(rooms->atItems));
  for (size_t i = 0; i < count; ++i) {
    auto room = std::make_shared<MeetingRoomData>();
    translateTMTShortRoom(rooms->atItems[i], *room);
    // Written in the same decimal form as the room ids in translateTMTShortMeeting; the two must
    // stay alike to be matched. A repeated id replaces the earlier room.
    const std::string key = std::to_string(rooms->atItems[i].iId);
    std::lock_guard<std::mutex> guard(agendaCondition_);
    meetingRoomDictionary_[key] = std::move(room);
  }
}

void MeetingAgendaModel::translateTMTShortMeeting(const TMTShortMeeting_Api& meeting, MeetingAgendaData& data) const {
  data.setAgendaId(meeting.iId);
  data.setSubject(agendatext::FieldText(meeting.achSubject));
  data.setStartTime(agendatext::FieldText(meeting.achStarttime));
  data.setEndTime(agendatext::FieldText(meeting.achEndtime));
  const std::string organizer = agendatext::FieldText(meeting.achOrganizerniid);
  data.setOrganizerNiid(organizer);
  data.setStatus(uint32_t(meeting.iStatus));
  data.setIsVideoMeeting(meeting.iIsvideomeeting != 0);
  const std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  const bool own = user && user->niid && *user->niid == organizer;
  // The user's own meeting gets kAgendaResponseCustom whatever feedback status was sent, and
  // shortMeetingStep treats that like an accepted one.
  data.setParticipatResponseType(own ? kAgendaResponseCustom : meeting.emFeedbackStatus);
  data.setRegularId(meeting.iRegularid);
  // With no rooms the record's room ids are left unset, not set to an empty list.
  if (meeting.tRoomIds.iCount > 0) {
    const size_t n = std::min<size_t>(size_t(meeting.tRoomIds.iCount), std::size(meeting.tRoomIds.aiItems));
    auto ids = std::make_shared<AgendaTextList>();
    ids->reserve(n);
    for (size_t i = 0; i < n; ++i) ids->push_back(std::to_string(meeting.tRoomIds.aiItems[i]));
    data.setRoomIds(std::move(ids));
  }
}

std::shared_ptr<const Bytes> MeetingAgendaModel::portraitOfOrganizer(const std::string& niid, bool lookUpStore) const {
  const std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  if (user && user->niid && *user->niid == niid) {
    // For the login user's own meeting the user record decides alone: without a portrait the
    // result is null and the store is not asked.
    return user->portrait64 ? std::make_shared<const Bytes>(*user->portrait64) : nullptr;
  }
  if (!lookUpStore) return nullptr;
  const std::optional<ContactData> contact =
      deps_.contactByNiid ? deps_.contactByNiid(niid) : ContactEntityController::selectContactByNiid(niid);
  if (contact && contact->portrait64) return std::make_shared<const Bytes>(*contact->portrait64);
  return nullptr;
}

void MeetingAgendaModel::shortMeetingStep(const Note& note) {
  const auto meetings = agendatext::Payload<TMTShortMeetings_Api>(note, "TMTShortMeetings_Api");
  touchQueryStallGuard();
  const std::string today = TimeUtil::timeStringWithStamp(localNow(), 1);
  const size_t count = std::min<size_t>(meetings->dwCount, std::size(meetings->atItems));
  for (size_t i = 0; i < count; ++i) {
    const TMTShortMeeting_Api& entry = meetings->atItems[i];
    if (entry.iId == -1 || agendaolder::SkippedStatus(entry.iStatus)) continue;
    auto agenda = std::make_shared<MeetingAgendaData>();
    translateTMTShortMeeting(entry, *agenda);
    agenda->setPortrait64(portraitOfOrganizer(agenda->organizerNiidText(), true));
    // Responses other than the four tested below leave the meeting out altogether. An unanswered
    // one is listed among the confirmed groups, not through addNoFeedbackAgenda.
    const int32_t response = agenda->participatResponseType();
    const std::string start = agenda->startTimeText();
    // Outside the lock: running-now reads only the record and the clock.
    bool listed = false;
    if (response == kAgendaResponseNoFeedback || response == kAgendaResponseParticipant ||
        response == kAgendaResponseCustom) {
      if (agenda->status() != kAgendaStateEnd) {
        // The day is matched as text over the first ten characters, and something must follow it:
        // with today 2026-03-03, a start of 2026-03-03 10:00 counts and the bare date, ten
        // characters long, does not.
        const bool isToday = start.size() >= 11 && start.compare(0, 10, today) == 0;
        // A meeting begun on an earlier day is still listed while it runs. Today comes from
        // localNow(), but isRunningNow uses the server's time.
        listed = isToday || (agenda->status() == kAgendaStateStart && isRunningNow(*agenda));
      }
      if (listed) {
        std::lock_guard<std::mutex> guard(agendaCondition_);
        addConfirmedAgendaLocked(agenda);
      }
    } else if (response == kAgendaResponseReject) {
      addRejectAgenda(agenda);
    }
  }
}

// ---- declined and unanswered meetings

void MeetingAgendaModel::addRejectAgenda(const MeetingAgendaDataPtr& agenda) {
  if (!agenda) return;
  const bool running = agenda->status() == kAgendaStateStart && isRunningNow(*agenda);
  std::lock_guard<std::mutex> guard(agendaCondition_);
  if (!running) addRejectAgendaLocked(agenda);
}

void MeetingAgendaModel::addRejectAgendaLocked(const MeetingAgendaDataPtr& agenda) {
  const uint32_t status = agenda->status();
  if (status == kAgendaStateEnd || status == 4) return;
  // Declined meetings are counted and grouped here but not put into notRejectMeetingArray_, so
  // they take no part in clashes.
  ++rejectCount_;
  const std::string start = agenda->startTimeText();
  if (!rejectMeetingArray_.empty() && !rejectMeetingArray_.back().empty() &&
      agendatext::DayKey(rejectMeetingArray_.back().back()->startTimeText()) == agendatext::DayKey(start)) {
    rejectMeetingArray_.back().push_back(agenda);
  } else {
    rejectMeetingArray_.push_back(MeetingAgendaArray{agenda});
  }
}

void MeetingAgendaModel::addNoFeedbackAgenda(const MeetingAgendaDataPtr& agenda) {
  if (!agenda) return;
  const bool running = agenda->status() == kAgendaStateStart && isRunningNow(*agenda);
  if (running) return;
  std::lock_guard<std::mutex> guard(agendaCondition_);
  addNoFeedbackAgendaLocked(agenda);
}

void MeetingAgendaModel::addNoFeedbackAgendaLocked(const MeetingAgendaDataPtr& agenda) {
  const uint32_t status = agenda->status();
  if (status == kAgendaStateEnd || status == 4) return;
  const std::string start = agenda->startTimeText();
  const std::string day(agendatext::DayKey(start));
  const int32_t regularId = agenda->regularId();
  SelectedMeetingAgendaDataPtr target;
  std::optional<size_t> insertAt;
  bool drop = false;
  // Walks the groups from the latest day to the earliest, which needs them kept in ascending
  // order. Of a series (regularId above 0) just the earliest day stays: with series 7 listed on
  // 2026-03-05, a new meeting on 2026-03-03 removes that entry, and one on 2026-03-09 is dropped.
  for (size_t k = noFeedbackMeetingArray_.size(); k-- > 0;) {
    const SelectedMeetingAgendaDataPtr& group = noFeedbackMeetingArray_[k];
    const std::string groupDay = group->startDayText();
    MeetingAgendaArrayPtr list = group->agendaArray();
    if (!list) {
      list = std::make_shared<MeetingAgendaArray>();
      group->setAgendaArray(list);
    }
    if (groupDay > day) {
      // regularCount tells how many series meetings the group has, so 0 spares the search.
      if (group->regularCount() != 0 && regularId > 0) {
        auto it = std::find_if(list->begin(), list->end(),
                               [regularId](const MeetingAgendaDataPtr& m) { return m->regularId() == regularId; });
        if (it != list->end()) {
          list->erase(it);
          group->setRegularCount(group->regularCount() - 1);
        }
      }
    } else if (groupDay == day) {
      target = group;
    } else {
      // The first earlier group met is the nearest one, so a new group belongs right behind it.
      // For groups on days 1, 3 and 6 and a new day 4, k is 1 and insertAt becomes 2. With no
      // earlier group the index falls back to 0.
      if (!insertAt) insertAt = k + 1;
      // A single meeting has no series to look for, so the remaining earlier groups need not be
      // read.
      if (regularId <= 0) break;
      if (group->regularCount() != 0 &&
          std::any_of(list->begin(), list->end(),
                      [regularId](const MeetingAgendaDataPtr& m) { return m->regularId() == regularId; })) {
        drop = true;
      }
    }
  }
  if (drop) return;
  if (target) {
    MeetingAgendaArrayPtr list = target->agendaArray();
    auto pos = list->begin();
    for (auto it = list->begin(); it != list->end(); ++it) {
      // pos ends up behind the last entry whose start is not later, so equal starts keep their
      // order of arrival: a new 09:00 goes between 09:00 and 11:00.
      if ((*it)->startTimeText() <= start) pos = it + 1;
    }
    list->insert(pos, agenda);
    if (regularId > 0) target->setRegularCount(target->regularCount() + 1);
  } else {
    auto group = std::make_shared<SelectedMeetingAgendaData>();
    group->setStartDay(day);
    group->agendaArray()->push_back(agenda);
    group->setRegularCount(regularId > 0 ? 1 : 0);
    noFeedbackMeetingArray_.insert(noFeedbackMeetingArray_.begin() + std::ptrdiff_t(insertAt.value_or(0)), group);
  }
  ++noFeedbackCount_;
  // Unanswered meetings take part in clash detection like confirmed ones.
  notRejectMeetingArray_.push_back(agenda);
}

// ---- the end of the list

void MeetingAgendaModel::olderFinishStep(const Note&) {
  bool any;
  {
    std::lock_guard<std::mutex> guard(agendaCondition_);
    any = !notRejectMeetingArray_.empty();
  }
  if (any) createClashedMeetingArray();
  setRestGetState(kRestIdle);
  bool remind = false;
  bool empty;
  {
    std::lock_guard<std::mutex> guard(agendaCondition_);
    uint64_t sum = 0;
    for (const SelectedMeetingAgendaDataPtr& g : noFeedbackMeetingArray_) {
      if (MeetingAgendaArrayPtr list = g->agendaArray()) sum += list->size();
    }
    // A reminder needs both a changed sum and a create notification: going from 2 unanswered to 3
    // with the flag set reminds, staying at 3 does not.
    if (sum != noFeedbackNumber_) {
      if (isReceiveCreateNotify_.exchange(false)) remind = true;
      noFeedbackNumber_ = sum;
    }
    // The flag is cleared even when the sum is unchanged, so a notification seen by this finish
    // cannot cause a reminder at a later one.
    isReceiveCreateNotify_.store(false);
    // Here empty means that all three kinds are missing, while the two-phase finish looks at the
    // confirmed groups alone.
    empty = noFeedbackMeetingArray_.empty() && participantMeetingArray_.empty() && rejectMeetingArray_.empty();
  }
  // Played after the lock is released, so the reminder does not hold up other users of the
  // containers.
  if (remind) {
    if (deps_.playReminder) {
      deps_.playReminder();
    } else {
      NDSoundAndVibrateUtil::playSoundAndVibrateReminder();
    }
  }
  reportList(empty);
}

}  // namespace orb
