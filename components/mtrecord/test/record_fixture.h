#pragma once
// Test support of the record tests: the record component on the service
// fixture (configuration base under a temporary directory, bus harness on
// the virtual clock), with fake peers in the places of the terminal
// service ("mtservice": its record module forwards the desktop side's
// requests, its call control inserts call records) and the service
// manager ("MtSysCtrl": start result and keep-alives).
//
//   recordtest::RecordFixture fx;
//   fx.Svc().Send(ev::Ev_MT_AddrBookInit_Cmd, mtpbtest::Str("LocalRoster.xml"));
//   fx.Bus().RunUntilIdle();
//   fx.Svc().Expect(ev::Ev_MT_RecordInit_Fin_Ntf);
//   EXPECT_TRUE(fx.Exists("LocalRoster.xml"));
//   fx.Restart();                       // a new process on the same base
//
// Each fixture begins with a fresh handler manager (nothing in memory).
// Every log record is captured (Log()); the fixture's end fails the test on
// an ERROR line that no ExpectError named.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"

namespace mtlogtest {
class DebugLogCapture;
}
namespace mtservicetest {
class ServiceFixture;
}
class CMtCallRecordHandler;
class CMtLocalRosterHandler;

namespace recordtest {

struct RecordOptions {
  std::string base{};  // empty: a temporary directory of the fixture
};

class RecordFixture {
 public:
  RecordFixture() : RecordFixture(RecordOptions{}) {}
  explicit RecordFixture(const RecordOptions& options);
  // Stops record, then fails the test when an ERROR line was logged that
  // no ExpectError named.
  ~RecordFixture();
  RecordFixture(const RecordFixture&) = delete;
  RecordFixture& operator=(const RecordFixture&) = delete;

  mtbustest::BusHarness& Bus();
  // Plays the terminal service; it subscribes every notification of the
  // component.
  mtbustest::FakePeer& Svc() { return svc_; }
  mtbustest::FakePeer& Mgr() { return mgr_; }

  // The handlers' state; read it while the bus is idle.
  static CMtLocalRosterHandler& Roster();
  static CMtCallRecordHandler& CallRecords();

  // A process restart on the same base: record stopped, the handlers and
  // what they hold in memory dropped, record started again.
  void Restart();

  // ---- the configuration base
  const std::string& Base() const;
  // base + "/conf/" + name.
  std::string ConfPath(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::string ReadFile(const std::string& name) const;       // "" when missing
  void WriteFile(const std::string& name, const std::string& text) const;
  // The file's permission bits (st_mode & 0777); -1 when missing.
  int Mode(const std::string& name) const;
  // A golden file of test/data.
  static std::string Golden(const std::string& name);

  // ---- log
  size_t LogCount(const std::string& part) const;
  void ExpectError(const std::string& part) { expected_.push_back(part); }

 private:
  std::unique_ptr<mtlogtest::DebugLogCapture> log_;
  std::vector<std::string> expected_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::FakePeer svc_;
  mtbustest::FakePeer mgr_;
};

}  // namespace recordtest
