// The monitor object's message map through the session's bus messages:
// what each answer and notification raises, the three kept caches (stream
// parameters, packet loss, capture devices) and their readers, the clipped
// lists and texts, and a row per handler for a missing or mistyped body (no
// event, the caches as they were). No component of this system sends these
// names: the tables are their only peers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structmp.h"
#include "mtapi/mtapi_vc.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmonitor.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_objref.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"
#include "vc_fixture.h"

namespace vc_monitor_ntf_test {

using mtbustest::Body;
using objtest::ObjEvent;

class VcMonitorNtfTest : public vctest::VcApiTest {
 protected:
  // Session 1's stream-parameter list (not an entry function: a container).
  static std::vector<TMTStreamParam_Api> StreamParams() {
    MtVcObjRef<IMtMonitor> monitor(1, IID_IMtMonitor);
    EXPECT_TRUE(monitor);
    return monitor ? monitor->GetStreamParamList() : std::vector<TMTStreamParam_Api>{};
  }
};

// ---- stream parameters --------------------------------------------------------------

struct StreamSpec {
  int32_t type = 1;
  int32_t index = 0;
  int payloads = 2;
  size_t keyLen = 16;
  bool srtp = true;
  int wrongBody = -1;  // a body of another type at this place
  int bodies = 11;     // the first this many bodies
};

CMtMsg StreamMsg(const StreamSpec& s) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CodecMonitorParam_Ntf);
  std::vector<std::unique_ptr<google::protobuf::Message>> b;
  auto s32 = [](int32_t v) {
    auto r = std::make_unique<mt::TS32>();
    r->set_value(v);
    return r;
  };
  auto u8 = [](uint32_t v) {
    auto r = std::make_unique<mt::TU8>();
    r->set_value(v);
    return r;
  };
  auto u32 = [](uint32_t v) {
    auto r = std::make_unique<mt::TU32>();
    r->set_value(v);
    return r;
  };
  b.push_back(s32(s.type));
  b.push_back(s32(s.index));
  b.push_back(u8(0x1A5));  // 8 bits kept: 0xA5
  auto pl = std::make_unique<mt::TRpDynamicPayload>();
  for (int i = 0; i < s.payloads; ++i) {
    auto* p = pl->add_payload_list();
    p->set_mtkeyrmtactivept(96 + i);
    p->set_mtkeyrealpt(100 + i);
  }
  b.push_back(std::move(pl));
  auto key = std::make_unique<mt::TEncryptKey>();
  key->set_key(std::string(s.keyLen, 'K'));
  b.push_back(std::move(key));
  auto flag = std::make_unique<mt::TBOOL32>();
  flag->set_value(true);
  b.push_back(std::move(flag));
  b.push_back(u8(7));
  b.push_back(u8(8));
  b.push_back(u32(0xE0E0E0E0));
  b.push_back(u32(0xF0F0F0F0));
  if (s.srtp) {
    auto c = std::make_unique<mt::TSrtpCrypto>();
    c->set_srtp_crypto_type(mt::emSrtpCryptoAES_CM_128);
    c->set_srtp_tag(9);
    c->set_crypto_key("srtpkey");
    b.push_back(std::move(c));
  }
  for (int i = 0; i < int(b.size()) && i < s.bodies; ++i) {
    if (i == s.wrongBody) {
      mt::TString other;
      other.set_value("x");
      msg.AddBody(other);
    } else {
      msg.AddBody(*b[size_t(i)]);
    }
  }
  return msg;
}

