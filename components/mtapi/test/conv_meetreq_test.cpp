// The converters of the meeting platform's requests (meeting and room
// queries, booking, changing and answering meetings, room locks,
// notifications, the personal template) and of the conference creation and
// list queries: every field set, also when it holds zero or an empty text,
// the id and participant lists in the form the platform reads, open modes
// and resolutions outside their enumerations replaced, and every list
// clipped to its array whatever its count says. The meeting structs (8.8 MB)
// live on the heap.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include <google/protobuf/text_format.h>

#include "conv_test_support.h"
#include "mtapi/apiconv_meeting.h"
#include "mtapi/mtapi_structs.h"
#include "structrest.pb.h"

namespace conv_meetreq_test {

using convtest::Chars;
using convtest::New;

// N is deduced from the array itself, so a pointer does not compile here and the width cannot be
// passed wrongly. The function returns void because ASSERT_LT needs that. When the assertion
// fails, it leaves only this function: dst keeps its old bytes and the calling test runs on.
template <size_t N>
void Put(char (&dst)[N], const std::string& text) {
  // Strictly less keeps one byte for the terminator: a 64-byte array takes 63 characters, and 64
  // would fail here rather than produce an unterminated text.
  ASSERT_LT(text.size(), N);
  // Clearing the full width first matters because many structs start filled with 0xAB. Without it
  // the copied text would run on into those bytes, since the copy below brings no terminator of
  // its own.
  std::memset(dst, 0, N);
  std::memcpy(dst, text.data(), text.size());
}

// The record's fields on one line, in field order ("id: 7 count: 0").
std::string Text(const google::protobuf::Message& record) {
  google::protobuf::TextFormat::Printer printer;
  // Single-line mode separates the fields with blanks and can leave one at the end. The loop below
  // strips it, so that the expected texts need no trailing blank.
  printer.SetSingleLineMode(true);
  std::string out;
  printer.PrintToString(record, &out);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// ---- the layout the desktop side relies on

// A change to a booked meeting is its id followed by the members of a
// meeting to book, in the same order and widths.
static_assert(sizeof(TMTModifyMeeting_Api) == sizeof(TMTAddMeeting_Api) + 4, "the id in front");
// These checks run while compiling, so a member that is moved or widened stops the build instead
// of shifting what the desktop side reads. The id takes four bytes, hence the offset 4 here and
// the "+ 4" in the comparisons that follow.
static_assert(offsetof(TMTModifyMeeting_Api, achSubject) == 4, "the subject behind the id");
// Checking offsets deep in the struct also covers the members in front of them: if one of those
// grew in only one of the two structs, the distance would no longer be 4.
static_assert(offsetof(TMTModifyMeeting_Api, achParticipants) == offsetof(TMTAddMeeting_Api, achParticipants) + 4,
              "the participants at the same place");
static_assert(offsetof(TMTModifyMeeting_Api, tVMeetingParam) == offsetof(TMTAddMeeting_Api, tVMeetingParam) + 4,
              "the video-meeting parameters last");
static_assert(offsetof(TMTAddMeeting_Api, achSubject) == 0, "the subject first");
// The width counts the terminator, so a subject holds up to 100 characters. The booking test fills
// exactly 100 to reach this limit.
static_assert(sizeof(TMTAddMeeting_Api::achSubject) == 101, "subject");
static_assert(sizeof(TMTAddMeeting_Api::adwRooms) == 50 * 4, "50 rooms");
// Each place holds 64 characters and a terminator. The whole list takes 32500 bytes inside the
// struct whatever the count says, which is why a converter can read all the places.
static_assert(sizeof(TMTAddMeeting_Api::achParticipants) == 500 * 65, "500 participants of 65 bytes");
static_assert(sizeof(TMTAddMeeting_Api::achBrief) == 1501, "brief");
static_assert(sizeof(TMTAddMeeting_Api::achTemplateId) == 21, "template id");
static_assert(sizeof(TMTQueryFreeRooms_Api::adwRooms) == 50 * 4, "50 rooms");
static_assert(sizeof(TMTQueryFreeRooms_Api::adwRegionIds) == 20 * 4, "20 regions");
static_assert(offsetof(TMTQueryFreeRooms_Api, dwRoomNum) == 0, "the room count first");
static_assert(sizeof(TMTLockRooms_Api::adwRoomIds) == 50 * 4 && offsetof(TMTLockRooms_Api, adwRoomIds) == 0,
              "50 room ids first");
static_assert(sizeof(TMTFeedbackParam_Api::achContent) == 1024, "feedback text");
// The VIP list has 256 places here, but the lists of the instant conference form stop at 192. The
// clipping tests further down rely on both numbers, so a changed array size has to be followed
// there as well.
static_assert(sizeof(TVMeetingParam_Api::atVipList) == 256 * sizeof(TMTTemplateAccount_Api), "256 VIPs");
static_assert(sizeof(TVMeetingParam_Api::atDualFormatList) == 8 * sizeof(TMTDualFormatList_Api), "8 dual formats");
static_assert(sizeof(TMTPerTemplate_Api::atMembers) == 256 * sizeof(TMTTemplateAccount_Api), "256 members");
static_assert(offsetof(TMTPerTemplate_Api, tAdmin) == 0, "the administrator first");
static_assert(sizeof(TMTInstantConference_Api::atInviteMembers) == 192 * sizeof(TMTInviteMember_Api), "192 invited");
static_assert(sizeof(TMTInstantConference_Api::atKeepCallingMembers) == 2 * sizeof(TMTCreateConfMember_Api),
              "two kept calling");
// The count has to start right where the two list elements end. A third element, or padding
// between list and count, would break this equality even if the size check on the list were
// adapted.
static_assert(offsetof(TMTInstantConference_Api, dwKeepCallingMemberNum) ==
                  offsetof(TMTInstantConference_Api, atKeepCallingMembers) + 2 * sizeof(TMTCreateConfMember_Api),
              "the keep-calling count behind its list");
static_assert(offsetof(TMTBookConference_Api, achConfId) == 0 && sizeof(TMTBookConference_Api::achConfId) == 65,
              "the conference id first");
static_assert(sizeof(TMTBookConference_Api::achBrief) == 1501, "brief");
// The width of one byte is checked because the conference type is converted from an 8-bit member.
// The case "outside conference" uses 200, which fits an unsigned byte but not a signed one.
static_assert(offsetof(TCreateAliConfParam_Api, byConfType) == 0 && sizeof(TCreateAliConfParam_Api::byConfType) == 1,
              "an 8-bit type first");
static_assert(sizeof(TCreateAliConfParam_Api::achConfName) == 64, "name");
static_assert(sizeof(TConfNameVerify_Api::achMeetingId) == 64 && sizeof(TConfNameVerify_Api::achStartTime) == 64,
              "the dates");

// ---- every converter is there with its form

TEST(ConvMeetReq, EveryConverterLinks) {
  // The work of this table is done before the test runs. The static_cast to an exact function
  // pointer type compiles only if a converter with these parameters exists, picking it among
  // overloads, and taking its address makes the linker demand its definition.
  struct Entry {
    const char* name;
    const void* fn;
  };
  // The outer cast to const void* only gives the differently typed function pointers one common
  // type, so that they fit into one array. The pointers are compared with null and never called
  // through this table.
  const Entry entries[] = {
      {"Api2Pb_TMTCreateMeetingNotify",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTCreateMeetingNotify_Api*, mt::TMTCreateMeetingNotify*)>(
               &Api2Pb_TMTCreateMeetingNotify))},
      {"Api2Pb_TMTMeetingList", reinterpret_cast<const void*>(static_cast<int (*)(
                                    const TMTMeetingList_Api*, mt::TMTMeetingList*)>(&Api2Pb_TMTMeetingList))},
      {"Api2Pb_TMTBookingInfo", reinterpret_cast<const void*>(static_cast<int (*)(
                                    const TMTBookingInfo_Api*, mt::TMTBookingInfo*)>(&Api2Pb_TMTBookingInfo))},
      {"Api2Pb_TMTMeetingListOfPerson",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTMeetingListOfPerson_Api*, mt::TMTMeetingListOfPerson*)>(
               &Api2Pb_TMTMeetingListOfPerson))},
      {"Api2Pb_TMTFeedbackParam",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTFeedbackParam_Api*, mt::TMTFeedbackParam*)>(&Api2Pb_TMTFeedbackParam))},
      {"Api2Pb_TMTRecommendedVirtualRoom",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTRecommendedVirtualRoom_Api*, mt::TMTRecommendedVirtualRoom*)>(
               &Api2Pb_TMTRecommendedVirtualRoom))},
      {"Api2Pb_TMTNormalRooms", reinterpret_cast<const void*>(static_cast<int (*)(
                                    const TMTNormalRooms_Api*, mt::TMTNormalRooms*)>(&Api2Pb_TMTNormalRooms))},
      {"Api2Pb_TMTRoomListByName",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTRoomListByName_Api*, mt::TMTRoomListByName*)>(&Api2Pb_TMTRoomListByName))},
      {"Api2Pb_TMTQueryRooms", reinterpret_cast<const void*>(static_cast<int (*)(
                                   const TMTQueryRooms_Api*, mt::TMTQueryRooms*)>(&Api2Pb_TMTQueryRooms))},
      {"Api2Pb_TMTLockRoom", reinterpret_cast<const void*>(
                                 static_cast<int (*)(const TMTLockRoom_Api*, mt::TMTLockRoom*)>(&Api2Pb_TMTLockRoom))},
      {"Api2Pb_TListNotifyByMax",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TListNotifyByMax_Api*, mt::TListNotifyByMax*)>(&Api2Pb_TListNotifyByMax))},
      {"Api2Pb_TMTGetPerTemplateList",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTGetPerTemplateList_Api*, mt::TMTGetPerTemplateList*)>(
               &Api2Pb_TMTGetPerTemplateList))},
      {"Api2Pb_TIfExistLockByFormkey",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const char*, mt::TIfExistLockByFormkey*)>(&Api2Pb_TIfExistLockByFormkey))},
      {"Api2Pb_TMeetingUnlock", reinterpret_cast<const void*>(
                                    static_cast<int (*)(const char*, mt::TMeetingUnlock*)>(&Api2Pb_TMeetingUnlock))},
      {"Api2Pb_TAppClearNotify", reinterpret_cast<const void*>(static_cast<int (*)(const char*, mt::TAppClearNotify*)>(
                                     &Api2Pb_TAppClearNotify))},
      {"Api2Pb_TMTMeetingFeed", reinterpret_cast<const void*>(static_cast<int (*)(
                                    const TMTMeetingFeed_Api*, mt::TMTMeetingFeed*)>(&Api2Pb_TMTMeetingFeed))},
      {"Pb2Api_TMTMeetingFeed", reinterpret_cast<const void*>(static_cast<int (*)(
                                    const mt::TMTMeetingFeed*, TMTMeetingFeed_Api*)>(&Pb2Api_TMTMeetingFeed))},
      {"Api2Pb_TRegularFeed", reinterpret_cast<const void*>(
                                  static_cast<int (*)(const TRegularFeed_Api*, mt::TRegularFeed*)>(&Api2Pb_TRegularFeed))},
      {"Api2Pb_TMTQueryFreeRooms",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTQueryFreeRooms_Api*, mt::TMTQueryFreeRooms*)>(&Api2Pb_TMTQueryFreeRooms))},
      {"Api2Pb_TMTLockRooms", reinterpret_cast<const void*>(
                                  static_cast<int (*)(const TMTLockRooms_Api*, mt::TMTLockRooms*)>(&Api2Pb_TMTLockRooms))},
      {"Api2Pb_TVMeetingParam", reinterpret_cast<const void*>(static_cast<int (*)(
                                    const TVMeetingParam_Api*, mt::TVMeetingParam*)>(&Api2Pb_TVMeetingParam))},
      {"Api2Pb_TMTAddMeeting", reinterpret_cast<const void*>(static_cast<int (*)(
                                   const TMTAddMeeting_Api*, mt::TMTAddMeeting*)>(&Api2Pb_TMTAddMeeting))},
      {"Api2Pb_TMTModifyMeeting",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTModifyMeeting_Api*, mt::TMTModifyMeeting*, mt::TMTModifyMeetingParticipants*)>(
               &Api2Pb_TMTModifyMeeting))},
      {"Api2Pb_TMTPerTemplate", reinterpret_cast<const void*>(static_cast<int (*)(
                                    const TMTPerTemplate_Api*, mt::TMTPerTemplate*)>(&Api2Pb_TMTPerTemplate))},
      {"Api2Pb_TMTInstantConference",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTInstantConference_Api*, mt::TMTInstantConference*)>(
               &Api2Pb_TMTInstantConference))},
      {"Api2Pb_TMTBookConference",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTBookConference_Api*, mt::TMTBookConference*)>(&Api2Pb_TMTBookConference))},
      {"Api2Pb_TCreateAliConfParam",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TCreateAliConfParam_Api*, mt::TCreateAliConfParam*)>(&Api2Pb_TCreateAliConfParam))},
      {"Api2Pb_TConfNameVerify",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TConfNameVerify_Api*, mt::TConfNameVerify*)>(&Api2Pb_TConfNameVerify))},
      {"Api2Pb_TMTConditionOfConfList",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTConditionOfConfList_Api*, mt::TMTConditionOfConfList*)>(
               &Api2Pb_TMTConditionOfConfList))},
      {"Api2Pb_TMTGetIntanceConfList",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTGetIntanceConfList_Api*, mt::TMTGetIntanceConfList*)>(
               &Api2Pb_TMTGetIntanceConfList))},
      {"Api2Pb_TMTMeetingListParam",
       reinterpret_cast<const void*>(
           static_cast<int (*)(const TMTMeetingListParam_Api*, mt::TMTMeetingListParam*)>(&Api2Pb_TMTMeetingListParam))},
  };
  // The loop uses each entry, with its name shown on a failure. A converter that is missing or has
  // another signature fails earlier, in the compiler or the linker, so a new converter is covered
  // as soon as it has a row above.
  for (const Entry& e : entries) EXPECT_NE(nullptr, e.fn) << e.name;
}

