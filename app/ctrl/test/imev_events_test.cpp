// The IM adapter's events: every registered number through the owner's
// callback (its notification's name, keys, encodings and bytes), the
// choices by result code, the received file's whole path, the numbers taken
// silently and those printed as not processed, and the order of its two
// serial queues on the real pool.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "ctrltest/queue_recorder.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace imevtest {

// How an event's first payload arrives.
enum Head {
  kComm,    // a whole TImComm_Api (dwErrID 0)
  kErr,     // the 32-bit dwErrID alone (7): posted as a TImComm_Api
  kRest,    // a TRestErrorInfo_Api (errorid 0)
  kOwn,     // the event's own record, the only one
  kSilent,  // taken, nothing posted
};
// The order an event must keep: kIm and kChat are the two serial queues, each of which the queue
// tests hold in turn; kConc rows belong to neither, so their order among themselves is not
// checked.
enum Queue { kConc, kIm, kChat };

// A record beside the head. The key is both the notification's key and the name handed to
// TypeEncoding, so it must be spelled as the adapter spells it.
struct Second {
  const char* key;  // nullptr: none
  size_t size;
};
// Takes key and size from one type name, so the two cannot drift apart. It is undefined after the
// table because a later test defines it again for its own cases. The entries that name no C++
// type, FileShare and BOOL32, are written out by hand.
#define R(T) Second{#T, sizeof(T)}

// One mapped number. The table drives the mapping test, the sweep over payloads and the queue
// tests, so a new mapping needs exactly one row here: a missing or doubled row breaks the handler
// count.
struct Row {
  uint32_t event;
  Head head;
  Second second;  // for kOwn: the only record
  // Not looked at for kSilent rows, since the queue tests leave them out.
  Queue queue;
};

