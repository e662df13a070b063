// Routing of the access gateway: sessions up to the bus, bus messages down
// to sessions, subscriptions, enciphered session messages and node
// disconnections.

#include "access_handler.h"

#include <cstring>
#include <string_view>

#include "access_log.h"
#include "access_login.h"
#include "access_sdk.h"
#include "mtaccess/mtaccess.h"
#include "mtlog/mtlog.h"
#include "mtmsg/appinskey.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "message.pb.h"
#include "structcommon.pb.h"
#include "zur/message.h"
#include "zur/os.h"

const TMtMsgRoute<CMtAccessMsgHandler> CMtAccessMsgHandler::kRoutes[] = {
    {ev::Ev_MT_BLL_GetMTInfo_Req, &CMtAccessMsgHandler::OnGetMTinfoReq},
    {ev::Ev_MT_BLL_Conf_SubMtList_Cmd, &CMtAccessMsgHandler::OnSubMtList_Cmd},
    {ev::Ev_MT_BLL_GetTrueRandBytes_Req, &CMtAccessMsgHandler::OnGetTrueRandBytes},
    {ev::Ev_MT_BLL_GetMtcInfoList_Req, &CMtAccessMsgHandler::OnGetMtcInfoListReq},
    {ev::Ev_MT_BLL_GetDynamicPwd_Cmd, &CMtAccessMsgHandler::OnGetDcsDynamicPwdCmd},
    {ev::Ev_MT_BLL_CheckDynamicPwd_Cmd, &CMtAccessMsgHandler::OnCheckDcsDynamicPwdCmd},
    {ev::Ev_MT_BLL_CleanDynamicPwd_Cmd, &CMtAccessMsgHandler::OnCleanDcsDynamicPwdCmd},
    {ev::Ev_MT_BLL_HDMtStartSucess_Ntf, &CMtAccessMsgHandler::OnGetHDMtStartSuccessNtf},
    {ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, &CMtAccessMsgHandler::OnConfCallLinkStateNtf},
    {ev::Ev_MT_BLL_Conf_PcAssStream_Cmd, &CMtAccessMsgHandler::OnPcAssStream_Cmd},
    {ev::Ev_MT_BLL_Conf_PlayStream_Cmd, &CMtAccessMsgHandler::OnPlayStream__Cmd},
};
const TMtTimerRoute<CMtAccessMsgHandler> CMtAccessMsgHandler::kEvents[] = {
    {ZUR_DISCONNECT, &CMtAccessMsgHandler::OnZurDisconnect},
    {CMtAccessMsgHandler::kDcsDynamicPwdTimer, &CMtAccessMsgHandler::OnDcsDynamicPwdTimeout},
    {CMtAccessMsgHandler::kShowSubPageTimer, &CMtAccessMsgHandler::OnShowSubPage},
    {CMtAccessMsgHandler::kHandOverToSdkEvent, &CMtAccessMsgHandler::OnHandOver},
    {CMtAccessMsgHandler::kHandOverDownEvent, &CMtAccessMsgHandler::OnHandOver},
};
const TMtDumpRoute<CMtAccessMsgHandler> CMtAccessMsgHandler::kDumps[] = {
    {CMtAccessMsgHandler::kDumpSdk, &CMtAccessMsgHandler::DumpSdk},
    {CMtAccessMsgHandler::kDumpSub, &CMtAccessMsgHandler::DumpSub},
    {CMtAccessMsgHandler::kDumpLogInfo, &CMtAccessMsgHandler::DumpLogInfo},
    {CMtAccessMsgHandler::kDumpSm4Key, &CMtAccessMsgHandler::DumpSm4Key},
};

namespace {

CMtAccessMsgHandler* g_pcHandler = nullptr;

// What a remote session may send before its login succeeded.
constexpr std::string_view kBeforeLogin[] = {
    ev::Ev_MT_BLL_HandShake_Req, ev::Ev_MT_BLL_NewMtcLogin_Req, ev::Ev_MT_BLL_GetMTInfo_Req,
    ev::Ev_MT_Subscribe_Cmd,     ev::Ev_MT_UnSubscribe_Cmd,
};

bool AllowedBeforeLogin(std::string_view name) {
  for (auto allowed : kBeforeLogin) {
    if (name == allowed) return true;
  }
  return false;
}

bool FromBus(uint32_t srcId, uint32_t srcNode) {
  return srcNode == 0 && ZurGetAppID(srcId) == MT_DISPATCH_APPID;
}

// Buffer of the deciphered session messages (the gateway's task only).
uint8_t g_abyPlain[kMtMsgMaxLen];

}  // namespace

