#pragma once
// Fixture of the service tests: the real service on the real bus (the bus
// harness, virtual clock), a real data store, the real database file under
// a temporary configuration base, and the sqlite3 tool to look into it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>

#include "cfg_test_util.h"
#include "mtbustest/bus_harness.h"
#include "mtcommon/mthelpers.h"
#include "mtconfigservice/start.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "structcfg.pb.h"
#include "zur/clock.h"

namespace cfg_test {

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline unsigned FileMode(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class CfgServiceTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kModel = 1;  // emOrbWindows

  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    base_ = dir_.path();
    MtSetSysPathPrefix(base_.c_str(), kMtSysPathConf);
    MtSetSysPathPrefix((base_ + "/log").c_str(), kMtSysPathLog);
    ASSERT_EQ(MtInitSysPaths(), 1);
    bus_ = std::make_unique<mtbustest::BusHarness>();
    StartDataStore();
    SetModel(kModel);
  }
  void TearDown() override {
    bus_.reset();
    StopDataStore();
  }

  void StartDataStore() {
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
  }
  void StopDataStore() {
    mtDscQuit();
    QuitDSS();
  }
  static void SetModel(uint32_t model) {
    mt::TTerminalInfo info;
    info.set_model(static_cast<mt::EmMtModel>(model));
    ASSERT_EQ(mtDscSetData("emMt_Rt_TerlInfo", &info), 0);
  }

  void Start() { bus_->Start("cfgsrv", &ConfigServiceStart, &ConfigServiceStop); }
  void Stop() { ASSERT_EQ(bus_->Stop("cfgsrv"), 1); }
  // A new process start as far as the service can tell: stopped, a fresh
  // (empty) data store with the terminal record, started again.
  void Restart() {
    Stop();
    StopDataStore();
    StartDataStore();
    SetModel(kModel);
    Start();
  }

  std::string DbPath() const { return base_ + "/conf/mtcfg.db"; }
  std::string DbgPath() const { return base_ + "/conf/mtdbgcfg.json"; }
  // The stored value of a key as hex ("" when the row is missing).
  std::string DbHex(const std::string& key) const {
    return Sqlite(DbPath(), "SELECT hex(v) FROM mtcfg WHERE k='" + key + "';");
  }
  // The data store's bytes of a key; false when it has none.
  static bool DsBytes(const std::string& key, std::string& out) {
    std::string buf(kMtDscMaxValueLen, '\0');
    uint32_t len = static_cast<uint32_t>(buf.size());
    if (mtDscGet(key, reinterpret_cast<uint8_t*>(buf.data()), &len) != 0) return false;
    out.assign(buf.data(), len);
    return true;
  }
  // The database's change counter (bytes 24..27 of the file): it moves with
  // every committed write.
  std::string ChangeCounter() const { return ReadFile(DbPath()).substr(24, 4); }

  TempDir dir_;
  std::string base_;
  std::unique_ptr<mtbustest::BusHarness> bus_;
};

}  // namespace cfg_test