// Every number the adapter maps. The choices by result code appear with
// their zero-code record (the other side: ChoiceRows).
const Row kRows[] = {
    {5029, kComm, {nullptr, 0}, kConc},
    {5030, kComm, R(TImSelfDef_Api), kConc},
    {5032, kComm, R(TImSelfDef_Api), kConc},
    {5033, kComm, R(TImSelfDefInfo_Api), kConc},
    {5034, kComm, {nullptr, 0}, kConc},
    {5035, kErr, R(TImGroupList_Api), kConc},
    {5036, kComm, {nullptr, 0}, kConc},
    {5037, kComm, R(TImSn_Api), kIm},
    {5038, kErr, R(TImGroupList_Api), kIm},
    {5039, kComm, R(TImSn_Api), kIm},
    {5040, kComm, R(TImGroupInfo_Api), kIm},
    {5041, kComm, R(TImSn_Api), kIm},
    {5042, kComm, R(TImGroupInfo_Api), kIm},
    {5043, kComm, R(TImSn_Api), kIm},
    {5044, kErr, R(TImMemberList_Api), kIm},
    {5045, kComm, R(TImSn_Api), kIm},
    {5046, kComm, R(TImMemberFullInfo_Api), kIm},
    {5047, kRest, R(TMTSearchUserInfo_Api), kIm},
    {5048, kComm, R(TImMemberFullInfo_Api), kIm},
    {5049, kComm, R(TImSn_Api), kIm},
    {5050, kComm, R(TImMemberInfo_Api), kIm},
    {5051, kComm, R(TImMoveMember_Api), kIm},
    {5052, kErr, R(TDeviceOnlineState_Api), kIm},
    {5053, kComm, R(TImSn_Api), kConc},
    {5054, kErr, R(TImUserStateList_Api), kConc},
    {5055, kErr, R(TImSn_Api), kConc},
    {5056, kComm, R(TImSn_Api), kIm},
    {5057, kErr, R(TImUserStateListEx_Api), kIm},
    {5058, kErr, R(TImSn_Api), kIm},
    {5059, kComm, R(TImSetUserState_Api), kConc},
    {5060, kComm, R(TImP2PChatMessage_Api), kChat},
    {5061, kComm, R(TImP2PChatMessage_Api), kChat},
    {5062, kErr, R(TImP2PChatMessage_Api), kChat},
    {5063, kComm, R(TImMultiChatCreateInfo_Api), kConc},
    {5064, kErr, R(TImMultiChatCreateInfo_Api), kConc},
    {5065, kComm, R(TRoomId_Api), kConc},
    {5066, kComm, R(TRoomId_Api), kConc},
    {5067, kComm, R(TImMultiChatMemberInfo_Api), kConc},
    {5068, kErr, R(TImMultiChatMemberInfoEx_Api), kConc},
    {5069, kErr, R(TImMultiChatMemberInfoEx_Api), kConc},
    {5070, kComm, R(TImMultiChatMemberInfo_Api), kConc},
    {5071, kErr, R(TImMultiChatMemberInfoEx_Api), kConc},
    {5072, kComm, R(TRoomId_Api), kConc},
    {5073, kErr, R(TImMultiChatMemberInfoEx_Api), kConc},
    {5074, kComm, R(TImMultiChatMessage_Api), kChat},
    {5075, kComm, R(TImMultiChatMessage_Api), kChat},
    {5076, kErr, R(TImMultiChatMessage_Api), kChat},
    {5077, kComm, {nullptr, 0}, kConc},
    {5078, kComm, R(TImFileShareReq_Api), kChat},
    {5079, kComm, R(TImAcceptFile_Api), kChat},
    {5080, kComm, {nullptr, 0}, kChat},
    {5081, kComm, R(TImFileShareOfferInfo_Api), kChat},
    {5082, kComm, {nullptr, 0}, kChat},
    {5083, kComm, {"FileShare", 1025}, kChat},
    {5084, kComm, {"BOOL32", 4}, kChat},
    {5085, kComm, {nullptr, 0}, kChat},
    {5086, kComm, R(TImFileShareProgress_Api), kChat},
    {5087, kComm, {nullptr, 0}, kConc},
    {5088, kErr, R(TImGroupInfo_Api), kIm},
    {5089, kComm, R(TImSn_Api), kIm},
    {5090, kErr, R(TImGroupInfo_Api), kIm},
    {5091, kErr, R(TImMemberInfo_Api), kIm},
    {5092, kErr, R(TImSn_Api), kIm},
    {5093, kErr, R(TImMemberInfo_Api), kIm},
    {5094, kErr, R(TImMoveMember_Api), kIm},
    {5095, kErr, R(TImMultiChatCreateInfo_Api), kConc},
    {5096, kErr, R(TPersistentChatroomItem_Api), kConc},
    {5097, kErr, {nullptr, 0}, kConc},
    {5098, kSilent, {nullptr, 0}, kConc},
    {5099, kComm, R(TImGroupChatFileShareReq_Api), kChat},
    {5102, kComm, {nullptr, 0}, kConc},
    {5103, kOwn, R(TDeviceOnlineStateCacheList_Api), kConc},
    {5104, kErr, {nullptr, 0}, kConc},
    {5105, kErr, R(TImNOList_Api), kConc},
    {5106, kErr, R(TImUserStateList_Api), kConc},
    {5107, kErr, R(TImNOList_Api), kConc},
    {5108, kComm, R(TImNOList_Api), kConc},
    {5109, kErr, R(TImUserStateListEx_Api), kConc},
    {5110, kErr, R(TImNOList_Api), kConc},
    {5113, kErr, {nullptr, 0}, kConc},
    {5114, kComm, {nullptr, 0}, kChat},
    {5115, kComm, R(TImChatRoomInfo_Api), kConc},
    {5116, kErr, R(TImChatRoomInfo_Api), kConc},
    {5119, kErr, R(TDeclineInfo_Api), kConc},
    {5120, kErr, R(TImMultiChatRosterItemList_Api), kConc},
    {5121, kErr, R(TImMultiChatRosterItemList_Api), kConc},
    {5122, kComm, {nullptr, 0}, kChat},
    {5123, kComm, R(TMultiChatPicId_Api), kChat},
    {5124, kComm, R(TMultiChatPicId_Api), kChat},
    {5125, kComm, R(TImChatroomPicture_Api), kChat},
    {5126, kComm, R(TMultiChatPicId_Api), kChat},
    {5127, kSilent, {nullptr, 0}, kConc},
    {5128, kOwn, R(TChatroomMemberCacheList_Api), kConc},
    {5129, kErr, R(TPersistentChatroomList_Api), kChat},
    {5130, kErr, {nullptr, 0}, kChat},
    {5131, kComm, R(TPersistentChatroomList_Api), kConc},
    {5132, kComm, {nullptr, 0}, kConc},
    {5133, kErr, {nullptr, 0}, kConc},
    {5134, kSilent, {nullptr, 0}, kConc},
    {5135, kComm, R(TImSn_Api), kConc},
    {5136, kComm, R(TImCharState_Api), kConc},
    {5137, kErr, R(TImCharState_Api), kConc},
    {5138, kComm, R(TImSplash_Api), kConc},
    {5139, kErr, R(TImSplash_Api), kConc},
    {5140, kComm, R(TImCustomCfg_Api), kConc},
    {5141, kErr, {nullptr, 0}, kConc},
    {5142, kComm, R(TImScreenChatroom_Api), kConc},
    {5143, kComm, R(TImScreenedChatrooms_Api), kConc},
    {5144, kComm, R(TImScreenChatroom_Api), kConc},
    {5145, kComm, R(TRoomId_Api), kConc},
    {5146, kComm, R(TFriendConferenceInfo_Api), kConc},
    {5149, kComm, R(TImNO_Api), kConc},
    {5151, kComm, R(TBatchAddContacts_Api), kConc},
    {5152, kComm, R(TBatchDelContacts_Api), kConc},
    {5153, kComm, R(TBatchMoveContacts_Api), kConc},
    {5154, kComm, {nullptr, 0}, kIm},
    {5155, kRest, R(TMTAccountManagerSystem_Api), kConc},
    {5156, kErr, {nullptr, 0}, kConc},
    {5157, kErr, R(TImCustomCfgItem_Api), kConc},
    {5158, kSilent, {nullptr, 0}, kConc},
    {5161, kOwn, R(TImOfflineFileMsgOverflow_Api), kChat},
};
#undef R

