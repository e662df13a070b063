// IMtCommon's hand-written notification handlers (those that keep a record,
// tell two names apart with a line of their own per name, post a text or a
// list too large for the stack, post something when a body is missing, or
// skip an AI function the enumeration lacks), and SendUsedNetInfoNtf. The other handlers are rows of tables/handlers.tsv.

#include <google/protobuf/unknown_field_set.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "apiconv_util.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtcommon.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {

constexpr char kCommonNtfSource[] = "mtcommon";
constexpr char kCommonNtfModule[] = "MDL_MTAPI_BS";

// One of a shared handler's two names: the name, the start of its log line
// (null: no line) and its event.
struct CommonNtfName {
  const char* name;
  const char* line;
  uint32_t event;
};

// The event of the name that arrived, after its line "<start><value>\n";
// 0 when it is neither of the two (compared exactly, over the whole name).
uint32_t CommonNtfPick(const CMtMsg& msg, const CommonNtfName (&names)[2], const std::string& value) {
  const std::string& arrived = msg.GetMsgId();
  for (const CommonNtfName& n : names) {
    if (arrived != n.name) continue;
    if (n.line != nullptr) mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "%s%s\n", n.line, value.c_str());
    return n.event;
  }
  return 0;
}

std::string CommonNtfText(const google::protobuf::Message& rec) { return DescribeRecord(rec, {.single_line = true}); }

// An AI function type sent as a value outside EmAiMtFunction: the parser
// keeps such a value among the record's unknown fields, and the field reads
// as absent (that is, as the first function). The value, or -1 for none.
int64_t CommonNtfBadFunc(const google::protobuf::Message& entry) {
  const auto* f = entry.GetDescriptor()->FindFieldByName("aimtfun_type");
  if (f == nullptr) return -1;
  const google::protobuf::UnknownFieldSet& unknown = entry.GetReflection()->GetUnknownFields(entry);
  for (int i = 0; i < unknown.field_count(); ++i) {
    const google::protobuf::UnknownField& u = unknown.field(i);
    if (u.number() == f->number() && u.type() == google::protobuf::UnknownField::TYPE_VARINT)
      return static_cast<int64_t>(u.varint());
  }
  return -1;
}

// The list without its entries of an unknown AI function (a line for each):
// `in` itself when every entry is known, else the rest copied into `scratch`.
template <class List, class Entry>
const List& CommonNtfKnownFuncs(const List& in, List& scratch,
                                const google::protobuf::RepeatedPtrField<Entry>& (List::*entries)() const,
                                Entry* (List::*add)(), const char* handler) {
  bool bad = false;
  for (const Entry& e : (in.*entries)()) bad = bad || CommonNtfBadFunc(e) >= 0;
  if (!bad) return in;
  scratch.Clear();
  int i = 0;
  for (const Entry& e : (in.*entries)()) {
    const int64_t v = CommonNtfBadFunc(e);
    if (v >= 0) {
      mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule,
                "[CMtCommon::%s] entry %d: AI function %lld is none of EmAiMtFunction, skipped", handler, i,
                static_cast<long long>(v));
    } else {
      *(scratch.*add)() = e;
    }
    ++i;
  }
  return scratch;
}

// A single AI function record of an unknown function: true (and a line).
bool CommonNtfSkipFunc(const google::protobuf::Message& rec, const char* handler) {
  const int64_t v = CommonNtfBadFunc(rec);
  if (v < 0) return false;
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule,
            "[CMtCommon::%s] AI function %lld is none of EmAiMtFunction, not posted", handler, static_cast<long long>(v));
  return true;
}

// A camera AI function's switch result: the function type, then success.
struct CommonNtfFuncState {
  int32_t emAiFunc;
  BOOL32 bSuccess;
};
static_assert(sizeof(CommonNtfFuncState) == 8);

}  // namespace

// ---- command of its own ----------------------------------------------------------

