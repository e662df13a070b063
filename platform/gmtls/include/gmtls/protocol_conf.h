#pragma once
// Protocol configuration commands as the TLS library's configuration takes
// them, with GMSSL 1.1 added: "MinProtocol" and "MaxProtocol" accept
// "GMSSLv1" (0x0101); the "Protocol" list accepts "GMSSLv1", which controls
// SSL_OP_NO_GMSSLv1_1 (0x200) and is not part of "ALL".

#include <cstdint>

namespace gmtls {

inline constexpr uint64_t SSL_OP_NO_GMSSLv1_1 = 0x200;
inline constexpr uint64_t kOpNoSslv3 = 0x02000000;
inline constexpr uint64_t kOpNoTlsv1 = 0x04000000;
inline constexpr uint64_t kOpNoTlsv1_2 = 0x08000000;
inline constexpr uint64_t kOpNoTlsv1_1 = 0x10000000;
inline constexpr uint64_t kOpNoTlsv1_3 = 0x20000000;
inline constexpr uint64_t kOpNoDtlsv1 = 0x04000000;
inline constexpr uint64_t kOpNoDtlsv1_2 = 0x08000000;
// What "ALL" of the "Protocol" list covers (without SSL_OP_NO_GMSSLv1_1).
inline constexpr uint64_t kOpNoSslMask =
    kOpNoSslv3 | kOpNoTlsv1 | kOpNoTlsv1_1 | kOpNoTlsv1_2 | kOpNoTlsv1_3;

struct ProtocolConf {
  int min_version = 0;  // 0: no bound
  int max_version = 0;
  uint64_t options = 0;
};

// Parses a "MinProtocol"/"MaxProtocol" value: "None" (0), "SSLv3", "TLSv1",
// "TLSv1.1", "TLSv1.2", "TLSv1.3", "DTLSv1", "DTLSv1.2", "GMSSLv1" (0x0101).
// False for another text.
bool ParseProtocolVersion(const char* text, int* version);

// Applies a "Protocol" list: entries separated by commas or spaces, each
// "name" or "+name" (enable: clear its NO_ bit) or "-name" (disable: set
// it); names "ALL", "SSLv2" (no bit), "SSLv3", "TLSv1", "TLSv1.1", "TLSv1.2",
// "TLSv1.3", "GMSSLv1". False (options unchanged) on an unknown entry.
bool ApplyProtocolList(const char* list, uint64_t* options);

// One configuration command: 2 when applied, 0 for a bad value, -2 for a
// command other than "MinProtocol", "MaxProtocol" and "Protocol".
int ProtocolConfCmd(ProtocolConf* conf, const char* cmd, const char* value);

// Whether the TLS-family `version` is allowed by the options and bounds.
// Versions compare by number, so GMSSL 1.1 (0x0101) comes below SSLv3, where
// the version table lists it.
bool ProtocolAllowed(const ProtocolConf& conf, int version);

// The version text of a connection or session: "GMSSLv1.1", "TLSv1.2",
// ...; "unknown" otherwise.
const char* ProtocolVersionText(int version);

}  // namespace gmtls