// Nonzero, so that a head built from the value differs from one that was merely zeroed.
constexpr uint32_t kErrValue = 7;
// Numbers the tests observe and feed although no row has them. The table has other gaps too, such
// as 5100; those are covered by the range check in the mapping test.
constexpr uint32_t kNotRegistered[] = {5031, 5150, 5159, 5160};

using ctrltest::FeedPayload;
using ctrltest::Only;
using ctrltest::Pattern;
using ctrltest::Payload;

// The payloads of a row as the IM API delivers them.
Payload PayloadOf(const Row& row) {
  Payload p;
  switch (row.head) {
    case kComm:
    case kSilent: {
      // Silent rows get a complete head as well, so their silence cannot come from a short
      // payload.
      p.p1 = Pattern(sizeof(TImComm_Api), row.event);
      // The pattern would leave some arbitrary result code in the head. Events such as 5033 pick
      // their second record by that code, and the table lists the record for zero, so the code is
      // overwritten here.
      const uint32_t ok = 0;
      std::memcpy(p.p1.data() + offsetof(TImComm_Api, dwErrID), &ok, sizeof ok);
      break;
    }
    case kErr:
      // Four bytes and no more: the adapter has to build the rest of the TImComm_Api itself.
      p.p1.resize(sizeof(uint32_t));
      std::memcpy(p.p1.data(), &kErrValue, sizeof kErrValue);
      break;
    case kRest: {
      p.p1 = Pattern(sizeof(TRestErrorInfo_Api), row.event);
      const uint32_t zero = 0;
      std::memcpy(p.p1.data() + offsetof(TRestErrorInfo_Api, dwErrorid), &zero, sizeof zero);
      break;
    }
    case kOwn:
      // The event's own record travels as the first payload although the row keeps it under
      // second; returning here leaves the second payload empty.
      p.p1 = Pattern(row.second.size, row.event);
      return p;
  }
  if (row.second.key == nullptr) return p;
  // A path has to end in a zero. The vector starts as 1025 zeros and the loop fills indexes 0 to
  // 1023, so index 1024 stays the terminator; the last character is 'a' + 1023 % 26, which is 'j'.
  if (row.event == 5083) {  // a zero-terminated path of 1024 characters
    p.p2.assign(1025, 0);
    for (size_t i = 0; i < 1024; ++i) p.p2[i] = uint8_t('a' + i % 26);
  } else if (row.event == 5084) {  // the cancel flag, set
    p.p2 = {1, 0, 0, 0};
  } else {
    // The number passed to Pattern differs from the head's, 6030 against 5030 for example, to tell
    // the two payloads apart if they were swapped.
    p.p2 = Pattern(row.second.size, row.event + 1000);
  }
  return p;
}

// The keys and bytes the notification carries.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Expected(const Row& row, const Payload& p) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  switch (row.head) {
    case kComm:
      out.emplace_back("TImComm_Api", p.p1);
      break;
    case kErr: {
      // Here the expected bytes are not the delivered ones: four bytes go in, and a whole
      // TImComm_Api comes out that is zero except for dwErrID, which holds 7.
      std::vector<uint8_t> comm(sizeof(TImComm_Api), 0);
      std::memcpy(comm.data() + offsetof(TImComm_Api, dwErrID), &kErrValue, sizeof kErrValue);
      out.emplace_back("TImComm_Api", comm);
      break;
    }
    case kRest:
      out.emplace_back("TRestErrorInfo_Api", p.p1);
      break;
    case kOwn:
      // Delivered as the first payload, posted under the record's own key, with no TImComm_Api
      // beside it.
      out.emplace_back(row.second.key, p.p1);
      return out;
    case kSilent:
      return out;
  }
  if (row.second.key != nullptr) out.emplace_back(row.second.key, p.p2);
  return out;
}

