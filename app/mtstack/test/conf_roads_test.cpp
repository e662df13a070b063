// In-meeting control over the whole stack, in a meeting of the RTC server
// (fake, conference scenario, the other terminal 192,3 in the room):
//   - the chair applied for and granted, a chair-only command (the recall
//     setting) then accepted where it was refused before; applying to speak
//     (the chair hears it), making the other terminal the speaker, dropping
//     it, and giving the chair back (the chair-only command refused again);
//   - muting another terminal; being muted and quieted by the server, and
//     after the hang-up the user's own microphone and speaker states back;
//   - a terminal leaving and joining again, both heard by the desktop;
//   - the conference password asked for, a wrong one asked again, the
//     right one taken, and neither found in any file under the stack's base.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace confroadsstack {
namespace {

using mtbustest::Expectation;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::Body;
using mtstacktest::kWait;
using mtstacktest::OneLine;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

// The fake's labels: this terminal (--term-label) and the room's other one.
constexpr uint32_t kRoadMcu = 192;
constexpr uint32_t kRoadOwnTer = 2;
constexpr uint32_t kRoadOtherTer = 3;
constexpr char kRoadOtherLabel[] = "192,3";

mt::TMtId RoadLabel(uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(kRoadMcu);
  id.set_ter_id(ter);
  return id;
}

std::string RoadText(const mt::TMtId& id) { return std::to_string(id.mcu_id()) + "," + std::to_string(id.ter_id()); }

// The session dials the meeting and waits until it is in it, its label
// assigned.
void RoadJoin(WholeStack& stack) {
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  ASSERT_EQ(stack.LinkStatesUntil(mt::emCallMCC).back(), static_cast<uint32_t>(mt::emCallMCC));
  Expectation label = stack.Session().Await(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, kWait);
  const auto* id = Body<mt::TMtId>(label, 0);
  ASSERT_NE(id, nullptr) << stack.Rtc().Log();
  ASSERT_EQ(RoadText(*id), RoadText(RoadLabel(kRoadOwnTer)));
}

void RoadHangUp(WholeStack& stack) {
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  ASSERT_EQ(stack.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));
}

// The frames `msgid` the RTC server received, once it has `count` of them
// (the bus runs meanwhile; fewer when they did not come in time).
std::vector<Json::Value> RoadFrames(WholeStack& stack, const std::string& msgid, size_t count = 1) {
  (void)stack.WaitFrames(msgid, count);
  return stack.Rtc().Messages(msgid);
}

// The session's notices `name` until one whose body 0 (a T) `match`
// accepts; that one (not found when none came in time).
template <class T>
Expectation RoadAwaitUntil(WholeStack& stack, const char* name, const std::function<bool(const T&)>& match) {
  while (true) {
    Expectation got = stack.Session().Await(name, kWait);
    if (!got.Found()) return got;
    const auto* body = Body<T>(got, 0);
    if (body != nullptr && match(*body)) return got;
  }
}

// The desktop has the meeting's complete terminal list with the other
// terminal in it (a terminal that leaves before the list is complete was
// never announced, and leaves quietly).
void RoadOtherListed(WholeStack& stack) {
  const auto withOther = [](const mt::TRpMtInfo& list) {
    for (const mt::TMtInfo& info : list.mt_info()) {
      if (RoadText(info.label()) == kRoadOtherLabel) return true;
    }
    return false;
  };
  Expectation listed = RoadAwaitUntil<mt::TRpMtInfo>(stack, ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, withOther);
  ASSERT_TRUE(listed.Found()) << "no terminal list with " << kRoadOtherLabel << "\n" << stack.Rtc().Log();
}

// The chair-only recall setting: accepted (its notice comes) or refused (a
// label query sent after it is answered, and no notice came).
void RoadRecall(WholeStack& stack, bool accepted) {
  mtapitest::ApiSession& session = stack.Session();
  session.Send(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Cmd, Bool(true));
  if (accepted) {
    Expectation ntf = session.Await(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf, kWait);
    ASSERT_TRUE(ntf.Found()) << "the chair's recall setting was not taken";
    ntf.WithBodyCount(1).With(Bool(true));
    return;
  }
  session.Send(ev::Ev_MT_BLL_Conf_TerLabel_Req);
  ASSERT_TRUE(session.Await(ev::Ev_MT_BLL_Conf_TerLabel_Rsp, kWait).Found());
  stack.Bus().RunUntilIdle();
  session.ExpectNone(ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf);
}

