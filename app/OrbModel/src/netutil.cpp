// NetUtil, NetworkStatesUtil, MacSystemUtil, PrivacyUtil (see netutil.h).
// The readers of the machine's facts sit at the top; the answers are worked
// out from the facts only, so a test hands its own.

#include "orb/netutil.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "orb/utilconsole.h"

namespace orb {

namespace netfacts {

// ---- the machine's facts ---------------------------------------------------

std::optional<InterfaceList> ReadInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  InterfaceList out;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // An interface without an address can be listed with a null ifa_addr, and the family below is
    // read through that pointer.
    if (it->ifa_addr == nullptr || it->ifa_name == nullptr) continue;
    InterfaceAddress entry;
    entry.name = it->ifa_name;
    entry.up = (it->ifa_flags & IFF_UP) != 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(it->ifa_addr);
    switch (it->ifa_addr->sa_family) {
      case AF_INET: {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(bytes);
        const auto* a = reinterpret_cast<const uint8_t*>(&sin->sin_addr);
        entry.family = InterfaceAddress::Family::kIPv4;
        entry.bytes.assign(a, a + 4);
        break;
      }
      case AF_INET6: {
        const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(bytes);
        const auto* a = reinterpret_cast<const uint8_t*>(&sin6->sin6_addr);
        entry.family = InterfaceAddress::Family::kIPv6;
        entry.bytes.assign(a, a + 16);
        break;
      }
      case AF_PACKET: {
        const auto* sll = reinterpret_cast<const sockaddr_ll*>(bytes);
        // sll_halen is the length the link reports and may exceed the array in sockaddr_ll, so the
        // copy stops at the array's end. Ethernet gives 6 bytes, the length getDeviceMacAddress
        // asks for.
        const size_t length = std::min<size_t>(sll->sll_halen, sizeof sll->sll_addr);
        entry.family = InterfaceAddress::Family::kLink;
        entry.bytes.assign(sll->sll_addr, sll->sll_addr + length);
        break;
      }
      default:
        // Inside the switch this continues the for loop, so an entry of another family never
        // reaches push_back.
        continue;
    }
    out.push_back(std::move(entry));
  }
  freeifaddrs(list);
  return out;
}

std::optional<std::vector<std::string>> ReadNameServers() {
  struct __res_state state;
  // The resolver state is local to the call, not the process-wide one, so concurrent calls share
  // nothing. It has to be zeroed before res_ninit and closed with res_nclose once the addresses
  // are copied out as text.
  std::memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0) return std::nullopt;
  std::vector<std::string> servers;
  char text[INET6_ADDRSTRLEN] = {};
  for (int i = 0; i < state.nscount && i < MAXNS; ++i) {
    // The resolver keeps IPv4 servers in nsaddr_list and IPv6 ones in the extension array under
    // the same index. Looking at both per index keeps the configured order.
    if (state.nsaddr_list[i].sin_family == AF_INET) {
      if (inet_ntop(AF_INET, &state.nsaddr_list[i].sin_addr, text, sizeof text) != nullptr) servers.push_back(text);
    } else if (state._u._ext.nsaddrs[i] != nullptr && state._u._ext.nsaddrs[i]->sin6_family == AF_INET6) {
      if (inet_ntop(AF_INET6, &state._u._ext.nsaddrs[i]->sin6_addr, text, sizeof text) != nullptr) {
        servers.push_back(text);
      }
    }
  }
  res_nclose(&state);
  return servers;
}

std::optional<uint32_t> LookUp4(const std::string& host) {
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type getaddrinfo would list the same address once for each type. Only the
  // first IPv4 address is used, and it is returned in network order as it lies in memory.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) return std::nullopt;
  std::optional<uint32_t> value;
  for (const addrinfo* it = result; it != nullptr; it = it->ai_next) {
    if (it->ai_family == AF_INET && it->ai_addr != nullptr) {
      value = reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(result);
  return value;
}

std::optional<InterfaceList> Interfaces(const SystemFacts& facts) {
  // A reader supplied in the facts replaces the machine's own completely, and its nullopt is
  // passed on as a failure with no fallback to ReadInterfaces.
  return facts.interfaces ? facts.interfaces() : ReadInterfaces();
}

// The root is put before an absolute path: an empty root reads the real machine, while a root of
// /tmp/x turns /proc/stat into /tmp/x/proc/stat. The root should therefore not end in a slash.
std::string PathOf(const SystemFacts& facts, const char* path) { return facts.root + path; }

// A small system file (at most 1 MiB); nullopt when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[4096];
  // The last, partly filled read fails but still delivers bytes, hence the gcount test. A file of
  // 5000 bytes gives 4096, then 904, then 0, which ends the loop. Files under /proc do not report
  // a usable size, so reading to the end is the way to get them whole.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<size_t>(in.gcount()));
    // A file that is too long is refused, not cut, so no caller parses half a text.
    if (text.size() > (1u << 20)) return std::nullopt;
  }
  return text;
}

