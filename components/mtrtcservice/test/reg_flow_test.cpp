// Registration with the RTC platform on the running service: requests,
// the adapter's answers and notices, the keep-alive and its misses, the
// unregistration and the redirect, on the fake adapter and the virtual clock.

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "mtrtcreg.h"
#include "frame_log.h"
#include "mtutils/mtutils.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace {

using rtcsvctest::kReg;
using rtcsvctest::kWithoutCall;
using rtcsvctest::RtcEnv;

constexpr int32_t kRegTestOk = 1;          // register_rsp: registered
constexpr uint32_t kRegTestRtc = 5;        // emrtc
constexpr uint32_t kRegTestSuccess = 71;   // a success carries reason 0 converted
constexpr uint32_t kRegTestUnreach = 72;   // emRtcRegistrarUnReachable
// A timer fires at most this long after its time (100 ms wheel slots, steps
// of 100 ms of the virtual clock), never before.
constexpr uint32_t kRegTestLate = 300;

mt::TMtRegistReq RegTestRequest(uint32_t ttl = 30) {
  mt::TMtRegistReq req;
  mt::TMtAlias* alias = req.mutable_alias()->add_alias();
  alias->set_type(mt::emE164);
  alias->set_alias("1234567");
  req.set_time_live(ttl);
  req.mutable_local_addr()->set_ip(rtcsvctest::NetIp("127.0.0.1"));
  req.mutable_local_addr()->set_port(10008);
  req.mutable_rtc_addr()->set_ip(rtcsvctest::NetIp("127.0.0.1"));
  req.mutable_rtc_addr()->set_port(7961);
  return req;
}

void RegTestSend(RtcEnv& env, const mt::TMtRegistReq& req, uint32_t protocol = kRegTestRtc) {
  const mt::TU32 proto = mtpbtest::U32(protocol);
  const mt::TBOOL32 flag = mtpbtest::Bool(false);
  env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_RegistReq_Cmd, {&proto, &req, &flag}));
  env.Run();
}

void RegTestUnregister(RtcEnv& env, uint32_t protocol = kRegTestRtc) {
  env.Svc().Send(ev::Ev_Mtpa_UnRegistReq_Cmd, mtpbtest::U32(protocol));
  env.Run();
}

void RegTestAnswer(RtcEnv& env, int32_t result, int32_t ttl, int hReg = -2) {
  TRtcRegRsp rsp{};
  rsp.m_emResult = result;
  rsp.m_nExpires = ttl;
  env.UpReg(emRtcRegisterRsp, rsp, hReg);
}

void RegTestExpectResult(RtcEnv& env, const char* name, bool success, uint32_t reason) {
  auto got = env.Svc().Prepone(name);
  got.WithBody(0, mtpbtest::U32(kRegTestRtc)).WithBody(1, mtpbtest::Bool(success)).WithBody(2, mtpbtest::U32(reason));
}

size_t RegTestRequests(RtcEnv& env) { return env.Adp().Sends(kReg, emRtcRegisterReq).size(); }

std::string RegTestId(const char* field) { return std::string(field, strnlen(field, 64)); }

class RegFlowTest : public ::testing::Test {
 protected:
  // Registered with the time to live; the inbox emptied.
  void Registered(uint32_t ttl = 30) {
    env.Register(ttl);
    ASSERT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistered);
    env.Svc().Clear();
    env.Adp().ClearCalls();
  }

  RtcEnv env;
};

TEST_F(RegFlowTest, RequestSendsRecordStoresCallIdAndSuccessReports) {
  RegTestSend(env, RegTestRequest());
  const auto sent = env.Adp().Sends(kReg, emRtcRegisterReq);
  ASSERT_EQ(sent.size(), 1u);
  const TRtcRegReq rec = sent[0].As<TRtcRegReq>();
  const std::string regId = RegTestId(rec.m_achCallId);
  EXPECT_FALSE(regId.empty());
  EXPECT_EQ(rec.m_nExpires, 30);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
  env.Svc().Prepone(ev::Ev_MT_SetRtcCallidCfg_Cmd).With(mtpbtest::Str(regId));
  EXPECT_EQ(rtcsvctest::Read<mt::TString>("emMt_Cfg_RtcCallid").value(), regId);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);

  RegTestAnswer(env, kRegTestOk, 30);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, true, kRegTestSuccess);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistered);
  EXPECT_EQ(env.Reg()->TimeToLive(), 30u);
  // The answer stopped the 20 s wait.
  env.Advance(20000);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

