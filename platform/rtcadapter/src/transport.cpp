// Signalling transports: the transport pool and address map, opening and
// re-opening client connections, the send entries, and the client
// connection's handlers that route received frames by class. The server side
// (registrar mode) is in transport_server.cpp.

#include "transport.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "adapter_state.h"
#include "call.h"
#include "codec_text.h"
#include "conf_dispatch.h"
#include "register.h"
#include "rtc_log.h"
#include "transport_client.h"
#include "transport_server.h"
#include "wire_json.h"
#include "zur/os.h"

namespace {

// ---------------------------------------------------------------- client registry
// Every CRtcClient alive, by serial. Timers name clients by serial, so a
// timer that fires after its client is gone finds nothing. Own mutex: the
// deferred delete runs on a worker without the adapter lock.

std::mutex g_tpClientMutex;
// Holds the pointers that TpFreeClient and TpFreeAllClients delete, so a client leaves the map
// before it is destroyed.
std::map<uint64_t, CRtcClient*> g_tpClients;
uint64_t g_tpNextSerial = 1;

void TpRegisterClient(CRtcClient* client) {
  std::lock_guard<std::mutex> lock(g_tpClientMutex);
  // The serial is drawn and the entry added under one lock, so no two clients share a serial and
  // no lookup sees a half-made entry.
  client->m_qwSerial = g_tpNextSerial++;
  g_tpClients[client->m_qwSerial] = client;
}

// The lock covers the lookup only. It does not keep the client alive after the return, so the
// caller must check the client's life state before using it further.
CRtcClient* TpFindClient(uint64_t serial) {
  std::lock_guard<std::mutex> lock(g_tpClientMutex);
  auto it = g_tpClients.find(serial);
  return it == g_tpClients.end() ? nullptr : it->second;
}

void TpFreeClient(uint64_t serial) {
  CRtcClient* client = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_tpClientMutex);
    auto it = g_tpClients.find(serial);
    if (it == g_tpClients.end()) return;
    client = it->second;
    // Erased under the mutex but deleted after it is released, so the destructor does not run with
    // the registry locked. A second call with the same serial finds no entry and returns without
    // deleting twice.
    g_tpClients.erase(it);
  }
  delete client;
}

void TpFreeAllClients() {
  std::map<uint64_t, CRtcClient*> clients;
  {
    std::lock_guard<std::mutex> lock(g_tpClientMutex);
    // The swap empties the registry in one step, so a late timer finds no client while the old
    // ones are being deleted outside the lock.
    clients.swap(g_tpClients);
  }
  for (auto& [serial, client] : clients) delete client;
}

// ---------------------------------------------------------------- helpers

int TpSockFamily(int32_t family) { return family == kRtcAddrFamilyV6 ? AF_INET6 : AF_INET; }

// Tells a set address from an all-zero one, looking only at the bytes that the family uses.
bool TpAddrHasBytes(const tagPFC_IPADDR& addr) {
  const int n = RtcAddrByteCount(addr.nFamily);
  for (int i = 0; i < n; ++i)
    if (addr.abyAddr[i] != 0) return true;
  return false;
}


// Binds a registration to the transport a frame arrived on.
void TpBindReg(int hTransId, CRtcTransport& tp, int hReg) {
  // The insert fails when the registration is already bound to this transport, so the handle is
  // written only on the first frame and later frames cost one set lookup.
  if (!tp.m_setReg.insert(hReg).second) return;
  if (CRtcRegister* reg = RtcRegAt(hReg)) reg->hTransId = hTransId;
}

// Binds a call to the transport a frame arrived on.
void TpBindCall(int hTransId, CRtcTransport& tp, int hCall) {
  // As for registrations, only the first frame of a call on this transport does the work below.
  // That includes stopping a delayed delete, since the transport now has a user.
  if (!tp.m_setCall.insert(hCall).second) return;
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr) return;
  call->SetTransport(hTransId);
  call->m_bClientLink = 1;
  RtcTransportCancelDelayedDelete(tp);
}

std::string TpClientUrl(const CRtcClient& client) { return client.m_achUrl; }

