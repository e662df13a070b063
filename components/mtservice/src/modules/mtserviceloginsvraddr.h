#pragma once
// Where the login module finds a platform server's address: the data-store
// key of each server type and the record kept under it, and the address
// text the agent reports for that server.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "enum.pb.h"

namespace mt {
class TServerInfos;
}

// One server type's address record: its key and a reader that turns the
// record stored there into the address text.
struct TLoginSvrAddrRow {
  mt::EmServerType type;
  const char* key;
  std::string (*text)(const char* key);
};

// Every server type with an address record, in type order.
std::span<const TLoginSvrAddrRow> LoginSvrAddrRows();

// The longest address text reported (it travelled in a 65-byte buffer).
inline constexpr size_t kLoginSvrAddrMaxText = 64;

// The address text of the server of that type: the record's IPv6 text when
// it is set, else its IPv4 address dotted ("%d.%d.%d.%d", the byte at the
// lowest address first). An IPv6 text longer than kLoginSvrAddrMaxText is
// not cut: the dotted IPv4 address is reported instead. An unreadable record
// gives the text of an empty one. nullopt for a type without a record.
std::optional<std::string> LoginSvrAddrText(uint32_t type);

// A server's address as the agent reports it: the IPv6 text when there is
// one, else the IPv4 address (first octet in the lowest byte) dotted.
std::string LoginAddrText(uint32_t ip, const std::string& ipv6);
// One server for the agent's report of connected servers.
mt::TServerInfos LoginOneServer(mt::EmServerType type, const std::string& ip, bool connected);
// Hands the report to the agent module (a failed post is logged there).
void LoginReportToAgent(const mt::TServerInfos& infos);
