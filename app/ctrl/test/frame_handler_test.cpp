// The adapter base: its map, the notification form, the key encodings, the
// observer functions and the bounded payload reads.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structagent.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_basefset.h"
#include "mtc/ctrl/mtapimsghandler.h"

namespace {

// A record of 100 bytes.
struct TFrameHundred {
  uint8_t bytes[100];
};

// An adapter of the test: its base's protected helpers opened.
class CFrameTestCtrl : public CMtApiMsgHandler {
 public:
  using CMtApiMsgHandler::AddTableRow;
  using CMtApiMsgHandler::Post;
  using CMtApiMsgHandler::Read;
  using CMtApiMsgHandler::ReadBytes;

  std::shared_ptr<mtc::platform::DispatchQueue> TableSerialQueue(uint8_t index) const override {
    return index == 0 ? m_serialQueue : nullptr;
  }
  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue =
      mtc::platform::DispatchQueue::serial("com.quorvan.mtc.FrameTestSerialQueue");
};

const mtc::ctrl::EventItem kU32Item[] = {{"u32", "I", 4, false, mtc::ctrl::kReadCopy}};

class FrameHandlerTest : public ctrltest::CtrlTest {};

TEST_F(FrameHandlerTest, ASecondAddMsgHandlerReplacesTheFirst) {
  CFrameTestCtrl ctrl;
  int first = 0, second = 0;
  EXPECT_EQ(ctrl.AddMsgHandler(4711, [&](const MtApiEvent&) { return uint32_t(++first); }), 1u);
  EXPECT_EQ(ctrl.AddMsgHandler(4711, [&](const MtApiEvent&) { ++second; return 7u; }), 1u);
  EXPECT_EQ(ctrl.MsgHandlerCount(), 1u);
  MtApiEvent ev;
  ev.dwEventId = 4711;
  EXPECT_EQ(ctrl.HandleMsg(ev), 7u);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(print_.Count("HandleMsg:4711\n"), 1u);
}

TEST_F(FrameHandlerTest, RemoveOfAnUnmappedNumberAnswersOneAndChangesNothing) {
  CFrameTestCtrl ctrl;
  ctrl.AddMsgHandler(1, [](const MtApiEvent&) { return 1u; });
  EXPECT_EQ(ctrl.RemoveMsgHandler(2), 1u);
  EXPECT_TRUE(ctrl.HasMsgHandler(1));
  EXPECT_EQ(ctrl.MsgHandlerCount(), 1u);
  EXPECT_EQ(ctrl.RemoveMsgHandler(1), 1u);
  EXPECT_FALSE(ctrl.HasMsgHandler(1));
  ctrl.AddMsgHandler(3, [](const MtApiEvent&) { return 1u; });
  ctrl.ClearMsgHandlers();
  EXPECT_EQ(ctrl.MsgHandlerCount(), 0u);
}

TEST_F(FrameHandlerTest, HandleMsgOfAnUnmappedNumberAnswersZero) {
  CFrameTestCtrl ctrl;
  MtApiEvent ev;
  ev.dwEventId = 99;
  EXPECT_EQ(ctrl.HandleMsg(ev), 0u);
  EXPECT_EQ(ctrl.DefaultHandleMsg(ev), 1u);
}

// The keys of the notifications and their encodings, as the models read
// them; the sizes are those of the API's structs.
TEST_F(FrameHandlerTest, KeysHaveTheirEncodingsAndSizes) {
  struct Row {
    const char* key;
    const char* encoding;
    uint32_t size;
  };
  const Row rows[] = {
      {"BOOL32", "i", 4},
      {"int", "i", 4},
      {"u32", "I", 4},
      {"uint32_t", "I", 4},
      {"uint64_t", "Q", 8},
      {"u64", "Q", 8},
      {"u16", "S", 2},
      {"s8", "c", 1},
      {"TMtApsLoginErrcode_Api", "{tagTMtApsLoginErrcode_Api=iII}", sizeof(TMtApsLoginErrcode_Api)},
      {"TPlatformInfo_Api", "{tagTPlatformInfo_Api=[33c]Iii}", sizeof(TPlatformInfo_Api)},
      {"TSrvKeepLiveInfo_Api", "{tagTSrvKeepLiveInfo_Api=[65c]II}", sizeof(TSrvKeepLiveInfo_Api)},
      {"TNMSLogInResult_Api", "{tagTNMSLogInResult_Api=iI}", sizeof(TNMSLogInResult_Api)},
      {"TRestErrorInfo_Api", "{tagTRestErrorInfo_Api=[257c]iIII[4I]}", sizeof(TRestErrorInfo_Api)},
      {"TMTPushSrvResult_Api", "{tagTMTPushSrvResult_Api=iI}", sizeof(TMTPushSrvResult_Api)},
      {"TServerAddrs_Api", "{tagTServerAddrs_Api=I[32{tagTServerAddr_Api=i[129c]II[65c]}]}",
       sizeof(TServerAddrs_Api)},
      {"TMutiTServiceDefInfo_Api",
       "{tagTMutiTServiceDefInfo_Api=[64{tagTServiceDefInfo_Api=I[257c][65c]i[65c][65c]}]S}",
       sizeof(TMutiTServiceDefInfo_Api)},
      {"TMTTotalUsedPort_Api", "{tagTMTTotalUsedPort_Api=[13{tagTMTUsedPortList_Api=i[30{tagTMTUsedPort_Api=I[65c]}]C}]C}",
       sizeof(TMTTotalUsedPort_Api)},
      {"TMtH323PxyCfg_Api", "{tagTMtH323PxyCfg=iII[129c][65c]}", sizeof(TMtH323PxyCfg_Api)},
      {"TMtcLoginRet_Api", "{TMtcLoginRet_Api=I{tagMtcBaseInfo_Api=[33c]ii[33c]}I{tagMtcBaseInfo_Api=[33c]ii[33c]}IIIIII}",
       sizeof(TMtcLoginRet_Api)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    ASSERT_NE(mtc::ctrl::TypeEncoding(r.key), nullptr);
    EXPECT_STREQ(mtc::ctrl::TypeEncoding(r.key), r.encoding);
    EXPECT_EQ(mtc::ctrl::TypeSize(r.key), r.size);
  }
  EXPECT_EQ(mtc::ctrl::TypeEncoding("TNoSuchStruct_Api"), nullptr);
  EXPECT_EQ(mtc::ctrl::TypeEncoding(""), nullptr);
  EXPECT_EQ(mtc::ctrl::TypeEncoding(nullptr), nullptr);
  EXPECT_EQ(mtc::ctrl::TypeSize("TNoSuchStruct_Api"), 0u);
}

// The mend of the over-read: a handler copies at most the delivered length,
// the rest reads as zero, and a short payload is logged once per event.
TEST_F(FrameHandlerTest, AShortPayloadReadsWhatWasDeliveredAndZerosOnceLogged) {
  CFrameTestCtrl ctrl;
  // The delivered bytes lie at the end of a larger buffer: a read past the
  // ten delivered bytes would take the 0xEE that follow.
  std::vector<uint8_t> api(200, 0xEE);
  for (int i = 0; i < 10; ++i) api[i] = static_cast<uint8_t>(i + 1);
  MtApiEvent ev;
  ev.dwEventId = 3001;
  ev.pData1 = api.data();
  ev.dwLen1 = 10;
  const TFrameHundred rec = ctrl.Read<TFrameHundred>(ev, false);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rec.bytes[i], i + 1) << i;
  for (int i = 10; i < 100; ++i) EXPECT_EQ(rec.bytes[i], 0) << i;
  EXPECT_EQ(print_.CountContaining("event 3001: payload 1 has 10 bytes, 100 are read"), 1u);
  // Once per event number.
  (void)ctrl.Read<TFrameHundred>(ev, false);
  EXPECT_EQ(print_.CountContaining("event 3001"), 1u);
  // The second payload, absent: all zero, logged for its own event number.
  ev.dwEventId = 3002;
  const TFrameHundred none = ctrl.Read<TFrameHundred>(ev, true);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(none.bytes[i], 0) << i;
  EXPECT_EQ(print_.CountContaining("event 3002: payload 2 has 0 bytes"), 1u);
  // A whole payload is read whole and logs nothing.
  ev.dwEventId = 3003;
  ev.dwLen1 = 100;
  const TFrameHundred whole = ctrl.Read<TFrameHundred>(ev, false);
  EXPECT_EQ(std::memcmp(whole.bytes, api.data(), 100), 0);
  EXPECT_EQ(print_.CountContaining("event 3003"), 0u);
}

TEST_F(FrameHandlerTest, PostNamesTheNotificationByTheEventNumber) {
  CFrameTestCtrl ctrl;
  Observe({4321});
  auto info = std::make_shared<mtc::platform::UserInfo>();
  const uint32_t v = 300;
  info->set("u32", mtc::platform::Box::copy(&v, sizeof v, "I"));
  ctrl.Post(4321, info, CMtApiMsgHandler::NewConcurrentQueue());
  EXPECT_TRUE(NotesOf(4321).empty()) << "posted from its queue, not on the spot";
  EXPECT_EQ(Drain(), 1u);
  ASSERT_EQ(NotesOf(4321).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(4321)[0], "u32"), 300u);
  // Without a queue: on this thread at once.
  ctrl.Post(4321, nullptr, nullptr);
  ASSERT_EQ(NotesOf(4321).size(), 2u);
  EXPECT_EQ(NotesOf(4321)[1].info, nullptr);
}

