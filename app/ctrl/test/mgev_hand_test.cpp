// The meeting-management adapter's handlers that do more than copy: the
// text carriers (cut at a UTF-8 character, zero-filled, terminated, never
// read past what was delivered), the conference ids, the free rooms without
// their total, the notification's content by message type, the large
// meeting details copied once, and the order of the meetings list's pages
// and end marker on the real pool.
//
// Payloads placed right before an inaccessible page: a handler that reads a
// byte more than was delivered faults.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "ctrltest/queue_recorder.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace mgevhandtest {

using mtc::platform::Box;

// Bytes that end right where an inaccessible page begins.
class Fenced {
 public:
  explicit Fenced(const std::string& bytes) : Fenced(std::vector<uint8_t>(bytes.begin(), bytes.end())) {}
  explicit Fenced(const std::vector<uint8_t>& bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    span_ = (bytes.size() + page - 1) / page * page + page;
    base_ = static_cast<uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(base_, MAP_FAILED);
    EXPECT_EQ(mprotect(base_ + span_ - page, page, PROT_NONE), 0);
    data_ = base_ + span_ - page - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    size_ = static_cast<uint32_t>(bytes.size());
  }
  ~Fenced() { munmap(base_, span_); }
  Fenced(const Fenced&) = delete;
  Fenced& operator=(const Fenced&) = delete;
  const uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  uint8_t* base_ = nullptr;
  size_t span_ = 0;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t(((i * 131u + seed * 7u) % 251u) + 1u);
  return out;
}

TRestErrorInfo_Api Success() {
  TRestErrorInfo_Api error;
  std::memset(&error, 0, sizeof error);
  error.dwErrorid = 1000;
  return error;
}

// Two 33-byte ids, as the API delivers a created conference.
std::string ConfIds(const std::string& conf, const std::string& meeting) {
  std::string out(66, '\0');
  std::memcpy(out.data(), conf.data(), std::min<size_t>(conf.size(), 33));
  std::memcpy(out.data() + 33, meeting.data(), std::min<size_t>(meeting.size(), 33));
  return out;
}

class MeetingHandTest : public ctrltest::CtrlTest {
 protected:
  // The one notification of the event fed with these payloads.
  ctrltest::Note FeedOne(uint32_t event, const void* p1, uint32_t len1, const void* p2, uint32_t len2) {
    Observe({event});
    ClearNotes();
    FeedRaw(event, p1, len1, p2, len2);
    (void)Drain();
    const auto notes = NotesOf(event);
    EXPECT_EQ(notes.size(), 1u);
    return notes.empty() ? ctrltest::Note{} : notes[0];
  }
};

// ---- the text carriers --------------------------------------------------------------------

