/*
 * Drives an XMPP client against a server on the loopback address and lets a test watch what
 * happens. The client writes through a socket that wraps an SSL adapter, notes each write in a
 * shared record and turns adapter events into signals. Nothing moves by itself: after Login, a
 * test pumps the harness's thread with RunUntil or RunAll until its condition holds or time runs
 * out. State changes pile up in a list that can be searched afterwards.
 */
#include "xmpp_client_fixture.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "xmppengine/cryptstring.h"
#include "zur/clock.h"

namespace xmpptest {

TestXmppSocket::TestXmppSocket(talk_base::Thread* thread, const std::string& ca_file,
                               std::shared_ptr<SocketRecord> record)
    : record_(std::move(record)) {
  talk_base::AsyncSocket* raw = thread->socketserver()->CreateAsyncSocket(AF_INET);
  // Without a socket there is no adapter; the methods below test for that and report failure.
  if (raw == nullptr) return;
  talk_base::SslOptions options;
  options.ca_file = ca_file;
  adapter_ = talk_base::SSLAdapter::Create(raw, options);
  adapter_->SignalConnectEvent.connect(this, &TestXmppSocket::OnConnectEvent);
  adapter_->SignalReadEvent.connect(this, &TestXmppSocket::OnReadEvent);
  adapter_->SignalWriteEvent.connect(this, &TestXmppSocket::OnWriteEvent);
  adapter_->SignalCloseEvent.connect(this, &TestXmppSocket::OnCloseEvent);
}

TestXmppSocket::~TestXmppSocket() {
  // Close still needs the adapter, so it comes before the delete. It may emit SignalClosed from
  // inside the destructor.
  Close();
  delete adapter_;
}

int TestXmppSocket::GetError() { return adapter_ ? adapter_->GetError() : 0; }

bool TestXmppSocket::Connect(const talk_base::SocketAddress& addr) {
  if (adapter_ == nullptr) return false;
  if (adapter_->Connect(addr) == 0) return true;
  const int err = adapter_->GetError();
  // A non-blocking connect usually ends here with EINPROGRESS. True means only that the attempt is
  // under way; success is reported later through OnConnectEvent.
  return err == EINTR || err == EPIPE || err == EAGAIN || err == EWOULDBLOCK || err == EINPROGRESS;
}

bool TestXmppSocket::Read(char* data, size_t len, size_t* len_read) {
  if (adapter_ == nullptr) return false;
  const int n = adapter_->Recv(data, len);
  // End of stream, an error and no data yet all return false, and len_read is left unchanged.
  if (n <= 0) return false;
  *len_read = static_cast<size_t>(n);
  return true;
}

bool TestXmppSocket::Write(const char* data, size_t len) {
  // Recorded when the client writes, not when the bytes leave, along with whether TLS was open at
  // that moment.
  record_->sent.push_back({std::string(data, len), state_ == STATE_TLS_OPEN});
  out_.append(data, len);
  Flush();
  return true;
}

void TestXmppSocket::Flush() {
  while (adapter_ != nullptr && !out_.empty()) {
    const int n = adapter_->Send(out_.data(), out_.size());
    // What could not be sent stays in out_ until the next write event, the next Write or the end
    // of the TLS handshake.
    if (n <= 0) return;
    out_.erase(0, static_cast<size_t>(n));
  }
}

bool TestXmppSocket::Close() {
  if (state_ == STATE_CLOSED || adapter_ == nullptr) return false;
  adapter_->Close();
  // Set before the signal, so a listener that calls Close again gets false and no second signal.
  state_ = STATE_CLOSED;
  SignalClosed();
  return true;
}

bool TestXmppSocket::StartTls(const std::string& domainname) {
  if (!tls_allowed_ || adapter_ == nullptr) return false;
  if (adapter_->StartSSL(domainname.c_str(), false) != 0) return false;
  record_->tls_started = true;
  state_ = STATE_TLS_CONNECTING;
  return true;
}

void TestXmppSocket::OnConnectEvent(talk_base::AsyncSocket*) {
  // The adapter reports twice through this one event: first for the TCP connection, then for the
  // finished handshake. The state set by StartTls tells them apart.
  if (state_ == STATE_TLS_CONNECTING) {
    state_ = STATE_TLS_OPEN;
    record_->tls_open = true;
    SignalSSLConnected();
    Flush();
    return;
  }
  state_ = STATE_OPEN;
  SignalConnected();
}

void TestXmppSocket::OnReadEvent(talk_base::AsyncSocket*) { SignalRead(); }
void TestXmppSocket::OnWriteEvent(talk_base::AsyncSocket*) { Flush(); }

void TestXmppSocket::OnCloseEvent(talk_base::AsyncSocket*, int) {
  // Stored before SignalClosed, so a listener can already read it.
  record_->verify_result = adapter_->VerifyResult();
  state_ = STATE_CLOSED;
  SignalClosed();
}

// Removes messages still queued for this runner, which would otherwise be delivered to a destroyed
// object.
ThreadTaskRunner::~ThreadTaskRunner() { thread_->Clear(this); }

int64_t ThreadTaskRunner::CurrentTime() { return static_cast<int64_t>(ZurClockNowMs()); }

ClientHarness::ClientHarness() : runner_(std::make_unique<ThreadTaskRunner>(&thread_)) {
  client_ = new buzz::XmppClient(runner_.get());
  client_->SignalStateChange.connect(this, &ClientHarness::OnState);
  client_->SignalLogInput.connect(this, &ClientHarness::OnLogIn);
  client_->SignalLogOutput.connect(this, &ClientHarness::OnLogOut);
  client_->SignalClientDestroyed.connect(this, &ClientHarness::OnDestroyed);
}

// Ends the runner in the destructor's body, while the thread and the other members still exist.
ClientHarness::~ClientHarness() { runner_.reset(); }

void ClientHarness::Login(const LoginOptions& options, bool tls_allowed) {
  buzz::XmppClientSettings settings;
  settings.set_user(options.user);
  settings.set_host(options.domain);
  talk_base::InsecureCryptStringImpl secret;
  secret.password() = options.password;
  settings.set_pass(talk_base::CryptString(secret));
  settings.set_resource(options.resource);
  settings.set_server(talk_base::SocketAddress("127.0.0.1", options.port));
  settings.set_require_tls(options.require_tls);
  settings.set_allow_plain(options.allow_plain);
  settings.set_ca_file(options.ca_file);
  socket_ = new TestXmppSocket(&thread_, options.ca_file, record_);
  // With false, StartTls refuses, so a test can see how the client copes. It must be set before
  // Connect hands the socket over.
  socket_->set_tls_allowed(tls_allowed);
  client_->Connect(settings, "", socket_, new buzz::XmppAuth);
  client_->Start();
}

bool ClientHarness::RunUntil(const std::function<bool()>& done, int within_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(within_ms);
  // The condition is tested before the deadline, so one that already holds succeeds even with
  // within_ms 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    thread_.ProcessMessages(20);
  }
  // What the last step queued (the client's own end) runs too.
  thread_.ProcessMessages(0);
  return true;
}

bool ClientHarness::RunAll(const std::vector<ClientHarness*>& all, const std::function<bool()>& done,
                           int within_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(within_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Harnesses take turns of 5 ms on the calling thread, so clients can talk to each other. The
    // condition is tested only after a full round.
    for (ClientHarness* h : all) h->thread_.ProcessMessages(5);
  }
  for (ClientHarness* h : all) h->thread_.ProcessMessages(0);
  return true;
}

StateChange ClientHarness::close() const {
  // Searches from the end, so the latest close wins; without any, the result is all zeros.
  for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
    if (it->state == buzz::XmppEngine::STATE_CLOSED) return *it;
  }
  return {0, 0, 0};
}

}  // namespace xmpptest
