// The meeting-control object's results and notifications on the real API:
// each name with its bodies becomes its event and payloads (the error
// results, data, finals and texts of the result rows and the hand-written
// handlers), and a missing body posts nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mg_fixture.h"
#include "mtapi/mtapi_structs.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"

namespace mg_rslt_test {

using mtbustest::Body;
using objtest::AllZero;
using objtest::NtfRow;
using objtest::ObjEvent;
using objtest::TextAt;
using objtest::U32At;
using objtest::U32Of;

// The fixture adds nothing to MgApiTest; the tests differ only in the rows they hand to
// RunNtfRows. A row gives a message name, its bodies in order, the expected event id and
// optionally a check of the posted payloads. An event id of 0 means that nothing may be posted.
// The last test is the exception: it calls Deliver itself, because it examines the log as well as
// the events.
class MgRsltTest : public mgtest::MgApiTest {};

// A body is a record type name plus its content in protobuf text form. Error id 1000 makes the
// handlers read their data bodies; Ev_MT_BLL_RestGetMeetingList_Rsp differs and takes 0 for that.
const Body kOk{"mt.TRestErrorInfo", "errorid: 1000"};
// A failure that also carries a text, so a row can check that the reason still reaches the error
// payload when the data are not read.
const Body kErr5{"mt.TRestErrorInfo", "errorid: 5 errorinfo: \"no room\""};
// An error record with a free id and no text, for the rows where the id itself decides the
// outcome: 0 for the meeting list, 20 for a modified meeting, 404 as the feedback's second body.
Body Err(uint32_t id) { return {"mt.TRestErrorInfo", "errorid: " + std::to_string(id)}; }
Body U32(uint32_t v) { return {"mt.TU32", "value: " + std::to_string(v)}; }
// The record type differs from the one U32 builds, and rows rely on that: a TBOOL32 where a TU32
// is expected counts as a missing body, so nothing is posted.
Body Bool(bool v) { return {"mt.TBOOL32", v ? "value: true" : "value: false"}; }
// The value is pasted between quotes without escaping, so it must hold no quote or backslash, or
// the text form would no longer describe the intended string.
Body Str(const std::string& v) { return {"mt.TString", "value: \"" + v + "\""}; }

// The error payload's error id (TRestErrorInfo_Api and the pair alike).
uint32_t ErrorIdOf(const ObjEvent& e) { return U32At(e.data1, offsetof(TRestErrorInfo_Api, dwErrorid)); }
void IsError(const ObjEvent& e, uint32_t id) {
  EXPECT_EQ(e.len1, sizeof(TRestErrorInfo_Api));
  EXPECT_EQ(ErrorIdOf(e), id);
}
// The key is checked even where 0 is expected. Many handlers post a pair but leave its key 0 and
// carry the number as the second datum instead, so a key written into the wrong place shows up
// here.
void IsPair(const ObjEvent& e, uint32_t id, uint32_t key) {
  EXPECT_EQ(e.len1, sizeof(TMgErrKeyPair_Api));
  EXPECT_EQ(ErrorIdOf(e), id);
  EXPECT_EQ(U32At(e.data1, offsetof(TMgErrKeyPair_Api, dwKey)), key);
}
using objtest::ExpectNoData;
// The length is asserted before the value is read, so a shorter payload is never read as a number.
// A failed ASSERT leaves only this helper; the calling check goes on with its next statement.
void Second32(const ObjEvent& e, uint32_t v) {
  ASSERT_EQ(e.len2, 4u);
  EXPECT_EQ(U32Of(e.data2), v);
}
// The expected length counts the terminator: "abc" needs 4 bytes and an empty text 1. Both sizes
// are asserted first because end() - 1 and back() are undefined on an empty buffer. Once they
// hold, there is at least one byte, the last one, which must be the zero.
void SecondText(const ObjEvent& e, const std::string& text) {
  ASSERT_EQ(e.len2, text.size() + 1);
  ASSERT_EQ(e.data2.size(), text.size() + 1);
  EXPECT_EQ(std::string(e.data2.begin(), e.data2.end() - 1), text);
  EXPECT_EQ(e.data2.back(), 0u);
}
// The length matters as much as the zeros: a failed result still posts a payload of the full
// struct size, and the zero check alone would say nothing about a payload that is too short.
void SecondZero(const ObjEvent& e, size_t size) {
  EXPECT_EQ(e.len2, size);
  EXPECT_EQ(e.data2.size(), size);
  EXPECT_TRUE(AllZero(e.data2)) << "the data stay zero";
}

// An error result: success reads the data body, a missing one posts
// nothing, an error leaves the data all zero even when the body is there.
TEST_F(MgRsltTest, ErrorResultsReadTheirDataOnSuccessOnly) {
  // Both fields are nonzero on purpose. The same body goes out with kOk, where 77 and "weekly"
  // must arrive, and with kErr5, where a single copied byte would break the all-zero check.
  const Body detail{"mt.TMTConfInfoById", "id: 77 subject: \"weekly\""};
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, {kOk, detail}, 4029,
       [](const ObjEvent& e) {
         IsError(e, 1000);
         const auto info = objtest::As<TMTConfInfoById_Api>(e.data2);
         EXPECT_EQ(info->dwId, 77u);
         EXPECT_STREQ(info->achSubject, "weekly");
       }},
      {ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, {kOk}, 0},  // the data body missing
      {ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, {kErr5, detail}, 4029,
       [](const ObjEvent& e) {
         IsError(e, 5);
         // The text sits at the start of the error payload in a field read as 257 bytes wide. It
         // is filled on failure too, unlike the data that follow as the second datum.
         EXPECT_EQ(TextAt(e.data1, 0, 257), "no room");
         SecondZero(e, 8900024);
       }},
      {ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, {}, 0},                   // no error body
      {ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp, {U32(1000), detail}, 0},  // another record first
      // a pair with its key 0 and a page of free rooms
      {ev::Ev_MT_BLL_RestQueryFreeRooms_Rsp, {kOk, {"mt.TMTRooms", ""}}, 4040,
       [](const ObjEvent& e) {
         IsPair(e, 1000, 0);
         // The record sent is empty, yet the payload has its full length: the size follows from
         // the struct and not from the number of rooms in the page.
         EXPECT_EQ(e.len2, 13004u);
       }},
      // a value as the second datum, 0 on failure
      {ev::Ev_MT_BLL_RestGetRecommendedVirtualRoom_Rsp, {kOk, U32(31)}, 4042,
       [](const ObjEvent& e) {
         IsPair(e, 1000, 0);
         Second32(e, 31);
       }},
      {ev::Ev_MT_BLL_RestGetRecommendedVirtualRoom_Rsp, {kErr5, U32(31)}, 4042, [](const ObjEvent& e) { Second32(e, 0); }},
      {ev::Ev_MT_BLL_IfExistLockByFormkey_Rsp, {kOk, Bool(true)}, 4058, [](const ObjEvent& e) { Second32(e, 1); }},
      // error only
      {ev::Ev_MT_BLL_RestStopConference_Rsp, {kErr5}, 4123,
       [](const ObjEvent& e) {
         IsError(e, 5);
         EXPECT_EQ(e.len2, 0u);
         // has2 tells an absent second datum from one that is present but zeroed. A result that
         // carries only an error must post none at all, whereas a failed result with data posts a
         // zeroed struct.
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_RestAppClearNotify_Rsp, {kOk}, 4069, [](const ObjEvent& e) { IsPair(e, 1000, 0); }},
      // read always: a missing body posts nothing even on an error
      {ev::Ev_MT_BLL_RestMeetingRegularFeed_Rsp, {kErr5}, 0},
      {ev::Ev_MT_BLL_RestMeetingRegularFeed_Rsp, {kErr5, {"mt.TRegularFeedAck", ""}}, 4062,
       [](const ObjEvent& e) { EXPECT_EQ(e.len2, 12u); }},
      // a failed meetings-list page: a zeroed list of its full length
      {ev::Ev_MT_BLL_RestGetMeetingsList_Rsp, {kErr5, {"mt.TMTMeetingsList", "total: 9 count: 1"}}, 4170,
       [](const ObjEvent& e) { SecondZero(e, 2424); }},
  };
  RunNtfRows(rows);
}