TEST_F(MeetingHandTest, TextCarriersHoldTheTextCutAtACharacterZeroFilledAndTerminated) {
  struct Case {
    const char* name;
    uint32_t event;
    const char* key;
    size_t width;
    std::string delivered;  // the second payload's bytes, exactly (fenced behind)
    std::string expected;   // the carrier's text; zeros follow
  };
  const std::string a300(300, 'a');
  const std::string r40(40, 'r');
  const std::string twoByteAcross = std::string(254, 'a') + "\xC3\xA9" + "tail";  // é over bytes 254-255
  const std::string threeByteAcross = std::string(31, 'r') + "\xE4\xB8\xAD" + "x";  // 中 over bytes 31-33
  const std::string conf33(33, 'c');
  const Case cases[] = {
      {"a deadline of 300 characters", 4054, "DeadLine", 256, a300 + '\0', std::string(255, 'a')},
      {"300 characters without their zero", 4054, "DeadLine", 256, a300, std::string(255, 'a')},
      {"255 characters, the most it holds", 4054, "DeadLine", 256, std::string(255, 'd') + '\0',
       std::string(255, 'd')},
      {"a two-byte character across the end", 4054, "DeadLine", 256, twoByteAcross + '\0', std::string(254, 'a')},
      {"a short deadline", 4054, "DeadLine", 256, std::string("2024-05-01 18:00") + '\0', "2024-05-01 18:00"},
      {"five bytes of a longer text, no zero", 4054, "DeadLine", 256, "2024-", "2024-"},
      {"an empty text", 4054, "DeadLine", 256, std::string(1, '\0'), ""},
      {"a recording id of 40 characters", 4138, "RecordId", 33, r40 + '\0', std::string(32, 'r')},
      {"a three-byte character across the end", 4138, "RecordId", 33, threeByteAcross + '\0',
       std::string(31, 'r')},
      {"a short recording id", 4138, "RecordId", 33, std::string("rec-0001") + '\0', "rec-0001"},
      {"a share link", 4159, "StringStruct", 256, std::string("https://meet.example/s/Qx7") + '\0',
       "https://meet.example/s/Qx7"},
      {"a share link of 300 characters", 4159, "StringStruct", 256, a300 + '\0', std::string(255, 'a')},
      {"the personal room's text", 4161, "StringStruct", 256, std::string("9123456") + '\0', "9123456"},
      {"the personal room conference's ids", 4163, "StringStruct", 256, ConfIds("0512345", "m-77"), "0512345"},
      {"the booked conference's ids", 4164, "StringStruct", 256, ConfIds("0512346", "m-78"), "0512346"},
      {"the updated booked conference's ids", 4166, "StringStruct", 256, ConfIds("0512347", "m-79"), "0512347"},
      {"a conference id of 33 bytes without its zero", 4164, "StringStruct", 256, ConfIds(conf33, "m-80"), conf33},
      {"20 bytes of the first id only", 4166, "StringStruct", 256, std::string(20, 'k'), std::string(20, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRestErrorInfo_Api error = Success();
    const Fenced text(c.delivered);
    const ctrltest::Note note = FeedOne(c.event, &error, sizeof error, text.data(), text.size());
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TRestErrorInfo_Api", c.key}));
    EXPECT_EQ(ValueOf<TRestErrorInfo_Api>(note, "TRestErrorInfo_Api").dwErrorid, 1000u);
    const Box box = BoxOf(note, c.key);
    EXPECT_EQ(box.encoding(), "{" + std::string(c.key) + "=[" + std::to_string(c.width) + "c]}");
    ASSERT_EQ(box.size(), c.width);
    const char* carrier = reinterpret_cast<const char*>(box.data());
    EXPECT_EQ(std::string(carrier, strnlen(carrier, c.width)), c.expected);
    for (size_t i = c.expected.size(); i < c.width; ++i) ASSERT_EQ(box.data()[i], 0) << "byte " << i;
  }
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
}

TEST_F(MeetingHandTest, ACarrierWithoutItsTextIsEmpty) {
  for (uint32_t event : {4054u, 4138u, 4159u, 4161u, 4163u, 4164u, 4166u}) {
    SCOPED_TRACE(event);
    const TRestErrorInfo_Api error = Success();
    const ctrltest::Note note = FeedOne(event, &error, sizeof error, nullptr, 0);
    ASSERT_EQ(Keys(note).size(), 2u);
    const Box box = BoxOf(note, Keys(note)[1]);
    ASSERT_GE(box.size(), 33u);
    for (size_t i = 0; i < box.size(); ++i) ASSERT_EQ(box.data()[i], 0) << "byte " << i;
  }
}

// One buffer of two ids: 4164 keeps the conference id, 4121 both.
TEST_F(MeetingHandTest, TheBookedConferenceKeepsTheConferenceIdAndTheCreatedOneBothIds) {
  const TRestErrorInfo_Api error = Success();
  const Fenced ids(ConfIds("0512399", "1400001"));
  const ctrltest::Note booked = FeedOne(4164, &error, sizeof error, ids.data(), ids.size());
  const Box text = BoxOf(booked, "StringStruct");
  ASSERT_EQ(text.size(), 256u);
  EXPECT_STREQ(reinterpret_cast<const char*>(text.data()), "0512399");

  const ctrltest::Note created = FeedOne(4121, &error, sizeof error, ids.data(), ids.size());
  ASSERT_EQ(Keys(created), (std::vector<std::string>{"TRestErrorInfo_Api", "TRestConfInfo_Api"}));
  const Box pair = BoxOf(created, "TRestConfInfo_Api");
  EXPECT_EQ(pair.encoding(), "{tagRestConfInfo_Api=[33c][33c]}");
  const auto conf = ValueOf<RestConfInfo_Api>(created, "TRestConfInfo_Api");
  EXPECT_STREQ(conf.achConfId, "0512399");
  EXPECT_STREQ(conf.achMeetingId, "1400001");
}

// ---- the free rooms ------------------------------------------------------------------------

TEST_F(MeetingHandTest, FreeRoomsPostTheDeliveredRoomsAndATotalOfZero) {
  TMgErrKeyPair_Api pair;
  std::memset(&pair, 0, sizeof pair);
  pair.tErrorInfo.dwErrorid = 1000;
  pair.dwKey = 17;
  const std::vector<uint8_t> rooms = Pattern(sizeof(TMTRooms_Api), 4040);
  const Fenced delivered(rooms);  // the rooms part only, as the API delivers it
  const ctrltest::Note note = FeedOne(4040, &pair, sizeof pair, delivered.data(), delivered.size());
  ASSERT_EQ(Keys(note), (std::vector<std::string>{"TMgErrKeyPair_Api", "TMTRoomList_Api"}));
  EXPECT_EQ(ValueOf<TMgErrKeyPair_Api>(note, "TMgErrKeyPair_Api").dwKey, 17u);
  const Box list = BoxOf(note, "TMTRoomList_Api");
  EXPECT_EQ(list.encoding(), mtc::ctrl::TypeEncoding("TMTRoomList_Api"));
  ASSERT_EQ(list.size(), sizeof(TMTRooms_Api) + sizeof(uint32_t));
  EXPECT_EQ(std::memcmp(list.data(), rooms.data(), rooms.size()), 0);
  uint32_t total = 1;
  std::memcpy(&total, list.data() + sizeof(TMTRooms_Api), sizeof total);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(print_.CountContaining("payload"), 0u) << "the missing total is no short payload";
}

TEST_F(MeetingHandTest, FreeRoomsKeepADeliveredTotalAndLogShortRoomsOnce) {
  TMgErrKeyPair_Api pair;
  std::memset(&pair, 0, sizeof pair);
  std::vector<uint8_t> whole = Pattern(sizeof(TMTRooms_Api) + sizeof(uint32_t), 7);
  const ctrltest::Note full = FeedOne(4040, &pair, sizeof pair, whole.data(), uint32_t(whole.size()));
  const Box list = BoxOf(full, "TMTRoomList_Api");
  ASSERT_EQ(list.size(), whole.size());
  EXPECT_EQ(std::memcmp(list.data(), whole.data(), whole.size()), 0);
  EXPECT_EQ(print_.CountContaining("payload"), 0u);

  const Fenced part(Pattern(100, 8));
  for (int i = 0; i < 2; ++i) {
    const ctrltest::Note note = FeedOne(4040, &pair, sizeof pair, part.data(), part.size());
    const Box shortList = BoxOf(note, "TMTRoomList_Api");
    ASSERT_EQ(shortList.size(), whole.size());
    EXPECT_EQ(std::memcmp(shortList.data(), part.data(), part.size()), 0);
    for (size_t b = part.size(); b < shortList.size(); ++b) ASSERT_EQ(shortList.data()[b], 0) << "byte " << b;
  }
  EXPECT_EQ(print_.Count("event 4040: payload 2 has 100 bytes, 13004 are read; the rest reads as zero\n"), 1u);
}

// ---- the notification by id ------------------------------------------------------------------

TEST_F(MeetingHandTest, TheNotificationsContentFollowsItsMessageType) {
  struct Case {
    uint32_t messageType;
    const char* key;  // nullptr: the notification alone, the second payload not read
    size_t size;
  };
#define C(type, T) Case{type, #T, sizeof(T)}
  const Case cases[] = {
      C(112, TMTContentFeedback_Api),        C(106, TMTContentRegularId_Api),
      C(107, TMTContentRegularId_Api),       C(102, TMTContentCreateMeeting_Api),
      C(103, TMTContentUpdateMeeting_Api),   C(104, TMTContentOutMeeting_Api),
      C(105, TMTContentRegularMeeting_Api),  C(108, TMTContentOutMeeting_Api),
      C(109, TMTContentMeetingId_Api),       C(110, TMTContentNotStartMeeting_Api),
      C(111, TMTContentDeadlineChanged_Api), C(113, TMTContentRoomId_Api),
      C(114, TMTContentRoomId_Api),          C(115, TMTContentStartMeeting_Api),
      C(116, TMTContentOutMeeting_Api),      C(117, TMTContentStartMeeting_Api),
      C(118, TMTContentStartMeeting_Api),    C(119, TMTContentStartMeeting_Api),
      {0, nullptr, 0},                       {120, nullptr, 0},
      {101, nullptr, 0},                     {0xFFFFFFFFu, nullptr, 0},
  };
#undef C
  for (const Case& c : cases) {
    SCOPED_TRACE("message type " + std::to_string(c.messageType));
    TGetNotifyById_Api head;
    std::memset(&head, 0, sizeof head);
    head.tErrorInfo.dwErrorid = c.messageType == 0 ? 404 : 1000;
    head.tCommonConfInfo.dwId = 31;
    head.tCommonConfInfo.dwMessagetype = c.messageType;
    const std::vector<uint8_t> content = Pattern(c.key != nullptr ? c.size : 0, c.messageType);
    // Without a content record the second payload is an inaccessible page:
    // reading it faults.
    const Fenced second(content);
    const ctrltest::Note note =
        FeedOne(4057, &head, sizeof head, second.data(), c.key != nullptr ? second.size() : 64);
    std::vector<std::string> keys{"TGetNotifyById_Api"};
    if (c.key != nullptr) keys.emplace_back(c.key);
    ASSERT_EQ(Keys(note), keys);
    const auto posted = ValueOf<TGetNotifyById_Api>(note, "TGetNotifyById_Api");
    EXPECT_EQ(posted.tCommonConfInfo.dwId, 31u);
    EXPECT_EQ(posted.tCommonConfInfo.dwMessagetype, c.messageType);
    if (c.key == nullptr) continue;
    const Box box = BoxOf(note, c.key);
    EXPECT_EQ(box.encoding(), mtc::ctrl::TypeEncoding(c.key));
    ASSERT_EQ(box.size(), c.size);
    EXPECT_EQ(std::memcmp(box.data(), content.data(), c.size), 0);
  }
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
}

// The rows that name the result alone never read what the API passes beside
// it (an inaccessible page here).
TEST_F(MeetingHandTest, ResultOnlyRowsNeverReadTheSecondPayload) {
  const Fenced nothing(std::vector<uint8_t>{});
  for (uint32_t event : {4034u, 4035u, 4036u, 4037u, 4038u, 4042u, 4053u, 4069u}) {
    SCOPED_TRACE(event);
    TMgErrKeyPair_Api pair;
    std::memset(&pair, 0, sizeof pair);
    pair.dwKey = event;
    const ctrltest::Note note = FeedOne(event, &pair, sizeof pair, nothing.data(), 4);
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TMgErrKeyPair_Api"}));
    EXPECT_EQ(ValueOf<TMgErrKeyPair_Api>(note, "TMgErrKeyPair_Api").dwKey, event);
  }
  for (uint32_t event : {4055u, 4058u}) {
    SCOPED_TRACE(event);
    const TRestErrorInfo_Api error = Success();
    const ctrltest::Note note = FeedOne(event, &error, sizeof error, nothing.data(), 4);
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TRestErrorInfo_Api"}));
  }
}

// ---- large records -------------------------------------------------------------------------

// The meeting details (4029, about 9 MB) are copied once, into their box.
TEST_F(MeetingHandTest, TheMeetingDetailsAreCopiedOnceIntoTheirBox) {
  static_assert(sizeof(TMTConfInfoById_Api) > (size_t{8} << 20));
  const TRestErrorInfo_Api error = Success();
  std::vector<uint8_t> details(sizeof(TMTConfInfoById_Api), 0x5A);
  details.front() = 1;
  details.back() = 2;
  Observe({4029});
  const uint64_t copiesBefore = Box::largeCopies();
  FeedRaw(4029, &error, sizeof error, details.data(), uint32_t(details.size()));
  EXPECT_EQ(Box::largeCopies() - copiesBefore, 1u) << "copied once, within the handler's call";
  (void)Drain();
  EXPECT_EQ(Box::largeCopies() - copiesBefore, 1u) << "the queued block and the observer share that copy";
  const auto notes = NotesOf(4029);
  ASSERT_EQ(notes.size(), 1u);
  const Box box = BoxOf(notes[0], "TMTConfInfoById_Api");
  ASSERT_EQ(box.size(), details.size());
  EXPECT_NE(box.data(), details.data());
  EXPECT_EQ(box.data()[0], 1);
  EXPECT_EQ(box.data()[details.size() - 1], 2);
  EXPECT_EQ(std::memcmp(box.data(), details.data(), details.size()), 0);
}

// ---- the meetings list's order on the real pool --------------------------------------------

using Recorder = ctrltest::QueueRecorder;

class MeetingQueuesTest : public ctrltest::PoolQueuesTest {
 protected:
  static void FeedPage(uint8_t mark) {
    const TRestErrorInfo_Api error = Success();
    TMTMeetingsList_Api page;
    std::memset(&page, 0, sizeof page);
    std::memcpy(&page, &mark, 1);  // the first byte of the second value marks the page
    (void)CMtEntityCtrl::ApiMsgCallBack(4170, &error, &page, sizeof error, sizeof page, 1);
  }
  static void FeedEnd() { (void)CMtEntityCtrl::ApiMsgCallBack(4171, nullptr, nullptr, 0, 0, 1); }
};

TEST_F(MeetingQueuesTest, PagesThenTheirEndMarkerArriveInOrderEveryTime) {
  constexpr int kRounds = 300;
  constexpr int kPages = 3;
  Recorder rec;
  rec.Observe(4170);
  rec.Observe(4171);
  std::vector<uint32_t> expected;
  std::vector<uint8_t> marks;
  for (int round = 0; round < kRounds; ++round) {
    for (int page = 0; page < kPages; ++page) {
      const auto mark = static_cast<uint8_t>(round * kPages + page);
      FeedPage(mark);
      expected.push_back(4170);
      marks.push_back(mark);
    }
    FeedEnd();
    expected.push_back(4171);
  }
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<uint32_t>& a) { return a.size() == expected.size(); }))
      << rec.Arrived().size() << " of " << expected.size();
  EXPECT_EQ(rec.Arrived(), expected);
  EXPECT_EQ(rec.Marks(4170), marks);
  EXPECT_EQ(rec.MostAtOnce(), 1) << "one at a time";
}

