// CreateBaseObject: the base package's factory over its eleven classes.

#include "mtapi_factory.h"

namespace {

struct FactoryRow {
  const TMtApiGuid* clsid;
  const TMtApiGuid* iid;  // what the new object is asked for
  IMtApiIF* (*make)(void* context);
};

// Tried in this order.
constexpr FactoryRow kFactoryRows[] = {
    {&CLSID_CMtBaseApi, &IID_IMtBaseApi, &NewMtBaseApi},
    {&CLSID_CMtBaseFSet, &IID_IMtBaseFSet, &NewMtBaseFSet},
    {&CLSID_CMtUser, &IID_IMtUser, &NewMtUser},
    {&CLSID_CMtEntity, &IID_IMtEntity, &NewMtEntity},
    {&CLSID_CMtLocDataShare, &IID_IMtDataShare, &NewMtLocDataShare},
    {&CLSID_CMtRmtDataShare, &IID_IMtRmtDataShare, &NewMtRmtDataShare},
    {&CLSID_CMtserviceCtrl, &IID_IMtserviceCtrl, &NewMtServiceCtrl},
    {&CLSID_CMtServerLogin, &IID_IMtServerLogin, &NewMtServerLogin},
    {&CLSID_CMtCommon, &IID_IMtCommon, &NewMtCommon},
    {&CLSID_CMtNetwork, &IID_IMtNetwork, &NewMtNetwork},
    {&CLSID_CMtAgent, &IID_IMtAgent, &NewMtAgent},
};

}  // namespace

uint32_t CreateBaseObject(const TMtApiGuid& clsid, IMtApiIF** out, void* context) {
  if (out == nullptr) return 1;
  *out = nullptr;
  for (const FactoryRow& row : kFactoryRows) {
    if (!(*row.clsid == clsid)) continue;
    IMtApiIF* obj = row.make(context);
    if (obj == nullptr) return 1;
    (void)obj->Init(context);  // its result is not the factory's
    void* p = nullptr;
    const uint32_t ret = obj->QueryInterface(*row.iid, &p, 0);
    if (ret != 0 || p == nullptr) {
      // Nothing holds the new object: it goes at once.
      delete obj;
      return ret != 0 ? ret : 1;
    }
    *out = static_cast<IMtApiIF*>(p);
    return 0;
  }
  return 1;
}
