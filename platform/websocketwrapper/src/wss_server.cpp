// The listening server, the version text and the wssver command.

#include <mutex>

#include "wss_core.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

constexpr const char* kWssVersionText = "wsswrapperlib_v2.2.1.r18216";

int WssVerCommand() {
  ZurPrintf(1, 1, "wsswrapperlib build time: %s %s ver:%s\n", __DATE__, __TIME__, kWssVersionText);
  ZurPrintf(1, 1, "libwebsockets version: %s\n", lws_get_library_version());
  return 0;
}

}  // namespace

const char* WssVersion() { return kWssVersionText; }

void WssContextLive(int delta) {
  // wssver comes with the contexts: registered again whenever a context is
  // made while none lives (the platform may have emptied the command table
  // since the last ones went). Not once per context: the shell keeps the
  // first of two commands of one name, so a second entry would only take a
  // place of the table, and a program that makes contexts again and again
  // would fill it.
  static std::mutex mu;
  static int live = 0;
  std::lock_guard<std::mutex> lock(mu);
  if (delta > 0 && live == 0) ZurRegCommand("wssver", ZUR_CMD_FN(&WssVerCommand), "");
  live += delta;
}

CWSSServerBase::CWSSServerBase(ConnFactory make, size_t rxSize, size_t txSize)
    : m_fnMake(make), m_nRxSize(rxSize), m_nTxSize(txSize) {}

CWSSServerBase::~CWSSServerBase() { StopServer(); }

int32_t CWSSServerBase::InitServer(const TWSSContextInfo* info) {
  if (info == nullptr) return -1;
  if (m_pContext != nullptr) return 0;
  int stage = 0;
  m_pContext = WssContextCore::Create(*info, WssContextCore::Role::kServer, m_nRxSize, m_nTxSize, m_fnMake, &stage);
  if (m_pContext != nullptr) return 0;
  if (stage == 2) {
    WssLog(LLL_ERR, "CWServer::InitServer ZurTaskCreate failed\n");
    return -2;
  }
  WssLog(LLL_ERR, "CWServer::InitServer lws_c reate_context failed\n");
  return -1;
}

void CWSSServerBase::StopServer() {
  CWSSContext* context = m_pContext;
  m_pContext = nullptr;
  WssContextCore::DestroyFromAnyThread(context);
}

int CWSSServerBase::getListenPort() const {
  if (m_pContext == nullptr || m_pContext->GetLwsContext() == nullptr) return 0;
  lws_vhost* vhost = lws_get_vhost_by_name(m_pContext->GetLwsContext(), "default");
  return vhost != nullptr ? lws_get_vhost_listen_port(vhost) : 0;
}
