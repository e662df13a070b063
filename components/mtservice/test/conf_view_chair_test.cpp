// The chair's commands on the conference: dropping a terminal (its left count
// becomes -1), ending the conference, inviting a terminal by address (the
// address's type and default port by protocol), the MC's seen-by-other and
// drop-refused notices; and what a missing or mistyped body does in the
// view and chair handlers (nothing).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "mtlogtest/log_capture.h"

namespace {

using namespace mtbustest::rows;
using confctrltest::Bool;
using confctrltest::ConfCtrlFixture;
using confctrltest::FromText;
using confctrltest::Id;
using confctrltest::Str;
using confctrltest::U32;

constexpr char kConfChairCmdPaUserData[] = "mtpa*0*0";

// A conference over `protocol` with the local label 192/2, and the sides
// listening to what these handlers send.
void ConfChairCmdStart(ConfCtrlFixture& f, uint32_t protocol = mt::emrtc) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_SeenByOther_Ntf, ev::Ev_MT_BLL_Conf_CancelSeenByOther_Ntf,
                    ev::Ev_MT_BLL_Conf_DropTerReject_Ntf, ev::Ev_MT_BLL_Conf_SendThisTer_Ntf,
                    ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_DropTer_Cmd, ev::Ev_Mtpa_EndConf_Cmd, ev::Ev_Mtpa_SendThisTer_Cmd,
                    ev::Ev_Mtpa_SelectViewChan_Cmd});
  f.InConference(protocol);
  f.Label(192, 2);
}

// The MC's notices reach the desktop side without a body.
TEST(ConfViewChair, McNoticesAreNotifiedWithoutBody) {
  ConfCtrlFixture f;
  ConfChairCmdStart(f);
  const std::pair<const char*, const char*> notices[] = {
      {ev::Ev_Mtpa_SeenByOther_Ntf, ev::Ev_MT_BLL_Conf_SeenByOther_Ntf},
      {ev::Ev_Mtpa_CancelSeenByOther_Ntf, ev::Ev_MT_BLL_Conf_CancelSeenByOther_Ntf},
      {ev::Ev_Mtpa_DropTerRej_Ntf, ev::Ev_MT_BLL_Conf_DropTerReject_Ntf},
  };
  for (const auto& [in, out] : notices) {
    SCOPED_TRACE(in);
    f.Pa().Send(svctest::Msg(in, U32(9)));  // a body the notice does not carry
    f.Ui().Expect(out).WithBodyCount(0);
    f.ExpectNothingElse();
  }
}

TEST(ConfViewChair, EndConferenceGoesToTheProtocolSide) {
  ConfCtrlFixture f;
  ConfChairCmdStart(f);
  f.Ui().Send(ev::Ev_MT_BLL_Conf_EndConf_Cmd);
  f.Pa().Expect(ev::Ev_Mtpa_EndConf_Cmd).WithBodyCount(0).WithUserData(kConfChairCmdPaUserData);
  f.ExpectNothingElse();
}

// The drop is the desktop's message relayed with every body it came with;
// the terminal's left count is -1 before it leaves and stays so after a
// refusal, whatever it was.
TEST(ConfViewChair, DropRelaysTheCommandAndMarksTheTerminal) {
  ConfCtrlFixture f;
  ConfChairCmdStart(f);
  ConfCtrlFixture::Ctrl().SetTerLeftTimes(Id(192, 6), 2);
  for (const uint32_t ter : {5u, 6u}) {
    SCOPED_TRACE(ter);
    f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_DropTer_Cmd, Id(192, ter), Str("kept")));
    f.Pa()
        .Expect(ev::Ev_Mtpa_DropTer_Cmd)
        .WithBodyCount(2)
        .With(Id(192, ter))
        .With(Str("kept"))
        .WithUserData(kConfChairCmdPaUserData);
    f.ExpectNothingElse();  // nothing back to the desktop's session
    EXPECT_EQ(ConfCtrlFixture::Ctrl().QueryTerLeftTimes(Id(192, ter)), -1);
  }
  f.Pa().Send(ev::Ev_Mtpa_DropTerRej_Ntf);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_DropTerReject_Ntf);
  EXPECT_EQ(ConfCtrlFixture::Ctrl().QueryTerLeftTimes(Id(192, 5)), -1);
  EXPECT_EQ(ConfCtrlFixture::Ctrl().QueryTerLeftTimes(Id(192, 7)), 0);
  EXPECT_EQ(ConfCtrlFixture::Ctrl().m_vecTerLeftTimes.size(), 2u);
  f.ExpectNothingElse();
}