bool AccessEnvelopeIsWhole(const void* data, uint32_t length) {
  if (!data || length == 0 || length > kMtMsgMaxLen) return false;
  mt::TMessage envelope;
  return envelope.ParseFromArray(data, static_cast<int>(length)) && !envelope.header().msg_id().empty();
}

bool AccessDecodeSessionMsg(const TSdkInfo* slot, const uint8_t* content, uint32_t length, CMtMsg& decoded) {
  decoded.Clear();
  if (length == 0 || !content) return false;
  if (CConnectSdkMng::HasSessionKey(slot)) {
    std::memset(g_abyPlain, 0, sizeof(g_abyPlain));
    uint32_t plainLen = sizeof(g_abyPlain);
    return CConnectSdkMng::DecryptMsg(slot, content, length, g_abyPlain, plainLen) &&
           AccessEnvelopeIsWhole(g_abyPlain, plainLen) && decoded.Decode(g_abyPlain, static_cast<uint16_t>(plainLen));
  }
  return AccessEnvelopeIsWhole(content, length) && decoded.Decode(content, static_cast<uint16_t>(length));
}

void AccessRefuseUndecodable(uint32_t srcId, uint32_t srcNode, uint32_t length) {
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::HandleMsg] Decodec Error, srcid=%d, srcnode=%d,lenth=%d",
              static_cast<int>(srcId), static_cast<int>(srcNode), static_cast<int>(length));
}

// ---------------------------------------------------------------- subscriptions

CMsgSubAndDispatchMng::CMsgSubAndDispatchMng(CInstance* owner) : CAbstractMsgHandler(owner) {}
CMsgSubAndDispatchMng::~CMsgSubAndDispatchMng() = default;

// The sessions' own subscriptions: kept here, never passed on to the bus.
const TMtMsgRoute<CMsgSubAndDispatchMng> CMsgSubAndDispatchMng::kRoutes[] = {
    {ev::Ev_MT_Subscribe_Cmd, &CMsgSubAndDispatchMng::OnSubscribe},
    {ev::Ev_MT_UnSubscribe_Cmd, &CMsgSubAndDispatchMng::OnUnSubscribe},
};

void CMsgSubAndDispatchMng::Init() { RegRoutes(kRoutes); }

uint32_t CMsgSubAndDispatchMng::OnSubscribe(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* names = msg ? msg->GetBody<mt::TSubsMsgID>(0) : nullptr;
  if (!names) return 1;
  // The bus is to deliver these names to the gateway.
  MtAccessPostToDispatch(*msg);
  const int idx = CConnectSdkMng::GetInstance()->FindSdkIdx(srcId, srcNode);
  if (idx < 0) return 1;
  for (const auto& name : names->msgid()) m_mapSub[name].insert(idx);
  MT_LOG_INFO(kMdlAccess, "size=%d", static_cast<int>(m_mapSub.size()));
  return 1;
}

uint32_t CMsgSubAndDispatchMng::OnUnSubscribe(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* names = msg ? msg->GetBody<mt::TSubsMsgID>(0) : nullptr;
  if (!names) return 1;
  const int idx = CConnectSdkMng::GetInstance()->FindSdkIdx(srcId, srcNode);
  if (idx < 0) return 1;
  for (const auto& name : names->msgid()) {
    const auto it = m_mapSub.find(name);
    if (it != m_mapSub.end()) it->second.erase(idx);
  }
  return 1;
}

void CMsgSubAndDispatchMng::RemoveSdk(int idx) {
  for (auto& [name, set] : m_mapSub) set.erase(idx);
}

uint32_t CMsgSubAndDispatchMng::HandlerMsgFromDown(CMtMsg* msg) {
  if (!msg) return 1;
  CConnectSdkMng* sdk = CConnectSdkMng::GetInstance();
  const std::string hop = msg->PopReqPath();
  int id = 0;
  int node = 0;
  if (!hop.empty() && MtParseAppInsKey(hop, node, id)) {
    TSdkInfo* slot = sdk->GetSdk(static_cast<uint32_t>(id), static_cast<uint32_t>(node));
    if (!slot) {
      MT_LOG_INFO(kMdlAccess, "[CMsgSubAndDispatchMng::HandlerMsgFromDown] pcSdk is NULL, not handle,msg=%s",
                  msg->GetMsgId().c_str());
    } else if (node == 0 || slot->bLogin == 1) {
      MtAccessPostToSdk(*msg, static_cast<uint32_t>(id), static_cast<uint32_t>(node));
    } else {
      MT_LOG_INFO(kMdlAccess, "[CMsgSubAndDispatchMng::HandlerMsgFromDown]1sdk not login, not handle,msg=%s",
                  msg->GetMsgId().c_str());
    }
    return 1;
  }
  const auto it = m_mapSub.find(msg->GetMsgId());
  if (it == m_mapSub.end()) return 1;
  const std::set<int> subscribers = it->second;  // a send may not change the set under us
  for (int idx : subscribers) {
    const TSdkInfo* slot = sdk->GetSdkByIdx(idx);
    if (!slot) continue;
    if (slot->srcNod == 0 || slot->bLogin == 1) {
      MtAccessPostToSdk(*msg, slot->srcId, slot->srcNod);
    } else {
      MT_LOG_INFO(kMdlAccess, "[CMsgSubAndDispatchMng::HandlerMsgFromDown]2sdk not login, not handle,msg=%s",
                  msg->GetMsgId().c_str());
    }
  }
  return 1;
}