// The connection could not be made (adapter lock held): retry, rebind, or
// give up and tell the registrations and calls that waited for it.
void TpHandleConnectErr(CRtcClient* client, const std::string& err) {
  // DeleteTransport has already detached this client through ResetFields, so no registration or
  // call waits for it and only the object is left to free.
  if (client->m_hTransId == -1) {
    RtcLog(LOG_EXP, "[CRtcClient::onConnectErr] context = %p, m_hTransId already delete",
           static_cast<void*>(client->m_pcConnectContext));
    client->m_emLife = CRtcClient::Life::Ending;
    RtcTpDestroyClient(client);
    return;
  }
  const bool ssl_timeout = err.starts_with(WSS_ERR_SSL_TIMEOUT);
  const bool bind_or_timeout = err.starts_with(WSS_ERR_BIND) || err.starts_with(WSS_ERR_CONNECT_TIMEOUT);
  bool give_up = ssl_timeout;
  // Ordinary errors get three retries: the count goes 0 to 1, 1 to 2 and 2 to 3, and the next
  // failure falls through. Bind errors and connect timeouts skip the retries and go to the rebind,
  // and an SSL timeout gives up at once. A timer that cannot be set also falls through.
  if (!give_up && !bind_or_timeout && client->m_nReconnectCount <= 2) {
    ++client->m_nReconnectCount;
    if (RtcTpScheduleConnect(client, g_tRtcAdapter.ConnectInterval, true)) return;
  }
  // The flag is set when the caller's own source address was bound. That address is swapped once
  // for the configured local one and the flag cleared, so this branch cannot repeat. With the
  // count back at 0, a steady ordinary error leads to 4 + 4 = 8 connects before giving up.
  if (!give_up && client->m_bLocalBind) {
    const tagPFC_IPADDR* local = RtcLocalAddr(client->m_nFamily);
    TWSSLocalBindOption option;
    if (local != nullptr && TpAddrHasBytes(*local)) {
      std::snprintf(option.achLocalAddr, sizeof(option.achLocalAddr), "%s", RtcAddrText(*local).c_str());
    }
    option.wPortStart = g_tRtcAdapter.tCfg.PortRangeStart;
    option.wPortEnd = g_tRtcAdapter.tCfg.PortRangeEnd;
    client->addBindOption(option);
    client->m_nReconnectCount = 0;
    client->m_bLocalBind = 0;
    RtcLog(LOG_INFO, "[CRtcClient::onConnectErr] %p Reset client ip = %s, addTimer connect to %s",
           static_cast<void*>(client), option.achLocalAddr, client->m_achUrl);
    if (RtcTpScheduleConnect(client, 0, false)) return;
  }

  const int hTransId = client->m_hTransId;
  CRtcTransport* tp = RtcTransportAt(hTransId);
  RtcLog(LOG_EXP, "[CRtcClient::onConnectErr] %p Client connected to server failed, m_hTransId = %d",
         static_cast<void*>(client), hTransId);
  // Set before DeleteTransport, whose switch then leaves the client alone. The RtcTpDestroyClient
  // at the end is the one place on this path that frees it.
  client->m_emLife = CRtcClient::Life::Ending;
  if (tp != nullptr) {
    for (const std::string& text : tp->m_queSend) {
      RtcLog(LOG_DEBUG, "[CRtcClient::onConnectErr] Client connected failed, clear queue = %s",
             RtcTpMaskedText(text.data(), text.size()).c_str());
    }
    tp->m_queSend.clear();

    // The set is moved out first, so callbacks cannot disturb the loop and DeleteTransport below
    // finds no registrations to notify a second time.
    const std::set<int> regs = std::move(tp->m_setReg);
    tp->m_setReg.clear();
    for (int hReg : regs) {
      CRtcRegister* reg = RtcRegAt(hReg);
      if (reg == nullptr || !reg->IsUsed()) continue;
      // Only a registration still waiting for its first answer is reported, with reason 2, and
      // cleared. One in another state merely loses its transport handle.
      if (g_tRtcAdapter.m_fnRegCallBack && reg->emState == emRtcRegRegistering) {
        TRtcUnRegMsg lost{};
        std::snprintf(lost.m_achCallId, sizeof(lost.m_achCallId), "%s", reg->RegGuid);
        lost.m_emReason = 2;
        NotifyRegisterMsg(hReg, emRtcRegTransportLost, &lost, sizeof(lost));
        RtcLog(LOG_EXP, "[CRtcClient::onConnectErr] callback, and clean the hReg = %d, hAppReg = %d", hReg,
               reg->hAppReg);
        reg->Clear();
      }
      reg->hTransId = -1;
      RtcLog(LOG_INFO, "[CRtcClient::onConnectErr] hReg = %d clean the m_hTransId = %d", hReg, hTransId);
    }

    const std::set<int> calls = std::move(tp->m_setCall);
    tp->m_setCall.clear();
    for (int hCall : calls) {
      CRtcCall* call = RtcCallAt(hCall);
      if (call == nullptr || !call->m_bUsed) continue;
      // Only a call still being set up gets the disconnect notice and is cleared. The guid is
      // copied into the message before Clear.
      if (g_tRtcAdapter.m_fnCallCallBack && call->m_emCallState == emRtcCallCalling) {
        TRtcDisconnect disc{};
        std::snprintf(disc.m_achCallId, sizeof(disc.m_achCallId), "%s", call->m_achCallGuid);
        disc.m_emReason = emRtcReasonNetworkConnectedFailed;
        disc.m_byExtension = 0;
        NotifyCallMsg(hCall, emRtcCallDisconnect, &disc, sizeof(disc));
        RtcLog(LOG_EXP, "[CRtcClient::onConnectErr] callback to upper, hCall = %d, hAppCall = %d", hCall,
               call->m_hAppCall);
        call->Clear();
      }
      call->SetTransport(-1);
      RtcLog(LOG_INFO, "[CRtcClient::onConnectErr] hCall = %d clean the m_hTransId = %d", hCall, hTransId);
    }
  }
  // Users and queue are gone by now, so this call drops pending re-registers, the address entry
  // and the slot itself.
  DeleteTransport(hTransId);
  RtcTpDestroyClient(client);
}

// A connect timer: runs the connect of a client without the adapter lock
// (the library may report at once), after checking under the lock that the
// client still belongs to a transport.
void TpRunConnect(uint64_t serial, bool reconnect) {
  CRtcClient* client = TpFindClient(serial);
  if (client == nullptr) return;
  std::string url;
  {
    CRtcLockGuard lock(reconnect ? "CRtcClient::reconnect" : "CRtcTransport::Connect");
    // TimerPending is the only state in which this timer may act. In any other state the client
    // has moved on and the timer does nothing.
    if (!lock.Locked() || client->m_emLife != CRtcClient::Life::TimerPending) return;
    // The transport was deleted while the timer was pending. DeleteTransport leaves such a client
    // to this timer, so it has to be destroyed here.
    if (client->m_hTransId == -1) {
      client->m_emLife = CRtcClient::Life::Ending;
      RtcTpDestroyClient(client);
      return;
    }
    // Copied under the lock because ResetFields wipes m_achUrl when the transport is deleted,
    // which can happen during the connect below.
    url = TpClientUrl(*client);
    // Must be set before the lock is released: it tells DeleteTransport to close the client
    // instead of waiting for a timer that has already fired.
    client->m_emLife = CRtcClient::Life::Connecting;
    if (reconnect) {
      RtcLog(LOG_INFO, "[CRtcClient::onConnectErr] %p the %d time reconnect to %s", static_cast<void*>(client),
             client->m_nReconnectCount, url.c_str());
    } else {
      RtcLog(LOG_DEBUG, "[Connect] AddTimer connect to %s", url.c_str());
    }
  }
  // On success the outcome arrives later through onEstablished, onConnectErr or onClose.
  if (client->connect(client->m_pcConnectContext, url, "", nullptr, 0)) return;
  CRtcLockGuard lock("CRtcClient::onConnectErr");
  // A handler may already have dealt with the failure inside connect and changed the state, for
  // instance to TimerPending for a retry. Checking for Connecting keeps one failure from being
  // handled twice.
  if (lock.Locked() && client->m_emLife == CRtcClient::Life::Connecting) {
    TpHandleConnectErr(client, "connect failed to start");
  }
}

// Secret keys of the messages whose values never reach the log.
constexpr const char* kTpSecretKeys[] = {"\"nonce\"",    "\"cnonce\"",     "\"response\"", "\"token\"",
                                         "\"password\"", "\"credential\"", "\"confpwd\""};

// The send line of a connection with the whole (masked) text, e.g.
// "[ServerSendTextData] hTransId = 3 SrcAddr = ... SendBuf = {...}".
void TpLogSentText(const char* name, int hTransId, const CWSSConn& conn, const std::string& text) {
  // Checked first because masking copies and searches the whole text.
  if (!RtcLogEnabled(LOG_INFO)) return;
  RtcLog(LOG_INFO, "[%s] hTransId = %d SrcAddr = %s:%d ---> DstAddr = %s:%d, BufLen = %d, SendBuf = %s", name,
         hTransId, conn.getLocalAddr().c_str(), conn.getLocalPort(), conn.getPeerAddr().c_str(), conn.getPeerPort(),
         static_cast<int>(text.size()), RtcTpMaskedText(text.data(), text.size()).c_str());
}

}  // namespace

