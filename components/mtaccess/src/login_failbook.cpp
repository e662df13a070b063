// Failed-login records and the lock-out detection.

#include "login_failbook.h"

#include "mtlog/mtlog.h"

namespace {
constexpr char kMdl[] = "MDL_MTACCESS";

// Names are kept to the record's 128 bytes, so lookups compare that prefix.
std::string Stored(const std::string& userName) {
  return userName.substr(0, CLoginFailBook::kUserNameMax);
}
}  // namespace

std::list<TLoginFailRecord>::iterator CLoginFailBook::FindIt(const std::string& userName) {
  const std::string name = Stored(userName);
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if (it->userName == name) return it;
  }
  return records_.end();
}

const TLoginFailRecord* CLoginFailBook::Find(const std::string& userName) const {
  const std::string name = Stored(userName);
  for (const auto& r : records_) {
    if (r.userName == name) return &r;
  }
  return nullptr;
}

TLoginFailCheck CLoginFailBook::Detect(const std::string& userName, uint32_t now, uint32_t loginCount,
                                       uint32_t waitMinutes) {
  MT_LOG_INFO(kMdl, "[CClientAppMng::ErrorLoginDetect ] begin check error login count ... ");
  TLoginFailCheck check;
  auto it = FindIt(userName);
  if (it == records_.end()) return check;
  check.found = true;
  MT_LOG_INFO(kMdl, "[CClientAppMng::ErrorLoginDetect] find ....\xEF\xBC\x81\n");
  MT_LOG_INFO(kMdl, "[CClientAppMng::ErrorLoginDetect] errorCount = %d ... \n", it->count);
  const uint32_t elapsed = now - it->time;  // unsigned, as the record's clock
  const uint64_t window = static_cast<uint64_t>(waitMinutes) * 60;
  if (it->count < loginCount) {
    if (elapsed <= window) {
      check.count = it->count;
      check.time = it->time;
      return check;
    }
    MT_LOG_INFO(kMdl, "[CClientAppMng::ErrorLoginDetect]min count timeout....\xEF\xBC\x81\n");
  } else {
    if (elapsed <= window) {
      check.locked = true;
      check.count = it->count;
      check.time = it->time;
      return check;
    }
    MT_LOG_INFO(kMdl, "[CClientAppMng::ErrorLoginDetect]max count timeout.....\xEF\xBC\x81\n");
  }
  records_.erase(it);
  return TLoginFailCheck{};
}

void CLoginFailBook::Record(const std::string& userName, bool found, bool failed, uint32_t now) {
  auto it = FindIt(userName);
  if (found && it != records_.end()) {
    if (failed) {
      ++it->count;
      it->time = now;
    } else {
      records_.erase(it);
    }
    return;
  }
  if (!failed) return;
  if (it != records_.end()) {
    // A record appeared since the lookup (same user): count on it.
    ++it->count;
    it->time = now;
    return;
  }
  if (userName.empty()) {
    MT_LOG_INFO(kMdl, "SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!", 0u,
                static_cast<int>(kUserNameMax), 0u, 0, __FILE_NAME__, __LINE__);
  }
  records_.push_back(TLoginFailRecord{1, now, Stored(userName)});
}