TEST_F(VcMonitorNtfTest, AStreamParameterNotificationRaises2156FromItsElevenBodies) {
  DeliverMsg(StreamMsg({.type = 3, .index = 1, .payloads = 12, .keyLen = 70}));
  const auto events = EventsOf(2156);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].len1, 380u);
  EXPECT_FALSE(events[0].has2);
  const auto p = objtest::As<TMTStreamParam_Api>(events[0].data1);
  EXPECT_EQ(p->emCodecType, 3);
  EXPECT_EQ(p->dwCodecIdx, 1);
  EXPECT_EQ(p->byValueA, 0xA5);
  EXPECT_EQ(p->byReserved, 0);
  EXPECT_EQ(p->tEncryptKey.byKeyLen, 64);  // 70 key bytes give 64
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p->tEncryptKey.Key), 64), std::string(64, 'K'));
  EXPECT_EQ(p->tEncryptKey.Key[64], 0);
  EXPECT_EQ(p->bFlagB, 1);
  EXPECT_EQ(p->nValueC, 7);
  EXPECT_EQ(p->nValueD, 8);
  EXPECT_EQ(p->byPayloadNum, 8);  // 12 payloads give 8
  EXPECT_EQ(p->atPayload[0].dwMtKeyRmtActivePT, 96u);
  EXPECT_EQ(p->atPayload[7].dwMtKeyRealPT, 107u);
  EXPECT_EQ(p->dwValueE, 0xE0E0E0E0u);
  EXPECT_EQ(p->dwValueF, 0xF0F0F0F0u);
  EXPECT_EQ(p->tSrtpCrypto.emSrtpCryptoType, 1);
  EXPECT_EQ(p->tSrtpCrypto.dwSrtpTag, 9u);
  EXPECT_STREQ(p->tSrtpCrypto.achCryptoKey, "srtpkey");

  // Without the SRTP body: the SRTP part all zero.
  ClearEvents();
  DeliverMsg(StreamMsg({.index = 2, .srtp = false}));
  const auto plain = EventsOf(2156);
  ASSERT_EQ(plain.size(), 1u);
  const auto q = objtest::As<TMTStreamParam_Api>(plain[0].data1);
  EXPECT_TRUE(objtest::AllZero(q->tSrtpCrypto));
  EXPECT_EQ(q->byPayloadNum, 2);
}

TEST_F(VcMonitorNtfTest, TheStreamParameterListKeepsOneEntryPerCodecIndex) {
  EXPECT_TRUE(StreamParams().empty());
  DeliverMsg(StreamMsg({.type = 1, .index = 4}));
  DeliverMsg(StreamMsg({.type = 2, .index = 5}));
  DeliverMsg(StreamMsg({.type = 9, .index = 4, .payloads = 1}));  // same index, another type
  EXPECT_EQ(EventsOf(2156).size(), 3u);
  const std::vector<TMTStreamParam_Api> list = StreamParams();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].dwCodecIdx, 4);
  EXPECT_EQ(list[0].emCodecType, 9);  // the second one, in the first one's place
  EXPECT_EQ(list[0].byPayloadNum, 1);
  EXPECT_EQ(list[1].dwCodecIdx, 5);
}

// The list grew by one entry per new index from the bus, without bound:
// it holds 32 indexes, a further one is logged and left out (its event
// still goes), a known one is still overwritten.
TEST_F(VcMonitorNtfTest, TheStreamParameterListHoldsAtMost32Indexes) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_monitor_cap.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  for (int i = 0; i < 40; ++i) DeliverMsg(StreamMsg({.type = 1, .index = 100 + i}));
  DeliverMsg(StreamMsg({.type = 6, .index = 131}));
  log.Stop();
  EXPECT_EQ(EventsOf(2156).size(), 41u);
  const std::vector<TMTStreamParam_Api> list = StreamParams();
  ASSERT_EQ(list.size(), IMtMonitor::kStreamParamCap);
  EXPECT_EQ(list.front().dwCodecIdx, 100);
  EXPECT_EQ(list.back().dwCodecIdx, 131);
  EXPECT_EQ(list.back().emCodecType, 6);
  EXPECT_NE(log.Text().find("[CMtMonitor::OnStreamParam_Ntf] 32 codec indexes kept already, index 132 not kept"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

// The media keys reach the observer only.
TEST_F(VcMonitorNtfTest, NoLogLineCarriesTheStreamsKeys) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_monitor_key.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  DeliverMsg(StreamMsg({.keyLen = 20}));
  log.Stop();
  ASSERT_EQ(EventsOf(2156).size(), 1u);
  EXPECT_NE(log.Text().find("[CMtMonitor::OnStreamParam_Ntf] ..."), std::string::npos);
  EXPECT_EQ(log.Text().find("KKKK"), std::string::npos);
  EXPECT_EQ(log.Text().find("srtpkey"), std::string::npos);
}

TEST_F(VcMonitorNtfTest, AStreamParameterNotificationWithoutANeededBodyRaisesNothing) {
  DeliverMsg(StreamMsg({.index = 1}));
  ASSERT_EQ(EventsOf(2156).size(), 1u);
  ClearEvents();
  for (int wrong = 0; wrong < 10; ++wrong) {
    SCOPED_TRACE(wrong);
    DeliverMsg(StreamMsg({.type = 7, .index = 1, .wrongBody = wrong}));
    DeliverMsg(StreamMsg({.type = 7, .index = 1, .bodies = wrong}));
  }
  // a mistyped optional SRTP body counts as none
  DeliverMsg(StreamMsg({.type = 8, .index = 3, .wrongBody = 10}));
  const auto events = EventsOf(2156);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(objtest::AllZero(objtest::As<TMTStreamParam_Api>(events[0].data1)->tSrtpCrypto));
  const std::vector<TMTStreamParam_Api> list = StreamParams();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].emCodecType, 1);  // as it was
}