// ---------------------------------------------------------------- addresses

bool RtcAddrIsValid(const tagPFC_IPADDR& addr) {
  if (addr.nFamily != kRtcAddrFamilyV4 && addr.nFamily != kRtcAddrFamilyV6) return false;
  // An address counts only with a known family, a non-zero host and a non-zero port, so neither a
  // wildcard address nor port 0 can become a key in the address map.
  return TpAddrHasBytes(addr) && addr.wPort != 0;
}

bool RtcAddrEqual(const tagPFC_IPADDR& a, const tagPFC_IPADDR& b) {
  TRtcAddrLess less;
  // Equality follows from the ordering: two addresses are equal when neither sorts before the
  // other.
  return !less(a, b) && !less(b, a);
}

// Returns an empty string for an unknown family or a failed conversion. The 64-byte buffer holds
// the longest IPv6 text, which needs 46 with its terminator.
std::string RtcAddrText(const tagPFC_IPADDR& addr) {
  if (addr.nFamily != kRtcAddrFamilyV4 && addr.nFamily != kRtcAddrFamilyV6) return {};
  char buf[64] = {};
  if (ZurInetNtop(TpSockFamily(addr.nFamily), addr.abyAddr, buf, sizeof(buf)) == nullptr) return {};
  return buf;
}

tagReceivedAddrs RtcTpReceivedAddrs(const CWSSConn& conn) {
  tagReceivedAddrs addrs;
  addrs.tLocalAddr = RtcTpAddrFromConn(conn.getLocalAddr(), conn.getLocalPort());
  addrs.tPeerAddr = RtcTpAddrFromConn(conn.getPeerAddr(), conn.getPeerPort());
  return addrs;
}

tagPFC_IPADDR RtcTpAddrFromConn(const std::string& text, uint16_t port) {
  tagPFC_IPADDR addr{};
  std::string host = text;
  const size_t pct = host.find('%');
  // Drops an IPv6 zone suffix, so fe80::1%eth0 becomes fe80::1 before parsing. A percent sign in
  // first or last place is no zone and is left in the text.
  if (pct != std::string::npos && pct != 0 && pct != host.size() - 1) host.resize(pct);
  if (ZurInetPton(AF_INET, host.c_str(), addr.abyAddr) == 1) {
    addr.nFamily = kRtcAddrFamilyV4;
  } else if (ZurInetPton(AF_INET6, host.c_str(), addr.abyAddr) == 1) {
    addr.nFamily = kRtcAddrFamilyV6;
  } else {
    // Clears what a failed parse may have written. The port is still filled in, but with all bytes
    // zero RtcAddrIsValid rejects the result.
    std::memset(addr.abyAddr, 0, sizeof(addr.abyAddr));
  }
  addr.wPort = port;
  return addr;
}

std::string RtcTpMaskedText(const char* text, size_t length) {
  // A null text gives an empty string whatever the length says. The input need not be terminated,
  // because the length is passed on.
  std::string out(text == nullptr ? "" : text, text == nullptr ? 0 : length);
  for (const char* key : kTpSecretKeys) {
    const size_t key_len = std::strlen(key);
    size_t pos = 0;
    while ((pos = out.find(key, pos)) != std::string::npos) {
      size_t p = pos + key_len;
      while (p < out.size() && (out[p] == ' ' || out[p] == '\t')) ++p;
      // The quoted word is not followed by a colon, so it is a value and not a key. The search
      // goes on behind it.
      if (p >= out.size() || out[p] != ':') {
        pos += key_len;
        continue;
      }
      ++p;
      while (p < out.size() && (out[p] == ' ' || out[p] == '\t')) ++p;
      // Only string values are replaced. For a number, object or null the search resumes at the
      // value.
      if (p >= out.size() || out[p] != '"') {
        pos = p;
        continue;
      }
      const size_t start = p + 1;
      // The end moves to the closing quote, stepping two characters over a backslash so that an
      // escaped quote does not end the value. An unterminated value runs to the end of the text.
      size_t end = start;
      while (end < out.size() && out[end] != '"') end += out[end] == '\\' ? 2 : 1;
      // The two-character step can overshoot: with 10 characters and a backslash at index 9, end
      // becomes 11 and is brought back to 10.
      end = std::min(end, out.size());
      out.replace(start, end - start, RtcMasked());
      // Continues behind the inserted mask, so the loop moves forward even if the mask is longer
      // or shorter than the value.
      pos = start + std::strlen(RtcMasked());
    }
  }
  return out;
}

// ---------------------------------------------------------------- records and pool

CRtcTransport::CRtcTransport() { Reset(); }

// Only forgets: it neither cancels the timer nor frees the connection objects.
// RtcTransportCancelDelayedDelete and the client or server teardown must therefore come first, as
// in DeleteTransport.
void CRtcTransport::Reset() {
  m_pcClient = nullptr;
  m_pcServer = nullptr;
  m_setReg.clear();
  m_setPendingReg.clear();
  m_setCall.clear();
  m_hTimer = 0;
  m_queSend.clear();
  m_bUsed = 0;
  m_emTransState = emTransIdle;
  m_tDstAddr = tagPFC_IPADDR{};
  m_tSrcAddr = tagPFC_IPADDR{};
}

// Handles are checked against tCfg.MaxRegNum in RtcTransportAt and AllocNewTransport, so
// max_transports must not be smaller than that.
int RtcTransportPoolInit(uint16_t max_transports) {
  g_tRtcAdapter.g_ptRtcTransport = std::make_unique<CRtcTransport[]>(max_transports);
  g_tRtcAdapter.m_nTpIndexId = 0;
  g_tRtcAdapter.m_wTpUsedNum = 0;
  g_tRtcAdapter.m_mapTpAddr.clear();
  return 0;
}

void RtcTransportPoolDestroy() {
  g_tRtcAdapter.g_ptRtcTransport.reset();
  g_tRtcAdapter.m_nTpIndexId = 0;
  g_tRtcAdapter.m_wTpUsedNum = 0;
  g_tRtcAdapter.m_mapTpAddr.clear();
  // The endpoints have stopped: no handler or timer can reach a client now.
  TpFreeAllClients();
}

uint16_t RtcTransportUsedNum() { return g_tRtcAdapter.m_wTpUsedNum; }

// Turns a handle into its slot, or null for -1, a handle out of range or a missing pool. It does
// not look at m_bUsed, so a slot that is free is returned as well.
CRtcTransport* RtcTransportAt(int hTransId) {
  if (!g_tRtcAdapter.g_ptRtcTransport || hTransId < 0 || hTransId >= g_tRtcAdapter.tCfg.MaxRegNum) return nullptr;
  return &g_tRtcAdapter.g_ptRtcTransport[hTransId];
}

