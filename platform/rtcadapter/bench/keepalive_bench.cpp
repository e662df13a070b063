// Keepalive transactions per second over one loopback ws connection:
//
//   BM_AdapterKeepalive   the adapter (zrtSendCallCtrlMsg keepalive, the
//                         server's keepalive_rsp handed up to the call up-call)
//   BM_BareKeepalive      a bare libwebsockets client sending the same
//                         keepalive text and counting the same answers
//
// Both talk to the same bare libwebsockets server, which answers every
// keepalive with a fixed keepalive_rsp (and a setup with connect). The
// argument is the window: transactions in flight at once. Compare the
// items_per_second of the two at the same window; the adapter is meant to
// reach at least half of the bare rate.
//
//   ninja -C build rtcadapter_keepalive_bench && build/bin/rtcadapter_keepalive_bench

#include <benchmark/benchmark.h>
#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

// Measures request and answer round trips by pushing fixed batches through a sender that keeps a
// set number unanswered. The server runs on its own service thread; it starts first, because the
// clients need the port it got, and stops last. The plain client keeps its window counters under a
// mutex and sends from its service thread. The adapter path sends from the benchmark thread and
// counts answers in an up-call, the two meeting in one process-wide event record. Both paths wait
// with a time limit, so a lost answer ends the run with an error instead of hanging it.
constexpr int kBatch = 2000;  // transactions per benchmark iteration
constexpr const char* kCallId = "bench-call";
// The keepalive the adapter sends for the call (cseq aside), byte for byte.
const std::string kKeepalive =
    "{\"callid\":\"bench-call\",\"cseq\":2,\"data\":null,\"from\":\"1001\",\"msgid\":\"keepalive\",\"to\":\"2002\"}\n";
const std::string kKeepaliveRsp =
    "{\"callid\":\"bench-call\",\"data\":null,\"from\":\"2002\",\"msgid\":\"keepalive_rsp\",\"to\":\"1001\"}\n";

// A fixed-size queue of answers, kept in the library's per-session memory.
struct BenchServerSession {
  static constexpr unsigned kSlots = 4096;
  // Pointers, not copies: they refer to kKeepaliveRsp or the server's connect_, which must stay
  // unchanged while queued.
  const std::string* answers[kSlots];
  // Both counters run on and are reduced modulo kSlots on use, so tail - head is the queue length:
  // head 4095 and tail 4097 mean two answers, in slots 4095 and 0.
  unsigned head;
  unsigned tail;
  char rx[4096];
  // Counts the bytes of the current message even when they no longer fit in rx, so a value above
  // 4096 marks it as too long.
  size_t rx_len;
};

// ---------------------------------------------------------------- bare server

class BareServer {
 public:
  bool Start() {
    static const lws_protocols kProtocols[] = {
        {"bench", &BareServer::Callback, sizeof(BenchServerSession), 4096, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0}};
    lws_set_log_level(LLL_ERR, nullptr);
    lws_context_creation_info info{};
    // Port 0 lets the system pick a free port; the real one is read back from the vhost below.
    info.port = 0;
    info.iface = "127.0.0.1";
    info.protocols = kProtocols;
    info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
    info.user = this;
    ctx_ = lws_create_context(&info);
    if (ctx_ == nullptr) return false;
    port_ = lws_get_vhost_listen_port(lws_get_vhost_by_name(ctx_, "default"));
    // Built before the service thread starts, since Callback reads connect_ without a lock.
    connect_ = "{\"callid\":\"bench-call\",\"cseq\":1,\"data\":{\"callee\":\"2002\",\"caller\":\"1001\",\"custom\":[]},"
               "\"from\":\"2002@127.0.0.1:" +
               std::to_string(port_) + "\",\"msgid\":\"connect\",\"to\":\"1001@127.0.0.1:0\",\"tsxver\":1}\n";
    thread_ = std::thread([this] {
      while (!stop_.load()) lws_service(ctx_, 0);
    });
    return port_ > 0;
  }
  void Stop() {
    if (ctx_ == nullptr) return;
    // The flag goes first, then the wake-up: lws_service can sleep, and the loop looks at stop_
    // only when it returns. The context is destroyed after the join because the thread uses it
    // until then.
    stop_ = true;
    lws_cancel_service(ctx_);
    thread_.join();
    lws_context_destroy(ctx_);
    ctx_ = nullptr;
  }
  int port() const { return port_; }

