// CRmtContactCtrl (see rmtcontactctrl.h).

#include "mtc/ctrl/rmtcontactctrl.h"

#include <cstring>

#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_cm.h"

CRmtContactCtrl::CRmtContactCtrl() {
  RegisterTableHandlers();
}

CRmtContactCtrl::~CRmtContactCtrl() = default;

uint32_t CRmtContactCtrl::RestGetAccountInfoReq(const TMTAccountManagerSystem_Api* account, uint32_t dwSessionId) {
  return ZrtMt_GetAccountInfoReq(account, dwSessionId);
}

uint32_t CRmtContactCtrl::RestUpdateBriefReq(const char* brief, uint32_t dwSessionId) {
  TMTModifyBrief_Api record;
  std::memset(&record, 0, sizeof record);
  if (brief != nullptr) {
    size_t n = strnlen(brief, sizeof record.achBrief);
    if (n == sizeof record.achBrief) {
      // Longer than the record holds: cut to its width, never inside a
      // UTF-8 character (continuation bytes are 10xxxxxx).
      n = sizeof record.achBrief - 1;
      while (n > 0 && (static_cast<unsigned char>(brief[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(record.achBrief, brief, n);
  }
  return ZrtMt_RestUpdateBriefReq(&record, dwSessionId);
}
