#pragma once
// The XML bodies between the terminal and the upgrade server: writers and
// readers of the registration, the refusal, the version and the module
// request. Readers take a peer's bytes as they came (no terminating zero
// needed, reading stops at the first zero byte); a missing field reads as 0
// or empty text, texts are cut to their field's width. False only when the
// bytes are no XML document.

#include <cstddef>
#include <cstdint>
#include <string>

#include "connectsus/connectsus.h"

// The registration as the server reads it.
struct TSusRegFields {
  std::string devType;     // at most 64 characters
  std::string oemMark;     // at most 16
  std::string e164;        // at most 13
  std::string curSoftVer;  // at most 64
  uint32_t devIp = 0;      // the IPv4 bytes in network order, read as a host number
};

std::string SusRegXml(const TSusDevInfo& dev, uint32_t devIp);
[[nodiscard]] bool SusReadRegXml(const void* data, size_t len, TSusRegFields* out);

std::string SusNackXml(uint32_t errorId);
// *errorId is 0 when the bytes cannot be read.
[[nodiscard]] bool SusReadNackXml(const void* data, size_t len, uint32_t* errorId);

std::string SusVerXml(const TSusVerInfo& ver);
// Reads into *ver over its fields (the caller starts it). An empty or
// missing OEM mark becomes "quorvan"; left unchanged when unreadable.
[[nodiscard]] bool SusReadVerXml(const void* data, size_t len, TSusVerInfo* ver);
// The record the terminal starts from: OEM mark "quorvan", level 0xFFFFFFFF, the rest zero.
TSusVerInfo SusEmptyVerInfo();

// name is cut to 128 characters.
std::string SusModuleXml(uint32_t sn, const char* name);
[[nodiscard]] bool SusReadModuleXml(const void* data, size_t len, uint32_t* sn, std::string* name);
