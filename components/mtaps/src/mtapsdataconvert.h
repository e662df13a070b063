#pragma once
// Conversion of the address server's JSON replies: parsing, the server part
// ("m_tSrvInfo") into a TMTSrvInfoFromAps, the conference addresses with
// the support flags, and the supported conference types.

#include <cstdint>
#include <string>

namespace Json {
class Value;
}
namespace mt {
class TMTServerAddress;
class TMTSrvInfoFromAps;
class TMTUserPrevilege;
}  // namespace mt

class CMtApsDataConvert {
 public:
  // Parses the body (comments allowed). False for an empty body, a length
  // of 0 or a body that is not one JSON document (ERROR "[PreParseHttpCBParam]
  // json parse error"). The DEBUG line of the body masks the secrets.
  static bool PreParseHttpCBParam(const char* text, uint32_t length, Json::Value* root);
  // Fills info from the "m_tSrvInfo" object (every sub-record of step 1
  // present, conference addresses by form, then ns/kis/csv).
  static void ParseSrvInfoFromAps(const Json::Value& srv, mt::TMTSrvInfoFromAps* info);
  // One address object under key into addr (unchanged when not an object).
  static void FillSvrInfo(const Json::Value& srv, const char* key, mt::TMTServerAddress* addr);
  // True when the value under key is an object with a non-zero port.
  static bool HasConfAddrPort(const Json::Value& srv, const char* key);
  // The conference addresses; writes emMt_Rt_SupportConfProtocol.
  static void ParseConfAddrSrvs(const Json::Value& srv, mt::TMTSrvInfoFromAps* info, bool regForm);
  // "m_szSupportConfType" into emConfType. Always true.
  static bool SplitSupportConfType(const std::string& text, mt::TMTUserPrevilege* privilege);
};

// The member under key when obj is an object that has it; null otherwise
// (never throws, whatever kind obj is).
const Json::Value* ApsJsonMember(const Json::Value& obj, const char* key);
// A JSON integer in the signed 32-bit range (a whole number), as the
// replies' integers are taken; false for anything else.
bool ApsJsonInt(const Json::Value& value, int64_t* out);
// A dotted IPv4 text in network order (first octet in the lowest byte);
// false for anything else, 255.255.255.255 included.
bool ApsParseIpv4(const std::string& text, uint32_t* ip);
