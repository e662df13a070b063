#pragma once
// Fixture of the service tests: the real service on the real bus (the bus
// harness, virtual clock), a real data store, the real database file under
// a temporary configuration base, and the sqlite3 tool to look into it; all
// of it the service fixture's (mtservicetest).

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
#include "mtservicetest/service_fixture.h"
#include "structcfg.pb.h"
#include "zur/clock.h"

namespace cfg_test {

using mtservicetest::Hex;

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
    fx_ = std::make_unique<mtservicetest::ServiceFixture>(
        mtservicetest::ServiceOptions{.base = base_, .model = kModel});
    bus_ = &fx_->Bus();
  }
  void TearDown() override {
    bus_ = nullptr;
    fx_.reset();
  }

  void StartDataStore() { fx_->StartDataStore(); }
  void StopDataStore() { fx_->StopDataStore(); }
  static void SetModel(uint32_t model) { mtservicetest::ServiceFixture::SetModel(model); }

  void Start() { fx_->StartCfgsrv(); }
  void Stop() { fx_->StopCfgsrv(); }
  // A new process start as far as the service can tell: stopped, a fresh
  // (empty) data store with the terminal record, started again.
  void Restart() { fx_->RestartCfgsrv(); }

  std::string DbPath() const { return fx_->DbPath(); }
  std::string DbgPath() const { return fx_->DbgPath(); }
  // The stored value of a key as hex ("" when the row is missing).
  std::string DbHex(const std::string& key) const { return fx_->DbHex(key); }
  // The data store's bytes of a key; false when it has none.
  static bool DsBytes(const std::string& key, std::string& out) {
    return mtservicetest::ServiceFixture::DsBytes(key, &out);
  }
  // The database's change counter (bytes 24..27 of the file): it moves with
  // every committed write.
  std::string ChangeCounter() const { return ReadFile(DbPath()).substr(24, 4); }

  TempDir dir_;
  std::string base_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::BusHarness* bus_ = nullptr;
};

}  // namespace cfg_test
