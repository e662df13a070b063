#pragma once
// The object frame of a package's member objects (every package but the
// base one): the interface class I holds the operations and the handlers
// (its generated gen_<class>.inc and what its owner adds), this template the
// frame around them:
//
//   class CMtVod final : public mtpkg::CMtPackageMember<IMtVod, VcTraits, IID_IMtVod> {};
//
// Init sets the package's error and log module (Traits::kErrModule,
// Traits::kLogModule), binds the message map (RegMsgHandlers) and then
// clears the object's own state through I::ResetMemberState() when the
// interface has one; Exit empties the message map; QueryInterface answers
// the interface id and the root id. AddRef / Release are the root's.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

namespace mtpkg {

template <class I, class Traits, const TMtApiGuid& Iid>
class CMtPackageMember : public I {
 public:
  static constexpr const TMtApiGuid& kIid = Iid;

  uint32_t Init(void*) override {
    this->InitFunctionObject(Traits::kErrModule, Traits::kLogModule);
    (void)this->RegMsgHandlers();
    if constexpr (requires(I& i) { i.ResetMemberState(); }) this->ResetMemberState();
    return 0;
  }
  uint32_t Exit() override {
    this->ClearMsgHandlers();
    return 0;
  }
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) override {
    return this->QueryOwnInterface(Iid, iid, out);
  }
};

}  // namespace mtpkg
