// Call transactions: how a call keeps and drives the transactions of its
// conference messages. Keys pair answers with requests, a subscription runs
// one transaction per stream, completed transactions time out after 32 s, and
// a transport change sends again what still waits for its answer.

#include <algorithm>
#include <cstring>
#include <vector>

#include "adapter_state.h"
#include "call.h"
#include "rtc_digest.h"
#include "rtc_log.h"
#include "transport.h"
#include "websocketwrapper/wsswrapper.h"

namespace {

// Marks a row whose message answers no request. RtcTsxReqMsgId also returns it for a type outside
// the table, so that result alone does not tell the two cases apart.
constexpr uint16_t kTsxNoRequest = 0xFF;

// Conference message sets, one row per message that takes part in
// transactions: {type, opens a transaction, answered by this side, request it answers}.
struct CallTsxRow {
  uint16_t wMsgType;
  bool request;
  bool answered;
  uint16_t wReqMsgId;
};
// An exchange can span more than one answer. A received subscribe opens a transaction and is
// answered by sdp_suboffer, whose row names subscribe as its request; sdp_subanswer then names
// sdp_suboffer. So sdp_suboffer is marked as answered although it opens nothing. The auto_ack row
// has no flag and no request: it makes RtcIsTsxMsg true for that type, but cannot start a
// transaction.
constexpr CallTsxRow kCallTsxRows[] = {
    {emRtcConfTransportReq, true, true, kTsxNoRequest},            // transport_req
    {emRtcConfTransportRsp, false, false, emRtcConfTransportReq},  // transport_rsp
    {emRtcConfTransportDestroy, true, false, kTsxNoRequest},       // transport_destroy
    {6, true, false, kTsxNoRequest},                               // terminallist_notify
    {9, true, false, kTsxNoRequest},                               // streamlist_notify
    {emRtcConfSubscribe, true, true, kTsxNoRequest},               // subscribe
    {13, true, false, kTsxNoRequest},                              // subscribe_change
    {emRtcConfSubscribeError, false, false, emRtcConfSubscribe},   // subscribe_error
    {emRtcConfSubscribeStop, true, false, kTsxNoRequest},          // subscribe_stop
    {emRtcConfPublishStop, true, false, kTsxNoRequest},            // publish_stop
    {emRtcConfSdpPubOffer, true, true, kTsxNoRequest},             // sdp_puboffer
    {emRtcConfSdpPubAnswer, false, false, emRtcConfSdpPubOffer},   // sdp_pubanswer
    {emRtcConfSdpSubOffer, false, true, emRtcConfSubscribe},       // sdp_suboffer
    {emRtcConfSdpSubAnswer, false, false, emRtcConfSdpSubOffer},   // sdp_subanswer
    {emRtcConfDropConference, true, false, kTsxNoRequest},         // dropConference
    {emRtcConfRestartIceReq, true, true, kTsxNoRequest},           // restartICE_req
    {emRtcConfRestartIceRsp, false, false, emRtcConfRestartIceReq},  // restartICE_rsp
    {emRtcConfAutoAck, false, false, kTsxNoRequest},               // auto_ack
};

// Linear search in which the first matching row wins. Null means the type takes no part in
// transactions, so the callers below test the pointer before they read a flag.
const CallTsxRow* CallTsxFindRow(uint16_t wMsgType) {
  for (const CallTsxRow& row : kCallTsxRows)
    if (row.wMsgType == wMsgType) return &row;
  return nullptr;
}

const char* CallTsxMsgName(uint16_t wMsgType) { return RtcMsgNameOrUnknown(emRtcMsgClassConf, wMsgType); }

// The WebSocket context whose wheel runs the call's transaction timers: the
// adapter's context (client, or the registrar's server) of the family of the
// called side's address.
CWSSContext* CallTsxContext(const CRtcCall& call) { return RtcTransportContext(call.m_tCalleeAddr.nFamily); }

// The wrapper runs timer callbacks without its own lock, so the adapter lock
// stays held around AddTimer and DelTimer.
void CallTsxDelTimer(const CRtcCall& call, rtc_transaction* tsx) {
  // Zero means that no timer is running. Writing it back after DelTimer makes a second call a
  // no-op, and lets OnTsxTimeout notice a timer that was deleted while its callback was still
  // waiting for the lock.
  if (tsx->timer == 0) return;
  if (CWSSContext* context = CallTsxContext(call)) context->DelTimer(tsx->timer);
  tsx->timer = 0;
}

// Returns the transaction stored under key, new or old. The raw pointer has to be taken before the
// move, because the unique_ptr is empty afterwards. If the key is already present, emplace inserts
// nothing and the new object is destroyed, so the pointer must come from the existing entry
// instead of raw.
rtc_transaction* CallTsxCreate(CRtcCall* call, int bSend, const std::string& key) {
  std::unique_ptr<rtc_transaction> tsx;
  rtc_tsx_create(&tsx, bSend, key);
  rtc_transaction* raw = tsx.get();
  auto [it, inserted] = call->m_mapTsx.emplace(key, std::move(tsx));
  return inserted ? raw : it->second.get();
}

// subscribe_stop: the subscription transactions of the listed streams end.
void CallTsxStopSubscriptions(CRtcCall* call, std::span<const std::string> streamIds, const char* log_text) {
  for (const std::string& stream : streamIds) {
    auto it = call->m_mapSubTsx.find(stream);
    // A stream without a running subscription is skipped; the other listed streams are still
    // handled.
    if (it == call->m_mapSubTsx.end()) continue;
    rtc_transaction* sub = it->second;
    RtcLog(LOG_DEBUG, log_text, static_cast<void*>(sub), stream.c_str());
    // The map entry goes before the transaction is driven: DoHandleTsx may end in CallTsxDelete,
    // which erases from this same map and would leave the iterator invalid. The pointer was copied
    // out above for that reason.
    call->m_mapSubTsx.erase(it);
    // The state is set before the USER event runs, so that rtc_tsx_run sees a transaction that has
    // already ended.
    rtc_tsx_set_state(sub, RTC_TSX_STATE_TERMINATED);
    rtc_event event;
    event.emEventId = USER;
    event.wMsgType = emRtcConfSubscribeStop;
    DoHandleTsx(call, sub, event);
  }
}

// Forgets every reference the call holds to tsx and frees it.
void CallTsxDelete(CRtcCall* call, rtc_transaction* tsx) {
  // The timer goes first, while tsx is still valid to read and its handle is known.
  CallTsxDelTimer(*call, tsx);
  if (!tsx->checkId.empty()) {
    auto sub = call->m_mapSubTsx.find(tsx->checkId);
    // The identity test matters because a later subscribe for the same stream overwrites the slot
    // in HandleTsx. Deleting the older transaction must not remove the entry that now belongs to
    // the newer one.
    if (sub != call->m_mapSubTsx.end() && sub->second == tsx) call->m_mapSubTsx.erase(sub);
  }
  // No list may keep a pointer to the freed transaction.
  call->m_listSendTsx.remove_if([tsx](const TRtcSendTsx& e) { return e.tsx == tsx; });
  call->m_listFindTsx.remove_if([tsx](const TRtcFindTsx& e) { return e.tsx == tsx; });
  std::erase_if(call->m_mapSubTsx, [tsx](const auto& e) { return e.second == tsx; });
  auto it = call->m_mapTsx.find(tsx->key);
  // Identity is compared here as well, so that a different transaction filed under the same key is
  // not freed by mistake.
  if (it != call->m_mapTsx.end() && it->second.get() == tsx) {
    rtc_tsx_clear(tsx);
    // The map owns the transaction through a unique_ptr, so this erase frees it and tsx dangles
    // from here on.
    call->m_mapTsx.erase(it);
    return;
  }
  // Not reachable through its key (the map holds every transaction under its
  // own key): look for it by identity so that it is freed all the same.
  std::erase_if(call->m_mapTsx, [tsx](const auto& e) { return e.second.get() == tsx; });
}

}  // namespace