TEST_F(RegFlowTest, StoredCallIdIsRegisteredAgain) {
  rtcsvctest::Write("emMt_Cfg_RtcCallid", mtpbtest::Str("0123456789abcdef0123456789abcdef"));
  RegTestSend(env, RegTestRequest());
  const auto sent = env.Adp().Sends(kReg, emRtcRegisterReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(RegTestId(sent[0].As<TRtcRegReq>().m_achCallId), "0123456789abcdef0123456789abcdef");
  env.Svc().Prepone(ev::Ev_MT_SetRtcCallidCfg_Cmd).With(mtpbtest::Str("0123456789abcdef0123456789abcdef"));
}

TEST_F(RegFlowTest, UnusableRequestsAreIgnoredWithoutResult) {
  struct Row {
    const char* name;
    uint32_t protocol;
    const char* ip;
    const char* ipv6;
    uint32_t port;
  };
  const Row rows[] = {
      {"port 0", kRegTestRtc, "127.0.0.1", "", 0},
      {"neither IPv4 nor IPv6", kRegTestRtc, "0.0.0.0", "", 7961},
      {"not the RTC protocol", 1, "127.0.0.1", "", 7961},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    mt::TMtRegistReq req = RegTestRequest();
    req.mutable_rtc_addr()->set_ip(rtcsvctest::NetIp(row.ip));
    req.mutable_rtc_addr()->set_ip_v6(row.ipv6);
    req.mutable_rtc_addr()->set_port(row.port);
    RegTestSend(env, req, row.protocol);
  }
  // A request without its TMtRegistReq.
  env.Svc().Send(ev::Ev_Mtpa_RegistReq_Cmd, mtpbtest::U32(kRegTestRtc));
  env.Run();
  EXPECT_EQ(RegTestRequests(env), 0u);
  EXPECT_TRUE(env.Adp().Calls("zrtCreateNewRegist").empty());
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegIdle);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

TEST_F(RegFlowTest, IPv6ServerAddressIsUsable) {
  mt::TMtRegistReq req = RegTestRequest();
  req.mutable_rtc_addr()->set_ip(0);
  req.mutable_rtc_addr()->set_ip_v6("::1");
  RegTestSend(env, req);
  EXPECT_EQ(RegTestRequests(env), 1u);
}

TEST_F(RegFlowTest, RequestWhileRegisteredOnSameAddressReportsSuccessAgain) {
  Registered();
  RegTestSend(env, RegTestRequest());
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, true, kRegTestSuccess);
  EXPECT_EQ(RegTestRequests(env), 0u);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistered);
}

// A second request on the same address while the first registers or is
// registered is the normal case of a login (the address server's answer and
// the login settings both ask): the running registration is kept, and the
// refusal is a WARN line, no ERROR.
TEST_F(RegFlowTest, RepeatedRequestOnSameAddressIsKeptWithWarningOnly) {
  RegTestSend(env, RegTestRequest());
  ASSERT_EQ(RegTestRequests(env), 1u);
  for (const bool registered : {false, true}) {
    SCOPED_TRACE(registered ? "while registered" : "while registering");
    if (registered) {
      RegTestAnswer(env, kRegTestOk, 30);
      RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, true, kRegTestSuccess);
    }
    const auto state = registered ? CMtRtcReg::emRegRegistered : CMtRtcReg::emRegRegistering;
    ASSERT_EQ(env.Reg()->RegState(), state);
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/reg.log");
    RegTestSend(env, RegTestRequest());
    if (registered) RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, true, kRegTestSuccess);
    EXPECT_EQ(RegTestRequests(env), 1u) << "no second registration";
    EXPECT_EQ(env.Reg()->RegState(), state);
    const std::string text = log.Finish();
    EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcReg::OnRtcRegistCmd] current reg state: "), 1u) << text;
    EXPECT_EQ(log.Errors(), "");
  }
}

