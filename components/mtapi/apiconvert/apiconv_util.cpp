/*
 * Moves text between std::string and fixed-width arrays, recovers enumeration values that protobuf
 * set aside as unknown fields, and maps an open mode to a valid one. The functions keep no state;
 * an array's width comes from the caller and must be its real size.
 */
#include "apiconv_util.h"

#include <google/protobuf/message.h>
#include <google/protobuf/unknown_field_set.h>

#include <algorithm>
#include <cstring>

#include "enum.pb.h"
#include "mtutils/mtutils.h"

namespace apiconv {

void CopyText(char* dst, size_t width, const std::string& src) {
  if (width == 0) {
    return;
  }
  // The zero case has returned, so width - 1 can't wrap: "abcdef" into a width of 4 gives "abc"
  // and one zero byte.
  const size_t n = std::min(src.size(), width - 1);
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, width - n);
}

void CopyUtf8(char* dst, size_t width, const std::string& src) {
  if (width == 0) {
    return;
  }
  // mtUtf8StrNCpy reads a terminated text: cut the string at its first zero
  // byte as the copy would.
  mtUtf8StrNCpy(src.c_str(), dst, static_cast<uint32_t>(width));
}

void AssignText(std::string* dst, const char* src, size_t width) {
  const void* end = std::memchr(src, 0, width);
  dst->assign(src, end != nullptr ? static_cast<const char*>(end) - src : width);
}

bool LastUnknownVarint(const google::protobuf::Message& src, int number, uint64_t* value) {
  const google::protobuf::UnknownFieldSet& unknown = src.GetReflection()->GetUnknownFields(src);
  bool found = false;
  for (int i = 0; i < unknown.field_count(); ++i) {
    const google::protobuf::UnknownField& f = unknown.field(i);
    if (f.number() == number && f.type() == google::protobuf::UnknownField::TYPE_VARINT) {
      *value = f.varint();
      // The search goes on after a hit, so a later varint replaces an earlier one, as protobuf
      // does for a field sent twice.
      found = true;
    }
  }
  return found;
}

mt::EmMtOpenMode OpenModeOrOpen(int32_t value) {
  return mt::EmMtOpenMode_IsValid(value) ? static_cast<mt::EmMtOpenMode>(value) : mt::emMt_OPEN;
}

}  // namespace apiconv
