// The service's routing: messages without a call, a second incoming call,
// messages of another call handle, the binding's names from other senders,
// and the SDP records of dropped messages.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "frame_log.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcadp.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::RtcEnv;

// The parameters are 64 bits wide so that a test can also build handles that do not fit into an
// int.
mt::TStackHandle FrameHandle(int64_t call, int64_t app = 0) {
  mt::TStackHandle handle;
  handle.set_call(call);
  handle.set_app_call(app);
  return handle;
}

// The length is passed along because a record's bytes contain zeros, and a string built from the
// pointer alone would end at the first one.
mt::TBytes FrameBytes(const void* data, size_t len) {
  mt::TBytes bytes;
  bytes.set_value(std::string(static_cast<const char*>(data), len));
  return bytes;
}

// The record is zeroed first, since it is sent as raw bytes and unset fields would otherwise carry
// random content.
TRtcCallParam FrameCallRecord(const char* callId) {
  TRtcCallParam rec{};
  rtcsvctest::SetText(rec.m_achCallId, callId);
  rtcsvctest::SetText(rec.m_achCaller, "caller");
  rtcsvctest::SetText(rec.m_achCallerUser, "1112223");
  return rec;
}

// The order of the members matters. The log file's path comes from env_, so env_ must be built
// first; it is also destroyed last, so the bus still exists when the capture ends.
class FrameRoute : public ::testing::Test {
 protected:
  RtcEnv env_;
  rtcsvctest::FrameLogCapture log_{env_.Fx().Base() + "/frame.log"};
};

TEST_F(FrameRoute, HangupWithoutCallIsNotProcessedAndSendsNothing) {
  env_.Svc().Send(ev::Ev_Mtpa_Hangup_Cmd, mtpbtest::U32(1));
  env_.Run();
  const std::string text = log_.Finish();
  EXPECT_NE(text.find("[CMtRtcServiceIns::MessageProc] not process msgid: Ev_Mtpa_Hangup_Cmd"), std::string::npos)
      << text;
  EXPECT_TRUE(env_.Adp().Sends(rtcsvctest::kCall).empty());
  env_.Svc().ExpectNothingElse();
}

// Call control refusing a SIP or H.323 call sends its hang-up with that
// stack's protocol; it reaches this service too and is no fault here.
TEST_F(FrameRoute, HangupOfAnotherStackWithoutCallIsLeftAloneWithoutAnError) {
  CMtMsg hangup;
  hangup.SetMsgId(ev::Ev_Mtpa_Hangup_Cmd);
  hangup.AddBody(mtpbtest::U32(1));
  // This second body makes the difference from the test above. With a protocol that is not RTC the
  // call handler takes the message and returns, while a hang-up without a protocol ends as not
  // processed.
  hangup.AddBody(mtpbtest::U32(mt::emsip));
  env_.Svc().Send(hangup);
  env_.Run();
  const std::string text = log_.Finish();
  EXPECT_NE(text.find("[CMtRtcCall::OnRtcHangupCall] not rtc, return"), std::string::npos) << text;
  EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
  EXPECT_TRUE(env_.Adp().Sends(rtcsvctest::kCall).empty());
  env_.Svc().ExpectNothingElse();
}

// The bridge's answers to a connection's requests can come after the
// hang-up; each is dropped with a warning, none is a fault.
TEST_F(FrameRoute, BridgeAnswersAfterTheCallEndedAreDroppedWithoutAnError) {
  for (const char* name :
       {ev::Ev_MT_FingerPrint_Ntf, ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_GetAnswer_Ntf}) {
    SCOPED_TRACE(name);
    mt::TU32 connection;
    connection.set_value(0);
    mt::TString text;
    text.set_value("sha-256 AB:CD");
    CMtMsg late;
    late.SetMsgId(name);
    late.AddBody(connection);
    late.AddBody(text);
    env_.Svc().Send(late);
  }
  env_.Run();
  const std::string text = log_.Finish();
  // The names are checked only after all three messages were sent, because the log text is
  // complete once the capture has finished.
  for (const char* name :
       {ev::Ev_MT_FingerPrint_Ntf, ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_GetAnswer_Ntf}) {
    EXPECT_NE(text.find(std::string(name) + " after the call ended, dropped"), std::string::npos) << text;
  }
  EXPECT_EQ(text.find("not process msgid"), std::string::npos) << text;
  env_.Svc().ExpectNothingElse();
}

