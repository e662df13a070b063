// Audio mixing and the broadcast commands through conference control: the
// desktop side's requests as the protocol side gets them, the mix results by
// mix type, the VAC stop's change of the kept mode, and what missing or
// mistyped bodies do (nothing).

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"

namespace confmixaudiotest {

using namespace mtbustest::rows;
using callouttest::kPaUserData;
using confctrltest::ConfCtrlFixture;
using svctest::Msg;
using svctest::ReadKey;

// A relayed message arrives with the service as its sender, not the
// session it came from.
constexpr char kConfMixAudioServiceKey[] = "8585217*0";  // mtservice 0x830001, node 0

// Body rows are written as a type name and protobuf text. The same TBOOL32 serves as a result (a
// refused VAC start) and as a plain switch value (the broadcast style).
mtbustest::Body Granted(bool value) { return {"mt.TBOOL32", value ? "value: true" : "value: false"}; }
mtbustest::Body MixType(uint32_t type) { return {"mt.TU32", "value: " + std::to_string(type)}; }

// Every name the mixing handlers send.
class ConfMixAudioPeers {
 public:
  // Subscribes both sides first, then enters an RTC conference and takes the label 192/2. The
  // tests therefore use 192/3, 192/5 or 193/1 when they need a terminal that is not the local one.
  ConfMixAudioPeers() {
    // The results of the two compositions are listed although no row below expects them: the test
    // of bad bodies sends their triggers and has to see a stray answer.
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_StartVACResult_Ntf, ev::Ev_MT_BLL_Conf_StopVACResult_Ntf,
                      ev::Ev_MT_BLL_Conf_StartDiscussResult_Ntf, ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf,
                      ev::Ev_MT_BLL_Conf_StartCustomMixResult_Ntf, ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf,
                      ev::Ev_MT_BLL_Conf_MixParam_Ntf, ev::Ev_MT_BLL_Conf_SelectVmpResult_Ntf,
                      ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf,
                      ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf, ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf,
                      ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf, ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf});
    // The start and set requests of the compositions are here for the same reason. A name that a
    // handler sends but that is missing from these lists would not reach the check that nothing
    // else was sent.
    f.Pa().Subscribe({ev::Ev_Mtpa_StartVAC_Req, ev::Ev_Mtpa_StopVAC_Req, ev::Ev_Mtpa_StartMix_Req,
                      ev::Ev_Mtpa_StopMix_Req, ev::Ev_Mtpa_MakeTerChimeIn_Cmd, ev::Ev_Mtpa_RemoveTerChimeIn_Cmd,
                      ev::Ev_Mtpa_SwitchBroadCastStyle_Cmd, ev::Ev_Mtpa_SelectVmp_Req,
                      ev::Ev_Mtpa_StartForceBroadcast_Cmd, ev::Ev_Mtpa_StopForceBroadcast_Cmd,
                      ev::Ev_Mtpa_GetVMPParam_Cmd, ev::Ev_Mtpa_StartVMP_Req, ev::Ev_Mtpa_StartCustomVMP_Req,
                      ev::Ev_Mtpa_SetVMPParam_Req, ev::Ev_Mtpa_SetCustomVMPParam_Req});
    f.InConference(mt::emrtc);
    f.Label(192, 2);
  }

  bool Run(std::span<const mtbustest::Row> table) { return f.Run(table); }

  // Open to the tests, which go past the row tables to send messages and check bodies one by one.
  ConfCtrlFixture f;
};

// The control is reached through a static function and not through the peers object, so the tests
// can set and read its kept state without sending a message.
CMtConfCtrl& Ctrl() { return ConfCtrlFixture::Ctrl(); }

// Sets the mode and leaves the mix members alone. Calling mutable_mix_param() also creates the mix
// when there is none, so a test that needs the mix absent must not call this.
void KeepMixMode(mt::EmMtMixType mode) { Ctrl().m_tConfInfo.mutable_mix_param()->set_discuss_mode(mode); }

