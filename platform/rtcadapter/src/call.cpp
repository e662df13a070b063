// Calls: the record and its pool, the call map, the call operations of the
// flat API and the receive dispatchers of the call class and of the messages
// without a call. The call transactions are in call_tsx.cpp.

#include "call.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "adapter_state.h"
#include "body_codec.h"
#include "codec_text.h"
#include "rtc_log.h"
#include "transport.h"
#include "websocketwrapper/wsswrapper.h"
#include "zur/os.h"

namespace {

// The pool, its cursor and counter, and the call map (call id -> hCall; one
// call id may name several calls that differ by their numbers).
struct CallPool {
  // The index into this array is the hCall handle. The array is not resized between init and
  // destroy, so pointers from RtcCallAt stay valid in between, though the record behind one may be
  // cleared and taken again.
  std::unique_ptr<CRtcCall[]> records;
  uint16_t size = 0;
  // Slot at which the next search for a free record begins; it may equal size, which AllocNewCall
  // turns into 0.
  int32_t cursor = 0;
  // Goes up in AllocNewCall and down in CRtcCall::Clear, and nowhere else apart from the resets of
  // the pool.
  uint16_t used = 0;
  // Holds handles and not pointers, so a lookup goes through RtcCallAt and its range check.
  std::multimap<std::string, int> map;
};
CallPool g_callPool;

// Truncating copy that terminates the target: size 4 and "abcdef" give "abc". A null source gives
// empty text, and a target of size 0 is not touched.
void CallCopyText(char* dst, size_t size, const char* src) {
  if (size == 0) return;
  // One byte is held back for the terminator, and strnlen reads no further than that even if the
  // source has none.
  size_t n = src != nullptr ? strnlen(src, size - 1) : 0;
  if (n > 0) memcpy(dst, src, n);
  dst[n] = '\0';
}

// Takes the capacity from the array type, so a caller cannot pass a wrong size. It does not match
// pointers; those need the form above.
template <size_t N>
void CallCopyText(char (&dst)[N], const std::string& src) {
  CallCopyText(dst, N, src.c_str());
}

// The fixed fields of the API records may be filled to the last byte without a terminator, hence
// the bounded length.
std::string CallFixedText(const char* src, size_t size) { return std::string(src, strnlen(src, size)); }

// "user@a.b.c.d:port" or "user@[v6]:port"; the user alone for an address of
// neither family.
std::string CallPartyText(const std::string& user, const tagPFC_IPADDR& addr) {
  if (addr.nFamily != kRtcAddrFamilyV4 && addr.nFamily != kRtcAddrFamilyV6) return user;
  std::string host = RtcAddrText(addr);
  std::string text = user + "@";
  // The brackets separate the colons of an IPv6 address from the one in front of the port.
  if (addr.nFamily == kRtcAddrFamilyV6) {
    text += "[" + host + "]";
  } else {
    text += host;
  }
  return text + ":" + std::to_string(addr.wPort);
}

// Reads "user@host:port" of a received header into the user and the address
// (IPv4 unless the host holds a ':'; an unreadable host leaves it zero).
void CallPartyParse(const std::string& text, std::string& user, tagPFC_IPADDR& addr) {
  std::string host, port;
  user.clear();
  RtcGetUserPart(text, user);
  std::string parsed_user;
  RtcParseAddr(text, parsed_user, host, port);
  // Reset before the early return, so a party without a host leaves no address from an earlier use
  // in the output.
  addr = tagPFC_IPADDR{};
  if (host.empty()) return;
  // A colon inside the host can only come from an IPv6 address, since the port has been split off
  // by then. The family is set to V6 only when the conversion succeeds.
  if (host.find(':') != std::string::npos) {
    if (ZurInetPton(AF_INET6, host.c_str(), addr.abyAddr) == 1) addr.nFamily = kRtcAddrFamilyV6;
  } else {
    ZurInetPton(AF_INET, host.c_str(), addr.abyAddr);
  }
  char* end = nullptr;
  unsigned long value = strtoul(port.c_str(), &end, 10);
  // The port counts only if the whole text is a number in range. "5060" is taken; "5060x" and
  // "70000" leave the port at its initial value.
  if (!port.empty() && end != nullptr && *end == '\0' && value <= 0xFFFF) addr.wPort = static_cast<uint16_t>(value);
}

// setup / connect of a received frame: "from" and "to" parties into the
// caller or callee fields, the frame's addresses into the transport addresses.
void CallFillParamFromHeader(const TMsgHeader& header, const tagReceivedAddrs& addrs, bool from_is_caller,
                             TRtcCallParam& param) {
  std::string from_user, to_user;
  tagPFC_IPADDR from_addr, to_addr;
  CallPartyParse(header.m_strFrom, from_user, from_addr);
  CallPartyParse(header.m_strTo, to_user, to_addr);
  CallCopyText(param.m_achCallId, header.m_strGuid);
  // The sender of a "setup" is the caller, the sender of a "connect" is the callee. The flag maps
  // from and to onto the roles, so the record reads the same for both messages.
  if (from_is_caller) {
    CallCopyText(param.m_achCallerUser, from_user);
    CallCopyText(param.m_achCalleeUser, to_user);
    param.m_tCallerAddr = from_addr;
    param.m_tCalleeAddr = to_addr;
  } else {
    CallCopyText(param.m_achCalleeUser, from_user);
    CallCopyText(param.m_achCallerUser, to_user);
    param.m_tCalleeAddr = from_addr;
    param.m_tCallerAddr = to_addr;
  }
  param.m_tTransAddrs = addrs;
}

const char* CallMsgName(uint16_t wMsgType) { return RtcMsgNameOrUnknown(emRtcMsgClassCall, wMsgType); }

// Header of the messages built from the call's three texts.
TMsgHeader CallHeader(CRtcCall& call, uint16_t wMsgType, bool with_cseq) {
  // The parties are the plain numbers of the call, without the address part that setup and connect
  // add through CallPartyText.
  TMsgHeader header;
  header.m_strGuid = call.m_strCallId;
  // The name table is indexed without a check, so wMsgType must be a valid message of the call
  // class; the callers here pass constants.
  header.m_strMsgId = g_achRtcCallMsgName[wMsgType];
  header.m_strFrom = call.m_strFromE164;
  header.m_strTo = call.m_strToE164;
  // Incremented before use: Clear sets the counter to 0, so the first numbered message of a call
  // carries 1. Messages sent with false leave the counter alone.
  if (with_cseq) header.m_nCseq = static_cast<int32_t>(++call.m_nCSeq);
  return header;
}

void CallMapInsert(const std::string& callid, int hCall) {
  // A multimap would accept the same pair twice. Refusing it here means that the single erase in
  // CallMapErase removes the call completely.
  auto range = g_callPool.map.equal_range(callid);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == hCall) return;
  g_callPool.map.emplace(callid, hCall);
}