uint32_t IMtCommon::SendUsedNetInfoNtf(const TNetUsedInfo_Api* info) {
  if (info == nullptr) {
    mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::SendUsedNetInfoNtf] no net info");
    return 1;
  }
  uint8_t ip[4];
  std::memcpy(ip, &info->dwIp, 4);
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::SendUsedNetInfoNtf] ip=%d.%d.%d.%d ", ip[0], ip[1],
            ip[2], ip[3]);
  mt::TNetUsedInfo rec;
  // A work type or IP type outside its enumeration is left out of the record
  // (the converter sets only values of the enumeration).
  if (Api2Pb_TNetUsedInfo(info, &rec) == 0) {
    mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule,
              "[CMtCommon::SendUsedNetInfoNtf] emUsedType=%d or emCurIpType=%d out of range, left out", info->emUsedType,
              info->emCurIpType);
  }
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::SendUsedNetInfoNtf] tCfg_Mt : %s",
            CommonNtfText(rec).c_str());
  return PostBodies(ev::Ev_MT_BLL_NetInfo_Ntf, &rec);
}

// ---- system notifications ----------------------------------------------------------

uint32_t IMtCommon::OnDeviceRemoteCtrlVersion_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TString>(0);
  if (body == nullptr) return 0;
  const std::string& text = body->value();
  // The text and its zero; the length without the zero.
  (void)PostMsgToObserver(1593, text.c_str(), nullptr, uint32_t(text.size()), 0);
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnDeviceRemoteCtrlVersion_Ntf] %s", text.c_str());
  return 1;
}

uint32_t IMtCommon::OnSetKisServer_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnSetKisServer_Ntf] ...\n");
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TKisServerInfo>(0);
  if (body == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    // The record that arrived, whole: nothing of the previous one stays.
    std::memset(&m_tKisServerInfo, 0, sizeof m_tKisServerInfo);
    (void)Pb2Api_TKisServerInfo(body, &m_tKisServerInfo);
  }
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_SetKisServer_Ntf, "[CMtCommon::Ev_MT_BLL_SetKisServer_Ntf] KisInfo = ", 1638},
                                        {ev::Ev_MT_BLL_GetKisServer_Rsp, "[CMtCommon::Ev_MT_BLL_GetKisServer_Rsp]  KisInfo = ", 1639}},
                                       CommonNtfText(*body));
  if (event == 0) return 1;
  return PostMsgToObserver(event, &m_tKisServerInfo, nullptr, sizeof m_tKisServerInfo, 0);
}

uint32_t IMtCommon::OnKisConnectStatus_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TKisConnectStatus>(0);
  if (body == nullptr) return 0;
  TKisConnectStatus_Api status{};
  (void)Pb2Api_TKisConnectStatus(body, &status);
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_GetKisConnectStatus_Ntf, "[CMtCommon::Ev_MT_BLL_GetKisConnectStatus_Ntf] status = ", 1640},
                                        {ev::Ev_MT_BLL_KisConnectChangeStatus_Ntf, "[CMtCommon::Ev_MT_BLL_KisConnectChangeStatus_Ntf] status = ", 1649}},
                                       CommonNtfText(*body));
  if (event == 0) return 1;
  return PostMsgToObserver(event, &status, nullptr, sizeof status, 0);
}

// ---- AI functions: the kept lists --------------------------------------------------

uint32_t IMtCommon::OnGetAllAiMtFunctionStatus_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TAiMtFuncStatusList>(0);
  if (body == nullptr) return 0;
  {
    // Converted over the previous list: places past the new count keep theirs.
    mt::TAiMtFuncStatusList scratch;
    const mt::TAiMtFuncStatusList& known =
        CommonNtfKnownFuncs(*body, scratch, &mt::TAiMtFuncStatusList::aimtfuncstatus,
                            &mt::TAiMtFuncStatusList::add_aimtfuncstatus, "OnGetAllAiMtFunctionStatus_Rsp");
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_Ev_MT_BLL_GetAllAiMtFunctionStatus(&known, &m_tAiFuncStatusList);
  }
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf, "[CMtCommon::Ev_MT_BLL_GetAllAiMtFunctionStatus_Ntf]list = ", 1651},
                                        {ev::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp, "[CMtCommon::Ev_MT_BLL_GetAllAiMtFunctionStatus_Rsp]list = ", 1642}},
                                       CommonNtfText(*body));
  if (event == 0) return 1;
  (void)PostMsgToObserver(event, &m_tAiFuncStatusList, nullptr, sizeof m_tAiFuncStatusList, 0);
  return 1;
}

