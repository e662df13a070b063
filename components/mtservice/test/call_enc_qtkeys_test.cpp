// Call control's encryption state (what the send audio channel reports, the
// desktop side's two questions) and its side of the QT key exchange: the
// peer's device id, keys that re-key, answer or place a call, the peer's
// re-keying. Keys never reach the log and leave the call with its release.

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "call_core_env.h"
#include "call_in_fixture.h"
#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "modules/mtservicesechandler.h"
#include "mtmsg/msgnames.h"
#include "sec_test_util.h"
#include "service_test_util.h"
#include "structconf.pb.h"

namespace {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;

// Key bytes no log line may carry.
constexpr char kCallEncKeyA[] = "qk-A-5f1e0c9d7b3a";
constexpr char kCallEncKeyB[] = "qk-B-88c4e2a61d07";

mt::TMtKeyIdAndKey CallEncKeys(const char* key) {
  mt::TMtKeyIdAndKey keys;
  for (int idx = 0; idx < 2; ++idx) {
    mt::TMtOneChanKey* chan = keys.add_chankey();
    chan->set_chantype(idx);
    chan->set_chanidx(0);
    chan->set_keyid("kid-" + std::to_string(idx));
    chan->set_keyid_len(5);
    chan->set_key(std::string(key) + std::to_string(idx));
  }
  return keys;
}

class CallEncTest : public callin_test::CallTestBase {
 protected:
  void SetUp() override {
    CallTestBase::SetUp();
    pa_.Subscribe({ev::Ev_Mtpa_Reinvite_Cmd, ev::Ev_Mtpa_Re200ok_Cmd});
    ui_.Subscribe({ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf});
    qt_.Subscribe({ev::Ev_MT_ReSetPeerKey_Cmd});
    ClearAll();
  }

  static CMtServiceSecHandler& Sec() { return *CMtServiceSecHandler::GetInstance(); }

  void Keys(const mt::TMtKeyIdAndKey& keys) {
    qt_.Send(ev::Ev_MT_GetQtKey_Ntf, keys);
    Bus().RunUntilIdle();
  }

  // The answers to the two questions, asked by a session of its own.
  void ExpectAnswers(bool encrypted, uint32_t type) {
    auto asker = Bus().Fake("enc-asker");
    asker.Send(ev::Ev_MT_BLL_Conf_CallEncrypt_Req);
    asker.Expect(ev::Ev_MT_BLL_Conf_CallEncrypt_Rsp).With(Bool(encrypted)).WithBodyCount(1);
    asker.Send(ev::Ev_MT_BLL_Conf_GetEncryptType_Req);
    asker.Expect(ev::Ev_MT_BLL_Conf_GetEncryptType_Rsp).With(U32(type)).WithBodyCount(1);
    asker.ExpectNothingElse();
  }

