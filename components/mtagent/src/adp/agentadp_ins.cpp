// The NMS adapter's instance: frames to and from the NMS, the session state
// machine (connect, register, heartbeat, reconnect, logout) and the parse of
// what the NMS sends. The relays and the log upload are agentadp_relay.cpp.

#include "adp/agentadp_ins.h"

#include <json/value.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <string>

#include "adp/tcp_socket.h"
#include "httpstack/httpstack.h"
#include "mtlog/mtlog.h"
#include "nms/nms_catalogue.h"
#include "nms/nms_codec.h"
#include "nms/nms_json.h"
#include "zur/post.h"

// Gives the restart's semaphore when a restart waits for the exit (agentadp_app.cpp).
bool AgentAdpGiveRestartSem();

namespace {

// ---- reassembly (receive task only)

// The stream of one connection: a socket and the session value its connect
// gave (a new one per connection, so a reused descriptor never meets the
// bytes of the connection before it).
struct TAdpRcvStream {
  uint32_t sock = 0;
  uint32_t session = 0;
  uint32_t fill = 0;
  bool dropping = false;  // an impossible frame was declared: the connection ends
  uint8_t buf[kAgtAdpMaxRecvFrame];
  char text[kAgtAdpMaxRecvFrame + 1];
};
TAdpRcvStream g_tAdpRcvStream;

// Session value of the next connection (adapter task only).
uint32_t g_dwAdpConnSession = 0;

uint32_t AdpReadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

void AdpResetStream(TAdpRcvStream& s) {
  s.sock = 0;
  s.session = 0;
  s.fill = 0;
  s.dropping = false;
}

// ---- the NMS's messages: what each eventid becomes

enum class EmAdpDest : uint8_t { kNone, kSelf, kAgent };
// Fills `out` (at most cap bytes) from the message (its text and its parsed
// object); the content length, or -1 when the message is to be dropped.
using AdpFillFn = int (*)(std::string_view text, const Json::Value& root, uint8_t* out, size_t cap);

template <class T, bool (*Parse)(std::string_view, T&)>
int AdpFillRecord(std::string_view text, const Json::Value& /*root*/, uint8_t* out, size_t cap) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (cap < sizeof(T)) return -1;
  T rec{};
  (void)Parse(text, rec);  // members that are missing or of another type stay zero
  std::memcpy(out, &rec, sizeof(T));
  return static_cast<int>(sizeof(T));
}

// The upload request: a request that lacks a member (or holds one of another
// type) still reaches the instance, with no content, so that the kept record
// is cleared; only a whole record is passed on to the agent.
int AdpFillUploadReq(std::string_view text, const Json::Value& /*root*/, uint8_t* out, size_t cap) {
  static_assert(std::is_trivially_copyable_v<TAgtUploadReq>);
  if (cap < sizeof(TAgtUploadReq)) return -1;
  TAgtUploadReq rec{};
  uint32_t event = 0;
  if (!ParseUploadReqJson(text, event, rec)) return 0;
  std::memcpy(out, &rec, sizeof(rec));
  return static_cast<int>(sizeof(rec));
}

int AdpFillReasonCode(std::string_view /*text*/, const Json::Value& root, uint8_t* out, size_t cap) {
  uint32_t code = 0;
  (void)NmsReadUInt32(root, "reasoncode", code);
  if (cap < sizeof(code)) return -1;
  std::memcpy(out, &code, sizeof(code));
  return sizeof(code);
}

int AdpFillDevId(std::string_view /*text*/, const Json::Value& root, uint8_t* out, size_t cap) {
  std::string devid;
  (void)NmsReadText(root, "devid", devid);
  if (devid.size() > cap) return -1;
  std::memcpy(out, devid.data(), devid.size());
  return static_cast<int>(devid.size());
}

struct TAdpRxRow {
  uint16_t event;
  EmAdpDest dest;
  AdpFillFn fill;  // null: no content
  uint16_t postEvent;  // event posted (the row's event unless said)
};

