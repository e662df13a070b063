// Terminal and stream lists of the conference: the terminal-list pages,
// the announcements of terminals joining and leaving, the main conference's
// pages, and the server's custom-message answers turned into bus messages.

#include "mtrtcconfctrl.h"

#include <json/value.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "jsonread/json_read.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccommon.h"
#include "mtrtcconvert.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

// EmMtModifyConfInfoType values of the custom-message answers.
constexpr uint32_t kTerListModifyDumb = 7;       // MT_MODIFY_CONF_DUMB
constexpr uint32_t kTerListModifyWatermark = 9;  // MT_MODIFY_CONF_WATERMARK
constexpr uint32_t kTerListModifyTypeEnd = 10;   // not an EmMtModifyConfInfoType from here on
// The text the record print of a terminal list fills at most.
constexpr size_t kTerListPrintMax = 8000;

// Entries used of a terminal list, never above its capacity.
int TerListCount(const TRtcTerminalList& list) { return std::min<int>(list.m_wListCount, kRtcMaxTermInfoNum); }

// The record print of a terminal list, cut to kTerListPrintMax characters.
std::string TerListPrint(const TRtcTerminalList& list) {
  char line[512];
  std::string text;
  (void)snprintf(line, sizeof line, "m_bEnd:%d,m_emStatus:%d,m_emLeftReason:%d,m_wListCount:%d\n", list.m_bEnd,
                 list.m_emStatus, list.m_emLeftReason, list.m_wListCount);
  text += line;
  const int count = TerListCount(list);
  for (int i = 0; i < count && text.size() < kTerListPrintMax; ++i) {
    const TRtcTermInfo& e = list.m_atTermInfo[i];
    (void)snprintf(line, sizeof line,
                   "    label:<mcu:%d:mtid:%d>, Alice:%s, E164:%s, m_dwSSRC:%d, EmSubMtType:%d, m_bAudioJoinConf:%d\n",
                   e.m_tLabel.m_wMcuNo, e.m_tLabel.m_wMtNo, RtcFieldText(e.m_achAlias).c_str(),
                   RtcFieldText(e.m_achE164).c_str(), static_cast<int>(e.m_dwSSRC), e.m_emSubType,
                   e.m_bAudioJoinConf);
    text += line;
  }
  if (text.size() > kTerListPrintMax) text.resize(kTerListPrintMax);
  return text;
}

// Every terminal of a table, in label order.
mt::TRpMtInfo TerListAll(const std::map<RtcLabelKey, TRtcTermInfo>& table) {
  mt::TRpMtInfo all;
  for (const auto& [key, entry] : table) RtcTermInfoToMtInfo(entry, *all.add_mt_info());
  return all;
}

// The room an Ev_Mtpa_GetTerminalInfo_Rsp leaves its terminals within the
// bus's limit (the envelope and the other two bodies take the rest).
constexpr size_t kTerListPostBudget = kMtMsgMaxLen - 1024;

// The complete terminal list to the terminal service: the first message says
// "complete" (true, 0); a list too long for one bus message goes on in
// messages of new terminals (false, unset), so that no terminal is left out.
void TerListPostComplete(const std::map<RtcLabelKey, TRtcTermInfo>& table) {
  mt::TRpMtInfo part;
  size_t size = 0;
  bool first = true;
  const auto post = [&] {
    const mt::TBOOL32 full = RtcBool(first);
    const mt::TU32 zero = RtcU32(0);
    const mt::TU32 unset;
    (void)RtcPostNotify(ev::Ev_Mtpa_GetTerminalInfo_Rsp, {&full, first ? &zero : &unset, &part});
    first = false;
    part.Clear();
    size = 0;
  };
  for (const auto& [key, entry] : table) {
    mt::TMtInfo info;
    RtcTermInfoToMtInfo(entry, info);
    const size_t add = info.ByteSizeLong() + 8;  // the entry with its tag and length
    if (size + add > kTerListPostBudget && part.mt_info_size() > 0) post();
    *part.add_mt_info() = std::move(info);
    size += add;
  }
  post();
}

