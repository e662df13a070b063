#pragma once
// The singleton part every module of the module table shares: the getter that
// creates the module on first use, and Exit, which tears its routes down and
// deletes it (the next getter call makes a new, empty one).
//
// A module derives as `class CFoo : public CMtServiceModule<CFoo>` and names
// the base a friend (its constructor stays private). A module that owns the
// service instance declares its own GetInstance(CAbstractIns*) and creates
// itself through CreateInstance(ins).

#include "mtserviceabstracthandler.h"

template <class T>
class CMtServiceModule : public CMtServiceAbstractHandler {
 public:
  // Created on first use, without an owning instance.
  static T* GetInstance() { return CreateInstance(); }

  // Tears the singleton down and deletes it (whatever object it is called
  // on); nothing when there is none.
  void Exit() override {
    T* self = s_pInstance;
    if (self == nullptr) return;
    s_pInstance = nullptr;
    self->ExitRoutes();
    delete self;
  }

 protected:
  explicit CMtServiceModule(CAbstractIns* owner) : CMtServiceAbstractHandler(owner) {}

  // The singleton, made with these constructor arguments when it is missing.
  template <class... Args>
  static T* CreateInstance(Args... args) {
    if (s_pInstance == nullptr) s_pInstance = new T(args...);
    return s_pInstance;
  }

 private:
  static inline T* s_pInstance = nullptr;
};