// The rows run in order, a request followed by what it must cause. The desktop side's two stop
// commands, for the discussion and for the custom mix, end in the same Ev_Mtpa_StopMix_Req; the
// two starts differ in the mode and the terminals they carry.
TEST(ConfMixAudio, RequestsReachTheProtocolSide) {
  ConfMixAudioPeers p;
  // The two terminals have different mcu_ids, so a handler that carried over the ter_id alone
  // would be noticed.
  const mtbustest::Body terminals{"mt.TRpMtId", "mt_id { mcu_id: 192 ter_id: 3 } mt_id { mcu_id: 193 ter_id: 1 }"};
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_StartVAC_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_StartVAC_Req).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_StopVAC_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_StopVAC_Req).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_StartDiscuss_Cmd),
      Step("a whole mix without terminals", [&p] {
        // Built as a message inside a step so that the body count can be checked along with the
        // content: the command came with no body, and the request must carry exactly one, with a
        // mode and no mix items.
        mt::TMtMixParam whole;
        whole.set_discuss_mode(mt::emMcuWholeMix);
        p.f.Pa().Expect(ev::Ev_Mtpa_StartMix_Req).With(whole).WithBodyCount(1).WithUserData(kPaUserData);
      }),
      Send("ui", ev::Ev_MT_BLL_Conf_StopDiscuss_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_StopMix_Req).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd, {terminals}),
      Expect("mtpa", ev::Ev_Mtpa_StartMix_Req,
             {{"mt.TMtMixParam", "discuss_mode: emMcuPartMix mix_item { mt_id { mcu_id: 192 ter_id: 3 } "
                                 "mt_id { mcu_id: 193 ter_id: 1 } }"}})
          .UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_StopCustomMix_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_StopMix_Req),
      // The chime-in commands go on with every body, without the session.
      Send("ui", ev::Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd, {terminals, Granted(true)}).Session("desk-1"),
      Expect("mtpa", ev::Ev_Mtpa_MakeTerChimeIn_Cmd, {terminals, Granted(true)})
          .Session(kConfMixAudioServiceKey)
          .UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd, {terminals}).Session("desk-1"),
      Expect("mtpa", ev::Ev_Mtpa_RemoveTerChimeIn_Cmd, {terminals})
          .Session(kConfMixAudioServiceKey)
          .UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd, {Granted(true)}),
      Expect("mtpa", ev::Ev_Mtpa_SwitchBroadCastStyle_Cmd, {Granted(true)}).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, {Granted(false)}),
      Expect("mtpa", ev::Ev_Mtpa_SelectVmp_Req, {Granted(false)}).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_StartForceBroadcast_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_StartForceBroadcast_Cmd).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_StopForceBroadcast_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_StopForceBroadcast_Cmd).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_GetVMPParam_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_GetVMPParam_Cmd).UserData(kPaUserData),
      // Answers that only pass.
      Send("mtpa", ev::Ev_Mtpa_SelectVmp_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_SelectVmpResult_Ntf, {Granted(true)}),
      Send("mtpa", ev::Ev_Mtpa_StartVACResult_Ntf, {Granted(false)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartVACResult_Ntf, {Granted(false)}),
  };
  // Not an ASSERT, so the check for leftover messages below still runs when a row has failed.
  EXPECT_TRUE(p.Run(table));
  // Catches extra messages the rows did not ask for, such as a request sent twice for one command.
  p.f.ExpectNothingElse();
}