// A member of a parsed object (null when missing).
const Json::Value* TerListMember(const Json::Value& obj, const char* key) {
  return obj.isObject() ? obj.find(key, key + std::strlen(key)) : nullptr;
}

// A received custom-message text as a JSON object; false (logged) when it is
// not one.
bool TerListParseObject(const char* who, std::string_view text, Json::Value& root) {
  if (!JsonReadText(text, root) || !root.isObject()) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] text is not a JSON object, dropped (len=%d)", who,
                static_cast<int>(text.size()));
    return false;
  }
  return true;
}

// The string "type" of a parsed custom message; false (logged) without one.
bool TerListTypeOf(const char* who, const Json::Value& root, std::string& type) {
  const Json::Value* v = TerListMember(root, "type");
  if (v == nullptr || !v->isString()) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] message without a string type, dropped", who);
    return false;
  }
  type = v->asString();
  return true;
}

std::string_view TerListText(const char* json, uint32_t len) {
  if (json == nullptr) return {};
  return std::string_view(json, strnlen(json, len));
}

}  // namespace

// ---------------------------------------------------------------------------
// Server messages (posted by the adapter binding)

uint32_t CMtRtcConfCtrl::OnTerminallist_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  auto list = std::make_unique<TRtcTerminalList>();
  if (!ReadServerRecord(*msg, "OnTerminallist_Rsp", *list)) return 1;
  const bool bFirst = !m_bRcvTermListRspEnd;
  HandleTerminallist(true, bFirst, static_cast<uint32_t>(list->m_emStatus), list->m_bEnd != 0, *list);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerminallist_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  auto list = std::make_unique<TRtcTerminalList>();
  if (!ReadServerRecord(*msg, "OnTerminallist_Ntf", *list)) return 1;
  HandleTerminallist(false, false, static_cast<uint32_t>(list->m_emStatus), list->m_bEnd != 0, *list);
  return 1;
}

// ---------------------------------------------------------------------------
// Terminal lists

void CMtRtcConfCtrl::HandleTerminallist(bool bFilter, bool bRsp, uint32_t emStatus, bool bEnd,
                                        const TRtcTerminalList& list) {
  const int count = TerListCount(list);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] bFilter:%d, bRsp:%d, emStatus=%d,bEnd=%d listCount=%d,",
              bFilter, bRsp, emStatus, bEnd, list.m_wListCount);
  if (list.m_wListCount > kRtcMaxTermInfoNum) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] listCount %d above %d, cut", list.m_wListCount,
                kRtcMaxTermInfoNum);
  }
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] TRtcTerminalList:\n%s\n", TerListPrint(list).c_str());

  std::map<RtcLabelKey, TRtcTermInfo> changes;
  if (emStatus == emRtcMemberConnected) {
    for (int i = 0; i < count; ++i) {
      const TRtcTermInfo& entry = list.m_atTermInfo[i];
      const RtcLabelKey key = RtcKeyOf(entry.m_tLabel);
      const auto stored = m_mapTerminalList.find(key);
      if (!bFilter || stored == m_mapTerminalList.end()) {
        changes[key] = entry;
        m_mapTerminalList[key] = entry;
        continue;
      }
      // A known terminal under the filter keeps its entry; a new alias is
      // taken into it and announced.
      const std::string oldAlias = RtcFieldText(stored->second.m_achAlias);
      const std::string newAlias = RtcFieldText(entry.m_achAlias);
      if (oldAlias != newAlias) {
        MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] old alias=%s,new alias", oldAlias.c_str());
        RtcSetField(stored->second.m_achAlias, newAlias);
        mt::TMtInfo info;
        RtcTermInfoToMtInfo(stored->second, info);
        (void)RtcPostNotify(ev::Ev_Mtpa_ChangeTerminalInfo_Ntf, {&info});
      }
    }
  } else {
    for (int i = 0; i < count; ++i) changes[RtcKeyOf(list.m_atTermInfo[i].m_tLabel)] = list.m_atTermInfo[i];
  }

  if (bRsp && bEnd) m_bRcvTermListRspEnd = true;
  if (bRsp && bEnd && !m_mapTerminalList.empty()) {
    TerListPostComplete(m_mapTerminalList);
  }

  if (bRsp) return;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] m_bRcvTermListRspEnd=%d,mapAddOrLeftTermList.size():%d",
              m_bRcvTermListRspEnd, static_cast<int>(changes.size()));
  if (m_bRcvTermListRspEnd) {
    NotifyTerminalChange(emStatus, static_cast<uint32_t>(list.m_emLeftReason), changes);
    return;
  }
  if (emStatus != emRtcMemberDisconnected) return;
  // Before the complete list: terminals that left are removed quietly.
  for (const auto& [key, entry] : changes) {
    if (m_mapTerminalList.erase(key) != 0) {
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] mcuid:%d, ter:%d", entry.m_tLabel.m_wMcuNo,
                  entry.m_tLabel.m_wMtNo);
    }
  }
}

