// The members of the network structs that follow no table rule.

#include "apiconv_custom.h"

#include <cstdio>

#include "structnet.pb.h"

namespace apicustom {

// The conflicting address as dotted text, the word's lowest byte first (the
// byte order the address has in memory).
int In_TNetConfilictedInfo_Api_achIp(const mt::TNetConfilictedInfo& src, TNetConfilictedInfo_Api& dst) {
  const uint32_t ip = src.ip();
  std::snprintf(dst.achIp, sizeof(dst.achIp), "%u.%u.%u.%u", ip & 0xFFu, (ip >> 8) & 0xFFu, (ip >> 16) & 0xFFu,
                (ip >> 24) & 0xFFu);
  return 1;
}

}  // namespace apicustom
