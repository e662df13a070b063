// Protocol-common helpers: time-based 16-byte identifiers, peer-vendor
// recognition, and small text, time, byte-order and file helpers.
#pragma once

#include <cstdint>
#include <string>

// Identifier layout: byte 0 = 2; bytes 1-4 the time count in 600 ms units
// (big-endian); bytes 5-7 the position within that unit (ms * 27777);
// bytes 8-9 the 14-bit clock sequence; bytes 10-15 the node bytes.
constexpr uint32_t kGuidLength = 16;

// Fills out[16] with a fresh identifier. Thread-safe: the process-wide
// identifier state is locked, and every caller owns its buffer.
void GenerateGuid(uint8_t* out);
// The same into a buffer owned by the calling thread, overwritten by that
// thread's next call.
const uint8_t* GenerateGuid();

// The 8-byte time stamp (identifier bytes 0-7); need_new_sequence is set on
// the first call, when the clock went back, or within the same millisecond.
void GetGuidTime(uint8_t* out, int* need_new_sequence);
// Milliseconds of the wall clock since the first call's second.
uint32_t GetElapsedMs();
uint32_t GenRandom();
void GetGuidNode(uint8_t* out);

// Peer vendors: 1 "NetMeeting" ... 20 "SmartPhone"; 21 when unknown.
int GetPeerVendorType(const char* text, uint32_t length);
const char* GetPeerVendorName(int vendor);

void StrToLower(char* text);
void StrToUpper(char* text);
char* NetIpToStr(uint32_t address, char* out);
uint32_t GetCurTimeSec();
uint64_t Htonll(uint64_t value);
uint64_t Ntohll(uint64_t value);

uint64_t GetFileSize(const char* path);
bool IsDirectory(const char* path);
bool IsFileExist(const char* path);
void DeleteFile(const char* path);
bool RemoveDirectory(const char* path);
bool IsDirExist(const char* path);
bool IsDirEmpty(const char* path);
// ctime() text of the path's status-change time, or "0".
std::string GetFileTime(const char* path);

namespace pcm::sys {
// Creates every missing directory of the path with mode 0755.
bool CreateDirectory(const char* path);
}  // namespace pcm::sys

// Version and help prints on the console.
void zrtprotocommonver();
void zrtprotocommonhelp();
