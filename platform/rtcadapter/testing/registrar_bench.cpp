// The registrar's receive path without a network (registrar_bench.h).

#include "rtcadaptertest/registrar_bench.h"

#include <memory>

#include "adapter_state.h"
#include "bench_shared.h"
#include "call.h"
#include "register.h"
#include "rtcadapter/rtcadapter.h"
#include "transport.h"
#include "transport_client.h"
#include "transport_server.h"
#include "zur/clock.h"

namespace rtcadaptertest {
namespace {

using namespace bench;

// Owns the two connection objects of the registrar-side bench and feeds texts into them. A reset
// destroys both and builds new ones, with a transport, two registrations and a call tied to the
// first. The transport keeps only a raw pointer to its connection, so the records must be cleared
// before the connections are freed. Reset takes the adapter lock for the whole rebuild, whereas
// handing over a text leaves the locking to the connection.
std::unique_ptr<CRtcServer> g_rbRegistered;
std::unique_ptr<CRtcServer> g_rbStranger;
bool g_rbUp = false;

const tagPFC_IPADDR kRbPeerAddr = RtcTpAddrFromConn("127.0.0.1", 40000);

// A registration of the registrar taken up from its first register_req.
int RbRegistration(const char* callid, int hTransId, int32_t state) {
  // Writes the record directly instead of running a register_req through the adapter. hTransId
  // must be a transport in use, as it is dereferenced unchecked; the result is the new handle, or
  // -1 when no record is free.
  const int hReg = AllocNewRegister(-1);
  if (hReg < 0) return -1;
  CRtcRegister* reg = RtcRegAt(hReg);
  BenchText(reg->RegGuid, callid);
  BenchText(reg->m_tRegReq.m_tReq.m_achCallId, callid);
  BenchText(reg->m_tRegReq.m_tReq.m_achRegName, "1001");
  // Keyed by the callid, the identifier that texts name the registration by.
  g_tRtcAdapter.g_mapReg[reg->RegGuid] = hReg;
  reg->emState = state;
  reg->hTransId = hTransId;
  // The link is kept on both sides: the registration knows its transport, and the transport lists
  // the registration.
  RtcTransportAt(hTransId)->m_setReg.insert(hReg);
  return hReg;
}

void RbTearDown() {
  // The bench's connections have no socket: deleting their transports must
  // not hand the wrapper a close.
  if (g_rbRegistered) g_rbRegistered->m_bClosing = true;
  if (g_rbStranger) g_rbStranger->m_bClosing = true;
  BenchClearRecords();
  g_rbRegistered.reset();
  g_rbStranger.reset();
}

void RbSetUp() {
  // Both connections exist even if the transport allocation below fails; the stranger gets no
  // further setup at all.
  g_rbRegistered = std::make_unique<CRtcServer>();
  g_rbStranger = std::make_unique<CRtcServer>();
  int hTransId = -1;
  if (AllocNewTransport(&hTransId) != 0) return;
  CRtcTransport* tp = RtcTransportAt(hTransId);
  tp->m_emTransState = emConnected;
  tp->m_tSrcAddr = kRbPeerAddr;
  // Borrowed pointer; ownership stays with g_rbRegistered. Its counterpart is m_hTransId below,
  // which leads from the connection back to the transport.
  tp->m_pcServer = g_rbRegistered.get();
  (void)AddTransportHash(kRbPeerAddr, hTransId);
  g_rbRegistered->m_hTransId = hTransId;

  const int registered = RbRegistration(kRegistrarBenchRegistered, hTransId, emRtcRegRegistered);
  if (registered >= 0) RtcRegAt(registered)->m_bRegistered = 1;
  const int challenged = RbRegistration(kRegistrarBenchChallenged, hTransId, emRtcRegChallenged);
  // A fixed nonce lets a text prepared in advance carry a digest answer computed for it.
  if (challenged >= 0) RtcRegAt(challenged)->m_strIssuedNonce = kRegistrarBenchNonce;

  // No application has taken the call yet, hence -1 as its handle.
  const int hCall = AllocNewCall(-1);
  if (hCall >= 0) {
    CRtcCall* call = RtcCallAt(hCall);
    call->m_strCallId = kRegistrarBenchCallId;
    call->m_strFromE164 = "2002";
    call->m_strToE164 = "1001";
    BenchText(call->m_achCallGuid, kRegistrarBenchCallId);
    call->m_emCallState = emRtcCallIncoming;
    // The call comes from the peer of the "registered" connection: 2002 calls 1001 over the
    // transport that also carries both registrations.
    call->m_tCallerAddr = kRbPeerAddr;
    tp->m_setCall.insert(hCall);
    call->SetTransport(hTransId);
  }
}

}  // namespace

bool RegistrarBenchUp() {
  if (g_rbUp) return true;
  ZurClockSetManual(true);
  // Has to precede zrtInitRtcAdapter, which is given IsListening and so needs the port choice by
  // then.
  RtcRegistrarLetSystemPickPort(true);
  TRtcAdapterCfg cfg{};
  cfg.IsListening = 1;
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  cfg.MaxCallNum = 4;
  // Two of the six are taken after a reset, which leaves four for registrations that texts bring
  // in.
  cfg.MaxRegNum = 6;
  cfg.IsUseSdpManager = 1;
  cfg.LogCallBack = [](const char*, uint32_t) {};
  if (zrtInitRtcAdapter(&cfg) != 0) return false;
  if (!BenchInstallUpCalls()) return false;
  g_rbUp = true;
  RegistrarBenchReset();
  return true;
}

void RegistrarBenchDown() {
  if (!g_rbUp) return;
  g_rbUp = false;
  {
    // The inner scope releases the lock before the adapter is destroyed. The bench's records go
    // first, while the connections they point to can still be marked as closing.
    CRtcLockGuard lock("RegistrarBenchDown");
    if (lock.Locked()) RbTearDown();
  }
  (void)zrtDestroyRtcAdapter();
  void* const none[4] = {nullptr, nullptr, nullptr, nullptr};
  (void)zrtSetAdapterCallBacks(none);
  RtcRegistrarLetSystemPickPort(false);
  ZurClockSetManual(false);
  // Comes after the adapter's end, so up-calls made during the shutdown are dropped too.
  BenchClearUpCalls();
}

void RegistrarBenchReset() {
  CRtcLockGuard lock("RegistrarBenchReset");
  if (!lock.Locked()) return;
  RbTearDown();
  RbSetUp();
  BenchClearUpCalls();
}

void RegistrarBenchText(const char* text, size_t size, bool registered) {
  CRtcServer* conn = registered ? g_rbRegistered.get() : g_rbStranger.get();
  // Null before the first reset and after RegistrarBenchDown; the text is then ignored.
  if (conn == nullptr) return;
  const auto length = static_cast<uint32_t>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
  conn->onTextData(text, length);  // takes the adapter lock itself
}

std::vector<std::string> RegistrarBenchUpCalls() { return BenchUpCalls(); }

int RegistrarBenchRegsInUse() {
  CRtcLockGuard lock("RegistrarBenchRegsInUse");
  // -1 means the count could not be taken, as opposed to 0 for no record in use.
  if (!lock.Locked()) return -1;
  int used = 0;
  // Runs over the configured number of slots, 6 here, and not just the two of the reset: a text
  // that opens one more registration raises the result from 2 to 3.
  for (int h = 0; h < g_tRtcAdapter.tCfg.MaxRegNum; ++h)
    if (const CRtcRegister* reg = RtcRegAt(h); reg != nullptr && reg->IsUsed()) ++used;
  return used;
}

}  // namespace rtcadaptertest
