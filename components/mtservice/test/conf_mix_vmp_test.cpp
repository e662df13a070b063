// Picture composition through conference control: a start while the
// composition runs is a parameter change, parameter changes wait for a
// running composition, a stop that the desktop side did not ask for is a
// failed start, a refused custom start forgets its parameters, and the kept
// composition reaches emMt_Rt_TConfinfo.

#include <string>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "mtlogtest/log_capture.h"

namespace confmixvmptest {

using namespace mtbustest::rows;
using callouttest::kPaUserData;
using confctrltest::ConfCtrlFixture;
using svctest::ReadKey;

// A relayed message arrives with the service as its sender, not the
// session it came from.
constexpr char kConfMixVmpServiceKey[] = "8585217*0";  // mtservice 0x830001, node 0

constexpr char kAuto[] = "vmp_mode: emMt_VMP_MODE_AUTO vmp_style: emMt_VMP_STYLE_DYNAMIC";
constexpr char kCtrl[] =
    "vmp_mode: emMt_VMP_MODE_CTRL bvmp_broadcast: true mt_item { mt_id { mcu_id: 192 ter_id: 3 } mem_idx: 1 }";
constexpr char kNone[] = "vmp_mode: emMt_VMP_MODE_NONE";

mtbustest::Body Vmp(const char* text) { return {"mt.TMtVmpParam", text}; }
mtbustest::Body Granted(bool value) { return {"mt.TBOOL32", value ? "value: true" : "value: false"}; }

// A conference with the composition's peers subscribed.
class ConfMixVmpPeers {
 public:
  ConfMixVmpPeers() {
    f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf,
                      ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf,
                      ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf,
                      ev::Ev_MT_BLL_Conf_SetVMPParamResult_Ntf, ev::Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf});
    f.Pa().Subscribe({ev::Ev_Mtpa_StartVMP_Req, ev::Ev_Mtpa_StopVMP_Req, ev::Ev_Mtpa_SetVMPParam_Req,
                      ev::Ev_Mtpa_StartCustomVMP_Req, ev::Ev_Mtpa_StopCustomVMP_Req,
                      ev::Ev_Mtpa_SetCustomVMPParam_Req});
    f.InConference(mt::emrtc);
    f.Label(192, 2);
  }

  bool Run(std::span<const mtbustest::Row> table) { return f.Run(table); }

  ConfCtrlFixture f;
};

CMtConfCtrl& Ctrl() { return ConfCtrlFixture::Ctrl(); }

// A row: the desktop side gets `name` with one empty composition record (a
// subset match would take any record).
mtbustest::Row EmptyVmp(ConfMixVmpPeers& p, const char* name, mtbustest::Where loc = mtbustest::Where::Here()) {
  return Step(std::string("ui gets an empty ") + name,
              [&p, name] { p.f.Ui().Expect(name).With(mt::TMtVmpParam()).WithBodyCount(1); }, loc);
}

// A start while the conference composition runs (known from the MC's
// parameter report, not from a start of the desktop side) changes its
// parameters and leaves the desktop side's start flag alone; a custom start
// goes out as a start until the custom composition runs.
TEST(ConfMixVmp, StartWhileRunningIsAParameterChange) {
  ConfMixVmpPeers p;
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_GetVMPParamResult_Ntf, {Vmp(kAuto)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, {Vmp(kAuto)}),
      Step("the composition runs", [] { EXPECT_EQ(Ctrl().m_bConfVmp, 1u); }),
      Send("ui", ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {Vmp(kCtrl)}).Session("desk-1"),
      Expect("mtpa", ev::Ev_Mtpa_SetVMPParam_Req, {Vmp(kCtrl)}).Session(kConfMixVmpServiceKey).UserData(kPaUserData),
      Step("no start of the desktop side", [] { EXPECT_EQ(Ctrl().m_bUIStartVmp, 0u); }),

      Send("ui", ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {Vmp(kAuto)}).Session("desk-1"),
      Expect("mtpa", ev::Ev_Mtpa_StartCustomVMP_Req, {Vmp(kAuto)}).Session(kConfMixVmpServiceKey).UserData(kPaUserData),
      Step("a custom start", [] {
        EXPECT_EQ(Ctrl().m_bUIStartVmp, 1u);
        EXPECT_EQ(Ctrl().m_tCustomVmpParam.vmp_mode(), mt::emMt_VMP_MODE_AUTO);
      }),
      Send("mtpa", ev::Ev_Mtpa_StartCustomVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, {Granted(true)}),
      Send("ui", ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {Vmp(kCtrl)}),
      Expect("mtpa", ev::Ev_Mtpa_SetCustomVMPParam_Req, {Vmp(kCtrl)}),
      Step("the custom parameters follow", [] {
        EXPECT_EQ(Ctrl().m_bCustomVmp, 1u);
        EXPECT_EQ(Ctrl().m_tCustomVmpParam.vmp_mode(), mt::emMt_VMP_MODE_CTRL);
        EXPECT_EQ(Ctrl().m_tCustomVmpParam.mt_item_size(), 1);
      }),
      // A later report of mode none ends the conference composition: the
      // next start is a start again.
      Send("mtpa", ev::Ev_Mtpa_GetVMPParamResult_Ntf, {Vmp(kNone)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, {Vmp(kNone)}),
      Send("ui", ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {Vmp(kAuto)}),
      Expect("mtpa", ev::Ev_Mtpa_StartVMP_Req, {Vmp(kAuto)}),
  };
  EXPECT_TRUE(p.Run(table));
  EXPECT_EQ(Ctrl().m_bConfVmp, 0u);
  p.f.ExpectNothingElse();
}

