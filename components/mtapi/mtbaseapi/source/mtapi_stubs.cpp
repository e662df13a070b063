// The feature object of the base package that has no behaviour yet: it
// follows the common frame (error module 1, log module "MDL_MTAPI_BS", an
// empty message map) and answers only its own interface id and the root's.

#include "mtapi_factory.h"

namespace {

// Not yet an IMtDataShare: nothing may call a getter through it.
class CMtRmtDataShare final : public IMtApiIF {
 public:
  uint32_t Init(void*) override {
    InitFunctionObject();
    return 0;
  }
  uint32_t Exit() override {
    ClearMsgHandlers();
    return 0;
  }
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) override {
    return QueryOwnInterface(IID_IMtRmtDataShare, iid, out);
  }
};

}  // namespace

IMtApiIF* NewMtRmtDataShare(void*) { return new CMtRmtDataShare; }
