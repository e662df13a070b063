#pragma once
// What the device information object's handlers and commands share: the
// log module and source name, reading a scalar body, cutting a text to a
// field.

#include <cstddef>
#include <cstdint>
#include <string>

class CMtMsg;

namespace devinfo {

inline constexpr char kDevModule[] = "MDL_MTAPI_DGNS";
inline constexpr char kDevSource[] = "mtdeviceinfo";

// How a scalar body is read. The "any" kinds take the one "value" field of
// whichever scalar record the terminal chose (TU32, TS32, TU8, TBOOL32...):
// all 32 bits, or the low 8; the others need that exact record.
enum class Sc { kAny32, kAny8, kU32, kS32, kBool };

// Body i of msg read as `kind` into *out (a flag as 0 or 1); false when the
// body is missing, of another record (checked kinds) or holds no number.
bool Read(const CMtMsg* msg, uint32_t i, Sc kind, uint32_t* out);

// At most size-1 bytes of text and a zero into dst[size] (the rest zero).
void CopyText(const std::string& text, char* dst, size_t size);

}  // namespace devinfo
