#include "mtc/platform/notification.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace mtc::platform {

namespace notify {

// One registration. A post holds it through its snapshot; `active` counts the
// calls running now, `removed` stops new ones. A registration replaced by
// registering the same (observer, name) again names its successor (set once,
// before `removed`): a post whose snapshot still holds it calls the successor.
struct Registration {
  Registration(const void* o, NotificationCenter::Observer f) : observer(o), fn(std::move(f)) {}
  const void* observer;
  NotificationCenter::Observer fn;
  std::atomic<bool> removed{false};
  std::atomic<int> active{0};
  std::shared_ptr<Registration> successor;
};

using List = std::vector<std::shared_ptr<Registration>>;

}  // namespace notify

namespace {

using notify::List;
using notify::Registration;

// The calls running on this thread now, innermost first: a list through
// the posting frames (no storage of its own, so a post from a static
// destructor at exit, after the thread's objects are gone, still works).
struct RunningCall {
  const Registration* registration;
  const RunningCall* outer;
};
thread_local const RunningCall* t_running = nullptr;

int CallsOnThisThread(const Registration& r) {
  int n = 0;
  for (const RunningCall* c = t_running; c != nullptr; c = c->outer) n += c->registration == &r ? 1 : 0;
  return n;
}

// Marks r removed and waits until no call of it runs on another thread.
// A post raises `active` before it reads `removed`, and we set `removed`
// before we read `active` (both sequentially consistent): either the post
// sees the mark and skips the call, or we see its call and wait for it.
void retire(Registration& r) {
  r.removed.store(true);
  const int own = CallsOnThisThread(r);
  for (int now = r.active.load(); now > own; now = r.active.load()) {
    r.active.wait(now);
  }
}

// One observer's call of the post, or its successor's when it was replaced.
void CallObserver(Registration& r, const Notification& note) {
  // Leaves the call also when the observer throws.
  struct Running {
    Registration& r;
    RunningCall frame{&r, t_running};
    bool running = false;
    ~Running() {
      if (running) t_running = frame.outer;
      r.active.fetch_sub(1);
      r.active.notify_all();
    }
  };
  Registration* next = nullptr;
  {
    Running call{r};
    r.active.fetch_add(1);
    if (r.removed.load()) {
      next = r.successor.get();  // written before `removed`; the snapshot keeps r and so it alive
    } else {
      t_running = &call.frame;
      call.running = true;
      r.fn(note);
    }
  }
  if (next != nullptr) CallObserver(*next, note);
}

}  // namespace

namespace {

using Slot = std::shared_ptr<const List>;

// Registers reg in the slot (copy on write); the registration it replaces,
// if any.
std::shared_ptr<Registration> AddTo(Slot& slot, std::shared_ptr<Registration> reg) {
  auto next = slot ? std::make_shared<List>(*slot) : std::make_shared<List>();
  std::shared_ptr<Registration> replaced;
  auto it = std::find_if(next->begin(), next->end(), [&](const auto& r) { return r->observer == reg->observer; });
  if (it != next->end()) {
    replaced = std::move(*it);
    replaced->successor = reg;
    *it = std::move(reg);
  } else {
    next->push_back(std::move(reg));
  }
  slot = std::move(next);
  return replaced;
}

// Takes the observer's registrations out of the slot into gone.
void DropFrom(Slot& slot, const void* observer, List& gone) {
  if (!slot) return;
  auto hit = [&](const auto& r) { return r->observer == observer; };
  if (std::none_of(slot->begin(), slot->end(), hit)) return;
  auto next = std::make_shared<List>();
  next->reserve(slot->size());
  for (const auto& r : *slot) (hit(r) ? gone : *next).push_back(r);
  slot = std::move(next);
}

template <class Map, class Key>
void DropKey(Map& map, const Key& key, const void* observer, List& gone) {
  if (auto it = map.find(key); it != map.end()) {
    DropFrom(it->second, observer, gone);
    if (it->second->empty()) map.erase(it);
  }
}

template <class Map>
void DropAll(Map& map, const void* observer, List& gone) {
  for (auto it = map.begin(); it != map.end();) {
    DropFrom(it->second, observer, gone);
    it = it->second->empty() ? map.erase(it) : std::next(it);
  }
}

void Deliver(const List& list, const Notification& note) {
  for (const auto& r : list) CallObserver(*r, note);
}

}  // namespace

