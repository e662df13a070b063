// The data share's notification handlers as the session's messages reach
// them: the event and the bytes the observer gets for one item of each
// payload kind, the special rows, and the notifications that post nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../mtbaseapi/source/imtdatashare.h"
#include "../mtbaseapi/source/mtapi_factory.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {


// Delivers notification messages to a local data share and checks the event number, payload bytes
// and lengths its observer is called with. The fixture registers the observer, and each test hands
// one message to HandleMsg through Deliver. The observer runs inside that call and copies what it
// gets into a global list, so the result can be read as soon as Deliver returns. One then checks
// that exactly one event arrived and returns it by reference. That reference lasts only until the
// next Deliver, which empties the list.
struct ShareNtfItemEvent {
  uint32_t event;
  std::vector<uint8_t> p1, p2;
  uint32_t len1, len2;
  bool onStack;  // the first payload lies within 1 MiB of the observer's frame
};
// The observer is registered as a plain function pointer and has no context argument to carry a
// test object, so its events are gathered in a global. SetUp and Deliver both clear it.
std::vector<ShareNtfItemEvent> g_shareNtfItemEvents;

// Copies both payloads during the call, because a payload may lie on the caller's stack and be
// gone once the handler returns. A null payload leaves its vector empty, while the reported length
// is still recorded. The result 0 matters: the image parameter test expects to get it back from
// HandleMsg.
uint32_t ShareNtfItemObserver(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t) {
  // A local whose address marks the current stack position. A payload less than 1 MiB away in
  // either direction counts as lying on this thread's stack, which only works because handler and
  // observer run on the same thread.
  const char here = 0;
  const auto distance = reinterpret_cast<intptr_t>(p1) - reinterpret_cast<intptr_t>(&here);
  ShareNtfItemEvent e{event, {}, {}, len1, len2, p1 && distance > -(1 << 20) && distance < (1 << 20)};
  if (p1) e.p1.assign(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + len1);
  if (p2) e.p2.assign(static_cast<const uint8_t*>(p2), static_cast<const uint8_t*>(p2) + len2);
  g_shareNtfItemEvents.push_back(std::move(e));
  return 0;
}

// The local data share as the factory makes it; its Init binds the base
// notification handlers.
class ShareNtfItemLocal {
 public:
  // share_ is set only when QueryInterface answers 0; otherwise it stays null and the destructor
  // has nothing to release.
  ShareNtfItemLocal() {
    int appType = 0;
    obj_ = NewMtLocDataShare(&appType);
    (void)obj_->Init(&appType);
    void* out = nullptr;
    if (obj_->QueryInterface(IID_IMtDataShare, &out, 0) == 0) share_ = static_cast<IMtDataShare*>(out);
  }
  ~ShareNtfItemLocal() {
    if (share_) share_->Release();
  }
  // A copy would hold the same pointer and release it a second time, so copying is disabled.
  ShareNtfItemLocal(const ShareNtfItemLocal&) = delete;
  ShareNtfItemLocal& operator=(const ShareNtfItemLocal&) = delete;
  IMtDataShare* operator->() const { return share_; }

 private:
  IMtApiIF* obj_ = nullptr;
  IMtDataShare* share_ = nullptr;
};

class ShareNtfItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shareNtfItemEvents.clear();
    share_->SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
    share_->SetNotifyCallback(&ShareNtfItemObserver);
  }
  // Adds the bodies in argument order, which the handlers depend on, and returns HandleMsg's own
  // result. With no bodies the fold expands to nothing and the message goes out empty.
  template <class... B>
  uint32_t Deliver(const char* name, const B&... bodies) {
    // Drops earlier events so that One counts only this delivery.
    g_shareNtfItemEvents.clear();
    CMtMsg msg;
    msg.SetMsgId(name);
    (msg.AddBody(bodies), ...);
    return share_->HandleMsg(&msg, 0, 0);
  }
  // The one event posted, or a failure.
  const ShareNtfItemEvent& One() {
    // Static, so the reference returned on failure stays valid. Its lengths are 0, so a following
    // ASSERT on a nonzero len1 stops the test before any bytes are copied out of an empty vector.
    static const ShareNtfItemEvent kNone{};
    EXPECT_EQ(g_shareNtfItemEvents.size(), 1u);
    return g_shareNtfItemEvents.size() == 1 ? g_shareNtfItemEvents[0] : kNone;
  }
  ShareNtfItemLocal share_;
};

