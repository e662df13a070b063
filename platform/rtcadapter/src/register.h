#pragma once
// Registrations of the adapter in both roles: the record of one registration,
// its pool and callid map, the send handlers (register_req and
// unregister_req of a registrant; register_rsp and unregister_rsp of the
// registrar), the receive dispatcher of the registration class, the digest
// answer (MD5 or SM3) to a challenge and the registrar's check of one.
//
// Every function here runs with the adapter lock held (the flat API or the
// transport's receive handlers take it).

#include <cstdint>
#include <string>

#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"

// emState of a registration.
enum EmRtcRegState : int32_t {
  emRtcRegIdle = 0,           // cleared or just allocated
  emRtcRegRegistering = 1,    // register_req sent
  emRtcRegChallenged = 2,     // register_rsp 101 received and answered
  emRtcRegRegistered = 3,     // register_rsp 1 received
  emRtcRegUnregistering = 4,  // unregister_req sent
  emRtcRegUnregistered = 5,   // unregister_rsp received (the record is cleared at once)
};

// The registration up-call's type for a lost transport (no message has it).
inline constexpr uint16_t kRtcRegUpcallTransportLost = 4;

class CRtcRegister {
 public:
  int32_t m_bClientLink = 0;  // 1 once this side sent a register_req: it may open connections
  int32_t cseq = 0;
  int32_t bUsed = 0;
  int32_t emState = emRtcRegIdle;
  int32_t hAppReg = -1;
  int32_t hReg = -1;
  int32_t hTransId = -1;
  char RegGuid[64] = {};
  TRtcRegReqExt m_tRegReq;       // the registration as known to the adapter
  // Client role: nonce of the last challenge answered. A challenge repeating
  // it without "stale" means the answer was refused.
  std::string m_strAnsweredNonce;
  int32_t m_nStaleAnswers = 0;  // challenges answered again in a row because they were stale
  // Registrar role: the nonce of the last challenge sent. It is spent by the
  // final register_rsp (result 1 or a failure): a digest answer is checked
  // once, against the challenge it answers.
  std::string m_strIssuedNonce;
  // Registrar role: accepted by a register_rsp 1 and not dropped since (stays
  // set through a refresh and its challenge). Only the connection of such a
  // registration may carry calls.
  int32_t m_bRegistered = 0;
  // Registrar role: a register_req of this registration that came on
  // another connection than its transport. Its transport is pending: the
  // answers go there, and the registration moves to it only with the
  // register_rsp 1 the application sends after its check. Until then the
  // registration stays on its transport as it is.
  int32_t m_hPendingTransId = -1;
  int32_t m_nPendingState = emRtcRegIdle;  // the pending attempt's state (1 or 2)
  TMsgHeader m_tPendingHeader;             // its last register_req's header (and cseq)
  // The pending attempt's own challenge and answer: the registration's
  // m_strIssuedNonce and digest stay as they are until the move. While a
  // transport is pending every register_req taken up came on it (one on the
  // own connection forgets the attempt), so a pending digest is the last
  // answer taken up: the one zrtAuthServerVerify checks.
  std::string m_strPendingNonce;
  TRtcDigestAuth m_tPendingDigest;
  int32_t m_bPendingToken = 0;  // the attempt's last register_req was a token answer to a challenge
  // Registrar role: the transport whose answer the check accepted (spent by
  // the next register_rsp). A register_rsp 1 moves the registration to its
  // pending transport only when the check accepted the answer that came
  // there, or, without a check, when the attempt's last request was a token
  // answer; otherwise it answers on the registration's own transport.
  int32_t m_hVerifiedTransId = -1;

  CRtcRegister();
  int IsUsed() const { return bUsed; }
  // Releases the record (a record not in use is left alone); does not touch
  // the transport.
  void Clear();
  // Resets every field to the cleared values without touching the pool's
  // counters or the callid map.
  void Reset();
};

// The pool: made at initialisation with the (capped) MaxRegNum records,
// destroyed at teardown (under the adapter lock or before any thread runs).
int RtcRegPoolInit(uint16_t max_regs);
void RtcRegPoolDestroy();
// The record of hReg, or nullptr when hReg is outside the pool (or there is no pool).
CRtcRegister* RtcRegAt(int hReg);
// Drops a registration: leaves its transport's registration set, then Clear.
void RtcRegDrop(int hReg);
// Registrar role: forgets the pending transport of a registration (the
// registration itself stays as it is).
void RtcRegForgetPending(CRtcRegister& reg);

// Allocates a record for hAppReg; its index, or -1 when the pool is full.
int AllocNewRegister(int hAppReg);
// Writes the hReg of callid when it is known; false otherwise.
bool FindRegister(const std::string& callid, int* hReg);
// Receive side: the registration of a received header; 0 when found, else -1.
// A registrar allocates a record for a register_req of an unknown callid and
// sets *allocated (when given): the caller drops it again when the frame
// turns out not to be processed.
int GetReg(const TMsgHeader& header, int* hReg, bool* allocated = nullptr);

// Send handlers (zrtSendRegCtrlMsg by wMsgType).
int OnRegisterReqMsg(int hReg, const TRtcRegReq& request);
int OnRegisterRspMsg(int hReg, TRtcRegRsp& response);      // registrar role; -1 in client mode
int OnUnRegisterReqMsg(int hReg, TRtcUnRegMsg& message);
int OnUnRegisterRspMsg(int hReg, const TRtcUnRegMsg& message);  // registrar role; -1 in client mode

// Registrar role: checks the digest answer of the last authenticated
// register_req against the application's credentials (adapter lock held).
// 1 when it answers the issued challenge with the right response, else 0.
int RtcRegAuthVerify(int hReg, const TRtcAuthVerifyParam& param);

// Receive dispatcher of the registration class (wMsgType 0-3).
int ProcessingRegMsg(const char* text, uint32_t length, const TMsgHeader& header, int hReg, uint16_t wMsgType,
                     const tagReceivedAddrs& addrs);

// Hands a record up through the registration up-call; its result, or -1.
int NotifyRegisterMsg(int hReg, uint16_t wMsgType, const void* record, uint16_t wBufLen);

// Fills response with the digest answer of d (RFC 2617, qop "auth"; MD5 when
// d.algorithm contains "md5", else SM3). With bPlainPasswd 0, d's password
// already is the hex HA1. Returns 0, or -1 (response emptied) when HA1 has the
// wrong length or hashing fails.
int rtc_auth_create_digest(std::string& response, const TRtcDigestAuth& d, int bPlainPasswd, const char* method);

// Lists the host's interface addresses (family 1 or 5, port 0); returns 0.
int RtcGetIpListForReg(tagPFC_IPADDR* items, int capacity);

// The "from"/"to" text of a registration header: name "@" address, or the
// name alone for a family other than 1 and 5.
std::string RtcRegAddrText(const char* name, const tagPFC_IPADDR& addr);