using ctrltest::NotProcessed;

class ImEventsTest : public ctrltest::CtrlTest {
 protected:
  // Also observes the numbers without a handler, so that a notification posted under one of them
  // would be recorded and break the counts of notes.
  void ObserveAll() {
    for (const Row& row : kRows) Observe({row.event});
    for (uint32_t event : kNotRegistered) Observe({event});
  }
};

TEST_F(ImEventsTest, TheAdapterMapsTheTablesNumbersAndNoOthers) {
  CImCtrl* im = Owner()->GetImCtrl();
  ASSERT_NE(im, nullptr);
  std::map<uint32_t, bool> mapped;
  for (const Row& row : kRows) mapped[row.event] = true;
  // Count and range check work together. The loop shows that each row's number has a handler; an
  // equal count then leaves no room for a handler outside 5000 to 5200. Silent rows count as
  // mapped, since the adapter does take them.
  EXPECT_EQ(im->MsgHandlerCount(), std::size(kRows));
  for (uint32_t event = 5000; event <= 5200; ++event) EXPECT_EQ(im->HasMsgHandler(event), mapped.count(event) == 1) << event;
}

TEST_F(ImEventsTest, EveryRegisteredEventPostsItsNameKeysEncodingsAndBytes) {
  ObserveAll();
  for (const Row& row : kRows) {
    SCOPED_TRACE("event " + std::to_string(row.event));
    // Each row is fed, drained and read before the next one, so a note left from an earlier row
    // would be counted against the wrong event.
    ClearNotes();
    const Payload p = PayloadOf(row);
    FeedPayload(row.event, p);
    (void)Drain();
    const auto expected = Expected(row, p);
    const std::vector<ctrltest::Note> notes = Notes();
    if (row.head == kSilent) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    // Notes() is not filtered by event, so this also fails if the event posts a second
    // notification under another observed number.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].name, std::to_string(row.event));
    // A fatal failure inside the helper or the lambda returns from that function alone; this
    // wrapper makes it end the test as well, instead of going on to the next row.
    ASSERT_NO_FATAL_FAILURE(
        ExpectKeysAndBytes(notes[0], expected, [](const std::string& key, const mtc::platform::Box& box) {
          const char* encoding = mtc::ctrl::TypeEncoding(key.c_str());
          // Fatal, so the lambda returns before a null encoding reaches the comparison below.
          ASSERT_NE(encoding, nullptr) << key;
          EXPECT_EQ(box.encoding(), encoding) << key;
        }));
  }
  // Nothing was short, nothing went unrouted: the E events' value is no
  // short record.
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
  EXPECT_EQ(print_.CountContaining("is not processed"), 0u);
}

// What the models read the boxes as.
TEST_F(ImEventsTest, TheIrregularKeysHaveTheirEncodings) {
  // Spelled out as literals because the sweep above compares a box with TypeEncoding's own answer,
  // and a wrong entry there would agree with itself.
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("TImComm_Api"), "{tagTImComm_Api=III[257c]Q}");
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("FileShare"), "{FileShare=[1025c]}");
  // FileShare is a key and not a C++ type, so no sizeof can vouch for this size: 1024 characters
  // and the zero.
  EXPECT_EQ(mtc::ctrl::TypeSize("FileShare"), 1025u);
  EXPECT_STREQ(mtc::ctrl::TypeEncoding("BOOL32"), "i");
}

TEST_F(ImEventsTest, AnErrIdEventCarriesTheValueAndZeroElsewhere) {
  Observe({5097});
  const uint32_t value = 7;
  // 5097 has a kErr head and no second record, which leaves the built TImComm_Api as the sole key
  // to look at.
  Feed(5097, value);
  (void)Drain();
  const auto notes = NotesOf(5097);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(Keys(notes[0]), (std::vector<std::string>{"TImComm_Api"}));
  const auto comm = ValueOf<TImComm_Api>(notes[0], "TImComm_Api");
  EXPECT_EQ(comm.dwErrID, 7u);
  EXPECT_EQ(comm.dwHandle, 0u);
  EXPECT_EQ(comm.dwParam, 0u);
  EXPECT_EQ(comm.qwParam, 0u);
  // The first character is enough here; the sweep over all rows compares the complete record, the
  // rest of achParam included.
  EXPECT_EQ(comm.achParam[0], 0);
}

