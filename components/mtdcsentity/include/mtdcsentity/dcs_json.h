#pragma once
// Typed member reads of the data-conference protocol's JSON that never
// throw: a member of another kind reads as the default, where jsoncpp's own
// conversion would fail for it.

#include <cstdint>
#include <string>

namespace Json {
class Value;
}  // namespace Json

namespace mtdcsentity {

// Members of an object, read as jsoncpp converts them (asString, asInt,
// asUInt, asBool); a missing member, a non-object `object` or a value that
// does not convert (a text where a number is read, a negative number or one
// over 32 bits where an unsigned one is, an object or array where a scalar
// is) gives the default: "", 0, false.
std::string DcsJsonText(const Json::Value& object, const char* key);
int32_t DcsJsonI32(const Json::Value& object, const char* key);
uint32_t DcsJsonU32(const Json::Value& object, const char* key);
bool DcsJsonBool(const Json::Value& object, const char* key);
// The same conversions on a value itself.
std::string DcsJsonText(const Json::Value& value);
int32_t DcsJsonI32(const Json::Value& value);
uint32_t DcsJsonU32(const Json::Value& value);
bool DcsJsonBool(const Json::Value& value);
// A member that is an object / an array; otherwise a null value (size 0).
const Json::Value& DcsJsonObject(const Json::Value& object, const char* key);
const Json::Value& DcsJsonArray(const Json::Value& object, const char* key);

// A member of an object; null when `object` is not an object or lacks it.
const Json::Value* DcsJsonFind(const Json::Value& object, const char* key);

}  // namespace mtdcsentity