struct NotificationCenter::Impl {
  // Posts only read (shared: the pool's workers post side by side); a
  // change of the observers writes.
  mutable std::shared_mutex mutex;
  // Copy on write: a post takes the list's pointer under the lock and walks
  // it without; a change builds a new list.
  std::map<std::string, Slot, std::less<>> lists;
  // The numbered notifications, by number.
  std::unordered_map<uint32_t, Slot> numbered;

  Slot find(uint32_t number) const {
    std::shared_lock lock(mutex);
    auto it = numbered.find(number);
    return it == numbered.end() ? nullptr : it->second;
  }
  Slot find(std::string_view name) const {
    uint32_t number = 0;
    if (numberOf(name, &number)) return find(number);
    std::shared_lock lock(mutex);
    auto it = lists.find(name);
    return it == lists.end() ? nullptr : it->second;
  }
};

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

bool NotificationCenter::numberOf(std::string_view name, uint32_t* number) {
  const bool negative = !name.empty() && name.front() == '-';
  const std::string_view digits = negative ? name.substr(1) : name;
  if (digits.empty() || digits.size() > 10) return false;
  if (digits.front() == '0' && (digits.size() > 1 || negative)) return false;  // "0" alone, never "-0"
  int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *number = static_cast<uint32_t>(static_cast<int32_t>(value));
  return true;
}

std::string NotificationCenter::nameOf(uint32_t number) { return std::to_string(static_cast<int32_t>(number)); }

void NotificationCenter::addObserver(const void* observer, std::string name, Observer fn) {
  uint32_t number = 0;
  if (numberOf(name, &number)) {
    addObserver(observer, number, std::move(fn));
    return;
  }
  auto reg = std::make_shared<Registration>(observer, std::move(fn));
  std::shared_ptr<Registration> replaced;
  {
    std::lock_guard lock(impl_->mutex);
    replaced = AddTo(impl_->lists[std::move(name)], std::move(reg));
  }
  if (replaced) retire(*replaced);
}

void NotificationCenter::addObserver(const void* observer, uint32_t number, Observer fn) {
  auto reg = std::make_shared<Registration>(observer, std::move(fn));
  std::shared_ptr<Registration> replaced;
  {
    std::lock_guard lock(impl_->mutex);
    replaced = AddTo(impl_->numbered[number], std::move(reg));
  }
  if (replaced) retire(*replaced);
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name) {
  uint32_t number = 0;
  if (numberOf(name, &number)) {
    removeObserver(observer, number);
    return;
  }
  List gone;
  {
    std::lock_guard lock(impl_->mutex);
    if (name.empty()) {
      DropAll(impl_->lists, observer, gone);
      DropAll(impl_->numbered, observer, gone);
    } else {
      DropKey(impl_->lists, name, observer, gone);
    }
  }
  for (auto& r : gone) retire(*r);
}

void NotificationCenter::removeObserver(const void* observer, uint32_t number) {
  List gone;
  {
    std::lock_guard lock(impl_->mutex);
    DropKey(impl_->numbered, number, observer, gone);
  }
  for (auto& r : gone) retire(*r);
}

void NotificationCenter::post(std::string name, std::shared_ptr<const UserInfo> info) {
  post(Notification{std::move(name), std::move(info)});
}

void NotificationCenter::post(const Notification& note) {
  if (const Slot snapshot = impl_->find(note.name)) Deliver(*snapshot, note);
}

void NotificationCenter::post(uint32_t number, std::shared_ptr<const UserInfo> info) {
  // Nobody observes most numbers: the name is made only for a delivery.
  if (const Slot snapshot = impl_->find(number)) Deliver(*snapshot, Notification{nameOf(number), std::move(info)});
}

size_t NotificationCenter::observerCount(std::string_view name) const {
  const Slot snapshot = impl_->find(name);
  return snapshot ? snapshot->size() : 0;
}

size_t NotificationCenter::observerCount(uint32_t number) const {
  const Slot snapshot = impl_->find(number);
  return snapshot ? snapshot->size() : 0;
}

}  // namespace mtc::platform
