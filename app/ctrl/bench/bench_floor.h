#pragma once
// The floor the adapters' benchmarks measure their road against: one
// hand-off of an item to a consumer thread through a mutex, a deque and a
// condition variable (the least any hop to another thread costs). The
// consumer takes each item outside the lock and frees it before it locks
// again; when stopped, it takes what is left first.
//
//   ctrlbench::HandOff<Item> handOff{[](const Item& item) { probe().arrived(item.seq); }};
//   handOff.push(Item{seq});

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace ctrlbench {

template <class Item>
class HandOff {
 public:
  explicit HandOff(std::function<void(const Item&)> take) : take_(std::move(take)) {
    consumer_ = std::thread([this] {
      std::unique_lock lock(m_);
      for (;;) {
        cv_.wait(lock, [&] { return stop_ || !items_.empty(); });
        if (items_.empty()) return;
        {
          Item item = std::move(items_.front());
          items_.pop_front();
          lock.unlock();
          take_(item);
        }
        lock.lock();
      }
    });
  }
  ~HandOff() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_one();
    consumer_.join();
  }
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  void push(Item item) {
    {
      std::lock_guard lock(m_);
      items_.push_back(std::move(item));
    }
    cv_.notify_one();
  }

 private:
  std::function<void(const Item&)> take_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Item> items_;
  bool stop_ = false;
  std::thread consumer_;
};

}  // namespace ctrlbench
