// Answers of the meeting API about conferences: booked conferences, the
// conference detail, create/stop, name check, share link, and the list of
// ongoing conferences with the join-conference list it leaves behind.
#include <mutex>
#include <type_traits>

#include <json/json.h>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "rest_meeting_answer.h"
#include "rest_meeting_api.h"
#include "rest_meeting_json.h"
#include "rest_meeting_parsers.h"
#include "rest_valuemap.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"
#include "mtmsg/msgnames.h"

namespace {

// The join-conference list: appended by the conference-list answer on the
// network thread, cleared by the request handler on the REST task.
std::mutex g_meetingConfJoinLock;
// Touched only under g_meetingConfJoinLock. Entries are appended without a check for duplicates,
// so two list answers with no RestClearJoinConfList between them leave the conferences of both in
// here.
mt::TMtJoinConfParamList g_tJoinConfParamList;

// Key under which OnGetConferenceListRsp stores a copy of the join-conference list through
// mtDscSetData.
constexpr char kMeetingConfJoinKey[] = "emMt_Rt_JoinConfListInfo";

// Booked conference list element.
void MeetingConfReadBookElement(const Json::Value& e, mt::TMTConferenceElement& c) {
  // The members are read strictly in sequence, and a throw ends the element there. If bitrate
  // cannot be read, name to duration are kept and everything from bitrate on stays unset;
  // RestMeetingPageElements logs it and still counts the element into its page.
  c.set_name(RestJsonS(e["name"]));
  c.set_confid(RestJsonS(e["conf_id"]));
  c.set_meetingid(RestJsonS(e["meeting_id"]));
  // Read into a local before the call: two reads inside one argument list would run in an
  // unspecified order, and with both members bad the logged error could be either one.
  const int32_t confType = RestJsonI(e["conf_type"]);
  c.set_conftype(RestMapConfType(confType, RestJsonI(e["enable_rtc"])));
  c.set_startime(RestJsonS(e["start_time"]));
  c.set_endtime(RestJsonS(e["end_time"]));
  // The reader returns a signed number, so a negative value wraps in the cast: -1 becomes
  // 4294967295. The same holds for the other casts to uint32_t in these readers.
  c.set_duration(static_cast<uint32_t>(RestJsonI(e["duration"])));
  c.set_bitrate(static_cast<uint32_t>(RestJsonI(e["bitrate"])));
  c.set_closeconf(RestMapClosedConf(RestJsonI(e["closed_conf"])));
  c.set_safeconf(RestMapOpenMode(RestJsonI(e["safe_conf"])));
  c.set_encryptedtype(RestMapEncryption(RestJsonI(e["encrypted_type"])));
  c.set_encrypted_auth(RestJsonB(e["encrypted_auth"]));
  // Without a text password the list shows a single blank.
  const Json::Value& password = e["password"];
  // An empty text password stays empty. Null, a missing member or a number takes the blank instead
  // of throwing, so the fields after it are still read.
  c.set_password(password.isString() ? password.asString() : std::string(" "));
  c.set_initmute(RestJsonB(e["mute"]));
  c.set_initsilence(RestJsonB(e["silence"]));
  c.set_vidoquality(RestMapVideoQuality(RestJsonI(e["video_quality"])));
  c.set_onereforming(static_cast<uint32_t>(RestJsonIOpt(e["one_reforming"])));
  c.set_encryptedkey(RestJsonS(e["encrypted_key"]));
  c.set_dualmode(RestMapDualMode(RestJsonI(e["dual_mode"])));
  c.set_voiceactivitydetection(RestJsonB(e["voice_activity_detection"]));
  c.set_publicconf(RestJsonB(e["public_conf"]));
  c.set_invitedmtnum(static_cast<uint32_t>(RestJsonIOpt(e["invited_mt_num"])));
  c.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(e["max_join_mt"])));
  c.set_anonymous_mt(static_cast<uint32_t>(RestJsonI(e["anonymous_mt"])));
  // The sub-record is created while the arguments are evaluated, before the conversion runs. If
  // the conversion throws, the element keeps an empty initiator and enable_audience is not read.
  RestJsonMergeSub(e["creator"], c.mutable_confinitiator());
  c.set_enable_audience(RestJsonB(e["enable_audience"]));
}

