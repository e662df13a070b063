// The contact and organization adapters' events: every registered number
// through the owner's callback (its notification's name, keys, encodings and
// bytes), the 64-bit department version whole, the portrait answer's error
// record alone, the department-all-user answer's event buffer bounded by its
// used length, the group text as its bytes, the call-record and address-book
// numbers that no adapter maps, and the queues on the real pool: the
// organization's pages and end markers in order on its serial queue, the
// remote-contact lists each on a concurrent queue of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "ctrltest/queue_recorder.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtc/ctrl/callhistoryctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/organizationctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"

namespace contactevtest {

enum Adapter { kRmt, kOrg };
enum Queue { kConc, kOrgSerial };

struct Row {
  uint32_t event;
  Adapter adapter;
  const char* second;  // the key of the second payload; nullptr: the error record alone
  bool endMarker;      // posted without user information
  Queue queue;
};

// Every number the two adapters map but the two written by hand (6080 and
// 6121, below), with what the notification carries besides the error record.
const Row kRows[] = {
    {6070, kRmt, "uint64_t", false, kConc},
    {6071, kRmt, "TMTVersion_Api", false, kConc},
    {6072, kRmt, "TMTAddressBooks_Api", false, kConc},
    {6073, kRmt, nullptr, true, kConc},
    {6074, kRmt, "TMTWbParse_Quor_Departments_Api", false, kConc},
    {6075, kRmt, nullptr, true, kConc},
    {6076, kRmt, "TMTWbParse_Quor_departmentUsers_Api", false, kConc},
    {6077, kRmt, nullptr, true, kConc},
    {6082, kRmt, "TMTWBParse_Quor_QueryUsers_Api", false, kConc},
    {6083, kRmt, "TMTWbParse_Quor_EntUsers_Api", false, kConc},
    {6084, kRmt, nullptr, true, kConc},
    {6085, kRmt, nullptr, false, kConc},
    {6086, kRmt, nullptr, false, kConc},
    {6087, kRmt, nullptr, false, kConc},
    {6088, kRmt, "TMTWbParse_Quor_SearchUsers_Api", false, kConc},
    {6089, kRmt, nullptr, false, kConc},
    {6090, kRmt, "u32", false, kConc},
    {6091, kRmt, "TMTWbParse_Quor_EntUser_Api", false, kConc},
    {6092, kRmt, "uint32_t", false, kConc},
    {6093, kRmt, nullptr, false, kConc},
    {6094, kRmt, nullptr, false, kConc},
    {6081, kOrg, nullptr, true, kOrgSerial},
    {6114, kOrg, "TMTUserDomains_Api", false, kOrgSerial},
    {6115, kOrg, nullptr, true, kOrgSerial},
    {6116, kOrg, "TMTUserDomainDepartments_Api", false, kOrgSerial},
    {6117, kOrg, nullptr, true, kOrgSerial},
    {6118, kOrg, "TMTWbParse_Quor_departmentUsers_Api", false, kOrgSerial},
    {6119, kOrg, nullptr, true, kOrgSerial},
    {6120, kOrg, "u32", false, kConc},
    {6122, kOrg, "u32", false, kConc},
    {6123, kOrg, "TMTPublicGroups_Api", false, kOrgSerial},
    {6124, kOrg, nullptr, true, kOrgSerial},
    {6125, kOrg, "TMTPublicGroupUsers_Api", false, kOrgSerial},
    {6126, kOrg, nullptr, true, kOrgSerial},
};
constexpr uint32_t kHandRows[] = {6080, 6121};

// The numbers of the contact-manager package that no adapter maps: the call
// records and the local address book, the department users, the other
// systems' terminals and groups, the monitors and the token, session,
// heartbeat and single-sign-on notices.
std::vector<uint32_t> Unmapped() {
  std::vector<uint32_t> out;
  for (uint32_t e = 6030; e <= 6069; ++e) out.push_back(e);
  out.push_back(6078);
  out.push_back(6079);
  for (uint32_t e = 6095; e <= 6113; ++e) out.push_back(e);
  out.push_back(6127);
  return out;
}

constexpr uint32_t kRestOk = 1000;
constexpr size_t kGroupText = 129;

// Bytes that differ per event and per offset.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = uint8_t(((i * 131u + seed * 7u) % 251u) + 1u);
  return out;
}

