// Conference control's terminal lists: the local label (the SFU conference
// keeps the online list, a chair's label becomes the chairman), the terminal
// list, joins and names, the terminal information in pieces and as joins
// (a repeated join stops the message), the offline list and the MC's
// question for the local name.

#include <optional>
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
using conflists::OnlineLabels;
using conflists::Rec;
using conflists::TerInfoMsg;

// The local label: the label and the chair flag, the local status, then the
// offline list and all names asked; the online list stays only in an SFU
// conference.
TEST(ConfListsLabel, LabelEmptiesTheOnlineListUnlessTheConferenceIsSfu) {
  struct LabelCase {
    const char* name;
    std::optional<mt::EmRestMeetingSafeType> type;
    const char* online;  // after the label
  };
  const LabelCase cases[] = {
      {"sfu keeps the list", mt::emRestMeetingType_Sfu, "192/3 192/4"},
      {"port empties it", mt::emRestMeetingType_Port, ""},
      {"mix empties it", mt::emRestMeetingType_Mix, ""},
      {"no type empties it", std::nullopt, ""},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    conflists::Subscribe(f);
    f.InConference(mt::emsip);
    const mtbustest::Row table[] = {
        Step("two terminals listed",
             [&] {
               CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
               ctrl.AddTerInfo(Info(192, 4, "b"));
               ctrl.AddTerInfo(Info(192, 3, "a"));
               if (c.type) ctrl.m_tConfInfo.set_conf_type(*c.type);
             }),
        Send("mtpa", ev::Ev_Mtpa_AssignTerId_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
        Expect("ui", ev::Ev_MT_BLL_Conf_TerLabel_Ntf,
               {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: false"}}),
        Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
               {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 2 }"}}),
        Expect("mtpa", ev::Ev_Mtpa_OffLineTerList_Req).UserData(callouttest::kPaUserData),
        Expect("mtpa", ev::Ev_Mtpa_TerGetAllTerName_Req).UserData(callouttest::kPaUserData),
    };
    ASSERT_TRUE(f.Run(table));
    f.ExpectNothingElse();
    const CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    EXPECT_EQ(OnlineLabels(), c.online);
    EXPECT_TRUE(confctrltest::ConfCtrlFixture::Ctrl().IsLocal(Id(192, 2)));
    ASSERT_EQ(ctrl.m_mapYouAreSeeing.count(0), 1u);
    EXPECT_EQ(ctrl.m_mapYouAreSeeing.at(0).ter_id(), 2u);
    EXPECT_EQ(ctrl.m_mapTerStatus.count({192, 2}), 1u);  // the local status is listed
  }
}

// While the chair is held the new label is the chairman, and the kept
// conference information says so; without the chair the key is not written.
TEST(ConfListsLabel, LabelWhileChairRewritesTheConferenceInformation) {
  ConfCtrlFixture f;
  conflists::Subscribe(f);
  f.InConference(mt::emsip);
  const mtbustest::Row table[] = {
      // Not chair: the chairman the MC named stays.
      Send("mtpa", ev::Ev_Mtpa_ChairPos_Rsp, {{"mt.TMtId", "mcu_id: 192 ter_id: 9"}}),
      Send("mtpa", ev::Ev_Mtpa_AssignTerId_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerLabel_Ntf,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}, {"mt.TBOOL32", "value: false"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 2 }"}}),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "chairman { mcu_id: 192 ter_id: 9 }"}),
      // Chair: a new label becomes the chairman at once.
      Step("the chair is held", [] { ConfCtrlFixture::Ctrl().m_bIsChair = 1; }),
      Send("mtpa", ev::Ev_Mtpa_AssignTerId_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 5"}}),
      Stored("ds", "emMt_Rt_TConfinfo", {"mt.TMtConfInfo", "chairman { mcu_id: 192 ter_id: 5 }"}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerLabel_Ntf,
             {{"mt.TMtId", "mcu_id: 192 ter_id: 5"}, {"mt.TBOOL32", "value: true"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {{"mt.TMtEntityStatus", "label { mcu_id: 192 ter_id: 5 }"}}),
  };
  ASSERT_TRUE(f.Run(table));
  f.Pa().Clear();  // the lists asked after each label
  f.ExpectNothingElse();
  EXPECT_TRUE(ConfCtrlFixture::Ctrl().IsChairman());
}

// A label whose ter_id is 0 is refused and the label before stays; an mcu_id
// of 0 is not looked at.
TEST(ConfListsLabel, LabelWithTerminalIdZeroIsRefused) {
  ConfCtrlFixture f;
  conflists::Subscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  ConfCtrlFixture::Ctrl().AddTerInfo(Info(192, 3, "a"));
  f.Pa().Send(ev::Ev_Mtpa_AssignTerId_Ntf, Id(192, 0));
  f.ExpectNothingElse();
  EXPECT_TRUE(ConfCtrlFixture::Ctrl().IsLocal(Id(192, 2)));
  EXPECT_EQ(OnlineLabels(), "192/3");

  f.Pa().Send(ev::Ev_Mtpa_AssignTerId_Ntf, Id(0, 7));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerLabel_Ntf).With(Id(0, 7));
  EXPECT_TRUE(ConfCtrlFixture::Ctrl().IsLocal(Id(0, 7)));
}

// The terminal list turns every listed entry back into a bare label,
// joins ask the name, names fill the entries, all names come back as they
// came; incomplete labels never enter.
TEST(ConfListsTerList, ListJoinsAndNamesFillTheOnlineList) {
  ConfCtrlFixture f;
  conflists::Subscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  const mtbustest::Row table[] = {
      Step("one named terminal", [] { ConfCtrlFixture::Ctrl().AddTerInfo(Info(192, 4, "named", "2004")); }),
      Send("mtpa", ev::Ev_Mtpa_TerList_Rsp,
           {{"mt.TRpMtId", "mt_id { mcu_id: 192 ter_id: 4 } mt_id { mcu_id: 0 ter_id: 8 } mt_id { mcu_id: 192 ter_id: 3 }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf,
             {{"mt.TRpMtInfo", "mt_info { label { mcu_id: 192 ter_id: 3 } } mt_info { label { mcu_id: 192 ter_id: 4 } }"}}),
      Expect("mtpa", ev::Ev_Mtpa_WhoIsChair_Req).UserData(callouttest::kPaUserData),
      Step("the name is gone", [] { EXPECT_FALSE(ConfCtrlFixture::Ctrl().m_mapTerList.at({192, 4}).has_alias()); }),
      // The local terminal's own join changes nothing.
      Send("mtpa", ev::Ev_Mtpa_TerJoin_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 2"}}),
      Send("mtpa", ev::Ev_Mtpa_TerJoin_Ntf, {{"mt.TMtId", "mcu_id: 192 ter_id: 6"}}),
      Expect("mtpa", ev::Ev_Mtpa_TerGetOhterTerName_Req, {{"mt.TMtId", "mcu_id: 192 ter_id: 6"}})
          .UserData(callouttest::kPaUserData),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {{"mt.TMtInfo", "label { mcu_id: 192 ter_id: 6 }"}}),
      Send("mtpa", ev::Ev_Mtpa_TerGetOhterTerName_Rsp,
           {{"mt.TMtInfo", "label { mcu_id: 192 ter_id: 6 } alias: \"six\" e164: \"2006\" type: EmMt_Type_PHONE"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_TerJoin_Ntf,
             {{"mt.TMtInfo", "label { mcu_id: 192 ter_id: 6 } alias: \"six\" e164: \"2006\" type: EmMt_Type_PHONE"}}),
      // A name without a complete label is only logged.
      Send("mtpa", ev::Ev_Mtpa_TerGetOhterTerName_Rsp, {{"mt.TMtInfo", "label { mcu_id: 192 } alias: \"x\""}}),
      // All names: the incomplete one is skipped, the list is told as it came.
      Send("mtpa", ev::Ev_Mtpa_TerGetAllTerName_Rsp,
           {{"mt.TRpMtInfo",
             "mt_info { label { mcu_id: 192 ter_id: 4 } alias: \"four\" } mt_info { label { ter_id: 9 } alias: \"nine\" }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf,
             {{"mt.TRpMtInfo",
               "mt_info { label { mcu_id: 192 ter_id: 4 } alias: \"four\" } mt_info { label { ter_id: 9 } alias: \"nine\" }"}}),
  };
  ASSERT_TRUE(f.Run(table));
  f.ExpectNothingElse();
  EXPECT_EQ(OnlineLabels(), "192/3 192/4 192/6");
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_mapTerList.at({192, 4}).alias(), "four");
  EXPECT_TRUE(ConfCtrlFixture::Ctrl().IsPhone(Id(192, 6)));
}

// The whole list in pieces: emList_Not_Finished pieces fill the list
// silently, emList_Finished tells it in label order; emList_UnCompleted tells
// the list as it stands without taking its own records; other states and a
// finished piece without records do nothing.
TEST(ConfListsTerInfo, WholeListInPiecesIsToldWhenFinishedOrGivenUp) {
  ConfCtrlFixture f;
  conflists::Subscribe(f);
  f.InConference(mt::emrtc);
  f.Label(1, 1);
  f.Pa().Send(TerInfoMsg(true, mt::emList_Not_Finished, {{Rec(1, 7, "t7", "1007"), Rec(1, 3, "t3", "1003")}}));
  f.Pa().Send(TerInfoMsg(true, mt::emList_Not_Finished, std::nullopt));
  f.Pa().Send(TerInfoMsg(true, mt::emList_Not_Finished, {{Rec(2, 1, "t21", "2001"), Rec(0, 5, "bad", "5")}}));
  f.ExpectNothingElse();  // silent
  EXPECT_EQ(OnlineLabels(), "1/3 1/7 2/1");

  f.Pa().Send(TerInfoMsg(true, mt::emList_Finished, {{Rec(1, 5, "t5", "1005")}}));
  auto told = f.Ui().Expect(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf);
  ASSERT_TRUE(told.Found());
  ASSERT_NE(told.Msg().GetBody<mt::TRpMtInfo>(0), nullptr);
  EXPECT_EQ(conflists::LabelsOf(*told.Msg().GetBody<mt::TRpMtInfo>(0)), "1/3 1/5 1/7 2/1");
  EXPECT_EQ(told.Msg().GetBody<mt::TRpMtInfo>(0)->mt_info(0).SerializeAsString(),
            Rec(1, 3, "t3", "1003").SerializeAsString());  // every field kept
  f.ExpectNothingElse();

  // Given up: the list as it stands; the piece's own records stay out.
  f.Pa().Send(TerInfoMsg(true, mt::emList_UnCompleted, {{Rec(3, 1, "t31", "3001")}}));
  told = f.Ui().Expect(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf);
  ASSERT_TRUE(told.Found());
  EXPECT_EQ(conflists::LabelsOf(*told.Msg().GetBody<mt::TRpMtInfo>(0)), "1/3 1/5 1/7 2/1");
  f.Pa().Send(TerInfoMsg(true, mt::emList_UnCompleted, std::nullopt));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf);

  f.Pa().Send(TerInfoMsg(true, mt::emList_Finished, std::nullopt));
  f.Pa().Send(TerInfoMsg(true, mt::emList_Timeout, {{Rec(3, 2, "t32", "3002")}}));
  f.Pa().Send(TerInfoMsg(true, mt::emList_SerDbErr, {{Rec(3, 3, "t33", "3003")}}));
  f.ExpectNothingElse();
  EXPECT_EQ(OnlineLabels(), "1/3 1/5 1/7 2/1");
}

// Joined terminals (not the whole list): each new one is listed and told (a
// phone's status asked); a known one stops the message with 0 — over RTC
// always, otherwise when its record carries an alias or an E164 — and the
// records after it are dropped.
TEST(ConfListsTerInfo, RepeatedJoinStopsTheMessageAndDropsTheRest) {
  struct JoinCase {
    const char* name;
    uint32_t protocol;
    mt::TMtInfo repeated;  // the known terminal 1/3 once more
    bool stops;
  };
  const JoinCase cases[] = {
      {"sip, repeated with an alias", mt::emsip, Rec(1, 3, "again", std::nullopt), true},
      {"sip, repeated with an empty e164", mt::emsip, Rec(1, 3, std::nullopt, ""), true},
      {"sip, repeated without a name", mt::emsip, Rec(1, 3, std::nullopt, std::nullopt), false},
      {"h323, repeated with both", mt::em323, Rec(1, 3, "again", "1003"), true},
      {"rtc, repeated without a name", mt::emrtc, Rec(1, 3, std::nullopt, std::nullopt), true},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    conflists::Subscribe(f);
    f.InConference(c.protocol);
    f.Label(1, 1);
    ConfCtrlFixture::Ctrl().AddTerInfo(Rec(1, 3, "t3", "1003"));

    const mt::TMtInfo first = Rec(1, 4, "t4", "1004", mt::EmMt_Type_PHONE);
    const mt::TMtInfo last = Rec(1, 5, "t5", "1005");
    CMtMsg msg = TerInfoMsg(false, mt::emList_Finished, {{Rec(0, 9, "bad", "9"), first, c.repeated, last}});
    EXPECT_EQ(ConfCtrlFixture::Ctrl().HandleMsg(&msg, 0, 0), c.stops ? 0u : 1u);
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerJoin_Ntf).With(first);
    f.Pa().Expect(ev::Ev_Mtpa_TerGetTerStatus_Req).With(first.label()).WithUserData(callouttest::kPaUserData);
    if (c.stops) {
      EXPECT_EQ(OnlineLabels(), "1/3 1/4");
      EXPECT_EQ(ConfCtrlFixture::Ctrl().m_mapTerList.at({1, 3}).alias(), "t3");  // the known record stays
    } else {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerJoin_Ntf).With(c.repeated);
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerJoin_Ntf).With(last);
      EXPECT_EQ(OnlineLabels(), "1/3 1/4 1/5");
    }
    f.ExpectNothingElse();

    // Over the bus the same: nothing else takes the message.
    f.Pa().Send(TerInfoMsg(false, mt::emList_Finished, {{Rec(1, 6, "t6", "1006"), c.repeated}}));
    f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerJoin_Ntf).With(Rec(1, 6, "t6", "1006"));
    if (!c.stops) f.Ui().Expect(ev::Ev_MT_BLL_Conf_TerJoin_Ntf).With(c.repeated);
    f.ExpectNothingElse();
  }
}

// The offline list replaces the kept one and is told as it came.
TEST(ConfListsTerList, OfflineListReplacesTheKeptOne) {
  ConfCtrlFixture f;
  conflists::Subscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  f.Pa().Send(ev::Ev_Mtpa_OffLineTerList_Rsp, conflists::List({Rec(192, 8, "o8", "2008"), Rec(192, 9, "o9", "")}));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_OffLineTerList_Ntf)
      .With(conflists::List({Rec(192, 8, "o8", "2008"), Rec(192, 9, "o9", "")}));
  f.Pa().Send(ev::Ev_Mtpa_OffLineTerList_Rsp, mt::TRpMtInfo());
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_OffLineTerList_Ntf).With(mt::TRpMtInfo());
  f.ExpectNothingElse();
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_tOffLineTerList.mt_info_size(), 0);
}

// The MC asks the local name: the configured alias with the local label;
// without the configured name, an empty record.
TEST(ConfListsTerList, McIsToldTheLocalNameOrAnEmptyRecord) {
  ConfCtrlFixture f;
  conflists::Subscribe(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  mt::TMtTerminalName name;
  ASSERT_FALSE(svctest::ReadKey("emMt_Cfg_TerminalName", &name)) << "the fixture starts without a name";
  f.Pa().Send(ev::Ev_Mtpa_McGetTerName_Req);
  f.Pa().Expect(ev::Ev_Mtpa_McGetTerName_Rsp).With(mt::TMtInfo()).WithUserData(callouttest::kPaUserData);

  name.set_alias("Room 4");
  name.set_e164("0512004");
  confctrltest::WriteKey("emMt_Cfg_TerminalName", name);
  f.Pa().Send(ev::Ev_Mtpa_McGetTerName_Req);
  mt::TMtInfo told;
  told.set_alias("Room 4");
  *told.mutable_label() = Id(192, 2);
  f.Pa().Expect(ev::Ev_Mtpa_McGetTerName_Rsp).With(told);
  f.ExpectNothingElse();
}

}  // namespace