// The second record by the head's result code.
TEST_F(ImEventsTest, TheSecondRecordFollowsTheResultCode) {
  struct Case {
    uint32_t event;
    uint32_t code;       // dwErrID, or the platform's errorid (5155)
    Second second;       // what is posted beside the head; key nullptr: the head alone
    // Kept apart from second.size for 5143 with code 5, where a TImScreenChatroom_Api is delivered
    // and yet the head must be posted alone. Wherever a key is expected, the two sizes are equal.
    size_t deliveredSize;  // the record the API delivers as the second
  };
#define R(T) Second{#T, sizeof(T)}
  // 5155 has three cases because its choice is not between zero and nonzero: 1000 selects
  // TMTWbParse_Quor_EntUser_Api, while 404 keeps the same record as 0.
  const Case cases[] = {
      {5033, 3, R(TImNOList_Api), sizeof(TImNOList_Api)},
      {5033, 0, R(TImSelfDefInfo_Api), sizeof(TImSelfDefInfo_Api)},
      {5046, 12, R(TImMemberInfo_Api), sizeof(TImMemberInfo_Api)},
      {5046, 0, R(TImMemberFullInfo_Api), sizeof(TImMemberFullInfo_Api)},
      {5048, 1, R(TImMemberInfo_Api), sizeof(TImMemberInfo_Api)},
      {5048, 0, R(TImMemberFullInfo_Api), sizeof(TImMemberFullInfo_Api)},
      {5143, 5, {nullptr, 0}, sizeof(TImScreenChatroom_Api)},
      {5143, 0, R(TImScreenedChatrooms_Api), sizeof(TImScreenedChatrooms_Api)},
      {5146, 9, R(TImNO_Api), sizeof(TImNO_Api)},
      {5146, 0, R(TFriendConferenceInfo_Api), sizeof(TFriendConferenceInfo_Api)},
      {5155, 1000, R(TMTWbParse_Quor_EntUser_Api), sizeof(TMTWbParse_Quor_EntUser_Api)},
      {5155, 0, R(TMTAccountManagerSystem_Api), sizeof(TMTAccountManagerSystem_Api)},
      {5155, 404, R(TMTAccountManagerSystem_Api), sizeof(TMTAccountManagerSystem_Api)},
  };
#undef R
  for (const Case& c : cases) {
    SCOPED_TRACE("event " + std::to_string(c.event) + " code " + std::to_string(c.code));
    // Several cases share an event, so it is observed more than once; exactly one note per case is
    // still required below.
    Observe({c.event});
    ClearNotes();
    // 5155 is the one event in this list whose head is a TRestErrorInfo_Api; head size, code
    // offset and expected key all follow from this flag.
    const bool rest = c.event == 5155;
    std::vector<uint8_t> head = Pattern(rest ? sizeof(TRestErrorInfo_Api) : sizeof(TImComm_Api), c.event);
    std::memcpy(head.data() + (rest ? offsetof(TRestErrorInfo_Api, dwErrorid) : offsetof(TImComm_Api, dwErrID)),
                &c.code, sizeof c.code);
    const std::vector<uint8_t> second = Pattern(c.deliveredSize, c.code);
    FeedPayload(c.event, Payload{head, second});
    (void)Drain();
    const auto notes = NotesOf(c.event);
    ASSERT_EQ(notes.size(), 1u);
    std::vector<std::string> keys{rest ? "TRestErrorInfo_Api" : "TImComm_Api"};
    if (c.second.key != nullptr) keys.emplace_back(c.second.key);
    // Compares the order as well as the names: the head's key comes first.
    ASSERT_EQ(Keys(notes[0]), keys);
    const mtc::platform::Box first = BoxOf(notes[0], keys[0]);
    // Fatal on purpose: memcmp below reads head.size() bytes from the box and would run past a
    // shorter one.
    ASSERT_EQ(first.size(), head.size());
    EXPECT_EQ(std::memcmp(first.data(), head.data(), head.size()), 0);
    if (c.second.key == nullptr) continue;
    const mtc::platform::Box box = BoxOf(notes[0], c.second.key);
    EXPECT_EQ(box.encoding(), mtc::ctrl::TypeEncoding(c.second.key));
    ASSERT_EQ(box.size(), c.second.size);
    EXPECT_EQ(std::memcmp(box.data(), second.data(), c.second.size), 0);
  }
  // A line about a payload here would mean a record was measured against the type for the other
  // result code.
  EXPECT_EQ(print_.CountContaining("payload"), 0u);
}

