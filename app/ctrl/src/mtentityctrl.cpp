// The adapter owner (see mtentityctrl.h).

#include "mtc/ctrl/mtentityctrl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "ctrlprint.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cm.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtapi_im.h"
#include "mtapi/mtapi_mg.h"
#include "mtapi/mtapi_vc.h"
#include "mtc/ctrl/audioctrl.h"
#include "mtc/ctrl/callhistoryctrl.h"
#include "mtc/ctrl/callinfoctrl.h"
#include "mtc/ctrl/cameractrl.h"
#include "mtc/ctrl/commonctrl.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/monitorctrl.h"
#include "mtc/ctrl/organizationctrl.h"
#include "mtc/ctrl/rmtcontactctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtstackctrl/mtstackctrl.h"
#include "mtutils/mtutils.h"

namespace {

// The one owner. The API's callback is a plain function without an object and finds its target
// here.
std::atomic<CMtEntityCtrl*> g_entity{nullptr};

// The session of the desktop: client type 7, inner-password login, the
// terminal service's port.
constexpr uint32_t kSessionAppType = 7;   // emClientAppOrbIOS
constexpr uint32_t kSessionAuthMode = 1;  // emInnerPwdAuth
constexpr uint16_t kSessionPort = 60001;

}  // namespace

CMtEntityCtrl* MtEntityPtr() { return g_entity.load(std::memory_order_acquire); }

void CMtEntityCtrl::CreateInstance() {
  if (g_entity.load(std::memory_order_acquire) != nullptr) return;
  // Published only after the constructor has returned, so an event that arrives while the adapters
  // are being made finds null and is dropped.
  g_entity.store(new CMtEntityCtrl(), std::memory_order_release);
}

void CMtEntityCtrl::DestroyInstance() {
  // The pointer is cleared before the delete, so a callback that starts during the teardown finds
  // null. A second call deletes null, which does nothing.
  CMtEntityCtrl* entity = g_entity.exchange(nullptr, std::memory_order_acq_rel);
  delete entity;
}

CMtEntityCtrl* CMtEntityCtrl::Instance() { return MtEntityPtr(); }

// The list order set here is the order of dispatch: the owner stands first, then the adapters as
// they are made. If several handle one event, they get it in that order, so moving a pair of lines
// changes who sees it first.
CMtEntityCtrl::CMtEntityCtrl() {
  AddHandler(this);
  m_pAudioCtrl = std::make_unique<CAudioCtrl>();
  AddHandler(m_pAudioCtrl.get());
  m_pCallHistoryCtrl = std::make_unique<CCallHistoryCtrl>();
  AddHandler(m_pCallHistoryCtrl.get());
  m_pCallInfoCtrl = std::make_unique<CCallInfoCtrl>();
  AddHandler(m_pCallInfoCtrl.get());
  m_pConfCtrl = std::make_unique<CConfCtrl>();
  AddHandler(m_pConfCtrl.get());
  m_pConfigCtrl = std::make_unique<CConfigCtrl>();
  AddHandler(m_pConfigCtrl.get());
  m_pImCtrl = std::make_unique<CImCtrl>();
  AddHandler(m_pImCtrl.get());
  m_pLoginCtrl = std::make_unique<CLoginCtrl>();
  AddHandler(m_pLoginCtrl.get());
  m_pMeetingCtrl = std::make_unique<CMeetingCtrl>();
  AddHandler(m_pMeetingCtrl.get());
  m_pMonitorCtrl = std::make_unique<CMonitorCtrl>();
  AddHandler(m_pMonitorCtrl.get());
  m_pRmtContactCtrl = std::make_unique<CRmtContactCtrl>();
  AddHandler(m_pRmtContactCtrl.get());
  m_pServiceCfgCtrl = std::make_unique<CServiceCfgCtrl>();
  AddHandler(m_pServiceCfgCtrl.get());
  m_pCommonCtrl = std::make_unique<CCommonCtrl>();
  AddHandler(m_pCommonCtrl.get());
  m_pCameraCtrl = std::make_unique<CCameraCtrl>();
  AddHandler(m_pCameraCtrl.get());
  m_pDcsCtrl = std::make_unique<CDcsCtrl>();
  AddHandler(m_pDcsCtrl.get());
  m_pOrganizationCtrl = std::make_unique<COrganizationCtrl>();
  AddHandler(m_pOrganizationCtrl.get());
  // The owner was listed first but its map is filled last. That is no problem for routing, since
  // each change of a map moves the generation and makes an older index stale.
  RegisterHandlers();
  RegisterTableHandlers();  // the owner's own map: the session's login and loss
}

