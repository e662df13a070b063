#pragma once
// Signalling transactions: the small state machine that pairs a conference
// request with its answer (or runs the three-message subscribe exchange),
// notices repeated messages and asks for a resend after a transport change.
//
// The machine owns no timer, socket, list or lock. Its owner (a call, see
// call.h) feeds it events and carries out the action bits a handler returns.
// Callers run it under the adapter lock.

#include <cstdint>
#include <memory>
#include <string>

// Roles; logged as "UAC" and "UAS".
enum EmRtcTsxRole : int32_t {
  UAC = 0,  // this side sent the opening message
  UAS = 1,  // this side received it
};

// States only increase: Null -> Trying -> (Proceeding) -> Completed -> Terminated.
enum EmRtcTsxState : int32_t {
  RTC_TSX_STATE_NULL = 0,
  RTC_TSX_STATE_TRYING = 1,
  RTC_TSX_STATE_PROCEEDING = 2,
  RTC_TSX_STATE_COMPLETED = 3,
  RTC_TSX_STATE_TERMINATED = 4,
};

enum EmRtcEventId : int32_t {
  UNIDENTIFIED = 0,
  TIMER = 1,
  TX_MSG = 2,
  RX_MSG = 3,
  TRANSPORT_CHANGED = 4,
  USER = 5,
};

// Action bits returned by every state handler; the owner carries them out.
enum EmRtcTsxAction : uint32_t {
  emNeedSend = 0x001,        // send the last sent text again on the current transport
  emNeedCallBack = 0x002,    // hand the received message up
  emNeedDelete = 0x004,      // stop the timer, forget and free the transaction
  emNeedTimer = 0x008,       // arm the transaction timer if none runs
  emNeedQueueAdd = 0x010,    // add to the owner's list of unanswered transactions
  emNeedQueueDel = 0x020,    // remove from that list
  emRecvRetransmit = 0x040,  // the received message repeats one already handled
  emError = 0x400,           // the event made no sense in this state
};

// Conference message types the machine looks at (class-relative numbers).
inline constexpr uint16_t kRtcTsxMsgSubscribe = 12;
inline constexpr uint16_t kRtcTsxMsgSdpSubOffer = 19;

struct rtc_event {
  int32_t emEventId = UNIDENTIFIED;
  uint16_t wMsgType = 0;            // index in the conference message list
  const char* pchMsg = nullptr;     // TX_MSG: the complete text being sent
};

struct rtc_transaction;
using rtc_tsx_handler = uint32_t (*)(rtc_transaction* tsx, const rtc_event* event);

struct rtc_transaction {
  int32_t role = UAC;
  int32_t state = RTC_TSX_STATE_NULL;
  std::string key;       // the message branch
  std::string checkId;   // stream id of a subscribe transaction (owner's use only)
  // The owner's time-out timer: the id of the wrapper timer (0 when none runs).
  // Kept as an id, never as a pointer the timer calls back into: a late expiry
  // is checked against the owner's live transactions (call.h).
  uint64_t timer = 0;
  rtc_tsx_handler handler = nullptr;
  std::string lastTx;    // complete text of the last message sent; empty when none waits
  // Process-wide serial number, never reused: how a timer finds its transaction.
  uint64_t serial = 0;
};

const char* RtcTsxStateName(int32_t state);
const char* RtcTsxRoleName(int32_t role);
const char* RtcTsxEventName(int32_t event_id);

// Allocates a cleared transaction with the key, role UAC when bSend is
// non-zero else UAS, and moves it to Null. Returns 0.
int rtc_tsx_create(std::unique_ptr<rtc_transaction>* out, int bSend, const std::string& key);
// Moves the transaction to state and installs that state's handler for its
// role; a lower state is refused (logged, nothing changes).
void rtc_tsx_set_state(rtc_transaction* tsx, int32_t state);
// Runs the current handler on the event and returns its action bits.
uint32_t rtc_tsx_run(rtc_transaction* tsx, const rtc_event* event);
// What the owner does before freeing a transaction: back to Null directly,
// no handler, strings cleared.
void rtc_tsx_clear(rtc_transaction* tsx);

// The state handlers (Null, Completed and Terminated serve both roles).
uint32_t rtc_tsx_on_state_null(rtc_transaction* tsx, const rtc_event* event);
uint32_t rtc_tsx_on_state_trying_uac(rtc_transaction* tsx, const rtc_event* event);
uint32_t rtc_tsx_on_state_proceeding_uac(rtc_transaction* tsx, const rtc_event* event);
uint32_t rtc_tsx_on_state_trying_uas(rtc_transaction* tsx, const rtc_event* event);
uint32_t rtc_tsx_on_state_proceeding_uas(rtc_transaction* tsx, const rtc_event* event);
uint32_t rtc_tsx_on_state_completed(rtc_transaction* tsx, const rtc_event* event);
uint32_t rtc_tsx_on_state_terminated(rtc_transaction* tsx, const rtc_event* event);
