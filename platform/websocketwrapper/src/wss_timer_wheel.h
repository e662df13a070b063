#pragma once
// The millisecond timer wheel of a WebSocket context: five levels of slots
// (256 slots of 1 ms, then 64 slots each of 256 ms, 16384 ms, 1048576 ms and
// 67108864 ms), each slot a doubly linked list. Insertion and expiry cost
// constant time per timer.
//
// Time is given by the caller (the platform clock, ZurClockNowMs). Run()
// fires every timer due by `now`, in due order; timers due at the same
// millisecond fire in the order they were added. Callbacks run without the
// wheel's lock, so they may add and delete timers (their own included), and a
// caller may hold its own lock around Add/Del while a callback takes it.
// Handles are never reused: Del on a fired or deleted handle does nothing.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "websocketwrapper/wsswrapper.h"

class WssTimerWheel {
 public:
  static constexpr int kLevels = 5;
  static constexpr uint32_t kLevel0Slots = 256;
  static constexpr uint32_t kUpperSlots = 64;

  explicit WssTimerWheel(uint64_t nowMs);
  // Frees the timers left; their callbacks are destroyed without running.
  ~WssTimerWheel();
  WssTimerWheel(const WssTimerWheel&) = delete;
  WssTimerWheel& operator=(const WssTimerWheel&) = delete;

  // A timer due at nowMs + intervalMs; 0 when the callback is empty.
  // *earlier (when given) tells whether it is due before the wake-up the last
  // NextWakeMs armed, so that whoever sleeps on it must be woken.
  WssTimerHandle Add(WssTimerCallback callback, uint32_t intervalMs, uint64_t nowMs, bool* earlier = nullptr);
  // Removes a timer; one that is firing right now finishes and ends. False
  // when the handle is not a live timer.
  bool Del(WssTimerHandle timer);
  // Fires every timer due by nowMs. A callback returning true is due again
  // one interval after the millisecond it fired for. Not re-entrant: a call
  // from inside a callback does nothing.
  void Run(uint64_t nowMs);
  // Milliseconds from nowMs until Run has work: 0 now, -1 no timers at all.
  // The answer is what the caller sleeps on: Add compares with it.
  int64_t NextWakeMs(uint64_t nowMs);
  // The due time of a live timer (0 when none); for tests.
  uint64_t DueOf(WssTimerHandle timer) const;
  // The level a live timer sits on (-1: fires at the next Run; -2: none).
  int LevelOf(WssTimerHandle timer) const;
  size_t Count() const;

 private:
  struct Node {
    Node* prev = nullptr;
    Node* next = nullptr;
    WssTimerHandle id = 0;
    uint32_t interval = 0;
    uint64_t due = 0;
    int level = -2;  // -1: the immediate list; -2: not linked (firing)
    bool cancelled = false;
    WssTimerCallback callback;
  };
  struct List {  // a circular list around a sentinel
    Node head;
    List() { head.prev = head.next = &head; }
    bool empty() const { return head.next == &head; }
  };

  void Insert(Node* node);
  static void Append(List& list, Node* node);
  static void Unlink(Node* node);
  // Moves the nodes of a slot of `level` down to where they belong now.
  uint32_t Cascade(int level, uint32_t index);
  // Fires a detached list; called and returns with lock held.
  void Fire(List& batch, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mu_;
  List immediate_;                 // due before next_tick_: fire at the next Run
  List level0_[kLevel0Slots];
  List upper_[kLevels - 1][kUpperSlots];
  size_t level_count_[kLevels] = {};
  uint64_t next_tick_;             // the next millisecond Run processes
  std::unordered_map<WssTimerHandle, Node*> nodes_;
  WssTimerHandle last_id_ = 0;
  uint64_t armed_wake_ = UINT64_MAX;  // the wake-up the last NextWakeMs answered
  bool running_ = false;
};
