// The older XML family's callback table, block initialisers and static blocks.

#include "rest_xmlapi.h"

const TRestApiCallBack g_atRestApiCallBack[kRestApiIds] = {};
TRestApiParams g_tRestApiParams;

const TRestApiCallBack* GetRestApiCallBack(uint32_t apiId) {
  return &g_atRestApiCallBack[apiId >= 1 && apiId < kRestApiIds ? apiId : 0];
}
bool InitRestApiParam(uint32_t, void*) { return false; }
void InitRestApiModule() {}
void RestApiStatusRequest(int, long, void*, loWeibo_request*) {}
void RestApiStatusHolder(int, long, void*, loWeibo_request*) {}
void RestApiStatusPortrait(int, long, void*, loWeibo_request*) {}
