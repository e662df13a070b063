#include "ft_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "mtabstractinstance/mtapps.h"
#include "zur/app.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/step.h"
#include "zur/clock.h"
#include "zur/timer.h"
#include "zurtest/platform_environment.h"

namespace fttest {
namespace {

const bool kPlatform = zurtest::RunPlatformForTheProgram(true);

class NotifyInst : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    NotifyLog& n = TheNotify();
    std::lock_guard<std::mutex> lock(n.mu);
    switch (msg->event) {
      case FT_UPLOAD_FILE_REQ: {
        UploadReq r;
        r.srcIid = msg->srcid;
        if (msg->length >= 8) {
          uint32_t len = 0;
          memcpy(&r.node, msg->content, 4);
          memcpy(&len, msg->content + 4, 4);
          if (len <= msg->length - 8u) r.name.assign(reinterpret_cast<char*>(msg->content + 8), len);
        }
        n.requests.push_back(r);
        if (n.decision == Decision::kAck) {
          (void)post(msg->srcid, FT_UPLOAD_FILE_ACK);
        } else if (n.decision == Decision::kAckPath) {
          std::vector<uint8_t> body{static_cast<uint8_t>(n.ackPath.size())};
          body.insert(body.end(), n.ackPath.begin(), n.ackPath.end());
          (void)post(msg->srcid, FT_UPLOAD_FILE_ACK, body.data(), static_cast<uint16_t>(body.size()));
        } else if (n.decision == Decision::kNack) {
          (void)post(msg->srcid, FT_UPLOAD_FILE_NACK);
        }
        break;
      }
      case FT_RCV_PROGRESS_NTF:
      case FT_RCV_RESULT_NTF: {
        TTransFileState st{};
        if (msg->length == sizeof(st)) memcpy(&st, msg->content, sizeof(st));
        (msg->event == FT_RCV_RESULT_NTF ? n.results : n.progress).push_back(st);
        break;
      }
      default: break;
    }
    n.cv.notify_all();
  }
};
using NotifyApp = zTemplate<NotifyInst, 1>;

uint16_t g_listenPort = 0;

int OnAccept(uint32_t node, uint16_t* /*appId*/, uint32_t /*ip*/, uint16_t /*port*/) {
  ZurSetHBParam(node, 0, 0);
  return 1;
}

void OnSendState(uint16_t event, const TTransFileState* st, uint32_t len) {
  SendLog& s = TheSendLog();
  std::lock_guard<std::mutex> lock(s.mu);
  if (st != nullptr && len == sizeof(*st)) s.events.emplace_back(event, *st);
  s.cv.notify_all();
}

bool AppExists(uint16_t id) { return static_cast<bool>(CAppRef(id)); }

}  // namespace

NotifyLog& TheNotify() {
  static NotifyLog* n = new NotifyLog;
  return *n;
}

SendLog& TheSendLog() {
  static SendLog* s = new SendLog;
  return *s;
}

std::optional<TTransFileState> SendLog::WaitResult(int ms) {
  std::unique_lock<std::mutex> lock(mu);
  auto has = [&] {
    for (auto& e : events) {
      if (e.first == FT_SEND_RESULT_NTF) return true;
    }
    return false;
  };
  if (!cv.wait_for(lock, std::chrono::milliseconds(ms), has)) return std::nullopt;
  for (auto& e : events) {
    if (e.first == FT_SEND_RESULT_NTF) return e.second;
  }
  return std::nullopt;
}

void EnsureTestApps() {
  static bool done = false;
  if (done) return;
  done = true;
  static NotifyApp* notify = new NotifyApp;
  EXPECT_EQ(notify->CreateApp("FtNotify", kNotifyApp, 90, 1000, 0), 0);
  EXPECT_TRUE(StartRawSender());
  for (uint16_t id = kMtFileRcvMgrApp; id <= kMtFileRcvMgrApp + kMtFileRcvThreadAppCount; ++id) ZurNodeOpenApp(id);
  const int sock = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, true, &OnAccept);
  sockaddr_in a{};
  socklen_t alen = sizeof(a);
  if (sock >= 0 && getsockname(sock, reinterpret_cast<sockaddr*>(&a), &alen) == 0) g_listenPort = ntohs(a.sin_port);
  EXPECT_NE(g_listenPort, 0);
}

