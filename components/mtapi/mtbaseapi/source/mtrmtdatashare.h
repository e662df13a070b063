#pragma once
// CMtRmtDataShare: the data share of a session whose terminal runs in
// another process (application type 1). It keeps a cache of every
// configuration and run-time item (TMtRmtCache, allocated once per object),
// filled by the terminal's notifications and by the responses to its own
// requests. Each update converts body 0 into the item under the object lock
// (ObjectLock()), gives the lock back and posts the item's numbered event to
// the observer on the API task; the getters copy an item out under the same
// lock on any thread. The lock is never held across the observer call, so
// the observer may call getters.
//
// The handlers and getters come from tables/rmtcache.tsv: most handlers are
// one row of kRmtCacheRows run by RmtCacheUpdate (mtrmtdatashare_rows.h),
// most getters a generated copy of their item; the rest are written by hand
// in mtrmtdatashare_<area>.cpp.

#include <cstdint>
#include <map>

#include "imtrmtdatashare.h"
#include "mtrmtdatashare_cache.h"

class CMtMsg;

class CMtRmtDataShare final : public IMtRmtDataShare {
 public:
  CMtRmtDataShare();
  ~CMtRmtDataShare() override;

  uint32_t Init(void* context) override;
  uint32_t Exit() override;
  // IMtDataShare, IMtApiIF and IMtRmtDataShare: this with a reference and 0;
  // any other id: null and 1.
  uint32_t QueryInterface(const TMtApiGuid& iid, void** out, uint32_t sessionId) override;
  // Binds every name of the table to its handler (the responses first).
  uint32_t RegMsgHandlers() override;
  using CAbstractMsgHandler::RegMsgHandlers;

  // ---- update handlers (generated declarations)
#include "mtrmtdatashare_handlers.inc"

  // ---- getters (generated declarations)
#include "mtrmtdatashare_getters.inc"

  // The class's own two, reached through no interface: zero records.
  virtual TMTVideoEncoderParamCfg_Api GetVidEncParamCfg();
  virtual TMTVideoDecoderParamCfg_Api GetVidDecParamCfg();

  // The cache, for the handlers and getters (read or written only under
  // ObjectLock(); written only on the API task).
  TMtRmtCache* m_ptCache;
  // Function key -> enable flag (the common-enable handlers fill it).
  std::map<int32_t, uint8_t> m_mapCommEnable;
};