// A platform result record as the API fills it: the error id given, the
// other bytes a pattern.
std::vector<uint8_t> RestRecord(uint32_t errorId, uint32_t seed) {
  std::vector<uint8_t> rest = Pattern(sizeof(TRestErrorInfo_Api), seed);
  std::memcpy(rest.data() + offsetof(TRestErrorInfo_Api, dwErrorid), &errorId, sizeof errorId);
  return rest;
}

using ctrltest::NotProcessed;

class ContactEventsTest : public ctrltest::CtrlTest {
 protected:
  // The one notification of the event; a failure (and an empty note) otherwise.
  ctrltest::Note OnlyNote(uint32_t event) {
    const auto notes = NotesOf(event);
    EXPECT_EQ(notes.size(), 1u) << event;
    return notes.empty() ? ctrltest::Note{} : notes[0];
  }
  static void ExpectBox(const ctrltest::Note& note, const std::string& key, const std::vector<uint8_t>& bytes) {
    const mtc::platform::Box box = BoxOf(note, key);
    const char* encoding = mtc::ctrl::TypeEncoding(key.c_str());
    ASSERT_NE(encoding, nullptr) << key;
    EXPECT_EQ(box.encoding(), encoding) << key;
    ASSERT_EQ(box.size(), bytes.size()) << key;
    EXPECT_EQ(std::memcmp(box.data(), bytes.data(), bytes.size()), 0) << key;
  }
};

TEST_F(ContactEventsTest, TheAdaptersMapTheirNumbersAndNoOthers) {
  std::map<uint32_t, Adapter> mapped;
  for (const Row& row : kRows) mapped[row.event] = row.adapter;
  for (uint32_t e : kHandRows) mapped[e] = kOrg;
  CRmtContactCtrl* rmt = Owner()->GetRmtContactCtrl();
  COrganizationCtrl* org = Owner()->GetOrganizationCtrl();
  CCallHistoryCtrl* history = Owner()->GetCallHistoryCtrl();
  ASSERT_NE(rmt, nullptr);
  ASSERT_NE(org, nullptr);
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(rmt->MsgHandlerCount(), 21u);
  EXPECT_EQ(org->MsgHandlerCount(), 15u);
  EXPECT_EQ(history->MsgHandlerCount(), 0u);
  for (uint32_t event = 6000; event <= 6200; ++event) {
    const auto it = mapped.find(event);
    EXPECT_EQ(rmt->HasMsgHandler(event), it != mapped.end() && it->second == kRmt) << event;
    EXPECT_EQ(org->HasMsgHandler(event), it != mapped.end() && it->second == kOrg) << event;
  }
}

TEST_F(ContactEventsTest, EveryRegisteredEventPostsItsNameKeysEncodingsAndBytes) {
  for (const Row& row : kRows) Observe({row.event});
  for (const Row& row : kRows) {
    SCOPED_TRACE("event " + std::to_string(row.event));
    ClearNotes();
    if (row.endMarker) {
      FeedRaw(row.event);  // raised without data
    } else {
      const std::vector<uint8_t> rest = RestRecord(kRestOk, row.event);
      std::vector<uint8_t> second;
      if (row.second != nullptr) {
        const uint32_t size = mtc::ctrl::TypeSize(row.second);
        ASSERT_GT(size, 0u) << row.second;
        second = Pattern(size, row.event + 1000);
      }
      ctrltest::FeedBytes(row.event, rest, second);
      (void)Drain();
      const ctrltest::Note note = OnlyNote(row.event);
      EXPECT_EQ(note.name, std::to_string(row.event));
      std::vector<std::string> keys{"TRestErrorInfo_Api"};
      if (row.second != nullptr) keys.emplace_back(row.second);
      ASSERT_EQ(Keys(note), keys);
      ExpectBox(note, "TRestErrorInfo_Api", rest);
      if (row.second != nullptr) ExpectBox(note, row.second, second);
      continue;
    }
    (void)Drain();
    const ctrltest::Note note = OnlyNote(row.event);
    EXPECT_EQ(note.name, std::to_string(row.event));
    EXPECT_EQ(note.info, nullptr) << "an end marker carries no user information";
  }
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// What the models read the boxes as.
TEST_F(ContactEventsTest, TheKeysHaveTheirEncodingsAndSizes) {
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TRestErrorInfo_Api"), "{tagTRestErrorInfo_Api=[257c]iIII[4I]}");
  EXPECT_EQ(mtc::ctrl::TypeSize("TRestErrorInfo_Api"), 292u);
  EXPECT_EQ(mtc::ctrl::TypeSize("TMTWbParse_Quor_Department_Api"), 1240u);
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TMTVersion_Api"), "{tagTMTVersion_Api=[33c]}");
  EXPECT_EQ(mtc::ctrl::TypeSize("TMTVersion_Api"), 33u);
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("NSString"), "[129c]");  // a text: its bytes, no struct
  EXPECT_EQ(mtc::ctrl::TypeSize("NSString"), 129u);
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("uint64_t"), "Q");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("uint32_t"), "I");
}

