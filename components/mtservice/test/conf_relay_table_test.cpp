// The relayed conference messages as one table: every received name leaves
// under its new name, towards the protocol side (with the protocol side's
// user data) or to whoever subscribes the new name, with every body it came
// with in order (also bodies its receiver does not expect, and none), its
// session id emptied, and nothing back to the sender.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "mtlogtest/log_capture.h"

namespace {

using confctrltest::Bool;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Str;
using confctrltest::U32;

constexpr char kConfRelayPaUserData[] = "mtpa*0*0";

struct ConfRelayRow {
  const char* in;
  const char* from;  // "ui" (the desktop side) or "mtpa" (the protocol side)
  const char* out;
  bool toPa;
};

// Two pairs of received names share a handler and leave under one name
// (the meeting type and its refusal).
const ConfRelayRow kConfRelayRows[] = {
    {ev::Ev_MT_BLL_RtcPlay_Cmd, "ui", ev::Ev_MT_RtcPlay_Cmd, false},
    {ev::Ev_MT_RtcPlay_Ntf, "mtpa", ev::Ev_MT_BLL_RtcPlay_Ntf, false},
    {ev::Ev_MT_RtcStreamList_Ntf, "mtpa", ev::Ev_MT_BLL_RtcStream_Ntf, false},
    {ev::Ev_MT_RtcStreamAdded_Ntf, "mtpa", ev::Ev_MT_BLL_RtcStreamAdded_Ntf, false},
    {ev::Ev_MT_RtcStreamLeft_Ntf, "mtpa", ev::Ev_MT_BLL_RtcStreamLeft_Ntf, false},
    {ev::Ev_MT_RtcSpeakerInfo_Ntf, "mtpa", ev::Ev_MT_BLL_RtcSpeakerInfo_Ntf, false},
    {ev::Ev_MT_MixStreamLabelChange_Ntf, "mtpa", ev::Ev_MT_BLL_RtcMixStreamLabelChange_Ntf, false},
    {ev::Ev_MT_MeetingType_Ntf, "mtpa", ev::Ev_MT_BLL_MeetingType_Ntf, false},
    {ev::Ev_Mtpa_MeetingType_Ntf, "mtpa", ev::Ev_MT_BLL_MeetingType_Ntf, false},
    {ev::Ev_MT_ChangeMeetingTypeRjk_Ntf, "mtpa", ev::Ev_MT_BLL_MeetingTypeRjk_Ntf, false},
    {ev::Ev_Mtpa_ChangeMeeting_Rsp, "mtpa", ev::Ev_MT_BLL_MeetingTypeRjk_Ntf, false},
    {ev::Ev_MT_BLL_ApplyChangeMeeting_Req, "ui", ev::Ev_Mtpa_ApplyChangeMeeting_Req, true},
    {ev::Ev_MT_BLL_Conf_DataConfCreatedNtf_Cmd, "ui", ev::Ev_Mtpa_DataConfCreatedNtf_Cmd, true},
    {ev::Ev_MT_BLL_Conf_JoinDataConf_Cmd, "ui", ev::Ev_Mtpa_JoinDataConf_Cmd, true},
    {ev::Ev_Mtpa_JoinDataConf_Ntf, "mtpa", ev::Ev_MT_BLL_Conf_JoinDataConf_Ntf, false},
    {ev::Ev_MT_BLL_Conf_GetAliTerDetail_Cmd, "ui", ev::Ev_MtIsv_GetUserDetail_Cmd, false},
    {ev::Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd, "ui", ev::Ev_MtIsv_NotifyCsvConfState_Ntf, false},
    {ev::Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd, "ui", ev::Ev_MtIsv_NotifyCsvAudState_Ntf, false},
    {ev::Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd, "ui", ev::Ev_MtIsv_NotifyCsvSharedState_Ntf, false},
    {ev::Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd, "ui", ev::Ev_MtIsv_InviteUser_Cmd, false},
    {ev::Ev_MT_BLL_SetFontFilePath_Cmd, "ui", ev::Ev_MT_SetFontFilePath_Cmd, false},
    {ev::Ev_MT_BLL_SetStatusImage_Cmd, "ui", ev::Ev_MT_SetStatusImage_Cmd, false},
};

mt::TRtcStreamList ConfRelayStreams() {
  mt::TRtcStreamList list;
  mt::TRtcStream* s = list.add_stream();
  s->set_streamid("aud-192-3");
  *s->mutable_mtid() = Id(192, 3);
  s->set_is_audio(true);
  return list;
}

// Every name of the table reaches conference control; what it sends is
// taken by a receiver of each new name (the protocol side for its names, a
// listener standing for the desktop and the other components otherwise).
TEST(ConfRelayTable, EveryNameLeavesUnderItsNewNameWithItsBodies) {
  ConfCtrlFixture f;
  mtbustest::FakePeer sink = f.Bus().Fake("relaysink");
  for (const ConfRelayRow& r : kConfRelayRows) {
    if (r.toPa) {
      f.Pa().Subscribe({r.out});
    } else {
      sink.Subscribe({r.out});
    }
  }
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  sink.Clear();

  svctest::ServiceLogCapture log(::testing::TempDir() + "conf_relay_table.log", log4cplus::INFO_LOG_LEVEL);
  auto* errors = new mtlogtest::LogCapture(log4cplus::ERROR_LOG_LEVEL);
  log4cplus::SharedAppenderPtr errorsRef(errors);
  log4cplus::Logger::getRoot().addAppender(errorsRef);
  const mt::TRtcStreamList streams = ConfRelayStreams();
  const mt::TU32 number = U32(7);
  const mt::TString text = Str("not expected by anyone");
  const mt::TBOOL32 flag = Bool(true);
  const mt::TMtId label = Id(192, 9);
  const std::vector<std::vector<const google::protobuf::Message*>> bodySets = {
      {&streams, &number, &text, &flag, &label},
      {&text, &streams},
      {},
  };
  for (const ConfRelayRow& r : kConfRelayRows) {
    for (const auto& bodies : bodySets) {
      SCOPED_TRACE(std::string(r.in) + " with " + std::to_string(bodies.size()) + " bodies");
      CMtMsg in;
      in.SetMsgId(r.in);
      for (const google::protobuf::Message* b : bodies) in.AddBody(*b);
      (std::string(r.from) == "ui" ? f.Ui() : f.Pa()).Send(in);
      f.Bus().RunUntilIdle();
      mtbustest::FakePeer& receiver = r.toPa ? f.Pa() : sink;
      auto got = receiver.Expect(r.out);
      got.WithBodyCount(static_cast<uint32_t>(bodies.size()));
      for (const google::protobuf::Message* b : bodies) got.With(*b);
      if (r.toPa) got.WithUserData(kConfRelayPaUserData);
      // The sender's session was emptied: the bus would take it back there.
      f.ExpectNothingElse();
      sink.ExpectNothingElse();
    }
  }
  log4cplus::Logger::getRoot().removeAppender(errorsRef);
  log.Stop();
  // The data-conference relays log one line each; nothing logs an error.
  const std::string logged = log.Text();
  for (const char* line : {"[CMtConfCtrl::OnDataConfCreatedNtf_Cmd] ...", "[CMtConfCtrl::JoinDataConf_Cmd] ...",
                           "[CMtConfCtrl::JoinDataConf_Ntf] ..."}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(errors->Text(), "");
}

}  // namespace