// ---------------------------------------------------------------- sets and keys

bool RtcIsTsxMsg(uint16_t wMsgType) { return CallTsxFindRow(wMsgType) != nullptr; }

// A type outside the table counts as no request, so it cannot open a transaction in
// CRtcCall::HandleTsx.
bool RtcIsTsxRequest(uint16_t wMsgType) {
  const CallTsxRow* row = CallTsxFindRow(wMsgType);
  return row != nullptr && row->request;
}

bool RtcIsTsxAnswered(uint16_t wMsgType) {
  const CallTsxRow* row = CallTsxFindRow(wMsgType);
  return row != nullptr && row->answered;
}

uint16_t RtcTsxReqMsgId(uint16_t wMsgType) {
  const CallTsxRow* row = CallTsxFindRow(wMsgType);
  return row != nullptr ? row->wReqMsgId : kTsxNoRequest;
}

std::string RtcNewTsxKey() {
  static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The length is sizeof - 1 to leave out the terminating NUL, which could otherwise be drawn as a
  // key character: 10 digits and 2 x 26 letters give 62 choices.
  std::string key = RtcRandomText(32, std::string_view(kAlphabet, sizeof(kAlphabet) - 1));
  // An empty key is the failure signal. CreateOrFindTsx tests for it and returns 0 without
  // creating a transaction.
  if (key.empty()) RtcLog(LOG_EXP, "[RtcNewTsxKey] random generator failed, no key!");
  return key;
}

