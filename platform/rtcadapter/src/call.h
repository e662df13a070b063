#pragma once
// Calls of the adapter: the call record and its pool, the lookup of the call
// of a received message, the call operations of the flat API (place, answer,
// drop, keepalive, keepalive answer, redirect), the receive dispatchers of the
// call class and of the messages without a call, and the call transactions
// that carry the conference's requests and answers (keys, pairing of answers
// with requests, per-stream subscriptions, time-outs, resending after a
// transport change).
//
// Every function here runs with the adapter lock held by its caller (the flat
// API, the transport's receive handlers, the transaction time-out).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"
#include "transaction.h"

enum EmRtcCallState : int32_t {
  emRtcCallIdle = 0,       // record free or cleared
  emRtcCallIncoming = 1,   // a "setup" was received
  emRtcCallCalling = 2,    // this side sent "setup"
  emRtcCallConnected = 3,  // this side answered, or a "connect" was received
  emRtcCallDropping = 4,   // this side sent "bye"
};

// A transaction whose last message must go out again when the call changes
// transport, with the transport it was last sent on.
struct TRtcSendTsx {
  rtc_transaction* tsx = nullptr;
  int32_t hTransId = -1;
};

// A received request that waits for this side's answer.
struct TRtcFindTsx {
  uint16_t wMsgType = 0;
  rtc_transaction* tsx = nullptr;
};

class CRtcCall {
 public:
  std::string m_strCallId;    // key of the call map
  std::string m_strFromE164;  // the local party's number
  std::string m_strToE164;    // the remote party's number
  int32_t m_bCaller = 0;      // 1 when this side sent the "setup"
  tagPFC_IPADDR m_tCallerAddr{};
  tagPFC_IPADDR m_tCalleeAddr{};
  int32_t m_bClientLink = 0;
  int32_t bTransfer = 0;
  int32_t m_nPeerTsxVer = 0;  // transactions are used only while above 0
  uint32_t m_nCSeq = 0;       // the next request takes ++m_nCSeq
  TRtcVendorData m_tVendor{};
  TRtcConfDesc m_tConfDesc{};
  TRtcTermSet m_tTermSet{};
  char m_achCallerName[129] = {};
  std::list<TRtcSendTsx> m_listSendTsx;
  std::map<std::string, std::unique_ptr<rtc_transaction>> m_mapTsx;  // owns the transactions
  std::list<TRtcFindTsx> m_listFindTsx;
  std::map<std::string, rtc_transaction*> m_mapSubTsx;  // stream id -> subscription; not owning
  int32_t m_bUsed = 0;
  int32_t m_emCallState = emRtcCallIdle;
  int32_t m_hAppCall = -1;
  int32_t m_hCall = -1;
  int32_t m_hTransId = -1;
  char m_achCallGuid[64] = {};

  CRtcCall();
  ~CRtcCall();
  CRtcCall(const CRtcCall&) = delete;
  CRtcCall& operator=(const CRtcCall&) = delete;

  // Releases the record: map entry, transactions and their timers; keeps the
  // vendor, conference descriptor, terminal settings and caller name.
  void Clear();
  // Receive or send side of one transaction message (see HandleTsx below).
  bool HandleTsx(uint16_t wMsgType, int bSend, const std::string& key, const char* text,
                 std::span<const std::string> checkIds);
  // Binds the call to a transport: -1 is stored as it is; a new handle
  // re-sends the queued transactions on it (TransportChanged).
  void SetTransport(int hTransId);
  void TransportChanged();
  // Debug listing of the send list, the transaction maps and the find list.
  void ShowTsx() const;
};

// ---------------------------------------------------------------- pool

// Made at initialisation with the (capped) MaxCallNum records; destroyed at
// teardown. Both run under the adapter lock or before any thread exists.
int RtcCallPoolInit(uint16_t max_calls);
void RtcCallPoolDestroy();
uint16_t RtcCallUsedNum();
uint16_t RtcCallMaxNum();
// The record of hCall, or nullptr when hCall is outside the pool.
CRtcCall* RtcCallAt(int hCall);