// The platform's template lists and a template's persons: the counts are
// the record's own, clipped to the 50 places and to the entries present.
TEST_F(MgRsltTest, TemplateListsClipTheirCounts) {
  std::string items, persons;
  // Fifty-two entries are two more than the struct's places, so t0 to t49 fit and t50 and t51 must
  // be dropped.
  for (int i = 0; i < 52; ++i) {
    items += " items { id: \"t" + std::to_string(i) + "\" name: \"n\" }";
    persons += " items { niid: \"p" + std::to_string(i) + "\" isparticipant: 5 }";
  }
  // The three counts traced through the clipping: 60 with 52 entries gives 50, the number of
  // places; 1 with 52 entries stays 1, since surplus entries do not raise the count; 52 persons
  // give 50 again.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetTemplateList_Rsp, {kOk, {"mt.TMTTemplateList", "templates { count: 60" + items + " }"}}, 4050,
       [](const ObjEvent& e) {
         IsPair(e, 1000, 0);
         const auto l = objtest::As<TMTTemplateList_Api>(e.data2);
         EXPECT_EQ(l->tTemplates.dwCount, 50u);
         // Index 49 is the last place. Finding t49 there shows that entries are copied from the
         // front in order and that the cut falls at the end.
         EXPECT_STREQ(l->tTemplates.atItems[49].achId, "t49");
       }},
      {ev::Ev_MT_BLL_RestGetTemplateList_Rsp, {kOk, {"mt.TMTTemplateList", "templates { count: 1" + items + " }"}}, 4050,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::As<TMTTemplateList_Api>(e.data2)->tTemplates.dwCount, 1u); }},
      {ev::Ev_MT_BLL_RestGetTemplateInfo_Rsp,
       {kOk, {"mt.TMTTemplateInfo", "id: \"t1\" persons { count: 52" + persons + " }"}}, 4051,
       [](const ObjEvent& e) {
         const auto t = objtest::As<TMTTemplateInfo_Api>(e.data2);
         EXPECT_STREQ(t->achId, "t1");
         EXPECT_EQ(t->tPersons.dwCount, 50u);
         // The record says 5 and the struct holds 1: the value is reduced to a flag, so readers
         // may compare it with 1.
         EXPECT_EQ(t->tPersons.atItems[0].dwIsparticipant, 1);
       }},
      {ev::Ev_MT_BLL_RestGetTemplateInfo_Fin_Ntf, {U32(9)}, 4052, [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 9u); }},
      {ev::Ev_MT_BLL_RestGetTemplateInfo_Fin_Ntf, {Bool(true)}, 0},  // a flag is no number
  };
  RunNtfRows(rows);
}