void CMtRtcConfCtrl::NotifyTerminalChange(uint32_t emStatus, uint32_t emLeftReason,
                                          const std::map<RtcLabelKey, TRtcTermInfo>& changes) {
  if (changes.empty()) return;
  if (emStatus == emRtcMemberConnected) {
    for (const auto& [key, entry] : changes) {
      mt::TRpMtInfo one;
      RtcTermInfoToMtInfo(entry, *one.add_mt_info());
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] emConnected tRpMtInfo=%s",
                  RtcDescribe(one).c_str());
      const mt::TBOOL32 full = RtcBool(false);
      const mt::TU32 unset;
      (void)RtcPostNotify(ev::Ev_Mtpa_GetTerminalInfo_Rsp, {&full, &unset, &one});
    }
    return;
  }
  if (emStatus != emRtcMemberDisconnected) return;

  // The streams of the terminals that left, handed on a record at a time
  // (a record holds at most kRtcMaxStreamDescNum of them).
  auto left = std::make_unique<TRtcStreamDescList>();
  const auto flush = [&] {
    if (left->m_wStreamNum == 0) return;
    left->m_bEnd = 1;
    left->m_emStatus = emRtcMemberDisconnected;
    HandleStreamlist(false, emRtcMemberDisconnected, true, *left);
    left = std::make_unique<TRtcStreamDescList>();
  };
  for (const auto& [key, entry] : changes) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerminallist] emDisconnected mcuid=%d,terid=%d",
                entry.m_tLabel.m_wMcuNo, entry.m_tLabel.m_wMtNo);
    if (m_mapTerminalList.erase(key) != 0) {
      mt::TMtId id;
      RtcLabelToMtId(RtcLabelOf(key), id);
      const mt::TU32 reason = RtcU32(emLeftReason);
      (void)RtcPostNotify(ev::Ev_Mtpa_TerLeft_Ntf, {&id, &reason});
    }
    const auto streams = m_mapLabelToStreamList.find(key);
    if (streams == m_mapLabelToStreamList.end()) continue;
    for (const std::string& id : streams->second) {
      if (left->m_wStreamNum >= kRtcMaxStreamDescNum) flush();
      TRtcStreamDesc& desc = left->m_atStream[left->m_wStreamNum++];
      RtcSetField(desc.m_achStreamId, id);
      desc.m_tLabel = RtcLabelOf(key);
    }
    m_mapLabelToStreamList.erase(streams);
  }
  flush();

  const uint16_t listNum = RtcListPageSize();
  if (m_mapTerminalList.size() < listNum) {
    TRtcListReq req{};
    req.m_wListNum = listNum;
    (void)SendConfMsgAs("NotifyTerminalChange", emRtcConfTerminalListReq, &req, sizeof(req));
  }
}

// ---------------------------------------------------------------------------
// The main conference's pages

