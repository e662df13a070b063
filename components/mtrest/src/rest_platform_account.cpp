// Parsers of the platform's account and user answers.

#include "rest_platform_account.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>
#include <string>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "rest_platform_error.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"

namespace {

constexpr size_t kPlatformAccountTokenKept = 128;   // g_szAccountToken holds 128 characters and the zero
constexpr size_t kPlatformLoginUserNameKept = 64;

// The text of the first child element named name; false when it is missing
// or has no text.
bool PlatformAccountText(const wbXmlElement* element, const char* name, std::string& out) {
  int length = 0;
  const char* text = wbXmlChildText(name, element, &length);
  if (text == nullptr || length <= 0) return false;
  out.assign(text, static_cast<size_t>(length));
  return true;
}

mt::TRestErrorInfo PlatformAccountSuccess() {
  mt::TRestErrorInfo info;
  info.set_errorid(kRestSuccess);
  return info;
}

// "true" exactly is a success; anything else (missing included) a failure.
mt::TRestErrorInfo PlatformAccountChangeResult(const wbXmlElement* root) {
  std::string text;
  mt::TRestErrorInfo info;
  info.set_errorid(PlatformAccountText(root, "success", text) && text == "true" ? kRestSuccess : kRestErrUnreadable);
  return info;
}

void PlatformAccountChangeAnswer(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum,
                         const char* answer, const char* logText) {
  const mt::TRestErrorInfo info = PlatformAccountChangeResult(root);
  MT_LOG_INFO(kRestModule, "%s", logText);
  RestPostAnswer(answer, route, routeNum, {&info});
}

// Reads the "user" children of parent into users (no paging); returns the count.
uint32_t PlatformAccountReadUsers(const wbXmlElement* parent, mt::TMTWbParse_Quor_EntUsers& users) {
  uint32_t count = 0;
  for (int n = 0;; ++n) {
    const wbXmlElement* user = wbXmlChildAt("user", n, parent);
    if (user == nullptr) break;
    OnParseXMLEntUser(user, *users.add_user());
    ++count;
  }
  users.set_usernum(count);
  return count;
}

constexpr TRestUserFieldRow kRestUserFieldRows[] = {
    {"niid", "niid", ERestUserFieldConv::kText},
    {"jid", "jid", ERestUserFieldConv::kText},
    {"account", "account", ERestUserFieldConv::kText},
    {"email", "entmail", ERestUserFieldConv::kText},
    {"e164", "e164", ERestUserFieldConv::kText},
    {"mobile", "mobilenum", ERestUserFieldConv::kText},
    {"userDomainNiid", "userdomainniid", ERestUserFieldConv::kText},
    {"userDomainName", "userdomainname", ERestUserFieldConv::kText},
    {"deviceGuid", "deviceguid", ERestUserFieldConv::kText},
    {"nuServerId", "nuserverid", ERestUserFieldConv::kText},
    {"deviceType", "devicetype", ERestUserFieldConv::kText},
    {"enable", "enable", ERestUserFieldConv::kBool},
    {"limited", "limited", ERestUserFieldConv::kBool},
    {"name", "entname", ERestUserFieldConv::kText},
    {"brief", "brief", ERestUserFieldConv::kText},
    {"jobNum", "jobnum", ERestUserFieldConv::kText},
    {"sex", "male", ERestUserFieldConv::kMale},
    {"extNum", "extnum", ERestUserFieldConv::kText},
    {"seat", "seat", ERestUserFieldConv::kText},
    {"officeLocation", "officeLocation", ERestUserFieldConv::kText},
    {"dateOfBirth", "dateOfBirth", ERestUserFieldConv::kText},
    {"fax", "fax", ERestUserFieldConv::kText},
    {"restrictUsedOn", "restrictUsedOn", ERestUserFieldConv::kText},
    {"portrait32", "portrait32", ERestUserFieldConv::kText},
    {"portrait40", "portrait40", ERestUserFieldConv::kText},
    {"portrait64", "portrait64", ERestUserFieldConv::kText},
    {"portrait128", "portrait128", ERestUserFieldConv::kText},
    {"portrait256", "portrait256", ERestUserFieldConv::kText},
    {"enableWeibo", "enableweibo", ERestUserFieldConv::kBool},
    {"enableMeetingSMS", "enablemeetingsms", ERestUserFieldConv::kBool},
    {"enableMeeting", "enablemeeting", ERestUserFieldConv::kBool},
    {"enableHD", "enablehd", ERestUserFieldConv::kBool},
    {"enableCall", "enablecall", ERestUserFieldConv::kBool},
    {"enableRoam", "enableroam", ERestUserFieldConv::kBool},
    {"enableSatellite", "enablesatellite", ERestUserFieldConv::kBool},
    {"enableSatelliteP2P", "enablesatellitep2p", ERestUserFieldConv::kBool},
    {"weiboAdmin", "weiboadmin", ERestUserFieldConv::kBool},
    {"meetingAdmin", "meetingadmin", ERestUserFieldConv::kBool},
    {"enableBMC", "enablebmc", ERestUserFieldConv::kBool},
    {"enableUMC", "enableumc", ERestUserFieldConv::kBool},
    {"enableDCS", "enabledcs", ERestUserFieldConv::kBool},
    {"enableVRS", "enablevrs", ERestUserFieldConv::kBool},
    {"enableNM", "enablenm", ERestUserFieldConv::kBool},
    {"enableVenueMonitor", "enablevenuemonitor", ERestUserFieldConv::kBool},
    {"defaultUserDomainAdmin", "defaultuserdomainadmin", ERestUserFieldConv::kBool},
    {"enableOut", "enableout", ERestUserFieldConv::kBool},
    {"enableIncoming", "enableincoming", ERestUserFieldConv::kBool},
    {"dcsAdmin", "dcsadmin", ERestUserFieldConv::kBool},
    {"vrsAdmin", "vrsadmin", ERestUserFieldConv::kBool},
    {"nmAdmin", "nmadmin", ERestUserFieldConv::kBool},
    {"enableVideo", "enablevideo", ERestUserFieldConv::kBool},
    {"enableLive", "enablelive", ERestUserFieldConv::kBool},
    {"enablePlay", "enableplay", ERestUserFieldConv::kBool},
    {"cmsApproval", "cmsapproval", ERestUserFieldConv::kBool},
    {"editName", "editname", ERestUserFieldConv::kBool},
    {"enableFullHD", "enablefullhd", ERestUserFieldConv::kBool},
    {"enableUltraHD", "enableultrahd", ERestUserFieldConv::kBool},
    {"enableUnicat", "enableunicat", ERestUserFieldConv::kBool},
    {"enableDownload", "enabledownload", ERestUserFieldConv::kBool},
};

}  // namespace

