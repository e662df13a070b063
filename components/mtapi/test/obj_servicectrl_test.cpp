// The service-control member of a session's base function set through the
// real API of this process: the components' start and end results and the
// data store's re-initialisation become observer events; the component,
// binding and definition commands post their lists to the access
// application as they are.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtapi/mtapi_features.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtservicectrl.h"
#include "obj_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace obj_servicectrl_test {

using objtest::As;
using objtest::ObjEvent;

class ObjServiceCtrlTest : public objtest::ObjApiTest {};

// A list of n entries (held on the heap: 29,700 bytes), entry i with
// index i, alias "svc<i>" and the start mode given.
std::shared_ptr<TMutiTServiceDefInfo_Api> SvcCtrlList(uint32_t count, uint32_t filled, int32_t startMode = 1) {
  auto l = std::make_shared<TMutiTServiceDefInfo_Api>();
  std::memset(l.get(), 0, sizeof *l);
  for (uint32_t i = 0; i < filled && i < 64; ++i) {
    TServiceDefInfo_Api& e = l->atServiceDefInfo[i];
    e.dwIndex = i;
    std::snprintf(e.achPath, sizeof e.achPath, "/opt/mt/lib/libsvc%u.so", i);
    std::snprintf(e.achSysalias, sizeof e.achSysalias, "svc%u", i);
    e.dwStartmod = startMode;
    std::strcpy(e.achSrtfuncname, "SvcStart");
    std::strcpy(e.achEndfuncname, "SvcEnd");
  }
  l->wServiceDefInfoNum = uint16_t(count);
  return l;
}

void SvcCtrlDefCount(const CMtMsg& m, int n) {
  const auto* r = m.GetBody<mt::TMutiTServiceDefInfo>(0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->tservicedefinfo_size(), n);
  if (n > 0) {
    EXPECT_EQ(r->tservicedefinfo(n - 1).sysalias(), "svc" + std::to_string(n - 1)) << "in order";
  }
}

void SvcCtrlBindCount(const CMtMsg& m, int n) {
  const auto* r = m.GetBody<mt::TMutiTServiceInfo>(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->tserviceinfo_size(), n);
}

TEST_F(ObjServiceCtrlTest, EveryNotificationOfTheMapWithItsEdges) {
  const std::string a70(70, 'k');
  const objtest::NtfRow rows[] = {
      // a component started: flag, keep-alive information (alias cut to 64), a further text not read
      {ev::Ev_MT_BLL_SrvStartResult_Ntf,
       {{"mt.TBOOL32", "value: true"},
        {"mt.TSrvKeepLiveInfo", "sysalias: \"" + a70 + "\" mtaid: 8585217 time: 15"},
        {"mt.TString", "value: \"started\""}},
       1175,
       [a70](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
         auto k = As<TSrvKeepLiveInfo_Api>(e.data2);
         EXPECT_EQ(std::string(k->achSysalias), a70.substr(0, 64));
         EXPECT_EQ(k->achSysalias[64], 0);
         EXPECT_EQ(k->dwMtaid, 8585217u);
         EXPECT_EQ(k->dwTime, 15u);
       }},
      {ev::Ev_MT_BLL_SrvStartResult_Ntf,
       {{"mt.TBOOL32", "value: false"}, {"mt.TSrvKeepLiveInfo", "sysalias: \"rest\""}}, 1175,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 0u);
         EXPECT_STREQ(As<TSrvKeepLiveInfo_Api>(e.data2)->achSysalias, "rest");
       }},
      {ev::Ev_MT_BLL_SrvStartResult_Ntf, {{"mt.TBOOL32", "value: true"}}, 0, {}},
      {ev::Ev_MT_BLL_SrvStartResult_Ntf, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 1"}}, 0, {}},
      // a component ended: flag and application id
      {ev::Ev_MT_BLL_SrvEndtResult_Ntf, {{"mt.TBOOL32", "value: true"}, {"mt.TU32", "value: 8585217"}}, 1176,
       [](const ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 1u);
         EXPECT_EQ(objtest::U32Of(e.data2), 8585217u);
       }},
      {ev::Ev_MT_BLL_SrvEndtResult_Ntf, {{"mt.TBOOL32", "value: true"}}, 0, {}},
      {ev::Ev_MT_BLL_SrvEndtResult_Ntf, {}, 0, {}},
      // the data store re-initialised: no data at all
      {ev::Ev_MT_BLL_ReInitDss_Ntf, {}, 1454,
       [](const ObjEvent& e) {
         EXPECT_FALSE(e.has1);
         EXPECT_FALSE(e.has2);
         EXPECT_EQ(e.len1, 0u);
         EXPECT_EQ(e.len2, 0u);
       }},
      {ev::Ev_MT_BLL_ReInitDss_Ntf, {{"mt.TU32", "value: 1"}}, 1454,
       [](const ObjEvent& e) { EXPECT_FALSE(e.has1); }},
  };
  RunNtfRows(rows);
}

