#pragma once
// Test support: the value of a one-value body of a received message, or a
// sentinel when the message has no such body of that type (all ones), so
// that a check against any expected value fails.
//
//   EXPECT_EQ(mtbustest::BodyU32(rsp.Msg(), 0), 0u);
//   const uint64_t fm = mtbustest::BodyU64(rsp.Msg(), 2);

#include <cstdint>

#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"

namespace mtbustest {

inline constexpr uint32_t kNoU32Body = 0xFFFFFFFFu;
inline constexpr uint64_t kNoU64Body = ~0ull;

inline uint32_t BodyU32(const CMtMsg& msg, uint32_t index) {
  const auto* v = msg.GetBody<mt::TU32>(index);
  return v != nullptr ? v->value() : kNoU32Body;
}

inline uint64_t BodyU64(const CMtMsg& msg, uint32_t index) {
  const auto* v = msg.GetBody<mt::TU64>(index);
  return v != nullptr ? v->value() : kNoU64Body;
}

}  // namespace mtbustest