  // The prepared QT call (what the QT gate leaves for its keys).
  static mt::TMtCallParam PreparedCall() {
    auto call = FromText<mt::TMtCallParam>(callouttest::ByAddress("emsip", "10.0.0.9", 1024));
    call.set_is_qt_call(true);
    return call;
  }
};

TEST_F(CallEncTest, EncryptionStateFollowsTheSendAudioChannel) {
  ExpectAnswers(false, 0);
  struct CallEncTypeCase {
    const char* name;
    uint32_t reported;
    bool encrypted;
    uint32_t type;
  };
  const CallEncTypeCase cases[] = {
      {"no crypto on an unencrypted call", 0, false, 0},
      {"SM4", mt::emSrtpCryptoSM4_CM_128, true, 7},
      {"no crypto after encryption: encrypted, type unknown", 0, true, 1},
  };
  for (const CallEncTypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Call().NotifyConfEncType(c.reported);
    Bus().RunUntilIdle();
    ui_.Expect(ev::Ev_MT_BLL_Conf_CallEncrypt_Ntf).With(Bool(c.encrypted)).With(U32(c.type)).WithBodyCount(2);
    EXPECT_EQ(svctest::ReadKey<mt::TU32>("emMt_Rt_EncryptType").value(), c.type);
    ExpectAnswers(c.encrypted, c.type);
    ExpectNothingElse();
  }
  // A call's end resets the state.
  ConnectedCall(callin_test::PeerCall(mt::emsip));
  Call().NotifyConfEncType(mt::emSrtpCryptoAES_CM_128);
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  ASSERT_EQ(State(), mt::emCallIdle);
  ExpectAnswers(false, 0);
}

TEST_F(CallEncTest, PeerDeviceIdAsksForKeysOrEndsThePreparation) {
  struct CallEncDevCase {
    const char* name;
    const char* devId;
    bool asked;  // Ev_MT_GetLocalKey_Cmd went out, the pre-call goes on
  };
  const CallEncDevCase cases[] = {{"device id", "dev-9", true}, {"empty device id", "", false}};
  for (const CallEncDevCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sec().m_bQtPreCallWaiting = 1;
    Sec().SetTimer(CMtServiceSecHandler::kQtPreCallTimer, 20000);
    pa_.Send(ev::Ev_Mtpa_TerGetPeerDevId_Rsp, Str(c.devId));
    Bus().RunUntilIdle();
    if (c.asked) qt_.Expect(ev::Ev_MT_GetLocalKey_Cmd).With(Str(c.devId)).WithBodyCount(1);
    ExpectNothingElse();
    EXPECT_EQ(Sec().m_bQtPreCallWaiting, c.asked ? 1u : 0u);
    // The guard is stopped: its time-out would clear the flag.
    Bus().AdvanceBy(25s);
    EXPECT_EQ(Sec().m_bQtPreCallWaiting, c.asked ? 1u : 0u);
  }
  // Without the id nothing happens.
  pa_.Send(ev::Ev_Mtpa_TerGetPeerDevId_Rsp);
  ExpectNothingElse();
}

TEST_F(CallEncTest, KeysInAConferenceReInviteTheCall) {
  svctest::ServiceLogCapture log(fx_->Base() + "/call_enc_reinvite.log");
  ConnectedCall(callin_test::PeerCall(mt::emsip, mt::emEndpointTypeMCU));
  pa_.Send(ev::Ev_Mtpa_MccStart_Ntf);
  Bus().RunUntilIdle();
  ASSERT_EQ(State(), mt::emCallMCC);
  ClearAll();

  const mt::TMtKeyIdAndKey keys = CallEncKeys(kCallEncKeyA);
  Keys(keys);
  pa_.Expect(ev::Ev_Mtpa_Reinvite_Cmd).With(keys).WithBodyCount(1).WithUserData(callouttest::kPaUserData);
  ExpectNothingElse();  // no call, no answer
  EXPECT_EQ(State(), mt::emCallMCC);

  // The peer re-keys: its keys go to the key component, whose confirmation
  // lets the protocol side answer.
  const mt::TMtKeyIdAndKey peerKeys = CallEncKeys(kCallEncKeyB);
  pa_.Send(ev::Ev_Mtpa_Reinvite_Ntf, peerKeys);
  Bus().RunUntilIdle();
  qt_.Expect(ev::Ev_MT_ReSetPeerKey_Cmd).With(peerKeys).WithBodyCount(1);
  qt_.Send(ev::Ev_MT_Re200ok_Cmd);
  Bus().RunUntilIdle();
  pa_.Expect(ev::Ev_Mtpa_Re200ok_Cmd).WithBodyCount(0).WithUserData(callouttest::kPaUserData);
  pa_.Send(ev::Ev_Mtpa_Reinvite_Ntf, Str("not keys"));
  ExpectNothingElse();

  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtCall::OnGetQtKey_Ntf]"), std::string::npos);
  EXPECT_EQ(text.find(kCallEncKeyA), std::string::npos);
  EXPECT_EQ(text.find(kCallEncKeyB), std::string::npos);
}