constexpr TAdpRxRow kAdpRxRows[] = {
    {EV_REG_ACK, EmAdpDest::kSelf, nullptr, EV_REG_ACK},
    {EV_HEARTBEAT_ACK, EmAdpDest::kSelf, nullptr, EV_HEARTBEAT_ACK},
    {EV_REG_NACK, EmAdpDest::kSelf, &AdpFillReasonCode, EV_REG_NACK},
    {EV_PFMINFO_REQ, EmAdpDest::kAgent, &AdpFillDevId, EV_PFMINFO_REQ},
    // The upload request goes to the instance, which keeps it and tells the
    // agent (a request that did not parse clears the kept one, nothing more).
    {EV_GETLOG_REQ, EmAdpDest::kSelf, &AdpFillUploadReq, kAgtAdpEvUploadReq},
    {EV_VOLUME_REQ, EmAdpDest::kAgent, nullptr, EV_VOLUME_REQ},
    {EV_CONFIG_1ST_VIDEO_FORMAT_CMD, EmAdpDest::kAgent,
     &AdpFillRecord<TAgtVideoFormatCfg, &ParseVideoFormatCfgJson>, EV_CONFIG_1ST_VIDEO_FORMAT_CMD},
    {EV_CONFIG_REG_ADDR_CMD, EmAdpDest::kAgent, &AdpFillRecord<TAgtRegAddrCfg, &ParseRegAddrCfgJson>,
     EV_CONFIG_REG_ADDR_CMD},
    {EV_CONFIG_NETWORK_CMD, EmAdpDest::kAgent, &AdpFillRecord<TAgtNetworkCfgCmd, &ParseNetworkCfgJson>,
     EV_CONFIG_NETWORK_CMD},
    {EV_CONFIG_RESTART_CMD, EmAdpDest::kAgent, nullptr, EV_CONFIG_RESTART_CMD},
    {EV_MEDIA_COLLECT_CONFIG_CMD, EmAdpDest::kAgent,
     &AdpFillRecord<TAgtMediaCollectCfg, &ParseMediaCollectCfgJson>, EV_MEDIA_COLLECT_CONFIG_CMD},
    {EV_PACKETCAPTURE_START_REQ, EmAdpDest::kNone, nullptr, 0},
    {EV_PACKETCAPTURE_STOP_REQ, EmAdpDest::kNone, nullptr, 0},
    {EV_AUDIO_VIDEO_STATUS_REQ, EmAdpDest::kNone, nullptr, 0},
};

const TAdpRxRow* AdpFindRxRow(uint32_t event) {
  for (const TAdpRxRow& row : kAdpRxRows) {
    if (row.event == event) return &row;
  }
  return nullptr;
}

// Largest content posted by a row (the device id of "EV_PFMINFO_REQ" is at
// most one frame's text).
constexpr size_t kAdpRxContentMax = 1024;