// Six parameters are sent and the struct has room for four. The first four survive in order, 1 to
// 4, and 5 and 6 are dropped.
TEST_F(MgRsltTest, ErrorParametersAreCutAtFour) {
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestStopConference_Rsp,
       {{"mt.TRestErrorInfo", "errorid: 9 params: 1 params: 2 params: 3 params: 4 params: 5 params: 6"}}, 4123,
       [](const ObjEvent& e) {
         const auto err = objtest::As<TRestErrorInfo_Api>(e.data1);
         // The count gives the parameters stored, 4, and not the 6 received. Code that loops up to
         // it therefore stays inside the array.
         EXPECT_EQ(err->dwParamsNum, 4u);
         EXPECT_EQ(err->Params[0], 1u);
         EXPECT_EQ(err->Params[3], 4u);
       }},
  };
  RunNtfRows(rows);
}

// Row 1 fills its key and list only for the error id 0; the booking lists
// need all three bodies whatever the error id.
TEST_F(MgRsltTest, MeetingListsReadTheirKeyAndList) {
  // The count agrees with the single entry, so nothing is clipped here and what reaches the
  // payload depends only on the error id and on which bodies are present.
  const Body list{"mt.TMTMeetingLists", "meetings { count: 1 items { id: 12 subject: \"plan\" } }"};
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetMeetingList_Rsp, {Err(0), U32(3), list}, 4028,
       [](const ObjEvent& e) {
         IsPair(e, 0, 3);
         const auto l = objtest::As<TMTMeetingLists_Api>(e.data2);
         EXPECT_EQ(l->tMeetings.dwCount, 1u);
         EXPECT_EQ(l->tMeetings.atItems[0].iId, 12);
       }},
      {ev::Ev_MT_BLL_RestGetMeetingList_Rsp, {Err(0), U32(3)}, 0},
      {ev::Ev_MT_BLL_RestGetMeetingList_Rsp, {kOk, U32(3), list}, 4028,
       [](const ObjEvent& e) {
         // Error id 1000 is not a success for this message. Key 3 was sent and is not taken over,
         // so the pair holds 0 and the list stays zero, but the event is posted all the same.
         IsPair(e, 1000, 0);
         SecondZero(e, 222008);
       }},
      {ev::Ev_MT_BLL_RestGetBookingInfo_Rsp, {kErr5, U32(4), list}, 4032,
       [](const ObjEvent& e) {
         // The opposite of the meeting list above: with error id 5 the booking result still takes
         // key 4 and its list from the bodies. Whoever receives this event must look at the error
         // id and not infer success from filled data.
         IsPair(e, 5, 4);
         EXPECT_FALSE(AllZero(e.data2));
       }},
      {ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp, {kOk, U32(6), list}, 4033, [](const ObjEvent& e) { IsPair(e, 1000, 6); }},
      {ev::Ev_MT_BLL_RestGetBookingInfo_Rsp, {kOk, U32(4)}, 0},
      {ev::Ev_MT_BLL_RestGetBookingInfo_Rsp, {kErr5, list}, 0},
      {ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp, {U32(4), list}, 0},
  };
  RunNtfRows(rows);
}

// The meeting changes are told apart by their names alone; the key travels
// as the second datum, the pair's own key stays 0.
TEST_F(MgRsltTest, MeetingChangesPickTheirEventByName) {
  // Each change row sends its own key, 41 to 45, so a value from a neighbouring row would be
  // noticed. For the modified meeting, kOk with 50 gives 50; error 20 with parameters 7 and 9
  // gives 7; error 20 without parameters gives 0. The fallback belongs to failures: kOk without
  // its key body posts nothing.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestAddMeeting_Rsp, {kOk, U32(41)}, 4034, [](const ObjEvent& e) { IsPair(e, 1000, 0); Second32(e, 41); }},
      {ev::Ev_MT_BLL_DeleteMeeting_Rsp, {kOk, U32(42)}, 4036, [](const ObjEvent& e) { Second32(e, 42); }},
      {ev::Ev_MT_BLL_RestStartMeeting_Rsp, {kOk, U32(43)}, 4037, [](const ObjEvent& e) { Second32(e, 43); }},
      {ev::Ev_MT_BLL_RestEndMeeting_Rsp, {kErr5, U32(44)}, 4038, [](const ObjEvent& e) { Second32(e, 0); }},
      {ev::Ev_MT_BLL_RestCreateMeetingNotify_Rsp, {kOk, U32(45)}, 4053, [](const ObjEvent& e) { Second32(e, 45); }},
      {ev::Ev_MT_BLL_RestAddMeeting_Rsp, {kOk}, 0},
      // the modified meeting's key: body 1, else the error's first parameter, else 0
      {ev::Ev_MT_BLL_RestModifyMeeting_Rsp, {kOk, U32(50)}, 4035, [](const ObjEvent& e) { IsPair(e, 1000, 0); Second32(e, 50); }},
      {ev::Ev_MT_BLL_RestModifyMeeting_Rsp, {{"mt.TRestErrorInfo", "errorid: 20 params: 7 params: 9"}}, 4035,
       [](const ObjEvent& e) { IsPair(e, 20, 0); Second32(e, 7); }},
      {ev::Ev_MT_BLL_RestModifyMeeting_Rsp, {Err(20)}, 4035, [](const ObjEvent& e) { Second32(e, 0); }},
      {ev::Ev_MT_BLL_RestModifyMeeting_Rsp, {kOk}, 0},
      // rooms: the index notifications and their end, rooms by name and the query
      {ev::Ev_MT_BLL_RestGetNormalRoomsIndex_Ntf, {U32(2), U32(8)}, 4044,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 2u); Second32(e, 8); }},
      {ev::Ev_MT_BLL_RestGetNormalRooms_Fin_Ntf, {U32(8), U32(8)}, 4045},
      {ev::Ev_MT_BLL_RestGetNormalRooms_Fin_Ntf, {U32(8)}, 0},
      {ev::Ev_MT_BLL_RestGetRoomListByName_Rsp, {kOk, {"mt.TMTShortRooms", ""}}, 4047,
       [](const ObjEvent& e) { IsPair(e, 1000, 0); EXPECT_EQ(e.len2, 9204u); }},
      {ev::Ev_MT_BLL_RestQueryRooms_Rsp, {kOk, {"mt.TMTShortRooms", ""}}, 4049},
  };
  RunNtfRows(rows);
}