// ---- packet loss and capture devices ---------------------------------------------------

CMtMsg DevList(const char* name, int n, int m = -1) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (int count : {n, m}) {
    if (count < 0) continue;
    mt::TDevInfoList list;
    for (int i = 0; i < count; ++i) {
      auto* d = list.add_dev_list();
      d->set_dev_name("cam" + std::to_string(i));
      d->set_dev_guid("guid" + std::to_string(i));
    }
    msg.AddBody(list);
  }
  return msg;
}

TEST_F(VcMonitorNtfTest, ThePacketLossFlagFollowsItsNotification) {
  uint32_t lost = 9;
  ASSERT_EQ(ZrtMt_GetStreamLostPack(&lost, 1), 0u);
  EXPECT_EQ(lost, 0u);
  struct Step {
    std::vector<Body> bodies;
    size_t events;
    uint32_t kept;
  };
  const Step steps[] = {
      {{{"mt.TBOOL32", "value: true"}}, 1, 1},
      {{}, 0, 1},                          // missing: kept as it was
      {{{"mt.TU32", "value: 0"}}, 0, 1},  // other type: kept as it was
      {{{"mt.TBOOL32", "value: false"}}, 1, 0},
  };
  for (const Step& s : steps) {
    ClearEvents();
    Deliver(ev::Ev_MT_BLL_CodecLostPack_Ntf, s.bodies);
    const auto events = EventsOf(2157);
    ASSERT_EQ(events.size(), s.events);
    if (s.events) {
      EXPECT_EQ(objtest::U32Of(events[0].data1), s.kept);
    }
    ASSERT_EQ(ZrtMt_GetStreamLostPack(&lost, 1), 0u);
    EXPECT_EQ(lost, s.kept);
  }
}

TEST_F(VcMonitorNtfTest, TheCaptureDeviceListKeepsAtMost64DevicesAndTheChangeLeavesItAlone) {
  ExpectNoDevicesYet(&ZrtMt_GetVidCapDevList);

  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecVidCapDevList_Ntf, 70));
  const auto posted = CappedDevListPostedAndKept(2158, &ZrtMt_GetVidCapDevList);
  ASSERT_NE(posted, nullptr);
  EXPECT_STREQ(posted->atDevList[63].achDevName, "cam63");

  // The change carries both lists and leaves the cache as it was.
  auto got = std::make_unique<TDevInfoList_Api>();
  ClearEvents();
  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecVidCapDevChange_Ntf, 1, 3));
  auto events = EventsOf(2184);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].len1, 24705u);
  ASSERT_EQ(events[0].len2, 24705u);
  EXPECT_EQ(objtest::As<TDevInfoList_Api>(events[0].data1)->byDevListCount, 1);
  EXPECT_EQ(objtest::As<TDevInfoList_Api>(events[0].data2)->byDevListCount, 3);
  ASSERT_EQ(ZrtMt_GetVidCapDevList(got.get(), 1), 0u);
  EXPECT_EQ(got->byDevListCount, 64);

  // A missing or other body: nothing, the cache as it was.
  ClearEvents();
  Deliver(ev::Ev_MT_BLL_CodecVidCapDevList_Ntf, {{"mt.TDevInfo", "dev_name: \"x\""}});
  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecVidCapDevChange_Ntf, 2));
  EXPECT_TRUE(Events().empty());
  ASSERT_EQ(ZrtMt_GetVidCapDevList(got.get(), 1), 0u);
  EXPECT_EQ(got->byDevListCount, 64);

  // Replaced whole: an empty list posts 24,705 zero bytes.
  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecVidCapDevList_Ntf, 0));
  events = EventsOf(2158);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(objtest::AllZero(events[0].data1));
}

