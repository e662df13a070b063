#pragma once
// A running platform with one test application (id 200, one instance, open
// to remote nodes) that records what reaches it, and helpers for plain
// loopback peers.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../src/log_internal.h"
#include "../src/node_table.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/zur.h"

namespace nodetest {

constexpr uint16_t kTestApp = 200;
constexpr uint32_t kTestIid = ZurMakeIID(kTestApp, 1);
constexpr uint16_t kEvSeq = 1000;     // content: u32 sequence number
constexpr uint16_t kEvDone = 1002;    // content: u32 posts, u32 raw frames received
constexpr uint16_t kEvText = 1003;    // content: text
constexpr uint16_t kEvEcho = 1004;    // answered with the same content
// The instance sends kEvEcho "q" synchronously (CInstance::send, 5 s) and
// records the result and the reply. Content: u32 node, u32 destination id.
constexpr uint16_t kEvSendOut = 1005;

// What the test application saw.
struct Inbox {
  std::mutex mu;
  std::condition_variable cv;
  uint32_t posts = 0;        // kEvSeq in order
  bool outOfOrder = false;
  uint32_t raws = 0;         // raw frames with the expected pattern
  bool rawBad = false;
  uint32_t rawNode = 0;
  std::vector<uint32_t> disconnects;  // ZUR_DISCONNECT contents
  std::vector<std::string> texts;     // kEvText contents
  std::vector<uint32_t> textNodes;    // their source nodes
  bool peerDone = false;
  uint32_t peerPosts = 0, peerRaws = 0, peerEcho = 0;
  std::vector<uint16_t> events;
  std::vector<int> sendResults;       // kEvSendOut: results of the sends
  std::vector<std::string> sendReplies;  // and their replies

  void Reset() {
    std::lock_guard<std::mutex> lock(mu);
    posts = raws = rawNode = peerPosts = peerRaws = peerEcho = 0;
    outOfOrder = rawBad = peerDone = false;
    disconnects.clear();
    texts.clear();
    textNodes.clear();
    events.clear();
    sendResults.clear();
    sendReplies.clear();
  }

  template <class Pred>
  bool WaitFor(Pred pred, int ms) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(*this); });
  }
};

// Reads a node-table field under the table lock (the platform's tasks write
// them under it).
template <class T>
T Locked(const T& field) {
  std::lock_guard<std::mutex> lock(g_tNodeMan.tableLock);
  return field;
}

inline Inbox& TheInbox() {
  static Inbox inbox;
  return inbox;
}

// Pattern of raw frame i: length and bytes follow from i.
inline uint32_t RawLen(uint32_t i) { return (i * 7919u) % 100000u; }
inline uint8_t RawByte(uint32_t i, uint32_t pos) { return static_cast<uint8_t>(i * 31u + pos); }

class TestIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    Inbox& in = TheInbox();
    if (msg->event == kEvSendOut && msg->length == 8) {
      uint32_t node = 0, dst = 0;
      memcpy(&node, msg->content, 4);
      memcpy(&dst, msg->content + 4, 4);
      char buf[64] = {};
      uint16_t len = 0;
      int rc = send(dst, kEvEcho, "q", 1, node, buf, sizeof(buf), &len, 5000);
      std::lock_guard<std::mutex> lock(in.mu);
      in.sendResults.push_back(rc);
      in.sendReplies.emplace_back(buf, rc == 0 ? len : 0);
      in.cv.notify_all();
      return;
    }
    std::lock_guard<std::mutex> lock(in.mu);
    in.events.push_back(msg->event);
    switch (msg->event) {
      case kEvSeq: {
        uint32_t seq = 0;
        if (msg->length == 4) memcpy(&seq, msg->content, 4);
        if (msg->length != 4 || seq != in.posts) in.outOfOrder = true;
        ++in.posts;
        break;
      }
      case kEvDone:
        if (msg->length == 12) {
          memcpy(&in.peerPosts, msg->content, 4);
          memcpy(&in.peerRaws, msg->content + 4, 4);
          memcpy(&in.peerEcho, msg->content + 8, 4);
        }
        in.peerDone = true;
        break;
      case kEvText:
        in.texts.emplace_back(reinterpret_cast<char*>(msg->content), msg->length);
        in.textNodes.push_back(msg->srcnode);
        break;
      case kEvEcho:
        if (msg->length > 0) reply(msg->content, msg->length);
        break;
      case ZUR_DISCONNECT: {
        uint32_t node = 0;
        if (msg->length == 4) memcpy(&node, msg->content, 4);
        in.disconnects.push_back(node);
        break;
      }
      default: break;
    }
    in.cv.notify_all();
  }
};

