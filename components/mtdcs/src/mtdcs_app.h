#pragma once
// The service application's debug tests: the number a test command hands
// to CMtDcs::InstanceDump and the request it stands for.

#include <cstdint>

class CMtMsg;

inline constexpr uint32_t kMtDcsTestLogin = 1;      // mtloginreq: Ev_MT_DCS_LoginSrv_Req
inline constexpr uint32_t kMtDcsTestCreateP2P = 2;  // mtcreatep2p: Ev_MT_DCS_CreateConf_Req
inline constexpr uint32_t kMtDcsTestLogout = 19;    // mtdcslogout: Ev_MT_DCS_Logout_Req

// Builds the request of a test into *msg; false for any other number.
bool MtDcsBuildTestMsg(uint32_t test, CMtMsg* msg);
