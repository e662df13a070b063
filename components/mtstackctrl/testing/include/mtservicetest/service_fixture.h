#pragma once
// The service fixture: as much of the stack as a service test needs, on
// the bus harness. What it starts, in the stack's order:
//   - the configuration base (the platform's system paths) under a temporary
//     directory or a given one;
//   - the data store on a free loopback port and its client, with the
//     terminal record (emMt_Rt_TerlInfo) of the chosen model;
//   - the service manager (MtSysCtrl) before the bus, when asked;
//   - the bus (`dispatch`, unless a test plays it), on the virtual clock
//     unless told otherwise;
//   - the configuration service (`cfgsrv`), the access gateway, then any
//     other component given by its start and stop functions.
// Everything else a test plays with fake peers (Bus().Fake(name)).
//
//   mtservicetest::ServiceFixture fx({.cfgsrv = true});
//   auto svc = fx.Bus().Fake("mtservice");
//   ...
//   fx.RestartCfgsrv();                 // a new process start for cfgsrv
//   mtbustest::Scenario scenario(fx.Bus());
//   fx.AddStores(scenario);             // Stored rows: "ds" and "db"
//
// Teardown (the destructor): the API sessions, the harness (it stops the
// started components in reverse order), then the data store.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mtapitest/api_session.h"
#include "mtbustest/bus_harness.h"
#include "mtbustest/scenario.h"

namespace google::protobuf {
class Message;
}
namespace zurtest {
class TempDir;
}

namespace mtservicetest {

// A component the fixture starts after the others (and stops at teardown).
struct Component {
  std::string name;
  mtbustest::BusHarness::StartFn start = nullptr;
  mtbustest::BusHarness::StopFn stop = nullptr;
};

struct ServiceOptions {
  bool manualClock = true;   // the platform's virtual clock
  bool startDispatch = true; // the real `dispatch` (false: a test plays it with a fake)
  bool configBase = true;    // system paths under `base`
  std::string base{};        // empty: a temporary directory, removed at the end
  bool dataStore = true;     // data store and client
  uint32_t model = 1;        // terminal model in the data store (1: emOrbWindows); 0: no record
  bool sysCtrl = false;      // the service manager
  bool cfgsrv = false;       // the configuration service
  bool access = false;       // the access gateway
  std::vector<Component> components{};
};

class ServiceFixture {
 public:
  ServiceFixture() : ServiceFixture(ServiceOptions{}) {}
  explicit ServiceFixture(const ServiceOptions& options);
  ~ServiceFixture();
  ServiceFixture(const ServiceFixture&) = delete;
  ServiceFixture& operator=(const ServiceFixture&) = delete;

  mtbustest::BusHarness& Bus() { return *bus_; }
  // The configuration base ("" without one).
  const std::string& Base() const { return base_; }

  // The data store: a fresh (empty) one; the constructor and RestartCfgsrv
  // add the terminal record.
  void StartDataStore();
  void StopDataStore();
  static void SetModel(uint32_t model);

  void StartCfgsrv();
  void StopCfgsrv();
  // A new process start as far as cfgsrv can tell: stopped, a fresh data
  // store with the terminal record, started again.
  void RestartCfgsrv();
  void StartAccess();

  // Runs a started component's stop function now (BusHarness::Stop: it is
  // not run again at teardown). Returns its result.
  int StopNow(std::string_view name);

  // An API session that lives until the fixture ends (before the harness).
  mtapitest::ApiSession& Session(const mtapitest::ApiSessionOptions& options);

  // The configuration database file and the debug configuration.
  std::string DbPath() const { return base_ + "/conf/mtcfg.db"; }
  std::string DbgPath() const { return base_ + "/conf/mtdbgcfg.json"; }
  // The stored value of a key in the database as hex, read with the sqlite3
  // tool ("" when the row is missing); the bytes themselves.
  std::string DbHex(const std::string& key) const;
  bool DbBytes(const std::string& key, std::string* bytes) const;
  // The data store's bytes of a key; false when it has none.
  static bool DsBytes(const std::string& key, std::string* bytes);
  // Stored rows of a scenario read "ds" (the data store) and "db" (the
  // database's row of the key).
  void AddStores(mtbustest::Scenario& scenario) const;

 private:
  ServiceOptions options_;
  std::unique_ptr<zurtest::TempDir> temp_;
  std::string base_;
  bool dataStoreUp_ = false;
  std::unique_ptr<mtbustest::BusHarness> bus_;
  std::vector<std::unique_ptr<mtapitest::ApiSession>> sessions_;
};

// Data store access from the test thread (a failure fails the test).
// WriteRecord goes through an update: the store keeps no node for an empty
// new value, a read-modify-write takes it. ReadRecord gives a default
// record when the key cannot be read.
void WriteRecord(const std::string& key, const google::protobuf::Message& record);
bool ReadRecordInto(const std::string& key, google::protobuf::Message* record);
template <class T>
T ReadRecord(const std::string& key) {
  T record;
  (void)ReadRecordInto(key, &record);
  return record;
}

// Output of the sqlite3 tool for one statement on a database file, without
// the final newline.
std::string Sqlite(const std::string& db, const std::string& sql);
// Upper-case hex of bytes, and back ("" on odd or bad input).
std::string Hex(std::string_view bytes);
std::string Unhex(std::string_view hex);

}  // namespace mtservicetest
