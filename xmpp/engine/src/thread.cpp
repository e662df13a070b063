// The engine's thread: a message queue (immediate and delayed posts on the
// platform clock) and a socket server, run by one loop.
//
// One mutex guards the queues. It is never held while a handler runs, while
// the loop waits in the socket server, or while message data is deleted (a
// data object's destructor may post).

#include "xmppengine/thread.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "xmppengine/socket.h"
#include "zur/clock.h"

namespace talk_base {

namespace thread_cpp {

thread_local Thread* t_current = nullptr;

// Every live Thread, so that a handler going away can take its messages out
// of every queue (not only the calling thread's). Never destroyed: handlers
// with static storage may go after every other static.
struct Registry {
  std::mutex mu;
  std::vector<Thread*> threads;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Sets the calling thread's current Thread for a scope.
class CurrentScope {
 public:
  CurrentScope(Thread* thread, SocketServer* server) : previous_(t_current), server_(server) {
    t_current = thread;
    // Listed with the clock before the loop first reads the time, so that
    // no advance between that read and the wait is lost.
    server_->FollowClock(true);
  }
  ~CurrentScope() {
    server_->FollowClock(false);
    t_current = previous_;
  }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  Thread* previous_;
  SocketServer* server_;
};

void DeleteData(std::vector<MessageData*>* data) {
  for (MessageData* d : *data) delete d;
  data->clear();
}

}  // namespace thread_cpp

MessageHandler::~MessageHandler() {
  // A handler may go on any thread: its messages are taken out of every
  // thread's queue under that queue's lock, so none of them reaches it later.
  // A message of this handler that another thread is dispatching at this
  // moment cannot be recalled: destroy a handler on the thread that runs its
  // messages, or after that thread stopped.
  thread_cpp::Registry& registry = thread_cpp::TheRegistry();
  std::vector<MessageData*> data;
  {
    // Clearing under the registry lock keeps every listed thread alive while
    // its queue is touched (a Thread leaves the list before it goes).
    std::lock_guard<std::mutex> lock(registry.mu);
    MessageList removed;
    for (Thread* t : registry.threads) t->Clear(this, MQID_ANY, &removed);
    for (Message& m : removed) data.push_back(m.pdata);
  }
  // Outside the lock: a data object's destructor may post or destroy
  // another handler.
  thread_cpp::DeleteData(&data);
}

struct Thread::Impl {
  // Key of a delayed message: due time, then order of posting.
  using DelayedKey = std::pair<uint64_t, uint64_t>;

  mutable std::mutex mu;
  std::deque<Message> immediate;
  std::map<DelayedKey, Message> delayed;
  uint64_t post_seq = 0;

  SocketServer server;
  std::atomic<bool> quitting{false};

  std::mutex start_mu;  // guards the POSIX thread's fields
  std::condition_variable joined_cv;  // started went false
  pthread_t pthread{};
  bool started = false;
  bool joining = false;  // one caller is in pthread_join; the others wait on joined_cv
  std::atomic<bool> running{false};
  std::string name;

