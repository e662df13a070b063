#pragma once
// The adapter owner: the one object through which the desktop reaches the
// client API. It owns the fifteen adapters, receives every API event through
// the notify callback it registers and hands it to each adapter that maps
// its number, in list order. It also brings the stack up:
//
//   CMtEntityCtrl::CreateInstance();
//   MtEntityPtr()->GetConfigCtrl()->SetMtBasePath(dir, 0);   // and kind 1
//   MtEntityPtr()->SetInnerPwd(pwd);         // the run's inner password (wiped after use)
//   MtEntityPtr()->MtStart(&terminal);       // the stack start
//   MtEntityPtr()->CreateApiInstances(0);    // the API, its packages, session 1
//   MtEntityPtr()->EnableServiceModules(rtc, 0);
//   ...                                      // notification "1025": session 1's login
//   MtEntityPtr()->DestroyApiInstances();
//   MtEntityPtr()->MtStop();
//
// No step stops the later ones; each step's result goes into the start
// report (StartReport), and a failed step is logged. The session's login
// result (1025) and its loss (1026) are recorded there too and posted as
// notifications "1025" (user information "TMtcLoginRet_Api") and "1026"
// (none).
//
// Threads: the start steps run on one thread; ApiMsgCallBack runs on the
// API's delivery thread; the accessors from any thread (the pointers do not
// change after construction).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mtc/ctrl/gen/mtentityctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

struct TTerminalInfo_Api;

class CAudioCtrl;
class CCallHistoryCtrl;
class CCallInfoCtrl;
class CConfCtrl;
class CConfigCtrl;
class CImCtrl;
class CLoginCtrl;
class CMeetingCtrl;
class CMonitorCtrl;
class CRmtContactCtrl;
class CServiceCfgCtrl;
class CCommonCtrl;
class CCameraCtrl;
class CDcsCtrl;
class COrganizationCtrl;

namespace mtc::ctrl {

// The inner password of the API session: 31 printable characters.
inline constexpr size_t kInnerPwdLen = 31;

// A fresh inner password for this run (characters 0x21..0x7E, evenly drawn
// from the system's random bytes), so that no built-in secret is shared by
// every installation. False (and pwd wiped) when the system has no random
// bytes to give.
bool MakeInnerPwd(char (&pwd)[kInnerPwdLen + 1]);

// One step of the start in the start report.
struct StartStep {
  std::string name;   // "MtStackStart", "ZrtMt_VCInit", "SrvStartCmd agent", "session login"...
  bool ok = false;    // the step did what it was for
  uint32_t code = 0;  // its result (the API's code; the login's result, the loss's session)
};

}  // namespace mtc::ctrl

class CMtEntityCtrl : public CMtApiMsgHandler {
 public:
  // Creates the singleton when there is none (else nothing).
  static void CreateInstance();
  // Deletes the singleton if there is one.
  static void DestroyInstance();
  static CMtEntityCtrl* Instance();

  // The client API's notify callback: routes the event with both payloads
  // and their lengths. Always 0.
  static uint32_t ApiMsgCallBack(uint32_t eventId, const void* pData1, const void* pData2, uint32_t dwLen1,
                                 uint32_t dwLen2, uint16_t wSessionId);
  // Offers the event to every adapter that maps its number, in list order;
  // prints " the eventid = <n> is not processed " when none does.
  void DispatchMsg(const MtApiEvent& ev);

  // The stack start with a copy of the terminal record (MtStackStart).
  void MtStart(const TTerminalInfo_Api* terminal);
  // The stack stop (MtStackStop).
  void MtStop();
  // The API core (if not up), the notify callback, the packages that are not
  // up; for type 0 also session 1 with the inner password, which is wiped
  // afterwards (the owner's copy and the session record).
  void CreateApiInstances(uint32_t appType);
  // Asks the terminal service to start its modules, in order: agent, misc,
  // rest, im, mtrtcservice (rtc != 0), mtmp and mtpa (media's low byte != 0),
  // vod, dcs, upgrade.
  void EnableServiceModules(int32_t rtc, uint8_t media);
  // Stops the API and its packages.
  void DestroyApiInstances();

  // The session's inner password for the next CreateApiInstances: at most
  // kInnerPwdLen characters (false and nothing kept for a longer text or
  // null). The owner keeps its copy only until the session is created.
  bool SetInnerPwd(const char* pwd);
  // Whether the owner holds an inner password (until the session's creation).
  bool HasInnerPwd() const { return m_achInnerPwd[0] != '\0'; }
  // The start steps so far, in order (with the session's login and loss).
  std::vector<mtc::ctrl::StartStep> StartReport() const;
  // The first failed step of the report, or null.
  std::unique_ptr<mtc::ctrl::StartStep> FailedStep() const;
  // A step the caller took before the stack's start (the base folders):
  // it goes into the report, logged when it failed.
  void NoteStartStep(std::string name, bool ok, uint32_t code) { AddStep(std::move(name), ok, code); }

