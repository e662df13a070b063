#pragma once
// The configuration adapter: the configuration requests and queries (its
// events come later).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).
// The members below are written by hand (configctrl.cpp).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/configctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CConfigCtrl : public CMtApiMsgHandler {
 public:
  CConfigCtrl();
  ~CConfigCtrl() override;

#include "mtc/ctrl/gen/configctrl.inc"

 public:
  // ---- stack start-up

  // Kind 0: the base directory of the configuration files; kind 1 (any
  // other): that of the log files. 0 set. A path of more than 127
  // characters would be cut to another directory: it is refused (1, a log
  // line, nothing set). A null path is passed on (an empty base).
  uint32_t SetMtBasePath(const char* pchPath, uint32_t dwKind);
  // The full path of a system directory into the buffer (at most dwLen
  // bytes with its zero): log flag 0 a directory of the configuration tree
  // by its type, 1 the log directory. 1 copied; 0 for an unknown type, a
  // null buffer or a path that does not fit.
  uint32_t GetMtSysDirPath(uint32_t dwType, char* pchBuf, uint32_t dwLen, uint32_t dwLogFlag);
};
