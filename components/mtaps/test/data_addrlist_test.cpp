// The address lists: the queue filled from the configured list, the current
// address, the new- and old-format lists a reply supplies, the backup list
// (load, record, switch) and the scheme and port of the logins.

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "aps_env.h"
#include "mtaps.h"
#include "mtapscommon.h"
#include "mtapsloginbase.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "structcfg.pb.h"

namespace {

class DataAddrListTest : public ::testing::Test {
 protected:
  DataAddrListTest() : env_(apstest::ApsEnvOptions{.startAps = false}) { CMtApsLoginBase::ResetStatics(); }
  ~DataAddrListTest() override {
    CMtApsLoginBase::ResetStatics();
    ApsSetSettingsForTest(TApsSettings{});
  }
  mtbustest::FakePeer& Svc() { return env_.Svc(); }
  apstest::ApsEnv env_;
};

std::vector<std::string> DataListQueueDomains() {
  std::vector<std::string> domains;
  for (const mt::TMtAPSSvr& entry : CMtApsLoginBase::m_queApsLogin) domains.push_back(entry.domain());
  return domains;
}

// ---- the queue

TEST_F(DataAddrListTest, QueueTakesTheChosenOrEveryDefaultEntry) {
  constexpr char kEntries[] =
      R"(srv_addr_list { addr_type: emSrvAddrTypeDefault Domain: "a" }
         srv_addr_list { addr_type: emSrvAddrTypeCustom Domain: "b" }
         srv_addr_list { addr_type: emSrvAddrTypeDefault Domain: "c" })";
  struct Row {
    const char* name;
    std::string list;
    std::vector<std::string> queued;
  } const rows[] = {
      {"chosen entry", std::string("is_auto_select: false cur_index: 1 ") + kEntries, {"b"}},
      {"index at the size", std::string("is_auto_select: false cur_index: 3 ") + kEntries, {}},
      {"automatic: defaults in list order", std::string("is_auto_select: true cur_index: 1 ") + kEntries, {"a", "c"}},
      {"automatic, only custom", R"(is_auto_select: true srv_addr_list { addr_type: emSrvAddrTypeCustom })", {}},
      {"empty list", "", {}},
  };
  for (const Row& row : rows) {
    apstest::Write("emMt_Cfg_APSList", apstest::Text<mt::TMtAPSSvrList>(row.list));
    CMtApsLoginBase::m_queApsLogin.assign(2, mt::TMtAPSSvr());  // left from the last login
    CMtApsLoginBase::m_bChangeAps = 1;
    mt::TMtSvrType type;
    type.set_req_sqn(0);
    type.set_server_type(mt::emAPS);
    CMtApsLoginBase::InitApsLoginQueue(type);
    EXPECT_EQ(DataListQueueDomains(), row.queued) << row.name;
    EXPECT_EQ(CMtApsLoginBase::m_bChangeAps, 0u) << row.name;
  }
  EXPECT_EQ(CMtApsLoginBase::PopApsLoginQueue(), 1);
  EXPECT_EQ(CMtApsLoginBase::PopApsLoginQueue(), 1) << "an empty queue";
  EXPECT_TRUE(CMtApsLoginBase::m_queApsLogin.empty());
}

