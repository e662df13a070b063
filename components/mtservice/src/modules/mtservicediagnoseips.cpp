// Module 6: the network diagnosis's internet probe lists: the built-in
// tables, and the two settings that replace them.

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "modules/mtservicediagnosehandler.h"
#include "mtlog/mtlog.h"

namespace {

constexpr char kDiagIpsSetting[] = "MTSTACK_DIAG_INTERNET_PROBES";
constexpr char kDiagIpsSettingDebug[] = "MTSTACK_DIAG_INTERNET_PROBES_DEBUG";
// A dotted IPv4 text fits a 16-byte cell.
constexpr size_t kDiagIpsCell = 16;

// Public unicast addresses that answer from everywhere (anycast resolvers,
// root and top-level-domain servers, time servers), a public DNS server
// first.
constexpr char kDiagIpsInternet[][kDiagIpsCell] = {
    // public DNS resolvers: Google, Cloudflare
    "8.8.8.8", "8.8.4.4", "1.1.1.1", "1.0.0.1", "1.1.1.2", "1.0.0.2", "1.1.1.3", "1.0.0.3",
    // Quad9
    "9.9.9.9", "149.112.112.112", "9.9.9.10", "149.112.112.10", "9.9.9.11", "149.112.112.11", "9.9.9.12",
    "149.112.112.12",
    // OpenDNS
    "208.67.222.222", "208.67.220.220", "208.67.222.123", "208.67.220.123", "208.67.222.220", "208.67.220.222",
    // AdGuard DNS
    "94.140.14.14", "94.140.15.15", "94.140.14.15", "94.140.15.16", "94.140.14.140", "94.140.14.141",
    // CleanBrowsing
    "185.228.168.9", "185.228.169.9", "185.228.168.10", "185.228.169.11", "185.228.168.168", "185.228.169.168",
    // Control D, Alternate DNS
    "76.76.2.0", "76.76.10.0", "76.76.2.1", "76.76.2.2", "76.76.2.3", "76.76.2.4", "76.76.19.19", "76.223.122.150",
    // Verisign, DNS.WATCH, Comodo
    "64.6.64.6", "64.6.65.6", "84.200.69.80", "84.200.70.40", "8.26.56.26", "8.20.247.20",
    // Yandex DNS
    "77.88.8.8", "77.88.8.1", "77.88.8.88", "77.88.8.2", "77.88.8.7", "77.88.8.3",
    // Neustar UltraDNS
    "156.154.70.1", "156.154.71.1", "156.154.70.2", "156.154.71.2", "156.154.70.3", "156.154.71.3",
    // Level 3
    "4.2.2.1", "4.2.2.2", "4.2.2.3", "4.2.2.4", "4.2.2.5", "4.2.2.6", "209.244.0.3", "209.244.0.4",
    // SafeDNS, UncensoredDNS, Comcast, FDN
    "195.46.39.39", "195.46.39.40", "89.233.43.71", "91.239.100.100", "75.75.75.75", "75.75.76.76", "80.67.169.12",
    "80.67.169.40",
    // 114DNS, AliDNS, Baidu, DNSPod, CNNIC
    "114.114.114.114", "114.114.115.115", "114.114.114.119", "114.114.115.119", "223.5.5.5", "223.6.6.6",
    "180.76.76.76", "119.29.29.29", "182.254.116.116", "1.2.4.8", "210.2.4.8",
    // HiNet, Quad101, Hurricane Electric, NextDNS, Dyn
    "168.95.1.1", "168.95.192.1", "101.101.101.101", "101.102.103.104", "74.82.42.42", "45.90.28.0", "45.90.30.0",
    "216.146.35.35", "216.146.36.36",
    // DNS0.EU, Mullvad
    "193.110.81.0", "185.253.5.0", "193.110.81.9", "185.253.5.9", "194.242.2.2", "194.242.2.3",
    // root servers a to m (and b's former address)
    "198.41.0.4", "170.247.170.2", "199.9.14.201", "192.33.4.12", "199.7.91.13", "192.203.230.10", "192.5.5.241",
    "192.112.36.4", "198.97.190.53", "192.36.148.17", "192.58.128.30", "193.0.14.129", "199.7.83.42", "202.12.27.33",
    // com/net servers a to m
    "192.5.6.30", "192.33.14.30", "192.26.92.30", "192.31.80.30", "192.12.94.30", "192.35.51.30", "192.42.93.30",
    "192.54.112.30", "192.43.172.30", "192.48.79.30", "192.52.178.30", "192.41.162.30", "192.55.83.30",
    // public time servers: Google, Cloudflare
    "216.239.35.0", "216.239.35.4", "216.239.35.8", "216.239.35.12", "162.159.200.1", "162.159.200.123",
};
static_assert(std::size(kDiagIpsInternet) == CMtServiceDiagnoseHandler::kDiagInternetProbeNumber);

// The internal test network of the debug mode.
constexpr char kDiagIpsInternetDebug[][kDiagIpsCell] = {"10.67.16.10", "10.67.16.11"};
static_assert(std::size(kDiagIpsInternetDebug) == CMtServiceDiagnoseHandler::kDiagInternetProbeNumberDebug);

// At most this many entries of a setting are read; the rest is named once.
constexpr size_t kDiagIpsMaxEntries = 1024;
// A skipped entry is shown with at most this many of its characters.
constexpr size_t kDiagIpsShown = 64;
constexpr char kDiagIpsSpace[] = " \t\n\v\f\r";

std::string_view DiagIpsTrim(std::string_view text) {
  const size_t begin = text.find_first_not_of(kDiagIpsSpace);
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(kDiagIpsSpace);
  return text.substr(begin, end - begin + 1);
}

// The entry for a log line: printable ASCII as it is, every other byte as
// \xHH, cut after kDiagIpsShown characters ("..." then).
std::string DiagIpsShow(std::string_view entry) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < entry.size() && i < kDiagIpsShown; ++i) {
    const auto c = static_cast<unsigned char>(entry[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown.push_back(static_cast<char>(c));
    } else {
      shown += "\\x";
      shown.push_back(kHex[c >> 4]);
      shown.push_back(kHex[c & 0xF]);
    }
  }
  if (entry.size() > kDiagIpsShown) shown += "...";
  return shown;
}

