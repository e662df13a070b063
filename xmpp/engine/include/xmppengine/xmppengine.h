#pragma once
// The XMPP client of the engine (RFC 6120/6121): stream, STARTTLS, SASL
// (SCRAM-SHA-1, PLAIN), resource binding, session, stream errors; the
// settings it connects with and the byte-socket interface it reads and
// writes through.
//
// Policy (safe forms of this system):
//  - STARTTLS is taken whenever the server offers it, whatever use_tls says,
//    as long as the socket can start TLS; require_tls refuses a server that
//    offers none (ERROR_TLS).
//  - SASL: SCRAM-SHA-1 first; PLAIN only inside TLS unless allow_plain.
//  - The raw-stanza log signals carry every byte but the SASL payloads
//    (auth, challenge, response, success texts are replaced by "***").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xmppengine/cryptstring.h"
#include "xmppengine/jid.h"
#include "xmppengine/sigslot.h"
#include "xmppengine/socket.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlparser.h"

class CXmppApp;  // the worker of the client core: kept for the tasks, never used here

namespace buzz {

class XmlElement;
class XmppTask;

class XmppEngine {
 public:
  enum State { STATE_NONE = 0, STATE_START = 1, STATE_OPENING = 2, STATE_OPEN = 3, STATE_CLOSED = 4 };
  enum Error {
    ERROR_NONE = 0,
    ERROR_XML = 1,           // malformed or refused XML from the server
    ERROR_STREAM = 2,        // a stream error from the server (sub-code below)
    ERROR_VERSION = 3,       // no XMPP 1.0 stream
    ERROR_UNAUTHORIZED = 4,  // SASL refused the credentials
    ERROR_TLS = 5,           // TLS required but not offered, or TLS failed
    ERROR_AUTH = 6,          // no usable SASL mechanism, or SASL failed otherwise
    ERROR_BIND = 7,          // resource binding failed
    ERROR_CONNECTION_CLOSED = 8,  // the socket closed (sub-code: its errno value)
    ERROR_DOCUMENT_CLOSED = 9,    // the server ended the stream
    ERROR_SOCKET = 10,            // the socket could not connect
    ERROR_NETWORK_TIMEOUT = 11,
    ERROR_MISSING_USERNAME = 12,
  };
  // Sub-codes of ERROR_STREAM: 100 for <conflict/> (the account signed in
  // elsewhere with the same resource), 0 for the other conditions.
  static constexpr int kSubCodeConflict = 100;

  // Dispatch levels of stanza handlers: lower levels see a stanza first.
  enum HandlerLevel { HL_NONE = 0, HL_PEEK = 1, HL_SINGLE = 2, HL_SENDER = 3, HL_TYPE = 4, HL_ALL = 5, HL_COUNT = 6 };
};

class XmppClientSettings {
 public:
  enum ProxyType { PROXY_NONE = 0, PROXY_HTTPS = 1, PROXY_SOCKS5 = 2 };

  void set_user(const std::string& v) { user_ = v; }
  void set_host(const std::string& v) { host_ = v; }
  void set_pass(const talk_base::CryptString& v) { pass_ = v; }
  void set_resource(const std::string& v) { resource_ = v; }
  void set_use_tls(bool v) { use_tls_ = v; }
  void set_use_compression(bool v) { use_compression_ = v; }
  void set_allow_plain(bool v) { allow_plain_ = v; }
  void set_require_tls(bool v) { require_tls_ = v; }
  void set_ca_file(const std::string& v) { ca_file_ = v; }
  void set_server(const talk_base::SocketAddress& v) { server_ = v; }
  void set_proxy(ProxyType v) { proxy_ = v; }
  void set_proxy_host(const std::string& v) { proxy_host_ = v; }
  void set_proxy_port(int v) { proxy_port_ = v; }
  void set_use_proxy_auth(bool v) { use_proxy_auth_ = v; }
  void set_proxy_user(const std::string& v) { proxy_user_ = v; }
  void set_proxy_pass(const talk_base::CryptString& v) { proxy_pass_ = v; }

  const std::string& user() const { return user_; }
  const std::string& host() const { return host_; }
  const talk_base::CryptString& pass() const { return pass_; }
  const std::string& resource() const { return resource_; }
  bool use_tls() const { return use_tls_; }
  bool use_compression() const { return use_compression_; }
  bool allow_plain() const { return allow_plain_; }
  bool require_tls() const { return require_tls_; }
  const std::string& ca_file() const { return ca_file_; }
  const talk_base::SocketAddress& server() const { return server_; }
  ProxyType proxy() const { return proxy_; }
  const std::string& proxy_host() const { return proxy_host_; }
  int proxy_port() const { return proxy_port_; }
  bool use_proxy_auth() const { return use_proxy_auth_; }
  const std::string& proxy_user() const { return proxy_user_; }
  const talk_base::CryptString& proxy_pass() const { return proxy_pass_; }