// ---------------------------------------------------------------- running transactions

bool DoHandleTsx(CRtcCall* call, rtc_transaction* tsx, const rtc_event& event) {
  RtcLog(LOG_DEBUG, "[DoHandleTsx]tsx=%p, event=%d", static_cast<void*>(tsx), event.emEventId);
  // The state machine only decides; its result is a bit mask, and the blocks below carry out each
  // action whose bit is set. Several bits can be set at once, so the order of the blocks matters.
  const uint32_t actions = rtc_tsx_run(tsx, &event);
  const char* name = CallTsxMsgName(event.wMsgType);
  void* const tsx_id = tsx;  // for log lines after the transaction is freed

  // Remembers a received message that this side must answer, so that CreateOrFindTsx can later
  // give the answer the same key. A retransmit is left out, since a second entry for one request
  // could be matched to a later answer. This runs before the delete step, which purges the list;
  // adding the entry afterwards would leave a dangling pointer.
  if (event.emEventId == RX_MSG && RtcIsTsxAnswered(event.wMsgType) && !(actions & emRecvRetransmit))
    call->m_listFindTsx.push_back({event.wMsgType, tsx});
  if (actions & emNeedSend) {
    RtcLog(LOG_DEBUG, "[DoHandleTsx]handle wMsgType=%s, emNeedSend, tsx=%p, m_hTransId=%d", name, tsx_id,
           call->m_hTransId);
    // TpSend gets a copy, so whatever it does with the string cannot alter lastTx, which a later
    // resend may need.
    std::string copy = tsx->lastTx;
    TpSend(call->m_hTransId, copy);
  }
  if (actions & emNeedTimer) {
    // At most one timer runs per transaction: a further request for a timer leaves the running one
    // and its deadline alone.
    if (tsx->timer == 0) {
      if (CWSSContext* context = CallTsxContext(*call)) {
        const int hCall = call->m_hCall;
        // The callback captures the call number and the serial, not the pointer, because the
        // transaction may be freed before the timer fires. OnTsxTimeout finds it again by serial.
        const uint64_t serial = tsx->serial;
        tsx->timer = context->AddTimer(
            [hCall, serial](WssTimerHandle) {
              OnTsxTimeout(hCall, serial);
              return false;
            },
            kRtcTsxTimeoutMs);
      }
    }
    RtcLog(LOG_DEBUG, "[DoHandleTsx]handle wMsgType=%s, emNeedTimer, tsx=%p, hCall=%d, m_hTransId=%d", name, tsx_id,
           call->m_hCall, call->m_hTransId);
  }
  if (actions & emNeedQueueAdd) {
    RtcLog(LOG_DEBUG, "[DoHandleTsx]handle wMsgType=%s, emNeedQueueAdd, tsx=%p, m_hTransId=%d", name, tsx_id,
           call->m_hTransId);
    // The entry records the transport in use at this moment. TransportChanged compares it with the
    // new handle to decide what to send again.
    call->m_listSendTsx.push_back({tsx, call->m_hTransId});
  }
  if (actions & emNeedQueueDel) {
    RtcLog(LOG_DEBUG, "[DoHandleTsx]handle wMsgType=%s, emNeedQueueDel, tsx=%p, m_hTransId=%d", name, tsx_id,
           call->m_hTransId);
    auto it = std::find_if(call->m_listSendTsx.begin(), call->m_listSendTsx.end(),
                           [tsx](const TRtcSendTsx& e) { return e.tsx == tsx; });
    if (it != call->m_listSendTsx.end()) call->m_listSendTsx.erase(it);
  }
  // Deletion comes after the steps that still use tsx, because CallTsxDelete frees it. The blocks
  // below print tsx_id, a plain copy of the address, and must not dereference tsx.
  if (actions & emNeedDelete) {
    RtcLog(LOG_DEBUG, "[DoHandleTsx]handle wMsgType=%s, emNeedDelete, tsx=%p, m_hTransId=%d", name, tsx_id,
           call->m_hTransId);
    CallTsxDelete(call, tsx);
  }
  if (actions & emError)
    RtcLog(LOG_EXP, "[DoHandleTsx]handle wMsgType=%s, emError, tsx=%p, m_hTransId=%d", name, tsx_id, call->m_hTransId);
  if (actions & emNeedCallBack) {
    RtcLog(LOG_DEBUG, "[DoHandleTsx]handle wMsgType=%s, emNeedCallBack, tsx=%p, m_hTransId=%d", name, tsx_id,
           call->m_hTransId);
    // True tells the caller that the state machine asked for the callback; CRtcCall::HandleTsx
    // passes this result on.
    return true;
  }
  return false;
}