CWSSContext* RtcTransportContext(int32_t family) {
  // In registrar mode the server endpoint of the family owns the context, otherwise the client
  // endpoint does. Null means that endpoint does not exist.
  if (g_tRtcAdapter.m_bRegistrarMode) {
    CWSSServerBase* server = RtcWssServer(family);
    return server == nullptr ? nullptr : server->getContext();
  }
  CWSSClient* endpoint = RtcWssClient(family);
  return endpoint == nullptr ? nullptr : endpoint->getOwnedContext();
}

CWSSContext* RtcTransportContextOf(const CRtcTransport& transport) {
  // A server connection is known by its source address and a client connection by its destination,
  // the same choice DeleteTransport makes for the map key.
  return RtcTransportContext(transport.m_pcServer != nullptr ? transport.m_tSrcAddr.nFamily
                                                             : transport.m_tDstAddr.nFamily);
}

int AllocNewTransport(int* hTransId) {
  TRtcAdapterState& st = g_tRtcAdapter;
  const int max = st.tCfg.MaxRegNum;
  int found = -1;
  if (st.g_ptRtcTransport && max > 0) {
    // The search starts at a moving index and wraps, which spreads use over the slots. With 4
    // slots, index 2 and slots 2 and 3 in use, it tries 2, 3 and then 0.
    if (st.m_nTpIndexId < 0 || st.m_nTpIndexId >= max) st.m_nTpIndexId = 0;
    for (int i = st.m_nTpIndexId; i < max && found < 0; ++i)
      if (!st.g_ptRtcTransport[i].m_bUsed) found = i;
    for (int i = 0; i < st.m_nTpIndexId && found < 0; ++i)
      if (!st.g_ptRtcTransport[i].m_bUsed) found = i;
  }
  if (found < 0) {
    RtcLog(LOG_EXP, "[AllocNewTransport] Alloc transport resource error! , Transport now UsedNum %d  ,Transport "
           "MaxNum %d. Reg UsedNum %d, MaxNum %d, Call UsedNum %d, MaxNum %d", st.m_wTpUsedNum, max,
           st.m_swUsedNum, max, RtcCallUsedNum(), RtcCallMaxNum());
    return -1;
  }
  // Moves by one for each successful allocation, whichever slot was found. The check above brings
  // it back to 0 once it reaches the maximum.
  ++st.m_nTpIndexId;
  CRtcTransport& tp = st.g_ptRtcTransport[found];
  // Reset clears m_bUsed too, so the slot is marked as used only afterwards.
  tp.Reset();
  tp.m_bUsed = 1;
  ++st.m_wTpUsedNum;
  if (hTransId != nullptr) *hTransId = found;
  RtcLog(LOG_DEBUG, "[AllocNewTransport] Alloc transport resource success! hTransId = %d", found);
  return 0;
}

int AddTransportHash(const tagPFC_IPADDR& tDestAddr, int hTransId) {
  if (!RtcAddrIsValid(tDestAddr)) {
    RtcLog(LOG_EXP, "[AddTransportHash] tDestAddr Is illegal !");
    return -1;
  }
  // emplace keeps an existing entry, so the first transport for an address stays the one that
  // FindTransport returns. The function still reports success.
  g_tRtcAdapter.m_mapTpAddr.emplace(tDestAddr, hTransId);
  RtcLog(LOG_DEBUG, "[AddTransportHash] Connecting to Ip = %s | Port:%d, hTransId = %d",
         RtcAddrText(tDestAddr).c_str(), tDestAddr.wPort, hTransId);
  return 0;
}

bool FindTransport(const tagPFC_IPADDR& addr, int* hTransId) {
  if (!RtcAddrIsValid(addr)) {
    RtcLog(LOG_EXP, "[FindTransport] Upper param is error.");
    return false;
  }
  auto it = g_tRtcAdapter.m_mapTpAddr.find(addr);
  if (it == g_tRtcAdapter.m_mapTpAddr.end()) {
    RtcLog(LOG_EXP, "[FindTransport] Not found transport resource, Ip:%s | Port:%d", RtcAddrText(addr).c_str(),
           addr.wPort);
    return false;
  }
  // The transport found may still be connecting; TpSend then queues the text. On failure the
  // caller's handle is left unchanged.
  if (hTransId != nullptr) *hTransId = it->second;
  RtcLog(LOG_INFO, "[FindTransport] Found hTransId = %d, Ip:%s | Port:%d", it->second, RtcAddrText(addr).c_str(),
         addr.wPort);
  return true;
}

// ---------------------------------------------------------------- connecting

int CRtcTransport::Connect(int hTransId, const tagPFC_IPADDR& tDestAddr, const tagPFC_IPADDR& tSrcAddr) {
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (hTransId == -1 || tp == nullptr || !RtcAddrIsValid(tDestAddr)) {
    RtcLog(LOG_EXP, "[Connect] Upper param is error.");
    return -1;
  }
  CRtcClient* client = RtcTpNewClient();
  // Stored before the checks below, so that after a later -1 the caller's DeleteTransport can find
  // the client and release it.
  tp->m_pcClient = client;

  const int32_t family = tDestAddr.nFamily;
  tagPFC_IPADDR local{};
  local.nFamily = family;
  // The caller's source address is bound only if it is valid and of the destination's family. The
  // flag set with it lets TpHandleConnectErr fall back once to the configured address.
  if (RtcAddrIsValid(tSrcAddr) && tSrcAddr.nFamily == family) {
    local = tSrcAddr;
    client->m_bLocalBind = 1;
  } else {
    if (const tagPFC_IPADDR* configured = RtcLocalAddr(family)) local = *configured;
    client->m_bLocalBind = 0;
  }

  const bool tls = g_tRtcAdapter.tCfg.IsUseTls != 0;
  const std::string host = RtcAddrText(tDestAddr);
  if (family == kRtcAddrFamilyV6) {
    if (!g_tRtcAdapter.tCfg.IsUseIpv6) {
      RtcLog(LOG_EXP, "[Connect] Upper param error! m_bUseIpv6 isn't set !");
      return -1;
    }
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    std::snprintf(client->m_achUrl, sizeof(client->m_achUrl), tls ? "wss://[%s]:%d" : "ws://[%s]:%d", host.c_str(),
                  tDestAddr.wPort);
  } else {
    std::snprintf(client->m_achUrl, sizeof(client->m_achUrl), tls ? "wss://%s:%d" : "ws://%s:%d", host.c_str(),
                  tDestAddr.wPort);
  }

  client->m_hTransId = hTransId;
  client->m_nFamily = family;
  TWSSLocalBindOption option;
  // An all-zero local address becomes an empty text, so the bind option names no particular
  // address and carries only the port range.
  const std::string local_text = TpAddrHasBytes(local) ? RtcAddrText(local) : std::string();
  std::snprintf(option.achLocalAddr, sizeof(option.achLocalAddr), "%s", local_text.c_str());
  option.wPortStart = g_tRtcAdapter.tCfg.PortRangeStart;
  option.wPortEnd = g_tRtcAdapter.tCfg.PortRangeEnd;
  client->addBindOption(option);
  RtcLog(LOG_INFO, "[Connect] Client = %s connect to %s, hTransId = %d, m_pcClient = %p", local_text.c_str(),
         client->m_achUrl, hTransId, static_cast<void*>(client));

  client->m_pcConnectContext = RtcTransportContext(family);
  // The connect runs later from a timer, not in this call, so the caller has time to set
  // m_tDstAddr, bind its user and queue its first message.
  if (client->m_pcConnectContext == nullptr || !RtcTpScheduleConnect(client, 10, false)) {
    RtcLog(LOG_EXP, "[Connect] Client connect error! hTransId = %d, m_pcClient = %p", hTransId,
           static_cast<void*>(client));
    return -1;
  }
  if (!tp->m_bUsed) {
    RtcLog(LOG_EXP, "[Connect] Client connect error! hTransId = %d, m_pcClient = %p", hTransId,
           static_cast<void*>(client));
    return -1;
  }
  // From here TpSend queues texts for this transport instead of refusing them.
  tp->m_emTransState = emConnecting;
  // Entered while still connecting, so further senders to the same address share this transport
  // instead of opening another.
  AddTransportHash(tDestAddr, hTransId);
  return 0;
}

