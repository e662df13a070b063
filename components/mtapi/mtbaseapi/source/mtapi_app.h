#pragma once
// The API application "mtapi5.0" (110) as the rest of the client API sees
// it: its start and stop, the API lock, and what the application needs of
// the base API object.
//
// Each API session owns one instance of the application: session N is
// instance N, platform id 0x6E0000 + N (its SrcIID). Bus messages for the
// session arrive there (29302 plain, 29305 enciphered with the session key)
// and are handed, under the API lock, to the session's base function set
// and then to every registered package. Timers and node disconnections of
// the instance go to the base set's id map; the events it does not take go
// on to the packages' sets of that session (their members' timer maps).
//
//   TMtApiAppBinding b;
//   b.baseApi = api;                              // answers IID_IMtBaseFSet per session id
//   b.dispatchToPackages = &DispatchToPackages;   // after the base set
//   b.sessionLost = &OnSessionLost;               // a session's node went away
//   uint32_t rc = MtApiAppStart(b);               // 0, 10100013 or 10100014
//   ...
//   MtApiAppStop();                               // deliveries stop at once
//
// The API lock serialises the flat functions, the packages' start and stop
// and every delivery of the application. The observer is called on the
// application's task with the lock held: a flat function that finds the
// lock held by its own thread must not take it (MtApiLockHeldHere).

#include <cstdint>

class IMtApiIF;
class CMtMsg;
struct CMessage;

inline constexpr uint16_t kMtApiInsNum = 128;          // sessions 1..128
inline constexpr uint32_t kMtApiInsBase = 0x6E0000;    // SrcIID = base + session id
inline constexpr uint32_t kMtApiAccessIID = 0x6A0001;  // the access gateway, instance 1
inline constexpr uint32_t kMtApiHandShakeTimer = 29512;
inline constexpr uint32_t kMtApiHandShakeMs = 4000;

// What the application needs of the base API object. Every member may be
// null; the functions are called on the application's task with the API
// lock held.
struct TMtApiAppBinding {
  // The base API object: QueryInterface(IID_IMtBaseFSet, out, session id)
  // gives the session's base set with a reference.
  IMtApiIF* baseApi = nullptr;
  // Hands a delivered message to every registered package (the base API
  // object's DispatchToPackages); called after the session's base set.
  void (*dispatchToPackages)(CMtMsg* msg, uint32_t srcId, uint32_t srcNode, uint32_t sessionId) = nullptr;
  // The session's node went away: the session-destroy hooks, the base API
  // object's ReleaseSession and the session table's entry. Called from the
  // base set's disconnect handler.
  void (*sessionLost)(uint32_t sessionId) = nullptr;
};

// Starts the platform when it is not running (telnet off, 512 nodes, 1024
// dispatch messages) and creates the application (name, id, priority,
// queue and stack of the application table), then hands it the binding.
// 0; 10100013 when the platform cannot be started; 10100014 when the
// application cannot be created (nothing is bound then). A second start
// while the application runs only replaces the binding.
[[nodiscard]] uint32_t MtApiAppStart(const TMtApiAppBinding& binding);
// Takes the binding away (arriving messages are dropped from now on) and
// quits the platform when MtApiAppStart started it. 0.
uint32_t MtApiAppStop();
// True while a binding with a base API object is in force.
bool MtApiAppIsBound();

// Called by the base set's disconnect handler (application task, API lock
// held): runs the binding's sessionLost when one is bound.
void MtApiAppSessionLost(uint32_t sessionId);

// Timers on a session's instance (the expiry arrives there with the timer
// id as event). 0 started / stopped; 1 when the application or the
// instance is not there or the platform refuses.
int MtApiSetSessionTimer(uint16_t sessionId, uint32_t timerId, uint32_t ms);
int MtApiKillSessionTimer(uint16_t sessionId, uint32_t timerId);
// A platform event of a session's instance that the session's base set does
// not take (a timer a package's member armed with MtApiSetSessionTimer): to
// every package object's set of that session (IMtApi::DispatchZurMsg), on
// the application's task with the API lock held. 1 when one took it, else 0.
int MtApiDispatchZurMsgToPackages(CMessage* msg, uint32_t sessionId);

// The content of a session's event 29305 as the application reads it:
// deciphered with the set's session key when it has one, then decoded. False
// (logged "decode msg err1" / "err2") when it is not a whole envelope.
bool MtApiDecodeSessionContent(const IMtApiIF& set, const uint8_t* content, uint16_t length, CMtMsg& decoded);
// True while a plain login answer is delivered to a session that holds a
// key (on the API task): the gateway answers a refused login plain, having
// dropped the key, so only a refusal may come that way.
bool MtApiDeliveringPlainOnKeyed();

// ---- the API lock

void MtApiLock();
void MtApiUnlock();
// True when the calling thread holds the API lock (an observer called from
// a delivery, a hook called from a flat function).
bool MtApiLockHeldHere();

class CMtApiAutoLock {
 public:
  CMtApiAutoLock() { MtApiLock(); }
  ~CMtApiAutoLock() { MtApiUnlock(); }
  CMtApiAutoLock(const CMtApiAutoLock&) = delete;
  CMtApiAutoLock& operator=(const CMtApiAutoLock&) = delete;
};

