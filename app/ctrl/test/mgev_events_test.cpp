// The meeting-management adapter's events: every registered number through
// the owner's callback (its notification's name, keys, encodings and
// bytes), the numbers it leaves to others, and what it prints.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace mgevtest {

// Where an item's bytes come from, and what they are.
enum Source {
  kFirst,               // the first payload, whole
  kSecond,              // the second payload, whole
  kText,                // a text in the second payload: the carrier holds it, then zeros
  kConfIds,             // the conference and meeting ids (33 bytes each): the carrier holds the first
  kRoomsWithoutTotal,   // the rooms part of the second payload, then a total of 0
};
enum Queue { kConc, kMeetingSerial, kRecordSerial };

struct Item {
  const char* key = nullptr;  // nullptr: no item
  Source source = kFirst;
  size_t size = 0;
};
#define R1(T) Item{#T, kFirst, sizeof(T)}
#define R2(T) Item{#T, kSecond, sizeof(T)}
#define E R1(TRestErrorInfo_Api)

constexpr size_t kRoomListBytes = sizeof(TMTRooms_Api) + sizeof(uint32_t);

struct Row {
  uint32_t event;
  Item items[2];  // neither: posted without user information
  Queue queue;
};

// Every number the adapter maps, with what it posts when the API delivers
// whole records (4057 with message type 112).
const Row kRows[] = {
    {4028, {R1(TMgErrKeyPair_Api), R2(TMTMeetingLists_Api)}, kConc},
    {4029, {E, R2(TMTConfInfoById_Api)}, kConc},
    {4030, {R1(TMTConfInfoParticipants_Api), {}}, kConc},
    {4031, {{}, {}}, kConc},
    {4032, {R1(TMgErrKeyPair_Api), R2(TMTMeetingLists_Api)}, kConc},
    {4033, {R1(TMgErrKeyPair_Api), R2(TMTMeetingLists_Api)}, kConc},
    {4034, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4035, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4036, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4037, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4038, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4039, {E, R2(TMTMeetingFeed_Api)}, kConc},
    {4040, {{"TMgErrKeyPair_Api", kFirst, sizeof(TMgErrKeyPair_Api)}, {"TMTRoomList_Api", kRoomsWithoutTotal, kRoomListBytes}}, kConc},
    {4041, {{}, {}}, kConc},
    {4042, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4043, {R1(TMgErrKeyPair_Api), R2(TMTNormalRoomList_Api)}, kConc},
    {4044, {{"uint32_t", kFirst, 4}, {"uint32_t#2", kSecond, 4}}, kConc},
    {4045, {{"uint32_t", kFirst, 4}, {"uint32_t#2", kSecond, 4}}, kConc},
    {4046, {{"TMgErrKeyPair_Api", kFirst, sizeof(TMgErrKeyPair_Api)}, {"TMTRoomDetail_Api", kSecond, sizeof(TMTRoomInfoById_Api)}}, kConc},
    {4047, {R1(TMgErrKeyPair_Api), R2(TMTShortRooms_Api)}, kConc},
    {4048, {{}, {}}, kConc},
    {4049, {R1(TMgErrKeyPair_Api), R2(TMTShortRooms_Api)}, kConc},
    {4050, {R1(TMgErrKeyPair_Api), R2(TMTTemplateList_Api)}, kConc},
    {4051, {R1(TMgErrKeyPair_Api), R2(TMTTemplateInfo_Api)}, kConc},
    {4052, {{"uint32_t", kFirst, 4}, {}}, kConc},
    {4053, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4054, {E, {"DeadLine", kText, 256}}, kConc},
    {4055, {E, {}}, kConc},
    {4056, {E, {}}, kConc},
    {4057, {{"TGetNotifyById_Api", kFirst, sizeof(TGetNotifyById_Api)}, R2(TMTContentFeedback_Api)}, kConc},
    {4058, {E, {}}, kConc},
    {4059, {E, {}}, kConc},
    {4060, {R1(TMgErrKeyPair_Api), R2(TMTRegularInfo_Api)}, kConc},
    {4061, {E, {}}, kConc},
    {4062, {E, R2(TRegularFeedAck_Api)}, kConc},
    {4063, {R1(TMgErrKeyPair_Api), R2(TMTRegions_Api)}, kConc},
    {4064, {{}, {}}, kConc},
    {4065, {R1(TMgErrKeyPair_Api), R2(TMTRoomLockResultItems_Api)}, kConc},
    {4066, {{}, {}}, kConc},
    {4067, {E, {}}, kConc},
    {4068, {{"uint32_t", kFirst, 4}, R2(TMeetingNotify_Api)}, kConc},
    {4069, {R1(TMgErrKeyPair_Api), {}}, kConc},
    {4070, {E, {}}, kConc},
    {4071, {E, R2(TAppGetAllNotifysAckList_Api)}, kConc},
    {4072, {E, {}}, kConc},
    {4073, {R1(TMTShortRooms_Api), {}}, kConc},
    {4074, {R1(TMTShortRooms_Api), {}}, kConc},
    {4075, {R1(TMTShortRooms_Api), {}}, kConc},
    {4076, {R1(TMTRoomIDs_Api), {}}, kConc},
    {4077, {R1(TMTShortRooms_Api), {}}, kConc},
    {4078, {R1(TMTShortRooms_Api), {}}, kConc},
    {4079, {R1(TMTShortMeetings_Api), {}}, kConc},
    {4080, {R1(TMTShortMeetings_Api), {}}, kConc},
    {4081, {R1(TMTShortMeetings_Api), {}}, kConc},
    {4082, {{}, {}}, kConc},
    {4083, {{}, {}}, kConc},
    {4084, {{}, {}}, kConc},
    {4085, {E, R2(TMTPerTemplateList_Api)}, kConc},
    {4086, {{}, {}}, kConc},
    {4087, {E, R2(TMTPerTemplateInfo_Api)}, kConc},
    {4094, {E, R2(TMTPubTemplateList_Api)}, kConc},
    {4095, {{}, {}}, kConc},
    {4096, {E, R2(TMTPubTemplateInfo_Api)}, kConc},
    {4103, {R1(TMTCometdMessageList_Api), {}}, kConc},
    {4108, {E, R2(TMTPersonalTemplatesList_Api)}, kConc},
    {4109, {{}, {}}, kConc},
    {4110, {E, R2(TMTPeronalTemplate_Api)}, kConc},
    {4111, {E, R2(TMTCommonTemplatesList_Api)}, kConc},
    {4112, {{}, {}}, kConc},
    {4115, {E, R2(TMTCommonTemplate_Api)}, kConc},
    {4118, {E, R2(TMTBookConferenceList_Api)}, kConc},
    {4119, {{}, {}}, kConc},
    {4120, {E, R2(TMTBookConferenceInfo_Api)}, kConc},
    {4121, {E, {"TRestConfInfo_Api", kSecond, sizeof(RestConfInfo_Api)}}, kConc},
    {4122, {{}, {}}, kConc},
    {4123, {E, {}}, kConc},
    {4124, {E, R2(TMTInstantConferenceList_Api)}, kConc},
    {4125, {{}, {}}, kConc},
    {4126, {E, R2(TMTInstantConferenceInfo_Api)}, kConc},
    {4138, {E, {"RecordId", kText, 33}}, kRecordSerial},
    {4140, {E, {}}, kRecordSerial},
    {4142, {E, R2(TMTRecordStateInfo_Api)}, kRecordSerial},
    {4143, {E, {}}, kRecordSerial},
    {4144, {E, R2(TMTRecordList_Api)}, kRecordSerial},
    {4145, {{}, {}}, kConc},
    {4150, {R1(TMTVConfResult_Api), R2(TMTVConfDetailInfo_Api)}, kConc},
    {4151, {R1(TMTVConfResult_Api), R2(TMTVConfList_Api)}, kConc},
    {4152, {{}, {}}, kConc},
    {4153, {R1(TMTVConfResult_Api), R2(TMTVConfResources_Api)}, kConc},
    {4154, {E, R2(TMTAPIVersionInfo_Api)}, kConc},
    {4158, {E, {}}, kConc},
    {4159, {E, {"StringStruct", kText, 256}}, kConc},
    {4160, {E, {"TConfE164TemplateId_Api", kSecond, sizeof(TConfE164TemplateId)}}, kConc},
    {4161, {E, {"StringStruct", kText, 256}}, kConc},
    {4162, {E, R2(TMTPeronalTemplate_Api)}, kConc},
    {4163, {E, {"StringStruct", kConfIds, 256}}, kConc},
    {4164, {E, {"StringStruct", kConfIds, 256}}, kConc},
    {4166, {E, {"StringStruct", kConfIds, 256}}, kConc},
    {4168, {E, {}}, kConc},
    {4169, {E, R2(TMTConferenceInfo_Api)}, kConc},
    {4170, {E, R2(TMTMeetingsList_Api)}, kMeetingSerial},
    {4171, {{}, {}}, kMeetingSerial},
};
#undef R1
#undef R2
#undef E
static_assert(std::size(kRows) == 102);