bool CMsgSubAndDispatchMng::ShowSubTablePage(bool first) {
  auto it = m_mapSub.begin();
  if (first) {
    mtPrintf("size=%d", static_cast<int>(m_mapSub.size()));
  } else if (m_bShowing) {
    it = m_mapSub.upper_bound(m_strShownUpTo);  // names may have come or gone meanwhile
  } else {
    return false;
  }
  for (uint32_t shown = 0; it != m_mapSub.end() && shown < kShowSubPageNames; ++it, ++shown) {
    mtPrintf("msg=%s, sdkIdx: ", it->first.c_str());
    for (int idx : it->second) mtPrintf("%d ", idx);
    mtPrintf("\n");
    m_strShownUpTo = it->first;
  }
  m_bShowing = it != m_mapSub.end();
  if (!m_bShowing) m_strShownUpTo.clear();
  return m_bShowing;
}

// ---------------------------------------------------------------- handler

CMtAccessMsgHandler* CMtAccessMsgHandler::GetInstance() { return g_pcHandler; }

CMtAccessMsgHandler* CMtAccessMsgHandler::Create(CInstance* owner) {
  if (!g_pcHandler) g_pcHandler = new CMtAccessMsgHandler(owner);
  return g_pcHandler;
}

void CMtAccessMsgHandler::Destroy() {
  delete g_pcHandler;
  g_pcHandler = nullptr;
}

CMtAccessMsgHandler::CMtAccessMsgHandler(CInstance* owner) : CAbstractMsgHandler(owner) {}

CMtAccessMsgHandler::~CMtAccessMsgHandler() {
  KillTimer(kDcsDynamicPwdTimer);
  KillTimer(kShowSubPageTimer);
  m_pcAppMng.reset();
  m_pcSubMng.reset();
  CConnectSdkMng::DestroyInstance();
  m_pcSdkMng = nullptr;
}

void CMtAccessMsgHandler::Init() {
  m_pcSdkMng = CConnectSdkMng::GetInstance();
  m_pcSubMng = std::make_unique<CMsgSubAndDispatchMng>(GetOwner());
  m_pcSubMng->Init();
  m_pcAppMng = std::make_unique<CClientAppMng>(GetOwner());
  RegRoutes(kRoutes, kEvents);
  InitDumps(kDumps);
  m_pcSdkMng->InitSdkTable();
  m_pcAppMng->Create();
}

uint32_t CMtAccessMsgHandler::HandleLocal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (const uint32_t r = CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode)) return r;
  if (const uint32_t r = m_pcSubMng->HandleMsg(msg, srcId, srcNode)) return r;
  return m_pcAppMng->HandleMsg(msg, srcId, srcNode);
}

uint32_t CMtAccessMsgHandler::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (!msg) return 0;
  if (FromBus(srcId, srcNode)) {
    if (HandleLocal(msg, srcId, srcNode) == 0) m_pcSubMng->HandlerMsgFromDown(msg);
  } else {
    HandleMsgFromUpper(msg, srcId, srcNode);
  }
  return 1;
}

uint32_t CMtAccessMsgHandler::HandleMsgFromUpper(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const std::string& name = msg->GetMsgId();
  TSdkInfo* slot = m_pcSdkMng->GetSdk(srcId, srcNode);
  const bool mayPass = srcNode == 0 || (slot && slot->bLogin == 1);
  if (mayPass || AllowedBeforeLogin(name)) {
    if (HandleLocal(msg, srcId, srcNode) != 0) return 1;
    slot = m_pcSdkMng->GetSdk(srcId, srcNode);  // a handshake may have made it
  }
  if (!slot) {
    MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::HandleMsgFromUpper]sdk not login ,msg=%s,srcid=%d, srcNod=%d,return",
                name.c_str(), static_cast<int>(srcId), static_cast<int>(srcNode));
    return 1;
  }
  if (srcNode == 0 || slot->bLogin == 1) {
    if (IsReqMsg(name)) {
      std::string hop;
      MtAppendAppInsKey(static_cast<int>(srcNode), static_cast<int>(srcId), hop);
      msg->PushReqPath(hop);
    }
    MtAccessPostToDispatch(*msg);
    return 1;
  }
  MT_LOG_INFO(kMdlAccess, "sdk not login , so not handle msg=%s,srcid=%d, srcNod=%d", name.c_str(),
              static_cast<int>(srcId), static_cast<int>(srcNode));
  return 1;
}