// 5083: the whole path, as far as it was delivered; a path cut at 255
// characters would name another file.
TEST_F(ImEventsTest, FileShareHoldsTheReceivedFilesWholePath) {
  struct Case {
    const char* name;
    std::string path;    // the characters before the zero
    // May be smaller than the buffer behind it, which lets a case place bytes just past the
    // delivered end.
    size_t delivered;    // bytes the API hands over (the zero included when it fits)
    std::string expected;
  };
  // The directory part has 21 characters and the extension 4, so 275 x's bring the path to exactly
  // 300, beyond the 255 at which it must not be cut.
  const std::string p300 = "/home/user/Downloads/" + std::string(300 - 21 - 4, 'x') + ".pdf";
  const std::string p1024 = "/" + std::string(1023, 'y');
  const Case cases[] = {
      {"300 characters in the API's buffer", p300, 1025, p300},
      {"1024 characters, the most the buffer holds", p1024, 1025, p1024},
      {"300 characters and their zero only", p300, 301, p300},
      {"an empty path", "", 1025, ""},
      {"five bytes delivered, no zero among them", "abcdefgh", 5, "abcde"},
  };
  Observe({5083});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps the copy below inside the 1025-byte buffer and leaves at least the last byte as its
    // zero.
    ASSERT_EQ(c.path.size() <= 1024, true);
    ClearNotes();
    std::vector<uint8_t> buffer(1025, 0);
    std::memcpy(buffer.data(), c.path.data(), c.path.size());
    TImComm_Api comm;
    std::memset(&comm, 0, sizeof comm);
    // Set after the memset, which would wipe it. The value differs in every byte, so a truncated
    // or reordered copy would show.
    comm.qwParam = 0x1122334455667788ull;  // the file session
    // Announces c.delivered bytes, not the buffer's size. With 5 delivered from "abcdefgh", the
    // letters f, g and h are still in memory behind them but do not belong to the payload.
    FeedRaw(5083, &comm, sizeof comm, buffer.data(), uint32_t(c.delivered));
    (void)Drain();
    const auto notes = NotesOf(5083);
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_EQ(Keys(notes[0]), (std::vector<std::string>{"TImComm_Api", "FileShare"}));
    EXPECT_EQ(ValueOf<TImComm_Api>(notes[0], "TImComm_Api").qwParam, comm.qwParam);
    const mtc::platform::Box box = BoxOf(notes[0], "FileShare");
    EXPECT_EQ(box.encoding(), "{FileShare=[1025c]}");
    ASSERT_EQ(box.size(), 1025u);
    const char* text = reinterpret_cast<const char*>(box.data());
    // Bounded by the box's size, so a box without a terminator gives a failed comparison and not a
    // read past its end.
    EXPECT_EQ(std::string(text, strnlen(text, 1025)), c.expected);
    // Everything after the path must be zero. For "abcde" byte 5 would hold 'f' if more than the
    // delivered bytes were copied; for the 1024-character path just byte 1024 is left to check.
    for (size_t i = c.expected.size(); i < 1025; ++i) ASSERT_EQ(box.data()[i], 0) << "byte " << i;
  }
  // No path at all: an empty one.
  ClearNotes();
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  // A null second payload of size 0 must still post the FileShare key, with a full box of 1025
  // zeros, so a reader finds the same shape as for a real path.
  FeedRaw(5083, &comm, sizeof comm, nullptr, 0);
  (void)Drain();
  const auto notes = NotesOf(5083);
  ASSERT_EQ(notes.size(), 1u);
  const mtc::platform::Box box = BoxOf(notes[0], "FileShare");
  ASSERT_EQ(box.size(), 1025u);
  for (size_t i = 0; i < 1025; ++i) ASSERT_EQ(box.data()[i], 0) << "byte " << i;
}