namespace {
// Takes the adapter off the list before deleting it, so the list is not left with a pointer to a
// destroyed adapter. A member that is already empty is skipped.
template <class T>
void Release(CMtEntityCtrl* owner, std::unique_ptr<T>& member) {
  if (!member) return;
  owner->RemoveHandler(member.get());
  member.reset();
}
}  // namespace

CMtEntityCtrl::~CMtEntityCtrl() {
  // The login adapter first, then the others in member order.
  Release(this, m_pLoginCtrl);
  Release(this, m_pAudioCtrl);
  Release(this, m_pCallHistoryCtrl);
  Release(this, m_pCallInfoCtrl);
  Release(this, m_pConfCtrl);
  Release(this, m_pConfigCtrl);
  Release(this, m_pImCtrl);
  Release(this, m_pMeetingCtrl);
  Release(this, m_pMonitorCtrl);
  Release(this, m_pRmtContactCtrl);
  Release(this, m_pServiceCfgCtrl);
  Release(this, m_pCommonCtrl);
  Release(this, m_pCameraCtrl);
  Release(this, m_pDcsCtrl);
  Release(this, m_pOrganizationCtrl);
  // Covers an owner that goes away without having used the password for a session.
  mtWipeBytes(m_achInnerPwd, sizeof m_achInnerPwd);
}

void CMtEntityCtrl::RegisterHandlers() {}

// Keeps a borrowed pointer; the caller must remove it before the adapter dies. Duplicates are not
// filtered: an adapter added twice gets each of its events twice.
void CMtEntityCtrl::AddHandler(CMtApiMsgHandler* handler) {
  m_handlerList.push_back(handler);
  ListChanged();
}

// Takes out the first match only. An unknown pointer changes nothing and leaves the routing index
// current.
void CMtEntityCtrl::RemoveHandler(CMtApiMsgHandler* handler) {
  for (auto it = m_handlerList.begin(); it != m_handlerList.end(); ++it) {
    if (*it == handler) {
      m_handlerList.erase(it);
      ListChanged();
      // The erase has invalidated the iterator, so the loop must not go on.
      return;
    }
  }
}

// Deletes no adapter, it only empties the list. The owner's own entry goes too, so OnSessionLogin
// and OnSessionLoss are no longer reached through dispatch.
void CMtEntityCtrl::ClearHandlers() {
  m_handlerList.clear();
  ListChanged();
}

// ---- events ------------------------------------------------------------------

uint32_t CMtEntityCtrl::ApiMsgCallBack(uint32_t eventId, const void* pData1, const void* pData2, uint32_t dwLen1,
                                       uint32_t dwLen2, uint16_t wSessionId) {
  CMtEntityCtrl* entity = MtEntityPtr();
  if (entity == nullptr) return 0;  // the owner is gone: nobody to hand the event to
  // The event lives on this stack frame and carries the API's own pointers, so a handler has to
  // copy whatever it posts for later.
  MtApiEvent ev;
  ev.dwEventId = eventId;
  ev.pData1 = pData1;
  ev.pData2 = pData2;
  ev.dwLen1 = dwLen1;
  ev.dwLen2 = dwLen2;
  ev.dwSessionId = wSessionId;
  entity->DispatchMsg(ev);
  // The API gets 0 whether or not an adapter took the event.
  return 0;
}

// A snapshot that is not changed once published. If positions 0 and 3 handle event 100 and
// position 3 handles 200, then events is {100, 200}, first is {0, 2, 3} and positions is {0, 3,
// 3}. The two version numbers show when it is stale.
struct CMtEntityCtrl::RouteIndex {
  uint64_t mapGeneration = 0;
  uint64_t listVersion = 0;
  std::vector<uint32_t> events;     // ascending
  std::vector<uint32_t> first;      // events[i]'s positions: [first[i], first[i + 1])
  std::vector<uint32_t> positions;  // indexes into the adapter list
};