bool CRtcCall::HandleTsx(uint16_t wMsgType, int bSend, const std::string& key, const char* text,
                         std::span<const std::string> checkIds) {
  const char* check = checkIds.empty() ? "" : checkIds.front().c_str();
  RtcLog(LOG_DEBUG, "[CRtcCall::HandleTsx] wMsgType = %s, bSend = %d, key = %s, pchCheckId=%s",
         CallTsxMsgName(wMsgType), bSend, key.c_str(), check);
  rtc_transaction* tsx = nullptr;
  if (auto it = m_mapTsx.find(key); it != m_mapTsx.end()) tsx = it->second.get();
  if (tsx == nullptr) {
    // Only a request may open a transaction. Any other message with an unknown key belongs to an
    // exchange that is over or was never seen, so it is logged and refused with false.
    if (!RtcIsTsxRequest(wMsgType)) {
      RtcLog(LOG_EXP,
             "[HandleTsx]Beyond tsx period!A lost one or no used duplicated-sub_answer or a duplicated-request???");
      return false;
    }
    tsx = CallTsxCreate(this, bSend, key);
    // This runs only when the key is new, so a repeated subscribe_stop with a known key does not
    // end subscriptions a second time.
    if (wMsgType == emRtcConfSubscribeStop) {
      CallTsxStopSubscriptions(this, checkIds, "[HandleTsx]h_subscribe_stop the subtsx=%p, pchCheckId=%s");
    } else if (wMsgType == emRtcConfSubscribe && !checkIds.empty()) {
      // The first stream id becomes the transaction's checkId. It must be set before DoHandleTsx
      // queues the subscribe in m_listFindTsx, as CreateOrFindTsx picks the subscribe to answer by
      // this id.
      tsx->checkId = checkIds.front();
      m_mapSubTsx[tsx->checkId] = tsx;
    }
  }
  rtc_event event;
  event.emEventId = bSend ? TX_MSG : RX_MSG;
  event.wMsgType = wMsgType;
  event.pchMsg = text;
  return DoHandleTsx(this, tsx, event);
}

bool HandleTsx(int hCall, uint16_t wMsgType, int bSend, const std::string& key, const char* text,
               std::span<const std::string> checkIds) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return false;
  // A peer without transaction support, or a message outside the table, passes with true and
  // leaves no transaction behind. False is used for an unused call here and for the refusals and
  // plain results further down.
  if (call->m_nPeerTsxVer <= 0 || !RtcIsTsxMsg(wMsgType)) return true;
  RtcLog(LOG_DEBUG, "[HandleTsx] hCall = %d(m_nTsxVer = %d), wMsgType = %s, bSend = %d", hCall, call->m_nPeerTsxVer,
         CallTsxMsgName(wMsgType), bSend);
  // A received message without a key cannot be matched to a transaction, so it passes untracked.
  if (!bSend && key.empty()) return true;
  return call->HandleTsx(wMsgType, bSend, key, text, checkIds);
}