bool CallMapErase(const std::string& callid, int hCall) {
  auto range = g_callPool.map.equal_range(callid);
  for (auto it = range.first; it != range.second; ++it) {
    // Several calls can share the id, so the handle has to match too; erasing by key would drop
    // the other calls as well.
    if (it->second == hCall) {
      g_callPool.map.erase(it);
      return true;
    }
  }
  return false;
}

// Takes the call out of the call set of its transport (when it has one).
void CallLeaveTransport(CRtcCall& call) {
  // Needs m_hTransId and m_hCall, both of which Clear resets to -1, so it has to run before Clear.
  if (CRtcTransport* tp = RtcTransportAt(call.m_hTransId); tp != nullptr) tp->m_setCall.erase(call.m_hCall);
}

// The "setup" of a placed call (OnMakeCallMsg steps 5-7, also after a redirect).
int CallSendSetup(CRtcCall& call, const TRtcCallParam& param, const char* fail_text, const char* leave_text) {
  TMsgHeader header;
  header.m_strGuid = CallFixedText(param.m_achCallId, sizeof(param.m_achCallId));
  header.m_strMsgId = g_achRtcCallMsgName[emRtcCallSetup];
  // From and to are taken from param and not from the call, with the address appended, unlike the
  // short form made by CallHeader.
  header.m_strFrom =
      CallPartyText(CallFixedText(param.m_achCallerUser, sizeof(param.m_achCallerUser)), param.m_tCallerAddr);
  header.m_strTo =
      CallPartyText(CallFixedText(param.m_achCalleeUser, sizeof(param.m_achCalleeUser)), param.m_tCalleeAddr);
  header.m_nTsxVer = 1;
  header.m_nCseq = static_cast<int32_t>(++call.m_nCSeq);
  std::string text;
  RtcBuildBody(param, header, text);
  // Kept apart because Clear sets m_hCall to -1, and the log lines below still need the number.
  const int hCall = call.m_hCall;
  int result = CallSend(hCall, text);
  if (result != 0) {
    // A setup that could not be sent ends the call: the record returns to the pool, and the caller
    // must not use the handle after a nonzero result.
    CallLeaveTransport(call);
    call.Clear();
    RtcLog(LOG_EXP, fail_text, hCall);
  }
  RtcLog(LOG_DETAIL, leave_text, hCall);
  return result;
}

// The delayed release of a transport left by a transferred call's "bye": it
// acts only when the transport still holds this timer and nothing uses it.
void CallOnTransportReleaseTimer(int hTransId, WssTimerHandle timer) {
  // Runs as a timer callback, outside any API call, so it takes the adapter lock itself and gives
  // up when it cannot get it.
  CRtcLockGuard guard("CallTransportRelease");
  if (!guard.Locked()) return;
  CRtcTransport* tp = RtcTransportAt(hTransId);
  // The slot may have been released and taken again since the timer was armed. Comparing the
  // stored handle with the one that fired tells this transport's timer from a stale one.
  if (tp == nullptr || !tp->m_bUsed || tp->m_hTimer != timer) return;
  RtcLog(LOG_INFO, "[ProcessingCallMsg] bye: bTransfer delete hTransId = %d, m_hTimer = %p now", hTransId,
         reinterpret_cast<void*>(static_cast<uintptr_t>(timer)));
  // The timer has fired, so its handle is dropped whether or not the transport is deleted below.
  tp->m_hTimer = 0;
  if (!WhetherDeleteTP(hTransId)) return;  // a registration or call came back meanwhile
  DeleteTransport(hTransId);
}

