// Mute and quiet in a conference: the chair's commands go to the protocol
// side; the MC's notices for the local terminal reach the media-processing
// module (microphone, speaker, the run-time keys), notices for another
// terminal change nothing; a mute-cancel request runs its timer until the
// local terminal's mute notice answers it.

#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "zur/timer.h"

namespace {

using namespace std::chrono_literals;
using namespace mtbustest::rows;
using confctrltest::ConfCtrlFixture;
using confctrltest::WriteKey;
using mtpbtest::Bool;

// The platform's queued timers (nothing starts or stops one while the bus
// is idle and the clock stands still).
uint32_t ConfTerMuteTimers() { return ZurTimerGetStats().active; }

void ConfTerMuteSubscribe(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, ev::Ev_MT_BLL_CodecMute_Ntf, ev::Ev_MT_BLL_CodecQuiet_Ntf,
                    ev::Ev_MT_BLL_Conf_CancelTerMute_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_MakeTerMute_Cmd, ev::Ev_Mtpa_MakeTerQuiet_Cmd, ev::Ev_Mtpa_CancelTerMute_Cmd});
  f.Media().Subscribe({ev::Ev_MT_CodecMute_Cmd, ev::Ev_MT_CodecQuiet_Cmd});
}

TEST(ConfTerMute, ChairCommandsGoToTheProtocolSide) {
  ConfCtrlFixture f;
  ConfTerMuteSubscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}),
      Expect("mtpa", ev::Ev_Mtpa_MakeTerMute_Cmd,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}})
          .UserData("mtpa*0*0"),
      Send("ui", ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}, {"mt.TBOOL32", "value: true"}}),
      Expect("mtpa", ev::Ev_Mtpa_MakeTerQuiet_Cmd,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 4"}, {"mt.TBOOL32", "value: true"}})
          .UserData("mtpa*0*0"),
      Send("mtpa", ev::Ev_Mtpa_CancelTerMute_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 5"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_CancelTerMute_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 5"}}),
  };
  EXPECT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// A mute notice for another terminal leaves the microphone, the key and the
