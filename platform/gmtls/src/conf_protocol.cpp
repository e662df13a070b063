// The protocol configuration commands with GMSSL 1.1.

#include <cstring>
#include <string>

#include "gmtls/protocol_conf.h"
#include "gmtls/suites.h"

namespace gmtls {

namespace gmtls_conf_protocol {

// Turns configuration commands into a ProtocolConf and answers from it which protocol versions may
// be used. ProtocolConfCmd sets the version bounds through ParseProtocolVersion and the option
// bits through ApplyProtocolList; ProtocolAllowed then reads both. The option bits are negative: a
// set bit switches a version off, so enabling a version clears its bit.
struct VersionName {
  const char* name;
  int version;
};

const VersionName kVersions[] = {
    {"None", 0},
    {"SSLv3", kVersionSsl3},
    {"TLSv1", kVersionTls1},
    {"TLSv1.1", kVersionTls1_1},
    {"TLSv1.2", kVersionTls1_2},
    {"TLSv1.3", kVersionTls1_3},
    {"DTLSv1", kVersionDtls1},
    {"DTLSv1.2", kVersionDtls1_2},
    {"GMSSLv1", GMSSL1_1_VERSION},
};

struct ListName {
  const char* name;
  uint64_t bits;
};

const ListName kProtocolList[] = {
    {"ALL", kOpNoSslMask}, {"SSLv2", 0},
    {"SSLv3", kOpNoSslv3},  {"TLSv1", kOpNoTlsv1},
    {"TLSv1.1", kOpNoTlsv1_1}, {"TLSv1.2", kOpNoTlsv1_2},
    {"TLSv1.3", kOpNoTlsv1_3}, {"GMSSLv1", SSL_OP_NO_GMSSLv1_1},
};

struct VersionText {
  int version;
  const char* text;
};

const VersionText kTexts[] = {
    {GMSSL1_1_VERSION, "GMSSLv1.1"}, {kVersionSsl3, "SSLv3"},     {kVersionTls1, "TLSv1"},
    {kVersionTls1_1, "TLSv1.1"},     {kVersionTls1_2, "TLSv1.2"}, {kVersionTls1_3, "TLSv1.3"},
    {kVersionDtls1Bad, "DTLSv0.9"},     {kVersionDtls1, "DTLSv1"},   {kVersionDtls1_2, "DTLSv1.2"},
};

// A result of 0 means that the version has no switch here, which ProtocolAllowed takes as not
// allowed.
uint64_t NoBit(int version) {
  switch (version) {
    case GMSSL1_1_VERSION:
      return SSL_OP_NO_GMSSLv1_1;
    case kVersionSsl3:
      return kOpNoSslv3;
    case kVersionTls1:
      return kOpNoTlsv1;
    case kVersionTls1_1:
      return kOpNoTlsv1_1;
    case kVersionTls1_2:
      return kOpNoTlsv1_2;
    case kVersionTls1_3:
      return kOpNoTlsv1_3;
    default:
      return 0;
  }
}

}  // namespace gmtls_conf_protocol

bool ParseProtocolVersion(const char* text, int* version) {
  if (text == nullptr) return false;
  for (const auto& v : gmtls_conf_protocol::kVersions) {
    if (std::strcmp(v.name, text) == 0) {
      *version = v.version;
      return true;
    }
  }
  return false;
}

// Entries are applied from left to right to a copy of the options, which is written back only when
// each entry is known, so a bad list changes nothing. For example "-ALL,TLSv1.2" sets the bits of
// the mask and then clears the TLS 1.2 one.
bool ApplyProtocolList(const char* list, uint64_t* options) {
  if (list == nullptr) return false;
  uint64_t opts = *options;
  const char* p = list;
  while (*p) {
    while (*p == ',' || *p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ',' && *p != ' ' && *p != '\t') ++p;
    std::string entry(start, static_cast<size_t>(p - start));
    bool disable = false;
    // The entry has at least one character here. A sign standing alone leaves an empty name, which
    // matches nothing and fails the list.
    if (entry[0] == '+' || entry[0] == '-') {
      disable = entry[0] == '-';
      entry.erase(0, 1);
    }
    bool found = false;
    for (const auto& n : gmtls_conf_protocol::kProtocolList) {
      if (entry == n.name) {
        opts = disable ? (opts | n.bits) : (opts & ~n.bits);
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  *options = opts;
  return true;
}

// Returns 2 when command and value were both used, 0 when the value is refused and -2 when the
// command is null or not known here.
int ProtocolConfCmd(ProtocolConf* conf, const char* cmd, const char* value) {
  if (cmd == nullptr) return -2;
  const bool is_min = std::strcmp(cmd, "MinProtocol") == 0;
  const bool is_max = std::strcmp(cmd, "MaxProtocol") == 0;
  if (is_min || is_max) {
    int v = 0;
    if (!ParseProtocolVersion(value, &v)) return 0;
    (is_min ? conf->min_version : conf->max_version) = v;
    return 2;
  }
  if (std::strcmp(cmd, "Protocol") == 0) return ApplyProtocolList(value, &conf->options) ? 2 : 0;
  return -2;
}

bool ProtocolAllowed(const ProtocolConf& conf, int version) {
  const uint64_t bit = gmtls_conf_protocol::NoBit(version);
  if (bit == 0 || (conf.options & bit)) return false;
  // Bounds compare as numbers, and 0 (the name "None") means no bound. GMSSL 1.1 is 0x0101, below
  // SSLv3 at 0x0300, so a minimum of TLSv1 shuts it out while a maximum of TLSv1.2 keeps it.
  if (conf.min_version != 0 && version < conf.min_version) return false;
  if (conf.max_version != 0 && version > conf.max_version) return false;
  return true;
}

const char* ProtocolVersionText(int version) {
  for (const auto& t : gmtls_conf_protocol::kTexts) {
    if (t.version == version) return t.text;
  }
  return "unknown";
}

}  // namespace gmtls
