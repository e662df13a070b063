#include "mtpackage_bodies.h"

#include <algorithm>
#include <cstring>

#include "structbase.pb.h"

namespace mtpkg {

namespace {

template <class R, class V>
R Body(V v) {
  R r;
  r.set_value(v);
  return r;
}

}  // namespace

mt::TU32 U32Body(uint32_t v) { return Body<mt::TU32>(v); }
mt::TS32 S32Body(int32_t v) { return Body<mt::TS32>(v); }
mt::TU8 U8Body(uint8_t v) { return Body<mt::TU8>(v); }
mt::TBOOL32 FlagBody(int64_t v) { return Body<mt::TBOOL32>(v != 0); }
mt::TString TextBody(const char* v) { return Body<mt::TString>(v); }

std::string BodyTextCut(const mt::TString& body, size_t max) {
  const std::string& v = body.value();
  return std::string(v.data(), strnlen(v.data(), std::min(v.size(), max)));
}

}  // namespace mtpkg
