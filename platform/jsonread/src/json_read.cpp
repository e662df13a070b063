// The guarded jsoncpp read: nesting limit, every exception caught, and the
// offset of the first fault taken from the reader's located messages.

#include "jsonread/json_read.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// Offset of line `line` (1-based), column `column` (1-based) of text, counted
// as jsoncpp counts them: "\r\n", "\r" and "\n" each end a line.
size_t JsonReadOffsetOf(std::string_view text, int line, int column) {
  size_t at = 0;
  for (int l = 1; l < line && at < text.size(); ++at) {
    if (text[at] == '\r') {
      if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
      ++l;
    } else if (text[at] == '\n') {
      ++l;
    }
  }
  const size_t offset = at + static_cast<size_t>(column > 0 ? column - 1 : 0);
  return offset <= text.size() ? offset : text.size();
}

// The smallest offset named by the "* Line L, Column C" entries of the
// reader's messages; npos when there is none.
size_t JsonReadFirstFault(std::string_view text, const std::string& messages) {
  size_t first = std::string_view::npos;
  size_t pos = 0;
  while ((pos = messages.find("* Line ", pos)) != std::string::npos) {
    int line = 0;
    int column = 0;
    if (std::sscanf(messages.c_str() + pos, "* Line %d, Column %d", &line, &column) == 2 && line > 0) {
      const size_t offset = JsonReadOffsetOf(text, line, column);
      if (offset < first) first = offset;
    }
    pos += 7;
  }
  return first;
}

// The reader of a set of rules, made once per thread: a reader starts every
// parse afresh (also after one that threw), and building one costs more than
// reading a short message.
Json::CharReader* JsonReadReaderFor(const TJsonReadRules& rules) {
  thread_local std::unique_ptr<Json::CharReader> readers[16];
  const unsigned index = (rules.allowComments ? 1u : 0u) | (rules.failIfExtra ? 2u : 0u) |
                         (rules.strictRoot ? 4u : 0u) | (rules.skipBom ? 8u : 0u);
  std::unique_ptr<Json::CharReader>& reader = readers[index];
  if (!reader) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = rules.allowComments;
    builder["failIfExtra"] = rules.failIfExtra;
    builder["strictRoot"] = rules.strictRoot;
    builder["skipBom"] = rules.skipBom;
    builder["stackLimit"] = kJsonReadStackLimit;
    reader.reset(builder.newCharReader());
  }
  return reader.get();
}

}  // namespace

bool JsonReadText(std::string_view text, Json::Value& root, const TJsonReadRules& rules,
                  TJsonReadError* error) noexcept {
  try {
    if (error != nullptr) *error = TJsonReadError{};
    Json::CharReader* reader = JsonReadReaderFor(rules);
    std::string messages;
    root = Json::Value();
    const char* begin = text.data();
    if (begin == nullptr) begin = "";  // an empty view may have no data
    if (reader->parse(begin, begin + text.size(), &root, &messages)) return true;
    if (error != nullptr) {
      error->offset = JsonReadFirstFault(text, messages);
      error->text = std::move(messages);
    }
    return false;
  } catch (const std::exception& e) {
    // Past the nesting limit ("Exceeded stackLimit in readValue()"), or out of memory.
    if (error != nullptr) {
      try {
        error->text = e.what();
        error->offset = std::string_view::npos;
      } catch (...) {
      }
    }
  } catch (...) {
  }
  return false;
}
