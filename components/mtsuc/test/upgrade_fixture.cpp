#include "upgrade_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtservicetest/service_fixture.h"
#include "mtsuc/start.h"
#include "upgrade/upgrade_app.h"
#include "upgrade/upgrade_ctrl.h"

namespace upgradetest {

namespace {

const char* const kSvcNames[] = {
    ev::Ev_MT_ServerState_Ntf,           ev::Ev_MT_CheckUpgradeResult_Ntf,      ev::Ev_MT_UpgradeVersionInfo_Ntf,
    ev::Ev_MT_UpgradeFileDownloadInfo_Ntf, ev::Ev_MT_UpgradeFileDownloadOk_Ntf, ev::Ev_MT_UpgradeDisconnectServer_Ntf,
    ev::Ev_MT_UploadUpgradeFile_Rsp,
};
const char* const kMgrNames[] = {
    ev::Ev_MT_SrvStartResult_Ntf,
    ev::Ev_MT_SrvKeepAlive_Ntf,
    ev::Ev_MT_SrvEndtResult_Ntf,
};

ScriptedSus g_sus;

bool SusInit(const TSusConnParam* c, const TSusDevInfo* d, MsgTranFunc m, ConnectSusStateFunc s) {
  g_sus.calls.push_back({"init", 0, "", ""});
  if (!g_sus.initOk || g_sus.up) return false;
  g_sus.conn = *c;
  g_sus.dev = *d;
  g_sus.msg = m;
  g_sus.state = s;
  g_sus.up = true;
  return true;
}
bool SusClose() {
  g_sus.calls.push_back({"close", 0, "", ""});
  return true;
}
bool SusOptimal() {
  g_sus.calls.push_back({"optimal", 0, "", ""});
  return true;
}
bool SusVer(uint32_t sn, const char* path) {
  g_sus.calls.push_back({"ver", sn, "", path});
  return g_sus.loadOk;
}
bool SusModule(uint32_t sn, const char* name, const char* path) {
  g_sus.calls.push_back({"module", sn, name, path});
  return g_sus.loadOk;
}
uint64_t SusFreeSpace(const char*) { return g_sus.freeSpace; }

const TUpgradeSusApi kScriptedApi = {&SusInit, &SusClose, &SusOptimal, &SusVer, &SusModule, &SusFreeSpace};

}  // namespace

mt::TU32 U32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}
mt::TBOOL32 Bool(bool v) {
  mt::TBOOL32 r;
  r.set_value(v);
  return r;
}
mt::TString Str(const std::string& v) {
  mt::TString r;
  r.set_value(v);
  return r;
}

std::vector<SusCall> ScriptedSus::Calls(const std::string& what) const {
  std::vector<SusCall> out;
  for (const SusCall& c : calls) {
    if (c.what == what) out.push_back(c);
  }
  return out;
}

UpgradeFixture::UpgradeFixture(const UpgradeOptions& options) : options_(options) {
  log_ = std::make_unique<mtlogtest::DebugLogCapture>(
      ::testing::TempDir() + "/upgrade_test.log",
      std::initializer_list<mtlogtest::LogModule>{{kUpgradeModule, "UPGRADE"}});
  fx_ = std::make_unique<mtservicetest::ServiceFixture>();
  g_sus = ScriptedSus{};
  UpgradeSetSusApi(options_.realConnection ? nullptr : &kScriptedApi);
  CMtUpgradeCtrl::GetInstance()->ResetForNewProcess();
  svc_ = Bus().Fake("mtservice");
  mgr_ = Bus().Fake("MtSysCtrl");
  for (const char* name : kSvcNames) svc_.Subscribe({name});
  for (const char* name : kMgrNames) mgr_.Subscribe({name});
  Bus().RunUntilIdle();
  Bus().Start("upgrade", [] { return UpgradeStart(nullptr); }, [] { return UpgradeStopApp(); });
}

UpgradeFixture::~UpgradeFixture() {
  if (options_.realConnection && CMtUpgradeCtrl::GetInstance()->GetState() != emUpgradeIdle) {
    // The connection ends (and reports its reset) before the next test may start one.
    CMtUpgradeCtrl::GetInstance()->CancelUpdate();
    (void)svc_.Await(ev::Ev_MT_UpgradeDisconnectServer_Ntf, std::chrono::milliseconds(10000));
  }
  (void)fx_->StopNow("upgrade");
  CMtUpgradeCtrl::GetInstance()->ResetForNewProcess();
  UpgradeSetSusApi(nullptr);
  log_->Stop();
  EXPECT_EQ(mtlogtest::RecordsWithout(log_->Errors(), expected_), "") << "ERROR lines no test expected";
  fx_.reset();
}

