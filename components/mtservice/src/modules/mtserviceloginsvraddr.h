#pragma once
// Where the login module finds a platform server's address: the data-store
// key of each server type, the record kept under it and the names of its
// address fields, and the address text the agent reports for that server.

#include <cstdint>
#include <optional>
#include <string>

#include "enum.pb.h"

namespace google::protobuf {
class FieldDescriptor;
class Message;
}
namespace mt {
class TServerInfos;
}

// The address fields of a record by name (null: the record has none).
struct TLoginAddrFields {
  const char* domain;
  const char* ip;
  const char* ipv6;
};

inline constexpr TLoginAddrFields kLoginAddrPlain{"Domain", "ip", "ipv6"};
inline constexpr TLoginAddrFields kLoginAddrLower{"domain", "ip", "ipv6"};
inline constexpr TLoginAddrFields kLoginAddrSip{"Domain", "Ip", "ipv6"};
inline constexpr TLoginAddrFields kLoginAddrAps{"Domain", "aps_login_ip", "ipv6"};
inline constexpr TLoginAddrFields kLoginAddrCsv{"Domain", "ip", nullptr};
// The RTC signalling server is known by its IPv4 address only.
inline constexpr TLoginAddrFields kLoginAddrIpv4Only{"Domain", "ip", nullptr};

// The record type kept under a key, as its default instance.
using TLoginAddrRecord = const google::protobuf::Message& (*)();
template <class R>
const google::protobuf::Message& LoginAddrRecordOf() {
  return R::default_instance();
}

// What a server type's address record is used for.
enum : uint32_t {
  kLoginAddrSave = 1u << 0,    // SaveServerIP stores a resolved address in it
  kLoginAddrCheck = 1u << 1,   // CheckSavedServerAddr checks it before the login
  kLoginAddrReport = 1u << 2,  // the agent's report names the server by it
};

// One server type's address record.
struct TLoginSvrAddrRow {
  mt::EmServerType type;
  const char* key;
  TLoginAddrRecord record;
  TLoginAddrFields at;
  const char* alsoKey;  // SaveServerIP updates this key too, from its own record
  uint32_t uses;        // kLoginAddr... flags
};

// The row of a server type, or null for a type without an address record.
const TLoginSvrAddrRow* LoginSvrAddrRowOf(uint32_t type);

// Field access by name; a null name, or one the record lacks, reads as empty
// and is not written.
const google::protobuf::FieldDescriptor* LoginAddrField(const google::protobuf::Message& m, const char* name);
std::string LoginAddrFieldText(const google::protobuf::Message& m, const char* name);
uint32_t LoginAddrFieldU32(const google::protobuf::Message& m, const char* name);
void LoginAddrSetText(google::protobuf::Message& m, const char* name, const std::string& value);
void LoginAddrSetU32(google::protobuf::Message& m, const char* name, uint32_t value);

// The longest address text reported (it travelled in a 65-byte buffer).
inline constexpr size_t kLoginSvrAddrMaxText = 64;

// The address text of the server of that type: the record's IPv6 text when
// it is set, else its IPv4 address dotted ("%d.%d.%d.%d", the byte at the
// lowest address first). An IPv6 text longer than kLoginSvrAddrMaxText is
// not cut: the dotted IPv4 address is reported instead. An unreadable record
// gives the text of an empty one. nullopt for a type the report does not
// name.
std::optional<std::string> LoginSvrAddrText(uint32_t type);

// A server's address as the agent reports it: the IPv6 text when there is
// one, else the IPv4 address (first octet in the lowest byte) dotted.
std::string LoginAddrText(uint32_t ip, const std::string& ipv6);
// One server for the agent's report of connected servers.
mt::TServerInfos LoginOneServer(mt::EmServerType type, const std::string& ip, bool connected);
// Hands the report to the agent module (a failed post is logged there).
void LoginReportToAgent(const mt::TServerInfos& infos);
