// Stand-in for the configuration service's start and stop.
//
// It only seeds the data-store keys the framework reads (the service
// manager's default services, the gateway's login strategy, security random
// key and flags) and creates the "cfgsrv" application, which reports its start
// result and keep-alives to the service manager like the real service. It
// owns no configuration: no database, no set commands, no import or export.
// The real configuration service replaces this file.

#include <cstdint>
#include <memory>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtconfigservice/mthelpers.h"
#include "mtconfigservice/start.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/zur.h"

namespace {

constexpr char kCfgModule[] = "MDL_CFG";
constexpr char kCfgAppName[] = "cfgsrv";
constexpr uint16_t kCfgAppId = 126;
constexpr uint8_t kCfgPriority = 80;
constexpr uint16_t kCfgQueueSize = 500;
constexpr uint32_t kCfgStackSize = 204800;
constexpr uint32_t kCfgInsId = ZurMakeIID(kCfgAppId, 1);  // 0x7E0001

constexpr uint32_t kKeepAliveTimer = 29412;
constexpr uint32_t kKeepAliveMs = 15000;
// The service reports itself under this alias (the service manager's own
// row for it is "config").
constexpr char kSrvAlias[] = "ConfigService";
constexpr char kSrvVersion[] = "ConfigServiceVer:";

// ---- seeded keys --------------------------------------------------------------------

// Random key of the gateway's session protection: 32 characters, each drawn
// from 64 symbols with 6 bits of a cryptographic random byte, so that the
// key is printable text (the record is a string) and any 16 of its
// characters carry 96 random bits.
constexpr uint32_t kSecRandKeyLen = 32;
constexpr char kKeySymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
static_assert(sizeof(kKeySymbols) - 1 == 64);

using RecordPtr = std::unique_ptr<google::protobuf::Message>;

RecordPtr DefSrvInfo() {
  auto rec = std::make_unique<mt::TMutiTServiceDefInfo>();
  rec->add_tservicedefinfo()->set_index(0);  // one definition with only its index set
  return rec;
}
RecordPtr DefSrvNum() {
  auto rec = std::make_unique<mt::TU32>();
  rec->set_value(0);
  return rec;
}
RecordPtr LoginStrategy() {
  auto rec = std::make_unique<mt::TLoginStrategy>();
  rec->set_login_count(10);
  rec->set_wait_time(5);
  return rec;
}
RecordPtr SecRandKey() {
  uint8_t random[kSecRandKeyLen];
  if (mtGenRandBytes(random, sizeof random) != 1) return nullptr;  // never a predictable key
  auto rec = std::make_unique<mt::TString>();
  std::string key(kSecRandKeyLen, '\0');
  for (uint32_t i = 0; i < kSecRandKeyLen; ++i) key[i] = kKeySymbols[random[i] & 63];
  rec->set_value(key);
  return rec;
}
RecordPtr IsBusiSecMt() {
  auto rec = std::make_unique<mt::TBOOL32>();
  rec->set_value(MtIsBusiSecMt());
  return rec;
}
RecordPtr MtStreamStatus() {
  auto rec = std::make_unique<mt::TU32>();
  rec->set_value(0);
  return rec;
}

struct SeedRow {
  const char* key;
  RecordPtr (*make)();
};
constexpr SeedRow kSeedRows[] = {
    {"emMt_Cfg_SysCtrlDefSrvInfo", &DefSrvInfo},
    {"emMt_Cfg_SysCtrlDefSrvNum", &DefSrvNum},
    {"emMt_Cfg_LoginStrategy", &LoginStrategy},
    {"emMt_Rt_SecRandKey", &SecRandKey},
    {"emMt_Rt_IsBusiSecMt", &IsBusiSecMt},
    {"emHD_Rt_MtStreamStatus", &MtStreamStatus},
};

// Writes every seeded key; a key that cannot be made or written is logged
// and the others still go in. The values are never logged.
void SeedDataStore() {
  for (const SeedRow& row : kSeedRows) {
    const RecordPtr rec = row.make();
    if (rec == nullptr) {
      MT_LOG_ERROR(kCfgModule, "[ConfigServiceStart] make %s failed\n", row.key);
      continue;
    }
    if (mtDscSetData(row.key, rec.get()) != 0) {
      MT_LOG_ERROR(kCfgModule, "[ConfigServiceStart] set %s failed\n", row.key);
    }
  }
}

// ---- the application ------------------------------------------------------------------

void PostToDispatch(const CMtMsg& msg) {
  if (MtPostMsgToDispatch(msg, kCfgInsId) != 1) {
    MT_LOG_ERROR(kCfgModule, "[CfgSrvStandIn::PostToDispatch] post %s failed\n", msg.GetMsgId().c_str());
  }
}

class CCfgSrvStandInIns : public CAbstractIns {
 public:
  uint32_t InsInit(uint32_t /*initParam*/) override {
    // Armed before the report goes out, so that whoever sees the report
    // knows the keep-alive period is already running.
    SetTimer(kKeepAliveTimer, kKeepAliveMs, 0);
    ReportStart();
    return 1;
  }

