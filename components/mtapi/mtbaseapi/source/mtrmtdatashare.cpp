// CMtRmtDataShare's frame: construction and destruction of the cache, Init,
// Exit, QueryInterface and the factory's constructor. The rows, the
// generated handlers and getters are in mtrmtdatashare_rows.cpp (generated),
// the routine the rows run in mtrmtdatashare_generic.cpp.

#include "mtrmtdatashare.h"

#include <cstring>
#include <new>

#include "mtapi_factory.h"
#include "mtrmtdatashare_rows.h"
#include "mtutils/mtutils.h"

// new T() value-initialises: the whole cache starts zero.
CMtRmtDataShare::CMtRmtDataShare() : m_ptCache(new TMtRmtCache()) { RmtCacheStructStarts(*m_ptCache); }

CMtRmtDataShare::~CMtRmtDataShare() {
  // The cache holds account and login secrets.
  mtWipeBytes(m_ptCache, sizeof(TMtRmtCache));
  delete m_ptCache;
  m_ptCache = nullptr;
}

uint32_t CMtRmtDataShare::Init(void* /*context: not used*/) {
  InitFunctionObject(1, "MDL_MTAPI_BS");
  (void)RegMsgHandlers();
  std::lock_guard<std::mutex> lock(ObjectLock());
  RmtCacheScalarStarts(*m_ptCache);
  return 0;
}

uint32_t CMtRmtDataShare::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtRmtDataShare::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t /*sessionId*/) {
  if (out == nullptr) return 1;
  void* self = nullptr;
  if (iid == IID_IMtDataShare) {
    self = static_cast<IMtDataShare*>(this);
  } else if (iid == IID_IMtApiIF) {
    self = static_cast<IMtApiIF*>(this);
  } else if (iid == IID_IMtRmtDataShare) {
    self = static_cast<IMtRmtDataShare*>(this);
  }
  *out = self;
  if (self == nullptr) return 1;
  AddRef();
  return 0;
}

TMTVideoEncoderParamCfg_Api CMtRmtDataShare::GetVidEncParamCfg() {
  TMTVideoEncoderParamCfg_Api r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}

TMTVideoDecoderParamCfg_Api CMtRmtDataShare::GetVidDecParamCfg() {
  TMTVideoDecoderParamCfg_Api r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  return r;
}

IMtApiIF* NewMtRmtDataShare(void* /*context*/) { return new CMtRmtDataShare(); }
