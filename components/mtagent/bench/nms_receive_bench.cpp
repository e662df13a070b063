// The receive path of the NMS link: 10,000 frames of about 3.6 KB, written by
// a peer on loopback, through the socket layer's receive task, the frame
// reassembly and the parse into events that reach the agent's mailbox;
// against a plain recv loop that frames the same bytes and parses each text
// with jsoncpp.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "adp/agentadp_ins.h"
#include "adp/tcp_socket.h"
#include "mtlog/mtlog.h"
#include "zur/app.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr int kRecvBenchFrames = 10000;

// A performance-report-sized text the adapter parses into an agent event.
std::string RecvBenchText() {
  Json::Value root;
  root["eventid"] = "EV_PFMINFO_REQ";
  root["devid"] = "1.2.3.4-bench";
  Json::Value info;
  for (int i = 0; info.toStyledString().size() < 3500; ++i) {
    Json::Value card;
    card["name"] = "eth" + std::to_string(i);
    card["send_rate"] = 1000 + i;
    card["recv_rate"] = 2000 + i;
    card["type"] = i % 3;
    info["net_cards"].append(card);
  }
  root["pfm_info"] = info;
  return root.toStyledString();
}

std::string RecvBenchStream() {
  const std::string text = RecvBenchText();
  const uint32_t n = htonl(static_cast<uint32_t>(text.size()));
  std::string frame(reinterpret_cast<const char*>(&n), 4);
  frame += text;
  std::string all;
  all.reserve(frame.size() * kRecvBenchFrames);
  for (int i = 0; i < kRecvBenchFrames; ++i) all += frame;
  return all;
}

const std::string& RecvBenchBytes() {
  static const std::string bytes = RecvBenchStream();
  return bytes;
}

// Listening socket on a kernel-chosen loopback port.
int RecvBenchListen(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  (void)::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  (void)::listen(fd, 4);
  (void)::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

void RecvBenchWriteAll(int fd, const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// The agent's mailbox: counts the events the adapter's parse posts.
std::atomic<int> g_recvBenchEvents{0};
class CRecvBenchAgentIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    if (msg && msg->event == EV_PFMINFO_REQ) g_recvBenchEvents.fetch_add(1, std::memory_order_release);
  }
};
using CRecvBenchAgentApp = zTemplate<CRecvBenchAgentIns, 1>;
CRecvBenchAgentApp g_recvBenchAgent;

void RecvBenchSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!ZurIsInitialized()) (void)ZurInit(0, 0, nullptr, 512, 1024);
  lcprintfoff();
  (void)g_recvBenchAgent.CreateApp("agent", kMtAgentApp, 80, 60000, 819200);
  (void)TcpSocketInit(1);
  TTcpCallBackInfo cb{};
  cb.pfnCallBack = &CAgentAdpIns::CBDataCallBack;
  (void)TcpSetCallBack(cb);
}

void BM_AdapterReceive(benchmark::State& state) {
  RecvBenchSetUp();
  const std::string& bytes = RecvBenchBytes();
  for (auto _ : state) {
    uint16_t port = 0;
    const int lfd = RecvBenchListen(port);
    g_recvBenchEvents.store(0);
    const uint32_t sock = TcpConnect(htonl(INADDR_LOOPBACK), port, 1, "", 1);
    const int peer = ::accept(lfd, nullptr, nullptr);
    std::thread writer([&] { RecvBenchWriteAll(peer, bytes); });
    while (g_recvBenchEvents.load(std::memory_order_acquire) < kRecvBenchFrames) std::this_thread::yield();
    writer.join();
    state.PauseTiming();
    (void)TcpDisconnect(sock);
    ::close(peer);
    ::close(lfd);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecvBenchFrames);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_AdapterReceive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRecvJsoncpp(benchmark::State& state) {
  const std::string& bytes = RecvBenchBytes();
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string buf(65536, '\0');
  for (auto _ : state) {
    uint16_t port = 0;
    const int lfd = RecvBenchListen(port);
    const int cfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    (void)::connect(cfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int peer = ::accept(lfd, nullptr, nullptr);
    std::thread writer([&] { RecvBenchWriteAll(peer, bytes); });
    std::string pending;
    int events = 0;
    while (events < kRecvBenchFrames) {
      const ssize_t n = ::recv(cfd, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      pending.append(buf.data(), static_cast<size_t>(n));
      size_t pos = 0;
      while (pending.size() - pos >= 4) {
        uint32_t len;
        std::memcpy(&len, pending.data() + pos, 4);
        len = ntohl(len);
        if (pending.size() - pos < 4 + len) break;
        Json::Value root;
        std::string errs;
        const char* text = pending.data() + pos + 4;
        if (reader->parse(text, text + len, &root, &errs) && root["eventid"].isString()) ++events;
        pos += 4 + len;
      }
      pending.erase(0, pos);
    }
    writer.join();
    benchmark::DoNotOptimize(events);
    ::close(cfd);
    ::close(peer);
    ::close(lfd);
  }
  state.SetItemsProcessed(state.iterations() * kRecvBenchFrames);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainRecvJsoncpp)->Unit(benchmark::kMillisecond)->UseRealTime();

// Aim: the receive path reaches at least 0.7 of the plain recv loop's rate.
const zurtest::bench::RateAim kReceiveAim("BM_AdapterReceive", "BM_PlainRecvJsoncpp", 0.7);

}  // namespace