CRtcClient* RtcTpNewClient() {
  auto* client = new CRtcClient();
  TpRegisterClient(client);
  return client;
}

bool RtcTpScheduleConnect(CRtcClient* client, uint32_t delayMs, bool reconnect) {
  CWSSContext* ctx = client->m_pcConnectContext;
  if (ctx == nullptr) return false;
  const uint64_t serial = client->m_qwSerial;
  // Set before the timer exists because TpRunConnect acts only on TimerPending, and a short delay
  // could expire before AddTimer returns.
  client->m_emLife = CRtcClient::Life::TimerPending;
  const WssTimerHandle timer = ctx->AddTimer(
      [serial, reconnect](WssTimerHandle) {
        TpRunConnect(serial, reconnect);
        return false;
      },
      delayMs);
  if (timer == 0) {
    // Without a timer nothing else will release the client. Idle tells DeleteTransport to destroy
    // it directly.
    client->m_emLife = CRtcClient::Life::Idle;
    return false;
  }
  return true;
}

void RtcTpDestroyClient(CRtcClient* client) {
  // Dead marks a client whose deletion is already arranged, so repeated calls do no harm.
  if (client == nullptr || client->m_emLife == CRtcClient::Life::Dead) return;
  client->m_emLife = CRtcClient::Life::Dead;
  // Freed on the worker once the library is done with the current event;
  // without a context the registry frees it at teardown.
  const uint64_t serial = client->m_qwSerial;
  if (CWSSContext* ctx = client->m_pcConnectContext) {
    // The timer carries only the serial. Should it not be created, the client stays registered and
    // is freed by TpFreeAllClients.
    ctx->AddTimer(
        [serial](WssTimerHandle) {
          TpFreeClient(serial);
          return false;
        },
        0);
  } else {
    // With no context there is no worker to defer to, so the client is deleted before this returns
    // and the caller must not touch it again.
    TpFreeClient(serial);
  }
}

// ---------------------------------------------------------------- sending

int TpSend(int hTransId, const std::string& text) {
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (tp == nullptr) {
    RtcLog(LOG_EXP, "[TpSend] Upper param is error, hTransId = %d !", hTransId);
    return -1;
  }
  RtcLog(LOG_DETAIL, "[TpSend] hTransId = %d, emTransState = %d, Message send start,msglen=%d !", hTransId,
         tp->m_emTransState, static_cast<int>(text.size()));
  if (text.size() > kRtcMaxMsgLen) {
    // The peer would close the connection on it.
    RtcLog(LOG_EXP, "[TpSend] message of %zu bytes is over the %zu byte limit, not sent, hTransId = %d", text.size(),
           kRtcMaxMsgLen, hTransId);
    return -1;
  }
  if (tp->m_emTransState == emConnected && tp->m_bUsed) {
    if (tp->m_pcClient != nullptr) {
      ClientSendTextData(*tp, hTransId, text);
    } else if (tp->m_pcServer != nullptr) {
      ServerSendTextData(*tp, hTransId, text);
    }
    return 0;
  }
  if (tp->m_emTransState == emConnecting && tp->m_bUsed) {
    // onEstablished sends the queue in this order once the connection is up. If the connection
    // fails for good, TpHandleConnectErr discards it.
    tp->m_queSend.push_back(text);
    RtcLog(LOG_DEBUG, "[TpSend] Push data to queue. hTransId = %d", hTransId);
    return 0;
  }
  RtcLog(LOG_EXP, "[TpSend] Message send error, CRtcTransport not emConnected !");
  return -1;
}

void ClientSendTextData(CRtcTransport& transport, int hTransId, const std::string& text) {
  CRtcClient* client = transport.m_pcClient;
  if (client == nullptr) return;
  // The text itself is logged, masked, only in registrar mode. Otherwise the line holds just the
  // two addresses.
  if (g_tRtcAdapter.m_bRegistrarMode) {
    TpLogSentText("ClientSendTextData", hTransId, *client, text);
  } else {
    RtcLog(LOG_INFO, "[ClientSendTextData] hTransId = %d SrcAddr = %s:%d ---> DstAddr = %s:%d", hTransId,
           client->getLocalAddr().c_str(), client->getLocalPort(), client->getPeerAddr().c_str(),
           client->getPeerPort());
  }
  client->writeData(text.data(), text.size(), WSS_MODE_TEXT);
}

void ServerSendTextData(CRtcTransport& transport, int hTransId, const std::string& text) {
  CRtcServer* server = transport.m_pcServer;
  if (server == nullptr) return;
  TpLogSentText("ServerSendTextData", hTransId, *server, text);
  server->writeData(text.data(), text.size(), WSS_MODE_TEXT);
}

void RtcTransportCancelDelayedDelete(CRtcTransport& transport) {
  if (transport.m_hTimer == 0) return;
  // The context is found through the transport's address family, so this must run before Reset
  // wipes the addresses and the timer id.
  if (CWSSContext* ctx = RtcTransportContextOf(transport)) ctx->DelTimer(transport.m_hTimer);
  transport.m_hTimer = 0;
}