// A synchronous send of "ping" over node that must come back as "ping".
inline bool EchoOver(uint32_t node) {
  char buf[16] = {};
  uint16_t len = 0;
  int rc = ZurSend(kTestIid, kEvEcho, "ping", 4, node, ZurMakeIID(0, CINSTANCE_ALIAS), 0, buf,
                   sizeof(buf), &len, 5000);
  // (A successful send clears the reply length out again; the bytes count.)
  return rc == 0 && memcmp(buf, "ping", 4) == 0;
}

inline void OnRaw(void* /*ctx*/, uint32_t node, const uint8_t* data, uint32_t len) {
  Inbox& in = TheInbox();
  std::lock_guard<std::mutex> lock(in.mu);
  uint32_t i = in.raws;
  bool ok = len == RawLen(i);
  for (uint32_t p = 0; ok && p < len; ++p) ok = data[p] == RawByte(i, p);
  if (!ok) in.rawBad = true;
  in.rawNode = node;
  ++in.raws;
  in.cv.notify_all();
}

using TestApp = zTemplate<TestIns, 1>;
inline TestApp& TheApp() {
  static TestApp* app = new TestApp;  // lives to process end, like a component's app
  return *app;
}

// The platform log's telnet output, captured while a test runs.
struct LogCapture {
  std::mutex mu;
  std::string text;
  static int Sink(const char* line) {
    LogCapture& c = Get();
    std::lock_guard<std::mutex> lock(c.mu);
    c.text += line;
    return 1;
  }
  static LogCapture& Get() {
    static LogCapture c;
    return c;
  }
};

inline void CaptureLog(bool on) {
  zurlog::SetTelnetSink(on ? &LogCapture::Sink : nullptr);
  if (on) ZurSetScrnLogLevel(0, 255);
}

// What the log wrote since the last call (after the log task caught up).
inline std::string TakeOutput() {
  ZurLogFlush(2000);
  LogCapture& c = LogCapture::Get();
  std::lock_guard<std::mutex> lock(c.mu);
  std::string out;
  out.swap(c.text);
  return out;
}

inline bool Eventually(const std::function<bool()>& pred, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool StartPlatform(uint32_t dispatchQueue = 1024) {
  TZurInitParam p;
  ZurInitParamDefault(&p);
  p.dwDispatchQueSize = dispatchQueue;
  TheInbox().Reset();
  if (ZurIsInitialized()) ZurQuit();  // left over by a failed test
  // The applications of an earlier run end on their own tasks.
  uint8_t prio = 0;
  Eventually([&] { return ZurGetAppPriority(kTestApp, &prio) == 0 && ZurGetAppPriority(122, &prio) == 0; },
             3000);
  uint32_t rc = ZurInitEx(&p);
  if (rc != 0) {
    ADD_FAILURE() << "ZurInitEx: " << rc;
    return false;
  }
  TheApp().SetRawCallBack(&OnRaw, nullptr);
  if (TheApp().CreateApp("NodeTestApp", kTestApp, 100, 20000, 0) != 0) {
    ADD_FAILURE() << "CreateApp failed";
    return false;
  }
  ZurNodeOpenApp(kTestApp);  // the plain peers of the tests reach it
  return true;
}

inline void StopPlatform() {
  ZurDisconnectAllTcpNode();
  ZurQuit();
}

inline TZurNetAddr Loopback(uint16_t port) {
  TZurNetAddr a{};
  auto* in = reinterpret_cast<sockaddr_in*>(&a);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  in->sin_port = htons(port);
  return a;
}

inline uint16_t LocalPort(int sock) {
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  if (getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

inline int PlainConnect(uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  TZurNetAddr a = Loopback(port);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(sockaddr_in)) != 0) {
    close(s);
    return -1;
  }
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return s;
}

inline bool SendAll(int sock, const void* data, size_t len) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (len > 0) {
    ssize_t n = send(sock, p, len, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}


inline std::vector<uint8_t> Frame(uint32_t dstid, uint16_t event, const std::string& content,
                                  uint16_t type = 0) {
  CMessage m{};
  m.dstid = dstid;
  m.srcid = ZurMakeIID(0, CINSTANCE_ALIAS);
  m.type = type;
  m.event = event;
  m.length = static_cast<uint16_t>(content.size());
  std::vector<uint8_t> out(kWireHeadLen);
  ByteCursor c{0, out.data()};
  MsgHeadToWire(&m, &c);
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

}  // namespace nodetest