std::string Trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return std::string(text.substr(first, last - first + 1));
}

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

std::string Ipv4Text(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF, value >> 24);
  return text;
}

uint32_t Ipv4Value(const std::vector<uint8_t>& bytes) {
  uint32_t value = 0;
  // Needs at least 4 bytes. The callers test the length first, either directly or through
  // IsIpEntry. The copy keeps memory order, so the result matches s_addr.
  std::memcpy(&value, bytes.data(), 4);
  return value;
}

std::string AddressText(const InterfaceAddress& entry) {
  char text[INET6_ADDRSTRLEN] = {};
  // Every family but IPv4 is treated as IPv6 here, so a link entry must be filtered out
  // beforehand. Callers do so with IsIpEntry, which also makes sure that inet_ntop finds its 4 or
  // 16 bytes.
  const int family = entry.family == InterfaceAddress::Family::kIPv4 ? AF_INET : AF_INET6;
  if (inet_ntop(family, entry.bytes.data(), text, sizeof text) == nullptr) return {};
  return text;
}

bool IsIpEntry(const InterfaceAddress& entry) {
  return (entry.family == InterfaceAddress::Family::kIPv4 && entry.bytes.size() == 4) ||
         (entry.family == InterfaceAddress::Family::kIPv6 && entry.bytes.size() == 16);
}

// The value of KEY=VALUE in an os-release text, quotes removed.
std::string OsReleaseValue(const std::string& text, std::string_view key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string trimmed = Trimmed(line);
    // The equals sign must follow the key directly, so asking for VERSION does not pick up a
    // VERSION_ID line. The size test comes before the index so that a line holding just the key is
    // not read past its end.
    if (!StartsWith(trimmed, key) || trimmed.size() <= key.size() || trimmed[key.size()] != '=') continue;
    std::string value = Trimmed(std::string_view(trimmed).substr(key.size() + 1));
    // Quotes go only as a matching pair: "22.04" in double quotes becomes 22.04, while a single
    // leading quote stays part of the value. Escapes inside the quotes are not interpreted.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return value;
  }
  return {};
}

