// IMtConf: the recording, RTC and partner-service commands written by hand
// (the table-driven ones are generated from tables/vc/commands_conf.tsv):
// the data conference, RTC play and publishing, the CSV server and the Ali
// conference, recording and transfer, the desktop's settings, the spare
// cloud recording and the RTC terminal queries. A refused argument (a null
// text or struct, a value outside its enumeration) posts nothing and
// answers 1; counts are cut to their arrays (256 user ids, 192 terminal
// ids).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structmp.h"
#include "mtconf.h"
#include "mtconf_cmd.h"
#include "mtvc_objref.h"
#include "mtapi/mtapi_vc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

constexpr const char* kConfSvcMdl = "MDL_MTAPI_VC";
// Tells the desktop whether the RTC publishing configuration went out.
constexpr uint32_t kConfEvRtcPublishConfig = 2306;

// The first min(count, 256) texts of the array (a null array or a null
// entry adds nothing).
constexpr uint32_t kConfUserIdMax = 256;
void ConfAddUserIds(mt::TMultiStr* rec, const char* const* ids, uint32_t count) {
  if (ids == nullptr) return;
  for (uint32_t i = 0; i < std::min(count, kConfUserIdMax); ++i) {
    if (ids[i] != nullptr) rec->add_str(ids[i]);
  }
}

// A server address's record and its text for the log line; false when its
// IP type is none of the enumeration's (nothing is then sent).
bool ConfAddrRecord(const TNetAddr_Api& a, mt::TNetAddr* rec, std::string* text) {
  const bool whole = Api2Pb_TNetAddr(&a, rec) == 1;
  *text = DescribeRecord(*rec, {.single_line = true});
  return whole;
}

}  // namespace

uint32_t IMtConf::DataConfCreatedNtf(const char* a0, const char* a1) {
  if (a0 == nullptr || a1 == nullptr) {
    MT_LOG_ERROR(kConfSvcMdl, "[CMtConf::DataConfCreatedNtf] confname is null ");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::DataConfCreatedNtf] pszConfName=%s, pszConf_E164=%s", a0, a1);
  mt::TString name, e164;
  name.set_value(a0);
  e164.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_Conf_DataConfCreatedNtf_Cmd, &name, &e164);
}

uint32_t IMtConf::P2PJoinDataConfCmd(const char* a0, const char* a1) {
  if (a0 == nullptr || a1 == nullptr) {
    MT_LOG_ERROR(kConfSvcMdl, "[CMtConf::P2PJoinDataConfCmd] confname is null ");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::P2PJoinDataConfCmd] pszConfName=%s, pszStr=%s", a0, a1);
  mt::TString name, text;
  name.set_value(a0);
  text.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_Conf_JoinDataConf_Cmd, &name, &text);
}

uint32_t IMtConf::GetAliTerDetailCmd(const char* const* a0, uint32_t a1) {
  mt::TMultiStr ids;
  ConfAddUserIds(&ids, a0, a1);
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::GetAliTerDetailCmd] tMtUserIdList=%s",
              DescribeRecord(ids, {.single_line = true}).c_str());
  return PostBodies(ev::Ev_MT_BLL_Conf_GetAliTerDetail_Cmd, &ids);
}

uint32_t IMtConf::NotifyCsvAddUsers(const char* a0, const char* const* a1, uint32_t a2) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::NotifyCsvAddUsers] no conference number, not sent");
    return 1;
  }
  mt::TString e164;
  e164.set_value(a0);
  mt::TMultiStr ids;
  ConfAddUserIds(&ids, a1, a2);
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::NotifyCsvAddUsers] tStrConfE164=%s, tMtUserIdList = %s", a0,
              DescribeRecord(ids, {.single_line = true}).c_str());
  return PostBodies(ev::Ev_MT_BLL_Conf_NotifyCsvAddUsers_Cmd, &e164, &ids);
}

uint32_t IMtConf::SetRtcPublishConfig(const TRtcPublishConfig_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::SetRtcPublishConfig] no configuration, not sent");
    return 1;
  }
  mt::TRtcPublishConfig rec;
  const bool whole = Api2Pb_TRtcPublishConfig(a0, &rec) == 1;
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::SetRtcPublishConfig] tRtcPubCfg:%s", DescribeRecord(rec, {.single_line = true}).c_str());
  uint32_t ret = 1;
  if (whole) {
    ret = PostBodies(ev::Ev_MT_BLL_SetRtcPublishCfgCfg_Cmd, &rec);
  } else {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::SetRtcPublishConfig] a field is outside its enumeration, not sent");
  }
  // The desktop learns whether the configuration went out.
  const uint32_t sent = ret == 0 ? 1 : 0;
  (void)PostMsgToObserver(kConfEvRtcPublishConfig, &sent, nullptr, sizeof sent, 0);
  return ret;
}