const char* AdpStateName(uint32_t state) {
  switch (state) {
    case AGT_ADP_STATE_IDLE: return "idle";
    case AGT_ADP_STATE_CONNECTED: return "connected";
    case AGT_ADP_STATE_DISCONNECTING: return "disconnecting";
    case AGT_ADP_STATE_REGED: return "reged";
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------- construction

CAgentAdpIns::CAgentAdpIns() {
  ResetMembers();
  (void)NextState(AGT_ADP_STATE_IDLE);
}

CAgentAdpIns::~CAgentAdpIns() = default;

void CAgentAdpIns::ResetMembers() {
  m_wHeartbeatTime = 10000;
  m_byHeartbeatNum = 3;
  m_byHbTimeOutNum = 0;
  m_bWaitHeartBeatAck = 0;
  m_dwServerIp = 0;
  m_wServerPort = 1727;
  m_tNmsAddr = {};
  m_hNMSNode = 0;
  m_dwConnectTimeout = 10000;
  m_bUserDisconnect = 0;
  m_dwRegTimeout = 45000;
  std::memset(&m_tDevRegInfo, 0, sizeof(m_tDevRegInfo));
  m_bNetInfoDropped = 0;
  std::memset(&m_tNetInfo, 0, sizeof(m_tNetInfo));
  m_bVerInfoDropped = 0;
  m_dwVersion = 0;
  m_bAlarmDropped = 0;
  m_vecTAlarmInfo.clear();
  m_bShouldConSrvDropped = 0;
  std::memset(&m_tSrvTypeList, 0, sizeof(m_tSrvTypeList));
  m_bConSrvConnDropped = 0;
  std::memset(&m_tSrvStateList, 0, sizeof(m_tSrvStateList));
  m_bConfInfoDropped = 0;
  std::memset(&m_tConfInfo, 0, sizeof(m_tConfInfo));
  std::memset(m_achLogFileName, 0, sizeof(m_achLogFileName));
  std::memset(m_achLogFilePath, 0, sizeof(m_achLogFilePath));
  std::memset(m_achCapFileName, 0, sizeof(m_achCapFileName));
  std::memset(&m_tUploadReq, 0, sizeof(m_tUploadReq));
  std::memset(&m_tNetCapReq, 0, sizeof(m_tNetCapReq));
  m_hLogoutNode = 0;
  m_hStaleNode = 0;
  m_bLinkBroken = 0;
}

void CAgentAdpIns::StopTimers() {
  KillTimer(AGT_ADP_TIMER_RECONNECT);
  KillTimer(AGT_ADP_TIMER_REG);
  KillTimer(AGT_ADP_TIMER_HEARTBEAT);
}

// ---------------------------------------------------------------- start-up and tear-down

uint32_t CAgentAdpIns::InsInit(uint32_t /*initParam*/) {
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::InsInit ]\n");
  // A re-created application reuses its instance object: it starts afresh.
  ResetMembers();
  (void)NextState(AGT_ADP_STATE_IDLE);
  ResetReassembly();  // no receive task runs yet
  (void)TcpSocketInit(1);
  TTcpCallBackInfo cb{};
  cb.pfnCallBack = &CAgentAdpIns::CBDataCallBack;
  (void)TcpSetCallBack(cb);
  HttpStack_Start();
  return 1;
}

void CAgentAdpIns::InsExit() {
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::InsExit ]\n");
  StopTimers();
  if (m_hLogoutNode != 0) {
    (void)TcpDisconnect(m_hLogoutNode);
    m_hLogoutNode = 0;
  }
  (void)TcpSocketClean(1);
  if (AgentAdpGiveRestartSem()) MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::InsExit ] ZurSemGive\n");
}

// ---------------------------------------------------------------- entry

uint32_t CAgentAdpIns::MessageProc(CMessage* msg) {
  if (!msg) return 0;
  const uint8_t* content = msg->content;
  const uint16_t len = msg->content ? msg->length : 0;
  switch (msg->event) {
    case EV_SETHBTIME_CMD: OnSetHBParamCmd(content, len); return 1;
    case EV_DISCONNECTED_IND: OnDisconnectedInd(msg); return 1;
    case EV_REG_REQ: OnDeviceRegReq(content, len); return 1;
    case EV_REG_ACK: OnDeviceRegAck(); return 1;
    case EV_REG_NACK: OnDeviceRegNack(content, len); return 1;
    case EV_LOGOUT_REQ: OnDeviceLogOutCmd(); return 1;
    case EV_HEARTBEAT_ACK: OnHeartBeatAck(); return 1;
    case AGT_ADP_TIMER_RECONNECT: ConnectAndRegNMS(); return 1;
    case AGT_ADP_TIMER_REG: OnDeviceRegTimeOutInd(); return 1;
    case AGT_ADP_TIMER_HEARTBEAT: OnHeartBeatTimeOutInd(); return 1;
    case kAgtAdpEvUploadReq: OnUploadReq(content, len); return 1;
    case kAgtAdpEvShowStatus: ShowStatus(); return 1;
    case kAgtAdpEvStaleDrained: m_hStaleNode = 0; return 1;
    default: return HandleRelay(msg->event, content, len) ? 1 : 0;
  }
}