void CallArmTransportRelease(int hTransId) {
  CRtcTransport* tp = RtcTransportAt(hTransId);
  if (tp == nullptr) return;
  CWSSContext* context = RtcTransportContextOf(*tp);
  // Without a context no timer can be armed, so the transport is deleted at once and does not
  // linger.
  if (context == nullptr) {
    DeleteTransport(hTransId);
    return;
  }
  // An earlier delayed delete is cancelled before its handle is overwritten below; afterwards it
  // could no longer be reached.
  RtcTransportCancelDelayedDelete(*tp);
  // The wrapper runs timer callbacks without its own lock, so the adapter
  // lock stays held around AddTimer.
  tp->m_hTimer = context->AddTimer(
      [hTransId](WssTimerHandle timer) {
        // The lambda holds the index and not the pointer, so the callback looks the transport up
        // again and notices if it has gone.
        CallOnTransportReleaseTimer(hTransId, timer);
        return false;
      },
      kRtcTransferTpReleaseMs);
  RtcLog(LOG_INFO, "[ProcessingCallMsg] bye: bTransfer delete hTransId = %d, m_hTimer = %p later", hTransId,
         reinterpret_cast<void*>(static_cast<uintptr_t>(tp->m_hTimer)));
}

}  // namespace

// ---------------------------------------------------------------- record

CRtcCall::CRtcCall() = default;

CRtcCall::~CRtcCall() {
  // At teardown the WebSocket contexts (and their timers) are gone already;
  // a timer left would find no pool and do nothing. Only free the transactions.
  for (auto& [key, tsx] : m_mapTsx) {
    // Same sequence as in Clear: force the end state, run one last event, then clear the
    // transaction. The pool and its map are not touched here.
    rtc_tsx_set_state(tsx.get(), RTC_TSX_STATE_TERMINATED);
    rtc_event event;
    event.emEventId = USER;
    (void)rtc_tsx_run(tsx.get(), &event);
    rtc_tsx_clear(tsx.get());
  }
}

void CRtcCall::Clear() {
  // A record that is not in use is left alone, so a second Clear cannot lower the used counter
  // twice.
  if (!m_bUsed) return;
  m_bUsed = 0;
  if (g_callPool.used > 0) --g_callPool.used;
  // The erase needs the call id and the handle, both of which are reset further down.
  CallMapErase(m_strCallId, m_hCall);
  RtcLog(LOG_INFO, "[CRtcCall::Clear] Erase hCall = %d from map, callid = %s, fromE164 = %s, toE164 = %s", m_hCall,
         m_strCallId.c_str(), m_strFromE164.c_str(), m_strToE164.c_str());
  // The iterator moves on by erasing, so each transaction is destroyed after its own cleanup and
  // the map is empty when the loop ends.
  for (auto it = m_mapTsx.begin(); it != m_mapTsx.end(); it = m_mapTsx.erase(it)) {
    rtc_transaction* tsx = it->second.get();
    rtc_tsx_set_state(tsx, RTC_TSX_STATE_TERMINATED);
    rtc_event event;
    event.emEventId = USER;
    (void)rtc_tsx_run(tsx, &event);
    // A timer still pending would fire for a transaction that no longer exists, so it is deleted
    // before the transaction is cleared.
    if (tsx->timer != 0) {
      RtcLog(LOG_INFO, "[CRtcCall::Clear]tsx=%p, hTimerJ=%p, m_hTransId=%d, need delTimer", static_cast<void*>(tsx),
             reinterpret_cast<void*>(static_cast<uintptr_t>(tsx->timer)), m_hTransId);
      // The context is chosen by the family of the callee address, so that address may be reset
      // only after this loop.
      if (CWSSContext* context = RtcTransportContext(m_tCalleeAddr.nFamily)) context->DelTimer(tsx->timer);
      tsx->timer = 0;
    }
    rtc_tsx_clear(tsx);
  }
  m_strCallId.clear();
  m_strFromE164.clear();
  m_strToE164.clear();
  m_bCaller = 0;
  m_tCallerAddr = tagPFC_IPADDR{};
  m_tCalleeAddr = tagPFC_IPADDR{};
  m_bClientLink = 0;
  bTransfer = 0;
  m_nPeerTsxVer = 0;
  m_nCSeq = 0;
  // The transaction objects are gone by now, so the remaining containers that refer to
  // transactions are emptied too.
  m_listSendTsx.clear();
  m_listFindTsx.clear();
  m_mapSubTsx.clear();
  m_emCallState = emRtcCallIdle;
  m_hAppCall = -1;
  m_hCall = -1;
  m_hTransId = -1;
  memset(m_achCallGuid, 0, sizeof(m_achCallGuid));
}

// ---------------------------------------------------------------- pool

int RtcCallPoolInit(uint16_t max_calls) {
  // A repeated init first drops the old pool with its map. If the allocation then fails, the size
  // stays 0 and RtcCallAt and AllocNewCall refuse to work.
  RtcCallPoolDestroy();
  g_callPool.records.reset(new (std::nothrow) CRtcCall[max_calls]);
  // Asking for zero calls is valid and gives an empty pool.
  if (!g_callPool.records && max_calls > 0) return -1;
  g_callPool.size = max_calls;
  g_callPool.cursor = 0;
  g_callPool.used = 0;
  return 0;
}