// Ongoing conference list element.
void MeetingConfReadInstantElement(const Json::Value& e, mt::TMTInstantConfElement& c) {
  // MeetingConfAddJoinEntry later takes name, confid and bitrate from this record, so their place
  // in the order matters. A throw at conf_type, for example, comes after name and conf_id but
  // before bitrate: the join entry then has the first two and a default call rate.
  c.set_name(RestJsonS(e["name"]));
  c.set_meetingroomname(RestJsonS(e["meeting_room_name"]));
  c.set_confid(RestJsonS(e["conf_id"]));
  // The same JSON member that fills voiceactivitydetection in the booked records goes into
  // voiceinspireenable here.
  c.set_voiceinspireenable(RestJsonB(e["voice_activity_detection"]));
  const int32_t confType = RestJsonI(e["conf_type"]);
  c.set_conftype(RestMapConfType(confType, RestJsonI(e["enable_rtc"])));
  c.set_starttime(RestJsonS(e["start_time"]));
  c.set_endtime(RestJsonS(e["end_time"]));
  c.set_duration(static_cast<uint32_t>(RestJsonI(e["duration"])));
  c.set_bitrate(static_cast<uint32_t>(RestJsonI(e["bitrate"])));
  c.set_closeconf(RestMapClosedConf(RestJsonI(e["closed_conf"])));
  c.set_safeconf(RestMapOpenMode(RestJsonI(e["safe_conf"])));
  c.set_autoend(RestJsonB(e["auto_end"]));
  c.set_preoccupyresource(RestJsonB(e["preoccupy_resource"]));
  c.set_encryptedtype(RestMapEncryption(RestJsonI(e["encrypted_type"])));
  c.set_encrypted_auth(RestJsonB(e["encrypted_auth"]));
  c.set_initmute(RestJsonB(e["mute"]));
  c.set_initsilence(RestJsonB(e["silence"]));
  c.set_vidoquality(RestMapVideoQuality(RestJsonI(e["video_quality"])));
  c.set_encryptedkey(RestJsonS(e["encrypted_key"]));
  c.set_dualmode(RestMapDualMode(RestJsonI(e["dual_mode"])));
  c.set_publicconf(RestJsonB(e["public_conf"]));
  c.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(e["max_join_mt"])));
  RestJsonMergeSub(e["creator"], c.mutable_confinitiator());
  c.set_vacinterval(static_cast<uint32_t>(RestJsonI(e["vacinterval"])));
  c.set_conflevel(static_cast<uint32_t>(RestJsonI(e["conf_level"])));
  c.set_needpassword(RestJsonB(e["need_password"]));
  c.set_forcebroadcast(RestJsonB(e["force_broadcast"]));
  c.set_fecmode(RestMapFec(RestJsonI(e["fec_mode"])));
  c.set_doubleflow(RestJsonB(e["doubleflow"]));
  c.set_mutefilter(RestJsonB(e["mute_filter"]));
  c.set_meeting_id(RestJsonS(e["meeting_id"]));
  c.set_anonymous_mt(static_cast<uint32_t>(RestJsonI(e["anonymous_mt"])));
  c.set_enable_audience(RestJsonB(e["enable_audience"]));
}

// Every listed conference, read or not, leaves one join entry.
void MeetingConfAddJoinEntry(const mt::TMTInstantConfElement& c) {
  // The lock is taken per entry, not for the whole answer. A clear from the REST task can
  // therefore fall between two elements, and the list then holds just the conferences added after
  // it.
  std::lock_guard<std::mutex> hold(g_meetingConfJoinLock);
  // The pointer belongs to the shared list and a clear would invalidate its contents, so it must
  // not be used once the lock is released.
  mt::TMtJoinConfParam* entry = g_tJoinConfParamList.add_list();
  entry->set_conf_name(c.name());
  entry->set_conf_e164(c.confid());
  entry->set_call_rate(c.bitrate());
}