bool WhetherDeleteTP(int hTransId) {
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (tp == nullptr) {
    RtcLog(LOG_EXP, "[WhetherDeleteTP] param error. hTransId = %d", hTransId);
    return false;
  }
  // Only bound registrations and calls count as users; a pending re-register does not keep the
  // transport. A bad handle gives false, so the caller has nothing to delete.
  if (tp->m_setReg.empty() && tp->m_setCall.empty()) {
    RtcLog(LOG_DEBUG, "[WhetherDeleteTP] hTransId = %d is used by no registration and no call", hTransId);
    return true;
  }
  return false;
}

void DeleteTransport(int hTransId) {
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (tp == nullptr) {
    RtcLog(LOG_EXP, "[DeleteTransport] param error. hTransId = %d", hTransId);
    return;
  }
  // Guards against a second delete of the same handle, which would otherwise lower the used count
  // twice.
  if (!tp->m_bUsed) {
    RtcLog(LOG_EXP, "[DeleteTransport] hTransId = %d, is not used!", hTransId);
    return;
  }
  const tagPFC_IPADDR* key = nullptr;
  if (CRtcClient* client = tp->m_pcClient) {
    // Sets the client's m_hTransId to -1, by which its later callbacks and its connect timer see
    // that the transport is gone. This also keeps onClose from calling back into this function.
    client->ResetFields();
    switch (client->m_emLife) {
      // Also covers an open connection, since onEstablished leaves the life state at Connecting.
      case CRtcClient::Life::Connecting:
        client->close();  // its onClose or onConnectErr frees it
        break;
      // Neither a timer nor a library event is outstanding, so nothing else would free the client.
      case CRtcClient::Life::Idle:
        RtcTpDestroyClient(client);
        break;
      default:  // a pending connect timer frees it; or it is ending already
        break;
    }
    RtcLog(LOG_INFO, "[DeleteTransport] hTransId = %d close m_pcClient = %p", hTransId, static_cast<void*>(client));
    tp->m_pcClient = nullptr;
    // Points into the slot, so the map entry has to be removed before Reset below clears the
    // address.
    key = &tp->m_tDstAddr;
  } else if (CRtcServer* server = tp->m_pcServer) {
    // Detached before it is closed, in the same order as the client branch.
    server->m_hTransId = -1;
    RtcServerClose(server);
    RtcLog(LOG_INFO, "[DeleteTransport] hTransId = %d close m_pcServer = %p", hTransId, static_cast<void*>(server));
    tp->m_pcServer = nullptr;
    key = &tp->m_tSrcAddr;
  } else {
    RtcLog(LOG_EXP, "[DeleteTransport] map addr is null! hTransId = %d", hTransId);
  }
  // Re-registers that waited on this connection are gone with it.
  const std::set<int> pending = std::move(tp->m_setPendingReg);
  tp->m_setPendingReg.clear();
  for (int hReg : pending) {
    CRtcRegister* reg = RtcRegAt(hReg);
    // A registration may by now wait on a different transport. Only one still pending on this
    // handle is made to forget it.
    if (reg == nullptr || !reg->IsUsed() || reg->m_hPendingTransId != hTransId) continue;
    RtcLog(LOG_INFO, "[DeleteTransport] hReg = %d, the re-register on hTransId = %d is gone, stays on hTransId = %d",
           hReg, hTransId, reg->hTransId);
    RtcRegForgetPending(*reg);
  }
  if (key != nullptr) {
    auto it = g_tRtcAdapter.m_mapTpAddr.find(*key);
    // The address may belong to another transport, because AddTransportHash keeps the first entry.
    // Only an entry naming this handle is removed.
    if (it != g_tRtcAdapter.m_mapTpAddr.end() && it->second == hTransId) {
      g_tRtcAdapter.m_mapTpAddr.erase(it);
      RtcLog(LOG_INFO, "[DeleteTransport] Deleted hash map success, hTransId = %d, %s | %d", hTransId,
             RtcAddrText(*key).c_str(), key->wPort);
    }
  }

  // Moved out before the callbacks, so that a change to the transport's set during a notification
  // cannot break the loop.
  const std::set<int> regs = std::move(tp->m_setReg);
  tp->m_setReg.clear();
  for (int hReg : regs) {
    CRtcRegister* reg = RtcRegAt(hReg);
    if (reg == nullptr || !reg->IsUsed()) continue;
    if (reg->hTransId == hTransId) {
      // Detached before the notification goes out. Reason 3 stands for a lost transport here,
      // while a connect that never succeeded reports 2.
      reg->hTransId = -1;
      if (g_tRtcAdapter.m_fnRegCallBack) {
        TRtcUnRegMsg lost{};
        std::snprintf(lost.m_achCallId, sizeof(lost.m_achCallId), "%s", reg->RegGuid);
        lost.m_emReason = 3;
        NotifyRegisterMsg(hReg, emRtcRegTransportLost, &lost, sizeof(lost));
        RtcLog(LOG_DEBUG, "[DeleteTransport] callback, hAppReg = %d hReg = %d clean the hTransId = %d",
               reg->hAppReg, hReg, hTransId);
      }
    } else {
      // The registration already uses another transport, so it keeps that one and gets no
      // notification.
      RtcLog(LOG_EXP, "[DeleteTransport] hReg = %d already update from hTransId = %d to hTransId = %d", hReg,
             hTransId, reg->hTransId);
    }
  }
  const std::set<int> calls = std::move(tp->m_setCall);
  tp->m_setCall.clear();
  for (int hCall : calls) {
    CRtcCall* call = RtcCallAt(hCall);
    if (call == nullptr) continue;
    // Calls are only detached here, without a callback. A later CallSend sees -1 and looks for a
    // transport again.
    if (call->m_hTransId == hTransId) call->SetTransport(-1);
    RtcLog(LOG_DEBUG, "[DeleteTransport] hCall = %d clean the hTransId = %d", hCall, hTransId);
  }

  // Must come before Reset, which zeroes the timer id and the addresses needed to find its
  // context.
  RtcTransportCancelDelayedDelete(*tp);
  tp->Reset();
  if (g_tRtcAdapter.m_wTpUsedNum > 0) --g_tRtcAdapter.m_wTpUsedNum;
}