// Reads four bytes at a byte offset through memcpy, so the offset need not be aligned. A payload
// too short for the read gives 0.
uint32_t ShareNtfItemWord(const std::vector<uint8_t>& p, size_t at) {
  uint32_t v = 0;
  if (p.size() >= at + 4) std::memcpy(&v, p.data() + at, 4);
  return v;
}

TEST_F(ShareNtfItemsTest, EveryNameIsBound) {
  EXPECT_EQ(share_->GetMsgNames().size(), 216u);
  // After Exit the same kind of message that posts an event in the Mtu test is answered with 0 and
  // reaches no observer.
  share_->Exit();
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetMTUCfg_Ntf, mtpbtest::U32(1)), 0u);
  EXPECT_TRUE(g_shareNtfItemEvents.empty());
}

TEST_F(ShareNtfItemsTest, Mtu) {
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetMTUCfg_Ntf, mtpbtest::U32(1400)), 1u);
  const auto& e = One();
  EXPECT_EQ(e.event, 1061u);
  EXPECT_EQ(e.len1, 4u);
  EXPECT_EQ(e.len2, 0u);
  EXPECT_EQ(ShareNtfItemWord(e.p1, 0), 1400u);
}

TEST_F(ShareNtfItemsTest, IpQos) {
  mt::TMTIPQoS qos;
  qos.set_qos_type(mt::emIPPrecedence);
  qos.set_tos_type(mt::EmTOS(2));
  qos.mutable_param_diff_service()->set_audio(46);
  qos.mutable_param_ip_precedence()->set_video(5);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetIPQoSCfg_Ntf, qos), 1u);
  const auto& e = One();
  EXPECT_EQ(e.event, 1059u);
  ASSERT_EQ(e.len1, sizeof(TMTIPQoS_Api));
  TMTIPQoS_Api got{};
  std::memcpy(&got, e.p1.data(), sizeof got);
  EXPECT_EQ(got.emQosType, 1);
  EXPECT_EQ(got.emTosType, 2);
  EXPECT_EQ(got.tParamDiffService.dwAudio, 46u);
  EXPECT_EQ(got.tParamIpPrecedence.dwVideo, 5u);
}

TEST_F(ShareNtfItemsTest, ApsList) {
  mt::TMtAPSSvrList list;
  list.set_is_auto_select(true);
  // Twelve entries go in with addresses 1000 to 1011. Ten are kept, so the last one, at index 9,
  // holds 1009.
  for (int i = 0; i < 12; ++i) list.add_srv_addr_list()->set_aps_login_ip(1000 + i);  // more than the 10 places
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetAPSListCfg_Ntf, list), 1u);
  const auto& e = One();
  EXPECT_EQ(e.event, 1065u);
  ASSERT_EQ(e.len1, 2772u);
  TMtXAPSvrList_Api got{};
  std::memcpy(&got, e.p1.data(), sizeof got);
  EXPECT_EQ(got.bIsAutoSelect, 1);
  EXPECT_EQ(got.bySrvAddrListCount, 10);
  EXPECT_EQ(got.atSrvAddrList[9].dwIp, 1009u);
}

// Of 60 characters 50 are kept, and the terminating zero makes the payload 51 bytes.
TEST_F(ShareNtfItemsTest, EmailIsCutToFifty) {
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetEmailCfg_Ntf, mtpbtest::Str(std::string(60, 'x'))), 1u);
  const auto& e = One();
  EXPECT_EQ(e.event, 1346u);
  ASSERT_EQ(e.len1, 51u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.p1.data())), std::string(50, 'x'));
}

