// TLS client over an AsyncSocket with OpenSSL memory BIOs: ciphertext moves
// between the BIOs and the wrapped socket on its events, so the adapter
// follows the socket's loop and never blocks.

#include "xmppengine/ssladapter.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <memory>
#include <string>

namespace talk_base {

bool InitializeSSL() { return OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr) == 1; }

// OpenSSL 3 frees itself at exit; nothing to undo here.
bool CleanupSSL() { return true; }

namespace ssladapter_cpp {

// Ciphertext waiting for the socket beyond this makes Send report EAGAIN.
constexpr size_t kMaxPendingOut = 256 * 1024;
constexpr size_t kChunk = 16 * 1024;
// Ciphertext taken from the transport ahead of the reader: past this much
// the rest stays in the kernel (its read event comes again). Holds several
// whole records (at most 16 KiB of plaintext each).
constexpr size_t kMaxPendingIn = 64 * 1024;

bool IsIpAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// OpenSSL's error queue as one text (and the queue emptied).
std::string TakeSslErrors() {
  std::string text;
  unsigned long e;
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text;
}

class OpenSslAdapter : public SSLAdapter {
 public:
  OpenSslAdapter(AsyncSocket* socket, const SslOptions& options) : socket_(socket), options_(options) {
    socket_->SignalConnectEvent.connect(this, &OpenSslAdapter::OnConnectEvent);
    socket_->SignalReadEvent.connect(this, &OpenSslAdapter::OnReadEvent);
    socket_->SignalWriteEvent.connect(this, &OpenSslAdapter::OnWriteEvent);
    socket_->SignalCloseEvent.connect(this, &OpenSslAdapter::OnCloseEvent);
  }

  ~OpenSslAdapter() override {
    FreeSsl();
    socket_.reset();
  }

  int StartSSL(const char* hostname, bool /*restartable*/) override {
    if (mode_ != Mode::kPlain) {
      error_ = EALREADY;
      return -1;
    }
    host_ = hostname != nullptr ? hostname : "";
    if (host_.empty()) {
      // Without a name there is nothing to check the certificate against.
      error_ = EINVAL;
      return -1;
    }
    if (!CreateSsl()) {
      error_ = kSslErrorHandshake;
      return -1;
    }
    if (socket_->GetState() == CS_CONNECTED) {
      mode_ = Mode::kHandshake;
      ContinueHandshake();
    } else {
      mode_ = Mode::kWaitConnect;
    }
    return 0;
  }

  std::string VerifyResult() const override { return verify_result_; }

  int Connect(const SocketAddress& addr) override {
    const int rc = socket_->Connect(addr);
    if (rc != 0) error_ = socket_->GetError();
    return rc;
  }

  int Send(const void* data, size_t len) override {
    switch (mode_) {
      case Mode::kPlain:
        return socket_->Send(data, len);
      case Mode::kOpen:
        break;
      case Mode::kFailed:
        error_ = error_ != 0 ? error_ : ENOTCONN;
        return -1;
      default:
        error_ = EWOULDBLOCK;  // not yet: after the connect event
        return -1;
    }
    FlushOut();
    if (FlushFailed()) return -1;
    if (pending_out_.size() >= kMaxPendingOut) {
      error_ = EWOULDBLOCK;
      write_blocked_ = true;
      return -1;
    }
    if (len == 0) return 0;
    ERR_clear_error();
    const int n = SSL_write(ssl_, data, static_cast<int>(len > INT32_MAX ? INT32_MAX : len));
    if (n <= 0) {
      const int err = SSL_get_error(ssl_, n);
      TakeSslErrors();
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        error_ = EWOULDBLOCK;
        write_blocked_ = true;
        return -1;
      }
      error_ = EPROTO;
      return -1;
    }
    FlushOut();
    if (FlushFailed()) return -1;
    return n;
  }

