#pragma once
// How a configuration entry function reaches its session's data share:
//
//   ShareRef s(dwSessionId);
//   return s ? s->SetMTUCfgCmd(a0) : 1;
//
// The session table belongs to the API core: MtApiFindSessionFSet answers the
// session's base function set with a reference (null for an unknown session
// or an API not initialised), read under the table's reader lock.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

class IMtDataShare;

IMtFSet* MtApiFindSessionFSet(uint32_t sessionId);

// The session's data share, referenced for the call and released after it.
class ShareRef {
 public:
  explicit ShareRef(uint32_t sessionId);
  ~ShareRef();
  ShareRef(const ShareRef&) = delete;
  ShareRef& operator=(const ShareRef&) = delete;
  explicit operator bool() const { return share_ != nullptr; }
  IMtDataShare* operator->() const { return share_; }

 private:
  IMtDataShare* share_ = nullptr;
};
