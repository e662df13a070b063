#pragma once
// The configuration adapter: the configuration requests and queries, and
// the 202 events through which the desktop's models learn that a setting or
// a piece of run-time state changed.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py):
// events_config.tsv (the data share's configuration notifications; the
// upgrade, certificate, agent, feedback and run-time events of the other API
// objects), keys_config.tsv (the keys that are no API struct: the e-mail
// address as its bytes, the SIP transport and self-test records),
// forward_config.tsv (setters and service requests), forward_config_get.tsv
// (getters and remote-share requests), forward_config_more.tsv (agent,
// certificates and further values). The members below are written by hand
// (configctrl.cpp): the base directories reach the stack, and the others
// take arguments of another shape than their entry function ("own" rows).
//
// Every request runs on the caller's thread, keeps no state and takes no
// lock; its result is the entry function's (0 posted or read, 1 no such
// session or no data share, else the API object's code). The client API
// runs with application type 0, so a session's data share is the local one:
// the remote-share requests (Get...Req) answer 1 and send nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
  // The longest base directory SetMtBasePath takes (characters).
  static constexpr size_t kBasePathMostChars = 127;
  // The full path of a system directory into the buffer (at most dwLen
  // bytes with its zero): log flag 0 a directory of the configuration tree
  // by its type, 1 the log directory. 1 copied; 0 for an unknown type, a
  // null buffer or a path that does not fit.
  uint32_t GetMtSysDirPath(uint32_t dwType, char* pchBuf, uint32_t dwLen, uint32_t dwLogFlag);

  // ---- setters whose entry function takes the value's address

  uint32_t SetAnswerModeCfgCmd(uint32_t dwMode, uint32_t dwSessionId);
  uint32_t SetSmoothSendCfgCmd(uint32_t dwValue, uint32_t dwSessionId);
  // Session 1.
  uint32_t SetCommEnableCmd(uint32_t dwType, BOOL32 bEnable);
  uint32_t SetTRtpSamePortCfgCmd(BOOL32 bSamePort);
  // The log switch of session 1 (the form with a session is a table row).
  uint32_t SetLogCfgCmd(BOOL32 bLog);

  // ---- getters of their own shape

  // The telnet switch as a one-byte truth value: exactly one byte of the
  // caller's memory is written, 0 also when the read failed.
  uint32_t GetEnableZurTelnetRt(bool* pbEnable, uint32_t dwSessionId);
  // The HTTP switch itself (0 when off or when the read failed).
  BOOL32 GetUseHTTPCfg(uint32_t dwSessionId);
  // The e-mail address (at most 49 characters) into *pEmail when the read
  // answered 0; else *pEmail stays as it was.
  uint32_t GetEmailCfg(std::string* pEmail, uint32_t dwSessionId);
};
