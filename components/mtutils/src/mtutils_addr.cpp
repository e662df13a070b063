#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses a text that passed mtIsValidIpStr into its host-order value.
uint32_t HostValueOf(const char* text) {
  uint32_t value = 0;
  uint32_t part = 0;
  for (const char* p = text;; ++p) {
    if (*p == '.' || *p == '\0') {
      value = value << 8 | part;
      part = 0;
      if (*p == '\0') break;
    } else {
      part = part * 10 + static_cast<uint32_t>(*p - '0');
    }
  }
  return value;
}

}  // namespace

int mtIsLittleEndian() {
  const uint16_t probe = 1;
  uint8_t first;
  std::memcpy(&first, &probe, 1);
  return first == 1 ? 1 : 0;
}

int mtIsValidIpStr(const char* text) {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  if (length == 0 || length > 15) return 0;
  int dots = 0;
  int part_length = 0;
  uint32_t part = 0;
  const char* part_start = text;
  for (const char* p = text;; ++p) {
    if (*p == '.' || *p == '\0') {
      if (part_length == 0 || part > 255) return 0;
      if (part_length > 1 && *part_start == '0') return 0;
      if (*p == '\0') break;
      ++dots;
      part = 0;
      part_length = 0;
      part_start = p + 1;
    } else if (IsDigit(*p)) {
      part = part * 10 + static_cast<uint32_t>(*p - '0');
      ++part_length;
    } else {
      return 0;
    }
  }
  return dots == 3 ? 1 : 0;
}

uint32_t mtStrToIp(const char* text, uint32_t* host_ip) {
  if (!mtIsValidIpStr(text)) return MTUTILS_ERR_IPV4;
  if (host_ip == nullptr) return MTUTILS_ERR_INPUT;
  *host_ip = HostValueOf(text);
  return 0;
}

uint32_t mtStrToNetIp(const char* text, uint32_t* net_ip) {
  if (!mtIsValidIpStr(text)) return MTUTILS_ERR_IPV4;
  if (net_ip == nullptr) return MTUTILS_ERR_INPUT;
  *net_ip = mtHtonl(HostValueOf(text));
  return 0;
}

int mtIpToStr(uint32_t net_ip, char* buffer) {
  if (buffer == nullptr) return 1;
  std::sprintf(buffer, "%d.%d.%d.%d", static_cast<int>(net_ip & 0xFF), static_cast<int>((net_ip >> 8) & 0xFF),
               static_cast<int>((net_ip >> 16) & 0xFF), static_cast<int>(net_ip >> 24));
  return 0;
}

std::string mtIpToText(uint32_t net_ip) {
  char text[16] = {};
  (void)mtIpToStr(net_ip, text);
  return text;
}

int mtHostIpToStr(uint32_t host_ip, char* buffer) {
  if (buffer == nullptr) return 1;
  std::sprintf(buffer, "%d.%d.%d.%d", static_cast<int>(host_ip >> 24), static_cast<int>((host_ip >> 16) & 0xFF),
               static_cast<int>((host_ip >> 8) & 0xFF), static_cast<int>(host_ip & 0xFF));
  return 0;
}

uint32_t mtHtonl(uint32_t value) { return __builtin_bswap32(value); }

int mtIsValidIp(uint32_t host_ip) {
  char text[16];
  mtHostIpToStr(host_ip, text);
  return mtIsValidIpStr(text);
}

uint32_t mtIsMulticastIpStr(const char* text) {
  uint32_t host_ip = 0;
  if (mtStrToIp(text, &host_ip) != 0) return MTUTILS_ERR_IPV4;
  return static_cast<uint32_t>(mtIsMulticastIp(host_ip));
}

int mtIsMulticastIp(uint32_t host_ip) { return host_ip >= 0xE0000000u && host_ip <= 0xEFFFFFFFu ? 1 : 0; }

int mtIsBroadcastIpStr(const char* address, const char* mask) {
  uint32_t a = 0, m = 0;
  if (mtStrToIp(address, &a) != 0 || mtStrToIp(mask, &m) != 0) return 0;
  return mtIsBroadcastIp(a, m);
}

int mtIsBroadcastIp(uint32_t address, uint32_t mask) { return (address | mask) == 0xFFFFFFFFu ? 1 : 0; }

int mtIsValidHostIp(uint32_t address, uint32_t mask) {
  const uint32_t host_bits = ~mask;
  if ((host_bits & (host_bits + 1)) != 0) return 0;  // one bits not contiguous from the top
  if ((address & host_bits) == 0) return 0;
  return mtIsBroadcastIp(address, mask) ? 0 : 1;
}