// The meeting's conference record in the data store names `speaker` /
// `chair` (bounded wait: the service writes it on its task).
bool RoadKeyNames(WholeStack& stack, const mt::TMtId& chair, const mt::TMtId* speaker = nullptr) {
  return stack.PumpUntil([&] {
    const auto info = Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo");
    return RoadText(info.chairman()) == RoadText(chair) &&
           (speaker == nullptr || RoadText(info.speaker()) == RoadText(*speaker));
  });
}

TEST(ConfRoads, ChairGrantedSpeakersChosenATerminalDroppedAndTheChairGivenBack) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  session.Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Ntf, ev::Ev_MT_BLL_Conf_GetChairToken_Ntf,
                     ev::Ev_MT_BLL_Conf_Chair_Ntf, ev::Ev_MT_BLL_Conf_ChairSetRecallDial_Ntf,
                     ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf,
                     ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf, ev::Ev_MT_BLL_Conf_TerLeft_Ntf,
                     ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf});
  RoadJoin(stack);
  if (HasFatalFailure()) return;
  RoadOtherListed(stack);
  if (HasFatalFailure()) return;
  const mt::TMtId own = RoadLabel(kRoadOwnTer);
  const mt::TMtId other = RoadLabel(kRoadOtherTer);

  // Not chair: the recall setting is refused.
  RoadRecall(stack, false);
  if (HasFatalFailure()) return;

  // 1. The chair: applied for, granted; the key names this terminal and the
  // chair-only setting is taken.
  session.Send(ev::Ev_MT_BLL_Conf_ApplyChair_Cmd);
  ASSERT_TRUE(stack.WaitFrames("applyChair_req", 1)) << stack.Rtc().Log();
  Expectation token = session.Await(ev::Ev_MT_BLL_Conf_GetChairToken_Ntf, kWait);
  ASSERT_TRUE(token.Found()) << stack.Rtc().Log();
  token.WithBodyCount(1).With(Bool(true));
  EXPECT_TRUE(RoadKeyNames(stack, own)) << OneLine(Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo"));
  RoadRecall(stack, true);
  if (HasFatalFailure()) return;

  // 2. Applying to speak: the server hands the application to the chair,
  // this terminal, which hears who applied.
  session.Send(ev::Ev_MT_BLL_Conf_ApplySpeak_Cmd);
  ASSERT_TRUE(stack.WaitFrames("applySpeaker_req", 1)) << stack.Rtc().Log();
  Expectation applied = session.Await(ev::Ev_MT_BLL_Conf_ApplySpeak_Ntf, kWait);
  const auto* applicant = Body<mt::TMtId>(applied, 0);
  ASSERT_NE(applicant, nullptr) << stack.Rtc().Log();
  EXPECT_EQ(RoadText(*applicant), RoadText(own));

  // 3. The chair makes the other terminal the speaker: granted, and the
  // meeting's information names it.
  session.Send(ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, other);
  const std::vector<Json::Value> asked = RoadFrames(stack, "specSpeaker_req");
  ASSERT_EQ(asked.size(), 1u) << stack.Rtc().Log();
  EXPECT_EQ(asked[0]["data"]["mcu"].asUInt(), kRoadMcu);
  EXPECT_EQ(asked[0]["data"]["mt"].asUInt(), kRoadOtherTer);
  Expectation assigned = session.Await(ev::Ev_MT_BLL_Conf_ChairAssignSpeakRes_Ntf, kWait);
  ASSERT_TRUE(assigned.Found()) << stack.Rtc().Log();
  assigned.WithBodyCount(1).With(Bool(true));
  Expectation simple = RoadAwaitUntil<mt::TMtSimpConfInfo>(
      stack, ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf,
      [&](const mt::TMtSimpConfInfo& i) { return RoadText(i.speaker()) == RoadText(other); });
  const auto* info = Body<mt::TMtSimpConfInfo>(simple, 0);
  ASSERT_NE(info, nullptr) << "no conference information naming the speaker\n" << stack.Rtc().Log();
  EXPECT_EQ(RoadText(info->speaker()), RoadText(other)) << OneLine(*info);
  EXPECT_EQ(RoadText(info->chairman()), RoadText(own)) << OneLine(*info);
  EXPECT_TRUE(RoadKeyNames(stack, own, &other)) << OneLine(Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo"));

  // 4. The chair drops the other terminal: it leaves the meeting.
  session.Send(ev::Ev_MT_BLL_Conf_DropTer_Cmd, other);
  const std::vector<Json::Value> dropped = RoadFrames(stack, "dropTerminal");
  ASSERT_EQ(dropped.size(), 1u) << stack.Rtc().Log();
  EXPECT_EQ(dropped[0]["data"]["mt"].asUInt(), kRoadOtherTer);
  Expectation left = session.Await(ev::Ev_MT_BLL_Conf_TerLeft_Ntf, kWait);
  const auto* gone = Body<mt::TMtId>(left, 0);
  ASSERT_NE(gone, nullptr) << stack.Rtc().Log();
  EXPECT_EQ(RoadText(*gone), RoadText(other));

  // 5. The chair given back: the server confirms, the key names no chair
  // and the chair-only setting is refused again.
  session.Send(ev::Ev_MT_BLL_Conf_WithdrawChair_Cmd);
  ASSERT_TRUE(stack.WaitFrames("cancelChair_ind", 1)) << stack.Rtc().Log();
  Expectation chair = RoadAwaitUntil<mt::TMtId>(stack, ev::Ev_MT_BLL_Conf_Chair_Ntf,
                                                [](const mt::TMtId& id) { return RoadText(id) == "0,0"; });
  ASSERT_TRUE(chair.Found()) << "no notice of the chair given back\n" << stack.Rtc().Log();
  EXPECT_TRUE(RoadKeyNames(stack, mt::TMtId())) << OneLine(Stored<mt::TMtConfInfo>("emMt_Rt_TConfinfo"));
  RoadRecall(stack, false);
  if (HasFatalFailure()) return;

  RoadHangUp(stack);
  if (HasFatalFailure()) return;
  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

// A switch's new state (the microphone's or the speaker's) as the session
// hears it (`ntf`) and the data store holds it (`key`).
void RoadSwitchIs(WholeStack& stack, const char* ntf, const char* key, bool on) {
  Expectation got = stack.Session().Await(ntf, kWait);
  ASSERT_TRUE(got.Found()) << "no " << ntf;
  got.WithBodyCount(1).With(Bool(on));
  EXPECT_EQ(Stored<mt::TBOOL32>(key).value(), on) << key;
}

TEST(ConfRoads, MutingAnotherTerminalAndBeingMutedAndQuietedLastOnlyTheMeeting) {
  WholeStack stack({.mediaPeer = false, .bridge = true});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  session.Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Ntf, ev::Ev_MT_BLL_CodecMute_Ntf, ev::Ev_MT_BLL_CodecQuiet_Ntf,
                     ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf});

  // The user's own states before each meeting, and what the server forces in
  // it: after the hang-up the user's own states are back.
  struct Case {
    const char* name;
    bool ownMute, ownQuiet;      // the user's choice before the meeting
    bool forcedMute, forcedQuiet;  // what the server sets
  } const cases[] = {
      {"muted and quieted by the server", false, false, true, true},
      {"the user's own mute lifted by the server", true, false, false, true},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The user's own choice, before the call.
    session.Send(ev::Ev_MT_BLL_CodecMute_Cmd, Bool(c.ownMute));
    RoadSwitchIs(stack, ev::Ev_MT_BLL_CodecMute_Ntf, "emMt_Rt_IsMute", c.ownMute);
    session.Send(ev::Ev_MT_BLL_CodecQuiet_Cmd, Bool(c.ownQuiet));
    RoadSwitchIs(stack, ev::Ev_MT_BLL_CodecQuiet_Ntf, "emMt_Rt_IsQuite", c.ownQuiet);
    if (HasFatalFailure()) return;

    RoadJoin(stack);
    if (HasFatalFailure()) return;

    if (first) {
      // This terminal mutes the other one: makeTerMute_cmd names it.
      const mt::TMtId other = RoadLabel(kRoadOtherTer);
      CMtMsg mute;
      mute.SetMsgId(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd);
      mute.AddBody(other);
      mute.AddBody(Bool(true));
      mute.AddBody(Bool(false));
      session.Send(mute);
      const std::vector<Json::Value> sent = RoadFrames(stack, "makeTerMute_cmd");
      ASSERT_EQ(sent.size(), 1u) << stack.Rtc().Log();
      const Json::Value& data = sent[0]["data"];
      EXPECT_EQ(data["label"]["mcu"].asUInt(), kRoadMcu);
      EXPECT_EQ(data["label"]["mt"].asUInt(), kRoadOtherTer);
      EXPECT_TRUE(data["bturnon"].asBool());
      EXPECT_FALSE(data["bforbid"].asBool());
      EXPECT_TRUE(data["bchaircmd"].asBool());
      stack.Bus().RunUntilIdle();
      session.ExpectNone(ev::Ev_MT_BLL_CodecMute_Ntf);  // our own microphone is left alone
      first = false;
    }

    // The server mutes (or unmutes) this terminal, forbidding the undo, and
    // quiets it.
    Json::Value mute(Json::objectValue);
    mute["on"] = c.forcedMute;
    mute["forbid"] = true;
    ASSERT_FALSE(stack.Rtc().Play("makeTerMute_cmd", mute).empty());
    Expectation told = session.Await(ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, kWait);
    ASSERT_TRUE(told.Found()) << stack.Rtc().Log();
    told.WithBodyCount(2).WithBody(0, Bool(true)).WithBody(1, Bool(c.forcedMute));
    RoadSwitchIs(stack, ev::Ev_MT_BLL_CodecMute_Ntf, "emMt_Rt_IsMute", c.forcedMute);
    Json::Value quiet(Json::objectValue);
    quiet["on"] = c.forcedQuiet;
    ASSERT_FALSE(stack.Rtc().Play("makeTerQuiet_cmd", quiet).empty());
    RoadSwitchIs(stack, ev::Ev_MT_BLL_CodecQuiet_Ntf, "emMt_Rt_IsQuite", c.forcedQuiet);
    if (HasFatalFailure()) return;

    // The hang-up: the user's own states come back, each as the session
    // hears a switch (only those the server changed).
    RoadHangUp(stack);
    if (HasFatalFailure()) return;
    if (c.forcedMute != c.ownMute) RoadSwitchIs(stack, ev::Ev_MT_BLL_CodecMute_Ntf, "emMt_Rt_IsMute", c.ownMute);
    if (c.forcedQuiet != c.ownQuiet) {
      RoadSwitchIs(stack, ev::Ev_MT_BLL_CodecQuiet_Ntf, "emMt_Rt_IsQuite", c.ownQuiet);
    }
    EXPECT_EQ(Stored<mt::TBOOL32>("emMt_Rt_IsMute").value(), c.ownMute);
    EXPECT_EQ(Stored<mt::TBOOL32>("emMt_Rt_IsQuite").value(), c.ownQuiet);
    session.Send(ev::Ev_MT_BLL_CodecGetLocalMicMute_Req);
    Expectation answer = session.Await(ev::Ev_MT_BLL_CodecMute_Rsp, kWait);
    ASSERT_TRUE(answer.Found()) << "no answer to the microphone query";
    answer.WithBodyCount(1).With(Bool(c.ownMute));
    if (HasFatalFailure()) return;
  }

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

TEST(ConfRoads, ATerminalLeavingAndJoiningAgainIsHeardBothTimes) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  session.Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Ntf, ev::Ev_MT_BLL_Conf_TerLeft_Ntf, ev::Ev_MT_BLL_Conf_TerJoin_Ntf,
                     ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf});
  RoadJoin(stack);
  if (HasFatalFailure()) return;
  RoadOtherListed(stack);
  if (HasFatalFailure()) return;
  const mt::TMtId other = RoadLabel(kRoadOtherTer);

  ASSERT_TRUE(stack.Rtc().RoomLeave(kRoadOtherLabel));
  Expectation left = session.Await(ev::Ev_MT_BLL_Conf_TerLeft_Ntf, kWait);
  const auto* gone = Body<mt::TMtId>(left, 0);
  ASSERT_NE(gone, nullptr) << stack.Rtc().Log();
  EXPECT_EQ(RoadText(*gone), RoadText(other));
  stack.Bus().RunUntilIdle();
  session.ExpectNone(ev::Ev_MT_BLL_Conf_TerJoin_Ntf);

  ASSERT_TRUE(stack.Rtc().RoomJoin(kRoadOtherLabel));
  Expectation joined = session.Await(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, kWait);
  const auto* back = Body<mt::TMtInfo>(joined, 0);
  ASSERT_NE(back, nullptr) << stack.Rtc().Log();
  EXPECT_EQ(RoadText(back->label()), RoadText(other));
  stack.Bus().RunUntilIdle();
  session.ExpectNone(ev::Ev_MT_BLL_Conf_TerLeft_Ntf);

  RoadHangUp(stack);
  if (HasFatalFailure()) return;
  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

