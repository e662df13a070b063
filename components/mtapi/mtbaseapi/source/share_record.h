#pragma once
// What the data shares read of a schema record through its descriptor; only
// their generic sources (the ones that see protobuf) include this.

#include <cstdint>

namespace google::protobuf {
class FieldDescriptor;
class Message;
}  // namespace google::protobuf

// The number a scalar field holds, widened to 64 bits: a bool as 0 or 1, an
// enumeration as its value; 0 for a field of any other kind.
int64_t ShareRecordScalar(const google::protobuf::Message& m, const google::protobuf::FieldDescriptor* f);