// A dotted IPv4 address of four decimal numbers, at most 15 characters.
bool DiagIpsIsDotted(std::string_view entry) {
  if (entry.empty() || entry.size() >= kDiagIpsCell) return false;
  const std::string text(entry);
  in_addr addr{};
  return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

// The setting's usable entries (of its first kDiagIpsMaxEntries); the
// built-in table when it is unset or names none.
template <size_t N>
std::vector<std::string> DiagIpsRead(const char* setting, const char (&builtin)[N][kDiagIpsCell]) {
  std::vector<std::string> list;
  const char* value = std::getenv(setting);
  if (value != nullptr) {
    std::string_view rest(value);
    size_t entries = 0;
    while (true) {
      const size_t comma = rest.find(',');
      const std::string_view entry = DiagIpsTrim(rest.substr(0, comma));
      if (!entry.empty() && ++entries > kDiagIpsMaxEntries) {
        MT_LOG_WARN(kMdlDiagnose,
                    "[CMtServiceDiagnoseHandler::ReadDiagProbeLists] %s: more than %zu entries, the rest is "
                    "ignored\n",
                    setting, kDiagIpsMaxEntries);
        break;
      }
      if (DiagIpsIsDotted(entry)) {
        list.emplace_back(entry);
      } else if (!entry.empty()) {
        MT_LOG_WARN(kMdlDiagnose,
                    "[CMtServiceDiagnoseHandler::ReadDiagProbeLists] %s: entry \"%s\" skipped, not a dotted "
                    "IPv4 address\n",
                    setting, DiagIpsShow(entry).c_str());
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (list.empty() && !DiagIpsTrim(value).empty()) {
      MT_LOG_WARN(kMdlDiagnose,
                  "[CMtServiceDiagnoseHandler::ReadDiagProbeLists] %s names no usable address, the built-in "
                  "list is used\n",
                  setting);
    }
  }
  if (list.empty()) list.assign(std::begin(builtin), std::end(builtin));
  return list;
}

}  // namespace

void CMtServiceDiagnoseHandler::ReadDiagProbeLists() {
  m_vecDiagProbes = DiagIpsRead(kDiagIpsSetting, kDiagIpsInternet);
  m_vecDiagProbesDebug = DiagIpsRead(kDiagIpsSettingDebug, kDiagIpsInternetDebug);
}

const std::vector<std::string>& CMtServiceDiagnoseHandler::DiagProbeList() const {
  return g_bServiceDiagnoseDebug != 0 ? m_vecDiagProbesDebug : m_vecDiagProbes;
}
