#pragma once
// Test support: one-value records of the schema's base file, made from a
// plain value (bodies of test messages, expected replies).
//
//   msg.AddBody(mtpbtest::U32(7));

#include <cstdint>
#include <string>

#include "structbase.pb.h"

namespace mtpbtest {

inline mt::TU32 U32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}

inline mt::TU64 U64(uint64_t v) {
  mt::TU64 r;
  r.set_value(v);
  return r;
}

inline mt::TS32 S32(int32_t v) {
  mt::TS32 r;
  r.set_value(v);
  return r;
}

inline mt::TU16 U16(uint32_t v) {
  mt::TU16 r;
  r.set_value(v);
  return r;
}

inline mt::TU8 U8(uint32_t v) {
  mt::TU8 r;
  r.set_value(v);
  return r;
}

inline mt::TBOOL32 Bool(bool v) {
  mt::TBOOL32 r;
  r.set_value(v);
  return r;
}

inline mt::TString Str(const std::string& v) {
  mt::TString r;
  r.set_value(v);
  return r;
}

inline mt::TBytes Bytes(const std::string& v) {
  mt::TBytes r;
  r.set_value(v);
  return r;
}

}  // namespace mtpbtest