// Numbers of the range that other adapters map, or nobody.
constexpr uint32_t kLeftToOthers[] = {4148, 4149, 4157};
constexpr uint32_t kNotRegistered[] = {4088, 4093, 4097, 4102, 4104, 4107, 4113, 4114, 4116, 4117,
                                       4127, 4131, 4137, 4139, 4141, 4146, 4147, 4155, 4156, 4165, 4167};

constexpr uint32_t kFeedbackType = 112;

// Bytes that differ per event and per offset.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t(((i * 131u + seed * 7u) % 251u) + 1u);
  return out;
}

std::string TextOf(uint32_t event) { return "text of event " + std::to_string(event); }
std::string ConfIdOf(uint32_t event) { return "conf-" + std::to_string(event); }
std::string MeetingIdOf(uint32_t event) { return "meeting-" + std::to_string(event); }

std::vector<uint8_t> Padded(const std::string& text, size_t size) {
  std::vector<uint8_t> out(size, 0);
  std::memcpy(out.data(), text.data(), text.size());
  return out;
}

struct Payload {
  std::vector<uint8_t> p1, p2;
};

// The payloads as the meeting-management API delivers them.
Payload PayloadOf(const Row& row) {
  Payload p;
  const Item& first = row.items[0];
  const Item& second = row.items[1];
  if (first.key == nullptr) {
    // An end marker: nothing; 4122: the new conference's id, which is not read.
    if (row.event == 4122) p.p1 = Padded("conference 4122", 16);
    return p;
  }
  p.p1 = Pattern(first.size, row.event);
  if (row.event == 4057) {
    constexpr size_t at = offsetof(TGetNotifyById_Api, tCommonConfInfo) + offsetof(TMTCommonConfInfo_Api, dwMessagetype);
    std::memcpy(p.p1.data() + at, &kFeedbackType, sizeof kFeedbackType);
  }
  if (second.key == nullptr) {
    // A result the row posts alone: what the API passes beside it is not read.
    p.p2 = Pattern(sizeof(uint32_t), row.event + 1000);
    return p;
  }
  switch (second.source) {
    case kSecond:
      p.p2 = Pattern(second.size, row.event + 1000);
      break;
    case kText:
      p.p2 = Padded(TextOf(row.event), TextOf(row.event).size() + 1);
      break;
    case kConfIds:
      p.p2 = Padded(ConfIdOf(row.event), 66);
      std::memcpy(p.p2.data() + 33, MeetingIdOf(row.event).data(), MeetingIdOf(row.event).size());
      break;
    case kRoomsWithoutTotal:
      p.p2 = Pattern(sizeof(TMTRooms_Api), row.event + 1000);
      break;
    case kFirst:
      break;
  }
  return p;
}