uint32_t IMtConf::SetRecAndTransDiskAlarmLevelCmd(const TRecordAndTransDiskAlarmLevel_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::SetRecAndTransDiskAlarmLevelCmd] no alarm level, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::SetRecAndTransDiskAlarmLevelCmd] .......");
  mt::TRecordAndTransDiskAlarmLevel rec;
  rec.set_partition_name(ConfText(a0->achPartitionName, sizeof a0->achPartitionName));
  // The one level of the request is both levels of the record.
  rec.set_alarm_level1(a0->dwAlarmLevel);
  rec.set_alarm_level2(a0->dwAlarmLevel);
  return PostBodies(ev::Ev_MT_BLL_SetRecAndTransDiskLevel_Cmd, &rec);
}

uint32_t IMtConf::StartSpareCloudRecordCmd(const char* a0, uint16_t a1, uint32_t a2) {
  if (a0 == nullptr) {
    MT_LOG_ERROR(kConfSvcMdl, "[CMtConf::StartSpareCloudRecordCmd] pszRecordInfo is null ");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::StartSpareCloudRecordCmd] pszRecordInfo=%s, wRate=%d, emPro=%d", a0, int(a1),
              int(a2));
  if (!ConfIsProtocol(a2)) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::StartSpareCloudRecordCmd] protocol %u is none of the conference protocols, not sent",
                a2);
    return 1;
  }
  mt::TMtCallParam rec;
  ParseCalledInfo(a0, a2, &rec);
  rec.set_call_rate(a1);
  return PostBodies(ev::Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd, &rec);
}

uint32_t IMtConf::SetSubMtList(BOOL32 a0) {
  bool supported;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    supported = m_tMtCallLinkState.bIsPeerSptSubconflist != 0;
  }
  if (!supported) return 1;  // the peer keeps no sub-conference list
  MT_LOG_INFO("MDL_MTAPI_BS", "[CMtConf::SetSubMtList] bsub=%d", int(a0));
  mt::TBOOL32 sub;
  sub.set_value(a0 != 0);
  return PostBodies(ev::Ev_MT_BLL_Conf_SubMtList_Cmd, &sub);
}

uint32_t IMtConf::GetMtRangeTerReq(const uint32_t* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::GetMtRangeTerReq] no range, not sent");
    return 1;
  }
  MT_LOG_INFO("MDL_MTAPI_BS", "[CMtConf::GetMtRangeTerReq] ... status:%d, start:%d,end:%d", int(a0[0]), int(a0[1]),
              int(a0[2]));
  mt::TU32 status, start, end;
  status.set_value(a0[0]);
  start.set_value(a0[1]);
  end.set_value(a0[2]);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_GetRangeTer_Req);
  msg.AddBody(status);
  msg.AddBody(start);
  msg.AddBody(end);
  return PostMsgToDispatch(msg);
}

uint32_t IMtConf::SetParticipantsCountSubModeCmd(const uint32_t* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::SetParticipantsCountSubModeCmd] no mode, not sent");
    return 1;
  }
  MT_LOG_INFO("MDL_MTAPI_BS", "[CMtConf::SetParticipantsCountSubModeCmd] ... mode:%d, type:%d", int(a0[0]), int(a0[1]));
  mt::TU32 mode, type;
  mode.set_value(a0[0]);
  type.set_value(a0[1]);
  return PostBodies(ev::Ev_MT_BLL_Conf_SetParticipantsCountSubMode_Cmd, &mode, &type);
}

uint32_t IMtConf::RtcPlayCmd(const TRtcPlayParam_Api* a0) {
  if (a0 == nullptr) return 1;
  mt::TRtcPlayParam rec;
  if (Api2Pb_TRtcPlayParam(a0, &rec) != 1) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::RtcPlayCmd] a field is outside its enumeration, not sent");
    return 1;
  }
  return PostBodies(ev::Ev_MT_BLL_RtcPlay_Cmd, &rec);
}

uint32_t IMtConf::LoginCsvCmd(const TNetAddr_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::LoginCsvCmd] no server, not sent");
    return 1;
  }
  mt::TNetAddr addr;
  std::string text;
  const bool whole = ConfAddrRecord(*a0, &addr, &text);
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::LoginCsvCmd] tNetAddr=%s", text.c_str());
  if (!whole) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::LoginCsvCmd] IP type %d is none, not sent", int(a0->emIpType));
    return 1;
  }
  return PostBodies(ev::Ev_MT_BLL_Conf_LoginCsv_Cmd, &addr);
}

uint32_t IMtConf::LogoutCsvCmd(const TNetAddr_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::LogoutCsvCmd] no server, not sent");
    return 1;
  }
  mt::TNetAddr addr;
  std::string text;
  const bool whole = ConfAddrRecord(*a0, &addr, &text);
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::LogoutCsvCmd] tNetAddr=%s", text.c_str());
  if (!whole) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::LogoutCsvCmd] IP type %d is none, not sent", int(a0->emIpType));
    return 1;
  }
  return PostBodies(ev::Ev_MT_BLL_Conf_LogoutCsv_Cmd, &addr);
}

