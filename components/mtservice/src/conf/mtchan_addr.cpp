// Address checks of the channels.

#include "conf/mtchan.h"

bool MtIsUsablePcRtcpAddr(const mt::TNetAddr& addr) {
  if (addr.has_ip_type() && addr.ip_type() != mt::emIpV4) return false;
  const uint32_t ip = addr.ip();  // first octet in the lowest byte
  const uint32_t first = ip & 0xFF;
  if (ip == 0 || ip == 0xFFFFFFFF) return false;
  if (first >= 224 && first <= 239) return false;  // multicast
  return addr.port() >= 1 && addr.port() <= 65535;
}