TEST_F(DataAddrListTest, CurrentAddressFromAConfiguredEntry) {
  apstest::Write("emMt_Cfg_ServerLoginPort", apstest::Text<mt::TServerLoginPort>("http_port: 60080 https_port: 60090"));
  const std::string longV6(80, 'f');
  struct Row {
    const char* name;
    std::string entry;  // TMtAPSSvr
    std::string host;   // "-": untouched
    uint32_t isIpv4;    // 9: untouched
  } const rows[] = {
      {"ipv4", R"(Domain: "aps" aps_login_ip: 67305985 ipv6: "fd00::1")", "1.2.3.4", 1},
      {"ipv6", R"(Domain: "aps6" ipv6: "fd00::1")", "fd00::1", 0},
      {"all ones is ipv6", R"(aps_login_ip: 4294967295 ipv6: "fd00::2")", "fd00::2", 0},
      {"long ipv6 is cut", "ipv6: \"" + longV6 + "\"", longV6.substr(0, 63), 0},
      {"neither", R"(Domain: "only.domain")", "-", 9},
  };
  for (const Row& row : rows) {
    const auto entry = apstest::Text<mt::TMtAPSSvr>(row.entry);
    std::string host = "-";
    uint32_t isIpv4 = 9;
    mt::TMtAPSSvrAddr addr;
    addr.set_priority(4);  // the caller's fields stay
    CMtApsLoginBase::SetCurApsFromCfgSvr(entry, &isIpv4, &host, &addr);
    EXPECT_EQ(host, row.host) << row.name;
    EXPECT_EQ(isIpv4, row.isIpv4) << row.name;
    mt::TMtAPSSvrAddr want;
    want.set_priority(4);
    want.set_domain(entry.domain());
    want.set_aps_login_ip(entry.aps_login_ip());
    want.set_ipv6(entry.ipv6());
    want.set_aps_login_port(60080);
    apstest::ExpectSame(want, addr, row.name);
    apstest::ExpectSame(want, apstest::Read<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS"), row.name);
  }
}

// ---- the supplied lists

TEST_F(DataAddrListTest, NewFormatListIsSortedRenumberedAndStored) {
  struct Row {
    const char* name;
    uint32_t platform;
    const char* list;
    bool ok;
    const char* info;    // aps_list of TMTSrvInfoFromAps afterwards
    const char* stored;  // emMt_Rt_APS afterwards (it held one entry before)
  } const rows[] = {
      {"priorities 5, 1, 3", mt::emOLD_PLATFORM,
       R"({"m_dwCurSize":3,"m_atArray":[
           {"m_szIpAddr":"10.0.0.5","m_wPort":5,"m_wTlsPort":55,"priority":5,"timeout":500,"m_szNetDomainName":"five"},
           {"m_szIpAddr":"10.0.0.1","m_wPort":1,"m_wTlsPort":11,"priority":1,"timeout":100},
           {"m_szIpAddr":"10.0.0.3","m_wPort":3,"m_wTlsPort":33,"priority":3}]})",
       true,
       R"(aps_list { ip: 16777226 ipv6: "" port: 1 tls_port: 11 priority: 0 timeout: 100 is_new_aps: true is_recover: true is_sort_fininsh: true }
          aps_list { ip: 50331658 ipv6: "" port: 3 tls_port: 33 priority: 1 is_new_aps: true is_recover: true is_sort_fininsh: true }
          aps_list { Domain: "five" ip: 83886090 ipv6: "" port: 5 tls_port: 55 priority: 2 timeout: 500 is_new_aps: true is_recover: true is_sort_fininsh: true })",
       R"(srv_list { Domain: "" aps_login_ip: 16777226 aps_login_port: 1 priority: 0 timeout: 100 is_new_aps: true is_recover: true is_sort_fininsh: true ipv6: "" }
          srv_list { Domain: "" aps_login_ip: 50331658 aps_login_port: 3 priority: 1 timeout: 0 is_new_aps: true is_recover: true is_sort_fininsh: true ipv6: "" }
          srv_list { Domain: "five" aps_login_ip: 83886090 aps_login_port: 5 priority: 2 timeout: 500 is_new_aps: true is_recover: true is_sort_fininsh: true ipv6: "" })"},
      {"common platform stores the TLS port; size 1 of 3", mt::emCOMM_PLATFORM,
       R"({"m_dwCurSize":1,"m_atArray":[{"m_szIpAddr":"fe80::1","m_wPort":5,"m_wTlsPort":55},
                                        {"m_szIpAddr":"10.0.0.1"},{"m_szIpAddr":"10.0.0.2"}]})",
       true,
       R"(aps_list { ip: 0 ipv6: "fe80::1" port: 5 tls_port: 55 priority: 0 is_new_aps: true is_recover: true is_sort_fininsh: true })",
       R"(srv_list { Domain: "" aps_login_ip: 0 aps_login_port: 55 priority: 0 timeout: 0 is_new_aps: true is_recover: true is_sort_fininsh: true ipv6: "fe80::1" })"},
      {"elements that are no objects and members of the wrong type", mt::emOLD_PLATFORM,
       R"({"m_dwCurSize":3,"m_atArray":[7,{"m_szIpAddr":1,"m_wPort":"80","priority":"0","m_szNetDomainName":"d"},null]})",
       true, R"(aps_list { Domain: "d" priority: 0 is_new_aps: true is_recover: true is_sort_fininsh: true })",
       R"(srv_list { Domain: "d" aps_login_ip: 0 aps_login_port: 0 priority: 0 timeout: 0 is_new_aps: true is_recover: true is_sort_fininsh: true ipv6: "" })"},
      {"size larger than the array", mt::emOLD_PLATFORM, R"({"m_dwCurSize":9,"m_atArray":[{"priority":4}]})", true,
       R"(aps_list { priority: 0 is_new_aps: true is_recover: true is_sort_fininsh: true })",
       R"(srv_list { Domain: "" aps_login_ip: 0 aps_login_port: 0 priority: 0 timeout: 0 is_new_aps: true is_recover: true is_sort_fininsh: true ipv6: "" })"},
      {"size 0", mt::emOLD_PLATFORM, R"({"m_dwCurSize":0,"m_atArray":[{"priority":1}]})", false, "",
       R"(srv_list { aps_login_ip: 99 })"},
      {"size not an integer", mt::emOLD_PLATFORM, R"({"m_dwCurSize":"2","m_atArray":[{"priority":1}]})", false, "",
       R"(srv_list { aps_login_ip: 99 })"},
      {"no array", mt::emOLD_PLATFORM, R"({"m_dwCurSize":1,"m_atArray":{"priority":1}})", false, "",
       R"(srv_list { aps_login_ip: 99 })"},
  };
  // The port of each stored address as the platform type picks it (with
  // HTTPS required every login goes to the TLS port: the store's own tests).
  const TApsSettings saved = ApsSettings();
  TApsSettings byPlatform = saved;
  byPlatform.bRequireHttps = false;
  ApsSetSettingsForTest(byPlatform);
  for (const Row& row : rows) {
    CMtApsLoginBase::m_emPlatform = row.platform;
    apstest::Write("emMt_Rt_APS", apstest::Text<mt::TMtAPSAddrFromSrv>(R"(srv_list { aps_login_ip: 99 })"));
    mt::TMTSrvInfoFromAps info;
    EXPECT_EQ(CMtApsLoginBase::ParseAndStoreAPSAddrs(apstest::JsonOf(row.list), &info), row.ok) << row.name;
    apstest::ExpectSame(apstest::Text<mt::TMTSrvInfoFromAps>(row.info), info, row.name);
    apstest::ExpectSame(apstest::Text<mt::TMtAPSAddrFromSrv>(row.stored), apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS"),
                     std::string(row.name) + " (stored)");
  }
  ApsSetSettingsForTest(saved);
}