// The numbers arrive at their full width: a version above 2^32 whole, a
// 32-bit value with its top bit set.
TEST_F(ContactEventsTest, NumbersArriveAtTheirFullWidth) {
  struct Case {
    uint32_t event;
    const char* key;
    uint64_t value;
  };
  const Case cases[] = {
      {6070, "uint64_t", 0x1234567890ull}, {6070, "uint64_t", 256},     {6070, "uint64_t", ~0ull},
      {6090, "u32", 20000},                {6092, "uint32_t", 0x80000001u}, {6120, "u32", 4294967295u},
      {6122, "u32", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.value));
    Observe({c.event});
    ClearNotes();
    const std::vector<uint8_t> rest = RestRecord(kRestOk, c.event);
    const size_t width = mtc::ctrl::TypeSize(c.key);
    std::vector<uint8_t> value(width);
    std::memcpy(value.data(), &c.value, width);  // little-endian: the low bytes
    ctrltest::FeedBytes(c.event, rest, value);
    (void)Drain();
    const ctrltest::Note note = OnlyNote(c.event);
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TRestErrorInfo_Api", c.key}));
    if (width == 8) {
      EXPECT_EQ(ValueOf<uint64_t>(note, c.key), c.value);
    } else {
      EXPECT_EQ(ValueOf<uint32_t>(note, c.key), uint32_t(c.value));
    }
  }
}

// A failed platform request: the error record as it came, the data record
// zero-filled as the API delivers it.
TEST_F(ContactEventsTest, AFailedRequestPostsItsErrorAndAZeroDataRecord) {
  Observe({6076, 6116});
  for (uint32_t event : {6076u, 6116u}) {
    SCOPED_TRACE(event);
    ClearNotes();
    const std::vector<uint8_t> rest = RestRecord(20001, event);
    const char* key = event == 6076 ? "TMTWbParse_Quor_departmentUsers_Api" : "TMTUserDomainDepartments_Api";
    const std::vector<uint8_t> zero(mtc::ctrl::TypeSize(key), 0);
    ctrltest::FeedBytes(event, rest, zero);
    (void)Drain();
    const ctrltest::Note note = OnlyNote(event);
    EXPECT_EQ(ValueOf<TRestErrorInfo_Api>(note, "TRestErrorInfo_Api").dwErrorid, 20001u);
    ExpectBox(note, key, zero);
  }
}

// 6085: the error record alone. The second pointer (the portrait request's
// token, as the API hands it over) is never read: an address that points
// nowhere is passed without harm.
TEST_F(ContactEventsTest, ThePortraitAnswerPostsOnlyItsErrorRecord) {
  Observe({6085});
  const std::vector<uint8_t> rest = RestRecord(kRestOk, 6085);
  const void* nowhere = reinterpret_cast<const void*>(uintptr_t{0x10});
  FeedRaw(6085, rest.data(), uint32_t(rest.size()), nowhere, 208);
  (void)Drain();
  const ctrltest::Note note = OnlyNote(6085);
  ASSERT_EQ(Keys(note), std::vector<std::string>{"TRestErrorInfo_Api"});
  ExpectBox(note, "TRestErrorInfo_Api", rest);
}

