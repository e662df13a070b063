// The common object's command side written by hand: the operations whose
// message or bodies depend on their arguments, the synchronous getters, the
// result handlers that keep a record or map a security result, and the
// entry functions that do more than pass their arguments on. The plain
// operations and handlers are rows of tables/commands.tsv and
// tables/handlers.tsv.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "enum.pb.h"
#include "mtaicamera.h"
#include "mtapi/mtapi_features.h"
#include "mtapi_objref.h"
#include "mtcommon.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

constexpr char kCommonCmdSource[] = "mtcommon";
constexpr char kCommonCmdModule[] = "MDL_MTAPI_BS";

// A certificate identifier travels as the 20 bytes behind the length byte,
// whatever the length byte says.
constexpr uint32_t kCommonCmdCertIdBytes = 20;
constexpr uint32_t kCommonCmdCertIdListMax = 64;
static_assert(sizeof(TMtSecCerId_Api) == 1 + kCommonCmdCertIdBytes + 1);
static_assert(sizeof(TMtCertIDList_Api) == 1 + kCommonCmdCertIdListMax * sizeof(TMtSecCerId_Api));

mt::TBytes CommonCmdCertId(const TMtSecCerId_Api& id) {
  mt::TBytes rec;
  rec.set_value(reinterpret_cast<const char*>(&id) + 1, kCommonCmdCertIdBytes);
  return rec;
}

mt::TString CommonCmdText(const char* text) {
  mt::TString rec;
  rec.set_value(text);
  return rec;
}

}  // namespace

// ---- mapping ---------------------------------------------------------------

uint32_t IMtCommon::SecErrCodeToApiRes(uint32_t raw) {
  switch (raw) {
    case 0: return 0;
    case 0x08010048: return 2;
    case 0x0801005A: return 15;
    case 0x0801005B: return 16;
    default: return 1;
  }
}

// ---- operations ------------------------------------------------------------

uint32_t IMtCommon::CreateCertReq(TMtSecCreateCertReq_Api a0) {
  mt::TMtSecCreateCertReq req;
  (void)Api2Pb_TMtSecCreateCertReq(&a0, &req);
  // Any nonzero is_sign asks for the signing certificate.
  return PostBodies(req.is_sign() ? ev::Ev_MT_BLL_CreateSignCert_Req : ev::Ev_MT_BLL_CreateDeviceCert_Req,
                       &req);
}

uint32_t IMtCommon::QueryCACertInfoReq(TMtSecCerId_Api a0) {
  const mt::TBytes id = CommonCmdCertId(a0);
  return PostBodies(ev::Ev_MT_BLL_QueryCACertInfo_Req, &id);
}

uint32_t IMtCommon::ImportEncCertCmd(const char* a0, BOOL32 a1, const char* a2) {
  if (!a0 || (a1 && !a2)) return GetErrCode(12);
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::ImportEncCertCmd] FilePath: %s, bWithKey=%d",
            a0, a1 ? 1 : 0);
  const mt::TString path = CommonCmdText(a0);
  if (!a1) return PostBodies(ev::Ev_MT_BLL_ImportEncPEMCert_Cmd, &path);  // the password is not looked at
  // The file's password travels in the second body only; the copies made
  // here are wiped once the message is out.
  mt::TString pwd = CommonCmdText(a2);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_ImportEncCertWithKey_Cmd);
  msg.AddBody(path);
  msg.AddBody(pwd);
  const uint32_t ret = PostMsgToDispatch(msg);
  MtWipeRecordTexts(pwd, /*secret_only=*/false);
  if (google::protobuf::Message* sent = msg.GetBody(1)) MtWipeRecordTexts(*sent, /*secret_only=*/false);
  return ret;
}

uint32_t IMtCommon::ImportEncCertCmd(const char* path) {
  if (!path) return GetErrCode(12);
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::ImportEncCertCmd] FilePath: %s", path);
  const mt::TString rec = CommonCmdText(path);
  return PostBodies(ev::Ev_MT_BLL_ImportEncCert_Cmd, &rec);
}

uint32_t IMtCommon::ExportCACertByIDReq(const char* a0, TMtSecCerId_Api a1) {
  if (!a0) return GetErrCode(12);
  const mt::TBytes id = CommonCmdCertId(a1);
  const mt::TString path = CommonCmdText(a0);
  return PostBodies(ev::Ev_MT_BLL_ExportCACertByID_Req, &id, &path);
}