 private:
  static int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    auto* s = static_cast<BenchServerSession*>(user);
    auto* self = static_cast<BareServer*>(lws_context_user(lws_get_context(wsi)));
    switch (reason) {
      case LWS_CALLBACK_ESTABLISHED:
        s->head = s->tail = 0;
        s->rx_len = 0;
        break;
      case LWS_CALLBACK_RECEIVE: {
        // A message can arrive in pieces. With 4090 bytes held and 10 more coming, rx_len becomes
        // 4100, nothing further is copied, and the text is taken as empty at the final piece, so
        // no answer is sent.
        if (s->rx_len + len <= sizeof(s->rx)) std::memcpy(s->rx + s->rx_len, in, len);
        s->rx_len += len;
        if (!lws_is_final_fragment(wsi)) break;
        const std::string_view text(s->rx, s->rx_len <= sizeof(s->rx) ? s->rx_len : 0);
        s->rx_len = 0;
        const std::string* answer = nullptr;
        // The closing quote is part of the match, so a keepalive_rsp would not count as a
        // keepalive.
        if (text.find("\"msgid\":\"keepalive\"") != std::string_view::npos) {
          answer = &kKeepaliveRsp;
        } else if (text.find("\"msgid\":\"setup\"") != std::string_view::npos) {
          answer = &self->connect_;
        }
        // With 4096 answers waiting, a further one is dropped. The write itself is left to the
        // writeable callback.
        if (answer != nullptr && s->tail - s->head < BenchServerSession::kSlots) {
          s->answers[s->tail++ % BenchServerSession::kSlots] = answer;
          lws_callback_on_writable(wsi);
        }
        break;
      }
      case LWS_CALLBACK_SERVER_WRITEABLE: {
        if (s->head == s->tail) break;
        const std::string* answer = s->answers[s->head++ % BenchServerSession::kSlots];
        // lws_write puts the frame header into the LWS_PRE bytes in front of the text, so that
        // room must exist. An answer must stay within 1024 bytes.
        unsigned char buf[LWS_PRE + 1024];
        std::memcpy(buf + LWS_PRE, answer->data(), answer->size());
        if (lws_write(wsi, buf + LWS_PRE, answer->size(), LWS_WRITE_TEXT) < 0) return -1;
        // The library expects one message per writeable callback, so a queue that still holds
        // answers asks for another callback.
        if (s->head != s->tail) lws_callback_on_writable(wsi);
        break;
      }
      default:
        break;
    }
    return 0;
  }

  lws_context* ctx_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int port_ = 0;
  std::string connect_;
};

// ---------------------------------------------------------------- bare client

class BareClient {
 public:
  // Waits up to 10 seconds for the handshake, which completes on the service thread and sets up_.
  // Stop must be called after a failure too, to free the context.
  bool Start(int port, int window) {
    static const lws_protocols kProtocols[] = {
        {"bench-client", &BareClient::Callback, 0, 4096, 0, nullptr, 0}, {nullptr, nullptr, 0, 0, 0, nullptr, 0}};
    window_ = window;
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = kProtocols;
    info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
    info.user = this;
    ctx_ = lws_create_context(&info);
    if (ctx_ == nullptr) return false;
    lws_client_connect_info ci{};
    ci.context = ctx_;
    ci.address = "127.0.0.1";
    ci.port = port;
    ci.path = "/";
    ci.host = "127.0.0.1";
    ci.origin = "127.0.0.1";
    ci.protocol = nullptr;
    ci.pwsi = &wsi_;
    if (lws_client_connect_via_info(&ci) == nullptr) return false;
    thread_ = std::thread([this] {
      while (!stop_.load()) lws_service(ctx_, 0);
    });
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [this] { return up_; });
  }
  // Runs one batch of transactions with the window; false on time-out.
  bool RunBatch(int count) {
    {
      // The counters change under one lock, so the service thread never sees a half-started batch.
      // to_send_ falls when a request goes out, left_ when an answer comes in.
      std::lock_guard lock(mu_);
      to_send_ = count;
      in_flight_ = 0;
      left_ = count;
    }
    // lws_cancel_service may be called from another thread, unlike lws_callback_on_writable. It
    // raises LWS_CALLBACK_EVENT_WAIT_CANCELLED on the service thread, which then asks for the
    // first writeable callback.
    lws_cancel_service(ctx_);
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(60), [this] { return left_ == 0; });
  }
  void Stop() {
    if (ctx_ == nullptr) return;
    stop_ = true;
    lws_cancel_service(ctx_);
    // Start can fail after the context is made but before the thread is, so there may be nothing
    // to join.
    if (thread_.joinable()) thread_.join();
    lws_context_destroy(ctx_);
    ctx_ = nullptr;
  }

 private:
  static int Callback(lws* wsi, lws_callback_reasons reason, void* /*user*/, void* /*in*/, size_t /*len*/) {
    auto* self = static_cast<BareClient*>(lws_context_user(lws_get_context(wsi)));
    if (self == nullptr) return 0;
    switch (reason) {
      case LWS_CALLBACK_CLIENT_ESTABLISHED: {
        std::lock_guard lock(self->mu_);
        self->up_ = true;
        self->cv_.notify_all();
        break;
      }
      case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        if (self->wsi_ != nullptr) lws_callback_on_writable(self->wsi_);
        break;
      case LWS_CALLBACK_CLIENT_WRITEABLE: {
        bool more = false;
        {
          std::lock_guard lock(self->mu_);
          // With nothing left to send or a full window the chain of writeable callbacks stops
          // here; the next answer restarts it if requests remain.
          if (self->to_send_ == 0 || self->in_flight_ >= self->window_) break;
          --self->to_send_;
          ++self->in_flight_;
          // With a window of 32 and no answer yet, sends 1 to 31 ask for another callback and the
          // 32nd does not.
          more = self->to_send_ > 0 && self->in_flight_ < self->window_;
        }
        unsigned char buf[LWS_PRE + 512];
        std::memcpy(buf + LWS_PRE, kKeepalive.data(), kKeepalive.size());
        if (lws_write(wsi, buf + LWS_PRE, kKeepalive.size(), LWS_WRITE_TEXT) < 0) return -1;
        if (more) lws_callback_on_writable(wsi);
        break;
      }
      case LWS_CALLBACK_CLIENT_RECEIVE: {
        // An answer split into fragments is counted once, at its last piece.
        if (!lws_is_final_fragment(wsi)) break;
        bool send = false;
        {
          std::lock_guard lock(self->mu_);
          // Answers are not matched with requests: whichever arrives frees one place in the
          // window, which is why the test for sending again need not look at window_.
          --self->in_flight_;
          if (--self->left_ == 0) self->cv_.notify_all();
          send = self->to_send_ > 0;
        }
        if (send) lws_callback_on_writable(wsi);
        break;
      }
      default:
        break;
    }
    return 0;
  }

  lws_context* ctx_ = nullptr;
  lws* wsi_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable cv_;
  bool up_ = false;
  int window_ = 1;
  int to_send_ = 0;
  int in_flight_ = 0;
  int left_ = 0;
};