// ---- 6080: the event buffer ----------------------------------------------------------------

constexpr size_t kRest = sizeof(TRestErrorInfo_Api);
constexpr size_t kDept = sizeof(TMTWbParse_Quor_Department_Api);
static_assert(kRest == 292 && kDept == 1240, "the two records packed: the department at 292, the end at 1532");

// The API hands over its whole event buffer, the used count as the first
// length. The records are read from the buffer's read position, each only
// within the data's capacity (not the used count), and the position written
// back moves past each record read.
struct BufCase {
  const char* name;
  uint32_t used;  // the buffer's used count (wLen): never consulted
  uint32_t pos;   // its read position (wPos)
  bool restRead;
  bool deptRead;
  uint32_t after;  // the read position the handler leaves
};

const BufCase kBufCases[] = {
    {"both records from 0, as the API posts them", 1532, 0, true, true, 1532},
    {"a used count of the error record alone", 292, 0, true, true, 1532},
    {"no used count", 0, 0, true, true, 1532},
    {"both records from a later read position", 1632, 100, true, true, 1632},
    {"a read position past the used count", 1532, 2000, true, true, 3532},
    {"the department no longer fits: the error record alone", 24576, 23045, true, false, 23337},
    {"the last place the error record fits", 24576, 24284, true, false, 24576},
    {"a used count above the capacity is not looked at", 65535, 24284, true, false, 24576},
    {"not even the error record fits", 24576, 24285, false, false, 24285},
    {"a read position at the end", 24576, 24576, false, false, 24576},
    {"a read position past the end", 24576, 30000, false, false, 30000},
};

TEST_F(ContactEventsTest, TheDepartmentAllUserBufferIsReadFromItsReadPositionWithinItsData) {
  Observe({6080});
  auto buf = std::make_unique<TMtApiMsgBuf>();
  auto users = Pattern(sizeof(TMTWbParse_Quor_departmentUsers_Api), 77);
  for (const BufCase& c : kBufCases) {
    SCOPED_TRACE(c.name);
    ClearNotes();
    const std::vector<uint8_t> data = Pattern(kMtApiMsgBufSize, c.used + c.pos);
    std::memcpy(buf->abyData, data.data(), data.size());
    buf->wLen = uint16_t(c.used);
    buf->wPos = uint16_t(c.pos);
    FeedRaw(6080, buf.get(), std::min<uint32_t>(c.used, kMtApiMsgBufSize), users.data(), uint32_t(users.size()));
    (void)Drain();
    const ctrltest::Note note = OnlyNote(6080);
    EXPECT_EQ(note.name, "6080");
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TRestErrorInfo_Api", "TMTWbParse_Quor_Department_Api",
                                                    "TMTWbParse_Quor_departmentUsers_Api"}));
    std::vector<uint8_t> rest(kRest, 0), dept(kDept, 0);
    if (c.restRead) std::memcpy(rest.data(), data.data() + c.pos, kRest);
    if (c.deptRead) std::memcpy(dept.data(), data.data() + c.pos + kRest, kDept);
    ExpectBox(note, "TRestErrorInfo_Api", rest);
    ExpectBox(note, "TMTWbParse_Quor_Department_Api", dept);
    ExpectBox(note, "TMTWbParse_Quor_departmentUsers_Api", users);
    EXPECT_EQ(buf->wPos, uint16_t(c.after)) << "the read position written back";
    EXPECT_EQ(buf->wLen, uint16_t(c.used));
    EXPECT_EQ(std::memcmp(buf->abyData, data.data(), data.size()), 0) << "the data is only read";
  }
}