TEST_F(ShareNtfItemsTest, ShowMtTime) {
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, mtpbtest::Bool(true)), 1u);
  const auto& e = One();
  EXPECT_EQ(e.event, 1533u);
  EXPECT_EQ(e.len1, 4u);
  EXPECT_EQ(ShareNtfItemWord(e.p1, 0), 1u);
  // A typed row: any other record posts nothing.
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, mtpbtest::U32(1)), 0u);
  EXPECT_TRUE(g_shareNtfItemEvents.empty());
}

// The soft flag comes from the second body when there is one, and otherwise from which
// notification was sent. In each case the volume is the first payload and the flag the second,
// both four bytes wide.
TEST_F(ShareNtfItemsTest, OutputVolumeInTheSettersAndTheStacksForm) {
  struct Case {
    const char* what;
    const char* name;
    bool withFlag;
    uint32_t soft;
  } cases[] = {
      {"volume and flag", ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, true, 1},
      {"stack: normal volume", ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, false, 0},
      {"stack: soft volume", ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t r = c.withFlag ? Deliver(c.name, mtpbtest::U32(21), mtpbtest::Bool(true))
                                  : Deliver(c.name, mtpbtest::U32(21));
    EXPECT_EQ(r, 1u);
    const auto& e = One();
    EXPECT_EQ(e.event, 1117u);
    ASSERT_EQ(e.len1, 4u);
    ASSERT_EQ(e.len2, 4u);
    EXPECT_EQ(ShareNtfItemWord(e.p1, 0), 21u);
    EXPECT_EQ(ShareNtfItemWord(e.p2, 0), c.soft);
  }
  // The second body must be a Bool record: a U32 holding 1 is not taken as a flag, and the whole
  // notification is dropped.
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, mtpbtest::U32(21), mtpbtest::U32(1)), 0u);
  EXPECT_TRUE(g_shareNtfItemEvents.empty());
}

// The account arrives either as two encoded strings or as one record in plain text. Both must give
// the same 66-byte payload, with the user name at offset 0 and the password at offset 33.
TEST_F(ShareNtfItemsTest, TelnetAccountInTheSettersAndTheStacksForm) {
  mt::TMTFtpTelnetAccountInfo plain;
  plain.set_username("Quor_User");
  plain.set_password("pw");
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form);
    const uint32_t r = form == 0 ? Deliver(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, mtpbtest::Str("UXVvcl9Vc2Vy"),
                                           mtpbtest::Str("cHc="))
                                 : Deliver(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, plain);
    EXPECT_EQ(r, 1u);
    const auto& e = One();
    EXPECT_EQ(e.event, 1458u);
    ASSERT_EQ(e.len1, 66u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.p1.data())), "Quor_User");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.p1.data() + 33)), "pw");
  }
}

