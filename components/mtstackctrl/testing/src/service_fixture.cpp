// The service fixture (see service_fixture.h).

#include "mtservicetest/service_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <google/protobuf/message.h>

#include "mtaccess/mtaccess.h"
#include "mtcommon/mthelpers.h"
#include "mtconfigservice/start.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtsysctrl/mtsysctrl.h"
#include "structcfg.pb.h"
#include "zurtest/temp_dir.h"

namespace mtservicetest {

ServiceFixture::ServiceFixture(const ServiceOptions& options) : options_(options) {
  if (options_.configBase) {
    base_ = options_.base;
    if (base_.empty()) {
      temp_ = std::make_unique<zurtest::TempDir>("mtsvc");
      base_ = temp_->path();
      EXPECT_FALSE(base_.empty()) << "no temporary configuration base";
    }
    MtSetSysPathPrefix(base_.c_str(), kMtSysPathConf);
    MtSetSysPathPrefix((base_ + "/log").c_str(), kMtSysPathLog);
    EXPECT_EQ(MtInitSysPaths(), 1) << "system paths under " << base_;
  }
  // The service manager comes before the bus: the harness starts `dispatch`
  // itself only without it.
  bus_ = std::make_unique<mtbustest::BusHarness>(mtbustest::BusHarnessOptions{
      .manualClock = options_.manualClock, .startDispatch = options_.startDispatch && !options_.sysCtrl});
  if (options_.dataStore) {
    StartDataStore();
    if (options_.model != 0) SetModel(options_.model);
  }
  if (options_.sysCtrl) {
    bus_->Start("MtSysCtrl", &MtSysCtrlAppStart, &MtSysCtrlAppStop);
    bus_->StartDispatch();
    EXPECT_EQ(MtSysCtrlSubscribeMsg(), 1) << "the service manager did not subscribe";
    bus_->RunUntilIdle();
  }
  if (options_.cfgsrv) StartCfgsrv();
  if (options_.access) StartAccess();
  for (const Component& c : options_.components) bus_->Start(c.name, c.start, c.stop);
}

ServiceFixture::~ServiceFixture() {
  sessions_.clear();
  bus_.reset();
  StopDataStore();
}

void ServiceFixture::StartDataStore() {
  uint16_t port = 0;  // any free loopback port
  const int ret = InitDSS(&port, nullptr);
  EXPECT_EQ(ret, 1) << "the data store did not start";
  if (ret != 1) return;
  InitMtDsc(port);
  dataStoreUp_ = true;
}

void ServiceFixture::StopDataStore() {
  if (!dataStoreUp_) return;
  mtDscQuit();
  QuitDSS();
  dataStoreUp_ = false;
}

void ServiceFixture::SetModel(uint32_t model) {
  mt::TTerminalInfo info;
  info.set_model(static_cast<mt::EmMtModel>(model));
  EXPECT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0) << "terminal record not written";
}

void ServiceFixture::StartCfgsrv() { bus_->Start("cfgsrv", &ConfigServiceStart, &ConfigServiceStop); }

void ServiceFixture::StopCfgsrv() { EXPECT_EQ(StopNow("cfgsrv"), 1) << "cfgsrv did not stop"; }

void ServiceFixture::RestartCfgsrv() {
  StopCfgsrv();
  StopDataStore();
  StartDataStore();
  if (options_.model != 0) SetModel(options_.model);
  StartCfgsrv();
}

void ServiceFixture::StartAccess() { bus_->Start("access", &MtAccessStart, &MtAccessStop); }

int ServiceFixture::StopNow(std::string_view name) { return bus_->Stop(name); }

mtapitest::ApiSession& ServiceFixture::Session(const mtapitest::ApiSessionOptions& options) {
  sessions_.push_back(std::make_unique<mtapitest::ApiSession>(options));
  return *sessions_.back();
}

std::string ServiceFixture::DbHex(const std::string& key) const {
  return Sqlite(DbPath(), "SELECT hex(v) FROM mtcfg WHERE k='" + key + "';");
}

bool ServiceFixture::DbBytes(const std::string& key, std::string* bytes) const {
  const std::string hex = DbHex(key);
  if (hex.empty()) return false;
  *bytes = Unhex(hex);
  return true;
}

bool ServiceFixture::DsBytes(const std::string& key, std::string* bytes) {
  std::string buf(kMtDscMaxValueLen, '\0');
  uint32_t len = static_cast<uint32_t>(buf.size());
  if (mtDscGet(key, reinterpret_cast<uint8_t*>(buf.data()), &len) != 0) return false;
  bytes->assign(buf.data(), len);
  return true;
}

void ServiceFixture::AddStores(mtbustest::Scenario& scenario) const {
  scenario.AddStore("ds", &ServiceFixture::DsBytes);
  scenario.AddStore("db", [this](const std::string& key, std::string* bytes) { return DbBytes(key, bytes); });
}

void WriteRecord(const std::string& key, const google::protobuf::Message& record) {
  std::unique_ptr<google::protobuf::Message> held(record.New());
  EXPECT_EQ(mtDscUpdateData(key, held.get(),
                            [&](google::protobuf::MessageLite& r) {
                              r.Clear();
                              r.CheckTypeAndMergeFrom(record);
                              return true;
                            }),
            0)
      << key;
}

bool ReadRecordInto(const std::string& key, google::protobuf::Message* record) {
  const int ret = mtDscGetData(key, record);
  EXPECT_EQ(ret, 0) << key;
  return ret == 0;
}

std::string Sqlite(const std::string& db, const std::string& sql) {
  const std::string cmd = "sqlite3 -batch '" + db + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Unhex(std::string_view hex) {
  const auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return {};
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]);
    const int lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return {};
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

}  // namespace mtservicetest
