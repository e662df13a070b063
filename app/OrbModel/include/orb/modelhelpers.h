#pragma once
// Stateless helpers the models share: checks, clears and copies of records
// by their field tables (modeldata.h), the name and version comparison,
// JSON text to a value and back, the IM presence translation, and the
// platform user record turned into a ContactData.

#include <chrono>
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

// A console-log line of the models: through OrbModel::saveLog to the stack
// log and, while the echo is on, to standard error as well.
void ConsoleLog(std::string_view text);
// Whether console-log lines are echoed on standard error (on by default, as
// for the headless programs and tools), and with them the stack's own
// terminal lines (its console prints and WARN lines). The desktop program
// turns it off: its terminal carries only its own messages to the user, and
// the console log is the application log.
void SetConsoleLogEcho(bool echo);
bool ConsoleLogEcho();

// The caps of a portrait download.
struct PortraitLimits {
  size_t maxBytes = size_t(1) << 20;
  std::chrono::milliseconds timeout{10'000};
  std::string caFile;
};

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
  // The same without the portrait: the contact's portrait stays as it is.
  static void translateWeiboFields(const TMTWbParse_Quor_EntUser_Api* record, ContactData& contact);

  // The same without blocking the caller: the contact is filled at once,
  // its portrait fetched on a global queue, and done gets the contact
  // there, after the portrait's bytes (or their failure). A null record
  // hands the contact on untouched.
  static void translateWeiboInfoAsync(const TMTWbParse_Quor_EntUser_Api* record, ContactData contact,
                                      std::function<void(ContactData)> done);

  // Fetches a portrait's bytes from its URL (nothing on failure). The
  // application installs one; none installed fetches nothing.
  using PortraitFetcher = std::function<std::optional<Bytes>(const std::string& url)>;
  static void setPortraitFetcher(PortraitFetcher fetcher);
  // Whether a portrait fetcher is installed.
  static bool hasPortraitFetcher();
  // The installed fetcher's bytes for a URL (http and https only; nothing
  // when none is installed), blocking the caller.
  static std::optional<Bytes> fetchInstalledPortrait(const std::string& url) { return fetchPortrait(url); }

  // The fetcher the application installs (libcurl): http and https only
  // (redirects too), the server's certificate and name checked, a status of
  // 200, at most maxBytes of body, all within timeout; anything else gives
  // nothing. caFile: the trusted authorities (empty: the system's).
  using PortraitLimits = orb::PortraitLimits;
  static std::optional<Bytes> fetchPortraitOverHttp(const std::string& url, const PortraitLimits& limits = {});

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

// The type of a field as clearProperty logs it.
const char* FieldKindName(FieldKind kind);

template <class R>
void NovadeskFunction::clearProperty(R& record) {
  for (const auto& f : R::fields()) {
    ConsoleLog(FieldKindName(f.kind));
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