// The start and stop results by mix type; a stop of a type outside the
// table is told by the kept mode, a start of one is not told at all.
TEST(ConfMixAudio, MixResultsByMixType) {
  // The type is a plain number because the message carries it as a TU32 and one of the values
  // tried, 99, is given without an enum name.
  struct MixCase {
    uint32_t type;
    mt::EmMtMixType kept;
    const char* start;  // nullptr: nothing sent
    const char* stop;
  };
  // In the first four rows the kept mode belongs to the other family, so a stop that followed it
  // would fail: emMcuPartMix with emMcuWholeMix kept must still give the custom mix result. The
  // last five rows take the fallback: emMcuWholeMix and emMcuVacWholeMix kept give the discuss
  // result, while emMcuPartMix, emMcuVacMix and emMcuNoMix give the custom one.
  const MixCase cases[] = {
      {mt::emMcuPartMix, mt::emMcuWholeMix, ev::Ev_MT_BLL_Conf_StartCustomMixResult_Ntf,
       ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf},
      {mt::emMcuVacMix, mt::emMcuWholeMix, ev::Ev_MT_BLL_Conf_StartCustomMixResult_Ntf,
       ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf},
      {mt::emMcuWholeMix, mt::emMcuPartMix, ev::Ev_MT_BLL_Conf_StartDiscussResult_Ntf,
       ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf},
      {mt::emMcuVacWholeMix, mt::emMcuPartMix, ev::Ev_MT_BLL_Conf_StartDiscussResult_Ntf,
       ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf},
      {mt::emMcuNoMix, mt::emMcuWholeMix, nullptr, ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf},
      {mt::emMcuSmartMix, mt::emMcuVacWholeMix, nullptr, ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf},
      {mt::emMcuSmartMix, mt::emMcuPartMix, nullptr, ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf},
      {99, mt::emMcuVacMix, nullptr, ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf},
      {99, mt::emMcuNoMix, nullptr, ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf},
  };
  // One conference serves all the cases, so the mode is set again in every round and the round
  // must leave no message behind for the next.
  ConfMixAudioPeers p;
  // Declared after the peers, so errors logged while the conference is set up do not enter the
  // count at the end.
  svctest::ServiceLogCapture log(testing::TempDir() + "conf_mix_results.log", log4cplus::ERROR_LOG_LEVEL);
  for (const MixCase& c : cases) {
    for (const bool granted : {true, false}) {
      SCOPED_TRACE(std::to_string(c.type) + " kept " + mt::EmMtMixType_Name(c.kept) + (granted ? " granted" : ""));
      KeepMixMode(c.kept);
      // The order of the bodies matters: the granted flag first, the mix type second. The test of
      // bad bodies sends the pair the other way round and expects it to be dropped.
      p.f.Pa().Send(Msg(ev::Ev_Mtpa_StartMixResult_Ntf, mtpbtest::Bool(granted), mtpbtest::U32(c.type)));
      // The body count of 1 shows that the mix type is not passed on. When no start result is due,
      // a wrongly sent one is found by the check that closes the round.
      if (c.start != nullptr) p.f.Ui().Expect(c.start).With(mtpbtest::Bool(granted)).WithBodyCount(1);
      p.f.Pa().Send(Msg(ev::Ev_Mtpa_StopMixResult_Ntf, mtpbtest::Bool(granted), mtpbtest::U32(c.type)));
      p.f.Ui().Expect(c.stop).With(mtpbtest::Bool(granted)).WithBodyCount(1);
      p.f.ExpectNothingElse();
      EXPECT_EQ(Ctrl().m_tConfInfo.mix_param().discuss_mode(), c.kept) << "a result changes no kept mode";
    }
  }
  log.Stop();
  // One error line per start result outside the table (five types, granted
  // and not), nothing else.
  const std::string text = log.Text();
  const std::string line = "[CMtConfCtrl::OnStartMixResult_Ntf] mixmode error";
  size_t errors = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++errors;
  EXPECT_EQ(errors, 10u) << text;
  // Counting line ends as well rules out any other error. The ten stops with a type outside the
  // table must therefore log nothing at this level, unlike the starts.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10) << text;
}

