#include "wss_timer_wheel.h"

#include <utility>
#include <vector>

namespace {

// Bits of the due time that index each level (Linux's classic timer wheel).
constexpr int kLevel0Bits = 8;
constexpr int kUpperBits = 6;
constexpr uint64_t kMaxDelay = 0xffffffffull;  // farther timers wait on level 4 and move down

constexpr int WheelShift(int level) { return kLevel0Bits + (level - 1) * kUpperBits; }

}  // namespace

WssTimerWheel::WssTimerWheel(uint64_t nowMs) : next_tick_(nowMs) {}

WssTimerWheel::~WssTimerWheel() {
  for (auto& entry : nodes_) delete entry.second;
}

void WssTimerWheel::Append(List& list, Node* node) {
  node->prev = list.head.prev;
  node->next = &list.head;
  list.head.prev->next = node;
  list.head.prev = node;
}

void WssTimerWheel::Unlink(Node* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->prev = node->next = nullptr;
}

void WssTimerWheel::Insert(Node* node) {
  if (node->due < next_tick_) {
    node->level = -1;
    Append(immediate_, node);
    return;
  }
  uint64_t delay = node->due - next_tick_;
  uint64_t at = node->due;
  if (delay < kLevel0Slots) {
    node->level = 0;
    ++level_count_[0];
    Append(level0_[at & (kLevel0Slots - 1)], node);
    return;
  }
  if (delay > kMaxDelay) {
    delay = kMaxDelay;
    at = next_tick_ + delay;
  }
  int level = 1;
  while (level < kLevels - 1 && delay >= (1ull << (WheelShift(level) + kUpperBits))) ++level;
  node->level = level;
  ++level_count_[level];
  Append(upper_[level - 1][(at >> WheelShift(level)) & (kUpperSlots - 1)], node);
}

WssTimerHandle WssTimerWheel::Add(WssTimerCallback callback, uint32_t intervalMs, uint64_t nowMs, bool* earlier) {
  if (earlier != nullptr) *earlier = false;
  if (!callback) return 0;
  Node* node = new Node;
  node->interval = intervalMs;
  node->callback = std::move(callback);
  std::lock_guard<std::mutex> lock(mu_);
  node->id = ++last_id_;
  // A timer added while Run is behind the clock counts from the clock, never
  // from the wheel's own (older) position.
  node->due = nowMs + intervalMs;
  nodes_.emplace(node->id, node);
  Insert(node);
  if (earlier != nullptr) *earlier = node->due < armed_wake_;
  return node->id;
}

bool WssTimerWheel::Del(WssTimerHandle timer) {
  WssTimerCallback dead;  // destroyed after the lock is released
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = nodes_.find(timer);
    if (it == nodes_.end() || it->second->cancelled) return false;
    Node* node = it->second;
    if (node->level == -2) {  // detached for firing: Fire frees it
      node->cancelled = true;
      return true;
    }
    if (node->level >= 0) --level_count_[node->level];
    Unlink(node);
    nodes_.erase(it);
    dead = std::move(node->callback);
    delete node;
  }
  return true;
}

uint32_t WssTimerWheel::Cascade(int level, uint32_t index) {
  List& slot = upper_[level - 1][index];
  while (!slot.empty()) {
    Node* node = slot.head.next;
    Unlink(node);
    --level_count_[level];
    Insert(node);
  }
  return index;
}

void WssTimerWheel::Fire(List& batch, std::unique_lock<std::mutex>& lock) {
  std::vector<Node*> nodes;
  while (!batch.empty()) {
    Node* node = batch.head.next;
    Unlink(node);
    node->level = -2;
    nodes.push_back(node);
  }
  for (Node* node : nodes) {
    bool again = false;
    if (!node->cancelled) {
      const WssTimerHandle id = node->id;
      lock.unlock();
      again = node->callback(id);
      lock.lock();
    }
    if (again && !node->cancelled) {
      // Due one interval after the millisecond it fired for.
      node->due = next_tick_ - 1 + node->interval;
      Insert(node);
      continue;
    }
    nodes_.erase(node->id);
    WssTimerCallback dead = std::move(node->callback);
    delete node;
    lock.unlock();
    dead = nullptr;  // the callback's captures go without the lock
    lock.lock();
  }
}

void WssTimerWheel::Run(uint64_t nowMs) {
  std::unique_lock<std::mutex> lock(mu_);
  if (running_) return;
  running_ = true;
  if (!immediate_.empty()) {
    List batch;
    while (!immediate_.empty()) {
      Node* node = immediate_.head.next;
      Unlink(node);
      Append(batch, node);
    }
    Fire(batch, lock);
  }
  while (next_tick_ <= nowMs) {
    if (nodes_.empty()) {  // nothing to fire: catch up at once
      next_tick_ = nowMs + 1;
      break;
    }
    const uint32_t index = static_cast<uint32_t>(next_tick_ & (kLevel0Slots - 1));
    if (index == 0) {
      for (int level = 1; level < kLevels; ++level) {
        const uint32_t upper = static_cast<uint32_t>((next_tick_ >> WheelShift(level)) & (kUpperSlots - 1));
        if (Cascade(level, upper) != 0) break;
      }
    }
    if (level_count_[0] == 0) {
      // Nothing on level 0: skip to the next cascade (or past now).
      const uint64_t boundary = (next_tick_ | (kLevel0Slots - 1)) + 1;
      next_tick_ = boundary < nowMs + 1 ? boundary : nowMs + 1;
      continue;
    }
    List& slot = level0_[index];
    ++next_tick_;
    if (slot.empty()) continue;
    List batch;
    while (!slot.empty()) {
      Node* node = slot.head.next;
      Unlink(node);
      --level_count_[0];
      Append(batch, node);
    }
    Fire(batch, lock);
  }
  running_ = false;
}

int64_t WssTimerWheel::NextWakeMs(uint64_t nowMs) {
  std::lock_guard<std::mutex> lock(mu_);
  armed_wake_ = nowMs;
  if (!immediate_.empty()) return 0;
  if (nodes_.empty()) {
    armed_wake_ = UINT64_MAX;
    return -1;
  }
  auto from_now = [nowMs](uint64_t t) { return t <= nowMs ? int64_t{0} : static_cast<int64_t>(t - nowMs); };
  // Level 0 holds what is due within the next 256 ms; the upper levels need
  // the next cascade (on a 256 ms boundary) to come down.
  uint64_t wake = UINT64_MAX;
  if (level_count_[0] != 0) {
    for (uint64_t t = next_tick_; t < next_tick_ + kLevel0Slots; ++t) {
      if (!level0_[t & (kLevel0Slots - 1)].empty()) {
        wake = t;
        break;
      }
    }
  }
  if (nodes_.size() > level_count_[0]) {
    const uint64_t boundary = (next_tick_ | (kLevel0Slots - 1)) + 1;
    if (boundary < wake) wake = boundary;
  }
  if (wake == UINT64_MAX) return 0;
  if (wake > nowMs) armed_wake_ = wake;
  return from_now(wake);
}

uint64_t WssTimerWheel::DueOf(WssTimerHandle timer) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = nodes_.find(timer);
  return it == nodes_.end() || it->second->cancelled ? 0 : it->second->due;
}

int WssTimerWheel::LevelOf(WssTimerHandle timer) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = nodes_.find(timer);
  return it == nodes_.end() || it->second->cancelled ? -2 : it->second->level;
}

size_t WssTimerWheel::Count() const {
  std::lock_guard<std::mutex> lock(mu_);
  size_t live = 0;
  for (const auto& entry : nodes_) live += entry.second->cancelled ? 0 : 1;
  return live;
}
