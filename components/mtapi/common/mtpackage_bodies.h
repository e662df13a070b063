#pragma once
// The one-value bodies the packages' commands send, made from the value
// (the record's field is set also when it holds zero or an empty text).

#include <cstddef>
#include <cstdint>
#include <string>

namespace mt {
class TBOOL32;
class TS32;
class TString;
class TU32;
class TU8;
}  // namespace mt

namespace mtpkg {

mt::TU32 U32Body(uint32_t v);
mt::TS32 S32Body(int32_t v);
mt::TU8 U8Body(uint8_t v);
// true when v is not 0.
mt::TBOOL32 FlagBody(int64_t v);
// A zero-terminated text (never null).
mt::TString TextBody(const char* v);
// A text body's value as the events carry it: at most max bytes, up to an
// embedded zero.
std::string BodyTextCut(const mt::TString& body, size_t max);

}  // namespace mtpkg
