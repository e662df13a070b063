#pragma once
// JSON of the data-conference protocol: the compact writer both directions
// use, the guarded parse of a server's text, and typed member reads that
// never throw (a member of another kind reads as the default, as jsoncpp's
// own conversion would fail for it).

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Deepest nesting a server's text may have; deeper texts do not parse.
inline constexpr int kDcsJsonMaxDepth = 64;

// The compact text: no white space, the members of every object in
// ascending byte order of their names, texts as their bytes (quotes,
// backslashes and control characters escaped), one line feed at the end.
std::string DcsJsonWrite(const Json::Value& value);

// Parses one text (comments allowed) into *root. false on a syntax error or
// nesting deeper than kDcsJsonMaxDepth; *root is then null.
bool DcsJsonParse(const char* text, size_t length, Json::Value* root);

// Members of an object, read as jsoncpp converts them (asString, asInt,
// asUInt, asBool); a missing member, a non-object `object` or a value that
// does not convert (a text where a number is read, a negative number or one
// over 32 bits where an unsigned one is, an object or array where a scalar
// is) gives the default: "", 0, false.
std::string DcsJsonText(const Json::Value& object, const char* key);
int32_t DcsJsonI32(const Json::Value& object, const char* key);
uint32_t DcsJsonU32(const Json::Value& object, const char* key);
bool DcsJsonBool(const Json::Value& object, const char* key);
// The same conversions on a value itself.
std::string DcsJsonText(const Json::Value& value);
int32_t DcsJsonI32(const Json::Value& value);
uint32_t DcsJsonU32(const Json::Value& value);
bool DcsJsonBool(const Json::Value& value);
// A member that is an object / an array; otherwise a null value (size 0).
const Json::Value& DcsJsonObject(const Json::Value& object, const char* key);
const Json::Value& DcsJsonArray(const Json::Value& object, const char* key);

// A member of an object; null when `object` is not an object or lacks it.
const Json::Value* DcsJsonFind(const Json::Value& object, const char* key);

// A protocol text that parsed, for a log line: the values of "userpwd",
// "account_token" and "username" replaced by "******" (white space and
// comments anywhere between a key, its colon and its value; a key written
// with escapes is read as it decodes), then cut to 512 bytes.
std::string DcsJsonMaskSecrets(std::string_view text);
// A text that did not parse, for a log line: every quoted value (any quoted
// text not followed by a colon) replaced by "******" whatever its key, a
// secret key's bare value too; the keys stay. Then cut to 512 bytes.
std::string DcsJsonMaskValues(std::string_view text);
