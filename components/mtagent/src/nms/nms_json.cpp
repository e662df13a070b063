// The shared JSON helpers of the NMS codecs.

#include "nms/nms_json.h"

#include <json/value.h>
#include <json/writer.h>

#include <limits>

#include "jsonread/json_read.h"
#include "nms/nms_catalogue.h"

namespace {

// The member key of obj, or null. Never throws: find() only on an object.
const Json::Value* NmsJsonFind(const Json::Value& obj, std::string_view key) {
  if (!obj.isObject()) return nullptr;
  return obj.find(key.data(), key.data() + key.size());
}

// The integral value of a number member within [lo, hi], as int64; false
// when it is missing, not a number, not integral or out of range.
bool NmsJsonReadIntegral(const Json::Value& obj, std::string_view key, int64_t lo, int64_t hi, int64_t& out) {
  const Json::Value* member = NmsJsonFind(obj, key);
  // isInt64 accepts integral reals within range and refuses bools, strings
  // and null, so asInt64 cannot throw. (Every range read here lies inside
  // the signed 64-bit one.)
  if (member == nullptr || !member->isInt64()) return false;
  const int64_t v = member->asInt64();
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// The member as T: an integral number within T's range, out untouched otherwise.
template <class T>
bool NmsJsonReadAs(const Json::Value& obj, std::string_view key, T& out) {
  int64_t v = 0;
  if (!NmsJsonReadIntegral(obj, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v)) return false;
  out = static_cast<T>(v);
  return true;
}

}  // namespace

Json::Value NmsMessage(uint32_t event) {
  std::string name;
  (void)GetNmsEventName(event, name);
  Json::Value root(Json::objectValue);
  root["eventid"] = name;
  return root;
}

void NmsWriteStyled(const Json::Value& root, std::string& out) {
  // The NMS reads the styled writer's layout; its replacement
  // (StreamWriterBuilder) lays arrays and members out differently.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::StyledWriter writer;
#pragma GCC diagnostic pop
  out = writer.write(root);
}

bool NmsReadObject(std::string_view text, Json::Value& root) {
  return JsonReadText(text, root) && root.isObject();
}

const Json::Value* NmsMember(const Json::Value& obj, std::string_view key) { return NmsJsonFind(obj, key); }

const Json::Value* NmsObjectMember(const Json::Value& obj, std::string_view key) {
  const Json::Value* member = NmsJsonFind(obj, key);
  return member != nullptr && member->isObject() ? member : nullptr;
}

const Json::Value* NmsArrayMember(const Json::Value& obj, std::string_view key) {
  const Json::Value* member = NmsJsonFind(obj, key);
  return member != nullptr && member->isArray() ? member : nullptr;
}

bool NmsHasString(const Json::Value& obj, std::string_view key) {
  const Json::Value* member = NmsJsonFind(obj, key);
  return member != nullptr && member->isString();
}

bool NmsCopyString(const Json::Value& value, char* field, size_t capacity) {
  if (!value.isString() || capacity == 0) return false;
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!value.getString(&begin, &end)) {
    field[0] = '\0';
    return true;
  }
  size_t n = static_cast<size_t>(end - begin);
  if (n > capacity - 1) n = capacity - 1;
  std::memcpy(field, begin, n);
  field[n] = '\0';
  return true;
}

bool NmsReadString(const Json::Value& obj, std::string_view key, char* field, size_t capacity) {
  const Json::Value* member = NmsJsonFind(obj, key);
  return member != nullptr && NmsCopyString(*member, field, capacity);
}

bool NmsReadText(const Json::Value& obj, std::string_view key, std::string& out) {
  const Json::Value* member = NmsJsonFind(obj, key);
  if (member == nullptr || !member->isString()) return false;
  const char* begin = nullptr;
  const char* end = nullptr;
  if (member->getString(&begin, &end)) {
    out.assign(begin, end);
  } else {
    out.clear();
  }
  return true;
}

bool NmsReadUInt32(const Json::Value& obj, std::string_view key, uint32_t& out) {
  return NmsJsonReadAs(obj, key, out);
}
bool NmsReadUInt16(const Json::Value& obj, std::string_view key, uint16_t& out) {
  return NmsJsonReadAs(obj, key, out);
}
bool NmsReadUInt8(const Json::Value& obj, std::string_view key, uint8_t& out) { return NmsJsonReadAs(obj, key, out); }
bool NmsReadInt32(const Json::Value& obj, std::string_view key, int32_t& out) { return NmsJsonReadAs(obj, key, out); }

bool NmsReadBoolFlag(const Json::Value& obj, std::string_view key, uint32_t& out) {
  const Json::Value* member = NmsJsonFind(obj, key);
  if (member == nullptr || !member->isBool()) return false;
  out = member->asBool() ? 1u : 0u;
  return true;
}