// The value in kB of "Key:" in a /proc status or meminfo text.
std::optional<uint64_t> KbValue(const std::string& text, std::string_view key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!StartsWith(line, key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    // strtoull skips the blanks after the colon and stops at the unit, so "MemTotal:   16384 kB"
    // gives 16384. A line without digits gives 0, whereas a missing key gives nullopt.
    return std::strtoull(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return std::nullopt;
}

// ---- process-wide seams ------------------------------------------------------

std::mutex g_seams_mu;
// g_seams_mu guards this and the two variables below. Users copy the shared pointer under the lock
// and call through the copy after releasing it, so a monitor or inhibitor that is replaced
// meanwhile lives until the call returns.
std::shared_ptr<const NetworkStatesUtil::Monitor> g_monitor;
std::shared_ptr<const MacSystemUtil::DisplaySleepInhibitor> g_inhibitor;
std::optional<uint32_t> g_display_assertion;  // the display-sleep assertion held

}  // namespace netfacts

InterfaceAddress InterfaceAddress::ip(std::string name, bool up, std::string_view text) {
  InterfaceAddress a;
  a.name = std::move(name);
  a.up = up;
  // inet_pton needs a zero-terminated string, which a string_view does not promise. Text that is
  // neither kind of address leaves bytes empty, and IsIpEntry then rejects the entry.
  const std::string zero(text);
  uint8_t bytes[16];
  if (inet_pton(AF_INET, zero.c_str(), bytes) == 1) {
    a.family = Family::kIPv4;
    a.bytes.assign(bytes, bytes + 4);
  } else if (inet_pton(AF_INET6, zero.c_str(), bytes) == 1) {
    a.family = Family::kIPv6;
    a.bytes.assign(bytes, bytes + 16);
  }
  return a;
}

InterfaceAddress InterfaceAddress::link(std::string name, bool up, std::vector<uint8_t> bytes) {
  InterfaceAddress a;
  a.name = std::move(name);
  a.up = up;
  a.family = Family::kLink;
  // The length is not checked here; getDeviceMacAddress passes over link entries that do not have
  // exactly 6 bytes.
  a.bytes = std::move(bytes);
  return a;
}

// ---- NetUtil -------------------------------------------------------------------

namespace netfacts {

// The name is the head followed by a number (ppp0, br1, usb0, wwan0).
bool HeadAndNumber(std::string_view name, std::string_view head) {
  // A bare head is refused, as is anything but digits after it: br0 passes for the head br, while
  // br-1a2b fails at the dash and virbr0 fails at the head.
  if (!StartsWith(name, head) || name.size() == head.size()) return false;
  for (char c : name.substr(head.size())) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The kinds of interface the ranking knows, by their Linux names: a point
// to point link (ppp0), a bridge carrying the host's own address (bridge0,
// br0; not the container and virtual machine bridges docker0, br-<id>,
// virbr0), wired Ethernet (eth0 and the predictable en* names), wireless
// (wl*), a USB link (usb0) and a mobile data modem (wwan0, ww*, pdp_ip0).
// Every other interface is none of them.
enum class InterfaceKind { kOther, kPointToPoint, kBridge, kWired, kWireless, kUsb, kMobile };

// Wired, wireless and mobile names are matched by prefix alone, because predictable names such as
// enp3s0 or wlp2s0 carry more than a number. No name can satisfy two of these tests, so their
// order does not affect the result. lo, docker0 and tun0 end up as kOther.
InterfaceKind KindOf(std::string_view name) {
  if (HeadAndNumber(name, "ppp")) return InterfaceKind::kPointToPoint;
  if (HeadAndNumber(name, "bridge") || HeadAndNumber(name, "br")) return InterfaceKind::kBridge;
  if (StartsWith(name, "en") || HeadAndNumber(name, "eth")) return InterfaceKind::kWired;
  if (StartsWith(name, "wl")) return InterfaceKind::kWireless;
  if (HeadAndNumber(name, "usb")) return InterfaceKind::kUsb;
  if (StartsWith(name, "ww") || HeadAndNumber(name, "pdp_ip")) return InterfaceKind::kMobile;
  return InterfaceKind::kOther;
}

}  // namespace netfacts

// A higher rank is preferred and 0 means the interface is never chosen. getDeviceMacAddress uses
// the values 4 and 3 literally for wired and wireless, so renumbering here has to be matched
// there.
int NetUtil::interfaceRank(std::string_view name) {
  switch (netfacts::KindOf(name)) {
    case netfacts::InterfaceKind::kPointToPoint:
      return 6;
    case netfacts::InterfaceKind::kBridge:
      return 5;
    case netfacts::InterfaceKind::kWired:
      return 4;
    case netfacts::InterfaceKind::kWireless:
      return 3;
    case netfacts::InterfaceKind::kUsb:
      return 2;
    case netfacts::InterfaceKind::kMobile:
      return 1;
    case netfacts::InterfaceKind::kOther:
      break;
  }
  return 0;
}

// This scale is separate from interfaceRank and serves getLocalIPAddressIfIpv6; the two sets of
// numbers must not be compared. Wireless and USB links fall into the default branch and rank 0.
int NetUtil::interfaceRankIpv6(std::string_view name) {
  switch (netfacts::KindOf(name)) {
    case netfacts::InterfaceKind::kPointToPoint:
      return 4;
    case netfacts::InterfaceKind::kBridge:
      return 3;
    case netfacts::InterfaceKind::kWired:
      return 2;
    case netfacts::InterfaceKind::kMobile:
      return 1;
    default:
      break;
  }
  return 0;
}

uint32_t NetUtil::dnsQueryAndReturnIp(const std::string& host, const SystemFacts& facts) {
  const std::optional<uint32_t> value = facts.lookup4 ? facts.lookup4(host) : netfacts::LookUp4(host);
  if (!value) {
    UtilConsolePrint("NetUtil dnsQueryAndReturnIp: failed");
    return 0;
  }
  UtilConsolePrint("NetUtil dnsQueryAndReturnIp:%s", netfacts::Ipv4Text(*value).c_str());
  UtilConsolePrint("NetUtil dnsQueryAndReturnIp:%u", *value);
  return *value;
}

// Does the same lookup as dnsQueryAndReturnIp but returns dotted text. Failure is an empty string
// here, not the word "error" that the local address methods use.
std::string NetUtil::dnsQueryAndReturnCharIp(const std::string& host, const SystemFacts& facts) {
  const std::optional<uint32_t> value = facts.lookup4 ? facts.lookup4(host) : netfacts::LookUp4(host);
  if (!value) {
    UtilConsolePrint("NetUtil dnsQueryAndReturnIp: failed");
    return {};
  }
  const std::string text = netfacts::Ipv4Text(*value);
  UtilConsolePrint("NetUtil dnsQueryAndReturnIp:%s", text.c_str());
  UtilConsolePrint("NetUtil dnsQueryAndReturnIp:%u", *value);
  return text;
}

std::string NetUtil::getLocalIPAddress(const SystemFacts& facts) {
  const std::optional<InterfaceList> list = netfacts::Interfaces(facts);
  if (!list) return "error";
  // Starting at 0 with a strict comparison keeps out interfaces of rank 0, such as lo. With wlan0
  // (3), eth0 (4) and eth1 (4) in that order, eth0 replaces wlan0 and eth1 does not replace eth0.
  int taken_rank = 0;
  std::string taken = "error";
  for (const InterfaceAddress& entry : *list) {
    if (!entry.up || entry.family != InterfaceAddress::Family::kIPv4 || entry.bytes.size() != 4) continue;
    const int rank = interfaceRank(entry.name);
    // Of equal ranks the first entry wins.
    if (rank > taken_rank) {
      taken_rank = rank;
      taken = netfacts::Ipv4Text(netfacts::Ipv4Value(entry.bytes));
    }
  }
  return taken;
}

std::string NetUtil::getLocalIPAddressIfIpv6(bool& isIpv6, const SystemFacts& facts) {
  isIpv6 = false;
  const std::optional<InterfaceList> list = netfacts::Interfaces(facts);
  if (!list) return "error";
  // The highest rank met so far, which also rises for an entry whose link-local address was
  // skipped. result_rank follows only the entries that supplied the result.
  int current_rank = 0;
  std::string result = "error";
  int result_rank = -1;  // the rank at which the current result was taken
  for (const InterfaceAddress& entry : *list) {
    if (!entry.up || !netfacts::IsIpEntry(entry)) continue;
    const std::string text = netfacts::AddressText(entry);
    UtilConsolePrint("local:%s", text.c_str());
    UtilConsolePrint("local name:%s", entry.name.c_str());
    const int rank = interfaceRankIpv6(entry.name);
    // An entry of equal rank goes on to the tests below, so among IPv4 addresses of one rank the
    // last wins, unlike in getLocalIPAddress.
    if (rank == 0 || rank < current_rank) continue;
    if (entry.family == InterfaceAddress::Family::kIPv4) {
      // A global IPv6 address of the same interface rank stays.
      if (!(isIpv6 && result_rank == rank)) {
        result = text;
        result_rank = rank;
        isIpv6 = false;
      }
    } else if (!netfacts::StartsWith(text, "fe80")) {  // link-local addresses are never taken
      // A global IPv6 address replaces whatever was taken at the same or a lower rank, an earlier
      // IPv6 address included.
      result = text;
      result_rank = rank;
      isIpv6 = true;
    }
    current_rank = rank;
  }
  return result;
}

uint32_t NetUtil::getLocalIPValue(const SystemFacts& facts) {
  const std::string text = getLocalIPAddress(facts);
  UtilConsolePrint("getLocalIPValue:%s", text.c_str());
  // No local address is no address (0), not the broadcast value "error"
  // would convert to.
  if (text == "error") return 0;
  return getIpValueFromString(text);
}

uint32_t NetUtil::getDNSIp(const SystemFacts& facts) {
  // As with the interfaces, a reader in the facts is used alone. When the list cannot be read the
  // method returns 0 without printing; a list holding no IPv4 server also gives 0 but prints
  // 0.0.0.0.
  const std::optional<std::vector<std::string>> servers =
      facts.nameServers ? facts.nameServers() : netfacts::ReadNameServers();
  if (!servers) return 0;
  uint32_t value = 0;
  for (const std::string& server : *servers) {
    in_addr address{};
    // An IPv6 server fails this conversion and is passed over, so the first IPv4 server in
    // configured order is the answer.
    if (inet_pton(AF_INET, server.c_str(), &address) == 1) {
      value = address.s_addr;
      break;
    }
  }
  UtilConsolePrint("getDNSIP:%s", netfacts::Ipv4Text(value).c_str());
  return value;
}

uint32_t NetUtil::getGatewayIp(const SystemFacts& facts) {
  const std::optional<std::string> table = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/proc/net/route"));
  uint32_t gateway = 0;
  if (table) {
    std::istringstream lines(*table);
    std::string line;
    std::getline(lines, line);  // the column heads
    while (std::getline(lines, line)) {
      char name[64];
      unsigned destination = 0, via = 0, flags = 0;
      // The first four columns are the interface, destination, gateway and flags; the destination
      // is read only to get to the ones after it. The width 63 leaves room for the terminator in
      // name. A line that does not yield all four is skipped.
      if (std::sscanf(line.c_str(), "%63s %x %x %x", name, &destination, &via, &flags) != 4) continue;
      // The table's hexadecimal fields are the addresses as stored in memory.
      if ((flags & RTF_GATEWAY) != 0 && via != 0) gateway = via;
    }
  }
  UtilConsolePrint("getGateWayIp:%s", netfacts::Ipv4Text(gateway).c_str());
  return gateway;
}

std::string NetUtil::getIpStringFromValue(int32_t value) { return netfacts::Ipv4Text(static_cast<uint32_t>(value)); }

uint32_t NetUtil::getIpValueFromString(std::string_view text) {
  if (text.empty()) return 0;
  const std::string zero(text);
  // inet_addr returns 0xFFFFFFFF for text it cannot convert, the same value as for
  // 255.255.255.255. Only empty text is turned into 0 above.
  return inet_addr(zero.c_str());
}

// ---- NetworkStatesUtil -------------------------------------------------------------

void NetworkStatesUtil::setReachabilityMonitor(Monitor monitor) {
  // An empty function is stored as null, which removes the monitor and sends currentStatus back to
  // the interface list.
  auto installed = monitor ? std::make_shared<const Monitor>(std::move(monitor)) : nullptr;
  std::lock_guard lock(netfacts::g_seams_mu);
  netfacts::g_monitor = std::move(installed);
}

Reachability NetworkStatesUtil::currentStatus(const SystemFacts& facts) {
  std::shared_ptr<const Monitor> monitor;
  {
    std::lock_guard lock(netfacts::g_seams_mu);
    monitor = netfacts::g_monitor;
  }
  // The lock is already released here, so a monitor may itself call setReachabilityMonitor without
  // blocking on it. Its answer is final and the facts are then not looked at.
  if (monitor) return (*monitor)();
  return interfaceStatus(facts);
}

Reachability NetworkStatesUtil::interfaceStatus(const SystemFacts& facts) {
  const std::optional<InterfaceList> list = netfacts::Interfaces(facts);
  if (!list) return Reachability::kNotReachable;
  for (const InterfaceAddress& entry : *list) {
    // Interfaces of rank 0 do not count, so a machine with nothing but lo and docker0 up is not
    // reachable. The ranks are those of interfaceRank, which include wireless and USB links.
    if (!entry.up || !netfacts::IsIpEntry(entry) || NetUtil::interfaceRank(entry.name) == 0) continue;
    if (entry.family == InterfaceAddress::Family::kIPv4 && netfacts::Ipv4Value(entry.bytes) != 0) {
      return Reachability::kReachableViaWiFi;
    }
    if (entry.family == InterfaceAddress::Family::kIPv6 &&
        !netfacts::StartsWith(netfacts::AddressText(entry), "fe80")) {
      return Reachability::kReachableViaWiFi;
    }
  }
  return Reachability::kNotReachable;
}

bool NetworkStatesUtil::isEnableNetwork(const SystemFacts& facts) {
  return currentStatus(facts) != Reachability::kNotReachable;
}

bool NetworkStatesUtil::isEnableWifi(const SystemFacts& facts) {
  // Without a monitor this gives the same answer as isEnableNetwork, since interfaceStatus knows
  // only the Wi-Fi and the unreachable results.
  return currentStatus(facts) == Reachability::kReachableViaWiFi;
}

// ---- MacSystemUtil -------------------------------------------------------------------

void MacSystemUtil::setDisplaySleepInhibitor(DisplaySleepInhibitor inhibitor) {
  // Both functions are needed: an inhibitor lacking either is stored as null, and
  // setIsSystemAtuoSleep then does nothing. This way an assertion is never created without a
  // function to release it.
  auto installed = (inhibitor.create && inhibitor.release)
                       ? std::make_shared<const DisplaySleepInhibitor>(std::move(inhibitor))
                       : nullptr;
  std::lock_guard lock(netfacts::g_seams_mu);
  netfacts::g_inhibitor = std::move(installed);
}

std::string MacSystemUtil::systemVersion(const SystemFacts& facts) {
  std::optional<std::string> text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/etc/os-release"));
  // The second path is tried only when the first cannot be read. A readable first file without
  // VERSION_ID gives an empty version.
  if (!text) text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/usr/lib/os-release"));
  return text ? netfacts::OsReleaseValue(*text, "VERSION_ID") : std::string();
}

std::string MacSystemUtil::getModelIdentifier(const SystemFacts& facts) {
  const std::optional<std::string> text =
      netfacts::ReadSmallFile(netfacts::PathOf(facts, "/sys/class/dmi/id/product_name"));
  // The kernel ends the name with a newline, which has to go before the test for an empty name; a
  // file of blanks alone then counts as unknown too.
  std::string model = text ? netfacts::Trimmed(*text) : std::string();
  return model.empty() ? "Unknown Mac" : model;
}

std::string MacSystemUtil::getSerialNumber(const SystemFacts& facts) {
  // Readable by the administrator only on most machines: then empty.
  const std::optional<std::string> text =
      netfacts::ReadSmallFile(netfacts::PathOf(facts, "/sys/class/dmi/id/product_serial"));
  if (!text) return {};
  // The text is cut to 256 bytes before trimming. One control or non-ASCII byte inside what
  // remains discards the whole serial, and a blank file passes the test as an empty string.
  std::string serial = netfacts::Trimmed(text->substr(0, 256));
  const bool printable = std::all_of(serial.begin(), serial.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  return printable ? serial : std::string();
}

std::string MacSystemUtil::getDeviceUUID(const SystemFacts& facts) {
  std::optional<std::string> text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/etc/machine-id"));
  if (!text) text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/var/lib/dbus/machine-id"));
  if (!text) return {};
  std::string id = netfacts::Trimmed(*text);
  // Dashes are removed before the length test, so an id written in the 36-character dashed form
  // passes as well. The letters keep their case.
  id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
  const bool hex = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                   });
  return hex ? id : std::string();
}

std::string MacSystemUtil::getDeviceMacAddress(bool second, const SystemFacts& facts) {
  const std::optional<InterfaceList> list = netfacts::Interfaces(facts);
  if (!list) return {};
  // The Ethernet interfaces in list order, then the Wi-Fi ones.
  std::vector<const InterfaceAddress*> candidates;
  // These are the wired and wireless values of interfaceRank. One pass over the list for each puts
  // eth0 before wlan0 even if the list has them the other way round; second then selects wlan0.
  for (const int wanted : {4, 3}) {
    for (const InterfaceAddress& entry : *list) {
      if (entry.family != InterfaceAddress::Family::kLink || entry.bytes.size() != 6) continue;
      // The loopback interface, for one, has an all-zero hardware address. entry.up is not tested,
      // so an interface that is down still counts and the answer does not change when a cable is
      // pulled.
      if (std::all_of(entry.bytes.begin(), entry.bytes.end(), [](uint8_t b) { return b == 0; })) continue;
      if (NetUtil::interfaceRank(entry.name) == wanted) candidates.push_back(&entry);
    }
  }
  const size_t index = second ? 1 : 0;
  if (candidates.size() <= index) return {};
  const std::vector<uint8_t>& b = candidates[index]->bytes;
  // Six pairs of digits and five colons make 17 characters, plus the terminator.
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

void MacSystemUtil::setIsSystemAtuoSleep(bool mayAutoSleep) {
  std::shared_ptr<const DisplaySleepInhibitor> inhibitor;
  {
    std::lock_guard lock(netfacts::g_seams_mu);
    inhibitor = netfacts::g_inhibitor;
  }
  if (!inhibitor) return;
  std::unique_lock lock(netfacts::g_seams_mu);
  if (!mayAutoSleep) {
    if (netfacts::g_display_assertion) return;  // one assertion at a time
    // create and release are called without the lock, since they are supplied from outside and
    // could otherwise block on g_seams_mu if they used this class.
    lock.unlock();
    const std::optional<uint32_t> id = inhibitor->create("Describe Activity Type");
    if (!id) return;
    lock.lock();
    netfacts::g_display_assertion = id;
    lock.unlock();
    UtilConsolePrint("NO System Display Auto Sleep");
    return;
  }
  if (!netfacts::g_display_assertion) return;
  const uint32_t id = *netfacts::g_display_assertion;
  lock.unlock();
  // When the release fails the id stays stored, so the next call with true tries again and a call
  // with false creates no second assertion.
  if (!inhibitor->release(id)) return;
  lock.lock();
  netfacts::g_display_assertion.reset();
  lock.unlock();
  UtilConsolePrint("System Display Can Atuo Sleep");
}

int MacSystemUtil::getCPUNumber(const SystemFacts& facts) {
  const std::optional<ProcessorSample> sample = getCurrentProcessorInfo(facts);
  if (sample && !sample->empty()) return static_cast<int>(sample->size());
  // With a root set the facts describe another machine, so the real processor count must not leak
  // in; 0 stands for unknown.
  if (!facts.root.empty()) return 0;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 0;
}

// Adds up each thread's average load since it started and divides by the number of processors, so
// 1 means all of them busy. It is a lifetime average, not the load of the moment. Threads that
// have already ended are not counted.
double MacSystemUtil::getAppCPUUsage(const SystemFacts& facts) {
  const std::string tasks = netfacts::PathOf(facts, "/proc/self/task");
  const std::optional<std::string> uptime_text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/proc/uptime"));
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr || !uptime_text) {
    // The directory may have opened although the uptime could not be read, and it must be closed
    // in that case.
    if (dir != nullptr) closedir(dir);
    return 0;
  }
  const double uptime = std::strtod(uptime_text->c_str(), nullptr);
  const long hz = sysconf(_SC_CLK_TCK) > 0 ? sysconf(_SC_CLK_TCK) : 100;
  double usage = 0;
  while (const dirent* task = readdir(dir)) {
    if (task->d_name[0] == '.') continue;
    const std::optional<std::string> stat = netfacts::ReadSmallFile(tasks + "/" + task->d_name + "/stat");
    if (!stat) continue;
    // The fields after the name in parentheses: state (3), ..., utime (14),
    // stime (15), ..., starttime (22).
    const size_t close = stat->rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat->substr(close + 1));
    std::vector<std::string> f;
    // f[0] is field 3, so field n is f[n - 3]: utime is f[11], stime f[12] and starttime f[19].
    // Reading stops at 20 words because nothing later is used.
    for (std::string word; fields >> word && f.size() < 20;) f.push_back(word);
    if (f.size() < 20 || f[0] == "I") continue;  // unreadable or idle
    const double ticks = std::strtod(f[11].c_str(), nullptr) + std::strtod(f[12].c_str(), nullptr);
    // starttime is in clock ticks since boot. With 100 ticks a second, an uptime of 50 s and a
    // start at tick 1000, the thread has lived 40 s; 400 ticks of work are 4 s, a load of 0.1. A
    // thread that has only just started can give 0 here and is left out to avoid the division.
    const double lived = uptime - std::strtod(f[19].c_str(), nullptr) / static_cast<double>(hz);
    if (lived > 0) usage += ticks / static_cast<double>(hz) / lived;
  }
  closedir(dir);
  const int cpus = getCPUNumber(facts);
  // An unknown processor count is taken as 2, which also avoids a division by zero.
  return usage / (cpus > 0 ? cpus : 2);
}