std::vector<uint8_t> ExpectedBytes(const Row& row, const Item& item, const Payload& p) {
  switch (item.source) {
    case kFirst:
      return p.p1;
    case kSecond:
      return p.p2;
    case kText:
      return Padded(TextOf(row.event), item.size);
    case kConfIds:
      return Padded(ConfIdOf(row.event), item.size);
    case kRoomsWithoutTotal: {
      std::vector<uint8_t> out = p.p2;
      out.resize(kRoomListBytes, 0);
      return out;
    }
  }
  return {};
}

// "uint32_t#2" is a second "uint32_t".
std::string BaseKey(const std::string& key) { return key.substr(0, key.find('#')); }

class MeetingEventsTest : public ctrltest::CtrlTest {};

TEST_F(MeetingEventsTest, TheAdapterMapsTheTablesNumbersAndNoOthers) {
  CMeetingCtrl* meeting = Owner()->GetMeetingCtrl();
  ASSERT_NE(meeting, nullptr);
  std::map<uint32_t, bool> mapped;
  for (const Row& row : kRows) mapped[row.event] = true;
  EXPECT_EQ(meeting->MsgHandlerCount(), std::size(kRows));
  for (uint32_t event = 4000; event <= 4200; ++event) {
    EXPECT_EQ(meeting->HasMsgHandler(event), mapped.count(event) == 1) << event;
  }
}

