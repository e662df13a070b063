#pragma once
// Records of an API session's base function set: the session parameters of
// ZrtMt_CreateSession and the observer events of the session's own
// protocol. Fixed-width plain structs (no schema header).
//
//   1025  TMtcLoginRet_Api       the login's result (dwResult 1: logged in)
//   1026  (no data)              the session ended (destroyed or its node went)
//   1034  TMtcKickedInfo_Api     another client took the login over (buffer form)
//   1582  TMtGetMTInfoRsp_Api    a terminal's version answer

#include <cstdint>

#include "mtapi/apistruct_structcommon.h"

inline constexpr uint32_t kMtApiEvLoginResult = 1025;
inline constexpr uint32_t kMtApiEvDisconnected = 1026;
inline constexpr uint32_t kMtApiEvKicked = 1034;
inline constexpr uint32_t kMtApiEvMtInfo = 1582;

// A session's parameters; copied whole into the session's set.
struct TMtCreateSessionParam_Api {
  uint32_t emAppType;  // EmClientAppType, sent in the login
  uint32_t emMode;     // EmAuthType
  char achUserName[33];
  char achPassword[65];  // the session's password (the desktop's inner password)
  char achMtIp[65];      // dotted IPv4; only for a session over a TCP node
  uint16_t wPort;        // 0: 60001
};
static_assert(sizeof(TMtCreateSessionParam_Api) == 176);

// MtcBaseInfo_Api (a control client of the terminal; empty form: empty
// texts, app type 10, auth type 3) and TMtcBaseInfoList_Api (16 of them and
// their count) are the generated API structs of the schema's common records.

struct TMtcKickedInfo_Api {
  MtcBaseInfo_Api tLocalInfo;
  uint32_t bKicked;
  MtcBaseInfo_Api tKickerInfo;
};
static_assert(sizeof(TMtcKickedInfo_Api) == 164);

struct TMtcLoginRet_Api {
  uint32_t dwResult;  // 1 logged in
  MtcBaseInfo_Api tLocal;
  uint32_t bKickOther;
  MtcBaseInfo_Api tKickee;  // filled only when bKickOther
  uint32_t bUserIsExist;
  uint32_t dwLoginErrCount;
  uint32_t dwLoginTime;
  uint32_t dwMaxLoginCount;
  uint32_t dwMaxLockTime;
  uint32_t dwLoginErrReason;  // EmLoginFailReason
};
static_assert(sizeof(TMtcLoginRet_Api) == 192);

struct TMtGetMTInfoRsp_Api {
  char achMtIP[129];  // the terminal's address, dotted
  char achVersion[129];
  uint32_t dwModel;     // EmMtModel
  uint32_t bSupportSm;  // national ciphers
  TMtcBaseInfoList_Api tMtcList;
};
static_assert(sizeof(TMtGetMTInfoRsp_Api) == 1552);