void CAgentAdpIns::InstanceDump(uint32_t /*param*/) {
  // Called on the shell's task with the adapter's application held: the
  // request is posted once the call returned, and the status prints on the
  // instance's own task.
  (void)MtPostDetached(kAgtAdpSelfIid, kAgtAdpEvShowStatus, nullptr, 0);
}

int CAgentAdpIns::PostToAgent(uint16_t event, const void* content, uint16_t len) {
  return ZurPost(kAgtAdpAgentIid, event, content, len, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, MT_POST_TIMEOUT_MS);
}

int CAgentAdpIns::PostToSelf(uint16_t event, const void* content, uint16_t len) {
  return ZurPost(kAgtAdpSelfIid, event, content, len, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, MT_POST_TIMEOUT_MS);
}

// ---------------------------------------------------------------- framing

int CAgentAdpIns::SendMsg2Nms(const std::string& json) {
  if (json.empty()) return 0;
  return SendMsg2Nms(json.data(), static_cast<uint32_t>(json.size()));
}

int CAgentAdpIns::SendMsg2Nms(const char* json, uint32_t len) {
  if (m_hNMSNode == 0 || m_bLinkBroken || !json || len == 0) return 0;
  if (len > kAgtAdpMaxSendFrame - 4) return 0;
  const uint32_t total = 4 + len;
  uint8_t frame[kAgtAdpMaxSendFrame + 1];
  frame[0] = static_cast<uint8_t>(len >> 24);
  frame[1] = static_cast<uint8_t>(len >> 16);
  frame[2] = static_cast<uint8_t>(len >> 8);
  frame[3] = static_cast<uint8_t>(len);
  std::memcpy(frame + 4, json, len);
  frame[total] = 0;
  MT_LOG_DEBUG(kAgtAdpModule, "[CAgentAdpIns::SendMsg2Nms]jsonlen:%d,json:%s\n", static_cast<int>(total),
               reinterpret_cast<const char*>(frame + 4));
  const uint32_t sent = TcpSendAll(m_hNMSNode, frame, total, kAgtAdpSendTimeoutMs);
  if (sent == total) return 1;
  const int err = errno;
  MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::SendMsg2Nms]TcpSend Failed,(send lenth:%d,msglen:%d,error = %d)\n",
               static_cast<int>(sent), static_cast<int>(total), err);
  OnSendFailed();
  return 0;
}

void CAgentAdpIns::OnSendFailed() {
  // The rest of the frame cannot follow: the stream is lost. Close it and let
  // the lost-link path run as for any closed connection of ours.
  const uint32_t sock = m_hNMSNode;
  m_bLinkBroken = 1;
  (void)TcpDisconnect(sock);
  (void)PostToSelf(EV_DISCONNECTED_IND, &sock, sizeof(sock));
}

void CAgentAdpIns::ResetReassembly() { AdpResetStream(g_tAdpRcvStream); }