TRestUserFieldRows RestUserFieldRows() {
  return {kRestUserFieldRows, static_cast<int>(std::size(kRestUserFieldRows))};
}

void OnParseXMLEntUserDept(const wbXmlElement* dept, mt::TMTWbParseQuorDept& record) {
  record.set_departmentid(static_cast<uint32_t>(wbXmlChildLong("departmentId", dept)));
  std::string text;
  if (PlatformAccountText(dept, "departmentName", text)) record.set_departmentname(text);
  if (PlatformAccountText(dept, "fullPath", text)) record.set_fullpath(text);
  if (PlatformAccountText(dept, "deptPosition", text)) record.set_deptposition(text);
}

void OnParseXMLEntUser(const wbXmlElement* user, mt::TMTWbParse_Quor_EntUser& record) {
  const google::protobuf::Descriptor* descriptor = record.GetDescriptor();
  const google::protobuf::Reflection* reflection = record.GetReflection();
  std::string text;
  for (const TRestUserFieldRow& row : kRestUserFieldRows) {
    if (!PlatformAccountText(user, row.element, text)) continue;
    const google::protobuf::FieldDescriptor* field = descriptor->FindFieldByName(row.field);
    if (field == nullptr) continue;  // the table test keeps every row real
    switch (row.conv) {
      case ERestUserFieldConv::kText:
        reflection->SetString(&record, field, text);
        break;
      case ERestUserFieldConv::kBool:
        reflection->SetBool(&record, field, text != "false");
        break;
      case ERestUserFieldConv::kMale:
        reflection->SetBool(&record, field, text != "0");
        break;
    }
  }
  mt::TMTWbParseQuorDepts* depts = record.mutable_wbparsequordepts();
  const wbXmlElement* deptList = wbXmlChild("depts", user);
  int read = 0;
  for (; deptList != nullptr; ++read) {
    const wbXmlElement* dept = wbXmlChildAt("dept", read, deptList);
    if (dept == nullptr) break;
    OnParseXMLEntUserDept(dept, *depts->add_quordept());
  }
  MT_LOG_DEBUG(kRestModule, "[OnParseXMLEntUser] quordept_size[%d], dwIndex[%d]", depts->quordept_size(), read);
  depts->set_deptnum(static_cast<uint32_t>(depts->quordept_size()));
}

void OnRestGetPlatformAccountTokenRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  std::string token;
  mt::TRestErrorInfo info;
  mt::TString value;
  const bool ok = PlatformAccountText(root, "accountToken", token);
  if (ok) {
    if (token.size() > kPlatformAccountTokenKept) token.resize(kPlatformAccountTokenKept);
    {
      CRestLockGuard lock;
      std::memset(g_szAccountToken, 0, sizeof(g_szAccountToken));
      std::memcpy(g_szAccountToken, token.data(), token.size());
      g_adwRestLoginState[3] = 1;
    }
    info.set_errorid(kRestSuccess);
    value.set_value(token);
  } else {
    GetRestErrorInfo(info, kRestErrUnreadable, mt::emPlatformAPI, nullptr, nullptr);
  }
  MT_LOG_INFO(kRestModule, "[OnRestGetPlatformAccountTokenRsp] error_info: %s ",
              DescribeRecord(info, {.single_line = true}).c_str());
  RestPostAnswer(ev::Ev_MT_RestGetPlatformAccountToken_Rsp, route, routeNum, {&info, ok ? &value : nullptr});
}

void OnRestPlatformAPILoginRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  std::string userName;
  mt::TRestErrorInfo info;
  if (PlatformAccountText(root, "username", userName)) {
    if (userName.size() > kPlatformLoginUserNameKept) userName.resize(kPlatformLoginUserNameKept);
    mt::TString value;
    value.set_value(userName);
    info.set_errorid(kRestSuccess);
    {
      CRestLockGuard lock;
      g_adwRestLoginState[0] = 1;
      g_bRestHasCheckApsServerAuth = 0;
      g_bRestBussPlatform = 0;
    }
    RestPostAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp, route, routeNum, {&info, &value});
    RestOnLoginFinished(true);
    return;
  }
  GetRestErrorInfo(info, kRestErrUnreadable, mt::emPlatformAPI, root, nullptr);
  RestPostAnswer(ev::Ev_MT_RestPlatformAPILogin_Rsp, route, routeNum, {&info});
  RestOnLoginFinished(false);
}

void OnRestGetAccountInfoRsp(const wbXmlElement* root, const void* userData, const TRestRouteEntry* route,
                             uint16_t routeNum) {
  mt::TMTWbParse_Quor_EntUser user;
  OnParseXMLEntUser(root, user);
  const mt::TRestErrorInfo info = PlatformAccountSuccess();
  const auto* account = static_cast<const TRestAccountUserData*>(userData);
  if (account == nullptr || account->isadding == 0) {
    RestPostAnswer(ev::Ev_MT_RestGetAccountInfo_Rsp, route, routeNum, {&info, &user});
  }
  RestPostAnswer(ev::Ev_MT_ImQueryAccountInfo_Rsp, route, routeNum, {&info, &user});
}

void OnRestQueryUserInfoRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  const mt::TRestErrorInfo info = PlatformAccountSuccess();
  mt::TMTWbParse_Quor_EntUsers page;
  for (int n = 0;; ++n) {
    const wbXmlElement* user = wbXmlChildAt("user", n, root);
    if (user == nullptr) break;
    OnParseXMLEntUser(user, *page.add_user());
    if (page.user_size() == kRestUserPageSize) {
      page.set_usernum(kRestUserPageSize);
      MT_LOG_DEBUG(kRestModule, "[OnRestQueryUserInfoRsp] users_length: %d ", static_cast<int>(page.ByteSizeLong()));
      RestPostAnswer(ev::Ev_MT_RestQueryUserInfo_Rsp, route, routeNum, {&info, &page});
      page.Clear();
    }
  }
  if (page.user_size() > 0) {
    page.set_usernum(static_cast<uint32_t>(page.user_size()));
    MT_LOG_INFO(kRestModule, "[OnRestQueryUserInfoRsp] int the end pack, users_num: %d ", page.user_size());
    RestPostAnswer(ev::Ev_MT_RestQueryUserInfo_Rsp, route, routeNum, {&info, &page});
  }
  RestPostAnswer(ev::Ev_MT_RestQueryUserInfo_Fin_Rsp, route, routeNum, {});
}

