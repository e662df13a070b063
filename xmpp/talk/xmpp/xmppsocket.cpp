#include "talk/xmpp/xmppsocket.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "xmppengine/cryptstring.h"

namespace xmppsocket_cpp {

// The greeting: version 5, two methods (no authentication, user name and password).
constexpr uint8_t kGreeting[4] = {0x05, 0x02, 0x00, 0x02};
constexpr uint32_t kMsgPipeBroken = 1;
constexpr size_t kProxyReadSize = 4096;
constexpr uint32_t kRequestSize = 8192;
// Room for every request of the handshake (greeting 4, user name and
// password at most 3 + 255 + 255, connect at most 22): reserved once, so
// that no request is ever copied into a new allocation and left unwiped.
constexpr size_t kHandshakeCapacity = 1024;

bool ConnectUnderWay(int error) {
  return error == 0 || error == EINTR || error == EPIPE || error == EAGAIN || error == EWOULDBLOCK ||
         error == EINPROGRESS;
}

}  // namespace xmppsocket_cpp

// ---------------------------------------------------------------- shutdown handle

bool XmppSocketShutdown::Shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fd_ < 0) return false;
  return ::shutdown(fd_, SHUT_RDWR) == 0;
}

void XmppSocketShutdown::SetDescriptor(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  fd_ = fd;
}

// ---------------------------------------------------------------- socket

XmppSocket::XmppSocket(const buzz::XmppClientSettings& settings)
    : settings_(settings), shutdown_(std::make_shared<XmppSocketShutdown>()) {
  talk_base::Thread* thread = talk_base::Thread::Current();
  talk_base::SocketServer* server = thread != nullptr ? thread->socketserver() : nullptr;
  raw_ = server != nullptr ? server->CreateAsyncSocket(settings_.server().family()) : nullptr;
  if (raw_ == nullptr) {
    XmppLog(XLOG_XMPP, 100, "[XmppSocket::XmppSocket] socket null \n");
    return;
  }
  // Always behind the TLS adapter: it passes bytes through until StartTls,
  // so that STARTTLS can be taken whenever the server offers it.
  talk_base::SslOptions options;
  options.ca_file = settings_.ca_file();
  transport_ = talk_base::SSLAdapter::Create(raw_, options);
  if (transport_ == nullptr) {
    XmppLog(XLOG_XMPP, 100, "[XmppSocket::XmppSocket] socket null \n");
    delete raw_;
    raw_ = nullptr;
    return;
  }
  transport_->SignalReadEvent.connect(this, &XmppSocket::OnReadEvent);
  transport_->SignalWriteEvent.connect(this, &XmppSocket::OnWriteEvent);
  transport_->SignalConnectEvent.connect(this, &XmppSocket::OnConnectEvent);
  transport_->SignalCloseEvent.connect(this, &XmppSocket::OnCloseEvent);
}

XmppSocket::~XmppSocket() {
  // The owner is going: it hears nothing more from this socket.
  SignalConnected.disconnect_all();
  SignalSSLConnected.disconnect_all();
  SignalClosed.disconnect_all();
  SignalRead.disconnect_all();
  SignalError.disconnect_all();
  shutdown_->SetDescriptor(-1);
  Close();
  WipeProxyBuffer();
  if (talk_base::Thread* thread = talk_base::Thread::Current()) thread->Clear(this);
  delete transport_;  // owns raw_
  transport_ = nullptr;
  raw_ = nullptr;
  settings_.set_proxy_pass(talk_base::CryptString());
  settings_.set_pass(talk_base::CryptString());
}

void XmppSocket::UpdateDescriptor() {
  auto* dispatcher = dynamic_cast<talk_base::Dispatcher*>(raw_);
  shutdown_->SetDescriptor(dispatcher != nullptr ? dispatcher->GetDescriptor() : -1);
}

int XmppSocket::GetError() { return transport_ != nullptr ? transport_->GetError() : 0; }

bool XmppSocket::Connect(const talk_base::SocketAddress& addr) {
  if (transport_ == nullptr) return false;
  const int rc = transport_->Connect(addr);
  UpdateDescriptor();
  if (rc == 0) return true;
  return xmppsocket_cpp::ConnectUnderWay(transport_->GetError());
}

bool XmppSocket::Read(char* data, size_t len, size_t* len_read) {
  if (transport_ == nullptr) return false;
  const int n = transport_->Recv(data, len);
  if (n > 0) {
    *len_read = static_cast<size_t>(n);
    return true;
  }
  if (n < 0 && transport_->GetError() == EPIPE) NotePipeBroken();
  return false;
}

bool XmppSocket::Write(const char* data, size_t len) {
  if (overflowed_) return false;
  // A server that takes nothing while the client keeps writing: past the
  // cap the bytes are dropped and the session ends as a lost connection.
  if (len > kMaxOutgoingBytes - buffer_.size()) {
    overflowed_ = true;
    XmppLog(XLOG_XMPP, 100,
            "[XmppSocket::Write] %zu bytes wait for the server and %zu more would pass the cap of %zu: the "
            "session ends \n",
            buffer_.size(), len, kMaxOutgoingBytes);
    buffer_.clear();
    buffer_.shrink_to_fit();
    NotePipeBroken();
    return false;
  }
  buffer_.insert(buffer_.end(), data, data + len);
  Flush();
  return true;
}

