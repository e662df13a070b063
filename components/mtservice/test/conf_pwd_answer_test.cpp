// The conference password: the MC's request asks the desktop side (or, in a
// conference this terminal created, is answered at once with the password
// it was created with); the answer goes to the MC in the clear or as the MD5
// digest a SIP MC asked for, and is followed by the name, information and
// chair requests. One request is answered once; a repeated request asks the
// user once; an answer without a password keeps the request open. Neither
// the password nor its digest reaches the log.

#include <string>

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include "conf_ctrl_fixture.h"
#include "structbase.pb.h"

namespace {

using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::WriteKey;

constexpr char kConfPwdEntered[] = "Conf-Secret-9";
constexpr char kConfPwdEnteredMd5[] = "9a7a17af019b2d76bb28119ae2bfba31";
constexpr char kConfPwdCreated[] = "Created-Secret-5";
constexpr char kConfPwdCreatedMd5[] = "a55040041473952d427ff5174a6721a0";
constexpr char kConfPwdEmptyMd5[] = "d41d8cd98f00b204e9800998ecf8427e";
constexpr char kConfPwdPaUserData[] = "mtpa*0*0";

mt::TBytes ConfPwdBytes(const std::string& value) {
  mt::TBytes bytes;
  bytes.set_value(value);
  return bytes;
}

// Conference control in a conference over `protocol` with the local label
// (192, 2); the desktop side hears the password request, the protocol side
// the answer and the requests after it.
void ConfPwdPeers(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_McReqPassword_Cmd});
  f.Pa().Subscribe({ev::Ev_Mtpa_McGetTerPwd_Rsp, ev::Ev_Mtpa_TerGetAllTerName_Req, ev::Ev_Mtpa_GetConfInfo_Req,
                    ev::Ev_Mtpa_MakeMeChair_Req});
}

void ConfPwdInConference(ConfCtrlFixture& f, uint32_t protocol) {
  ConfPwdPeers(f);
  f.InConference(protocol);
  f.Label(192, 2);
}

// A call over `protocol` placed by the desktop side to create a conference
// with `pwd`, connected to the MCU and in conference, with the local label
// (192, 2); every inbox emptied.
void ConfPwdCreatedConference(ConfCtrlFixture& f, uint32_t protocol, const std::string& pwd) {
  ConfPwdPeers(f);
  mt::TMtCallParam call;
  call.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
  call.set_call_rate(1024);
  if (protocol == mt::emrtc) {
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    call.set_call_addr_type(mt::emAddrE164);
    mt::TMtAlias* alias = call.mutable_called_alias()->add_alias();
    alias->set_type(mt::emE164);
    alias->set_alias("9000");
  } else {
    call.set_call_addr_type(mt::emAddrIP);
    call.mutable_called_addr()->set_ip(callouttest::PeerIp("10.0.0.9"));
  }
  call.set_bcreate_conf(true);
  call.mutable_conf_base_info()->set_conf_name("weekly");
  call.mutable_conf_base_info()->set_conf_pwd(pwd);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, call);
  f.Bus().RunUntilIdle();
  ASSERT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallOuting) << "the call was not placed";

  mt::TMtCallParam peer;
  peer.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
  peer.set_call_rate(1024);
  peer.set_endpoint_type(mt::emEndpointTypeMCU);
  peer.set_peer_vender_id(2);
  peer.set_callid("conf-call-1");
  peer.set_is_peerstack_5p0(true);
  f.Pa().Send(ev::Ev_Mtpa_CallConnected_Ntf, peer);
  f.Bus().RunUntilIdle();
  if (protocol != mt::emrtc) f.Pa().Send(ev::Ev_Mtpa_MccStart_Ntf);
  f.Bus().RunUntilIdle();
  ASSERT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallMCC) << "the conference did not start";
  ASSERT_EQ(ConfCtrlFixture::Call().m_bCreateConf, 1u);
  ASSERT_EQ(ConfCtrlFixture::Call().m_tConfBaseInfo.conf_pwd(), pwd);
  f.ClearAll();
  f.Label(192, 2);
}

