// JSON of the data-conference protocol.

#include "dcsadp_json.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cctype>
#include <memory>

#include "mtmsg/describe_record.h"

namespace {

constexpr std::string_view kDcsJsonSecretKeys[] = {"userpwd", "account_token", "username"};
constexpr size_t kDcsJsonLogCut = 512;

bool DcsJsonIsSecretKey(const std::string& key) {
  for (std::string_view secret : kDcsJsonSecretKeys) {
    if (key == secret) return true;
  }
  return false;
}

// The end of the white space and comments that start at `pos` (JSON's four
// white-space characters, /* ... */ and // to the end of the line; an
// unterminated comment runs to the end of the text).
size_t DcsJsonSkipSpace(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++pos;
    } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
      const size_t end = text.find("*/", pos + 2);
      pos = end == std::string_view::npos ? text.size() : end + 2;
    } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
      const size_t end = text.find_first_of("\r\n", pos + 2);
      pos = end == std::string_view::npos ? text.size() : end;
    } else {
      break;
    }
  }
  return pos;
}

// The end of the quoted text that starts at `pos` (its closing quote
// included; an unterminated one runs to the end), its content decoded into
// *decoded (escapes resolved; a \u escape above 0x7f as '?').
size_t DcsJsonScanString(std::string_view text, size_t pos, std::string* decoded) {
  decoded->clear();
  size_t at = pos + 1;
  while (at < text.size() && text[at] != '"') {
    if (text[at] != '\\') {
      decoded->push_back(text[at++]);
      continue;
    }
    if (at + 1 >= text.size()) return text.size();
    const char escape = text[at + 1];
    at += 2;
    switch (escape) {
      case 'b': decoded->push_back('\b'); break;
      case 'f': decoded->push_back('\f'); break;
      case 'n': decoded->push_back('\n'); break;
      case 'r': decoded->push_back('\r'); break;
      case 't': decoded->push_back('\t'); break;
      case 'u': {
        unsigned value = 0;
        size_t digits = 0;
        while (digits < 4 && at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])) != 0) {
          const char h = text[at++];
          value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++digits;
        }
        decoded->push_back(value < 0x80 ? static_cast<char>(value) : '?');
        break;
      }
      default: decoded->push_back(escape); break;  // \" \\ \/ and anything else as itself
    }
  }
  return at < text.size() ? at + 1 : text.size();
}

// The masking scan of a text: keys stay; a value is replaced by the quoted
// mask when it belongs to a secret key (or, with `everyValue`, when it is any
// quoted value that is not itself a key). A secret key's object or array
// value has every quoted value inside masked; its bare value (a number, a
// word, a malformed token) is masked up to the next , } ] or end.
std::string DcsJsonMask(std::string_view text, bool everyValue) {
  static const std::string mask = std::string("\"") + kSecretMask + "\"";
  std::string out;
  out.reserve(text.size());
  std::string decoded;
  bool secretValueNext = false;  // after a secret key's colon
  size_t secretDepth = 0;        // inside a secret key's object or array
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t spaceEnd = DcsJsonSkipSpace(text, pos);
    if (spaceEnd != pos) {
      out.append(text.substr(pos, spaceEnd - pos));
      pos = spaceEnd;
      continue;
    }
    const char c = text[pos];
    if (c == '"') {
      const size_t end = DcsJsonScanString(text, pos, &decoded);
      const size_t next = DcsJsonSkipSpace(text, end);
      const bool isKey = next < text.size() && text[next] == ':';
      if (isKey) {
        out.append(text.substr(pos, end - pos));
        if (secretDepth == 0) secretValueNext = DcsJsonIsSecretKey(decoded);
      } else {
        const bool masked = everyValue || secretValueNext || secretDepth > 0;
        out.append(masked ? std::string_view(mask) : text.substr(pos, end - pos));
        secretValueNext = false;
      }
      pos = end;
      continue;
    }
    if (c == ':' || c == ',') {
      out.push_back(c);
      if (c == ',' && secretDepth == 0) secretValueNext = false;
      ++pos;
      continue;
    }
    if (c == '{' || c == '[') {
      if (secretDepth > 0) {
        ++secretDepth;
      } else if (secretValueNext) {
        secretDepth = 1;
      }
      secretValueNext = false;
      out.push_back(c);
      ++pos;
      continue;
    }
    if (c == '}' || c == ']') {
      if (secretDepth > 0) --secretDepth;
      secretValueNext = false;
      out.push_back(c);
      ++pos;
      continue;
    }
    if (secretValueNext || secretDepth > 0) {
      // A bare value of a secret: masked whole, up to the next , } ] or end.
      size_t end = pos;
      while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' && text[end] != '"') {
        ++end;
      }
      out.append(mask);
      secretValueNext = false;
      pos = end;
      continue;
    }
    out.push_back(c);
    ++pos;
  }
  if (out.size() > kDcsJsonLogCut) out.resize(kDcsJsonLogCut);
  return out;
}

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

std::string DcsJsonMaskSecrets(std::string_view text) { return DcsJsonMask(text, false); }

std::string DcsJsonMaskValues(std::string_view text) { return DcsJsonMask(text, true); }
