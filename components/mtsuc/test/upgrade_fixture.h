#pragma once
// Test support of the upgrade component's tests: the component on the
// service fixture (data store, configuration base in a temporary directory,
// bus harness on the virtual clock), fake peers in the places of the
// terminal service's upgrade module ("mtservice": it sends the commands and
// takes the notifications) and of the service manager ("MtSysCtrl": the
// start result and keep-alives), and a scripted connection in the place of
// the connection library: it records what the controller asks and the test
// plays the library's callbacks (connected, version record, progress,
// file fetched, errors). A fetched file is written where the controller
// asked, as the transfer would.
//
//   upgradetest::UpgradeFixture fx;
//   fx.Check();                                   // Ev_MT_CheckUpgrade_Cmd
//   fx.Connected();                               // the registration accepted
//   fx.Recommend(fx.Version(7, "5.0.2"));         // the version record
//   fx.Svc().Expect(ev::Ev_MT_CheckUpgradeResult_Ntf).With(U32(0));
//
// Every log record is captured; the end fails the test when an ERROR line
// was logged that no ExpectError named.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "connectsus/connectsus.h"
#include "mtbustest/bus_harness.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace mtlogtest {
class DebugLogCapture;
}
namespace mtservicetest {
class ServiceFixture;
}

namespace upgradetest {

mt::TU32 U32(uint32_t v);
mt::TBOOL32 Bool(bool v);
mt::TString Str(const std::string& v);

// One request of the controller to the connection.
struct SusCall {
  std::string what;  // "init", "close", "optimal", "ver", "module"
  uint32_t sn = 0;
  std::string name;
  std::string path;
};

struct ScriptedSus {
  bool initOk = true;
  bool loadOk = true;
  uint64_t freeSpace = UINT64_MAX;
  bool up = false;  // init accepted, not closed
  TSusConnParam conn{};
  TSusDevInfo dev{};
  MsgTranFunc msg = nullptr;
  ConnectSusStateFunc state = nullptr;
  std::vector<SusCall> calls;
  // Requests of one kind, in order.
  std::vector<SusCall> Calls(const std::string& what) const;
};

struct UpgradeOptions {
  // The connection library against the fake upgrade server (FakeSus) in
  // place of the scripted connection.
  bool realConnection = false;
};

class UpgradeFixture {
 public:
  UpgradeFixture() : UpgradeFixture(UpgradeOptions{}) {}
  explicit UpgradeFixture(const UpgradeOptions& options);
  ~UpgradeFixture();
  UpgradeFixture(const UpgradeFixture&) = delete;
  UpgradeFixture& operator=(const UpgradeFixture&) = delete;

  mtbustest::BusHarness& Bus();
  mtbustest::FakePeer& Svc() { return svc_; }
  mtbustest::FakePeer& Mgr() { return mgr_; }
  ScriptedSus& Sus();
  // The configuration base and a download directory below it (made).
  const std::string& Base() const;
  std::string DownloadDir(const std::string& name = "dl");
  std::string StatePath() const;

  // Runs the bus until the service fake holds a message of that name (the
  // connection's callbacks post from its own task), at most 10 s; takes it.
  mtbustest::Expectation AwaitSvc(const char* name);

  // ---- logs
  size_t LogCount(const std::string& part) const;
  void ExpectError(const std::string& part) { expected_.push_back(part); }

  // ---- the service's commands (the bus runs until idle)
  mt::TMTUpgradeClientInfo ClientInfo(uint32_t port = 0, const std::string& softVer = "5.0.1.2") const;
  void Check(uint32_t port = 0, const std::string& softVer = "5.0.1.2");
  void StartDownload(const std::string& dir, uint32_t sn = 7);
  // A message the service posts straight to the component (names it does
  // not subscribe), then the bus runs until idle.
  void ToUpgrade(const CMtMsg& msg);
  void ToUpgrade(const char* name, const google::protobuf::Message& body);

  // ---- the connection's callbacks (the bus runs until idle)
  void Connected(bool up = true);
  // The library's reset after a close (only when the connection was up).
  void Closed();
  static TSusVerInfo Version(uint32_t sn, const std::string& softVer, const std::string& fileName = "full.bin",
                             uint32_t size = 1000);
  void Recommend(const TSusVerInfo& ver);
  void RecommendRaw(const void* data, uint16_t len);
  void RecommendErr(uint32_t susErr);
  void Progress(uint32_t got, uint32_t size);
  // Writes the content at the last requested path, then reports the fetch.
  void Fetched(const std::string& content = "data");
  void FetchErr(uint32_t susErr);
  // The last request of a fetch ("ver" or "module").
  SusCall LastFetch() const;

  // A check up to the recommendation of version sn (the notifications taken).
  void CheckUntilRecommended(uint32_t sn = 7, const std::string& softVer = "5.0.2", uint32_t size = 1000);
  // Takes the server-state notifications and returns their states.
  std::vector<uint32_t> ServerStates();
  // Takes every Ev_MT_UpgradeFileDownloadInfo_Ntf.
  std::vector<mt::TMTUpgradeDownloadInfo> DownloadInfos();

 private:
  UpgradeOptions options_;
  std::unique_ptr<mtlogtest::DebugLogCapture> log_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::FakePeer svc_;
  mtbustest::FakePeer mgr_;
  std::vector<std::string> expected_;
};

// A module list document of (name, version, path, size) rows.
struct ModuleRow {
  std::string name;
  std::string version;
  std::string path = "bin";
  uint32_t size = 100;
  std::string pathType = "";  // the "type" attribute of "path" ("" none)
};
std::string ModuleListXml(const std::vector<ModuleRow>& rows);
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

}  // namespace upgradetest