// Finals read no body and post no data; the pages of a list are plain data.
TEST_F(MgRsltTest, FinalsPostNoDataAndPagesTheirStruct) {
  // Name and event id share one array of strings, which is why the id is written as text and
  // converted when the rows are built.
  const char* finals[][2] = {
      {ev::Ev_MT_BLL_RestGetParticipants_Fin_Rsp, "4031"},     {ev::Ev_MT_BLL_RestQueryFreeRooms_Fin_Rsp, "4041"},
      {ev::Ev_MT_BLL_RestGetRoomListByName_Fin_Ntf, "4048"},   {ev::Ev_MT_BLL_RestGetMeetingList_Fin_Ntf, "4082"},
      {ev::Ev_MT_BLL_RestGetBookingInfo_Fin_Ntf, "4083"},      {ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Fin_Ntf, "4084"},
      {ev::Ev_MT_BLL_RestGetPersonalTemplateList_Fin_Rsp, "4086"}, {ev::Ev_MT_BLL_RestGetCommonTemplateList_Fin_Rsp, "4112"},
      {ev::Ev_MT_BLL_RestGetConferenceList_Fin_Rsp, "4125"},   {ev::Ev_MT_BLL_RestGetVConfList_Fin_Rsp, "4152"},
      {ev::Ev_MT_BLL_RestGetMeetingsList_Fin_Rsp, "4171"},     {ev::Ev_MT_BLL_RestStopRecord_Ntf, "4141"},
  };
  std::vector<NtfRow> rows;
  // The cast is needed: std::stoul returns unsigned long, and where that is wider than 32 bits a
  // braced initialiser rejects the implicit narrowing.
  for (const auto& f : finals) rows.push_back({f[0], {}, uint32_t(std::stoul(f[1])), ExpectNoData});
  rows.push_back({ev::Ev_MT_BLL_RestGetMeetingList_Fin_Ntf, {kOk, U32(1)}, 4082, ExpectNoData});  // bodies are not read
  // A page has no error body, so its struct travels as the first datum and the second stays empty.
  // An empty record is enough to post it at full length.
  rows.push_back({ev::Ev_MT_BLL_RestGetParticipants_Rsp, {{"mt.TMTConfInfoParticipants", ""}}, 4030,
                  [](const ObjEvent& e) { EXPECT_EQ(e.len1, 8880u); EXPECT_EQ(e.len2, 0u); }});
  // Without its body a page posts nothing, which sets it apart from the finals above: those post
  // their event with no bodies at all.
  rows.push_back({ev::Ev_MT_BLL_RestGetParticipants_Rsp, {}, 0});
  rows.push_back({ev::Ev_MT_BLL_RestGetMeetingRoomId_Ntf, {{"mt.TMTRoomids", "count: 2 items: 100 items: 7"}}, 4076,
                  [](const ObjEvent& e) {
                    const auto ids = objtest::As<TMTRoomIDs_Api>(e.data1);
                    EXPECT_EQ(ids->iCount, 2);
                    // The second entry is checked because 100 and 7 are not in ascending order:
                    // the ids must keep the order of the record.
                    EXPECT_EQ(ids->aiItems[1], 7);
                  }});
  // The number goes out as the first datum and the struct as the second. Both bodies are required,
  // as the next row shows by leaving out the struct.
  rows.push_back({ev::Ev_MT_BLL_RestMeeting_Ntf, {U32(3), {"mt.TMeetingNotify", ""}}, 4068,
                  [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 3u); EXPECT_EQ(e.len2, 80u); }});
  rows.push_back({ev::Ev_MT_BLL_RestMeeting_Ntf, {U32(3)}, 0});
  // The success flag is the first four bytes of the eight, and true reads as 1.
  rows.push_back({ev::Ev_MT_BLL_PushSrvLogin_Rsp, {{"mt.TMTPushSrvResult", "success: true errorcode: 0"}}, 4148,
                  [](const ObjEvent& e) { EXPECT_EQ(e.len1, 8u); EXPECT_EQ(U32At(e.data1, 0), 1u); }});
  RunNtfRows(rows);
}