uint32_t IMtCommon::OnSetAiFuncCfgListCfg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TAiMtFeatureList>(0);
  if (body == nullptr) return 0;
  {
    // Converted over the previous list: places past the new count keep theirs.
    mt::TAiMtFeatureList scratch;
    const mt::TAiMtFeatureList& known =
        CommonNtfKnownFuncs(*body, scratch, &mt::TAiMtFeatureList::aimtifeature, &mt::TAiMtFeatureList::add_aimtifeature,
                            "OnSetAiFuncCfgListCfg_Ntf");
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_AiFuncCfgListCfg(&known, &m_tAiFuncCfgList);
  }
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_SetAiFuncCfgListCfg_Ntf, "[CMtCommon::Ev_MT_BLL_SetAiFuncCfgListCfg_Ntf]list = ", 1660},
                                        {ev::Ev_MT_BLL_GetAiFuncCfgListCfg_Rsp, "[CMtCommon::Ev_MT_BLL_GetAiFuncCfgListCfg_Rsp]list = ", 1661}},
                                       CommonNtfText(*body));
  if (event == 0) return 1;
  (void)PostMsgToObserver(event, &m_tAiFuncCfgList, nullptr, sizeof m_tAiFuncCfgList, 0);
  return 1;
}

// ---- AI functions: single notifications ----------------------------------------------

uint32_t IMtCommon::OnSetAiMtFunction_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TAiMtFuncStatus>(0);
  if (body == nullptr || CommonNtfSkipFunc(*body, "OnSetAiMtFunction_Ntf")) return 0;
  TAiMtFuncStatus_Api status{};
  (void)Pb2Api_TAiMtFuncStatus(body, &status);
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnSetAiMtFunction_Ntf] ptAiFunc_Mt = %s\n",
            CommonNtfText(*body).c_str());
  (void)PostMsgToObserver(1641, &status, nullptr, sizeof status, 0);
  return 1;
}

uint32_t IMtCommon::OnGetAllAiCameraMtFunctionStatus_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TAiMtFuncStatusList>(0);
  if (body == nullptr) return 0;
  mt::TAiMtFuncStatusList scratch;
  const mt::TAiMtFuncStatusList& known =
      CommonNtfKnownFuncs(*body, scratch, &mt::TAiMtFuncStatusList::aimtfuncstatus,
                          &mt::TAiMtFuncStatusList::add_aimtfuncstatus, "OnGetAllAiCameraMtFunctionStatus_Rsp");
  TAiMtFuncStatusList_Api list{};  // not the kept list
  (void)Pb2Api_Ev_MT_BLL_GetAllAiMtFunctionStatus(&known, &list);
  (void)PostMsgToObserver(1663, &list, nullptr, sizeof list, 0);
  return 1;
}

uint32_t IMtCommon::OnSetAiFuncCfg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnSetAiFuncCfg_Ntf] ....");
  const auto* body = msg != nullptr ? msg->GetBody<mt::TAiMtInfoCfg>(0) : nullptr;
  if (body == nullptr || CommonNtfSkipFunc(*body, "OnSetAiFuncCfg_Ntf")) return 0;
  TAiMtInfoCfg_Api cfg{};
  (void)Pb2Api_TAiMtInfoCfg(body, &cfg);
  (void)PostMsgToObserver(1662, &cfg, nullptr, sizeof cfg, 0);
  return 0;
}

