// A meeting change on the running service: the platform ends the call with
// reason 23 and calls the terminal again; the next call is taken by itself.

#include <string>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconvert.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::kCall;
using rtcsvctest::RtcEnv;

constexpr int kCallMoveHandle = 9;  // handle of the call into the new meeting

// Each test gets its own fixture and so its own running service. Moved() has to come before
// IncomingIntoNewMeeting(), because only the end with reason 23 makes the service take the next
// call without asking.
class CallMeetingChange : public ::testing::Test {
 protected:
  // A connected call that the platform ends with reason 23.
  void Moved() {
    // The first call runs at 2048 and the later one offers 1024, so the rate in the answer tells
    // which call it was taken from.
    env.Connect(2048);
    env.Svc().Clear();
    TRtcDisconnect rec{};
    rec.m_emReason = 23;
    env.UpCall(emRtcCallDisconnect, rec);
    // Only the adapter's record is emptied. The reports of the disconnect stay in the inbox of the
    // terminal service, where the first test looks for them.
    env.Adp().ClearCalls();
  }

  void IncomingIntoNewMeeting() {
    mt::TMtCallParam param;
    param.set_conf_protocol(mt::emrtc);
    param.set_call_rate(1024);
    param.set_callid("moved-call");
    TRtcCallParam rec;
    // The defaults go in before the conversion. The rate test builds its expected record in the
    // same order, so the two can be compared field by field.
    RtcDefaultCallRecord(rec);
    RtcCallParamToRecord(param, rec);
    env.UpCall(emRtcCallCallIncomming, rec, kCallMoveHandle);
  }

  RtcEnv env;
};

TEST_F(CallMeetingChange, MovedCallReportsBothAndNextCallIsTakenByItself) {
  mt::TMtTerminalName name;
  name.set_alias("room-a");
  rtcsvctest::Write("emMt_Cfg_TerminalName", name);
  Moved();
  // The platform's reason 23 reaches the terminal service as 63 in body 0, not as the raw number.
  auto disconnected = env.Svc().Prepone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  disconnected.WithBody(0, mtpbtest::U32(63)).WithBody(1, mtpbtest::U32(5));  // emDisconnect_RoleChange
  EXPECT_TRUE(env.Svc().Prepone(ev::Ev_Mt_StartChangeMeeting_Ntf).Found());
  // The call is already idle here, so this flag alone carries the change over to the next incoming
  // call.
  EXPECT_TRUE(env.Call()->MeetingChange());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);

  IncomingIntoNewMeeting();
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallIncoming_Ntf);
  const auto answers = env.Adp().Sends(kCall, emRtcCallAnswer);
  // The size is asserted, not just expected, because the lines below index the first answer.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].handle, kCallMoveHandle);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallAccepted);
  mt::TMtCallParam sent;
  RtcRecordToCallParam(answers[0].As<TRtcCallParam>(), sent);
  EXPECT_EQ(sent.callid(), "moved-call");
  bool named = false;
  // The list may hold other aliases too, so the name counts as offered only if one entry has both
  // the right type and the right text.
  for (const auto& alias : sent.called_alias().alias())
    named = named || (alias.type() == mt::emAlias && alias.alias() == "room-a");
  EXPECT_TRUE(named) << "the terminal's name is offered as the called alias";

  // The connect notice repeats the call id and handle of the answered call, which takes the state
  // from accepted to connected and completes the change.
  TRtcCallParam connect;
  RtcDefaultCallRecord(connect);
  rtcsvctest::SetText(connect.m_achCallId, "moved-call");
  env.UpCall(emRtcCallConnect, connect, kCallMoveHandle);
  EXPECT_TRUE(env.Svc().Prepone(ev::Ev_Mtpa_CallConnected_Ntf).Found());
  EXPECT_TRUE(env.Svc().Prepone(ev::Ev_Mt_ChangeMeetingComplete_Ntf).Found());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
}

TEST_F(CallMeetingChange, MovedCallKeepsCallRateOfPreviousCall) {
  Moved();
  IncomingIntoNewMeeting();
  const auto answers = env.Adp().Sends(kCall, emRtcCallAnswer);
  ASSERT_EQ(answers.size(), 1u);
  // The previous call's rate (2048), not the incoming one's.
  mt::TMtCallParam previous;
  // The expected record goes through the service's own conversion with 2048 in place of 1024, so
  // the test need not know how the rate turns into the record's fields.
  previous.set_conf_protocol(mt::emrtc);
  previous.set_call_rate(2048);
  previous.set_callid("moved-call");
  TRtcCallParam want;
  RtcDefaultCallRecord(want);
  RtcCallParamToRecord(previous, want);
  const TRtcCallParam got = answers[0].As<TRtcCallParam>();
  EXPECT_EQ(got.m_tTermSet.m_bAudioJoinConf, want.m_tTermSet.m_bAudioJoinConf);
  EXPECT_EQ(got.m_tConfDesc.m_dwConfBitrate, want.m_tConfDesc.m_dwConfBitrate);
}

TEST_F(CallMeetingChange, OtherEndClearsTheChange) {
  Moved();
  IncomingIntoNewMeeting();
  TRtcDisconnect rec{};
  rec.m_emReason = 2;
  // The answered call is now the current one, so its end arrives under the new handle.
  env.UpCall(emRtcCallDisconnect, rec, kCallMoveHandle);
  EXPECT_FALSE(env.Call()->MeetingChange());
  env.Svc().Clear();
  // The automatic answer must be forgotten here, or the check for no answer at the end would find
  // the old one.
  env.Adp().ClearCalls();
  // The next incoming call is offered again.
  IncomingIntoNewMeeting();
  EXPECT_TRUE(env.Svc().Prepone(ev::Ev_Mtpa_CallIncoming_Ntf).Found());
  EXPECT_TRUE(env.Adp().Sends(kCall, emRtcCallAnswer).empty());
}

TEST_F(CallMeetingChange, HangupWhileChangingPostsDisconnected) {
  Moved();
  // This drops the report with reason 63 from Moved(), so the one found below can only come from
  // the hang-up.
  env.Svc().Clear();
  env.Svc().Send(ev::Ev_Mtpa_Hangup_Cmd, mtpbtest::U32(1));
  env.Run();
  auto disconnected = env.Svc().Prepone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  disconnected.WithBody(0, mtpbtest::U32(1)).WithBody(1, mtpbtest::U32(5));
  EXPECT_FALSE(env.Call()->MeetingChange());
  // The old call has already ended and the new one has not arrived, so there is nobody to send a
  // bye to.
  EXPECT_TRUE(env.Adp().Sends(kCall, emRtcCallBye).empty());
  // Not changing any more: a second hang-up does nothing.
  env.Svc().Send(ev::Ev_Mtpa_Hangup_Cmd, mtpbtest::U32(1));
  env.Run();
  // Prepone took the first report out of the inbox, so one found here would come from the second
  // hang-up.
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
}

}  // namespace