// ---- the small queries: every field set, in the record's own words

// Each case fills its struct over a byte pattern and converts it; the
// record, printed, holds exactly the fields the request carries.
TEST(ConvMeetReq, SmallQueriesSetEveryField) {
  // The lambda returns the printed record, so the converter's own return code has to travel
  // through the int pointer. Struct and record types differ from case to case and stay hidden
  // inside the lambda, which lets one loop serve them all.
  struct Case {
    const char* name;
    std::function<std::string(int*)> convert;
    const char* expected;
  };
  const Case cases[] = {
      {"create-meeting notify",
       [](int* ok) {
         // With 0xAB in every byte, a 32-bit member that no line sets reads 2880154539. A
         // converter that takes its value from a wrong, unset member therefore prints that number
         // instead of a harmless looking zero.
         auto a = New<TMTCreateMeetingNotify_Api>(0xAB);
         a->dwId = 7;
         // Zero is a value to send. The expected text contains "notifymask: 0", which appears only
         // if the converter sets the field without first asking whether the value is non-zero.
         a->dwNotifyMask = 0;
         a->dwTitleType = 3;
         mt::TMTCreateMeetingNotify r;
         *ok = Api2Pb_TMTCreateMeetingNotify(a.get(), &r);
         return Text(r);
       },
       "id: 7 notifymask: 0 titletype: 3"},
      {"meeting list",
       [](int* ok) {
         auto a = New<TMTMeetingList_Api>(0xAB);
         Put(a->achStartDay, "2026-01-01");
         // An empty text still sets its field, which prints as endday: "". A converter that
         // skipped empty texts would drop the field from the line and fail the comparison.
         Put(a->achEndDay, "");
         // The flag is an integer in the struct and a bool in the record. The value 2 tells a test
         // for non-zero from a comparison with 1, and only the former gives the expected true.
         a->bIsConfirm = 2;
         a->dwStart = 0;
         a->dwCount = 20;
         a->dwOrder = 1;
         mt::TMTMeetingList r;
         *ok = Api2Pb_TMTMeetingList(a.get(), &r);
         return Text(r);
       },
       "startday: \"2026-01-01\" endday: \"\" isconfirm: true start: 0 count: 20 order: 1"},
      {"booking info",
       [](int* ok) {
         auto a = New<TMTBookingInfo_Api>(0xAB);
         a->dwMeetingRoomId = 12;
         // The two days differ, as do start and count below, so that two members swapped in the
         // converter change the printed line instead of passing unnoticed.
         Put(a->achStartDay, "d1");
         Put(a->achEndDay, "d2");
         a->dwStart = 5;
         a->dwCount = 6;
         a->dwOrder = 0;
         mt::TMTBookingInfo r;
         *ok = Api2Pb_TMTBookingInfo(a.get(), &r);
         return Text(r);
       },
       "meetingroomid: 12 startday: \"d1\" endday: \"d2\" start: 5 count: 6 order: 0"},
      {"meetings of a person",
       [](int* ok) {
         auto a = New<TMTMeetingListOfPerson_Api>(0xAB);
         Put(a->achNiid, "niid-9");
         Put(a->achStartDay, "s");
         Put(a->achEndDay, "e");
         a->dwStart = 1;
         a->dwCount = 2;
         a->dwOrder = 3;
         mt::TMTMeetingListOfPerson r;
         *ok = Api2Pb_TMTMeetingListOfPerson(a.get(), &r);
         return Text(r);
       },
       "niid: \"niid-9\" startday: \"s\" endday: \"e\" start: 1 count: 2 order: 3"},
      {"feedback",
       [](int* ok) {
         auto a = New<TMTFeedbackParam_Api>(0xAB);
         Put(a->achContent, "slow video");
         // False has to be sent too: the expected line holds "upload_log: false", which a
         // converter that sets the flag only when it is on would leave out.
         a->bUploadLog = 0;
         Put(a->achFilePath, "/var/log/mt.log");
         mt::TMTFeedbackParam r;
         *ok = Api2Pb_TMTFeedbackParam(a.get(), &r);
         return Text(r);
       },
       "content: \"slow video\" upload_log: false file_path: \"/var/log/mt.log\""},
      {"recommended virtual room",
       [](int* ok) {
         auto a = New<TMTRecommendedVirtualRoom_Api>(0xAB);
         Put(a->achStartTime, "08:00");
         Put(a->achEndTime, "09:00");
         mt::TMTRecommendedVirtualRoom r;
         *ok = Api2Pb_TMTRecommendedVirtualRoom(a.get(), &r);
         return Text(r);
       },
       "starttime: \"08:00\" endtime: \"09:00\""},
      {"normal rooms, all zero",
       [](int* ok) {
         // This case starts from zeroed bytes and sets nothing. The three fields must still be
         // printed with 0; if zeros were skipped, the line would be empty.
         auto a = New<TMTNormalRooms_Api>(0);
         mt::TMTNormalRooms r;
         *ok = Api2Pb_TMTNormalRooms(a.get(), &r);
         return Text(r);
       },
       "start: 0 count: 0 order: 0"},
      {"rooms by name",
       [](int* ok) {
         auto a = New<TMTRoomListByName_Api>(0xAB);
         a->dwStart = 4;
         a->dwCount = 8;
         a->dwOrder = 2;
         // The name is printed last because the printer follows the field order of the record. The
         // order in which a case fills its struct has no influence on the expected text.
         Put(a->achName, "room A");
         mt::TMTRoomListByName r;
         *ok = Api2Pb_TMTRoomListByName(a.get(), &r);
         return Text(r);
       },
       "start: 4 count: 8 order: 2 name: \"room A\""},
      {"query rooms",
       [](int* ok) {
         auto a = New<TMTQueryRooms_Api>(0xAB);
         a->dwStart = 1;
         a->dwCount = 2;
         a->dwOrder = 3;
         a->dwPeopleAdmit = 40;
         // The mask is written in hex here but printed in decimal: 0xF0 is 15 * 16 = 240, the
         // number in the expected line.
         a->dwDeviceIdMask = 0xF0;
         mt::TMTQueryRooms r;
         *ok = Api2Pb_TMTQueryRooms(a.get(), &r);
         return Text(r);
       },
       "start: 1 count: 2 order: 3 peopleadmit: 40 deviceidmask: 240"},
      {"lock room",
       [](int* ok) {
         auto a = New<TMTLockRoom_Api>(0xAB);
         a->dwRoomId = 31;
         Put(a->achStartTime, "t1");
         Put(a->achEndTime, "t2");
         mt::TMTLockRoom r;
         *ok = Api2Pb_TMTLockRoom(a.get(), &r);
         return Text(r);
       },
       "roomid: 31 starttime: \"t1\" endtime: \"t2\""},
      {"notifications by max",
       [](int* ok) {
         auto a = New<TListNotifyByMax_Api>(0xAB);
         a->dwId = 100;
         a->dwMessageType = 4;
         mt::TListNotifyByMax r;
         *ok = Api2Pb_TListNotifyByMax(a.get(), &r);
         return Text(r);
       },
       "id: 100 messagetype: 4"},
      {"personal templates",
       [](int* ok) {
         auto a = New<TMTGetPerTemplateList_Api>(0xAB);
         a->dwStart = 0;
         a->dwCount = 10;
         a->dwOrder = 1;
         mt::TMTGetPerTemplateList r;
         *ok = Api2Pb_TMTGetPerTemplateList(a.get(), &r);
         return Text(r);
       },
       "start: 0 count: 10 order: 1"},
      {"conference list condition",
       [](int* ok) {
         auto a = New<TMTConditionOfConfList_Api>(0xAB);
         // The member is spelled achStarTime, and the record's field starTime lacks the same
         // letter. The expected text has to keep this spelling, since the printer takes field
         // names from the record's definition.
         Put(a->achStarTime, "2026-02-01");
         Put(a->achEndTime, "2026-02-28");
         a->dwStart = 0;
         a->dwCount = 30;
         a->dwOrder = 1;
         mt::TMTConditionOfConfList r;
         *ok = Api2Pb_TMTConditionOfConfList(a.get(), &r);
         return Text(r);
       },
       "starTime: \"2026-02-01\" endTime: \"2026-02-28\" start: 0 count: 30 order: 1"},
      {"instant conference list",
       [](int* ok) {
         auto a = New<TMTGetIntanceConfList_Api>(0xAB);
         a->dwStart = 2;
         a->dwCount = 9;
         a->dwOwnConf = 1;
         mt::TMTGetIntanceConfList r;
         *ok = Api2Pb_TMTGetIntanceConfList(a.get(), &r);
         return Text(r);
       },
       "start: 2 count: 9 ownconf: 1"},
      {"meetings query",
       [](int* ok) {
         auto a = New<TMTMeetingListParam_Api>(0xAB);
         // Both times are empty while the numbers are set, so the line shows that empty limits go
         // out as set fields and do not suppress the rest of the query.
         Put(a->achStarTime, "");
         Put(a->achEndTime, "");
         a->dwStart = 10;
         a->dwCount = 20;
         a->dwOrder = 1;
         a->dwState = 2;
         mt::TMTMeetingListParam r;
         *ok = Api2Pb_TMTMeetingListParam(a.get(), &r);
         return Text(r);
       },
       "starTime: \"\" endTime: \"\" start: 10 count: 20 order: 1 state: 2"},
      {"outside conference",
       [](int* ok) {
         auto a = New<TCreateAliConfParam_Api>(0xAB);
         // A value above 127 shows that the byte is read as unsigned. Taken as a signed 8-bit
         // number, 200 would become -56 on its way to the wider field.
         a->byConfType = 200;
         // With 63 characters and the terminator the 64-byte name is exactly full, so a converter
         // that cut the text one character early would lose the last letter.
         Put(a->achConfName, Chars(63, 'n'));
         a->dwDuration = 90;
         a->bAutoEnd = 7;
         mt::TCreateAliConfParam r;
         *ok = Api2Pb_TCreateAliConfParam(a.get(), &r);
         return Text(r);
       },
       "conf_type: 200 conf_name: \"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\" duration: 90 "
       "auto_end: true"},
      {"conference name check",
       [](int* ok) {
         // Four texts of one kind stand side by side here. Different contents for the name, the id
         // and the two times make an exchange of any two of them visible.
         auto a = New<TConfNameVerify_Api>(0xAB);
         Put(a->achConfName, "weekly");
         Put(a->achMeetingId, "m-1");
         Put(a->achStartTime, "2026-03-01 09:00");
         Put(a->achEndTime, "2026-03-01 10:00");
         mt::TConfNameVerify r;
         *ok = Api2Pb_TConfNameVerify(a.get(), &r);
         return Text(r);
       },
       "conf_name: \"weekly\" meeting_id: \"m-1\" start_time: \"2026-03-01 09:00\" end_time: \"2026-03-01 10:00\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The start value -1 is neither of the codes the converters return in these tests, so a case
    // that forgot to store its result fails instead of passing by chance.
    int ok = -1;
    // The conversion runs inside this check, and only then does ok hold the return code. The check
    // of ok therefore has to stay behind this one.
    EXPECT_EQ(c.expected, c.convert(&ok));
    EXPECT_EQ(1, ok);
  }
}

// A text member that its caller left unterminated goes out with the
// array's bytes only, never what lies behind it.
TEST(ConvMeetReq, UnterminatedTextStopsAtItsWidth) {
  // The rest of the struct is zero and the end time gets a letter of its own, so a text that took
  // in bytes from outside the start time would differ in length or content.
  auto a = New<TMTLockRoom_Api>(0);
  std::memset(a->achStartTime, 's', sizeof(a->achStartTime));
  std::memset(a->achEndTime, 'e', sizeof(a->achEndTime));
  mt::TMTLockRoom r;
  ASSERT_EQ(1, Api2Pb_TMTLockRoom(a.get(), &r));
  // The array is 33 bytes wide and has no terminator in it, so all 33 characters are sent, one
  // more than a terminated text could have.
  EXPECT_EQ(33u, r.starttime().size());
  EXPECT_EQ(Chars(33, 's'), r.starttime());
}

// ---- the one-text requests

TEST(ConvMeetReq, OneTextRequestsCarryTheirText) {
  struct Case {
    const char* text;
    int expected;
  };
  // Null and empty are different requests. An empty text is converted and sets its field to "";
  // null returns 0 and leaves the field unset.
  const Case cases[] = {{"form-17", 1}, {"", 1}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "null" : c.text);
    mt::TIfExistLockByFormkey lock;
    mt::TMeetingUnlock unlock;
    mt::TAppClearNotify clear;
    EXPECT_EQ(c.expected, Api2Pb_TIfExistLockByFormkey(c.text, &lock));
    EXPECT_EQ(c.expected, Api2Pb_TMeetingUnlock(c.text, &unlock));
    EXPECT_EQ(c.expected, Api2Pb_TAppClearNotify(c.text, &clear));
    // The presence checks separate the last two cases: the getter of an unset field returns an
    // empty text as well, so comparing texts alone could not tell "" from null.
    EXPECT_EQ(c.expected == 1, lock.has_formkey());
    EXPECT_EQ(c.expected == 1, unlock.has_meetingformkey());
    EXPECT_EQ(c.expected == 1, clear.has_notifytype());
    // The null case must not reach these comparisons, because comparing a std::string with a null
    // char pointer is undefined.
    if (c.text != nullptr) {
      EXPECT_EQ(c.text, lock.formkey());
      EXPECT_EQ(c.text, unlock.meetingformkey());
      EXPECT_EQ(c.text, clear.notifytype());
    }
  }
  // The other argument is checked too: a missing record gives 0 even though the text is valid.
  EXPECT_EQ(0, Api2Pb_TIfExistLockByFormkey("x", nullptr));
  EXPECT_EQ(0, Api2Pb_TMeetingUnlock("x", nullptr));
  EXPECT_EQ(0, Api2Pb_TAppClearNotify("x", nullptr));
}

