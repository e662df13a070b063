// Send-to-echo round trips on Debian's libwebsockets-test-server (its
// "lws-mirror-protocol" sends every message back to its clients): through
// websocketapi (the caller's send, the socket task's write, the data event
// back on the caller's wait) against a bare libwebsockets client that runs
// the library's service loop on the benchmark thread itself.
//
//   build/.../mtdcs_ws_roundtrip_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "websocketapi/websocketapi.h"
#include "zurtest/bench_aim.h"

extern char** environ;

namespace {

// The message of every round trip: a request of the adapter's size.
const std::string kWsRtMessage =
    "{\"confE164\":\"0512110000001\",\"msgid\":\"MT_DCS_DRAWENTITY_REQ\",\"whiteboard\":\"wb-1\",\"entity\":"
    "{\"data\":\"eJzLSM3JyVcozy/KSQEAGgQEXQ==\",\"msgsequence\":1,\"fromE164\":\"0512110000002\"}}\n";

bool WsRtConnects(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

uint16_t WsRtFreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  ::close(fd);
  return port;
}

// The mirror server, for the whole run.
class WsRtServer {
 public:
  bool Start() {
    port_ = WsRtFreePort();
    const std::string portText = std::to_string(port_);
    std::vector<char*> argv = {const_cast<char*>("/usr/bin/libwebsockets-test-server"), const_cast<char*>("--port"),
                               const_cast<char*>(portText.c_str()), const_cast<char*>("-d"), const_cast<char*>("0"),
                               nullptr};
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    for (int i = 0; i < 500; ++i) {  // up to 5 s
      if (WsRtConnects(port_)) return true;
      ::poll(nullptr, 0, 10);
    }
    return false;
  }
  ~WsRtServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = 0;
  uint16_t port_ = 0;
};

WsRtServer& WsRtPeer() {
  static WsRtServer server;
  static const bool started = server.Start();
  (void)started;
  return server;
}

// ---------------------------------------------------------------- websocketapi

struct WsRtApiState {
  std::mutex mu;
  std::condition_variable cv;
  uint64_t id = 0;
  bool up = false;
  bool closed = false;
  uint64_t received = 0;
  // Round trips the callback still starts itself (the batch variant).
  uint64_t chained = 0;
};

WsRtApiState g_wsRtApi;

void WsRtApiCallback(TWsCallbackMsg msg) {
  bool wake = true;
  {
    std::lock_guard<std::mutex> lock(g_wsRtApi.mu);
    if (msg.dwEvent == emWsEventConnect) {
      g_wsRtApi.id = static_cast<const TWsConnInfo*>(msg.pData)->u64SessionID;
      g_wsRtApi.up = true;
    } else if (msg.dwEvent == emWsEventData) {
      ++g_wsRtApi.received;
      if (g_wsRtApi.chained > 0) {
        // The waiter needs no wake-up before the batch is done.
        --g_wsRtApi.chained;
        wake = false;
        SendWebSocketMsg(g_wsRtApi.id, kWsRtMessage.c_str());
      }
    } else if (msg.dwEvent == emWsEventClosed) {
      g_wsRtApi.closed = true;
    }
  }
  if (wake) g_wsRtApi.cv.notify_all();
}

// Opens the session of a websocketapi benchmark; 0 when it failed.
uint64_t WsRtApiOpen(benchmark::State& state) {
  WsRtServer& server = WsRtPeer();
  TWsInitOption plain;
  plain.bTls = false;
  if (InitWebSocket(plain) != kWsOk ||
      ConnectWebSocket("127.0.0.1", server.port(), 0, &WsRtApiCallback) != kWsOk) {
    state.SkipWithError("websocketapi did not start");
    return 0;
  }
  std::unique_lock<std::mutex> lock(g_wsRtApi.mu);
  g_wsRtApi.cv.wait_for(lock, std::chrono::seconds(10), [] { return g_wsRtApi.up; });
  if (g_wsRtApi.id == 0) {
    lock.unlock();
    state.SkipWithError("no session");
    DestoryWebSocket();
  }
  return g_wsRtApi.id;
}

void WsRtApiClose(uint64_t id) {
  CloseWebSocket(id);
  {
    std::unique_lock<std::mutex> lock(g_wsRtApi.mu);
    g_wsRtApi.cv.wait_for(lock, std::chrono::seconds(5), [] { return g_wsRtApi.closed; });
    g_wsRtApi.up = false;
    g_wsRtApi.closed = false;
    g_wsRtApi.id = 0;
    g_wsRtApi.chained = 0;
  }
  DestoryWebSocket();
}

// Each round trip from the benchmark thread: its send crosses to the socket
// task, the echo's data event crosses back to the waiting thread.
void BM_WebSocketApiRoundTrip(benchmark::State& state) {
  const uint64_t id = WsRtApiOpen(state);
  if (id == 0) return;
  uint64_t expected = 0;
  {
    std::lock_guard<std::mutex> lock(g_wsRtApi.mu);
    expected = g_wsRtApi.received;
  }
  for (auto _ : state) {
    SendWebSocketMsg(id, kWsRtMessage.c_str());
    ++expected;
    std::unique_lock<std::mutex> lock(g_wsRtApi.mu);
    if (!g_wsRtApi.cv.wait_for(lock, std::chrono::seconds(5), [&] { return g_wsRtApi.received >= expected; })) {
      state.SkipWithError("no echo");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  WsRtApiClose(id);
}
BENCHMARK(BM_WebSocketApiRoundTrip)->UseRealTime();

// Batches of 100 round trips, each next send made by the data event's
// callback on the socket task (as the bare client sends from its own loop):
// the library's own cost per message, without a thread change per message.
constexpr uint64_t kWsRtBatch = 100;

void BM_WebSocketApiRoundTripFromCallback(benchmark::State& state) {
  const uint64_t id = WsRtApiOpen(state);
  if (id == 0) return;
  uint64_t expected = 0;
  {
    std::lock_guard<std::mutex> lock(g_wsRtApi.mu);
    expected = g_wsRtApi.received;
  }
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(g_wsRtApi.mu);
      g_wsRtApi.chained = kWsRtBatch - 1;
    }
    SendWebSocketMsg(id, kWsRtMessage.c_str());
    expected += kWsRtBatch;
    std::unique_lock<std::mutex> lock(g_wsRtApi.mu);
    if (!g_wsRtApi.cv.wait_for(lock, std::chrono::seconds(10), [&] { return g_wsRtApi.received >= expected; })) {
      state.SkipWithError("no echo");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kWsRtBatch);
  WsRtApiClose(id);
}
BENCHMARK(BM_WebSocketApiRoundTripFromCallback)->UseRealTime();

// ---------------------------------------------------------------- bare client

struct WsRtBare {
  bool up = false;
  bool failed = false;
  bool closed = false;
  bool wantWrite = false;
  uint64_t received = 0;
  std::vector<unsigned char> buffer;
};

int WsRtBareCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
  (void)user;
  auto* bare = static_cast<WsRtBare*>(lws_context_user(lws_get_context(wsi)));
  switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      bare->up = true;
      break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
      bare->failed = true;
      break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
      if (lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0) ++bare->received;
      break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
      if (bare->wantWrite) {
        bare->wantWrite = false;
        std::memcpy(bare->buffer.data() + LWS_PRE, kWsRtMessage.data(), kWsRtMessage.size());
        lws_write(wsi, bare->buffer.data() + LWS_PRE, kWsRtMessage.size(), LWS_WRITE_TEXT);
      }
      break;
    case LWS_CALLBACK_CLIENT_CLOSED:
      bare->closed = true;
      break;
    default:
      break;
  }
  (void)in;
  (void)len;
  return 0;
}

