// The feature objects of the base package that have no behaviour yet: each
// follows the common frame (error module 1, log module "MDL_MTAPI_BS", an
// empty message map) and answers only its own interface id and the root's.
// A session's base function set holds one of each, so a query for their
// ids already finds an object; later work gives them their operations.

#include "mtapi_factory.h"

namespace {

template <const TMtApiGuid& kIID>
class CoreEmptyObject : public IMtApiIF {
 public:
  uint32_t Init(void*) override {
    InitFunctionObject();
    RegMsgHandlers();
    return 0;
  }
  uint32_t Exit() override {
    ClearMsgHandlers();
    return 0;
  }
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) override {
    return QueryOwnInterface(kIID, iid, out);
  }
  virtual uint32_t RegMsgHandlers() { return 1; }  // no handlers yet
};

class CMtUser final : public CoreEmptyObject<IID_IMtUser> {};
class CMtEntity final : public CoreEmptyObject<IID_IMtEntity> {};
class CMtserviceCtrl final : public CoreEmptyObject<IID_IMtserviceCtrl> {};
class CMtServerLogin final : public CoreEmptyObject<IID_IMtServerLogin> {};
class CMtCommon final : public CoreEmptyObject<IID_IMtCommon> {};
class CMtNetwork final : public CoreEmptyObject<IID_IMtNetwork> {};
class CMtAgent final : public CoreEmptyObject<IID_IMtAgent> {};
// Not yet an IMtDataShare: nothing may call a getter through it.
class CMtRmtDataShare final : public CoreEmptyObject<IID_IMtRmtDataShare> {};

}  // namespace

IMtApiIF* NewMtUser(void*) { return new CMtUser; }
IMtApiIF* NewMtEntity(void*) { return new CMtEntity; }
IMtApiIF* NewMtRmtDataShare(void*) { return new CMtRmtDataShare; }
IMtApiIF* NewMtServiceCtrl(void*) { return new CMtserviceCtrl; }
IMtApiIF* NewMtServerLogin(void*) { return new CMtServerLogin; }
IMtApiIF* NewMtCommon(void*) { return new CMtCommon; }
IMtApiIF* NewMtNetwork(void*) { return new CMtNetwork; }
IMtApiIF* NewMtAgent(void*) { return new CMtAgent; }
