// Error records of the REST answers and the expiry notifications.

#include "rest_platform_error.h"

#include <json/json.h>

#include <string>

#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "structim.pb.h"
#include "webapi/loweibo.h"

namespace {

// One row per expiry code: the notification and whether it carries the record.
struct TRestExpiryRow {
  uint32_t errorId;
  const char* name;
  bool withRecord;
};
constexpr TRestExpiryRow kRestExpiryRows[] = {
    {kRestErrSsoCookieExpired, ev::Ev_MT_RestUserSSOCookieExpired_Ntf, true},
    {kRestErrSessionExpired, ev::Ev_MT_RestUserSessionExpired_Ntf, true},
    {kRestErrTokenExpired, ev::Ev_MT_RestUserTokenExpired_Ntf, false},
};

// A notification travels without route: every subscriber of the name gets it.
void RestErrorPostExpiry(const mt::TRestErrorInfo& info) {
  for (const TRestExpiryRow& row : kRestExpiryRows) {
    if (row.errorId != info.errorid()) continue;
    RestPostAnswer(row.name, nullptr, 0, {row.withRecord ? &info : nullptr});
    return;
  }
}

}  // namespace

mt::APIType RestErrorApiType(int32_t apiType) {
  return mt::APIType_IsValid(apiType) ? static_cast<mt::APIType>(apiType) : mt::emUnknownAPI;
}

void GetRestErrorInfo(mt::TRestErrorInfo& info, uint32_t nErrorCode, int32_t apiType, const wbXmlElement* root,
                      const char* idKey) {
  MT_LOG_INFO(kRestModule, "[GetRestErrorInfo] nErrorCode: %d ", static_cast<int>(nErrorCode));
  info.set_apitype(RestErrorApiType(apiType));
  if (root != nullptr) {
    const uint32_t code = static_cast<uint32_t>(wbXmlChildLong("code", root));
    info.set_errorid(code);
    MT_LOG_INFO(kRestModule, "[GetRestErrorInfo] xml code: %d ", static_cast<int>(code));
    if (idKey != nullptr && idKey[0] != '\0') {
      const uint32_t id = static_cast<uint32_t>(wbXmlChildLong(idKey, root));
      AppendRestErrorParam(info, id);
      MT_LOG_INFO(kRestModule, "[GetRestErrorInfo] pReqParam code: %d ", static_cast<int>(id));
    }
    int length = 0;
    if (const char* text = wbXmlChildText("error", root, &length); text != nullptr && length > 0) {
      info.set_errorinfo(std::string(text, static_cast<size_t>(length)));
      MT_LOG_INFO(kRestModule, "[GetRestErrorInfo] pErrorInfo: %s ", info.errorinfo().c_str());
    }
  } else {
    info.set_errorid(nErrorCode);
  }
  RestErrorPostExpiry(info);
  MT_LOG_INFO(kRestModule, "[GetRestErrorInfo] nErrorCode:%d, error info: %s", static_cast<int>(nErrorCode),
              DescribeRecord(info, {.single_line = true}).c_str());
}

void GetRestMeetingErrorInfo(mt::TRestErrorInfo& info, uint32_t nErrorCode, int32_t apiType,
                             const Json::Value& answer) {
  info.set_apitype(RestErrorApiType(apiType));
  uint32_t errorId = 0;
  std::string description;
  if (answer.isObject()) {
    const Json::Value& code = answer["error_code"];
    if (code.isUInt()) {
      errorId = code.asUInt();
    } else if (!code.isNull()) {
      MT_LOG_ERROR(kRestModule, "[GetRestMeetingErrorInfo] TRestErrorInfo: error_code is no unsigned number");
    }
    const Json::Value& text = answer["description"];
    if (text.isString()) {
      description = text.asString();
    } else if (!text.isNull()) {
      MT_LOG_ERROR(kRestModule, "[GetRestMeetingErrorInfo] TRestErrorInfo: description is no text");
    }
  } else if (!answer.isNull()) {
    MT_LOG_ERROR(kRestModule, "[GetRestMeetingErrorInfo] TRestErrorInfo: answer is no object");
  }
  info.set_errorid(errorId);
  info.set_errorinfo(description);
  RestErrorPostExpiry(info);
  MT_LOG_INFO(kRestModule, "[GetRestMeetingErrorInfo] nErrorCode:%d, error: %d", static_cast<int>(nErrorCode),
              static_cast<int>(errorId));
}

void AppendRestErrorParam(mt::TRestErrorInfo& info, uint32_t value) { info.add_params(value); }

void RestPostErrorAnswer(std::string_view answer, uint32_t code, int32_t apiType, const TRestRouteEntry* route,
                         uint16_t routeNum) {
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, code, apiType, nullptr, nullptr);
  RestPostAnswer(answer, route, routeNum, {&info});
}