// Returns the index for the present maps and list, building one if either version has moved. The
// first check takes no lock; the second, under m_routeLock, lets a thread that waited use the
// index another has just built.
const CMtEntityCtrl::RouteIndex* CMtEntityCtrl::Route() {
  auto current = [this](const RouteIndex* r) {
    return r != nullptr && r->mapGeneration == MapGeneration() &&
           r->listVersion == m_listVersion.load(std::memory_order_acquire);
  };
  const RouteIndex* r = m_route.load(std::memory_order_acquire);
  if (current(r)) return r;
  std::lock_guard<std::mutex> g(m_routeLock);
  r = m_route.load(std::memory_order_acquire);
  if (current(r)) return r;
  auto next = std::make_unique<RouteIndex>();
  // Read before the maps: a change while we build leaves the index stale,
  // and the next event builds again.
  next->mapGeneration = MapGeneration();
  next->listVersion = m_listVersion.load(std::memory_order_acquire);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (event, position)
  for (size_t pos = 0; pos < m_handlerList.size(); ++pos) {
    if (m_handlerList[pos] == nullptr) continue;
    for (uint32_t event : m_handlerList[pos]->MsgHandlerNumbers()) pairs.emplace_back(event, static_cast<uint32_t>(pos));
  }
  // Sorts by event, then by position, which groups the adapters of one event and keeps them in
  // list order.
  std::sort(pairs.begin(), pairs.end());
  next->positions.reserve(pairs.size());
  for (const auto& [event, pos] : pairs) {
    if (next->events.empty() || next->events.back() != event) {
      next->events.push_back(event);
      next->first.push_back(static_cast<uint32_t>(next->positions.size()));
    }
    next->positions.push_back(pos);
  }
  // The end mark: first has one entry more than events, so first[i + 1] exists for the last event
  // too. With no handlers at all it is just {0}.
  next->first.push_back(static_cast<uint32_t>(next->positions.size()));
  r = next.get();
  // Older indexes are kept, because another thread, or a dispatch further up this stack, may still
  // be walking one. Each rebuild adds one.
  m_routes.push_back(std::move(next));
  // Stored last and with release, so a reader without the lock sees a finished index.
  m_route.store(r, std::memory_order_release);
  return r;
}

// Hands the event to every adapter that has a handler for it, not just to the first. The handlers
// run one after another on the calling thread.
void CMtEntityCtrl::DispatchMsg(const MtApiEvent& ev) {
  bool taken = false;
  const RouteIndex* r = Route();
  const auto hit = std::lower_bound(r->events.begin(), r->events.end(), ev.dwEventId);
  // lower_bound stops at the first number not below the event's, so for an event nobody handles it
  // lands on a larger number or the end.
  if (hit != r->events.end() && *hit == ev.dwEventId) {
    const size_t i = static_cast<size_t>(hit - r->events.begin());
    for (uint32_t k = r->first[i]; k < r->first[i + 1]; ++k) {
      const size_t pos = r->positions[k];
      // Tested before each call, since the handler before it may have added or removed an adapter
      // or a handler, and the stored positions belong to the older state.
      if (MapGeneration() != r->mapGeneration || m_listVersion.load(std::memory_order_acquire) != r->listVersion) {
        // A handler changed the maps or the list: the rest of the list as
        // it is now, asked one by one.
        for (size_t p = pos; p < m_handlerList.size(); ++p) {
          CMtApiMsgHandler* handler = m_handlerList[p];
          // Asked separately, because a 0 from HandleMsg could mean a missing handler or be a
          // handler's own answer, and `taken` has to tell the two apart.
          if (handler == nullptr || !handler->HasMsgHandler(ev.dwEventId)) continue;
          (void)handler->HandleMsg(ev);
          taken = true;
        }
        // The inner loop has gone through to the end of the list; carrying on with r would hand
        // the event out again.
        break;
      }
      (void)m_handlerList[pos]->HandleMsg(ev);  // a handler answering 0 has still taken it
      taken = true;
    }
  }
  if (!taken) mtc::ctrl::CtrlPrintEvent(" the eventid = ", static_cast<int>(ev.dwEventId), " is not processed \n");
}

