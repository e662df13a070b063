// The meeting-management adapter's 69 requests on the real client API,
// started by the owner as the desktop starts it (session 1 logged in at the
// fake gateway): a row per request with the messages it posts from session 1
// (names in order, bodies) and the entry's result it returns; then every
// request once session 1 is gone or the package is stopped: the entry's
// refusal, nothing posted.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctrltest/ctrl_api_fixture.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_mg.h"
#include "mtapitesting/api_records.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtmsg/msgnames.h"

namespace fwd_mg_table_test {

using mtbustest::Body;
using mtapitesting::Put;
using mtapitesting::Zeroed;

// The records the requests take, each filled where the bus shows it; the
// small query records the forwarders take by value are plain members.
struct Records {
  // The members are declared below, but their default initializers run before this body, so each
  // pointer already owns its zeroed record when it is filled. A value changed here must also be
  // changed in the row of Requests() that expects it.
  Records() {
    // Put writes a text into a fixed character array of the record. The meeting list row expects
    // it back as startday: '2026-12-01', next to count: 20.
    Put(list->achStartDay, "2026-12-01");
    list->dwCount = 20;
    booking->dwMeetingRoomId = 77;
    Put(person->achNiid, "niid-9");
    Put(verify->achConfName, "board");
    Put(add->achSubject, "weekly");
    // The count goes with the one name set on the next line. The add meeting row expects
    // participantcnt: 1 next to the subject and does not mention the name itself.
    add->dwParticipantCnt = 1;
    Put(add->achParticipants[0], "bob");
    change->dwMeetingId = 42;
    Put(change->achSubject, "retro");
    // The count matches the two names below. The row expects them in the second message of the
    // change, as participants: 'bob' participants: 'carol' in array order, while the first message
    // is expected to show the meeting id and subject.
    change->dwParticipantCnt = 2;
    Put(change->achParticipants[0], "bob");
    Put(change->achParticipants[1], "carol");
    feed->dwMeetingId = 41;
    // This is a number and the row expects accept: 1, unlike the bAccept flag of the regular feed,
    // which is expected as accept: true.
    feed->dwAccept = 1;
    // The number is text, so its leading zero has to survive: the row expects '0512110002' in
    // quotes.
    Put(feed->achParticipateNo, "0512110002");
    Put(free->achStartTime, "09:00");
    free->dwCount = 4;
    Put(virt->achEndTime, "18:00");
    // Two rows pass this record, normal rooms and template list, and both expect start: 3 count:
    // 9.
    normal->dwStart = 3;
    normal->dwCount = 9;
    Put(byName->achName, "lab");
    rooms->dwPeopleAdmit = 12;
    notify->dwNotifyMask = 6;
    lock->dwRoomId = 8;
    byMax->dwMessageType = 104;
    regular->dwRegularId = 31;
    // A flag of 1 is expected on the bus as the word true, so the row reads regularid: 31 accept:
    // true.
    regular->bAccept = 1;
    // The count and the first array entry are set together. The row expects the single entry,
    // roomids: 4, and does not mention the count.
    locks->dwRoomIdsCnt = 1;
    locks->adwRoomIds[0] = 4;
    // A dot and not an arrow: this record is a plain member, because its request takes it by
    // value.
    Put(clear.achNotifyType, "meeting");
    Put(startRec->achConfID, "5550001");
    Put(stopRec->achRecordID, "rec-2");
    Put(modRec->achConfID, "5550002");
    // The row expects the name and duration: 240. Fields left at zero, here and in the other
    // records, are not named in the expected bodies.
    Put(instant->achName, "Alice and Bob");
    instant->dwDuration = 240;
    vconf->dwCount = 7;
    Put(cond.achStarTime, "08:00");
    cond.dwCount = 5;
    // The create and modify rows for the personal room share this record. It has to be passed:
    // without a record those two requests answer 0 and send nothing, which would fail the posting
    // test and the refusal tests alike.
    Put(personal->achName, "room-tpl");
    // Shared by the create and the update of a booked conference; both rows expect name: 'booked'.
    Put(book->achName, "booked");
    // Start time, count and state are set and expected. The end time and the start index stay zero
    // and are not named in the row.
    Put(meetings.achStarTime, "2026-12-01 08:00");
    meetings.dwCount = 30;
    meetings.dwState = 2;
  }
  // Each of these records lives on the heap and is owned by this struct. The rows lend the raw
  // pointer with get() for the length of one call, so the Records object must outlive the calls
  // made with it.
  std::unique_ptr<TMTMeetingList_Api> list = Zeroed<TMTMeetingList_Api>();
  std::unique_ptr<TMTBookingInfo_Api> booking = Zeroed<TMTBookingInfo_Api>();
  std::unique_ptr<TMTMeetingListOfPerson_Api> person = Zeroed<TMTMeetingListOfPerson_Api>();
  std::unique_ptr<TConfNameVerify_Api> verify = Zeroed<TConfNameVerify_Api>();
  std::unique_ptr<TMTAddMeeting_Api> add = Zeroed<TMTAddMeeting_Api>();
  std::unique_ptr<TMTModifyMeeting_Api> change = Zeroed<TMTModifyMeeting_Api>();
  std::unique_ptr<TMTMeetingFeed_Api> feed = Zeroed<TMTMeetingFeed_Api>();
  std::unique_ptr<TMTQueryFreeRooms_Api> free = Zeroed<TMTQueryFreeRooms_Api>();
  std::unique_ptr<TMTRecommendedVirtualRoom_Api> virt = Zeroed<TMTRecommendedVirtualRoom_Api>();
  std::unique_ptr<TMTNormalRooms_Api> normal = Zeroed<TMTNormalRooms_Api>();
  std::unique_ptr<TMTRoomListByName_Api> byName = Zeroed<TMTRoomListByName_Api>();
  std::unique_ptr<TMTQueryRooms_Api> rooms = Zeroed<TMTQueryRooms_Api>();
  std::unique_ptr<TMTCreateMeetingNotify_Api> notify = Zeroed<TMTCreateMeetingNotify_Api>();
  std::unique_ptr<TMTLockRoom_Api> lock = Zeroed<TMTLockRoom_Api>();
  std::unique_ptr<TListNotifyByMax_Api> byMax = Zeroed<TListNotifyByMax_Api>();
  std::unique_ptr<TRegularFeed_Api> regular = Zeroed<TRegularFeed_Api>();
  std::unique_ptr<TMTLockRooms_Api> locks = Zeroed<TMTLockRooms_Api>();
  std::unique_ptr<TMTStartRecord_Api> startRec = Zeroed<TMTStartRecord_Api>();
  std::unique_ptr<TMTStopRecord_Api> stopRec = Zeroed<TMTStopRecord_Api>();
  std::unique_ptr<TMTModifyRecordState_Api> modRec = Zeroed<TMTModifyRecordState_Api>();
  std::unique_ptr<TMTInstantConference_Api> instant = Zeroed<TMTInstantConference_Api>();
  std::unique_ptr<TMTVConfListReq_Api> vconf = Zeroed<TMTVConfListReq_Api>();
  std::unique_ptr<TMTPeronalTemplate_Api> personal = Zeroed<TMTPeronalTemplate_Api>();
  std::unique_ptr<TMTBookConference_Api> book = Zeroed<TMTBookConference_Api>();
  // Value initialization with {} zeroes the whole record, the same starting state Zeroed gives the
  // heap records.
  TAppClearNotify_Api clear{};
  // The braces fill the fields in declaration order: 2, 10, 1 are expected as start: 2 count: 10
  // order: 1. The personal template list and the personal templates list both send this record,
  // under different message names.
  TMTGetPerTemplateList_Api perList{2, 10, 1};
  // Used by the public and the common template list, which both expect start: 4 count: 8 order: 1.
  TMTGetPubTemplateList_Api pubList{4, 8, 1};
  TMTConditionOfConfList_Api cond{};
  // Filled in declaration order, expected as start: 1 count: 15 ownconf: 1.
  TMTGetIntanceConfList_Api instList{1, 15, 1};
  TMTMeetingListParam_Api meetings{};
};

// One message a request posts.
struct Posted {
  // The message name, taken from the ev constants so that a row and the bus use the same spelling.
  const char* name;
  // The bodies in the order the message carries them. Order matters where two have the same type:
  // the record state sends two mt.TString, first the conference '5550003', then the recorder
  // 'rec-3'.
  std::vector<Body> bodies;
  // Written out next to the list and equal to its size in each row: 0 for a request without
  // arguments such as the dead line, 1 for a single record, 2 for the record state. Change both
  // together.
  int bodyCount;
};

// One request as a model makes it and what it posts, in order.
struct Req {
  // A label for failure output; it plays no part in the matching.
  const char* what;
  // The lambdas capture nothing. The controller and the records come in at the call, so a table
  // holds no reference to either and can be built before they exist. The return value is the
  // adapter's result, 0 when the request was posted.
  std::function<uint32_t(CMeetingCtrl&, Records&)> call;
  // One entry per message and not per body. The meeting change is the one row with two entries;
  // the record state has one entry with two bodies.
  std::vector<Posted> posts;
};

// Builds a new table on each call. The rows are independent of each other, so their order is free,
// but adding or removing one means changing the count the posting test asserts.
std::vector<Req> Requests() {
  using C = CMeetingCtrl;
  using R = Records;
  // Makes the body list of a request that sends one number: u32(12) gives one mt.TU32 body reading
  // value: 12, without quotes. The by-number rows use different numbers, 12 to 21, so a value sent
  // by the wrong request shows up.
  auto u32 = [](uint32_t v) { return std::vector<Body>{{"mt.TU32", "value: " + std::to_string(v)}}; };
  // Makes the body list of a request that sends one text, in single quotes: text("tpl-1") gives
  // value: 'tpl-1'. It does not fit the two form key rows, whose text travels in a record of its
  // own type, nor the rows with two texts, so those are written out.
  auto text = [](const std::string& v) { return std::vector<Body>{{"mt.TString", "value: '" + v + "'"}}; };
  // Braces nest as row, list of messages, message, list of bodies, body. An unnamed R& marks a
  // request that needs no prepared record. Rows with r pass either a pointer from get() or, for
  // the query records, the member itself.
  return {
      {"meeting list", [](C& c, R& r) { return c.RestGetMeetingListReq(r.list.get()); },
       {{ev::Ev_MT_BLL_RestGetMeetingList_Req, {{"mt.TMTMeetingList", "startday: '2026-12-01' count: 20"}}, 1}}},
      {"meeting info", [](C& c, R&) { return c.RestGetMeetingInfoReq(12); },
       {{ev::Ev_MT_BLL_RestGetMeetingInfo_Req, u32(12), 1}}},
      {"booking info", [](C& c, R& r) { return c.RestGetBookingInfoReq(r.booking.get()); },
       {{ev::Ev_MT_BLL_RestGetBookingInfo_Req, {{"mt.TMTBookingInfo", "meetingroomid: 77"}}, 1}}},
      {"a person's meetings", [](C& c, R& r) { return c.RestGetMeetingListOfPersonReq(r.person.get()); },
       {{ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Req, {{"mt.TMTMeetingListOfPerson", "niid: 'niid-9'"}}, 1}}},
      {"conference name check", [](C& c, R& r) { return c.RestGetConfNameVerifyReq(r.verify.get()); },
       {{ev::Ev_MT_BLL_RestGetConfNameVerify_Req, {{"mt.TConfNameVerify", "conf_name: 'board'"}}, 1}}},
      {"add meeting", [](C& c, R& r) { return c.RestAddMeetingReq(r.add.get()); },
       {{ev::Ev_MT_BLL_RestAddMeeting_Req,
         {{"mt.TMTAddMeeting", "subject: 'weekly' participantcnt: 1"}}, 1}}},
      {"meeting change: the meeting, then its participants",
       [](C& c, R& r) { return c.RestModifyMeetingReq(r.change.get()); },
       {{ev::Ev_MT_BLL_RestModifyMeeting_Req, {{"mt.TMTModifyMeeting", "meetingid: 42 subject: 'retro'"}}, 1},
        {ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd,
         {{"mt.TMTModifyMeetingParticipants", "participants: 'bob' participants: 'carol'"}}, 1}}},
      {"delete meeting", [](C& c, R&) { return c.DeleteMeetingReq(13); },
       {{ev::Ev_MT_BLL_DeleteMeeting_Req, u32(13), 1}}},
      {"start meeting", [](C& c, R&) { return c.RestStartMeetingReq(14); },
       {{ev::Ev_MT_BLL_RestStartMeeting_Req, u32(14), 1}}},
      {"end meeting", [](C& c, R&) { return c.RestEndMeetingReq(15); },
       {{ev::Ev_MT_BLL_RestEndMeeting_Req, u32(15), 1}}},
      {"meeting feed", [](C& c, R& r) { return c.RestMeetingFeedReq(r.feed.get()); },
       {{ev::Ev_MT_BLL_RestMeetingFeed_Req,
         {{"mt.TMTMeetingFeed", "meetingid: 41 accept: 1 participateno: '0512110002'"}}, 1}}},
      {"free rooms", [](C& c, R& r) { return c.RestQueryFreeRoomsReq(r.free.get()); },
       {{ev::Ev_MT_BLL_RestQueryFreeRooms_Req, {{"mt.TMTQueryFreeRooms", "starttime: '09:00' count: 4"}}, 1}}},
      {"recommended virtual room", [](C& c, R& r) { return c.RestGetRecommendedVirtualRoomReq(r.virt.get()); },
       {{ev::Ev_MT_BLL_RestGetRecommendedVirtualRoom_Req, {{"mt.TMTRecommendedVirtualRoom", "endtime: '18:00'"}}, 1}}},
      {"normal rooms", [](C& c, R& r) { return c.RestGetNormalRoomsReq(r.normal.get()); },
       {{ev::Ev_MT_BLL_RestGetNormalRooms_Req, {{"mt.TMTNormalRooms", "start: 3 count: 9"}}, 1}}},
      {"room info", [](C& c, R&) { return c.RestGetRoomInfoReq(16); },
       {{ev::Ev_MT_BLL_RestGetRoomInfo_Req, u32(16), 1}}},
      {"rooms by name", [](C& c, R& r) { return c.RestGetRoomListByNameReq(r.byName.get()); },
       {{ev::Ev_MT_BLL_RestGetRoomListByName_Req, {{"mt.TMTRoomListByName", "name: 'lab'"}}, 1}}},
      {"query rooms", [](C& c, R& r) { return c.RestQueryRoomsReq(r.rooms.get()); },
       {{ev::Ev_MT_BLL_RestQueryRooms_Req, {{"mt.TMTQueryRooms", "peopleadmit: 12"}}, 1}}},
      {"template list", [](C& c, R& r) { return c.RestGetTemplateListReq(r.normal.get()); },
       {{ev::Ev_MT_BLL_RestGetTemplateList_Req, {{"mt.TMTNormalRooms", "start: 3 count: 9"}}, 1}}},
      {"template info", [](C& c, R&) { return c.RestGetTemplateInfoReq("tpl-1"); },
       {{ev::Ev_MT_BLL_RestGetTemplateInfo_Req, text("tpl-1"), 1}}},
      {"meeting notification", [](C& c, R& r) { return c.RestCreateMeetingNotifyReq(r.notify.get()); },
       {{ev::Ev_MT_BLL_RestCreateMeetingNotify_Req, {{"mt.TMTCreateMeetingNotify", "notifymask: 6"}}, 1}}},
      {"dead line", [](C& c, R&) { return c.RestGetMeetingDeadLineReq(); },
       {{ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req, {}, 0}}},
      {"lock room", [](C& c, R& r) { return c.RestLockRoomReq(r.lock.get()); },
       {{ev::Ev_MT_BLL_RestLockRoom_Req, {{"mt.TMTLockRoom", "roomid: 8"}}, 1}}},
      {"notifications by max", [](C& c, R& r) { return c.RestListNotifysByMaxReq(r.byMax.get()); },
       {{ev::Ev_MT_BLL_RestListNotifysByMax_Req, {{"mt.TListNotifyByMax", "messagetype: 104"}}, 1}}},
      {"notification by id", [](C& c, R&) { return c.RestGetNotifyByIdReq(17); },
       {{ev::Ev_MT_BLL_RestGetNotifyById_Req, u32(17), 1}}},
      {"lock by form key", [](C& c, R&) { return c.IfExistLockByFormkeyReq("fk-1"); },
       {{ev::Ev_MT_BLL_IfExistLockByFormkey_Req, {{"mt.TIfExistLockByFormkey", "formkey: 'fk-1'"}}, 1}}},
      {"delete booked room", [](C& c, R&) { return c.DeleteBookedRoomReq(18); },
       {{ev::Ev_MT_BLL_DeleteBookedRoom_Req, u32(18), 1}}},
      {"regular meeting", [](C& c, R&) { return c.RestGetRegularReq(19); },
       {{ev::Ev_MT_BLL_RestGetRegular_Req, u32(19), 1}}},
      {"unlock", [](C& c, R&) { return c.RestMeetingUnlockReq("fk-2"); },
       {{ev::Ev_MT_BLL_RestMeetingUnlock_Req, {{"mt.TMeetingUnlock", "meetingformkey: 'fk-2'"}}, 1}}},
      {"regular feed", [](C& c, R& r) { return c.RestMeetingRegularFeedReq(r.regular.get()); },
       {{ev::Ev_MT_BLL_RestMeetingRegularFeed_Req, {{"mt.TRegularFeed", "regularid: 31 accept: true"}}, 1}}},
      {"meeting regions", [](C& c, R&) { return c.RestQueryMeetingRegionsReq(); },
       {{ev::Ev_MT_BLL_RestQueryMeetingRegions_Req, {}, 0}}},
      {"lock rooms", [](C& c, R& r) { return c.RestLockMeetingRoomsReq(r.locks.get()); },
       {{ev::Ev_MT_BLL_RestLockMeetingRooms_Req, {{"mt.TMTLockRooms", "roomids: 4"}}, 1}}},
      {"start now", [](C& c, R&) { return c.RestStartMeetingNowReq(20); },
       {{ev::Ev_MT_BLL_RestStartMeetingNow_Req, u32(20), 1}}},
      {"clear a notification", [](C& c, R& r) { return c.RestAppClearNotifyReq(r.clear); },
       {{ev::Ev_MT_BLL_RestAppClearNotify_Req, {{"mt.TAppClearNotify", "notifytype: 'meeting'"}}, 1}}},
      {"clear all notifications", [](C& c, R&) { return c.RestAppClearAllMeetingNotifyReq(); },
       {{ev::Ev_MT_BLL_RestAppClearAllMeetingNotify_Req, {}, 0}}},
      {"all notifications", [](C& c, R&) { return c.RestAppGetAllNotifyReq(); },
       {{ev::Ev_MT_BLL_RestAppGetAllNotify_Req, {}, 0}}},
      {"platform account token", [](C& c, R&) { return c.RestGetPlatformAccountTokenReq("10.0.0.8"); },
       {{ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, text("10.0.0.8"), 1}}},
      {"personal template list", [](C& c, R& r) { return c.RestGetPersonalTemplateListReq(r.perList); },
       {{ev::Ev_MT_BLL_RestGetPersonalTemplateList_Req,
         {{"mt.TMTGetPerTemplateList", "start: 2 count: 10 order: 1"}}, 1}}},
      {"personal template by number", [](C& c, R&) { return c.RestGetPersonalTemplateByIDReq(21); },
       {{ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Req, u32(21), 1}}},
      {"public template list", [](C& c, R& r) { return c.RestGetPublicTemplateListReq(r.pubList); },
       {{ev::Ev_MT_BLL_RestGetPublicTemplateList_Req, {{"mt.TMTGetPubTemplateList", "start: 4 count: 8 order: 1"}},
         1}}},
      {"public template by id", [](C& c, R&) { return c.RestGetPublicTemplateByIDReq("pub-1"); },
       {{ev::Ev_MT_BLL_RestGetPublicTemplateByID_Req, text("pub-1"), 1}}},
      {"start recording", [](C& c, R& r) { return c.RestStartRecordReq(r.startRec.get()); },
       {{ev::Ev_MT_BLL_RestStartRecord_Req, {{"mt.TMTStartRecord", "confID: '5550001'"}}, 1}}},
      {"stop recording", [](C& c, R& r) { return c.RestStopRecordReq(r.stopRec.get()); },
       {{ev::Ev_MT_BLL_RestStopRecord_Req, {{"mt.TMTStopRecord", "recordID: 'rec-2'"}}, 1}}},
      {"record state: the conference, then the recorder",
       [](C& c, R&) { return c.RestGetRecordStateReq("5550003", "rec-3"); },
       {{ev::Ev_MT_BLL_RestGetRecordState_Req,
         {{"mt.TString", "value: '5550003'"}, {"mt.TString", "value: 'rec-3'"}}, 2}}},
      {"record state change", [](C& c, R& r) { return c.RestModifyRecordStateReq(r.modRec.get()); },
       {{ev::Ev_MT_BLL_RestModifyRecordState_Req, {{"mt.TMTModifyRecordState", "confID: '5550002'"}}, 1}}},
      {"record list", [](C& c, R&) { return c.RestGetRecordListReq("5550004"); },
       {{ev::Ev_MT_BLL_RestGetRecordList_Req, text("5550004"), 1}}},
      {"API version", [](C& c, R&) { return c.GetAPIVersionReq(1); },
       {{ev::Ev_MT_BLL_GetAPIVersion_Req, {{"mt.TMTAPIVersionType", "APIType: emMcAPIVersion"}}, 1}}},
      {"instant conference", [](C& c, R& r) { return c.RestCreateConferenceReq(r.instant.get()); },
       {{ev::Ev_MT_BLL_RestCreateConference_Req,
         {{"mt.TMTInstantConference", "name: 'Alice and Bob' duration: 240"}}, 1}}},
      {"stop conference", [](C& c, R&) { return c.RestStopConferenceReq("c-1"); },
       {{ev::Ev_MT_BLL_RestStopConference_Req, text("c-1"), 1}}},
      {"personal templates list", [](C& c, R& r) { return c.RestGetPersonalTemplatesListReq(r.perList); },
       {{ev::Ev_MT_BLL_RestGetPersonalTemplatesList_Req,
         {{"mt.TMTGetPerTemplateList", "start: 2 count: 10 order: 1"}}, 1}}},
      {"personal template by id", [](C& c, R&) { return c.RestGetPerTemplateByIDReq("per-3"); },
       {{ev::Ev_MT_BLL_RestGetPerTemplateByID_Req, text("per-3"), 1}}},
      {"common template list", [](C& c, R& r) { return c.RestGetCommonTemplateListReq(r.pubList); },
       {{ev::Ev_MT_BLL_RestGetCommonTemplateList_Req, {{"mt.TMTGetPubTemplateList", "start: 4 count: 8 order: 1"}},
         1}}},
      {"common template by id", [](C& c, R&) { return c.RestGetCommonTemplateByIDReq("com-1"); },
       {{ev::Ev_MT_BLL_RestGetCommonTemplateByID_Req, text("com-1"), 1}}},
      {"instant conference by number", [](C& c, R&) { return c.RestGetInstantConfInfoByIDReq("5550005"); },
       {{ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Req, text("5550005"), 1}}},
      {"virtual room detail", [](C& c, R&) { return c.RestGetVConfDetailInfoReq("vr-1"); },
       {{ev::Ev_MT_BLL_RestGetVConfDetailInfo_Req, text("vr-1"), 1}}},
      {"virtual room resource", [](C& c, R&) { return c.RestGetVConfResourceReq(); },
       {{ev::Ev_MT_BLL_RestGetVConfResource_Req, {}, 0}}},
      {"virtual room list", [](C& c, R& r) { return c.RestGetVConfListReq(r.vconf.get()); },
       {{ev::Ev_MT_BLL_RestGetVConfList_Req, {{"mt.TMTVConfListReq", "count: 7"}}, 1}}},
      {"booked conference list", [](C& c, R& r) { return c.RestGetBookConferenceListReq(r.cond); },
       {{ev::Ev_MT_BLL_RestGetBookConferenceList_Req, {{"mt.TMTConditionOfConfList", "starTime: '08:00' count: 5"}},
         1}}},
      {"instant conference list", [](C& c, R& r) { return c.RestGetConferenceListReq(r.instList); },
       {{ev::Ev_MT_BLL_RestGetConferenceList_Req, {{"mt.TMTGetIntanceConfList", "start: 1 count: 15 ownconf: 1"}},
         1}}},
      {"share link", [](C& c, R&) { return c.MGGetShareConfLinkReq("m-1"); },
       {{ev::Ev_MT_BLL_GetShareConfLink_Req, text("m-1"), 1}}},
      {"booked conference by number", [](C& c, R&) { return c.RestGetBookConferenceInfoByIDReq("bk-1"); },
       {{ev::Ev_MT_BLL_RestGetBookConferenceInfoByID_Req, text("bk-1"), 1}}},
      {"create personal room", [](C& c, R& r) { return c.RestCreatePersonalMeetingRoomReq(r.personal.get()); },
       {{ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Req, {{"mt.TMTPeronalTemplate", "name: 'room-tpl'"}}, 1}}},
      {"modify personal room", [](C& c, R& r) { return c.RestModifyPersonalMeetingRoomReq(r.personal.get()); },
       {{ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req, {{"mt.TMTPeronalTemplate", "name: 'room-tpl'"}}, 1}}},
      {"personal room", [](C& c, R&) { return c.RestGetPersonalMeetingRoomReq("alice"); },
       {{ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, text("alice"), 1}}},
      {"personal room conference: the room, then the name",
       [](C& c, R&) { return c.RestCreatePersonalMeetingRoomConfReq("tpl-8", "daily"); },
       {{ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req,
         {{"mt.TString", "value: 'tpl-8'"}, {"mt.TString", "value: 'daily'"}}, 2}}},
      {"create booked conference", [](C& c, R& r) { return c.RestCreateBookConferenceReq(r.book.get()); },
       {{ev::Ev_MT_BLL_RestCreateBookConference_Req, {{"mt.TMTBookConference", "name: 'booked'"}}, 1}}},
      {"update booked conference", [](C& c, R& r) { return c.RestUpdateBookConferenceReq(r.book.get()); },
       {{ev::Ev_MT_BLL_RestUpdateBookConference_Req, {{"mt.TMTBookConference", "name: 'booked'"}}, 1}}},
      {"delete booked conference", [](C& c, R&) { return c.RestDeleteBookConferenceReq("bk-2"); },
       {{ev::Ev_MT_BLL_RestDeleteBookConference_Req, text("bk-2"), 1}}},
      {"meetings list", [](C& c, R& r) { return c.RestGetMeetingsListReq(r.meetings); },
       {{ev::Ev_MT_BLL_RestGetMeetingsList_Req,
         {{"mt.TMTMeetingListParam", "starTime: '2026-12-01 08:00' count: 30 state: 2"}}, 1}}},
      {"conference by id", [](C& c, R&) { return c.RestGetConferenceInfoByIDReq("c-3"); },
       {{ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req, text("c-3"), 1}}},
  };
}

// The tests share the fixture's bus, which collects what the adapter posts. Each check of a row
// therefore relies on the bus having been emptied before it. Google Test builds a new fixture
// object per test, so stopping the package in one test uses up that object's setup only.
class FwdMgTableTest : public ctrltest::CtrlApiTest {
 protected:
  // Looks the controller up on each use instead of keeping a reference. The pointer is
  // dereferenced directly, so the owner must have been started. The refusal tests still reach the
  // controller through it after the package is stopped.
  CMeetingCtrl& Meeting() { return *MtEntityPtr()->GetMeetingCtrl(); }
  // Runs the whole table in a state where nothing can be sent. Any result but 0 counts as a
  // refusal; the exact code is not pinned here. The caller must first clear what its own
  // preparation posted, or the first row is blamed for it.
  void ExpectEveryRequestRefused() {
    // The records are filled as for a successful run, so a refusal comes from the state of the
    // package and not from an absent argument.
    Records r;
    // The loop keeps the returned vector alive until it ends, so q stays valid in each pass.
    for (const Req& q : Requests()) {
      SCOPED_TRACE(q.what);
      // EXPECT and not ASSERT: a row that is accepted is reported and the remaining rows still
      // run.
      EXPECT_NE(q.call(Meeting(), r), 0u) << "the entry's refusal";
      // Checked inside the loop, so a stray message is reported under the label of the request
      // that sent it.
      ExpectNothingPosted();
    }
  }
};

// For each row: make the call, take the expected messages off the bus in order, then check that
// the bus is empty.
TEST_F(FwdMgTableTest, EveryRequestPostsFromSessionOneAndAnswersTheEntrysResult) {
  // Kept in a local because the size is checked before the rows are run.
  const std::vector<Req> reqs = Requests();
  // Catches a row dropped from the table, which the loop alone would pass over in silence. It
  // stops the test at once, as a run over an incomplete table proves nothing about the whole
  // adapter.
  ASSERT_EQ(reqs.size(), 69u);
  // One set of records serves all rows, and some records serve two. A request that altered its
  // caller's record would make a later row with the same record fail.
  Records r;
  for (const Req& q : reqs) {
    // Adds the row's label to any failure within this pass; it ends with the pass.
    SCOPED_TRACE(q.what);
    // The macro evaluates the call once, so each row sends its request exactly one time.
    EXPECT_EQ(q.call(Meeting(), r), 0u) << "posted: the entry's 0";
    // Each check takes its message off the bus. For the meeting change the loop runs twice: first
    // the request with meetingid: 42, then the command with the participants.
    for (const Posted& p : q.posts) {
      EXPECT_TRUE(ExpectPosted(p.name, p.bodies, p.bodyCount));
    }
    // Whatever is left now is a message the row did not list. The check also gives the next row an
    // empty bus to start from.
    ExpectNothingPosted();
  }
}

// The package keeps a destroyed session's set until it stops; started again
// without session 1, it has no set for it.
TEST_F(FwdMgTableTest, WithoutSessionOneEveryRequestIsRefusedAndPostsNothing) {
  // The session has to go before the package is started again; a restart with session 1 still
  // there would not bring about the state this test needs.
  bus_.Call([] { return ZrtMt_DestroySession(1); });
  // Stopping makes the package drop the set it still holds for the destroyed session. Without this
  // step requests would meet that old set.
  bus_.Call([] { return ZrtMt_MGUninit(); });
  // Running again, so the refusals below come from the absent session set and not from a stopped
  // package, which is the next test's case.
  bus_.Call([] { return ZrtMt_MGInit(); });
  // Lets the work started by the three calls finish before the posted messages are cleared; a
  // message arriving later would be counted against the first row.
  ASSERT_TRUE(bus_.RunUntilIdle());
  // Confirms the state the test depends on: 1 is the answer when there is no set. If the set were
  // still there, the rows below would test something else, so the test stops here.
  ASSERT_EQ(CheckMgSession(1), 1u) << "no set for session 1";
  // Drops what the teardown and restart posted. This has to come after the bus is idle and before
  // the first row checks for an empty bus.
  ClearPosted();
  ExpectEveryRequestRefused();
}

// Session 1 is left alone here and only the package is stopped, so this covers the other way a
// request can find nothing to send through.
TEST_F(FwdMgTableTest, WithThePackageStoppedEveryRequestIsRefusedAndPostsNothing) {
  // Stops the package and drops the messages that causes in one step. It is asserted because
  // leftovers, or a package still running, would make the row results meaningless.
  ASSERT_TRUE(CallThenClearPosted([] { return ZrtMt_MGUninit(); }));
  ExpectEveryRequestRefused();
}

}  // namespace fwd_mg_table_test