mtbustest::BusHarness& UpgradeFixture::Bus() { return fx_->Bus(); }
ScriptedSus& UpgradeFixture::Sus() { return g_sus; }
const std::string& UpgradeFixture::Base() const { return fx_->Base(); }

std::string UpgradeFixture::DownloadDir(const std::string& name) {
  const std::string dir = Base() + "/" + name;
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

std::string UpgradeFixture::StatePath() const { return UpgradeStateFilePath(); }

mtbustest::Expectation UpgradeFixture::AwaitSvc(const char* name) {
  return svc_.Await(name, std::chrono::milliseconds(10000));
}

size_t UpgradeFixture::LogCount(const std::string& part) const {
  size_t n = 0;
  for (const std::string& record : mtlogtest::Records(log_->Text())) n += record.find(part) != std::string::npos;
  return n;
}

mt::TMTUpgradeClientInfo UpgradeFixture::ClientInfo(uint32_t port, const std::string& softVer) const {
  mt::TMTUpgradeClientInfo info;
  info.mutable_server_info()->set_server_ip(0x0100007f);
  info.mutable_server_info()->set_port(port);
  info.mutable_dev_info()->set_dev_type("SKY X500");
  info.mutable_dev_info()->set_oem_mark("");
  info.mutable_dev_info()->set_e164("0512110000001");
  info.mutable_dev_info()->set_cur_soft_ver(softVer);
  info.mutable_dev_info()->set_dev_ip(0x0a000001);
  return info;
}

void UpgradeFixture::Check(uint32_t port, const std::string& softVer) {
  svc_.Send(ev::Ev_MT_CheckUpgrade_Cmd, ClientInfo(port, softVer));
  Bus().RunUntilIdle();
}

void UpgradeFixture::StartDownload(const std::string& dir, uint32_t sn) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_StartDownloadUpgradeFile_Cmd);
  msg.AddBody(Str(dir));
  msg.AddBody(U32(sn));
  svc_.Send(msg);
  Bus().RunUntilIdle();
}

void UpgradeFixture::ToUpgrade(const CMtMsg& msg) {
  std::string bytes;
  ASSERT_TRUE(msg.Encode(bytes));
  ASSERT_EQ(svc_.PostRaw(kUpgradeIid, EV_MTMSG, bytes.data(), static_cast<uint16_t>(bytes.size())), 0);
  Bus().RunUntilIdle();
}

void UpgradeFixture::ToUpgrade(const char* name, const google::protobuf::Message& body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  ToUpgrade(msg);
}

void UpgradeFixture::Connected(bool up) {
  ASSERT_NE(g_sus.state, nullptr) << "no connection was started";
  if (!up) g_sus.up = false;
  g_sus.state(up ? 1 : 0);
  Bus().RunUntilIdle();
}

void UpgradeFixture::Closed() {
  ASSERT_TRUE(g_sus.up) << "no connection is up";
  g_sus.up = false;
  g_sus.state(0);
  Bus().RunUntilIdle();
}

TSusVerInfo UpgradeFixture::Version(uint32_t sn, const std::string& softVer, const std::string& fileName, uint32_t size) {
  TSusVerInfo v{};
  v.m_dwSn = sn;
  std::snprintf(v.m_szOemMark, sizeof v.m_szOemMark, "quorvan");
  std::snprintf(v.m_szDevType, sizeof v.m_szDevType, "SKY X500");
  v.m_emVerLevel = 1;
  v.m_emReleaseAttribute = 1;
  std::snprintf(v.m_szSoftVer, sizeof v.m_szSoftVer, "%s", softVer.c_str());
  std::snprintf(v.m_szReleaseNotes, sizeof v.m_szReleaseNotes, "fixes");
  std::snprintf(v.m_szFileName, sizeof v.m_szFileName, "%s", fileName.c_str());
  v.m_dwFileSize = size;
  return v;
}

void UpgradeFixture::Recommend(const TSusVerInfo& ver) { RecommendRaw(&ver, sizeof ver); }