uint32_t IMtCommon::OnGetAiIModuleConnectStatusRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnGetAiIModuleConnectStatusRsp] ...");
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TBOOL32>(0);
  if (body == nullptr) return 0;
  const BOOL32 status = body->value() ? 1 : 0;
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_GetAiIModuleConnectStatus_Ntf, "[CMtCommon::Ev_MT_BLL_GetAiIModuleConnectStatus_Ntf]bConStatus = ", 1655},
                                        {ev::Ev_MT_BLL_GetAiIModuleConnectStatus_Rsp, "[CMtCommon::Ev_MT_BLL_GetAiIModuleConnectStatus_Rsp]bConStatus = ", 1652}},
                                       std::to_string(status));
  if (event == 0) return 1;
  (void)PostMsgToObserver(event, &status, nullptr, sizeof status, 0);
  return 1;
}

uint32_t IMtCommon::OnGetAiMtAllFaceSignInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TAiAllFaceSignList>(0);
  if (body == nullptr) return 0;
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Ntf, nullptr, 1646},
                                        {ev::Ev_MT_BLL_GetAiMtAllFaceSignInfo_Rsp, nullptr, 1645}},
                                       std::string());
  if (event == 0) return 1;
  // About 1.9 MB, far more than the API task's stack: on the heap, zeroed.
  auto list = std::make_unique<TAiAllFaceSignList_Api>();
  (void)Pb2Api_AiMtAllFaceSignInfo(body, list.get());
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::%s]ptAllFaceSign_Mt = %s\n", msg->GetMsgId().c_str(),
            CommonNtfText(*body).c_str());
  (void)PostMsgToObserver(event, list.get(), nullptr, sizeof *list, 0);
  return 1;
}

uint32_t IMtCommon::OnGetAiMtPeopleCountInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const auto* body = msg->GetBody<mt::TU32>(0);
  if (body == nullptr) return 0;
  const uint32_t count = body->value();
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf, "[CMtCommon::Ev_MT_BLL_GetAiMtPeopleCountInfo_Ntf] count = ", 1650},
                                        {ev::Ev_MT_BLL_GetAiMtPeopleCountInfo_Rsp, "[CMtCommon::Ev_MT_BLL_GetAiMtPeopleCountInfo_Rsp] count = ", 1648}},
                                       std::to_string(count));
  if (event == 0) return 1;
  (void)PostMsgToObserver(event, &count, nullptr, sizeof count, 0);
  return 1;
}

uint32_t IMtCommon::OnGetAiMtHistoryConfRecord_Fin_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnGetAiMtHistoryConfRecord_Fin_Rsp] ...");
  if (msg == nullptr) return 0;
  return PostMsgToObserver(1644, nullptr, nullptr, 0, 0);
}

uint32_t IMtCommon::OnAiExtractCode_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnAiExtractCode_Ntf] ...");
  if (msg == nullptr) return 0;
  const auto* node = msg->GetBody<mt::TString>(0);
  const auto* code = msg->GetBody<mt::TString>(1);
  if (node == nullptr || code == nullptr) return 0;
  TAiExtractCode_Api extract{};
  apiconv::CopyText(extract.achNode, sizeof extract.achNode, node->value());
  apiconv::CopyText(extract.achCode, sizeof extract.achCode, code->value());
  const uint32_t event = CommonNtfPick(*msg,
                                       {{ev::Ev_MT_BLL_AiExtractCode_Ntf, "[CMtCommon::Ev_MT_BLL_AiExtractCode_Ntf]pStrNode = ", 1665},
                                        {ev::Ev_MT_BLL_GetAiExtractCode_Rsp, "[CMtCommon::Ev_MT_BLL_GetAiExtractCode_Rsp]pStrNode = ", 1696}},
                                       node->value());
  if (event == 0) return 1;
  (void)PostMsgToObserver(event, &extract, nullptr, sizeof extract, 0);
  return 1;
}

// ---- AI camera ----------------------------------------------------------------------

