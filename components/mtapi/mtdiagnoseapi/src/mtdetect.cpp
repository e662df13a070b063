// IMtDetect's hand-written parts: the text and struct commands, the
// handlers (every one: the kept states, the 32-bit values, texts and flags,
// the capture file list, the server test) and the getters with their entry
// functions. The other commands are rows of tables/dgns/commands_detect.tsv.

#include "mtdetect.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structdevice.h"
#include "mtapi/apistruct_structnet.h"
#include "mtdgns_factory.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structdevice.pb.h"
#include "structnet.pb.h"

namespace {

constexpr char kDetectSource[] = "mtdetect";
// The two timing answers log under the base package's module.
constexpr char kDetectTimeModule[] = "MDL_MTAPI_BS";

constexpr uint32_t kEvNetCaptureState = 1048;
constexpr uint32_t kEvExportNetCapture = 1049;
constexpr uint32_t kEvExportLogProgress = 1050;
constexpr uint32_t kEvExportLog = 1051;
constexpr uint32_t kEvOsdSnapshotBrowse = 7082;
constexpr uint32_t kEvSyncTooltipBox = 7083;
constexpr uint32_t kEvNetCapFileList = 7085;
constexpr uint32_t kEvCurCapStatus = 7088;
constexpr uint32_t kEvServerTest = 7089;
constexpr uint32_t kEvIsDbgCfgExist = 7114;
constexpr uint32_t kEvExportNetCaptureProgress = 7115;
constexpr uint32_t kEvDeleteNetCapFile = 7116;
constexpr uint32_t kEvTermKeepMicrophoneInfo = 7117;
constexpr uint32_t kEvExportDiagInfo = 7150;
constexpr uint32_t kEvExportDiagInfoProgress = 7151;
constexpr uint32_t kEvPacketDurationTime = 7153;
constexpr uint32_t kEvElectricFan = 7156;
constexpr uint32_t kEvElectricFanTime = 7157;
constexpr uint32_t kEvUploadZip = 7158;

// The text field of 7150: at most 127 characters and a zero.
constexpr size_t kDiagInfoTextField = 128;

// Body `i` as a 32-bit value: a TU32 or a TS32 (its bits as they are).
bool Value32(const CMtMsg& msg, uint32_t i, uint32_t* out) {
  if (const auto* u = msg.GetBody<mt::TU32>(i)) {
    *out = u->value();
    return true;
  }
  if (const auto* s = msg.GetBody<mt::TS32>(i)) {
    *out = static_cast<uint32_t>(s->value());
    return true;
  }
  return false;
}

}  // namespace

IMtApiIF* NewDgnsDetect(void*) { return new CMtDetect; }

void IMtDetect::ResetMemberState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  std::memset(&m_tNetCaptureState, 0, sizeof m_tNetCaptureState);
  std::memset(&m_tNetStatus, 0, sizeof m_tNetStatus);
  std::memset(&m_tCurCapStatus, 0, sizeof m_tCurCapStatus);
}

// ---- commands written by hand ------------------------------------------------------

uint32_t IMtDetect::PostText(const char* name, const char* text) const {
  if (text == nullptr) return 1;
  mt::TString body;
  body.set_value(text);
  return PostBodies(name, &body);
}

uint32_t IMtDetect::ExportNetCaptureReq(const char* a0) { return PostText(ev::Ev_MT_BLL_ExportNetCapture_Req, a0); }

uint32_t IMtDetect::ExportLogReq(const char* a0) { return PostText(ev::Ev_MT_BLL_ExportLog_Req, a0); }

uint32_t IMtDetect::SyncTooltipBoxCmd(const char* a0) { return PostText(ev::Ev_MT_BLL_SyncTooltipBox_Cmd, a0); }

uint32_t IMtDetect::ExportDiagInfoCmd(const char* a0) { return PostText(ev::Ev_MT_BLL_ExportDiagInfo_Cmd, a0); }

uint32_t IMtDetect::BandwidthTestCmd(const TMtNTSAddr_Api* a0) {
  if (a0 == nullptr) return 1;
  mt::TMtNTSAddr addr;
  if (Api2Pb_TMtNTSAddr(a0, &addr) != 1) return 1;
  return PostBodies(ev::Ev_MT_BLL_BandwidthTest_Cmd, &addr);
}

