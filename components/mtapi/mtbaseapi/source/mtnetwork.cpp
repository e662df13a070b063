// The network object's frame, its kept states and the handlers that keep
// them. The other handlers and every operation are rows of
// tables/handlers.tsv and tables/commands.tsv.

#include "mtapi/mtnetwork.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi_factory.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {

constexpr char kNetworkSource[] = "mtnetwork";
constexpr char kNetworkModule[] = "MDL_MTAPI_BS";

// Body `index` of the message as record type Rec; null when the message, the
// body or its type is not there (a body of another type counts as missing).
template <class Rec>
const Rec* NetworkBody(const CMtMsg* msg, uint32_t index) {
  return msg ? msg->GetBody<Rec>(index) : nullptr;
}

std::string NetworkText(const google::protobuf::Message& rec) { return DescribeRecord(rec, {.single_line = true}); }

// An information line with a record's text: head, the text, tail.
struct NetworkLine {
  const char* head;
  const char* tail;
};

void NetworkLog(const NetworkLine* line, const google::protobuf::Message& rec) {
  if (line) mtLogInfo(kNetworkSource, __LINE__, kNetworkModule, "%s%s%s", line->head, NetworkText(rec).c_str(), line->tail);
}

constexpr NetworkLine kNetworkScanLine = {"OnWIFIScanResultRsp : WifiScanResultInfo = ", "\n"};
constexpr NetworkLine kNetworkScreenNtfLine = {"OnSetWirelessScreenNtf : WifiWirelessScreenInfo = ", "\n"};
constexpr NetworkLine kNetworkScreenRspLine = {"OnGetWirelessScreenRsp : WifiWirelessScreenInfo = ", " \n"};

// Converts body 0 into a fresh record, stores it whole into the kept member
// under the object lock and posts the record as one block. `before` / `after`:
// the line written with the body's text before the conversion / after the
// member is refreshed (null: none).
template <class Rec, class Api>
uint32_t NetworkKeep(const IMtObject& obj, const CMtMsg* msg, Api& member, int (*conv)(const Rec*, Api*),
                     uint32_t event, const NetworkLine* before = nullptr, const NetworkLine* after = nullptr) {
  const Rec* body = NetworkBody<Rec>(msg, 0);
  if (!body) return 0;
  NetworkLog(before, *body);
  Api fresh{};
  (void)conv(body, &fresh);
  {
    std::lock_guard<std::mutex> lock(obj.ObjectLock());
    member = fresh;
  }
  NetworkLog(after, *body);
  (void)obj.PostMsgToObserver(event, &fresh, nullptr, sizeof fresh, 0);
  return 1;
}

// The buffer form of an answer that carries a 32-bit value and a record:
// the value, then the record's bytes (a 16-bit length).
template <class Api>
uint32_t NetworkPostPair(const IMtObject& obj, uint32_t event, uint32_t value, const Api& rec) {
  static_assert(sizeof(Api) + 4 <= kMtApiMsgBufSize);
  auto buf = std::make_unique<TMtApiMsgBuf>();  // zeroed; too large for the API task's stack
  std::memcpy(buf->abyData, &value, 4);
  std::memcpy(buf->abyData + 4, &rec, sizeof rec);
  buf->wLen = uint16_t(4 + sizeof rec);
  const uint32_t ret = obj.PostMsgToObserver(event, *buf);
  mtWipeBytes(buf->abyData, buf->wLen);
  return ret;
}

// A result (body 0, a TU32) and a record (body 1) whose conversion refreshes
// the kept member; posted as `event` in the buffer form.
template <class Rec, class Api>
uint32_t NetworkKeepResult(const IMtObject& obj, const CMtMsg* msg, Api& member, int (*conv)(const Rec*, Api*),
                           uint32_t event) {
  const mt::TU32* result = NetworkBody<mt::TU32>(msg, 0);
  const Rec* body = NetworkBody<Rec>(msg, 1);
  if (!result || !body) return 0;
  Api fresh{};
  (void)conv(body, &fresh);
  {
    std::lock_guard<std::mutex> lock(obj.ObjectLock());
    member = fresh;
  }
  (void)NetworkPostPair(obj, event, result->value(), fresh);
  return 1;
}

}  // namespace

uint32_t CMtNetwork::Init(void*) {
  InitFunctionObject();
  RegMsgHandlers();
  return 0;
}

uint32_t CMtNetwork::Exit() {
  ClearMsgHandlers();
  return 0;
}

uint32_t CMtNetwork::QueryInterface(const TMtApiGuid& iid, void** out, uint32_t) {
  return QueryOwnInterface(IID_IMtNetwork, iid, out);
}

