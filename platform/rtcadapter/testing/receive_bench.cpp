// The adapter's receive path without a network (see receive_bench.h).

#include "rtcadaptertest/receive_bench.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "adapter_state.h"
#include "bench_shared.h"
#include "call.h"
#include "register.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "sdp_session.h"
#include "transport.h"
#include "transport_client.h"
#include "zur/clock.h"

namespace rtcadaptertest {
namespace {

using namespace bench;

// Holds the client-side bench together through one transport handle, g_serverTransport, which
// every reset replaces along with the registration, the calls and the SDP sessions around it. A
// test brings the adapter up once, then repeats reset, text and queries. The text enters
// RtcTpReceiveText on that transport, and its effects are read back as recorded up-calls and as
// frames left in the transport's send queue. Reset, text and the queue query take the adapter lock
// themselves.
int g_serverTransport = -1;
bool g_up = false;

// One server address serves as the transport's destination and hash key, the registration's
// server, the calls' callee and the peer of each received text. They have to agree, or the records
// would no longer belong to the same transport.
const tagPFC_IPADDR kServerAddr = RtcTpAddrFromConn("127.0.0.1", 7961);
const tagPFC_IPADDR kLocalAddr = RtcTpAddrFromConn("127.0.0.1", 40000);

// The conference's outgoing call to the server, answered: peerTsxVer 1 runs
// the conference transactions, 0 lets every message through without them.
void BenchCall(const char* callid, int hApp, int peerTsxVer) {
  // With no free call slot the bench simply goes without this call; nothing reports it.
  const int hCall = AllocNewCall(hApp);
  if (hCall < 0) return;
  TRtcCallParam param{};
  BenchText(param.m_achCallId, callid);
  BenchText(param.m_achCallerUser, "1001");
  BenchText(param.m_achCalleeUser, "2002");
  param.m_tCalleeAddr = kServerAddr;
  param.m_tLocalAddr = kLocalAddr;
  (void)OnMakeCallMsg(hCall, &param, sizeof(param));
  CRtcCall* call = RtcCallAt(hCall);
  // No answer can arrive here, so the state an answered call would have is written straight into
  // the record, after OnMakeCallMsg has filled it.
  call->m_emCallState = emRtcCallConnected;
  call->m_nPeerTsxVer = peerTsxVer;
}

// The publishing transport: an offer of audio and video sent, its answer awaited.
void BenchPublishedOffer() {
  (void)CreateSdpSession(kBenchPubTransport);
  TSdpSession* session = FindSdpSession(kBenchPubTransport);
  if (session == nullptr) return;
  (void)SetSdpSession(session, kSdpRolePublisher, 0);
  const std::string sdp =
      "v=0\r\no=- 7 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0 1 2\r\n"
      "a=fingerprint:sha-256 AB:CD\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:loc\r\n"
      "a=ice-pwd:secret\r\na=setup:actpass\r\na=mid:0\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:loc\r\na=ice-pwd:secret\r\n"
      "a=setup:actpass\r\na=mid:1\r\na=sendonly\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:loc\r\na=ice-pwd:secret\r\n"
      "a=setup:actpass\r\na=mid:2\r\na=sendonly\r\na=rid:h send\r\na=rid:l send\r\na=simulcast:send h;l\r\n";
  // The first argument has to match an a=mid line of the offer above: "1" names the audio section
  // (a=mid:1) and "2" the video section with the rids h and l.
  std::vector<TRtcStreamRids> infos = {MakeSdpStreamInfo("0", "pub-data"), MakeSdpStreamInfo("1", "pub-audio"),
                                       MakeSdpStreamInfo("2", "pub-video")};
  (void)AddSdpStreams(session, 1, 1, sdp, infos, 0);
}

void BenchTearDown() {
  // Records go first, then the SDP manager is ended and started again, so BenchSetUp can create
  // sessions under the same two names.
  BenchClearRecords();
  (void)UninitSdpManager();
  (void)InitSdpManager();
}

void BenchSetUp() {
  // The transport comes before everything else, because the registration and the calls below are
  // addressed to the server it stands for.
  if (AllocNewTransport(&g_serverTransport) != 0) return;
  CRtcTransport* tp = RtcTransportAt(g_serverTransport);
  tp->m_emTransState = emConnecting;
  tp->m_tDstAddr = kServerAddr;
  (void)AddTransportHash(kServerAddr, g_serverTransport);

  const int hReg = AllocNewRegister(21);
  if (hReg >= 0) {
    TRtcRegReq req{};
    BenchText(req.m_achCallId, kBenchRegCallId);
    req.m_wRegNameNum = 1;
    BenchText(req.m_achRegName, "1001");
    req.m_wRegAddrNum = 1;
    req.m_tRegAddr = kLocalAddr;
    req.m_tServerAddr = kServerAddr;
    req.m_nExpires = 3600;
    req.m_emScheme = emRtcAuthSchemeDigest;
    BenchText(req.m_achUserId, "1001");
    BenchText(req.m_achCredential, "pw");
    (void)OnRegisterReqMsg(hReg, req);
  }
  // Two calls that differ in callid, application handle and peerTsxVer, so a text can pick the
  // path with transactions ("call-1") or without ("call-2") by its callid alone.
  BenchCall(kBenchCallId, 11, 1);
  BenchCall("call-2", 12, 0);
  BenchPublishedOffer();
  (void)CreateSdpSession(kBenchSubTransport);
  // Drops what the setup itself queued, so ReceiveBenchSent reports only frames caused by texts.
  RtcTransportAt(g_serverTransport)->m_queSend.clear();
}

}  // namespace

bool ReceiveBenchUp() {
  if (g_up) return true;
  // Switched before the adapter starts, so it never sees the running clock.
  ZurClockSetManual(true);
  TRtcAdapterCfg cfg{};
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  // A reset takes two of the four calls and one of the four registrations.
  cfg.MaxCallNum = 4;
  cfg.MaxRegNum = 4;
  cfg.IsUseSdpManager = 1;
  cfg.LogCallBack = [](const char*, uint32_t) {};
  if (zrtInitRtcAdapter(&cfg) != 0) return false;
  if (!BenchInstallUpCalls()) return false;
  g_up = true;
  // Builds the first state at once, so a text may follow without a separate reset.
  ReceiveBenchReset();
  return true;
}

void ReceiveBenchDown() {
  if (!g_up) return;
  g_up = false;
  g_serverTransport = -1;
  BenchClearUpCalls();
  (void)zrtDestroyRtcAdapter();
  void* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  (void)zrtSetAdapterCallBacks(none);
  // The clock is given back last, once the adapter that ran on the manual one is gone.
  ZurClockSetManual(false);
}

void ReceiveBenchReset() {
  CRtcLockGuard lock("ReceiveBenchReset");
  if (!lock.Locked()) return;
  BenchTearDown();
  BenchSetUp();
  // Must stay last: it also discards up-calls made while the old state was taken down and the new
  // one built.
  BenchClearUpCalls();
}

void ReceiveBenchText(const char* text, size_t size) {
  CRtcLockGuard lock("ReceiveBenchText");
  if (!lock.Locked()) return;
  tagReceivedAddrs addrs{};
  addrs.tLocalAddr = kLocalAddr;
  addrs.tPeerAddr = kServerAddr;
  // Clamps instead of letting the cast wrap: a size of 0x100000005 would otherwise turn into a
  // length of 5.
  const auto length = static_cast<uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  RtcTpReceiveText(g_serverTransport, text, length, addrs);
}

std::vector<std::string> ReceiveBenchUpCalls() { return BenchUpCalls(); }

// Hands on a reference, not a copy, so take a copy of the bytes if they are needed after the next
// text or reset.
const std::vector<uint8_t>& ReceiveBenchLastUpBytes() { return BenchLastUpBytes(); }

std::vector<std::string> ReceiveBenchSent() {
  CRtcLockGuard lock("ReceiveBenchSent");
  CRtcTransport* tp = RtcTransportAt(g_serverTransport);
  if (!lock.Locked() || tp == nullptr) return {};
  // Copies the queue without emptying it: a second call returns the same frames, followed by newer
  // ones.
  return {tp->m_queSend.begin(), tp->m_queSend.end()};
}

}  // namespace rtcadaptertest
