// Conference control over the whole stack: after the terminal has joined a
// meeting of the RTC server (fake, conference scenario) the desktop session
// hears of its label, its status and the other terminal's streams; the
// label and conference queries are answered to the asker only; the
// run-time conference key holds the meeting; the chair's recall setting is
// refused to a terminal that is not chair; after the hang-up the
// conference's state is empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace confcontrolstack {
namespace {

using mtbustest::Expectation;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::Body;
using mtstacktest::kLocalMcu;
using mtstacktest::kLocalTer;
using mtstacktest::kRemoteMcu;
using mtstacktest::kRemoteTer;
using mtstacktest::kWait;
using mtstacktest::OneLine;
using mtstacktest::Stored;
using mtstacktest::WholeStack;


std::string ConfPairText(uint32_t mcu, uint32_t ter) { return std::to_string(mcu) + "," + std::to_string(ter); }
std::string ConfLabelText(const mt::TMtId& id) { return ConfPairText(id.mcu_id(), id.ter_id()); }

// The session asks `request` and gets `answer`; the other session, which
// subscribes the answer's name, gets nothing. The subscriber's copy of the
// answer also travels the request's route back to the asker: that second
// copy is dropped here, so that the next answer taken is the next one.
Expectation ConfAskAlone(WholeStack& stack, const char* request, const char* answer) {
  mtapitest::ApiSession& session = stack.Session();
  session.Send(request);
  Expectation got = session.Await(answer, kWait);
  EXPECT_TRUE(got.Found()) << "no " << answer;
  stack.Bus().RunUntilIdle();
  stack.Other().ExpectNone(answer);
  for (const std::string& name : session.PendingNames()) {
    if (name == answer) (void)session.Prepone(answer);
  }
  return got;
}

// A label answer: the label as text, and not chair.
void ConfExpectLabel(const Expectation& answer, const std::string& label) {
  const auto* id = Body<mt::TMtId>(answer, 0);
  const auto* chair = Body<mt::TBOOL32>(answer, 1);
  EXPECT_NE(id, nullptr) << "no label";
  EXPECT_NE(chair, nullptr) << "no chair flag";
  if (id != nullptr) {
    EXPECT_EQ(ConfLabelText(*id), label);
  }
  if (chair != nullptr) {
    EXPECT_FALSE(chair->value());
  }
}

// The chair's recall setting goes in; a query sent after it is answered
// only once the service has dealt with it, and no notice came.
void ConfRecallRefused(WholeStack& stack) {
  stack.Session().Send(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, Bool(true));
  (void)ConfAskAlone(stack, ev::Ev_MT_BLL_Conf_TerLabel_Req, ev::Ev_MT_BLL_Conf_TerLabel_Rsp);
  stack.Session().ExpectNone(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf);
}

TEST(ConfControlStack, JoinedMeetingIsKnownAskedAloneAndForgottenAfterTheHangUp) {
  WholeStack stack({.mediaPeer = false, .bridge = true});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  mtapitest::ApiSession& other = stack.Other();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;

  // The asker subscribes the notices only: the answers come along the
  // request's route. The other session subscribes the answers, so that an
  // answer that lost its route would reach it.
  session.Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
                     ev::Ev_MT_BLL_RtcStream_Ntf, ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf,
                     ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf});
  other.Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Rsp, ev::Ev_MT_BLL_Conf_ConfInfo_Rsp,
                   ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp});

  stack.Watch().Subscribe({ev::Ev_MT_RtcStreamList_Ntf});
  stack.Watch().Clear();
  session.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  ASSERT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));

  // The label the fake assigned, not chair.
  Expectation label = session.Await(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, kWait);
  const auto* id = Body<mt::TMtId>(label, 0);
  const auto* chair = Body<mt::TBOOL32>(label, 1);
  ASSERT_NE(id, nullptr) << stack.Rtc().Log();
  ASSERT_NE(chair, nullptr);
  EXPECT_EQ(ConfLabelText(*id), ConfPairText(kLocalMcu, kLocalTer));
  EXPECT_FALSE(chair->value());

  // The local status as the data store has it.
  Expectation status = session.Await(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, kWait);
  const auto* local = Body<mt::TMtEntityStatus>(status, 0);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(ConfLabelText(local->label()), ConfLabelText(*id));
  const mt::TTerStatus& ter = local->ter_status();
  EXPECT_EQ(ter.enc_vol(), Stored<mt::TU32>("emMt_Cfg_AudVolIn").value());
  EXPECT_EQ(ter.dec_vol(), Stored<mt::TU32>("emMt_Cfg_AudVolOut").value());
  EXPECT_EQ(ter.bmute(), Stored<mt::TBOOL32>("emMt_Rt_IsMute").value());
  EXPECT_EQ(ter.bquiet(), Stored<mt::TBOOL32>("emMt_Rt_IsQuite").value());
  EXPECT_EQ(ter.videoinfo_size(), 1) << OneLine(*local);
  if (ter.videoinfo_size() > 0) {
    EXPECT_TRUE(ter.videoinfo(0).has_video());
    EXPECT_EQ(ter.videoinfo(0).bfecc_enable(), Stored<mt::TBOOL32>("emMt_Cfg_FECC").value());
  }

  // The other terminal's audio and video streams, as the RTC service lists
  // them.
  ASSERT_TRUE(stack.Watch().Await(ev::Ev_MT_RtcStreamList_Ntf, kWait).Found()) << stack.Rtc().Log();
  Expectation streams = session.Await(ev::Ev_MT_BLL_RtcStream_Ntf, kWait);
  const auto* list = Body<mt::TRtcStreamList>(streams, 0);
  EXPECT_NE(list, nullptr) << "no stream list";
  std::vector<std::string> seen;
  for (const mt::TRtcStream& s : list != nullptr ? list->stream() : mt::TRtcStreamList().stream()) {
    EXPECT_EQ(ConfLabelText(s.mtid()), ConfPairText(kRemoteMcu, kRemoteTer)) << s.streamid();
    seen.push_back(s.streamid() + (s.is_audio() ? " audio" : " video"));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"remote-audio-" + std::to_string(kRemoteTer) + " audio",
                                            "remote-video-" + std::to_string(kRemoteTer) + " video"}));

  // The queries, to the asker alone.
  Expectation asked = ConfAskAlone(stack, ev::Ev_MT_BLL_Conf_TerLabel_Req, ev::Ev_MT_BLL_Conf_TerLabel_Rsp);
  ConfExpectLabel(asked, ConfLabelText(*id));

  const auto meeting = Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo");
  EXPECT_EQ(meeting.conf_e164(), mtstacktest::kMeetingE164) << OneLine(meeting);
  EXPECT_EQ(meeting.dual_mode(), mt::MT_DUAL_MODE_EVERYONE);
  Expectation info = ConfAskAlone(stack, ev::Ev_MT_BLL_Conf_ConfInfo_Req, ev::Ev_MT_BLL_Conf_ConfInfo_Rsp);
  const auto* asked_info = Body<mt::TMtConfInfo>(info, 0);
  EXPECT_NE(asked_info, nullptr) << "no conference information";
  if (asked_info != nullptr) {
    EXPECT_EQ(asked_info->SerializeAsString(), meeting.SerializeAsString())
        << OneLine(*asked_info) << " / " << OneLine(meeting);
  }

  Expectation statuses =
      ConfAskAlone(stack, ev::Ev_MT_BLL_Conf_GetTerStatusList_Req, ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp);
  const auto* kept = Body<mt::TRpMtEntityStatus>(statuses, 0);
  EXPECT_NE(kept, nullptr) << "no status list";
  if (kept != nullptr) {
    // The local terminal's own entry, whatever the server has told of the
    // others.
    const std::string ownLabel = ConfLabelText(*id);
    const auto own = std::find_if(kept->mt_status().begin(), kept->mt_status().end(),
                                  [&](const mt::TMtEntityStatus& e) { return ConfLabelText(e.label()) == ownLabel; });
    EXPECT_NE(own, kept->mt_status().end()) << OneLine(*kept);
  }

  // No chair in the meeting yet: the terminal is not chair and may not set
  // the recall.
  ConfRecallRefused(stack);
  if (HasFatalFailure()) return;
  // The server names the other terminal chair: still refused.
  ASSERT_FALSE(stack.Rtc().Play("simpleConfInfo_ind", [] {
    Json::Value options(Json::objectValue);
    options["chair"] = ConfPairText(kRemoteMcu, kRemoteTer);
    return options;
  }()).empty());
  ASSERT_TRUE(session.Await(ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf, kWait).Found()) << stack.Rtc().Log();
  EXPECT_TRUE(stack.PumpUntil([] {
    const auto key = Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo");
    return key.chairman().mcu_id() == kRemoteMcu && key.chairman().ter_id() == kRemoteTer;
  })) << OneLine(Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo"));
  ConfRecallRefused(stack);
  if (HasFatalFailure()) return;

  // The hang-up ends the conference: nothing of it is left to ask for.
  stack.Watch().Clear();
  session.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  ASSERT_EQ(stack.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));

  Expectation gone = ConfAskAlone(stack, ev::Ev_MT_BLL_Conf_TerLabel_Req, ev::Ev_MT_BLL_Conf_TerLabel_Rsp);
  ConfExpectLabel(gone, "0,0");
  Expectation noInfo = ConfAskAlone(stack, ev::Ev_MT_BLL_Conf_ConfInfo_Req, ev::Ev_MT_BLL_Conf_ConfInfo_Rsp);
  const auto* none = Body<mt::TMtConfInfo>(noInfo, 0);
  EXPECT_NE(none, nullptr) << "no conference information";
  if (none != nullptr) {
    EXPECT_EQ(none->ByteSizeLong(), 0u) << OneLine(*none);
  }
  Expectation noStatus =
      ConfAskAlone(stack, ev::Ev_MT_BLL_Conf_GetTerStatusList_Req, ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp);
  const auto* noStatuses = Body<mt::TRpMtEntityStatus>(noStatus, 0);
  EXPECT_NE(noStatuses, nullptr) << "no status list";
  if (noStatuses != nullptr) {
    EXPECT_EQ(noStatuses->mt_status_size(), 0);
  }
  // The run-time key keeps the last meeting until the next one writes it.
  EXPECT_EQ(Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo").conf_e164(), mtstacktest::kMeetingE164);

  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace confcontrolstack
