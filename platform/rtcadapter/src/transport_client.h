#pragma once
// The client connection of a signalling transport: a CWSSClient that knows
// its transport, reconnects after errors and routes every received frame to
// the dispatcher of its class.
//
// Lifetime: CRtcTransport::Connect creates the object; it ends after its own
// onClose or onConnectErr (or when a pending connect finds its transport
// gone). Objects are named by a serial number in the timers that act on them
// later, never by pointer, and a process-wide registry (transport.cpp) frees
// what is left at teardown.

#include <cstdint>
#include <string>

#include "rtcadapter/rtcwire.h"
#include "websocketwrapper/wsswrapper.h"

class CRtcClient : public CWSSClient {
 public:
  // What may still happen to the object; changed under the adapter lock.
  enum class Life : int32_t {
    Idle,          // created, nothing scheduled: whoever drops it frees it
    TimerPending,  // a connect timer will run and look at m_hTransId
    Connecting,    // the library has the connection: an event will follow
    Ending,        // inside its last event (onClose / final onConnectErr)
    Dead,          // handed to the deferred delete
  };

  CRtcClient();
  ~CRtcClient() override;

  void onEstablished() override;
  void onTextData(const char* data, uint32_t length) override;
  void onClose() override;
  void onConnectErr() override;

  // Back to a client of no transport (URL and count cleared, family 1, no bind).
  void ResetFields();

  char m_achUrl[256] = {};
  int32_t m_nReconnectCount = 0;
  int32_t m_nFamily = kRtcAddrFamilyV4;
  int32_t m_bLocalBind = 0;
  int32_t m_hTransId = -1;

  uint64_t m_qwSerial = 0;  // never reused; how timers find the object
  Life m_emLife = Life::Idle;
  CWSSContext* m_pcConnectContext = nullptr;  // the context it connects on
};

// Builds a received address from a connection's address text and port: the
// text is cut before a '%' that is neither its first nor its last character,
// then read as IPv4 or, failing that, IPv6.
tagPFC_IPADDR RtcTpAddrFromConn(const std::string& text, uint16_t port);
// The received addresses of a connection's frames: its local, then its peer address.
tagReceivedAddrs RtcTpReceivedAddrs(const CWSSConn& conn);

// A copy of a message text for the log, with the values of the secret keys
// (nonce, cnonce, response, token, password, credential, confpwd) masked.
std::string RtcTpMaskedText(const char* text, size_t length);

// Handles one received text of transport hTransId (adapter lock held): reads
// its header, finds its class and type by the message name and hands it to
// the dispatcher of its class (registration, call, conference, without
// call). Texts without a call id or of an unknown name, longer than
// kRtcMaxMsgLen or of a transport that is gone are dropped and logged. What
// CRtcClient::onTextData runs for each frame; client and context only name
// the connection in log lines (null when there is none).
void RtcTpReceiveText(int hTransId, const char* data, uint32_t length, const tagReceivedAddrs& addrs,
                      const void* client = nullptr, const void* context = nullptr);

// A new client of no transport, entered in the registry.
CRtcClient* RtcTpNewClient();

// Schedules the first connect of a client (lock held): a one-shot timer of
// delayMs on the client's context. False when there is no context.
bool RtcTpScheduleConnect(CRtcClient* client, uint32_t delayMs, bool reconnect);
// Frees a client that nothing will call any more (deferred to its context's
// worker when it has one; the registry frees it at teardown otherwise).
void RtcTpDestroyClient(CRtcClient* client);