  // Takes the next due message. False when none is due; *wait_ms is then the
  // platform time until the next delayed one (-1: none).
  bool Take(Message* out, int64_t* wait_ms) {
    std::lock_guard<std::mutex> lock(mu);
    if (!immediate.empty()) {
      *out = immediate.front();
      immediate.pop_front();
      return true;
    }
    if (delayed.empty()) {
      *wait_ms = -1;
      return false;
    }
    const uint64_t now = ZurClockNowMs();
    auto first = delayed.begin();
    if (first->first.first <= now) {
      *out = first->second;
      delayed.erase(first);
      return true;
    }
    *wait_ms = static_cast<int64_t>(first->first.first - now);
    return false;
  }
};

Thread::Thread() : impl_(std::make_unique<Impl>()) {
  thread_cpp::Registry& registry = thread_cpp::TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mu);
  registry.threads.push_back(this);
}

Thread::~Thread() {
  Stop();
  {
    thread_cpp::Registry& registry = thread_cpp::TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mu);
    auto& v = registry.threads;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  Clear(nullptr);
}

Thread* Thread::Current() { return thread_cpp::t_current; }

namespace thread_cpp {

struct StartArgs {
  Thread* thread;
  std::string name;
};

// The new POSIX thread names itself before it runs anything, so that every
// handler already runs under the name.
void* ThreadMain(void* arg) {
  std::unique_ptr<StartArgs> args(static_cast<StartArgs*>(arg));
  if (!args->name.empty()) pthread_setname_np(pthread_self(), args->name.c_str());
  args->thread->Run();
  return nullptr;
}

}  // namespace thread_cpp

bool Thread::Start(const char* name) {
  std::lock_guard<std::mutex> lock(impl_->start_mu);
  if (impl_->started) return false;
  impl_->quitting.store(false);
  impl_->name = name ? std::string(name).substr(0, 15) : std::string();
  impl_->running.store(true);
  auto* args = new thread_cpp::StartArgs{this, impl_->name};
  if (pthread_create(&impl_->pthread, nullptr, &thread_cpp::ThreadMain, args) != 0) {
    delete args;
    impl_->running.store(false);
    return false;
  }
  impl_->started = true;
  return true;
}

void Thread::Run() {
  thread_cpp::CurrentScope scope(this, &impl_->server);
  impl_->running.store(true);
  while (!impl_->quitting.load()) {
    Message msg;
    int64_t wait_ms = -1;
    if (impl_->Take(&msg, &wait_ms)) {
      if (msg.message_id == kQuitMessageId) {
        delete msg.pdata;
        impl_->quitting.store(true);
        break;
      }
      Dispatch(&msg);
      // Sockets get their turn between messages, so that a busy queue does
      // not starve them.
      if (!impl_->quitting.load()) impl_->server.Wait(0);
      continue;
    }
    impl_->server.Wait(wait_ms);
  }
  impl_->running.store(false);
}

void Thread::ProcessMessages(int max_ms) {
  thread_cpp::CurrentScope scope(this, &impl_->server);
  const uint64_t end = ZurClockNowMs() + static_cast<uint64_t>(std::max(0, max_ms));
  while (!impl_->quitting.load()) {
    Message msg;
    int64_t wait_ms = -1;
    if (impl_->Take(&msg, &wait_ms)) {
      if (msg.message_id == kQuitMessageId) {
        delete msg.pdata;
        impl_->quitting.store(true);
        return;
      }
      Dispatch(&msg);
      if (!impl_->quitting.load()) impl_->server.Wait(0);
      continue;
    }
    const uint64_t now = ZurClockNowMs();
    if (now >= end) {
      impl_->server.Wait(0);
      return;
    }
    const int64_t left = static_cast<int64_t>(end - now);
    impl_->server.Wait(wait_ms < 0 ? left : std::min(wait_ms, left));
  }
}

void Thread::Quit() {
  impl_->quitting.store(true);
  impl_->server.WakeUp();
}

bool Thread::IsQuitting() const { return impl_->quitting.load(); }

void Thread::Join() {
  std::unique_lock<std::mutex> lock(impl_->start_mu);
  if (!impl_->started) return;
  if (pthread_equal(impl_->pthread, pthread_self())) return;  // a thread cannot wait for its own end
  if (impl_->joining) {
    // Another caller joins the POSIX thread: wait until it has ended.
    impl_->joined_cv.wait(lock, [this] { return !impl_->started; });
    return;
  }
  impl_->joining = true;
  const pthread_t pthread = impl_->pthread;
  lock.unlock();
  pthread_join(pthread, nullptr);
  lock.lock();
  impl_->joining = false;
  impl_->started = false;
  impl_->joined_cv.notify_all();
}

void Thread::Stop() {
  Quit();
  Join();
}

bool Thread::IsCurrent() const { return thread_cpp::t_current == this; }

bool Thread::IsRunning() const { return impl_->running.load(); }

void Thread::Post(MessageHandler* handler, uint32_t id, MessageData* pdata, bool /*time_sensitive*/) {
  Message msg;
  msg.phandler = handler;
  msg.message_id = id;
  msg.pdata = pdata;
  msg.ts_ms = ZurClockNowMs();
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->immediate.push_back(msg);
  }
  impl_->server.WakeUp();
}

void Thread::PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id, MessageData* pdata) {
  PostAt(ZurClockNowMs() + static_cast<uint64_t>(std::max(0, delay_ms)), handler, id, pdata);
}

void Thread::PostAt(uint64_t due_ms, MessageHandler* handler, uint32_t id, MessageData* pdata) {
  Message msg;
  msg.phandler = handler;
  msg.message_id = id;
  msg.pdata = pdata;
  msg.ts_ms = due_ms;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->delayed.emplace(Impl::DelayedKey(msg.ts_ms, impl_->post_seq++), msg);
  }
  impl_->server.WakeUp();
}

void Thread::Clear(MessageHandler* handler, uint32_t id, MessageList* removed) {
  auto matches = [handler, id](const Message& m) {
    return (handler == nullptr || m.phandler == handler) && (id == MQID_ANY || m.message_id == id);
  };
  MessageList taken;
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    for (auto it = impl_->immediate.begin(); it != impl_->immediate.end();) {
      if (matches(*it)) {
        taken.push_back(*it);
        it = impl_->immediate.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = impl_->delayed.begin(); it != impl_->delayed.end();) {
      if (matches(it->second)) {
        taken.push_back(it->second);
        it = impl_->delayed.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (removed) {
    removed->splice(removed->end(), taken);
    return;
  }
  for (Message& m : taken) delete m.pdata;
}

size_t Thread::size() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->immediate.size() + impl_->delayed.size();
}

size_t Thread::Queued(uint32_t id) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  size_t n = 0;
  for (const Message& m : impl_->immediate) n += m.message_id == id ? 1 : 0;
  for (const auto& entry : impl_->delayed) n += entry.second.message_id == id ? 1 : 0;
  return n;
}

uint64_t Thread::NextDueMs() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->delayed.empty() ? 0 : impl_->delayed.begin()->first.first;
}

SocketServer* Thread::socketserver() { return &impl_->server; }

void Thread::Dispatch(Message* msg) {
  if (msg->phandler) {
    msg->phandler->OnMessage(msg);
  } else {
    delete msg->pdata;
  }
}

}  // namespace talk_base