// hCall of a newly taken record (m_hAppCall = hAppCall), or -1 when the pool is full.
int AllocNewCall(int hAppCall);
// The call of {call id, local number, remote number}, or -1.
int FindCall(const std::string& callid, const std::string& localE164, const std::string& remoteE164);
// Receive side: the call of a received header, found or newly taken. 0 with
// *hCall set (and *bReject set when a new record was taken for a message other
// than "setup"); -1 when there is none.
int GetCall(const TMsgHeader& header, int* hCall, int* bReject);
// Answers a message of an unknown call (GetCall's reject flag) with "bye"
// (reason Abnormal_Peer) and releases the record taken for it.
int RejectCallMsg(int hCall, const TMsgHeader& header);

// ---------------------------------------------------------------- call operations

int OnMakeCallMsg(int hCall, const TRtcCallParam* param, uint16_t wBufLen);
int OnAnswerCallMsg(int hCall, const TRtcCallParam* param, uint16_t wBufLen);
int OnDropCallMsg(int hCall, const TRtcDisconnect* disconnect, uint16_t wBufLen);
int SendKeepAliveMsg(int hCall);
int SendKeepAliveRspMsg(int hCall);
// redirect may be null: a cleared record is sent.
int SendRedirectMsg(int hCall, const TRtcRedirect* redirect);

// Up-call of the call class with the call's m_hAppCall; its result, or -1.
int NotifyCallMsg(int hCall, uint16_t wMsgType, const void* body, uint16_t wBufLen);

// Receive dispatchers (the transport layer calls them under the adapter lock).
int ProcessingCallMsg(const char* text, uint32_t length, const TMsgHeader& header, int hCall, uint16_t wMsgType,
                      const tagReceivedAddrs& addrs);
int ProcessingWithoutCallMsg(const char* text, uint32_t length, const TMsgHeader& header, uint16_t wMsgType,
                             const tagReceivedAddrs& addrs);

// ---------------------------------------------------------------- call transactions

// Time-out of a completed transaction (ms).
inline constexpr uint32_t kRtcTsxTimeoutMs = 32000;
// Delay before a transport left by a transferred call's "bye" is released (ms).
inline constexpr uint32_t kRtcTransferTpReleaseMs = 30000;

// checkIds: the stream id of a subscribe (and of its answers), the stream ids
// of a subscribe_stop, or nothing.

// Send side, before encoding: a request gets a new key and a UAC transaction;
// an answer takes the key of its waiting request. 1 when the key was set.
int CreateOrFindTsx(CRtcCall* call, uint16_t wMsgType, std::string& key, std::span<const std::string> checkIds);
// True when the caller may go on (hand the received message up, or send).
bool HandleTsx(int hCall, uint16_t wMsgType, int bSend, const std::string& key, const char* text,
               std::span<const std::string> checkIds = {});
// Send side, after encoding: runs TX_MSG on the key's transaction; 1 when run.
int HandleSendTsx(CRtcCall* call, uint16_t wMsgType, const std::string& key, const char* text);
// Runs the event and carries out the action bits; true with emNeedCallBack.
bool DoHandleTsx(CRtcCall* call, rtc_transaction* tsx, const rtc_event& event);
// Timer callback of a completed transaction (takes the adapter lock). The
// transaction is named by its serial: an expiry after the transaction (or its
// call) is gone finds nothing and does nothing.
void OnTsxTimeout(int hCall, uint64_t tsx_serial);
// A new transaction key: 32 characters of 0-9, A-Z, a-z from the random generator.
std::string RtcNewTsxKey();

// Transaction message sets (conference class numbers).
bool RtcIsTsxMsg(uint16_t wMsgType);
bool RtcIsTsxRequest(uint16_t wMsgType);
bool RtcIsTsxAnswered(uint16_t wMsgType);
// The request a message answers, or 0xFF.
uint16_t RtcTsxReqMsgId(uint16_t wMsgType);

// ---------------------------------------------------------------- debug

// Number of entries of the call map (call id -> hCall).
size_t RtcCallMapSize();
// Calls visit(callid, hCall) for each entry of the call map, in map order.
void RtcForEachCallMapEntry(const std::function<void(const std::string& callid, int hCall)>& visit);
