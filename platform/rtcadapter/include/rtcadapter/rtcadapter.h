#pragma once
// The RTC signalling adapter's flat API: one signalling stack per process,
// driven by the RTC service and reporting received signalling through four
// up-calls.
//
// Every operation returns 0 on success and -1 on failure unless stated
// otherwise. Every operation except zrtSetAdapterCallBacks runs under the
// adapter lock; up-calls run with that lock held, so an up-call must not call
// this API on its own thread (such a call fails with -1).
//
// Handles: hReg, hCall and hTransId are indexes into fixed pools made at
// initialisation; hAppReg and hAppCall are the application's own handles;
// -1 means none.

#include <cstdint>

#include "rtcadapter/rtcwire.h"

// Receives each saved adapter log text and its length counting the end NUL.
typedef void (*PFRtcAdapterLogCallBack)(const char* pchText, uint32_t dwLength);

// The configuration passed to zrtInitRtcAdapter; fields in this order.
struct TRtcAdapterCfg {
  int32_t IsListening;      // registrar mode when non-zero: listen for terminals
  int32_t IsUseIpv6;        // also create the IPv6 endpoint
  int32_t IsUseSdpManager;  // create the SDP manager's lock
  // Client mode: the local address of client sockets. Registrar mode: the
  // listening address and port (a zero address listens on loopback only,
  // unless MTSTACK_RTC_REGISTRAR_LISTEN_ANY=1 is set). Port 0 becomes 7961.
  tagPFC_IPADDR LocalAddrIpv4;
  tagPFC_IPADDR LocalAddrIpv6;  // the same for IPv6
  uint16_t PortRangeStart;  // first local port for client sockets (0 and 0: the system picks)
  uint16_t PortRangeEnd;    // last local port for client sockets
  uint16_t MaxCallNum;      // call records; above 3000 becomes 3000
  uint16_t MaxRegNum;       // registration and transport records; above 10000 becomes 10000
  int32_t IsUseTls;         // TLS on every WebSocket endpoint
  char CertPath[128];       // certificate file
  char KeyPath[128];        // private key file
  char CAPath[128];         // CA certificate file that verifies the server
  char KeyPassword[128];    // private key password (registrar mode only)
  PFRtcAdapterLogCallBack LogCallBack;  // when set, no adapter log file is opened
  char LogPath[256];        // directory of the adapter log file; empty means "./"
  uint32_t MaxLogSize;      // size limit of one log file, KB
  uint32_t MaxLogfiles;     // number of rotated log files
};

// The four up-calls. pbyBuf points to the decoded record of the message
// (rtcadapter/rtcbodies.h) and wBufLen is its size; the buffer belongs to the
// adapter and is valid only during the call. The return value is not used.
typedef int (*PFRtcRegCallBack)(int hAppReg, int hReg, uint16_t wMsgType, const uint8_t* pbyBuf,
                                uint16_t wBufLen);
typedef int (*PFRtcCallCallBack)(int hAppCall, int hCall, uint16_t wMsgType, const uint8_t* pbyBuf,
                                 uint16_t wBufLen);
typedef int (*PFRtcConfCallBack)(int hAppCall, int hCall, uint16_t wMsgType, const uint8_t* pbyBuf,
                                 uint16_t wBufLen);
typedef int (*PFRtcWithoutCallCallBack)(uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);

// The registrar application's credentials for one check of a received
// registration's digest answer (zrtAuthServerVerify); fields in this order.
struct TRtcAuthVerifyParam {
  char realm[64];
  char username[64];
  // The plain password, or the hex HA1 when bPlainPasswd is 0 (an SM3 HA1
  // fills all 64 characters, without a terminating zero).
  char password[64];
  int32_t bPlainPasswd;  // non-zero: password is the plain password
};

// Order of the entries of the table given to zrtSetAdapterCallBacks.
enum EmRtcUpCall {
  emRtcUpCallReg = 0,
  emRtcUpCallCall = 1,
  emRtcUpCallConf = 2,
  emRtcUpCallWithoutCall = 3,
  emRtcUpCallNum = 4,
};

extern "C" {

// ---- lifecycle
int zrtInitRtcAdapter(const TRtcAdapterCfg* cfg);
int zrtDestroyRtcAdapter();
// Installs the up-calls from four plain function pointers, in EmRtcUpCall
// order; a null entry installs none. Takes no lock; -1 for a null table.
int zrtSetAdapterCallBacks(void* const callbacks[4]);

// ---- registrations
int zrtCreateNewRegist(int hAppReg, int* phReg);
int zrtRegSetAppHandle(int hAppReg, int hReg);
int zrtRegGetAppHandle(int hReg, int* phAppReg);
int zrtSendRegCtrlMsg(int hReg, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
int zrtCloseReg(int hRtcReg, const char* achCallid);
// Registrar mode: checks the digest answer of the register_req last received
// on hReg against the application's credentials. 1 when it is right, else 0.
int zrtAuthServerVerify(int hReg, const TRtcAuthVerifyParam* param);

// ---- calls
int zrtCreateNewCall(int hAppCall, int* phCall);
int zrtCallSetAppHandle(int hAppCall, int hCall);
int zrtCallGetAppHandle(int hCall, int* phAppCall);
int zrtCallSetTransfer(int hCall, int bTransfer);
int zrtCallUpdateTransport(int hCall);
int zrtSendCallCtrlMsg(int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
// Conference messages of a call (the conference sending path).
int zrtSendConfCtrlMsg(int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);

// ---- messages without a call
int zrtSendWithoutCallMsg(uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);

}  // extern "C"