void CMtRtcConfCtrl::HandlMianConfTerminallist(bool bEnd, const TRtcTerminalList& list) {
  const int count = TerListCount(list);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandlMianConfTerminallist]bEnd=%d listCount=%d,", bEnd, count);
  for (int i = 0; i < count; ++i) m_mapMainConfTerList[RtcKeyOf(list.m_atTermInfo[i].m_tLabel)] = list.m_atTermInfo[i];
  if (!bEnd) return;
  const mt::TRpMtInfo all = TerListAll(m_mapMainConfTerList);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandlMianConfTerminallist] tAllList=%s", RtcDescribe(all).c_str());
  mt::TU8 status;
  status.set_value(static_cast<uint32_t>(list.m_emStatus) & 0xFFu);
  (void)RtcPostNotify(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp, {&all, &status});
  m_mapMainConfTerList.clear();
}

void CMtRtcConfCtrl::HandlMianConfOfflineTerminallist(bool bEnd, const TRtcTerminalList& list) {
  const int count = TerListCount(list);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandlMianConfOfflineTerminallist]bEnd=%d listCount=%d,", bEnd, count);
  for (int i = 0; i < count; ++i) {
    m_mapMainConfOfflineTerList[RtcKeyOf(list.m_atTermInfo[i].m_tLabel)] = list.m_atTermInfo[i];
  }
  if (!bEnd) return;
  const mt::TRpMtInfo all = TerListAll(m_mapMainConfOfflineTerList);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandlMianConfOfflineTerminallist] tAllList=%s",
              RtcDescribe(all).c_str());
  mt::TU8 status;
  status.set_value(static_cast<uint32_t>(list.m_emStatus) & 0xFFu);
  (void)RtcPostNotify(ev::Ev_MtRtc_MianConfTerminalInfo_Rsp, {&all, &status});
  m_mapMainConfOfflineTerList.clear();
}

// ---------------------------------------------------------------------------
// Questions for unknown streams

void CMtRtcConfCtrl::JudgeHaveStreamInfo(uint32_t mcu, uint32_t ter, const std::string& streamId) {
  if (mcu == 0 || ter == 0) return;
  if (m_mapStreamList.count(streamId) != 0) return;
  auto req = std::make_unique<TRtcTermInfoCmdList>();
  req->m_wNum = 1;
  req->m_atCmd[0].m_bUseLabel = 1;
  req->m_atCmd[0].m_tLabel = TRtcLabel{static_cast<uint16_t>(mcu), static_cast<uint16_t>(ter)};
  RtcSetField(req->m_atCmd[0].m_achStreamId, streamId);
  (void)SendConfMsgAs("JudgeHaveStreamInfo", emRtcConfTerminalInfoCmd, req.get(), sizeof(*req));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::JudgeHaveStreamInfo]stream = %s, ", req->m_atCmd[0].m_achStreamId);
}

// ---------------------------------------------------------------------------
// Custom messages of the server

void CMtRtcConfCtrl::HandleTransparentChannelMsg(const char* json, uint32_t len) {
  Json::Value root;
  std::string type;
  if (!TerListParseObject("HandleTransparentChannelMsg", TerListText(json, len), root) ||
      !TerListTypeOf("HandleTransparentChannelMsg", root, type)) {
    return;
  }
  uint32_t code = 0;
  RtcCustomTypeCode(type, code);
  switch (code) {
    case kRtcRspModWatermark:
      SendModifyConfRspToService(kTerListModifyWatermark, RtcReadResult(root));
      return;
    case kRtcRspModConfMut:  // also "PushSubscribeDate"
      SendModifyConfRspToService(kTerListModifyDumb, RtcReadResult(root));
      return;
    case kRtcRspConfStatus: {
      mt::TMtConfInfo info;
      RtcReadConfMute(root, info);
      SendConfStatusRspToService(info);
      return;
    }
    case kRtcRspGetRangeTer: {
      auto online = std::make_unique<TRtcTerminalList>();
      auto offline = std::make_unique<TRtcTerminalList>();
      if (!RtcReadCompressedTerLists(root, *online, *offline)) return;
      if (m_tConfInfo.conf_type() == mt::emRestMeetingType_Sfu || m_emMeetingType != mt::emAudienceMeeting) {
        HandleTerminallist(true, false, emRtcMemberConnected, true, *online);
      }
      HandlMianConfTerminallist(online->m_bEnd != 0, *online);
      HandlMianConfOfflineTerminallist(offline->m_bEnd != 0, *offline);
      return;
    }
    case kRtcRspGetMtlistStatus: {
      mt::TTerStatusList list;
      RtcReadTerStatusList(root, list);
      HandleTerStatusListRsp(list);
      return;
    }
    case kRtcRspErrorSubscribe:
      return;
    default:
      MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTransparentChannelMsg] unknown type %s, dropped",
                  type.c_str());
      return;
  }
}

