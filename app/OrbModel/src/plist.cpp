// XML property lists over tinyxml2.
#include "orb/plist.h"

namespace orb {

std::optional<std::int64_t> PlistValue::integer() const { return std::nullopt; }
std::optional<double> PlistValue::real() const { return std::nullopt; }
std::optional<PlistDate> PlistValue::date() const { return std::nullopt; }
bool PlistValue::boolValue() const { return false; }
std::int64_t PlistValue::integerValue() const { return 0; }
std::string PlistValue::stringValue() const { return {}; }
const PlistValue* PlistValue::find(std::string_view) const { return nullptr; }

std::optional<PlistValue> ParsePlist(std::string_view, const PlistLimits&) { return std::nullopt; }
std::string SerializePlist(const PlistValue&) { return {}; }
std::optional<PlistValue> ReadPlistFile(const std::string&, const PlistLimits&) { return std::nullopt; }
bool WritePlistFile(const std::string&, const PlistValue&) { return false; }

}  // namespace orb