void OnRestUserListByStrRsp(const wbXmlElement* root, const void* userData, const TRestRouteEntry* route,
                            uint16_t routeNum) {
  mt::TMTWbParse_Quor_SearchUsers search;
  const uint32_t total = static_cast<uint32_t>(wbXmlChildLong("totalCount", root));
  search.set_totalcount(total);
  if (userData != nullptr) {
    // The handler keeps at most 1023 characters and the zero.
    const char* text = static_cast<const char*>(userData);
    search.set_str(std::string(text, strnlen(text, 1023)));
  }
  const uint32_t read = PlatformAccountReadUsers(wbXmlChild("users", root), *search.mutable_users());
  MT_LOG_INFO(kRestModule, "OnRestUserListByStrRsp dwTotalNum[%d] dwIndex[%d]", static_cast<int>(total),
              static_cast<int>(read));
  const mt::TRestErrorInfo info = PlatformAccountSuccess();
  RestPostAnswer(ev::Ev_MT_RestUserListByStr_Rsp, route, routeNum, {&info, &search});
}

void OnRestConditionQueryRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  mt::TMTWBParse_Quor_QueryUsers query;
  const uint32_t total = static_cast<uint32_t>(wbXmlChildLong("totalCount", root));
  query.set_totalcount(total);
  const uint32_t read = PlatformAccountReadUsers(wbXmlChild("users", root), *query.mutable_users());
  MT_LOG_INFO(kRestModule, "[OnRestConditionQueryRsp]dwTotalNum[%d], dwIndex[%d]", static_cast<int>(total),
              static_cast<int>(read));
  const mt::TRestErrorInfo info = PlatformAccountSuccess();
  RestPostAnswer(ev::Ev_MT_RestConditionQuery_Rsp, route, routeNum, {&info, &query});
}

void OnRestUpdateAccountInfoRsp(const wbXmlElement* root, const void* userData, const TRestRouteEntry* route,
                                uint16_t routeNum) {
  const mt::TRestErrorInfo info = PlatformAccountChangeResult(root);
  mt::TU32 context;
  uint32_t contextId = 0;
  if (userData != nullptr) std::memcpy(&contextId, userData, sizeof(contextId));
  context.set_value(contextId);
  MT_LOG_INFO(kRestModule, "OnRestUpdateAccountInfoRsp successful. \n");
  RestPostAnswer(ev::Ev_MT_RestUpdateAccountInfo_Rsp, route, routeNum, {&info, &context});
}

void OnRestUpdatePasswordRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  PlatformAccountChangeAnswer(root, route, routeNum, ev::Ev_MT_RestUpdatePassword_Rsp, "OnRestUpdatePasswordRsp successful. \n");
}

void OnRestUpdateBriefRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  PlatformAccountChangeAnswer(root, route, routeNum, ev::Ev_MT_RestUpdateBrief_Rsp, "OnRestUpdateBriefRsp successful. \n");
}

void OnRestPassWordByMailRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  PlatformAccountChangeAnswer(root, route, routeNum, ev::Ev_MT_RestPassWordByMail_Rsp, "OnRestPassWordByMailRsp successful. \n");
}

void OnRestResumeUserPortraitRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum) {
  MT_LOG_INFO(kRestModule, "[OnRestResumeUserPortraitRsp] .....begin  ");
  mt::TRestErrorInfo info = PlatformAccountChangeResult(root);
  info.set_apitype(mt::emPlatformAPI);
  RestPostAnswer(ev::Ev_MT_RestResumeUserPortrait_Rsp, route, routeNum, {&info});
  MT_LOG_INFO(kRestModule, "[OnRestResumeUserPortraitRsp] .....end  ");
}

void OnRestMotifyUserPortraitRsp() {
  MT_LOG_INFO(kRestModule, "OnRestMotifyUserPortraitRsp successful. \n");
  const mt::TRestErrorInfo info = PlatformAccountSuccess();
  RestPostAnswer(ev::Ev_MT_RestMotifyUserPortrait_Rsp, nullptr, 0, {&info});
}
