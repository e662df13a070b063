#pragma once
// The one-instance-per-class registry of the controller bases: a map from
// the concrete class (std::type_index) to its one instance, under a lock.
//
// The registry owns an instance that has no Qt parent: release() (or the
// entry being replaced) deletes it later (deleteLater). An instance that a
// parent took over (a page put into a window) is the parent's: when it is
// destroyed its entry goes empty and the next shareInstance makes a new one.
// Instances are widgets, so they are made and used on the main thread; the
// lock keeps the map itself whole when several threads ask at once.

#include <QObject>
#include <QPointer>

#include <functional>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace orbui {

class InstanceRegistry {
 public:
  using Factory = std::function<QObject*()>;

  // The registered instance of the class, or nullptr.
  QObject* find(std::type_index type) const;
  // The registered instance; when there is none, factory() made and
  // registered (made while the lock is held: a constructor may ask for the
  // instance of another class, never for its own). `made` tells whether it
  // was new.
  QObject* findOrMake(std::type_index type, const Factory& factory, bool* made = nullptr);
  // Drops the class's entry (the old instance is deleted later when the
  // registry owned it), then registers factory().
  QObject* remake(std::type_index type, const Factory& factory);
  // Registers an instance made elsewhere as the class's one (replacing, and
  // deleting later, an owned other one).
  void adopt(std::type_index type, QObject* instance);
  // Removes the class's entry; the instance is deleted later when the
  // registry owned it.
  void release(std::type_index type);
  // Removes every entry (at the end of the program or of a test program).
  void releaseAll();
  size_t size() const;

 private:
  void dropLocked(std::type_index type);

  mutable std::recursive_mutex mutex_;
  std::unordered_map<std::type_index, QPointer<QObject>> entries_;
};

// The per-class accessors of a controller base (the pages' and the
// windows'): the base derives from PerClassInstances<Base> (after its Qt
// class), makes it a friend and gives it two private statics of its own:
// registry(), the base's InstanceRegistry, and loadNewInstance(Base*), which
// loads an instance the accessors have just made.
template <class Base>
class PerClassInstances {
 public:
  // The class's one instance, made (and loaded) when there is none.
  template <class T>
  static T* shareInstance() {
    static_assert(std::is_base_of_v<Base, T>, "a class of this base");
    bool made = false;
    auto* instance = static_cast<T*>(Base::registry().findOrMake(typeid(T), [] { return new T(); }, &made));
    if (made) Base::loadNewInstance(instance);
    return instance;
  }
  // A new instance (loaded) replaces the class's one.
  template <class T>
  static T* newInstance() {
    static_assert(std::is_base_of_v<Base, T>, "a class of this base");
    auto* instance = static_cast<T*>(Base::registry().remake(typeid(T), [] { return new T(); }));
    Base::loadNewInstance(instance);
    return instance;
  }
  template <class T>
  static void releaseInstance() {
    Base::registry().release(typeid(T));
  }
  // The registered instance, or nullptr (makes none).
  template <class T>
  static T* registeredInstance() {
    return static_cast<T*>(Base::registry().find(typeid(T)));
  }
  // An instance made elsewhere becomes its class's shared one.
  template <class T>
  static void registerInstance(T* instance) {
    static_assert(std::is_base_of_v<Base, T>, "a class of this base");
    Base::registry().adopt(typeid(*instance), instance);
  }
  // Empties the registry (the end of the program, a test's clean slate).
  static void releaseAllInstances() { Base::registry().releaseAll(); }
  static size_t registeredCount() { return Base::registry().size(); }
};

}  // namespace orbui
