#pragma once
// The server side of the signalling transports (registrar mode): the
// connection the registrar's WebSocket server accepts for each terminal,
// its handlers, and how a connection comes to carry a registration, a call or
// a message without a call.
//
// Who may use a connection:
// - A new registration (a register_req of an unknown callid) binds to the
//   connection it came on.
// - A register_req of a known registration on another connection than the
//   registration's transport makes that connection's transport the
//   registration's pending transport: the challenge and refusals go there,
//   and the registration moves only when the application accepts it with a
//   register_rsp 1 after zrtAuthServerVerify accepted the answer that came
//   there (or, for a token answer, when that answer was the last request
//   taken up); the old connection then gets register_rsp Duplicated and is
//   closed. Any other register_rsp 1 answers the registration's own
//   connection and leaves the pending attempt as it is. Other registration messages of a registration
//   count only on its own transport.
// - Call, conference and without-call frames count only on a connection that
//   carries a registered terminal; others are dropped and logged, and a
//   connection without a transport is closed.
//
// Every function here runs with the adapter lock held, except where noted.

#include <cstdint>
#include <string>

#include "rtcadapter/rtcwire.h"
#include "websocketwrapper/wsswrapper.h"

class CRtcTransport;

class CRtcServer : public CWSSConn {
 public:
  void onEstablished() override;
  void onTextData(const char* data, uint32_t length) override;
  void onClose() override;

  int32_t m_hTransId = -1;
  // Set once the adapter closes the connection (or it ended): frames that
  // still arrive are dropped, and its end is no error.
  bool m_bClosing = false;
};

// The listening server of registrar mode.
using CRtcWssServer = CWSSServer<CRtcServer, 4096, 4096>;

// Binds hReg to the connection a registration frame came on (see above).
// 0, or -1 when the frame is not to be processed (logged).
int ServerGetTpForReg(int hReg, CRtcServer* conn, const tagReceivedAddrs& addrs, const TMsgHeader& header);
// Binds hCall to the connection (which carries a registered terminal); a call
// that used another transport gets "bye" ElseWhereConf there. 0, or -1.
int ServerGetTpForCall(int hCall, CRtcServer* conn, const tagReceivedAddrs& addrs, const TMsgHeader& header);
// Gives the connection a transport when it has none. 0, or -1.
int ServerGetTpForWithoutCall(CRtcServer* conn, const tagReceivedAddrs& addrs);

// The application accepted the re-register of hReg on its pending
// transport: the registration moves there; its old transport gets
// register_rsp Duplicated and is deleted.
void RtcServerMoveRegToPending(int hReg);

// True when transport hTransId carries a registration that the registrar
// accepted (register_rsp 1) and has not dropped since.
bool RtcTpCarriesRegistered(int hTransId);

// Closes a server connection once the frames queued on it have gone out
// (bounded: the wrapper closes anyway when its queue stops draining for
// kWssDrainCloseBoundMs); a second call does nothing.
void RtcServerClose(CRtcServer* conn);

// ---------------------------------------------------------------- listening

// Environment setting that makes a registrar without a configured listening
// address listen on every interface instead of loopback only.
inline constexpr const char* kRtcRegistrarListenAnyEnv = "MTSTACK_RTC_REGISTRAR_LISTEN_ANY";

// The address text the registrar of a family (1 or 5) listens on: the
// configured LocalAddr's address; when that is zero, 127.0.0.1 or ::1, or ""
// (every interface) with MTSTACK_RTC_REGISTRAR_LISTEN_ANY=1.
std::string RtcRegistrarListenAddr(int32_t family);

// Test support: with it on, a registrar initialised with a zero LocalAddr port
// lets the system pick the listening port (instead of 7961), and the stored
// configuration takes the picked one. Any thread, before zrtInitRtcAdapter.
void RtcRegistrarLetSystemPickPort(bool on);
bool RtcRegistrarSystemPicksPort();
// The port the registrar of a family (1 or 5) listens on; 0 when it does not.
int RtcRegistrarListenPort(int32_t family);
