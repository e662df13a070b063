// Header peek over the raw text of a received message, the call key and the
// address split.
//
// The peek walks the top-level object of the JSON text member by member and
// skips every nested value whole, so keys inside "data" (or inside strings)
// are never seen. It is a small scanner, not a parser: it accepts what the
// body parser accepts (blanks, // and /* */ comments) and stops at the first
// thing it does not understand, keeping what it has read so far.

#include "codec_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Other covers objects, arrays and the literals true, false and null, none of which the peek
// functions take a value from.
enum class ECodecValueKind { String, Number, Other };

// The kind tells which field to read. The token is a view into the scanned text, so it must not be
// kept longer than that buffer.
struct TCodecValue {
  ECodecValueKind kind = ECodecValueKind::Other;
  std::string text;        // decoded string
  std::string_view token;  // number token
};

// Makes one forward pass between two pointers. Each read is checked against the end, so the text
// needs no terminating NUL. The position is not reset, so a scanner serves a single walk.
class CCodecScanner {
 public:
  CCodecScanner(const char* text, size_t length) : p_(text), end_(text + length) {}

  // Calls visit(key, value) for each top-level member, in text order. False
  // when the text is not an object or a syntax error stopped the walk.
  template <class Visit>
  bool WalkTopLevel(Visit&& visit) {
    SkipBlank();
    if (!Eat('{')) return false;
    SkipBlank();
    if (Eat('}')) return true;
    for (;;) {
      SkipBlank();
      std::string key;
      if (!ReadString(&key)) return false;
      SkipBlank();
      if (!Eat(':')) return false;
      SkipBlank();
      TCodecValue value;
      if (!ReadValue(&value)) return false;
      // The visitor runs as soon as a member is read, so members before a later syntax error have
      // already been delivered. A repeated key is visited once per occurrence.
      visit(std::string_view(key), value);
      SkipBlank();
      // After a comma the loop demands another key, so {"a":1,} delivers a and then returns false.
      if (Eat(',')) continue;
      // The walk ends at the closing brace; text after it is not looked at.
      return Eat('}');
    }
  }

 private:
  bool AtEnd() const { return p_ >= end_; }
  bool Eat(char c) {
    if (AtEnd() || *p_ != c) return false;
    ++p_;
    return true;
  }

