// The transaction state machine: one handler per (role, state); each logs the
// event, may move the state and returns the action bits its owner carries out.
// Nothing here retransmits by time; the only timer is the owner's.

#include "transaction.h"

#include <atomic>
#include <iterator>

#include "rtc_log.h"
#include "rtcadapter/rtcwire.h"

namespace {

// Runs each signalling exchange as a table-driven state machine. rtc_tsx_run passes an event to
// the handler held in the transaction, which rtc_tsx_set_state picked from kTsxHandlers by state
// and role. A handler may keep or clear lastTx, move the state on and return action bits. Handlers
// that reach Completed or Terminated call that state's handler directly with the same event, so
// one event can cross several states and yield one combined result. A transaction must come from
// rtc_tsx_create, since a default one has no handler.
constexpr const char* kTsxStateNames[] = {"Null", "Trying", "Proceeding", "Completed", "Terminated"};
constexpr const char* kTsxRoleNames[] = {"UAC", "UAS"};
constexpr const char* kTsxEventNames[] = {"RTC_EVENT_UNIDENTIFIED", "RTC_EVENT_TIMER",      "RTC_EVENT_TX_MSG",
                                          "RTC_EVENT_RX_MSG",       "RTC_EVENT_TP_CHANGED", "RTC_EVENT_USER"};

// Handlers by state, one column per role (UAC, UAS).
constexpr rtc_tsx_handler kTsxHandlers[][2] = {
    {rtc_tsx_on_state_null, rtc_tsx_on_state_null},
    {rtc_tsx_on_state_trying_uac, rtc_tsx_on_state_trying_uas},
    {rtc_tsx_on_state_proceeding_uac, rtc_tsx_on_state_proceeding_uas},
    {rtc_tsx_on_state_completed, rtc_tsx_on_state_completed},
    {rtc_tsx_on_state_terminated, rtc_tsx_on_state_terminated},
};

// Incremented before use, so the first transaction gets serial 1 and 0 stays the value of one that
// was not created through rtc_tsx_create.
std::atomic<uint64_t> g_tsxSerial{0};

const char* TsxMsgName(const rtc_event* event) {
  return RtcMsgNameOrUnknown(emRtcMsgClassConf, event->wMsgType);
}

void TsxLogEnter(const char* handler, const rtc_transaction* tsx, const rtc_event* event) {
  RtcLog(LOG_DEBUG, "[%s]tsx = %p, role=%s, event=%s, MsgId=%s\n", handler, static_cast<const void*>(tsx),
         RtcTsxRoleName(tsx->role), RtcTsxEventName(event->emEventId), TsxMsgName(event));
}

void TsxStoreSent(rtc_transaction* tsx, const rtc_event* event) {
  // A null text is stored as empty because a std::string cannot be assigned from a null pointer.
  // Empty then counts as nothing to resend.
  tsx->lastTx = event->pchMsg != nullptr ? event->pchMsg : "";
}

// A transport change while a message waits for its answer: send it again.
uint32_t TsxResendOnTpChange(const char* handler, rtc_transaction* tsx, const rtc_event* event) {
  // The text stays in lastTx, so the owner can read it for the resend and a further transport
  // change can ask for it again.
  if (!tsx->lastTx.empty()) return emNeedSend;
  RtcLog(LOG_EXP, "[%s]RTC_EVENT_TP_CHANGED tsx=%p, MsgId=%s, LastTx is Empty!!\n", handler,
         static_cast<const void*>(tsx), TsxMsgName(event));
  return emError;
}

// The answer (or final message) was received: clear the waiting text and go
// through Completed, which ends the transaction at once.
uint32_t TsxCompleteOnReceive(rtc_transaction* tsx, const rtc_event* event) {
  // Clearing must come first: the Completed handler would take a leftover text as a final answer
  // to repeat and would not terminate. With it empty, an RX_MSG gives 0x002 | 0x020 | 0x004 =
  // 0x026: callback, queue removal and delete.
  tsx->lastTx.clear();
  rtc_tsx_set_state(tsx, RTC_TSX_STATE_COMPLETED);
  return emNeedCallBack | emNeedQueueDel | rtc_tsx_on_state_completed(tsx, event);
}

}  // namespace

const char* RtcTsxStateName(int32_t state) {
  return state >= 0 && state < static_cast<int32_t>(std::size(kTsxStateNames)) ? kTsxStateNames[state] : "unknown";
}

const char* RtcTsxRoleName(int32_t role) {
  return role >= 0 && role < static_cast<int32_t>(std::size(kTsxRoleNames)) ? kTsxRoleNames[role] : "unknown";
}