// ---------------------------------------------------------------- adapter side

struct BenchAdapterEvents {
  std::mutex mu;
  std::condition_variable cv;
  bool connected = false;
  // Not reset between batches or runs; RunAdapterBatch counts from the value it finds at its
  // start.
  uint64_t answers = 0;
  uint64_t wake_at = 0;  // the sender wants to run again once answers reach this
};

// One record for the process, because the up-call is a plain function with no context pointer.
BenchAdapterEvents& Events() {
  static BenchAdapterEvents events;
  return events;
}

// Runs with the adapter lock held, so it just updates the record and must not call the adapter's
// API. Testing for equality with wake_at gives one wake-up per mark, as answers rises by one at a
// time under mu.
int BenchCallUpCall(int /*hAppCall*/, int /*hCall*/, uint16_t type, const uint8_t* /*buf*/, uint16_t /*len*/) {
  BenchAdapterEvents& ev = Events();
  std::lock_guard lock(ev.mu);
  if (type == emRtcCallConnect) {
    ev.connected = true;
    ev.cv.notify_all();
  }
  // Like an application that posts its events, the sender is woken only when
  // it has something to do: when half of its window has come back.
  if (type == emRtcCallKeepAliveRsp && ++ev.answers == ev.wake_at) ev.cv.notify_all();
  return 0;
}

void BenchLogSink(const char* /*text*/, uint32_t /*length*/) {}

// The adapter in client mode with one connected call to the server; -1 on
// failure.
int StartAdapterCall(int port) {
  // Nothing here shuts ZUR down, so a later run finds it initialised and skips this.
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    if (ZurInitEx(&param) != ZUR_INIT_OK) return -1;
  }
  // The zeroed fields matter: IsListening 0 selects client mode, and a port range of 0 and 0 lets
  // the system pick.
  TRtcAdapterCfg cfg{};
  cfg.IsUseSdpManager = 1;
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  cfg.MaxCallNum = 4;
  cfg.MaxRegNum = 4;
  // With a callback set the adapter opens no log file, which keeps file writes out of the timing.
  cfg.LogCallBack = &BenchLogSink;
  if (zrtInitRtcAdapter(&cfg) != 0) return -1;
  // The position selects the up-call: entry 1 is emRtcUpCallCall, and the null entries install
  // none.
  void* const upcalls[4] = {nullptr, reinterpret_cast<void*>(&BenchCallUpCall), nullptr, nullptr};
  zrtSetAdapterCallBacks(upcalls);
  int hCall = -1;
  if (zrtCreateNewCall(1, &hCall) != 0) return -1;
  TRtcCallParam param{};
  std::snprintf(param.m_achCallId, sizeof(param.m_achCallId), "%s", kCallId);
  param.m_tCalleeAddr.nFamily = kRtcAddrFamilyV4;
  // Bytes 1 and 2 stay zero from the initialiser, giving 127.0.0.1.
  param.m_tCalleeAddr.abyAddr[0] = 127;
  param.m_tCalleeAddr.abyAddr[3] = 1;
  param.m_tCalleeAddr.wPort = static_cast<uint16_t>(port);
  std::snprintf(param.m_achCallerUser, sizeof(param.m_achCallerUser), "1001");
  std::snprintf(param.m_achCalleeUser, sizeof(param.m_achCalleeUser), "2002");
  std::snprintf(param.m_achCaller, sizeof(param.m_achCaller), "1001");
  std::snprintf(param.m_achCallee, sizeof(param.m_achCallee), "2002");
  if (zrtSendCallCtrlMsg(hCall, emRtcCallSetup, reinterpret_cast<const uint8_t*>(&param), sizeof(param)) != 0)
    return -1;
  BenchAdapterEvents& ev = Events();
  std::unique_lock lock(ev.mu);
  // The connect may be handed up before this lock is taken; the flag is tested before sleeping, so
  // it is not missed.
  if (!ev.cv.wait_for(lock, std::chrono::seconds(10), [&] { return ev.connected; })) return -1;
  return hCall;
}

