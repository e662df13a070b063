// CCallHistoryCtrl (see callhistoryctrl.h).

#include "mtc/ctrl/callhistoryctrl.h"

#include <cstring>

#include "mtapi/apistruct_structcontacts.h"
#include "mtapi/mtapi_cm.h"

namespace callhistory {

// EmMtRecordSearchType: the records whose description holds the key.
constexpr int32_t kSearchByDescribe = 2;

}  // namespace callhistory

CCallHistoryCtrl::CCallHistoryCtrl() {
  RegisterTableHandlers();
}

CCallHistoryCtrl::~CCallHistoryCtrl() = default;

uint32_t CCallHistoryCtrl::RecordGetInfoByKeyWordReq(const char* key, uint32_t dwCount) {
  TMTRecordSearch_Api search;
  std::memset(&search, 0, sizeof search);
  if (key != nullptr) {
    search.emType = callhistory::kSearchByDescribe;
    std::memcpy(search.tRecord.achDescribe, key, strnlen(key, sizeof search.tRecord.achDescribe - 1));
  }
  return ZrtMt_RecordGetInfoByKeyWordReq(&search, dwCount, 1);
}
