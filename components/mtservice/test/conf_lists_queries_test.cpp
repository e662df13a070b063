// Conference control's queries, relays and pass-through notifications: every
// query answered to the asking session only from the kept records (the
// online list in label order), the relays keeping every body without going
// back to their sender, and messages whose bodies are missing or of another
// type dropped without a trace.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "conf_lists_env.h"
#include "mtbustest/scenario.h"
#include "structcfg.pb.h"

namespace {

using namespace mtbustest::rows;
using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using confctrltest::Info;

// The records the queries answer from, set while the bus is idle.
void ConfListsQueriesState() {
  // The fields are written straight into the controller, and the rows of the query table spell out
  // the same values. A value changed here needs its expected text changed there too, for instance
  // the poll list's keep time of 10 and its terminal 192/3.
  CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  c.m_tPollInfo.set_action(mt::emStart);
  c.m_tPollInfo.set_keep_time(10);
  *c.m_tPollInfo.add_mtlist() = Id(192, 3);
  // Only the name is set, so the conference information still has no mix parameter when the mix
  // parameter query arrives. That absence is what lets its row show the empty parameter being
  // created; setting one here would remove the case.
  c.m_tConfInfo.set_conf_name("weekly");
  c.m_tCustomVmpParam.set_vmp_mode(mt::emMt_VMP_MODE_AUTO);
  // The online list arrives out of order.
  c.AddTerInfo(Info(193, 1, "c", "3001"));
  // Terminals go in as 193/1, 192/7, 192/3 and must come out as 192/3, 192/7, 193/1. Having ter_id
  // 1 under the higher mcu_id matters: a sort by ter_id alone would put 193/1 first, so the
  // expected order holds only when mcu_id is compared before ter_id.
  c.AddTerInfo(Info(192, 7, "b", "2007"));
  c.AddTerInfo(Info(192, 3, "a", "2003"));
  mt::TMtEntityStatus status;
  *status.mutable_label() = Id(192, 7);
  // One status object serves both saves and only its label changes in between, so the mute flag
  // set here reaches 192/3 as well, and the expected answer has bmute true for both. The
  // controller has to keep its own copy at each save, or the relabelling would rename the first
  // entry too.
  status.mutable_ter_status()->set_bmute(true);
  c.SaveTerStatus(&status);
  *status.mutable_label() = Id(192, 3);
  c.SaveTerStatus(&status);
  *c.m_tOffLineTerList.add_mt_info() = Info(192, 9, "off", "2009");
  // The label query answers with two bodies taken from two fields, this label and the chair flag
  // on the next line, so both are set: 192/2 and true.
  c.m_tLocalId = Id(192, 2);
  c.m_bIsChair = 1;
  // The keys are channel indexes counted from 0, while the answer names channels: key 0 becomes
  // em1st with 192/3 and key 1 becomes em2nd with 192/7. Key 1 is filled first so that the answer
  // has to follow the key and not the order of filling.
  c.m_mapYouAreSeeing[1] = Id(192, 7);
  c.m_mapYouAreSeeing[0] = Id(192, 3);
  c.m_tPeerVideoSrc.add_videoinfo()->set_video_src(2);
  c.m_tPeerVideoAlias.add_video_alias_list()->set_video_id(mt::em2nd);
  c.m_bNeedEnterPwd = 1;
  *c.m_tVipList.add_mt_id() = Id(192, 7);
  c.m_tChairSpecSendAssTer = Id(192, 3);
  // The integer flag goes out as a TBOOL32, so 1 is expected as true. It travels in the same
  // answer as the view parameter set below, flag first.
  c.m_bSelectView = 1;
  *c.m_tViewTerParam.mutable_mt() = Id(192, 7);
  c.m_tViewTerParam.set_is_see_all_chan(true);
}

// The rows run in order against one controller. The step that fills the records comes first
// because every later answer is read from them, and each request is followed by its own answer, so
// a wrong or absent reply fails at the query that caused it.
TEST(ConfListsQueries, EachQueryIsAnsweredToTheAskerOnly) {
  ConfCtrlFixture f;
  f.InConference(mt::emsip);
  // The answers come to the asker by its session, with no subscription;
  // the desktop side's other sessions (none subscribes an answer) get none.
  mtbustest::FakePeer asker = f.Bus().Fake("asker");
  mtbustest::Scenario s(f.Bus());
  f.AddTo(s);
  s.Add(asker);
  // A row's text need not name every field of a body: the offline row leaves out the number 2009
  // that the step stored, and the conference information row does not mention the mix parameter
  // created two queries earlier.
  const mtbustest::Row table[] = {
      Step("the conference's records", [] { ConfListsQueriesState(); }),
      Send("asker", ev::Ev_MT_BLL_Conf_PollState_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_PollState_Rsp,
             {{"mt.TMtPollInfo", "action: emStart keep_time: 10 mtlist { mcu_id: 192 ter_id: 3 }"}}),
      // An absent mix parameter is created empty and kept.
      Send("asker", ev::Ev_MT_BLL_Conf_MixParam_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_MixParam_Rsp, {{"mt.TMtMixParam", ""}}),
      Step("the mix parameter is kept", [] { EXPECT_TRUE(ConfCtrlFixture::Ctrl().m_tConfInfo.has_mix_param()); }),
      Send("asker", ev::Ev_MT_BLL_Conf_CustomVmpParam_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_CustomVmpParam_Rsp, {{"mt.TMtVmpParam", "vmp_mode: emMt_VMP_MODE_AUTO"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_ConfInfo_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_ConfInfo_Rsp, {{"mt.TMtConfInfo", "conf_name: \"weekly\""}}),
      // The online list by mcu_id, then ter_id.
      Send("asker", ev::Ev_MT_BLL_Conf_OnLineTerList_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_OnLineTerList_Rsp,
             {{"mt.TRpMtInfo",
               "mt_info { label { mcu_id: 192 ter_id: 3 } alias: \"a\" e164: \"2003\" } "
               "mt_info { label { mcu_id: 192 ter_id: 7 } alias: \"b\" e164: \"2007\" } "
               "mt_info { label { mcu_id: 193 ter_id: 1 } alias: \"c\" e164: \"3001\" }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_GetTerStatusList_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp,
             {{"mt.TRpMtEntityStatus",
               "mt_status { label { mcu_id: 192 ter_id: 3 } ter_status { bmute: true } } "
               "mt_status { label { mcu_id: 192 ter_id: 7 } ter_status { bmute: true } }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_OffLineTerList_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_OffLineTerList_Rsp,
             {{"mt.TRpMtInfo", "mt_info { label { mcu_id: 192 ter_id: 9 } alias: \"off\" }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_TerLabel_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_TerLabel_Rsp,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: true"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_YouAreSeeing_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_YouAreSeeing_Rsp,
             {{"mt.TRpMtSeeing",
               "mt_see { chan_idx: em1st mt_id { mcu_id: 192 ter_id: 3 } } "
               "mt_see { chan_idx: em2nd mt_id { mcu_id: 192 ter_id: 7 } }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_PeerVideoSrc_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_PeerVideoSrc_Rsp, {{"mt.TRpVideoInfo", "videoinfo { video_src: 2 }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_PeerVideoAlias_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_PeerVideoAlias_Rsp,
             {{"mt.TRpMtVideoAlias", "video_alias_list { video_id: em2nd }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_IsEnterPassword_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_IsEnterPassword_Rsp, {{"mt.TBOOL32", "value: true"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_VipList_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_VipList_Rsp, {{"mt.TRpMtId", "mt_id { mcu_id: 192 ter_id: 7 }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp, {{"mt.TMtId", "mcu_id: 192 ter_id: 3"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp,
             {{"mt.TBOOL32", "value: true"},
              {"mt.TViewTerParam", "mt { mcu_id: 192 ter_id: 7 } is_see_all_chan: true"}}),
  };
  // A fatal check, because after a failed row the remaining requests and answers are out of step
  // and the checks below would only report the leftovers.
  ASSERT_TRUE(s.Run(table));
  // With every expected answer already consumed by the table, this shows that no query was
  // answered twice.
  asker.ExpectNothingElse();
  f.ExpectNothingElse();
}

// Before any conference every query still has its answer: the empty records.
TEST(ConfListsQueries, QueriesOutsideAConferenceAnswerEmptyRecords) {
  // InConference is not called, so the controller holds what a new fixture gives it. The three
  // queries cover the different shapes of answer: a list alone, a label followed by a flag, and a
  // flag followed by a parameter.
  ConfCtrlFixture f;
  mtbustest::FakePeer asker = f.Bus().Fake("asker");
  asker.Send(ev::Ev_MT_BLL_Conf_OnLineTerList_Req);
  // The body count of 1 separates an empty list from no list: the asker must still receive a
  // TRpMtInfo body, with no records in it.
  asker.Expect(ev::Ev_MT_BLL_Conf_OnLineTerList_Rsp).With(mt::TRpMtInfo()).WithBodyCount(1);
  asker.Send(ev::Ev_MT_BLL_Conf_TerLabel_Req);
  // One false body serves two answers. It is the chair flag after the label here, and the flag
  // ahead of the view parameter in the last query.
  mt::TBOOL32 notChair;
  notChair.set_value(false);
  asker.Expect(ev::Ev_MT_BLL_Conf_TerLabel_Rsp).With(mt::TMtId()).With(notChair);
  asker.Send(ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Req);
  asker.Expect(ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp).With(notChair).With(mt::TViewTerParam());
  asker.ExpectNothingElse();
  f.ExpectNothingElse();
}

// The relays pass every body on under the new name, to the subscribers
// only: nothing goes back to the sender. The pass-through notifications
// carry their record; only the peer's video sources are kept.
TEST(ConfListsRelays, RelaysKeepEveryBodyAndNotificationsPassThrough) {
  ConfCtrlFixture f;
  // The desktop and protocol sides are subscribed to the names the list handlers send, so a relay
  // that went to the wrong side would land in an inbox and fail the closing checks.
  conflists::Subscribe(f);
  // The rows address this peer by its bus name "screen", not by the variable's name. It needs the
  // subscription below because the window command is published by name and is no answer to a
  // request of its own.
  mtbustest::FakePeer media = f.Bus().Fake("screen");
  media.Subscribe({ev::Ev_MT_SetExcludedWindow_Cmd});
  f.InConference(mt::emrtc);
  // This peer subscribes to nothing. It is there for the last request in the table, which reads
  // back the kept video sources by session.
  mtbustest::FakePeer asker = f.Bus().Fake("asker");
  mtbustest::Scenario s(f.Bus());
  // Rows find their peers by name, so each one has to be added before Run. The fixture brings "ui"
  // and "mtpa"; the two peers made in this test are added by hand.
  f.AddTo(s);
  s.Add(media);
  s.Add(asker);
  // The main-conference record has the values conflists::Rec would give terminal 4: audio SSRC
  // 20000 + 4 = 20004 and address 0x0A000000 + 4 = 167772164, which is 10.0.0.4.
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_SetExcludedWindow_Cmd, {{"mt.TU32", "value: 4097"}, {"mt.TString", "value: \"w1\""}}),
      Expect("screen", ev::Ev_MT_SetExcludedWindow_Cmd, {{"mt.TU32", "value: 4097"}, {"mt.TString", "value: \"w1\""}}),
      // The RTC service's main-conference list and participant count.
      Send("mtpa", ev::Ev_MtRtc_MianConfTerminalInfo_Rsp,
           {{"mt.TRpMtInfo",
             "mt_info { label { mcu_id: 1 ter_id: 4 } alias: \"t4\" e164: \"1004\" audssrc: 20004 type: EmMt_Type_Mt "
             "is_only_aud: false ip: 167772164 ip_v6: \"\" }"},
            {"mt.TU8", "value: 0"}}),
      Expect("ui", ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp,
             {{"mt.TRpMtInfo",
               "mt_info { label { mcu_id: 1 ter_id: 4 } alias: \"t4\" e164: \"1004\" audssrc: 20004 ip: 167772164 }"},
              {"mt.TU8", "value: 0"}}),
      Send("mtpa", ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf,
           {{"mt.TConfParticipantsCount", "strConfE164: \"0001\" dwSpeakingCount: 3 dwAudienceCount: 40"},
            {"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_SetParticipantsCountSubMode_Ntf,
             {{"mt.TConfParticipantsCount", "strConfE164: \"0001\" dwSpeakingCount: 3 dwAudienceCount: 40"},
              {"mt.TBOOL32", "value: true"}}),
      // A changed terminal is announced; the online list is not touched.
      Step("a listed terminal", [] { ConfCtrlFixture::Ctrl().AddTerInfo(Info(1, 4, "old", "1004")); }),
      Send("mtpa", ev::Ev_Mtpa_ChangeTerminalInfo_Ntf,
           {{"mt.TMtInfo", "label { mcu_id: 1 ter_id: 4 } alias: \"new\" e164: \"1004\""}}),
      Expect("ui", ev::Ev_MT_BLL_ChangeTerminalInfo_Ntf,
             {{"mt.TMtInfo", "label { mcu_id: 1 ter_id: 4 } alias: \"new\" e164: \"1004\""}}),
      Step("the list keeps the old record",
           [] { EXPECT_EQ(ConfCtrlFixture::Ctrl().m_mapTerList.at({1, 4}).alias(), "old"); }),
      Send("mtpa", ev::Ev_Mtpa_GetMtListStatus_Rsp,
           {{"mt.TTerStatusList",
             "terstatuslist { dwstatus: 1 mtid { mcu_id: 1 ter_id: 4 } dwsilence: 0 dwmute: 1 } bEnd: true"}}),
      Expect("ui", ev::Ev_MT_BLL_GetMtListStatus_Rsp,
             {{"mt.TTerStatusList",
               "terstatuslist { dwstatus: 1 mtid { mcu_id: 1 ter_id: 4 } dwsilence: 0 dwmute: 1 } bEnd: true"}}),
      // The peer's video sources replace the kept ones.
      Send("mtpa", ev::Ev_Mtpa_PeerVideoSrc_Ntf,
           {{"mt.TRpVideoInfo", "videoinfo { id: 0 has_video: true video_src: 1 } videoinfo { id: 1 video_src: 3 }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PeerVideoSrc_Ntf,
             {{"mt.TRpVideoInfo", "videoinfo { id: 0 has_video: true video_src: 1 } videoinfo { id: 1 video_src: 3 }"}}),
      Send("mtpa", ev::Ev_Mtpa_PeerVideoSrc_Ntf, {{"mt.TRpVideoInfo", "videoinfo { id: 2 video_src: 5 }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_PeerVideoSrc_Ntf, {{"mt.TRpVideoInfo", "videoinfo { id: 2 video_src: 5 }"}}),
      Send("asker", ev::Ev_MT_BLL_Conf_PeerVideoSrc_Req),
      Expect("asker", ev::Ev_MT_BLL_Conf_PeerVideoSrc_Rsp, {{"mt.TRpVideoInfo", "videoinfo { id: 2 video_src: 5 }"}}),
  };
  ASSERT_TRUE(s.Run(table));
  // The first notification carried two sources and the second one. A size of 1 means the second
  // replaced the first; appending would have given 3.
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_tPeerVideoSrc.videoinfo_size(), 1);
  media.ExpectNothingElse();
  asker.ExpectNothingElse();
  f.ExpectNothingElse();  // the relays did not come back to their senders
}

// What the list and pass-through handlers keep, in one comparable text.
std::string ConfListsSnapshot() {
  // The online and status lists are read through the controller's getters and the rest from its
  // fields. The last two parts are only counts, so they show an entry added or removed but not one
  // changed in place. A handler that starts keeping something else needs its record added here to
  // be covered.
  const CMtConfCtrl& c = ConfCtrlFixture::Ctrl();
  mt::TRpMtInfo online;
  c.GetOnLineTerList(online);
  mt::TRpMtEntityStatus status;
  c.GetTerStatusList(status);
  return online.ShortDebugString() + "|" + status.ShortDebugString() + "|" + c.m_tLocalId.ShortDebugString() + "|" +
         c.m_tOffLineTerList.ShortDebugString() + "|" + c.m_tPeerVideoSrc.ShortDebugString() + "|" +
         std::to_string(c.m_vecTerLeftTimes.size()) + "|" + std::to_string(c.m_mapYouAreSeeing.size());
}

// A message whose required body is missing or of another type is taken (1)
// and changes nothing: nothing is sent, nothing kept.
TEST(ConfListsBadInput, MissingOrMistypedBodiesAreDroppedWithoutEffect) {
  struct BadCase {
    const char* name;
    const char* msg;
    // The pointers are not owned. They refer to the messages declared below, which have to stay
    // alive until the loop has copied them into its message.
    std::vector<const google::protobuf::Message*> bodies;
  };
  const mt::TU32 u32 = mtpbtest::U32(1);
  const mt::TBOOL32 yes = mtpbtest::Bool(true);
  // The terminal information message is a flag, a state and a list, and its cases break one body
  // at a time. With this false flag and a number, the first two bodies are right and only the list
  // is missing or mistyped; the case with two true flags breaks the state alone.
  const mt::TBOOL32 no = mtpbtest::Bool(false);
  // The wrong bodies are near misses: a label, a record, a list of records and a list of labels,
  // all about 192/5. The setup below uses 192/2, 192/3 and 192/9 but not 192/5, so a handler that
  // accepted one of them would leave a visible new entry.
  const mt::TMtId id = Id(192, 5);
  const mt::TMtInfo info = Info(192, 5, "e", "2005");
  const mt::TRpMtInfo list = conflists::List({info});
  mt::TRpMtId ids;
  *ids.add_mt_id() = id;
  mt::TVideoInfo video;
  video.set_video_src(1);
  const BadCase cases[] = {
      {"label without body", ev::Ev_Mtpa_AssignTerId_Ntf, {}},
      {"label as a number", ev::Ev_Mtpa_AssignTerId_Ntf, {&u32}},
      {"terminal list without body", ev::Ev_Mtpa_TerList_Rsp, {}},
      {"terminal list as one label", ev::Ev_Mtpa_TerList_Rsp, {&id}},
      {"join without body", ev::Ev_Mtpa_TerJoin_Ntf, {}},
      {"join as a record", ev::Ev_Mtpa_TerJoin_Ntf, {&info}},
      {"name without body", ev::Ev_Mtpa_TerGetOhterTerName_Rsp, {}},
      {"name as a label", ev::Ev_Mtpa_TerGetOhterTerName_Rsp, {&id}},
      {"all names without body", ev::Ev_Mtpa_TerGetAllTerName_Rsp, {}},
      {"all names as one record", ev::Ev_Mtpa_TerGetAllTerName_Rsp, {&info}},
      {"terminal information without body", ev::Ev_Mtpa_GetTerminalInfo_Rsp, {}},
      {"terminal information without its state", ev::Ev_Mtpa_GetTerminalInfo_Rsp, {&yes}},
      {"terminal information, state as a flag", ev::Ev_Mtpa_GetTerminalInfo_Rsp, {&yes, &yes, &list}},
      {"terminal information, flag as a number", ev::Ev_Mtpa_GetTerminalInfo_Rsp, {&u32, &u32, &list}},
      {"joined terminals without their list", ev::Ev_Mtpa_GetTerminalInfo_Rsp, {&no, &u32}},
      {"joined terminals, list as one record", ev::Ev_Mtpa_GetTerminalInfo_Rsp, {&no, &u32, &info}},
      {"leave without body", ev::Ev_Mtpa_TerLeft_Ntf, {}},
      {"leave as a record", ev::Ev_Mtpa_TerLeft_Ntf, {&info}},
      {"offline list without body", ev::Ev_Mtpa_OffLineTerList_Rsp, {}},
      {"offline list as labels", ev::Ev_Mtpa_OffLineTerList_Rsp, {&ids}},
      {"changed terminal without body", ev::Ev_Mtpa_ChangeTerminalInfo_Ntf, {}},
      {"changed terminal as a list", ev::Ev_Mtpa_ChangeTerminalInfo_Ntf, {&list}},
      {"list status without body", ev::Ev_Mtpa_GetMtListStatus_Rsp, {}},
      {"list status as terminals", ev::Ev_Mtpa_GetMtListStatus_Rsp, {&list}},
      {"video sources without body", ev::Ev_Mtpa_PeerVideoSrc_Ntf, {}},
      {"video sources as one source", ev::Ev_Mtpa_PeerVideoSrc_Ntf, {&video}},
  };
  // One fixture serves all the cases, which works only because no case may change anything: each
  // starts from the state the previous one was required to leave alone.
  ConfCtrlFixture f;
  conflists::Subscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  // A joined terminal and an offline one give the lists something to lose, so a handler that
  // cleared its records on a bad message would be noticed as well as one that added to them.
  f.Pa().Send(ev::Ev_Mtpa_TerJoin_Ntf, Id(192, 3));
  f.Pa().Send(ev::Ev_Mtpa_OffLineTerList_Rsp, conflists::List({Info(192, 9, "off")}));
  // Whatever the setup made the controller send is thrown away here; otherwise the first
  // ExpectNothingElse in the loop would fail on it.
  f.ClearAll();
  const std::string before = ConfListsSnapshot();
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for every case because AddBody appends. A case with no bodies sends the message
    // with its name alone.
    CMtMsg msg;
    msg.SetMsgId(c.msg);
    for (const google::protobuf::Message* body : c.bodies) msg.AddBody(*body);
    // The handler is called directly first, since its return value cannot be seen when the message
    // travels over the bus. The check is not fatal, so one failing case does not hide the others,
    // and the trace above names it.
    EXPECT_EQ(ConfCtrlFixture::Ctrl().HandleMsg(&msg, 0, 0), 1u);
    f.ExpectNothingElse();
    EXPECT_EQ(ConfListsSnapshot(), before);
    f.Pa().Send(msg);  // the same over the bus
    f.ExpectNothingElse();
    EXPECT_EQ(ConfListsSnapshot(), before);
  }
}

}  // namespace