// A page held: its end marker waits behind it; the other events, 4142 on the
// recording's serial queue among them, go past.
TEST_F(MeetingQueuesTest, AHeldPageHoldsItsEndMarkerAndNothingElse) {
  Recorder rec(4170);
  for (uint32_t event : {4170u, 4171u, 4072u, 4142u, 4125u}) rec.Observe(event);
  FeedPage(1);
  ASSERT_TRUE(rec.WaitHeld());
  FeedEnd();
  const TRestErrorInfo_Api error = Success();
  TMTRecordStateInfo_Api state;
  std::memset(&state, 0, sizeof state);
  (void)CMtEntityCtrl::ApiMsgCallBack(4072, &error, nullptr, sizeof error, 0, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(4142, &error, &state, sizeof error, sizeof state, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(4125, nullptr, nullptr, 0, 0, 1);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 3; }));
  std::vector<uint32_t> early = rec.Arrived();
  std::sort(early.begin(), early.end());
  EXPECT_EQ(early, (std::vector<uint32_t>{4072, 4125, 4142}));
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 5; }));
  const std::vector<uint32_t> all = rec.Arrived();
  EXPECT_EQ(std::vector<uint32_t>(all.end() - 2, all.end()), (std::vector<uint32_t>{4170, 4171}));
}

