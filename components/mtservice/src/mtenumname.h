#pragma once
// The name of a value of a schema enumeration, for the logs.

#include <cstdint>

#include <google/protobuf/descriptor.h>

// The value's name; "?" for a value the enumeration does not have.
inline const char* MtEnumName(const google::protobuf::EnumDescriptor* type, uint32_t value) {
  const auto* v = type->FindValueByNumber(static_cast<int>(value));
  return v != nullptr ? v->name().c_str() : "?";
}