std::optional<MacSystemUtil::ProcessorSample> MacSystemUtil::getCurrentProcessorInfo(const SystemFacts& facts) {
  const std::optional<std::string> text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/proc/stat"));
  if (!text) return std::nullopt;
  ProcessorSample sample;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    // "cpuN user nice system idle iowait irq softirq ..."; "cpu " is the sum.
    if (line.size() < 4 || !netfacts::StartsWith(line, "cpu") || line[3] < '0' || line[3] > '9') continue;
    // Counters the line does not have stay 0, so a line with only the first four is still usable.
    uint64_t v[7] = {};
    const int read = std::sscanf(line.c_str(), "%*s %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64
                                               " %" SCNu64 " %" SCNu64,
                                 &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
    if (read < 4) continue;
    // getTotalCPUUsageWithPreCPUInfo relies on this order, with idle at index 2. The line "cpu0
    // 100 5 20 800 10 1 2" becomes 100, 23, 810, 5: both interrupt times count as system and
    // iowait as idle.
    sample.push_back({v[0], v[2] + v[5] + v[6], v[3] + v[4], v[1]});  // user, system, idle, nice
  }
  if (sample.empty()) return std::nullopt;
  return sample;
}

double MacSystemUtil::getTotalCPUUsageWithPreCPUInfo(const ProcessorSample* previous, const SystemFacts& facts) {
  const std::optional<ProcessorSample> sample = getCurrentProcessorInfo(facts);
  if (!sample) return 0;
  // A counter that went backwards counts as no progress; a plain unsigned subtraction would wrap
  // to a huge number.
  auto since = [](uint64_t now, uint64_t before) { return now > before ? now - before : 0; };
  uint64_t busy = 0, total = 0;
  for (size_t i = 0; i < sample->size(); ++i) {
    const auto& now = (*sample)[i];
    // Without a previous sample, or for a processor it does not have, the difference is taken from
    // zero and covers the time since boot. Processors are matched by position in the sample, not
    // by number.
    const std::array<uint64_t, 4> before =
        previous != nullptr && i < previous->size() ? (*previous)[i] : std::array<uint64_t, 4>{};
    const uint64_t b = since(now[0], before[0]) + since(now[1], before[1]) + since(now[3], before[3]);
    const uint64_t idle = since(now[2], before[2]);
    // Summing before dividing weights each processor by its ticks. From 100, 23, 810, 5 to 130,
    // 33, 870, 5 there are 40 busy and 60 idle ticks, which gives 0.4.
    busy += b;
    total += b + idle;
  }
  return total == 0 ? 0 : static_cast<double>(busy) / static_cast<double>(total);
}