// The invited address as the protocol side gets it: an IP address in a SIP
// call becomes a SIP address; a missing port becomes the protocol's call
// port (1720 H.323, 5060 SIP) and a given one stays; other types keep an
// empty address with port 0. The video flag goes along unchanged.
TEST(ConfViewChair, InvitationAddressAndPortByProtocol) {
  struct InviteCase {
    const char* name;
    uint32_t protocol;
    const char* addr;  // as the desktop sends it
    const char* sent;  // as the protocol side gets it
    bool video;
  };
  const InviteCase cases[] = {
      {"IP in a SIP call", mt::emsip, "type: emAddrIP ip_addr { ip: 167772170 }",
       "type: emSipAddr ip_addr { ip: 167772170 port: 5060 }", true},
      {"IP in an H.323 call", mt::em323, "type: emAddrIP ip_addr { ip: 167772170 }",
       "type: emAddrIP ip_addr { ip: 167772170 port: 1720 }", true},
      {"IP in an RTC call", mt::emrtc, "type: emAddrIP ip_addr { ip: 167772170 }",
       "type: emAddrIP ip_addr { ip: 167772170 port: 1720 }", false},
      {"IP with its port in a SIP call", mt::emsip, "type: emAddrIP ip_addr { ip: 167772170 port: 5070 }",
       "type: emSipAddr ip_addr { ip: 167772170 port: 5070 }", false},
      {"IP with its port in an H.323 call", mt::em323, "type: emAddrIP ip_addr { ip: 167772170 port: 1730 }",
       "type: emAddrIP ip_addr { ip: 167772170 port: 1730 }", true},
      {"SIP address without port in an H.323 call", mt::em323, "type: emSipAddr alias: \"a@example.org\"",
       "type: emSipAddr alias: \"a@example.org\" ip_addr { port: 5060 }", true},
      {"IP without type or address", mt::em323, "alias: \"x\"", "alias: \"x\" ip_addr { port: 1720 }", true},
      {"E.164 in a SIP call", mt::emsip, "type: emAddrE164 alias: \"80001\"",
       "type: emAddrE164 alias: \"80001\" ip_addr { }", true},
      {"E.164 in an H.323 call", mt::em323, "type: emAddrE164 alias: \"80001\"",
       "type: emAddrE164 alias: \"80001\" ip_addr { }", false},
      {"alias with an empty address", mt::emsip, "type: emAddrAlias alias: \"room\" ip_addr { }",
       "type: emAddrAlias alias: \"room\" ip_addr { }", true},
  };
  for (const InviteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    ConfChairCmdStart(f, c.protocol);
    f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, FromText<mt::TMtAddr>(c.addr), Bool(c.video)));
    f.Pa()
        .Expect(ev::Ev_Mtpa_ChairInviteTer_Req)
        .WithBodyCount(2)
        .With(FromText<mt::TMtAddr>(c.sent))
        .With(Bool(c.video))
        .WithUserData(kConfChairCmdPaUserData);
    f.ExpectNothingElse();
  }
}