// Texts go out with their zero; an empty one, or one not read, is one zero
// byte; fixed ids are cut at their width.
TEST_F(MgRsltTest, TextsCarryTheirTerminator) {
  // Forty characters exceed the 32 that a fixed id keeps in its 33 bytes, the last one being the
  // terminator.
  const std::string longId(40, 'r');
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetMeetingDeadLine_Rsp, {kOk, Str("2027-01-01")}, 4054,
       [](const ObjEvent& e) { SecondText(e, "2027-01-01"); }},
      {ev::Ev_MT_BLL_RestGetMeetingDeadLine_Rsp, {kOk, Str("")}, 4054, [](const ObjEvent& e) { SecondText(e, ""); }},
      {ev::Ev_MT_BLL_RestLockRoom_Rsp, {kOk, {"mt.TString", ""}}, 4055, [](const ObjEvent& e) { SecondText(e, ""); }},
      {ev::Ev_MT_BLL_RestLockRoom_Rsp, {kOk}, 0},
      {ev::Ev_MT_BLL_RestAddPublicTemplate_Ntf, {Str("pub-1")}, 4098,
       [](const ObjEvent& e) {
         // Free texts are as long as their content: five characters of "pub-1" and one zero make
         // 6.
         ASSERT_EQ(e.len1, 6u);
         EXPECT_EQ(TextAt(e.data1, 0, 6), "pub-1");
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_RestAddPublicTemplate_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RestCreateConference_Ntf, {Str("conf-9")}, 4122, [](const ObjEvent& e) { EXPECT_EQ(e.len1, 7u); }},
      {ev::Ev_MT_BLL_RestStartRecord_Rsp, {kOk, Str(longId)}, 4138,
       [longId](const ObjEvent& e) {
         // A fixed id always takes 33 bytes here, whether 40 characters are cut to 32 or, as in
         // the notification below, "rec-1" uses only five. The length is asserted first because
         // the next check looks at all 33.
         ASSERT_EQ(e.len2, 33u);
         EXPECT_EQ(TextAt(e.data2, 0, 33), longId.substr(0, 32));
       }},
      {ev::Ev_MT_BLL_RestStartRecord_Ntf, {Str("rec-1")}, 4139,
       [](const ObjEvent& e) { ASSERT_EQ(e.len1, 33u); EXPECT_EQ(TextAt(e.data1, 0, 33), "rec-1"); }},
      {ev::Ev_MT_BLL_RestModifyPersonalMeetingRoom_Rsp, {kErr5, Str("x")}, 4161, [](const ObjEvent& e) { SecondText(e, ""); }},
  };
  RunNtfRows(rows);
}

// The template change results: ids and keys by name; the modification of a
// personal template and the creation of a common one are events of their
// own, never a deletion's.
TEST_F(MgRsltTest, TemplateChangesPickTheirEventByName) {
  // Two families with similar names must not be mixed up. Add, Update and Del of a personal
  // template carry a number, while Create, Modify and Delete of one carry a text and have other
  // event ids: the deletions are 4092 and 4130. Rows without a check verify the event id alone.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestAddPersonalTemplate_Rsp, {kOk, U32(16)}, 4088, [](const ObjEvent& e) { IsError(e, 1000); Second32(e, 16); }},
      {ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Rsp, {kOk, U32(18)}, 4090, [](const ObjEvent& e) { Second32(e, 18); }},
      {ev::Ev_MT_BLL_RestDelPersonalTemplate_Rsp, {kOk, U32(17)}, 4092, [](const ObjEvent& e) { IsError(e, 1000); Second32(e, 17); }},
      {ev::Ev_MT_BLL_RestDelPersonalTemplate_Rsp, {kErr5, U32(17)}, 4092, [](const ObjEvent& e) { Second32(e, 0); }},
      {ev::Ev_MT_BLL_RestDelPersonalTemplate_Rsp, {kOk}, 0},
      {ev::Ev_MT_BLL_RestAddPublicTemplate_Rsp, {kOk, Str("p1")}, 4097, [](const ObjEvent& e) { SecondText(e, "p1"); }},
      {ev::Ev_MT_BLL_RestUpdatePublicTemplate_Rsp, {kOk, Str("abc")}, 4099,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len2, 4u);
         SecondText(e, "abc");
       }},
      {ev::Ev_MT_BLL_RestUpdatePublicTemplate_Rsp, {kErr5, Str("abc")}, 4099,
       [](const ObjEvent& e) {
         // On failure "abc" is not read, and the second datum shrinks to the terminator alone. It
         // is not dropped, so a receiver can still treat it as a text.
         EXPECT_EQ(e.len2, 1u);
         SecondText(e, "");
       }},
      {ev::Ev_MT_BLL_RestDelPublicTemplate_Rsp, {kOk, Str("p2")}, 4101},
      {ev::Ev_MT_BLL_RestModifyCommonTemplate_Rsp, {kOk, Str("c1")}, 4116},
      {ev::Ev_MT_BLL_RestCreateCommonTemplate_Rsp, {kOk, Str("c2")}, 4113, [](const ObjEvent& e) { SecondText(e, "c2"); }},
      {ev::Ev_MT_BLL_RestDeleteCommonTemplate_Rsp, {kOk, Str("c3")}, 4132, [](const ObjEvent& e) { SecondText(e, "c3"); }},
      {ev::Ev_MT_BLL_RestCreatePersonalTemplate_Rsp, {kOk, Str("t1")}, 4104},
      {ev::Ev_MT_BLL_RestModifyPersonalTemplate_Rsp, {kOk, Str("t2")}, 4106, [](const ObjEvent& e) { SecondText(e, "t2"); }},
      {ev::Ev_MT_BLL_RestDeletePersonalTemplate_Rsp, {kOk, Str("t3")}, 4130, [](const ObjEvent& e) { SecondText(e, "t3"); }},
      {ev::Ev_MT_BLL_RestModifyPersonalTemplate_Rsp, {kOk}, 0},
      // the change notifications need their body
      {ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf, {U32(5)}, 4089, [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 5u); }},
      {ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RestDelPersonalTemplate_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RestModifyPersonalTemplate_Ntf, {Str("t2")}, 4107},
      {ev::Ev_MT_BLL_RestCreateCommonTemplate_Ntf, {Str("c2")}, 4114},
  };
  RunNtfRows(rows);
}