// A granted VAC stop takes the voice activation out of the kept mode and
// reports the kept mix, changed or not; a refused one only passes. The key
// is written either way.
TEST(ConfMixAudio, VacStopDropsTheVoiceActivation) {
  struct VacCase {
    mt::EmMtMixType kept;
    bool granted;
    mt::EmMtMixType after;
  };
  // The voice activated whole mix falls back to emMcuWholeMix, but emMcuVacMix falls back to
  // emMcuNoMix and not to emMcuPartMix. Modes without voice activation stay as they are, and a
  // refusal leaves even the voice activated ones.
  const VacCase cases[] = {
      {mt::emMcuVacWholeMix, true, mt::emMcuWholeMix}, {mt::emMcuVacMix, true, mt::emMcuNoMix},
      {mt::emMcuPartMix, true, mt::emMcuPartMix},      {mt::emMcuWholeMix, true, mt::emMcuWholeMix},
      {mt::emMcuSmartMix, true, mt::emMcuSmartMix},    {mt::emMcuVacWholeMix, false, mt::emMcuVacWholeMix},
      {mt::emMcuVacMix, false, mt::emMcuVacMix},
  };
  ConfMixAudioPeers p;
  mt::TMtId member;
  member.set_mcu_id(192);
  member.set_ter_id(5);
  for (const VacCase& c : cases) {
    SCOPED_TRACE(mt::EmMtMixType_Name(c.kept) + (c.granted ? " granted" : " refused"));
    // Marks the round. The name is set in memory alone, so finding it in the stored key below
    // proves that this round's result wrote the key, even where the mode did not change.
    // Neighbouring cases have different names, so a value left from the round before cannot pass.
    Ctrl().m_tConfInfo.set_conf_name(mt::EmMtMixType_Name(c.kept));
    KeepMixMode(c.kept);
    *Ctrl().m_tConfInfo.mutable_mix_param()->mutable_mix_item()->add_mt_id() = member;
    // Copied before the result is sent. The expected report is this copy with just the mode
    // replaced, so a handler that lost the mix member would fail.
    const mt::TMtMixParam before = Ctrl().m_tConfInfo.mix_param();
    p.f.Pa().Send(ev::Ev_Mtpa_StopVACResult_Ntf, mtpbtest::Bool(c.granted));
    p.f.Ui().Expect(ev::Ev_MT_BLL_Conf_StopVACResult_Ntf).With(mtpbtest::Bool(c.granted));
    mt::TMtMixParam after = before;
    after.set_discuss_mode(c.after);
    // A refused stop must send no mix report; the next check would find one.
    if (c.granted) p.f.Ui().Expect(ev::Ev_MT_BLL_Conf_MixParam_Ntf).With(after).WithBodyCount(1);
    p.f.ExpectNothingElse();
    EXPECT_EQ(Ctrl().m_tConfInfo.mix_param().discuss_mode(), c.after);
    const auto kept = ReadKey<mt::TMtConfInfo>("emMt_Rt_TConfinfo");
    EXPECT_EQ(kept.conf_name(), mt::EmMtMixType_Name(c.kept));
    EXPECT_EQ(kept.mix_param().discuss_mode(), c.after);
    // The member is appended in every round, so without this the second case would start with two
    // of them.
    Ctrl().m_tConfInfo.clear_mix_param();
  }
}

// A granted VAC stop without any kept mix reports the empty mix and keeps
// no mode.
TEST(ConfMixAudio, VacStopWithoutAKeptMixReportsItEmpty) {
  // KeepMixMode is not called here, because it would create the mix whose absence is being tested.
  ConfMixAudioPeers p;
  p.f.Pa().Send(ev::Ev_Mtpa_StopVACResult_Ntf, mtpbtest::Bool(true));
  p.f.Ui().Expect(ev::Ev_MT_BLL_Conf_StopVACResult_Ntf).With(mtpbtest::Bool(true));
  p.f.Ui().Expect(ev::Ev_MT_BLL_Conf_MixParam_Ntf).With(mt::TMtMixParam()).WithBodyCount(1);
  p.f.ExpectNothingElse();
  // Asks for presence and not for a value: a handler that stored emMcuNoMix here would have set
  // the field. Reading through an absent mix is allowed, as protobuf returns the default message.
  EXPECT_FALSE(Ctrl().m_tConfInfo.mix_param().has_discuss_mode());
}