// The answers that create a conference: conf_id and meeting_id back to the
// requester, the conf_id alone to every subscriber.
void MeetingConfCreated(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                        const char* rspName, const char* ntfName) {
  mt::TString confId;
  mt::TString meetingId;
  // The response name doubles as the log tag. On false the error answer has already been posted,
  // so returning is enough: no second answer, and no notification about a conference whose ids are
  // unknown.
  if (!RestMeetingReadConfIds(root, route, routeNum, rspName, rspName, confId, meetingId)) return;
  const mt::TRestErrorInfo ok = RestMeetingOk();
  // The requester's answer is posted before the notification, and both are built from the same
  // confId.
  RestPostAnswer(rspName, route, routeNum, {&ok, &confId, &meetingId});
  RestPostAnswer(ntfName, nullptr, 0, {&confId});
}

// The detail of a conference, booked or ongoing, from "name" to
// "enable_audience" in the answer's order; the few fields only one of the
// two records carries are read in their place. The caller reads the rest.
template <class Info>
void MeetingConfReadDetail(const Json::Value& j, Info& c) {
  // Selects the fields at compile time. The setters in a branch not taken need not exist in the
  // other record, which is why these are "if constexpr" and not plain ifs. Any type other than
  // TMTBookConferenceInfo gets the ongoing-conference branch.
  constexpr bool kBooked = std::is_same_v<Info, mt::TMTBookConferenceInfo>;
  c.set_name(RestJsonS(j["name"]));
  c.set_confid(RestJsonS(j["conf_id"]));
  c.set_meetingid(RestJsonS(j["meeting_id"]));
  const int32_t confType = RestJsonI(j["conf_type"]);
  c.set_conftype(RestMapConfType(confType, RestJsonI(j["enable_rtc"])));
  // Keeps the platform's own number, while conftype above holds what RestMapConfType made of it
  // together with enable_rtc.
  if constexpr (kBooked) c.set_real_conf_type(static_cast<uint32_t>(RestJsonI(j["conf_type"])));
  c.set_startime(RestJsonS(j["start_time"]));
  c.set_endtime(RestJsonS(j["end_time"]));
  if constexpr (!kBooked) c.set_brief(RestJsonS(j["brief"]));
  c.set_duration(static_cast<uint32_t>(RestJsonI(j["duration"])));
  c.set_bitrate(static_cast<uint32_t>(RestJsonI(j["bitrate"])));
  c.set_closeconf(RestMapClosedConf(RestJsonI(j["closed_conf"])));
  c.set_safeconf(RestMapOpenMode(RestJsonI(j["safe_conf"])));
  // No blank is substituted here, unlike in MeetingConfReadBookElement: the password is read like
  // the other texts.
  c.set_password(RestJsonS(j["password"]));
  c.set_encryptedtype(RestMapEncryption(RestJsonI(j["encrypted_type"])));
  c.set_encrypted_auth(RestJsonB(j["encrypted_auth"]));
  c.set_encryptedkey(RestJsonS(j["encrypted_key"]));
  c.set_calltimes(static_cast<uint32_t>(RestJsonI(j["call_times"])));
  c.set_callinterval(static_cast<uint32_t>(RestJsonI(j["call_interval"])));
  c.set_initmute(RestJsonB(j["mute"]));
  c.set_initsilence(RestJsonB(j["silence"]));
  c.set_vidoquality(RestMapVideoQuality(RestJsonI(j["video_quality"])));
  c.set_dualmode(RestMapDualMode(RestJsonI(j["dual_mode"])));
  c.set_voiceactivitydetection(RestJsonB(j["voice_activity_detection"]));
  c.set_emcascademode(RestMapCascade(RestJsonI(j["cascade_mode"])));
  c.set_cascadeupload(RestJsonB(j["cascade_upload"]));
  c.set_cascadereturn(RestJsonB(j["cascade_return"]));
  c.set_cascadereturnpara(static_cast<uint32_t>(RestJsonI(j["cascade_return_para"])));
  c.set_publicconf(RestJsonB(j["public_conf"]));
  if constexpr (kBooked) {
    c.set_vmpenable(RestJsonB(j["vmp_enable"]));
    c.set_mixenable(RestJsonB(j["mix_enable"]));
    c.set_pollenable(RestJsonB(j["poll_enable"]));
    c.set_invitedmtnum(static_cast<uint32_t>(RestJsonI(j["invited_mt_num"])));
  }
  c.set_maxjoinmt(static_cast<uint32_t>(RestJsonI(j["max_join_mt"])));
  // As these three run one after the other, a failure in the speaker keeps the creator but skips
  // the chairman and all that follows.
  RestJsonMergeSub(j["creator"], c.mutable_confinitiator());
  RestJsonMergeSub(j["speaker"], c.mutable_speaker());
  RestJsonMergeSub(j["chairman"], c.mutable_chairman());
  // Each element is appended before it is converted. If the third format throws, the first two
  // stay, the third remains as far as it was filled, and one_reforming and the later fields are
  // not read.
  RestJsonAppendEach(j["video_formats"], c.mutable_videoformatlist());
  c.set_onereforming(static_cast<uint32_t>(RestJsonI(j["one_reforming"])));
  c.set_autoend(RestJsonB(j["auto_end"]));
  c.set_preoccpuyresouce(RestJsonB(j["preoccpuy_resource"]));
  c.set_fecmode(RestMapFec(RestJsonI(j["fec_mode"])));
  c.set_mutefilter(RestJsonB(j["mute_filter"]));
  c.set_doubleflow(RestJsonB(j["doubleflow"]));
  c.set_anonymous_mt(static_cast<uint32_t>(RestJsonI(j["anonymous_mt"])));
  c.set_enable_audience(RestJsonB(j["enable_audience"]));
}

}  // namespace

