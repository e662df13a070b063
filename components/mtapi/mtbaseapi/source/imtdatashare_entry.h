#pragma once
// How a configuration entry function reaches its session's data share:
//
//   ShareRef s(dwSessionId);
//   return s ? s->SetMTUCfgCmd(a0) : 1;
//
// The session's base function set is asked for IMtDataShare through the
// API core's session table (QueryBsSessionIF, under the table's reader
// lock); the reference is released when the call is done.

#include <cstdint>

#include "mtapi/mtapi_imtobject.h"

class IMtDataShare;

class ShareRef {
 public:
  explicit ShareRef(uint32_t sessionId);
  ~ShareRef();
  ShareRef(const ShareRef&) = delete;
  ShareRef& operator=(const ShareRef&) = delete;
  explicit operator bool() const { return share_ != nullptr; }
  IMtDataShare* operator->() const { return share_; }
  IMtDataShare* get() const { return share_; }

 private:
  IMtDataShare* share_ = nullptr;
};