// A QT answer waits for its keys; keys that come without the answer having
// asked for them answer nothing.
TEST_F(CallEncTest, KeysAnswerTheWaitingQtAnswer) {
  svctest::ServiceLogCapture log(fx_->Base() + "/call_enc_answer.log");
  Sec().m_bIsQtMode = 1;
  AnswerMode(mt::emAnswerModeManu);
  mt::TMtCallParam call = callin_test::PeerCall(mt::emsip);
  call.set_is_qt_call(true);
  call.mutable_qt_nstd_param()->set_dev_id("dev-1");
  Incoming(call);
  ClearAll();

  const mt::TMtKeyIdAndKey keys = CallEncKeys(kCallEncKeyA);
  Keys(keys);  // the user has not accepted
  EXPECT_EQ(State(), mt::emCallIncoming);
  ExpectNothingElse();

  ui_.Send(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd);
  Bus().RunUntilIdle();
  qt_.Expect(ev::Ev_MT_QtClientCreatSession_Start_Ntf);
  Bus().AdvanceBy(300ms);
  qt_.Expect(ev::Ev_MT_GetLocalKey_Cmd).With(Str("dev-1"));
  Keys(keys);
  auto accept = pa_.Expect(ev::Ev_Mtpa_AcceptCall_Cmd);
  const auto* answer = accept.Found() ? accept.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->is_qt_call());
  EXPECT_TRUE(callcoretest::SameRecord(answer->keyid_and_key(), keys));
  EXPECT_EQ(State(), mt::emCallAccepted);

  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  ASSERT_EQ(State(), mt::emCallIdle);
  EXPECT_FALSE(Call().m_tCallParam.has_keyid_and_key());

  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtCall::OnAcceptCall]"), std::string::npos);
  EXPECT_EQ(text.find(kCallEncKeyA), std::string::npos);
}

// Keys in the idle state place the prepared QT call, and only that.
TEST_F(CallEncTest, KeysPlaceOnlyAPreparedQtCall) {
  svctest::ServiceLogCapture log(fx_->Base() + "/call_enc_place.log");
  const mt::TMtKeyIdAndKey keys = CallEncKeys(kCallEncKeyA);

  Call().m_tCallParam = PreparedCall();
  Keys(keys);  // no QT call waits
  ExpectNothingElse();
  EXPECT_EQ(State(), mt::emCallIdle);
  EXPECT_FALSE(Call().m_tCallParam.has_keyid_and_key());

  Sec().m_bQtPreCallWaiting = 1;
  sectest::SetQtCallGuid("qt-call-9");
  Keys(keys);
  auto placed = pa_.Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  const auto* param = placed.Found() ? placed.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(param, nullptr);
  EXPECT_TRUE(callcoretest::SameRecord(param->keyid_and_key(), keys));
  EXPECT_EQ(param->callid(), "qt-call-9");
  EXPECT_TRUE(param->is_qt_call());
  EXPECT_EQ(Sec().m_bQtPreCallWaiting, 0u);
  EXPECT_EQ(State(), mt::emCallOuting);

  // Keys in a state without use are dropped.
  ClearAll();
  Keys(CallEncKeys(kCallEncKeyB));
  ExpectNothingElse();
  EXPECT_EQ(State(), mt::emCallOuting);

  // The release takes the keys out of the kept call parameters.
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  ASSERT_EQ(State(), mt::emCallIdle);
  EXPECT_TRUE(Call().m_tCallParam.has_called_addr());  // the parameters stay
  EXPECT_FALSE(Call().m_tCallParam.has_keyid_and_key());

  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtCall::MakeCall] CallParam:"), std::string::npos);
  EXPECT_EQ(text.find(kCallEncKeyA), std::string::npos);
  EXPECT_EQ(text.find(kCallEncKeyB), std::string::npos);
}

TEST_F(CallEncTest, KeysWithoutTheirRecordAreDropped) {
  Sec().m_bQtPreCallWaiting = 1;
  Call().m_tCallParam = PreparedCall();
  qt_.Send(ev::Ev_MT_GetQtKey_Ntf);
  qt_.Send(ev::Ev_MT_GetQtKey_Ntf, Str("k"));
  ExpectNothingElse();
  EXPECT_EQ(State(), mt::emCallIdle);
  EXPECT_EQ(Sec().m_bQtPreCallWaiting, 1u);
}

}  // namespace