void CMtRtcConfCtrl::HandleConfInfoSubscribeMsg(const char* json, uint32_t len) {
  Json::Value root;
  std::string type;
  if (!TerListParseObject("HandleConfInfoSubscribeMsg", TerListText(json, len), root) ||
      !TerListTypeOf("HandleConfInfoSubscribeMsg", root, type)) {
    return;
  }
  // "body" is a JSON text of its own.
  const Json::Value* bodyText = TerListMember(root, "body");
  Json::Value body;
  if (bodyText == nullptr || !bodyText->isString() ||
      !TerListParseObject("HandleConfInfoSubscribeMsg", bodyText->asString(), body)) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleConfInfoSubscribeMsg] %s without a JSON body text, dropped",
                type.c_str());
    return;
  }
  uint32_t code = 0;
  RtcCustomTypeCode(type, code);
  if (code == kRtcRspModConfMut) {  // "PushSubscribeDate", "ModConfMutRsp"
    mt::TConfParticipantsCount count;
    RtcReadParticipantsCount(body, count);
    HandleParticipantsCountRsp(count, true);
  } else if (code == kRtcRspErrorSubscribe) {
    HandleParticipantsCountRsp(mt::TConfParticipantsCount(), false);
  } else {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleConfInfoSubscribeMsg] unknown type %s, dropped", type.c_str());
  }
}

// ---------------------------------------------------------------------------
// Answers to the terminal service

void CMtRtcConfCtrl::SendModifyConfRspToService(uint32_t type, uint32_t result) {
  const mt::TU32 kind = RtcU32(type < kTerListModifyTypeEnd ? type : 0);
  const mt::TBOOL32 ok = RtcBool(result == 1);
  (void)RtcPostNotify(ev::Ev_Mtpa_ModifyConf_Rsp, {&kind, &ok});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SendModifyConfRspToService] type: %d, result: %d ", type, result);
}

void CMtRtcConfCtrl::SendConfStatusRspToService(const mt::TMtConfInfo& info) {
  (void)RtcPostNotify(ev::Ev_MT_ConfStatus_Rsp, {&info});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SendConfStatusRspToService] tConfInfo: %s ",
              RtcDescribe(info).c_str());
}

// The whole list goes on: the record decoded from the channel is the one posted.
void CMtRtcConfCtrl::HandleTerStatusListRsp(const mt::TTerStatusList& list) {
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerAudStatusList]tTerminalStatusList=%s",
               RtcDescribe(list).c_str());
  (void)RtcPostNotify(ev::Ev_Mtpa_GetMtListStatus_Rsp, {&list});
}

void CMtRtcConfCtrl::HandleParticipantsCountRsp(const mt::TConfParticipantsCount& count, bool bResult) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleTerAudStatusList]tConfParticipantsCount=%s,bResult=%d",
              RtcDescribe(count).c_str(), bResult);
  const mt::TBOOL32 result = RtcBool(bResult);
  (void)RtcPostNotify(ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf, {&count, &result});
}
