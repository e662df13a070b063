#pragma once
// The conference tests' fixture: the call fixture (adapter in client mode, no
// network, transports that stay "connecting" so every frame a call sends
// waits in the transport's queue) plus the SDP manager and a recorder of the
// conference up-calls. Frames the server would send are built with the
// adapter's own codec and handed to ProcessingConfMsg under the adapter lock,
// as the transport's receive handler does.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "body_codec.h"
#include "call_fixture.h"
#include "codec_text.h"
#include "conf_dispatch.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "sdp_session.h"

namespace conftest {

// One conference up-call. Every up-call copies wBufLen bytes of its buffer,
// as the RTC service does (so a length beyond the record reads past it);
// records holding strings or lists are also copied as records.
struct ConfUp {
  int hApp = -1;
  int hCall = -1;
  uint16_t type = 0;
  uint16_t len = 0;
  bool null_body = false;
  std::thread::id thread;
  size_t frames_queued = 0;  // frames waiting on the watched transport at that moment
  std::vector<uint8_t> bytes;  // the wBufLen bytes
  TRtcSdpClientParam client{};
  TRtcSdpServerParam server{};
  TRtcStreamIdList stop{};

  template <class Record>
  Record As() const {
    return calltest::RecordOf<Record>(bytes);
  }
};

inline std::mutex g_confMutex;
inline std::vector<ConfUp> g_confUps;
inline int g_watchedTransport = -1;

inline int RecordConfUp(int hApp, int hCall, uint16_t type, const uint8_t* buf, uint16_t len) {
  ConfUp up;
  up.hApp = hApp;
  up.hCall = hCall;
  up.type = type;
  up.len = len;
  up.null_body = buf == nullptr;
  up.thread = std::this_thread::get_id();
  // Up-calls run with the adapter lock held: the transport may be read.
  if (CRtcTransport* tp = RtcTransportAt(g_watchedTransport)) up.frames_queued = tp->m_queSend.size();
  if (buf != nullptr) {
    up.bytes.assign(buf, buf + len);
    switch (type) {
      case emRtcConfSdpPubAnswer:
      case emRtcConfSdpSubOffer:
        up.client = *reinterpret_cast<const TRtcSdpClientParam*>(buf);
        break;
      case emRtcConfSdpPubOffer:
      case emRtcConfSdpSubAnswer:
        up.server = *reinterpret_cast<const TRtcSdpServerParam*>(buf);
        break;
      case emRtcConfSubscribeStop:
      case emRtcConfPublishStop:
        up.stop = *reinterpret_cast<const TRtcStreamIdList*>(buf);
        break;
      default:
        break;
    }
  }
  std::lock_guard<std::mutex> lock(g_confMutex);
  g_confUps.push_back(std::move(up));
  return 0;
}

inline std::string Fixed(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
template <size_t N>
std::string Fixed(const char (&text)[N]) {
  return Fixed(text, N);
}
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  snprintf(field, N, "%s", text.c_str());
}

inline TRtcStreamRids Extra(const std::string& mid, const std::string& stream_id) {
  return MakeSdpStreamInfo(mid.c_str(), stream_id.c_str());
}

class ConfFixture : public calltest::CallFixture {
 protected:
  void SetUp() override {
    calltest::CallFixture::SetUp();
    if (HasFatalFailure()) return;
    {
      std::lock_guard<std::mutex> lock(g_confMutex);
      g_confUps.clear();
    }
    void* const callbacks[4] = {nullptr, reinterpret_cast<void*>(&calltest::RecordCallUp),
                                reinterpret_cast<void*>(&RecordConfUp),
                                reinterpret_cast<void*>(&calltest::RecordWithoutUp)};
    ASSERT_EQ(zrtSetAdapterCallBacks(callbacks), 0);
    ASSERT_EQ(InitSdpManager(), 1);
    tp_ = Transport(calltest::kServer);
    g_watchedTransport = tp_;
    hCall_ = ConnectedCall(tp_);
    ASSERT_GE(hCall_, 0);
  }