// A login asks twice: first from the address server's answer, before the
// account's settings are in (no user, no password), then with them, while
// the first is still on its way. The second is the registration the user
// wants: it takes the place of the first on a handle of its own, the first
// is closed, and its late refusal reports nothing. Only the second's answer
// is reported, at once, with no ERROR on the way.
TEST_F(RegFlowTest, AChangedRequestWhileTheFirstIsInFlightTakesItsPlace) {
  // A fresh profile: no registration id stored yet.
  rtcsvctest::Write("emMt_Cfg_RtcCallid", mtpbtest::Str(""));
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/reg.log");
  RegTestSend(env, RegTestRequest());
  ASSERT_EQ(RegTestRequests(env), 1u);
  const int first = env.Reg()->RegHandle();
  const std::string regId = RegTestId(env.Reg()->RegInfo().m_achCallId);

  mt::TMtRegistReq withUser = RegTestRequest();
  withUser.mutable_username()->set_type(mt::emE164);
  withUser.mutable_username()->set_alias("1234567");
  withUser.set_password("secret-of-the-test");
  RegTestSend(env, withUser);
  const auto sent = env.Adp().Sends(kReg, emRtcRegisterReq);
  ASSERT_EQ(sent.size(), 2u) << "the request with the account's user was dropped";
  const int second = env.Reg()->RegHandle();
  EXPECT_NE(second, first);
  EXPECT_EQ(sent[1].handle, second);
  const TRtcRegReq rec = sent[1].As<TRtcRegReq>();
  EXPECT_EQ(std::string(rec.m_achUserId, strnlen(rec.m_achUserId, sizeof rec.m_achUserId)), "1234567");
  EXPECT_EQ(RegTestId(rec.m_achCallId), regId) << "the same registration id";
  const auto closed = env.Adp().Calls("zrtCloseReg");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].handle, first);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);

  // The first one's refusal (no credentials) comes late: nothing changes.
  RegTestAnswer(env, 103, 30, first);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
  RegTestAnswer(env, kRegTestOk, 30, second);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, true, kRegTestSuccess);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistered);
  // The second one's wait for its answer is over, and the first one's was stopped.
  env.Advance(20000 + kRegTestLate);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  const std::string text = log.Finish();
  EXPECT_EQ(log.Errors(), "") << text;
}

TEST_F(RegFlowTest, RequestAfterAddressChangeRegistersAgainOnSameHandle) {
  mt::TNetUsedInfo net;
  net.set_ip(rtcsvctest::NetIp("10.0.0.1"));
  rtcsvctest::Write("emMt_Rt_NetUsedInfo", net);
  Registered();
  const int handle = env.Reg()->RegHandle();
  net.set_ip(rtcsvctest::NetIp("10.0.0.2"));
  rtcsvctest::Write("emMt_Rt_NetUsedInfo", net);
  RegTestSend(env, RegTestRequest());
  const auto sent = env.Adp().Sends(kReg, emRtcRegisterReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handle, handle);
  EXPECT_TRUE(env.Adp().Calls("zrtCreateNewRegist").empty());
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
}

TEST_F(RegFlowTest, FailureAnswersReportConvertedReasonAndDropHandle) {
  struct Row {
    int32_t result;
    uint32_t reason;
  };
  const Row rows[] = {{2, 72}, {3, 73}, {101, 74}, {102, 75}, {103, 76}, {104, 77}, {105, 78}, {7, 71}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    env.Adp().ClearCalls();
    RegTestSend(env, RegTestRequest());
    ASSERT_EQ(RegTestRequests(env), 1u);
    RegTestAnswer(env, row.result, 30);
    RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, row.reason);
    EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
    EXPECT_EQ(env.Reg()->RegHandle(), -1);
    EXPECT_EQ(RegTestRequests(env), 1u);  // no retry of its own
  }
  env.Advance(20000);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

