// Property lists in the XML form (plist version 1.0): a small value type
// (dictionary, array, string, integer, real, Boolean, date, data) with a
// bounded reader that never throws and a writer, both over tinyxml2.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orb {

class PlistValue;
using PlistDictionary = std::map<std::string, PlistValue, std::less<>>;
using PlistArray = std::vector<PlistValue>;
using PlistData = std::vector<std::uint8_t>;
// A plist date: whole seconds since the Unix epoch, UTC.
using PlistDate = std::chrono::sys_seconds;

class PlistValue {
 public:
  enum class Type { kString, kInteger, kReal, kBool, kDate, kData, kArray, kDictionary };

  PlistValue() : v_(std::string()) {}
  PlistValue(std::string s) : v_(std::move(s)) {}
  PlistValue(std::string_view s) : v_(std::string(s)) {}
  PlistValue(const char* s) : v_(std::string(s ? s : "")) {}
  PlistValue(bool b) : v_(b) {}
  PlistValue(int i) : v_(static_cast<std::int64_t>(i)) {}
  PlistValue(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
  PlistValue(long i) : v_(static_cast<std::int64_t>(i)) {}
  PlistValue(long long i) : v_(static_cast<std::int64_t>(i)) {}
  PlistValue(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
  PlistValue(unsigned long long i) : v_(static_cast<std::int64_t>(i)) {}
  PlistValue(double d) : v_(d) {}
  PlistValue(PlistDate d) : v_(d) {}
  PlistValue(PlistData d) : v_(std::move(d)) {}
  PlistValue(PlistArray a) : v_(std::move(a)) {}
  PlistValue(PlistDictionary d) : v_(std::move(d)) {}

  [[nodiscard]] Type type() const { return static_cast<Type>(v_.index()); }
  [[nodiscard]] bool isString() const { return type() == Type::kString; }
  [[nodiscard]] bool isInteger() const { return type() == Type::kInteger; }
  [[nodiscard]] bool isReal() const { return type() == Type::kReal; }
  [[nodiscard]] bool isBool() const { return type() == Type::kBool; }
  [[nodiscard]] bool isDate() const { return type() == Type::kDate; }
  [[nodiscard]] bool isData() const { return type() == Type::kData; }
  [[nodiscard]] bool isArray() const { return type() == Type::kArray; }
  [[nodiscard]] bool isDictionary() const { return type() == Type::kDictionary; }

  // The value of its own type, or nothing.
  [[nodiscard]] const std::string* string() const { return std::get_if<std::string>(&v_); }
  [[nodiscard]] const PlistArray* array() const { return std::get_if<PlistArray>(&v_); }
  [[nodiscard]] PlistArray* array() { return std::get_if<PlistArray>(&v_); }
  [[nodiscard]] const PlistDictionary* dictionary() const { return std::get_if<PlistDictionary>(&v_); }
  [[nodiscard]] PlistDictionary* dictionary() { return std::get_if<PlistDictionary>(&v_); }
  [[nodiscard]] const PlistData* data() const { return std::get_if<PlistData>(&v_); }
  [[nodiscard]] std::optional<std::int64_t> integer() const;
  [[nodiscard]] std::optional<double> real() const;
  [[nodiscard]] std::optional<PlistDate> date() const;

  // Boolean reading as the desktop settings use it: a Boolean as it is, a
  // number as nonzero, a string "YES"/"true"/"1" as YES; anything else NO.
  [[nodiscard]] bool boolValue() const;
  // A number (integer, real or Boolean) as an integer, a decimal string as its
  // value; anything else 0.
  [[nodiscard]] std::int64_t integerValue() const;
  // The string, or an empty text for any other type.
  [[nodiscard]] std::string stringValue() const;

  // The entry under `key` of a dictionary, or nothing.
  [[nodiscard]] const PlistValue* find(std::string_view key) const;

  friend bool operator==(const PlistValue&, const PlistValue&) = default;

 private:
  std::variant<std::string, std::int64_t, double, bool, PlistDate, PlistData, PlistArray, PlistDictionary> v_;
};

// Bounds of the reader. A document beyond them is refused as a whole.
struct PlistLimits {
  std::size_t max_bytes = 16u * 1024u * 1024u;  // size of the XML text
  int max_depth = 64;                          // nested arrays and dictionaries
  std::size_t max_nodes = 1u << 20;            // values in the whole document
};

// Reads an XML property list. Nothing when the text is not a well-formed
// plist (one value under <plist>), breaks a limit, or holds a value it cannot
// read (a bad number, date or base64, a dictionary key without its value).
[[nodiscard]] std::optional<PlistValue> ParsePlist(std::string_view xml, const PlistLimits& limits = {});

// Writes `value` as an XML property list (UTF-8, with the XML declaration and
// the plist DOCTYPE). An empty text when the value would not read back as it
// is: a text or key with a NUL, a date outside the years 0 to 9999, or more
// than the reader's default limits take (depth, values, size).
[[nodiscard]] std::string SerializePlist(const PlistValue& value);

// Reads the property list in the regular file at `path` (O_NOFOLLOW, at most
// limits.max_bytes). Nothing when the file is missing, unreadable or corrupt.
[[nodiscard]] std::optional<PlistValue> ReadPlistFile(const std::string& path, const PlistLimits& limits = {});

// Replaces the file at `path` with `value` as a 0600 file written through a
// temporary file, fsync and rename. False when the write failed or the value
// was refused (SerializePlist): the file then keeps what it had.
[[nodiscard]] bool WritePlistFile(const std::string& path, const PlistValue& value);

}  // namespace orb