const char* RtcTsxEventName(int32_t event_id) {
  return event_id >= 0 && event_id < static_cast<int32_t>(std::size(kTsxEventNames)) ? kTsxEventNames[event_id]
                                                                                      : "unknown";
}

int rtc_tsx_create(std::unique_ptr<rtc_transaction>* out, int bSend, const std::string& key) {
  auto tsx = std::make_unique<rtc_transaction>();
  tsx->key = key;
  tsx->role = bSend != 0 ? UAC : UAS;
  // Role and serial are set before the first rtc_tsx_set_state, which reads the role to choose the
  // handler column.
  tsx->serial = ++g_tsxSerial;
  rtc_tsx_set_state(tsx.get(), RTC_TSX_STATE_NULL);
  RtcLog(LOG_DEBUG, "[rtc_tsx_create]tsx=%p(role=%s, key=%s)\n", static_cast<void*>(tsx.get()),
         RtcTsxRoleName(tsx->role), tsx->key.c_str());
  *out = std::move(tsx);
  return 0;
}

void rtc_tsx_set_state(rtc_transaction* tsx, int32_t state) {
  // An equal state passes, which creation relies on: Null to Null changes nothing but installs the
  // first handler. Negative values are refused here too, as the current state is at least 0, so
  // the table index below stays within 0 to 4.
  if (state < tsx->state) {
    RtcLog(LOG_EXP, "[rtc_tsx_set_state]tsx=%p, new state=%s < tsx->state=%s, error!!!\n", static_cast<void*>(tsx),
           RtcTsxStateName(state), RtcTsxStateName(tsx->state));
    return;
  }
  if (state > RTC_TSX_STATE_TERMINATED) return;  // no such state: nothing to install
  RtcLog(LOG_DEBUG, "[rtc_tsx_set_state]tsx=%p, State changed from %s to %s\n", static_cast<void*>(tsx),
         RtcTsxStateName(tsx->state), RtcTsxStateName(state));
  tsx->state = state;
  tsx->handler = kTsxHandlers[state][tsx->role == UAS ? 1 : 0];
}

uint32_t rtc_tsx_run(rtc_transaction* tsx, const rtc_event* event) {
  // A transaction after rtc_tsx_clear has no handler, so a late event ends here with emError.
  if (tsx == nullptr || event == nullptr || tsx->handler == nullptr) return emError;
  return tsx->handler(tsx, event);
}

void rtc_tsx_clear(rtc_transaction* tsx) {
  // Written directly because rtc_tsx_set_state refuses to go down. Role, timer id and serial keep
  // their values.
  tsx->state = RTC_TSX_STATE_NULL;
  tsx->handler = nullptr;
  tsx->key.clear();
  tsx->checkId.clear();
  tsx->lastTx.clear();
}

uint32_t rtc_tsx_on_state_null(rtc_transaction* tsx, const rtc_event* event) {
  TsxLogEnter("rtc_tsx_on_state_null", tsx, event);
  uint32_t result = 0;
  if (event->emEventId == TX_MSG) {
    // Kept so that a transport change in Trying can ask for the opening message again.
    TsxStoreSent(tsx, event);
    result = emNeedQueueAdd;
  } else if (event->emEventId == RX_MSG) {
    result = emNeedCallBack;
  }
  rtc_tsx_set_state(tsx, RTC_TSX_STATE_TRYING);
  return result;
}

uint32_t rtc_tsx_on_state_trying_uac(rtc_transaction* tsx, const rtc_event* event) {
  TsxLogEnter("rtc_tsx_on_state_trying_uac", tsx, event);
  switch (event->emEventId) {
    case RX_MSG:
      if (event->wMsgType == kRtcTsxMsgSdpSubOffer) {
        // The offer answering our subscribe: our own answer to it is still to come.
        tsx->lastTx.clear();
        rtc_tsx_set_state(tsx, RTC_TSX_STATE_PROCEEDING);
        // Removed from the unanswered list but not deleted: the transaction lives on until our
        // answer has been sent.
        return emNeedCallBack | emNeedQueueDel;
      }
      return TsxCompleteOnReceive(tsx, event);
    case TRANSPORT_CHANGED:
      return TsxResendOnTpChange("rtc_tsx_on_state_trying_uac", tsx, event);
    default:
      return 0;
  }
}