// The conference password: asked for by the server, a wrong answer asked
// again, the right one taken. Neither is left in any file under the base
// (configuration, exports, logs).
constexpr char kRoadConfPassword[] = "Road-conf-pwd-5151";
constexpr char kRoadWrongPassword[] = "Road-wrong-pwd-6262";

TEST(ConfRoads, ConferencePasswordIsAskedAnsweredAndKeptInNoFile) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  session.Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Ntf, ev::Ev_MT_BLL_Conf_McReqPassword_Cmd});
  RoadJoin(stack);
  if (HasFatalFailure()) return;
  Json::Value set(Json::objectValue);
  set["cmd"] = "set";
  set["key"] = "conf_password";
  set["value"] = kRoadConfPassword;
  ASSERT_TRUE(stack.Rtc().Cmd(set)["ok"].asBool());

  const size_t infoAsked = stack.Rtc().Count("custom_msg");
  ASSERT_FALSE(stack.Rtc().Play("confPassword_req").empty());
  struct Answer {
    const char* password;
    bool askedAgain;
  } const answers[] = {{kRoadWrongPassword, true}, {kRoadConfPassword, false}};
  size_t sent = 0;
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.password);
    Expectation asked = session.Await(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd, kWait);
    ASSERT_TRUE(asked.Found()) << stack.Rtc().Log();
    asked.WithBodyCount(0);
    session.Send(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, mtpbtest::Bytes(a.password));
    const std::vector<Json::Value> got = RoadFrames(stack, "confPassword_rsp", ++sent);
    ASSERT_EQ(got.size(), sent) << stack.Rtc().Log();
    EXPECT_EQ(got.back()["data"]["confpwd"].asString(), a.password);
  }
  // The right password asks nothing more; the conference's state is asked
  // for after each answer (a custom message in an RTC meeting).
  EXPECT_TRUE(stack.WaitFrames("custom_msg", infoAsked + 2)) << stack.Rtc().Log();
  stack.Bus().RunUntilIdle();
  session.ExpectNone(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd);

  RoadHangUp(stack);
  if (HasFatalFailure()) return;
  const std::string exported = stack.Base() + "/mtcfg-export.db";
  session.Subscribe({ev::Ev_MT_BLL_ExportMtcfg_Rsp});
  session.Send(ev::Ev_MT_BLL_ExportMtcfg_Req, mtpbtest::Str(exported));
  mt::TS32 exportDone;
  exportDone.set_value(0);
  session.Await(ev::Ev_MT_BLL_ExportMtcfg_Rsp, kWait).With(exportDone);
  EXPECT_EQ(stack.StopAll(), 0);

  const std::map<std::string, std::string> files = stack.BaseFiles();
  for (const char* expected : {"/conf/mtcfg.db", "/log/mtlog.txt", "/mtcfg-export.db"}) {
    EXPECT_EQ(files.count(stack.Base() + expected), 1u) << expected;
  }
  for (const auto& [path, text] : files) {
    for (const char* secret : {kRoadConfPassword, kRoadWrongPassword}) {
      EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << path;
    }
  }
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace confroadsstack
