// Signalling transports, server side (registrar mode): the accepted
// connection's handlers, binding registrations, calls and messages without a
// call to the connection they came on, the pending transport of a
// re-register, and closing a connection after its last frames went out.

#include "transport_server.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "adapter_state.h"
#include "body_codec.h"
#include "call.h"
#include "codec_text.h"
#include "conf_dispatch.h"
#include "register.h"
#include "rtc_log.h"
#include "transport.h"
#include "transport_client.h"

namespace {

std::atomic<bool> g_srvPickPort{false};

// Steps 2 and 4 of the binding: a new transport for the connection, keyed by
// the frame's peer address. Its handle, or -1.
int SrvAdopt(CRtcServer* conn, const tagReceivedAddrs& addrs) {
  int hTransId = -1;
  if (AllocNewTransport(&hTransId) != 0) return -1;
  CRtcTransport* tp = RtcTransportAt(hTransId);
  AddTransportHash(addrs.tPeerAddr, hTransId);
  tp->m_tSrcAddr = addrs.tPeerAddr;
  tp->m_emTransState = emConnected;
  tp->m_pcServer = conn;
  conn->m_hTransId = hTransId;
  return hTransId;
}

bool SrvTransportInUse(int hTransId) {
  CRtcTransport* tp = RtcTransportAt(hTransId);
  return tp != nullptr && tp->m_bUsed;
}

// A frame of a connection that may not send it: dropped; a connection that
// has no transport yet is closed.
void SrvCloseIfUnbound(CRtcServer* conn) {
  if (conn->m_hTransId == -1) RtcServerClose(conn);
}

}  // namespace

// ---------------------------------------------------------------- connection

void CRtcServer::onEstablished() {
  CRtcLockGuard lock("CRtcServer::onEstablished");
  if (!lock.Locked()) return;
  RtcLog(LOG_INFO, "[CRtcServer::onEstablished] Recv connected from client, context = %p, DstAddr = %s:%d <--- "
         "SrcAddr = %s:%d", static_cast<void*>(getContext()), getLocalAddr().c_str(), getLocalPort(),
         getPeerAddr().c_str(), getPeerPort());
}

void CRtcServer::onClose() {
  CRtcLockGuard lock("CRtcServer::onClose");
  if (!lock.Locked()) return;
  RtcLog(LOG_INFO, "[CRtcServer::onClose] network broken, m_hTransId = %d", m_hTransId);
  const bool closing = m_bClosing;
  m_bClosing = true;  // it is over: nothing closes it again
  if (m_hTransId == -1) {
    // A connection the adapter closed itself ended as it should.
    if (!closing) RtcLog(LOG_EXP, "[CRtcServer::onClose] Close error connect !");
    return;
  }
  DeleteTransport(m_hTransId);
}

