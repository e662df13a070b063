// The file transfer on loopback: 50 MB from FileSend to the receiving side of
// this process over a node from the process to itself, with and without the
// sender's 1 ms pause before each frame, against a plain loopback TCP copy
// of the same file (file -> socket -> file).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "filetransfer/filetransfer.h"
#include "mtabstractinstance/mtapps.h"
#include "zur/app.h"
#include "zur/node.h"
#include "zur/zur.h"
#include "zurtest/bench_aim.h"

namespace {

constexpr size_t kFileBytes = 50u * 1024u * 1024u;

std::string g_dir;
std::string g_src;
uint32_t g_node = 0;
std::mutex g_mu;
std::condition_variable g_cv;
bool g_done = false;
uint32_t g_result = 0;

void OnState(uint16_t event, const TTransFileState* st, uint32_t /*len*/) {
  if (event != FT_SEND_RESULT_NTF) return;
  std::lock_guard<std::mutex> lock(g_mu);
  g_done = true;
  g_result = st->dwResult;
  g_cv.notify_all();
}

int OnAccept(uint32_t node, uint16_t* /*appId*/, uint32_t /*ip*/, uint16_t /*port*/) {
  ZurSetHBParam(node, 0, 0);
  return 1;
}

uint16_t ListenPort(int sock) {
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

bool SetUp() {
  char tmpl[] = "/tmp/ft_bench_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return false;
  g_dir = tmpl;
  std::filesystem::create_directory(g_dir + "/src");
  std::filesystem::create_directory(g_dir + "/rcv");
  g_src = g_dir + "/src/image.bin";
  std::vector<uint8_t> data(kFileBytes);
  uint32_t x = 12345;
  for (auto& b : data) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  FILE* f = fopen(g_src.c_str(), "wb");
  if (f == nullptr || fwrite(data.data(), 1, data.size(), f) != data.size()) return false;
  fclose(f);
  TZurInitParam param;
  ZurInitParamDefault(&param);
  if (ZurInitEx(&param) != 0) return false;
  TFileRcvParam p{};
  p.byThreadNum = 1;
  snprintf(p.achRcvDir, sizeof(p.achRcvDir), "%s/rcv", g_dir.c_str());
  if (!FileRcvAppInit(1, &p) || !FileSendAppInit(&OnState)) return false;
  for (uint16_t id = kMtFileRcvMgrApp; id <= kMtFileRcvMgrApp + kMtFileRcvThreadAppCount; ++id) ZurNodeOpenApp(id);
  const int sock = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, true, &OnAccept);
  if (sock < 0) return false;
  g_node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), ListenPort(sock), 0, 0, 5000, nullptr, 0);
  if (g_node != 0) ZurSetHBParam(g_node, 0, 0);
  while (!CAppRef(kMtFileRcvThreadApp)) std::this_thread::yield();
  return g_node != 0;
}

void BM_FileTransfer(benchmark::State& state) {
  FileSendSetFramePause(state.range(0) != 0);
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_done = false;
    }
    if (!SendFileToDst(g_node, g_src, "bench")) {
      state.SkipWithError("not sent");
      return;
    }
    std::unique_lock<std::mutex> lock(g_mu);
    if (!g_cv.wait_for(lock, std::chrono::minutes(2), [] { return g_done; }) || g_result != 0) {
      state.SkipWithError("transfer failed");
      return;
    }
    lock.unlock();
    state.PauseTiming();
    std::filesystem::remove(g_dir + "/rcv/image.bin");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
  FileSendSetFramePause(true);
}
BENCHMARK(BM_FileTransfer)->ArgName("pause")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes read from the file, written to a loopback TCP socket,
// read on the other end and written to a file.
void BM_PlainTcpCopy(benchmark::State& state) {
  for (auto _ : state) {
    const int lsock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(lsock, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(lsock, 1) != 0) {
      state.SkipWithError("no listening socket");
      return;
    }
    const uint16_t port = ListenPort(lsock);
    std::thread writer([port] {
      const int c = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(port);
      if (connect(c, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
        FILE* f = fopen(g_src.c_str(), "rb");
        std::vector<char> buf(10240);
        size_t n;
        while (f != nullptr && (n = fread(buf.data(), 1, buf.size(), f)) > 0) {
          size_t off = 0;
          while (off < n) {
            const ssize_t w = send(c, buf.data() + off, n - off, 0);
            if (w <= 0) break;
            off += static_cast<size_t>(w);
          }
        }
        if (f != nullptr) fclose(f);
      }
      close(c);
    });
    const int s = accept(lsock, nullptr, nullptr);
    FILE* out = fopen((g_dir + "/rcv/copy.bin").c_str(), "wb");
    std::vector<char> buf(10240);
    ssize_t r;
    while ((r = recv(s, buf.data(), buf.size(), 0)) > 0) {
      fwrite(buf.data(), 1, static_cast<size_t>(r), out);
      fflush(out);
    }
    fclose(out);
    close(s);
    close(lsock);
    writer.join();
    state.PauseTiming();
    std::filesystem::remove(g_dir + "/rcv/copy.bin");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_PlainTcpCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Aim: without the pause the transfer reaches at least 0.7 of the plain copy's
// rate (with it, the pause sets the rate by design).
const zurtest::bench::RateAim kTransferAim("BM_FileTransfer/pause:0", "BM_PlainTcpCopy", 0.7);

}  // namespace

int main(int argc, char** argv) {
  if (!SetUp()) {
    fprintf(stderr, "filetransfer_bench: set-up failed\n");
    return 1;
  }
  const int verdict = zurtest::bench::RunBenchmarks(argc, argv);
  ZurDisconnectAllTcpNode();
  ZurQuit();
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return verdict;
}
