// Client applications, their authentication objects and the settings table.

#include "login_auth.h"

#include <cstring>

#include "access_sdk.h"
#include "mtlog/mtlog.h"
#include "structcommon.pb.h"

namespace {

constexpr char kMdl[] = "MDL_MTACCESS";

// One row per application type, in EmClientAppType order: single login, kick
// old, allowed authentication types (user name and password, inner,
// dynamic) and the per-type rule of the third-party client.
struct TClientAppRow {
  uint32_t appType;
  uint32_t singleLogin;
  uint32_t kickOld;
  uint32_t allowUserPwd;
  uint32_t allowInner;
  uint32_t allowDynamic;
  bool kickBySameUserName;  // user name and password: SetKickRule(1, 0); dynamic: SetKickedByLast(0)
};
constexpr TClientAppRow kClientAppRows[kClientAppNum] = {
    {0, 1, 0, 0, 1, 0, false},  // emClientAppOsd
    {1, 1, 0, 0, 1, 0, false},  // emClientAppWebService
    {2, 1, 1, 1, 1, 1, false},  // emClientAppOrbShare
    {3, 1, 1, 1, 1, 1, false},  // emClientAppOrbRemote
    {4, 1, 1, 1, 0, 0, false},  // emClientAppOrbMTC
    {5, 1, 0, 1, 1, 1, false},  // emClientAppOrbWindows
    {6, 1, 0, 1, 1, 1, false},  // emClientAppOrbAndroid
    {7, 1, 0, 1, 1, 1, false},  // emClientAppOrbIOS
    {8, 0, 0, 1, 0, 1, true},   // emClientAppThirdParty
    {9, 0, 0, 1, 1, 1, false},  // emClientAppPexdora
};

constexpr const char* kAppTypeNames[] = {
    "emClientAppOsd",        "emClientAppWebService", "emClientAppOrbShare",   "emClientAppOrbRemote",
    "emClientAppOrbMTC",     "emClientAppOrbWindows", "emClientAppOrbAndroid", "emClientAppOrbIOS",
    "emClientAppThirdParty", "emClientAppPexdora",    "emClientAppMTCEnd",
};
constexpr const char* kAuthTypeNames[] = {"emUserNamePwdAuth", "emInnerPwdAuth", "emDynamicAuth", "emAuthEnd"};

}  // namespace

const char* ClientAppTypeName(uint32_t appType) {
  return appType < std::size(kAppTypeNames) ? kAppTypeNames[appType] : "unknown";
}
const char* AuthTypeName(uint32_t authType) {
  return authType < std::size(kAuthTypeNames) ? kAuthTypeNames[authType] : "unknown";
}

// ---- authentication objects

void CAbstructAuth::Print() const {
  mtPrintf("bAllowed:%d\n", bAllowed);
  for (uint16_t idx : m_setLogined) mtPrintf("SdkIdx:%d\n", idx);
}

uint32_t CUserNamePwdAuth::HandleLogin(int idx, mt::TMtcLoginRet& ret) {
  ret.set_result(true);
  if (m_bKickedBySameUserName == 0) return 1;
  CConnectSdkMng* sdk = CConnectSdkMng::GetInstance();
  const TSdkInfo* newSlot = sdk->GetSdkByIdx(idx);
  if (newSlot == nullptr) return 1;
  for (uint16_t old : m_setLogined) {
    const TSdkInfo* oldSlot = sdk->GetSdkByIdx(old);
    if (oldSlot == nullptr || old == idx) continue;
    if (std::strncmp(oldSlot->username, newSlot->username, sizeof(oldSlot->username)) == 0) {
      if (kick_) kick_(old, idx, ret);
      break;
    }
  }
  return 1;
}

void CUserNamePwdAuth::Print() const {
  mtPrintf("m_bKickedByDifUserName:%d, m_bKickedBySameUserName=%d\n", m_bKickedByDifUserName,
           m_bKickedBySameUserName);
  CAbstructAuth::Print();
}

uint32_t CKickByLastAuth::HandleLogin(int idx, mt::TMtcLoginRet& ret) {
  (void)idx;
  ret.set_result(true);
  ret.set_is_kickother(false);
  return 1;
}

void CKickByLastAuth::Print() const {
  mtPrintf("m_bKickedByLast:%d\n", m_bKickedByLast);
  CAbstructAuth::Print();
}

// ---- client application

CClientApp::CClientApp(uint32_t appType, KickFn kick) : kick_(std::move(kick)) {
  m_apcAuth[kAuthUserNamePwd] = std::make_unique<CUserNamePwdAuth>();
  m_apcAuth[kAuthInnerPwd] = std::make_unique<CInnerPwdAuth>();
  m_apcAuth[kAuthDynamic] = std::make_unique<CDynamicPwdAuth>();
  for (auto& auth : m_apcAuth) auth->kick_ = kick_;
  if (appType >= kClientAppNum) return;
  const TClientAppRow& row = kClientAppRows[appType];
  m_dwAppType = row.appType;
  m_bSingleLogin = row.singleLogin;
  m_bKickOld = row.kickOld;
  m_apcAuth[kAuthUserNamePwd]->bAllowed = row.allowUserPwd;
  m_apcAuth[kAuthInnerPwd]->bAllowed = row.allowInner;
  m_apcAuth[kAuthDynamic]->bAllowed = row.allowDynamic;
  if (row.kickBySameUserName) {
    m_apcAuth[kAuthUserNamePwd]->SetKickRule(1, 0);
    m_apcAuth[kAuthDynamic]->SetKickedByLast(0);
  }
}

uint32_t CClientApp::HandleMtcLogin(int idx, uint32_t authType, mt::TMtcLoginRet& ret) {
  MT_LOG_INFO(kMdl, "[CClientApp::HandleMtcLogin] ... ");
  if (idx < 0 || authType >= kAuthTypeNum) {
    ret.set_result(false);
    return 0;
  }
  CAbstructAuth& auth = *m_apcAuth[authType];
  if (auth.bAllowed == 0) {
    ret.set_result(false);
    return 0;
  }
  const auto index = static_cast<uint16_t>(idx);
  if (m_bSingleLogin == 0) {
    const uint32_t res = auth.HandleLogin(idx, ret);
    if (res == 1 && ret.result()) auth.m_setLogined.insert(index);
    return res;
  }
  // Single login: the first non-empty set in the order user name and
  // password, inner, dynamic.
  const CAbstructAuth* holder = nullptr;
  for (const auto& a : m_apcAuth) {
    if (!a->m_setLogined.empty()) {
      holder = a.get();
      break;
    }
  }
  if (holder == nullptr) {
    auth.m_setLogined.insert(index);
    ret.set_result(true);
    return 1;
  }
  if (m_bKickOld == 0) {
    ret.set_result(false);
    return 0;
  }
  const int old = *holder->m_setLogined.begin();
  if (kick_) kick_(old, idx, ret);
  auth.m_setLogined.insert(index);
  ret.set_result(true);
  return 1;
}

bool CClientApp::RemoveSdk(uint16_t idx) {
  for (auto& auth : m_apcAuth) {
    if (auth->m_setLogined.erase(idx) > 0) return true;
  }
  return false;
}