void CRtcServer::onTextData(const char* data, uint32_t length) {
  CRtcLockGuard lock("CRtcServer::onTextData");
  if (!lock.Locked()) return;
  void* const context = static_cast<void*>(getContext());
  if (data == nullptr || length > kRtcMaxMsgLen) {
    RtcLog(LOG_EXP, "[CRtcServer::onTextData] Callback data is error. pchData = %p, len = %d",
           static_cast<const void*>(data), static_cast<int>(length));
    return;
  }
  if (m_bClosing) {
    RtcLog(LOG_DETAIL, "[CRtcServer::onTextData] connection %p is closing, frame dropped", static_cast<void*>(this));
    return;
  }
  TMsgHeader header;
  RtcPeekHeader(data, length, header);
  const tagReceivedAddrs addrs = RtcTpReceivedAddrs(*this);
  const std::string local = RtcAddrText(addrs.tLocalAddr);
  const std::string peer = RtcAddrText(addrs.tPeerAddr);
  if (RtcLogEnabled(LOG_INFO)) {
    const std::string shown = RtcTpMaskedText(data, length);
    RtcLog(LOG_INFO, "[CRtcServer::onTextData] DstAddr = %s:%d <--- SrcAddr = %s:%d, Buflen = %d, RecvBuf = %.*s",
           local.c_str(), addrs.tLocalAddr.wPort, peer.c_str(), addrs.tPeerAddr.wPort, static_cast<int>(length),
           static_cast<int>(shown.size()), shown.c_str());
  }
  if (header.m_strGuid.empty()) {
    RtcLog(LOG_EXP, "[CRtcServer::onTextData] Guid is Null !");
    SrvCloseIfUnbound(this);
    return;
  }
  int32_t msgClass = 0;
  int32_t msgType = 0;
  if (!RtcFindMsgName(header.m_strMsgId, &msgClass, &msgType)) {
    RtcLog(LOG_EXP, "[CRtcServer::onTextData] tHeader.m_strMsgId = %s error ! m_hTransId = %d, context = %p",
           header.m_strMsgId.c_str(), m_hTransId, context);
    SrvCloseIfUnbound(this);
    return;
  }
  RtcLog(LOG_DEBUG, "[CRtcServer::onTextData] Recv message from server, m_strMsgId = %s, m_strGuid = %s, emMsgType = "
         "%d, wMsgId = %u, m_hTransId = %d, context = %p", header.m_strMsgId.c_str(), header.m_strGuid.c_str(),
         msgClass, static_cast<unsigned>(msgType), m_hTransId, context);
  const auto wMsgType = static_cast<uint16_t>(msgType);

  if (msgClass == emRtcMsgClassReg) {
    int hReg = -1;
    bool allocated = false;
    if (GetReg(header, &hReg, &allocated) != 0) {
      SrvCloseIfUnbound(this);
      return;
    }
    // A record made for this frame goes again when the frame is not taken
    // up (no transport for it, or a malformed body): nothing else would
    // ever free it.
    if (ServerGetTpForReg(hReg, this, addrs, header) != 0) {
      if (allocated) RtcRegDrop(hReg);
      SrvCloseIfUnbound(this);
      return;
    }
    if (ProcessingRegMsg(data, length, header, hReg, wMsgType, addrs) != 0 && allocated) RtcRegDrop(hReg);
    return;
  }

  // Everything else only from a connection that carries a registered terminal.
  if (!RtcTpCarriesRegistered(m_hTransId)) {
    RtcLog(LOG_EXP, "[CRtcServer::onTextData] m_strMsgId = %s, m_strGuid = %s from a connection without a registered "
           "terminal, dropped, m_hTransId = %d", header.m_strMsgId.c_str(), header.m_strGuid.c_str(), m_hTransId);
    SrvCloseIfUnbound(this);
    return;
  }
  switch (msgClass) {
    case emRtcMsgClassCall:
    case emRtcMsgClassConf: {
      int hCall = -1;
      int bReject = 0;
      if (GetCall(header, &hCall, &bReject) != 0 || ServerGetTpForCall(hCall, this, addrs, header) != 0) return;
      if (bReject) {
        RejectCallMsg(hCall, header);
      } else if (msgClass == emRtcMsgClassCall) {
        ProcessingCallMsg(data, length, header, hCall, wMsgType, addrs);
      } else {
        ProcessingConfMsg(data, length, header, hCall, wMsgType);
      }
      RtcLog(LOG_DETAIL, "[CRtcServer::onTextData] Leave process Call message, wMsgType = %s, context = %p",
             header.m_strMsgId.c_str(), context);
      return;
    }
    case emRtcMsgClassWithoutCall:
      if (ServerGetTpForWithoutCall(this, addrs) != 0) return;
      ProcessingWithoutCallMsg(data, length, header, wMsgType, addrs);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- binding

int ServerGetTpForReg(int hReg, CRtcServer* conn, const tagReceivedAddrs& addrs, const TMsgHeader& header) {
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || conn == nullptr) return -1;
  int hTransId = conn->m_hTransId;
  const bool own = hTransId != -1 && hTransId == reg->hTransId;
  if (own) {
    // The registrant speaks on its own connection: a re-register waiting
    // elsewhere is moot.
    if (reg->m_hPendingTransId != -1) {
      RtcLog(LOG_INFO, "[ServerGetTpForReg] hReg = %d is back on hTransId = %d, forget the re-register on hTransId = "
             "%d", hReg, hTransId, reg->m_hPendingTransId);
      RtcRegForgetPending(*reg);
    }
    return 0;
  }
  const bool fresh = reg->emState == emRtcRegIdle && reg->hTransId == -1 && reg->m_hPendingTransId == -1;
  if (!fresh && header.m_strMsgId != g_achRtcRegMsgName[emRtcRegisterReq]) {
    RtcLog(LOG_EXP, "[ServerGetTpForReg] %s of hReg = %d on hTransId = %d, which does not carry it, dropped",
           header.m_strMsgId.c_str(), hReg, hTransId);
    return -1;
  }
  if (hTransId == -1) {
    hTransId = SrvAdopt(conn, addrs);
    if (hTransId == -1) {
      RtcLog(LOG_EXP, "[ServerGetTpForReg] Server alloc transport resource failed, hReg = %d", hReg);
      return -1;
    }
  }
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (fresh) {
    tp->m_setReg.insert(hReg);
    reg->hTransId = hTransId;
    return 0;
  }
  // A known registration on another connection: pending until the check.
  if (reg->m_hPendingTransId != hTransId) {
    RtcRegForgetPending(*reg);
    // A new attempt: a check recorded for this transport handle
    // belonged to an earlier connection that had it.
    if (reg->m_hVerifiedTransId == hTransId) reg->m_hVerifiedTransId = -1;
    reg->m_hPendingTransId = hTransId;
    reg->m_nPendingState = emRtcRegIdle;
    tp->m_setPendingReg.insert(hReg);
    RtcLog(LOG_INFO, "[ServerGetTpForReg] hReg = %d re-registers on hTransId = %d, stays on hTransId = %d until "
           "accepted", hReg, hTransId, reg->hTransId);
  }
  return 0;
}

void RtcServerMoveRegToPending(int hReg) {
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr || reg->m_hPendingTransId == -1) return;
  const int hNew = reg->m_hPendingTransId;
  const int hOld = reg->hTransId;
  TMsgHeader header = reg->m_tPendingHeader;
  RtcRegForgetPending(*reg);
  CRtcTransport* tp = RtcTransportAt(hNew);
  if (tp == nullptr || !tp->m_bUsed) return;
  RtcLog(LOG_EXP, "[ServerGetTpForReg] reconnect! update hTransId from %d to %d for hReg = %d", hOld, hNew, hReg);
  const bool old_alive = hOld != -1 && hOld != hNew && SrvTransportInUse(hOld);
  if (old_alive) RtcTransportAt(hOld)->m_setReg.erase(hReg);
  tp->m_setReg.insert(hReg);
  reg->hTransId = hNew;
  if (!old_alive) return;
  header.m_strMsgId = g_achRtcRegMsgName[emRtcRegisterRsp];
  TRtcRegRsp duplicated{};
  duplicated.m_emResult = emRtcAuthDuplicated;
  std::string text;
  RtcBuildBody(duplicated, header, text);
  TpSend(hOld, text);
  DeleteTransport(hOld);
}

