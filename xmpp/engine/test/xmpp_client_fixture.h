#pragma once
// Test support of the engine's XMPP tests: a byte socket for the client (the
// client core's socket in small: a TCP socket of a thread's socket server in
// the TLS adapter, pass-through until StartTls), a task runner on that
// thread, and a harness that runs one client on the test's own thread and
// records what it reports.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "xmppengine/socket.h"
#include "xmppengine/ssladapter.h"
#include "xmppengine/task.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmppengine.h"

namespace xmpptest {

// What a socket saw; it outlives the socket (the client deletes its socket).
struct SocketRecord {
  struct Sent {
    std::string bytes;
    bool tls;  // written while TLS was up
  };
  std::vector<Sent> sent;       // everything the client gave to Write, in order
  std::string verify_result;    // of the TLS adapter, at its close
  bool tls_started = false;
  bool tls_open = false;
};

class TestXmppSocket : public buzz::AsyncSocket, public sigslot::has_slots<> {
 public:
  TestXmppSocket(talk_base::Thread* thread, const std::string& ca_file, std::shared_ptr<SocketRecord> record);
  ~TestXmppSocket() override;

  State state() override { return state_; }
  Error error() override { return ERROR_NONE; }
  int GetError() override;
  bool Connect(const talk_base::SocketAddress& addr) override;
  bool Read(char* data, size_t len, size_t* len_read) override;
  bool Write(const char* data, size_t len) override;
  bool Close() override;
  bool StartTls(const std::string& domainname) override;

  // False: StartTls refuses (a socket that cannot run TLS).
  void set_tls_allowed(bool allowed) { tls_allowed_ = allowed; }

 private:
  void OnConnectEvent(talk_base::AsyncSocket*);
  void OnReadEvent(talk_base::AsyncSocket*);
  void OnWriteEvent(talk_base::AsyncSocket*);
  void OnCloseEvent(talk_base::AsyncSocket*, int err);
  void Flush();

  talk_base::SSLAdapter* adapter_ = nullptr;  // owned
  State state_ = STATE_CLOSED;
  std::string out_;
  std::shared_ptr<SocketRecord> record_;
  bool tls_allowed_ = true;
};

// A task runner whose wake-ups are messages on its thread.
class ThreadTaskRunner : public talk_base::TaskRunner, public talk_base::MessageHandler {
 public:
  explicit ThreadTaskRunner(talk_base::Thread* thread) : thread_(thread) {}
  ~ThreadTaskRunner() override;
  void WakeTasks() override { thread_->Post(this, 1); }
  int64_t CurrentTime() override;
  void OnMessage(talk_base::Message*) override { RunTasks(); }

 private:
  talk_base::Thread* thread_;
};

struct StateChange {
  int state;
  int error;
  int subcode;
  bool operator==(const StateChange& o) const {
    return state == o.state && error == o.error && subcode == o.subcode;
  }
};

struct LoginOptions {
  std::string user;
  std::string password;
  std::string resource = "engine";
  std::string domain = "localhost";
  uint16_t port = 0;
  std::string ca_file;  // trusted by the socket ("" : the system's store)
  bool require_tls = false;
  bool allow_plain = false;
};

// One client on a thread that the test drives (no thread of its own).
class ClientHarness : public sigslot::has_slots<> {
 public:
  ClientHarness();
  ~ClientHarness() override;

  // Connects and starts the client (`tls_allowed` false: its socket cannot
  // start TLS).
  void Login(const LoginOptions& options, bool tls_allowed = true);
  // Runs the thread until `done` holds or `within_ms` of real time passed.
  bool RunUntil(const std::function<bool()>& done, int within_ms = 20000);
  bool WaitOpen() { return RunUntil([this] { return state() == buzz::XmppEngine::STATE_OPEN || closed(); }) && !closed(); }
  bool WaitClosed(int within_ms = 20000) { return RunUntil([this] { return closed(); }, within_ms); }
  // Runs the threads of several harnesses in turn until `done` holds.
  static bool RunAll(const std::vector<ClientHarness*>& all, const std::function<bool()>& done,
                     int within_ms = 20000);

  talk_base::Thread& thread() { return thread_; }
  ThreadTaskRunner& runner() { return *runner_; }
  buzz::XmppClient* client() { return client_; }
  TestXmppSocket* socket() { return socket_; }
  int state() const { return changes_.empty() ? 0 : changes_.back().state; }
  bool closed() const { return state() == buzz::XmppEngine::STATE_CLOSED; }
  const std::vector<StateChange>& changes() const { return changes_; }
  // The last change to state 4 (or {0,0,0}).
  StateChange close() const;
  const std::string& log_in() const { return log_in_; }
  const std::string& log_out() const { return log_out_; }
  const SocketRecord& record() const { return *record_; }
  bool destroyed() const { return destroyed_; }

 private:
  void OnState(int state, int error, int subcode) { changes_.push_back({state, error, subcode}); }
  void OnLogIn(const char* text, int len) { log_in_.append(text, static_cast<size_t>(len)); }
  void OnLogOut(const char* text, int len) { log_out_.append(text, static_cast<size_t>(len)); }
  void OnDestroyed() {
    destroyed_ = true;
    client_ = nullptr;
    socket_ = nullptr;
  }

  talk_base::Thread thread_;
  std::unique_ptr<ThreadTaskRunner> runner_;
  buzz::XmppClient* client_ = nullptr;  // a child of the runner
  TestXmppSocket* socket_ = nullptr;    // owned by the client
  std::shared_ptr<SocketRecord> record_ = std::make_shared<SocketRecord>();
  std::vector<StateChange> changes_;
  std::string log_in_;
  std::string log_out_;
  bool destroyed_ = false;
};

}  // namespace xmpptest