// An observer reading the caches while their events are posted: the
// handlers gave the lock back and the readers answer the new values.
struct ObserverRead {
  uint32_t lost = 99;
  uint8_t devices = 99;
  size_t streams = 99;
};
ObserverRead g_read;

uint32_t ReadingObserver(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2,
                         uint16_t sessionId) {
  if (eventId == 2157) (void)ZrtMt_GetStreamLostPack(&g_read.lost, sessionId);
  if (eventId == 2158) {
    auto list = std::make_unique<TDevInfoList_Api>();
    if (ZrtMt_GetVidCapDevList(list.get(), sessionId) == 0) g_read.devices = list->byDevListCount;
  }
  if (eventId == 2156) {
    MtVcObjRef<IMtMonitor> m(sessionId, IID_IMtMonitor);
    if (m) g_read.streams = m->GetStreamParamList().size();
  }
  return mtapitesting::RecordApiEvent(eventId, p1, p2, len1, len2, sessionId);
}

TEST_F(VcMonitorNtfTest, AnObserverReadsTheNewValuesWhileTheEventsArePosted) {
  g_read = {};
  ASSERT_EQ(ZrtMt_VCSetNotifyCallback(&ReadingObserver), 0u);
  Deliver(ev::Ev_MT_BLL_CodecLostPack_Ntf, {{"mt.TBOOL32", "value: true"}});
  DeliverMsg(DevList(ev::Ev_MT_BLL_CodecVidCapDevList_Ntf, 3));
  DeliverMsg(StreamMsg({}));
  ASSERT_EQ(ZrtMt_VCSetNotifyCallback(&mtapitesting::RecordApiEvent), 0u);
  EXPECT_EQ(g_read.lost, 1u);
  EXPECT_EQ(g_read.devices, 3);
  EXPECT_EQ(g_read.streams, 1u);
}

// ---- the other events -----------------------------------------------------------------

std::function<void(const ObjEvent&)> Value(uint32_t want) {
  return [want](const ObjEvent& e) {
    EXPECT_EQ(e.len1, 4u);
    EXPECT_EQ(objtest::U32Of(e.data1), want);
    EXPECT_FALSE(e.has2);
  };
}