// The API raises 6080 without a buffer when it used no byte: both records
// zero, the users as delivered.
TEST_F(ContactEventsTest, TheDepartmentAllUserAnswerWithoutABufferPostsZeroRecords) {
  Observe({6080});
  const auto users = Pattern(sizeof(TMTWbParse_Quor_departmentUsers_Api), 5);
  FeedRaw(6080, nullptr, 0, users.data(), uint32_t(users.size()));
  (void)Drain();
  const ctrltest::Note note = OnlyNote(6080);
  ExpectBox(note, "TRestErrorInfo_Api", std::vector<uint8_t>(kRest, 0));
  ExpectBox(note, "TMTWbParse_Quor_Department_Api", std::vector<uint8_t>(kDept, 0));
  ExpectBox(note, "TMTWbParse_Quor_departmentUsers_Api", users);
}

// ---- 6121: the group text ------------------------------------------------------------------

TEST_F(ContactEventsTest, TheGroupTextArrivesAsItsBytes) {
  struct Case {
    const char* name;
    std::string delivered;  // the bytes the API hands over (its terminator included where given)
    std::string expected;   // the text's bytes in the box (the rest zero)
  };
  const std::string cut = "\xe7\xbb\x84\xe7\xbb";  // two Chinese characters, the second cut after two bytes
  const std::string text128(128, 'g');
  const Case cases[] = {
      {"a text", std::string("Engineering") + '\0', "Engineering"},
      {"a text cut inside a UTF-8 character", cut + '\0', cut},
      {"the empty text of a failed request: one zero byte", std::string(1, '\0'), ""},
      {"128 characters", text128 + '\0', text128},
      {"200 characters without a terminator: the first 128", std::string(200, 'x'), std::string(128, 'x')},
      {"bytes after the terminator are not taken", std::string("ab") + '\0' + "cd" + '\0', "ab"},
      {"three bytes delivered of a longer text", "abc", "abc"},
  };
  Observe({6121});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNotes();
    const std::vector<uint8_t> rest = RestRecord(kRestOk, 6121);
    ctrltest::FeedBytes(6121, rest, std::vector<uint8_t>(c.delivered.begin(), c.delivered.end()));
    (void)Drain();
    const ctrltest::Note note = OnlyNote(6121);
    ASSERT_EQ(Keys(note), (std::vector<std::string>{"TRestErrorInfo_Api", "NSString"}));
    ExpectBox(note, "TRestErrorInfo_Api", rest);
    std::vector<uint8_t> expected(kGroupText, 0);
    std::memcpy(expected.data(), c.expected.data(), c.expected.size());
    ExpectBox(note, "NSString", expected);
  }
  // No text at all: an empty one.
  ClearNotes();
  const std::vector<uint8_t> rest = RestRecord(404, 1);
  ctrltest::FeedBytes(6121, rest);
  (void)Drain();
  ExpectBox(OnlyNote(6121), "NSString", std::vector<uint8_t>(kGroupText, 0));
}

// ---- the numbers no adapter maps -----------------------------------------------------------

TEST_F(ContactEventsTest, CallRecordAndAddressBookEventsReachNoAdapter) {
  const std::vector<uint32_t> unmapped = Unmapped();
  for (uint32_t event : unmapped) Observe({event});
  const std::vector<uint8_t> rest = RestRecord(kRestOk, 1);
  const std::vector<uint8_t> second = Pattern(64, 2);
  for (uint32_t event : unmapped) ctrltest::FeedBytes(event, rest, second);
  (void)Drain();
  EXPECT_TRUE(Notes().empty());
  for (uint32_t event : unmapped) EXPECT_EQ(print_.Count(NotProcessed(event)), 1u) << event;
  // Among them the call record's insertion, its pages and its deletion.
  for (uint32_t event : {6031u, 6034u, 6064u}) EXPECT_EQ(print_.Count(NotProcessed(event)), 1u) << event;
}

// ---- the queues on the real pool -----------------------------------------------------------

using Recorder = ctrltest::QueueRecorder;

class ContactQueuesTest : public ctrltest::PoolQueuesTest {
 protected:
  // A public-group user page, marked by the first byte of its record.
  static void FeedPage(uint8_t mark) {
    TRestErrorInfo_Api rest;
    std::memset(&rest, 0, sizeof rest);
    rest.dwErrorid = kRestOk;
    std::vector<uint8_t> users(sizeof(TMTPublicGroupUsers_Api), 0);
    users[0] = mark;
    (void)CMtEntityCtrl::ApiMsgCallBack(6125, &rest, users.data(), sizeof rest, uint32_t(users.size()), 1);
  }
  static void FeedBare(uint32_t event) { (void)CMtEntityCtrl::ApiMsgCallBack(event, nullptr, nullptr, 0, 0, 1); }
};

