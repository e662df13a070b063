#pragma once
// Stateless helpers the models share: checks, clears and copies of records
// by their field tables (modeldata.h), the name and version comparison,
// JSON text to a value and back, the IM presence translation, and the
// platform user record turned into a ContactData.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orb/modeldata.h"

struct TMTWbParse_Quor_EntUser_Api;
namespace Json {
class Value;
}

namespace orb {

// A console-log line of the helpers (and the OrbModel's console writer):
// every line goes here and, through OrbModel::saveLog, to the stack log.
void ConsoleLog(std::string_view text);

class NovadeskFunction {
 public:
  // True when every declared field of the record has a value; the first
  // missing one is logged by name ("<Class>对象的属性<name> 值不能为空")
  // and answers false at once. A record without fields answers false.
  template <class R>
  static bool validateProperty(const R& record);
  // Sets every declared field to "no value"; a flag refuses (logged, kept).
  template <class R>
  static void clearProperty(R& record);
  // Copies the target's declared fields from the source's fields of the
  // same name (missing as missing); a name the source lacks or a value the
  // target refuses is skipped.
  template <class S, class T>
  static void copyObject(const S& source, T& target);

  // -1, 0 or 1, character by character: a missing text is the smallest,
  // single-byte characters before multi-byte ones, Chinese characters by
  // their GB 2312 codes, a longer text after its prefix.
  static int32_t compareFunction(std::optional<std::string_view> a, std::optional<std::string_view> b);

  // The JSON text's value (null when the text is missing or no JSON:
  // "json解析失败：<error>" logged).
  static std::shared_ptr<Json::Value> dictionaryWithJsonString(std::optional<std::string_view> json);
  // The value as pretty-printed JSON (nothing when it cannot be written).
  static std::optional<std::string> dictionaryToJson(const Json::Value& value);

  // EmMtOnlineState to the contact's state: leave 2 -> 5, online 3 -> 2,
  // no disturb 4 -> 4, conference 5 -> 3, anything else 6.
  static int32_t translateContactState(int32_t state);
  static int32_t translateDeviceType(int32_t type) { return type; }
  // Fills the contact from the platform user record (null: untouched). The
  // 64-pixel portrait comes from the portrait fetcher (none: no bytes).
  static void translateWeiboInfo(const TMTWbParse_Quor_EntUser_Api* record, ContactData& contact);

  // Fetches a portrait's bytes from its URL (nothing on failure). The
  // application installs one; none installed fetches nothing.
  using PortraitFetcher = std::function<std::optional<Bytes>(const std::string& url)>;
  static void setPortraitFetcher(PortraitFetcher fetcher);

 private:
  static std::optional<Bytes> fetchPortrait(const std::string& url);
};

template <class R>
bool NovadeskFunction::validateProperty(const R& record) {
  bool answer = false;
  for (const auto& f : R::fields()) {
    if (std::holds_alternative<std::monostate>(f.get(record))) {
      ConsoleLog(std::string(R::className()) + "对象的属性" + f.name + " 值不能为空");
      return false;
    }
    answer = true;
  }
  return answer;
}

template <class R>
void NovadeskFunction::clearProperty(R& record) {
  for (const auto& f : R::fields()) {
    if (!f.set(record, FieldValue())) ConsoleLog("clearProperty方法调用异常");
  }
}

template <class S, class T>
void NovadeskFunction::copyObject(const S& source, T& target) {
  for (const auto& tf : T::fields()) {
    for (const auto& sf : S::fields()) {
      if (std::string_view(sf.name) == tf.name) {
        tf.set(target, sf.get(source));
        break;
      }
    }
  }
}

}  // namespace orb
