#pragma once
// Blocks held as plain std::function under the model's own mutex blockLock_
// (a model that raises them takes a copy under the lock and calls it
// outside). Expanded over a model's list of blocks X(name, Name, Sig):
//
//   public:
//     ORB_MY_BLOCKS(ORB_LOCKED_BLOCK_ACCESSORS)  // setName(fn) sets, name() answers a copy
//   private:
//     mutable std::mutex blockLock_;
//     ORB_MY_BLOCKS(ORB_LOCKED_BLOCK_FIELD)

#include <functional>
#include <mutex>

#define ORB_LOCKED_BLOCK_ACCESSORS(name, Name, Sig) \
  void set##Name(std::function<Sig> fn) {           \
    std::lock_guard<std::mutex> guard(blockLock_);  \
    name##_ = std::move(fn);                        \
  }                                                 \
  std::function<Sig> name() const {                 \
    std::lock_guard<std::mutex> guard(blockLock_);  \
    return name##_;                                 \
  }

#define ORB_LOCKED_BLOCK_FIELD(name, Name, Sig) std::function<Sig> name##_;
