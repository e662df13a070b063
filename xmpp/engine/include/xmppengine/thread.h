#pragma once
// Threads of the XMPP engine: a POSIX thread with a message queue (post,
// delayed post, clear) and a socket server, in one loop.
//
// Delayed messages are due on the platform clock (zur/clock.h): under the
// manual clock of a test they become due only when ZurClockAdvance moves past
// them, and the loop's waits (ZurClockPoll) follow that clock too. Immediate
// posts come first, in order; due delayed posts follow in order of their due
// time, then of their post. Posting is safe from any thread; handlers run on
// the thread's own loop, one at a time.
//
// The loop ends when it takes a message whose id is kQuitMessageId (that
// message is not dispatched), or after Quit(). Messages left in the queue when
// the thread object is destroyed have their data deleted.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace talk_base {

class SocketServer;
class Thread;

// A message's payload; the queue (or the handler it reached) deletes it.
class MessageData {
 public:
  MessageData() = default;
  MessageData(const MessageData&) = delete;
  MessageData& operator=(const MessageData&) = delete;
  virtual ~MessageData() = default;
};

template <class T>
class TypedMessageData : public MessageData {
 public:
  explicit TypedMessageData(const T& data) : data_(data) {}
  const T& data() const { return data_; }
  T& data() { return data_; }

 private:
  T data_;
};

struct Message;

class MessageHandler {
 public:
  virtual ~MessageHandler();  // clears its messages from the current thread's queue
  virtual void OnMessage(Message* msg) = 0;
};

struct Message {
  MessageHandler* phandler = nullptr;
  uint32_t message_id = 0;
  MessageData* pdata = nullptr;  // owned by the queue until dispatched
  uint64_t ts_ms = 0;            // platform time the message became (or becomes) due
};

using MessageList = std::list<Message>;

// Any message id, for Clear.
inline constexpr uint32_t MQID_ANY = 0xFFFFFFFFu;
// The id that ends a thread's loop (not dispatched).
inline constexpr uint32_t kQuitMessageId = 0xFFFFFFFDu;

class Thread {
 public:
  Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Stops the thread (Quit and Join) and deletes the data of what is queued.
  virtual ~Thread();

  // The Thread whose loop runs on the calling thread, or null.
  static Thread* Current();

  // Starts the POSIX thread (named `name`, at most 15 characters) running
  // Run(). False when it runs already or cannot be created.
  bool Start(const char* name = nullptr);
  // Processes messages and socket events until the quit message or Quit().
  virtual void Run();
  // Ends the loop after the handler that runs (from any thread).
  void Quit();
  bool IsQuitting() const;
  // Waits for the POSIX thread to end (not from the thread itself).
  void Join();
  // Quit() and Join().
  void Stop();
  bool IsCurrent() const;
  bool IsRunning() const;

  void Post(MessageHandler* handler, uint32_t id = 0, MessageData* pdata = nullptr,
            bool time_sensitive = false);
  void PostDelayed(int delay_ms, MessageHandler* handler, uint32_t id = 0, MessageData* pdata = nullptr);
  // Due at platform time `due_ms` (at once when that has passed): a timer
  // that keeps its beat from a time it read before, whatever time went by
  // since.
  void PostAt(uint64_t due_ms, MessageHandler* handler, uint32_t id = 0, MessageData* pdata = nullptr);
  // Removes the queued messages of `handler` (every handler when null) with
  // `id` (every id for MQID_ANY). Their data is deleted unless `removed` takes
  // them.
  void Clear(MessageHandler* handler, uint32_t id = MQID_ANY, MessageList* removed = nullptr);
  // Number of queued messages, immediate and delayed (tests).
  size_t size() const;
  // Platform time (ms) at which the next delayed message is due, or 0 when none.
  uint64_t NextDueMs() const;
  // Number of queued messages (immediate and delayed) with `id` (tests).
  size_t Queued(uint32_t id) const;

  // The thread's socket server: its sockets' events are handled by the loop.
  SocketServer* socketserver();

  // Runs the loop on the calling thread for at most `max_ms` of platform time
  // (tests of the engine drive a thread without starting one); returns early
  // when the queue quits.
  void ProcessMessages(int max_ms);

 protected:
  virtual void Dispatch(Message* msg);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talk_base