void StopReceiver() {
  FileRcvAppQuit();
  for (uint16_t id = kMtFileRcvMgrApp; id <= kMtFileRcvMgrApp + kMtFileRcvThreadAppCount; ++id) {
    EXPECT_TRUE(PollUntil([&] { return !AppExists(id); })) << "application " << id << " still runs";
  }
}

bool StartReceiver(uint8_t threads, bool withNotify, bool resume, const std::string& dir) {
  EnsureTestApps();
  StopReceiver();
  TFileRcvParam p{};
  p.byThreadNum = threads;
  p.dwNotifyAppId = withNotify ? kNotifyIid : 0;
  p.dwResume = resume ? 1 : 0;
  snprintf(p.achRcvDir, sizeof(p.achRcvDir), "%s", dir.c_str());
  if (!FileRcvAppInit(1, &p)) return false;
  const uint8_t n = threads == 0 ? 3 : (threads > 10 ? 10 : threads);
  for (uint16_t i = 1; i <= n; ++i) {
    if (!PollUntil([&] { return AppExists(static_cast<uint16_t>(kMtFileRcvMgrApp + i)); })) return false;
  }
  // The receive threads are idle once their power-on is handled; a request
  // before it would find them busy with nothing.
  return true;
}

uint32_t ConnectLoopback(uint16_t port) {
  const uint32_t node = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), port, 0, 0, 5000, nullptr, 0);
  if (node != 0) ZurSetHBParam(node, 0, 0);
  return node;
}

uint32_t SelfNode() {
  EnsureTestApps();
  static uint32_t node = 0;
  if (node == 0 || !ZurIsValidTcpNode(node)) node = ConnectLoopback(g_listenPort);
  return node;
}

bool EnsureFileSend() {
  EnsureTestApps();
  return FileSendAppInit(&OnSendState);
}

bool AppSettled(uint16_t appId) {
  CAppRef app(appId);
  return app && app->GetMsgWaitingNum() == 0 &&
         std::atomic_ref<CMessage*>(app->m_ptCurMsg).load(std::memory_order_acquire) == nullptr;
}

void AdvanceClock(uint64_t ms) {
  constexpr uint64_t kStepMs = 2000;  // 200 ticks: well inside one run of the wheel
  while (ms > 0) {
    const uint64_t step = ms < kStepMs ? ms : kStepMs;
    ZurClockAdvance(step);
    ZurTimerRunOnce();
    ms -= step;
  }
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> v(size);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
  std::ifstream in(path);
  return static_cast<bool>(in);
}

bool FtPeer::Start() {
  EnsureTestApps();
  peer_.set_stdin_pipe(true);
  if (!peer_.Start({FT_PEER_BIN})) return false;
  node_ = ConnectLoopback(peer_.Port());
  if (node_ == 0) return false;
  std::optional<std::string> line = WaitPrefix("NODE ");
  if (!line) return false;
  peerNode_ = static_cast<uint32_t>(std::stoul(line->substr(5)));
  return true;
}

std::optional<std::string> FtPeer::WaitPrefix(const std::string& prefix, int ms) {
  // Lines of other kinds stay for later waits.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->rfind(prefix, 0) == 0) {
      std::string line = *it;
      pending_.erase(it);
      return line;
    }
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::optional<std::string> line = peer_.WaitLine(left);
    if (!line) return std::nullopt;
    if (line->rfind(prefix, 0) == 0) return line;
    pending_.push_back(*line);
  }
}

bool FtPeer::Command(const std::string& line) {
  if (!peer_.WriteLine(line)) return false;
  std::optional<std::string> answer = WaitPrefix("OK");
  return answer.has_value();
}

void FtPeer::Kill() {
  peer_.Signal(SIGKILL);
  peer_.Stop();
}

bool ParsePeerEvent(const std::string& line, PeerEvent* ev) {
  std::istringstream in(line);
  std::string kind;
  in >> kind >> ev->size >> ev->trans >> ev->node >> ev->code >> ev->path;
  ev->result = kind == "RESULT";
  return static_cast<bool>(in) && (kind == "RESULT" || kind == "PROGRESS");
}

}  // namespace fttest