// The recording's answers keep their order: a record list asked for before
// the start and answered first (held here) is handed over before the start's
// new id, which would otherwise be wiped by it; other events go past.
TEST_F(MeetingQueuesTest, TheRecordingsAnswersKeepTheirOrder) {
  Recorder rec(4144);
  for (uint32_t event : {4144u, 4138u, 4142u, 4125u}) rec.Observe(event);
  const TRestErrorInfo_Api error = Success();
  TMTRecordList_Api list;
  std::memset(&list, 0, sizeof list);
  (void)CMtEntityCtrl::ApiMsgCallBack(4144, &error, &list, sizeof error, sizeof list, 1);
  ASSERT_TRUE(rec.WaitHeld());
  const char id[] = "rec-1";
  (void)CMtEntityCtrl::ApiMsgCallBack(4138, &error, id, sizeof error, sizeof id, 1);
  TMTRecordStateInfo_Api state;
  std::memset(&state, 0, sizeof state);
  (void)CMtEntityCtrl::ApiMsgCallBack(4142, &error, &state, sizeof error, sizeof state, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(4125, nullptr, nullptr, 0, 0, 1);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 1; }));
  EXPECT_EQ(rec.Arrived(), std::vector<uint32_t>{4125});
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 4; }));
  EXPECT_EQ(rec.Arrived(), (std::vector<uint32_t>{4125, 4144, 4138, 4142}));
}

}  // namespace mgevhandtest
