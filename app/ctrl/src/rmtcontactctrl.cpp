// CRmtContactCtrl (see rmtcontactctrl.h).

#include "mtc/ctrl/rmtcontactctrl.h"

#include <cstring>

#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_cm.h"
#include "mtxml/utf8_cut.h"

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
  // Longer than the record holds: cut to its width, never inside a UTF-8
  // character.
  XmlUtf8CopyCut(brief, record.achBrief);
  return ZrtMt_RestUpdateBriefReq(&record, dwSessionId);
}