// The four silent numbers are taken: no notification, no line. The four the
// adapter does not map reach no adapter: the owner prints them.
TEST_F(ImEventsTest, SilentNumbersPostNothingAndUnmappedOnesArePrintedAsNotProcessed) {
  const uint32_t silent[] = {5098, 5127, 5134, 5158};
  for (uint32_t event : silent) Observe({event});
  for (uint32_t event : kNotRegistered) Observe({event});
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  // A second record is delivered although none of these numbers posts one, so silence is not
  // explained by there being nothing to post.
  const std::vector<uint8_t> second = Pattern(sizeof(TImNO_Api), 1);
  for (uint32_t event : silent) FeedRaw(event, &comm, sizeof comm, second.data(), uint32_t(second.size()));
  for (uint32_t event : kNotRegistered) FeedRaw(event, &comm, sizeof comm, second.data(), uint32_t(second.size()));
  (void)Drain();
  EXPECT_TRUE(Notes().empty());
  for (uint32_t event : silent) EXPECT_EQ(print_.Count(NotProcessed(event)), 0u) << event;
  // One feed gives one line: the message must neither be lost nor repeated. The silent numbers
  // above were fed the same bytes and must give none.
  for (uint32_t event : kNotRegistered) EXPECT_EQ(print_.Count(NotProcessed(event)), 1u) << event;
}

// ---- the queues on the real pool ----------------------------------------------------------

using Recorder = ctrltest::QueueRecorder;

class ImQueuesTest : public ctrltest::PoolQueuesTest {};

// With one serial queue held, every event of that queue waits and every
// other arrives; released, the queue's events arrive in the order they came.
void CheckQueueHolds(Queue heldQueue, uint32_t heldEvent) {
  std::map<uint32_t, Queue> queueOf;
  // Silent events are left out here and in the feeding loop: their observers would never run, and
  // a wait that counted them could not finish.
  for (const Row& row : kRows)
    if (row.head != kSilent) queueOf[row.event] = row.queue;
  Recorder rec(heldEvent);
  // All observers must be in place before the first feed, or an early arrival would be missed and
  // the counts below would come up short.
  for (const auto& [event, q] : queueOf) rec.Observe(event);

  // The first event of the queue holds it.
  const Row* heldRow = nullptr;
  for (const Row& row : kRows)
    if (row.event == heldEvent) heldRow = &row;
  ASSERT_NE(heldRow, nullptr);
  ASSERT_EQ(heldRow->queue, heldQueue);
  FeedPayload(heldEvent, PayloadOf(*heldRow));
  // Nothing else is fed until the observer is known to be blocking the queue; otherwise events of
  // that queue could slip through before the hold.
  ASSERT_TRUE(rec.WaitHeld());
  std::vector<uint32_t> fed;
  for (const Row& row : kRows) {
    if (row.head == kSilent) continue;
    // The whole table goes in, heldEvent a second time too.
    FeedPayload(row.event, PayloadOf(row));
    fed.push_back(row.event);
  }
  const auto held = [&](uint32_t e) { return queueOf.at(e) == heldQueue; };
  const size_t others = Only(fed, [&](uint32_t e) { return !held(e); }).size();
  // Waits for at least this many, so an event that wrongly escaped the held queue cannot make the
  // wait miss its number; the exact count is checked below.
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<uint32_t>& a) { return a.size() >= others; }))
      << rec.Arrived().size() << " of " << others;
  // A snapshot taken while the queue is still held. The blocked heldEvent is not in it, as it is
  // listed only after its release.
  const std::vector<uint32_t> early = rec.Arrived();
  EXPECT_EQ(Only(early, held), std::vector<uint32_t>{}) << "an event of the held queue ran beside it";
  EXPECT_EQ(early.size(), others);
  // The other serial queue kept its order meanwhile.
  const Queue other = heldQueue == kIm ? kChat : kIm;
  const auto onOther = [&](uint32_t e) { return queueOf.at(e) == other; };
  // Order is compared for the serial queue alone; kConc events may overtake one another, so just
  // their number is checked.
  EXPECT_EQ(Only(early, onOther), Only(fed, onOther));

  rec.Release();
  // One more than fed, for the heldEvent sent ahead of the loop.
  ASSERT_TRUE(rec.WaitFor([&](const std::vector<uint32_t>& a) { return a.size() == fed.size() + 1; }));
  // The blocking event comes first, then its queue's events as fed. With 5061 held the list begins
  // 5061, 5060, 5061, 5062.
  std::vector<uint32_t> queueOrder{heldEvent};
  for (uint32_t e : Only(fed, held)) queueOrder.push_back(e);
  EXPECT_EQ(Only(rec.Arrived(), held), queueOrder);
}

TEST_F(ImQueuesTest, ChatEventsWaitForTheChatQueueAndKeepTheirOrder) { CheckQueueHolds(kChat, 5061); }

TEST_F(ImQueuesTest, ContactEventsWaitForTheImQueueAndKeepTheirOrder) { CheckQueueHolds(kIm, 5037); }

