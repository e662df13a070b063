#include "mtc/platform/notification.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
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

struct NotificationCenter::Impl {
  // Posts only read (shared: the pool's workers post side by side); a
  // change of the observers writes.
  mutable std::shared_mutex mutex;
  // Copy on write: a post takes the list's pointer under the lock and walks
  // it without; a change builds a new list.
  std::map<std::string, std::shared_ptr<const List>, std::less<>> lists;
};

NotificationCenter::NotificationCenter() : impl_(std::make_unique<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

void NotificationCenter::addObserver(const void* observer, std::string name, Observer fn) {
  auto reg = std::make_shared<Registration>(observer, std::move(fn));
  std::shared_ptr<Registration> replaced;
  {
    std::lock_guard lock(impl_->mutex);
    auto& slot = impl_->lists[std::move(name)];
    auto next = slot ? std::make_shared<List>(*slot) : std::make_shared<List>();
    auto it = std::find_if(next->begin(), next->end(), [&](const auto& r) { return r->observer == observer; });
    if (it != next->end()) {
      replaced = std::move(*it);
      replaced->successor = reg;
      *it = std::move(reg);
    } else {
      next->push_back(std::move(reg));
    }
    slot = std::move(next);
  }
  if (replaced) retire(*replaced);
}

void NotificationCenter::removeObserver(const void* observer, std::string_view name) {
  List gone;
  {
    std::lock_guard lock(impl_->mutex);
    auto drop = [&](std::shared_ptr<const List>& slot) {
      if (!slot) return;
      auto hit = [&](const auto& r) { return r->observer == observer; };
      if (std::none_of(slot->begin(), slot->end(), hit)) return;
      auto next = std::make_shared<List>();
      next->reserve(slot->size());
      for (const auto& r : *slot) (hit(r) ? gone : *next).push_back(r);
      slot = std::move(next);
    };
    if (name.empty()) {
      for (auto it = impl_->lists.begin(); it != impl_->lists.end();) {
        drop(it->second);
        it = it->second->empty() ? impl_->lists.erase(it) : std::next(it);
      }
    } else if (auto it = impl_->lists.find(name); it != impl_->lists.end()) {
      drop(it->second);
      if (it->second->empty()) impl_->lists.erase(it);
    }
  }
  for (auto& r : gone) retire(*r);
}

void NotificationCenter::post(std::string name, std::shared_ptr<const UserInfo> info) {
  post(Notification{std::move(name), std::move(info)});
}

void NotificationCenter::post(const Notification& note) {
  std::shared_ptr<const List> snapshot;
  {
    std::shared_lock lock(impl_->mutex);
    auto it = impl_->lists.find(note.name);
    if (it == impl_->lists.end()) return;
    snapshot = it->second;
  }
  for (const auto& r : *snapshot) CallObserver(*r, note);
}

size_t NotificationCenter::observerCount(std::string_view name) const {
  std::shared_lock lock(impl_->mutex);
  auto it = impl_->lists.find(name);
  return it == impl_->lists.end() ? 0 : it->second->size();
}

}  // namespace mtc::platform