void CAgentAdpIns::CBDataCallBack(uint32_t sock, uint32_t session, uint8_t* data, int32_t len) {
  TAdpRcvStream& s = g_tAdpRcvStream;
  const bool same = s.sock == sock && s.session == session;
  if (len <= 0) {
    // Closed by the peer or failed: the stream ends with it. A connection
    // already ended for an impossible frame was reported then.
    const bool reported = same && s.dropping;
    if (same || s.sock == 0) AdpResetStream(s);
    if (!reported) (void)PostToSelf(EV_DISCONNECTED_IND, &sock, sizeof(sock));
    return;
  }
  if (!same) {
    AdpResetStream(s);
    s.sock = sock;
    s.session = session;
  }
  if (s.dropping || !data) return;

  uint32_t taken = 0;
  const uint32_t total = static_cast<uint32_t>(len);
  while (taken < total) {
    // Append what fits, take every whole frame, move the rest to the front.
    uint32_t n = total - taken;
    if (n > kAgtAdpMaxRecvFrame - s.fill) n = kAgtAdpMaxRecvFrame - s.fill;
    std::memcpy(s.buf + s.fill, data + taken, n);
    s.fill += n;
    taken += n;

    uint32_t pos = 0;
    while (s.fill - pos > 4) {
      const uint32_t textLen = AdpReadBe32(s.buf + pos);
      if (textLen > kAgtAdpMaxRecvFrame - 4) {
        // This frame can never complete: end the connection.
        MT_LOG_WARN(kAgtAdpModule, "[CAgentAdpIns::CBDataCallBack]msg buffer overloaded\n");
        s.fill = 0;
        s.dropping = true;
        (void)PostToSelf(EV_DISCONNECTED_IND, &sock, sizeof(sock));
        return;
      }
      if (s.fill - pos < textLen + 4) break;  // incomplete
      if (textLen == 0) {
        MT_LOG_WARN(kAgtAdpModule,
                    "SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(s.text)), static_cast<int>(sizeof(s.text)),
                    static_cast<unsigned>(reinterpret_cast<uintptr_t>(s.buf + pos + 4)), 0, __FILE_NAME__,
                    __LINE__);
      }
      std::memcpy(s.text, s.buf + pos + 4, textLen);
      s.text[textLen] = '\0';
      ParseJsonData(s.text, textLen);
      pos += textLen + 4;
    }
    if (pos > 0) {
      std::memmove(s.buf, s.buf + pos, s.fill - pos);
      s.fill -= pos;
    }
  }
}

// ---------------------------------------------------------------- received texts

void CAgentAdpIns::ParseJsonData(const char* json, uint32_t len) {
  if (!json || len == 0) return;
  const std::string_view text(json, len);
  // Not JSON (or nested too deep), not an object, no "eventid", or one that
  // is not a string: dropped without a word.
  Json::Value root;
  std::string eventName;
  if (!NmsReadObject(text, root) || !NmsReadText(root, "eventid", eventName)) return;
  uint32_t event = 0;
  (void)GetNmsEventId(eventName, event);
  const TAdpRxRow* row = AdpFindRxRow(event);
  if (!row) {
    MT_LOG_WARN(kAgtAdpModule, "[ParseJsonData]recv unknown event->%s\n", eventName.c_str());
    return;
  }
  if (row->dest == EmAdpDest::kNone) return;
  uint8_t content[kAdpRxContentMax];
  int n = 0;
  if (row->fill) {
    n = row->fill(text, root, content, sizeof(content));
    if (n < 0) return;
  }
  const void* body = n > 0 ? content : nullptr;
  if (row->dest == EmAdpDest::kSelf) {
    (void)PostToSelf(row->postEvent, body, static_cast<uint16_t>(n));
  } else {
    (void)PostToAgent(row->postEvent, body, static_cast<uint16_t>(n));
  }
}

// ---------------------------------------------------------------- session

void CAgentAdpIns::ConnectAndRegNMS() {
  const uint32_t state = CurState();
  if (state != AGT_ADP_STATE_IDLE && state != AGT_ADP_STATE_DISCONNECTING) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::ConnectAndRegNMS]%d\n", static_cast<int>(state));
    return;
  }
  if (m_hNMSNode == 0) {
    if (m_hLogoutNode != 0) {
      // A logged-out session the NMS has not closed yet. Once closed here, a
      // close the receive task reported before is in the mailbox already;
      // the marker behind it says when none can come any more.
      (void)TcpDisconnect(m_hLogoutNode);
      m_hStaleNode = m_hLogoutNode;
      m_hLogoutNode = 0;
      (void)PostToSelf(kAgtAdpEvStaleDrained);
    }
    const uint32_t session = ++g_dwAdpConnSession;
    const uint32_t sock = TcpConnect(m_tNmsAddr.m_dwNmsIp, static_cast<uint16_t>(m_tNmsAddr.m_dwNmsPort & 0xFFFF), session,
                                     m_tNmsAddr.m_achNmsIpv6, m_tNmsAddr.m_bIpv6 == 0 ? 1 : 0);
    if (sock == 0) {
      SetTimer(AGT_ADP_TIMER_RECONNECT, m_dwConnectTimeout);
      return;
    }
    m_hNMSNode = sock;
    m_bLinkBroken = 0;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::ConnectAndRegNMS]set AGT_ADP_STATE_CONNECTED m_hNMSNode[%u]\n",
              m_hNMSNode);
  (void)NextState(AGT_ADP_STATE_CONNECTED);
  std::string json;
  if (BuildDevRegReqJson(EV_REG_REQ, m_tDevRegInfo, json)) (void)SendMsg2Nms(json);
  SetTimer(AGT_ADP_TIMER_REG, m_dwRegTimeout);
}

