// AgendaDetailModel, the older interface: the meeting by its numeric agenda
// id with its participant pages and recurring series, start, end, change and
// member change of a booked meeting.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "agendadetailmodel_private.h"
#include "agendashared.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/store/contactstore.h"
#include "orb/timeutil.h"

namespace orb {

namespace agendadetail_older {

using agendadetail_shared::logLine;
using agendadetail_shared::peerText;
using apirecords::copyField;
using apirecords::format;

// Null while there is no entity; each request below is then left out, and no answer comes for it.
CMeetingCtrl* meetingCtrl() { return MtEntityPtr() != nullptr ? MtEntityPtr()->GetMeetingCtrl() : nullptr; }

constexpr int32_t kResponseCustom = 3;  // emResponseCustom
constexpr int32_t kTimeFormatDate = 1;  // "yyyy-MM-dd"
constexpr int32_t kTimeFormatFull = 4;  // "yyyy-MM-dd HH:mm:ss"

// Characters 12 to 16 ("HH:mm") of a "yyyy-MM-dd HH:mm:ss" text; empty for
// a text of 15 characters or fewer.
std::string shortTimeOf(const std::string& text) {
  // The wanted part ends at character 16, so a shorter text cannot hold it. From "yyyy-MM-dd
  // 09:30:00", position 11 with length 5 gives "09:30".
  if (text.size() <= 15) return std::string();
  return text.substr(11, 5);
}

// The day of a start time: a text longer than 10 characters is read as
// "yyyy-MM-dd HH:mm:ss" and written as "yyyy-MM-dd" (one that does not read
// keeps its first 10 characters).
std::string dayOf(const std::string& text) {
  if (text.size() <= 10) return text;
  const uint32_t stamp = TimeUtil::timeStampWithString(text, kTimeFormatFull);
  // The conversion's 0 is taken as "could not be read"; minutesBetween relies on the same meaning.
  if (stamp == 0) return text.substr(0, 10);
  return TimeUtil::timeStringWithStamp(stamp, kTimeFormatDate);
}

// Whole minutes from start to end (both "yyyy-MM-dd HH:mm:ss"); 0 when one
// does not read or the end is not after the start.
uint32_t minutesBetween(const std::string& start, const std::string& end) {
  const uint32_t a = TimeUtil::timeStampWithString(start, kTimeFormatFull);
  const uint32_t b = TimeUtil::timeStampWithString(end, kTimeFormatFull);
  // The order has to be tested before the subtraction: the stamps are unsigned, and an end before
  // the start would wrap to a huge number. From 09:00:00 to 10:30:00 the difference is 5400
  // seconds, which gives 90 minutes; 59 seconds give 0.
  if (a == 0 || b == 0 || b <= a) return 0;
  return (b - a) / 60;
}

// Removes spaces and tabs at both ends; other white space stays. A text of blanks alone gives an
// empty string, because the two positions meet.
std::string trimmed(std::string_view text) {
  size_t from = 0, to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  return std::string(text.substr(from, to - from));
}

// Null means that there is no portrait. Bytes that are present but empty still give a pointer, to
// an empty value. The bytes are copied, so the result does not depend on the contact it came from.
std::shared_ptr<const Bytes> portraitOf(const std::optional<Bytes>& bytes) {
  if (!bytes) return nullptr;
  return std::make_shared<const Bytes>(*bytes);
}

}  // namespace agendadetail_older

// ---- the meeting by its agenda id

void AgendaDetailModel::initWithAgendaId(uint32_t agendaId) {
  // Stores the id and sends nothing; the caller asks for the meeting with
  // queryMeetingAgendaInfoByOldInterface.
  agendaId_.store(agendaId);
  isRegular_.store(false);
}

// Unlike the form for a single meeting, this one sends its requests at once, one for the series
// and one for the meeting. The ids must be stored first, as the second request reads agendaId_.
// The two answers are handled separately and neither handler waits for the other.
void AgendaDetailModel::initWithAgendaId(uint32_t agendaId, uint32_t regularId) {
  isRegular_.store(true);
  agendaId_.store(agendaId);
  regularId_.store(regularId);
  if (CMeetingCtrl* ctrl = agendadetail_older::meetingCtrl()) (void)ctrl->RestGetRegularReq(regularId);
  queryMeetingAgendaInfoByOldInterface();
}

void AgendaDetailModel::queryMeetingAgendaInfoByOldInterface() {
  if (CMeetingCtrl* ctrl = agendadetail_older::meetingCtrl()) (void)ctrl->RestGetMeetingInfoReq(agendaId_.load());
}

// Handles the meeting's main data; participants arrive separately in pages. This answer carries
// its error in the same record as the current interface does, while the other error checks of the
// older interface read the key pair.
void AgendaDetailModel::restGetMeetingInfo(const Note& note) {
  using namespace agendadetail_older;
  logLine("restGetMeetingInfo");
  const uint32_t error = agendadetail_shared::restErrorId(note);
  if (error != kSuccess) {
    logLine(format("restGetMeetingInfo:fail=%d", static_cast<int>(error)));
    raiseUpdate(false);
    return;
  }
  logLine("restGetMeetingInfo:success");
  auto info = apirecords::zeroedRecord<TMTConfInfoById_Api>();
  if (!apirecords::readRecord(note, "TMTConfInfoById_Api", info.get())) {
    // Gives an unread record the same format default that resetToDefaults sets, as the zeroed
    // memory has 0 there.
    for (auto& f : info->tVideoConfInfo.atVideoFormatList) f.emVideoProfile = 1;
  }
  std::shared_ptr<MeetingAgendaDetailData> data = detailForLoad();
  // A later result replaces the rooms of the one before.
  fillFromConfInfoById(*info, *data, true);
  const bool video = data->isVideoMeeting();
  // Kept for modifyMeetingAgenda, which sends the video settings back when the meeting is changed.
  // For a meeting without video the stored record is left alone.
  if (video) setTMTVideoConfInfo(info->tVideoConfInfo);
  const std::shared_ptr<const ContactData> user = OrbModel::getLoginUserContactData();
  // Has to come after the fill, which writes the organizer's niid compared here. Once set, this
  // type keeps restGetParticipants from overwriting it with the answer in the list.
  if (user && user->niid.has_value() && *user->niid == data->organizerNiidText()) {
    participatResponseType_.store(kResponseCustom);
  }
  agendadetail_shared::wipe(info.get());
  if (video) {
    // Read from the detail record, since the local one has just been wiped. The link is asked for
    // by E.164 number here, whereas the current interface uses the meeting id; the answer goes to
    // the same handler.
    const std::string e164 = data->meetingE164Text();
    if (CMeetingCtrl* ctrl = meetingCtrl()) (void)ctrl->MGGetShareConfLinkReq(e164.c_str());
  }
  raiseUpdate(true);
}

// The adding form: the rooms are put behind those already listed.
void AgendaDetailModel::translateTMTConfInfoById(const TMTConfInfoById_Api& info, MeetingAgendaDetailData& data) {
  fillFromConfInfoById(info, data, false);
}

// Fills data from the reply and publishes the rooms under the lock at the end. The participants
// are not touched here, with or without replace, since they come with their own pages.
void AgendaDetailModel::fillFromConfInfoById(const TMTConfInfoById_Api& info, MeetingAgendaDetailData& data,
                                             bool replace) {
  using namespace agendadetail_older;
  data.setAgendaId(static_cast<int32_t>(info.dwId));
  data.setStatus(info.dwStatus);
  data.setIsVideoMeeting(agendadetail_shared::flagOf(static_cast<int32_t>(info.dwIsvideo)));
  data.setSubject(peerText(info.achSubject));
  const std::string start = peerText(info.achStarttime);
  const std::string end = peerText(info.achEndtime);
  data.setStartTime(start);
  data.setEndTime(end);
  data.setOrganizerNiid(peerText(info.achOrganizerniid));
  data.setOrganizer(peerText(info.achOrganizer));
  data.setOrganizerEmail(peerText(info.achOrganizermail));
  data.setPhone(peerText(info.achPhone));
  data.setMobile(peerText(info.achMobile));
  data.setBrief(peerText(info.achBrief));
  data.setMeetingE164(peerText(info.tVideoConfInfo.achE164));
  data.setPassword(agendadetail_shared::secretOf(info.tVideoConfInfo.achPassword));
  // This reply has no duration, so it is worked out from the two times. An empty end means that
  // the meeting is ended by hand and counts as 0 minutes.
  if (!end.empty()) {
    data.setMeetingDuration(minutesBetween(start, end));
  } else {
    data.setMeetingDuration(0);
    data.setIsManualend(true);
  }
  std::vector<MeetingRoomDataPtr> rooms;
  // The room count comes from the reply and is limited to the array's size before the loop indexes
  // it.
  const size_t count = std::min<size_t>(info.tConfInfoRooms.dwRoomCount, std::size(info.tConfInfoRooms.atRoomInfo));
  for (size_t i = 0; i < count; ++i) {
    auto r = std::make_shared<MeetingRoomData>();
    translateTMTRoomInfo(info.tConfInfoRooms.atRoomInfo[i], *r);
    rooms.push_back(std::move(r));
  }
  // Taken after the rooms are built, so the lock covers only the change of the list.
  std::lock_guard<std::mutex> guard(agendaDetailCondition_);
  if (replace) meetingRoomNameArray_.clear();
  meetingRoomNameArray_.insert(meetingRoomNameArray_.end(), rooms.begin(), rooms.end());
}

void AgendaDetailModel::translateTMTRoomInfo(const TMTRoomInfo_Api& room, MeetingRoomData& data) {
  data.setRoomId(static_cast<int32_t>(room.dwId));
  data.setName(agendadetail_shared::peerText(room.achName));
  data.setRegionName(agendadetail_shared::peerText(room.achRegionname));
}

// ---- participant pages

void AgendaDetailModel::translateTMTParticipantInfo(const TMTParticipantInfo_Api& info, ParticipantData& data) {
  using agendadetail_shared::peerText;
  data.setNiid(peerText(info.achNiid));
  data.setName(peerText(info.achName));
  data.setEmail(peerText(info.achEmail));
  data.setResponseType(info.emParticipantresponse);
  // Runs once niid, name and email are in place. The organizer test below follows it, so it
  // compares the niid as this call leaves it.
  resolveIdentity(data);
  std::shared_ptr<MeetingAgendaDetailData> detail = meetingAgendaDetailData();
  // Needs the meeting's main data: without a detail record no participant is marked as the
  // organizer.
  if (detail && data.niidText() == detail->organizerNiidText()) data.setIsOrganizer(true);
}

// Takes one page of participants, keeps those whose id has a plausible length, and adds them to
// the list. Pages add up, so a list from an earlier meeting has to be cleared before the first
// page of a new one.
void AgendaDetailModel::restGetParticipants(const Note& note) {
  using agendadetail_shared::characterCount;
  agendadetail_older::logLine("restGetParticipants");
  auto page = apirecords::zeroedRecord<TMTConfInfoParticipants_Api>();
  (void)apirecords::readRecord(note, "TMTConfInfoParticipants_Api", page.get());
  const std::string userNiid = OrbModel::getLoginUserNiid();
  const std::string userE164 = OrbModel::getLoginUserE164();
  // Limits the count in the page to the entries the page can hold.
  const size_t entries = std::min<size_t>(page->byParticipantinfoNum, std::size(page->atParticipantinfo));
  std::vector<ParticipantDataPtr> kept;
  for (size_t i = 0; i < entries; ++i) {
    auto p = std::make_shared<ParticipantData>();
    translateTMTParticipantInfo(page->atParticipantinfo[i], *p);
    const std::string niid = p->niidText();
    const size_t length = characterCount(niid);
    // An entry counts when its niid has as many characters as the user's own niid or E.164 number.
    // With own ids of 7 and 13 characters, ids of 7 or 13 stay and one of 8 is dropped. An empty
    // own id is not used as a measure.
    const bool counts = !niid.empty() && ((!userNiid.empty() && length == characterCount(userNiid)) ||
                                          (!userE164.empty() && length == characterCount(userE164)));
    if (!counts) continue;
    // The user's own entry sets the response type shown for the meeting, unless the user was
    // already found to be the organizer.
    if (participatResponseType_.load() != agendadetail_older::kResponseCustom && !userNiid.empty() &&
        niid == userNiid) {
      participatResponseType_.store(p->responseType());
    }
    kept.push_back(std::move(p));
  }
  size_t total = 0;
  {
    // The lock ends with this block because the callback raised below may call participantsArray,
    // which takes the same mutex. The size is read under the same lock as the insertion.
    std::lock_guard<std::mutex> guard(agendaDetailCondition_);
    participantsArray_.insert(participantsArray_.end(), kept.begin(), kept.end());
    total = participantsArray_.size();
  }
  // The contact queries follow the insertion, so the new participants are already in the list when
  // they start.
  if (isQueryByNiid_.load()) queryContactsWeiboInfoByNiid();
  if (isQueryByE164_.load()) queryContactsWeiboInfoByE164();
  // The page that starts the list redraws the page; later pages do not.
  if (total <= entries) raiseUpdate(true);
}

// Tells the view that the last page has come; the note's content is not used and the list stays as
// it is.
void AgendaDetailModel::restGetParticipantsFinishResponse(const Note&) {
  agendadetail_older::logLine("restGetParticipantsFinishResponse");
  if (auto block = agendaGetParticipantsFinishBlock()) block();
}

// ---- the recurring series

void AgendaDetailModel::restGetRegularResponse(const Note& note) {
  agendadetail_older::logLine("restGetRegularResponse");
  // A failure raises nothing and leaves the earlier series text in place; the meeting itself is
  // loaded by its own request.
  if (agendadetail_shared::keyPairErrorId(note) != kSuccess) return;
  auto info = apirecords::zeroedRecord<TMTRegularInfo_Api>();
  (void)apirecords::readRecord(note, "TMTRegularInfo_Api", info.get());
  translateTMTRegularInfo(*info);
  raiseUpdate(true);
}

// Builds one readable sentence for the series from its dates, interval, weekdays and times, and
// stores it as the regular meeting time. It changes no other state.
void AgendaDetailModel::translateTMTRegularInfo(const TMTRegularInfo_Api& info) {
  using namespace agendadetail_older;
  // A frequency of 1 reads "每周", while 2 gives "每2周".
  const std::string frequency =
      info.dwFrequency == 1 ? std::string("每周") : format("每%u周", static_cast<unsigned>(info.dwFrequency));
  std::string days;
  const std::string weekdays = peerText(info.achWeekdays);
  size_t from = 0;
  // The bound includes the size, so a trailing comma ends in one more pass with an empty part,
  // which is skipped. For "1,3" the parts are "1" and "3"; from then becomes 4, greater than the
  // length 3, and the loop ends with "周一、周三". An empty text gives no days.
  while (from <= weekdays.size()) {
    size_t comma = weekdays.find(',', from);
    if (comma == std::string::npos) comma = weekdays.size();
    const std::string part = trimmed(std::string_view(weekdays).substr(from, comma - from));
    if (!part.empty()) {
      const std::string name = translateNumberStringToWeekDayString(part);
      days = days.empty() ? name : days + "、" + name;
    }
    from = comma + 1;
  }
  // With weekdays "1,3", frequency 1 and times 09:00 and 10:00, the text ends in "每周的周一、周三
  // 09:00-10:00", after the start and end dates.
  setRegularMeetingTime(peerText(info.achStartdate) + "开始，到" + peerText(info.achEnddate) + "结束 " + frequency +
                        "的" + days + "  " + peerText(info.achStarttime) + "-" + peerText(info.achEndtime));
}

// Turns "0" to "6" into a weekday name, with 0 as Sunday.
std::string AgendaDetailModel::translateNumberStringToWeekDayString(std::string_view number) {
  static const char* const kNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  const std::string text = agendadetail_older::trimmed(number);
  long value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "03" gives "周三", but "3a" stops early and "7" lies outside
  // the table, so both come back unchanged. The range test also protects the array access.
  if (ec == std::errc() && end == text.data() + text.size() && value >= 0 && value <= 6) return kNames[value];
  // No name for it: the day shows as it came.
  return text;
}

// ---- start, end

void AgendaDetailModel::startMeetingAgenda() {
  // The answer arrives in restStartMeetingResponse.
  if (CMeetingCtrl* ctrl = agendadetail_older::meetingCtrl()) (void)ctrl->RestStartMeetingReq(agendaId_.load());
}

// The answer arrives in restEndMeetingResponse, which reports success alone.
void AgendaDetailModel::endMeeting() {
  if (CMeetingCtrl* ctrl = agendadetail_older::meetingCtrl()) (void)ctrl->RestEndMeetingReq(agendaId_.load());
}

void AgendaDetailModel::restStartMeetingResponse(const Note& note) {
  agendadetail_older::logLine("restStartMeetingResponse");
  const bool ok = agendadetail_shared::keyPairErrorId(note) == kSuccess;
  // Stored before the callback runs, so the callback can already read the new value.
  isStartNormal_.store(ok);
  if (auto block = startMeetingAgendaBlock()) block(ok);
}

void AgendaDetailModel::restEndMeetingResponse(const Note& note) {
  agendadetail_older::logLine("restEndMeetingResponse");
  // A failed end is not passed on: the callback is called only with true, so a view must not wait
  // for a false.
  if (agendadetail_shared::keyPairErrorId(note) != kSuccess) return;
  if (auto block = endMeetingAgendaBlock()) block(true);
}

// Reads the key pair error of the older interface but reports through the same callback as the
// current deletion, with the result and the error id.
void AgendaDetailModel::deleteMeetingResponse(const Note& note) {
  agendadetail_older::logLine("deleteMeetingResponse");
  const uint32_t error = agendadetail_shared::keyPairErrorId(note);
  const bool ok = error == kSuccess;
  if (auto block = agendaDetailDeleteMeetingBlock()) block(ok, ok ? kSuccess : error);
}

// ---- changing a booked meeting

void AgendaDetailModel::modifyMeetingAgenda() {
  using namespace agendadetail_older;
  // Builds the change request from the model's present state: the detail record, the participant
  // list and, for a video meeting, the stored video settings. Edits must be written to the model
  // before this is called.
  logLine("modifyMeetingAgenda");
  auto r = apirecords::zeroedRecord<TMTModifyMeeting_Api>();
  std::shared_ptr<MeetingAgendaDetailData> data = meetingAgendaDetailData();
  // With no detail record an empty one is used, so the reads below need no null tests. It is local
  // and does not become the model's record.
  if (!data) data = std::make_shared<MeetingAgendaDetailData>();
  r->dwMeetingId = agendaId_.load();
  copyField(r->achSubject, data->subjectText(), 100);
  const std::string start = data->startTimeText();
  // The request wants day and times apart: a start of "yyyy-MM-dd 09:30:00" gives the day
  // "yyyy-MM-dd" here and "09:30" in the next field.
  copyField(r->achDay, dayOf(start), 32);
  copyField(r->achStartShortTime, shortTimeOf(start), 32);
  copyField(r->achEndShortTime, shortTimeOf(data->endTimeText()), 32);
  const std::string brief = data->briefText();
  // The field is already zero from the record's creation, so an empty brief needs no copy.
  if (!brief.empty()) copyField(r->achBrief, brief, 1500);
  const std::vector<ParticipantDataPtr> participants = participantsArray();
  // Participants beyond the limit are not sent. The list is a copy, so its size cannot change
  // between this line and the loop.
  const size_t count = std::min(participants.size(), kMaxModifyMembers);
  for (size_t i = 0; i < count; ++i) {
    if (participants[i]) copyField(r->achParticipants[i], participants[i]->niidText(), 64);
  }
  r->dwParticipantCnt = static_cast<uint32_t>(count);
  const bool video = data->isVideoMeeting();
  r->dwIsVideoMeeting = video ? 1 : 0;
  if (video) {
    const std::unique_ptr<TMTVideoConferenceInfo_Api> v = tMTVideoConfInfo();
    r->dwIsAutoCall = v->dwIsAutoCall;
    copyField(r->achTemplateId, peerText(v->achTemplate_id), 20);
    // Wiped before the next call, which fetches its own copy of the video record.
    agendadetail_shared::wipe(v.get());
    addVideoMeetingAgendaParam(r->tVMeetingParam);
  }
  // Stands after the video settings so that it overrides whatever they put in this field. It
  // applies to meetings without video as well.
  r->tVMeetingParam.emMeetingSafe = 1;
  if (CMeetingCtrl* ctrl = meetingCtrl()) (void)ctrl->RestModifyMeetingReq(r.get());
  // The request carries the meeting's password when video settings were added, so it is wiped
  // after sending.
  agendadetail_shared::wipe(r.get());
}

// Reports both outcomes through the callback that the current interface's booking update uses too.
void AgendaDetailModel::restModifyMeetingResponse(const Note& note) {
  agendadetail_older::logLine("restModifyMeetingResponse");
  const bool ok = agendadetail_shared::keyPairErrorId(note) == kSuccess;
  if (auto block = modifyMeetingAgendaBlock()) block(ok);
}

// Translates the stored video record into the parameter block of the change request. The shared
// helper copies the common settings first, and the lines after it add the fields that need their
// own handling. Values missing from the stored record go out as its defaults.
void AgendaDetailModel::addVideoMeetingAgendaParam(TVMeetingParam_Api& p) const {
  using namespace agendadetail_older;
  const std::unique_ptr<TMTVideoConferenceInfo_Api> v = tMTVideoConfInfo();
  meetingparams::copySettings(p, *v);
  copyField(p.achEncryptedKey, peerText(v->achEncryptedKey), 32);
  // The temporary secret lives until the end of this statement, so the revealed text is valid
  // during the copy. It must not be kept in a variable beyond that.
  copyField(p.achPassword, agendadetail_shared::secretOf(v->achPassword).reveal(), 40);
  p.dwMeetingScale = v->dwMeetingScale;
  p.dwOneReforming = v->dwOneReforming;
  p.dwVoiceInspireTime = v->dwVoiceInspireTime;
  // Three limits apply: the stored count, the source array and the target array, whose sizes may
  // differ. The smallest keeps both index accesses in range.
  const size_t vips = std::min<size_t>({v->dwVipCount, std::size(v->atVipList), std::size(p.atVipList)});
  for (size_t i = 0; i < vips; ++i) {
    copyField(p.atVipList[i].achAccount, peerText(v->atVipList[i].achAccount), 64);
    p.atVipList[i].emAccountType = v->atVipList[i].emAccountType;
  }
  // Written from the limited number, so the receiver does not read entries that were not copied.
  p.dwVipCount = static_cast<uint32_t>(vips);
  p.tRecord = v->tRecord;
  p.tSatellite = v->tSatellite;
  copyField(p.tSpeaker.achAccount, peerText(v->tSpeaker.achAccount), 64);
  p.tSpeaker.emAccountType = v->tSpeaker.emAccountType;
  copyField(p.tAdmin.achAccount, peerText(v->tAdmin.achAccount), 64);
  p.tAdmin.emAccountType = v->tAdmin.emAccountType;
  meetingparams::copyFormatLists(p, *v);
  // Only the mode of the mix is taken over; its other fields stay as the lines before left them.
  p.tMixInfo.emMode = v->tMixInfo.emMode;
  p.tVmp = v->tVmp;
  p.tPoll = v->tPoll;
  agendadetail_shared::wipe(v.get());
}

// ---- changing the members

void AgendaDetailModel::modifyMeetingAgendaMembersWithParticipantsArray(const std::vector<AgendaMemberEntry>& members) {
  // The store is asked for portraits, which it answers off the main thread
  // only: the change runs as a task of the detail queue.
  std::weak_ptr<AgendaDetailModel> weak = weakSelf();
  // The members are copied into the task, so the caller may change or drop its list at once. The
  // call returns before anything is applied; if the model goes first, the task does nothing.
  detailQueue()->async([weak, members] {
    if (auto self = weak.lock()) self->applyMembers(members);
  });
}

// Runs on the detail queue. It turns the entries into participants, makes them the model's list,
// sends the change and redraws the view.
void AgendaDetailModel::applyMembers(const std::vector<AgendaMemberEntry>& members) {
  using namespace agendadetail_older;
  std::vector<ParticipantDataPtr> participants;
  for (const AgendaMemberEntry& m : members) {
    // A ready participant wins over the contact of the same entry. An entry with neither leaves p
    // null and is dropped at the end of the loop.
    ParticipantDataPtr p = m.participant;
    if (!p && m.contact) {
      p = std::make_shared<ParticipantData>();
      p->setNiid(m.contact->niid);
      p->setEmail(m.contact->email);
      p->setName(m.contact->name);
      // The contact's own portrait is used when it has one; only otherwise is the store asked, and
      // that needs a niid. If both fail, the participant stays without a portrait.
      if (m.contact->portrait64) {
        p->setPortrait64(portraitOf(m.contact->portrait64));
      } else if (m.contact->niid) {
        if (std::optional<ContactData> found = ContactEntityController::selectContactByNiid(m.contact->niid, nullptr)) {
          p->setPortrait64(portraitOf(found->portrait64));
        }
      }
    }
    // The change request names its members by niid, so an entry without one could not be sent and
    // is left out of the list too.
    if (p && !p->niidText().empty()) participants.push_back(std::move(p));
  }
  // This has to come before modifyMeetingAgenda, which reads the participants back from the model.
  setParticipantsArray(std::move(participants));
  modifyMeetingAgenda();
  // Redraws with the new members without waiting for the server. Its verdict comes later through
  // restModifyMeetingResponse and the callback for changes.
  raiseUpdate(true);
}

}  // namespace orb