uint32_t IMtCommon::DeleteCACertByIDReq(TMtSecCerId_Api a0) {
  const mt::TBytes id = CommonCmdCertId(a0);
  return PostBodies(ev::Ev_MT_BLL_DeleteCACertByID_Req, &id);
}

uint32_t IMtCommon::CancelStrongAuthCmd() {
  mt::TU32 one;
  one.set_value(1);
  return PostBodies(ev::Ev_MT_BLL_CancelStrongAut_Cmd, &one);
}

uint32_t IMtCommon::SetAiCamera(TMTHDCameraAiList_Api a0) {
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::SetAiCamera] start...\n");
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::SetAiCamera] tInfo.dwCameraAiNum = %d...\n",
            int(a0.dwCameraAiNum));
  mt::TMTHDCameraAiList list;
  mtpkg::AiCameraListToPb(a0, &list, kCommonCmdModule, "CMtCommon::SetAiCamera", false);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_SetAiCamera_Cmd, &list);
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::SetAiCamera] [%s]",
            DescribeRecord(list, {.single_line = true}).c_str());
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::SetAiCamera] end...dwRes = %d \n", int(ret));
  return ret;  // a failed post is reported, not answered as success
}

uint32_t IMtCommon::OnSetAiCameraInfoCfgCmd(TMtAiCameraInfoCfg_Api a0) {
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnSetAiCameraInfoCfgCmd] start...\n");
  // All three flags are set, each true for any nonzero value.
  mt::TMtAiCameraInfoCfg cfg;
  (void)Api2Pb_TMtAiCameraInfoCfg(&a0, &cfg);
  const uint32_t ret = PostBodies(ev::Ev_MT_BLL_SetAiCameraInfoCfg_Cmd, &cfg);
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnSetAiCameraInfoCfgCmd] [%s]",
            DescribeRecord(cfg, {.single_line = true}).c_str());
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnSetAiCameraInfoCfgCmd] end...dwRes = %d \n",
            int(ret));
  return ret;  // a failed post is reported, not answered as success
}

// ---- getters ---------------------------------------------------------------

namespace {
// A copy of one kept record, taken under the object lock.
template <class T>
T CommonCmdKept(const IMtObject& obj, const T& kept) {
  std::lock_guard<std::mutex> lock(obj.ObjectLock());
  return kept;
}
}  // namespace

GmAndRandomNumTest_Api IMtCommon::GetGmAndRandomNumSelfTestResult() {
  return CommonCmdKept(*this, m_tGmAndRandomNumTest);
}

uint32_t IMtCommon::GetKeyPairConsistencySelfTestResult() { return CommonCmdKept(*this, m_tKeyPairTest); }

TAiMtFuncStatusList_Api IMtCommon::GetAllAiMtFunctionStatus() { return CommonCmdKept(*this, m_tAiFuncStatusList); }

TAiMtFeatureList_Api IMtCommon::GetAllAiMtFunctionCfg() { return CommonCmdKept(*this, m_tAiFuncCfgList); }

TKisServerInfo_Api IMtCommon::GetKisServer() { return CommonCmdKept(*this, m_tKisServerInfo); }

// ---- result handlers -------------------------------------------------------

uint32_t IMtCommon::OnQueryCACertInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TMtSecCertInfo* info = msg ? msg->GetBody<mt::TMtSecCertInfo>(0) : nullptr;
  if (!info) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_BsItem_6(info, &m_tCaCertInfo);
  }
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "CA SecCertInfo:  %s",
            DescribeRecord(*info, {.single_line = true}).c_str());
  (void)PostMsgToObserver(1507, &m_tCaCertInfo, nullptr, sizeof m_tCaCertInfo, 0);
  return 1;
}

uint32_t IMtCommon::OnQueryDeviceCertInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (!msg) return 0;
  const mt::TMtSecCertInfo* info = msg->GetBody<mt::TMtSecCertInfo>(0);
  const mt::TU32* type = msg->GetBody<mt::TU32>(1);
  if (!info || !type) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tDevCertInfo.dwCertType = type->value();
    (void)Pb2Api_BsItem_6(info, &m_tDevCertInfo.tCertInfo);
  }
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "Device SecCertInfo:  %s",
            DescribeRecord(*info, {.single_line = true}).c_str());
  (void)PostMsgToObserver(1508, &m_tDevCertInfo, nullptr, sizeof m_tDevCertInfo, 0);
  return 1;
}

