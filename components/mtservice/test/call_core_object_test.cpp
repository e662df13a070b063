// The call control object: one object, the reset of a call, the dispatch
// order (own map, channel manager, conference control) for messages and
// timers, and what the running service's object holds after its start.

#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "conf/mtchan.h"
#include "conf/mtchanmgr.h"
#include "conf/mtconfctrl.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "zur/message.h"

namespace callcoreobjtest {

using namespace std::chrono_literals;
using callcoretest::CallObject;
using callcoretest::SameRecord;
using svctest::FromText;
using svctest::SetAutoCall;

TEST(CallCore, SecondGetInstanceReturnsTheFirst) {
  CAbstractIns other;
  CMtCall* first = CMtCall::GetInstance(nullptr);
  EXPECT_EQ(CMtCall::GetInstance(&other), first);
  EXPECT_EQ(CMtCall::GetInstance(nullptr), first);
  EXPECT_EQ(first->GetOwner(), nullptr);  // the later argument is ignored
  CMtCall::DestroyInstance();
  EXPECT_EQ(CMtCall::PeekInstance(), nullptr);
  CMtCall::DestroyInstance();  // nothing to destroy: nothing happens
}

TEST(CallCore, NewObjectHoldsTheResetValues) {
  CallObject call;
  EXPECT_TRUE(call->IsCallState(mt::emCallIdle));
  EXPECT_EQ(call->m_emHangupReason, 100u);
  EXPECT_EQ(call->m_emCallProtocol, static_cast<uint32_t>(mt::emsip));
  EXPECT_EQ(call->m_emCallingType, static_cast<uint32_t>(mt::emOutCall));
  EXPECT_EQ(call->m_bCaller, 1u);
  EXPECT_EQ(call->m_bRecallDial, 1u);
  EXPECT_EQ(call->m_dwAutoCallInterval, 10000u);
  EXPECT_EQ(call->m_bUseMainCap, 1u);
  EXPECT_EQ(call->m_bSendCapSupport720P, 1u);
  EXPECT_EQ(call->m_bUsedTmpMtCapxml, 0u);
  EXPECT_EQ(call->m_pcChanMgr, nullptr);
  EXPECT_EQ(call->m_pcConfCtrl, nullptr);
  EXPECT_TRUE(call->m_mapChanNum.empty());
}

// The end of a call renews every per-call field and keeps what outlives calls.
TEST(CallCore, ReleaseCallKeepsParamsRetryAndCapabilities) {
  CallObject call;
  const auto param = FromText<mt::TMtCallParam>("conf_protocol: emrtc call_rate: 1024");
  const auto caps = FromText<mt::TRpMtCap>("mt_cap { vendor: 2 }");
  call->m_tCallParam = param;
  call->m_tH323CapList = caps;
  call->m_tMainCap.set_vendor(7);
  call->m_bAutoRetry = 1;
  call->m_bUseMainCap = 0;
  call->m_mapChanNum = {{0, 1}};
  call->EnterCallState(mt::emCallMCC);
  call->m_emHangupReason = 5;
  call->m_emCallProtocol = mt::emrtc;
  call->m_wUpBitrate = 1024;
  call->m_bRecallDial = 0;
  call->m_dwAutoCallInterval = 1;
  call->m_tCallId.set_value("c1");
  call->m_strPeerProductId = "peer";

  call->ReleaseCall();

  EXPECT_TRUE(call->IsCallState(mt::emCallIdle));
  EXPECT_EQ(call->m_emHangupReason, 100u);
  EXPECT_EQ(call->m_emCallProtocol, static_cast<uint32_t>(mt::emsip));
  EXPECT_EQ(call->m_wUpBitrate, 0u);
  EXPECT_EQ(call->m_bRecallDial, 1u);
  EXPECT_EQ(call->m_dwAutoCallInterval, 10000u);
  EXPECT_FALSE(call->m_tCallId.has_value());
  EXPECT_TRUE(call->m_strPeerProductId.empty());
  EXPECT_TRUE(SameRecord(call->m_tCallParam, param));
  EXPECT_TRUE(SameRecord(call->m_tH323CapList, caps));
  EXPECT_EQ(call->m_tMainCap.vendor(), 7u);
  EXPECT_EQ(call->m_bAutoRetry, 1u);
  EXPECT_EQ(call->m_bUseMainCap, 0u);
  EXPECT_EQ(call->m_mapChanNum.size(), 1u);
}

CMtMsg Msg(const char* name, const google::protobuf::Message* body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  if (body != nullptr) msg.AddBody(*body);
  return msg;
}

// Messages: the object's own map first, then the channel manager (channel-
// addressed messages), then conference control. Timers the same way; before
// Create nothing is taken.
TEST(CallCore, DispatchOrderForMessagesAndTimers) {
  CallObject call;
  const auto handle = FromText<mt::TMtConfHandle>("chan: 9 app_chan: 3");  // receive video 0
  const auto noChan = FromText<mt::TMtConfHandle>("chan: 9 app_chan: 65539");  // receive video 1: none
  const auto noAppChan = FromText<mt::TMtConfHandle>("chan: 9");
  const auto u32 = mtpbtest::U32(1);

  {
    CMtMsg own = Msg(ev::Ev_MT_BLL_Conf_SetCallCap_Cmd, &handle);
    EXPECT_EQ(call->HandleMsg(&own, 0, 0), 0u) << "before Create the map is empty";
    CMtMsg chan = Msg(ev::Ev_MT_1_Ntf, &noChan);
    EXPECT_EQ(call->HandleMsg(&chan, 0, 0), 0u) << "before Create there is no channel manager";
    CMessage timer{};
    timer.event = CMtChanMgr::kTimerGetBweStatus;
    EXPECT_EQ(call->HandleMsg(&timer), 0) << "before Create timers are refused";
  }

  call->m_mapChanNum = {{mt::emChanRecvVideo, 1}};  // no model: the load keeps these counts
  ASSERT_EQ(call->Create(), 1u);
  ASSERT_NE(call->m_pcChanMgr, nullptr);
  ASSERT_NE(call->m_pcConfCtrl, nullptr);
  CMtChan* recvVideo = call->m_pcChanMgr->GetChan(mt::emChanRecvVideo, 0);
  ASSERT_NE(recvVideo, nullptr);
  EXPECT_EQ(recvVideo->GetConfHandler()->app_chan(), 3u);

  const struct {
    const char* name;
    const char* msgName;
    const google::protobuf::Message* body;
    bool connected;  // the receive video channel is connected to protocol channel 7
    uint32_t result;
  } rows[] = {
      {"own name with a channel body: the own handler takes it", ev::Ev_MT_BLL_Conf_SetCallCap_Cmd, &handle, false, 1},
      {"channel of a count it does not have: consumed", ev::Ev_MT_1_Ntf, &noChan, false, 1},
      {"channel handle without app_chan: consumed", ev::Ev_MT_1_Ntf, &noAppChan, false, 1},
      {"an existing channel that does not know the name: passed on", ev::Ev_MT_1_Ntf, &handle, false, 0},
      {"a connected channel of another protocol channel: dropped", ev::Ev_MT_1_Ntf, &handle, true, 1},
      {"the connect indication reaches a connected channel, whose map takes it", ev::Ev_Mtpa_ChanConnected_Ntf,
       &handle, true, 1},
      {"no channel body, no handler: not taken", ev::Ev_MT_1_Ntf, &u32, false, 0},
      {"no body at all: not taken", ev::Ev_MT_1_Ntf, nullptr, false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    recvVideo->m_emChanState = r.connected ? mt::emChanConnected : mt::emChanIdle;
    recvVideo->GetConfHandler()->set_chan(7);
    CMtMsg msg = Msg(r.msgName, r.body);
    EXPECT_EQ(call->HandleMsg(&msg, 0, 0), r.result);
  }
  EXPECT_EQ(call->m_tH323CapList.mt_cap_size(), 0) << "the wrongly typed command changed nothing";

  uint32_t appChan = 3;
  const uint8_t shortHandle[2] = {0x03, 0x00};  // type 3, index 0xFFFF
  const struct {
    const char* name;
    uint16_t event;
    const void* content;
    uint16_t length;
    int result;
  } timers[] = {
      {"the channel manager's poll timer", CMtChanMgr::kTimerGetBweStatus, nullptr, 0, 1},
      {"the channel manager's video-off timer", CMtChanMgr::kTimerPrimoVideoOff, nullptr, 0, 1},
      {"a channel timer of a channel without timers", 40000, &appChan, 4, 0},
      {"a 2-byte handle names index 0xFFFF: no channel", 40000, shortHandle, 2, 0},
      {"a timer without content", 40000, nullptr, 0, 0},
  };
  for (const auto& t : timers) {
    SCOPED_TRACE(t.name);
    uint8_t buf[8] = {};
    if (t.content != nullptr) std::memcpy(buf, t.content, t.length);
    CMessage timer{};
    timer.event = t.event;
    timer.length = t.length;
    timer.content = t.content != nullptr ? buf : nullptr;
    EXPECT_EQ(call->HandleMsg(&timer), t.result);
  }
}

// The running service: one call control object with the orbwindows
// document, its channels and conference control; the automatic call is off.
TEST(CallCore, ServiceStartCreatesCallControl) {
  mtservicetest::ServiceFixture fx;
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  CMtCall* call = CMtCall::PeekInstance();
  ASSERT_NE(call, nullptr);
  EXPECT_NE(call->GetOwner(), nullptr);
  EXPECT_EQ(call->m_tH323CapList.mt_cap_size(), 1);  // orbwindows document: one set of the own make
  EXPECT_EQ(call->m_bUsedTmpMtCapxml, 0u);
  EXPECT_EQ(call->m_bAutoRetry, 0u);
  ASSERT_NE(call->m_pcChanMgr, nullptr);
  ASSERT_NE(call->m_pcConfCtrl, nullptr);
  for (uint32_t type : {0u, 1u, 2u, 3u, 6u, 7u, 8u, 9u}) {
    EXPECT_NE(call->m_pcChanMgr->GetChan(type, 0), nullptr) << "type " << type;
  }
  EXPECT_EQ(call->m_pcChanMgr->GetChan(mt::emChanSendAssAudio, 0), nullptr);
  EXPECT_EQ(call->m_pcChanMgr->m_tMutiChanDsInfo.chan_info_size(), 10);
  EXPECT_EQ(CMtCall::GetInstance(nullptr), call);
}

TEST(CallCore, AutoCallSettingArmsRetryAtCreate) {
  mtservicetest::ServiceFixture fx;
  SetAutoCall(true, "1234", 0);
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  ASSERT_NE(CMtCall::PeekInstance(), nullptr);
  EXPECT_EQ(CMtCall::PeekInstance()->m_bAutoRetry, 1u);
}

// The first automatic call goes out 30 s after the start, a SIP call with
// the multi-stream capabilities of the capability file: two main video
// streams with their shares, every handle numbered.
TEST(CallCore, FirstAutomaticCallAfterThirtySecondsCarriesSipCapabilities) {
  mtservicetest::ServiceFixture fx;
  auto pa = fx.Bus().Fake("mtpa");
  pa.Subscribe({ev::Ev_Mtpa_MakeCall_Cmd});
  SetAutoCall(true, "10.1.2.3", 1024, mt::emsip);
  callcoretest::WriteFile(
      fx.Base() + "/conf/mtcap.xml",
      "<caproot><model max_bit=\"8192\"/><vid_item><i id=\"0\" name=\"h264\"><r res=\"emMtCIF\" mpi=\"30\"/></i>"
      "</vid_item><sipcap><multi_cap><enc_cap><vid_list><g><i>0</i></g><g><i>0</i></g></vid_list>"
      "<ass_vid_list><pc_ass><i>0</i></pc_ass><video_ass><i>0</i></video_ass></ass_vid_list></enc_cap>"
      "</multi_cap></sipcap></caproot>");
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  fx.Bus().AdvanceBy(29900ms);
  pa.ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
  fx.Bus().AdvanceBy(200ms);
  const auto got = pa.Expect(ev::Ev_Mtpa_MakeCall_Cmd).WithBodyCount(2);
  ASSERT_TRUE(got.Found());
  const auto* caps = got.Msg().GetBody<mt::TRpMtCap>(1);
  ASSERT_NE(caps, nullptr);
  ASSERT_EQ(caps->mt_cap_size(), 1);
  const mt::TMtSendCap& send = caps->mt_cap(0).send_cap();
  ASSERT_EQ(send.main_vid_send_cap_size(), 2);
  EXPECT_EQ(send.main_vid_send_cap(0).percent(), 30u);
  EXPECT_EQ(send.main_vid_send_cap(1).percent(), 70u);
  EXPECT_EQ(send.main_vid_send_cap(1).app_chan(), 65538u);
  EXPECT_EQ(send.ass_vid_send_cap(0).app_chan(), 6u);
  EXPECT_EQ(send.ass_vid_send_cap(1).app_chan(), 6u);
  EXPECT_EQ(send.main_vid_send_cap(0).vid_list(0).item(0).max_bitrate(), 1024u) << "capped at the call's rate";
}

// Timer 29478, started on the service instance, reaches the channel manager
// through call control: one poll of the media side, not repeated by itself.
TEST(CallCore, BandwidthPollTimerPostsOnePoll) {
  mtservicetest::ServiceFixture fx;
  auto media = fx.Bus().Fake("media");
  media.Subscribe({ev::Ev_MT_CodecGetBweStatus_Cmd});
  fx.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
  CMtCall* call = CMtCall::PeekInstance();
  ASSERT_NE(call, nullptr);
  ASSERT_NE(call->m_pcChanMgr, nullptr);
  call->m_pcChanMgr->SetTimer(CMtChanMgr::kTimerGetBweStatus, CMtChanMgr::kGetBweStatusMs);
  fx.Bus().AdvanceBy(4900ms);
  media.ExpectNone(ev::Ev_MT_CodecGetBweStatus_Cmd);
  fx.Bus().AdvanceBy(200ms);
  media.Expect(ev::Ev_MT_CodecGetBweStatus_Cmd).WithBodyCount(0);
  fx.Bus().AdvanceBy(15s);
  media.ExpectNothingElse();
}

}  // namespace callcoreobjtest
