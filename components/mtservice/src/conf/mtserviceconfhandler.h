#pragma once
// The conference module (module 1 of the service's module table). It owns
// registration control (CMtReg) and call control (CMtCall) and offers every
// message and timer that reaches it first to registration control, then to
// call control. A message whose user data is set but is not a conference key
// ("mtconf" + one separator + "a*b") is left for the later modules.
//
// Runs on the "mtservice" task only; the singleton is not locked.

#include <cstdint>
#include <string>

#include "mtserviceabstracthandler.h"

class CAbstractIns;
struct CMessage;
class CMtMsg;
class CMtCall;
class CMtReg;

class CMtServiceConfHandler : public CMtServiceAbstractHandler {
 public:
  // The module, created on first use with ins as its owner; a later call
  // (also with null) returns the existing module.
  static CMtServiceConfHandler* GetInstance(CAbstractIns* ins);

  // Registers the log module and (once per process) the shell commands,
  // gets and creates call control and then registration control (a failed
  // Create is logged, the module stays).
  void Init() override;
  // Destroys call control, then registration control, then the module itself
  // (the singleton pointer is cleared: do not use `this` afterwards).
  void Exit() override;

  // 1 when registration control or call control took the message, else 0
  // (also while the objects are missing or the user data is not ours).
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // A dump request of the shell commands (the module's dump table), else a
  // timer: registration control first, then call control; 1 when taken.
  int HandleMsg(CMessage* msg) override;

  CMtReg* GetReg() const { return m_pcReg; }
  CMtCall* GetCall() const { return m_pcCall; }

  // True when the user data addresses the conference side: empty, or a key
  // "mtconf" + one separator + two non-empty fields joined by "*".
  static bool IsConfUserData(const std::string& userData);

  // Dump requests of the module's shell commands (TMtDumpReq.dumpId), run
  // on the service's task; the ids stay clear of the instance's own (1..5, 99).
  enum : uint32_t {
    kDumpConfCall = 101,    // mtconfcall: call and channel state
    kDumpConfReg = 102,     // mtconfshreg: registration state
    kDumpConfCap = 103,     // mtconfcap: the capability lists of the last call's protocol
    kDumpConfCtrl = 104,    // mtconfctr: conference control
    kDumpConfRelease = 105, // release: ends the call locally
    kDumpConfVidSrc = 106,  // mtconfvidsrc: video sources
    kDumpConfDtmf = 107,    // mtconfdtmf: text is the password (never logged)
  };
  void DumpConfCall(const TMtDumpReq& req);
  void DumpConfReg(const TMtDumpReq& req);
  void DumpConfCap(const TMtDumpReq& req);
  void DumpConfCtrl(const TMtDumpReq& req);
  void DumpConfRelease(const TMtDumpReq& req);
  void DumpConfVidSrc(const TMtDumpReq& req);
  void DumpConfDtmf(const TMtDumpReq& req);

 private:
  explicit CMtServiceConfHandler(CAbstractIns* ins);
  ~CMtServiceConfHandler() override;

  // Binds the dump table (mtserviceconfhandler_cmds.cpp).
  void InitConfDumps();

  CMtReg* m_pcReg = nullptr;    // null until Init and after Exit
  CMtCall* m_pcCall = nullptr;  // null until Init and after Exit
};