void RtcCallPoolDestroy() {
  // Destroys the records through their destructor, not through Clear, so the counter and the map
  // are reset separately here.
  g_callPool.records.reset();
  g_callPool.size = 0;
  g_callPool.cursor = 0;
  g_callPool.used = 0;
  g_callPool.map.clear();
}

uint16_t RtcCallUsedNum() { return g_callPool.used; }
uint16_t RtcCallMaxNum() { return g_callPool.size; }

// Checks the range only. A free record is returned as well, so callers that need a live call also
// test m_bUsed.
CRtcCall* RtcCallAt(int hCall) {
  if (!g_callPool.records || hCall < 0 || hCall >= g_callPool.size) return nullptr;
  return &g_callPool.records[hCall];
}

int AllocNewCall(int hAppCall) {
  CallPool& pool = g_callPool;
  if (pool.size == 0) return -1;
  if (pool.cursor < 0 || pool.cursor >= pool.size) pool.cursor = 0;
  // The search covers start to the end and then 0 to start - 1. With size 4, cursor 2 and slot 2
  // busy, slot 3 is found and the cursor becomes 3.
  const int start = pool.cursor;
  int found = -1;
  for (int i = start; i < pool.size && found < 0; ++i)
    if (!pool.records[i].m_bUsed) found = i;
  for (int i = 0; i < start && found < 0; ++i)
    if (!pool.records[i].m_bUsed) found = i;
  if (found < 0) return -1;
  // Moves one past the starting slot, not past the found one. A handle released a moment ago is
  // therefore usually not the next one given out, which helps to keep late messages apart from a
  // new call.
  pool.cursor = start + 1;
  CRtcCall& call = pool.records[found];
  // Only the handles are set here. The map entry follows when the call id is known, in
  // OnMakeCallMsg or on a received setup.
  call.m_bUsed = 1;
  ++pool.used;
  call.m_hAppCall = hAppCall;
  call.m_hCall = found;
  return found;
}

int FindCall(const std::string& callid, const std::string& localE164, const std::string& remoteE164) {
  auto range = g_callPool.map.equal_range(callid);
  for (auto it = range.first; it != range.second; ++it) {
    const CRtcCall* call = RtcCallAt(it->second);
    if (call == nullptr) continue;
    // One matching number is enough among calls with the same id. m_strFromE164 is the local side
    // for placed and received calls alike, because the setup handler stores the callee there.
    if (call->m_strFromE164 == localE164 || call->m_strToE164 == remoteE164) {
      RtcLog(LOG_INFO, "[FindCall] Find hCall = %d by callid = %s, fromE164 = %s, toE164 = %s", it->second,
             callid.c_str(), localE164.c_str(), remoteE164.c_str());
      return it->second;
    }
  }
  // Normal for the first setup of an incoming call, which GetCall answers by taking a new record.
  RtcLog(LOG_EXP,
         "[FindCall] Not found hCall by callid = %s, fromE164 = %s, toE164 = %s (Warning: maybe setup message !)",
         callid.c_str(), localE164.c_str(), remoteE164.c_str());
  return -1;
}

int GetCall(const TMsgHeader& header, int* hCall, int* bReject) {
  *hCall = -1;
  *bReject = 0;
  TRtcCallKey key;
  RtcGetCallKey(header, key);
  int found = FindCall(key.m_strCallId, key.m_strLocal, key.m_strRemote);
  if (found >= 0) {
    *hCall = found;
    return 0;
  }
  // A bye for an unknown call has nothing to end, so no record is spent on it.
  if (header.m_strMsgId == g_achRtcCallMsgName[emRtcCallBye]) return -1;
  // There is no application handle yet for a call that arrives from the network, hence -1.
  int taken = AllocNewCall(-1);
  if (taken < 0) {
    RtcLog(LOG_EXP, "[GetCall] Receive %s message, alloc call resource error ! hcall now UsedNum %d , hcall MaxNum %d .",
           header.m_strMsgId.c_str(), g_callPool.used, g_callPool.size);
    return -1;
  }
  RtcLog(LOG_DEBUG, "[GetCall] Receive %s message, alloc hCall = %d success !", header.m_strMsgId.c_str(), taken);
  // Only a setup may open a call. For other messages a record is taken all the same, because
  // RejectCallMsg needs one in use to send its bye.
  if (header.m_strMsgId != g_achRtcCallMsgName[emRtcCallSetup]) {
    *bReject = 1;
    RtcLog(LOG_EXP, "[GetCall] MsgId = %s carried error callid = %s", header.m_strMsgId.c_str(),
           header.m_strGuid.c_str());
  }
  *hCall = taken;
  return 0;
}

int RejectCallMsg(int hCall, const TMsgHeader& header) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  TMsgHeader bye;
  bye.m_strGuid = header.m_strGuid;
  bye.m_strMsgId = g_achRtcCallMsgName[emRtcCallBye];
  // From and to are swapped, since the answer goes back to the sender. They come from the header
  // because a record just taken has no texts of its own.
  bye.m_strFrom = header.m_strTo;
  bye.m_strTo = header.m_strFrom;
  TRtcDisconnect body{};
  CallCopyText(body.m_achCallId, header.m_strGuid);
  body.m_emReason = emRtcReasonAbnormalPeer;
  std::string text;
  RtcBuildBody(body, bye, text);
  int result = CallSend(hCall, text);
  // The temporary record is given back even if the bye could not be sent; leaving the transport
  // has to come first.
  CallLeaveTransport(*call);
  call->Clear();
  return result;
}

