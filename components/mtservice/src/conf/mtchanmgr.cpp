// The channel manager: object, channel table, routing to channels, release
// and the state dump.

#include "conf/mtchanmgr.h"

#include <algorithm>
#include <cstring>

#include "conf/mtcall.h"
#include "conf/mtassvidchan.h"
#include "conf/mtaudchan.h"
#include "conf/mtchan.h"
#include "conf/mtfeccchan.h"
#include "conf/mtvidchan.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgrstandin {

const TMtTimerRoute<CMtChanMgr> kChanMgrTimers[] = {
    {CMtChanMgr::kTimerGetBweStatus, &CMtChanMgr::OnGetBweStatus_Timer},
    {CMtChanMgr::kTimerPrimoVideoOff, &CMtChanMgr::OnPrimoVideoOff_Timer},
    {CMtChanMgr::kTimerOpenPcAss, &CMtChanMgr::OnOpenPcAss_Timer},
};

// Channel types that get objects (0..9); 10 and 11 (T.120) never do.
constexpr uint32_t kChanTypesWithObjects = 10;

CMtChan* NewChan(uint32_t type, CAbstractIns* ins) {
  switch (type) {
    case mt::emChanSendAudio:
    case mt::emChanRecvAudio:
      return new CMtAudChan(ins);
    case mt::emChanSendVideo:
    case mt::emChanRecvVideo:
      return new CMtVidChan(ins);
    case mt::emChanSendAssAudio:
    case mt::emChanRecvAssAudio:
      return new CMtAssAudChan(ins);
    case mt::emChanSendAssVideo:
    case mt::emChanRecvAssVideo:
      return new CMtAssVidChan(ins);
    case mt::emChanSendFecc:
    case mt::emChanRecvFecc:
      return new CMtFeccChan(ins);
    default:
      return nullptr;
  }
}

}  // namespace mtchanmgrstandin

CMtChanMgr* CMtChanMgr::s_pInstance = nullptr;

CMtChanMgr* CMtChanMgr::GetInstance(CAbstractIns* ins, CMtCall* call) {
  if (s_pInstance == nullptr) s_pInstance = new CMtChanMgr(ins, call);
  return s_pInstance;
}

void CMtChanMgr::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CMtChanMgr::CMtChanMgr(CAbstractIns* ins, CMtCall* call) : CMtServiceAbstractHandler(ins), m_pcMtCall(call) {
  Reset();
}

CMtChanMgr::~CMtChanMgr() {
  ExitRoutes();
  for (auto& row : m_apcChan) {
    for (auto*& chan : row) {
      delete chan;
      chan = nullptr;
    }
  }
  m_pcMtCall = nullptr;
}

void CMtChanMgr::BuildMsgMap() {
  for (const auto& t : mtchanmgrstandin::kChanMgrTimers) (void)RegTimerHandler(t.id, t.fn);
  RegAssRoutes();
  RegVidRoutes();
  RegBweRoutes();
  RegFeccRoutes();
  if (SubscribeMsgMap(*this) != 1) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChanMgr::BuildMsgMap] subscribe failed\n");
  }
}

uint32_t CMtChanMgr::Create() {
  BuildMsgMap();
  m_mapChanNum.clear();
  if (m_pcMtCall != nullptr) m_mapChanNum = m_pcMtCall->m_mapChanNum;
  auto* ins = static_cast<CAbstractIns*>(GetOwner());
  m_tMutiChanDsInfo.Clear();
  for (uint32_t type = 0; type < mtchanmgrstandin::kChanTypesWithObjects; ++type) {
    const auto it = m_mapChanNum.find(type);
    uint32_t count = it != m_mapChanNum.end() ? it->second : 0;
    if (count > kMaxChanPerType) {
      // The table holds five per type: clamp so that no slot outside it is written.
      MT_LOG_ERROR(kMdlMtConf, "[CMtChanMgr::Create] type %u asks %u channels, %u kept\n", type, count,
                   kMaxChanPerType);
      count = kMaxChanPerType;
      m_mapChanNum[type] = count;
    }
    auto* info = m_tMutiChanDsInfo.add_chan_info();
    info->set_chan_type(static_cast<mt::EmMtChanType>(type));
    for (uint32_t index = 0; index < count; ++index) {
      CMtChan*& chan = m_apcChan[type][index];
      if (chan == nullptr) chan = mtchanmgrstandin::NewChan(type, ins);
      if (chan != nullptr) chan->Init(type, index, m_pcMtCall);
      info->add_one_chan_info();
    }
  }
  return 1;
}

template <class Fn>
void CMtChanMgr::ForEachChan(Fn fn) {
  for (uint32_t type = 0; type < mtchanmgrstandin::kChanTypesWithObjects; ++type) {
    const uint32_t count = std::min(m_mapChanNum[type], kMaxChanPerType);  // enters a missing type with 0
    for (uint32_t index = 0; index < count; ++index) {
      if (m_apcChan[type][index] != nullptr) fn(*m_apcChan[type][index]);
    }
  }
}

CMtChan* CMtChanMgr::GetChan(uint32_t chanType, uint32_t chanIndex) {
  if (chanType >= kChanTypeNum) return nullptr;
  const uint32_t count = m_mapChanNum[chanType];  // an unknown type is entered with 0
  if (chanIndex >= count || chanIndex >= kMaxChanPerType) return nullptr;
  return m_apcChan[chanType][chanIndex];
}