std::function<void(const ObjEvent&)> Values(std::vector<uint32_t> want) {
  return [want](const ObjEvent& e) {
    ASSERT_EQ(e.len1, 4u * want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(objtest::U32At(e.data1, 4 * i), want[i]) << i;
    EXPECT_FALSE(e.has2);
  };
}

std::function<void(const ObjEvent&)> Nothing() {
  return [](const ObjEvent& e) {
    EXPECT_EQ(e.len1, 0u);
    EXPECT_FALSE(e.has2);
  };
}

TEST_F(VcMonitorNtfTest, EachAnswerRaisesItsEvent) {
  const Body yes{"mt.TBOOL32", "value: true"};
  const Body no{"mt.TBOOL32", "value: false"};
  const std::vector<Body> shot = {{"mt.TS32", "value: -4"}, {"mt.TS32", "value: 5"}, yes};
  const std::string longText(24565, 't');
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RecvRemoteStream_Ntf, {{"mt.TU64", "value: 1099511627781"}}, 2304,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 8u);
         uint64_t v = 0;
         std::memcpy(&v, e.data1.data(), 8);
         EXPECT_EQ(v, 1099511627781ull);
       }},
      {ev::Ev_MT_BLL_CodecCurVidCapDev_Ntf, {{"mt.TDevInfo", R"(dev_name: "Cam" dev_guid: "{c}")"}}, 2159,
       [](const ObjEvent& e) {
         const auto d = objtest::As<TDevInfo_Api>(e.data1);
         EXPECT_STREQ(d->achDevName, "Cam");
         EXPECT_STREQ(d->achDevGuid, "{c}");
       }},
      {ev::Ev_MT_BLL_CodecEvent_Ntf, {{"mt.TU32", "value: 12"}}, 2182, Value(12)},
      {ev::Ev_MT_BLL_CodecSetVidCapDev_Ntf, {no}, 2303, Value(0)},
      {ev::Ev_MT_BLL_CodecSavePic_Ntf,
       {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}, {"mt.TU32", "value: 3"}, {"mt.TString", R"(value: "/p.jpg")"}},
       2188,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len1, 18u);
         EXPECT_EQ(objtest::U32At(e.data1, 8), 3u);
         EXPECT_EQ(std::string(e.data1.begin() + 12, e.data1.end()), "/p.jpg");
       }},
      // an empty text, and one longer than the buffer: the three values alone
      {ev::Ev_MT_BLL_CodecSavePic_Ntf,
       {{"mt.TS32", "value: 1"}, {"mt.TS32", "value: 2"}, {"mt.TU32", "value: 3"}, {"mt.TString", ""}}, 2188,
       Values({1, 2, 3})},
      {ev::Ev_MT_BLL_CodecSavePic_Ntf,
       {{"mt.TS32", "value: 1"},
        {"mt.TS32", "value: 2"},
        {"mt.TU32", "value: 3"},
        {"mt.TString", "value: \"" + longText + "\""}},
       2188, Values({1, 2, 3})},
      {ev::Ev_MT_BLL_CodecRecDiskAlarm_Ntf, {{"mt.TU32", "value: 80"}}, 2193, Value(80)},
      {ev::Ev_MT_BLL_CodecStartVidCapFailed_Ntf, {}, 2196, Nothing()},
      {ev::Ev_MT_BLL_CodecSelectLocalVideoView_Ntf, {{"mt.TS32", "value: 2"}}, 2194, Value(2)},
      {ev::Ev_MT_BLL_CodecGetLocalVideoView_Rsp, {{"mt.TS32", "value: 3"}}, 2195, Value(3)},
      {ev::Ev_MT_BLL_CodecSetPIP_Rsp, {{"mt.TU32", "value: 4"}}, 2185, Value(4)},
      {ev::Ev_MT_BLL_CodecQueryPIP_Rsp, {{"mt.TU32", "value: 5"}}, 2186, Value(5)},
      {ev::Ev_MT_BLL_CodecPIPState_Ntf, {{"mt.TU32", "value: 6"}}, 2187, Value(6)},
      // 2220 and 2221 by name, the same 12 bytes
      {ev::Ev_MT_BLL_CodecMonitorPic_Ntf, shot, 2220, Values({uint32_t(-4), 5, 1})},
      {ev::Ev_MT_BLL_CodecMonitorPicStatus_Rsp, shot, 2221, Values({uint32_t(-4), 5, 1})},
      {ev::Ev_MT_BLL_CodecIsShowOsd_Ntf, {yes}, 2233, Value(1)},
      {ev::Ev_MT_BLL_CodecStartRec_Ntf,
       {{"mt.TRecordParam", R"(file_path: "/r" is_local: true file_name: "f")"}, {"mt.TU32", "value: 17"}}, 2287,
       [](const ObjEvent& e) {
         const auto r = objtest::As<TRecordParam_Api>(e.data1);
         EXPECT_STREQ(r->achFilePath, "/r");
         EXPECT_EQ(r->bIsLocal, 1);
         EXPECT_STREQ(r->achFileName, "f");
         ASSERT_EQ(e.len2, 4u);
         EXPECT_EQ(objtest::U32Of(e.data2), 17u);
       }},
      {ev::Ev_MT_BLL_CodecAudHowl_Ntf, {yes}, 2288, Value(1)},
      {ev::EV_MT_BLL_Record_Start_Ntf, {yes}, 2243, Value(1)},
      {ev::EV_MT_BLL_Record_Stop_Ntf, {no}, 2244, Value(0)},
      {ev::EV_MT_BLL_Record_Pause_Ntf, {yes}, 2245, Value(1)},
      {ev::EV_MT_BLL_Record_Continue_Ntf, {yes}, 2246, Value(1)},
      {ev::EV_MT_BLL_Record_RemainTime_Ntf, {{"mt.TU32", "value: 3600"}}, 2247, Value(3600)},
      {ev::EV_MT_BLL_Record_Status_Ntf, {{"mt.TU32", "value: 2"}, {"mt.TU32", "value: 9"}}, 2248, Values({2, 9})},
      {ev::EV_MT_BLL_Record_Status_Rsp, {{"mt.TU32", "value: 1"}}, 2249, Value(1)},
      // with one body: the time and a second datum of 0
      {ev::EV_MT_BLL_Record_Start_time_Ntf, {{"mt.TMTTime", "year: 2026 month: 12 day: 30 hour: 22 second: 5"}}, 2250,
       [](const ObjEvent& e) {
         const auto t = objtest::As<TMTTime_Api>(e.data1);
         EXPECT_EQ(t->wYear, 2026);
         EXPECT_EQ(t->byHour, 22);
         EXPECT_EQ(t->bySecond, 5);
         ASSERT_EQ(e.len2, 4u);
         EXPECT_EQ(objtest::U32Of(e.data2), 0u);
       }},
      {ev::EV_MT_BLL_Record_Start_time_Ntf, {{"mt.TMTTime", "year: 2026"}, {"mt.TU32", "value: 42"}}, 2250,
       [](const ObjEvent& e) {
         ASSERT_EQ(e.len2, 4u);
         EXPECT_EQ(objtest::U32Of(e.data2), 42u);
       }},
      {ev::Ev_MT_BLL_CodecPicGet_Rsp, {yes}, 2251, Value(1)},
      {ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf, {no}, 2266, Value(0)},
  };
  RunNtfRows(rows);
}

