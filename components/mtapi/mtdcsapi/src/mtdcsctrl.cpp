// IMtDcsCtrl: the object's construction for the package's factory, its
// state (the account token, the login's host, the current conference) and
// its timer map (its requests are in mtdcsctrl_req.cpp, its results in
// mtdcsctrl_rslt*.cpp, the files in mtdcsctrl_replay.cpp and
// mtdcsctrl_transfer.cpp).

#include "mtdcsctrl.h"

#include <cstring>

#include "mtdcs_factory.h"
#include "mtdcsctrl_files.h"
#include "mtutils/mtutils.h"

IMtApiIF* NewDcsCtrl(void*) { return new CMtDcsCtrl; }

IMtDcsCtrl::IMtDcsCtrl() : m_files(std::make_unique<DcsFileState>()) {}

IMtDcsCtrl::~IMtDcsCtrl() { mtWipeBytes(m_achAccountToken, sizeof m_achAccountToken); }

void IMtDcsCtrl::RegTimerHandlers() {
  (void)RegTimerHandler(kDcsRetryDownloadTimer, &IMtDcsCtrl::OnRetryDownloadCache);
}

std::string IMtDcsCtrl::AccountToken() const {
  std::lock_guard<std::mutex> g(m_stateLock);
  return std::string(m_achAccountToken);
}

std::string IMtDcsCtrl::LoginHost() const {
  std::lock_guard<std::mutex> g(m_stateLock);
  return m_loginHost;
}

TDCSCreateConfResult_Api IMtDcsCtrl::CurrentConf() const {
  std::lock_guard<std::mutex> g(m_stateLock);
  return m_tCurConf;
}

void IMtDcsCtrl::SetAccountToken(std::string_view token) {
  std::lock_guard<std::mutex> g(m_stateLock);
  mtWipeBytes(m_achAccountToken, sizeof m_achAccountToken);
  const size_t n = std::min(token.size(), sizeof m_achAccountToken - 1);
  std::memcpy(m_achAccountToken, token.data(), n);
}

void IMtDcsCtrl::ClearAccountToken() {
  std::lock_guard<std::mutex> g(m_stateLock);
  mtWipeBytes(m_achAccountToken, sizeof m_achAccountToken);
}

void IMtDcsCtrl::SetCurrentConf(const TDCSCreateConfResult_Api* conf) {
  std::lock_guard<std::mutex> g(m_stateLock);
  if (conf != nullptr)
    m_tCurConf = *conf;
  else
    std::memset(&m_tCurConf, 0, sizeof m_tCurConf);
}

void IMtDcsCtrl::SetCurrentConfMode(int32_t mode) {
  std::lock_guard<std::mutex> g(m_stateLock);
  m_tCurConf.emConfmode = mode;
}
