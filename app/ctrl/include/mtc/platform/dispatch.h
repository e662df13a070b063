// Dispatch queues on one global pool of worker threads.
//
// DispatchQueue::serial(label): blocks run one at a time in submission order,
// as a strand on the pool (no thread of its own: a queue per event is cheap).
// DispatchQueue::concurrent(label): each block is a submission to the pool
// and may run beside the others. A concurrent queue is only its label over
// the pool: asking for one per event costs no allocation (each thread reuses
// the few it made last).
//
// The pool has as many workers as the processors this process may use (at
// least 2, at most 8). At process exit its static destructor joins them:
// blocks still waiting then, and blocks submitted afterwards, are dropped
// (destroyed without running).
//
// Manual mode (tests): setManual(true) makes every block wait in one
// process-wide list until drainAll() runs them on the calling thread, in
// submission order (so every serial queue's order is kept). Switch the mode
// while no block is pending.
//
// MainQueue: the application's main thread. An executor (the UI toolkit's
// queued invoke) takes the blocks; without one they wait until drain().
// isMainThread() tells whether the caller runs as the main thread.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace mtc::platform {

// A queued block: any callable of no arguments, moved in. Callables of up to
// six pointers (a lambda holding a shared_ptr and a little more) live inside
// the Task, so a submission allocates nothing of its own; larger ones go to
// the heap. Move-only; empty when default-made, set to nullptr, or made from
// an empty std::function or a null function pointer.
class Task {
 public:
  Task() noexcept = default;
  Task(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, Task> && std::is_invocable_r_v<void, D&>>>
  Task(F&& f) {  // NOLINT(google-explicit-constructor): a block is given as its lambda
    if constexpr (std::is_pointer_v<D> || IsStdFunction<D>::value) {
      if (!f) return;
    }
    if constexpr (sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
                  std::is_nothrow_move_constructible_v<D>) {
      ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
      ops_ = &kInlineOps<D>;
    } else {
      D* p = new D(std::forward<F>(f));
      std::memcpy(buf_, &p, sizeof p);
      ops_ = &kHeapOps<D>;
    }
  }
  Task(Task&& other) noexcept { take(other); }
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      take(other);
    }
    return *this;
  }
  Task& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  ~Task() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }
  void operator()() { ops_->call(buf_); }

 private:
  static constexpr size_t kInline = 6 * sizeof(void*);
  struct Ops {
    void (*call)(void* self);
    void (*move)(void* from, void* to) noexcept;  // and destroys from
    void (*destroy)(void* self) noexcept;
  };
  template <class T>
  struct IsStdFunction : std::false_type {};
  template <class R, class... A>
  struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

  template <class D>
  static constexpr Ops kInlineOps{
      [](void* self) { (*static_cast<D*>(self))(); },
      [](void* from, void* to) noexcept {
        ::new (to) D(std::move(*static_cast<D*>(from)));
        static_cast<D*>(from)->~D();
      },
      [](void* self) noexcept { static_cast<D*>(self)->~D(); }};
  template <class D>
  static D* heapPtr(void* self) noexcept {
    D* p;
    std::memcpy(&p, self, sizeof p);
    return p;
  }
  template <class D>
  static constexpr Ops kHeapOps{[](void* self) { (*heapPtr<D>(self))(); },
                                [](void* from, void* to) noexcept { std::memcpy(to, from, sizeof(D*)); },
                                [](void* self) noexcept { delete heapPtr<D>(self); }};

  void take(Task& other) noexcept {
    if (other.ops_ == nullptr) return;
    other.ops_->move(other.buf_, buf_);
    ops_ = std::exchange(other.ops_, nullptr);
  }
  void reset() noexcept {
    if (const Ops* ops = std::exchange(ops_, nullptr)) ops->destroy(buf_);
  }

  alignas(std::max_align_t) unsigned char buf_[kInline];
  const Ops* ops_ = nullptr;
};

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  using Block = Task;

  static std::shared_ptr<DispatchQueue> serial(std::string label);
  static std::shared_ptr<DispatchQueue> concurrent(std::string_view label);

  virtual ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  virtual void async(Block block) = 0;
  const std::string& label() const { return label_; }
  bool isSerial() const { return serial_; }

  static void setManual(bool on);
  static bool isManual();
  // Runs every pending block (and those they submit) on the calling thread;
  // the number run. A drainAll inside a drained block returns 0.
  static size_t drainAll();

  // Worker threads of the global pool.
  static size_t poolSize();
  // Ends the pool before the process exit does: its workers finish the
  // blocks they run and end (their thread-local state with them); blocks
  // waiting, and blocks submitted afterwards, are dropped. For a program
  // whose blocks used a library keeping per-thread state that its own
  // statics tear down (the UI toolkit's font caches): the workers end while
  // those statics still stand.
  static void endPool();

 protected:
  DispatchQueue(std::string label, bool serial) : label_(std::move(label)), serial_(serial) {}

 private:
  std::string label_;
  bool serial_;
};

struct MainQueue {
  using Block = std::function<void()>;
  using Executor = std::function<void(Block)>;
  // An empty executor: blocks wait for drain().
  static void setExecutor(Executor exec);
  static void async(Block block);
  // Runs the blocks waiting (and those they add) on the calling thread; the
  // number run.
  static size_t drain();
  // Names the calling thread the application's main thread (the shell calls
  // it at start; a later call moves the mark).
  static void markMainThread();
  // True inside a MainQueue block (whoever runs it: the executor or
  // drain()) and on the thread that called markMainThread(). Blocks of the
  // dispatch queues are never main, not even when drainAll() runs them on
  // the marked thread.
  static bool isMainThread();
};

}  // namespace mtc::platform