int ServerGetTpForCall(int hCall, CRtcServer* conn, const tagReceivedAddrs& addrs, const TMsgHeader& header) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || conn == nullptr) return -1;
  int hTransId = conn->m_hTransId;
  if (hTransId != -1 && hTransId == call->m_hTransId) return 0;
  if (hTransId == -1) {
    hTransId = SrvAdopt(conn, addrs);
    if (hTransId == -1) {
      RtcLog(LOG_EXP, "[ServerGetTpForCall] Server alloc transport resource failed, hCall = %d", hCall);
      return -1;
    }
  }
  const int hOld = call->m_hTransId;
  if (hOld != -1 && SrvTransportInUse(hOld)) {
    // The peer came back on a new connection: the old one hears of it.
    RtcLog(LOG_EXP, "[ServerGetTpForCall] reconnect! update hTransId from %d to %d for hCall = %d", hOld, hTransId,
           hCall);
    CRtcTransport* old = RtcTransportAt(hOld);
    old->m_setCall.erase(hCall);
    TMsgHeader bye;
    bye.m_strGuid = header.m_strGuid;
    bye.m_strMsgId = g_achRtcCallMsgName[emRtcCallBye];
    bye.m_strFrom = header.m_strTo;
    bye.m_strTo = header.m_strFrom;
    TRtcDisconnect body{};
    std::snprintf(body.m_achCallId, sizeof(body.m_achCallId), "%s", header.m_strGuid.c_str());
    body.m_emReason = emRtcReasonElseWhereConf;
    std::string text;
    RtcBuildBody(body, bye, text);
    TpSend(hOld, text);
    // The old connection may still carry others: it goes only when unused.
    if (WhetherDeleteTP(hOld)) DeleteTransport(hOld);
  }
  CRtcTransport* tp = RtcTransportAt(hTransId);
  RtcTransportCancelDelayedDelete(*tp);
  tp->m_setCall.insert(hCall);
  call->SetTransport(hTransId);
  return 0;
}

int ServerGetTpForWithoutCall(CRtcServer* conn, const tagReceivedAddrs& addrs) {
  if (conn == nullptr) return -1;
  if (conn->m_hTransId != -1) return 0;
  if (SrvAdopt(conn, addrs) == -1) {
    RtcLog(LOG_EXP, "[ServerGetTpForCall] Server alloc transport resource failed");
    return -1;
  }
  return 0;
}

bool RtcTpCarriesRegistered(int hTransId) {
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (tp == nullptr || !tp->m_bUsed) return false;
  for (int hReg : tp->m_setReg) {
    const CRtcRegister* reg = RtcRegAt(hReg);
    if (reg != nullptr && reg->IsUsed() && reg->m_bRegistered && reg->hTransId == hTransId) return true;
  }
  return false;
}

// ---------------------------------------------------------------- closing

void RtcServerClose(CRtcServer* conn) {
  if (conn == nullptr || conn->m_bClosing) return;
  conn->m_bClosing = true;
  // The last frames (Duplicated, bye) go out before the close.
  conn->closeAfterWrites();
}

// ---------------------------------------------------------------- listening

std::string RtcRegistrarListenAddr(int32_t family) {
  const tagPFC_IPADDR* configured = RtcLocalAddr(family);
  if (configured != nullptr) {
    tagPFC_IPADDR addr = *configured;
    addr.nFamily = family;
    bool zero = true;
    for (int i = 0; i < RtcAddrByteCount(family); ++i) zero = zero && addr.abyAddr[i] == 0;
    if (!zero) return RtcAddrText(addr);
  }
  const char* any = std::getenv(kRtcRegistrarListenAnyEnv);
  if (any != nullptr && std::strcmp(any, "1") == 0) return {};
  return family == kRtcAddrFamilyV6 ? "::1" : "127.0.0.1";
}

void RtcRegistrarLetSystemPickPort(bool on) { g_srvPickPort.store(on); }
bool RtcRegistrarSystemPicksPort() { return g_srvPickPort.load(); }

int RtcRegistrarListenPort(int32_t family) {
  CWSSServerBase* server = RtcWssServer(family);
  return server == nullptr ? 0 : server->getListenPort();
}
