// The test method set (see rpc_test_methods_fixture.h).

#include "rpc_test_methods_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include <xmlrpcpp/XmlRpcException.h>
#include <xmlrpcpp/XmlRpcServer.h>
#include <xmlrpcpp/XmlRpcServerMethod.h>

#include "mtrpcserver/rpc_pbvalue.h"
#include "port.pb.h"

namespace rpc_test_methods {
namespace {

using XmlRpc::XmlRpcValue;

// Each call copies a scripted behaviour out of one shared, mutex-guarded table keyed by method
// name, and tests write that table from other threads. Reset fills it with the default answers, so
// it comes before the first call that needs them. Holding a call uses a condition variable: Hold
// marks the name, execute parks and reports itself, WaitHeld sees that, and Let wakes it. Release
// works on atomics alone, so it can notice calls still running without taking the mutex.
constexpr const char* kNames[] = {"GetPort",          "AddSwitch",           "RemoveSwitch", "AddRtpRtcpSwitch",
                                  "RemoveRtpRtcpSwitch", "AddDump",             "RemoveDump"};

struct TBehaviour {
  bool fault = false;
  int faultCode = 0;
  XmlRpcValue answer;
  int calls = 0;
  XmlRpcValue lastParams;
  bool held = false;
};

struct TState {
  std::mutex mu;
  std::condition_variable changed;
  std::map<std::string, TBehaviour> methods;
  bool inHeldCall = false;
  // Counts calls from entry to just before return or throw, including those still waiting for the
  // mutex.
  std::atomic<int> running{0};
  std::atomic<int> releases{0};
  std::atomic<bool> releasedDuringACall{false};
};

TState& State() {
  static auto* state = new TState();  // methods may run until the program ends
  return *state;
}

XmlRpcValue DefaultAnswer(const std::string& name) {
  if (name == "GetPort") {
    mt::port::TPort port;
    port.set_udp_start(60030);
    port.set_udp_count(2);
    port.set_tcp_start(60050);
    port.set_tcp_count(0);
    XmlRpcValue result;
    // Indexing an empty value turns it into an array, so the answer becomes a two-element list:
    // the number 1, then the port message.
    result[0] = 1;
    SetPbDataToXmlRpcParam(port, result[1]);
    return result;
  }
  return XmlRpcValue(name == "AddDump" || name == "RemoveDump" ? 1 : 0);
}

class CTestMethod : public XmlRpc::XmlRpcServerMethod {
 public:
  // Built without a server and only added: the library's destructor takes a
  // method out of its own server.
  explicit CTestMethod(const char* name) : XmlRpcServerMethod(name, nullptr) {}
  void execute(XmlRpcValue& params, XmlRpcValue& result) override {
    TState& st = State();
    ++st.running;
    std::unique_lock<std::mutex> lock(st.mu);
    // References into a std::map survive later insertions, so b stays valid while the wait below
    // gives up the mutex.
    TBehaviour& b = st.methods[name()];
    ++b.calls;
    b.lastParams = params;
    if (b.held) {
      st.inHeldCall = true;
      st.changed.notify_all();
      // The wait releases the mutex, which lets a test script answers or call Let meanwhile. The
      // answer is read only afterwards, so a change made during the hold applies to this call.
      st.changed.wait(lock, [&b] { return !b.held; });
      st.inHeldCall = false;
    }
    // Copied under the lock, because another thread may rewrite b once it is released.
    const bool fault = b.fault;
    const int code = b.faultCode;
    result = b.answer;
    lock.unlock();
    // Comes before the throw so that a faulting call is also counted out.
    --st.running;
    if (fault) throw XmlRpc::XmlRpcException("test fault", code);
  }
};

std::map<std::string, CTestMethod*>& Methods() {
  static auto* methods = [] {
    auto* m = new std::map<std::string, CTestMethod*>();
    for (const char* name : kNames) (*m)[name] = new CTestMethod(name);
    return m;
  }();
  return *methods;
}

void Install(XmlRpc::XmlRpcServer* server) {
  for (auto& [name, method] : Methods()) server->addMethod(method);
}

void Release() {
  TState& st = State();
  // With one call held, running is 1, so a release now sets the flag, which stays set until Reset.
  if (st.running.load() != 0) st.releasedDuringACall = true;
  ++st.releases;
}

}  // namespace

const TRpcServerMethodSet kSet{&Install, &Release};

void Reset() {
  Methods();
  TState& st = State();
  {
    std::lock_guard<std::mutex> lock(st.mu);
    for (const char* name : kNames) {
      TBehaviour& b = st.methods[name];
      b = TBehaviour();
      b.answer = DefaultAnswer(name);
    }
  }
  // The fresh entries have held false, so a parked call must be woken to see it.
  st.changed.notify_all();
  st.releases = 0;
  st.releasedDuringACall = false;
}

void AnswerValue(const std::string& method, const XmlRpcValue& value) {
  std::lock_guard<std::mutex> lock(State().mu);
  TBehaviour& b = State().methods[method];
  // Cancels an earlier AnswerFault; without this the call would still throw.
  b.fault = false;
  b.answer = value;
}

void AnswerFault(const std::string& method, int code) {
  std::lock_guard<std::mutex> lock(State().mu);
  TBehaviour& b = State().methods[method];
  b.fault = true;
  b.faultCode = code;
}

int Calls(const std::string& method) {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().methods[method].calls;
}

XmlRpcValue LastParams(const std::string& method) {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().methods[method].lastParams;
}

int AllCalls() {
  std::lock_guard<std::mutex> lock(State().mu);
  int n = 0;
  for (const auto& [name, b] : State().methods) n += b.calls;
  return n;
}

void Hold(const std::string& method) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().methods[method].held = true;
}

bool WaitHeld() {
  TState& st = State();
  std::unique_lock<std::mutex> lock(st.mu);
  // The predicate is tested first, so a call already parked returns true at once; a timeout gives
  // false.
  return st.changed.wait_for(lock, std::chrono::seconds(10), [&st] { return st.inHeldCall; });
}

void Let() {
  TState& st = State();
  {
    std::lock_guard<std::mutex> lock(st.mu);
    for (auto& [name, b] : st.methods) b.held = false;
  }
  st.changed.notify_all();
}

int Releases() { return State().releases.load(); }

bool ReleasedDuringACall() { return State().releasedDuringACall.load(); }

}  // namespace rpc_test_methods