  // A restarted application must not inherit the old keep-alive timer.
  void InsExit() override { KillTimer(kKeepAliveTimer); }

  uint32_t MessageProc(CMessage* msg) override {
    if (msg == nullptr) return 0;
    if (msg->event == kKeepAliveTimer) SendKeepAlive();
    return 1;
  }

 private:
  static void ReportStart() {
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_SrvStartResult_Ntf");
    mt::TBOOL32 result;
    result.set_value(true);
    msg.AddBody(result);
    mt::TSrvKeepLiveInfo info;
    info.set_sysalias(kSrvAlias);
    info.set_mtaid(kCfgAppId);
    info.set_time(kKeepAliveMs);
    msg.AddBody(info);
    mt::TString version;
    version.set_value(kSrvVersion);
    msg.AddBody(version);
    PostToDispatch(msg);
  }

  void SendKeepAlive() {
    KillTimer(kKeepAliveTimer);
    CMtMsg msg;
    msg.SetMsgId("Ev_MT_SrvKeepAlive_Ntf");
    mt::TU32 id;
    id.set_value(kCfgAppId);
    msg.AddBody(id);
    PostToDispatch(msg);
    SetTimer(kKeepAliveTimer, kKeepAliveMs, 0);
  }
};

using CCfgSrvStandInApp = zTemplate<CCfgSrvStandInIns, 1>;

// Built on first use, after the platform is up; lives until the process ends.
CCfgSrvStandInApp& CfgSrvApp() {
  static CCfgSrvStandInApp app;
  return app;
}

}  // namespace

int ConfigServiceStart(void* /*param*/) {
  mtLogRegModule(kCfgModule, kCfgAppName, 0);
  if (!ZurIsInitialized()) {
    TZurInitParam init;
    init.dwTelnetOff = 1;
    init.dwTelnetPort = 0;
    init.pchModuleName = nullptr;
    init.dwNodeNum = 512;
    init.dwDispatchQueSize = 1024;
    const uint32_t code = ZurInitEx(&init);
    if (code != ZUR_INIT_OK) {
      MT_LOG_ERROR(kCfgModule, "[ConfigServiceStart] platform init failed, code %u\n", code);
      return 0;
    }
  }
  // Everything the framework reads is in the data store before the
  // application exists.
  SeedDataStore();
  if (MtStartApp(&CfgSrvApp(), kCfgAppName, kCfgAppId, kCfgPriority, kCfgQueueSize, kCfgStackSize, 0) != 1) {
    MT_LOG_ERROR(kCfgModule, "[ConfigServiceStart] create app %s failed\n", kCfgAppName);
    return 0;
  }
  MT_LOG_INFO(kCfgModule, "[ConfigServiceStart]...\n");
  return 1;
}

int ConfigServiceStop() {
  if (QuitApp(&CfgSrvApp()) != 1) {
    MT_LOG_ERROR(kCfgModule, "[ConfigServiceStop] quit %s timed out\n", kCfgAppName);
    return 0;
  }
  MT_LOG_INFO(kCfgModule, "[ConfigServiceStop]...\n");
  return 1;
}
