#pragma once
// Registration control's own records and data-store helpers, shared by its
// units (mtreg.cpp, mtreg_gk.cpp, mtreg_sip.cpp) and by no one else.

#include <cstdint>
#include <string>

#include "conf/mtreg.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace google::protobuf {
class MessageLite;
}

// The settings, names and passwords each protocol's last request was built
// from, the requests themselves and the network information.
struct CMtReg::TRecords {
  mt::TMtCSUAddr m_tCsuAddr;
  mt::TMtSipSvrAddr m_tSipSvrAddr;
  mt::TMtRtcSvrAddr m_tRtcSvrAddr;
  std::string m_strSipUserName;
  std::string m_strSipPassword;
  mt::TMtTerminalName m_tSipTerName;
  mt::TMtAlias m_tGkUserName;
  std::string m_strGkPassword;
  mt::TMtTerminalName m_tGkTerName;
  mt::TMtAlias m_tRtcUserName;
  std::string m_strRtcPassword;
  mt::TMtTerminalName m_tRtcTerName;
  mt::TMtRegistReq m_tGkRegParam;
  mt::TMtRegistReq m_tSipRegParam;
  mt::TMtRegistReq m_tRtcRegParam;
  mt::TNetUsedInfo m_tNetUsedInfo;
};

namespace mtreg_detail {

// The registration identity differs: another E.164 number or alias.
inline bool NameChanged(const mt::TMtTerminalName& now, const mt::TMtTerminalName& last) {
  return now.e164() != last.e164() || now.alias() != last.alias();
}

// The local address in use; empty (no log line) until the desktop wrote it.
void ReadNetUsedInfo(mt::TNetUsedInfo& net);
// Reads a key; false (ERROR line) when the store cannot give it.
bool ReadKey(const char* key, google::protobuf::MessageLite& record);
// Reads a run-time key that may not be written yet; false without a log line.
bool ReadOptionalKey(const char* key, google::protobuf::MessageLite& record);
bool ReadBool(const char* key);
void WriteBool(const char* key, bool value);
// The user and password of a registration through the platform login: the
// address-server niid when its register mode is 2, else the terminal's E164
// (its alias without one); the address-server login password.
void PlatformUser(const mt::TMtTerminalName& name, mt::TMtAlias& user, std::string& password);
// The terminal's names as the request's aliases, each only when set: the
// E164 (emE164) and the alias (emAlias), the E164 first when e164First.
void AddNameAliases(mt::TMtRegistReq& req, const mt::TMtTerminalName& name, bool e164First);

}  // namespace mtreg_detail