// Details that read as an open meeting unless the record says otherwise.
TEST_F(MgRsltTest, TemplateDetailsPresetAnOpenMeeting) {
  // For the common template, the simple personal template and the instant conference, emSafeConf
  // is 1 before the record is read. A failure therefore posts 1, while a record saying emMt_Hide
  // turns it into 2 on success. The personal template by id has no such preset and is all zero on
  // failure.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetCommonTemplateByID_Rsp, {kErr5, {"mt.TMTCommonTemplate", "name: \"x\" safeConf: emMt_Hide"}},
       4115,
       [](const ObjEvent& e) {
         IsError(e, 5);
         const auto t = objtest::As<TMTCommonTemplate_Api>(e.data2);
         // The record asks for emMt_Hide, which would read as 2. Finding 1 shows that the body was
         // ignored because of the error and that the preset remained.
         EXPECT_EQ(t->emSafeConf, 1);
         // The one preset field is cleared so that the zero check can cover the whole struct;
         // otherwise the expected 1 would make it fail.
         t->emSafeConf = 0;
         EXPECT_TRUE(AllZero(*t)) << "every other byte zero";
       }},
      {ev::Ev_MT_BLL_RestGetCommonTemplateByID_Rsp, {kOk, {"mt.TMTCommonTemplate", "name: \"x\" safeConf: emMt_Hide"}},
       4115, [](const ObjEvent& e) { EXPECT_EQ(objtest::As<TMTCommonTemplate_Api>(e.data2)->emSafeConf, 2); }},
      {ev::Ev_MT_BLL_RestGetCommonTemplateByID_Rsp, {kOk}, 0},
      {ev::Ev_MT_BLL_RestGetSimplePerTemplateByID_Rsp, {kErr5}, 4127,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::As<TMTSimplePeronalTemplate_Api>(e.data2)->emSafeConf, 1); }},
      {ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Rsp, {kErr5}, 4126,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::As<TMTInstantConferenceInfo_Api>(e.data2)->emSafeConf, 1); }},
      {ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Rsp, {kOk, {"mt.TMTPerTemplateInfo", "templateid: 8 name: \"mine\""}},
       4087,
       [](const ObjEvent& e) {
         IsError(e, 1000);
         const auto t = objtest::As<TMTPerTemplateInfo_Api>(e.data2);
         EXPECT_EQ(t->dwTemplateid, 8u);
         EXPECT_STREQ(t->achName, "mine");
       }},
      {ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Rsp, {kOk}, 0},
      {ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Rsp, {kErr5}, 4087, [](const ObjEvent& e) { SecondZero(e, 8956716); }},
  };
  RunNtfRows(rows);
}

// The notification by id: a content by its type, none outside 102-120.
TEST_F(MgRsltTest, NotificationByIdCarriesTheContentOfItsType) {
  // Only the message type varies between the rows, since it alone selects which content record is
  // expected as the third body.
  auto info = [](uint32_t type) {
    return Body{"mt.TMTCommonConfInfo", "id: 3 messagetype: " + std::to_string(type) + " createtime: \"now\""};
  };
  // Types 101 and 121 lie just outside the range and post only the head. Inside it the content
  // record must be the one of the type: 106 takes a TMTContentRegularId, so a TMTContentRoomId in
  // its place counts as missing and nothing is posted, although type 113 accepts that record.
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(101), {"mt.TMTContentRegularId", "regularid: 4"}}, 4057,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 456u);
         const auto head = objtest::As<TGetNotifyById_Api>(e.data1);
         EXPECT_EQ(head->tCommonConfInfo.dwMessagetype, 101u);
         // A content body was sent along with type 101, yet no second datum appears: the type
         // decides, not the presence of a body.
         EXPECT_EQ(e.len2, 0u);
         EXPECT_FALSE(e.has2);
       }},
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(121)}, 4057, [](const ObjEvent& e) { EXPECT_FALSE(e.has2); }},
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(106), {"mt.TMTContentRegularId", "regularid: 4"}}, 4057,
       [](const ObjEvent& e) { Second32(e, 4); }},
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(113), {"mt.TMTContentRoomId", "id: 12"}}, 4057,
       [](const ObjEvent& e) { Second32(e, 12); }},
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(102), {"mt.TMTContentCreateMeeting", "id: 5"}}, 4057,
       [](const ObjEvent& e) { EXPECT_EQ(e.len2, 2216u); EXPECT_EQ(U32At(e.data2, 0), 5u); }},
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(120), {"mt.TMTContentLiveURL", ""}}, 4057,
       [](const ObjEvent& e) { EXPECT_EQ(e.len2, 2244u); }},
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(102)}, 0},                                       // no content
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk, info(106), {"mt.TMTContentRoomId", "id: 1"}}, 0},  // another one
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kOk}, 0},
      {ev::Ev_MT_BLL_RestGetNotifyById_Rsp, {kErr5}, 4057,
       [](const ObjEvent& e) {
         // On an error the head record is not required either, whereas kOk without it posts
         // nothing. The first datum keeps its full 456 bytes, so receivers can read it the same
         // way in both cases.
         EXPECT_EQ(ErrorIdOf(e), 5u);
         EXPECT_EQ(e.len1, 456u);
         EXPECT_FALSE(e.has2);
       }},
  };
  RunNtfRows(rows);
}