int CreateOrFindTsx(CRtcCall* call, uint16_t wMsgType, std::string& key, std::span<const std::string> checkIds) {
  if (call == nullptr || call->m_nPeerTsxVer <= 0) return 0;
  const char* check = checkIds.empty() ? "" : checkIds.front().c_str();
  if (RtcIsTsxRequest(wMsgType)) {
    std::string new_key = RtcNewTsxKey();
    // Returning before the assignment leaves the caller's key unchanged when no new one could be
    // made.
    if (new_key.empty()) return 0;
    key = new_key;
    rtc_transaction* tsx = CallTsxCreate(call, 1, key);
    if (wMsgType == emRtcConfSubscribeStop)
      CallTsxStopSubscriptions(call, checkIds, "[CreateOrFindTsx]Find: h_subscribe_stop the subtsx=%p, pchCheckId=%s");
    RtcLog(LOG_DEBUG, "[CreateOrFindTsx]Create: wMsgType=%s,tsx=%p,key = %s", CallTsxMsgName(wMsgType),
           static_cast<void*>(tsx), key.c_str());
    // No event has run on the new transaction yet. The caller gets the key, and HandleSendTsx uses
    // it to find the transaction and feed it the text as TX_MSG.
    return 1;
  }
  const uint16_t wReqMsgId = RtcTsxReqMsgId(wMsgType);
  if (wReqMsgId == kTsxNoRequest)
    RtcLog(LOG_EXP, "[CreateOrFindTsx]Find: wReqMsgId == 0xFF!!! check your code!!!wMsgType=%s",
           CallTsxMsgName(wMsgType));
  // Entries are appended on receipt, so the oldest waiting request of the right type is taken.
  // Several subscribes can wait at once, one per stream, so for them the stream id must match too:
  // with subscribes for A and B waiting, an sdp_suboffer for B skips the entry of A.
  auto it = std::find_if(call->m_listFindTsx.begin(), call->m_listFindTsx.end(), [&](const TRtcFindTsx& e) {
    if (e.wMsgType != wReqMsgId) return false;
    return wReqMsgId != emRtcConfSubscribe || e.tsx->checkId == check;
  });
  if (it == call->m_listFindTsx.end()) {
    RtcLog(LOG_EXP, "[CreateOrFindTsx]Find: error! wMsgType = %s, pchCheckId=%s, no corresponding request message!!!",
           CallTsxMsgName(wMsgType), check);
    return 0;
  }
  rtc_transaction* tsx = it->tsx;
  key = tsx->key;
  // The entry is used up, so one received request gives its key to one answer. The pointer and the
  // key are copied first, because erasing invalidates the iterator.
  call->m_listFindTsx.erase(it);
  RtcLog(LOG_DEBUG, "[CreateOrFindTsx]Find: wMsgType = %s find tsx=%p, key = %s", CallTsxMsgName(wMsgType),
         static_cast<void*>(tsx), key.c_str());
  return 1;
}

int HandleSendTsx(CRtcCall* call, uint16_t wMsgType, const std::string& key, const char* text) {
  if (call == nullptr || wMsgType == emRtcConfSubscribe || key.empty()) return 0;
  auto it = call->m_mapTsx.find(key);
  rtc_transaction* tsx = it != call->m_mapTsx.end() ? it->second.get() : nullptr;
  RtcLog(LOG_DEBUG, "[HandleTsx-send] wMsgType = %s, key = %s, tsx=%p", CallTsxMsgName(wMsgType), key.c_str(),
         static_cast<void*>(tsx));
  // Zero means that nothing was sent through a transaction; the key may have been given out
  // earlier and its transaction deleted since.
  if (tsx == nullptr) return 0;
  rtc_event event;
  event.emEventId = TX_MSG;
  event.wMsgType = wMsgType;
  event.pchMsg = text;
  DoHandleTsx(call, tsx, event);
  return 1;
}

void OnTsxTimeout(int hCall, uint64_t tsx_serial) {
  // The callback arrives without the adapter lock, so it is taken here before the call table or a
  // transaction is touched. If it cannot be taken, nothing is read.
  CRtcLockGuard guard("OnTsxTimeout");
  if (!guard.Locked()) return;
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) return;
  // The transaction is looked up, never dereferenced from the timer: one
  // freed meanwhile (or a call cleared and taken again) is simply not found.
  rtc_transaction* tsx = nullptr;
  for (auto& [key, candidate] : call->m_mapTsx) {
    if (candidate->serial == tsx_serial) {
      tsx = candidate.get();
      break;
    }
  }
  if (tsx == nullptr) return;
  RtcLog(LOG_DEBUG, "[OnTsxTimeout]hCall=%d, tsx = %p", hCall, static_cast<void*>(tsx));
  if (call->m_emCallState != emRtcCallConnected) {
    RtcLog(LOG_EXP, "[OnTsxTimeout]hCall=%d, tsx = %p, call already be dropped!", hCall, static_cast<void*>(tsx));
    return;
  }
  // The timer was deleted after this callback had started but before it got the lock, so the
  // timeout no longer counts.
  if (tsx->timer == 0) {
    RtcLog(LOG_EXP, "[OnTsxTimeout] hCall=%d, tsx = %p, tsx->state=%d , timer has been deleted!", hCall,
           static_cast<void*>(tsx), tsx->state);
    return;
  }
  // Cleared before the TIMER event, so that a delete in DoHandleTsx does not call DelTimer with
  // the handle of a timer that has fired.
  tsx->timer = 0;  // the one-shot timer is over
  rtc_tsx_set_state(tsx, RTC_TSX_STATE_TERMINATED);
  rtc_event event;
  event.emEventId = TIMER;
  DoHandleTsx(call, tsx, event);
}