// The service's path and function names travel as they are: the service
// manager's load-directory gate is the one that judges them.
uint32_t IMtDetect::ThreadDetectRegCmd(TMTServiceInfo_Api a0) {
  mt::TServiceInfo info;
  if (Api2Pb_TServiceInfo(&a0, &info) != 1) return 1;  // an enumeration outside its members
  return PostBodies(ev::Ev_MT_BLL_ThreadDetectRegCmd, &info);
}

// ---- getters ------------------------------------------------------------------------

TNetCaptureState_Api IMtDetect::GetNetCaptureState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tNetCaptureState;
}

TMTNetStatus_Api IMtDetect::GetBandwidthTestResult() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tNetStatus;
}

TNetCapStatus_Api IMtDetect::GetCurCapStatus() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tCurCapStatus;
}

// ---- handler helpers ---------------------------------------------------------------

uint32_t IMtDetect::OnValue(CMtMsg* msg, uint32_t event, uint32_t* value) {
  if (msg == nullptr || !Value32(*msg, 0, value)) return 0;
  (void)PostMsgToObserver(event, value, nullptr, sizeof *value, 0);
  return 1;
}

uint32_t IMtDetect::OnValue(CMtMsg* msg, uint32_t event) {
  uint32_t v = 0;
  return OnValue(msg, event, &v);
}

uint32_t IMtDetect::OnTime(CMtMsg* msg, uint32_t event, const char* handler) {
  uint32_t v = 0;
  if (!OnValue(msg, event, &v)) return 0;
  mtLogInfo(kDetectSource, __LINE__, kDetectTimeModule, "%s: dwTime=%d", handler, int(v));
  return 1;
}

uint32_t IMtDetect::OnText(CMtMsg* msg, uint32_t event) {
  const mt::TString* text = msg ? msg->GetBody<mt::TString>(0) : nullptr;
  if (text == nullptr) return 0;
  const std::string& s = text->value();
  (void)PostMsgToObserver(event, s.c_str(), nullptr, static_cast<uint32_t>(s.size() + 1), 0);
  return 1;
}

uint32_t IMtDetect::OnFlag(CMtMsg* msg, uint32_t event, bool postResult) {
  const mt::TBOOL32* flag = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (flag == nullptr) return 0;
  const uint32_t v = flag->value() ? 1 : 0;
  const uint32_t posted = PostMsgToObserver(event, &v, nullptr, sizeof v, 0);
  return postResult ? posted : 1;
}

// ---- the kept states ------------------------------------------------------------------

uint32_t IMtDetect::OnNetCaptureState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t state = 0;
  const mt::TMTTime* time = msg ? msg->GetBody<mt::TMTTime>(1) : nullptr;
  if (msg == nullptr || !Value32(*msg, 0, &state) || time == nullptr) return 0;
  TNetCaptureState_Api copy{};
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tNetCaptureState, 0, sizeof m_tNetCaptureState);
    m_tNetCaptureState.dwCapState = state;
    (void)Pb2Api_TMTTime(time, &m_tNetCaptureState.tTime);
    copy = m_tNetCaptureState;
  }
  (void)PostMsgToObserver(kEvNetCaptureState, &copy, nullptr, sizeof copy, 0);
  return 1;
}

// Kept for GetBandwidthTestResult only: the session's data share raises the
// one 1052 of this notification.
uint32_t IMtDetect::OnBandwidthTestResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TMTNetStatus* status = msg ? msg->GetBody<mt::TMTNetStatus>(0) : nullptr;
  if (status == nullptr) return 0;
  TMTNetStatus_Api converted{};
  (void)Pb2Api_TMTNetStatus(status, &converted);
  std::lock_guard<std::mutex> lock(ObjectLock());
  m_tNetStatus = converted;
  return 1;
}

uint32_t IMtDetect::OnGetCurCapStatus_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* b0 = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  const mt::TMTTime* b1 = msg ? msg->GetBody<mt::TMTTime>(1) : nullptr;
  const mt::TU32* b2 = msg ? msg->GetBody<mt::TU32>(2) : nullptr;
  const mt::TU32* b3 = msg ? msg->GetBody<mt::TU32>(3) : nullptr;
  if (b0 == nullptr || b1 == nullptr || b2 == nullptr || b3 == nullptr) return 0;
  TNetCapStatus_Api copy{};
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tCurCapStatus, 0, sizeof m_tCurCapStatus);
    m_tCurCapStatus.dwState = b0->value();
    (void)Pb2Api_TMTTime(b1, &m_tCurCapStatus.tTime);
    m_tCurCapStatus.dwParam1 = b2->value();
    m_tCurCapStatus.dwParam2 = b3->value();
    copy = m_tCurCapStatus;
  }
  (void)PostMsgToObserver(kEvCurCapStatus, &copy, nullptr, sizeof copy, 0);
  return 1;
}

