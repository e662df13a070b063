#pragma once
// Signalling transports: one record per WebSocket connection, opened by the
// adapter (client side) or accepted by its registrar's server (server side),
// tying it to the registrations and calls that use it, holding the frames
// that wait while it connects; the address map; the three send entries of
// registrations, calls and messages without a call.
//
// Every function here runs with the adapter lock held. The connection classes
// are in transport_client.h (CRtcClient, over the wrapper's CWSSClient) and
// transport_server.h (CRtcServer, over CWSSConn).

#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "rtcadapter/rtcwire.h"

class CRtcClient;
class CWSSContext;
class CRtcServer;  // transport_server.h

enum EmRtcTransState : int32_t {
  emTransIdle = 0,
  emConnecting = 1,
  emConnected = 2,
};

class CRtcTransport {
 public:
  CRtcClient* m_pcClient = nullptr;  // the connection this adapter opened
  CRtcServer* m_pcServer = nullptr;  // the connection the registrar's server accepted
  std::set<int> m_setReg;            // hReg of the registrations using it
  std::set<int> m_setPendingReg;     // registrar: hReg whose re-register on it waits for the check
  std::set<int> m_setCall;           // hCall of the calls using it
  uint64_t m_hTimer = 0;             // pending delayed deletion (WssTimerHandle on
                                     // RtcTransportContextOf(*this)), 0 when none
  std::deque<std::string> m_queSend; // frames waiting for the connection
  int32_t m_bUsed = 0;
  int32_t m_emTransState = emTransIdle;
  tagPFC_IPADDR m_tDstAddr{};        // where the client connection goes
  tagPFC_IPADDR m_tSrcAddr{};        // registrar mode: the peer of an accepted connection

  CRtcTransport();
  // Back to the fresh values (does not free the client).
  void Reset();

  // Opens the client connection of a freshly taken transport. 0, or -1.
  static int Connect(int hTransId, const tagPFC_IPADDR& tDestAddr, const tagPFC_IPADDR& tSrcAddr);
};

// The pool: made at initialisation with MaxRegNum records; destroyed at
// teardown after the WebSocket endpoints have stopped (no handler runs any
// more), which also frees the client objects still left.
int RtcTransportPoolInit(uint16_t max_transports);
void RtcTransportPoolDestroy();
uint16_t RtcTransportUsedNum();
// The record of hTransId, or nullptr when hTransId is outside the pool.
CRtcTransport* RtcTransportAt(int hTransId);
// The WebSocket context the adapter's connections of a family (1 or 5) run
// on, and whose timer wheel serves them: the client context, or in registrar
// mode the server's; null when not created.
CWSSContext* RtcTransportContext(int32_t family);
// The context of one transport (its peer's family for a server connection).
CWSSContext* RtcTransportContextOf(const CRtcTransport& transport);

// An address is valid when it is IPv4 with a non-zero address, or IPv6 with a
// non-zero byte, and its port is not 0.
bool RtcAddrIsValid(const tagPFC_IPADDR& addr);
// Family, address bytes of that family and port; other bytes are ignored.
bool RtcAddrEqual(const tagPFC_IPADDR& a, const tagPFC_IPADDR& b);
// Numeric text of the address ("" when it has no text).
std::string RtcAddrText(const tagPFC_IPADDR& addr);

int AllocNewTransport(int* hTransId);
int AddTransportHash(const tagPFC_IPADDR& tDestAddr, int hTransId);
bool FindTransport(const tagPFC_IPADDR& addr, int* hTransId);
int TpSend(int hTransId, const std::string& text);
void ClientSendTextData(CRtcTransport& transport, int hTransId, const std::string& text);
void ServerSendTextData(CRtcTransport& transport, int hTransId, const std::string& text);
// Cancels a pending delayed deletion of the transport (m_hTimer).
void RtcTransportCancelDelayedDelete(CRtcTransport& transport);
void DeleteTransport(int hTransId);
bool WhetherDeleteTP(int hTransId);

int RegSend(int hReg, const std::string& text);
int CallSend(int hCall, const std::string& text);
// A message that belongs to no call, from tSrc to tDst.
int WithoutCallSend(const tagPFC_IPADDR& tSrc, const tagPFC_IPADDR& tDst, const std::string& text);
