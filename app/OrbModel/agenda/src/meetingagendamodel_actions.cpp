// MeetingAgendaModel: share links, deletion, answers to invitations, the
// pushed notifications with their look-ups, and the agenda-history entries.
#include <algorithm>
#include <cstring>
#include <utility>

#include "agendatext.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/modelhelpers.h"
#include "orb/store/agendahistorystore.h"

namespace orb {

namespace agendaactions {

// Sends the user's requests about existing meetings and handles what comes back. Answers to
// invitations go out as zeroed feed records, and their results always lead to a new list query,
// with the feedback block called on failure. A pushed message list triggers one look-up for each
// entry taken; the look-up's response is read by its type, and some types produce agenda-history
// entries. These entries pass through saveAgendaHistory to the historyBuilt hook. The share link
// request and its response are joined only by the agenda remembered in the model.
constexpr size_t kShareLinkWidth = 256;

// May return null when there is no entity control, so callers test the result and drop the request
// in that case.
CMeetingCtrl* MeetingCtrl() {
  CMtEntityCtrl* owner = MtEntityPtr();
  return owner != nullptr ? owner->GetMeetingCtrl() : nullptr;
}

// The log line and the content key of a looked-up notification's type.
struct NotifyRow {
  uint32_t type;
  const char* line;
};
// Also the list of accepted types: restGetNotifyByIdResponse stops at a type that has no row here.
constexpr NotifyRow kNotifyRows[] = {
    {102, "emCreateMeeting_Api"},
    {103, "emUpdateMeeting_Api"},
    {104, "emDeleteMeeting_Api"},
    {105, "emCreateRegular_Api"},
    {106, "emUpdateRegular_Api"},
    {107, "emDeleteRegular_Api"},
    {108, "emUpdateMeetingCancelPerson_Api"},
    {109, "emAheadOfMeeting_Api"},
    {110, "emCancelRoom_Api"},
    {111, "emDeadLineChanged_Api"},
    {112, "emUserFeedbacked_Api"},
    {113, "emForbiddenRoom_Api"},
    {114, "emDeleteRoom_Api"},
    {115, "emStartTimeAchieve_Api"},
    {116, "emNormalStart_Api"},
    {117, "emStartMeetingRemind_Api"},
    {118, "emStartBeforeMeeting_Api"},
    {119, "emParticipant_Meeting_Remind_Api"},
};

const char* NotifyLine(uint32_t type) {
  for (const NotifyRow& r : kNotifyRows) {
    if (r.type == type) return r.line;
  }
  return nullptr;
}

}  // namespace agendaactions

// ---- share link

void MeetingAgendaModel::getShareConfLinkStringBySelectAgenda(const MeetingAgendaDataPtr& agenda) {
  // Without a successful platform login nothing is sent and the remembered agenda stays as it was.
  if (!OrbModel::getLoginPlatformApiSuccess() || !agenda) return;
  {
    std::lock_guard<std::mutex> guard(blockLock_);
    // Stored before the request goes out, because the response handler finds its agenda only
    // through this field. It holds one agenda at a time, and a later call replaces it.
    getConfLinkAgendaData_ = agenda;
  }
  const std::string meetingId = agenda->meetingIDText();
  if (CMeetingCtrl* ctrl = agendaactions::MeetingCtrl()) (void)ctrl->MGGetShareConfLinkReq(meetingId.c_str());
}

void MeetingAgendaModel::getShareConfLinkResponse(const Note& note) {
  std::shared_ptr<MeetingAgendaData> agenda = getConfLinkAgendaData().lock();
  // The agenda may have been released while the request was under way, as it is held weakly. One
  // that already has a link keeps it.
  if (!agenda || !agenda->shareConfLinkStringText().empty()) return;
  log("MeetingAgendaModel:getShareConfLinkResponse");
  const uint32_t errorId = agendatext::RestErrorId(note);
  // 1000 is the code for success; the answers to invitations below are tested against it too.
  if (errorId != 1000) {
    log("MeetingAgendaModel:getShareConfLinkResponse:fail=" + std::to_string(errorId));
    return;
  }
  log("MeetingAgendaModel:getShareConfLinkResponse:success");
  const std::string link = apirecords::carriedText(note, "StringStruct", agendaactions::kShareLinkWidth);
  log("MeetingAgendaModel:getShareConfLinkResponse:shareConfLink=" + link);
  agenda->setShareConfLinkString(link);
}

// ---- deletion

void MeetingAgendaModel::deleteMeetingAgendaWithAgendaId(std::string_view meetingId) {
  if (meetingId.empty()) return;
  log("deleteMeetingAgendaWithAgendaId");
  // A string_view need not end in a null character, so the id is copied into a string before
  // c_str() is taken.
  const std::string id(meetingId);
  if (CMeetingCtrl* ctrl = agendaactions::MeetingCtrl()) (void)ctrl->RestDeleteBookConferenceReq(id.c_str());
}

// ---- answers

void MeetingAgendaModel::attendAgendaWithType(int32_t joinType, uint32_t meetingId,
                                              std::optional<std::string_view> phone) {
  log("attendAgendaWithType");
  TMTMeetingFeed_Api feed;
  // Cleared first, so fields that are not set below go out as zero.
  std::memset(&feed, 0, sizeof feed);
  feed.dwMeetingId = meetingId;
  feed.dwAccept = 1;
  feed.dwJoinType = uint32_t(joinType);
  feed.dwReasonId = 0;
  // Without a phone number an empty text is written, so the field is valid in both cases.
  agendatext::PutText(feed.achParticipateNo, phone.value_or(std::string_view()));
  if (CMeetingCtrl* ctrl = agendaactions::MeetingCtrl()) (void)ctrl->RestMeetingFeedReq(&feed);
}

// Uses the same record and request as an acceptance; dwAccept = 0 makes it a refusal, and the
// reason takes the place of the join type. The result arrives in restMeetingFeedbackResult.
void MeetingAgendaModel::rejectAgendaWithReason(int32_t reasonId, uint32_t meetingId) {
  log("rejectAgendaWithReason");
  TMTMeetingFeed_Api feed;
  std::memset(&feed, 0, sizeof feed);
  feed.dwMeetingId = meetingId;
  feed.dwAccept = 0;
  feed.dwJoinType = 0;
  feed.dwReasonId = uint32_t(reasonId);
  if (CMeetingCtrl* ctrl = agendaactions::MeetingCtrl()) (void)ctrl->RestMeetingFeedReq(&feed);
}

// Answers for a whole series: the record is a different one, keyed by the regular id instead of a
// meeting id, and its result arrives in restMeetingRegularFeedResult.
void MeetingAgendaModel::attendRegularAgendaWithType(int32_t joinType, uint32_t regularId,
                                                     std::optional<std::string_view> phone) {
  log("attendRegularAgendaWithType");
  TRegularFeed_Api feed;
  std::memset(&feed, 0, sizeof feed);
  feed.dwRegularId = regularId;
  feed.dwJoinType = uint32_t(joinType);
  feed.bAccept = 1;
  agendatext::PutText(feed.achParticipantNo, phone.value_or(std::string_view()));
  if (CMeetingCtrl* ctrl = agendaactions::MeetingCtrl()) (void)ctrl->RestMeetingRegularFeedReq(&feed);
}

void MeetingAgendaModel::rejectRegularAgendaWithReason(int32_t reasonId, uint32_t regularId) {
  log("rejectRegularAgendaWithReason");
  TRegularFeed_Api feed;
  std::memset(&feed, 0, sizeof feed);
  // The id here is that of the series, not of a single meeting in it.
  feed.dwRegularId = regularId;
  feed.dwRejectReason = uint32_t(reasonId);
  feed.bAccept = 0;
  feed.dwJoinType = 0;
  if (CMeetingCtrl* ctrl = agendaactions::MeetingCtrl()) (void)ctrl->RestMeetingRegularFeedReq(&feed);
}

void MeetingAgendaModel::restMeetingFeedbackResult(const Note& note) {
  log("restMeetingFeedbackResult");
  if (agendatext::RestErrorId(note) == 1000) {
    (void)agendatext::Payload<TMTMeetingFeed_Api>(note, "TMTMeetingFeed_Api");
  } else if (auto block = feedbackResultBlock()) {
    // The block hears only of failures from here. It is a copy taken under blockLock_, so it runs
    // without that lock.
    block(false);
  }
  // Runs after success and failure alike, so the list is fetched again in either case.
  queryMeetingAgendaList();
}

void MeetingAgendaModel::restMeetingRegularFeedResult(const Note& note) {
  log("restMeetingRegularFeedResult");
  if (agendatext::RestErrorId(note) == 1000) {
    (void)agendatext::Payload<TRegularFeedAck_Api>(note, "TRegularFeedAck_Api");
  } else if (auto block = feedbackResultBlock()) {
    block(false);
  }
  // As for a single meeting, the list is fetched again whatever the result was.
  queryMeetingAgendaList();
}

// ---- pushed notifications

void MeetingAgendaModel::getCometdMessageNotify(const Note& note) {
  const auto list = agendatext::Payload<TMTCometdMessageList_Api>(note, "TMTCometdMessageList_Api");
  const uint32_t number = list->dwCometdMessageNum;
  log("getCometdMessageNotify:tMTCometdMessageList.dwListNum=" + std::to_string(number));
  // The number comes with the message, so it is limited both by kMostPushed and by the real size
  // of the array before it is used as a loop bound.
  const size_t n = std::min<size_t>(number, std::min(kMostPushed, std::size(list->atCometdMessageList)));
  CMeetingCtrl* ctrl = agendaactions::MeetingCtrl();
  for (size_t i = 0; i < n; ++i) {
    const TMTCometdMessage_Api& entry = list->atCometdMessageList[i];
    if (ctrl != nullptr) (void)ctrl->RestGetNotifyByIdReq(entry.dwNotifyid);
    // Set from the pushed entry itself, so it does not depend on the look-up being sent or
    // answered.
    if (entry.emMessagetype == 102) isReceiveCreateNotify_.store(true);
  }
  // One query for the whole message, however many entries it has; an empty message causes none.
  if (number != 0) queryMeetingAgendaList();
}

void MeetingAgendaModel::restGetNotifyByIdResponse(const Note& note) {
  // The common head is read first to learn the type; the cases below then read the same note again
  // as the record that belongs to that type.
  const auto head = agendatext::Payload<TGetNotifyById_Api>(note, "TGetNotifyById_Api");
  const uint32_t type = head->tCommonConfInfo.dwMessagetype;
  log("restGetNotifyByIdResponse:tGetNotifyById.tConfInfo.dwMessgaeType=" + std::to_string(type));
  const char* line = agendaactions::NotifyLine(type);
  if (line == nullptr) return;
  log(line);
  // Only 103, 104, 108, 118 and 119 give a history entry. Type 105, for example, has a row in the
  // table, so its line is logged and the default case ends it.
  switch (type) {
    case 103:
      (void)saveTMTContentUpdateMeeting(
          *agendatext::Payload<TMTContentUpdateMeeting_Api>(note, "TMTContentUpdateMeeting_Api"), 103);
      break;
    case 104:
    // Both types carry the same record; the type passed on is what tells the two entries apart
    // later.
    case 108:
      (void)saveTMTContentOutMeeting(*agendatext::Payload<TMTContentOutMeeting_Api>(note, "TMTContentOutMeeting_Api"),
                                     int32_t(type));
      break;
    case 118:
    case 119:
      (void)saveTMTContentStartMeeting(
          *agendatext::Payload<TMTContentStartMeeting_Api>(note, "TMTContentStartMeeting_Api"), int32_t(type));
      break;
    default:
      break;
  }
}

void MeetingAgendaModel::restMeetingNotify(const Note& note) {
  log("restMeetingNotify");
  (void)agendatext::Payload<TMeetingNotify_Api>(note, "TMeetingNotify_Api");
}

// ---- agenda history

AgendaHistoryData MeetingAgendaModel::historyEntry(std::string subject, int64_t agendaId, int32_t type) const {
  AgendaHistoryData entry;
  entry.name = std::move(subject);
  entry.agendaId = agendaId;
  entry.type = type;
  // The time is the server's, not the model's localNow().
  entry.time = OrbModel::getServerTimeString();
  return entry;
}


std::vector<AgendaHistoryData> MeetingAgendaModel::saveTMTContentUpdateMeeting(const TMTContentUpdateMeeting_Api& c,
                                                                               int32_t type) {
  // The vector has a single entry here and in the four savers that follow; only the series saver
  // can return none or several.
  std::vector<AgendaHistoryData> out{historyEntry(agendatext::FieldText(c.achSubject), int64_t(c.dwId), type)};
  // Passed on from inside the vector, so the hook sees the same entry that the caller gets back.
  saveAgendaHistory(out.front());
  return out;
}

std::vector<AgendaHistoryData> MeetingAgendaModel::saveTMTContentOutMeeting(const TMTContentOutMeeting_Api& c,
                                                                            int32_t type) {
  std::vector<AgendaHistoryData> out{historyEntry(agendatext::FieldText(c.achSubject), int64_t(c.dwId), type)};
  saveAgendaHistory(out.front());
  return out;
}

std::vector<AgendaHistoryData> MeetingAgendaModel::saveTMTContentStartMeeting(const TMTContentStartMeeting_Api& c,
                                                                              int32_t type) {
  std::vector<AgendaHistoryData> out{historyEntry(agendatext::FieldText(c.achSubject), int64_t(c.dwId), type)};
  saveAgendaHistory(out.front());
  return out;
}

std::vector<AgendaHistoryData> MeetingAgendaModel::saveTMTContentCreateMeeting(const TMTContentCreateMeeting_Api& c,
                                                                               int32_t type) {
  std::vector<AgendaHistoryData> out{historyEntry(agendatext::FieldText(c.achSubject), int64_t(c.dwId), type)};
  saveAgendaHistory(out.front());
  return out;
}

std::vector<AgendaHistoryData> MeetingAgendaModel::saveTMTContentNotStartMeeting(
    const TMTContentNotStartMeeting_Api& c, int32_t type) {
  std::vector<AgendaHistoryData> out{historyEntry(agendatext::FieldText(c.achSubject), int64_t(c.dwId), type)};
  saveAgendaHistory(out.front());
  return out;
}

std::vector<AgendaHistoryData> MeetingAgendaModel::saveTMTContentRegularMeeting(const TMTContentRegularMeeting_Api& c,
                                                                                int32_t type) {
  const std::string subject = agendatext::FieldText(c.achSubject);
  // The count comes from the record and is limited by kMostSeriesIds and the array size, so the
  // loop stays within adwMeetingid.
  const size_t n = std::min<size_t>(c.wMeetingidNum, std::min(kMostSeriesIds, std::size(c.adwMeetingid)));
  std::vector<AgendaHistoryData> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    // One entry for each meeting of the series, all with the same subject: ids 11, 12 and 13 give
    // three entries. With a count of 0 the result is empty and nothing is saved.
    out.push_back(historyEntry(subject, int64_t(c.adwMeetingid[i]), type));
    saveAgendaHistory(out.back());
  }
  return out;
}

// Differs from the other savers: the entry keeps its default name, and it is only returned, not
// passed to saveAgendaHistory.
AgendaHistoryData MeetingAgendaModel::saveTMTContentFeedback(const TMTContentFeedback_Api& c, int32_t type) {
  AgendaHistoryData entry;
  entry.agendaId = int64_t(c.dwId);
  entry.type = type;
  entry.time = OrbModel::getServerTimeString();
  return entry;
}

void MeetingAgendaModel::saveAgendaHistory(const AgendaHistoryData& entry) {
  // The hook is optional; without it the entry goes no further than the caller's return value.
  if (deps_.historyBuilt) deps_.historyBuilt(entry);
}

// A second way to store an entry, which starts an insert operation directly and does not use the
// hook. Entry and operation type must be set before startOperation().
void MeetingAgendaModel::saveAgendaInOperation(const AgendaHistoryData& entry) {
  auto operation = AgendaHistoryOperation::create();
  operation->agendaHistoryData = entry;
  operation->operationType = AgendaHistoryOperation::insertAgendaHistoryType;
  operation->startOperation();
}

}  // namespace orb