// ---------------------------------------------------------------- call operations

int OnMakeCallMsg(int hCall, const TRtcCallParam* param, uint16_t wBufLen) {
  RtcLog(LOG_DETAIL, "[OnMakeCallMsg] Enter makecall hCall = %d", hCall);
  CRtcCall* call = RtcCallAt(hCall);
  // wBufLen must cover the whole structure, because the fields are read through the pointer
  // without further checks.
  if (call == nullptr || !call->m_bUsed || param == nullptr || wBufLen < sizeof(TRtcCallParam)) {
    RtcLog(LOG_EXP, "[OnMakeCallMsg] Upper param is error, hCall = %d, wBufLen = %d", hCall, wBufLen);
    return -1;
  }
  // Only a fresh or cleared record may place a call; a second attempt on the same handle leaves
  // the running call untouched.
  if (call->m_emCallState != emRtcCallIdle) {
    RtcLog(LOG_EXP, "[OnMakeCallMsg] Repeated call! hCall = %d, emCallState = %d, hTransId = %d", hCall,
           call->m_emCallState, call->m_hTransId);
    return -1;
  }
  call->m_emCallState = emRtcCallCalling;
  call->m_bCaller = 1;
  call->m_strCallId = CallFixedText(param->m_achCallId, sizeof(param->m_achCallId));
  call->m_strFromE164 = CallFixedText(param->m_achCallerUser, sizeof(param->m_achCallerUser));
  call->m_strToE164 = CallFixedText(param->m_achCalleeUser, sizeof(param->m_achCalleeUser));
  // Entered before the setup is sent, so that an answer can be matched to this call. If sending
  // fails, the Clear in CallSendSetup takes the entry out again.
  CallMapInsert(call->m_strCallId, hCall);
  call->m_tCalleeAddr = param->m_tCalleeAddr;
  call->m_tCallerAddr = param->m_tLocalAddr;
  CallCopyText(call->m_achCallGuid, call->m_strCallId);
  // Kept on the record because a redirect needs them: CallOnRedirectReceived builds the second
  // setup without the application.
  call->m_tVendor = param->m_tVendor;
  call->m_tConfDesc = param->m_tConfDesc;
  call->m_tTermSet = param->m_tTermSet;
  CallCopyText(call->m_achCallerName, sizeof(call->m_achCallerName), param->m_achCaller);
  return CallSendSetup(*call, *param, "[OnMakeCallMsg] CallSend setup failed! hCall = %d",
                       "[OnMakeCallMsg] Leave makecall hCall = %d");
}

int OnAnswerCallMsg(int hCall, const TRtcCallParam* param, uint16_t wBufLen) {
  RtcLog(LOG_DETAIL, "[OnAnswerCallMsg] Enter answercall hCall = %d", hCall);
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed || param == nullptr || wBufLen < sizeof(TRtcCallParam)) {
    RtcLog(LOG_EXP, "[OnAnswerCallMsg] Upper param is error, hCall = %d, wBufLen = %d", hCall, wBufLen);
    return -1;
  }
  call->m_emCallState = emRtcCallConnected;
  TMsgHeader header;
  header.m_strGuid = CallFixedText(param->m_achCallId, sizeof(param->m_achCallId));
  header.m_strMsgId = g_achRtcCallMsgName[emRtcCallConnect];
  // The answering side is the callee, so the callee is the sender here, the reverse of a setup.
  header.m_strFrom =
      CallPartyText(CallFixedText(param->m_achCalleeUser, sizeof(param->m_achCalleeUser)), param->m_tCalleeAddr);
  header.m_strTo =
      CallPartyText(CallFixedText(param->m_achCallerUser, sizeof(param->m_achCallerUser)), param->m_tCallerAddr);
  header.m_nTsxVer = 1;
  header.m_nCseq = static_cast<int32_t>(++call->m_nCSeq);
  std::string text;
  RtcBuildBody(*param, header, text);
  int result = CallSend(hCall, text);
  RtcLog(LOG_DETAIL, "[OnAnswerCallMsg] Leave answercall hCall = %d", hCall);
  // The application is told about the connection after the send and independently of its result,
  // which goes back through the return value.
  NotifyCallMsg(hCall, emRtcCallConnect, param, sizeof(TRtcCallParam));
  return result;
}

