// Conference control: the object, its map and reset, the posting forms and
// the terminal and status lists every share works on.

#include "conf/mtconfctrl.h"

#include <algorithm>

#include "conf/mtcall.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtconfctrl_core {

const TMtTimerRoute<CMtConfCtrl> kConfCtrlTimers[] = {
    {CMtConfCtrl::kTimerPoll, &CMtConfCtrl::OnPollTimer},
    {CMtConfCtrl::kTimerApplyChair, &CMtConfCtrl::OnApplyChairTimeout},
    {CMtConfCtrl::kTimerApplySpeak, &CMtConfCtrl::OnApplySpeakTimeout},
    {CMtConfCtrl::kTimerApplyChimeIn, &CMtConfCtrl::OnApplyChimeInTimeout},
    {CMtConfCtrl::kTimerCancelMute, &CMtConfCtrl::OnCancelMuteTimeout},
    {CMtConfCtrl::kTimerTerStatusAsk, &CMtConfCtrl::OnTerStatusAskTimer},
};

CMtMsg NewMsg(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) {
    if (body != nullptr) msg.AddBody(*body);
  }
  return msg;
}

}  // namespace mtconfctrl_core

std::string ConfLine(const google::protobuf::Message& record) {
  return DescribeRecord(record, {.single_line = true});
}

CMtConfCtrl* CMtConfCtrl::s_pInstance = nullptr;

CMtConfCtrl* CMtConfCtrl::GetInstance(CAbstractIns* ins, CMtCall* call) {
  if (s_pInstance == nullptr) s_pInstance = new CMtConfCtrl(ins, call);
  return s_pInstance;
}

void CMtConfCtrl::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CMtConfCtrl::CMtConfCtrl(CAbstractIns* ins, CMtCall* call) : CMtServiceAbstractHandler(ins), m_pcMtCall(call) {
  m_tLocalStatus.Clear();
  InitConfParam();
}

CMtConfCtrl::~CMtConfCtrl() {
  ExitRoutes();
  m_pcMtCall = nullptr;
}

uint32_t CMtConfCtrl::Create() {
  BuildMsgMap();
  return 1;
}

void CMtConfCtrl::BuildMsgMap() {
  RegListRoutes();
  RegPwdRoutes();
  RegChairRoutes();
  RegViewRoutes();
  RegStatusRoutes();
  RegInfoRoutes();
  RegMixRoutes();
  RegTerRoutes();
  RegRelayRoutes();
  for (const auto& t : mtconfctrl_core::kConfCtrlTimers) (void)RegTimerHandler(t.id, t.fn);
  if (SubscribeMsgMap(*this) != 1) MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::BuildMsgMap] subscribe failed\n");
}

void CMtConfCtrl::InitConfParam() {
  m_bIsChair = 0;
  m_bSeenByAll = 0;
  m_bNeedEnterPwd = 0;
  m_bConfVmp = 0;
  m_bCustomVmp = 0;
  m_bSelectView = 0;
  m_bUIStartVmp = 0;
  m_dwPollIdx = 0;
  m_bPollingReq = 0;
  m_bPeerSupportFec = 0;
  m_bEncPwd = 0;
  m_bRtcConfInfoAsked = 0;

  m_tLocalId.Clear();
  m_tVipList.Clear();
  m_tOffLineTerList.Clear();
  m_tConfInfo.Clear();
  m_tPeerVideoAlias.Clear();
  m_tPeerVideoSrc.Clear();
  m_tCustomVmpParam.Clear();
  m_tPollInfo.Clear();
  m_tPollingMt.Clear();
  m_tChairSpecSendAssTer.Clear();
  m_tViewTerParam.Clear();
  m_tLocalStatus.Clear();

  m_mapYouAreSeeing.clear();
  m_mapTerList.clear();
  m_mapTerStatus.clear();
  m_vecTerLeftTimes.clear();
  m_dqTerStatusAsks.clear();
  m_bTerStatusAsking = 0;
}

void CMtConfCtrl::Reset() {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::Reset]");
  RestoreUserAudioSwitches();
  if (m_bTerStatusAsking != 0) KillTimer(kTimerTerStatusAsk);
  InitConfParam();
}

// ---------------------------------------------------------------- posting

void CMtConfCtrl::SendMsgToPa(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg = mtconfctrl_core::NewMsg(name, bodies);
  PostMsgToPa(msg);
}

void CMtConfCtrl::SendMsgToUI(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg = mtconfctrl_core::NewMsg(name, bodies);
  (void)PostTo(msg, emRouteNotify);  // a failed post is logged by PostTo
}

// ---------------------------------------------------------------- terminal and status lists

void CMtConfCtrl::AddTerInfo(const mt::TMtInfo& info) {
  if (!IsValidLabel(info.label())) return;
  m_mapTerList[KeyOf(info.label())] = info;
}

void CMtConfCtrl::AddTerLabel(const mt::TMtId& id) {
  if (!IsValidLabel(id)) return;
  mt::TMtInfo info;
  *info.mutable_label() = id;
  m_mapTerList[KeyOf(id)] = std::move(info);
}

