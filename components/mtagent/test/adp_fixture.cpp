#include "adp_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iomanip>

#include "adp/agentadp_ins.h"
#include "mtlogtest/debug_log_capture.h"

namespace adptest {

std::string Frame(const std::string& text) {
  const uint32_t n = static_cast<uint32_t>(text.size());
  std::string out;
  out.push_back(static_cast<char>(n >> 24));
  out.push_back(static_cast<char>(n >> 16));
  out.push_back(static_cast<char>(n >> 8));
  out.push_back(static_cast<char>(n));
  return out + text;
}

void PrintTo(const Posted& p, std::ostream* os) {
  *os << (p.toSelf ? "adapter " : "agent ") << p.event << " [" << p.content.size() << "]";
  for (size_t i = 0; i < p.content.size() && i < 16; ++i) {
    *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(p.content[i]) << std::dec;
  }
}

namespace {
mtbustest::BusHarnessOptions NoBus() {
  mtbustest::BusHarnessOptions o;
  o.startDispatch = false;
  return o;
}
}  // namespace

PostSinks::PostSinks()
    : bus_(NoBus()), self_(bus_.Fake(kMtAgentAdpApp)), agent_(bus_.Fake(kMtAgentApp)) {}

PostSinks::~PostSinks() = default;

std::vector<Posted> PostSinks::Collect() {
  bus_.RunUntilIdle();
  std::vector<Posted> out;
  const auto self = self_.RawMessages();
  for (size_t i = selfSeen_; i < self.size(); ++i) out.push_back(Posted::Self(self[i].event, self[i].content));
  selfSeen_ = self.size();
  const auto agent = agent_.RawMessages();
  for (size_t i = agentSeen_; i < agent.size(); ++i) out.push_back(Posted::Agent(agent[i].event, agent[i].content));
  agentSeen_ = agent.size();
  return out;
}

AdpLog::AdpLog()
    : capture_(std::make_unique<mtlogtest::DebugLogCapture>(::testing::TempDir() + "/agentadp_test.log",
                                                            std::initializer_list<mtlogtest::LogModule>{
                                                                {kAgtAdpModule, "agentadp"}})) {}

AdpLog::~AdpLog() = default;

size_t AdpLog::Count(const std::string& part) const {
  size_t n = 0;
  const std::string head = std::string(kAgtAdpModule) + " ";
  for (const std::string& record : mtlogtest::Records(capture_->Text())) {
    if (record.rfind(head, 0) == 0 && record.find(part) != std::string::npos) ++n;
  }
  return n;
}

std::string AdpLog::Text() const { return capture_->Text(); }

std::string AdpLog::Errors() const { return capture_->Errors(); }

std::vector<uint8_t> RegReq(const std::string& host, uint16_t port, const char* devid) {
  TAgtRegReq req{};
  if (host.find(':') != std::string::npos) {
    std::snprintf(req.m_tNmsAddr.m_achNmsIpv6, sizeof(req.m_tNmsAddr.m_achNmsIpv6), "%s", host.c_str());
    req.m_tNmsAddr.m_bIpv6 = 1;
  } else {
    req.m_tNmsAddr.m_dwNmsIp = inet_addr(host.c_str());
  }
  req.m_tNmsAddr.m_dwNmsPort = port;
  std::snprintf(req.m_tDevRegInfo.m_achDevId, sizeof(req.m_tDevRegInfo.m_achDevId), "%s", devid);
  std::snprintf(req.m_tDevRegInfo.m_achDevType, sizeof(req.m_tDevRegInfo.m_achDevType), "%s", "SKY");
  const auto* p = reinterpret_cast<const uint8_t*>(&req);
  return {p, p + sizeof(req)};
}

}  // namespace adptest

// ---------------------------------------------------------------- loopback NMS

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "nms/nms_json.h"
#include <json/value.h>

namespace adptest {

struct LoopNms::State {
  mutable std::mutex mu;
  int listenFd = -1;
  int connFd = -1;
  int wakeR = -1, wakeW = -1;
  std::atomic<bool> stop{false};
  std::thread thread;
  Answer reg = Answer::kAck;
  uint32_t regCode = 0;
  Answer hb = Answer::kAck;
  std::string inbuf;
  std::vector<std::string> texts;
  size_t connections = 0;
  size_t closedByPeer = 0;