void CAgentAdpIns::OnDeviceRegReq(const uint8_t* content, uint16_t len) {
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegReq]\n");
  const uint16_t addrLen = len < sizeof(TAgtNmsAddr) ? len : static_cast<uint16_t>(sizeof(TAgtNmsAddr));
  m_tNmsAddr = AgtAdpContent<TAgtNmsAddr>(content, addrLen);
  m_tDevRegInfo =
      AgtAdpContent<TAgtDevRegInfo>(content ? content + addrLen : nullptr, static_cast<uint16_t>(len - addrLen));
  ConnectAndRegNMS();
}

void CAgentAdpIns::OnDeviceRegTimeOutInd() {
  const uint32_t state = CurState();
  if (state != AGT_ADP_STATE_CONNECTED) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegTimeOutInd]%d\n", static_cast<int>(state));
    return;
  }
  std::string json;
  if (BuildDevRegReqJson(EV_REG_REQ, m_tDevRegInfo, json)) (void)SendMsg2Nms(json);
  SetTimer(AGT_ADP_TIMER_REG, m_dwRegTimeout);
}

void CAgentAdpIns::OnDeviceRegAck() {
  const uint32_t state = CurState();
  if (state != AGT_ADP_STATE_CONNECTED) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegAck]%d\n", static_cast<int>(state));
    return;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegAck] set AGT_ADP_STATE_REGED\n");
  (void)NextState(AGT_ADP_STATE_REGED);
  // The answer came: the registration's repeat is over.
  KillTimer(AGT_ADP_TIMER_REG);
  SendHeldReports();
  // Each session's supervision starts afresh.
  m_byHbTimeOutNum = 0;
  m_bWaitHeartBeatAck = 0;
  (void)SendHeartBeatReq2Nms();
  SetTimer(AGT_ADP_TIMER_HEARTBEAT, m_wHeartbeatTime);
  (void)PostToAgent(EV_REG_ACK);
}

void CAgentAdpIns::OnDeviceRegNack(const uint8_t* content, uint16_t len) {
  const uint32_t state = CurState();
  if (state != AGT_ADP_STATE_CONNECTED) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegNack]%d\n", static_cast<int>(state));
    return;
  }
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceRegNack]set AGT_ADP_STATE_DISCONNECTING\n");
  (void)NextState(AGT_ADP_STATE_DISCONNECTING);
  m_bUserDisconnect = 1;
  KillTimer(AGT_ADP_TIMER_REG);
  (void)TcpDisconnect(m_hNMSNode);
  m_hNMSNode = 0;
  (void)PostToAgent(EV_REG_NACK, content, len);
}

int CAgentAdpIns::SendHeartBeatReq2Nms() {
  MT_LOG_DEBUG(kAgtAdpModule, "[CAgentAdpIns::SendHeartBeatReq2Nms]\n");
  std::string json;
  if (!BuildEventOnlyJson(EV_HEARTBEAT_REQ, json)) return 0;
  return SendMsg2Nms(json);
}