// ---- answers to invitations

TEST(ConvMeetReq, MeetingAnswerKeepsAcceptAsANumber) {
  auto a = New<TMTMeetingFeed_Api>(0xAB);
  a->dwMeetingId = 501;
  // Unlike the answer to a regular meeting, whose accept becomes a bool, this one has to keep its
  // number. With 1 as input a conversion to bool would go unnoticed; 7 exposes it.
  a->dwAccept = 7;
  a->dwJoinType = 2;
  a->dwReasonId = 0;
  Put(a->achParticipateNo, "1234567");
  mt::TMTMeetingFeed r;
  ASSERT_EQ(1, Api2Pb_TMTMeetingFeed(a.get(), &r));
  EXPECT_EQ("meetingid: 501 accept: 7 jointype: 2 participateno: \"1234567\" reasonid: 0", Text(r));

  // The way back has a narrower target: the record may hold any length, the struct has 65 bytes.
  // Of the 70 characters, 64 arrive and the last byte becomes the terminator.
  r.set_participateno(Chars(70, 'p'));
  // A second pattern, 0xCD, fills the target, so a member the converter forgot to write would show
  // that pattern and not one of the expected values.
  auto back = New<TMTMeetingFeed_Api>(0xCD);
  ASSERT_EQ(1, Pb2Api_TMTMeetingFeed(&r, back.get()));
  EXPECT_EQ(501u, back->dwMeetingId);
  EXPECT_EQ(7u, back->dwAccept);
  EXPECT_EQ(2u, back->dwJoinType);
  EXPECT_EQ(0u, back->dwReasonId);
  EXPECT_EQ(Chars(64, 'p'), back->achParticipateNo);
  // This byte was 0xCD before the call, so a zero here was written by the converter and is not
  // left over from the allocation.
  EXPECT_EQ(0, back->achParticipateNo[64]);

  // The target still holds the previous answer. Converting an empty record must overwrite it with
  // zeros and an empty text; otherwise a struct that is used again would mix old values into a new
  // answer.
  mt::TMTMeetingFeed empty;
  ASSERT_EQ(1, Pb2Api_TMTMeetingFeed(&empty, back.get()));
  EXPECT_EQ(0u, back->dwMeetingId);
  EXPECT_EQ(0, back->achParticipateNo[0]);
  EXPECT_EQ(0, Pb2Api_TMTMeetingFeed(nullptr, back.get()));
}