// Created conferences: the ids cut at 32 bytes; the video-conference
// service's results by their success flag; the external conferences and
// the feedback.
TEST_F(MgRsltTest, ConferenceResults) {
  const std::string longId(40, 'c');
  const NtfRow rows[] = {
      {ev::Ev_MT_BLL_RestCreateConference_Rsp, {kOk, Str(longId), Str("1234")}, 4121,
       [longId](const ObjEvent& e) {
         IsError(e, 1000);
         // The payload is two fixed ids of 33 bytes each, 66 together. The first is cut from 40
         // characters to 32 plus its zero, so it cannot run into the second, which starts at
         // offset 33.
         ASSERT_EQ(e.len2, 66u);
         EXPECT_EQ(TextAt(e.data2, 0, 33), longId.substr(0, 32));
         EXPECT_EQ(TextAt(e.data2, 33, 33), "1234");
       }},
      {ev::Ev_MT_BLL_RestCreateConference_Rsp, {kOk, Str(longId)}, 0},
      {ev::Ev_MT_BLL_RestCreateConference_Rsp, {kErr5, Str(longId), Str("1234")}, 4121,
       [](const ObjEvent& e) { SecondZero(e, 66); }},
      {ev::Ev_MT_BLL_RestCreateBookConference_Rsp, {kOk, Str("b1"), Str("m1")}, 4164},
      {ev::Ev_MT_BLL_RestUpdateBookConference_Rsp, {kOk, Str("b1"), Str("m1")}, 4166},
      {ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Rsp, {kOk, Str("p1"), Str("m2")}, 4163,
       [](const ObjEvent& e) { EXPECT_EQ(TextAt(e.data2, 33, 33), "m2"); }},
      {ev::Ev_MT_BLL_RestGetVConfList_Rsp,
       {{"mt.TMTVConfResult", "success: false errorcode: 8"}, {"mt.TMTVConfList", "confinfo { confid: \"v\" }"}}, 4151,
       [](const ObjEvent& e) {
         EXPECT_EQ(e.len1, 140u);
         // The error code follows the four bytes of the success flag. It is copied on failure,
         // while the list body sent with it is ignored.
         EXPECT_EQ(U32At(e.data1, 4), 8u);
         SecondZero(e, 260904);
       }},
      {ev::Ev_MT_BLL_RestGetVConfList_Rsp, {{"mt.TMTVConfResult", "success: true"}}, 0},
      {ev::Ev_MT_BLL_RestGetVConfList_Rsp,
       {{"mt.TMTVConfResult", "success: true"}, {"mt.TMTVConfList", "confinfo { confid: \"v\" }"}}, 4151,
       [](const ObjEvent& e) { EXPECT_EQ(objtest::As<TMTVConfList_Api>(e.data2)->dwConfinfoNum, 1u); }},
      {ev::Ev_MT_BLL_RestGetVConfResource_Rsp, {{"mt.TMTVConfResult", "success: false"}}, 4153,
       [](const ObjEvent& e) { SecondZero(e, 28572); }},
      {ev::Ev_MT_BLL_RestGetVConfDetailInfo_Rsp, {{"mt.TMTVConfResult", "success: false"}}, 4150,
       [](const ObjEvent& e) { SecondZero(e, 67728); }},
      {ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp, {Bool(true)}, 4157,
       [](const ObjEvent& e) { ASSERT_EQ(e.len1, 8u); EXPECT_EQ(U32At(e.data1, 0), 1u); EXPECT_EQ(U32At(e.data1, 4), 0u); }},
      // A failure is always reported: without a code, and with the HTTP
      // code of a failed transfer's error record.
      {ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp, {Bool(false)}, 4157,
       [](const ObjEvent& e) { EXPECT_EQ(U32At(e.data1, 0), 0u); EXPECT_EQ(U32At(e.data1, 4), 0u); }},
      {ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp, {Bool(false), Err(404)}, 4157,
       [](const ObjEvent& e) { EXPECT_EQ(U32At(e.data1, 0), 0u); EXPECT_EQ(U32At(e.data1, 4), 404u); }},
      {ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp, {Bool(false), U32(3)}, 4157,
       [](const ObjEvent& e) { EXPECT_EQ(U32At(e.data1, 0), 0u); EXPECT_EQ(U32At(e.data1, 4), 3u); }},
      {ev::Ev_MT_BLL_RestEndAliConfRst_Ntf, {Bool(false), U32(3)}, 4156,
       [](const ObjEvent& e) { EXPECT_EQ(U32Of(e.data1), 0u); Second32(e, 3); }},
      {ev::Ev_MT_BLL_RestEndAliConfRst_Ntf, {Bool(true)}, 0},
      {ev::Ev_MT_BLL_RestCreateAliConfRst_Ntf, {Bool(true), U32(0), U32(9), Str(std::string(70, '6'))}, 4155,
       [](const ObjEvent& e) {
         const auto r = objtest::As<TCreateAliConfRst_Api>(e.data1);
         EXPECT_EQ(r->bSuccess, 1u);
         // The bodies are told apart by position: flag, number, number, text. The value must be 9
         // from the third body and not 0 from the second, although both have the same record type.
         EXPECT_EQ(r->dwValue, 9u);
         // Seventy digits are cut to 64.
         EXPECT_EQ(std::string(r->achConfE164), std::string(64, '6'));
       }},
      {ev::Ev_MT_BLL_RestCreateAliConfRst_Ntf, {Bool(true), U32(0), U32(9)}, 0},
      {ev::Ev_MT_BLL_GetAPIVersion_Rsp, {kOk, {"mt.TMTAPIVersionInfo", "apitype: \"vc\" version: \"2.1\" api_level: 4"}}, 4154,
       [](const ObjEvent& e) {
         const auto v = objtest::As<TMTAPIVersionInfo_Api>(e.data2);
         EXPECT_STREQ(v->achVersion, "2.1");
         EXPECT_EQ(v->dwApiLevel, 4u);
       }},
      {ev::Ev_MT_BLL_GetAPIVersion_Rsp, {kOk}, 0},
      {ev::Ev_MT_BLL_GetShareConfLink_Rsp, {kOk, Str(std::string(300, 'l'))}, 4159,
       [](const ObjEvent& e) { ASSERT_EQ(e.len2, 256u); EXPECT_EQ(TextAt(e.data2, 0, 256), std::string(255, 'l')); }},
      {ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Rsp, {kOk, Str("tpl-1"), Str(std::string(40, '5'))}, 4160,
       [](const ObjEvent& e) {
         // The payload reverses the order of the bodies. "tpl-1" arrives first but is stored at
         // offset 33 in a field of 129 bytes; the second text goes to offset 0, cut from 40
         // characters to 32. Together the fields make 33 + 129 = 162.
         ASSERT_EQ(e.len2, 162u);
         EXPECT_EQ(TextAt(e.data2, 0, 33), std::string(32, '5'));
         EXPECT_EQ(TextAt(e.data2, 33, 129), "tpl-1");
       }},
      {ev::Ev_MT_BLL_RestGetConferenceList_Rsp, {kOk, {"mt.TMTInstantConferenceList", "total: 7"}}, 4124,
       [](const ObjEvent& e) { EXPECT_EQ(e.len2, 3320u); }},
  };
  RunNtfRows(rows);
}