void CAgentAdpIns::OnHeartBeatTimeOutInd() {
  MT_LOG_DEBUG(kAgtAdpModule, "[CAgentAdpIns::OnHeartBeatTimeOutInd]\n");
  const uint32_t state = CurState();
  if (state != AGT_ADP_STATE_REGED) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnHeartBeatTimeOutInd]%d\n", static_cast<int>(state));
    return;
  }
  if (m_bWaitHeartBeatAck) ++m_byHbTimeOutNum;
  if (m_byHbTimeOutNum < m_byHeartbeatNum) {
    (void)SendHeartBeatReq2Nms();
    m_bWaitHeartBeatAck = 1;
    SetTimer(AGT_ADP_TIMER_HEARTBEAT, m_wHeartbeatTime);
    return;
  }
  (void)TcpDisconnect(m_hNMSNode);
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnHeartBeatTimeOutInd] set AGT_ADP_STATE_DISCONNECTING\n");
  (void)NextState(AGT_ADP_STATE_DISCONNECTING);
  m_byHbTimeOutNum = 0;
  m_bWaitHeartBeatAck = 0;
  (void)PostToAgent(EV_LOGOUT_RESULT_IND);
  m_hNMSNode = 0;
  m_bUserDisconnect = 1;
  KillTimer(AGT_ADP_TIMER_RECONNECT);
  SetTimer(AGT_ADP_TIMER_RECONNECT, 10000);
}

void CAgentAdpIns::OnHeartBeatAck() {
  const uint32_t state = CurState();
  if (state != AGT_ADP_STATE_REGED) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnHeartBeatAck]%d\n", static_cast<int>(state));
    return;
  }
  MT_LOG_DEBUG(kAgtAdpModule, "[CAgentAdpIns::OnHeartBeatAck]\n");
  m_byHbTimeOutNum = 0;
  m_bWaitHeartBeatAck = 0;
}

void CAgentAdpIns::OnSetHBParamCmd(const uint8_t* content, uint16_t len) {
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnSetHBParamCmd]\n");
  uint8_t raw[3] = {};
  if (content) std::memcpy(raw, content, len < sizeof(raw) ? len : sizeof(raw));
  uint16_t period = 0;
  std::memcpy(&period, raw, sizeof(period));
  m_wHeartbeatTime = period;
  m_byHeartbeatNum = raw[2];
}

void CAgentAdpIns::OnDisconnectedInd(const CMessage* msg) {
  if (!msg) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnDisconnectedInd]pcMsg is null\n");
    return;
  }
  uint32_t sock = 0;
  if (msg->content && msg->length >= sizeof(sock)) std::memcpy(&sock, msg->content, sizeof(sock));
  // A close of the socket closed here before a connect: the old session's,
  // also when its number has passed to a newer socket meanwhile.
  const bool stale = sock != 0 && sock == m_hStaleNode;
  // The NMS closed a logged-out session's link: the receive task keeps the
  // descriptor of a link the peer ended open until its owner lets it go.
  if (!stale && sock != 0 && sock == m_hLogoutNode) {
    (void)TcpDisconnect(sock);
    m_hLogoutNode = 0;
  }
  if (sock != m_hNMSNode || stale) {
    if (stale) m_hStaleNode = 0;
    MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDisconnectedInd] dwHandle[%u] != m_hNMSNode[%u] \n", sock,
                m_hNMSNode);
    return;
  }
  const uint32_t state = CurState();
  if (state == AGT_ADP_STATE_IDLE) {
    MT_LOG_ERROR(kAgtAdpModule, "[CAgentAdpIns::OnDisconnectedInd]%d\n", static_cast<int>(state));
    return;
  }
  // Our own connection: close it here as well (an impossible frame ends it
  // while the socket is still listed; harmless when the receive task has
  // dropped it already).
  if (sock != 0) (void)TcpDisconnect(sock);
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDisconnectedInd] m_bUserDisconnect[%d] state[%d]\n",
              static_cast<int>(m_bUserDisconnect), static_cast<int>(state));
  StopTimers();
  if (!(m_bUserDisconnect && state == AGT_ADP_STATE_DISCONNECTING)) SetTimer(AGT_ADP_TIMER_RECONNECT, 45000);
  m_hNMSNode = 0;
  m_bLinkBroken = 0;
  m_byHbTimeOutNum = 0;
  m_bWaitHeartBeatAck = 0;
  m_bUserDisconnect = 0;
  (void)PostToAgent(EV_DISCONNECTED_IND);
  (void)NextState(AGT_ADP_STATE_IDLE);
}

