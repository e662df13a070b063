// XML property lists over tinyxml2. The reader is bounded (text size, depth,
// number of values) and never throws; anything it cannot read makes the whole
// document unreadable.
#include "orb/plist.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstdio>
#include <ctime>

#include "mtutils/mtcrypto.h"
#include "orb/privatefile.h"

namespace orb {

// ---- the value type ----

std::optional<std::int64_t> PlistValue::integer() const {
  // Strict access, like real() and date(): a value of another type gives nothing. The string "5"
  // has no integer() but an integerValue() of 5.
  if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  return std::nullopt;
}

std::optional<double> PlistValue::real() const {
  if (const auto* d = std::get_if<double>(&v_)) return *d;
  return std::nullopt;
}

std::optional<PlistDate> PlistValue::date() const {
  if (const auto* d = std::get_if<PlistDate>(&v_)) return *d;
  return std::nullopt;
}

// Lenient reading: numbers are true unless zero, strings only in the spellings listed, so "Yes"
// and "2" are false. Dates, data and containers are false.
bool PlistValue::boolValue() const {
  switch (type()) {
    case Type::kBool: return std::get<bool>(v_);
    case Type::kInteger: return std::get<std::int64_t>(v_) != 0;
    case Type::kReal: return std::get<double>(v_) != 0.0;
    case Type::kString: {
      const std::string& s = std::get<std::string>(v_);
      return s == "YES" || s == "yes" || s == "true" || s == "TRUE" || s == "1";
    }
    default: return false;
  }
}

std::int64_t PlistValue::integerValue() const {
  switch (type()) {
    case Type::kBool: return std::get<bool>(v_) ? 1 : 0;
    case Type::kInteger: return std::get<std::int64_t>(v_);
    case Type::kReal: {
      const double d = std::get<double>(v_);
      // Written so that NaN, which fails both comparisons, gives 0 too. The bounds lie just inside
      // the 64-bit range, since converting a double beyond it is undefined. Fractions are cut
      // toward zero: -1.9 gives -1.
      if (!(d > -9.2e18 && d < 9.2e18)) return 0;
      return static_cast<std::int64_t>(d);
    }
    case Type::kString: {
      const std::string& s = std::get<std::string>(v_);
      std::int64_t out = 0;
      const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
      // The whole string must be the number: "12" gives 12, while "12a", " 12", "+12" and a value
      // too large for 64 bits give 0.
      return r.ec == std::errc() && r.ptr == s.data() + s.size() ? out : 0;
    }
    default: return 0;
  }
}

// Numbers and dates are not turned into text; they give an empty string, the same as an empty
// string value does.
std::string PlistValue::stringValue() const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  return {};
}

