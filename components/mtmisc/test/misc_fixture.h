#pragma once
// Test support of the misc tests: the misc component on the service
// fixture (data store, bus harness on the virtual clock), with fake peers in
// the places of the terminal service ("mtservice": its login module sends
// the bandwidth-test command, its misc module takes the result) and the
// service manager ("MtSysCtrl": start result and keep-alives), and a fake
// bandwidth-test client in the media network library's place.
//
//   misctest::MiscFixture fx;
//   fx.Client().Results({2, 2, 0});                  // start results, in order
//   fx.Svc().Send(ev::Ev_MT_BandwidthTest_Cmd, misctest::Nts("192.0.2.7", 5001));
//   fx.Bus().RunUntilIdle();
//   fx.CallBack({10000, 1, 5000, 2}, 0);            // on a thread of its own
//   auto result = fx.Svc().Await(ev::Ev_MT_BandwidthTestResult_Ntf);
//
// Every log record is captured (Log()); the fixture's end fails the test on
// an ERROR line that no ExpectError named.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtbustest/bus_harness.h"
#include "mtmisc/bandwidth_client.h"
#include "structcfg.pb.h"

namespace mtlogtest {
class DebugLogCapture;
}
namespace mtservicetest {
class ServiceFixture;
}

namespace misctest {

// A bandwidth-test client that records its starts and answers each with
// the next result of its list (the last one once the list is used up).
class FakeClient {
 public:
  struct Start {
    uint32_t ip;
    uint16_t port;
    MtNttResultCallback callback;
  };
  // Installs itself as the client in force (one at a time); the destructor
  // restores the default.
  FakeClient();
  ~FakeClient();
  FakeClient(const FakeClient&) = delete;
  FakeClient& operator=(const FakeClient&) = delete;

  void Results(std::vector<int> results);
  std::vector<Start> Starts() const;

 private:
  static int StartFn(uint32_t ip, uint16_t port, MtNttResultCallback callback);
  mutable std::mutex mutex_;
  std::vector<int> results_{kMtNttStarted};
  size_t next_ = 0;
  std::vector<Start> starts_;
};

struct MiscOptions {
  uint32_t model = 1;  // terminal model in the data store
  // The media network library's client in place of the fake (MiscStart
  // installs it); the fake stays unused.
  bool realClient = false;
};

// A test-server record as the command carries it.
mt::TMtNTSAddr Nts(const char* ip, uint32_t port);
// A status with both directions set.
mt::TMTNetStatus Status(bool timeout, uint32_t upBw, uint32_t upDrop, uint32_t downBw, uint32_t downDrop);

class MiscFixture {
 public:
  MiscFixture() : MiscFixture(MiscOptions{}) {}
  explicit MiscFixture(const MiscOptions& options);
  // Stops misc, the fakes and the store; then fails the test when an ERROR
  // line was logged that no ExpectError named.
  ~MiscFixture();
  MiscFixture(const MiscFixture&) = delete;
  MiscFixture& operator=(const MiscFixture&) = delete;

  mtbustest::BusHarness& Bus();
  mtbustest::FakePeer& Svc() { return svc_; }
  mtbustest::FakePeer& Mgr() { return mgr_; }
  FakeClient& Client() { return client_; }

  // The client's result through the callback of its latest start, called
  // on a thread that is not the misc task, while the bus runs.
  void CallBack(const std::array<uint32_t, 4>& values, int32_t errCode);
  // The command to test against `ip`:`port`, run until idle.
  void Command(const char* ip = "192.0.2.7", uint32_t port = 5001);
  // The keep-alives the manager fake holds from misc (taken), as their TU32
  // values.
  std::vector<uint32_t> KeepAlives();

  // ---- data store (from the test thread)
  static void Write(const std::string& key, const google::protobuf::Message& record);
  template <class T>
  static T Read(const std::string& key) {
    T record;
    ReadInto(key, &record);
    return record;
  }
  static void ReadInto(const std::string& key, google::protobuf::Message* record);

  // ---- log
  size_t LogCount(const std::string& part) const;
  void ExpectError(const std::string& part) { expected_.push_back(part); }

 private:
  FakeClient client_;
  std::unique_ptr<mtlogtest::DebugLogCapture> log_;
  std::vector<std::string> expected_;
  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::FakePeer svc_;
  mtbustest::FakePeer mgr_;
};

}  // namespace misctest