  void WriteLocked(const std::string& bytes) {
    size_t off = 0;
    while (connFd >= 0 && off < bytes.size()) {
      const ssize_t n = ::send(connFd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
  void OnText(const std::string& text) {
    texts.push_back(text);
    Json::Value root;
    std::string id;
    if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", id)) return;
    if (id == "EV_REG_REQ") {
      if (reg == Answer::kAck) WriteLocked(Frame(R"({"eventid":"EV_REG_ACK"})"));
      if (reg == Answer::kNack)
        WriteLocked(Frame(R"({"eventid":"EV_REG_NACK","reasoncode":)" + std::to_string(regCode) + "}"));
    } else if (id == "EV_HEARTBEAT_REQ" && hb == Answer::kAck) {
      WriteLocked(Frame(R"({"eventid":"EV_HEARTBEAT_ACK"})"));
    }
  }
  void Run() {
    while (!stop.load()) {
      pollfd fds[3] = {{wakeR, POLLIN, 0}, {listenFd, POLLIN, 0}, {-1, POLLIN, 0}};
      {
        std::lock_guard<std::mutex> lock(mu);
        fds[2].fd = connFd;
      }
      if (::poll(fds, 3, -1) < 0) continue;
      if (fds[0].revents) {
        char b[16];
        (void)!::read(wakeR, b, sizeof b);
      }
      if (fds[1].revents & POLLIN) {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd >= 0) {
          std::lock_guard<std::mutex> lock(mu);
          if (connFd >= 0) ::close(connFd);
          connFd = fd;
          inbuf.clear();
          ++connections;
        }
      }
      if (fds[2].fd >= 0 && fds[2].revents) {
        char b[65536];
        const ssize_t n = ::recv(fds[2].fd, b, sizeof b, 0);
        std::lock_guard<std::mutex> lock(mu);
        if (fds[2].fd != connFd) continue;
        if (n <= 0) {
          ::close(connFd);
          connFd = -1;
          ++closedByPeer;
          continue;
        }
        inbuf.append(b, static_cast<size_t>(n));
        while (inbuf.size() >= 4) {
          const auto* p = reinterpret_cast<const uint8_t*>(inbuf.data());
          const uint32_t len = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
          if (inbuf.size() < 4 + size_t(len)) break;
          const std::string text = inbuf.substr(4, len);
          inbuf.erase(0, 4 + size_t(len));
          OnText(text);
        }
      }
    }
  }
  void Wake() const { (void)!::write(wakeW, "w", 1); }
};

LoopNms::LoopNms(uint16_t port) : st_(std::make_unique<State>()) {
  int p[2];
  if (::pipe(p) == 0) {
    st_->wakeR = p[0];
    st_->wakeW = p[1];
  }
  st_->listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  (void)::setsockopt(st_->listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  socklen_t len = sizeof a;
  if (::bind(st_->listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(st_->listenFd, 8) == 0 &&
      ::getsockname(st_->listenFd, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port_ = ntohs(a.sin_port);
  }
  EXPECT_NE(port_, 0) << "no loopback listener";
  st_->thread = std::thread([s = st_.get()] { s->Run(); });
}

LoopNms::~LoopNms() {
  st_->stop.store(true);
  st_->Wake();
  st_->thread.join();
  if (st_->connFd >= 0) ::close(st_->connFd);
  ::close(st_->listenFd);
  ::close(st_->wakeR);
  ::close(st_->wakeW);
}

void LoopNms::SetRegAnswer(Answer a, uint32_t reasonCode) {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->reg = a;
  st_->regCode = reasonCode;
}

void LoopNms::SetHeartbeatAnswer(Answer a) {
  std::lock_guard<std::mutex> lock(st_->mu);
  st_->hb = a;
}

std::vector<std::string> LoopNms::Texts() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->texts;
}

size_t LoopNms::Count(const std::string& eventid) const {
  size_t n = 0;
  for (const std::string& t : Texts()) {
    Json::Value root;
    std::string id;
    if (NmsReadObject(t, root) && NmsReadText(root, "eventid", id) && id == eventid) ++n;
  }
  return n;
}

size_t LoopNms::Connections() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->connections;
}

size_t LoopNms::ClosedByPeer() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->closedByPeer;
}

bool LoopNms::Connected() const {
  std::lock_guard<std::mutex> lock(st_->mu);
  return st_->connFd >= 0;
}

bool LoopNms::SendRaw(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (st_->connFd < 0) return false;
  st_->WriteLocked(bytes);
  return true;
}

void LoopNms::Close() {
  std::lock_guard<std::mutex> lock(st_->mu);
  if (st_->connFd >= 0) ::close(st_->connFd);
  st_->connFd = -1;
  st_->Wake();
}

uint16_t ClosedPort() {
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

}  // namespace adptest