IMtApiIF* NewMtNetwork(void*) { return new CMtNetwork; }

// ---- getters ---------------------------------------------------------------

TPPPoEState_Api IMtNetwork::GetPPPoELinkState() const {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tPPPoEState;
}

TWifiScanResultList_Api IMtNetwork::GetWifiScanResult() const {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tWifiScanResult;
}

TWifiCurDetailInfo_Api IMtNetwork::GetWifiLinkState() const {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tWifiLinkState;
}

TWifiStatisInfo_Api IMtNetwork::GetWifiStatisInfo() const {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tWifiStatisInfo;
}

TMTTime_Api IMtNetwork::GetSysDataTime() const {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tSysDataTime;
}

TMTNTPInfo_Api IMtNetwork::GetNTPSvrParam() const {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tNTPInfo;
}

TWifiWirelessScreenInfo_Api IMtNetwork::GetWirelessScreenInfo() const {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tWirelessScreenInfo;
}

// ---- handlers that keep a state ---------------------------------------------

uint32_t IMtNetwork::OnPPPoEGetLinkStateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tPPPoEState, &Pb2Api_BsItem_2, 1411);
}

uint32_t IMtNetwork::OnPPPoELinkStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tPPPoEState, &Pb2Api_BsItem_2, 1412);
}

uint32_t IMtNetwork::OnWIFIScanResultRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tWifiScanResult, &Pb2Api_TWifiScanResultList, 1422, &kNetworkScanLine);
}

uint32_t IMtNetwork::OnWIFILinkStateRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tWifiLinkState, &Pb2Api_TWifiCurDetailInfo, 1423);
}

uint32_t IMtNetwork::OnWIFILinkStateNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tWifiLinkState, &Pb2Api_TWifiCurDetailInfo, 1424);
}

uint32_t IMtNetwork::OnWIFIGetCurStatisInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tWifiStatisInfo, &Pb2Api_TWifiStatisInfo, 1427);
}

uint32_t IMtNetwork::OnSetWirelessScreenNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tWirelessScreenInfo, &Pb2Api_BsItem_5, 1492, nullptr,
                     &kNetworkScreenNtfLine);
}

uint32_t IMtNetwork::OnGetWirelessScreenRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tWirelessScreenInfo, &Pb2Api_BsItem_5, 1543, nullptr,
                     &kNetworkScreenRspLine);
}

uint32_t IMtNetwork::OnSetSysDataTimeNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tSysDataTime, &Pb2Api_TMTTime, 1437);
}

// Two names: the result of a set (1438) and the answer of a get (1439).
uint32_t IMtNetwork::OnSysDataTimeRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg && msg->GetMsgId() == ev::Ev_MT_BLL_SetSysDataTimeResult_Rsp ? 1438 : 1439;
  return NetworkKeepResult(*this, msg, m_tSysDataTime, &Pb2Api_TMTTime, event);
}

// The NTP server parameters are kept the way the system time is: the result
// of a set (1440) and the answer of a get (1442) carry the result and the
// parameters, the notification of a change (1441) the parameters alone. Each
// refreshes what GetNTPSvrParam answers.
// The notification's name, the bodies of all three and the events 1440-1442
// are our reading: the stack fixes no name for the notification and it is
// not in the session's broadcast list, so only the two answers arrive today.
uint32_t IMtNetwork::OnNTPSvrParamRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const uint32_t event = msg && msg->GetMsgId() == ev::Ev_MT_BLL_SetNTPSvrParamResult_Rsp ? 1440 : 1442;
  return NetworkKeepResult(*this, msg, m_tNTPInfo, &Pb2Api_NTPSvrParamResult, event);
}

uint32_t IMtNetwork::OnSetNTPSvrParamNtf(CMtMsg* msg, uint32_t, uint32_t) {
  return NetworkKeep(*this, msg, m_tNTPInfo, &Pb2Api_NTPSvrParamResult, 1441);
}

// The flag and the account (username and password char[33] each): 70 bytes
// in the buffer form. Not kept; the copy is wiped after the observer call.
uint32_t IMtNetwork::OnSetFtpTelnetAccountInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TBOOL32* ok = NetworkBody<mt::TBOOL32>(msg, 0);
  const mt::TMTFtpTelnetAccountInfo* account = NetworkBody<mt::TMTFtpTelnetAccountInfo>(msg, 1);
  if (!ok || !account) return 0;
  TMTFtpTelnetAccountInfo_Api api{};
  (void)Pb2Api_TMTFtpTelnetAccountInfo(account, &api);
  (void)NetworkPostPair(*this, 1457, ok->value() ? 1u : 0u, api);
  mtWipeBytes(&api, sizeof api);
  return 1;
}

