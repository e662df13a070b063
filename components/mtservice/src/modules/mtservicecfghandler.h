#pragma once
// Module 0: the configuration module of the terminal service. It hands the
// configuration service's change notifications on to the desktop side,
// writes the desktop side's changes into the data store and announces them
// to the configuration service, relays restores, imports and exports.
//
// Unlike every other module it survives a stop of the service (the module
// table keeps it), and a later start runs its Init again: the map is bound
// anew (the same names to the same handlers) and subscribed once more.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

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

  // Timers of the module, run on the service instance (the module itself
  // has none): the waits between the steps of a change, which the service's
  // task never sleeps through.
  static constexpr uint32_t kTimerSipConnReReg = 29595;  // the SIP registration comes back up
  static constexpr uint32_t kTimerStackOn = 29596;       // the stack restarts: stack on
  static constexpr uint32_t kTimerCsuReboot = 29597;     // the call server is off: restart the stack
  static constexpr uint32_t kSipConnReRegMs = 3000;
  static constexpr uint32_t kStackRestartMs = 1000;

  // Binds and subscribes the map, sets the telnet server's idle timeout and
  // callback, clears both telnet flags.
  void Init() override;

  // ---- call-protocol stack (mtservicecfgstack.cpp)
  // Switches between the standard (non-zero) and the non-standard stack,
  // writes the form and its calling port and restarts the stack.
  void Set323Stack(uint32_t bStandard);
  // Stack off, then on again after kStackRestartMs; nothing during a call.
  void RebootStackinApp();
  // Disables the call server, then restarts the stack.
  void DisableCsuAndRebootStack();

  // ---- remote access (mtservicecfgremote.cpp)
  // 1: the platform's telnet shell on (within the launcher's rules); else
  // off. Answers the state the platform has (1 on, 0 off).
  uint32_t SetZurTelnetState(uint32_t state);
  // Makes the telnet/FTP account the platform shell's login (its check reads
  // the account from the data store) and replaces a password stored in
  // clear by an older version with its salted hash (stored, and announced
  // to the configuration service without the password). Init runs it.
  void InstallShellLogin();
  // The platform's own account is the shell's login again.
  static void RemoveShellLogin();
  // The telnet server's event callback, on the platform's telnet task: it
  // clears the platform-telnet flag of an idle timeout and posts the event
  // to the service, whose task then runs OnTelSvrEvt.
  static void TelSvrEvtCallback(void* context, TZurTelCbEvent* event);
  // A telnet server event (its type), on the service's task.
  void OnTelSvrEvt(uint32_t eventType);

  // The agent module's exception-time report: written under
  // emMt_Cfg_NewExceptionTime and announced (the untyped change).
  uint32_t OnSetNewExceptionTimeCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Hardware changes that no command of the map is bound to: each writes
  // its key and announces the change (the untyped change; the camera's video
  // standard the typed one, answered 1).
  uint32_t OnSetEthWorkModeListCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetEthnetCfgCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetEthPPPoECfgCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetWifiWorkModeCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetWifiApCfgCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetWifiClientCfgCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetMobileDataWorkModeCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetCameraVidStdCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // The QT setting's first binding, which the regular change's binding of
  // Ev_MT_BLL_SetQtSettingCfg_Cmd replaces (so no command reaches it): it
  // stores the setting, has the SIP registration redone when an enabled
  // key-management setting brings another device id, announces the setting
  // and hands it to the security module.
  uint32_t OnQtSettingCfgFirstBound(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Set to the requested state by a telnet change; cleared by Init and when
  // the telnet server's idle timeout stops it (m_bZurTelnetOn, shared with
  // the platform's telnet task) or the protocol side's telnet times out
  // (m_bPfcTelnetOn).
  std::atomic<uint32_t> m_bZurTelnetOn{0};
  uint32_t m_bPfcTelnetOn = 0;

  // Writes `record` under `key`; false, with an ERROR line naming `handler`
  // (or the key alone when `handler` is empty), when the store refuses it.
  static bool StoreRecord(const char* handler, const char* key, const google::protobuf::Message& record);

 private:
  friend class CMtServiceModule<CMtServiceCfgHandler>;
  CMtServiceCfgHandler();
  ~CMtServiceCfgHandler() override;

  void BuildMsgMap();

  // Timers on the running service instance. False, with an ERROR line, when
  // the timer did not start (no running instance, or the platform refused).
  bool StartServiceTimer(uint32_t timerId, uint32_t ms);
  void StopServiceTimer(uint32_t timerId);

  // The change of the unbound row of `handler` (0 when there is none).
  uint32_t ApplyUnboundChange(std::string_view handler, CMtMsg* msg);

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

  // ---- queries (mtservicecfgget.cpp): every row of the query table
  uint32_t OnGetCfgReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- server addresses and registration (mtservicecfgreg.cpp)
  uint32_t OnSetCSUCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetGKCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetRtcSvrCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetSipSvrCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetSipSvrManuCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetSipConnectionCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetNATCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetTerminalNameCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetNMSCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetNmsManuCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetVRSCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnSipConnReRegTimer(CMessage* msg);

  // ---- call-protocol stack (mtservicecfgstack.cpp)
  uint32_t OnForceSetH323StackCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetH323PxyCfg_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetLoginPlatformSrvCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetCallProtocolCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetEnableSecureCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnStackOnTimer(CMessage* msg);
  // A start: what a stop cut short of the stack waits (the "on" is posted,
  // the call server's restart runs).
  void EndStackWaits();
  int OnCsuRebootTimer(CMessage* msg);

  // ---- remote access (mtservicecfgremote.cpp)
  // Bound to Ev_MT_BLL_SetUseTelnetCfg_Cmd and Ev_Mtpa_PfcTelnetTimeOut_Ntf.
  uint32_t OnSetUseTelnetCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetUseZurTelnetCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetUseHTTPCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetUseFtpCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetTelnetFtpUserInfoCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- media, transport and device settings (mtservicecfgmedia.cpp)
  uint32_t OnSetAudVolInCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAudVolOutCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAgcCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAnsCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAecCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetStaticPicCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetIPQoSCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetPriVidEncParamCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAudioPriorCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAutoPIPCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetSysTimeCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetMicGainCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetSDIOneInOneOutOrTwoInCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetCameraEnableDigZoomCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetCommEnableCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- the generic change
  // The change of one row on msg's first body: 1 / 0 as the row says;
  // *written tells whether the key was stored.
  uint32_t ApplyChange(const TMtCfgSetRow& row, CMtMsg* msg, bool* written = nullptr);
  // The row's INFO line(s) for the body.
  static void LogChange(const TMtCfgSetRow& row, const google::protobuf::Message& body);

  // Helpers of every change of the module (the generic one and those with a
  // handler of their own), so that each refusal reads the same.
  // The stored record of a key; left at its defaults when unreadable (the
  // read clears it). A flag reads false then.
  static void ReadRecordInto(const char* key, google::protobuf::Message* record);
  template <class T>
  static T ReadRecord(const char* key) {
    T record;
    ReadRecordInto(key, &record);
    return record;
  }
  static bool ReadFlag(const char* key);
  // msg's first body when it is a `type` record; null when there is none
  // (no line) or it is another record (refused: an ERROR line naming
  // `handler`, nothing to be written under `key`).
  static const google::protobuf::Message* ChangeBody(const CMtMsg* msg, const char* handler, const char* key,
                                                     std::string_view type);
  template <class T>
  static const T* ChangeBody(const CMtMsg* msg, const char* handler, const char* key) {
    return dynamic_cast<const T*>(ChangeBody(msg, handler, key, T::descriptor()->full_name()));
  }

  // State the changes keep between the steps of a wait (the records live in
  // the unit that uses them, kept out of this header).
  struct TPending;
  std::unique_ptr<TPending> m_ptPending;

  static const TMtMsgRoute<CMtServiceCfgHandler> kRoutes[];
  static const TMtTimerRoute<CMtServiceCfgHandler> kTimers[];
};