uint32_t mtGetDefaultNetmask(uint32_t host_ip) {
  if ((host_ip & 0x80000000u) == 0) return 0xFF000000u;
  if ((host_ip & 0xC0000000u) == 0x80000000u) return 0xFFFF0000u;
  return 0xFFFFFF00u;
}

int mtIsE164Str(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsDigit(*p) && *p != '*' && *p != '#') return 0;
  }
  return 1;
}

int mtGetAddrType(const char* text, uint32_t length) {
  if (text == nullptr) return 2;
  uint32_t n = 0;
  while (n < length && text[n] != '\0') ++n;
  if (n == 0) return 2;
  int dots = 0;
  bool star_or_hash = false, digit = false, double_dot = false;
  for (uint32_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      digit = true;
    } else if (c == '*' || c == '#') {
      star_or_hash = true;
    } else if (c == '.') {
      ++dots;
      if (i > 0 && text[i - 1] == '.') double_dot = true;
    } else {
      return 2;
    }
  }
  if (!digit && dots == 0) return 2;  // only "*" and "#"
  if (star_or_hash && dots == 0) return 1;
  if (dots > 0) {
    const bool ipv4_like = dots == 3 && text[0] != '.' && text[0] != '0' && text[n - 1] != '.' && !double_dot;
    return ipv4_like ? 0 : 2;
  }
  return 1;
}

int mtSplitE164AndIp(const char* text, char* address, uint32_t address_size, char* number, uint32_t number_size,
                     int ipv4) {
  if (text == nullptr || address == nullptr || number == nullptr || address_size == 0 || number_size == 0) return 0;
  const char* separator = std::strpbrk(text, "#@");
  if (separator == nullptr) return 0;
  const char* address_part;
  size_t address_length;
  const char* number_part;
  size_t number_length;
  if (*separator == '#') {
    address_part = text;
    address_length = static_cast<size_t>(separator - text);
    number_part = separator + 1;
    number_length = std::strlen(number_part);
  } else {
    number_part = text;
    number_length = static_cast<size_t>(separator - text);
    address_part = separator + 1;
    address_length = std::strlen(address_part);
  }
  if (address_length > address_size - 1) address_length = address_size - 1;
  if (number_length > number_size - 1) number_length = number_size - 1;
  std::memcpy(address, address_part, address_length);
  address[address_length] = '\0';
  std::memcpy(number, number_part, number_length);
  number[number_length] = '\0';
  // An empty number passes: "@10.1.2.3" calls the address with an empty number.
  for (size_t i = 0; i < number_length; ++i) {
    if (!IsDigit(number[i])) return 0;
  }
  return ipv4 ? mtIsValidIpStr(address) : mtIsValidIpv6Str(address);
}

int mtInetNtop4(const uint8_t* address, char* buffer, uint32_t size) {
  if (address == nullptr || buffer == nullptr) return 0;
  char text[16];
  const int length = std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  if (length < 0 || static_cast<uint32_t>(length) + 1 > size) return 0;
  std::memcpy(buffer, text, static_cast<size_t>(length) + 1);
  return 1;
}

int mtInetNtop6(const uint8_t* address, char* buffer, uint32_t size) {
  if (address == nullptr || buffer == nullptr) return 0;
  return inet_ntop(AF_INET6, address, buffer, size) != nullptr ? 1 : 0;
}

int mtInetPton4(const char* text, uint8_t* address) {
  if (text == nullptr || address == nullptr) return 0;
  uint8_t bytes[4];
  int parts = 0;
  const char* p = text;
  for (;;) {
    if (!IsDigit(*p)) return 0;
    uint32_t value = 0;
    while (IsDigit(*p)) {
      value = value * 10 + static_cast<uint32_t>(*p - '0');
      if (value > 255) return 0;
      ++p;
    }
    if (parts == 4) return 0;
    bytes[parts++] = static_cast<uint8_t>(value);
    if (*p == '\0') break;
    if (*p != '.') return 0;
    ++p;
  }
  if (parts != 4) return 0;
  std::memcpy(address, bytes, 4);
  return 1;
}

int mtInetPton6(const char* text, uint8_t* address) {
  if (text == nullptr || address == nullptr) return 0;
  return inet_pton(AF_INET6, text, address) == 1 ? 1 : 0;
}

int mtIsValidIpv6Str(const char* text) {
  uint8_t scratch[16];
  return mtInetPton6(text, scratch);
}
