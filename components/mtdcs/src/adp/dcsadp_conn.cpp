// The adapter's sessions: the settings and start of websocketapi, the two
// connects and closes, and the receive callback of both sessions (the
// connection events and the server's texts, run on the socket task).

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include <json/value.h>

#include "dcsadp.h"
#include "dcsadp_json.h"
#include "dcsadp_readers.h"
#include "mtlog/mtlog.h"

namespace {

constexpr char kDcsAdpConnModule[] = "MDL_MTDCS";
constexpr char kDcsAdpConnSource[] = "mtdcsadphandler";
constexpr char kDcsAdpConnWsModule[] = "MDL_WEBSOCKET";

// websocketapi's states of a key's session.
constexpr int32_t kDcsAdpConnStateEstablished = 1;
constexpr int32_t kDcsAdpConnStateClosing = 2;

// Whether DcsAdpInit started websocketapi (and DcsAdpExit has not stopped it).
std::atomic<bool> g_bDcsAdpConnStarted{false};

// websocketapi's lines, under its own module.
void DcsAdpConnWsLogSink(int level, const char* line) {
  if (line == nullptr) return;
  if (level >= MTLOG_LEVEL_ERROR) {
    mtLogError(kDcsAdpConnWsModule, "%s", line);
  } else if (level >= MTLOG_LEVEL_WARN) {
    mtLogWarn(kDcsAdpConnWsModule, "%s", line);
  } else if (level >= MTLOG_LEVEL_INFO) {
    mtLogInfoStr(kDcsAdpConnWsModule, line);  // the client's line as it stands, no source of ours
  } else {
    mtLogDebug(kDcsAdpConnWsModule, "%s", line);
  }
}

// Success of an established session reported as its connect event would.
void DcsAdpConnReportUp(uint32_t kind) {
  TDcsAdpConnectResult result;
  DcsAdpZeroRecord(result);
  result.m_bSuccess = 1;
  if (kind == emConnectLogin) {
    result.m_emErrorCode = kDcsAdpLoginSuccess;
    DcsAdp::ReportResult(emDcsAdpLoginConnectResult, &result, sizeof(result));
  } else {
    result.m_emErrorCode = kDcsAdpConfSuccess;
    DcsAdp::ReportResult(emDcsAdpConfConnectResult, &result, sizeof(result));
  }
}

// A connect refused because the session of its key is closing: no event
// of this connect follows (the closing session's own end is reported as a
// disconnect), so the failure is reported now, as a failed connect event
// would, and the service's retry or reset runs.
void DcsAdpConnReportFailed(uint32_t kind) {
  TDcsAdpConnectResult result;
  DcsAdpZeroRecord(result);
  if (kind == emConnectLogin) {
    result.m_emErrorCode = kDcsAdpLoginFailed;
    DcsAdp::ReportResult(emDcsAdpLoginConnectResult, &result, sizeof(result));
  } else {
    result.m_emErrorCode = kDcsAdpConfFailed;
    DcsAdp::ReportResult(emDcsAdpConfConnectResult, &result, sizeof(result));
  }
}

// Events 1 and 3: the slot of the session's kind takes the event's id, and
// the service hears the outcome.
void DcsAdpConnOnSessionEvent(uint32_t event, const TWsConnInfo& info) {
  const bool conf = info.dwType != emConnectLogin;
  const uint64_t sessionId = info.u64SessionID;
  if (conf) {
    DcsAdp::SetConfSSID(sessionId);
  } else {
    DcsAdp::SetLoginSSID(sessionId);
  }
  TDcsAdpConnectResult result;
  if (event == emWsEventConnect) {
    result.m_bSuccess = sessionId != 0 ? 1 : 0;
    if (conf) {
      result.m_emErrorCode = sessionId != 0 ? kDcsAdpConfSuccess : kDcsAdpConfFailed;
    } else {
      result.m_emErrorCode = sessionId != 0 ? kDcsAdpLoginSuccess : kDcsAdpLoginFailed;
    }
  } else {
    result.m_bSuccess = 0;
    result.m_emErrorCode = conf ? kDcsAdpConfDisconnect : kDcsAdpLoginDisconnect;
  }
  DcsAdp::ReportResult(conf ? emDcsAdpConfConnectResult : emDcsAdpLoginConnectResult, &result, sizeof(result));
}

// Event 2: one server text, parsed by itself, to the dispatcher.
void DcsAdpConnOnText(const char* data, uint32_t length) {
  if (data == nullptr) {
    data = "";
    length = 0;
  }
  Json::Value root;
  if (!DcsJsonParse(data, length, &root)) {
    mtPrintf("[MtDcsCallBack]: json_reader.parse Error \n");
    // Not parsed, so no key can be trusted: every value is masked.
    const std::string shown = DcsJsonMaskValues(std::string_view(data, length));
    mtPrintf("[MtDcsCallBack]: Str = %s \n", shown.c_str());
    return;
  }
  if (!root.isObject()) return;
  const Json::Value* member = DcsJsonFind(root, "msgtype");
  std::string msgtype;
  if (member != nullptr) {
    if (member->isObject() || member->isArray()) return;
    msgtype = DcsJsonText(*member);
  }
  MtDcsCallBackMsgHandle(msgtype, root);
}

}  // namespace

