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

#include "mtdcsentity/dcs_json.h"

// Deepest nesting a server's text may have; deeper texts do not parse.
inline constexpr int kDcsJsonMaxDepth = 64;

// The compact text: no white space, the members of every object in
// ascending byte order of their names, texts as their bytes (quotes,
// backslashes and control characters escaped), one line feed at the end.
std::string DcsJsonWrite(const Json::Value& value);

// Parses one text (comments allowed) into *root. false on a syntax error or
// nesting deeper than kDcsJsonMaxDepth; *root is then null.
bool DcsJsonParse(const char* text, size_t length, Json::Value* root);

// The typed member reads (DcsJsonText, DcsJsonI32, DcsJsonU32, DcsJsonBool,
// DcsJsonObject, DcsJsonArray, DcsJsonFind) are the entity library's.
using mtdcsentity::DcsJsonArray;
using mtdcsentity::DcsJsonBool;
using mtdcsentity::DcsJsonFind;
using mtdcsentity::DcsJsonI32;
using mtdcsentity::DcsJsonObject;
using mtdcsentity::DcsJsonText;
using mtdcsentity::DcsJsonU32;

// A protocol text that parsed, for a log line: the values of "userpwd",
// "account_token" and "username" replaced by "******" (white space and
// comments anywhere between a key, its colon and its value; a key written
// with escapes is read as it decodes), then cut to 512 bytes.
std::string DcsJsonMaskSecrets(std::string_view text);
// A text that did not parse, for a log line: every quoted value (any quoted
// text not followed by a colon) replaced by "******" whatever its key, a
// secret key's bare value too; the keys stay. Then cut to 512 bytes.
std::string DcsJsonMaskValues(std::string_view text);