// The window asks for the conference's status every few seconds; a request
// that crosses the hang-up finds no call and is no fault.
TEST_F(FrameRoute, AStatusRequestAfterTheCallEndedIsDroppedWithoutAnError) {
  env_.Svc().Send(ev::Ev_Mtpa_GetConfInfo_Req);
  env_.Run();
  const std::string text = log_.Finish();
  EXPECT_NE(text.find(std::string(ev::Ev_Mtpa_GetConfInfo_Req) + " after the call ended, dropped"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
  EXPECT_TRUE(env_.Adp().Sends(rtcsvctest::kCall).empty());
}

TEST_F(FrameRoute, LocalAddressChangeWithoutCallIsTakenQuietly) {
  env_.Svc().Send(ev::Ev_MT_UIChangeLocalIP_Ntf);
  env_.Run();
  const std::string text = log_.Finish();
  EXPECT_EQ(text.find("not process msgid"), std::string::npos) << text;
  // Checking for the handler's line as well shows that the registration part took the message, and
  // not merely that nobody complained.
  EXPECT_NE(text.find("[CMtRtcReg::OnUIChangeLocalIPNtf]"), std::string::npos) << text;
  EXPECT_TRUE(env_.Adp().Sends(rtcsvctest::kCall).empty());
  env_.Svc().ExpectNothingElse();
}

TEST_F(FrameRoute, SecondIncomingCallIsRefusedBusyAndTheBoundCallStays) {
  env_.UpCall(emRtcCallCallIncomming, FrameCallRecord("first-call"), 5);
  ASSERT_EQ(env_.CallHandle(), 5);
  // The first call's notice is taken out here, so that the check for no further incoming notice
  // below speaks of the second call alone.
  env_.Svc().Prepone(ev::Ev_Mtpa_CallIncoming_Ntf);
  const uint32_t state = env_.Call()->CallState();

  env_.UpCall(emRtcCallCallIncomming, FrameCallRecord("second-call"), 6);
  const auto byes = env_.Adp().Sends(rtcsvctest::kCall, emRtcCallBye);
  // There must be exactly one bye, with handle 6 and the second call's id. A bye for handle 5
  // would hang up the call in progress.
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0].handle, 6);
  EXPECT_STREQ(byes[0].As<TRtcDisconnect>().m_achCallId, "second-call");
  EXPECT_EQ(env_.CallHandle(), 5);
  EXPECT_EQ(env_.Call()->CallState(), state);
  env_.Svc().ExpectNone(ev::Ev_Mtpa_CallIncoming_Ntf);
  // The refused call was never announced, so its end must not be reported either.
  env_.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
}

TEST_F(FrameRoute, SecondIncomingCallWithoutRecordIsDroppedSilently) {
  env_.UpCall(emRtcCallCallIncomming, FrameCallRecord("first-call"), 5);
  env_.Adp().ClearCalls();
  env_.Svc().Clear();
  const mt::TStackHandle other = FrameHandle(6);
  // The message has a handle but no call record. In the test above the bye carried the call id
  // from the record; here there is none to take it from, and nothing is sent.
  env_.PostToService(rtcsvctest::Msg(ev::Ev_MtRtc_CallIncoming_Cmd, {&other}));
  EXPECT_TRUE(env_.Adp().Calls().empty());
  EXPECT_EQ(env_.CallHandle(), 5);
  env_.Svc().ExpectNothingElse();
}

