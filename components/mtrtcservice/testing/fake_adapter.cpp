// The fake signalling adapter: one state behind plain functions with the
// adapter table's signatures. Every call is recorded under the state's lock;
// the up-calls are made without it.

#include "rtcsvctest/fake_adapter.h"

#include <deque>
#include <latch>
#include <map>
#include <thread>
#include <utility>

namespace rtcsvctest {
namespace {

// Stands in for the signalling adapter: the service reaches the plain functions through the table
// from Api(), and they look up the installed state in g_cur and return a scripted result. All but
// FakeCallGetAppHandle also append an AdpCall to the state. A FakeAdapter shares that state, so a
// test scripts answers and reads the calls back through it. g_curMu guards only the pointer to the
// installed state, while mu guards what is inside. Up-calls run the other way, through the
// pointers FakeSetCallBacks stored. With no fake installed, the functions return -1 and record
// nothing.
struct FakeState {
  mutable std::mutex mu;
  std::vector<AdpCall> calls;
  // std::less<> allows a lookup by string_view without building a std::string.
  std::map<std::string, std::deque<int>, std::less<>> failNext;
  std::map<std::string, int, std::less<>> results;
  // The handle the next successful create gives out; a destroy and a new init do not reset it.
  int nextReg = 0;
  int nextCall = 0;
  bool initialised = false;
  bool hasCfg = false;
  TRtcAdapterCfg cfg{};
  // Indexed by the emRtcUpCall* values; a null slot means the service installed nothing there.
  void* callbacks[emRtcUpCallNum] = {};