TEST_F(DataAddrListTest, NewFormatListKeepsEarlierEntriesOfTheServerInformation) {
  mt::TMTSrvInfoFromAps info;
  info.add_aps_list()->set_ip(7);
  ASSERT_TRUE(CMtApsLoginBase::ParseAndStoreAPSAddrs(
      apstest::JsonOf(R"({"m_dwCurSize":1,"m_atArray":[{"m_szIpAddr":"10.0.0.1"}]})"), &info));
  const auto stored = apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS");
  ASSERT_EQ(stored.srv_list_size(), 2);
  EXPECT_EQ(stored.srv_list(0).aps_login_ip(), 7u);
  EXPECT_EQ(stored.srv_list(1).aps_login_ip(), 16777226u);
  EXPECT_EQ(stored.srv_list(1).priority(), 1u);
}

TEST_F(DataAddrListTest, OldFormatListIsParsedButNotStored) {
  apstest::ApsLogCapture log(env_.Fx().Base() + "/aps.log");
  apstest::Write("emMt_Rt_APS", apstest::Text<mt::TMtAPSAddrFromSrv>(R"(srv_list { aps_login_ip: 99 })"));
  mt::TMTSrvInfoFromAps info;
  EXPECT_TRUE(CMtApsLoginBase::ParseOldAPSAddrs(
      apstest::JsonOf(R"({"m_dwCurSize":4,"m_atArray":[
          {"m_szIpAddr":"10.0.0.1","m_wPort":80,"m_szNetDomainName":"one","m_wTlsPort":443,"priority":9},
          5,
          {"m_szIpAddr":"fe80::1","m_wPort":"81"},
          {"m_szIpAddr":"255.255.255.255"},
          {"m_szIpAddr":"10.0.0.9"}]})"),
      &info));
  apstest::ExpectSame(apstest::Text<mt::TMTSrvInfoFromAps>(
                       R"(aps_list { Domain: "one" ip: 16777226 port: 80 priority: 0 is_new_aps: false is_recover: false is_sort_fininsh: false }
                          aps_list { ip: 4294967295 priority: 2 is_new_aps: false is_recover: false is_sort_fininsh: false }
                          aps_list { ip: 4294967295 priority: 3 is_new_aps: false is_recover: false is_sort_fininsh: false })"),
                   info, "old list");
  apstest::ExpectSame(apstest::Text<mt::TMtAPSAddrFromSrv>(R"(srv_list { aps_login_ip: 99 })"),
                   apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS"), "not stored");

  mt::TMTSrvInfoFromAps none;
  EXPECT_FALSE(CMtApsLoginBase::ParseOldAPSAddrs(apstest::JsonOf(R"({"m_dwCurSize":1,"m_atArray":[3]})"), &none));
  EXPECT_FALSE(CMtApsLoginBase::ParseOldAPSAddrs(apstest::JsonOf(R"({"m_dwCurSize":1,"m_atArray":"x"})"), &none));
  EXPECT_FALSE(CMtApsLoginBase::ParseOldAPSAddrs(apstest::JsonOf(R"({"m_atArray":[{"m_wPort":1}]})"), &none));
  EXPECT_EQ(none.aps_list_size(), 0);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[ParseOldAPSAddrs] aps_count: 4 "), std::string::npos);
  EXPECT_NE(text.find("[ParseOldAPSAddrs] json_Apsarray[1] is error "), std::string::npos);
  EXPECT_NE(text.find("[ParseOldAPSAddrs] m_atArray error, cannot parse! "), std::string::npos);
}