uint32_t CMtChanMgr::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  if (IsMsgRegistered(msg->GetMsgId())) return CAbstractMsgHandler::HandleMsg(msg, srcId, srcNode);
  const auto* handle = msg->GetBody<mt::TMtConfHandle>(0);
  if (handle == nullptr) return 0;
  if (!handle->has_app_chan()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::HandleMsg] !ptHandler->has_app_chan(), msgStr=%s\n",
                msg->GetMsgId().c_str());
    return 1;
  }
  const uint32_t type = handle->app_chan() & 0xFFFF;
  const uint32_t index = handle->app_chan() >> 16;
  MT_LOG_DEBUG(kMdlMtConf, "[CMtChanMgr::HandleMsg] wChanType=%d, wIndex=%d, msg=%s", type, index,
               msg->GetMsgId().c_str());
  CMtChan* chan = GetChan(type, index);
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::HandleMsg] no channel, wChanType=%d, wIndex=%d, msg=%s", type, index,
                msg->GetMsgId().c_str());
    return 1;
  }
  if (chan->m_emChanState == mt::emChanConnected && msg->GetMsgId() != ev::Ev_Mtpa_ChanConnected_Ntf &&
      chan->GetConfHandler()->chan() != handle->chan()) {
    MT_LOG_INFO(kMdlMtConf,
                "[CMtChanMgr::HandleMsg] error,pChan->GetConfHandler()->chan()=%d, ptHandler->chan()=%d, "
                "hAppChan=%d, str=%s ",
                chan->GetConfHandler()->chan(), handle->chan(), handle->app_chan(), msg->GetMsgId().c_str());
    return 1;
  }
  return chan->HandleMsg(msg, srcId, srcNode);
}

int CMtChanMgr::HandleMsg(CMessage* msg) {
  if (msg == nullptr) return 0;
  if (IsTimerRegistered(msg->event)) return CAbstractMsgHandler::HandleMsg(msg);
  uint32_t handle = 0xFFFFFFFF;
  const size_t length = msg->content != nullptr ? msg->length : 0;
  if (length == 0) {
    MT_LOG_DEBUG(kMdlMtConf, "[CMtChanMgr::HandleMsg] no channel in event %u (copy of 4 from %u bytes)", msg->event,
                 static_cast<uint32_t>(length));
  } else {
    std::memcpy(&handle, msg->content, std::min(length, sizeof handle));
  }
  CMtChan* chan = handle != 0xFFFFFFFF ? GetChan(handle & 0xFFFF, handle >> 16) : nullptr;
  if (chan != nullptr) {
    const int ret = chan->HandleMsg(msg);
    if (ret != 0) return ret;
  }
  // The other handlers' timers come this way too: only a channel's own timer
  // is taken here when no channel takes it.
  if (!IsChanTimer(msg->event)) return 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::HandleMsg] channel timer %u with %u content bytes (handle 0x%x) names no "
              "channel that takes it, dropped",
              msg->event, static_cast<uint32_t>(length), handle);
  return 1;
}

bool CMtChanMgr::IsChanTimer(uint32_t event) {
  bool found = false;
  ForEachChan([&](CMtChan& chan) { found = found || chan.IsTimerRegistered(event); });
  return found;
}

void CMtChanMgr::Reset() {
  m_tAssSndVidStatus.Clear();
  m_tAssRcvVidStatus.Clear();
  m_vecPcAssPath.clear();
  m_tPcAssSrc.Clear();
  m_tPcAssSrc.set_app_type(mt::emClientAppMTCEnd);
  m_bRemoteLoop = 0;
  m_tDualStreamSender.Clear();
  m_wLocalPhyBand = kDefaultPhyBand;
  m_wPeerPhyBand = kDefaultPhyBand;
  m_wSndTotolBit = 0;
  m_wSndAudAllocBit = 0;
  m_wSndVidAllocBit = 0;
  m_emVidBitrateAdjustReason = 0;
  m_bUIVidOffCmd = 0;
  m_emToOpenVidLabel = 0;
  m_tToOpenPcRtcp.Clear();
  m_vecToOpenPcAssPath.clear();
  m_tToOpenPcAssSrc.Clear();
  m_bRobDualStreamFlag = 0;
  m_bPrimoVideoOff = 0;
  m_bOpenPcAssWait = 0;
}

void CMtChanMgr::Release() {
  Reset();
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::Release]...");
  ForEachChan([](CMtChan& chan) { chan.Release(); });
  KillTimer(kTimerPrimoVideoOff);
  // A PC stream that waited for the previous stream's close is not opened
  // after the call.
  KillTimer(kTimerOpenPcAss);
}

void CMtChanMgr::PrintChanInfo() {
  mtPrintf("Ass:%s\n%s\n%s", DescribeRecord(m_tDualStreamSender, {.single_line = true}).c_str(),
           DescribeRecord(m_tAssSndVidStatus, {.single_line = true}).c_str(),
           DescribeRecord(m_tAssRcvVidStatus, {.single_line = true}).c_str());
  mtPrintf("m_wLocalPhyBand=%d, m_wPeerPhyBand=%d, m_wSndTotolBit=%d,m_wSndAudAllocBit=%d, m_wSndVidAllocBit=%d,  "
           "m_bUIVidOffCmd=%d",
           m_wLocalPhyBand, m_wPeerPhyBand, m_wSndTotolBit, m_wSndAudAllocBit, m_wSndVidAllocBit, m_bUIVidOffCmd);
  ForEachChan([](CMtChan& chan) { chan.Print(); });
}
