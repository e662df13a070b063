#pragma once
// The account's object store: one SQLite file per account and one
// connection (a Context) per thread that uses it.
//
// StoreHub::shared().open(name) opens the store of an account (the name is
// the account's JID): the file is <getCoreDataPath()>/<lower-case hex of the
// name's UTF-8>.sqlite (folder 0700; the file with its -wal and -shm 0600),
// in WAL mode with synchronous=NORMAL and a busy timeout. Opening the same
// name again changes nothing; another name switches the store (work started
// before the switch finishes on the old file); "" leaves the process without
// a store. A file locked by another connection's write is waited for
// (bounded, 60 s) and retried, never moved aside. A file that is no usable
// store (corrupt, not a database, a schema that cannot be migrated) is
// logged, moved aside as "<file>.sqlite.broken-<yyyyMMddHHmmss>" and a new
// one is made; any other failure (no room, no rights) leaves the account
// without a store and the file as it is.
//
// Threads: a connection is used only by the thread that made it; the
// application's main thread has none (its callers use readAsync, which works
// on the store's read queue and answers on the main queue). Inside a store
// operation (orb/store/orboperation.h) the thread's connection is the one to
// the store that was open when the operation started.
//
// Every connection has case_sensitive_like=ON and the SQL functions
// orb_fold(text) (ICU case fold, NFD, marks removed) and
// orb_matches(text, expression) (RE2 full match, the expression compiled once
// per statement, with a memory cap; an invalid one matches nothing).
//
// Logging: Log(text) writes a store line to the console and, through
// OrbModel::saveLog, to the stack log (INFO).

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "mtc/platform/dispatch.h"

namespace orb::store {

class StoreFile;  // one open store file (opaque)
using StoreRef = std::shared_ptr<StoreFile>;

// One connection of one thread to one store file.
class Context {
 public:
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The text of the last failed step (SQLite's message), "" after a success.
  const std::string& lastError() const;
  // The account's store name and the file's path.
  const std::string& storeName() const;
  const std::string& path() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class StoreHub;
  friend class StoreFile;
  explicit Context(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};
using ContextPtr = std::shared_ptr<Context>;

class StoreHub {
 public:
  static StoreHub& shared();

  // See the top of this file. open() opens and migrates on the calling
  // thread; openInBackground() makes the store current at once and opens it
  // on the store's open queue (for the main thread: nothing there waits for
  // the file). Until the open ends, threadContext waits for it (bounded).
  void open(std::string_view name);
  void openInBackground(std::string_view name);
  // Waits until the current store's open ended (at most `bound`); true when
  // a store is open and usable. Not for the main thread.
  bool waitOpened(std::chrono::milliseconds bound) const;
  // The open store's name ("" when none).
  std::string name() const;
  // A file is open.
  bool isOpen() const;
  // The open store (null when none); an operation keeps it while it runs.
  StoreRef current() const;

  // The calling thread's own connection to the open store (or, inside a
  // PinScope, to the pinned one), made on first use; null when no store is
  // open or on the main thread (then one line is logged with the label).
  ContextPtr threadContext(std::string_view label = {});

  // Runs work(context) on the store's read queue (context null when no
  // store is open) and done(result) on the main queue.
  template <class T>
  void readAsync(std::function<T(Context*)> work, std::function<void(T)> done);

  // While one lives, threadContext on this thread answers the connection to
  // `store` (null: none). When the outermost one on a thread ends, the
  // thread's connections to stores nobody holds any more are closed.
  class PinScope {
   public:
    explicit PinScope(StoreRef store);
    ~PinScope();
    PinScope(const PinScope&) = delete;
    PinScope& operator=(const PinScope&) = delete;

   private:
    StoreRef previous_;
  };

  // Tests: back to no store (the file is closed once its last user lets go).
  void closeForTest();

  // The read queue of readAsync.
  static const std::shared_ptr<mtc::platform::DispatchQueue>& readQueue();

 private:
  StoreHub() = default;
  // Makes the named store current (null when the name is the one held or
  // empty); finishOpen opens and migrates it.
  StoreRef begin(std::string_view name, bool* switching);
  void finishOpen(const StoreRef& file, bool switching);

  mutable std::mutex lock_;
  std::string name_;
  StoreRef current_;
};

// The context to work in: `given`, else the calling thread's own connection
// (see threadContext); null: do nothing (a select gives nothing). The
// thread's own connection stays valid at least until the store work
// running on the thread (an operation, an asynchronous read) ends, even
// when the account switches meanwhile.
Context* Resolve(Context* given, std::string_view label);

// A store log line: console and OrbModel::saveLog (INFO).
void Log(std::string_view text);
// Tests: every store log line also goes to `sink` (null: none).
void SetLogSinkForTest(std::function<void(std::string_view)> sink);

template <class T>
void StoreHub::readAsync(std::function<T(Context*)> work, std::function<void(T)> done) {
  StoreRef store = current();
  readQueue()->async([work = std::move(work), done = std::move(done), store = std::move(store)]() mutable {
    T result{};
    {
      PinScope pin(store);
      ContextPtr ctx = store ? StoreHub::shared().threadContext("readAsync") : nullptr;
      result = work(ctx.get());
    }
    if (done)
      mtc::platform::MainQueue::async(
          [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
  });
}

}  // namespace orb::store
