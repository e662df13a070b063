// Typed member reads of the protocol's JSON.

#include "mtdcsentity/dcs_json.h"

#include <json/value.h>

#include <exception>

namespace mtdcsentity {
namespace {

const Json::Value& DcsJsonNull() {
  static const Json::Value null;
  return null;
}

const Json::Value& DcsJsonMember(const Json::Value& object, const char* key) {
  const Json::Value* member = DcsJsonFind(object, key);
  return member != nullptr ? *member : DcsJsonNull();
}

}  // namespace

std::string DcsJsonText(const Json::Value& value) {
  try {
    return value.asString();
  } catch (const std::exception&) {
    return std::string();
  }
}

int32_t DcsJsonI32(const Json::Value& value) {
  try {
    return value.asInt();
  } catch (const std::exception&) {
    return 0;
  }
}

uint32_t DcsJsonU32(const Json::Value& value) {
  try {
    return value.asUInt();
  } catch (const std::exception&) {
    return 0;
  }
}

bool DcsJsonBool(const Json::Value& value) {
  try {
    return value.asBool();
  } catch (const std::exception&) {
    return false;
  }
}

std::string DcsJsonText(const Json::Value& object, const char* key) { return DcsJsonText(DcsJsonMember(object, key)); }
int32_t DcsJsonI32(const Json::Value& object, const char* key) { return DcsJsonI32(DcsJsonMember(object, key)); }
uint32_t DcsJsonU32(const Json::Value& object, const char* key) { return DcsJsonU32(DcsJsonMember(object, key)); }
bool DcsJsonBool(const Json::Value& object, const char* key) { return DcsJsonBool(DcsJsonMember(object, key)); }

const Json::Value& DcsJsonObject(const Json::Value& object, const char* key) {
  const Json::Value& member = DcsJsonMember(object, key);
  return member.isObject() ? member : DcsJsonNull();
}

const Json::Value& DcsJsonArray(const Json::Value& object, const char* key) {
  const Json::Value& member = DcsJsonMember(object, key);
  return member.isArray() ? member : DcsJsonNull();
}

const Json::Value* DcsJsonFind(const Json::Value& object, const char* key) {
  if (!object.isObject() || key == nullptr) return nullptr;
  return object.find(key, key + std::char_traits<char>::length(key));
}

}  // namespace mtdcsentity