TEST_F(RegFlowTest, AnswerZeroReportsFailureAndRegistersAtOnceOnNewHandle) {
  RegTestSend(env, RegTestRequest());
  const int first = env.Reg()->RegHandle();
  RegTestAnswer(env, 0, 30);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, kRegTestSuccess);
  const auto sent = env.Adp().Sends(kReg, emRtcRegisterReq);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].handle, first);
  EXPECT_EQ(sent[1].handle, env.Reg()->RegHandle());
  EXPECT_EQ(env.Adp().Calls("zrtCreateNewRegist").size(), 2u);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
  RegTestAnswer(env, kRegTestOk, 30);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, true, kRegTestSuccess);
}

TEST_F(RegFlowTest, AdapterFailuresEndInFailedStateWithUnreachable) {
  const char* fns[] = {"zrtCreateNewRegist", "zrtSendRegCtrlMsg"};
  for (const char* fn : fns) {
    SCOPED_TRACE(fn);
    env.Adp().FailNext(fn);
    RegTestSend(env, RegTestRequest());
    RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, kRegTestUnreach);
    EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
  }
  env.Svc().ExpectNone(ev::Ev_MT_SetRtcCallidCfg_Cmd);
  // Nothing waits for an answer.
  env.Advance(20000);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

TEST_F(RegFlowTest, NoAnswerWithin20sClosesRegistrationOnce) {
  RegTestSend(env, RegTestRequest());
  const int handle = env.Reg()->RegHandle();
  const std::string regId = RegTestId(env.Reg()->RegInfo().m_achCallId);
  env.Advance(19900);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  env.Advance(kRegTestLate);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, kRegTestUnreach);
  const auto closed = env.Adp().Calls("zrtCloseReg");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].handle, handle);
  EXPECT_EQ(closed[0].text, regId);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
  EXPECT_EQ(env.Reg()->RegHandle(), -1);
  // A late answer of the closed registration changes nothing.
  RegTestAnswer(env, kRegTestOk, 30, handle);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
}

TEST_F(RegFlowTest, AnswersOfAnotherHandleOrWithoutRecordChangeNothing) {
  RegTestSend(env, RegTestRequest());
  const int handle = env.Reg()->RegHandle();
  RegTestAnswer(env, kRegTestOk, 30, handle + 5);
  // The registration answer without its record (a TString instead).
  mt::TStackHandle h;
  h.set_call(handle);
  const mt::TString other = mtpbtest::Str("x");
  env.PostToService(rtcsvctest::Msg(ev::Ev_MtRtc_RegistReq_Ntf, {&h, &other}));
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
  // Still waiting for the real answer.
  env.Advance(20000 + kRegTestLate);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, kRegTestUnreach);
}

TEST_F(RegFlowTest, TimeToLiveZeroKeepsAliveEvery20s) {
  Registered(0);
  EXPECT_EQ(env.Reg()->TimeToLive(), 20u);
  env.Advance(19900);
  EXPECT_EQ(RegTestRequests(env), 0u);
  env.Advance(kRegTestLate);
  EXPECT_EQ(RegTestRequests(env), 1u);
  RegTestAnswer(env, kRegTestOk, 0);
  env.Advance(20000 + kRegTestLate);
  EXPECT_EQ(RegTestRequests(env), 2u);
  // Keep-alive answers report nothing.
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

TEST_F(RegFlowTest, ThreeMissedKeepalivesReportedOnceThenRequestFails) {
  Registered(30);
  const int handle = env.Reg()->RegHandle();
  // Steps a little longer than the time to live: each timer starts when
  // the one before fired.
  env.Advance(30000 + kRegTestLate);  // keep-alive 1
  EXPECT_EQ(RegTestRequests(env), 1u);
  env.Advance(30000 + kRegTestLate);  // miss 1, keep-alive 2
  env.Advance(30000 + kRegTestLate);  // miss 2, keep-alive 3
  EXPECT_EQ(env.Reg()->KeepaliveTimeouts(), 2u);
  EXPECT_EQ(RegTestRequests(env), 3u);
  env.Svc().ExpectNone(ev::Ev_Mtpa_KeepaliveRegResult_Ntf);
  env.Advance(30000 + kRegTestLate);  // miss 3: reported, closed; the next keep-alive has no handle
  env.Svc().Prepone(ev::Ev_Mtpa_KeepaliveRegResult_Ntf).With(mtpbtest::U32(kRegTestUnreach));
  const auto closed = env.Adp().Calls("zrtCloseReg");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].handle, handle);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, kRegTestUnreach);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
  // Nothing more, however long.
  env.Advance(120000);
  env.Svc().ExpectNone(ev::Ev_Mtpa_KeepaliveRegResult_Ntf);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  EXPECT_EQ(RegTestRequests(env), 3u);
}