TEST_F(ObjServiceCtrlTest, CommandsPostTheirListsAsTheyAre) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "obj_servicectrl_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  const auto l63 = SvcCtrlList(63, 63);
  const auto l64 = SvcCtrlList(64, 64);
  const auto l100 = SvcCtrlList(100, 64);
  const auto l0 = SvcCtrlList(0, 3);
  auto modes = SvcCtrlList(3, 3);
  modes->atServiceDefInfo[0].dwStartmod = 1;
  modes->atServiceDefInfo[1].dwStartmod = 0;
  modes->atServiceDefInfo[2].dwStartmod = 7;
  auto bind = SvcCtrlList(4, 4);
  bind->atServiceDefInfo[0].dwStartmod = 0;
  bind->atServiceDefInfo[1].dwStartmod = 1;
  bind->atServiceDefInfo[2].dwStartmod = 5;
  bind->atServiceDefInfo[3].dwStartmod = -1;
  auto bindEnd = SvcCtrlList(2, 2);
  bindEnd->atServiceDefInfo[0].dwStartmod = 2;  // the enumeration's end marker, no start mode
  // A library outside any load directory: the service manager decides.
  std::strcpy(bind->atServiceDefInfo[1].achPath, "/tmp/elsewhere/libevil.so");
  const auto bind64 = SvcCtrlList(64, 64, 0);
  const char aliases[3][64] = {"a", "b", "c"};

  const objtest::CmdRow rows[] = {
      {"data-share service", [] { return ZrtMt_GetDataShareSrvCmd(1); }, 0, ev::Ev_MT_BLL_GetDataShareSrvCmd, {}, 0, {}},
      {"63 definitions", [&] { return ZrtMt_SrvAddSrvDefListCmd(l63.get(), 1); }, 0, ev::Ev_MT_BLL_SrvAddSrvDefListCmd,
       {{"mt.TMutiTServiceDefInfo", ""}}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 63); }},
      {"64 definitions: the array's capacity converts whole", [&] { return ZrtMt_SrvAddSrvDefListCmd(l64.get(), 1); }, 0,
       ev::Ev_MT_BLL_SrvAddSrvDefListCmd, {}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 64); }},
      {"a count of 100 clipped to 64", [&] { return ZrtMt_SrvAddSrvDefListCmd(l100.get(), 1); }, 0,
       ev::Ev_MT_BLL_SrvAddSrvDefListCmd, {}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 64); }},
      {"count 0: an empty list", [&] { return ZrtMt_SrvAddSrvDefListCmd(l0.get(), 1); }, 0,
       ev::Ev_MT_BLL_SrvAddSrvDefListCmd, {}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 0); }},
      {"no list", [] { return ZrtMt_SrvAddSrvDefListCmd(nullptr, 1); }, 1, "", {}, -1, {}},
      {"bind without a list", [] { return ZrtMt_SrvBindCmd(nullptr, 1); }, 1, "", {}, -1, {}},
      {"definition fields and start modes 1, 0, 7", [&] { return ZrtMt_SrvModifySrvDefListCmd(modes.get(), 1); }, 0,
       ev::Ev_MT_BLL_SrvModifySrvDefListCmd,
       {{"mt.TMutiTServiceDefInfo",
         "tServiceDefInfo { index: 0 path: \"/opt/mt/lib/libsvc0.so\" sysalias: \"svc0\" startmod: emSysStartMod_By_Process "
         "srtfuncname: \"SvcStart\" endfuncname: \"SvcEnd\" } "
         "tServiceDefInfo { index: 1 startmod: emSysStartMod_By_Dll } "
         "tServiceDefInfo { index: 2 startmod: emSysStartMod_By_Dll }"}},
       1, {}},
      {"modify 64", [&] { return ZrtMt_SrvModifySrvDefListCmd(l64.get(), 1); }, 0, ev::Ev_MT_BLL_SrvModifySrvDefListCmd,
       {}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 64); }},
      {"delete a definition", [] { return ZrtMt_SrvDelSrvDefListCmd("x", 1); }, 0, ev::Ev_MT_BLL_SrvDelSrvDefListCmd,
       {{"mt.TString", "value: \"x\""}}, 1, {}},
      {"bind: start modes out of the enumeration left out, paths as they are",
       [&] { return ZrtMt_SrvBindCmd(bind.get(), 1); }, 0, ev::Ev_MT_BLL_SrvBind_Cmd,
       {{"mt.TMutiTServiceInfo",
         "tServiceInfo { mtaid: 0 sysalias: \"svc0\" startmod: emSysStart_By_Dll path: \"/opt/mt/lib/libsvc0.so\" "
         "srtfuncname: \"SvcStart\" endfuncname: \"SvcEnd\" } "
         "tServiceInfo { mtaid: 1 sysalias: \"svc1\" startmod: emSysStart_By_Process path: \"/tmp/elsewhere/libevil.so\" }"}},
       1, [](const CMtMsg& m) { SvcCtrlBindCount(m, 2); }},
      {"bind: start mode 2 (the end marker) left out", [&] { return ZrtMt_SrvBindCmd(bindEnd.get(), 1); }, 0,
       ev::Ev_MT_BLL_SrvBind_Cmd,
       {{"mt.TMutiTServiceInfo", "tServiceInfo { mtaid: 1 sysalias: \"svc1\" startmod: emSysStart_By_Process }"}}, 1,
       [](const CMtMsg& m) { SvcCtrlBindCount(m, 1); }},
      {"bind 64", [&] { return ZrtMt_SrvBindCmd(bind64.get(), 1); }, 0, ev::Ev_MT_BLL_SrvBind_Cmd, {}, 1,
       [](const CMtMsg& m) { SvcCtrlBindCount(m, 64); }},
      {"unbind a, b, c", [&] { return ZrtMt_SrvUnBindCmd(aliases, 3, 1); }, 0, ev::Ev_MT_BLL_SrvUnBind_Cmd,
       {{"mt.TMultiStr", "str: [\"a\", \"b\", \"c\"]"}}, 1, {}},
      {"unbind none", [&] { return ZrtMt_SrvUnBindCmd(aliases, 0, 1); }, 0, ev::Ev_MT_BLL_SrvUnBind_Cmd,
       {{"mt.TMultiStr", ""}}, 1,
       [](const CMtMsg& m) {
         ASSERT_NE(m.GetBody<mt::TMultiStr>(0), nullptr);
         EXPECT_EQ(m.GetBody<mt::TMultiStr>(0)->str_size(), 0);
       }},
      {"unbind without an array", [] { return ZrtMt_SrvUnBindCmd(nullptr, 3, 1); }, 1, "", {}, -1, {}},
      {"start", [] { return ZrtMt_SrvStartCmd("rest", 1); }, 0, ev::Ev_MT_BLL_SrvStart_Cmd,
       {{"mt.TString", "value: \"rest\""}}, 1, {}},
      {"end", [] { return ZrtMt_SrvEndCmd("mtrtcservice", 1); }, 0, ev::Ev_MT_BLL_SrvEnd_Cmd,
       {{"mt.TString", "value: \"mtrtcservice\""}}, 1, {}},
      {"re-initialise the data store", [] { return ZrtMt_ReInitDssCmd(1); }, 0, ev::Ev_MT_BLL_ReInitDss_Cmd, {}, 0, {}},
  };
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtserviceCtrl::SrvAddSrvDefListCmd] count 100 over 64"), std::string::npos);
  EXPECT_NE(text.find("[CMtserviceCtrl::SrvBindCmd] entry 2: start mode 5 is none, left out"), std::string::npos);
  EXPECT_NE(text.find("[CMtserviceCtrl::SrvBindCmd] entry 3: start mode -1 is none, left out"), std::string::npos);
  EXPECT_NE(text.find("[CMtserviceCtrl::SrvBindCmd] entry 0: start mode 2 is none, left out"), std::string::npos);
  EXPECT_NE(text.find("[CMtserviceCtrl::ReInitDssCmd]..."), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The data store's re-initialisation logs its line through its row.
TEST_F(ObjServiceCtrlTest, ReInitNotificationLogsItsLine) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "obj_servicectrl_ntf_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  Deliver(ev::Ev_MT_BLL_ReInitDss_Ntf, {});
  log.Stop();
  EXPECT_EQ(EventsOf(1454).size(), 1u);
  EXPECT_TRUE(objtest::HasLogRecord(log.Text(), "[CMtserviceCtrl::OnReInitDSS_Ntf]...")) << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

// The data share's definition list takes the same rule as the commands: 64
// entries are sent whole, a larger count the first 64 with a log line.
TEST_F(ObjServiceCtrlTest, DataShareDefinitionListTakesTheCommandsRule) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "obj_servicectrl_share_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  const auto l63 = SvcCtrlList(63, 63);
  const auto l64 = SvcCtrlList(64, 64);
  const auto l100 = SvcCtrlList(100, 64);
  const objtest::CmdRow rows[] = {
      {"63", [&] { return ZrtMt_CFGSetSysCtrlDefSrvInfoCfg(l63.get(), 1); }, 0,
       ev::Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Cmd, {}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 63); }},
      {"64 converts whole", [&] { return ZrtMt_CFGSetSysCtrlDefSrvInfoCfg(l64.get(), 1); }, 0,
       ev::Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Cmd, {}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 64); }},
      {"100 clipped to 64", [&] { return ZrtMt_CFGSetSysCtrlDefSrvInfoCfg(l100.get(), 1); }, 0,
       ev::Ev_MT_BLL_SetSysCtrlDefSrvInfoCfg_Cmd, {}, 1, [](const CMtMsg& m) { SvcCtrlDefCount(m, 64); }},
  };
  RunCmdRows(rows);
  log.Stop();
  EXPECT_NE(log.Text().find("[Api2Pb_TMutiTServiceDefInfo] count 100 over 64, the first 64 are converted\n"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ObjServiceCtrlTest, EntryFunctionsOnAnUnknownSessionCallNothing) {
  const auto l = SvcCtrlList(1, 1);
  const char aliases[1][64] = {"a"};
  const objtest::CmdRow rows[] = {
      {"bind", [&] { return ZrtMt_SrvBindCmd(l.get(), 9); }, 1, "", {}, -1, {}},
      {"unbind", [&] { return ZrtMt_SrvUnBindCmd(aliases, 1, 9); }, 1, "", {}, -1, {}},
      {"start", [] { return ZrtMt_SrvStartCmd("rest", 9); }, 1, "", {}, -1, {}},
      {"end", [] { return ZrtMt_SrvEndCmd("rest", 9); }, 1, "", {}, -1, {}},
      {"data share", [] { return ZrtMt_GetDataShareSrvCmd(9); }, 1, "", {}, -1, {}},
      {"add", [&] { return ZrtMt_SrvAddSrvDefListCmd(l.get(), 9); }, 1, "", {}, -1, {}},
      {"modify", [&] { return ZrtMt_SrvModifySrvDefListCmd(l.get(), 9); }, 1, "", {}, -1, {}},
      {"delete", [] { return ZrtMt_SrvDelSrvDefListCmd("x", 9); }, 1, "", {}, -1, {}},
      {"re-init", [] { return ZrtMt_ReInitDssCmd(9); }, 1, "", {}, -1, {}},
  };
  RunCmdRows(rows);
}

}  // namespace obj_servicectrl_test