// Every handler that needs a body: without it, or with one of another type
// (or the second body missing), nothing leaves and nothing changes.
TEST(ConfMixAudio, MissingOrMistypedBodiesAreDropped) {
  // The sender's name picks the peer that sends the message. The bodies are pointers that own
  // nothing, so the messages they point to must outlive the list of cases.
  struct BadCase {
    const char* from;
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const mt::TU32 number = mtpbtest::U32(1);
  const mt::TBOOL32 yes = mtpbtest::Bool(true);
  mt::TMtVmpParam vmp;
  vmp.set_vmp_mode(mt::emMt_VMP_MODE_AUTO);
  // The mix results need two bodies and are tried in three ways: the flag alone, the right two
  // types swapped, and a second body of the wrong type.
  const std::vector<BadCase> cases = {
      {"ui", ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd, {}},
      {"ui", ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd, {&number}},
      {"ui", ev::Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd, {}},
      {"ui", ev::Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd, {&number}},
      {"ui", ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, {}},
      {"ui", ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, {&vmp}},
      {"ui", ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {}},
      {"ui", ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {&yes}},
      {"ui", ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {&number}},
      {"ui", ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, {}},
      {"ui", ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, {&yes}},
      {"mtpa", ev::Ev_Mtpa_StartVACResult_Ntf, {}},
      {"mtpa", ev::Ev_Mtpa_StartVACResult_Ntf, {&number}},
      {"mtpa", ev::Ev_Mtpa_StopVACResult_Ntf, {&number}},
      {"mtpa", ev::Ev_Mtpa_StartMixResult_Ntf, {&yes}},
      {"mtpa", ev::Ev_Mtpa_StartMixResult_Ntf, {&number, &yes}},
      {"mtpa", ev::Ev_Mtpa_StopMixResult_Ntf, {&yes}},
      {"mtpa", ev::Ev_Mtpa_StopMixResult_Ntf, {&yes, &yes}},
      {"mtpa", ev::Ev_Mtpa_DiscussParam_Ntf, {}},
      {"mtpa", ev::Ev_Mtpa_DiscussParam_Ntf, {&vmp}},
      {"mtpa", ev::Ev_Mtpa_StartVMPResult_Rsp, {&number}},
      {"mtpa", ev::Ev_Mtpa_StartCustomVMPResult_Rsp, {}},
      {"mtpa", ev::Ev_Mtpa_StopVMPResult_Rsp, {}},
      {"mtpa", ev::Ev_Mtpa_StopCustomVMPResult_Rsp, {&vmp}},
      {"mtpa", ev::Ev_Mtpa_GetVMPParamResult_Ntf, {&yes}},
      {"mtpa", ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf, {}},
      {"mtpa", ev::Ev_Mtpa_SelectVmp_Rsp, {&number}},
  };
  ConfMixAudioPeers p;
  // Both compositions run and the desktop side started them, with a kept
  // mix: a body taken by mistake would show.
  Ctrl().m_bConfVmp = 1;
  Ctrl().m_bCustomVmp = 1;
  Ctrl().m_bUIStartVmp = 1;
  *Ctrl().m_tCustomVmpParam.add_mt_item()->mutable_mt_id() = confctrltest::Id(192, 3);
  // A mode that a granted VAC stop would change: if the number 1 were taken for a granted flag,
  // emMcuVacMix would become emMcuNoMix and the comparison below would fail.
  Ctrl().m_tConfInfo.mutable_mix_param()->set_discuss_mode(mt::emMcuVacMix);
  *Ctrl().m_tConfInfo.mutable_vmp_param() = vmp;
  // Both copies are taken once, after all the state is set. Nothing is restored between the cases,
  // since a dropped message must leave everything as it was.
  const mt::TMtConfInfo info = Ctrl().m_tConfInfo;
  const mt::TMtVmpParam custom = Ctrl().m_tCustomVmpParam;
  for (const BadCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.bodies.size()) + " bodies");
    // Put together by hand because the number of bodies differs from case to case, down to none.
    CMtMsg msg;
    msg.SetMsgId(c.name);
    for (const google::protobuf::Message* body : c.bodies) msg.AddBody(*body);
    (std::string(c.from) == "ui" ? p.f.Ui() : p.f.Pa()).Send(msg);
    p.f.ExpectNothingElse();
    EXPECT_EQ(Ctrl().m_bConfVmp, 1u);
    EXPECT_EQ(Ctrl().m_bCustomVmp, 1u);
    EXPECT_EQ(Ctrl().m_bUIStartVmp, 1u);
    // Comparing the serialized form covers all the conference information at once, so a change in
    // a field this test never names is found too.
    EXPECT_EQ(Ctrl().m_tConfInfo.SerializeAsString(), info.SerializeAsString());
    EXPECT_EQ(Ctrl().m_tCustomVmpParam.SerializeAsString(), custom.SerializeAsString());
  }
}

}  // namespace confmixaudiotest