  void SkipBlank() {
    while (!AtEnd()) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++p_;
      } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '/') {
        while (!AtEnd() && *p_ != '\n') ++p_;
      } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '*') {
        p_ += 2;
        while (end_ - p_ >= 2 && !(p_[0] == '*' && p_[1] == '/')) ++p_;
        // The loop ends either on the closing pair, which is stepped over, or with fewer than two
        // characters left. An unclosed comment therefore uses up the rest of the text.
        p_ = end_ - p_ >= 2 ? p_ + 2 : end_;
      } else {
        return;
      }
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads four hex digits and advances only when all four are valid: 00e9 gives 0xE9.
  bool ReadHex4(uint32_t* out) {
    if (end_ - p_ < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = HexDigit(p_[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    p_ += 4;
    *out = v;
    return true;
  }

  // Picks the shortest UTF-8 form by range. For 0xE9 that is two bytes: 0xC0 | 3 = 0xC3, then 0x80
  // | 0x29 = 0xA9.
  static void AppendUtf8(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // A string at p_, decoded into *out (null: skipped).
  bool ReadString(std::string* out) {
    if (!Eat('"')) return false;
    while (!AtEnd()) {
      const char c = *p_++;
      if (c == '"') return true;
      if (c != '\\') {
        // Bytes other than a quote or backslash are copied unchanged, so UTF-8 in the text passes
        // through as it is.
        if (out != nullptr) out->push_back(c);
        continue;
      }
      if (AtEnd()) return false;
      const char e = *p_++;
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          uint32_t cp = 0;
          if (!ReadHex4(&cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {  // a surrogate pair
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!ReadHex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
            // Each half carries 10 bits. For D83D DE00: 0x3D << 10 is 0xF400, the low half adds
            // 0x200, and with 0x10000 the result is 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          if (out != nullptr) AppendUtf8(out, cp);
          // Goes on with the outer loop, because the push_back after the switch would add a stray
          // NUL from plain.
          continue;
        }
        default:
          return false;
      }
      if (out != nullptr) out->push_back(plain);
    }
    // The text ended before the closing quote. The output may hold a partial string by now, so
    // callers must go by the result.
    return false;
  }

  // Skips an object or array whole (strings inside are honoured).
  bool SkipNested() {
    // Entered on the opening bracket. Braces and brackets share one counter: {"a":[1]} takes it
    // through 1, 2, 1 and 0, where the value ends.
    size_t depth = 0;
    while (!AtEnd()) {
      const char c = *p_;
      if (c == '"') {
        // Strings are read by the same routine as elsewhere, so a bracket or an escaped quote
        // inside one does not change the depth.
        if (!ReadString(nullptr)) return false;
        continue;
      }
      if (c == '/' && end_ - p_ >= 2 && (p_[1] == '/' || p_[1] == '*')) {
        // Comments are skipped here too, since a bracket inside one must not be counted.
        SkipBlank();
        continue;
      }
      ++p_;
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) return false;
        if (--depth == 0) return true;
      }
    }
    return false;
  }

  bool ReadValue(TCodecValue* value) {
    if (AtEnd()) return false;
    const char c = *p_;
    if (c == '"') {
      value->kind = ECodecValueKind::String;
      return ReadString(&value->text);
    }
    if (c == '{' || c == '[') {
      value->kind = ECodecValueKind::Other;
      return SkipNested();
    }
    // A number or a literal: up to the next delimiter.
    const char* begin = p_;
    while (!AtEnd() && std::strchr(",}] \t\r\n/", *p_) == nullptr) ++p_;
    // A token cut by the end of the text may be incomplete (12 of 123).
    if (p_ == begin || AtEnd()) return false;
    // Reached only when a delimiter follows, so the token is whole. A NUL byte also ends it,
    // because strchr matches the terminator of its own list.
    value->token = std::string_view(begin, static_cast<size_t>(p_ - begin));
    const char first = *begin;
    // The first character alone decides the kind. Whether the token really is a number is left to
    // CodecNumberToInt, which refuses something like -x.
    value->kind = (first == '-' || (first >= '0' && first <= '9')) ? ECodecValueKind::Number : ECodecValueKind::Other;
    return true;
  }

  const char* p_;
  const char* end_;
};

// Lets callers pass msgid or "msgid" with its quotes. A null key becomes an empty name, and a lone
// quote stays as it is because two characters are needed to strip a pair.
std::string_view CodecBareKey(const char* key) {
  std::string_view k(key != nullptr ? key : "");
  if (k.size() >= 2 && k.front() == '"' && k.back() == '"') k = k.substr(1, k.size() - 2);
  return k;
}

// A JSON number token as an int32: integers, and integral numbers written
// with a fraction or exponent, within range.
bool CodecNumberToInt(std::string_view token, int32_t* out) {
  // The C conversion functions need a terminated string, which a view into the text does not give,
  // so the token is copied.
  std::string s(token);
  const char* begin = s.c_str();
  char* stop = nullptr;
  errno = 0;
  const long long n = std::strtoll(begin, &stop, 10);
  if (*stop == '\0' && stop != begin && errno == 0) {
    // A whole integer outside the int32 range is refused here without trying the double path:
    // 3000000000 fits a long long but not an int32.
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
    *out = static_cast<int32_t>(n);
    return true;
  }
  errno = 0;
  // Second try for forms that strtoll does not read to the end. 1e3 becomes 1000, and 1.5 is
  // refused because it differs from its floor.
  const double d = std::strtod(begin, &stop);
  if (*stop != '\0' || stop == begin || errno != 0 || d != std::floor(d)) return false;
  // The range must be checked before the cast, since converting an out-of-range double to an
  // integer is undefined behaviour.
  if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(d);
  return true;
}

}  // namespace

bool RtcPeekHeader(const char* text, size_t length, TMsgHeader& header) {
  if (text == nullptr) return false;
  CCodecScanner scanner(text, length);
  // Fields are written straight into header during the walk, so the last of several equal keys
  // wins.
  return scanner.WalkTopLevel([&header](std::string_view key, const TCodecValue& value) {
    if (value.kind == ECodecValueKind::String) {
      if (key == "msgid") header.m_strMsgId = value.text;
      else if (key == "callid") header.m_strGuid = value.text;
      else if (key == "from") header.m_strFrom = value.text;
      else if (key == "to") header.m_strTo = value.text;
      else if (key == "branch") header.m_strBranch = value.text;
    } else if (value.kind == ECodecValueKind::Number) {
      // The result can be ignored because CodecNumberToInt writes its output only on success; a
      // fraction or an out-of-range number leaves the field alone.
      if (key == "tsxver") CodecNumberToInt(value.token, &header.m_nTsxVer);
      else if (key == "cseq") CodecNumberToInt(value.token, &header.m_nCseq);
    }
  });
}

bool RtcPeekString(const char* text, size_t length, const char* key, std::string& out) {
  if (text == nullptr) return false;
  const std::string_view wanted = CodecBareKey(key);
  bool found = false;
  std::string result;
  // The result of the walk is not used: a member found before a later syntax error still counts.
  // The value is held in a local so that out changes only on success.
  CCodecScanner(text, length).WalkTopLevel([&](std::string_view k, const TCodecValue& value) {
    if (k == wanted && value.kind == ECodecValueKind::String) {
      result = value.text;
      found = true;
    }
  });
  if (found) out = std::move(result);
  return found;
}

bool RtcPeekInt(const char* text, size_t length, const char* key, int32_t& out) {
  if (text == nullptr) return false;
  const std::string_view wanted = CodecBareKey(key);
  bool found = false;
  int32_t result = 0;
  CCodecScanner(text, length).WalkTopLevel([&](std::string_view k, const TCodecValue& value) {
    // A match counts only if it converts. With two members of the same name, a later one that does
    // not convert leaves the earlier result in place.
    if (k == wanted && value.kind == ECodecValueKind::Number && CodecNumberToInt(value.token, &result)) found = true;
  });
  if (found) out = result;
  return found;
}

// Compares raw bytes and knows nothing of JSON, so unlike the peek functions it also matches
// inside strings and nested values.
long RtcFindInBuf(const char* text, size_t length, const char* key) {
  if (key == nullptr) return -1;
  const size_t k = std::strlen(key);
  if (k == 0) return 0;
  if (text == nullptr) return -1;
  // The bound is written as a sum because length - k would wrap around for a key longer than the
  // text.
  for (size_t p = 0; p + k < length; ++p)
    if (std::memcmp(text + p, key, k) == 0) return static_cast<long>(p);
  return -1;
}

bool RtcGetUserPart(const std::string& address, std::string& user) {
  if (address.empty()) return false;
  const size_t at = address.find('@');
  // An address that starts with '@' gives an empty user and still returns true.
  user = at == std::string::npos ? address : address.substr(0, at);
  return true;
}

// The receiving side is the one the message is addressed to, so "to" gives the local user and
// "from" the remote one. An empty address leaves its key field as it was, so callers should pass a
// fresh key.
void RtcGetCallKey(const TMsgHeader& header, TRtcCallKey& key) {
  key.m_strCallId = header.m_strGuid;
  RtcGetUserPart(header.m_strTo, key.m_strLocal);
  RtcGetUserPart(header.m_strFrom, key.m_strRemote);
}

void RtcParseAddr(const std::string& address, std::string& user, std::string& host, std::string& port) {
  if (address.empty()) return;
  const size_t at = address.find('@');
  size_t after = 0;  // first position after the '@' (0 without one)
  if (at != std::string::npos) {
    user = address.substr(0, at);
    after = at + 1;
  }
  // Brackets are tested before colons, because an IPv6 host contains colons itself. For u@[a:b]:5
  // the host is a:b, and searching from the closing bracket finds the colon before port 5.
  const size_t lb = address.find('[');
  const size_t rb = address.find(']');
  if (lb != std::string::npos && rb != std::string::npos) {
    if (rb > lb) host = address.substr(lb + 1, rb - lb - 1);
    const size_t colon = address.find(':', rb);
    if (colon != std::string::npos) port = address.substr(colon + 1);
    return;
  }
  // The search starts after the '@', so a colon in the user part is not taken for the port
  // separator.
  const size_t colon = address.find(':', after);
  if (colon != std::string::npos) {
    host = address.substr(after, colon - after);
    port = address.substr(colon + 1);
    return;
  }
  // Without a port, a dot is what marks the text as a host.
  if (address.find('.', after) != std::string::npos) {
    host = address.substr(after);
    return;
  }
  user = address;
}
