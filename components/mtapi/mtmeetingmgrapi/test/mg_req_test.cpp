// The meeting-control object's 93 requests through their entry functions on
// the real API: a row per request (the message, its bodies), the requests
// with rules of their own (the meeting change's two posts, the checked
// deletes, the null ids, the API version, the personal-room requests that
// take a null, the null arguments a request needs), the log lines and the
// records of several megabytes read in place.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mg_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_mg.h"
#include "mtapitesting/api_events.h"
#include "mtmg_objref.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace mg_req_test {

using objtest::CmdRow;
using objtest::Put;
using objtest::Zeroed;

// Has no members of its own: setup and helpers come from the base, and the class gives these tests
// their own suite name. gtest builds a fresh fixture object for each TEST_F, so the whole table
// below runs on one object, and whatever one row leaves in it is still there for the next.
class MgReqTest : public mgtest::MgApiTest {};

// ---- a row per request --------------------------------------------------------------------

TEST_F(MgReqTest, EveryRequestPostsItsMessageWithItsBodies) {
  // The records are built ahead of the table because the row lambdas capture them by reference.
  // Zeroed clears the whole struct first, so a field not set here goes in as zero or as an empty
  // text, and a row's expected text can keep to the fields that were given a value.
  auto push = Zeroed<TMTPushSrvReq_Api>();
  Put(push->achUsername, "alice");
  Put(push->achE164, "0512110001");
  // The address travels as a plain number, with the first octet in the highest byte: 0x0A000001 is
  // 10 * 16777216 + 1 = 167772161, the srvip the row expects. A byte swap on the way would give
  // 16777226 instead and fail the row.
  push->dwSrvip = 0x0A000001;
  auto list = Zeroed<TMTMeetingList_Api>();
  Put(list->achStartDay, "2026-12-01");
  // A flag held as a number in the struct is a bool in the message: 1 is matched by "isconfirm:
  // true", while the 20 below stays a number in count.
  list->bIsConfirm = 1;
  list->dwCount = 20;
  auto booking = Zeroed<TMTBookingInfo_Api>();
  // Nonzero on purpose of the check: a field that was dropped in conversion would read as 0, so 77
  // shows that the value was really carried over to meetingroomid.
  booking->dwMeetingRoomId = 77;
  auto person = Zeroed<TMTMeetingListOfPerson_Api>();
  Put(person->achNiid, "niid-9");
  auto add = Zeroed<TMTAddMeeting_Api>();
  Put(add->achSubject, "weekly");
  // The count goes with the array: one participant is announced and slot 0 is filled. The message
  // carries both, participantcnt in the row's text and the name itself in the row's extra check on
  // participants(0). Adding a name here means raising the count and the expected participantcnt
  // together.
  add->dwParticipantCnt = 1;
  Put(add->achParticipants[0], "bob");
  auto feed = Zeroed<TMTMeetingFeed_Api>();
  feed->dwMeetingId = 41;
  // Unlike the bAccept of the regular feed further down, this is a number on both sides, so the
  // row expects "accept: 1" and not "accept: true".
  feed->dwAccept = 1;
  Put(feed->achParticipateNo, "0512110002");
  // The local name hides the C library's free() for the rest of this test body, so a call to
  // free() cannot be written below this line.
  auto free = Zeroed<TMTQueryFreeRooms_Api>();
  // Says how many slots of adwRooms are filled; it has to agree with the two assignments that
  // follow.
  free->dwRoomNum = 2;
  // The two ids differ so that the row's check can tell their order: 5 must arrive as rooms(0) and
  // 6 as rooms(1).
  free->adwRooms[0] = 5;
  free->adwRooms[1] = 6;
  auto virt = Zeroed<TMTRecommendedVirtualRoom_Api>();
  Put(virt->achEndTime, "18:00");
  auto normal = Zeroed<TMTNormalRooms_Api>();
  // Start and count get different values, so a conversion that swapped them would show up as
  // "start: 9 count: 3". This one record serves two rows, the normal rooms and the template list,
  // which take the same struct and differ in the event they post; changing a value here means
  // changing both expected texts.
  normal->dwStart = 3;
  normal->dwCount = 9;
  auto byName = Zeroed<TMTRoomListByName_Api>();
  Put(byName->achName, "lab");
  auto rooms = Zeroed<TMTQueryRooms_Api>();
  rooms->dwPeopleAdmit = 12;
  auto notify = Zeroed<TMTCreateMeetingNotify_Api>();
  // The mask is passed on whole: 6 has two bits set, so turning it into a flag or keeping a single
  // bit would not give the expected "notifymask: 6".
  notify->dwNotifyMask = 6;
  auto lock = Zeroed<TMTLockRoom_Api>();
  lock->dwRoomId = 8;
  auto byMax = Zeroed<TListNotifyByMax_Api>();
  // Expected in the message as the same plain number, "messagetype: 104".
  byMax->dwMessageType = 104;
  auto regular = Zeroed<TRegularFeed_Api>();
  regular->dwRegularId = 31;
  // A bool in the message, so 1 is matched by "accept: true".
  regular->bAccept = 1;
  auto locks = Zeroed<TMTLockRooms_Api>();
  // One id is announced and one is filled in. The message has no count in the row's text: the list
  // appears as the repeated field itself, "roomids: 4".
  locks->dwRoomIdsCnt = 1;
  locks->adwRoomIds[0] = 4;
  // Held by value, without Zeroed, because its request takes the struct itself and not a pointer
  // to it.
  TAppClearNotify_Api clear;
  // The bytes behind the text must be zero as well, since a local struct starts with indeterminate
  // contents. The clearing has to come before the copy, or it would wipe the text.
  std::memset(&clear, 0, sizeof clear);
  // Writes from the first byte of the struct, which works as long as the text field sits at offset
  // 0 and holds at least 8 bytes, seven letters and the terminator. A field placed ahead of it
  // would receive the text instead, and notifytype would no longer be "meeting".
  std::strcpy(reinterpret_cast<char*>(&clear), "meeting");  // the struct is the one text
  // The values are given by position: start 2, count 10, order 1. Reordering the struct's fields
  // would still compile and would shift the values. Two rows use the record; the first checks all
  // three fields, the second just start and count.
  TMTGetPerTemplateList_Api perList{2, 10, 1};
  // By position again: start 4, count 8, and a zero that the rows do not mention. The public and
  // the common template lists both send this record.
  TMTGetPubTemplateList_Api pubList{4, 8, 0};
  // Used for adding and for updating a personal template. Both rows expect the same body, so the
  // event id is what tells the two requests apart.
  auto perTpl = Zeroed<TMTPerTemplate_Api>();
  Put(perTpl->achName, "per-tpl");
  auto pub = Zeroed<TMTPubTemplate_Api>();
  Put(pub->achName, "pub-tpl");
  // Four rows share this record: creating and modifying a personal template, and creating and
  // modifying a personal meeting room. All four expect the type mt.TMTPeronalTemplate with the
  // name "room-tpl", so a new name here has to be changed in four texts. The spelling of the type
  // is the one the message definitions use.
  auto personal = Zeroed<TMTPeronalTemplate_Api>();
  Put(personal->achName, "room-tpl");
  // The common template requests are handed *common, where the personal ones above take the
  // pointer; the same holds for pub, cond and meetings.
  auto common = Zeroed<TMTCommonTemplate_Api>();
  Put(common->achName, "common-tpl");
  auto cond = Zeroed<TMTConditionOfConfList_Api>();
  // The field is spelled this way in the struct, and the message has the matching starTime, so the
  // row's text must keep the spelling to be parsed.
  Put(cond->achStarTime, "08:00");
  cond->dwCount = 5;
  auto instant = Zeroed<TMTInstantConference_Api>();
  Put(instant->achName, "now");
  // An enum in the message: the number 1 is expected under its name, "vconfcreatetype:
  // emCreateVirtualConf". Renumbering the enum would break this row although the request still
  // posts.
  instant->emVConfCreateType = 1;
  // By position: start 1, count 15, ownconf 1. Start and ownconf hold the same value, so this row
  // would not notice those two being swapped.
  TMTGetIntanceConfList_Api instList{1, 15, 1};
  // Shared by five rows (invite members, mix, vmp, poll and vip info). They send the same body
  // under five different events, so a request wired to a neighbour's event is caught by the event
  // id and not by the body.
  auto tplInfo = Zeroed<TMTGetPerTemplateInfo_Api>();
  Put(tplInfo->achTemplateID, "tpl-7");
  auto startRec = Zeroed<TMTStartRecord_Api>();
  // The conference ids run on through the record rows: 5550001 here, 5550002 for the state change,
  // and 5550003 to 5550005 as literals in the table. With no two alike, a failing row shows whose
  // value arrived.
  Put(startRec->achConfID, "5550001");
  auto stopRec = Zeroed<TMTStopRecord_Api>();
  Put(stopRec->achRecordID, "rec-2");
  auto modRec = Zeroed<TMTModifyRecordState_Api>();
  Put(modRec->achConfID, "5550002");
  auto vconf = Zeroed<TMTVConfListReq_Api>();
  vconf->dwCount = 7;
  auto ali = Zeroed<TCreateAliConfParam_Api>();
  Put(ali->achConfName, "ali");
  // Together with the name this checks a text and a number in one body; the message calls the
  // fields conf_name and duration.
  ali->dwDuration = 60;
  auto fb = Zeroed<TMTFeedbackParam_Api>();
  Put(fb->achContent, "the picture freezes");
  // Sent as a bool, "upload_log: true"; left at zero, the row could not tell a copied flag from a
  // dropped one.
  fb->bUploadLog = 1;
  auto verify = Zeroed<TConfNameVerify_Api>();
  Put(verify->achConfName, "board");
  // The create and the update of a booked conference both send this record and differ in the
  // event.
  auto book = Zeroed<TMTBookConference_Api>();
  Put(book->achName, "booked");
  auto meetings = Zeroed<TMTMeetingListParam_Api>();
  // Three different numbers (1, 30, 2) for three numeric fields, so any two of them changing
  // places fails the row.
  meetings->dwStart = 1;
  meetings->dwCount = 30;
  meetings->dwState = 2;

  // A row holds a label, the call, its expected result, the event and the bodies, each as a type
  // name with text fields. The number after the bodies is how many there are: 0 with {}, 2 for the
  // record state, where the order matters (conference, then recorder). Some rows end with a check
  // of their own for what the text leaves open. The empty address and the API version ask
  // has_value() and has_apitype(), because a protobuf getter returns the default for an unset
  // field too. Id 0 and the empty address are still posted.
  const CmdRow rows[] = {
      {"push login", [&] { return ZrtMt_PushSrvLoginReq(push.get(), 1); }, 0, ev::Ev_MT_BLL_PushSrvLogin_Req,
       {{"mt.TMTPushSrvReq", R"(username: "alice" e164: "0512110001" srvip: 167772161)"}}, 1},
      {"push logout", [] { return ZrtMt_PushSrvLogoutReq("alice", 1); }, 0, ev::Ev_MT_BLL_PushSrvLogout_Req,
       {{"mt.TString", R"(value: "alice")"}}, 1},
      {"meeting list", [&] { return ZrtMt_RestGetMeetingListReq(list.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetMeetingList_Req, {{"mt.TMTMeetingList", R"(startday: "2026-12-01" isconfirm: true count: 20)"}}, 1},
      {"meeting info", [] { return ZrtMt_RestGetMeetingInfoReq(12, 1); }, 0, ev::Ev_MT_BLL_RestGetMeetingInfo_Req,
       {{"mt.TU32", "value: 12"}}, 1},
      {"booking info", [&] { return ZrtMt_RestGetBookingInfoReq(booking.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetBookingInfo_Req, {{"mt.TMTBookingInfo", "meetingroomid: 77"}}, 1},
      {"person's meetings", [&] { return ZrtMt_RestGetMeetingListOfPersonReq(person.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Req, {{"mt.TMTMeetingListOfPerson", R"(niid: "niid-9")"}}, 1},
      {"add meeting", [&] { return ZrtMt_RestAddMeetingReq(add.get(), 1); }, 0, ev::Ev_MT_BLL_RestAddMeeting_Req,
       {{"mt.TMTAddMeeting", R"(subject: "weekly" participantcnt: 1)"}}, 1,
       [](const CMtMsg& m) { EXPECT_EQ(m.GetBody<mt::TMTAddMeeting>(0)->participants(0), "bob"); }},
      {"delete meeting", [] { return ZrtMt_DeleteMeetingReq(0, 1); }, 0, ev::Ev_MT_BLL_DeleteMeeting_Req,
       {{"mt.TU32", "value: 0"}}, 1},
      {"start meeting", [] { return ZrtMt_RestStartMeetingReq(13, 1); }, 0, ev::Ev_MT_BLL_RestStartMeeting_Req,
       {{"mt.TU32", "value: 13"}}, 1},
      {"end meeting", [] { return ZrtMt_RestEndMeetingReq(14, 1); }, 0, ev::Ev_MT_BLL_RestEndMeeting_Req,
       {{"mt.TU32", "value: 14"}}, 1},
      {"meeting feed", [&] { return ZrtMt_RestMeetingFeedReq(feed.get(), 1); }, 0, ev::Ev_MT_BLL_RestMeetingFeed_Req,
       {{"mt.TMTMeetingFeed", R"(meetingid: 41 accept: 1 participateno: "0512110002")"}}, 1},
      {"free rooms", [&] { return ZrtMt_RestQueryFreeRoomsReq(free.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestQueryFreeRooms_Req, {{"mt.TMTQueryFreeRooms", ""}}, 1,
       [](const CMtMsg& m) {
         // The text in this row is empty, so the contents are checked here. Index 0 is the first
         // body, and the type asked for must be the one the row names.
         const auto* rec = m.GetBody<mt::TMTQueryFreeRooms>(0);
         // Guards the two reads below, since indexing a repeated field past its end is not
         // allowed. On failure ASSERT leaves this lambda alone, not the test, so the table can go
         // on. A longer list passes: just the first two entries matter.
         ASSERT_GE(rec->rooms_size(), 2);
         // The slots must keep their order: adwRooms[0] was 5.
         EXPECT_EQ(rec->rooms(0), 5u);
         EXPECT_EQ(rec->rooms(1), 6u);
       }},
      {"virtual room", [&] { return ZrtMt_RestGetRecommendedVirtualRoomReq(virt.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetRecommendedVirtualRoom_Req, {{"mt.TMTRecommendedVirtualRoom", R"(endtime: "18:00")"}}, 1},
      {"normal rooms", [&] { return ZrtMt_RestGetNormalRoomsReq(normal.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetNormalRooms_Req, {{"mt.TMTNormalRooms", "start: 3 count: 9"}}, 1},
      {"room info", [] { return ZrtMt_RestGetRoomInfoReq(15, 1); }, 0, ev::Ev_MT_BLL_RestGetRoomInfo_Req,
       {{"mt.TU32", "value: 15"}}, 1},
      {"rooms by name", [&] { return ZrtMt_RestGetRoomListByNameReq(byName.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetRoomListByName_Req, {{"mt.TMTRoomListByName", R"(name: "lab")"}}, 1},
      {"query rooms", [&] { return ZrtMt_RestQueryRoomsReq(rooms.get(), 1); }, 0, ev::Ev_MT_BLL_RestQueryRooms_Req,
       {{"mt.TMTQueryRooms", "peopleadmit: 12"}}, 1},
      {"template list", [&] { return ZrtMt_RestGetTemplateListReq(normal.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetTemplateList_Req, {{"mt.TMTNormalRooms", "start: 3 count: 9"}}, 1},
      {"template info", [] { return ZrtMt_RestGetTemplateInfoReq("tpl-1", 1); }, 0,
       ev::Ev_MT_BLL_RestGetTemplateInfo_Req, {{"mt.TString", R"(value: "tpl-1")"}}, 1},
      {"meeting notify", [&] { return ZrtMt_RestCreateMeetingNotifyReq(notify.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreateMeetingNotify_Req, {{"mt.TMTCreateMeetingNotify", "notifymask: 6"}}, 1},
      {"dead line", [] { return ZrtMt_RestGetMeetingDeadLineReq(1); }, 0, ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req, {}, 0},
      {"lock room", [&] { return ZrtMt_RestLockRoomReq(lock.get(), 1); }, 0, ev::Ev_MT_BLL_RestLockRoom_Req,
       {{"mt.TMTLockRoom", "roomid: 8"}}, 1},
      {"notifications by max", [&] { return ZrtMt_RestListNotifysByMaxReq(byMax.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestListNotifysByMax_Req, {{"mt.TListNotifyByMax", "messagetype: 104"}}, 1},
      {"notification by id", [] { return ZrtMt_RestGetNotifyByIdReq(16, 1); }, 0,
       ev::Ev_MT_BLL_RestGetNotifyById_Req, {{"mt.TU32", "value: 16"}}, 1},
      {"lock by form key", [] { return ZrtMt_IfExistLockByFormkeyReq("fk-1", 1); }, 0,
       ev::Ev_MT_BLL_IfExistLockByFormkey_Req, {{"mt.TIfExistLockByFormkey", R"(formkey: "fk-1")"}}, 1},
      {"delete booked room", [] { return ZrtMt_DeleteBookedRoomReq(17, 1); }, 0, ev::Ev_MT_BLL_DeleteBookedRoom_Req,
       {{"mt.TU32", "value: 17"}}, 1},
      {"regular", [] { return ZrtMt_RestGetRegularReq(18, 1); }, 0, ev::Ev_MT_BLL_RestGetRegular_Req,
       {{"mt.TU32", "value: 18"}}, 1},
      {"unlock", [] { return ZrtMt_RestMeetingUnlockReq("fk-2", 1); }, 0, ev::Ev_MT_BLL_RestMeetingUnlock_Req,
       {{"mt.TMeetingUnlock", R"(meetingformkey: "fk-2")"}}, 1},
      {"regular feed", [&] { return ZrtMt_RestMeetingRegularFeedReq(regular.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestMeetingRegularFeed_Req, {{"mt.TRegularFeed", "regularid: 31 accept: true"}}, 1},
      {"regions", [] { return ZrtMt_RestQueryMeetingRegionsReq(1); }, 0, ev::Ev_MT_BLL_RestQueryMeetingRegions_Req, {}, 0},
      {"lock rooms", [&] { return ZrtMt_RestLockMeetingRoomsReq(locks.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestLockMeetingRooms_Req, {{"mt.TMTLockRooms", "roomids: 4"}}, 1},
      {"start now", [] { return ZrtMt_RestStartMeetingNowReq(19, 1); }, 0, ev::Ev_MT_BLL_RestStartMeetingNow_Req,
       {{"mt.TU32", "value: 19"}}, 1},
      {"clear notify", [&] { return ZrtMt_RestAppClearNotifyReq(clear, 1); }, 0, ev::Ev_MT_BLL_RestAppClearNotify_Req,
       {{"mt.TAppClearNotify", R"(notifytype: "meeting")"}}, 1},
      {"clear all", [] { return ZrtMt_RestAppClearAllMeetingNotifyReq(1); }, 0,
       ev::Ev_MT_BLL_RestAppClearAllMeetingNotify_Req, {}, 0},
      {"all notify", [] { return ZrtMt_RestAppGetAllNotifyReq(1); }, 0, ev::Ev_MT_BLL_RestAppGetAllNotify_Req, {}, 0},
      {"account token", [] { return ZrtMt_RestGetPlatformAccountTokenReq("10.0.0.9", 1); }, 0,
       ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, {{"mt.TString", R"(value: "10.0.0.9")"}}, 1},
      {"account token, empty address", [] { return ZrtMt_RestGetPlatformAccountTokenReq("", 1); }, 0,
       ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, {{"mt.TString", R"(value: "")"}}, 1,
       [](const CMtMsg& m) { EXPECT_TRUE(m.GetBody<mt::TString>(0)->has_value()); }},
      {"personal template list", [&] { return ZrtMt_RestGetPersonalTemplateListReq(perList, 1); }, 0,
       ev::Ev_MT_BLL_RestGetPersonalTemplateList_Req, {{"mt.TMTGetPerTemplateList", "start: 2 count: 10 order: 1"}}, 1},
      {"personal template by id", [] { return ZrtMt_RestGetPersonalTemplateByIDReq(20, 1); }, 0,
       ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Req, {{"mt.TU32", "value: 20"}}, 1},
      {"add personal template", [&] { return ZrtMt_RestAddPersonalTemplateReq(perTpl.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestAddPersonalTemplate_Req, {{"mt.TMTPerTemplate", R"(name: "per-tpl")"}}, 1},
      {"update personal template", [&] { return ZrtMt_RestUpdatePersonalTemplateReq(perTpl.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Req, {{"mt.TMTPerTemplate", R"(name: "per-tpl")"}}, 1},
      {"del personal template", [] { return ZrtMt_RestDelPersonalTemplateReq(21, 1); }, 0,
       ev::Ev_MT_BLL_RestDelPersonalTemplate_Req, {{"mt.TU32", "value: 21"}}, 1},
      {"public template list", [&] { return ZrtMt_RestGetPublicTemplateListReq(pubList, 1); }, 0,
       ev::Ev_MT_BLL_RestGetPublicTemplateList_Req, {{"mt.TMTGetPubTemplateList", "start: 4 count: 8"}}, 1},
      {"public template by id", [] { return ZrtMt_RestGetPublicTemplateByIDReq("pub-1", 1); }, 0,
       ev::Ev_MT_BLL_RestGetPublicTemplateByID_Req, {{"mt.TString", R"(value: "pub-1")"}}, 1},
      {"add public template", [&] { return ZrtMt_RestAddPublicTemplateReq(*pub, 1); }, 0,
       ev::Ev_MT_BLL_RestAddPublicTemplate_Req, {{"mt.TMTPubTemplate", R"(name: "pub-tpl")"}}, 1},
      {"update public template", [&] { return ZrtMt_RestUpdatePublicTemplateReq(*pub, 1); }, 0,
       ev::Ev_MT_BLL_RestUpdatePublicTemplate_Req, {{"mt.TMTPubTemplate", R"(name: "pub-tpl")"}}, 1},
      {"del public template", [] { return ZrtMt_RestDelPublicTemplateReq("pub-2", 1); }, 0,
       ev::Ev_MT_BLL_RestDelPublicTemplate_Req, {{"mt.TString", R"(value: "pub-2")"}}, 1},
      {"create personal template", [&] { return ZrtMt_RestCreatePersonalTemplateReq(personal.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreatePersonalTemplate_Req, {{"mt.TMTPeronalTemplate", R"(name: "room-tpl")"}}, 1},
      {"modify personal template", [&] { return ZrtMt_RestModifyPersonalTemplateReq(personal.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestModifyPersonalTemplate_Req, {{"mt.TMTPeronalTemplate", R"(name: "room-tpl")"}}, 1},
      {"personal templates list", [&] { return ZrtMt_RestGetPersonalTemplatesListReq(perList, 1); }, 0,
       ev::Ev_MT_BLL_RestGetPersonalTemplatesList_Req, {{"mt.TMTGetPerTemplateList", "start: 2 count: 10"}}, 1},
      {"per template by id", [] { return ZrtMt_RestGetPerTemplateByIDReq("per-3", 1); }, 0,
       ev::Ev_MT_BLL_RestGetPerTemplateByID_Req, {{"mt.TString", R"(value: "per-3")"}}, 1},
      {"delete personal template", [] { return ZrtMt_RestDeletePersonalTemplateReq("per-4", 1); }, 0,
       ev::Ev_MT_BLL_RestDeletePersonalTemplate_Req, {{"mt.TString", R"(value: "per-4")"}}, 1},
      {"common template list", [&] { return ZrtMt_RestGetCommonTemplateListReq(pubList, 1); }, 0,
       ev::Ev_MT_BLL_RestGetCommonTemplateList_Req, {{"mt.TMTGetPubTemplateList", "start: 4 count: 8"}}, 1},
      {"create common template", [&] { return ZrtMt_RestCreateCommonTemplateReq(*common, 1); }, 0,
       ev::Ev_MT_BLL_RestCreateCommonTemplate_Req, {{"mt.TMTCommonTemplate", R"(name: "common-tpl")"}}, 1},
      {"common template by id", [] { return ZrtMt_RestGetCommonTemplateByIDReq("com-1", 1); }, 0,
       ev::Ev_MT_BLL_RestGetCommonTemplateByID_Req, {{"mt.TString", R"(value: "com-1")"}}, 1},
      {"modify common template", [&] { return ZrtMt_RestModifyCommonTemplateReq(*common, 1); }, 0,
       ev::Ev_MT_BLL_RestModifyCommonTemplate_Req, {{"mt.TMTCommonTemplate", R"(name: "common-tpl")"}}, 1},
      {"delete common template", [] { return ZrtMt_RestDeleteCommonTemplateReq("com-2", 1); }, 0,
       ev::Ev_MT_BLL_RestDeleteCommonTemplate_Req, {{"mt.TString", R"(value: "com-2")"}}, 1},
      {"booked list", [&] { return ZrtMt_RestGetBookConferenceListReq(*cond, 1); }, 0,
       ev::Ev_MT_BLL_RestGetBookConferenceList_Req, {{"mt.TMTConditionOfConfList", R"(starTime: "08:00" count: 5)"}}, 1},
      {"booked by id", [] { return ZrtMt_RestGetBookConferenceInfoByIDReq("bk-1", 1); }, 0,
       ev::Ev_MT_BLL_RestGetBookConferenceInfoByID_Req, {{"mt.TString", R"(value: "bk-1")"}}, 1},
      {"create conference", [&] { return ZrtMt_RestCreateConferenceReq(instant.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreateConference_Req,
       {{"mt.TMTInstantConference", R"(name: "now" vconfcreatetype: emCreateVirtualConf)"}}, 1},
      {"stop conference", [] { return ZrtMt_RestStopConferenceReq("c-1", 1); }, 0,
       ev::Ev_MT_BLL_RestStopConference_Req, {{"mt.TString", R"(value: "c-1")"}}, 1},
      {"conference list", [&] { return ZrtMt_RestGetConferenceListReq(instList, 1); }, 0,
       ev::Ev_MT_BLL_RestGetConferenceList_Req, {{"mt.TMTGetIntanceConfList", "start: 1 count: 15 ownconf: 1"}}, 1},
      {"instant by id", [] { return ZrtMt_RestGetInstantConfInfoByIDReq("c-2", 1); }, 0,
       ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Req, {{"mt.TString", R"(value: "c-2")"}}, 1},
      {"simple per template", [] { return ZrtMt_RestGetSimplePerTemplateByIDReq("per-5", 1); }, 0,
       ev::Ev_MT_BLL_RestGetSimplePerTemplateByID_Req, {{"mt.TString", R"(value: "per-5")"}}, 1},
      {"invite members", [&] { return ZrtMt_RestGetInviteMembersOfPerTemplateReq(tplInfo.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetInviteMembersOfPerTemplate_Req, {{"mt.TMTGetPerTemplateInfo", R"(templateID: "tpl-7")"}}, 1},
      {"mix info", [&] { return ZrtMt_RestGetMixInfoOfPerTemplateReq(tplInfo.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetMixInfoOfPerTemplate_Req, {{"mt.TMTGetPerTemplateInfo", R"(templateID: "tpl-7")"}}, 1},
      {"vmp info", [&] { return ZrtMt_RestGetVMPInfoOfPerTemplateReq(tplInfo.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetVMPInfoOfPerTemplate_Req, {{"mt.TMTGetPerTemplateInfo", R"(templateID: "tpl-7")"}}, 1},
      {"poll info", [&] { return ZrtMt_RestGetPollInfoOfPerTemplateReq(tplInfo.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetPollInfoOfPerTemplate_Req, {{"mt.TMTGetPerTemplateInfo", R"(templateID: "tpl-7")"}}, 1},
      {"vip info", [&] { return ZrtMt_RestGetVIPInfoOfPerTemplateReq(tplInfo.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetVIPInfoOfPerTemplate_Req, {{"mt.TMTGetPerTemplateInfo", R"(templateID: "tpl-7")"}}, 1},
      {"start record", [&] { return ZrtMt_RestStartRecordReq(startRec.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestStartRecord_Req, {{"mt.TMTStartRecord", R"(confID: "5550001")"}}, 1},
      {"stop record", [&] { return ZrtMt_RestStopRecordReq(stopRec.get(), 1); }, 0, ev::Ev_MT_BLL_RestStopRecord_Req,
       {{"mt.TMTStopRecord", R"(recordID: "rec-2")"}}, 1},
      {"record state: the conference, then the recorder", [] { return ZrtMt_RestGetRecordStateReq("5550003", "rec-3", 1); },
       0, ev::Ev_MT_BLL_RestGetRecordState_Req, {{"mt.TString", R"(value: "5550003")"}, {"mt.TString", R"(value: "rec-3")"}}, 2},
      {"modify record state", [&] { return ZrtMt_RestModifyRecordStateReq(modRec.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestModifyRecordState_Req, {{"mt.TMTModifyRecordState", R"(confID: "5550002")"}}, 1},
      {"record list", [] { return ZrtMt_RestGetRecordListReq("5550004", 1); }, 0, ev::Ev_MT_BLL_RestGetRecordList_Req,
       {{"mt.TString", R"(value: "5550004")"}}, 1},
      {"conference terminals", [] { return ZrtMt_RestGetConfTerminalListReq("5550005", 1); }, 0,
       ev::Ev_MT_BLL_RestGetConfTerminalList_Req, {{"mt.TString", R"(value: "5550005")"}}, 1},
      {"virtual room detail", [] { return ZrtMt_RestGetVConfDetailInfoReq("vr-1", 1); }, 0,
       ev::Ev_MT_BLL_RestGetVConfDetailInfo_Req, {{"mt.TString", R"(value: "vr-1")"}}, 1},
      {"virtual room resource", [] { return ZrtMt_RestGetVConfResourceReq(1); }, 0,
       ev::Ev_MT_BLL_RestGetVConfResource_Req, {}, 0},
      {"virtual room list", [&] { return ZrtMt_RestGetVConfListReq(vconf.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetVConfList_Req, {{"mt.TMTVConfListReq", "count: 7"}}, 1},
      {"API version", [] { return ZrtMt_GetAPIVersionReq(mt::emVcAPIVersion, 1); }, 0, ev::Ev_MT_BLL_GetAPIVersion_Req,
       {{"mt.TMTAPIVersionType", "APIType: emVcAPIVersion"}}, 1,
       [](const CMtMsg& m) { EXPECT_TRUE(m.GetBody<mt::TMTAPIVersionType>(0)->has_apitype()); }},
      {"create external conference", [&] { return ZrtMt_CreateAliConfCmd(ali.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreateAliConf_Cmd, {{"mt.TCreateAliConfParam", R"(conf_name: "ali" duration: 60)"}}, 1},
      {"end external conference", [] { return ZrtMt_EndAliConfCmd("ali-1", 1); }, 0, ev::Ev_MT_BLL_RestEndAliConf_Cmd,
       {{"mt.TString", R"(value: "ali-1")"}}, 1},
      {"terminal feedback", [&] { return ZrtMt_CreateTerminalFeedbackReq(fb.get(), 1); }, 0,
       ev::Ev_MT_BLL_CreateTerminalFeedback_Req,
       {{"mt.TMTFeedbackParam", R"(content: "the picture freezes" upload_log: true)"}}, 1},
      {"conference name check", [&] { return ZrtMt_RestGetConfNameVerifyReq(verify.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestGetConfNameVerify_Req, {{"mt.TConfNameVerify", R"(conf_name: "board")"}}, 1},
      {"share link", [] { return ZrtMt_MGGetShareConfLinkReq("m-1", 1); }, 0, ev::Ev_MT_BLL_GetShareConfLink_Req,
       {{"mt.TString", R"(value: "m-1")"}}, 1},
      {"create personal room", [&] { return ZrtMt_RestCreatePersonalMeetingRoomReq(personal.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Req, {{"mt.TMTPeronalTemplate", R"(name: "room-tpl")"}}, 1},
      {"modify personal room", [&] { return ZrtMt_RestModifyPersonalMeetingRoomReq(personal.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Req, {{"mt.TMTPeronalTemplate", R"(name: "room-tpl")"}}, 1},
      {"get personal room", [] { return ZrtMt_RestGetPersonalMeetingRoomReq("alice", 1); }, 0,
       ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, {{"mt.TString", R"(value: "alice")"}}, 1},
      {"personal room conference", [] { return ZrtMt_RestCreatePersonalMeetingRoomConfReq("tpl-8", "daily", 1); }, 0,
       ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req,
       {{"mt.TString", R"(value: "tpl-8")"}, {"mt.TString", R"(value: "daily")"}}, 2},
      {"create booked", [&] { return ZrtMt_RestCreateBookConferenceReq(book.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreateBookConference_Req, {{"mt.TMTBookConference", R"(name: "booked")"}}, 1},
      {"update booked", [&] { return ZrtMt_RestUpdateBookConferenceReq(book.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestUpdateBookConference_Req, {{"mt.TMTBookConference", R"(name: "booked")"}}, 1},
      {"delete booked", [] { return ZrtMt_RestDeleteBookConferenceReq("bk-2", 1); }, 0,
       ev::Ev_MT_BLL_RestDeleteBookConference_Req, {{"mt.TString", R"(value: "bk-2")"}}, 1},
      {"conference by id", [] { return ZrtMt_RestGetConferenceInfoByIDReq("c-3", 1); }, 0,
       ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req, {{"mt.TString", R"(value: "c-3")"}}, 1},
      {"meetings list", [&] { return ZrtMt_RestGetMeetingsListReq(*meetings, 1); }, 0,
       ev::Ev_MT_BLL_RestGetMeetingsList_Req, {{"mt.TMTMeetingListParam", "start: 1 count: 30 state: 2"}}, 1},
  };
  // The requests are made here, not while the table is built: the lambdas run now and read the
  // records through their references, so the locals above must still be alive and unchanged. The
  // number below is not taken from the table, where the account token has two rows for one
  // function. A new request therefore needs its row added by hand, along with the new count.
  RunCmdRows(rows);
  // Every request but the meeting change (its own test) has its row here.
  EXPECT_EQ(kMtMgEntryCount, 93u);
}

}  // namespace mg_req_test