// Notes the answer in the start report, then posts it to the observers. Only dwResult 1 is a
// success, so a good login carries code 1, where the other steps' return codes are 0 on success.
uint32_t CMtEntityCtrl::OnSessionLogin(const MtApiEvent& ev) {
  const auto ret = Read<TMtcLoginRet_Api>(ev, false);
  AddStep("session " + std::to_string(ev.dwSessionId) + " login", ret.dwResult == 1, ret.dwResult);
  auto info = mtc::platform::UserInfo::make();
  info->set("TMtcLoginRet_Api", Item("TMtcLoginRet_Api", &ret, sizeof ret));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}

// Noted with ok set, so a lost session is not what FailedStep returns; its code is the session id.
// The post carries no info.
uint32_t CMtEntityCtrl::OnSessionLoss(const MtApiEvent& ev) {
  AddStep("session " + std::to_string(ev.dwSessionId) + " loss", true, ev.dwSessionId);
  Post(ev.dwEventId, nullptr, NewConcurrentQueue());
  return 1;
}

// ---- the start -----------------------------------------------------------------

void CMtEntityCtrl::AddStep(std::string name, bool ok, uint32_t code) {
  // Must come before the push below, which moves name away. It also keeps the printing outside the
  // lock.
  if (!ok) mtc::ctrl::CtrlWarn("start step %s failed (code %u)\n", name.c_str(), static_cast<unsigned>(code));
  std::lock_guard<std::mutex> g(m_reportLock);
  m_report.push_back({std::move(name), ok, code});
}

// Returns a copy made under the lock, so the caller can walk it while events go on adding steps.
std::vector<mtc::ctrl::StartStep> CMtEntityCtrl::StartReport() const {
  std::lock_guard<std::mutex> g(m_reportLock);
  return m_report;
}

// The earliest failure in the report, as a copy the caller owns, or null without one. A later
// success under the same name does not clear it.
std::unique_ptr<mtc::ctrl::StartStep> CMtEntityCtrl::FailedStep() const {
  std::lock_guard<std::mutex> g(m_reportLock);
  for (const auto& step : m_report) {
    if (!step.ok) return std::make_unique<mtc::ctrl::StartStep>(step);
  }
  return nullptr;
}

// The old password is wiped before the new one is looked at, so a refused call does not leave the
// earlier one in use.
bool CMtEntityCtrl::SetInnerPwd(const char* pwd) {
  mtWipeBytes(m_achInnerPwd, sizeof m_achInnerPwd);
  if (pwd == nullptr) return false;
  // Reads no further than the member's size, even if pwd has no terminator. A text longer than
  // kInnerPwdLen is refused, not cut.
  const size_t n = strnlen(pwd, sizeof m_achInnerPwd);
  if (n > mtc::ctrl::kInnerPwdLen) return false;
  std::memcpy(m_achInnerPwd, pwd, n);
  return true;
}

void CMtEntityCtrl::MtStart(const TTerminalInfo_Api* terminal) {
  // A missing record becomes a failed step with code 1, and the stack is not started.
  if (terminal == nullptr) {
    AddStep("MtStackStart", false, 1);
    return;
  }
  TTerminalInfo_Api copy;
  std::memcpy(&copy, terminal, sizeof copy);
  const int rc = MtStackStart(copy);
  AddStep("MtStackStart", rc == 0, static_cast<uint32_t>(rc));
}

void CMtEntityCtrl::MtStop() {
  const int rc = MtStackStop();
  AddStep("MtStackStop", rc == 0, static_cast<uint32_t>(rc));
}