int CMtAccessMsgHandler::HandleMsg(CMessage* msg) {
  if (!msg) return 0;
  if (msg->event == EV_MTMSG_SECURE) return OnSecureMsg(msg);
  // Disconnections and timers come from this process's platform; the same
  // event numbers posted over a node are no such thing.
  if (msg->srcnode != 0) return 0;
  if (msg->event == EV_MTINS_DUMP || CAbstractMsgHandler::IsTimerRegistered(msg->event)) {
    return CAbstractMsgHandler::HandleMsg(msg);
  }
  return m_pcAppMng ? m_pcAppMng->HandleMsg(msg) : 0;
}

int CMtAccessMsgHandler::OnSecureMsg(CMessage* msg) {
  const uint32_t srcId = msg->srcid;
  const uint32_t srcNode = msg->srcnode;
  const TSdkInfo* slot = m_pcSdkMng->GetSdk(srcId, srcNode);
  CMtMsg decoded;
  const bool ok = AccessDecodeSessionMsg(slot, msg->content, msg->length, decoded);
  if (!ok) {
    AccessRefuseUndecodable(srcId, srcNode, msg->length);
    return 0;
  }
  HandleMsgFromUpper(&decoded, srcId, srcNode);
  return 1;
}

void CMtAccessMsgHandler::ForgetSlot(int idx) {
  m_pcSubMng->RemoveSdk(idx);
  m_pcAppMng->RemoveSdkFromAuth(idx);
}

int CMtAccessMsgHandler::OnZurDisconnect(CMessage* msg) {
  uint32_t node = 0;
  if (!msg->content || msg->length < sizeof(node)) {
    mtPrintf("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!\n", 1,
             static_cast<int>(sizeof(node)), msg->content ? 1 : 0, static_cast<int>(msg->length), __FILE_NAME__,
             __LINE__);
    return 1;
  }
  std::memcpy(&node, msg->content, sizeof(node));
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnZurDisconnect] node=%d", static_cast<int>(node));
  if (node == 0) return 1;  // this process: never a disconnection
  // Every session of the node goes with it (a node may carry several).
  for (uint32_t n = 0; n < kSdkNum; ++n) {
    const int idx = m_pcSdkMng->FindSdkIdx(0, node);
    if (idx < 0) break;
    ForgetSlot(idx);
    m_pcSdkMng->OnHandleZurDisconnect(idx);
    MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnZurDisconnect] nIdx=%d", idx);
  }
  return 1;
}

// The dump runs on this task, a page at a time with a pause between pages, so
// the gateway goes on serving its sessions while a long table is printed.
void CMtAccessMsgHandler::DumpSub(const TMtDumpReq&) {
  KillTimer(kShowSubPageTimer);  // a new request starts over
  if (m_pcSubMng->ShowSubTablePage(true)) SetTimer(kShowSubPageTimer, kShowSubPageMs);
}

int CMtAccessMsgHandler::OnShowSubPage(CMessage* msg) {
  if (m_pcSubMng->ShowSubTablePage(false)) SetTimer(kShowSubPageTimer, kShowSubPageMs);
  return 1;
}

void CMtAccessMsgHandler::DumpSdk(const TMtDumpReq&) {
  if (m_pcSdkMng) m_pcSdkMng->ShowAllSdk();
}

void CMtAccessMsgHandler::DumpLogInfo(const TMtDumpReq&) {
  if (m_pcAppMng) m_pcAppMng->Print();
}

void CMtAccessMsgHandler::DumpSm4Key(const TMtDumpReq&) {
  if (m_pcAppMng) m_pcAppMng->PrintKey();
}

int CMtAccessMsgHandler::OnHandOver(CMessage* msg) {
  uint32_t srcId = 0;
  uint32_t srcNode = 0;
  CMtMsg handed;
  if (!AccessTakeHandOver(msg, srcId, srcNode, handed)) {
    MT_LOG_ERROR(kMdlAccess, "[CMtAccessMsgHandler::OnHandOver]event %d: no message, dropped",
                 static_cast<int>(msg->event));
    return 1;
  }
  if (msg->event == kHandOverToSdkEvent) {
    MtAccessPostToSdk(handed, srcId, srcNode);
  } else {
    MtAccessPostDown(handed);
  }
  return 1;
}
