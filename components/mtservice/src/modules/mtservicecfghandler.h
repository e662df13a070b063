#pragma once
// Module 0: the configuration module of the terminal service. It hands the
// configuration service's change notifications on to the desktop side,
// writes the desktop side's changes into the data store and announces them
// to the configuration service, relays restores, imports and exports.
//
// Unlike every other module it survives a stop of the service (the module
// table keeps it), and a later start runs its Init again: the map is bound
// anew (the same names to the same handlers) and subscribed once more.

#include <cstdint>

#include "modules/mtservicemodule.h"

struct TMtCfgSetRow;
struct TZurTelCbEvent;

namespace google::protobuf {
class Message;
}

class CMtServiceCfgHandler : public CMtServiceModule<CMtServiceCfgHandler> {
 public:
  // The telnet server's idle timeout that Init sets (seconds) and the event
  // mask of the callback it registers (1: the idle timeout).
  static constexpr uint32_t kTelnetIdleTimeoutS = 1800;
  static constexpr uint32_t kTelnetIdleEventMask = 1;

  // Binds and subscribes the map, sets the telnet server's idle timeout and
  // callback, clears both telnet flags.
  void Init() override;

  // Switches between the standard (1) and the non-standard (0) H.323 stack:
  // writes emMt_Rt_IsH323StackStand, unless an enabled H.323 proxy setting
  // (emMt_Cfg_H323Pxy) decides the stack itself. 1 written; 0 not.
  uint32_t Set323Stack(uint32_t bStandard);

  // The telnet server's event callback. It runs on the platform's telnet
  // task: it only posts the event to the service, whose task then runs
  // OnTelSvrEvt.
  static void TelSvrEvtCallback(void* context, TZurTelCbEvent* event);
  // A telnet server event (its type), on the service's task.
  void OnTelSvrEvt(uint32_t eventType);

  // The agent module's exception-time report: written under
  // emMt_Cfg_NewExceptionTime and announced (the untyped change).
  uint32_t OnSetNewExceptionTimeCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Set to the requested state by a telnet change; cleared by Init and when
  // the telnet server's idle timeout stops it (m_bZurTelnetOn) or the
  // protocol side's telnet times out (m_bPfcTelnetOn).
  uint32_t m_bZurTelnetOn = 0;
  uint32_t m_bPfcTelnetOn = 0;

 private:
  friend class CMtServiceModule<CMtServiceCfgHandler>;
  CMtServiceCfgHandler() : CMtServiceModule(nullptr) {}

  void BuildMsgMap();

  // ---- handlers of the map
  uint32_t OnSetCfg_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRestoreDefaultCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Every change row without a handler of its own.
  uint32_t OnSetCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAutoCallCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetLogCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Commands handed on as notifications of their own name.
  uint32_t OnRelabelCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnResetOsdAdminPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Commands consumed without effect.
  uint32_t OnIgnoredCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Import and export: requests to the configuration service, its answers
  // back to the asking session.
  uint32_t OnCfgPortReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCfgPortRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- the generic change
  // The change of one row on msg's first body: 1 / 0 as the row says;
  // *written tells whether the key was stored.
  uint32_t ApplyChange(const TMtCfgSetRow& row, CMtMsg* msg, bool* written = nullptr);
  // The row's INFO line(s) for the body.
  static void LogChange(const TMtCfgSetRow& row, const google::protobuf::Message& body);

  static const TMtMsgRoute<CMtServiceCfgHandler> kRoutes[];
};
