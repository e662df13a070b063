// The scalar reader and the text cut of the device information object.

#include "mtdeviceinfo_util.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <cstring>

#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"

namespace devinfo {

namespace {

// The one "value" number of a scalar record of any type.
bool AnyValue(const google::protobuf::Message& body, uint32_t* out) {
  using FD = google::protobuf::FieldDescriptor;
  const FD* f = body.GetDescriptor()->FindFieldByName("value");
  if (!f || f->is_repeated()) return false;
  const google::protobuf::Reflection* r = body.GetReflection();
  switch (f->cpp_type()) {
    case FD::CPPTYPE_UINT32: *out = r->GetUInt32(body, f); return true;
    case FD::CPPTYPE_INT32: *out = uint32_t(r->GetInt32(body, f)); return true;
    case FD::CPPTYPE_UINT64: *out = uint32_t(r->GetUInt64(body, f)); return true;
    case FD::CPPTYPE_INT64: *out = uint32_t(r->GetInt64(body, f)); return true;
    case FD::CPPTYPE_BOOL: *out = r->GetBool(body, f) ? 1 : 0; return true;
    default: return false;
  }
}

}  // namespace

bool Read(const CMtMsg* msg, uint32_t i, Sc kind, uint32_t* out) {
  if (!msg) return false;
  switch (kind) {
    case Sc::kAny32:
    case Sc::kAny8: {
      const google::protobuf::Message* body = msg->GetBody(i);
      uint32_t v = 0;
      if (!body || !AnyValue(*body, &v)) return false;
      *out = kind == Sc::kAny8 ? (v & 0xFFu) : v;
      return true;
    }
    case Sc::kU32:
      if (const auto* b = msg->GetBody<mt::TU32>(i)) return *out = b->value(), true;
      return false;
    case Sc::kS32:
      if (const auto* b = msg->GetBody<mt::TS32>(i)) return *out = uint32_t(b->value()), true;
      return false;
    case Sc::kBool:
      if (const auto* b = msg->GetBody<mt::TBOOL32>(i)) return *out = b->value() ? 1 : 0, true;
      return false;
  }
  return false;
}

void CopyText(const std::string& text, char* dst, size_t size) {
  if (!size) return;
  std::memset(dst, 0, size);
  std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

}  // namespace devinfo