// ---- the backup list

mt::TMtAPSAddrCfg DataListBackup(uint32_t cfgIp, uint32_t platform, uint32_t firstIp) {
  mt::TMtAPSAddrCfg cfg;
  cfg.set_aps_cfg_ip(cfgIp);
  cfg.set_platform(static_cast<mt::EmPlatform>(platform));
  cfg.mutable_addrs_from_srv()->add_srv_list()->set_aps_login_ip(firstIp);
  return cfg;
}

TEST_F(DataAddrListTest, BackupListLoadKeepsTheFirstEntryOfAnAddress) {
  mt::TMtAPSAddrCfgs cfgs;
  *cfgs.add_cfg_svr_list() = DataListBackup(1, mt::emCOMM_PLATFORM, 100);
  *cfgs.add_cfg_svr_list() = DataListBackup(2, mt::emOLD_PLATFORM, 200);
  *cfgs.add_cfg_svr_list() = DataListBackup(1, mt::emBUSS_PLATFORM, 300);
  apstest::Write("emMt_Cfg_BackUpAPSList", cfgs);
  EXPECT_EQ(CMtApsLoginBase::LoadLastSuccessApsAddrCfg(), 1);
  ASSERT_EQ(CMtApsLoginBase::m_mapBackUpAps.size(), 2u);
  apstest::ExpectSame(cfgs.cfg_svr_list(0), CMtApsLoginBase::m_mapBackUpAps.at(1), "first wins");
  apstest::ExpectSame(cfgs.cfg_svr_list(1), CMtApsLoginBase::m_mapBackUpAps.at(2), "second address");
}

