// The components' utility library: charsets, text, GUID text, IPv4, IPv6
// and E.164 address texts, time and random, and the guarded copy.
//
// Library codes are those of mterrcode.h (module 17: MTUTILS_ERR_*).
// Functions documented as returning "1" return the plain value 1.
// The host is little-endian; UCS-2 is 16-bit units stored low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- Console print and guarded copy ----

// Prints on the standard output, formatting at most 255 characters.
__attribute__((format(printf, 1, 2))) void mtUtilsPrint(const char* format, ...);

// Copies min(dst_size, src_size) bytes. A missing buffer or a size of 0 or
// less is skipped with "SAFE_MEMCPY Invalid Param(...)"; a destination
// smaller than the source is filled to its size with "SAFE_MEMCPY
// dwDstSize(%d) < dwSrcSize(%d) ...". Returns the bytes copied.
int mtSafeMemcpy(void* dst, int dst_size, const void* src, int src_size, const char* file, int line);
#define SAFE_MEMCPY(dst, dst_size, src, src_size) \
  mtSafeMemcpy((dst), static_cast<int>(dst_size), (src), static_cast<int>(src_size), __FILE__, __LINE__)

// ---- Secrets ----

// Overwrites every byte the text holds (its whole capacity, not only its
// length) with zeros in a way the compiler keeps, then empties it. For a
// password or key kept in a std::string before the string is dropped or
// reused. A null pointer is ignored.
void mtWipeString(std::string* text);
// Overwrites size bytes at data with zeros in a way the compiler keeps (a
// key or password buffer before it goes out of scope or is freed). A null
// pointer or size 0 is ignored.
void mtWipeBytes(void* data, size_t size);

// ---- Charsets ----
// The destination is optional: without it, or when it is too small, the
// result is MTUTILS_ERR_BUFFER with *out_len set to the bytes the full
// result needs. No terminating zero is written.

uint32_t mtUtf8ToUcs2(const char* text, uint8_t* dst, uint32_t size, uint32_t* out_len);
uint32_t mtUcs2ToUtf8(const uint8_t* units, char* dst, uint32_t size, uint32_t* out_len, uint32_t src_bytes);
uint32_t mtUcs2ToGbk(const uint8_t* units, char* dst, uint32_t size, uint32_t* out_len, uint32_t src_bytes);
// UTF-8 to GBK (through UCS-2).
uint32_t mtConvertUtf8(const char* text, char* dst, uint32_t size, uint32_t* out_len);
uint32_t mtGb2312ToUcs2(const char* text, uint8_t* dst, uint32_t size, uint32_t* out_len);
uint32_t mtGb2312ToUtf8(const char* text, char* dst, uint32_t size, uint32_t* out_len);

// ---- Text ----

int mtIsUtf8Str(const char* text);
// Copies the longest prefix of whole characters that fits in count - 1
// bytes and terminates dst.
int mtUtf8StrNCpy(const char* src, char* dst, uint32_t count);
int mtStrToLower(char* text);
int mtStrToUpper(char* text);
int mtStrReplaceChar(char* text, char from, char to);
char* mtItoa(int32_t value, char* buffer, int base);
// Two lower-case hex digits per byte, never beyond size; 0 when size < 32.
uint32_t mtGenHexStr(char* buffer, uint32_t size, const uint8_t* bytes, uint32_t count);

// Windows-style GUID record (24 bytes on this platform).
struct TMtGuid {
  unsigned long Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
int mtGuidToStr(const void* guid, uint32_t guid_size, char* text, uint32_t text_size);
// A fresh identifier as 32 lower-case hex digits and a zero (33 bytes).
int mtGenGuidStr(char* buffer);
// Copies length bytes (at most 16) of a fresh identifier.
int mtGenGuid(uint8_t* buffer, uint32_t length);

// ---- Addresses ----
// Host-order IPv4 values have the first dotted part in the top byte;
// network-order values hold the address bytes in memory order.

int mtIsValidIpStr(const char* text);
uint32_t mtStrToIp(const char* text, uint32_t* host_ip);
uint32_t mtStrToNetIp(const char* text, uint32_t* net_ip);
int mtIpToStr(uint32_t net_ip, char* buffer);
// The same dotted text as mtIpToStr, as a string.
std::string mtIpToText(uint32_t net_ip);
int mtHostIpToStr(uint32_t host_ip, char* buffer);
uint32_t mtHtonl(uint32_t value);
int mtIsValidIp(uint32_t host_ip);
uint32_t mtIsMulticastIpStr(const char* text);
int mtIsMulticastIp(uint32_t host_ip);
int mtIsBroadcastIpStr(const char* address, const char* mask);
int mtIsBroadcastIp(uint32_t address, uint32_t mask);
int mtIsValidHostIp(uint32_t address, uint32_t mask);
uint32_t mtGetDefaultNetmask(uint32_t host_ip);
int mtIsE164Str(const char* text);
// 0 IPv4-like, 1 a number, 2 neither.
int mtGetAddrType(const char* text, uint32_t length);
int mtSplitE164AndIp(const char* text, char* address, uint32_t address_size, char* number, uint32_t number_size,
                     int ipv4);
int mtInetNtop4(const uint8_t* address, char* buffer, uint32_t size);
int mtInetNtop6(const uint8_t* address, char* buffer, uint32_t size);
int mtInetPton4(const char* text, uint8_t* address);
int mtInetPton6(const char* text, uint8_t* address);
int mtIsValidIpv6Str(const char* text);
int mtIsLittleEndian();

// ---- Time and random ----

struct TMtSysTime {
  int32_t nYear;
  int32_t nMonth;
  int32_t nDay;
  int32_t nHour;
  int32_t nMinute;
  int32_t nSecond;
  int32_t nMilliSecond;
};
void mtGetSysTime(TMtSysTime* time);
uint64_t mtGetTick();  // the platform tick (10 ms units)
// A number in 0..n-1 that differs from the previous result (0 before the
// first call); sleeps 1 ms of platform time (ZurDelay) and reseeds rand()
// from the tick count. n below 2 has no such number and gives 0.
uint32_t mtGetRandomIndex(uint32_t n);
uint32_t mtGetSysUpTime();
uint32_t mtGetSysIdleTime();
