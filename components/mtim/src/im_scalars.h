#pragma once
// The schema's scalar records, made from a value, for the bodies the IM
// service posts.

#include <cstdint>
#include <string>
#include <utility>

#include "structbase.pb.h"

inline mt::TU32 ImU32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}
inline mt::TU64 ImU64(uint64_t v) {
  mt::TU64 r;
  r.set_value(v);
  return r;
}
inline mt::TBOOL32 ImBool(bool v) {
  mt::TBOOL32 r;
  r.set_value(v);
  return r;
}
inline mt::TString ImString(std::string v) {
  mt::TString r;
  r.set_value(std::move(v));
  return r;
}