// mute-cancel timer alone; the local terminal's notice answers the request
// (timer stopped), tells the desktop side (forbid first) and mutes through
// the media-processing module.
TEST(ConfTerMute, OnlyTheLocalTerminalsNoticeMutesAndStopsTheCancelTimer) {
  ConfCtrlFixture f;
  ConfTerMuteSubscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  WriteKey("emMt_Rt_IsMute", Bool(true));
  const uint32_t idle = ConfTerMuteTimers();
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Expect("mtpa", ev::Ev_Mtpa_CancelTerMute_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}).UserData("mtpa*0*0"),
      Step("the cancel timer runs", [&] { EXPECT_EQ(ConfTerMuteTimers(), idle + 1); }),
      // Another terminal, and one of another MCU with the same terminal id.
      Send("mtpa", ev::Ev_Mtpa_MakeTerMute_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}, {"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: true"}}),
      Send("mtpa", ev::Ev_Mtpa_MakeTerMute_Ntf,
           {{"mt.TMtId", "mcu_id: 193 ter_id: 2"}, {"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: true"}}),
      Step("nothing changed", [&] { EXPECT_EQ(ConfTerMuteTimers(), idle + 1) << "the cancel timer was stopped"; }),
      Stored("ds", "emMt_Rt_IsMute", {"mt.TBOOL32", "value: true"}),
      // The local terminal: unmuted, speaking forbidden.
      Send("mtpa", ev::Ev_Mtpa_MakeTerMute_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, {{"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}),
      Expect("media", ev::Ev_MT_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: false"}}),
      Stored("ds", "emMt_Rt_IsMute", {"mt.TBOOL32", "value: false"}),
      Step("the cancel timer stopped", [&] { EXPECT_EQ(ConfTerMuteTimers(), idle); }),
      Advance(31s),
  };
  EXPECT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// Left unanswered, the mute-cancel request's timer ends after 30 s.
TEST(ConfTerMute, CancelTimerRunsThirtySeconds) {
  ConfCtrlFixture f;
  ConfTerMuteSubscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  const uint32_t idle = ConfTerMuteTimers();
  f.Ui().Send(ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, confctrltest::Id(192, 2));
  f.Bus().RunUntilIdle();
  f.Pa().Expect(ev::Ev_Mtpa_CancelTerMute_Cmd);
  f.Bus().AdvanceBy(29500ms);
  EXPECT_EQ(ConfTerMuteTimers(), idle + 1);
  f.Bus().AdvanceBy(1s);
  EXPECT_EQ(ConfTerMuteTimers(), idle);
  f.ExpectNothingElse();
}

// The quiet notice switches the local speaker through the media-processing
// module; for another terminal nothing happens.
TEST(ConfTerMute, QuietNoticeForTheLocalTerminalReachesTheSpeaker) {
  ConfCtrlFixture f;
  ConfTerMuteSubscribe(f);
  f.InConference(mt::em323);
  f.Label(192, 2);
  WriteKey("emMt_Rt_IsQuite", Bool(false));
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_MakeTerQuiet_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 9"}, {"mt.TBOOL32", "value: true"}}),
      Stored("ds", "emMt_Rt_IsQuite", {"mt.TBOOL32", "value: false"}),
      Send("mtpa", ev::Ev_Mtpa_MakeTerQuiet_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: true"}}),
      Expect("media", ev::Ev_MT_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_CodecQuiet_Ntf, {{"mt.TBOOL32", "value: true"}}),
      Stored("ds", "emMt_Rt_IsQuite", {"mt.TBOOL32", "value: true"}),
  };
  EXPECT_TRUE(f.Run(table));
  f.ExpectNothingElse();
}

// The protocol side reports the end of the RTC call; the bus runs until idle.
void ConfTerMuteEndCall(ConfCtrlFixture& f) {
  CMtMsg end;
  end.SetMsgId(ev::Ev_Mtpa_CallDisconnected_Ntf);
  end.AddBody(mtpbtest::U32(mt::emDisconnect_Normal));
  end.AddBody(mtpbtest::U32(mt::emrtc));
  end.AddBody(mtpbtest::U32(0));
  f.Pa().Send(end);
  f.Bus().RunUntilIdle();
}

// What the MC forced lasts only the call: at its end each switch it changed
// goes back to the user's own state from before the first forced change
// (speaker first, then microphone), and nothing more is switched.
TEST(ConfTerMute, TheCallsEndGivesTheUserBackTheirOwnMicrophoneAndSpeaker) {
  ConfCtrlFixture f;
  ConfTerMuteSubscribe(f);
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  // The user's own choice: microphone on, speaker off.
  WriteKey("emMt_Rt_IsMute", Bool(false));
  WriteKey("emMt_Rt_IsQuite", Bool(true));
  const mtbustest::Row table[] = {
      // Muted, then unmuted and muted again: the user's own state is the one
      // before the first.
      Send("mtpa", ev::Ev_Mtpa_MakeTerMute_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, {{"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: true"}}),
      Expect("media", ev::Ev_MT_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: true"}}),
      Send("mtpa", ev::Ev_Mtpa_MakeTerMute_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf,
             {{"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: false"}}),
      Expect("media", ev::Ev_MT_CodecMute_Cmd, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: false"}}),
      Send("mtpa", ev::Ev_Mtpa_MakeTerMute_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: true"}, {"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, {{"mt.TBOOL32", "value: false"}, {"mt.TBOOL32", "value: true"}}),
      Expect("media", ev::Ev_MT_CodecMute_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_CodecMute_Ntf, {{"mt.TBOOL32", "value: true"}}),
      // The speaker switched on by the MC.
      Send("mtpa", ev::Ev_Mtpa_MakeTerQuiet_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: false"}}),
      Expect("media", ev::Ev_MT_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_CodecQuiet_Ntf, {{"mt.TBOOL32", "value: false"}}),
  };
  ASSERT_TRUE(f.Run(table));

  // The call ends (the desktop side also hears the idle link state): both
  // come back.
  ConfTerMuteEndCall(f);
  f.Media().Prepone(ev::Ev_MT_CodecQuiet_Cmd).With(Bool(true));
  f.Media().Prepone(ev::Ev_MT_CodecMute_Cmd).With(Bool(false));
  f.Ui().Prepone(ev::Ev_MT_BLL_CodecQuiet_Ntf).With(Bool(true));
  f.Ui().Prepone(ev::Ev_MT_BLL_CodecMute_Ntf).With(Bool(false));
  EXPECT_FALSE(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsMute").value());
  EXPECT_TRUE(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsQuite").value());
  f.Media().ExpectNone(ev::Ev_MT_CodecMute_Cmd);
  f.Media().ExpectNone(ev::Ev_MT_CodecQuiet_Cmd);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_CodecMute_Ntf);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_CodecQuiet_Ntf);
}

// Only the switch the MC changed comes back: the microphone, never forced,
// gets no command at the call's end.
TEST(ConfTerMute, TheCallsEndLeavesASwitchTheMcNeverForced) {
  ConfCtrlFixture f;
  ConfTerMuteSubscribe(f);
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  WriteKey("emMt_Rt_IsMute", Bool(false));
  WriteKey("emMt_Rt_IsQuite", Bool(false));
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_MakeTerQuiet_Ntf,
           {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: true"}}),
      Expect("media", ev::Ev_MT_CodecQuiet_Cmd, {{"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_CodecQuiet_Ntf, {{"mt.TBOOL32", "value: true"}}),
  };
  ASSERT_TRUE(f.Run(table));
  ConfTerMuteEndCall(f);
  f.Media().Prepone(ev::Ev_MT_CodecQuiet_Cmd).With(Bool(false));
  f.Ui().Prepone(ev::Ev_MT_BLL_CodecQuiet_Ntf).With(Bool(false));
  EXPECT_FALSE(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsQuite").value());
  EXPECT_FALSE(svctest::ReadKey<mt::TBOOL32>("emMt_Rt_IsMute").value());
  f.Media().ExpectNone(ev::Ev_MT_CodecMute_Cmd);
  f.Ui().ExpectNone(ev::Ev_MT_BLL_CodecMute_Ntf);
}

}  // namespace