  // The scripted answer of fn (lock held).
  int Answer(std::string_view fn) {
    // Queued answers come before the standing one. After FailNext(fn, -1), FailNext(fn, -2) and
    // SetResult(fn, 7), the calls return -1, -2 and then 7 each time. A drained queue stays in the
    // map, so it must be tested for empty before front().
    if (auto it = failNext.find(fn); it != failNext.end() && !it->second.empty()) {
      const int r = it->second.front();
      it->second.pop_front();
      return r;
    }
    if (auto it = results.find(fn); it != results.end()) return it->second;
    return 0;
  }
};

}  // namespace

// State is private to FakeAdapter, so the free functions work on FakeState; the inheritance lets
// state_ be assigned to g_cur.
struct FakeAdapter::State : FakeState {};

namespace {

std::mutex g_curMu;
std::shared_ptr<FakeState> g_cur;  // the installed fake's state

// Returns an owning copy, so a call already under way keeps its state alive while the fake is
// destroyed. g_curMu is released before the caller takes mu; the two are never held together.
std::shared_ptr<FakeState> Cur() {
  std::lock_guard<std::mutex> lock(g_curMu);
  return g_cur;
}

// Records one call and returns its scripted answer.
int Record(const char* fn, int handle, uint16_t type, const uint8_t* buf, uint32_t len, AdpCall extra = {}) {
  auto s = Cur();
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(s->mu);
  // extra brings only what the generic arguments cannot carry (text, sdp or ids); the fields set
  // below overwrite its defaults.
  AdpCall c = std::move(extra);
  c.fn = fn;
  c.handle = handle;
  c.type = type;
  if (buf != nullptr && len != 0 && !c.sdp && !c.ids) c.bytes.assign(reinterpret_cast<const char*>(buf), len);
  c.result = s->Answer(fn);
  const int r = c.result;
  s->calls.push_back(std::move(c));
  return r;
}

int FakeInit(const TRtcAdapterCfg* cfg) {
  auto s = Cur();
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(s->mu);
  AdpCall c;
  c.fn = "zrtInitRtcAdapter";
  if (cfg != nullptr) c.bytes.assign(reinterpret_cast<const char*>(cfg), sizeof(*cfg));
  c.result = s->Answer(c.fn);
  // A scripted failure leaves the flag and the stored configuration as they were, though the
  // attempt is still recorded.
  if (c.result == 0 && cfg != nullptr) {
    s->initialised = true;
    s->hasCfg = true;
    s->cfg = *cfg;
  }
  const int r = c.result;
  s->calls.push_back(std::move(c));
  return r;
}

int FakeDestroy() {
  auto s = Cur();
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(s->mu);
  AdpCall c;
  c.fn = "zrtDestroyRtcAdapter";
  c.result = s->Answer(c.fn);
  // Only the flag is cleared: the configuration, the up-calls and the handle counters outlive a
  // destroy, so Cfg() still answers afterwards.
  if (c.result == 0) s->initialised = false;
  const int r = c.result;
  s->calls.push_back(std::move(c));
  return r;
}

int FakeSetCallBacks(void* const callbacks[4]) {
  auto s = Cur();
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(s->mu);
  AdpCall c;
  c.fn = "zrtSetAdapterCallBacks";
  // A null array fails without asking Answer, so a result queued with FailNext stays for the next
  // call.
  c.result = callbacks == nullptr ? -1 : s->Answer(c.fn);
  if (c.result == 0) {
    for (int i = 0; i < emRtcUpCallNum; ++i) s->callbacks[i] = callbacks[i];
  }
  const int r = c.result;
  s->calls.push_back(std::move(c));
  return r;
}

// next selects the counter, nextReg or nextCall, so both create functions share this body. After
// SetNextRegHandle(5), two successful creates give 5 and 6; a scripted failure then writes -1 to
// *ph and uses up no handle, so the following create gives 7.
int FakeNewHandle(const char* fn, int hApp, int* ph, int FakeState::*next) {
  auto s = Cur();
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(s->mu);
  AdpCall c;
  c.fn = fn;
  c.handle = hApp;
  c.result = s->Answer(fn);
  if (ph != nullptr) *ph = c.result == 0 ? (*s).*next : -1;
  if (c.result == 0) ++((*s).*next);
  const int r = c.result;
  s->calls.push_back(std::move(c));
  return r;
}

int FakeCreateNewRegist(int hAppReg, int* phReg) {
  return FakeNewHandle("zrtCreateNewRegist", hAppReg, phReg, &FakeState::nextReg);
}

int FakeCreateNewCall(int hAppCall, int* phCall) {
  return FakeNewHandle("zrtCreateNewCall", hAppCall, phCall, &FakeState::nextCall);
}

int FakeSendReg(int hReg, uint16_t type, const uint8_t* buf, uint16_t len) {
  return Record("zrtSendRegCtrlMsg", hReg, type, buf, len);
}

int FakeCloseReg(int hReg, const char* callId) {
  AdpCall extra;
  if (callId != nullptr) extra.text = callId;
  return Record("zrtCloseReg", hReg, 0, nullptr, 0, std::move(extra));
}

int FakeSendCall(int hCall, uint16_t type, const uint8_t* buf, uint16_t len) {
  return Record("zrtSendCallCtrlMsg", hCall, type, buf, len);
}

// Whether the adapter still holds the call: the scripted answer, never
// recorded (the service asks only after a failed send).
int FakeCallGetAppHandle(int hCall, int* phAppCall) {
  auto s = Cur();
  if (!s) return -1;
  std::lock_guard<std::mutex> lock(s->mu);
  // Written whatever the answer is; a failing result does not leave the output untouched.
  if (phAppCall != nullptr) *phAppCall = hCall;
  return s->Answer("zrtCallGetAppHandle");
}

int FakeUpdateTransport(int hCall) { return Record("zrtCallUpdateTransport", hCall, 0, nullptr, 0); }

int FakeSendConf(int hCall, uint16_t type, const uint8_t* buf, uint16_t len) {
  AdpCall extra;
  if (buf != nullptr) {
    // These records hold strings and vectors: copies, never bytes.
    if (type == emRtcConfSdpPubOffer || type == emRtcConfSdpSubAnswer) {
      // The copy constructor duplicates the strings and vectors, so the recorded call stays valid
      // after the sender frees its record. For these types buf must point to a live object of
      // exactly this type; len plays no part in the copy.
      extra.sdp = std::make_shared<TRtcSdpClientParam>(*reinterpret_cast<const TRtcSdpClientParam*>(buf));
    } else if (type == emRtcConfSubscribeStop || type == emRtcConfPublishStop) {
      extra.ids = std::make_shared<TRtcStreamIdList>(*reinterpret_cast<const TRtcStreamIdList*>(buf));
    }
  }
  return Record("zrtSendConfCtrlMsg", hCall, type, buf, len, std::move(extra));
}

int FakeSendWithoutCall(uint16_t type, const uint8_t* buf, uint16_t len) {
  return Record("zrtSendWithoutCallMsg", -1, type, buf, len);
}

// These names must match the ones the send functions pass to Record, or Sends() finds nothing.
const char* SendFunction(SendClass cls) {
  switch (cls) {
    case kReg:
      return "zrtSendRegCtrlMsg";
    case kCall:
      return "zrtSendCallCtrlMsg";
    case kConf:
      return "zrtSendConfCtrlMsg";
    case kWithoutCall:
      return "zrtSendWithoutCallMsg";
  }
  return "";
}

// The installed up-call of a slot, read under the lock and called without it.
void* UpCallOf(const std::shared_ptr<FakeState>& s, int slot) {
  if (!s) return nullptr;
  // The lock ends with this function. The service may call the adapter again from inside an
  // up-call, and Record would then lock mu a second time on the same thread, which std::mutex does
  // not allow.
  std::lock_guard<std::mutex> lock(s->mu);
  return s->callbacks[slot];
}

}  // namespace

FakeAdapter::FakeAdapter() : state_(std::make_shared<State>()) {
  {
    // The state is published before the table is installed, so the first call through the table
    // already finds it.
    std::lock_guard<std::mutex> lock(g_curMu);
    g_cur = state_;
  }
  MtRtcServiceSetAdapterApi(&Api());
}

FakeAdapter::~FakeAdapter() {
  // Undone in reverse: the table goes first, then the state, so new calls stop coming here before
  // g_cur is emptied.
  MtRtcServiceSetAdapterApi(nullptr);
  std::lock_guard<std::mutex> lock(g_curMu);
  // The comparison keeps another fake's state in place if one has been installed since.
  if (g_cur == state_) g_cur.reset();
}

const TRtcAdapterApi& FakeAdapter::Api() {
  // The entries are positional and must follow the member order of TRtcAdapterApi. The static
  // storage keeps the pointer given to the service valid after the FakeAdapter is gone.
  static const TRtcAdapterApi api{&FakeInit,          &FakeDestroy,         &FakeSetCallBacks,
                                  &FakeCreateNewRegist, &FakeSendReg,       &FakeCloseReg,
                                  &FakeCreateNewCall, &FakeSendCall,        &FakeUpdateTransport,
                                  &FakeSendConf,      &FakeSendWithoutCall, &FakeCallGetAppHandle};
  return api;
}

void FakeAdapter::FailNext(std::string_view fn, int result) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->failNext[std::string(fn)].push_back(result);
}