bool XmppSocket::Close() {
  if (state_ != STATE_OPEN && state_ != STATE_TLS_OPEN) return false;
  if (transport_ == nullptr) return false;
  // The descriptor goes with the close: no shutdown may reach a number
  // the system hands out again.
  shutdown_->SetDescriptor(-1);
  if (transport_->Close() != 0) return false;
  state_ = STATE_CLOSED;
  XmppLog(XLOG_XMPP, 254, "[XmppSocket::Close] call signalClosed \n");
  SignalClosed();
  return true;
}

bool XmppSocket::StartTls(const std::string& domainname) {
  // TLS is started whenever the engine asks (the engine takes STARTTLS
  // whenever the server offers it); the adapter checks the server's
  // certificate against the name.
  if (transport_ == nullptr) return false;
  if (transport_->StartSSL(domainname.c_str(), false) != 0) return false;
  state_ = STATE_TLS_CONNECTING;
  return true;
}

void XmppSocket::OnConnectEvent(talk_base::AsyncSocket*) {
  UpdateDescriptor();
  if (settings_.proxy() != buzz::XmppClientSettings::PROXY_NONE) {
    state_ = STATE_PROXY_METHOD;
    proxy_buffer_.reserve(xmppsocket_cpp::kHandshakeCapacity);
    SendRaw(xmppsocket_cpp::kGreeting, sizeof xmppsocket_cpp::kGreeting);
  } else if (state_ == STATE_TLS_CONNECTING) {
    state_ = STATE_TLS_OPEN;
    SignalSSLConnected();
    Flush();
  } else {
    state_ = STATE_OPEN;
    SignalConnected();
    Flush();
  }
}

void XmppSocket::OnWriteEvent(talk_base::AsyncSocket*) { Flush(); }

void XmppSocket::OnCloseEvent(talk_base::AsyncSocket*, int error) {
  // The raw socket has closed its descriptor.
  shutdown_->SetDescriptor(-1);
  WipeProxyBuffer();
  if (error == EPIPE) g_cJingleData.SetPipeBroken(true);
  SignalClosed();
}

void XmppSocket::Flush() {
  if (state_ == STATE_PROXY_METHOD || state_ == STATE_PROXY_AUTH || state_ == STATE_PROXY_CONNECT) {
    FlushBuffer(&proxy_buffer_);
  } else if (state_ == STATE_OPEN || state_ == STATE_TLS_OPEN) {
    FlushBuffer(&buffer_);
  }
}

void XmppSocket::FlushBuffer(std::vector<char>* buffer) {
  if (transport_ == nullptr) return;
  while (!buffer->empty()) {
    const int n = transport_->Send(buffer->data(), buffer->size());
    if (n <= 0) {
      if (n < 0 && transport_->GetError() == EPIPE) NotePipeBroken();
      return;
    }
    buffer->erase(buffer->begin(), buffer->begin() + n);
  }
}

// The handshake buffer held the proxy password.
void XmppSocket::WipeProxyBuffer() {
  proxy_buffer_.resize(proxy_buffer_.capacity());
  talk_base::SecureZero(proxy_buffer_.data(), proxy_buffer_.size());
  proxy_buffer_.clear();
  proxy_buffer_.shrink_to_fit();
}

bool XmppSocket::SendRaw(const uint8_t* data, size_t len) {
  if (proxy_buffer_.capacity() < xmppsocket_cpp::kHandshakeCapacity) {
    proxy_buffer_.reserve(xmppsocket_cpp::kHandshakeCapacity);
  }
  if (proxy_buffer_.size() + len > proxy_buffer_.capacity()) {
    XmppLog(XLOG_XMPP, 100, "[XmppSocket::SendRaw] proxy request of %u bytes does not fit, not sent \n",
            static_cast<unsigned>(len));
    return false;
  }
  proxy_buffer_.insert(proxy_buffer_.end(), data, data + len);
  Flush();
  return true;
}

// A broken pipe ends the session with the disconnected sub-code. The closed
// signal goes out from the loop, not from inside the client's own write.
void XmppSocket::NotePipeBroken() {
  g_cJingleData.SetPipeBroken(true);
  if (close_posted_) return;
  talk_base::Thread* thread = talk_base::Thread::Current();
  if (thread == nullptr) return;
  close_posted_ = true;
  thread->Post(this, xmppsocket_cpp::kMsgPipeBroken);
}

void XmppSocket::OnMessage(talk_base::Message* msg) {
  if (msg->message_id != xmppsocket_cpp::kMsgPipeBroken) return;
  XmppLog(XLOG_XMPP, 100, "[XmppSocket::OnMessage] broken pipe, closed \n");
  SignalClosed();
}