void UpgradeFixture::RecommendRaw(const void* data, uint16_t len) {
  ASSERT_NE(g_sus.msg, nullptr) << "no connection was started";
  g_sus.msg(emSusRecommendVer, data, len);
  Bus().RunUntilIdle();
}

void UpgradeFixture::RecommendErr(uint32_t susErr) {
  ASSERT_NE(g_sus.msg, nullptr) << "no connection was started";
  g_sus.msg(emSusRecommendVerErr, &susErr, sizeof susErr);
  Bus().RunUntilIdle();
}

void UpgradeFixture::Progress(uint32_t got, uint32_t size) {
  const uint32_t data[2] = {got, size};
  ASSERT_NE(g_sus.msg, nullptr) << "no connection was started";
  g_sus.msg(emSusLoadFileProgress, data, sizeof data);
  Bus().RunUntilIdle();
}

SusCall UpgradeFixture::LastFetch() const {
  for (auto it = g_sus.calls.rbegin(); it != g_sus.calls.rend(); ++it) {
    if (it->what == "ver" || it->what == "module") return *it;
  }
  ADD_FAILURE() << "nothing was requested";
  return {};
}

void UpgradeFixture::Fetched(const std::string& content) {
  WriteFile(LastFetch().path, content);
  ASSERT_NE(g_sus.msg, nullptr) << "no connection was started";
  g_sus.msg(emSusLoadFileOk, nullptr, 0);
  Bus().RunUntilIdle();
}

void UpgradeFixture::FetchErr(uint32_t susErr) {
  ASSERT_NE(g_sus.msg, nullptr) << "no connection was started";
  g_sus.msg(emSusLoadFileErr, &susErr, sizeof susErr);
  Bus().RunUntilIdle();
}

void UpgradeFixture::CheckUntilRecommended(uint32_t sn, const std::string& softVer, uint32_t size) {
  Check();
  Connected();
  Recommend(Version(sn, softVer, "full.bin", size));
  EXPECT_EQ(ServerStates(), (std::vector<uint32_t>{2, 3}));
  svc_.Prepone(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(0));
  EXPECT_TRUE(svc_.Prepone(ev::Ev_MT_UpgradeVersionInfo_Ntf).Found());
}

std::vector<uint32_t> UpgradeFixture::ServerStates() {
  Bus().RunUntilIdle();
  size_t n = 0;
  for (const std::string& name : svc_.PendingNames()) n += name == ev::Ev_MT_ServerState_Ntf;
  std::vector<uint32_t> out;
  for (size_t i = 0; i < n; ++i) {
    mtbustest::Expectation e = svc_.Prepone(ev::Ev_MT_ServerState_Ntf);
    const auto* type = e.Msg().GetBody<mt::TU32>(0);
    const auto* state = e.Msg().GetBody<mt::TU32>(1);
    EXPECT_TRUE(type != nullptr && type->value() == 2) << "the server type emSUS";
    out.push_back(state != nullptr ? state->value() : 0xFFFFFFFF);
  }
  return out;
}

std::vector<mt::TMTUpgradeDownloadInfo> UpgradeFixture::DownloadInfos() {
  Bus().RunUntilIdle();
  std::vector<mt::TMTUpgradeDownloadInfo> out;
  size_t n = 0;
  for (const std::string& name : svc_.PendingNames()) n += name == ev::Ev_MT_UpgradeFileDownloadInfo_Ntf;
  for (size_t i = 0; i < n; ++i) {
    mtbustest::Expectation e = svc_.Prepone(ev::Ev_MT_UpgradeFileDownloadInfo_Ntf);
    const auto* info = e.Msg().GetBody<mt::TMTUpgradeDownloadInfo>(0);
    out.push_back(info != nullptr ? *info : mt::TMTUpgradeDownloadInfo{});
  }
  return out;
}

std::string ModuleListXml(const std::vector<ModuleRow>& rows) {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>\n  <moudlelist>\n";
  for (const ModuleRow& r : rows) {
    out << "    <module><name>" << r.name << "</name><type>1</type><version>" << r.version << "</version><path";
    if (!r.pathType.empty()) out << " type=\"" << r.pathType << "\"";
    out << ">" << r.path << "</path><size>" << r.size << "</size></module>\n";
  }
  out << "  </moudlelist>\n</version>\n";
  return out.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(f.good()) << "cannot write " << path;
  f << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream out;
  out << f.rdbuf();
  return out.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace upgradetest