// The MC's request, with the digest flag as given (none: no body).
void ConfPwdMcAsks(ConfCtrlFixture& f, const google::protobuf::Message* flag) {
  if (flag != nullptr) {
    f.Pa().Send(ev::Ev_Mtpa_McGetTerPwd_Req, *flag);
  } else {
    f.Pa().Send(ev::Ev_Mtpa_McGetTerPwd_Req);
  }
  f.Bus().RunUntilIdle();
}

// The answer the MC got: the label, the password as `value`, and the true
// flag of a digest; then the name request (not over RTC) and the
// information request, and the chair request of a created conference.
void ConfPwdExpectAnswer(ConfCtrlFixture& f, uint32_t protocol, const std::string& value, bool digest,
                         bool created) {
  auto rsp = f.Pa().Expect(ev::Ev_Mtpa_McGetTerPwd_Rsp);
  rsp.With(Id(192, 2)).With(ConfPwdBytes(value)).WithUserData(kConfPwdPaUserData);
  if (digest) {
    rsp.With(Bool(true)).WithBodyCount(3);
  } else {
    rsp.WithBodyCount(2);
  }
  if (protocol != mt::emrtc) f.Pa().Expect(ev::Ev_Mtpa_TerGetAllTerName_Req).WithBodyCount(0);
  f.Pa().Expect(ev::Ev_Mtpa_GetConfInfo_Req).WithBodyCount(0);
  if (created) f.Pa().Expect(ev::Ev_Mtpa_MakeMeChair_Req).WithBodyCount(0);
  f.ExpectNothingElse();
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bNeedEnterPwd, 0u);
}

struct ConfPwdAnswerRow {
  const char* name;
  uint32_t protocol;
  int flag;  // the MC's first body: -1 none, 0 / 1 a TBOOL32, 2 a TU32 of 1
  const char* entered;
  const char* sent;  // what the MC gets
  bool digest;
};

// The user's password reaches the MC as a digest only when a SIP MC asked
// for one with a true TBOOL32.
TEST(ConfPwdAnswer, DigestOnlyWhenASipMcAsksForIt) {
  const ConfPwdAnswerRow rows[] = {
      {"sip asks digest", mt::emsip, 1, kConfPwdEntered, kConfPwdEnteredMd5, true},
      {"sip asks digest of empty", mt::emsip, 1, "", kConfPwdEmptyMd5, true},
      {"sip asks plain", mt::emsip, 0, kConfPwdEntered, kConfPwdEntered, false},
      {"sip no flag", mt::emsip, -1, kConfPwdEntered, kConfPwdEntered, false},
      {"sip flag mistyped", mt::emsip, 2, kConfPwdEntered, kConfPwdEntered, false},
      {"h323 asks digest", mt::em323, 1, kConfPwdEntered, kConfPwdEntered, false},
      {"rtc asks digest", mt::emrtc, 1, kConfPwdEntered, kConfPwdEntered, false},
      {"rtc empty plain", mt::emrtc, -1, "", "", false},
  };
  for (const ConfPwdAnswerRow& row : rows) {
    SCOPED_TRACE(row.name);
    ConfCtrlFixture f;
    ConfPwdInConference(f, row.protocol);
    svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_pwd_answer.log", log4cplus::ERROR_LOG_LEVEL);
    const mt::TBOOL32 flag = Bool(row.flag == 1);
    const mt::TU32 mistyped = U32(1);
    ConfPwdMcAsks(f, row.flag < 0 ? nullptr : row.flag == 2 ? static_cast<const google::protobuf::Message*>(&mistyped)
                                                             : &flag);
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd).WithBodyCount(0);
    f.ExpectNothingElse();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bNeedEnterPwd, 1u);
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bEncPwd, row.digest ? 1u : 0u);

    f.Ui().Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, ConfPwdBytes(row.entered));
    f.Bus().RunUntilIdle();
    ConfPwdExpectAnswer(f, row.protocol, row.sent, row.digest, false);
    errors.Stop();
    EXPECT_EQ(errors.Text(), "");
  }
}