void XmppSocket::OnReadEvent(talk_base::AsyncSocket*) {
  if (settings_.proxy() == buzz::XmppClientSettings::PROXY_NONE) {
    SignalRead();
    return;
  }
  uint8_t data[xmppsocket_cpp::kProxyReadSize];
  bool first = true;
  while (transport_ != nullptr && settings_.proxy() != buzz::XmppClientSettings::PROXY_NONE) {
    const int n = transport_->Recv(data, sizeof data);
    if (n <= 0) {
      if (first) {
        const int error = transport_->GetError();
        if (n == 0 || (error != EAGAIN && error != EWOULDBLOCK && error != EINPROGRESS)) {
          if (error == EPIPE) g_cJingleData.SetPipeBroken(true);
          XmppTimedLog("====[ OnSocketClosed ]  %s, %u, error = %d  \r\n", "xmppsocket", __LINE__, error);
          SignalClosed();
        }
      }
      return;
    }
    first = false;
    if (!HandleProxyReply(data, static_cast<size_t>(n))) return;
  }
}

XmppSocket::ProxyStep XmppSocket::ParseProxyReply(int state, const uint8_t* data, size_t len) {
  // One read is one whole reply: a short, split or over-long one fails.
  if (data == nullptr || len < 2) return PROXY_FAIL;
  switch (state) {
    case STATE_PROXY_METHOD:
      if (len != 2 || data[0] != 0x05) return PROXY_FAIL;
      if (data[1] == 0x02) return PROXY_SEND_AUTH;
      if (data[1] == 0x00) return PROXY_SEND_CONNECT;
      return PROXY_FAIL;
    case STATE_PROXY_AUTH:
      return len == 2 && data[0] == 0x01 && data[1] == 0x00 ? PROXY_SEND_CONNECT : PROXY_FAIL;
    case STATE_PROXY_CONNECT: {
      // Version, reply, reserved, address type, the bound address, its port.
      if (len < 5 || data[0] != 0x05 || data[1] != 0x00 || data[2] != 0x00) return PROXY_FAIL;
      size_t expected = 0;
      switch (data[3]) {
        case 0x01:
          expected = 4 + 4 + 2;
          break;
        case 0x03:
          expected = 4 + 1 + static_cast<size_t>(data[4]) + 2;
          break;
        case 0x04:
          expected = 4 + 16 + 2;
          break;
        default:
          return PROXY_FAIL;
      }
      return len == expected ? PROXY_OPEN : PROXY_FAIL;
    }
    default:
      return PROXY_FAIL;
  }
}

bool XmppSocket::HandleProxyReply(const uint8_t* data, size_t len) {
  switch (ParseProxyReply(state_, data, len)) {
    case PROXY_SEND_AUTH:
      if (SendUserPassword()) {
        state_ = STATE_PROXY_AUTH;
        return true;
      }
      break;
    case PROXY_SEND_CONNECT:
      if (SendConnectRequest()) {
        state_ = STATE_PROXY_CONNECT;
        return true;
      }
      break;
    case PROXY_OPEN:
      settings_.set_proxy(buzz::XmppClientSettings::PROXY_NONE);
      state_ = STATE_OPEN;
      WipeProxyBuffer();
      SignalConnected();
      Flush();
      return true;
    case PROXY_FAIL:
      break;
  }
  XmppLog(XLOG_XMPP, 100, "[XmppSocket::OnReadEvent] proxy handshake failed in state[%d] \n", state_);
  WipeProxyBuffer();
  SignalClosed();
  return false;
}

bool XmppSocket::SendUserPassword() {
  // The password leaves its crypt string only for the request, in buffers
  // that are wiped afterwards.
  const size_t pass_len = settings_.proxy_pass().GetLength();
  std::vector<char> pass(pass_len + 1, '\0');
  settings_.proxy_pass().CopyTo(pass.data(), true);
  std::vector<uint8_t> request(xmppsocket_cpp::kRequestSize, 0);
  uint32_t size = xmppsocket_cpp::kRequestSize;
  const uint8_t* built =
      GetSs5ProxyUserPwdMethodQueryString(request.data(), &size, settings_.proxy_user().c_str(), pass.data());
  talk_base::SecureZero(pass.data(), pass.size());
  const bool ok = built != nullptr && size > 0 && size <= request.size() && SendRaw(request.data(), size);
  talk_base::SecureZero(request.data(), request.size());
  return ok;
}

bool XmppSocket::SendConnectRequest() {
  talk_base::SocketAddress server = settings_.server();
  if (server.ip() == 0 && !server.ResolveIP()) return false;
  uint8_t request[xmppsocket_cpp::kRequestSize];
  uint32_t size = sizeof request;
  const uint8_t* built = GetSs5ProxyConnectQueryString(request, &size, server.ip(), server.port());
  if (built == nullptr || size == 0 || size > sizeof request) return false;
  return SendRaw(request, size);
}
