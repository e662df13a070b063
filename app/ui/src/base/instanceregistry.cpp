/*
 * Maps each class to one live object through weak pointers, so an object destroyed elsewhere
 * leaves an empty entry that lookups read as none. Every public method takes the recursive lock,
 * which lets a factory call back in on the same thread. Replacing or releasing goes through
 * dropLocked, which expects the lock to be held already.
 */
#include "base/instanceregistry.h"

namespace orbui {

namespace instanceregistry_detail {
// An instance the registry let go: deleted by the event loop unless a
// parent owns it.
void disown(QObject* object) {
  if (object != nullptr && object->parent() == nullptr) object->deleteLater();
}
}  // namespace instanceregistry_detail

QObject* InstanceRegistry::find(std::type_index type) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = entries_.find(type);
  return it == entries_.end() ? nullptr : it->second.data();
}

QObject* InstanceRegistry::findOrMake(std::type_index type, const Factory& factory, bool* made) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (made != nullptr) *made = false;
  auto it = entries_.find(type);
  if (it != entries_.end() && !it->second.isNull()) return it->second.data();
  QObject* object = factory();
  // Looks the key up afresh: the factory may have registered other classes, and a rehash would
  // invalidate the iterator.
  entries_[type] = object;
  if (made != nullptr) *made = true;
  return object;
}

QObject* InstanceRegistry::remake(std::type_index type, const Factory& factory) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  dropLocked(type);
  QObject* object = factory();
  entries_[type] = object;
  return object;
}

void InstanceRegistry::adopt(std::type_index type, QObject* instance) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = entries_.find(type);
  // Adopting the registered instance again must stop here, or dropLocked would schedule a
  // parentless one for deletion while it stays registered.
  if (it != entries_.end() && it->second.data() == instance) return;
  dropLocked(type);
  entries_[type] = instance;
}

void InstanceRegistry::release(std::type_index type) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  dropLocked(type);
}

void InstanceRegistry::releaseAll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (auto& entry : entries_) instanceregistry_detail::disown(entry.second.data());
  entries_.clear();
}

size_t InstanceRegistry::size() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  size_t n = 0;
  for (const auto& entry : entries_) n += entry.second.isNull() ? 0 : 1;
  return n;
}

void InstanceRegistry::dropLocked(std::type_index type) {
  auto it = entries_.find(type);
  if (it == entries_.end()) return;
  // The pointer is read before erase invalidates the iterator.
  QObject* old = it->second.data();
  entries_.erase(it);
  instanceregistry_detail::disown(old);
}

}  // namespace orbui