int OnDropCallMsg(int hCall, const TRtcDisconnect* disconnect, uint16_t wBufLen) {
  RtcLog(LOG_DETAIL, "[OnDropCallMsg] Enter dropcall hCall = %d", hCall);
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed || disconnect == nullptr || wBufLen < sizeof(TRtcDisconnect)) {
    RtcLog(LOG_EXP, "[OnDropCallMsg] Upper param is error, hCall = %d, wBufLen = %d", hCall, wBufLen);
    return -1;
  }
  // Handles are reused, so the id has to match the one stored for the call. A late drop for an
  // ended call cannot hit the one that now owns the record.
  if (strncmp(disconnect->m_achCallId, call->m_achCallGuid, sizeof(call->m_achCallGuid)) != 0) {
    RtcLog(LOG_EXP, "[OnDropCallMsg] error! callid = %s is not equal %s",
           CallFixedText(disconnect->m_achCallId, sizeof(disconnect->m_achCallId)).c_str(),
           CallFixedText(call->m_achCallGuid, sizeof(call->m_achCallGuid)).c_str());
    return -1;
  }
  // The header copies the call's texts, so it is built before the record is cleared.
  TMsgHeader header = CallHeader(*call, emRtcCallBye, true);
  std::string text;
  RtcBuildBody(*disconnect, header, text);
  call->m_emCallState = emRtcCallDropping;
  int result = CallSend(hCall, text);
  RtcLog(LOG_DETAIL, "[OnDropCallMsg] Leave dropcall hCall = %d", hCall);
  // Has to happen before Clear, because NotifyCallMsg reads m_hAppCall from the record.
  NotifyCallMsg(hCall, emRtcCallDisconnect, disconnect, sizeof(TRtcDisconnect));
  // The record is released whatever the send gave; its transport must not
  // keep a handle that a later call will reuse.
  CallLeaveTransport(*call);
  call->Clear();
  RtcLog(LOG_DETAIL, "[OnDropCallMsg] Clean the call resource, hCall = %d", hCall);
  return result;
}

int SendKeepAliveMsg(int hCall) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  std::string text;
  // A request, so it takes the next number of the call's sequence.
  RtcBuildEmptyBody(CallHeader(*call, emRtcCallKeepAlive, true), text);
  return CallSend(hCall, text);
}

int SendKeepAliveRspMsg(int hCall) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  std::string text;
  // An answer, so it does not advance the sequence counter.
  RtcBuildEmptyBody(CallHeader(*call, emRtcCallKeepAliveRsp, false), text);
  return CallSend(hCall, text);
}

int SendRedirectMsg(int hCall, const TRtcRedirect* redirect) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return -1;
  const TRtcRedirect cleared{};
  std::string text;
  // A null pointer is allowed and sends a cleared redirect record.
  RtcBuildBody(redirect != nullptr ? *redirect : cleared, CallHeader(*call, emRtcCallRedirect, false), text);
  return CallSend(hCall, text);
}

int NotifyCallMsg(int hCall, uint16_t wMsgType, const void* body, uint16_t wBufLen) {
  CRtcCall* call = RtcCallAt(hCall);
  if (hCall == -1 || call == nullptr) {
    RtcLog(LOG_EXP, "[NotifyCallMsg] Upper param is error.");
    return -1;
  }
  // Without a registered callback there is nobody to tell, and the caller gets -1.
  if (!g_tRtcAdapter.m_fnCallCallBack) return -1;
  RtcLog(LOG_DETAIL, "[NotifyCallMsg] hAppCall = %d, hCall = %d, wMsgType = %d, wBufLen = %d!", call->m_hAppCall,
         hCall, wMsgType, wBufLen);
  return RtcUpCallCall(call->m_hAppCall, hCall, wMsgType, body, wBufLen);
}

// ---------------------------------------------------------------- receive

