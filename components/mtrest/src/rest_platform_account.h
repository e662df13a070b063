#pragma once
// Parsers of the platform's account and user answers (XML under /api5/ and
// /api5/ams/): account token, platform login, account information, the user
// queries, the account changes and the portrait answers. ApiCallBack_ calls
// them on the web-API client's network thread after a 200 answer whose root
// is not "errorCode"; each posts its answers along the saved route.

#include <cstdint>

#include "rest_common.h"

namespace mt {
class TMTWbParse_Quor_EntUser;
class TMTWbParseQuorDept;
}  // namespace mt
struct wbXmlElement;

// Page size of the batch user query.
inline constexpr int kRestUserPageSize = 10;

void OnRestGetPlatformAccountTokenRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestPlatformAPILoginRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
// userData: the request's TRestAccountUserData (may be null).
void OnRestGetAccountInfoRsp(const wbXmlElement* root, const void* userData, const TRestRouteEntry* route,
                             uint16_t routeNum);
void OnRestQueryUserInfoRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
// userData: the searched name, a terminated text (may be null).
void OnRestUserListByStrRsp(const wbXmlElement* root, const void* userData, const TRestRouteEntry* route,
                            uint16_t routeNum);
void OnRestConditionQueryRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
// userData: the request's context id, one uint32_t (may be null).
void OnRestUpdateAccountInfoRsp(const wbXmlElement* root, const void* userData, const TRestRouteEntry* route,
                                uint16_t routeNum);
void OnRestUpdatePasswordRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestUpdateBriefRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestPassWordByMailRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestResumeUserPortraitRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnRestMotifyUserPortraitRsp();

// The enterprise user of every user answer, read from a user element.
void OnParseXMLEntUser(const wbXmlElement* user, mt::TMTWbParse_Quor_EntUser& record);
// One department of a user, read from a "dept" element.
void OnParseXMLEntUserDept(const wbXmlElement* dept, mt::TMTWbParseQuorDept& record);

// The rows of OnParseXMLEntUser: XML element, field of
// TMTWbParse_Quor_EntUser, conversion. Tests check every field exists.
enum class ERestUserFieldConv : uint8_t { kText, kBool, kMale };
struct TRestUserFieldRow {
  const char* element;
  const char* field;
  ERestUserFieldConv conv;
};
struct TRestUserFieldRows {
  const TRestUserFieldRow* rows;
  int count;
};
TRestUserFieldRows RestUserFieldRows();