TEST_F(RegFlowTest, KeepaliveAnswerResetsMissCount) {
  Registered(30);
  env.Advance(30000 + kRegTestLate);  // keep-alive 1
  env.Advance(30000 + kRegTestLate);  // miss 1, keep-alive 2
  EXPECT_EQ(env.Reg()->KeepaliveTimeouts(), 1u);
  RegTestAnswer(env, kRegTestOk, 30);
  EXPECT_EQ(env.Reg()->KeepaliveTimeouts(), 0u);
  env.Advance(30000 + kRegTestLate);  // the answered request is not a miss
  env.Advance(30000 + kRegTestLate);  // miss 1 again
  EXPECT_EQ(env.Reg()->KeepaliveTimeouts(), 1u);
  env.Svc().ExpectNone(ev::Ev_Mtpa_KeepaliveRegResult_Ntf);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

TEST_F(RegFlowTest, UnregisterSendsCallIdClearsStoreAndAnswerEndsIt) {
  Registered();
  const std::string regId = RegTestId(env.Reg()->RegInfo().m_achCallId);
  RegTestUnregister(env);
  const auto sent = env.Adp().Sends(kReg, emRtcUnRegisterReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(RegTestId(sent[0].As<TRtcUnRegMsg>().m_achCallId), regId);
  env.Svc().Prepone(ev::Ev_MT_SetRtcCallidCfg_Cmd).With(mtpbtest::Str(""));
  EXPECT_EQ(rtcsvctest::Read<mt::TString>("emMt_Cfg_RtcCallid").value(), "");
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegUnRegistering);
  // No keep-alive while unregistering.
  env.Advance(30000);
  EXPECT_EQ(RegTestRequests(env), 0u);

  TRtcUnRegMsg rsp{};
  env.UpReg(emRtcUnRegisterRsp, rsp);
  RegTestExpectResult(env, ev::Ev_Mtpa_UnRegResult_Ntf, true, kRegTestSuccess);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegIdle);
  EXPECT_EQ(env.Reg()->RegHandle(), -1);
  EXPECT_EQ(RegTestId(env.Reg()->RegInfo().m_achCallId), "");
}

TEST_F(RegFlowTest, UnregisterEdgeCases) {
  // Before any registration: nothing.
  RegTestUnregister(env);
  EXPECT_TRUE(env.Adp().Sends(kReg, emRtcUnRegisterReq).empty());
  Registered();
  // Another protocol: nothing.
  RegTestUnregister(env, 1);
  EXPECT_TRUE(env.Adp().Sends(kReg, emRtcUnRegisterReq).empty());
  // An unregister answer while registered is ignored.
  TRtcUnRegMsg rsp{};
  env.UpReg(emRtcUnRegisterRsp, rsp);
  env.Svc().ExpectNone(ev::Ev_Mtpa_UnRegResult_Ntf);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistered);
  // A send failure reports the unregistration as failed; the state moves on.
  env.Adp().FailNext("zrtSendRegCtrlMsg");
  RegTestUnregister(env);
  RegTestExpectResult(env, ev::Ev_Mtpa_UnRegResult_Ntf, false, kRegTestUnreach);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegUnRegistering);
  // A new request while unregistering registers on a new handle.
  RegTestSend(env, RegTestRequest());
  EXPECT_EQ(env.Adp().Calls("zrtCreateNewRegist").size(), 1u);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
}