TEST_F(MeetingEventsTest, EveryRegisteredEventPostsItsNameKeysEncodingsAndBytes) {
  for (const Row& row : kRows) Observe({row.event});
  for (const Row& row : kRows) {
    SCOPED_TRACE("event " + std::to_string(row.event));
    ClearNotes();
    const Payload p = PayloadOf(row);
    ctrltest::FeedBytes(row.event, p.p1, p.p2);
    (void)Drain();
    const std::vector<ctrltest::Note> notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, std::to_string(row.event));
    if (row.items[0].key == nullptr) {
      EXPECT_EQ(notes[0].info, nullptr) << "an event without payload posts no user information";
      continue;
    }
    std::vector<std::string> keys;
    for (const Item& item : row.items)
      if (item.key != nullptr) keys.emplace_back(item.key);
    ASSERT_EQ(Keys(notes[0]), keys);
    for (const Item& item : row.items) {
      if (item.key == nullptr) continue;
      const mtc::platform::Box box = BoxOf(notes[0], item.key);
      const char* encoding = mtc::ctrl::TypeEncoding(BaseKey(item.key).c_str());
      ASSERT_NE(encoding, nullptr) << item.key;
      EXPECT_EQ(box.encoding(), encoding) << item.key;
      EXPECT_EQ(mtc::ctrl::TypeSize(BaseKey(item.key).c_str()), item.size) << item.key;
      const std::vector<uint8_t> bytes = ExpectedBytes(row, item, p);
      ASSERT_EQ(box.size(), bytes.size()) << item.key;
      EXPECT_EQ(std::memcmp(box.data(), bytes.data(), bytes.size()), 0) << item.key;
    }
  }
  // Whole records: nothing short (4040's missing total is none), everything
  // routed.
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// Besides the base's "HandleMsg:<n>" line of every event, only 4094 prints:
// its two trace lines.
TEST_F(MeetingEventsTest, OnlyThePublicTemplateListPrintsItsTraceLines) {
  for (const Row& row : kRows) {
    const Payload p = PayloadOf(row);
    ctrltest::FeedBytes(row.event, p.p1, p.p2);
  }
  (void)Drain();
  std::vector<std::string> other;
  for (const std::string& line : print_.Lines())
    if (line.rfind("HandleMsg:", 0) != 0) other.push_back(line);
  EXPECT_EQ(other, (std::vector<std::string>{"CMeetingCtrl::OnRestGetPublicTemplateList_Rsp\n",
                                             "CMeetingCtrl::OnRestGetPublicTemplateList_Rsp end\n"}));
}

// The two lines come around the submission: both are printed before the
// notification has gone out.
TEST_F(MeetingEventsTest, ThePublicTemplateListsTraceLinesComeAroundTheSubmission) {
  Observe({4094});
  TRestErrorInfo_Api error;
  std::memset(&error, 0, sizeof error);
  error.dwErrorid = 1000;
  TMTPubTemplateList_Api list;
  std::memset(&list, 0, sizeof list);
  list.dwPubtemplatesimpleinfoNum = 1;
  Feed(4094, error, list);
  EXPECT_TRUE(NotesOf(4094).empty());
  EXPECT_EQ(print_.Count("CMeetingCtrl::OnRestGetPublicTemplateList_Rsp\n"), 1u);
  EXPECT_EQ(print_.Count("CMeetingCtrl::OnRestGetPublicTemplateList_Rsp end\n"), 1u);
  EXPECT_EQ(Drain(), 1u);
  const auto notes = NotesOf(4094);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(ValueOf<TRestErrorInfo_Api>(notes[0], "TRestErrorInfo_Api").dwErrorid, 1000u);
  EXPECT_EQ(ValueOf<TMTPubTemplateList_Api>(notes[0], "TMTPubTemplateList_Api").dwPubtemplatesimpleinfoNum, 1u);
}

// 4139 (a recording's start notification) and the other numbers the adapter
// leaves alone: no handler of this adapter, nothing posted.
TEST_F(MeetingEventsTest, NumbersItDoesNotMapPostNothing) {
  CMeetingCtrl* meeting = Owner()->GetMeetingCtrl();
  const std::vector<uint8_t> p1 = Pattern(sizeof(TRestErrorInfo_Api), 1);
  const std::vector<uint8_t> p2 = Pattern(64, 2);
  for (uint32_t event : kNotRegistered) {
    SCOPED_TRACE(event);
    Observe({event});
    EXPECT_FALSE(meeting->HasMsgHandler(event));
    const MtApiEvent ev{event, p1.data(), p2.data(), uint32_t(p1.size()), uint32_t(p2.size()), 1};
    EXPECT_EQ(meeting->HandleMsg(ev), 0u);
    ctrltest::FeedBytes(event, p1, p2);
    EXPECT_EQ(print_.Count(ctrltest::NotProcessed(event)), 1u);
  }
  for (uint32_t event : kLeftToOthers) EXPECT_FALSE(meeting->HasMsgHandler(event)) << event;
  (void)Drain();
  EXPECT_TRUE(Notes().empty());
}

}  // namespace mgevtest