void CAgentAdpIns::OnDeviceLogOutCmd() {
  const uint32_t state = CurState();
  MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceLogOutCmd]%d\n", static_cast<int>(state));
  if (state == AGT_ADP_STATE_REGED || state == AGT_ADP_STATE_CONNECTED) {
    MT_LOG_INFO(kAgtAdpModule, "[CAgentAdpIns::OnDeviceLogOutCmd] set AGT_ADP_STATE_DISCONNECTING m_hNMSNode[%u]\n",
                m_hNMSNode);
    std::string json;
    if (BuildEventOnlyJson(EV_LOGOUT_REQ, json)) (void)SendMsg2Nms(json);
    if (m_hNMSNode != 0 && !m_bLinkBroken) {
      // No wait here: the NMS reads the logout, closes, and the receive task
      // closes our end then.
      if (m_hLogoutNode != 0) (void)TcpDisconnect(m_hLogoutNode);
      (void)TcpShutdownWrite(m_hNMSNode);
      m_hLogoutNode = m_hNMSNode;
    }
    (void)NextState(AGT_ADP_STATE_DISCONNECTING);
  }
  // A logged-out terminal neither reconnects nor registers again by itself.
  StopTimers();
  (void)PostToAgent(EV_LOGOUT_RESULT_IND);
  m_hNMSNode = 0;
  m_bLinkBroken = 0;
  m_bUserDisconnect = 1;
  (void)NextState(AGT_ADP_STATE_IDLE);
}

void CAgentAdpIns::OnUploadReq(const uint8_t* content, uint16_t len) {
  m_tUploadReq = AgtAdpContent<TAgtUploadReq>(content, len);
  if (content == nullptr || len < sizeof(TAgtUploadReq)) return;  // did not parse: the agent is not asked
  (void)PostToAgent(EV_GETLOG_REQ);
}

// ---------------------------------------------------------------- status

void CAgentAdpIns::ShowStatus() {
  const uint32_t state = CurState();
  if (const char* name = AdpStateName(state)) {
    mtPrintf("CurStatus is %s\n", name);
  } else {
    mtPrintf("CurStatus:%d(invalid)\n", static_cast<int>(state));
  }
  const auto* ip = reinterpret_cast<const uint8_t*>(&m_dwServerIp);
  mtPrintf("m_dwServerIp:%d.%d.%d.%d, m_wServerPort:%d\n", ip[0], ip[1], ip[2], ip[3], m_wServerPort);
  mtPrintf("m_wHeartbeatTime:%d, m_byHeartbeatNum:%d, m_byHbTimeOutNum:%d, m_bWaitHeartBeatAck:%d\n",
           m_wHeartbeatTime, m_byHeartbeatNum, m_byHbTimeOutNum, static_cast<int>(m_bWaitHeartBeatAck));
  mtPrintf("NMSNode:%d, m_dwConnectTimeout:%d, m_bUserDisconnect:%d\n", static_cast<int>(m_hNMSNode),
           static_cast<int>(m_dwConnectTimeout), static_cast<int>(m_bUserDisconnect));
  const TAgtDevRegInfo& d = m_tDevRegInfo;
  mtPrintf("m_dwRegTimeout:%d,achDevId:%s,achDevType:%s,achDevVer:%s,achDevName:%s\n",
           static_cast<int>(m_dwRegTimeout), d.m_achDevId, d.m_achDevType, d.m_achDevVer, d.m_achDevName);
  mtPrintf("achOEM:%s,achOS:%s,byCpuNum:%d,achCpuType:%s,dwCpuFreq:%d,dwMemory:%d\n", d.m_achOem, d.m_achOs,
           d.m_byCpuNum, d.m_achCpuType, static_cast<int>(d.m_dwCpuFreq), static_cast<int>(d.m_dwMemory));
  mtPrintf("aps domain:%s, aps ip:%s, localip:%s, localdns:%s\n", d.m_achApsDomain, d.m_achApsIp, d.m_achLocalIp,
           d.m_achDns);
}
