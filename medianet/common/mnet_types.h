#pragma once
// The media network library's interface types and result codes. Every
// operation returns an s32: 0 for success, a small negative code otherwise.

#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef int BOOL32;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

enum : s32 {
  MNET_OK = 0,
  MNET_ERROR = -1,         // a lower object or step failed
  MNET_ENOTINITED = -2,    // something the operation needs is not set up yet
  MNET_EINVAL = -3,        // invalid argument
  MNET_ENOMEM = -4,        // memory or table space exhausted
  MNET_EAGAIN = -5,        // try again: no data or no room within the retries
  MNET_ENOTSUPP = -6,      // the implementation lacks what the operation needs
  MNET_ECONSUMED = -7,     // taken on the way (hook, filter, cache): not an error
  MNET_EBUSY = -8,         // still in use, or already in the requested state
  MNET_EMISMATCH = -9,     // conflicts with what is already there
  MNET_EFULL = -10,        // a fixed-size table is full
  MNET_ENOENT = -11,       // the item looked for is not there
  MNET_EADDRINUSE = -12,   // the local address and port are in use
  MNET_EKEYKEPT = -14,     // the dynamic-key layer keeps the current key
};