namespace {

// A received body that does not decode is dropped; a record taken for it
// alone (a fresh "setup") is released again.
int CallDropMalformed(CRtcCall& call, uint16_t wMsgType) {
  RtcLog(LOG_EXP, "[ProcessingCallMsg] %s body is malformed, message dropped, hCall = %d", CallMsgName(wMsgType),
         call.m_hCall);
  // Idle without a call id is the state of a record that GetCall has just taken. A call already
  // set up has an id and survives a malformed message.
  if (call.m_emCallState == emRtcCallIdle && call.m_strCallId.empty()) {
    CallLeaveTransport(call);
    call.Clear();
  }
  return -1;
}

int CallOnByeReceived(CRtcCall& call, const char* text, uint32_t length, const TMsgHeader& header) {
  // Copied now, since the log line after Clear would otherwise print -1.
  const int hCall = call.m_hCall;
  TRtcDisconnect disconnect{};
  // Reason and call id are set before decoding, so the record starts with meaningful values.
  disconnect.m_emReason = emRtcReasonUnknown;
  CallCopyText(disconnect.m_achCallId, header.m_strGuid);
  if (!RtcParseBody(std::string_view(text, length), disconnect)) return CallDropMalformed(call, emRtcCallBye);
  NotifyCallMsg(hCall, emRtcCallDisconnect, &disconnect, sizeof(disconnect));
  // Clear resets both, yet they decide below what happens to the transport.
  const int hTransId = call.m_hTransId;
  const int transfer = call.bTransfer;
  CallLeaveTransport(call);
  call.Clear();
  RtcLog(LOG_DEBUG, "[ProcessingCallMsg] bye: Clean the call resource, hCall = %d", hCall);
  // Asked after the call has left, so that this call no longer counts as a user of the transport.
  // One that is still in use stays open.
  if (RtcTransportAt(hTransId) == nullptr || !WhetherDeleteTP(hTransId)) return 0;
  // After a transfer the transport is kept for kRtcTransferTpReleaseMs, so that a new registration
  // or call can still take it over.
  if (transfer) {
    CallArmTransportRelease(hTransId);
  } else {
    RtcLog(LOG_INFO, "[ProcessingCallMsg] bye: bDeleteTp is true, delete hTransId = %d.", hTransId);
    DeleteTransport(hTransId);
  }
  return 0;
}

int CallOnRedirectReceived(CRtcCall& call, const char* text, uint32_t length) {
  const int hCall = call.m_hCall;
  TRtcRedirect redirect{};
  // Nothing has been changed yet, so a malformed redirect leaves the existing call as it was.
  if (!RtcParseBody(std::string_view(text, length), redirect)) return CallDropMalformed(call, emRtcCallRedirect);
  TRtcDisconnect bye_body{};
  CallCopyText(bye_body.m_achCallId, call.m_strCallId);
  bye_body.m_emReason = 118;  // reserved value, written as "Unknown"
  std::string bye_text;
  // Built before the id is replaced further down: the bye ends the call under its old id.
  RtcBuildBody(bye_body, CallHeader(call, emRtcCallBye, false), bye_text);
  // A failed bye is only logged; the redirect goes on regardless.
  if (CallSend(hCall, bye_text) == 0) {
    RtcLog(LOG_DEBUG, "[ProcessingCallMsg] CallSend redirect bye success! hCall = %d", hCall);
  } else {
    RtcLog(LOG_EXP, "[ProcessingCallMsg] CallSend redirect bye failed! hCall = %d", hCall);
  }
  CallLeaveTransport(call);
  call.m_tCalleeAddr = redirect.m_tRedirectAddr;
  // Reset only after the call has left the old transport, because CallLeaveTransport finds it by
  // this index.
  call.m_hTransId = -1;

  TRtcCallParam param{};
  std::string new_callid = CallFixedText(redirect.m_achCallId, sizeof(redirect.m_achCallId));
  // An empty or unchanged id keeps the call under its present one. If it was A and the redirect
  // names B, the map entry moves from A to B and the setup below carries B.
  if (!new_callid.empty() && new_callid != call.m_strCallId) {
    // The call goes on under the new id: the map follows it, so that the
    // peer's answers under that id find the call.
    CallMapErase(call.m_strCallId, hCall);
    call.m_strCallId = new_callid;
    CallMapInsert(call.m_strCallId, hCall);
    CallCopyText(call.m_achCallGuid, new_callid);
  }
  CallCopyText(param.m_achCallId, call.m_strCallId);
  param.m_tCallerAddr = call.m_tCallerAddr;
  param.m_tCalleeAddr = call.m_tCalleeAddr;
  CallCopyText(param.m_achCallerUser, call.m_strFromE164);
  CallCopyText(param.m_achCalleeUser, call.m_strToE164);
  param.m_tVendor = call.m_tVendor;
  param.m_tConfDesc = call.m_tConfDesc;
  param.m_tTermSet = call.m_tTermSet;
  CallCopyText(param.m_achCaller, sizeof(param.m_achCaller), call.m_achCallerName);
  // The result is not passed on: on failure CallSendSetup has already cleared the call, so the
  // record must not be used after this line.
  CallSendSetup(call, param, "[ProcessingCallMsg] CallSend redirect setup failed! hCall = %d",
                "[ProcessingCallMsg] Leave makecall hCall = %d");
  return 0;
}

}  // namespace