// One request, one answer: a second answer and an answer nobody asked for
// are refused with an error line each.
TEST(ConfPwdAnswer, OneAnswerPerRequest) {
  ConfCtrlFixture f;
  ConfPwdInConference(f, mt::emsip);
  svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_pwd_answer.log", log4cplus::ERROR_LOG_LEVEL);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, ConfPwdBytes(kConfPwdEntered));
  f.ExpectNothingElse();

  ConfPwdMcAsks(f, nullptr);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, ConfPwdBytes(kConfPwdEntered));
  f.Bus().RunUntilIdle();
  ConfPwdExpectAnswer(f, mt::emsip, kConfPwdEntered, false, false);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, ConfPwdBytes("Second-Try-1"));
  f.ExpectNothingElse();
  errors.Stop();
  const std::string text = errors.Text();
  const std::string refused = "[CMtConfCtrl::OnUIRspPwdCmd] not need pwd,so return";
  const size_t first = text.find(refused);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(refused, first + 1), std::string::npos) << text;
  EXPECT_EQ(text.find("Second-Try-1"), std::string::npos);
}

// A request repeated while the user is asked is dropped: the desktop side
// is asked once and the first request's digest flag stands.
TEST(ConfPwdAnswer, RepeatedRequestAsksTheUserOnce) {
  ConfCtrlFixture f;
  ConfPwdInConference(f, mt::emsip);
  const mt::TBOOL32 plain = Bool(false);
  const mt::TBOOL32 digest = Bool(true);
  ConfPwdMcAsks(f, &plain);
  ConfPwdMcAsks(f, &digest);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd);
  f.ExpectNothingElse();
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bEncPwd, 0u);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, ConfPwdBytes(kConfPwdEntered));
  f.Bus().RunUntilIdle();
  ConfPwdExpectAnswer(f, mt::emsip, kConfPwdEntered, false, false);
}

// An answer without a TBytes first body sends nothing and keeps the request
// open for the next answer.
TEST(ConfPwdAnswer, AnswerWithoutPasswordKeepsTheRequestOpen) {
  struct Row {
    const char* name;
    CMtMsg msg;
  };
  const Row rows[] = {
      {"no body", svctest::Msg(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd)},
      {"a TString", svctest::Msg(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, Str(kConfPwdEntered))},
      {"a TU32", svctest::Msg(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, U32(7))},
      {"TBytes second", svctest::Msg(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, Bool(true), ConfPwdBytes(kConfPwdEntered))},
  };
  ConfCtrlFixture f;
  ConfPwdInConference(f, mt::em323);
  ConfPwdMcAsks(f, nullptr);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    f.Ui().Send(row.msg);
    f.ExpectNothingElse();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bNeedEnterPwd, 1u);
  }
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, ConfPwdBytes(kConfPwdEntered));
  f.Bus().RunUntilIdle();
  ConfPwdExpectAnswer(f, mt::em323, kConfPwdEntered, false, false);
}

struct ConfPwdCreatedRow {
  const char* name;
  uint32_t protocol;
  bool encInfo;  // a conference information with is_enc_pwd came first
  const char* sent;
  bool digest;
};

