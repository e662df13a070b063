#pragma once
// The byte socket under the XMPP client: a transport stream socket of the
// worker thread's socket server, always wrapped in the TLS adapter (which
// passes bytes through until StartTls), with a SOCKS5 handshake (RFC 1928,
// user name and password of RFC 1929) of its own when the settings name a
// proxy. Everything but Shutdown() runs on the worker thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "xmppengine/sigslot.h"
#include "xmppengine/socket.h"
#include "xmppengine/ssladapter.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmppengine.h"

// The descriptor of a socket's connection, shared with other threads so that
// they can shut the connection down (the loop then sees it close).
class XmppSocketShutdown {
 public:
  // Any thread: shuts the connection's descriptor down; false when there is
  // none (not connected yet, or the socket is gone).
  bool Shutdown();
  void SetDescriptor(int fd);

 private:
  std::mutex mutex_;
  int fd_ = -1;
};

class XmppSocket : public buzz::AsyncSocket, public sigslot::has_slots<>, public talk_base::MessageHandler {
 public:
  // States beyond the engine's numbering: the SOCKS5 handshake.
  enum ProxyState { STATE_PROXY_METHOD = 6, STATE_PROXY_AUTH = 7, STATE_PROXY_CONNECT = 8 };

  // What one reply of the proxy asks for next, by the state it came in.
  enum ProxyStep { PROXY_FAIL = 0, PROXY_SEND_AUTH = 1, PROXY_SEND_CONNECT = 2, PROXY_OPEN = 3 };
  static ProxyStep ParseProxyReply(int state, const uint8_t* data, size_t len);

  explicit XmppSocket(const buzz::XmppClientSettings& settings);
  ~XmppSocket() override;

  State state() override { return static_cast<State>(state_); }
  Error error() override { return ERROR_NONE; }
  int GetError() override;
  bool Connect(const talk_base::SocketAddress& addr) override;
  bool Read(char* data, size_t len, size_t* len_read) override;
  bool Write(const char* data, size_t len) override;
  bool Close() override;
  bool StartTls(const std::string& domainname) override;

  // The raw state number (including the proxy states).
  int RawState() const { return state_; }
  // Bytes not yet taken by the transport.
  size_t Buffered() const { return buffer_.size(); }
  // At most this many bytes wait for the transport: a write past it ends the
  // session (closed signal from the loop, the disconnected sub-code).
  static constexpr size_t kMaxOutgoingBytes = 8u << 20;
  // The shutdown handle of this socket's connection (any thread may keep it).
  std::shared_ptr<XmppSocketShutdown> ShutdownHandle() const { return shutdown_; }

  // MessageHandler: the deferred close of a broken pipe.
  void OnMessage(talk_base::Message* msg) override;

 private:
  void OnReadEvent(talk_base::AsyncSocket* socket);
  void OnWriteEvent(talk_base::AsyncSocket* socket);
  void OnConnectEvent(talk_base::AsyncSocket* socket);
  void OnCloseEvent(talk_base::AsyncSocket* socket, int error);
  void Flush();
  // Sends from the front of `buffer` while the transport takes bytes.
  void FlushBuffer(std::vector<char>* buffer);
  // One reply of the proxy; false when the handshake failed (closed signal raised).
  bool HandleProxyReply(const uint8_t* data, size_t len);
  bool SendUserPassword();
  bool SendConnectRequest();
  bool SendRaw(const uint8_t* data, size_t len);
  void NotePipeBroken();
  void WipeProxyBuffer();
  void UpdateDescriptor();

  talk_base::SSLAdapter* transport_ = nullptr;
  talk_base::AsyncSocket* raw_ = nullptr;  // the stream socket inside the adapter
  int state_ = STATE_CLOSED;
  std::vector<char> buffer_;        // XMPP bytes: leave once the connection is open
  std::vector<char> proxy_buffer_;  // the SOCKS5 requests of the handshake
  buzz::XmppClientSettings settings_;
  std::shared_ptr<XmppSocketShutdown> shutdown_;
  bool close_posted_ = false;
  bool overflowed_ = false;  // the outgoing cap was passed: nothing more is written
};