uint32_t IMtCommon::OnGetCACertIDListRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (!msg) return 0;
  const mt::TS32* count = msg->GetBody<mt::TS32>(0);
  const mt::TRpMtSecCaIDList* ids = msg->GetBody<mt::TRpMtSecCaIDList>(1);
  if (!count || !ids) return 0;
  TMtCertIDList_Api list;
  std::memset(&list, 0, sizeof list);
  // Only the identifiers present, at most the 64 places of the list; a
  // negative count holds none.
  const uint32_t counted = count->value() > 0 ? uint32_t(count->value()) : 0u;
  const uint32_t n = std::min({counted, kCommonCmdCertIdListMax, uint32_t(ids->cacert_id_size())});
  list.byCount = uint8_t(n);
  for (uint32_t i = 0; i < n; ++i) {
    const std::string& id = ids->cacert_id(int(i));
    auto* place = reinterpret_cast<uint8_t*>(&list.atIds[i]);
    // The length byte says what the place holds: never more than its 20
    // bytes, whatever the peer sent.
    const size_t kept = std::min<size_t>(id.size(), kCommonCmdCertIdBytes);
    if (kept < id.size()) {
      mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule,
                "[CMtCommon::OnGetCACertIDListRsp] identifier %u: %zu bytes, cut to %u", i, id.size(),
                kCommonCmdCertIdBytes);
    }
    place[0] = uint8_t(kept);
    std::memcpy(place + 1, id.data(), kept);
  }
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnGetCACertIDListRsp] count=%u, ids=%d, kept=%u",
            count->value(), ids->cacert_id_size(), n);
  (void)PostMsgToObserver(1520, &list, nullptr, sizeof list, 0);
  return PostMsgToObserver(1521, nullptr, nullptr, 0, 0);  // the list is complete
}

uint32_t IMtCommon::OnImportSecCert_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  if (!msg) return 0;
  const mt::TS32* type = msg->GetBody<mt::TS32>(0);
  const mt::TS32* raw = msg->GetBody<mt::TS32>(1);
  if (!type || !raw) return 0;
  const int32_t certType = type->value();
  const uint32_t result = SecErrCodeToApiRes(uint32_t(raw->value()));
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnImportSecCert_Ntf] emType=%d, nRet=%d ",
            certType, raw->value());
  (void)PostMsgToObserver(1537, &certType, &result, sizeof certType, sizeof result);
  return 1;
}

uint32_t IMtCommon::OnGmAndRandomNumSelfTestNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TGmAndRandomNumTest* test = msg ? msg->GetBody<mt::TGmAndRandomNumTest>(0) : nullptr;
  if (!test) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TGmAndRandomNumTest(test, &m_tGmAndRandomNumTest);
  }
  uint32_t event = 0;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_GmAndRandomNumSelfTest_Ntf) {
    event = 1562;
  } else if (msg->GetMsgId() == ev::Ev_MT_BLL_GetGmAndRandomNumSelfTest_Rsp) {
    event = 1563;
  } else {
    return 1;
  }
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnGmAndRandomNumSelfTestNtf] %s",
            DescribeRecord(*test, {.single_line = true}).c_str());
  (void)PostMsgToObserver(event, &m_tGmAndRandomNumTest, nullptr, sizeof m_tGmAndRandomNumTest, 0);
  return 1;
}

uint32_t IMtCommon::OnKeyPairConsistencySelfTestNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TS32* raw = msg ? msg->GetBody<mt::TS32>(0) : nullptr;
  if (!raw) return 0;
  uint32_t kept = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tKeyPairTest = SecErrCodeToApiRes(uint32_t(raw->value()));
    kept = m_tKeyPairTest;
  }
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnKeyPairConsistencySelfTestNtf] m_tKeyPairTest =%d ",
            int(kept));
  uint32_t event = 0;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_KeyPairConsistencySelfTest_Ntf) {
    event = 1565;
  } else if (msg->GetMsgId() == ev::Ev_MT_BLL_GetKeyPairConsistencySelfTest_Rsp) {
    event = 1564;
  } else {
    return 1;
  }
  (void)PostMsgToObserver(event, &m_tKeyPairTest, nullptr, sizeof m_tKeyPairTest, 0);
  return 1;
}