uint32_t rtc_tsx_on_state_proceeding_uac(rtc_transaction* tsx, const rtc_event* event) {
  TsxLogEnter("rtc_tsx_on_state_proceeding_uac", tsx, event);
  switch (event->emEventId) {
    case TX_MSG:
      // Stored before Completed, where a repeated offer is answered by sending this text again.
      // The event itself returns emNeedTimer from the Completed handler.
      TsxStoreSent(tsx, event);
      rtc_tsx_set_state(tsx, RTC_TSX_STATE_COMPLETED);
      return rtc_tsx_on_state_completed(tsx, event);
    case RX_MSG:
      RtcLog(LOG_DEBUG, "[rtc_tsx_on_state_proceeding_uac]recv retransmit Msg=%s!\n", TsxMsgName(event));
      // Our answer has not been sent yet and lastTx is empty, so the repeat is only reported, with
      // no resend.
      return emRecvRetransmit;
    default:
      return 0;
  }
}

uint32_t rtc_tsx_on_state_trying_uas(rtc_transaction* tsx, const rtc_event* event) {
  TsxLogEnter("rtc_tsx_on_state_trying_uas", tsx, event);
  switch (event->emEventId) {
    case TX_MSG:
      TsxStoreSent(tsx, event);
      if (event->wMsgType == kRtcTsxMsgSdpSubOffer) {
        // Our offer for a received subscribe waits for the peer's answer.
        rtc_tsx_set_state(tsx, RTC_TSX_STATE_PROCEEDING);
        // The offer joins the unanswered list and its text stays in lastTx for a transport change.
        // Any other message sent from here is final and goes to Completed, which asks for the
        // timer instead.
        return emNeedQueueAdd;
      }
      rtc_tsx_set_state(tsx, RTC_TSX_STATE_COMPLETED);
      return rtc_tsx_on_state_completed(tsx, event);
    case RX_MSG:
      RtcLog(LOG_DEBUG, "[rtc_tsx_on_state_trying_uas]recv retransmit Msg=%s!\n", TsxMsgName(event));
      return emRecvRetransmit;
    default:
      return 0;
  }
}

uint32_t rtc_tsx_on_state_proceeding_uas(rtc_transaction* tsx, const rtc_event* event) {
  TsxLogEnter("rtc_tsx_on_state_proceeding_uas", tsx, event);
  switch (event->emEventId) {
    case RX_MSG:
      // A repeated subscribe means the peer has not reacted to our offer yet, so it must not count
      // as the answer. Any other received type completes the exchange.
      if (event->wMsgType == kRtcTsxMsgSubscribe) {
        RtcLog(LOG_DEBUG, "[rtc_tsx_on_state_proceeding_uas]recv retransmit Msg=%s, ignore it!\n",
               TsxMsgName(event));
        return emRecvRetransmit;
      }
      return TsxCompleteOnReceive(tsx, event);
    case TRANSPORT_CHANGED:
      return TsxResendOnTpChange("rtc_tsx_on_state_proceeding_uas", tsx, event);
    default:
      return 0;
  }
}

uint32_t rtc_tsx_on_state_completed(rtc_transaction* tsx, const rtc_event* event) {
  TsxLogEnter("rtc_tsx_on_state_completed", tsx, event);
  switch (event->emEventId) {
    case TX_MSG:
      // Reached straight from the handler that sent the final message. The transaction stays in
      // Completed with lastTx kept, so repeats from the peer can be answered while the timer runs.
      return emNeedTimer;
    case RX_MSG:
      // The peer repeated its message after our final one: send that again.
      if (!tsx->lastTx.empty()) return emRecvRetransmit | emNeedSend;
      // An empty lastTx means we received the final message rather than sent it, so no repeat has
      // to be served and the transaction can end within this same event.
      rtc_tsx_set_state(tsx, RTC_TSX_STATE_TERMINATED);
      return rtc_tsx_on_state_terminated(tsx, event);
    default:
      return 0;
  }
}

uint32_t rtc_tsx_on_state_terminated(rtc_transaction* tsx, const rtc_event* event) {
  TsxLogEnter("rtc_tsx_on_state_terminated", tsx, event);
  switch (event->emEventId) {
    case TIMER:
    case RX_MSG:
      return emNeedDelete;
    case USER:
      // A USER event can end a transaction that is still listed as unanswered, so it asks for the
      // queue removal as well.
      return emNeedDelete | emNeedQueueDel;
    default:
      RtcLog(LOG_EXP, "[rtc_tsx_on_state_terminated]event->emEventId=%d, tsx=%p, error event!!!\n",
             event->emEventId, static_cast<void*>(tsx));
      return emError;
  }
}
