#pragma once
// A sender of the file transfer played by a test: an instance that writes
// the sender's messages byte by byte (head, request, frames), records what
// the receiver answers, and can answer frame requests from a file up to a
// given frame. Used by the tests themselves and by ft_peer.

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "filetransfer/filetransfer.h"
#include "zur/app.h"
#include "zur/message.h"
#include "zur/post.h"

namespace fttest {

inline constexpr uint16_t kRawSenderApp = 4001;
inline constexpr uint32_t kRawSenderIid = ZurMakeIID(kRawSenderApp, 1);
inline constexpr uint32_t kRcvMgrDaemon = ZurMakeIID(434, 0xFFFC);

inline void Be32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 24));
  v.push_back(static_cast<uint8_t>(x >> 16));
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}

// Head (52 bytes, zero but the body length at 36-37) and body.
inline std::vector<uint8_t> WithHead(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> m(52, 0);
  m[36] = static_cast<uint8_t>(body.size() >> 8);
  m[37] = static_cast<uint8_t>(body.size());
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

// FT_SEND_FILE_REQ as a sending instance writes it; a negative tag length
// leaves the tag out.
inline std::vector<uint8_t> OfferBytes(uint32_t size, const std::string& name, const std::string& tag,
                                       bool withTag = true) {
  std::vector<uint8_t> b;
  Be32(b, size);
  Be32(b, static_cast<uint32_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  if (withTag && !tag.empty()) {
    b.push_back(static_cast<uint8_t>(tag.size()));
    b.insert(b.end(), tag.begin(), tag.end());
  }
  return WithHead(b);
}

// FT_FRAME_CMD: head length 137, name[128], last flag, serial, data length, data.
inline std::vector<uint8_t> FrameBytes(const std::string& name, bool last, uint32_t serial, const uint8_t* data,
                                       uint32_t len) {
  std::vector<uint8_t> b;
  Be32(b, 137);
  std::vector<uint8_t> field(128, 0);
  memcpy(field.data(), name.data(), name.size() < 127 ? name.size() : 127);
  b.insert(b.end(), field.begin(), field.end());
  b.push_back(last ? 1 : 0);
  Be32(b, serial);
  Be32(b, len);
  b.insert(b.end(), data, data + len);
  return WithHead(b);
}

struct RawSenderLog {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<uint16_t> events;         // every event received
  std::vector<uint32_t> reqSerials;     // serial numbers of the frame requests
  std::vector<uint32_t> results;        // FT_TRANS_RESULT_NTF results (first four body bytes, 0 if absent)
  std::vector<uint32_t> resultLens;     // and their body lengths
  uint32_t rcvIid = 0;                  // source of the acceptance
  uint32_t rcvNode = 0;
  // Answering frame requests from a file (auto mode).
  bool autoAnswer = false;
  std::string name;
  std::vector<uint8_t> data;
  uint32_t stopAt = 0xFFFFFFFF;         // frames from this serial on are never sent
  bool stopped = false;                 // frame stopAt - 1 has been sent
  uint32_t framesSent = 0;

  void Reset() {
    std::lock_guard<std::mutex> lock(mu);
    events.clear();
    reqSerials.clear();
    results.clear();
    resultLens.clear();
    rcvIid = rcvNode = 0;
    autoAnswer = false;
    name.clear();
    data.clear();
    stopAt = 0xFFFFFFFF;
    stopped = false;
    framesSent = 0;
  }
  size_t Count(uint16_t ev) {
    size_t n = 0;
    for (uint16_t e : events) n += e == ev;
    return n;
  }
  template <class Pred>
  bool WaitFor(Pred pred, int ms = 10000) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(*this); });
  }
};

inline RawSenderLog& TheRawSender() {
  static RawSenderLog* log = new RawSenderLog;
  return *log;
}

class RawSenderInst : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    RawSenderLog& s = TheRawSender();
    std::unique_lock<std::mutex> lock(s.mu);
    s.events.push_back(msg->event);
    const uint8_t* body = msg->length > 52 ? msg->content + 52 : nullptr;
    const uint32_t bodyLen = msg->length > 52 ? msg->length - 52u : 0u;
    switch (msg->event) {
      case FT_SEND_FILE_ACK:
        s.rcvIid = msg->srcid;
        s.rcvNode = msg->srcnode;
        break;
      case FT_REQ_FRAME_CMD:
        if (bodyLen >= 136) {
          const uint32_t sn = (uint32_t{body[132]} << 24) | (uint32_t{body[133]} << 16) |
                              (uint32_t{body[134]} << 8) | body[135];
          s.reqSerials.push_back(sn);
          if (s.autoAnswer) AnswerLocked(s, sn, msg->srcnode);
        }
        break;
      case FT_TRANS_RESULT_NTF: {
        uint32_t r = 0;
        if (bodyLen >= 4) memcpy(&r, body, 4);
        s.results.push_back(r);
        s.resultLens.push_back(bodyLen);
        break;
      }
      default: break;
    }
    s.cv.notify_all();
  }

 private:
  void AnswerLocked(RawSenderLog& s, uint32_t first, uint32_t node) {
    const uint64_t size = s.data.size();
    for (uint32_t i = 0; i < 10; ++i) {
      const uint32_t sn = first + i;
      if (sn >= s.stopAt) break;
      const uint64_t off = uint64_t{sn} * 10240;
      const uint32_t len = off >= size ? 0 : static_cast<uint32_t>(size - off < 10240 ? size - off : 10240);
      const bool last = off + 10240 >= size;
      const std::vector<uint8_t> m = FrameBytes(s.name, last, sn, s.data.data() + (off < size ? off : 0), len);
      (void)post(s.rcvIid, FT_FRAME_CMD, m.data(), static_cast<uint16_t>(m.size()), node);
      ++s.framesSent;
      if (sn + 1 == s.stopAt) s.stopped = true;
      if (last) break;
    }
  }
};

using RawSenderApp = zTemplate<RawSenderInst, 1>;

// Creates the raw sender's application once per process (it stays).
inline bool StartRawSender() {
  static RawSenderApp* app = nullptr;
  if (app == nullptr) {
    app = new RawSenderApp;
    if (app->CreateApp("FtRawSender", kRawSenderApp, 90, 1000, 0) != 0) return false;
  }
  return true;
}

// Posts a message as the raw sender (replies come back to it).
inline bool RawPost(uint32_t dstIid, uint16_t event, const std::vector<uint8_t>& m, uint32_t node) {
  return ZurPost(dstIid, event, m.empty() ? nullptr : m.data(), static_cast<uint16_t>(m.size()), node, kRawSenderIid,
                 0, 2000) == 0;
}

// Offers the file at path to the receiving side on node and answers its
// frame requests from the file, never sending frames from stopAt on.
inline bool RawOfferFile(uint32_t node, const std::string& path, const std::string& tag, uint32_t stopAt) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = path.substr(path.rfind('/') + 1);
  RawSenderLog& s = TheRawSender();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    s.autoAnswer = true;
    s.name = name;
    s.data = std::move(data);
    s.stopAt = stopAt;
  }
  return RawPost(kRcvMgrDaemon, FT_SEND_FILE_REQ, OfferBytes(static_cast<uint32_t>(s.data.size()), name, tag), node);
}

}  // namespace fttest