// A required body missing or of another type: the handler takes the
// message and does nothing (no post, no change of the view or the counts).
TEST(ConfViewChair, MissingOrMistypedBodiesDoNothing) {
  struct BadCase {
    const char* name;
    const char* from;
    const char* msg;
    std::vector<mtbustest::Body> bodies;
  };
  const mtbustest::Body label{"mt.TMtId", "mcu_id: 192 ter_id: 3"};
  const mtbustest::Body view{"mt.TViewTerParam", "mt { mcu_id: 192 ter_id: 3 } is_see_all_chan: true"};
  const mtbustest::Body flag{"mt.TBOOL32", "value: true"};
  const mtbustest::Body addr{"mt.TMtAddr", "type: emAddrIP ip_addr { ip: 167772170 }"};
  const BadCase cases[] = {
      {"view request without body", "ui", ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, {}},
      {"view request with a label", "ui", ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, {label}},
      {"view result without body", "mtpa", ev::Ev_Mtpa_SendThisTer_Rsp, {}},
      {"view result as a number", "mtpa", ev::Ev_Mtpa_SendThisTer_Rsp, {{"mt.TU32", "value: 1"}}},
      {"MC view without body", "mtpa", ev::Ev_Mtpa_SendThisTer_Ntf, {}},
      {"MC view with the flag only", "mtpa", ev::Ev_Mtpa_SendThisTer_Ntf, {flag}},
      {"MC view with a label for the request", "mtpa", ev::Ev_Mtpa_SendThisTer_Ntf, {flag, label}},
      {"MC view with the bodies swapped", "mtpa", ev::Ev_Mtpa_SendThisTer_Ntf, {view, flag}},
      {"drop without body", "ui", ev::Ev_MT_BLL_Conf_DropTer_Cmd, {}},
      {"drop with a terminal record", "ui", ev::Ev_MT_BLL_Conf_DropTer_Cmd,
       {{"mt.TMtInfo", "label { mcu_id: 192 ter_id: 3 }"}}},
      {"invitation without body", "ui", ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {}},
      {"invitation without the video flag", "ui", ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {addr}},
      {"invitation with the bodies swapped", "ui", ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, {flag, addr}},
      {"invitation with a number for the flag", "ui", ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd,
       {addr, {"mt.TU32", "value: 1"}}},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ConfCtrlFixture f;
    ConfChairCmdStart(f);
    const mt::TViewTerParam before = ConfCtrlFixture::Ctrl().m_tViewTerParam;
    const mtbustest::Row table[] = {Send(c.from, c.msg, c.bodies)};
    ASSERT_TRUE(f.Run(table));
    f.ExpectNothingElse();
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_bSelectView, 0u);
    EXPECT_EQ(ConfCtrlFixture::Ctrl().m_tViewTerParam.ByteSizeLong(), before.ByteSizeLong());
    EXPECT_TRUE(ConfCtrlFixture::Ctrl().m_vecTerLeftTimes.empty());
  }
}

// The main paths log their lines, and nothing at ERROR or above.
TEST(ConfViewChair, MainPathsLogTheirLinesAndNoError) {
  ConfCtrlFixture f;
  ConfChairCmdStart(f, mt::emsip);
  svctest::ServiceLogCapture log(::testing::TempDir() + "conf_view_chair.log", log4cplus::INFO_LOG_LEVEL);
  auto* errors = new mtlogtest::LogCapture(log4cplus::ERROR_LOG_LEVEL);
  log4cplus::SharedAppenderPtr errorsRef(errors);
  log4cplus::Logger::getRoot().addAppender(errorsRef);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_SendThisTer_Cmd,
           {{"mt.TViewTerParam", "mt { mcu_id: 192 ter_id: 3 } type: emMediaVideo is_see_all_chan: true"}}),
      Send("mtpa", ev::Ev_Mtpa_SendThisTer_Rsp, {{"mt.TBOOL32", "value: true"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd),
      Send("ui", ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, {{"mt.TViewTerParam", "mt { mcu_id: 192 ter_id: 4 }"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd),
      Send("mtpa", ev::Ev_Mtpa_SendThisTer_Ntf,
           {{"mt.TBOOL32", "value: true"}, {"mt.TViewTerParam", "mt { mcu_id: 192 ter_id: 5 } streamId: \"v-5\""}}),
      Send("ui", ev::Ev_MT_BLL_Conf_DropTer_Cmd, {{"mt.TMtId", "mcu_id: 192 ter_id: 5"}}),
      Send("ui", ev::Ev_MT_BLL_Conf_EndConf_Cmd),
      Send("ui", ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd,
           {{"mt.TMtAddr", "type: emAddrIP ip_addr { ip: 167772170 }"}, {"mt.TBOOL32", "value: true"}}),
  };
  ASSERT_TRUE(f.Run(table));
  log4cplus::Logger::getRoot().removeAppender(errorsRef);
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "[CMtConfCtrl::OnUISendThisTer_Cmd] terid=3, mcuid=192, type=1, bAll=1, chanidx=0",
           "[CMtConfCtrl::OnUISendThisTer_Cmd] view ter ...",
           "[CMtConfCtrl::OnUISendThisTer_Cmd] view chan...",
           "[CMtConfCtrl::OnSendThisTer_Rsp]  bResult=1",
           "[CMtConfCtrl::Ev_Mtpa_CancelSendThisTer_Cmd] ...",
           "[CMtConfCtrl::Ev_Mtpa_CacelSelecttViewChan_Cmd] ...",
           "[CMtConfCtrl::OnSendThisTer_Ntf] bView=1, terid=5, mcuid=192, streamid=v-5",
           "[CMtConfCtrl::OnUIDropTerCmd] ...",
           "[CMtConfCtrl::OnUIChairInviteTer_Cmd] ptIsVideoCall=1, ptAddr:type: emSipAddr ip_addr { ip: 167772170 "
           "port: 5060 }",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(errors->Text(), "");
}

}  // namespace
