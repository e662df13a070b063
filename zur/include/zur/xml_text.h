#pragma once
// The one way text from outside reaches TinyXML's parser.
//
// TinyXML (2.6) trusts a UTF-8 lead byte: in UTF-8 mode it takes the length
// of a character from its first byte (TiXmlBase::utf8ByteTable, 1 to 4) and
// steps over that many bytes before it looks at them again, so a text whose
// last character is cut short (`<a>` and a lone 0xF0) has it step over the
// terminating NUL and read on past the end. Every other move of the parser
// is one byte at a time, or over bytes it has just compared, and every loop
// of it stops at a NUL.
//
// So the parser gets a copy of the text followed by kZurXmlTextPadding NUL
// bytes: a step starts on a byte of the text and lands at most
// kZurXmlTextPadding - 1 bytes past its end, on one of those NULs, where the
// parser stops. The padding must be at least the longest step (a test checks
// it against the installed library's table).
//
// TinyXML also parses, copies and frees elements recursively, so a document
// nested deep enough overflows the stack of the thread that reads it: a text
// nested deeper than kZurXmlMaxDepth is refused before the parser sees it.
//
// The document type is a parameter so that this header needs no parser
// header of its own: ZurXmlParsePadded(doc, text, TIXML_ENCODING_UTF8).

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

inline constexpr size_t kZurXmlTextPadding = 4;

// Documents from outside nest a handful of levels.
inline constexpr int kZurXmlMaxDepth = 256;

// Skips to just past the terminator; null when the text ends first.
inline const char* ZurXmlSkipPast(const char* p, const char* terminator) {
  const char* end = std::strstr(p, terminator);
  return end == nullptr ? nullptr : end + std::strlen(terminator);
}

// True when no element of the text (up to its NUL) is nested deeper than the
// limit. Counts start and end tags; comments, CDATA, declarations and
// processing instructions are skipped; quoted attribute values may hold '>'.
// Text that is not well formed is left for the parser to refuse.
inline bool ZurXmlDepthWithin(const char* p, int limit) {
  int depth = 0;
  while ((p = std::strchr(p, '<')) != nullptr) {
    if (std::strncmp(p, "<!--", 4) == 0) {
      p = ZurXmlSkipPast(p + 4, "-->");
    } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
      p = ZurXmlSkipPast(p + 9, "]]>");
    } else if (p[1] == '!' || p[1] == '?') {
      p = ZurXmlSkipPast(p + 2, ">");
    } else if (p[1] == '/') {
      --depth;
      p = ZurXmlSkipPast(p + 2, ">");
    } else {
      char quote = 0;
      const char* q = p + 1;
      for (; *q != '\0' && (quote != 0 || *q != '>'); ++q) {
        if (quote != 0) {
          if (*q == quote) quote = 0;
        } else if (*q == '"' || *q == '\'') {
          quote = *q;
        }
      }
      if (*q == '\0') return true;
      if (q[-1] != '/' && ++depth > limit) return false;
      p = q + 1;
    }
    if (p == nullptr) return true;
  }
  return true;
}

// The text followed by kZurXmlTextPadding NUL bytes (and std::string's own).
inline std::string ZurXmlPaddedText(std::string_view text) {
  std::string padded;
  padded.reserve(text.size() + kZurXmlTextPadding);
  padded.append(text);
  padded.append(kZurXmlTextPadding, '\0');
  return padded;
}

// Parses text (up to its first NUL, as the parser reads it) into doc from a
// padded copy; false when it is nested deeper than kZurXmlMaxDepth (doc is
// left as it was) or the parser reports an error.
template <class Document, class Encoding>
bool ZurXmlParsePadded(Document& doc, std::string_view text, Encoding encoding) {
  const std::string padded = ZurXmlPaddedText(text);
  if (!ZurXmlDepthWithin(padded.c_str(), kZurXmlMaxDepth)) return false;
  doc.Parse(padded.c_str(), nullptr, encoding);
  return !doc.Error();
}