TEST_F(FrameHandlerTest, RegisteringAnObserverTwiceDeliversOnce) {
  CFrameTestCtrl ctrl;
  int calls = 0;
  const int observer = 0;
  RegisterEventObserver(5555, &observer, [&](const mtc::platform::Notification&) { ++calls; });
  RegisterEventObserver(5555, &observer, [&](const mtc::platform::Notification&) { calls += 10; });
  ctrl.Post(5555, nullptr, nullptr);
  EXPECT_EQ(calls, 10) << "one registration, the last function";
  UnregisterEventObserver(5555, &observer);
  ctrl.Post(5555, nullptr, nullptr);
  EXPECT_EQ(calls, 10);
}

// Rows on the adapter's serial queue reach the observer one at a time in
// event order, on the real pool.
TEST_F(FrameHandlerTest, RowsOnTheSerialQueueArriveInEventOrder) {
  Drain();
  mtc::platform::DispatchQueue::setManual(false);
  CFrameTestCtrl ctrl;
  const mtc::ctrl::EventRow row = {4400, mtc::ctrl::EventVariant::kPost, mtc::ctrl::QueueKind::kSerial, 0, kU32Item, 1};
  ctrl.AddTableRow(row);
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<uint32_t> seen;
  int running = 0, overlapped = 0;
  const int observer = 0;
  RegisterEventObserver(4400, &observer, [&](const mtc::platform::Notification& n) {
    uint32_t v = 0;
    n.userInfo->find("u32")->get(&v);
    std::lock_guard<std::mutex> g(lock);
    if (++running > 1) ++overlapped;
    seen.push_back(v);
    --running;
    arrived.notify_all();
  });
  constexpr uint32_t kEvents = 500;
  for (uint32_t i = 0; i < kEvents; ++i) {
    MtApiEvent ev;
    ev.dwEventId = 4400;
    ev.pData1 = &i;
    ev.dwLen1 = sizeof i;
    ctrl.HandleMsg(ev);
  }
  {
    std::unique_lock<std::mutex> g(lock);
    EXPECT_TRUE(arrived.wait_for(g, std::chrono::seconds(20), [&] { return seen.size() == kEvents; }));
  }
  UnregisterEventObserver(4400, &observer);
  std::vector<uint32_t> expected(kEvents);
  for (uint32_t i = 0; i < kEvents; ++i) expected[i] = i;
  std::lock_guard<std::mutex> g(lock);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(overlapped, 0);
  mtc::platform::DispatchQueue::setManual(true);
}

// A sync row is posted on the delivering thread before its handler returns.
TEST_F(FrameHandlerTest, ASyncRowPostsBeforeItsHandlerReturns) {
  CFrameTestCtrl ctrl;
  const mtc::ctrl::EventRow row = {4401, mtc::ctrl::EventVariant::kPost, mtc::ctrl::QueueKind::kSync, 0, kU32Item, 1};
  ctrl.AddTableRow(row);
  Observe({4401});
  const uint32_t v = 9;
  MtApiEvent ev;
  ev.dwEventId = 4401;
  ev.pData1 = &v;
  ev.dwLen1 = sizeof v;
  EXPECT_EQ(ctrl.HandleMsg(ev), 1u);
  ASSERT_EQ(NotesOf(4401).size(), 1u);
  EXPECT_EQ(ValueOf<uint32_t>(NotesOf(4401)[0], "u32"), 9u);
}

}  // namespace