// Two messages in a row: the second waits for the first's observer, though
// the pool has a free worker (a concurrent event got through meanwhile).
TEST_F(ImQueuesTest, TwoP2PMessagesInARowAreObservedInOrderNeverAtOnce) {
  Recorder rec(5061);
  rec.Observe(5061);
  rec.Observe(5029);
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  TImP2PChatMessage_Api first, second;
  std::memset(&first, 0, sizeof first);
  std::memset(&second, 0, sizeof second);
  // Marks the two otherwise identical messages, so that the check on Marks below can tell which
  // was observed first.
  first.achDstno[0] = '1';
  second.achDstno[0] = '2';
  (void)CMtEntityCtrl::ApiMsgCallBack(5061, &comm, &first, sizeof comm, sizeof first, 1);
  ASSERT_TRUE(rec.WaitHeld());
  (void)CMtEntityCtrl::ApiMsgCallBack(5061, &comm, &second, sizeof comm, sizeof second, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(5029, &comm, nullptr, sizeof comm, 0, 1);
  // 5029 was sent last and must be the one that arrives: the first message is still blocked and
  // the second waits behind it.
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 1; }));
  EXPECT_EQ(rec.Arrived(), std::vector<uint32_t>{5029});
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 3; }));
  EXPECT_EQ(rec.Arrived(), (std::vector<uint32_t>{5029, 5061, 5061}));
  EXPECT_EQ(rec.Marks(5061), (std::vector<uint8_t>{'1', '2'}));
  // Arrival order alone would not rule out two observers overlapping; this does.
  EXPECT_EQ(rec.MostAtOnce(5061), 1);
}

// One chat-room event observed behind the one before it on the chat-room
// queue, however long the first one's observer takes, while an event of
// another queue (5029) passes both.
struct ChatQueueOrderCase {
  const char* what;
  uint32_t first;
  // When false, the event is sent with a null second payload of size 0.
  bool firstIsBatch;  // the first carries a persistent-room batch
  uint32_t second;
  bool secondIsBatch;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChatQueueOrderCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ChatQueueOrderCase& c, std::ostream* os) { *os << c.what; }

class ImChatQueueOrderTest : public ImQueuesTest, public ::testing::WithParamInterface<ChatQueueOrderCase> {};

TEST_P(ImChatQueueOrderTest, TheSecondWaitsForTheFirst) {
  const ChatQueueOrderCase& c = GetParam();
  Recorder rec(c.first);
  rec.Observe(c.first);
  rec.Observe(c.second);
  rec.Observe(5029);
  TImComm_Api comm;
  std::memset(&comm, 0, sizeof comm);
  TPersistentChatroomList_Api batch;
  std::memset(&batch, 0, sizeof batch);
  // One entry, itself all zero: this test looks at the order of arrival and not at the content.
  batch.dwArrayNum = 1;
  // Pointer and size change together, so a null payload never comes with a nonzero size. The head
  // is a whole zeroed TImComm_Api for each event, including 5129 and 5130, whose table rows use
  // the bare 32-bit value.
  const auto post = [&](uint32_t event, bool withBatch) {
    (void)CMtEntityCtrl::ApiMsgCallBack(event, &comm, withBatch ? &batch : nullptr, sizeof comm,
                                        withBatch ? sizeof batch : 0, 1);
  };
  post(c.first, c.firstIsBatch);
  ASSERT_TRUE(rec.WaitHeld());
  post(c.second, c.secondIsBatch);
  // Sent last as the probe: once it has arrived, the pool has shown a free worker, so the second
  // event is waiting for its queue and not for a thread.
  post(5029, false);
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 1; }));
  EXPECT_EQ(rec.Arrived(), std::vector<uint32_t>{5029});
  rec.Release();
  ASSERT_TRUE(rec.WaitFor([](const std::vector<uint32_t>& a) { return a.size() == 3; }));
  // If either event were moved off the chat-room queue, the second could arrive before the first
  // was released, and this order would no longer hold.
  EXPECT_EQ(rec.Arrived(), (std::vector<uint32_t>{5029, c.first, c.second}));
}

INSTANTIATE_TEST_SUITE_P(
    ChatRooms, ImChatQueueOrderTest,
    ::testing::Values(
        // The end of the persistent-room batches (5130) behind the batch
        // before it (5129): the rooms model enters the saved rooms at the
        // end, with the rooms listed.
        ChatQueueOrderCase{"the batches' end behind the batch", 5129, true, 5130, false},
        // The chat-room service's availability (5122) resets the room list;
        // the batch the new login brings after it (5129) comes behind it, so
        // the reset never wipes the batch.
        ChatQueueOrderCase{"the batch behind the service's availability", 5122, false, 5129, true}));

}  // namespace imevtest