 private:
  std::string user_;
  std::string host_;
  talk_base::CryptString pass_;
  std::string resource_;
  bool use_tls_ = false;
  bool use_compression_ = false;
  bool allow_plain_ = false;
  bool require_tls_ = false;
  std::string ca_file_;
  talk_base::SocketAddress server_;
  ProxyType proxy_ = PROXY_NONE;
  std::string proxy_host_;
  int proxy_port_ = 0;
  bool use_proxy_auth_ = false;
  std::string proxy_user_;
  talk_base::CryptString proxy_pass_;
};

// The byte socket under the client (the client core's XmppSocket implements
// it over a transport socket, TLS adapter and SOCKS5).
class AsyncSocket {
 public:
  enum State {
    STATE_CLOSED = 0,
    STATE_CLOSING = 1,
    STATE_CONNECTING = 2,
    STATE_OPEN = 3,
    STATE_TLS_CONNECTING = 4,
    STATE_TLS_OPEN = 5,
  };
  enum Error { ERROR_NONE = 0, ERROR_WINSOCK = 1, ERROR_DNS = 2, ERROR_WRONGSTATE = 3, ERROR_SSL = 4 };

  virtual ~AsyncSocket() = default;
  virtual State state() = 0;
  virtual Error error() = 0;
  // The transport's errno value (or a TLS close reason of ssladapter.h).
  virtual int GetError() = 0;
  virtual bool Connect(const talk_base::SocketAddress& addr) = 0;
  virtual bool Read(char* data, size_t len, size_t* len_read) = 0;
  virtual bool Write(const char* data, size_t len) = 0;
  virtual bool Close() = 0;
  virtual bool StartTls(const std::string& domainname) = 0;

  sigslot::signal0 SignalConnected;
  sigslot::signal0 SignalSSLConnected;
  sigslot::signal0 SignalClosed;
  sigslot::signal0 SignalRead;
  sigslot::signal0 SignalError;
};

// The SASL policy of a login: which mechanisms may be chosen.
class XmppAuth {
 public:
  XmppAuth() = default;
  virtual ~XmppAuth() = default;
  // SCRAM-SHA-1 when offered; else PLAIN when offered and (encrypted or
  // allow_plain); else empty (no usable mechanism).
  virtual std::string ChooseBestSaslMechanism(const std::vector<std::string>& offered, bool encrypted,
                                              bool allow_plain) const;
};

// The XMPP client task. Child of the pump (a TaskRunner); runs the stream on
// its socket and offers each stanza received to its stanza tasks by level.
// Worker-thread only: every call, its socket and its signals belong to the
// thread that runs the pump (other threads post to it); nothing here locks.
class XmppClient : public talk_base::Task, public sigslot::has_slots<> {
 public:
  explicit XmppClient(talk_base::TaskParent* parent);
  ~XmppClient() override;  // raises SignalClientDestroyed first

  // Starts connecting once the task starts. Takes the socket and the
  // authenticator. The login's secrets are copied into wiped buffers and
  // wiped again when the stream is bound or closed.
  XmppEngine::Error Connect(const XmppClientSettings& settings, const std::string& lang,
                            AsyncSocket* socket, XmppAuth* auth);
  // Ends the stream (</stream:stream>) and closes the socket.
  XmppEngine::Error Disconnect();

  XmppEngine::State GetState() const;
  XmppEngine::Error GetError(int* subcode) const;
  // The bound full JID (the settings' JID until bound).
  const Jid& jid() const;
  // A new stanza id of the engine's own requests.
  std::string NextId();

  // Sends a stanza (written in the stream's jabber:client default namespace)
  // or raw text; ERROR_NONE when it was queued.
  XmppEngine::Error SendStanza(const XmlElement* stanza);
  XmppEngine::Error SendRaw(const std::string& text);

  // Stanza tasks, by dispatch level (XmppTask does this itself).
  XmppEngine::Error AddXmppTask(XmppTask* task, XmppEngine::HandlerLevel level);
  XmppEngine::Error RemoveXmppTask(XmppTask* task);

  // Additions of the client core.
  const std::string& ConferenceJid() const { return conference_jid_; }
  void SetConferenceJid(const std::string& jid) { conference_jid_ = jid; }
  const std::string& PubSubJid() const { return pubsub_jid_; }
  void SetPubSubJid(const std::string& jid) { pubsub_jid_ = jid; }
  CXmppApp* GetXmppApp() const { return xmpp_app_; }
  void SetXmppApp(CXmppApp* app) { xmpp_app_ = app; }

  // (state, error, sub-code) at every change of the engine state.
  sigslot::signal3<int, int, int> SignalStateChange;
  // The text that went out or came in (SASL payloads masked).
  sigslot::signal2<const char*, int> SignalLogInput;
  sigslot::signal2<const char*, int> SignalLogOutput;
  sigslot::signal0 SignalClientDestroyed;

 protected:
  int ProcessStart() override;
  int Process(int state) override;
  void Stop() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string conference_jid_;
  std::string pubsub_jid_;
  CXmppApp* xmpp_app_ = nullptr;
};

}  // namespace buzz
