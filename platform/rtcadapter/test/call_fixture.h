#pragma once
// A small fixture for the call tests: the adapter initialised in client mode
// (no network is opened), the up-calls recorded, and transports that stay
// "connecting" so that every frame a call sends waits in the transport's queue
// where the test reads it. Received frames are built with the adapter's own
// codec, as the peer would write them, and handed to the dispatchers under
// the adapter lock, as the transport's receive handler does.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapter_state.h"
#include "body_codec.h"
#include "call.h"
#include "codec_text.h"
#include "rtcadapter/rtcadapter.h"
#include "transport.h"
#include "transport_client.h"
#include "websocketwrapper/wsswrapper.h"
#include "zur/clock.h"

namespace calltest {

// The fixed-layout record an up-call's bytes hold.
template <class Record>
Record RecordOf(const std::vector<uint8_t>& bytes) {
  Record record{};
  EXPECT_GE(bytes.size(), sizeof(Record));
  if (bytes.size() >= sizeof(Record)) memcpy(&record, bytes.data(), sizeof(Record));
  return record;
}

struct UpCall {
  int hApp = -1;
  int hCall = -1;
  uint16_t type = 0;
  std::vector<uint8_t> body;

  template <class Record>
  Record As() const {
    return RecordOf<Record>(body);
  }
  std::string Text() const { return std::string(body.begin(), body.end()); }
};

inline std::mutex g_upMutex;
inline std::vector<UpCall> g_callUps;
inline std::vector<UpCall> g_withoutUps;

inline int RecordCallUp(int hApp, int hCall, uint16_t type, const uint8_t* buf, uint16_t len) {
  std::lock_guard<std::mutex> lock(g_upMutex);
  g_callUps.push_back({hApp, hCall, type, std::vector<uint8_t>(buf, buf + len)});
  return 0;
}

inline int RecordWithoutUp(uint16_t type, const uint8_t* buf, uint16_t len) {
  std::lock_guard<std::mutex> lock(g_upMutex);
  g_withoutUps.push_back({-1, -1, type, std::vector<uint8_t>(buf, buf + len)});
  return 0;
}

// The peer's side of the wire.
inline const tagPFC_IPADDR kServer = RtcTpAddrFromConn("127.0.0.1", 7961);
inline const tagPFC_IPADDR kLocal = RtcTpAddrFromConn("127.0.0.1", 40000);

class CallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ZurClockSetManual(true);
    {
      std::lock_guard<std::mutex> lock(g_upMutex);
      g_callUps.clear();
      g_withoutUps.clear();
    }
    TRtcAdapterCfg cfg{};
    cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
    cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
    cfg.MaxCallNum = 4;
    cfg.MaxRegNum = 6;
    cfg.LogCallBack = [](const char*, uint32_t) {};
    ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
    void* const callbacks[4] = {nullptr, reinterpret_cast<void*>(&RecordCallUp), nullptr,
                                reinterpret_cast<void*>(&RecordWithoutUp)};
    ASSERT_EQ(zrtSetAdapterCallBacks(callbacks), 0);
    lock_.emplace("CallFixture");
    ASSERT_TRUE(lock_->Locked());
  }

  void TearDown() override {
    lock_.reset();
    zrtDestroyRtcAdapter();
    ZurClockSetManual(false);
  }

  // Lets the worker threads (timers) take the adapter lock, and back.
  void Unlock() { lock_.reset(); }
  void Lock() {
    lock_.emplace("CallFixture");
    ASSERT_TRUE(lock_->Locked());
  }

  // The client context whose worker runs the adapter's timers.
  static CWSSContext* Context() {
    CWSSClient* client = RtcWssClient(kRtcAddrFamilyV4);
    return client != nullptr ? client->getOwnedContext() : nullptr;
  }

  // Moves the manual clock without the adapter lock and waits until the
  // worker has run every timer due by then: a 0 ms timer added afterwards
  // adds a second one, which runs after all of them.
  void AdvanceAndSettle(uint64_t ms) {
    CWSSContext* context = Context();
    ASSERT_NE(context, nullptr);
    Unlock();
    ZurClockAdvance(ms);
    std::promise<void> done;
    context->AddTimer(
        [context, &done](WssTimerHandle) {
          context->AddTimer(
              [&done](WssTimerHandle) {
                done.set_value();
                return false;
              },
              0);
          return false;
        },
        0);
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    Lock();
  }

  // A transport to dst that stays connecting: what is sent on it waits in its queue.
  int Transport(const tagPFC_IPADDR& dst) {
    int hTransId = -1;
    EXPECT_EQ(AllocNewTransport(&hTransId), 0);
    CRtcTransport* tp = RtcTransportAt(hTransId);
    tp->m_emTransState = emConnecting;
    tp->m_tDstAddr = dst;
    EXPECT_EQ(AddTransportHash(dst, hTransId), 0);
    return hTransId;
  }

  // Frames sent on a transport so far (taken out of its queue).
  std::vector<std::string> Sent(int hTransId) {
    CRtcTransport* tp = RtcTransportAt(hTransId);
    std::vector<std::string> frames(tp->m_queSend.begin(), tp->m_queSend.end());
    tp->m_queSend.clear();
    return frames;
  }

  // The header of a sent frame, read as the receiver reads it.
  static TMsgHeader Header(const std::string& frame) {
    TMsgHeader header;
    RtcPeekHeader(frame.data(), frame.size(), header);
    return header;
  }

  // A call bound to transport hTransId as the receive path binds it.
  static void Bind(int hCall, int hTransId) {
    RtcTransportAt(hTransId)->m_setCall.insert(hCall);
    RtcCallAt(hCall)->SetTransport(hTransId);
  }

  // A connected call whose peer runs transactions (tsxver 1).
  int ConnectedCall(int hTransId, const char* callid = "call-1") {
    int hCall = AllocNewCall(11);
    EXPECT_GE(hCall, 0);
    CRtcCall* call = RtcCallAt(hCall);
    call->m_strCallId = callid;
    call->m_strFromE164 = "1001";
    call->m_strToE164 = "2002";
    call->m_bCaller = 1;
    call->m_tCalleeAddr = kServer;
    call->m_emCallState = emRtcCallConnected;
    call->m_nPeerTsxVer = 1;
    Bind(hCall, hTransId);
    return hCall;
  }

  static std::vector<UpCall> CallUps() {
    std::lock_guard<std::mutex> lock(g_upMutex);
    return g_callUps;
  }
  static std::vector<UpCall> WithoutUps() {
    std::lock_guard<std::mutex> lock(g_upMutex);
    return g_withoutUps;
  }

  // Hands a frame to the call dispatcher as the transport does: GetCall, bind,
  // then reject or ProcessingCallMsg. Returns the hCall used (-1 when none).
  int Receive(const std::string& frame, int hTransId, const tagReceivedAddrs& addrs = Received()) {
    TMsgHeader header = Header(frame);
    int32_t msgClass = 0, msgType = 0;
    EXPECT_TRUE(RtcFindMsgName(header.m_strMsgId, &msgClass, &msgType));
    if (msgClass == emRtcMsgClassWithoutCall) {
      last_result_ = ProcessingWithoutCallMsg(frame.data(), static_cast<uint32_t>(frame.size()), header,
                                              static_cast<uint16_t>(msgType), addrs);
      return -1;
    }
    int hCall = -1, reject = 0;
    if (GetCall(header, &hCall, &reject) != 0) return -1;
    if (CRtcTransport* tp = RtcTransportAt(hTransId); tp != nullptr && tp->m_setCall.insert(hCall).second)
      RtcCallAt(hCall)->SetTransport(hTransId);
    if (reject) {
      last_result_ = RejectCallMsg(hCall, header);
    } else {
      last_result_ = ProcessingCallMsg(frame.data(), static_cast<uint32_t>(frame.size()), header, hCall,
                                       static_cast<uint16_t>(msgType), addrs);
    }
    return hCall;
  }

  static tagReceivedAddrs Received() {
    tagReceivedAddrs addrs{};
    addrs.tLocalAddr = kLocal;
    addrs.tPeerAddr = kServer;
    return addrs;
  }

  static TMsgHeader PeerHeader(const char* msgid, const char* callid, const char* from, const char* to,
                               int tsxver = 0, int cseq = 0) {
    TMsgHeader header;
    header.m_strGuid = callid;
    header.m_strMsgId = msgid;
    header.m_strFrom = from;
    header.m_strTo = to;
    header.m_nTsxVer = tsxver;
    header.m_nCseq = cseq;
    return header;
  }

  int last_result_ = 0;
  std::optional<CRtcLockGuard> lock_;
};

}  // namespace calltest