// Records logged in text form keep their secrets out of the log.
TEST_F(MgRsltTest, LoggedRecordsMaskTheirPasswordsAndKeys) {
  // The capture gets a callback that runs the bus until it is idle, so that it can let pending
  // work finish. The callback uses the fixture's bus_, so the capture must not outlive the test.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "mg_rslt_log.txt", {{"MDL_MTAPI_MG", "mtapi_mg"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_RestGetBookConferenceInfoByID_Rsp,
          {kOk, {"mt.TMTBookConferenceInfo", "name: \"board\" password: \"Zq81secret\" encryptedkey: \"K3ykey77\""}});
  // Here the key sits in a nested member, so masking only the top level of a record would leave it
  // in the log.
  Deliver(ev::Ev_MT_BLL_RestGetCommonTemplateList_Rsp,
          {kOk, {"mt.TMTCommonTemplatesList", "commonTemplateMember { name: \"c\" encryptedkey: \"K3ykey88\" }"}});
  // This result is delivered for its log line alone; the closing record of its handler is looked
  // up below, and its event is not examined.
  Deliver(ev::Ev_MT_BLL_RestGetMeetingsList_Rsp, {kErr5});
  // The capture is stopped before its text is read, so the checks below work on a finished log.
  log.Stop();
  // The size is asserted before element 0 is used, as an empty list has none.
  ASSERT_EQ(EventsOf(4120).size(), 1u);
  EXPECT_STREQ(objtest::As<TMTBookConferenceInfo_Api>(EventsOf(4120)[0].data2)->achName, "board");
  ASSERT_EQ(EventsOf(4111).size(), 1u);
  const std::string text = log.Text();
  // These searches must succeed for the secret checks to mean anything: an empty log, or one
  // without the dumped records, would contain no secrets either. Finding the name shows that the
  // record was written out and only its sensitive fields were held back.
  EXPECT_NE(text.find("Proto2Struct before ptBookConferenceInfo_Mt="), std::string::npos) << text;
  EXPECT_NE(text.find("name: \"board\""), std::string::npos) << text;
  EXPECT_NE(text.find("Proto2Struct["), std::string::npos) << text;
  // The three secrets are distinct strings, so a failure names the one that got through: the
  // password, the key of the conference or the nested key of the template list.
  for (const char* secret : {"Zq81secret", "K3ykey77", "K3ykey88"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtMeetingCtrl::OnRestGetMeetingsList_Rsp]...end ")) << text;
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace mg_rslt_test