TEST(ConvMeetReq, RegularMeetingAnswerAcceptsAnyNonZero) {
  struct Case {
    int32_t accept;
    bool expected;
  };
  // The flag is a signed integer. The inputs 5 and -1 rule out comparisons with 1 and with
  // "greater than zero": whatever is not 0 has to count as accepted.
  const Case cases[] = {{5, true}, {1, true}, {0, false}, {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accept);
    auto a = New<TRegularFeed_Api>(0xAB);
    a->dwRegularId = 8;
    a->dwJoinType = 1;
    a->dwRejectReason = 3;
    a->bAccept = c.accept;
    Put(a->achParticipantNo, "p");
    mt::TRegularFeed r;
    ASSERT_EQ(1, Api2Pb_TRegularFeed(a.get(), &r));
    // An unset bool reads as false, so the case with 0 would pass without this check even if the
    // converter never set the field.
    ASSERT_TRUE(r.has_accept());
    EXPECT_EQ(c.expected, r.accept());
    EXPECT_EQ(8u, r.regularid());
    EXPECT_EQ(1u, r.jointype());
    EXPECT_EQ(3u, r.rejectreason());
    EXPECT_EQ("p", r.participantno());
  }
}

// ---- rooms: free-room query and locks

TEST(ConvMeetReq, FreeRoomQuerySendsEveryPlaceOfBothLists) {
  // The counts run from zero over a plausible value to one far beyond both arrays, and the
  // expectations below are the same for all three. The query ignores its counts, in contrast to
  // the room locks further down.
  const uint32_t counts[] = {0, 3, 1000};
  for (uint32_t count : counts) {
    SCOPED_TRACE(count);
    // The struct has to start zeroed: the places not filled below are sent as well, and the loops
    // expect 0 in them.
    auto a = New<TMTQueryFreeRooms_Api>(0);
    a->dwRoomNum = count;
    a->dwRegionIdNum = count;
    a->adwRooms[0] = 11;
    a->adwRooms[1] = 12;
    // The last place of the array is filled, as is place 19 of the regions. Lists cut after a
    // count of 3 would lose these values, and lists one place short would miss them too.
    a->adwRooms[49] = 99;
    a->adwRegionIds[0] = 5;
    a->adwRegionIds[19] = 6;
    Put(a->achStartTime, "08:00");
    Put(a->achEndTime, "18:00");
    a->dwStart = 1;
    a->dwCount = 2;
    a->dwOrder = 3;
    a->dwPeopleAdmint = 12;
    a->dwDeviceIdMask = 9;
    mt::TMTQueryFreeRooms r;
    ASSERT_EQ(1, Api2Pb_TMTQueryFreeRooms(a.get(), &r));
    // The size is asserted, not just expected, because the checks below index the list, and
    // reading an element that is not there is invalid.
    ASSERT_EQ(50, r.rooms_size());
    EXPECT_EQ(11u, r.rooms(0));
    EXPECT_EQ(12u, r.rooms(1));
    for (int i = 2; i < 49; ++i) EXPECT_EQ(0u, r.rooms(i)) << i;
    EXPECT_EQ(99u, r.rooms(49));
    ASSERT_EQ(20, r.regionids_size());
    EXPECT_EQ(5u, r.regionids(0));
    for (int i = 1; i < 19; ++i) EXPECT_EQ(0u, r.regionids(i)) << i;
    EXPECT_EQ(6u, r.regionids(19));
    EXPECT_EQ("08:00", r.starttime());
    EXPECT_EQ("18:00", r.endtime());
    EXPECT_EQ(1u, r.start());
    EXPECT_EQ(2u, r.count());
    EXPECT_EQ(3u, r.order());
    EXPECT_EQ(12u, r.peopleadmint());
    EXPECT_EQ(9u, r.deviceidmask());
  }
}