// With the first page's observer held, the later pages, the end marker and
// the other lists' events of the serial queue wait; the single answers get
// through meanwhile. Released, the queue's events arrive one at a time, in
// the order raised.
TEST_F(ContactQueuesTest, PublicGroupUserPagesThenTheirEndMarkerInOrderOnTheOrganizationQueue) {
  Recorder rec(6125);
  for (uint32_t event : {6125u, 6126u, 6081u, 6115u, 6120u, 6122u}) rec.Observe(event);
  FeedPage(1);
  ASSERT_TRUE(rec.WaitHeld());
  FeedPage(2);
  FeedPage(3);
  FeedBare(6126);
  FeedBare(6081);
  FeedBare(6115);
  TRestErrorInfo_Api rest;
  std::memset(&rest, 0, sizeof rest);
  const uint32_t count = 9;
  (void)CMtEntityCtrl::ApiMsgCallBack(6120, &rest, &count, sizeof rest, sizeof count, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(6122, &rest, &count, sizeof rest, sizeof count, 1);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() >= 2; }));
  std::vector<uint32_t> early = rec.Arrived();
  std::sort(early.begin(), early.end());
  EXPECT_EQ(early, (std::vector<uint32_t>{6120, 6122})) << "only the single answers ran beside the held page";
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 8; }));
  std::vector<uint32_t> serial;
  for (uint32_t e : rec.Arrived())
    if (e != 6120 && e != 6122) serial.push_back(e);
  EXPECT_EQ(serial, (std::vector<uint32_t>{6125, 6125, 6125, 6126, 6081, 6115}));
  EXPECT_EQ(rec.Marks(6125), (std::vector<uint8_t>{1, 2, 3}));
}

// The department-all-user pages (by hand) and their end marker share that
// queue.
TEST_F(ContactQueuesTest, DepartmentAllUserPagesWaitOnTheOrganizationQueueToo) {
  Recorder rec(6125);
  for (uint32_t event : {6125u, 6080u, 6081u}) rec.Observe(event);
  FeedPage(1);
  ASSERT_TRUE(rec.WaitHeld());
  auto buf = std::make_unique<TMtApiMsgBuf>();
  std::memset(buf.get(), 0, sizeof *buf);
  buf->wLen = uint16_t(kRest + kDept);
  std::vector<uint8_t> users(sizeof(TMTWbParse_Quor_departmentUsers_Api), 0);
  (void)CMtEntityCtrl::ApiMsgCallBack(6080, buf.get(), nullptr, buf->wLen, 0, 1);
  FeedBare(6081);
  EXPECT_TRUE(rec.Arrived().empty());
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 3; }));
  EXPECT_EQ(rec.Arrived(), (std::vector<uint32_t>{6125, 6080, 6081}));
  EXPECT_EQ(rec.MostAtOnce(), 1);
}

// The remote-contact lists post each event from a queue of its own: the end
// marker gets through while its page's observer is held.
TEST_F(ContactQueuesTest, ARemoteContactEndMarkerMayOvertakeItsPage) {
  Recorder rec(6072);
  rec.Observe(6072);
  rec.Observe(6073);
  TRestErrorInfo_Api rest;
  std::memset(&rest, 0, sizeof rest);
  std::vector<uint8_t> books(sizeof(TMTAddressBooks_Api), 0);
  (void)CMtEntityCtrl::ApiMsgCallBack(6072, &rest, books.data(), sizeof rest, uint32_t(books.size()), 1);
  ASSERT_TRUE(rec.WaitHeld());
  FeedBare(6073);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 1; }));
  EXPECT_EQ(rec.Arrived(), std::vector<uint32_t>{6073});
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 2; }));
  EXPECT_EQ(rec.Arrived(), (std::vector<uint32_t>{6073, 6072}));
}

}  // namespace contactevtest
