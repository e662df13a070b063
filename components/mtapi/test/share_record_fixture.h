#pragma once
// The schema's one-value records made from a value, as the data share's
// tests build message bodies and stored records.

#include <cstdint>
#include <string>

#include "structbase.pb.h"

namespace sharetest {

inline mt::TU32 ShareU32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}
inline mt::TBOOL32 ShareBool(bool v) {
  mt::TBOOL32 r;
  r.set_value(v);
  return r;
}
inline mt::TString ShareText(const std::string& v) {
  mt::TString r;
  r.set_value(v);
  return r;
}
inline mt::TBytes ShareBytes(const std::string& v) {
  mt::TBytes r;
  r.set_value(v);
  return r;
}

}  // namespace sharetest