int ProcessingCallMsg(const char* text, uint32_t length, const TMsgHeader& header, int hCall, uint16_t wMsgType,
                      const tagReceivedAddrs& addrs) {
  CRtcCall* call = RtcCallAt(hCall);
  if (text == nullptr || length == 0 || hCall == -1 || call == nullptr) {
    RtcLog(LOG_EXP, "[ProcessingCallMsg] Upper param is error, wMsgType = %s, hCall = %d", CallMsgName(wMsgType),
           hCall);
    return -1;
  }
  RtcLog(LOG_DEBUG, "[ProcessingCallMsg] FindMessageMap, wMsgType = %s( %d ), hCall = %d, tHeader.m_nTsxVer = %d",
         CallMsgName(wMsgType), wMsgType, hCall, header.m_nTsxVer);
  const std::string_view body(text, length);
  switch (wMsgType) {
    case emRtcCallSetup: {
      TRtcCallParam param{};
      CallFillParamFromHeader(header, addrs, true, param);
      // Nothing of the call is changed before the body decodes, which lets CallDropMalformed
      // recognise a fresh record and release it.
      if (!RtcParseBody(body, param)) return CallDropMalformed(*call, wMsgType);
      call->m_bCaller = 0;
      // A setup may reach a record that is listed under another id. Its old entry goes first,
      // since Clear later erases only the current id.
      if (call->m_strCallId != header.m_strGuid) CallMapErase(call->m_strCallId, hCall);
      call->m_strCallId = header.m_strGuid;
      // Stored from the local point of view: the callee is this side and becomes from, so
      // CallHeader builds answers with the right direction and FindCall matches.
      call->m_strFromE164 = CallFixedText(param.m_achCalleeUser, sizeof(param.m_achCalleeUser));
      call->m_strToE164 = CallFixedText(param.m_achCallerUser, sizeof(param.m_achCallerUser));
      CallMapInsert(call->m_strCallId, hCall);
      call->m_tCallerAddr = addrs.tPeerAddr;
      call->m_tCalleeAddr = addrs.tLocalAddr;
      call->m_emCallState = emRtcCallIncoming;
      CallCopyText(call->m_achCallGuid, header.m_strGuid);
      call->m_nPeerTsxVer = header.m_nTsxVer;
      // Last step, so the application finds the record complete if it answers or drops the call
      // from within the callback.
      NotifyCallMsg(hCall, emRtcCallCallIncomming, &param, sizeof(param));
      return 0;
    }
    case emRtcCallConnect: {
      TRtcCallParam param{};
      // The connect comes from the callee, hence false: the header's from party fills the callee
      // fields.
      CallFillParamFromHeader(header, addrs, false, param);
      if (!RtcParseBody(body, param)) return CallDropMalformed(*call, wMsgType);
      call->m_emCallState = emRtcCallConnected;
      call->m_nPeerTsxVer = header.m_nTsxVer;
      NotifyCallMsg(hCall, emRtcCallConnect, &param, sizeof(param));
      return 0;
    }
    case emRtcCallBye:
      return CallOnByeReceived(*call, text, length, header);
    case emRtcCallKeepAlive: {
      // A call marked as transferred is not answered here, but the application still hears of the
      // keep-alive below.
      if (!call->bTransfer) {
        TMsgHeader rsp = CallHeader(*call, emRtcCallKeepAliveRsp, false);
        // The answer repeats the number of the request, so the peer can pair the two.
        rsp.m_nCseq = header.m_nCseq;
        std::string rsp_text;
        RtcBuildEmptyBody(rsp, rsp_text);
        CallSend(hCall, rsp_text);
      }
      // The body is the call id without a terminator; the receiver has to rely on the length.
      NotifyCallMsg(hCall, emRtcCallKeepAlive, call->m_achCallGuid,
                    static_cast<uint16_t>(strnlen(call->m_achCallGuid, sizeof(call->m_achCallGuid))));
      return 0;
    }
    case emRtcCallKeepAliveRsp:
      NotifyCallMsg(hCall, emRtcCallKeepAliveRsp, call->m_achCallGuid,
                    static_cast<uint16_t>(strnlen(call->m_achCallGuid, sizeof(call->m_achCallGuid))));
      return 0;
    case emRtcCallRedirect:
      return CallOnRedirectReceived(*call, text, length);
    default:
      RtcLog(LOG_EXP, "[ProcessingCallMsg] Have not found correct msg, wMsgType = %s( %d ), hCall = %d",
             CallMsgName(wMsgType), wMsgType, hCall);
      return -1;
  }
}

namespace {

// Record must be trivially copyable, because its bytes are copied into the up-call buffer. It also
// needs a matching RtcParseBody overload.
template <class Record>
int CallNotifyWithoutCall(const char* text, uint32_t length, uint16_t wMsgType, const tagReceivedAddrs& addrs) {
  Record record{};
  if (!RtcParseBody(std::string_view(text, length), record)) {
    RtcLog(LOG_EXP, "[ProcessingWithoutCallMsg] %s body is malformed, message dropped",
           RtcMsgNameOrUnknown(emRtcMsgClassWithoutCall, wMsgType));
    return -1;
  }
  // The up-call body: the frame's addresses, then the record.
  std::vector<uint8_t> buffer(sizeof(tagReceivedAddrs) + sizeof(Record));
  memcpy(buffer.data(), &addrs, sizeof(tagReceivedAddrs));
  memcpy(buffer.data() + sizeof(tagReceivedAddrs), &record, sizeof(Record));
  // The length is passed in 16 bits, so addresses and record together must stay below 65536 bytes.
  // The buffer lives only until this function returns.
  return RtcUpCallWithoutCall(wMsgType, buffer.data(), static_cast<uint16_t>(buffer.size()));
}

}  // namespace

int ProcessingWithoutCallMsg(const char* text, uint32_t length, const TMsgHeader& header, uint16_t wMsgType,
                             const tagReceivedAddrs& addrs) {
  (void)header;
  const char* name = RtcMsgNameOrUnknown(emRtcMsgClassWithoutCall, wMsgType);
  if (text == nullptr || length == 0) {
    RtcLog(LOG_EXP, "[ProcessingWithoutCallMsg] Upper param is error, wMsgType = %s", name);
    return -1;
  }
  RtcLog(LOG_DEBUG, "[ProcessingWithoutCallMsg] FindMessageMap, wMsgType = %s( %d )", name, wMsgType);
  switch (wMsgType) {
    case emRtcRedirectInd:
      return CallNotifyWithoutCall<TRtcRedirectInd>(text, length, wMsgType, addrs);
    // Both messages carry the same record, and wMsgType tells the application which one it got.
    case emRtcRedirectRsp:
    case emRtcFacility:
      return CallNotifyWithoutCall<TRtcRedirectResult>(text, length, wMsgType, addrs);
    default:
      RtcLog(LOG_EXP, "[ProcessingWithoutCallMsg] Have not found correct msg, wMsgType = %s( %d )", name, wMsgType);
      return -1;
  }
}

// ---------------------------------------------------------------- debug

size_t RtcCallMapSize() { return g_callPool.map.size(); }

void RtcForEachCallMapEntry(const std::function<void(const std::string& callid, int hCall)>& visit) {
  // Entries come sorted by call id. visit must not end a call, because Clear would erase the entry
  // this loop is standing on.
  for (const auto& [callid, hCall] : g_callPool.map) visit(callid, hCall);
}
