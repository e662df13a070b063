#include "fileshare/fileShareClient.h"

#include <cstring>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"

namespace fileShareClient_cpp {

constexpr uint64_t kProgressIntervalMs = 1000;

void PutBytes(std::vector<uint8_t>* out, const void* data, size_t len) {
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + len);
}

}  // namespace fileShareClient_cpp

// ---------------------------------------------------------------- FileShareClient

FileShareClient::FileShareClient() = default;

FileShareClient::~FileShareClient() {
  DiscardInBandDestination();
  CloseStream();
}

void FileShareClient::CloseStream() {
  if (m_stream != nullptr) {
    m_stream->Close();
    delete m_stream;  // the counter deletes the source it wraps
  }
  m_stream = nullptr;
  m_pCounter = nullptr;
}

void FileShareClient::OnUpdateBytes(size_t bytes) { m_dwBytes = bytes; }

void FileShareClient::OnNextEntry(const std::string& name) {
  CopyXmppText(name.c_str(), m_szCurFileName, sizeof m_szCurFileName);
}

void FileShareClient::OnUpdateProgress(uint64_t total, const char* current_file) {
  const uint64_t now = JGetTickCount();
  if (m_bReported && now - m_dwLastReportTick < fileShareClient_cpp::kProgressIntervalMs) return;
  const uint64_t elapsed = m_bReported ? now - m_dwLastReportTick : 0;
  const uint64_t moved = m_dwBytes - m_dwLastReportBytes;
  const uint64_t rate = elapsed > 0 ? moved * 1000 / elapsed : 0;
  uint32_t percent = 0;
  if (total > 0 && total != UINT64_MAX) {
    const uint64_t p = m_dwBytes >= total ? 100 : m_dwBytes * 100 / total;
    percent = static_cast<uint32_t>(p);
  }
  m_bReported = true;
  m_dwLastReportTick = now;
  m_dwLastReportBytes = m_dwBytes;
  if (g_pfnOnMessage == nullptr) return;
  // Handle, percent, bytes, rate and the current entry with its terminator,
  // end to end.
  std::vector<uint8_t> data;
  const uint64_t handle = reinterpret_cast<uintptr_t>(this);
  fileShareClient_cpp::PutBytes(&data, &handle, sizeof handle);
  fileShareClient_cpp::PutBytes(&data, &percent, sizeof percent);
  fileShareClient_cpp::PutBytes(&data, &m_dwBytes, sizeof m_dwBytes);
  fileShareClient_cpp::PutBytes(&data, &rate, sizeof rate);
  const char* name = current_file != nullptr ? current_file : "";
  const size_t name_len = strnlen(name, 19972);
  if (name_len <= 19971) fileShareClient_cpp::PutBytes(&data, name, name_len + 1);
  g_pfnOnMessage(ON_FILE_PROGRESS, &g_cJingleData, g_cJingleData.GetAppHandle(), data.data(),
                 static_cast<uint32_t>(data.size()));
}
