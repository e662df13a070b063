#pragma once
// Signals and slots of the XMPP engine: single-threaded, typed, with automatic
// disconnection. An object that receives signals derives from
// sigslot::has_slots<>; when it is destroyed, every signal it is connected to
// forgets it. A signal may be emitted while slots connect or disconnect
// (the emit walks a copy of the connection list and skips removed ones).
//
//   sigslot::signal2<int, int> SignalDone;
//   SignalDone.connect(this, &Receiver::OnDone);
//   SignalDone(1, 2);
//
// Everything runs on the engine's worker thread: there are no locks.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace sigslot {

class single_threaded {};

class has_slots_base;

class signal_base {
 public:
  virtual ~signal_base() = default;
  virtual void slot_disconnect(has_slots_base* slot) = 0;
};

class has_slots_base {
 public:
  has_slots_base() = default;
  has_slots_base(const has_slots_base&) : has_slots_base() {}
  has_slots_base& operator=(const has_slots_base&) { return *this; }
  virtual ~has_slots_base() { disconnect_all(); }

  void signal_connect(signal_base* sender) {
    if (std::find(senders_.begin(), senders_.end(), sender) == senders_.end()) senders_.push_back(sender);
  }
  void signal_disconnect(signal_base* sender) {
    senders_.erase(std::remove(senders_.begin(), senders_.end(), sender), senders_.end());
  }
  void disconnect_all() {
    std::vector<signal_base*> senders;
    senders.swap(senders_);
    for (signal_base* s : senders) s->slot_disconnect(this);
  }

 private:
  std::vector<signal_base*> senders_;
};

template <class mt_policy = single_threaded>
class has_slots : public has_slots_base {};

template <typename... Args>
class signal;

template <typename... Args>
class signal : public signal_base {
 public:
  signal() = default;
  signal(const signal&) = delete;
  signal& operator=(const signal&) = delete;
  ~signal() override { disconnect_all(); }

  template <class T>
  void connect(T* obj, void (T::*method)(Args...)) {
    auto c = std::make_shared<Connection>();
    c->target = obj;
    c->call = [obj, method](Args... args) { (obj->*method)(args...); };
    connections_.push_back(c);
    obj->signal_connect(this);
  }
  void disconnect(has_slots_base* obj) {
    bool any = false;
    for (auto& c : connections_) {
      if (c->target == obj) {
        c->removed = true;
        any = true;
      }
    }
    if (any) {
      connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                        [](const auto& c) { return c->removed; }),
                         connections_.end());
      obj->signal_disconnect(this);
    }
  }
  void disconnect_all() {
    auto connections = std::move(connections_);
    connections_.clear();
    for (auto& c : connections) {
      c->removed = true;
      c->target->signal_disconnect(this);
    }
  }
  bool is_empty() const { return connections_.empty(); }
  size_t size() const { return connections_.size(); }

  void emit(Args... args) {
    auto snapshot = connections_;
    for (auto& c : snapshot) {
      if (!c->removed) c->call(args...);
    }
  }
  void operator()(Args... args) { emit(args...); }

  void slot_disconnect(has_slots_base* obj) override {
    for (auto& c : connections_) {
      if (c->target == obj) c->removed = true;
    }
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const auto& c) { return c->removed; }),
                       connections_.end());
  }

 private:
  struct Connection {
    has_slots_base* target = nullptr;
    bool removed = false;
    std::function<void(Args...)> call;
  };
  std::vector<std::shared_ptr<Connection>> connections_;
};

// The kit's arity names.
using signal0 = signal<>;
template <typename A1>
using signal1 = signal<A1>;
template <typename A1, typename A2>
using signal2 = signal<A1, A2>;
template <typename A1, typename A2, typename A3>
using signal3 = signal<A1, A2, A3>;
template <typename A1, typename A2, typename A3, typename A4>
using signal4 = signal<A1, A2, A3, A4>;

}  // namespace sigslot