TDcsAdpSettings DcsAdpReadSettings() {
  TDcsAdpSettings settings;
  const char* caFile = std::getenv("MTSTACK_DCS_CA_FILE");
  if (caFile != nullptr) settings.strCaFile = caFile;
  const char* allowWs = std::getenv("MTSTACK_DCS_ALLOW_WS");
  settings.bTls = !(allowWs != nullptr && std::strcmp(allowWs, "1") == 0);
  return settings;
}

namespace DcsAdp {

uint32_t DcsAdpInit(PfDcsAdpCallBack callback) {
  mtLogRegModule(kDcsAdpConnWsModule, "websocketapi", 0);
  WsSetLogSink(&DcsAdpConnWsLogSink);
  SetResultCallback(callback);

  const TDcsAdpSettings settings = DcsAdpReadSettings();
  if (!settings.bTls) {
    mtLogInfo(kDcsAdpConnSource, __LINE__, kDcsAdpConnModule,
              "[DcsAdp::DcsAdpInit] MTSTACK_DCS_ALLOW_WS=1: the sessions use plain ws");
  }
  TWsInitOption option;
  option.bTls = settings.bTls;
  option.strCaFile = settings.strCaFile;
  const uint32_t result = InitWebSocket(option);
  if (result != kWsOk) {
    MT_LOG_ERROR(kDcsAdpConnModule, "[DcsAdp::DcsAdpInit] InitWebSocket failed. ErrorCode = %d", static_cast<int>(result));
  } else {
    g_bDcsAdpConnStarted.store(true);
  }
  return result;
}

void DcsAdpExit() {
  if (g_bDcsAdpConnStarted.exchange(false)) {
    const uint64_t loginId = GetLoginSSID();
    const uint64_t confId = GetConfSSID();
    if (loginId != 0) (void)CloseWebSocket(loginId);
    if (confId != 0) (void)CloseWebSocket(confId);
    // Every session's last event runs before this returns.
    (void)DestoryWebSocket();
  }
  SetLoginSSID(0);
  SetConfSSID(0);
}

uint32_t DcsAdpConnectWebSocket(const char* address, uint16_t port, uint32_t kind) {
  char achAddress[129];
  DcsAdpCopyText(achAddress, address);
  // The existing session's state comes with the refusal, under the same
  // lock as the decision: no second look that could see another session.
  int32_t state = -1;
  const uint32_t result = ConnectWebSocket(achAddress, port, static_cast<int>(kind), &MtDcsCallBack, &state);
  if (result == kWsOk) return kWsOk;
  if (result == kWsDuplicateConnect) {
    if (state == kDcsAdpConnStateEstablished) {
      // Only an established session is a success now.
      DcsAdpConnReportUp(kind);
    } else if (state == kDcsAdpConnStateClosing) {
      mtLogInfo(kDcsAdpConnSource, __LINE__, kDcsAdpConnModule,
                "[DcsAdp::DcsAdpConnectWebSocket] the session of kind %u is closing; the connect failed",
                static_cast<unsigned>(kind));
      DcsAdpConnReportFailed(kind);
    } else {
      // A connecting one reports its outcome with its connect event.
      mtLogInfo(kDcsAdpConnSource, __LINE__, kDcsAdpConnModule,
                "[DcsAdp::DcsAdpConnectWebSocket] the session of kind %u is not established yet; its outcome follows",
                static_cast<unsigned>(kind));
    }
    return result;
  }
  MT_LOG_ERROR(kDcsAdpConnModule, "[DcsAdp::DcsAdpConnectWebSocket] ConnectWebSocket failed. ErrorCode = %d",
               static_cast<int>(result));
  return result;
}

uint32_t DcsAdpCloseLoginWebSocket() { return CloseWebSocket(GetLoginSSID()); }

uint32_t DcsAdpCloseConfWebSocket() { return CloseWebSocket(GetConfSSID()); }

}  // namespace DcsAdp

void MtDcsCallBack(TWsCallbackMsg msg) {
  try {
    switch (msg.dwEvent) {
      case emWsEventConnect:
      case emWsEventClosed:
        if (msg.pData == nullptr) return;
        DcsAdpConnOnSessionEvent(msg.dwEvent, *static_cast<const TWsConnInfo*>(msg.pData));
        return;
      case emWsEventData:
        DcsAdpConnOnText(static_cast<const char*>(msg.pData), msg.dwLen);
        return;
      default:
        return;
    }
  } catch (const std::exception& e) {
    // Nothing may leave the socket task's callback.
    MT_LOG_ERROR(kDcsAdpConnModule, "[MtDcsCallBack] event %u dropped: %s", static_cast<unsigned>(msg.dwEvent),
                 e.what());
  } catch (...) {
    MT_LOG_ERROR(kDcsAdpConnModule, "[MtDcsCallBack] event %u dropped", static_cast<unsigned>(msg.dwEvent));
  }
}