TEST_F(DataAddrListTest, SuccessfulListBecomesTheBackupOfTheConfiguredAps) {
  // Without a supplied list nothing is recorded.
  EXPECT_EQ(CMtApsLoginBase::UpdateLastSuccessApsAddrCfg(), 1);
  EXPECT_TRUE(CMtApsLoginBase::m_mapBackUpAps.empty());
  Svc().ExpectNothingElse();

  CMtApsLoginBase::m_mapBackUpAps[5] = DataListBackup(5, mt::emOLD_PLATFORM, 1);
  CMtApsLoginBase::m_mapBackUpAps[9] = DataListBackup(9, mt::emOLD_PLATFORM, 2);
  const auto list = apstest::Text<mt::TMtAPSAddrFromSrv>(R"(srv_list { aps_login_ip: 70 } srv_list { aps_login_ip: 71 })");
  apstest::Write("emMt_Rt_APS", list);
  CMtApsLoginBase::m_emPlatform = mt::emCOMM_PLATFORM;
  CMtApsLoginBase::SetCurApsSvr(apstest::Text<mt::TMtAPSSvr>("aps_login_ip: 9"));
  EXPECT_EQ(CMtApsLoginBase::UpdateLastSuccessApsAddrCfg(), 1);
  mt::TMtAPSAddrCfg want;
  want.set_platform(mt::emCOMM_PLATFORM);
  want.set_aps_cfg_ip(9);
  *want.mutable_addrs_from_srv() = list;
  apstest::ExpectSame(want, CMtApsLoginBase::m_mapBackUpAps.at(9), "replaced");
  mt::TMtAPSAddrCfgs sent;
  *sent.add_cfg_svr_list() = CMtApsLoginBase::m_mapBackUpAps.at(5);
  *sent.add_cfg_svr_list() = want;
  Svc().Expect(ev::Ev_MT_BLL_SetBackUpAPSListCfg_Cmd).With(sent);
  Svc().ExpectNothingElse();
}