// ---- join-conference list ------------------------------------------------------------

void RestClearJoinConfList() {
  // Empties the list in memory only. The copy stored under kMeetingConfJoinKey stays as it was
  // until the next conference-list answer replaces it.
  std::lock_guard<std::mutex> hold(g_meetingConfJoinLock);
  g_tJoinConfParamList.Clear();
}

size_t RestJoinConfListSize() {
  // The number is a snapshot: the network thread may append as soon as the lock is released.
  std::lock_guard<std::mutex> hold(g_meetingConfJoinLock);
  return static_cast<size_t>(g_tJoinConfParamList.list_size());
}

void RestCopyJoinConfList(mt::TMtJoinConfParamList& out) {
  // The mutex is not recursive, so a caller must not already hold it.
  std::lock_guard<std::mutex> hold(g_meetingConfJoinLock);
  // Replaces whatever out held with a deep copy, which the caller can then use without the lock.
  out.CopyFrom(g_tJoinConfParamList);
}

// ---- parsers ---------------------------------------------------------------------------

void OnGetBookConferenceListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // Pages follow the array's size, while total is passed on as the platform sent it. With total 12
  // and 10 elements, pages of 4, 4 and 2 go out, each with total 12, then the closing message. No
  // hook is given, so booked conferences add nothing to the join-conference list.
  RestMeetingTotalList<mt::TMTBookConferenceList, mt::TMTConferenceElement>(
      root, route, routeNum, "OnGetBookConferenceListRsp", "booked_confs", ev::Ev_MT_RestGetBookConferenceList_Rsp,
      ev::Ev_MT_RestGetBookConferenceList_Fin_Rsp, &mt::TMTBookConferenceList::add_bookconflist,
      &MeetingConfReadBookElement, " Json to TMTConferenceElement [%s]");
}

void OnGetBookConferenceInfoByIDRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTBookConferenceInfo c;
  const Json::Value& j = root;
  try {
    // The shared part comes first. A throw inside it also skips everything below, from call_mode
    // to poll.
    MeetingConfReadDetail(j, c);
    c.set_emcallmode(RestMapCallMode(RestJsonI(j["call_mode"])));
    RestJsonMergeSub(j["recorder"], c.mutable_recordattr());
    RestJsonMergeSub(j["dcs"], c.mutable_dcsattr());
    RestJsonAppendEach(j["keep_calling_members"], c.mutable_keepcallingmembers());
    RestJsonMergeSub(j["mix"], c.mutable_mix());
    // A missing "vmp" or "poll" reads as null and is sent as a present sub-record with enable
    // false. "mix" above has no such case and goes straight to its converter.
    RestJsonMergeEnabled(j["vmp"], c.mutable_vmp());
    RestJsonMergeEnabled(j["poll"], c.mutable_poll());
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to TMTBookConferenceInfo [%s]", e.what());
  }
  const mt::TRestErrorInfo ok = RestMeetingOk();
  // Posted after a failed read too: the requester then gets errorid 1000 with the fields read up
  // to the failure, and the failure itself shows only in the log.
  RestPostAnswer(ev::Ev_MT_RestGetBookConferenceInfoByID_Rsp, route, routeNum, {&ok, &c});
}

void OnGetConferenceInfoByIDRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTConferenceInfo c;
  const Json::Value& j = root;
  try {
    // Instantiated with TMTConferenceInfo, so this reads "brief" and leaves out the booked-only
    // fields such as vmp_enable.
    MeetingConfReadDetail(j, c);
    c.set_video_meeting(RestJsonB(j["video_meeting"]));
    c.set_state(RestMapMeetingState(RestJsonI(j["state"])));
    RestJsonAppendEach(j["members"], c.mutable_members());
    const Json::Value& rooms = j["rooms"];
    const uint32_t roomCount = RestJsonSize(rooms);
    for (uint32_t i = 0; i < roomCount; ++i) {
      // Added before the null check so that positions match the answer: rooms [A, null, B] give
      // three records, the second one empty.
      mt::TMTMeetingRoom* room = c.add_rooms();
      // This indexing stands outside the inner try. A "rooms" value that is no array therefore
      // ends the whole loop through the outer handler.
      const Json::Value& r = rooms[static_cast<Json::ArrayIndex>(i)];
      if (r.isNull()) {
        MT_LOG_WARN(kRestModule, " json TMTMeetingRoom is null ");
        continue;
      }
      // A bad room costs only its own remaining fields. If name cannot be read, the id stays,
      // region_name is skipped and the loop goes on with the next room.
      try {
        room->set_id(static_cast<uint32_t>(RestJsonI(r["id"])));
        room->set_name(RestJsonS(r["name"]));
        room->set_region_name(RestJsonS(r["region_name"]));
      } catch (const std::exception& e) {
        MT_LOG_ERROR(kRestModule, " Json to TMTMeetingRoom [%s]", e.what());
      }
    }
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, " Json to TMTConferenceInfo [%s]", e.what());
  }
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestGetConferenceInfoByID_Rsp, route, routeNum, {&ok, &c});
}

void OnCreateConferenceRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // Both ids must be readable, or the requester gets the unreadable-answer error and subscribers
  // hear nothing.
  MeetingConfCreated(root, route, routeNum, ev::Ev_MT_RestCreateConference_Rsp, ev::Ev_MT_RestCreateConference_Ntf);
}

void OnStopConferenceRsp(const TRestRouteEntry* route, uint16_t routeNum) {
  // There is no document to read: the callback frame dispatches here only after it has found
  // "success" true, so the answer can be posted at once.
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestStopConference_Rsp, route, routeNum, {&ok});
}

void OnCreateBookConferenceRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  MeetingConfCreated(root, route, routeNum, ev::Ev_MT_RestCreateBookConference_Rsp,
                     ev::Ev_MT_RestCreateBookConference_Ntf);
}

void OnUpdateBookConferenceRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // An update takes the same path as a creation and so also needs both conf_id and meeting_id in
  // the answer; only the message names differ.
  MeetingConfCreated(root, route, routeNum, ev::Ev_MT_RestUpdateBookConference_Rsp,
                     ev::Ev_MT_RestUpdateBookConference_Ntf);
}

void OnDeleteBookConferenceRsp(const TRestRouteEntry* route, uint16_t routeNum) {
  // Unlike creating or updating a booking, deleting one posts no notification from here, just the
  // answer along the route.
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_RestDeleteBookConference_Rsp, route, routeNum, {&ok});
}

void OnGetConfNameVerifyRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // Not const, as the check's result travels inside the success record as its parameter, not as a
  // record of its own.
  mt::TRestErrorInfo ok = RestMeetingOk();
  try {
    ok.add_params(static_cast<uint32_t>(RestJsonI(root["result"])));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[OnGetConfNameVerifyRsp] answer unreadable [%s]", e.what());
    RestMeetingPostUnreadable(ev::Ev_MT_RestGetConfNameVerify_Rsp, route, routeNum, 3);
    // Leaves before the success post below, so the request gets one answer and not an error
    // followed by a success.
    return;
  }
  MT_LOG_INFO(kRestModule, "[OnGetConfNameVerifyRsp] errorInfo: %s ",
              DescribeRecord(ok, {.single_line = true}).c_str());
  RestPostAnswer(ev::Ev_MT_RestGetConfNameVerify_Rsp, route, routeNum, {&ok});
}

void OnGetShareConfLinkRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TString link;
  try {
    link.set_value(RestJsonS(root["conf_link"]));
  } catch (const std::exception& e) {
    MT_LOG_ERROR(kRestModule, "[OnGetShareConfLinkRsp] answer unreadable [%s]", e.what());
    // This parser passes type 1, where the name check and the conference creations report type 3,
    // so its errors are classed under another API.
    RestMeetingPostUnreadable(ev::Ev_MT_GetShareConfLink_Rsp, route, routeNum, 1 /* emPlatformAPI */);
    return;
  }
  MT_LOG_INFO(kRestModule, "[OnGetShareConfLinkRsp] : conf_link:%s", link.value().c_str());
  const mt::TRestErrorInfo ok = RestMeetingOk();
  RestPostAnswer(ev::Ev_MT_GetShareConfLink_Rsp, route, routeNum, {&ok, &link});
}

void OnGetConferenceListRsp(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum) {
  // The hook runs for each element before that element is counted into its page, so a conference
  // has its join entry before the page carrying it is posted. With total 0 the hook never runs,
  // but the steps below still do.
  RestMeetingTotalList<mt::TMTInstantConferenceList, mt::TMTInstantConfElement>(
      root, route, routeNum, "OnGetConferenceListRsp", "confs", ev::Ev_MT_RestGetConferenceList_Rsp,
      ev::Ev_MT_RestGetConferenceList_Fin_Rsp, &mt::TMTInstantConferenceList::add_instantconflist,
      &MeetingConfReadInstantElement, " Json to TMTInstantConfElement [%s]", &MeetingConfAddJoinEntry);
  // Working on a copy keeps the lock free while mtDscSetData runs, so a clear on the REST task
  // need not wait for the store.
  mt::TMtJoinConfParamList joinList;
  RestCopyJoinConfList(joinList);
  // By now the pages and the closing message have been posted, so a failed store changes nothing
  // for the requester and is only logged.
  if (mtDscSetData(kMeetingConfJoinKey, &joinList) != 0) {
    MT_LOG_WARN(kRestModule, "[OnGetConferenceListRsp] storing %s failed", kMeetingConfJoinKey);
  }
  // This is the size of the whole join-conference list, which can exceed this answer's count when
  // earlier entries were not cleared.
  MT_LOG_INFO(kRestModule, "[OnGetConferenceListRsp]222, size=%d", joinList.list_size());
}