TEST_F(FrameRoute, ConferenceMessageOfAnotherCallHandleIsDropped) {
  env_.Connect();
  const int bound = env_.CallHandle();
  ASSERT_GE(bound, 0);
  // What the connecting itself produced is removed first, otherwise the checks for nothing else
  // would trip over it.
  env_.Drain();

  TRtcTermNumber number{};
  number.m_wMcu = 192;
  number.m_wMt = 3;
  // One more than the bound handle is certain to be another call's, whatever number Connect chose.
  env_.UpConf(3, number, bound + 1);
  const std::string text = log_.Finish();
  EXPECT_NE(text.find("[CMtRtcServiceIns::MessageProc] msgid: Ev_MT_TerminalAssign_Ntf call_handle is error, not "
                      "process"),
            std::string::npos)
      << text;
  env_.Svc().ExpectNothingElse();
  env_.Mp().ExpectNothingElse();
  EXPECT_TRUE(env_.Adp().Sends(rtcsvctest::kConf).empty());
  EXPECT_EQ(env_.CallHandle(), bound);
}

TEST_F(FrameRoute, HandleThatNoSignallingHandleCanBeIsDropped) {
  env_.Connect();
  env_.Svc().Clear();
  env_.Adp().ClearCalls();
  // The values are 2147483648 and -2147483649, each one step outside the range of int. The cast
  // comes before the addition so that the sum is formed in 64 bits; in int it would overflow. The
  // first handle is wrong in its call part, the second only in its application part, so both parts
  // must be checked.
  const mt::TStackHandle handles[] = {FrameHandle(int64_t{INT_MAX} + 1), FrameHandle(0, int64_t{INT_MIN} - 1)};
  for (const mt::TStackHandle& handle : handles) {
    const mt::TBytes bytes;
    env_.PostToService(rtcsvctest::Msg(ev::Ev_MtRtc_CallDisConnected_Cmd, {&handle, &bytes}));
  }
  // A count of two shows that each handle was refused by the range check, not just one of them.
  EXPECT_EQ(rtcsvctest::FrameCount(log_.Finish(), "Ev_MtRtc_CallDisConnected_Cmd call_handle is error"), 2u);
  env_.Svc().ExpectNothingElse();
  EXPECT_GE(env_.CallHandle(), 0);
}

TEST_F(FrameRoute, BindingNamesAreTakenFromTheServiceItselfOnly) {
  // Each would change state or send if the service took it.
  const TRtcRegRsp regRsp{};
  const TRtcCallParam call = FrameCallRecord("foreign");
  const mt::TStackHandle handle = FrameHandle(0);
  const mt::TBytes regBytes = FrameBytes(&regRsp, sizeof regRsp);
  const mt::TBytes callBytes = FrameBytes(&call, sizeof call);
  const char* const names[] = {ev::Ev_MtRtc_RegistReq_Ntf, ev::Ev_MtRtc_CallIncoming_Cmd,
                               ev::Ev_MtRtc_CallConnected_Cmd, ev::Ev_MT_TerminalAssign_Ntf};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The name is turned into a string so that the texts are compared and not the pointers. Each
    // binding message gets a filled body, so it cannot be dropped merely for lacking one.
    const mt::TBytes& bytes = std::string(name) == ev::Ev_MtRtc_RegistReq_Ntf ? regBytes : callBytes;
    const CMtMsg msg = rtcsvctest::Msg(name, {&handle, &bytes});
    std::string encoded;
    ASSERT_TRUE(msg.Encode(encoded));
    // Straight into the service's mailbox, and through the bus.
    ASSERT_EQ(env_.Svc().PostRaw(kMtRtcServiceInsId, EV_MTMSG, encoded.data(), static_cast<uint16_t>(encoded.size())),
              0);
    env_.Svc().Send(msg);
    env_.Run();
  }
  const std::string text = log_.Finish();
  for (const char* name : names) {
    // Received and dropped once: the direct post; the bus delivers none of them.
    EXPECT_EQ(rtcsvctest::FrameCount(text, std::string("[CMtRtcServiceIns::MessageProc] msgid: ") + name + " from 0x"), 1u)
        << name << "\n" << text;
    EXPECT_EQ(rtcsvctest::FrameCount(text, std::string("receive msgid: ") + name + " "), 1u) << name;
  }
  // An accepted incoming call would have bound handle 0, so -1 shows that none of the messages
  // took effect.
  EXPECT_EQ(env_.CallHandle(), -1);
  EXPECT_TRUE(env_.Adp().Sends(rtcsvctest::kCall).empty());
  env_.Svc().ExpectNothingElse();

  // The same from the service itself is taken.
  const mt::TStackHandle own = FrameHandle(4);
  // The counter-check uses the same name and the same record bytes. That it binds handle 4 now
  // shows that the sender, not the content, was the reason for the drops above.
  env_.PostToService(rtcsvctest::Msg(ev::Ev_MtRtc_CallIncoming_Cmd, {&own, &callBytes}));
  EXPECT_EQ(env_.CallHandle(), 4);
  env_.Svc().Prepone(ev::Ev_Mtpa_CallIncoming_Ntf);
}