// Parameter changes before the composition runs, and starts or changes of
// mode none, reach neither side.
TEST(ConfMixVmp, ParameterChangeBeforeTheStartIsDropped) {
  ConfMixVmpPeers p;
  svctest::ServiceLogCapture log(testing::TempDir() + "conf_mix_vmp_dropped.log", log4cplus::INFO_LOG_LEVEL);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, {Vmp(kAuto)}),
      Send("ui", ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, {Vmp(kAuto)}),
      Send("ui", ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {Vmp(kNone)}),
      Send("ui", ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {Vmp(kNone)}),
      Step("nothing kept, nothing started", [] {
        EXPECT_EQ(Ctrl().m_bUIStartVmp, 0u);
        EXPECT_FALSE(Ctrl().m_tCustomVmpParam.has_vmp_mode());
      }),
      // Both compositions run: a change of mode none is still dropped.
      Send("mtpa", ev::Ev_Mtpa_StartVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, {Granted(true)}),
      Send("mtpa", ev::Ev_Mtpa_StartCustomVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, {Granted(true)}),
      Send("ui", ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, {Vmp(kNone)}),
      Send("ui", ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, {Vmp(kNone)}),
      Send("ui", ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, {Vmp(kCtrl)}).Session("desk-1"),
      Expect("mtpa", ev::Ev_Mtpa_SetVMPParam_Req, {Vmp(kCtrl)}).Session(kConfMixVmpServiceKey).UserData(kPaUserData),
      Send("ui", ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, {Vmp(kCtrl)}),
      Expect("mtpa", ev::Ev_Mtpa_SetCustomVMPParam_Req, {Vmp(kCtrl)}),
      Step("the custom change is kept", [] {
        EXPECT_EQ(Ctrl().m_tCustomVmpParam.vmp_mode(), mt::emMt_VMP_MODE_CTRL);
        EXPECT_EQ(Ctrl().m_bUIStartVmp, 0u);
      }),
  };
  EXPECT_TRUE(p.Run(table));
  p.f.ExpectNothingElse();
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {"[CMtConfCtrl::OnUISetVMPParam_Cmd]: vmp is not started, return",
                           "[CMtConfCtrl::OnUISetVMPParam_Cmd]: customvmp is not started, return",
                           "[CMtConfCtrl::OnUIStartVMP_Cmd] vmp_mode is none, return, msg=Ev_MT_BLL_Conf_StartVMP_Cmd",
                           "[CMtConfCtrl::OnUIStartVMP_Cmd] vmp_mode is none, return, "
                           "msg=Ev_MT_BLL_Conf_StartCustomVMP_Cmd",
                           "[CMtConfCtrl::OnUISetVMPParam_Cmd] vmp_mode is none, return, "
                           "msg=Ev_MT_BLL_Conf_SetVMPParam_Cmd"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

// While the desktop side's start stands, even a granted start is ended by
// the MC's stop: the desktop side hears of a failed start. After its own
// stop command it hears of the stop. Either granted stop empties the kept
// composition.
TEST(ConfMixVmp, StopResultIsAFailedStartWhileTheDesktopStarted) {
  ConfMixVmpPeers p;
  svctest::ServiceLogCapture log(testing::TempDir() + "conf_mix_vmp_stop.log", log4cplus::INFO_LOG_LEVEL);
  auto* errors = new mtlogtest::LogCapture(log4cplus::ERROR_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr errorsRef(errors);
  log4cplus::Logger::getRoot().addAppender(errorsRef);
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_StartVMP_Cmd, {Vmp(kAuto)}),
      Expect("mtpa", ev::Ev_Mtpa_StartVMP_Req, {Vmp(kAuto)}),
      Send("mtpa", ev::Ev_Mtpa_StartVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, {Granted(true)}),
      Send("mtpa", ev::Ev_Mtpa_GetVMPParamResult_Ntf, {Vmp(kCtrl)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, {Vmp(kCtrl)}),
      Step("the start stands", [] {
        EXPECT_EQ(Ctrl().m_bUIStartVmp, 1u);
        EXPECT_EQ(Ctrl().m_bConfVmp, 1u);
      }),
      Send("mtpa", ev::Ev_Mtpa_StopVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, {Granted(false)}),
      EmptyVmp(p, ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf),
      Step("the kept composition is empty", [] {
        EXPECT_EQ(Ctrl().m_bConfVmp, 0u);
        EXPECT_EQ(Ctrl().m_bUIStartVmp, 1u);
        ASSERT_TRUE(Ctrl().m_tConfInfo.has_vmp_param());
        EXPECT_EQ(Ctrl().m_tConfInfo.vmp_param().ByteSizeLong(), 0u);
        const auto kept = ReadKey<mt::TMtConfInfo>("emMt_Rt_TConfinfo");
        EXPECT_TRUE(kept.has_vmp_param());
        EXPECT_EQ(kept.vmp_param().mt_item_size(), 0);
      }),
      // The desktop side's stop: a stop result is a stop result now; a
      // refused one changes nothing.
      Send("ui", ev::Ev_MT_BLL_Conf_StopVMP_Cmd).Session("desk-1"),
      Expect("mtpa", ev::Ev_Mtpa_StopVMP_Req).Session(kConfMixVmpServiceKey).UserData(kPaUserData),
      Send("mtpa", ev::Ev_Mtpa_StartVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, {Granted(true)}),
      Send("mtpa", ev::Ev_Mtpa_StopVMPResult_Rsp, {Granted(false)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf, {Granted(false)}),
      Step("a refused stop keeps the composition", [] { EXPECT_EQ(Ctrl().m_bConfVmp, 1u); }),
      Send("mtpa", ev::Ev_Mtpa_StopVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf, {Granted(true)}),
      EmptyVmp(p, ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf),

      // The custom composition in the same way.
      Send("ui", ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {Vmp(kCtrl)}),
      Expect("mtpa", ev::Ev_Mtpa_StartCustomVMP_Req, {Vmp(kCtrl)}),
      Send("mtpa", ev::Ev_Mtpa_StartCustomVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, {Granted(true)}),
      Send("mtpa", ev::Ev_Mtpa_StopCustomVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, {Granted(false)}),
      EmptyVmp(p, ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf),
      Step("the custom parameters are gone", [] {
        EXPECT_EQ(Ctrl().m_bCustomVmp, 0u);
        EXPECT_EQ(Ctrl().m_tCustomVmpParam.ByteSizeLong(), 0u);
      }),
      Send("ui", ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd),
      Expect("mtpa", ev::Ev_Mtpa_StopCustomVMP_Req),
      Send("mtpa", ev::Ev_Mtpa_StopCustomVMPResult_Rsp, {Granted(false)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf, {Granted(false)}),
  };
  EXPECT_TRUE(p.Run(table));
  EXPECT_EQ(Ctrl().m_bUIStartVmp, 0u);
  p.f.ExpectNothingElse();
  log4cplus::Logger::getRoot().removeAppender(errorsRef);
  log.Stop();
  EXPECT_NE(log.Text().find("[CMtConfCtrl::OnStopVMPResult_Rsp] m_bUIStartVmp: TRUE "), std::string::npos);
  EXPECT_EQ(errors->Text(), "");
}

// A refused custom start forgets the custom parameters; the desktop side's
// start flag stays (only its stop clears it).
TEST(ConfMixVmp, RefusedCustomStartClearsTheCustomParameters) {
  ConfMixVmpPeers p;
  const mtbustest::Row table[] = {
      Send("ui", ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, {Vmp(kCtrl)}),
      Expect("mtpa", ev::Ev_Mtpa_StartCustomVMP_Req, {Vmp(kCtrl)}),
      Step("kept", [] { EXPECT_EQ(Ctrl().m_tCustomVmpParam.mt_item_size(), 1); }),
      Send("mtpa", ev::Ev_Mtpa_StartCustomVMPResult_Rsp, {Granted(false)}).Session("mc-1"),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf, {Granted(false)}).Session(kConfMixVmpServiceKey),
      Step("forgotten", [] {
        EXPECT_EQ(Ctrl().m_bCustomVmp, 0u);
        EXPECT_EQ(Ctrl().m_tCustomVmpParam.ByteSizeLong(), 0u);
        EXPECT_EQ(Ctrl().m_bUIStartVmp, 1u);
      }),
      // A refused conference start keeps nothing running either.
      Send("mtpa", ev::Ev_Mtpa_StartVMPResult_Rsp, {Granted(false)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf, {Granted(false)}),
      Send("ui", ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, {Vmp(kAuto)}),
  };
  EXPECT_TRUE(p.Run(table));
  EXPECT_EQ(Ctrl().m_bConfVmp, 0u);
  p.f.ExpectNothingElse();
}

// The MC's reports of the custom composition and the parameter-change
// results reach the desktop side with every body; the custom report does
// not start the custom composition.
TEST(ConfMixVmp, ReportsAndParameterResultsReachTheDesktop) {
  ConfMixVmpPeers p;
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf, {Vmp(kCtrl)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf, {Vmp(kCtrl)}),
      Step("kept, not running", [] {
        EXPECT_EQ(Ctrl().m_tCustomVmpParam.mt_item_size(), 1);
        EXPECT_EQ(Ctrl().m_bCustomVmp, 0u);
      }),
      Send("mtpa", ev::Ev_Mtpa_SetVMPParamResult_Rsp, {Granted(true), {"mt.TU32", "value: 7"}}).Session("mc-1"),
      Expect("ui", ev::Ev_MT_BLL_Conf_SetVMPParamResult_Ntf, {Granted(true), {"mt.TU32", "value: 7"}})
          .Session(kConfMixVmpServiceKey),
      Send("mtpa", ev::Ev_Mtpa_SetCustomVMPParamResult_Rsp, {Granted(false), Vmp(kAuto)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf, {Granted(false), Vmp(kAuto)}),
      Send("mtpa", ev::Ev_Mtpa_SetVMPParamResult_Rsp),
      Expect("ui", ev::Ev_MT_BLL_Conf_SetVMPParamResult_Ntf),
  };
  EXPECT_TRUE(p.Run(table));
  p.f.ExpectNothingElse();
}

// The kept composition and mix go to emMt_Rt_TConfinfo with the rest of the
// meeting's information.
TEST(ConfMixVmp, ConferenceInformationKeyHoldsTheKeptChanges) {
  ConfMixVmpPeers p;
  p.f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_MixParam_Ntf, ev::Ev_MT_BLL_Conf_StopVACResult_Ntf});
  Ctrl().m_tConfInfo.set_conf_name("weekly");
  const mtbustest::Row table[] = {
      Send("mtpa", ev::Ev_Mtpa_GetVMPParamResult_Ntf, {Vmp(kCtrl)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, {Vmp(kCtrl)}),
      Stored("ds", "emMt_Rt_TConfinfo",
             {"mt.TMtConfInfo", std::string("conf_name: \"weekly\" vmp_param { ") + kCtrl + " }"}),
      Send("mtpa", ev::Ev_Mtpa_DiscussParam_Ntf,
           {{"mt.TMtMixParam", "discuss_mode: emMcuVacWholeMix mix_item { mt_id { mcu_id: 192 ter_id: 4 } }"}}),
      Expect("ui", ev::Ev_MT_BLL_Conf_MixParam_Ntf,
             {{"mt.TMtMixParam", "discuss_mode: emMcuVacWholeMix mix_item { mt_id { mcu_id: 192 ter_id: 4 } }"}}),
      Stored("ds", "emMt_Rt_TConfinfo",
             {"mt.TMtConfInfo", "conf_name: \"weekly\" vmp_param { vmp_mode: emMt_VMP_MODE_CTRL } "
                                "mix_param { discuss_mode: emMcuVacWholeMix }"}),
      Send("mtpa", ev::Ev_Mtpa_StopVACResult_Ntf, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StopVACResult_Ntf, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_MixParam_Ntf, {{"mt.TMtMixParam", "discuss_mode: emMcuWholeMix"}}),
      Stored("ds", "emMt_Rt_TConfinfo",
             {"mt.TMtConfInfo", "conf_name: \"weekly\" mix_param { discuss_mode: emMcuWholeMix "
                                "mix_item { mt_id { mcu_id: 192 ter_id: 4 } } }"}),
      Send("mtpa", ev::Ev_Mtpa_StopVMPResult_Rsp, {Granted(true)}),
      Expect("ui", ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf, {Granted(true)}),
      EmptyVmp(p, ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf),
  };
  EXPECT_TRUE(p.Run(table));
  const auto kept = ReadKey<mt::TMtConfInfo>("emMt_Rt_TConfinfo");
  EXPECT_EQ(kept.conf_name(), "weekly");
  EXPECT_TRUE(kept.has_vmp_param());
  EXPECT_FALSE(kept.vmp_param().has_vmp_mode());
  EXPECT_EQ(kept.mix_param().discuss_mode(), mt::emMcuWholeMix);
  p.f.ExpectNothingElse();
}

}  // namespace confmixvmptest