// Null stands both for a missing key and for a value that is no dictionary, so lookups need no
// type test first. The pointer leads into this value and lasts no longer than it does.
const PlistValue* PlistValue::find(std::string_view key) const {
  const auto* d = dictionary();
  if (d == nullptr) return nullptr;
  const auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

namespace plist_internal {

// ---- base64 ----

std::string EncodeBase64(const PlistData& in) {
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8. The
  // string is then cut to the length the encoder reports.
  std::string out((in.size() + 2) / 3 * 4, '\0');
  out.resize(mtBase64Encode(in.data(), static_cast<uint32_t>(in.size()), out.data()));
  return out;
}

int B64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Accepts white space anywhere, as wrapped data has it, and padding that is complete or left out.
// Any other foreign character refuses the whole text.
std::optional<PlistData> DecodeBase64(std::string_view text) {
  PlistData out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  int pads = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (IsXmlSpace(c)) continue;
    if (c == '=') {
      ++pads;
      continue;
    }
    if (pads > 0) return std::nullopt;  // digits after padding
    const int d = B64Digit(c);
    if (d < 0) return std::nullopt;
    ++digits;
    // Old bits run out at the top of the unsigned value without harm, because just the lowest ones
    // are read. For "TWE=": T and W give 1238, shifted by 4 that is 77 ('M'); E brings the next
    // byte, 97 ('a'), and leaves 2 bits unused.
    acc = (acc << 6) | static_cast<std::uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  // A single digit left over holds 6 bits, too few for a byte. Padding must fill the group of four
  // if present: "TWE" and "TWE=" pass, "TWE==" does not.
  if (pads > 2 || digits % 4 == 1) return std::nullopt;
  if (pads > 0 && (digits + static_cast<std::size_t>(pads)) % 4 != 0) return std::nullopt;
  return out;
}

// ---- dates: "YYYY-MM-DDTHH:MM:SSZ" ----

std::string FormatDate(PlistDate date) {
  // Rounds down, not toward zero, so times before 1970 keep a positive time of day: one second
  // before the epoch becomes 1969-12-31 and 23:59:59.
  const auto days = std::chrono::floor<std::chrono::days>(date);
  const std::chrono::year_month_day ymd{days};
  const std::chrono::hh_mm_ss hms{date - days};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

// Takes digits alone, no sign or blank. On false, out may hold a part of the number and must not
// be used.
bool ReadDigits(std::string_view s, std::size_t pos, std::size_t n, int& out) {
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

std::optional<PlistDate> ParseDate(std::string_view s) {
  // The length is tested first, which makes the fixed positions after it valid to read.
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
    return std::nullopt;
  int y, mo, d, h, mi, se;
  if (!ReadDigits(s, 0, 4, y) || !ReadDigits(s, 5, 2, mo) || !ReadDigits(s, 8, 2, d) || !ReadDigits(s, 11, 2, h) ||
      !ReadDigits(s, 14, 2, mi) || !ReadDigits(s, 17, 2, se))
    return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                        std::chrono::day(static_cast<unsigned>(d))};
  // ok() refuses days the calendar lacks, such as February 30. A seconds value of 60 is refused
  // too.
  if (!ymd.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
  return PlistDate(std::chrono::sys_days(ymd).time_since_epoch() + std::chrono::hours(h) + std::chrono::minutes(mi) +
                   std::chrono::seconds(se));
}

// Returns a view into the caller's text, which has to outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
  return s;
}

// ---- reader ----

class Reader {
 public:
  // Keeps a reference to the limits, so they must outlive the reader. The count of values runs on
  // across calls: use one reader per document.
  explicit Reader(const PlistLimits& limits) : limits_(limits) {}

  // Turns one element into a value, calling itself through ReadDict and ReadArray. A failure at
  // any depth is passed up unchanged, which is how one bad element refuses the whole document.
  std::optional<PlistValue> Read(const tinyxml2::XMLElement* el, int depth) {
    // Counts each value, containers included, but not dictionary keys. Writable counts the same
    // way, so the two must stay in step.
    if (el == nullptr || depth > limits_.max_depth || ++nodes_ > limits_.max_nodes) return std::nullopt;
    const std::string_view name = el->Name() ? el->Name() : "";
    if (name == "dict") return ReadDict(el, depth);
    if (name == "array") return ReadArray(el, depth);
    if (name == "true" || name == "false") {
      if (el->FirstChildElement() != nullptr || !Trim(TextOf(el).value_or("x")).empty()) return std::nullopt;
      return PlistValue(name == "true");
    }
    // Containers have been handled above; from here on an element with child elements is
    // unreadable.
    auto text = TextOf(el);
    if (!text) return std::nullopt;
    // Strings keep their white space; the numbers and dates below are trimmed first.
    if (name == "string") return PlistValue(std::move(*text));
    if (name == "integer") {
      std::string_view t = Trim(*text);
      // from_chars does not accept a leading plus sign, so it is skipped by hand.
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      std::int64_t v = 0;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      // Refuses an empty text, a value beyond 64 bits and anything left after the number, such as
      // "12 3".
      if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
      return PlistValue(v);
    }
    if (name == "real") {
      std::string_view t = Trim(*text);
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      double v = 0;
      // Independent of the locale: the decimal sign is a point. "inf" and "nan" are read as well,
      // the forms to_chars writes for such values.
      const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
      return PlistValue(v);
    }
    if (name == "date") {
      auto d = ParseDate(Trim(*text));
      if (!d) return std::nullopt;
      return PlistValue(*d);
    }
    if (name == "data") {
      // No trimming needed: the decoder skips white space itself.
      auto d = DecodeBase64(*text);
      if (!d) return std::nullopt;
      return PlistValue(std::move(*d));
    }
    return std::nullopt;  // an element a plist does not have
  }

 private:
  // The text of a leaf element (its text pieces joined, comments skipped);
  // nothing when it holds an element.
  static std::optional<std::string> TextOf(const tinyxml2::XMLElement* el) {
    std::string out;
    for (const tinyxml2::XMLNode* n = el->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (const auto* t = n->ToText()) {
        out += t->Value() ? t->Value() : "";
      } else if (n->ToComment() == nullptr) {
        // Nodes other than text and comments end the reading, so a nested element is not silently
        // dropped from a string.
        return std::nullopt;
      }
    }
    return out;
  }

  // Text between the children of a container must be white space.
  static bool OnlyElements(const tinyxml2::XMLElement* el) {
    for (const tinyxml2::XMLNode* n = el->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (const auto* t = n->ToText()) {
        if (!Trim(t->Value() ? t->Value() : "").empty()) return false;
      } else if (n->ToElement() == nullptr && n->ToComment() == nullptr) {
        return false;
      }
    }
    return true;
  }

  std::optional<PlistValue> ReadArray(const tinyxml2::XMLElement* el, int depth) {
    if (!OnlyElements(el)) return std::nullopt;
    PlistArray out;
    for (const auto* c = el->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
      // Children are one level deeper, which lets Read stop runaway nesting at max_depth.
      auto v = Read(c, depth + 1);
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
    }
    return PlistValue(std::move(out));
  }

  // Expects key and value elements in strict turns. A value without a key, a key without a value
  // or a key holding an element refuses the dictionary.
  std::optional<PlistValue> ReadDict(const tinyxml2::XMLElement* el, int depth) {
    if (!OnlyElements(el)) return std::nullopt;
    PlistDictionary out;
    for (const auto* c = el->FirstChildElement(); c != nullptr; c = c->NextSiblingElement()) {
      if (std::string_view(c->Name() ? c->Name() : "") != "key") return std::nullopt;
      auto key = TextOf(c);
      const auto* value_el = c->NextSiblingElement();
      if (!key || value_el == nullptr) return std::nullopt;
      auto v = Read(value_el, depth + 1);
      if (!v) return std::nullopt;
      // With a repeated key the last value wins: "a" given as 1 and then as 2 reads as 2.
      out.insert_or_assign(std::move(*key), std::move(*v));
      // Moves onto the value, so the loop's own step lands on the next key.
      c = value_el;
    }
    return PlistValue(std::move(out));
  }

  const PlistLimits& limits_;
  std::size_t nodes_ = 0;
};

// ---- writer ----

// XML turns a carriage return in text into a line feed on reading: a text
// with one writes it as "&#13;" so it reads back as it was.
class Printer : public tinyxml2::XMLPrinter {
 public:
  // No file is given, so the output gathers in memory, where SerializePlist picks it up.
  Printer() : tinyxml2::XMLPrinter(nullptr, false) {}
  void PushExactText(const std::string& text) {
    std::size_t start = 0;
    while (true) {
      const std::size_t cr = text.find('\r', start);
      // Called even for an empty piece: PushText closes the start tag, so a text beginning with a
      // carriage return does not get its "&#13;" inside the tag. c_str() ends at a NUL, which
      // Writable has ruled out beforehand.
      PushText(text.substr(start, cr == std::string::npos ? std::string::npos : cr - start).c_str());
      if (cr == std::string::npos) return;
      // Written raw, since PushText would escape the ampersand. "a\rb" comes out as a&#13;b.
      tinyxml2::XMLPrinter::Write("&#13;", 5);
      start = cr + 1;
    }
  }
};

// The dates a plist date text holds: the years 0 to 9999, to the second.
bool DateFits(PlistDate date) {
  using namespace std::chrono;
  constexpr auto kFirst = sys_days(year(0) / January / 1);
  // 86399 seconds is 23:59:59, the last second of the day. A later year would need a fifth digit,
  // which ParseDate does not take.
  constexpr auto kLast = sys_days(year(9999) / December / 31) + seconds(86399);
  return date >= kFirst && date <= kLast;
}

// Whether `value` reads back as it is once written: no NUL in a text or key
// (XML cannot hold one, and the text would be cut: two keys could become
// one), every date within the years 0 to 9999, no deeper nesting and no more
// values than the reader takes.
bool Writable(const PlistValue& value, int depth, const PlistLimits& limits, std::size_t& nodes) {
  // The same test as in Reader::Read, with nodes shared by the whole walk. The caller starts it at
  // 0 and the depth at 1.
  if (depth > limits.max_depth || ++nodes > limits.max_nodes) return false;
  switch (value.type()) {
    case PlistValue::Type::kString: return value.string()->find('\0') == std::string::npos;
    case PlistValue::Type::kDate: return DateFits(*value.date());
    case PlistValue::Type::kArray:
      for (const auto& v : *value.array())
        if (!Writable(v, depth + 1, limits, nodes)) return false;
      return true;
    case PlistValue::Type::kDictionary:
      for (const auto& [k, v] : *value.dictionary())
        if (k.find('\0') != std::string::npos || !Writable(v, depth + 1, limits, nodes)) return false;
      return true;
    default: return true;
  }
}

// Expects a value that Writable has accepted; it makes no checks of its own and has no way to
// report a failure.
void Write(Printer& out, const PlistValue& value) {
  switch (value.type()) {
    case PlistValue::Type::kString:
      out.OpenElement("string");
      out.PushExactText(*value.string());
      out.CloseElement();
      break;
    case PlistValue::Type::kInteger:
      out.OpenElement("integer");
      out.PushText(static_cast<std::int64_t>(*value.integer()));
      out.CloseElement();
      break;
    case PlistValue::Type::kReal: {
      char buf[64];
      // Gives the shortest digits that read back as the same double, whatever the locale. One byte
      // of the buffer is held back for the terminator, which to_chars does not write.
      const auto r = std::to_chars(buf, buf + sizeof buf - 1, *value.real());
      *r.ptr = '\0';
      out.OpenElement("real");
      out.PushText(buf);
      out.CloseElement();
      break;
    }
    case PlistValue::Type::kBool:
      // The element's name is the value; it has no text, as Read demands.
      out.OpenElement(value.boolValue() ? "true" : "false");
      out.CloseElement();
      break;
    case PlistValue::Type::kDate:
      out.OpenElement("date");
      out.PushText(FormatDate(*value.date()).c_str());
      out.CloseElement();
      break;
    case PlistValue::Type::kData:
      out.OpenElement("data");
      out.PushText(EncodeBase64(*value.data()).c_str());
      out.CloseElement();
      break;
    case PlistValue::Type::kArray:
      out.OpenElement("array");
      for (const auto& v : *value.array()) Write(out, v);
      out.CloseElement();
      break;
    case PlistValue::Type::kDictionary:
      out.OpenElement("dict");
      // Key first, then its value: the order ReadDict depends on.
      for (const auto& [k, v] : *value.dictionary()) {
        out.OpenElement("key");
        out.PushExactText(k);
        out.CloseElement();
        Write(out, v);
      }
      out.CloseElement();
      break;
  }
}

}  // namespace plist_internal


// Checks the frame, one plist root with exactly one value in it, and leaves the value to Reader.
// Nothing is returned for any flaw, without telling which.
std::optional<PlistValue> ParsePlist(std::string_view xml, const PlistLimits& limits) {
  // Tested before parsing, so an oversized text costs no memory for a document tree.
  if (xml.empty() || xml.size() > limits.max_bytes) return std::nullopt;
  // Entities are decoded, and blanks and line breaks within a text are kept rather than collapsed,
  // so strings keep their spacing.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return std::nullopt;
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (root == nullptr || std::string_view(root->Name() ? root->Name() : "") != "plist") return std::nullopt;
  if (root->NextSiblingElement() != nullptr) return std::nullopt;
  const tinyxml2::XMLElement* value = root->FirstChildElement();
  if (value == nullptr || value->NextSiblingElement() != nullptr) return std::nullopt;
  // Stray text beside the value refuses the document; comments there are passed over.
  for (const tinyxml2::XMLNode* n = root->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (const auto* t = n->ToText(); t != nullptr && !plist_internal::Trim(t->Value() ? t->Value() : "").empty()) return std::nullopt;
  }
  plist_internal::Reader reader(limits);
  return reader.Read(value, 1);
}

// Returns an empty string for a value that would not read back or whose text grows too large. A
// written document always has a header, so empty is a clear sign of refusal.
std::string SerializePlist(const PlistValue& value) {
  const PlistLimits limits;
  std::size_t nodes = 0;
  // Comes before any printing, since Write relies on it. The limits are the default ones: a reader
  // given tighter limits may still refuse the result.
  if (!plist_internal::Writable(value, 1, limits, nodes)) return {};
  plist_internal::Printer out;
  out.PushHeader(false, true);
  out.PushUnknown("DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
  out.OpenElement("plist");
  out.PushAttribute("version", "1.0");
  plist_internal::Write(out, value);
  out.CloseElement();
  // CStrSize() counts the terminating NUL, which does not belong in the text.
  const std::size_t size = static_cast<std::size_t>(out.CStrSize() > 0 ? out.CStrSize() - 1 : 0);
  if (size > limits.max_bytes) return {};
  return std::string(out.CStr(), size);
}

// A file that cannot be read and one that is no valid plist both give nothing. The byte limit
// already applies to the read, before the text is parsed.
std::optional<PlistValue> ReadPlistFile(const std::string& path, const PlistLimits& limits) {
  auto bytes = ReadPrivateFile(path, limits.max_bytes);
  if (!bytes) return std::nullopt;
  return ParsePlist(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), limits);
}

bool WritePlistFile(const std::string& path, const PlistValue& value) {
  const std::string xml = SerializePlist(value);
  if (xml.empty()) return false;  // refused: the file keeps what it had
  // The text is complete before the file is touched, so a refused value does not reach this step.
  return WritePrivateFileAtomically(path, std::string_view(xml));
}

}  // namespace orb