TEST(ConvMeetReq, LockRoomsSendsTheCountedIdsAndTheCountAsGiven) {
  struct Case {
    uint32_t count;
    int ids;
  };
  // List and count are treated separately. With 60, the 50 ids that exist are sent and the count
  // still says 60. The value 0xFFFFFFFF guards the comparison: read as a signed number it would be
  // -1 and could yield no ids instead of 50.
  const Case cases[] = {{60, 50}, {50, 50}, {3, 3}, {0, 0}, {0xFFFFFFFFu, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto a = New<TMTLockRooms_Api>(0);
    // All 50 places are filled with different ids whatever the count is. For the count 3 the list
    // must therefore be 1000, 1001, 1002, and a fourth id would prove that the count was ignored.
    for (uint32_t i = 0; i < 50; ++i) a->adwRoomIds[i] = 1000 + i;
    a->dwRoomIdsCnt = c.count;
    Put(a->achStartTime, "s");
    Put(a->achEndTime, "e");
    mt::TMTLockRooms r;
    ASSERT_EQ(1, Api2Pb_TMTLockRooms(a.get(), &r));
    ASSERT_EQ(c.ids, r.roomids_size());
    for (int i = 0; i < c.ids; ++i) EXPECT_EQ(1000u + i, r.roomids(i));
    ASSERT_TRUE(r.has_roomidscnt());
    EXPECT_EQ(c.count, r.roomidscnt());
    EXPECT_EQ("s", r.starttime());
    EXPECT_EQ("e", r.endtime());
  }
}

// ---- the video-meeting parameters

// A zeroed struct whose enumeration members all hold values of their
// enumerations (zero is no open mode).
std::unique_ptr<TVMeetingParam_Api> ValidParam() {
  auto p = New<TVMeetingParam_Api>(0);
  // The value 2 is emMt_Hide. Tests that expect the return code 1 depend on it, because the
  // converter answers an open mode outside the enumeration with 0. The struct belongs to the
  // caller through the returned pointer.
  p->emMeetingSafe = 2;
  return p;
}

TEST(ConvMeetReq, VideoMeetingParamCreatesEverySubRecord) {
  auto p = ValidParam();
  p->emClosedMeeting = 1;
  p->emDualMode = 2;
  Put(p->achEncryptedKey, "key");
  p->emEncryptedType = 2;
  // This flag is 3 and not 1, again to show that any non-zero integer becomes true in the record.
  p->bInitMute = 3;
  p->emMeetingType = 3;
  p->dwMeetingScale = 192;
  p->dwOneReforming = 1;
  // The switch is off while its time below is set. The presence check later on makes sure that the
  // off state is really sent and not just read back as the default.
  p->bVoiceInspireEnable = 0;
  p->dwVoiceInspireTime = 5;
  Put(p->achPassword, Chars(128, 'w'));
  p->bPublicMeeting = 1;
  p->dwVipCount = 2;
  Put(p->atVipList[0].achAccount, "vip0");
  Put(p->atVipList[1].achAccount, "vip1");
  // Only the second entry gets an account type, so the check on element 1 shows that a type
  // travels with its own entry.
  p->atVipList[1].emAccountType = 1;
  Put(p->tSpeaker.achAccount, "speaker");
  Put(p->tAdmin.achAccount, "admin");
  p->tRecord.bMain = 1;
  p->dwVideoFormatCount = 1;
  // The frame rates 30 here and 5 in the dual list keep the two kinds of format apart, should a
  // converter fill one list from the other array.
  p->atVideoFormatList[0].dwFrame = 30;
  p->dwDualFormatCount = 1;
  p->atDualFormatList[0].dwFrame = 5;
  p->dwAudioFormatCount = 1;
  p->atAudioFormatList[0].emAudioFormat = 2;
  mt::TVMeetingParam r;
  ASSERT_EQ(1, Api2Pb_TVMeetingParam(p.get(), &r));
  EXPECT_EQ(mt::emClosedMeeting_Open, r.closedmeeting());
  EXPECT_EQ(mt::emRestDual_assign, r.dualmode());
  EXPECT_EQ("key", r.encryptedkey());
  EXPECT_EQ(mt::emAES, r.encryptedtype());
  EXPECT_TRUE(r.initmute());
  EXPECT_EQ(mt::emMt_Hide, r.meetingsafe());
  EXPECT_EQ(mt::emRestMeetingType_Mix, r.meetingtype());
  EXPECT_EQ(192u, r.meetingscale());
  EXPECT_EQ(1u, r.onereforming());
  ASSERT_TRUE(r.has_voiceinspireenable());
  EXPECT_FALSE(r.voiceinspireenable());
  EXPECT_EQ(5u, r.voiceinspiretime());
  EXPECT_EQ(Chars(128, 'w'), r.password());
  EXPECT_TRUE(r.publicmeeting());
  ASSERT_EQ(2, r.viplist_size());
  EXPECT_EQ("vip0", r.viplist(0).account());
  EXPECT_EQ("vip1", r.viplist(1).account());
  EXPECT_EQ(mt::emAddrE164, r.viplist(1).accounttype());
  EXPECT_TRUE(r.has_record());
  EXPECT_TRUE(r.record().main());
  // Nothing was set in the satellite part of the struct, yet its record has to exist. The same
  // holds for the mixing, picture and polling parts checked at the end: a zeroed part is sent as a
  // sub-record, not omitted.
  EXPECT_TRUE(r.has_satellite());
  EXPECT_EQ("speaker", r.speaker().account());
  EXPECT_EQ("admin", r.admin().account());
  ASSERT_EQ(1, r.videoformatlist_size());
  EXPECT_EQ(30u, r.videoformatlist(0).frame());
  ASSERT_EQ(1, r.dualformatlist_size());
  EXPECT_EQ(5u, r.dualformatlist(0).frame());
  ASSERT_EQ(1, r.audioformatlist_size());
  EXPECT_EQ(mt::emAG722, r.audioformatlist(0).audioformat());
  EXPECT_TRUE(r.has_mixinfo());
  EXPECT_TRUE(r.has_vmp());
  EXPECT_TRUE(r.has_poll());
}

// Counts above their arrays send the arrays' places and no more.
TEST(ConvMeetReq, VideoMeetingParamListsStopAtTheirArrays) {
  auto p = ValidParam();
  // The inputs lie at different distances above the limits: 300 becomes 256, 20 becomes 16, 9
  // becomes 8, and the largest 32-bit number becomes 16. The last one would slip through a check
  // made on a signed copy of the count.
  p->dwVipCount = 300;
  p->dwVideoFormatCount = 20;
  p->dwDualFormatCount = 9;
  p->dwAudioFormatCount = 0xFFFFFFFFu;
  mt::TVMeetingParam r;
  ASSERT_EQ(1, Api2Pb_TVMeetingParam(p.get(), &r));
  EXPECT_EQ(256, r.viplist_size());
  EXPECT_EQ(16, r.videoformatlist_size());
  EXPECT_EQ(8, r.dualformatlist_size());
  EXPECT_EQ(16, r.audioformatlist_size());
}

TEST(ConvMeetReq, VideoMeetingParamLeavesAnEnumerationOutsideItsRangeUnset) {
  auto p = ValidParam();
  p->emMeetingSafe = 9;
  p->emDualMode = 77;
  mt::TVMeetingParam r;
  // The return code 0 does not mean that nothing was converted. The two bad enumerations stay
  // unset, but members such as the closed-meeting mode and the picture layout are filled all the
  // same, so a caller has to look at the code and not at whether the record is empty.
  EXPECT_EQ(0, Api2Pb_TVMeetingParam(p.get(), &r));
  EXPECT_FALSE(r.has_meetingsafe());
  EXPECT_FALSE(r.has_dualmode());
  EXPECT_TRUE(r.has_closedmeeting());
  EXPECT_TRUE(r.has_vmp());
}

// ---- booking and changing a meeting

TEST(ConvMeetReq, BookingSendsAll500ParticipantPlaces) {
  // All 500 places go out for each of these counts, and the count itself is passed on unchanged,
  // even 600, which is more than the array holds. The change request below works differently and
  // cuts its list by the count.
  const uint32_t counts[] = {2, 0, 600};
  for (uint32_t count : counts) {
    SCOPED_TRACE(count);
    auto a = New<TMTAddMeeting_Api>(0);
    Put(a->achSubject, Chars(100, 's'));
    Put(a->achDay, "2026-04-01");
    Put(a->achStartShortTime, "09:00");
    Put(a->achEndShortTime, "10:00");
    // Two rooms are entered on purpose. The booking record must still come out without its rooms
    // field, so the presence check below would fail if the converter started to send them.
    a->dwRoomNum = 2;
    a->adwRooms[0] = 41;
    a->adwRooms[1] = 42;
    Put(a->achPhone, "555");
    Put(a->achMobile, "1390000");
    a->dwParticipantCnt = count;
    Put(a->achParticipants[0], "alice");
    Put(a->achParticipants[1], "bob");
    // The last place is filled although the counts 2 and 0 do not reach it. It has to arrive at
    // index 499, which also shows that empty places are not squeezed out.
    Put(a->achParticipants[499], "last");
    Put(a->achBrief, Chars(1500, 'b'));
    a->dwIsVideoMeeting = 1;
    a->dwIsAutoCall = 0;
    Put(a->achTemplateId, Chars(20, 't'));
    a->dwVroomId = 77;
    a->dwNotifyType = 3;
    Put(a->achMeetingFormKey, "fk");
    a->bIsSendSms = 4;
    // Zero is outside the open modes, so the nested parameters need a valid one; the zeroed struct
    // alone would not provide it.
    a->tVMeetingParam.emMeetingSafe = 1;
    a->tVMeetingParam.dwMeetingScale = 8;
    mt::TMTAddMeeting r;
    ASSERT_EQ(1, Api2Pb_TMTAddMeeting(a.get(), &r));
    EXPECT_EQ(Chars(100, 's'), r.subject());
    EXPECT_EQ("2026-04-01", r.day());
    EXPECT_EQ("09:00", r.startshorttime());
    EXPECT_EQ("10:00", r.endshorttime());
    EXPECT_FALSE(r.has_rooms());
    EXPECT_EQ("555", r.phone());
    EXPECT_EQ("1390000", r.mobile());
    ASSERT_TRUE(r.has_participantcnt());
    EXPECT_EQ(count, r.participantcnt());
    ASSERT_EQ(500, r.participants_size());
    EXPECT_EQ("alice", r.participants(0));
    EXPECT_EQ("bob", r.participants(1));
    // Empty places are sent as empty texts, so an index in the record equals the index in the
    // array.
    for (int i = 2; i < 499; ++i) EXPECT_EQ("", r.participants(i)) << i;
    EXPECT_EQ("last", r.participants(499));
    EXPECT_EQ(Chars(1500, 'b'), r.brief());
    EXPECT_EQ(1u, r.isvideomeeting());
    ASSERT_TRUE(r.has_isautocall());
    EXPECT_EQ(0u, r.isautocall());
    EXPECT_EQ(Chars(20, 't'), r.templateid());
    EXPECT_EQ(77u, r.vroomid());
    EXPECT_EQ(3u, r.notifytype());
    EXPECT_EQ("fk", r.meetingformkey());
    EXPECT_TRUE(r.issendsms());
    ASSERT_TRUE(r.has_vmeetingparam());
    EXPECT_EQ(mt::emMt_OPEN, r.vmeetingparam().meetingsafe());
    EXPECT_EQ(8u, r.vmeetingparam().meetingscale());
  }
}

TEST(ConvMeetReq, ChangeSendsTheCountedParticipantsInTheirOwnRecord) {
  struct Case {
    uint32_t count;
    int sent;
  };
  // The list is cut at the smaller of count and array size: 600 gives 500, 2 gives 2, and 0 gives
  // an empty record that still counts as a success.
  const Case cases[] = {{600, 500}, {500, 500}, {2, 2}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto a = New<TMTModifyMeeting_Api>(0);
    a->dwMeetingId = 9001;
    Put(a->achSubject, "review");
    Put(a->achDay, "2026-05-02");
    Put(a->achStartShortTime, "14:00");
    Put(a->achEndShortTime, "15:00");
    a->dwRoomNum = 1;
    a->adwRooms[0] = 8;
    Put(a->achPhone, "p");
    Put(a->achMobile, "m");
    a->dwParticipantCnt = c.count;
    // All 500 places are filled, from "u0" to "u499", in each case. For the count 2 only "u0" and
    // "u1" may arrive, so the list has to end because of the count and not at the first empty
    // place.
    for (int i = 0; i < 500; ++i) Put(a->achParticipants[i], "u" + std::to_string(i));
    Put(a->achBrief, "brief");
    a->dwIsVideoMeeting = 1;
    a->dwIsAutoCall = 1;
    Put(a->achTemplateId, "tpl");
    a->dwVroomId = 66;
    a->dwNotifyType = 2;
    Put(a->achMeetingFormKey, "form");
    a->bIsSendSms = 9;
    a->tVMeetingParam.emMeetingSafe = 2;
    mt::TMTModifyMeeting change;
    mt::TMTModifyMeetingParticipants participants;
    ASSERT_EQ(1, Api2Pb_TMTModifyMeeting(a.get(), &change, &participants));
    ASSERT_EQ(c.sent, participants.participants_size());
    for (int i = 0; i < c.sent; ++i) EXPECT_EQ("u" + std::to_string(i), participants.participants(i));
    // The change record has a participant list and a count of its own, and both must stay
    // untouched. The participants travel only in the second record, so a caller that sends just
    // the first one loses them.
    EXPECT_EQ(0, change.participants_size());
    EXPECT_FALSE(change.has_participantcnt());
    EXPECT_FALSE(change.has_rooms());
    EXPECT_EQ(9001u, change.meetingid());
    EXPECT_EQ("review", change.subject());
    EXPECT_EQ("2026-05-02", change.day());
    EXPECT_EQ("14:00", change.startshorttime());
    EXPECT_EQ("15:00", change.endshorttime());
    EXPECT_EQ("p", change.phone());
    EXPECT_EQ("m", change.mobile());
    EXPECT_EQ("brief", change.brief());
    EXPECT_EQ(1u, change.isvideomeeting());
    EXPECT_EQ(1u, change.isautocall());
    EXPECT_EQ("tpl", change.templateid());
    EXPECT_EQ(66u, change.vroomid());
    EXPECT_EQ(2u, change.notifytype());
    EXPECT_EQ("form", change.meetingformkey());
    EXPECT_TRUE(change.issendsms());
    ASSERT_TRUE(change.has_vmeetingparam());
    EXPECT_EQ(mt::emMt_Hide, change.vmeetingparam().meetingsafe());
  }
}

TEST(ConvMeetReq, ChangeWithANullPointerWritesNothing) {
  auto a = New<TMTModifyMeeting_Api>(0);
  // The struct carries participants and valid parameters, so a converter that began to write
  // before checking its pointers would leave traces in one of the records.
  a->dwParticipantCnt = 3;
  a->tVMeetingParam.emMeetingSafe = 1;
  mt::TMTModifyMeeting change;
  mt::TMTModifyMeetingParticipants participants;
  EXPECT_EQ(0, Api2Pb_TMTModifyMeeting(nullptr, &change, &participants));
  // Both records are used again across the three calls. If the change record is missing, the
  // participant record, though valid, must stay empty, and the other way round in the next call.
  EXPECT_EQ(0, Api2Pb_TMTModifyMeeting(a.get(), nullptr, &participants));
  EXPECT_EQ(0, Api2Pb_TMTModifyMeeting(a.get(), &change, nullptr));
  // A size of zero bytes means that no field at all is set, which covers more than checking single
  // fields and needs no update when the record gains one.
  EXPECT_EQ(0u, change.ByteSizeLong());
  EXPECT_EQ(0, participants.participants_size());
}

// ---- the personal template

TEST(ConvMeetReq, PersonalTemplateReplacesOpenModeAndResolutionOutsideTheirRanges) {
  struct Case {
    int32_t safe;
    int32_t resolution;
    mt::EmMtOpenMode expected_safe;
    mt::EmMtResolution expected_resolution;
  };
  // The first row shows both replacements: 9 becomes the open meeting and 99 the automatic
  // resolution. The second shows valid values passing unchanged, 2 as hidden and 3 as CIF. The
  // third adds zero and a negative number, which a check of the upper limit alone would let
  // through.
  const Case cases[] = {
      {9, 99, mt::emMt_OPEN, mt::emMtResAuto},
      {2, 3, mt::emMt_Hide, mt::emMtCIF},
      {0, -1, mt::emMt_OPEN, mt::emMtResAuto},
      {1, 0, mt::emMt_OPEN, mt::emMtResAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.safe);
    auto t = New<TMTPerTemplate_Api>(0);
    t->emMeetingSafe = c.safe;
    t->emResolution = c.resolution;
    mt::TMTPerTemplate r;
    // The conversion succeeds even with values outside the ranges, because they are replaced. The
    // video-meeting parameters handle the same mistake differently: there the field stays unset
    // and the code is 0.
    ASSERT_EQ(1, Api2Pb_TMTPerTemplate(t.get(), &r));
    ASSERT_TRUE(r.has_meetingsafe());
    EXPECT_EQ(c.expected_safe, r.meetingsafe());
    ASSERT_TRUE(r.has_resolution());
    EXPECT_EQ(c.expected_resolution, r.resolution());
  }
}

TEST(ConvMeetReq, PersonalTemplateSetsEveryField) {
  auto t = New<TMTPerTemplate_Api>(0);
  Put(t->tAdmin.achAccount, "admin");
  t->dwBitrate = 2048;
  t->emDualMode = 1;
  t->dwDuration = 240;
  Put(t->achEncryptedKey, "k");
  t->emEncryptedType = 1;
  t->bInitMute = 1;
  t->emMeetingSafe = 1;
  t->emMeetingType = 2;
  // The counts of this test vary between the lists, 3 members, 2 video formats and 4 VIPs, so that
  // a list that follows the count of another one comes out with a wrong size.
  t->dwMemberNum = 3;
  // Only the third member has an account. Finding it at index 2 shows that the two empty members
  // in front of it are sent and keep their places.
  Put(t->atMembers[2].achAccount, "m2");
  t->tMixInfo.bEnable = 1;
  Put(t->achName, Chars(128, 'n'));
  Put(t->achPassword, "pw");
  t->bPublicMeeting = 1;
  t->emResolution = 3;
  // Just one of the recording flags is set. The checks below want the main flag present and false,
  // so the sub-record has to carry the flags that are off as well.
  t->tRecord.bDoubleFlow = 5;
  t->tSatellite.dwPort = 7000;
  Put(t->tSpeaker.achAccount, "speaker");
  t->tVmp.bEnable = 1;
  t->dwTemplateId = 42;
  t->dwVideoFormatCount = 2;
  t->dwAudioFormatCount = 1;
  t->dwDualFormatCount = 1;
  t->dwVipCount = 4;
  t->emClosedMeeting = 1;
  t->dwMeetingScale = 8;
  t->dwOneReforming = 1;
  t->bVoiceInspireEnable = 1;
  // The misspelled member name and the equally misspelled field in the record belong together, so
  // a correction on one side alone would not compile here.
  t->dwVioceInspireTime = 3;
  mt::TMTPerTemplate r;
  ASSERT_EQ(1, Api2Pb_TMTPerTemplate(t.get(), &r));
  EXPECT_EQ("admin", r.admin().account());
  EXPECT_EQ(2048u, r.bitrate());
  EXPECT_EQ(mt::emRestDual_any, r.dualmode());
  EXPECT_EQ(240u, r.duration());
  EXPECT_EQ("k", r.encryptedkey());
  EXPECT_EQ(mt::emDES, r.encryptedtype());
  EXPECT_TRUE(r.initmute());
  EXPECT_EQ(mt::emRestMeetingType_Sfu, r.meetingtype());
  ASSERT_EQ(3, r.members_size());
  EXPECT_EQ("m2", r.members(2).account());
  EXPECT_TRUE(r.mixinfo().enable());
  EXPECT_EQ(Chars(128, 'n'), r.name());
  EXPECT_EQ("pw", r.password());
  EXPECT_TRUE(r.publicmeeting());
  EXPECT_TRUE(r.record().doubleflow());
  EXPECT_FALSE(r.record().main());
  EXPECT_TRUE(r.record().has_main());
  EXPECT_EQ(7000u, r.satellite().port());
  EXPECT_EQ("speaker", r.speaker().account());
  EXPECT_TRUE(r.vmp().enable());
  EXPECT_EQ(42u, r.templateid());
  EXPECT_EQ(2, r.videoformatlist_size());
  EXPECT_EQ(1, r.audioformatlist_size());
  EXPECT_EQ(1, r.dualformatlist_size());
  EXPECT_EQ(4, r.viplist_size());
  EXPECT_EQ(mt::emClosedMeeting_Open, r.closedmeeting());
  EXPECT_EQ(8u, r.meetingscale());
  EXPECT_EQ(1u, r.onereforming());
  EXPECT_TRUE(r.voiceinspireenable());
  EXPECT_EQ(3u, r.vioceinspiretime());
}

TEST(ConvMeetReq, PersonalTemplateListsStopAtTheirArrays) {
  auto t = New<TMTPerTemplate_Api>(0);
  t->emMeetingSafe = 1;
  // 257 and, below, 17 and 9 are one more than their arrays hold, the values at which a limit that
  // is off by one would show. The remaining two counts are far above theirs.
  t->dwMemberNum = 257;
  t->dwVideoFormatCount = 17;
  t->dwAudioFormatCount = 100;
  t->dwDualFormatCount = 9;
  t->dwVipCount = 1000;
  mt::TMTPerTemplate r;
  ASSERT_EQ(1, Api2Pb_TMTPerTemplate(t.get(), &r));
  EXPECT_EQ(256, r.members_size());
  EXPECT_EQ(16, r.videoformatlist_size());
  EXPECT_EQ(16, r.audioformatlist_size());
  EXPECT_EQ(8, r.dualformatlist_size());
  EXPECT_EQ(256, r.viplist_size());
}

// ---- conferences to create

// Both conference forms replace an open mode outside its enumeration by the
// open meeting and carry a valid one unchanged.
TEST(ConvMeetReq, ConferenceOpenModeOutsideItsRangeIsOpen) {
  struct Case {
    int32_t safe;
    mt::EmMtOpenMode expected;
  };
  // Only 1 and 2 are carried as they are. The value 5 lies above the range, 0 and -3 below it, and
  // these three become the open meeting with the field set, so the platform never has to interpret
  // a missing open mode.
  const Case cases[] = {{5, mt::emMt_OPEN}, {2, mt::emMt_Hide}, {1, mt::emMt_OPEN}, {0, mt::emMt_OPEN},
                        {-3, mt::emMt_OPEN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.safe);
    auto instant = New<TMTInstantConference_Api>(0);
    instant->emSafeConf = c.safe;
    mt::TMTInstantConference ri;
    ASSERT_EQ(1, Api2Pb_TMTInstantConference(instant.get(), &ri));
    ASSERT_TRUE(ri.has_safeconf());
    EXPECT_EQ(c.expected, ri.safeconf());

    auto book = New<TMTBookConference_Api>(0);
    book->emSafeConf = c.safe;
    mt::TMTBookConference rb;
    ASSERT_EQ(1, Api2Pb_TMTBookConference(book.get(), &rb));
    ASSERT_TRUE(rb.has_safeconf());
    EXPECT_EQ(c.expected, rb.safeconf());
  }
}

TEST(ConvMeetReq, ConferenceListsFollowTheirOwnCounts) {
  struct Case {
    uint32_t keep;
    uint32_t vip;
    uint32_t video;
    uint32_t invite;
    int keep_sent;
    int vip_sent;
    int video_sent;
    int invite_sent;
  };
  // The four counts of the first row are mostly different, which ties each list to its own count.
  // The last row exceeds the arrays: 5 becomes 2, 200 becomes 192, 17 becomes 16 and 193 becomes
  // 192.
  const Case cases[] = {
      {2, 3, 1, 4, 2, 3, 1, 4},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {5, 200, 17, 193, 2, 192, 16, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vip);
    auto a = New<TMTInstantConference_Api>(0);
    a->emSafeConf = 1;
    a->dwKeepCallingMemberNum = c.keep;
    // The names are filled in even if the count is 0. The second row then shows that an entry
    // present in the array is not sent without its count.
    Put(a->atKeepCallingMembers[0].achName, "k0");
    Put(a->atKeepCallingMembers[1].achName, "k1");
    a->dwVipCount = c.vip;
    // Three names are enough for the first row. In the last row 192 VIPs are sent, and those from
    // index 3 on have no name, which is why the comparison below stops at three.
    for (int i = 0; i < 3; ++i) Put(a->atVipList[i].achName, "v" + std::to_string(i));
    a->dwVideoFormatCount = c.video;
    a->dwInviteMemberNum = c.invite;
    Put(a->atInviteMembers[0].achAccount, "i0");
    mt::TMTInstantConference r;
    ASSERT_EQ(1, Api2Pb_TMTInstantConference(a.get(), &r));
    ASSERT_EQ(c.keep_sent, r.keepcallingmembers_size());
    ASSERT_EQ(c.vip_sent, r.viplist_size());
    EXPECT_EQ(c.video_sent, r.videoformatlist_size());
    ASSERT_EQ(c.invite_sent, r.invitemembers_size());
    // With the count 0 the list is empty, and reading its elements would be invalid, so the names
    // are compared only when both were sent.
    if (c.keep_sent == 2) {
      EXPECT_EQ("k0", r.keepcallingmembers(0).name());
      EXPECT_EQ("k1", r.keepcallingmembers(1).name());
    }
    for (int i = 0; i < c.vip_sent && i < 3; ++i) EXPECT_EQ("v" + std::to_string(i), r.viplist(i).name());
    if (c.invite_sent > 0) {
      EXPECT_EQ("i0", r.invitemembers(0).account());
    }

    // The booking form is checked with the same counts but without names. Its open mode stays 0,
    // which does not spoil the return code because this form replaces it.
    auto b = New<TMTBookConference_Api>(0);
    b->dwKeepCallingMemberNum = c.keep;
    b->dwVipCount = c.vip;
    b->dwVideoFormatCount = c.video;
    b->dwInviteMemberNum = c.invite;
    mt::TMTBookConference rb;
    ASSERT_EQ(1, Api2Pb_TMTBookConference(b.get(), &rb));
    EXPECT_EQ(c.keep_sent, rb.keepcallingmembers_size());
    EXPECT_EQ(c.vip_sent, rb.viplist_size());
    EXPECT_EQ(c.video_sent, rb.videoformatlist_size());
    EXPECT_EQ(c.invite_sent, rb.invitemembers_size());
  }
}

// A second conversion into the same record appends behind the elements
// already there.
TEST(ConvMeetReq, ConferenceListsAppendBehindTheRecordsElements) {
  auto a = New<TMTInstantConference_Api>(0);
  a->emSafeConf = 1;
  a->dwVipCount = 3;
  a->dwKeepCallingMemberNum = 2;
  mt::TMTInstantConference r;
  ASSERT_EQ(1, Api2Pb_TMTInstantConference(a.get(), &r));
  // Nothing clears the record between the two calls, so 3 VIPs become 6 and 2 kept calling become
  // 4. A caller who wants only the current request has to pass a fresh or cleared record.
  ASSERT_EQ(1, Api2Pb_TMTInstantConference(a.get(), &r));
  EXPECT_EQ(6, r.viplist_size());
  EXPECT_EQ(4, r.keepcallingmembers_size());
}

TEST(ConvMeetReq, InstantConferenceSetsItsFields) {
  auto a = New<TMTInstantConference_Api>(0);
  Put(a->achName, "all hands");
  a->dwDuration = 120;
  a->dwBitrate = 4096;
  a->emCloseConf = 1;
  a->emSafeConf = 2;
  Put(a->achPassword, "pw");
  a->emEncryptedType = 2;
  a->emMeetingType = 1;
  a->dwCallTimes = 3;
  a->dwCallInterval = 20;
  a->bInitMute = 1;
  a->bInitSilence = 1;
  a->emVidoQuality = 1;
  Put(a->achEncryptedKey, "ek");
  a->emDualMode = 1;
  a->bVoiceActivityDetection = 1;
  a->dwVacInterval = 5;
  a->emCascadeMode = 1;
  a->bCascadeUpload = 1;
  a->bCascadeReturn = 1;
  a->dwCascadeReturnPara = 9;
  a->dwMaxJoinMt = 192;
  a->bAutoEnd = 1;
  a->bPreoccpuyResouce = 1;
  Put(a->tSpeaker.achName, "spk");
  Put(a->tChairman.achName, "chair");
  a->bPublicConf = 1;
  a->tMix.emMode = 1;
  // The layout is switched off while polling is on. Its sub-record must be present with enable
  // false, so a part that is off is still part of the request.
  a->tVmp.bEnable = 0;
  a->tPoll.bEnable = 1;
  a->tPoll.dwNum = 2;
  a->bEncryptedAuth = 1;
  a->emCallMode = 2;
  a->tRecordAttr.emRecordMode = 2;
  Put(a->tRecordAttr.achVrsId, "vrs");
  // The struct does hold a live password, different from the one in the record. If the converter
  // ever copied it, the final check would find "secret" in place of "kept".
  Put(a->tRecordAttr.achLivePassword, "secret");
  a->tDcsAttr.emDCSMode = 2;
  // For the instant form the value 3 arrives as emCreateConfByPerTemplate. The booking form has
  // the same member but, as the next test shows, sends nothing of it.
  a->emVConfCreateType = 3;
  Put(a->achVConfId, "vc");
  a->emFecMode = 1;
  a->bDoubleFlow = 1;
  a->bMuteFilter = 1;
  a->dwAnonymousMt = 6;
  mt::TMTInstantConference r;
  // The record is prepared before the conversion to see what becomes of older contents: "old" must
  // be replaced by the id from the struct, while the live password must survive. Replacing the
  // whole sub-record would lose the latter.
  r.mutable_recordattr()->set_vrsid("old");
  r.mutable_recordattr()->set_livepassword("kept");
  ASSERT_EQ(1, Api2Pb_TMTInstantConference(a.get(), &r));
  EXPECT_EQ("all hands", r.name());
  EXPECT_EQ(120u, r.duration());
  EXPECT_EQ(4096u, r.bitrate());
  EXPECT_EQ(mt::emClosedMeeting_Open, r.closeconf());
  EXPECT_EQ(mt::emMt_Hide, r.safeconf());
  EXPECT_EQ("pw", r.password());
  EXPECT_EQ(mt::emAES, r.encryptedtype());
  EXPECT_EQ(mt::emRestMeetingType_Port, r.meetingtype());
  EXPECT_EQ(3u, r.calltimes());
  EXPECT_EQ(20u, r.callinterval());
  EXPECT_TRUE(r.initmute());
  EXPECT_TRUE(r.initsilence());
  EXPECT_EQ(mt::emRestSpeedPrecedence, r.vidoquality());
  EXPECT_EQ("ek", r.encryptedkey());
  EXPECT_EQ(mt::emRestDual_any, r.dualmode());
  EXPECT_TRUE(r.voiceactivitydetection());
  EXPECT_EQ(5u, r.vacinterval());
  // The cascade mode is one of the fields whose name in the record keeps the em prefix, as do the
  // call, recording and DCS modes below; the other enumerations are read here without it.
  EXPECT_EQ(mt::emRestCascade_Merge, r.emcascademode());
  EXPECT_TRUE(r.cascadeupload());
  EXPECT_TRUE(r.cascadereturn());
  EXPECT_EQ(9u, r.cascadereturnpara());
  EXPECT_EQ(192u, r.maxjoinmt());
  EXPECT_TRUE(r.autoend());
  EXPECT_TRUE(r.preoccpuyresouce());
  EXPECT_EQ("spk", r.speaker().name());
  EXPECT_EQ("chair", r.chairman().name());
  EXPECT_TRUE(r.publicconf());
  EXPECT_EQ(mt::emMcuWholeMix, r.mix().mode());
  ASSERT_TRUE(r.has_vmp());
  EXPECT_FALSE(r.vmp().enable());
  EXPECT_EQ(2u, r.poll().num());
  EXPECT_TRUE(r.encrypted_auth());
  EXPECT_EQ(mt::emTimingCall, r.emcallmode());
  // The recording attributes merge into the record's own: the live password
  // is no part of a request and keeps what was there.
  EXPECT_EQ(mt::emLiveMode, r.recordattr().emrecordmode());
  EXPECT_EQ("vrs", r.recordattr().vrsid());
  EXPECT_EQ("kept", r.recordattr().livepassword());
  EXPECT_EQ(mt::emConfModeAuto, r.dcsattr().emdcsmode());
  EXPECT_EQ(mt::emCreateConfByPerTemplate, r.vconfcreatetype());
  EXPECT_EQ("vc", r.vconfid());
  EXPECT_EQ(mt::emMtFec_Open, r.fecmode());
  EXPECT_TRUE(r.doubleflow());
  EXPECT_TRUE(r.mutefilter());
  EXPECT_EQ(6u, r.anonymous_mt());
}

TEST(ConvMeetReq, BookedConferenceCarriesItsBriefWholeAndNotTheCreationType) {
  auto a = New<TMTBookConference_Api>(0);
  // With 64 characters the id fills its 65 bytes up to the terminator. The brief below does the
  // same with 1500 of 1501, so a shorter intermediate buffer would cut the text and be noticed.
  Put(a->achConfId, Chars(64, 'c'));
  Put(a->achName, "board");
  Put(a->achStartTime, "2026-06-01 10:00");
  Put(a->achBrief, Chars(1500, 'b'));
  Put(a->achMeetingFormKey, "fk");
  a->emSafeConf = 1;
  a->bCallChase = 1;
  a->dwRealConfType = 4;
  // The first conversion runs with 3 and the second with 0. The rest of the struct stays the same,
  // so any difference between the two records could come only from this member.
  a->emVConfCreateType = 3;
  mt::TMTBookConference r;
  ASSERT_EQ(1, Api2Pb_TMTBookConference(a.get(), &r));
  EXPECT_EQ(Chars(64, 'c'), r.confid());
  EXPECT_EQ("board", r.name());
  EXPECT_EQ("2026-06-01 10:00", r.starttime());
  EXPECT_EQ(Chars(1500, 'b'), r.brief());
  EXPECT_EQ("fk", r.meetingformkey());
  EXPECT_TRUE(r.callchase());
  EXPECT_EQ(4u, r.real_conf_type());

  // The creation type reaches no field: any value gives the same record.
  a->emVConfCreateType = 0;
  // The second conversion gets a record of its own, since converting into the first one again
  // would keep whatever was already set there and hide a difference.
  mt::TMTBookConference other;
  ASSERT_EQ(1, Api2Pb_TMTBookConference(a.get(), &other));
  // Comparing the serialized bytes covers the complete record. If the creation type were written
  // to any field, the values 3 and 0 would give different bytes.
  EXPECT_EQ(r.SerializeAsString(), other.SerializeAsString());
}

}  // namespace conv_meetreq_test
