#pragma once
// What the login module's reply handlers share (the login, platform
// information, registration and keep-alive replies of the address server):
// the JSON reader and member access, the platform's error id, the reply
// callbacks' post to the module, the plain posts, the text form of records in
// log lines, and the one table of the servers a reply announces.
//
// Only .cpp files include jsoncpp: Json::Value is declared, not defined, here.

#include <cstddef>
#include <cstdint>
#include <string>

#include "structcfg.pb.h"

class CMtMsg;
namespace Json {
class Value;
}
namespace google::protobuf {
class Message;
}

// ---------------------------------------------------------------- JSON

// A member of an object; null when it is missing or the value is no object
// (jsoncpp refuses member lookups on arrays and scalars).
const Json::Value& LoginJsonMember(const Json::Value& v, const char* key);

// Parses text into doc: comments allowed, nesting up to 64 levels, at most
// 1 MiB. False when the text is too large or no valid JSON; nothing is logged.
bool LoginJsonParse(const std::string& text, Json::Value& doc);

// The platform's error id, doc's "m_dwErrorId": 0 when it is missing or not
// an integer; an integer outside the u32 range (negative, 2^32 and beyond)
// is an error id that names no known one (all ones), never a success.
uint32_t LoginJsonErrorId(const Json::Value& doc);

// ---------------------------------------------------------------- posts and log texts

// The messages of the reply callbacks come from the service itself: true
// for msg when the bus (srcId) routed it from the service's instance (the
// bus names the sender in the session id). Anything else (a peer posting
// the name, or posting straight to the service) is logged at WARN under
// caller and is to be dropped.
bool LoginJsonFromService(const char* caller, const CMtMsg* msg, uint32_t srcId);

// A reply callback's arguments into one THttpCBParam posted to the module
// (route mode 2; runs on the web-API client's thread). A text is taken up to
// its first NUL, never beyond its length. A reply too large for the bus is
// posted without its body and header texts (logged at ERROR under caller):
// its handler then takes the failed-reply path instead of waiting for ever.
void LoginJsonPostFromCallback(const char* caller, const char* name, int32_t error, uint32_t code,
                               const char* body, int32_t bodyLen, const char* head, int32_t headLen,
                               const void* context, size_t contextLen);

// The single-line text form of a record in a log line (secret fields masked).
std::string LoginJsonRecordText(const google::protobuf::Message& record);

// ---------------------------------------------------------------- the servers of a reply

// One server object of a reply's "m_tSrvInfo": its JSON key, its field of
// TMTSrvInfoFromAps, the server type it is stored and announced under and
// its name in the log. The rows are in the order the reply's objects are
// filled; every other walk names its rows in its own order.
struct TLoginJsonSrvRow {
  const char* key;
  mt::TMTServerAddress* (mt::TMTSrvInfoFromAps::*field)();
  const mt::TMTServerAddress& (mt::TMTSrvInfoFromAps::*get)() const;
  mt::EmServerType type;  // emServerTypeEnd: not stored
  const char* name;
};

// The rows' positions in kLoginJsonSrvRows.
enum ELoginJsonSrv : size_t {
  kLoginJsonSrvNms,
  kLoginJsonSrvNts,
  kLoginJsonSrvSus,
  kLoginJsonSrvPlatApi,
  kLoginJsonSrvMeeting,
  kLoginJsonSrvWeibo,
  kLoginJsonSrvNtp,
  kLoginJsonSrvVrs,
  kLoginJsonSrvDcs,
  kLoginJsonSrvXmpp,
  kLoginJsonSrvStdH323,
  kLoginJsonSrvNonH323,
  kLoginJsonSrvSip,
  kLoginJsonSrvNs,
  kLoginJsonSrvKis,
  kLoginJsonSrvWebrtc,
  kLoginJsonSrvCsv,
  kLoginJsonSrvCount,
};

extern const TLoginJsonSrvRow kLoginJsonSrvRows[kLoginJsonSrvCount];