namespace {

// The camera results: a TBOOL32 body 0 posts its value; without one nothing
// is posted, and the handler answers 1 either way.
uint32_t CommonNtfCameraResult(const IMtObject& obj, CMtMsg* msg, uint32_t event, const char* name) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::%s] start...\n", name);
  if (msg == nullptr) return 0;
  BOOL32 res = 0;
  if (const auto* body = msg->GetBody<mt::TBOOL32>(0)) {
    res = body->value() ? 1 : 0;
    (void)obj.PostMsgToObserver(event, &res, nullptr, sizeof res, 0);
  }
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::%s] pbRes = %d end...\n", name, res);
  return 1;
}

// A camera AI function switched: body 1 (a TBOOL32) says whether it worked;
// body 0, when present, is not used.
uint32_t CommonNtfCameraState(const IMtObject& obj, CMtMsg* msg, int32_t func, uint32_t event, const char* name) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::%s] start...\n", name);
  if (msg == nullptr) return 0;
  const auto* ok = msg->GetBody<mt::TBOOL32>(1);
  if (ok == nullptr) return 0;
  const CommonNtfFuncState state{func, ok->value() ? 1 : 0};
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::%s] emAiMtFunctionType = %d, bSuccess = %d\n", name,
            state.emAiFunc, state.bSuccess);
  (void)obj.PostMsgToObserver(event, &state, nullptr, sizeof state, 0);
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::%s] end...\n", name);
  return 1;
}

}  // namespace

uint32_t IMtCommon::OnSetAiCameraNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return CommonNtfCameraResult(*this, msg, 1669, "OnSetAiCameraNtf");
}

uint32_t IMtCommon::OnGetAiCameraLinkStatusRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return CommonNtfCameraResult(*this, msg, 1695, "OnGetAiCameraLinkStatusRsp");
}

uint32_t IMtCommon::OnFaceCheckInInfoNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnFaceCheckInInfoNtf] start...\n");
  if (msg == nullptr) return 0;
  const auto* video = msg->GetBody<mt::TU32>(0);
  const auto* list = msg->GetBody<mt::TMTFaceCheckInList>(1);
  // All zero unless both bodies are there.
  TMTFaceCheckInList_Api checkIn{};
  if (video != nullptr && list != nullptr) {
    const uint32_t index = video->value();
    std::memcpy(&checkIn, &index, sizeof index);  // the video index leads the struct
    (void)Pb2Api_FaceCheckInInfoNtf(list, &checkIn);
    mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnFaceCheckInInfoNtf] [%s]\n",
              CommonNtfText(*list).c_str());
  }
  (void)PostMsgToObserver(1671, &checkIn, nullptr, sizeof checkIn, 0);
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnFaceCheckInInfoNtf] end...\n");
  return 1;
}

uint32_t IMtCommon::OnPeopleCountingResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnPeopleCountingResultNtf] start...\n");
  if (msg == nullptr) return 0;
  const auto* video = msg->GetBody<mt::TU32>(0);
  const auto* people = msg->GetBody<mt::TU32>(1);
  uint32_t result[2] = {0, 0};  // video index, number of people
  if (video != nullptr && people != nullptr) {
    result[0] = video->value();
    result[1] = people->value();
  }
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule,
            "[CMtCommon::OnPeopleCountingResultNtf] dwVideoIndex = %d, dwPeopleNum = %d\n", result[0], result[1]);
  (void)PostMsgToObserver(1670, result, nullptr, sizeof result, 0);
  mtLogInfo(kCommonNtfSource, __LINE__, kCommonNtfModule, "[CMtCommon::OnPeopleCountingResultNtf] end...\n");
  return 1;
}

uint32_t IMtCommon::OnPeopleCountingStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return CommonNtfCameraState(*this, msg, 3 /* emPeopleCounting */, 1672, "OnPeopleCountingStateNtf");
}

uint32_t IMtCommon::OnFaceCheckInStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return CommonNtfCameraState(*this, msg, 2 /* emFaceSign */, 1673, "OnFaceCheckInStateNtf");
}

uint32_t IMtCommon::OnElectronicNamePlateStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return CommonNtfCameraState(*this, msg, 5 /* emNamePlate */, 1674, "OnElectronicNamePlateStateNtf");
}
