#pragma once
// IMtRmtDataShare: the data share of a session whose terminal runs in
// another process. Its getters (IMtDataShare's) answer from a cache that the
// terminal's notifications and responses fill; the requests it adds ask the
// terminal for one item now, and the answer reaches the cache later.
//
// The requests are implemented once, here, from the row table of
// tables/rmtcache.tsv (imtrmtdatashare_rows.h): each builds one message,
// posts it with PostMsgToDispatch and returns the post's result. They take no
// lock and leave the cache alone.

#include "imtdatashare.h"
#include "mtapi_objref.h"

class IMtRmtDataShare : public IMtDataShare {
 public:
  // ---- requests (generated from tables/rmtcache.tsv)
#include "imtrmtdatashare_requests.inc"
};

// How a request entry function reaches its session's remote data share:
//
//   RmtReqRef s(dwSessionId);
//   return s ? s->GetMTUCfgReq() : 1;
//
// Empty when the session cannot be found or its data share is the local one
// (which answers only IMtDataShare's id). Prints nothing either way.
class RmtReqRef : public MtObjRef<IMtRmtDataShare> {
 public:
  explicit RmtReqRef(uint32_t sessionId) : MtObjRef(sessionId, IID_IMtRmtDataShare) {}
};