// ---- 32-bit values ------------------------------------------------------------------

uint32_t IMtDetect::OnExportNetCapture_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnValue(msg, kEvExportNetCapture);
}

uint32_t IMtDetect::OnExportLog_Rsp(CMtMsg* msg, uint32_t, uint32_t) { return OnValue(msg, kEvExportLog); }

uint32_t IMtDetect::OnExportLogProgress_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnValue(msg, kEvExportLogProgress);
}

uint32_t IMtDetect::OnExportNetCaptureProgress_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnValue(msg, kEvExportNetCaptureProgress);
}

uint32_t IMtDetect::OnDeleteNetCapFile_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnValue(msg, kEvDeleteNetCapFile);
}

uint32_t IMtDetect::OnExportDiagInfoProgress_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnValue(msg, kEvExportDiagInfoProgress);
}

uint32_t IMtDetect::OnGetPacketDurationTime_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnTime(msg, kEvPacketDurationTime, "OnGetPacketDurationTime_Rsp");
}

uint32_t IMtDetect::OnGetElectricFanTime_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnTime(msg, kEvElectricFanTime, "OnGetElectricFanTime_Rsp");
}

// The value, then a 128-byte text field: at most 127 characters of the
// optional text (all zero without one).
uint32_t IMtDetect::OnExportDiagInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  uint32_t v = 0;
  if (msg == nullptr || !Value32(*msg, 0, &v)) return 0;
  char text[kDiagInfoTextField] = {};
  if (const mt::TString* s = msg->GetBody<mt::TString>(1)) {
    const size_t n = std::min(s->value().size(), kDiagInfoTextField - 1);
    std::memcpy(text, s->value().data(), n);
  }
  (void)PostMsgToObserver(kEvExportDiagInfo, &v, text, sizeof v, sizeof text);
  return 1;
}

// ---- texts and flags ------------------------------------------------------------------

uint32_t IMtDetect::OnSyncTooltipBox_Ntf(CMtMsg* msg, uint32_t, uint32_t) { return OnText(msg, kEvSyncTooltipBox); }

uint32_t IMtDetect::OnTermKeepMicrophoneInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnText(msg, kEvTermKeepMicrophoneInfo);
}

uint32_t IMtDetect::OnOsdSnapshotBrowse_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnFlag(msg, kEvOsdSnapshotBrowse, false);
}

uint32_t IMtDetect::OnGetIsDbgCfgExist_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnFlag(msg, kEvIsDbgCfgExist, true);
}

uint32_t IMtDetect::OnElectricFan_Ntf(CMtMsg* msg, uint32_t, uint32_t) { return OnFlag(msg, kEvElectricFan, false); }

// ---- records --------------------------------------------------------------------------

uint32_t IMtDetect::OnGetNetCapFileList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TNetCapFileList* list = msg ? msg->GetBody<mt::TNetCapFileList>(0) : nullptr;
  if (list == nullptr) return 0;
  TNetCapFileList_Api files;
  std::memset(&files, 0, sizeof files);
  (void)Pb2Api_TNetCapFileList(list, &files);
  (void)PostMsgToObserver(kEvNetCapFileList, &files, nullptr, sizeof files, 0);
  return 1;
}

uint32_t IMtDetect::OnDiagnoseServerTest_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TServerTestResult* result = msg ? msg->GetBody<mt::TServerTestResult>(0) : nullptr;
  if (result == nullptr) return 0;
  TServerTestResult_Api r;
  std::memset(&r, 0, sizeof r);
  (void)Pb2Api_TServerTestResult(result, &r);
  return PostMsgToObserver(kEvServerTest, &r, nullptr, sizeof r, 0);
}

// Whatever it carries: an event without data.
uint32_t IMtDetect::OnUploadZip_Ntf(CMtMsg*, uint32_t, uint32_t) {
  (void)PostMsgToObserver(kEvUploadZip, nullptr, nullptr, 0, 0);
  return 1;
}