// A conference this terminal created: the MC's request is answered at once
// with the conference's own password (the desktop side is not asked), in
// the form the conference information asked for (the request's own flag
// does not count here), then the chair is asked for.
TEST(ConfPwdAnswer, CreatedConferenceAnswersWithoutTheDesktop) {
  const ConfPwdCreatedRow rows[] = {
      {"rtc", mt::emrtc, false, kConfPwdCreated, false},
      {"sip asks digest, plain kept", mt::emsip, false, kConfPwdCreated, false},
      {"sip digest from the information", mt::emsip, true, kConfPwdCreatedMd5, true},
      {"h323 digest flag ignored", mt::em323, true, kConfPwdCreated, false},
  };
  for (const ConfPwdCreatedRow& row : rows) {
    SCOPED_TRACE(row.name);
    ConfCtrlFixture f;
    ConfPwdCreatedConference(f, row.protocol, kConfPwdCreated);
    svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_pwd_answer.log", log4cplus::ERROR_LOG_LEVEL);
    if (row.encInfo) {
      mt::TMtConfInfo info;
      info.set_is_enc_pwd(true);
      f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, info);
      f.ClearAll();
    }
    const mt::TBOOL32 digest = Bool(true);
    ConfPwdMcAsks(f, &digest);
    f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd);
    ConfPwdExpectAnswer(f, row.protocol, row.sent, row.digest, true);
    // The creator's flag stays until the chair is gained.
    EXPECT_EQ(ConfCtrlFixture::Call().m_bCreateConf, 1u);
    errors.Stop();
    EXPECT_EQ(errors.Text(), "");
  }
}

// The whole exchange (asked, created, changed; plain and digest) leaves
// neither a password nor a digest in any log line.
TEST(ConfPwdAnswer, PasswordsNeverReachTheLog) {
  constexpr char kChanged[] = "New-Conf-Secret-4";
  constexpr char kChangedMd5[] = "ac52dc0dcf78b88c1e7e00fdc6284f54";
  constexpr char kInInfo[] = "Info-Secret-6";
  ConfCtrlFixture f;
  f.Pa().Subscribe({ev::Ev_Mtpa_ModifyConfPwd_Req});
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_ConfInfo_Ntf});
  svctest::LevelLogCapture log(::testing::TempDir() + "conf_pwd_answer.log");  // DEBUG lines too
  ConfPwdCreatedConference(f, mt::emsip, kConfPwdCreated);

  mt::TMtConfInfo info;
  info.set_is_enc_pwd(true);
  info.set_conf_pwd(kInInfo);
  info.set_conf_name("weekly");
  f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, info);
  const mt::TBOOL32 digest = Bool(true);
  ConfPwdMcAsks(f, &digest);  // created: the digest of the conference's password
  f.Pa().Prepone(ev::Ev_Mtpa_McGetTerPwd_Rsp).WithBody(1, ConfPwdBytes(kConfPwdCreatedMd5));
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, Bool(true), ConfPwdBytes(kChanged)));
  f.Bus().RunUntilIdle();
  f.Pa().Prepone(ev::Ev_Mtpa_ModifyConfPwd_Req).WithBody(1, ConfPwdBytes(kChangedMd5)).WithBody(2, Bool(true));

  ConfCtrlFixture::Call().m_bCreateConf = 0;  // from here the user answers
  info.set_is_enc_pwd(false);
  f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, info);
  ConfPwdMcAsks(f, nullptr);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, ConfPwdBytes(kConfPwdEntered));
  f.Bus().RunUntilIdle();
  f.Pa().Prepone(ev::Ev_Mtpa_McGetTerPwd_Rsp).WithBody(1, ConfPwdBytes(kConfPwdEntered));
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, Bool(true), ConfPwdBytes(kChanged)));
  f.Bus().RunUntilIdle();
  f.Pa().Prepone(ev::Ev_Mtpa_ModifyConfPwd_Req).WithBody(1, ConfPwdBytes(kChanged)).WithBodyCount(2);
  f.Bus().RunUntilIdle();
  log.Stop();

  const std::string text = log.All();
  EXPECT_NE(text.find("[CMtConfCtrl::OnUIRspPwdCmd] m_bEncPwd == TRUE"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtConfCtrl::OnUIModifyConfPwd_Cmd] use password=1"), std::string::npos) << text;
  for (const char* secret :
       {kConfPwdCreated, kConfPwdCreatedMd5, kChanged, kChangedMd5, kInInfo, kConfPwdEntered, kConfPwdEnteredMd5}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