TEST_F(ShareNtfItemsTest, SpecialRows) {
  mt::TMtSUSAddr sus;
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetSUSCfg_Ntf, sus), 1u);
  EXPECT_EQ(One().event, 1076u);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetSusManuCfg_Ntf, sus), 1u);
  EXPECT_EQ(One().event, 1078u);
  mt::TMtNMSAddr nms;
  nms.set_ip(7);
  nms.set_domain("nms.example");
  nms.set_port(99);
  nms.set_ipv6("fe80::1");
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetNmsManuCfg_Ntf, nms), 1u);
  {
    const auto& e = One();
    EXPECT_EQ(e.event, 1082u);
    ASSERT_EQ(e.len1, sizeof(TMtNMAAddr_Api));
    TMtNMAAddr_Api got{};
    std::memcpy(&got, e.p1.data(), sizeof got);
    EXPECT_EQ(got.dwIp, 7u);
    EXPECT_STREQ(got.achDomain, "nms.example");
    EXPECT_EQ(got.dwPort, 99u);
    // The address set in the record is not carried over: this field reaches the observer empty,
    // unlike the IP, domain and port.
    EXPECT_STREQ(got.achIpv6, "");
  }
  struct Scalar {
    const char* name;
    uint32_t value;
    uint32_t event;
    uint32_t len;
    uint32_t posted;
  } scalars[] = {
      {ev::Ev_MT_BLL_SetCallRateLvCfg_Ntf, 0, 1167, 4, 0},
      {ev::Ev_MT_BLL_SetCallRateLvCfg_Ntf, 768, 1167, 4, 1},
      {ev::Ev_MT_BLL_SetH323CallingPortRt_Ntf, 0x12345, 1240, 2, 0x2345},
      {ev::Ev_MT_BLL_SetHttpsCertificateTypeCfg_Ntf, 0x105, 1549, 1, 5},
      {ev::Ev_MT_BLL_SetSysCtrlSrvNumRt_Ntf, 3, 1232, 4, 3},
  };
  for (const Scalar& s : scalars) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(Deliver(s.name, mtpbtest::U32(s.value)), 1u);
    const auto& e = One();
    EXPECT_EQ(e.event, s.event);
    ASSERT_EQ(e.len1, s.len);
    // Zeroed first because only s.len bytes are copied in. For the two-byte port, 0x12345 is cut
    // to 0x2345; for the one-byte certificate type, 0x105 is cut to 5. The call rate is instead
    // reduced to 0 or 1, so 768 gives 1.
    uint32_t v = 0;
    std::memcpy(&v, e.p1.data(), s.len);
    EXPECT_EQ(v, s.posted);
  }
  mt::TMTAgentInfo agent;
  agent.set_is_agent(true);
  agent.set_agent_id(300);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_RtSetAgentInfo_Ntf, agent), 1u);
  {
    const auto& e = One();
    EXPECT_EQ(e.event, 1558u);
    ASSERT_GE(e.len1, 5u);
    EXPECT_EQ(ShareNtfItemWord(e.p1, 0), 1u);
    // The agent id is narrowed to one byte: 300 - 256 leaves 44.
    EXPECT_EQ(e.p1[4], 300 & 0xFF);
  }
  mt::TMTOrder order;
  order.set_count(500);
  order.set_order(std::string(300, '\x07'));
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, order), 1u);
  {
    const auto& e = One();
    EXPECT_EQ(e.event, 1547u);
    ASSERT_EQ(e.len1, 130u);
    // The count is limited to the 129 bytes that follow it, so 500 becomes 129 and the payload is
    // 1 + 129 = 130 bytes. Index 129 is therefore the last byte filled from the 300 supplied.
    EXPECT_EQ(e.p1[0], 129);
    EXPECT_EQ(e.p1[129], 7);
  }
  mt::TS32 img[4];
  // The values are 10, 20, 30 and 40, packed as four words; the word at offset 12 is the fourth.
  for (int i = 0; i < 4; ++i) img[i].set_value(10 * (i + 1));
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetVidImgParam_Ntf, img[0], img[1], img[2], img[3]), 0u);  // the observer's answer
  {
    const auto& e = One();
    EXPECT_EQ(e.event, 1374u);
    ASSERT_EQ(e.len1, 16u);
    EXPECT_EQ(ShareNtfItemWord(e.p1, 12), 40u);
  }
  mt::TMtSipCfg sip;
  sip.set_enable_bfcp(true);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetSipCfg_Ntf, sip), 1u);
  EXPECT_EQ(One().event, 1111u);
  EXPECT_EQ(ShareNtfItemWord(g_shareNtfItemEvents[0].p1, 0), 1u);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, mtpbtest::U32(1300), mtpbtest::Bool(true)), 1u);
  {
    const auto& e = One();
    EXPECT_EQ(e.event, 1667u);
    EXPECT_EQ(ShareNtfItemWord(e.p1, 0), 1300u);
    EXPECT_EQ(ShareNtfItemWord(e.p2, 0), 1u);
  }
}

