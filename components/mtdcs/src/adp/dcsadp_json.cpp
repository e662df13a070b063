// JSON of the data-conference protocol.

#include "dcsadp_json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

#include "mtmsg/describe_record.h"

namespace {

const Json::Value& DcsJsonNull() {
  static const Json::Value null;
  return null;
}

const Json::Value& DcsJsonMember(const Json::Value& object, const char* key) {
  if (!object.isObject()) return DcsJsonNull();
  const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
  return member != nullptr ? *member : DcsJsonNull();
}

constexpr std::string_view kDcsJsonSecretKeys[] = {"\"userpwd\"", "\"account_token\"", "\"username\""};
constexpr size_t kDcsJsonLogCut = 512;

}  // namespace

std::string DcsJsonWrite(const Json::Value& value) {
  static const std::unique_ptr<Json::StreamWriterBuilder> builder = [] {
    auto b = std::make_unique<Json::StreamWriterBuilder>();
    (*b)["indentation"] = "";
    (*b)["commentStyle"] = "None";
    (*b)["emitUTF8"] = true;
    return b;
  }();
  std::string text = Json::writeString(*builder, value);
  text.push_back('\n');
  return text;
}

bool DcsJsonParse(const char* text, size_t length, Json::Value* root) {
  static const std::unique_ptr<Json::CharReaderBuilder> builder = [] {
    auto b = std::make_unique<Json::CharReaderBuilder>();
    (*b)["allowComments"] = true;
    (*b)["collectComments"] = true;
    (*b)["stackLimit"] = kDcsJsonMaxDepth;
    return b;
  }();
  *root = Json::Value();
  if (text == nullptr) return false;
  const std::unique_ptr<Json::CharReader> reader(builder->newCharReader());
  std::string errors;
  try {
    if (reader->parse(text, text + length, root, &errors)) return true;
  } catch (const std::exception&) {
    // Nesting over the limit throws.
  }
  *root = Json::Value();
  return false;
}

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

std::string DcsJsonMaskSecrets(std::string_view text) {
  std::string out(text.substr(0, kDcsJsonLogCut));
  for (std::string_view key : kDcsJsonSecretKeys) {
    size_t at = 0;
    while ((at = out.find(key, at)) != std::string::npos) {
      size_t pos = at + key.size();
      while (pos < out.size() && (out[pos] == ' ' || out[pos] == '\t')) ++pos;
      if (pos >= out.size() || out[pos] != ':') {
        at = pos;
        continue;
      }
      ++pos;
      while (pos < out.size() && (out[pos] == ' ' || out[pos] == '\t')) ++pos;
      if (pos >= out.size()) break;
      size_t end = pos;
      if (out[pos] == '"') {
        // A text value: up to its closing quote (escapes skipped), or the end.
        end = pos + 1;
        while (end < out.size() && out[end] != '"') end += out[end] == '\\' ? 2 : 1;
        end = end < out.size() ? end + 1 : out.size();
      } else {
        while (end < out.size() && out[end] != ',' && out[end] != '}' && out[end] != ']') ++end;
      }
      const std::string mask = std::string("\"") + kSecretMask + "\"";
      out.replace(pos, end - pos, mask);
      at = pos + mask.size();
    }
  }
  return out;
}