void BM_BareLibwebsocketsRoundTrip(benchmark::State& state) {
  WsRtServer& server = WsRtPeer();
  lws_set_log_level(LLL_ERR, nullptr);
  WsRtBare bare;
  bare.buffer.resize(LWS_PRE + kWsRtMessage.size());
  lws_protocols protocols[2];
  std::memset(protocols, 0, sizeof protocols);
  protocols[0].name = "lws-mirror-protocol";
  protocols[0].callback = &WsRtBareCallback;
  protocols[0].rx_buffer_size = 32768;
  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = protocols;
  info.options = LWS_SERVER_OPTION_DISABLE_IPV6;
  info.user = &bare;
  info.gid = -1;
  info.uid = -1;
  lws_context* context = lws_create_context(&info);
  if (context == nullptr) {
    state.SkipWithError("no context");
    return;
  }
  lws_client_connect_info ci;
  std::memset(&ci, 0, sizeof ci);
  ci.context = context;
  ci.address = "127.0.0.1";
  ci.port = server.port();
  ci.path = "/";
  ci.host = "127.0.0.1";
  ci.protocol = "lws-mirror-protocol";
  lws* wsi = lws_client_connect_via_info(&ci);
  for (int i = 0; wsi != nullptr && i < 1000 && !bare.up && !bare.failed; ++i) lws_service(context, 10);
  if (!bare.up) {
    state.SkipWithError("no connection");
    lws_context_destroy(context);
    return;
  }
  for (auto _ : state) {
    const uint64_t expected = bare.received + 1;
    bare.wantWrite = true;
    lws_callback_on_writable(wsi);
    while (bare.received < expected && !bare.closed) lws_service(context, 1000);
    if (bare.closed) {
      state.SkipWithError("closed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  lws_context_destroy(context);
}
BENCHMARK(BM_BareLibwebsocketsRoundTrip)->UseRealTime();

// Aim: a round trip through websocketapi (a hop to the socket task and one
// back) reaches at least 0.6 of the bare client's rate.
const zurtest::bench::RateAim kRoundTripAim("BM_WebSocketApiRoundTrip", "BM_BareLibwebsocketsRoundTrip", 0.6);

}  // namespace