// Starts the base, sets the callback, starts the packages and, for app type 0 only, asks for a
// session. What already reports itself initialised is skipped and adds no step. A failure is noted
// but does not stop the rest, so the caller has to look at FailedStep afterwards.
void CMtEntityCtrl::CreateApiInstances(uint32_t appType) {
  if (ZrtMt_IsBSInited() == 0) {
    const uint32_t rc = ZrtMt_BSInitalize(appType, 0, "");
    AddStep("ZrtMt_BSInitalize", rc == 0, rc);
  }
  // Before the packages: each takes the callback over at its start.
  const uint32_t cb = ZrtMt_SetNotifyCallback(&CMtEntityCtrl::ApiMsgCallBack);
  AddStep("ZrtMt_SetNotifyCallback", cb == 0, cb);
  if (ZrtMt_VCIsInited() == 0) {
    const uint32_t rc = ZrtMt_VCInit();
    AddStep("ZrtMt_VCInit", rc == 0, rc);
  }
  if (ZrtMt_DiagnoseIsInited() == 0) {
    const uint32_t rc = ZrtMt_DiagnoseInit();
    AddStep("ZrtMt_DiagnoseInit", rc == 0, rc);
  }
  if (ZrtMt_MGIsInited() == 0) {
    const uint32_t rc = ZrtMt_MGInit();
    AddStep("ZrtMt_MGInit", rc == 0, rc);
  }
  if (ZrtMt_CMIsInited() == 0) {
    const uint32_t rc = ZrtMt_CMInit();
    AddStep("ZrtMt_CMInit", rc == 0, rc);
  }
  if (ZrtMt_IMIsInited() == 0) {
    const uint32_t rc = ZrtMt_IMInit();
    AddStep("ZrtMt_IMInit", rc == 0, rc);
  }
  if (ZrtMt_DCSIsInited() == 0) {
    const uint32_t rc = ZrtMt_DCSInit();
    AddStep("ZrtMt_DCSInit", rc == 0, rc);
  }
  // The contact manager once more: started above, so this does nothing.
  if (ZrtMt_CMIsInited() == 0) {
    // Reached only if the package still reports itself not initialised after the first try; the
    // report then holds two steps of this name.
    const uint32_t rc = ZrtMt_CMInit();
    AddStep("ZrtMt_CMInit", rc == 0, rc);
  }
  if (appType != 0) return;

  TMtCreateSessionParam_Api param;
  // Fields not set below go out as zero.
  std::memset(&param, 0, sizeof param);
  param.emAppType = kSessionAppType;
  param.emMode = kSessionAuthMode;
  // SetInnerPwd has to run before this, as the password is taken from the member it fills. strnlen
  // keeps the read inside that member.
  std::memcpy(param.achPassword, m_achInnerPwd, strnlen(m_achInnerPwd, sizeof m_achInnerPwd));
  param.wPort = kSessionPort;
  uint32_t sessionId = 0;
  const uint32_t rc = ZrtMt_CreateSession(&sessionId, &param);
  mtWipeBytes(&param, sizeof param);
  // Wiped whatever the request answered, so another session needs SetInnerPwd again.
  mtWipeBytes(m_achInnerPwd, sizeof m_achInnerPwd);
  // A return of 0 with session id 0 also counts as failed, and the step's code is then 0. The
  // login's own result comes later, through OnSessionLogin.
  AddStep("ZrtMt_CreateSession", rc == 0 && sessionId != 0, rc);
}

// Starts the services one by one in a fixed order, each with its own step, and goes on after a
// failure. With rtc 1 and media 0 the order is agent, misc, rest, im, mtrtcservice, vod, dcs,
// upgrade.
void CMtEntityCtrl::EnableServiceModules(int32_t rtc, uint8_t media) {
  CServiceCfgCtrl* service = GetServiceCfgCtrl();
  auto start = [&](const char* alias) {
    const uint32_t rc = service->SrvStartCmd(alias, 1);
    AddStep(std::string("SrvStartCmd ") + alias, rc == 0, rc);
  };
  for (const char* alias : {"agent", "misc", "rest", "im"}) start(alias);
  if (rtc != 0) start("mtrtcservice");
  if (media != 0) {
    start("mtmp");
    start("mtpa");
  }
  for (const char* alias : {"vod", "dcs", "upgrade"}) start(alias);
}

// Goes through the base and the packages in the order CreateApiInstances starts them. The results
// are dropped, so a failure here does not appear in the start report.
void CMtEntityCtrl::DestroyApiInstances() {
  (void)ZrtMt_BSUninit();
  (void)ZrtMt_VCUninit();
  (void)ZrtMt_DiagnoseUninit();
  (void)ZrtMt_MGUninit();
  (void)ZrtMt_CMUninit();
  (void)ZrtMt_IMUninit();
  (void)ZrtMt_DCSUninit();
  (void)ZrtMt_CMUninit();  // stopped above: nothing to do
}