TEST_F(FrameRoute, UnmappedConferenceTypeIsNotProcessed) {
  env_.Connect();
  env_.Svc().Clear();
  env_.Mp().Clear();
  const TRtcFingerprint fp{};
  env_.UpConf(emRtcConfTransportReq, fp);
  const std::string text = log_.Finish();
  // The two blanks after the colon are intended: this type has no message name, so the place where
  // the name would stand is empty.
  EXPECT_NE(text.find("[CMtRtcServiceIns::MessageProc] not process msgid:  "), std::string::npos) << text;
  env_.Svc().ExpectNothingElse();
  env_.Mp().ExpectNothingElse();
}

// recordinfo_notify (the recording's state and mode, which the conference
// learns from confinfo_ind) is taken without action: nothing is posted or
// sent, no fault is logged, and the call goes on.
TEST_F(FrameRoute, RecordInfoNoticeIsTakenQuietly) {
  env_.Connect();
  env_.Svc().Clear();
  env_.Mp().Clear();
  TRtcRecordInfo info{};
  info.m_nRecordType = 1;
  info.m_nRecordMode = 1;
  env_.UpConf(64, info);
  const std::string text = log_.Finish();
  // The line comes from the binding, so the notice ends there and no message for the service is
  // made from it.
  EXPECT_NE(text.find("[CMtRtcAdp::OnCBConfCtrlMsg] wMsgType=64 (recordinfo_notify), no action "), std::string::npos)
      << text;
  EXPECT_EQ(text.find("not process msgid"), std::string::npos) << text;
  EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
  env_.Svc().ExpectNothingElse();
  env_.Mp().ExpectNothingElse();
  EXPECT_NE(env_.CallHandle(), -1);
}

TEST_F(FrameRoute, SdpRecordOfADroppedMessageIsFreed) {
  TRtcSdpClientParam sdp;
  rtcsvctest::SetText(sdp.m_achTransportId, "tp-1");
  sdp.m_strSdp = "v=0\r\n";
  CMtRtcAdp* adp = CMtRtcAdp::GetInstance();
  // The binding is a single instance for the whole process, so records left by other tests are
  // cleared before anything is counted.
  adp->ClearSdp();
  struct Row {
    const char* what;
    bool connect;
    int hCall;  // -2: the bound call's
  };
  // The order of the rows matters, as both use the same environment: once the second row has
  // connected, there is no state without a call left to test.
  const Row rows[] = {
      {"no call bound", false, 0},
      {"another call's handle", true, 77},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.connect) env_.Connect();
    // The SDP text is kept in the binding while the message is on its way. A message that is
    // dropped must still release its record, or the count would grow with each one; both kinds
    // that carry such a record are tried.
    env_.UpConf(emRtcConfSdpPubAnswer, sdp, row.hCall);
    env_.UpConf(emRtcConfSdpSubOffer, sdp, row.hCall);
    EXPECT_EQ(adp->SdpCount(), 0u);
  }
}

}  // namespace