uint32_t IMtCommon::OnQtCreateRes_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TMtSecAdateCreatRes* res = msg ? msg->GetBody<mt::TMtSecAdateCreatRes>(0) : nullptr;
  if (!res) return 0;
  const BOOL32 ok = res->res() ? 1 : 0;
  mtPrintf(" OnQtCreateRes_Ntf  success  ..... \n ");
  mtLogInfo(kCommonCmdSource, __LINE__, kCommonCmdModule, "[CMtCommon::OnQtCreateRes_Ntf] res=%d", ok);
  (void)PostMsgToObserver(1574, &ok, nullptr, sizeof ok, 0);
  return 1;
}

// ---- entry functions written by hand ---------------------------------------

namespace {
using CommonCmdRef = MtObjRef<IMtCommon>;
}  // namespace

uint32_t ZrtMt_SendUsedNetInfoNtf(const TNetUsedInfo_Api* a0, uint32_t dwSessionId) {
  CommonCmdRef o(dwSessionId, IID_IMtCommon);
  if (!o) return 1;
  return a0 ? o->SendUsedNetInfoNtf(a0) : o->GetErrCode(12);
}

uint32_t ZrtMt_ImportEncPEMCertCmd(const char* a0, uint32_t dwSessionId) {
  CommonCmdRef o(dwSessionId, IID_IMtCommon);
  return o ? o->ImportEncCertCmd(a0, 0, nullptr) : 1;
}

uint32_t ZrtMt_ImportEncCertWithKeyCmd(const char* a0, const char* a1, uint32_t dwSessionId) {
  CommonCmdRef o(dwSessionId, IID_IMtCommon);
  return o ? o->ImportEncCertCmd(a0, 1, a1) : 1;
}

uint32_t ZrtMt_ImportEncCertCmd(const char* a0, uint32_t dwSessionId) {
  CommonCmdRef o(dwSessionId, IID_IMtCommon);
  return o ? o->ImportEncCertCmd(a0) : 1;
}

namespace {
// A getter's entry: 1 for an unknown session, the null-argument result for no
// place to copy to, else the kept record copied out and 0.
template <class T>
uint32_t CommonCmdGetEntry(uint32_t sessionId, T* out, T (IMtCommon::*getter)()) {
  CommonCmdRef o(sessionId, IID_IMtCommon);
  if (!o) return 1;
  if (!out) return o->GetErrCode(12);
  *out = (o.get()->*getter)();
  return 0;
}
}  // namespace

uint32_t ZrtMt_GetGmAndRandomNumSelfTestResult(GmAndRandomNumTest_Api* a0, uint32_t dwSessionId) {
  return CommonCmdGetEntry(dwSessionId, a0, &IMtCommon::GetGmAndRandomNumSelfTestResult);
}

uint32_t ZrtMt_GetKeyPairConsistencySelfTestResult(uint32_t* a0, uint32_t dwSessionId) {
  return CommonCmdGetEntry(dwSessionId, a0, &IMtCommon::GetKeyPairConsistencySelfTestResult);
}

uint32_t ZrtMt_GetAllAiMtFunctionStatus(TAiMtFuncStatusList_Api* a0, uint32_t dwSessionId) {
  return CommonCmdGetEntry(dwSessionId, a0, &IMtCommon::GetAllAiMtFunctionStatus);
}

uint32_t ZrtMt_GetAllAiMtFunctionCfg(TAiMtFeatureList_Api* a0, uint32_t dwSessionId) {
  return CommonCmdGetEntry(dwSessionId, a0, &IMtCommon::GetAllAiMtFunctionCfg);
}

uint32_t ZrtMt_GetKisServer(TKisServerInfo_Api* a0, uint32_t dwSessionId) {
  return CommonCmdGetEntry(dwSessionId, a0, &IMtCommon::GetKisServer);
}

uint32_t ZrtMt_SetAiCamera(const TMTHDCameraAiList_Api* a0, uint32_t dwSessionId) {
  CommonCmdRef o(dwSessionId, IID_IMtCommon);
  if (!o) return 1;
  return a0 ? o->SetAiCamera(*a0) : o->GetErrCode(12);
}

uint32_t ZrtMt_OnSetAiCameraInfoCfgCmd(const TMtAiCameraInfoCfg_Api* a0, uint32_t dwSessionId) {
  CommonCmdRef o(dwSessionId, IID_IMtCommon);
  if (!o) return 1;
  return a0 ? o->OnSetAiCameraInfoCfgCmd(*a0) : o->GetErrCode(12);
}

uint32_t ZrtMt_QueryCommonIF(uint32_t, uint32_t dwSessionId) {
  CommonCmdRef o(dwSessionId, IID_IMtCommon);
  return o ? 0 : 1;
}