int RegSend(int hReg, const std::string& text) {
  CRtcRegister* reg = RtcRegAt(hReg);
  if (reg == nullptr) return -1;
  if (reg->hTransId != -1) return TpSend(reg->hTransId, text);
  // Without a client link this side cannot open a connection to the peer, so the message fails
  // until the peer connects again.
  if (!reg->m_bClientLink) {
    RtcLog(LOG_EXP, "[RegSend] Link broken, Server can't connect to Client(Registrant) ! hReg = %d", hReg);
    return -1;
  }
  const tagPFC_IPADDR dst = reg->m_tRegReq.m_tReq.m_tServerAddr;
  int hTransId = -1;
  if (FindTransport(dst, &hTransId)) {
    // Shares the transport already known for the server address. It may be connected or still
    // connecting, and TpSend copes with both.
    RtcTransportAt(hTransId)->m_setReg.insert(hReg);
    reg->hTransId = hTransId;
    return TpSend(hTransId, text);
  }
  const int result = AllocNewTransport(&hTransId);
  if (result != 0) {
    RtcLog(LOG_EXP, "[RegSend] AllocNewTransport failed, hReg = %d", hReg);
    return result;
  }
  CRtcTransport* tp = RtcTransportAt(hTransId);
  tp->m_setReg.insert(hReg);
  if (CRtcTransport::Connect(hTransId, dst, reg->m_tRegReq.m_tReq.m_tRegAddr) != 0) {
    RtcLog(LOG_EXP, "[RegSend] Client connect failed! hReg = %d, hTransId = %d", hReg, hTransId);
    // The registration's hTransId is still -1 here, so DeleteTransport sends no loss notification
    // and the -1 returned is the only report.
    DeleteTransport(hTransId);
    return -1;
  }
  // Connect does not store the destination, yet DeleteTransport needs it as the map key and
  // RtcTransportContextOf needs its family.
  tp->m_tDstAddr = dst;
  reg->hTransId = hTransId;
  // Marks the registration as waiting, so TpHandleConnectErr reports it if the connection cannot
  // be made. The text below is queued, as the transport is still connecting.
  reg->emState = emRtcRegRegistering;
  return TpSend(hTransId, text);
}

int CallSend(int hCall, const std::string& text) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr) return -1;
  if (call->m_hTransId != -1) return TpSend(call->m_hTransId, text);
  // The local side is the caller's address when m_bCaller is 1 and the callee's otherwise. It is a
  // reference because a reconnect below clears it in the call itself, while the destination is a
  // copy.
  tagPFC_IPADDR& src = call->m_bCaller == 1 ? call->m_tCallerAddr : call->m_tCalleeAddr;
  const tagPFC_IPADDR dst = call->m_bCaller == 1 ? call->m_tCalleeAddr : call->m_tCallerAddr;
  int hTransId = -1;
  if (FindTransport(dst, &hTransId)) {
    CRtcTransport* tp = RtcTransportAt(hTransId);
    // Set only for a connection opened from this side. On an accepted one the flag keeps its
    // value.
    if (tp->m_pcClient != nullptr) call->m_bClientLink = 1;
    // The transport may be waiting for its delayed delete after its last user left, so the timer
    // has to stop before the call is added.
    RtcTransportCancelDelayedDelete(*tp);
    tp->m_setCall.insert(hCall);
    call->SetTransport(hTransId);
    return TpSend(hTransId, text);
  }
  if (call->m_emCallState == emRtcCallCalling) {
    // A call in the calling state opens its own connection, so this side may reconnect later too.
    // In other states the flag must already be set.
    call->m_bClientLink = 1;
  } else {
    if (!call->m_bClientLink) {
      RtcLog(LOG_EXP, "[CallSend] Link broken, Server can't connect to Client! hCall = %d", hCall);
      return -1;
    }
    // For a reconnect the old source address is dropped, so Connect uses the configured local
    // address instead.
    src = tagPFC_IPADDR{};
  }
  const int result = AllocNewTransport(&hTransId);
  if (result != 0) {
    RtcLog(LOG_EXP, "[CallSend] AllocNewTransport failed, hCall = %d", hCall);
    return result;
  }
  CRtcTransport* tp = RtcTransportAt(hTransId);
  tp->m_setCall.insert(hCall);
  if (CRtcTransport::Connect(hTransId, dst, src) != 0) {
    RtcLog(LOG_EXP, "[CallSend] Client connect failed! hCall = %d, hTransId = %d", hCall, hTransId);
    // Releases the slot and the client that Connect created. The call still has handle -1 and
    // stays without a transport.
    DeleteTransport(hTransId);
    return -1;
  }
  tp->m_tDstAddr = dst;
  call->SetTransport(hTransId);
  return TpSend(hTransId, text);
}

// Sends a message that belongs to no registration or call. Nothing is added to the transport's
// sets, so WhetherDeleteTP sees it as unused unless others share it.
int WithoutCallSend(const tagPFC_IPADDR& tSrc, const tagPFC_IPADDR& tDst, const std::string& text) {
  int hTransId = -1;
  if (!FindTransport(tDst, &hTransId)) {
    if (AllocNewTransport(&hTransId) != 0) {
      RtcLog(LOG_EXP, "[WithoutCallSend] AllocNewTransport failed");
      return -1;
    }
    if (CRtcTransport::Connect(hTransId, tDst, tSrc) != 0) {
      RtcLog(LOG_EXP, "[WithoutCallSend] connect failed! hTransId = %d", hTransId);
      DeleteTransport(hTransId);
      return -1;
    }
    // Set for the same reason as in RegSend: the map entry made by Connect is later removed by
    // this address.
    RtcTransportAt(hTransId)->m_tDstAddr = tDst;
  }
  return TpSend(hTransId, text);
}

// ---------------------------------------------------------------- the client connection

CRtcClient::CRtcClient() = default;
CRtcClient::~CRtcClient() = default;

// Clears what ties the client to a transport but keeps the serial, the life state and the connect
// context, all of which are needed to free it afterwards.
void CRtcClient::ResetFields() {
  std::memset(m_achUrl, 0, sizeof(m_achUrl));
  m_nReconnectCount = 0;
  m_nFamily = kRtcAddrFamilyV4;
  m_bLocalBind = 0;
  m_hTransId = -1;
}

void CRtcClient::onEstablished() {
  CRtcLockGuard lock("CRtcClient::onEstablished");
  if (!lock.Locked()) return;
  const std::string local = getLocalAddr();
  const std::string peer = getPeerAddr();
  CRtcTransport* tp = RtcTransportAt(m_hTransId);
  // The transport was deleted while the connect was under way. Closing leads to onClose, which
  // frees the client.
  if (m_hTransId == -1 || tp == nullptr) {
    RtcLog(LOG_EXP, "[CRtcClient::onEstablished] Client %p already closed! SrcAddr = %s:%d ---> DstAddr = %s:%d",
           static_cast<void*>(this), local.c_str(), getLocalPort(), peer.c_str(), getPeerPort());
    close();
    return;
  }
  m_nReconnectCount = 0;
  // Set before the queue is flushed. The adapter lock is held throughout, so a sender holding the
  // same lock cannot get a newer text in before the queued ones.
  tp->m_emTransState = emConnected;
  RtcLog(LOG_INFO, "[CRtcClient::onEstablished] Get connect to srever, context = %p, SrcAddr = %s:%d ---> DstAddr = "
         "%s:%d", static_cast<void*>(getContext()), local.c_str(), getLocalPort(), peer.c_str(), getPeerPort());
  while (!tp->m_queSend.empty()) {
    const std::string& text = tp->m_queSend.front();
    if (RtcLogEnabled(LOG_DETAIL)) {
      RtcLog(LOG_DETAIL, "[CRtcClient::onEstablished] Client send queue to server! BufLen = %d, SendBuf = %s",
             static_cast<int>(text.size()), RtcTpMaskedText(text.data(), text.size()).c_str());
    }
    writeData(text.data(), text.size(), WSS_MODE_TEXT);
    // Removed only after writeData, since text refers to the front element.
    tp->m_queSend.pop_front();
  }
}