TEST_F(RegFlowTest, DisconnectNotices) {
  // Reason 3 (the transport was deleted) while registered: again on the same handle.
  Registered();
  const int handle = env.Reg()->RegHandle();
  TRtcUnRegMsg notice{};
  notice.m_emReason = 3;
  env.UpReg(emRtcRegTransportLost, notice);
  auto sent = env.Adp().Sends(kReg, emRtcRegisterReq);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].handle, handle);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
  RegTestAnswer(env, kRegTestOk, 30);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, true, kRegTestSuccess);

  // Reason 3 when the request cannot be sent: failed, unreachable.
  env.Adp().FailNext("zrtSendRegCtrlMsg");
  env.UpReg(emRtcRegTransportLost, notice);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, kRegTestUnreach);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
  EXPECT_EQ(env.Reg()->RegHandle(), -1);

  // Another reason: failed with that reason.
  env.Adp().ClearCalls();
  RegTestSend(env, RegTestRequest());
  RegTestAnswer(env, kRegTestOk, 30);
  env.Svc().Clear();
  notice.m_emReason = 2;
  env.UpReg(emRtcRegTransportLost, notice);
  RegTestExpectResult(env, ev::Ev_Mtpa_RegResult_Ntf, false, kRegTestUnreach);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
  EXPECT_EQ(env.Reg()->RegHandle(), -1);
  EXPECT_EQ(RegTestId(env.Reg()->RegInfo().m_achCallId), "");
  // The keep-alive stopped with it.
  env.Advance(60000);
  EXPECT_EQ(RegTestRequests(env), 1u);
}

TEST_F(RegFlowTest, DisconnectReason3WhenNotRegisteredOnlyStopsTimers) {
  TRtcUnRegMsg notice{};
  notice.m_emReason = 3;
  env.UpReg(emRtcRegTransportLost, notice);
  EXPECT_EQ(RegTestRequests(env), 0u);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegIdle);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

TEST_F(RegFlowTest, RedirectIsAnsweredWithFacilityFromOwnAddress) {
  mt::TNetUsedInfo net;
  net.set_ip(rtcsvctest::NetIp("10.1.2.3"));
  net.set_ipv6("fe80::12");
  rtcsvctest::Write("emMt_Rt_NetUsedInfo", net);
  struct Row {
    const char* name;
    int32_t family;
    std::vector<uint8_t> own;  // leading address bytes expected
  };
  const Row rows[] = {
      {"IPv4", kRtcAddrFamilyV4, {10, 1, 2, 3}},
      {"IPv6", kRtcAddrFamilyV6, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env.Adp().ClearCalls();
    // The adapter hands the frame's addresses, then the record.
    tagReceivedAddrs addrs{};
    TRtcRedirectInd ind{};
    rtcsvctest::SetText(ind.m_achCallId, "redirect-id-1");
    ind.m_tRedirectAddr.nFamily = row.family;
    ind.m_tRedirectAddr.abyAddr[0] = 172;
    ind.m_tRedirectAddr.wPort = 7961;
    std::string buf(reinterpret_cast<const char*>(&addrs), sizeof(addrs));
    buf.append(reinterpret_cast<const char*>(&ind), sizeof(ind));
    ASSERT_TRUE(env.Adp().UpWithoutCall(emRtcRedirectInd, buf.data(), static_cast<uint16_t>(buf.size())));
    env.Run();
    const auto sent = env.Adp().Sends(kWithoutCall, emRtcFacility);
    ASSERT_EQ(sent.size(), 1u);
    const TRtcRedirectResult facility = sent[0].As<TRtcRedirectResult>();
    EXPECT_EQ(facility.m_tLocalAddr.nFamily, row.family);
    EXPECT_EQ(std::memcmp(facility.m_tLocalAddr.abyAddr, row.own.data(), row.own.size()), 0);
    EXPECT_EQ(facility.m_tLocalAddr.wPort, 0);
    EXPECT_EQ(facility.m_tPeerAddr.abyAddr[0], 172);
    EXPECT_EQ(facility.m_tPeerAddr.wPort, 7961);
    EXPECT_STREQ(facility.m_achIdentifier, "redirect-id-1");
    EXPECT_EQ(facility.m_emReason, 4);
  }
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegIdle);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);
}

}  // namespace