// ---------------------------------------------------------------- transport change

void CRtcCall::SetTransport(int hTransId) {
  // With -1 the handle is just stored and nothing is sent again. The next other handle differs
  // from -1 and so reaches TransportChanged.
  if (hTransId == -1) {
    m_hTransId = -1;
    return;
  }
  // Setting the current handle again must not trigger a resend.
  if (hTransId == m_hTransId) return;
  m_hTransId = hTransId;
  TransportChanged();
}

void CRtcCall::TransportChanged() {
  RtcLog(LOG_INFO, "[TransportChanged]new hTp = %d", m_hTransId);
  RtcLog(LOG_INFO, "---ShowSendTsxList For TPChange tsx List, size=%d----", static_cast<int>(m_listSendTsx.size()));
  int index = 0;
  for (const TRtcSendTsx& entry : m_listSendTsx)
    RtcLog(LOG_INFO, "---[%d]tsx=%p, hTransId=%d", index++, static_cast<void*>(entry.tsx), entry.hTransId);
  // Each resend may change the list (a transaction that has nothing to send
  // only reports an error), so walk a snapshot and re-check each entry.
  std::vector<rtc_transaction*> pending;
  for (TRtcSendTsx& entry : m_listSendTsx) {
    if (entry.hTransId == m_hTransId) break;
    // The entry is moved to the new handle before any resend runs, since a resend may remove
    // entries from this list.
    entry.hTransId = m_hTransId;
    pending.push_back(entry.tsx);
  }
  for (rtc_transaction* tsx : pending) {
    // Handling one transaction may free another in the snapshot, so the pointer is compared with
    // those in the owning map and not dereferenced until it is found there.
    bool alive = std::any_of(m_mapTsx.begin(), m_mapTsx.end(), [tsx](const auto& e) { return e.second.get() == tsx; });
    if (!alive) continue;
    rtc_event event;
    event.emEventId = TRANSPORT_CHANGED;
    DoHandleTsx(this, tsx, event);
  }
}

// Changes nothing. It logs the owning map and the three containers that point into it, so a
// transaction can be followed across them by its address.
void CRtcCall::ShowTsx() const {
  RtcLog(LOG_INFO, "---ShowSendTsxList For TPChange tsx List, size=%d----", static_cast<int>(m_listSendTsx.size()));
  int index = 0;
  for (const TRtcSendTsx& entry : m_listSendTsx)
    RtcLog(LOG_INFO, "---[%d]tsx=%p, hTransId=%d", index++, static_cast<void*>(entry.tsx), entry.hTransId);
  RtcLog(LOG_INFO, "---ShowTsxMap, size=%d----", static_cast<int>(m_mapTsx.size()));
  index = 0;
  for (const auto& [key, tsx] : m_mapTsx)
    RtcLog(LOG_INFO, "---[%d]key=%s, tsx=%p, role=%d, state=%d", index++, key.c_str(), static_cast<void*>(tsx.get()),
           tsx->role, tsx->state);
  RtcLog(LOG_INFO, "---ShowSubTsxMap, size=%d----", static_cast<int>(m_mapSubTsx.size()));
  index = 0;
  for (const auto& [stream, tsx] : m_mapSubTsx)
    RtcLog(LOG_INFO, "---[%d]streamid=%s, tsx=%p", index++, stream.c_str(), static_cast<void*>(tsx));
  RtcLog(LOG_INFO, "---ShowFindTsxList For Find tsx, size=%d----", static_cast<int>(m_listFindTsx.size()));
  index = 0;
  for (const TRtcFindTsx& entry : m_listFindTsx)
    RtcLog(LOG_INFO, "---[%d]wMsgType=%s, tsx=%p", index++, CallTsxMsgName(entry.wMsgType),
           static_cast<void*>(entry.tsx));
}