  void TearDown() override {
    g_watchedTransport = -1;
    calltest::CallFixture::TearDown();
  }

  CRtcCall* Call() { return RtcCallAt(hCall_); }

  // zrtSendConfCtrlMsg as the application calls it: without the adapter lock.
  template <class Record>
  int Send(uint16_t type, const Record* record, uint16_t len = sizeof(Record)) {
    Unlock();
    const int result = zrtSendConfCtrlMsg(hCall_, type, reinterpret_cast<const uint8_t*>(record), len);
    Lock();
    return result;
  }
  int SendNoBuffer(uint16_t type) { return Send<uint8_t>(type, nullptr, 0); }

  // A header as the server writes it for this call.
  static TMsgHeader ServerHeader(uint16_t type, const std::string& branch, int cseq = 1) {
    TMsgHeader header = PeerHeader(RtcMsgName(emRtcMsgClassConf, type), "call-1", "2002@127.0.0.1:7961",
                                   "1001@127.0.0.1:40000", 0, cseq);
    header.m_strBranch = branch;
    return header;
  }

  // Hands a received conference frame to the dispatcher (lock held).
  int Receive(const std::string& frame) {
    TMsgHeader header;
    EXPECT_TRUE(RtcPeekHeader(frame.data(), frame.size(), header));
    int32_t msgClass = 0, msgType = 0;
    EXPECT_TRUE(RtcFindMsgName(header.m_strMsgId, &msgClass, &msgType));
    EXPECT_EQ(msgClass, emRtcMsgClassConf);
    return ProcessingConfMsg(frame.data(), static_cast<uint32_t>(frame.size()), header, hCall_,
                             static_cast<uint16_t>(msgType));
  }
  template <class Record>
  int ReceiveRecord(uint16_t type, const Record& record, const std::string& branch, int cseq = 1) {
    std::string frame;
    RtcBuildBody(record, ServerHeader(type, branch, cseq), frame);
    return Receive(frame);
  }
  int ReceiveEmpty(uint16_t type, const std::string& branch, int cseq = 1) {
    std::string frame;
    RtcBuildEmptyBody(ServerHeader(type, branch, cseq), frame);
    return Receive(frame);
  }

  // The transport_rsp that opens the SDP session "tp-1".
  void OpenTransport(const std::string& tpid = "tp-1") {
    TRtcFingerprint fp{};
    fp.m_emHashAlg = emRtcHashSha256;
    SetText(fp.m_achHash, "AB:CD");
    ASSERT_EQ(Send(emRtcConfTransportReq, &fp), 0);
    const auto sent = Sent(tp_);
    ASSERT_EQ(sent.size(), 1u);
    TRtcTransportRsp rsp{};
    SetText(rsp.m_achTransportId, tpid);
    ASSERT_EQ(ReceiveRecord(emRtcConfTransportRsp, rsp, Header(sent[0]).m_strBranch), 0);
    ASSERT_NE(FindSdpSession(tpid), nullptr);
  }

  static std::vector<ConfUp> ConfUps() {
    std::lock_guard<std::mutex> lock(g_confMutex);
    return g_confUps;
  }
  static void ClearConfUps() {
    std::lock_guard<std::mutex> lock(g_confMutex);
    g_confUps.clear();
  }

  // The "data" member of a frame as written (compact JSON).
  static std::string DataOf(const std::string& frame) {
    const size_t at = frame.find("\"data\":");
    if (at == std::string::npos) return "";
    const size_t start = at + 7;
    if (frame.compare(start, 4, "null") == 0) return "null";
    int depth = 0;
    bool in_string = false;
    for (size_t i = start; i < frame.size(); ++i) {
      const char c = frame[i];
      if (in_string) {
        if (c == '\\') ++i;
        else if (c == '"') in_string = false;
      } else if (c == '"') {
        in_string = true;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return frame.substr(start, i - start + 1);
      }
    }
    return "";
  }

  int tp_ = -1;
  int hCall_ = -1;
};

}  // namespace conftest