uint64_t MacSystemUtil::getTotalMemoryForDevice(const SystemFacts& facts) {
  const std::optional<std::string> text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/proc/meminfo"));
  const std::optional<uint64_t> kb = text ? netfacts::KbValue(*text, "MemTotal") : std::nullopt;
  // The shift turns kB into whole MiB, rounded down: 16384000 becomes 16000. An unreadable file
  // and a missing line both give 0.
  return kb ? *kb >> 10 : 0;
}

uint64_t MacSystemUtil::getRemainMemoryForDevice(const SystemFacts& facts) {
  const std::optional<std::string> text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/proc/meminfo"));
  if (!text) return 0;
  // The kernel's estimate of what can be had without swapping: free pages
  // plus the reclaimable and file-backed ones.
  if (const std::optional<uint64_t> available = netfacts::KbValue(*text, "MemAvailable")) return *available >> 10;
  // Used when the kernel gives no estimate. MemFree is required, while a missing Buffers or Cached
  // counts as 0: 102400, 51200 and 204800 kB add up to 350 MiB.
  const std::optional<uint64_t> free_kb = netfacts::KbValue(*text, "MemFree");
  if (!free_kb) return 0;
  const uint64_t buffers = netfacts::KbValue(*text, "Buffers").value_or(0);
  const uint64_t cached = netfacts::KbValue(*text, "Cached").value_or(0);
  return (*free_kb + buffers + cached) >> 10;
}