TEST_F(DataAddrListTest, SwitchToTheBackupOfTheLastConfiguredAddress) {
  struct Row {
    const char* name;
    const char* cur;  // emMt_Rt_CurAPS
    uint32_t key;     // the backup entry's address
  } const rows[] = {
      {"ipv4 address", "aps_login_ip: 16909060", 16909060},
      {"ipv6-only address looks up 0", R"(ipv6: "fd00::1")", 0},
  };
  for (const Row& row : rows) {
    CMtApsLoginBase::m_mapBackUpAps.clear();
    CMtApsLoginBase::m_mapBackUpAps[row.key] = DataListBackup(row.key, mt::emCOMM_PLATFORM, 77);
    CMtApsLoginBase::m_mapBackUpAps[row.key + 1] = DataListBackup(row.key + 1, mt::emOLD_PLATFORM, 88);
    CMtApsLoginBase::m_bLoginBackUp = 0;
    CMtApsLoginBase::m_emPlatform = mt::emOLD_PLATFORM;
    apstest::Write("emMt_Rt_CurAPS", apstest::Text<mt::TMtAPSSvrAddr>(row.cur));
    apstest::Write("emMt_Rt_APS", mt::TMtAPSAddrFromSrv());
    CMtApsLoginBase login(nullptr);
    EXPECT_EQ(login.SwitchBackUpAps(1), 1);
    EXPECT_EQ(CMtApsLoginBase::m_bLoginBackUp, 1u) << row.name;
    EXPECT_EQ(CMtApsLoginBase::m_emPlatform, static_cast<uint32_t>(mt::emCOMM_PLATFORM)) << row.name;
    apstest::ExpectSame(CMtApsLoginBase::m_mapBackUpAps.at(row.key).addrs_from_srv(),
                     apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS"), row.name);
    apstest::ExpectSame(apstest::Text<mt::TPlatformType>("em_platform: emCOMM_PLATFORM https: true"),
                     apstest::Read<mt::TPlatformType>("emMt_Rt_PlatformType"), row.name);
    Svc().ExpectNothingElse();
  }
}

TEST_F(DataAddrListTest, WithoutABackupTheLoginFails) {
  CMtApsLoginBase::m_mapBackUpAps[5] = DataListBackup(5, mt::emCOMM_PLATFORM, 77);
  // An entry without addresses (as a stored configuration may hold) is no backup.
  mt::TMtAPSAddrCfg empty;
  empty.set_aps_cfg_ip(16909060);
  empty.set_platform(mt::emCOMM_PLATFORM);
  CMtApsLoginBase::m_mapBackUpAps[16909060] = empty;
  apstest::Write("emMt_Rt_CurAPS", apstest::Text<mt::TMtAPSSvrAddr>("aps_login_ip: 16909060"));
  apstest::Write("emMt_Rt_APS", apstest::Text<mt::TMtAPSAddrFromSrv>(R"(srv_list { aps_login_ip: 3 })"));
  const auto err = apstest::Text<mt::TMtApsLoginErrcode>("is_sucess: false http_errcode: 500 aps_errcode: 0");
  CMtApsLoginBase::SetApsLoginErrcode(err);
  CMtApsLoginBase login(nullptr);
  EXPECT_EQ(login.SwitchBackUpAps(1), 1);
  EXPECT_EQ(CMtApsLoginBase::m_bLoginBackUp, 0u);
  EXPECT_EQ(CMtApsLoginBase::m_emPlatform, static_cast<uint32_t>(mt::emOLD_PLATFORM));
  EXPECT_EQ(apstest::Read<mt::TMtAPSAddrFromSrv>("emMt_Rt_APS").srv_list(0).aps_login_ip(), 3u) << "list untouched";
  mt::TU32 platIp;
  platIp.set_value(16909060);
  Svc().Expect(ev::Ev_MT_ApsLoginResult_Ntf).WithBodyCount(3).With(err).With(platIp);
  Svc().ExpectNothingElse();
}

// ---- the scheme and port of the logins

TEST_F(DataAddrListTest, LoginSchemeAndPort) {
  apstest::Write("emMt_Cfg_ServerLoginPort", apstest::Text<mt::TServerLoginPort>("http_port: 8080 https_port: 8443"));
  struct Row {
    bool requireHttps;
    uint32_t platform;
    bool https;
  } const rows[] = {
      {true, mt::emOLD_PLATFORM, true},   {true, mt::emBUSS_PLATFORM, true},   {true, mt::emCOMM_PLATFORM, true},
      {false, mt::emOLD_PLATFORM, false}, {false, mt::emBUSS_PLATFORM, false}, {false, mt::emCOMM_PLATFORM, true},
  };
  for (const Row& row : rows) {
    TApsSettings settings;
    settings.bRequireHttps = row.requireHttps;
    ApsSetSettingsForTest(settings);
    CMtApsLoginBase::m_emPlatform = row.platform;
    const bool https = CMtApsLoginBase::LoginUsesHttps();
    EXPECT_EQ(https, row.https) << row.requireHttps << "/" << row.platform;
    EXPECT_EQ(CMtApsLoginBase::LoginPort(https), row.https ? 8443u : 8080u);
  }
  apstest::Write("emMt_Cfg_ServerLoginPort", mt::TServerLoginPort());
  EXPECT_EQ(CMtApsLoginBase::LoginPort(true), 60090u) << "the record's default";
  EXPECT_EQ(CMtApsLoginBase::LoginPort(false), 0u);
}

}  // namespace
