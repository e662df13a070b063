// The adapter's module state: the two session ids (atomic: the socket
// thread writes them, the MtDcs task reads them), the account token (under a
// lock), the result callback (installed before any session exists).

#include <atomic>
#include <cstring>
#include <mutex>

#include "dcsadp.h"
#include "mtlog/mtlog.h"

namespace {

constexpr char kDcsAdpStateModule[] = "MDL_MTDCS";
constexpr char kDcsAdpStateSource[] = "mtdcsadphandler";

std::atomic<uint64_t> g_u64LoginSSID{0};
std::atomic<uint64_t> g_u64ConfSSID{0};
std::atomic<PfDcsAdpCallBack> g_pfDcsAdpCallBack{nullptr};

struct TDcsAdpToken {
  std::mutex mutex;
  char achAccountToken[kDcsAdpTokenWidth] = {};
};

TDcsAdpToken& DcsAdpToken() {
  static auto* token = new TDcsAdpToken();  // lives until the process ends
  return *token;
}

}  // namespace

namespace DcsAdp {

void SetLoginSSID(uint64_t sessionId) {
  g_u64LoginSSID.store(sessionId);
  MT_LOG_DEBUG(kDcsAdpStateModule, "[DcsAdp::SetLoginSSID]: Login SSID = %llu ", static_cast<unsigned long long>(sessionId));
}

void SetConfSSID(uint64_t sessionId) {
  g_u64ConfSSID.store(sessionId);
  MT_LOG_DEBUG(kDcsAdpStateModule, "[DcsAdp::SetConfSSID]: Conf SSID = %llu ", static_cast<unsigned long long>(sessionId));
}

uint64_t GetLoginSSID() { return g_u64LoginSSID.load(); }
uint64_t GetConfSSID() { return g_u64ConfSSID.load(); }

void SetAccountToken(const char* token) {
  {
    std::lock_guard<std::mutex> lock(DcsAdpToken().mutex);
    DcsAdpCopyText(DcsAdpToken().achAccountToken, token);
  }
  mtLogInfo(kDcsAdpStateSource, __LINE__, kDcsAdpStateModule, "[DcsAdp::SetAccountToken] the account token is set");
}

std::string GetAccountToken() {
  std::lock_guard<std::mutex> lock(DcsAdpToken().mutex);
  return std::string(DcsAdpToken().achAccountToken);
}

void SetResultCallback(PfDcsAdpCallBack callback) { g_pfDcsAdpCallBack.store(callback); }

void ReportResult(uint32_t type, const void* record, uint32_t length, const void* extra, uint32_t extraLength) {
  const PfDcsAdpCallBack callback = g_pfDcsAdpCallBack.load();
  if (callback != nullptr) callback(type, record, length, extra, extraLength);
}

uint32_t SendText(uint64_t sessionId, const std::string& text) { return SendWebSocketMsg(sessionId, text.c_str()); }

}  // namespace DcsAdp