  int Recv(void* buffer, size_t len) override {
    switch (mode_) {
      case Mode::kPlain:
        return socket_->Recv(buffer, len);
      case Mode::kOpen:
        break;
      case Mode::kFailed:
        error_ = error_ != 0 ? error_ : ENOTCONN;
        return -1;
      default:
        error_ = EWOULDBLOCK;
        return -1;
    }
    if (len == 0) return 0;
    PullIn();
    ERR_clear_error();
    const int n = SSL_read(ssl_, buffer, static_cast<int>(len > INT32_MAX ? INT32_MAX : len));
    FlushOut();  // post-handshake messages (key updates, tickets)
    if (n > 0) return n;
    const int err = SSL_get_error(ssl_, n);
    TakeSslErrors();
    if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
      if (peer_eof_) return 0;  // the transport ended without close_notify
      error_ = EWOULDBLOCK;
      return -1;
    }
    if (err == SSL_ERROR_ZERO_RETURN) return 0;  // close_notify
    error_ = EPROTO;
    return -1;
  }

  int Close() override {
    if (mode_ == Mode::kOpen && ssl_ != nullptr) {
      ERR_clear_error();
      SSL_shutdown(ssl_);  // best effort: the close_notify alert
      TakeSslErrors();
      FlushOut();
    }
    FreeSsl();
    mode_ = Mode::kPlain;
    pending_out_.clear();
    flush_error_ = 0;
    return socket_->Close();
  }

  int GetError() const override { return mode_ == Mode::kPlain ? socket_->GetError() : error_; }
  void SetError(int error) override {
    error_ = error;
    socket_->SetError(error);
  }

  ConnState GetState() const override {
    switch (mode_) {
      case Mode::kWaitConnect:
      case Mode::kHandshake:
        return socket_->GetState() == CS_CLOSED ? CS_CLOSED : CS_CONNECTING;
      case Mode::kFailed:
        return CS_CLOSED;
      default:
        return socket_->GetState();
    }
  }

 private:
  enum class Mode { kPlain, kWaitConnect, kHandshake, kOpen, kFailed };

  bool CreateSsl() {
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (ctx_ == nullptr) return FailSetup("no TLS context");
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    const int loaded = options_.ca_file.empty()
                           ? SSL_CTX_set_default_verify_paths(ctx_)
                           : SSL_CTX_load_verify_locations(ctx_, options_.ca_file.c_str(), nullptr);
    if (loaded != 1) return FailSetup("cannot load the trusted CAs " + options_.ca_file);
    ssl_ = SSL_new(ctx_);
    if (ssl_ == nullptr) return FailSetup("no TLS session");
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    if (in == nullptr || out == nullptr) {
      BIO_free(in);
      BIO_free(out);
      return FailSetup("no memory BIO");
    }
    BIO_set_mem_eof_return(in, -1);  // empty: "retry", not end of file
    BIO_set_mem_eof_return(out, -1);
    SSL_set_bio(ssl_, in, out);
    in_ = in;
    out_ = out;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    if (IsIpAddress(host_)) {
      if (X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str()) != 1) return FailSetup("bad address " + host_);
    } else {
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      if (X509_VERIFY_PARAM_set1_host(param, host_.c_str(), 0) != 1) return FailSetup("bad host name " + host_);
      SSL_set_tlsext_host_name(ssl_, host_.c_str());
    }
    SSL_set_connect_state(ssl_);
    return true;
  }

  bool FailSetup(const std::string& what) {
    const std::string errors = TakeSslErrors();
    verify_result_ = errors.empty() ? what : what + ": " + errors;
    FreeSsl();
    return false;
  }

  void FreeSsl() {
    if (ssl_ != nullptr) SSL_free(ssl_);  // frees the BIOs too
    ssl_ = nullptr;
    in_ = out_ = nullptr;
    if (ctx_ != nullptr) SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }

  // Ciphertext from the socket into the read BIO, up to kMaxPendingIn.
  void PullIn() {
    char buf[kChunk];
    while (BIO_ctrl_pending(in_) < kMaxPendingIn) {
      const int n = socket_->Recv(buf, sizeof buf);
      if (n > 0) {
        BIO_write(in_, buf, n);
        continue;
      }
      if (n == 0) peer_eof_ = true;
      return;
    }
  }

  // Ciphertext of the write BIO to the socket, as much as it takes. A send
  // that fails for another reason than a full buffer (EPIPE, ECONNRESET) is
  // kept in flush_error_: the next Send reports it.
  void FlushOut() {
    if (out_ == nullptr && pending_out_.empty()) return;
    if (out_ != nullptr) {
      char buf[kChunk];
      int n;
      while ((n = BIO_read(out_, buf, sizeof buf)) > 0) pending_out_.append(buf, static_cast<size_t>(n));
    }
    while (!pending_out_.empty()) {
      const int sent = socket_->Send(pending_out_.data(), pending_out_.size());
      if (sent < 0) {
        const int err = socket_->GetError();
        if (err != EWOULDBLOCK && err != EAGAIN && err != EINTR && flush_error_ == 0) flush_error_ = err;
        return;
      }
      if (sent == 0) return;
      pending_out_.erase(0, static_cast<size_t>(sent));
    }
  }

  // True (with error_ set) once flushing has failed for good.
  bool FlushFailed() {
    if (flush_error_ == 0) return false;
    error_ = flush_error_;
    return true;
  }

  void ContinueHandshake() {
    PullIn();
    ERR_clear_error();
    const int rc = SSL_do_handshake(ssl_);
    FlushOut();
    if (rc == 1) {
      mode_ = Mode::kOpen;
      verify_result_ = "ok";
      SignalConnectEvent(this);
      // Application data that came with the end of the handshake.
      if (mode_ == Mode::kOpen && ssl_ != nullptr && (SSL_pending(ssl_) > 0 || BIO_ctrl_pending(in_) > 0)) {
        SignalReadEvent(this);
      }
      return;
    }
    const int err = SSL_get_error(ssl_, rc);
    if ((err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) && !peer_eof_) {
      TakeSslErrors();
      return;
    }
    const long verify = SSL_get_verify_result(ssl_);
    const std::string errors = TakeSslErrors();
    int reason;
    if (verify != X509_V_OK) {
      reason = kSslErrorVerify;
      verify_result_ = X509_verify_cert_error_string(verify);
    } else {
      reason = kSslErrorHandshake;
      verify_result_ = !errors.empty() ? errors : peer_eof_ ? "connection closed during the handshake"
                                                             : "handshake failed";
    }
    Fail(reason);
  }

  void Fail(int reason) {
    FlushOut();  // the alert, best effort
    FreeSsl();
    pending_out_.clear();
    mode_ = Mode::kFailed;
    error_ = reason;
    socket_->Close();
    SignalCloseEvent(this, reason);
  }

  void OnConnectEvent(AsyncSocket*) {
    if (mode_ == Mode::kWaitConnect) {
      mode_ = Mode::kHandshake;
      ContinueHandshake();
      return;
    }
    if (mode_ == Mode::kPlain) SignalConnectEvent(this);
  }

  void OnReadEvent(AsyncSocket*) {
    switch (mode_) {
      case Mode::kPlain:
        SignalReadEvent(this);
        return;
      case Mode::kHandshake:
        ContinueHandshake();
        return;
      case Mode::kOpen:
        SignalReadEvent(this);
        return;
      default: {
        char buf[256];  // nothing is expected now: drop it
        while (socket_->Recv(buf, sizeof buf) > 0) {
        }
        return;
      }
    }
  }

  void OnWriteEvent(AsyncSocket*) {
    switch (mode_) {
      case Mode::kPlain:
        SignalWriteEvent(this);
        return;
      case Mode::kHandshake:
        FlushOut();
        return;
      case Mode::kOpen:
        FlushOut();
        if (write_blocked_ && pending_out_.size() < kMaxPendingOut) {
          write_blocked_ = false;
          SignalWriteEvent(this);
        }
        return;
      default:
        return;
    }
  }

  void OnCloseEvent(AsyncSocket*, int err) {
    switch (mode_) {
      case Mode::kPlain:
        SignalCloseEvent(this, err);
        return;
      case Mode::kWaitConnect:
        // The connect itself failed: the transport's reason.
        FreeSsl();
        mode_ = Mode::kFailed;
        error_ = err;
        SignalCloseEvent(this, err);
        return;
      case Mode::kHandshake:
        peer_eof_ = true;
        verify_result_ = "connection closed during the handshake";
        Fail(kSslErrorHandshake);
        return;
      case Mode::kOpen:
        error_ = err;
        SignalCloseEvent(this, err);
        return;
      default:
        return;
    }
  }

  std::unique_ptr<AsyncSocket> socket_;
  SslOptions options_;
  Mode mode_ = Mode::kPlain;
  std::string host_;
  std::string verify_result_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  BIO* in_ = nullptr;   // network -> TLS
  BIO* out_ = nullptr;  // TLS -> network
  std::string pending_out_;
  bool write_blocked_ = false;
  bool peer_eof_ = false;
  int error_ = 0;
  int flush_error_ = 0;  // the transport's send failure, for good
};

}  // namespace ssladapter_cpp

SSLAdapter* SSLAdapter::Create(AsyncSocket* socket, const SslOptions& options) {
  if (socket == nullptr) return nullptr;
  InitializeSSL();
  return new ssladapter_cpp::OpenSslAdapter(socket, options);
}

}  // namespace talk_base