// A row per handler: a missing body, or a body of another type, raises
// nothing (the three cached ones have their own tests above).
TEST_F(VcMonitorNtfTest, AMissingOrMistypedBodyRaisesNothing) {
  const Body str{"mt.TString", R"(value: "x")"};
  const Body s32{"mt.TS32", "value: 1"};
  const Body u32{"mt.TU32", "value: 1"};
  const Body b32{"mt.TBOOL32", "value: true"};
  const Body rec{"mt.TRecordParam", R"(file_path: "/r")"};
  const objtest::NtfRow rows[] = {
      {ev::Ev_MT_BLL_RecvRemoteStream_Ntf, {}, 0},
      {ev::Ev_MT_BLL_RecvRemoteStream_Ntf, {u32}, 0},
      {ev::Ev_MT_BLL_CodecCurVidCapDev_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecCurVidCapDev_Ntf, {str}, 0},
      {ev::Ev_MT_BLL_CodecEvent_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecEvent_Ntf, {str}, 0},
      {ev::Ev_MT_BLL_CodecSetVidCapDev_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecSetVidCapDev_Ntf, {u32}, 0},
      {ev::Ev_MT_BLL_CodecSavePic_Ntf, {s32, s32, u32}, 0},
      {ev::Ev_MT_BLL_CodecSavePic_Ntf, {s32, s32, s32, str}, 0},
      {ev::Ev_MT_BLL_CodecRecDiskAlarm_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecRecDiskAlarm_Ntf, {s32}, 0},
      {ev::Ev_MT_BLL_CodecSelectLocalVideoView_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecGetLocalVideoView_Rsp, {u32}, 0},
      {ev::Ev_MT_BLL_CodecSetPIP_Rsp, {}, 0},
      {ev::Ev_MT_BLL_CodecQueryPIP_Rsp, {s32}, 0},
      {ev::Ev_MT_BLL_CodecPIPState_Ntf, {b32}, 0},
      {ev::Ev_MT_BLL_CodecMonitorPic_Ntf, {s32, s32}, 0},
      {ev::Ev_MT_BLL_CodecMonitorPic_Ntf, {s32, s32, u32}, 0},
      {ev::Ev_MT_BLL_CodecMonitorPicStatus_Rsp, {u32, s32, b32}, 0},
      {ev::Ev_MT_BLL_CodecIsShowOsd_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecIsShowOsd_Ntf, {u32}, 0},
      {ev::Ev_MT_BLL_CodecStartRec_Ntf, {rec}, 0},
      {ev::Ev_MT_BLL_CodecStartRec_Ntf, {rec, s32}, 0},
      {ev::Ev_MT_BLL_CodecStartRec_Ntf, {str, u32}, 0},
      {ev::Ev_MT_BLL_CodecAudHowl_Ntf, {}, 0},
      {ev::Ev_MT_BLL_CodecAudHowl_Ntf, {u32}, 0},
      {ev::EV_MT_BLL_Record_Start_Ntf, {}, 0},
      {ev::EV_MT_BLL_Record_Stop_Ntf, {u32}, 0},
      {ev::EV_MT_BLL_Record_Pause_Ntf, {s32}, 0},
      {ev::EV_MT_BLL_Record_Continue_Ntf, {str}, 0},
      {ev::EV_MT_BLL_Record_RemainTime_Ntf, {}, 0},
      {ev::EV_MT_BLL_Record_RemainTime_Ntf, {b32}, 0},
      {ev::EV_MT_BLL_Record_Status_Ntf, {u32}, 0},
      {ev::EV_MT_BLL_Record_Status_Ntf, {u32, s32}, 0},
      {ev::EV_MT_BLL_Record_Status_Rsp, {}, 0},
      {ev::EV_MT_BLL_Record_Status_Rsp, {s32}, 0},
      {ev::EV_MT_BLL_Record_Start_time_Ntf, {}, 0},
      {ev::EV_MT_BLL_Record_Start_time_Ntf, {u32}, 0},
      {ev::EV_MT_BLL_Record_Start_time_Ntf, {{"mt.TMTTime", "year: 1"}, str}, 0},
      {ev::Ev_MT_BLL_CodecPicGet_Rsp, {}, 0},
      {ev::Ev_MT_BLL_CodecPicGet_Rsp, {u32}, 0},
      {ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf, {}, 0},
      {ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf, {s32}, 0},
  };
  RunNtfRows(rows);
}