// Even an empty record yields the full fixed-size structure, so default messages are enough to
// check both length and placement.
TEST_F(ShareNtfItemsTest, LargeItemsReachTheObserverWhole) {
  static_assert(sizeof(TMTBannerInfoList_Api) == 282516);
  static_assert(sizeof(TMTAllVideoMatrixScheme_Api) == 217096);
  // The API task's stack holds 409,600 bytes: these never sit on it.
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf, mt::TMTBannerInfoList()), 1u);
  EXPECT_EQ(One().len1, 282516u);
  EXPECT_FALSE(One().onStack);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_HD_SetVideoMatrixSchemeCfg_Ntf, mt::TMTAllVideoMatrixScheme()), 1u);
  EXPECT_EQ(One().len1, 217096u);
  EXPECT_FALSE(One().onStack);
  // A small one does (no allocation).
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetMTUCfg_Ntf, mtpbtest::U32(1)), 1u);
  EXPECT_TRUE(One().onStack);
}

// Covers absent bodies, a record of the wrong type, and too few bodies, such as three image
// parameters where four are needed.
TEST_F(ShareNtfItemsTest, MissingOrForeignBodiesPostNothing) {
  struct Case {
    const char* name;
    int bodies;  // 0: none; 1: a TU32; 3: three TS32
  } cases[] = {
      {ev::Ev_MT_BLL_SetMTUCfg_Ntf, 0},
      {ev::Ev_MT_BLL_SetIPQoSCfg_Ntf, 0},
      {ev::Ev_MT_BLL_SetIPQoSCfg_Ntf, 1},  // a converter reads only its own record
      {ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, 0},
      {ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, 0},
      {ev::Ev_MT_BLL_SetCommEnableCfg_Ntf, 1},
      {ev::Ev_MT_BLL_ChooseSerialUse_Ntf, 1},
      {ev::Ev_MT_BLL_OperaterSerial_Ntf, 1},
      {ev::Ev_MT_BLL_SetVidImgParam_Ntf, 3},
  };
  mt::TS32 s;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no case expects, so a row whose body count matches none of the branches
    // below fails instead of passing unsent.
    uint32_t r = 9;
    if (c.bodies == 0) r = Deliver(c.name);
    if (c.bodies == 1) r = Deliver(c.name, mtpbtest::U32(1));
    if (c.bodies == 3) r = Deliver(c.name, s, s, s);
    EXPECT_EQ(r, 0u);
    EXPECT_TRUE(g_shareNtfItemEvents.empty());
  }
}

TEST_F(ShareNtfItemsTest, LogLinesShowTheValuesAndNeverThePassword) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/sharentf.log", {{"MDL_MTAPI_BS", "mtapi"}});
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, mtpbtest::U32(33), mtpbtest::Bool(true)), 1u);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_HD_SetCameraContrlExchangeCfg_Ntf, mtpbtest::Bool(true)), 1u);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetConfOccupyCfg_Ntf), 0u);  // logged on entry all the same
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, mtpbtest::Str("YWRtaW4="),
                    mtpbtest::Str("VmVyeSRlY3JldA==")),
            1u);
  // Capture is ended before the text is read back.
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "[IMtDataShare::OnAudVolOutCfg_Ntf] volume=33, bSoft=1",
           "[IMtDataShare::OnSetCameraContrlExchangeCfgNtf] ....",
           "[IMtDataShare::OnSetCameraContrlExchangeCfgNtf] bDirection = 1",
           "[IMtDataShare::OnSetConfOccupy_Ntf] ....",
           "user=admin",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("Very$ecret"), std::string::npos);
  // The encoded password must be absent as well as the plain one. The search leaves off the
  // trailing padding, so a logged copy without it would also be found.
  EXPECT_EQ(text.find("VmVyeSRlY3JldA"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

}  // namespace