uint64_t MacSystemUtil::getOrbConsumeMemory(const SystemFacts& facts) {
  const std::optional<std::string> text = netfacts::ReadSmallFile(netfacts::PathOf(facts, "/proc/self/status"));
  if (!text) return 0;
  // The process's own resident pages (anonymous and shared memory); the
  // whole resident set on kernels that do not split it.
  const std::optional<uint64_t> anon = netfacts::KbValue(*text, "RssAnon");
  // Both parts are added before the shift so that their remainders count: 1500 and 600 kB give 2
  // MiB, while shifting each one first would give 1.
  if (anon) return (*anon + netfacts::KbValue(*text, "RssShmem").value_or(0)) >> 10;
  return netfacts::KbValue(*text, "VmRSS").value_or(0) >> 10;
}

void MacSystemUtil::getMarketProductName() {}

// ---- PrivacyUtil -------------------------------------------------------------------------

bool PrivacyUtil::screeningRecordPermissionCheck() { return true; }
void PrivacyUtil::showScreenRecordingPrompt() {}
// The permission checks ask nothing of the system and answer true at once, so callers go straight
// on.
bool PrivacyUtil::cameraPermissionCheck() { return true; }
bool PrivacyUtil::microphonePermissionCheck() { return true; }
void PrivacyUtil::openScreenCaptureSystemPrivacySetting() {}
void PrivacyUtil::openCameraSystemPrivacySetting() {}
void PrivacyUtil::openMicrophoneSystemPrivacySetting() {}

}  // namespace orb