TEST_F(VcMonitorNtfTest, HandlersWriteTheirLines) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vc_monitor_ntf_log.txt", {{"MDL_MTAPI_VC", "mtapi_vc"}},
                                 [this] { bus_.RunUntilIdle(); });
  const Body yes{"mt.TBOOL32", "value: true"};
  Deliver(ev::Ev_MT_BLL_CodecSetVidCapDev_Ntf, {yes});
  Deliver(ev::Ev_MT_BLL_CodecIsShowOsd_Ntf, {yes});
  Deliver(ev::Ev_MT_BLL_CodecAudHowl_Ntf, {{"mt.TBOOL32", "value: false"}});
  Deliver(ev::Ev_MT_BLL_CodecPicGet_Rsp, {yes});
  Deliver(ev::Ev_MT_BLL_OsdCtrlPcAssStream_Ntf, {yes});
  Deliver(ev::Ev_MT_BLL_CodecStartRec_Ntf, {{"mt.TRecordParam", "is_local: true"}, {"mt.TU32", "value: 3"}});
  log.Stop();
  const std::string text = log.Text();
  for (const char* line :
       {"[CMtMonitor::OnCodecSetVidCapDev_Ntf] bRet:1", "[CMtMonitor::CodecIsShowOsd_Ntf] bshow=1",
        "[CMtMonitor::OnCodecAudHowl_Ntf] bHowl=0", "[CMtMonitor::OnCodecPicGet_Rsp] bResult = 1",
        "[CMtMonitor::OnOsdCtrlPcAssStream_Ntf] bOpen: 1 ", "[CMtMonitor::OnCodecStartRec_Ntf2] dwErr=3, bLocal=1"})
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace vc_monitor_ntf_test