void FakeAdapter::SetResult(std::string_view fn, int result) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->results[std::string(fn)] = result;
}

void FakeAdapter::SetNextRegHandle(int h) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->nextReg = h;
}

void FakeAdapter::SetNextCallHandle(int h) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->nextCall = h;
}

std::vector<AdpCall> FakeAdapter::Calls() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  // A snapshot that later calls do not change; its sdp and ids pointers still share their objects
  // with the log.
  return state_->calls;
}

std::vector<AdpCall> FakeAdapter::Calls(std::string_view fn) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  std::vector<AdpCall> out;
  for (const auto& c : state_->calls) {
    if (c.fn == fn) out.push_back(c);
  }
  return out;
}

std::vector<AdpCall> FakeAdapter::Sends(SendClass cls) const { return Calls(SendFunction(cls)); }

std::vector<AdpCall> FakeAdapter::Sends(SendClass cls, uint16_t type) const {
  std::vector<AdpCall> out;
  // Calls() returns a temporary copy, so moving elements out of it leaves the log intact.
  for (auto& c : Calls(SendFunction(cls))) {
    if (c.type == type) out.push_back(std::move(c));
  }
  return out;
}

void FakeAdapter::ClearCalls() {
  // Drops the log only; scripted answers, handles and up-calls stay.
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->calls.clear();
}

bool FakeAdapter::Initialised() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->initialised;
}

TRtcAdapterCfg FakeAdapter::Cfg() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->cfg;
}

bool FakeAdapter::HasCallBacks() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  // One filled slot is enough, so true does not prove that every up-call is installed.
  for (void* p : state_->callbacks) {
    if (p != nullptr) return true;
  }
  return false;
}

bool FakeAdapter::UpReg(int hAppReg, int hReg, uint16_t type, const void* data, uint16_t len) {
  // The slot holds an untyped pointer, so its index and this cast must agree with the function
  // type the service stored there. The true returned below means only that the up-call ran.
  auto fn = reinterpret_cast<PFRtcRegCallBack>(UpCallOf(state_, emRtcUpCallReg));
  if (fn == nullptr) return false;
  fn(hAppReg, hReg, type, static_cast<const uint8_t*>(data), len);
  return true;
}

bool FakeAdapter::UpCall(int hAppCall, int hCall, uint16_t type, const void* data, uint16_t len) {
  auto fn = reinterpret_cast<PFRtcCallCallBack>(UpCallOf(state_, emRtcUpCallCall));
  if (fn == nullptr) return false;
  fn(hAppCall, hCall, type, static_cast<const uint8_t*>(data), len);
  return true;
}

bool FakeAdapter::UpConf(int hAppCall, int hCall, uint16_t type, const void* data, uint16_t len) {
  auto fn = reinterpret_cast<PFRtcConfCallBack>(UpCallOf(state_, emRtcUpCallConf));
  if (fn == nullptr) return false;
  fn(hAppCall, hCall, type, static_cast<const uint8_t*>(data), len);
  return true;
}

bool FakeAdapter::UpWithoutCall(uint16_t type, const void* data, uint16_t len) {
  auto fn = reinterpret_cast<PFRtcWithoutCallCallBack>(UpCallOf(state_, emRtcUpCallWithoutCall));
  if (fn == nullptr) return false;
  fn(type, static_cast<const uint8_t*>(data), len);
  return true;
}

void FakeAdapter::OnThreads(const std::vector<std::function<void()>>& perThread) {
  // Every thread waits at the latch so they all run at once.
  std::latch start(static_cast<std::ptrdiff_t>(perThread.size()));
  std::vector<std::thread> threads;
  threads.reserve(perThread.size());
  for (const auto& f : perThread) {
    // Capturing by reference works because the joins below finish before start and perThread can
    // go away. With three functions, the first two threads block until the third arrives.
    threads.emplace_back([&start, &f] {
      start.arrive_and_wait();
      f();
    });
  }
  for (auto& t : threads) t.join();
}

}  // namespace rtcsvctest