// One batch of keepalive transactions through the API with the window.
bool RunAdapterBatch(int hCall, int count, int window) {
  BenchAdapterEvents& ev = Events();
  std::unique_lock lock(ev.mu);
  const uint64_t base = ev.answers;
  int sent = 0;
  while (ev.answers - base < static_cast<uint64_t>(count)) {
    // ev.answers is read afresh on each pass, because answers can arrive while the lock is
    // released for the send. Holding ev.mu across the send could deadlock with an up-call that has
    // the adapter lock and waits for ev.mu.
    while (sent < count && static_cast<uint64_t>(sent) - (ev.answers - base) < static_cast<uint64_t>(window)) {
      lock.unlock();  // the up-call takes ev.mu while the adapter lock is held
      if (zrtSendCallCtrlMsg(hCall, emRtcCallKeepAlive, nullptr, 0) != 0) return false;
      lock.lock();
      ++sent;
    }
    const uint64_t done = ev.answers - base;
    // With a window of 32 and 32 sent, half_back is 16: the sender sleeps until the 16th answer,
    // then refills 16 places at once. done + 1 keeps the mark above the answers already counted.
    const uint64_t half_back = static_cast<uint64_t>(sent) - static_cast<uint64_t>(window) / 2;
    ev.wake_at = base + std::max(done + 1, std::min<uint64_t>(count, half_back));
    if (!ev.cv.wait_for(lock, std::chrono::seconds(10), [&] { return ev.answers >= ev.wake_at; })) return false;
  }
  return true;
}

void BM_AdapterKeepalive(benchmark::State& state) {
  const int window = static_cast<int>(state.range(0));
  BareServer server;
  if (!server.Start()) {
    state.SkipWithError("the bare server did not start");
    return;
  }
  const int hCall = StartAdapterCall(server.port());
  if (hCall < 0) {
    state.SkipWithError("the adapter's call did not connect");
  } else {
    for (auto _ : state) {
      if (!RunAdapterBatch(hCall, kBatch, window)) {
        state.SkipWithError("keepalive answers stopped");
        break;
      }
    }
    // The rate comes from this total: 10 iterations of 2000 make 20000 transactions.
    state.SetItemsProcessed(state.iterations() * kBatch);
  }
  zrtDestroyRtcAdapter();
  {
    std::lock_guard lock(Events().mu);
    // The record outlives the run. Left set, the flag would let the next StartAdapterCall return
    // before its own call has connected.
    Events().connected = false;
  }
  server.Stop();
}

void BM_BareKeepalive(benchmark::State& state) {
  const int window = static_cast<int>(state.range(0));
  BareServer server;
  if (!server.Start()) {
    state.SkipWithError("the bare server did not start");
    return;
  }
  BareClient client;
  if (!client.Start(server.port(), window)) {
    state.SkipWithError("the bare client did not connect");
  } else {
    for (auto _ : state) {
      if (!client.RunBatch(kBatch)) {
        state.SkipWithError("keepalive answers stopped");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
  }
  client.Stop();
  server.Stop();
}

// Real time is the measure because much of the work happens on service threads, which the
// benchmark thread's CPU time would leave out.
BENCHMARK(BM_BareKeepalive)->Arg(1)->Arg(32)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdapterKeepalive)->Arg(1)->Arg(32)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
// An aim pairs the two benchmarks at one window; the number after the slash is the Arg above, so
// the two must change together.
const zurtest::bench::RateAim kKeepaliveAim1("BM_AdapterKeepalive/1", "BM_BareKeepalive/1", 0.5);
const zurtest::bench::RateAim kKeepaliveAim32("BM_AdapterKeepalive/32", "BM_BareKeepalive/32", 0.5);

}  // namespace