bool CMtConfCtrl::GetSpecTerInfo(const mt::TMtId& id, mt::TMtInfo& out) {
  const auto it = m_mapTerList.find(KeyOf(id));
  if (it == m_mapTerList.end()) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::GetSpecTerInfo] Get specific terminal information failed!");
    return false;
  }
  out = it->second;
  return true;
}

bool CMtConfCtrl::GetSpecTerInfo(const mt::TMtId& id, mt::TMtEntityStatus& out) {
  const auto it = m_mapTerStatus.find(KeyOf(id));
  if (it == m_mapTerStatus.end()) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::GetSpecTerInfo] Get specific terminal information failed!");
    return false;
  }
  out = it->second;
  return true;
}

bool CMtConfCtrl::IsPhone(const mt::TMtId& id) const {
  const auto it = m_mapTerList.find(KeyOf(id));
  return it != m_mapTerList.end() && it->second.type() == mt::EmMt_Type_PHONE;
}

void CMtConfCtrl::DeleteTerFromList(const mt::TMtId* id) {
  const mt::TMtId none;
  if (m_mapTerList.erase(KeyOf(id != nullptr ? *id : none)) == 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::DeleteTerFromList] not find the pos ");
  }
}

void CMtConfCtrl::DeleteTerStatus(const mt::TMtId* id) {
  const mt::TMtId none;
  m_mapTerStatus.erase(KeyOf(id != nullptr ? *id : none));
}

void CMtConfCtrl::SaveTerStatus(const mt::TMtEntityStatus* status) {
  const mt::TMtEntityStatus none;
  const mt::TMtEntityStatus& s = status != nullptr ? *status : none;
  m_mapTerStatus[KeyOf(s.label())] = s;
}

void CMtConfCtrl::GetOnLineTerList(mt::TRpMtInfo& out) const {
  for (const auto& [key, info] : m_mapTerList) *out.add_mt_info() = info;
}

void CMtConfCtrl::GetTerStatusList(mt::TRpMtEntityStatus& out) const {
  for (const auto& [key, status] : m_mapTerStatus) *out.add_mt_status() = status;
}

void CMtConfCtrl::SendTerListToUI(bool bOnline) {
  MT_LOG_INFO(kMdlMtConf, "[SendTerListToUI] bOnline=%d ", bOnline ? 1 : 0);
  if (bOnline) {
    mt::TRpMtInfo list;
    GetOnLineTerList(list);
    SendMsgToUI(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {&list});
  } else {
    SendMsgToUI(ev::Ev_MT_BLL_Conf_OffLineTerList_Ntf, {&m_tOffLineTerList});
  }
}

void CMtConfCtrl::SetTerLeftTimes(const mt::TMtId& id, int32_t count) {
  for (TTerLeftTimes& entry : m_vecTerLeftTimes) {
    if (SameLabel(entry.tMtId, id)) {
      entry.nLeftTimes = count;
      return;
    }
  }
  TTerLeftTimes entry;
  entry.tMtId = id;
  entry.nLeftTimes = count;
  m_vecTerLeftTimes.push_back(std::move(entry));
}

int32_t CMtConfCtrl::QueryTerLeftTimes(const mt::TMtId& id) const {
  for (const TTerLeftTimes& entry : m_vecTerLeftTimes) {
    if (SameLabel(entry.tMtId, id)) return entry.nLeftTimes;
  }
  return 0;
}

void CMtConfCtrl::GetYouAreSeeing(mt::TRpMtSeeing& out) const {
  for (const auto& [index, id] : m_mapYouAreSeeing) {
    mt::TMtSeeing* seeing = out.add_mt_see();
    seeing->set_chan_idx(static_cast<mt::EmCodecComponentIndex>(index));
    *seeing->mutable_mt_id() = id;
  }
}

void CMtConfCtrl::NotifySendThisTer(const mt::TBOOL32& selectView) {
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SendThisTer_Ntf, {&selectView, &m_tViewTerParam});
}

void CMtConfCtrl::WriteSelectView() {
  const mt::TBOOL32 flag = ConfBool(m_bSelectView != 0);
  if (mtDscSetData("emMt_Rt_IsSelectView", &flag) != 0) {
    MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl] emMt_Rt_IsSelectView could not be written\n");
  }
  NotifySendThisTer(flag);
}

// ---------------------------------------------------------------- conference information

bool CMtConfCtrl::SetConfInfoKey() {
  if (mtDscSetData("emMt_Rt_TConfinfo", &m_tConfInfo) != 0) {
    MT_LOG_ERROR(kMdlMtMc, "[CMtConfCtrl::SetConfInfoKey] mtDscSetData  error");
    return false;
  }
  return true;
}

void CMtConfCtrl::SetConfInfo(const mt::TMtConfInfo& info) {
  m_tConfInfo.CopyFrom(info);
  (void)SetConfInfoKey();
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {&m_tConfInfo});
}