uint32_t IMtConf::JoinAliConfCmd(const char* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::JoinAliConfCmd] no conference number, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::JoinAliConfCmd] tStrConf164=%s", a0);
  return ConfPostText(*this, ev::Ev_MT_BLL_Conf_JoinAliConf_Cmd, a0);
}

uint32_t IMtConf::NotifyCsvConfState(const char* a0, BOOL32 a1) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::NotifyCsvConfState] no conference number, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::NotifyCsvConfState] tStrConfE164=%s, bConnected = %d", a0, int(a1));
  mt::TString e164;
  e164.set_value(a0);
  mt::TBOOL32 connected;
  connected.set_value(a1 != 0);
  return PostBodies(ev::Ev_MT_BLL_Conf_NotifyCsvConfState_Cmd, &e164, &connected);
}

uint32_t IMtConf::NotifyCsvVoiceState(const char* a0, BOOL32 a1, BOOL32 a2) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::NotifyCsvVoiceState] no conference number, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::NotifyCsvVoiceState] tStrConfE164=%s, bMute = %d, bSilence = %d", a0, int(a1),
              int(a2));
  mt::TString e164;
  e164.set_value(a0);
  mt::TBOOL32 mute, silence;
  mute.set_value(a1 != 0);
  silence.set_value(a2 != 0);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_NotifyCsvVoiceState_Cmd);
  msg.AddBody(e164);
  msg.AddBody(mute);
  msg.AddBody(silence);
  return PostMsgToDispatch(msg);
}

uint32_t IMtConf::NotifyCsvShareState(const char* a0, BOOL32 a1) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::NotifyCsvShareState] no conference number, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::NotifyCsvShareState] tStrConfE164=%s, bShared = %d", a0, int(a1));
  mt::TString e164;
  e164.set_value(a0);
  mt::TBOOL32 shared;
  shared.set_value(a1 != 0);
  return PostBodies(ev::Ev_MT_BLL_Conf_NotifyCsvShareState_Cmd, &e164, &shared);
}

uint32_t IMtConf::EnableRecordCmd(const TRecordFileParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::EnableRecordCmd] no recording, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::EnableRecordCmd] .......");
  mt::TRecordFileParam rec;
  (void)Api2Pb_TRecordFileParam(a0, &rec);
  return PostBodies(ev::Ev_MT_BLL_EnableRecordFile_Cmd, &rec);
}

uint32_t IMtConf::EnableTransferCmd(const TTransferParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::EnableTransferCmd] no transfer, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfSvcMdl, "[CMtConf::EnableTransferCmd] .......");
  mt::TTransferParam rec;
  (void)Api2Pb_TTransferParam(a0, &rec);
  return PostBodies(ev::Ev_MT_BLL_EnableTransfer_Cmd, &rec);
}

uint32_t IMtConf::SetFontFilePathCmd(const char* a0) { return ConfPostText(*this, ev::Ev_MT_BLL_SetFontFilePath_Cmd, a0); }

uint32_t IMtConf::SetStatusImageCmd(const TUserImageParam_Api* a0) {
  if (a0 == nullptr) return 1;
  mt::TUserImageParam rec;
  if (Api2Pb_TUserImageParam(a0, &rec) != 1) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::SetStatusImageCmd] image format %d is no image format, not sent",
                int(a0->emImageFormat));
    return 1;
  }
  return PostBodies(ev::Ev_MT_BLL_SetStatusImage_Cmd, &rec);
}

uint32_t IMtConf::GetMtListStatusReq(const TRtcGetMtStatusParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfSvcMdl, "[CMtConf::GetMtListStatusReq] no query, not sent");
    return 1;
  }
  mt::TRtcGetMtStatusParam rec;
  (void)Api2Pb_TRtcGetMtStatusParam(a0, &rec);  // at most the 192 ids of the query
  MT_LOG_INFO("MDL_MTAPI_BS", "[CMtConf::GetMtListStatusReq] ... count:%d, start:%d,end:%d",
              int(rec.dwassignmtid_size()), int(rec.dwstart()), int(rec.dwend()));
  return PostBodies(ev::Ev_MT_BLL_Conf_GetMtListStatus_Req, &rec);
}

// ---- entry functions written by hand ---------------------------------------------------

// The desktop stops the spare cloud recording for reason 1 only.
uint32_t ZrtMt_StopSpareCloudRecordCmd(uint32_t dwSessionId) {
  MtVcObjRef<IMtConf> o(dwSessionId, IID_IMtConf);
  return o ? o->StopSpareCloudRecordCmd(1) : 1;
}