  CAudioCtrl* GetAudioCtrl() const { return m_pAudioCtrl.get(); }
  CCallHistoryCtrl* GetCallHistoryCtrl() const { return m_pCallHistoryCtrl.get(); }
  CCallInfoCtrl* GetCallInfoCtrl() const { return m_pCallInfoCtrl.get(); }
  CConfCtrl* GetConfCtrl() const { return m_pConfCtrl.get(); }
  CConfigCtrl* GetConfigCtrl() const { return m_pConfigCtrl.get(); }
  CImCtrl* GetImCtrl() const { return m_pImCtrl.get(); }
  CLoginCtrl* GetLoginCtrl() const { return m_pLoginCtrl.get(); }
  CMeetingCtrl* GetMeetingCtrl() const { return m_pMeetingCtrl.get(); }
  CMonitorCtrl* GetMonitorCtrl() const { return m_pMonitorCtrl.get(); }
  CRmtContactCtrl* GetRmtContactCtrl() const { return m_pRmtContactCtrl.get(); }
  CServiceCfgCtrl* GetServiceCfgCtrl() const { return m_pServiceCfgCtrl.get(); }
  CCommonCtrl* GetCommonCtrl() const { return m_pCommonCtrl.get(); }
  CCameraCtrl* GetCameraCtrl() const { return m_pCameraCtrl.get(); }
  CDcsCtrl* GetDcsCtrl() const { return m_pDcsCtrl.get(); }
  COrganizationCtrl* GetOrganizationCtrl() const { return m_pOrganizationCtrl.get(); }

  // The adapter list (construction only; RemoveHandler removes the first
  // entry equal to the pointer; ClearHandlers deletes nothing).
  void AddHandler(CMtApiMsgHandler* handler);
  void RemoveHandler(CMtApiMsgHandler* handler);
  void ClearHandlers();
  const std::vector<CMtApiMsgHandler*>& Handlers() const { return m_handlerList; }

  ~CMtEntityCtrl() override;

 protected:
  CMtEntityCtrl();
  virtual void RegisterHandlers();

#include "mtc/ctrl/gen/mtentityctrl.inc"

 private:
  void AddStep(std::string name, bool ok, uint32_t code);

  // The routing index: event number -> the list positions of the adapters
  // that map it, in list order. Built on the first event after the maps or
  // the list changed, then only read; every index built stays until the
  // owner goes (a dispatch on another thread may still walk an older one).
  struct RouteIndex;
  const RouteIndex* Route();
  void ListChanged() { m_listVersion.fetch_add(1, std::memory_order_acq_rel); }
  std::atomic<const RouteIndex*> m_route{nullptr};
  std::atomic<uint64_t> m_listVersion{1};
  std::mutex m_routeLock;
  std::vector<std::unique_ptr<const RouteIndex>> m_routes;

  std::vector<CMtApiMsgHandler*> m_handlerList;  // not owning; the owner first
  std::unique_ptr<CAudioCtrl> m_pAudioCtrl;
  std::unique_ptr<CCallHistoryCtrl> m_pCallHistoryCtrl;
  std::unique_ptr<CCallInfoCtrl> m_pCallInfoCtrl;
  std::unique_ptr<CConfCtrl> m_pConfCtrl;
  std::unique_ptr<CConfigCtrl> m_pConfigCtrl;
  std::unique_ptr<CImCtrl> m_pImCtrl;
  std::unique_ptr<CLoginCtrl> m_pLoginCtrl;
  std::unique_ptr<CMeetingCtrl> m_pMeetingCtrl;
  std::unique_ptr<CMonitorCtrl> m_pMonitorCtrl;
  std::unique_ptr<CRmtContactCtrl> m_pRmtContactCtrl;
  std::unique_ptr<CServiceCfgCtrl> m_pServiceCfgCtrl;
  std::unique_ptr<CCommonCtrl> m_pCommonCtrl;
  std::unique_ptr<CCameraCtrl> m_pCameraCtrl;
  std::unique_ptr<CDcsCtrl> m_pDcsCtrl;
  std::unique_ptr<COrganizationCtrl> m_pOrganizationCtrl;

  char m_achInnerPwd[mtc::ctrl::kInnerPwdLen + 1] = {};
  mutable std::mutex m_reportLock;
  std::vector<mtc::ctrl::StartStep> m_report;
};

// The owner, or null before CMtEntityCtrl::CreateInstance.
CMtEntityCtrl* MtEntityPtr();