void CRtcClient::onConnectErr() {
  CRtcLockGuard lock("CRtcClient::onConnectErr");
  if (!lock.Locked()) return;
  // In these states the client's end has already been decided elsewhere, so a late report must not
  // start a retry or a second delete.
  if (m_emLife == Life::Dead || m_emLife == Life::Ending) return;
  TpHandleConnectErr(this, getConnectErr());
}

void CRtcClient::onClose() {
  CRtcLockGuard lock("CRtcClient::onClose");
  if (!lock.Locked()) return;
  RtcLog(LOG_DETAIL, "[CRtcClient::onClose] %p %d", static_cast<void*>(this), m_hTransId);
  if (m_emLife == Life::Dead || m_emLife == Life::Ending) return;
  // Set before DeleteTransport, which then neither closes nor destroys the client. The call at the
  // end does that once, also when the transport was already gone.
  m_emLife = Life::Ending;
  if (m_hTransId != -1) DeleteTransport(m_hTransId);
  RtcTpDestroyClient(this);
}

void CRtcClient::onTextData(const char* data, uint32_t length) {
  CRtcLockGuard lock("CRtcClient::onTextData");
  if (!lock.Locked()) return;
  RtcTpReceiveText(m_hTransId, data, length, RtcTpReceivedAddrs(*this), this, getContext());
}

// Checks a received frame, finds its registration or call from the header and passes it on by
// message class. A frame that fails a check is logged or dropped, and the connection stays open.
// The client and context pointers serve only the log.
void RtcTpReceiveText(int hTransId, const char* data, uint32_t length, const tagReceivedAddrs& addrs,
                      const void* client, const void* context) {
  // The same limit as in TpSend, so neither side of the adapter handles a larger message.
  if (data == nullptr || length > kRtcMaxMsgLen) {
    RtcLog(LOG_EXP, "[CRtcClient::onTextData] Callback data is error! pchData = %p, len = %d",
           static_cast<const void*>(data), static_cast<int>(length));
    return;
  }
  TMsgHeader header;
  RtcPeekHeader(data, length, header);
  const std::string local = RtcAddrText(addrs.tLocalAddr);
  const std::string peer = RtcAddrText(addrs.tPeerAddr);
  if (RtcLogEnabled(LOG_DETAIL)) {
    const std::string shown = RtcTpMaskedText(data, length);
    RtcLog(LOG_DETAIL, "[CRtcClient::onTextData] DstAddr = %s:%d <--- SrcAddr = %s:%d, Buflen = %d, RecvBuf = %.*s",
           local.c_str(), addrs.tLocalAddr.wPort, peer.c_str(), addrs.tPeerAddr.wPort, static_cast<int>(length),
           static_cast<int>(shown.size()), shown.c_str());
  }
  // The guid is required before the lookups below, so a frame without one is dropped even if its
  // message name is known.
  if (header.m_strGuid.empty()) {
    RtcLog(LOG_EXP, "[CRtcClient::onTextData] Guid is Null !");
    return;
  }
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (hTransId == -1 || tp == nullptr) {
    RtcLog(LOG_EXP, "[CRtcClient::onTextData] return for client = %p, m_hTransId = -1 already closed!", client);
    return;
  }
  int32_t msgClass = 0;
  int32_t msgType = 0;
  if (!RtcFindMsgName(header.m_strMsgId, &msgClass, &msgType)) {
    RtcLog(LOG_EXP, "[CRtcClient::onTextData] m_strMsgId = %s error ! m_hTransId = %d, context = %p",
           header.m_strMsgId.c_str(), hTransId, context);
    return;
  }
  RtcLog(LOG_INFO, "[CRtcClient::onTextData] DstAddr = %s:%d <--- SrcAddr = %s:%d,, m_strMsgId = %s, m_strGuid = %s, "
         "m_hTransId = %d", local.c_str(), addrs.tLocalAddr.wPort, peer.c_str(), addrs.tPeerAddr.wPort,
         header.m_strMsgId.c_str(), header.m_strGuid.c_str(), hTransId);
  const auto wMsgType = static_cast<uint16_t>(msgType);
  switch (msgClass) {
    case emRtcMsgClassReg: {
      int hReg = -1;
      if (GetReg(header, &hReg) != 0) return;
      // Bound before processing, so a reply sent through RegSend during it goes out on this same
      // connection.
      TpBindReg(hTransId, *tp, hReg);
      ProcessingRegMsg(data, length, header, hReg, wMsgType, addrs);
      return;
    }
    case emRtcMsgClassCall:
    case emRtcMsgClassConf: {
      int hCall = -1;
      int bReject = 0;
      if (GetCall(header, &hCall, &bReject) != 0) return;
      // The call is bound even when it is about to be rejected, so it already has this transport
      // when RejectCallMsg runs.
      TpBindCall(hTransId, *tp, hCall);
      if (bReject) {
        RejectCallMsg(hCall, header);
      } else if (msgClass == emRtcMsgClassCall) {
        ProcessingCallMsg(data, length, header, hCall, wMsgType, addrs);
        RtcLog(LOG_DETAIL, "[CRtcClient::onTextData] Leave process Call message, wMsgType = %s, context = %p",
               header.m_strMsgId.c_str(), context);
      } else {
        ProcessingConfMsg(data, length, header, hCall, wMsgType);
        RtcLog(LOG_DETAIL, "[CRtcClient::onTextData] Leave process Conf message, wMsgType = %s, context = %p",
               header.m_strMsgId.c_str(), context);
      }
      return;
    }
    case emRtcMsgClassWithoutCall:
      // Nothing is bound for this class. The handler gets the two addresses instead of a handle,
      // the same kind of key that WithoutCallSend uses.
      ProcessingWithoutCallMsg(data, length, header, wMsgType, addrs);
      return;
    default:
      return;
  }
}
