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
// nested deep enough overflows the stack of the thread that reads it, and
// it looks for a duplicate of every attribute among those before it, so one
// element with a great many attributes takes quadratic time. A text is
// therefore scanned before the parser sees it (ZurXmlPreScan) and refused
// when it is larger than the cap of its kind of document, nests deeper than
// kZurXmlMaxDepth, closes an element that was never opened (a stray end tag
// would otherwise take a level off the count while the parser, which ignores
// it, still nests the levels that follow) or gives one element more than
// kZurXmlMaxAttributes attributes.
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

// Elements from outside carry a handful of attributes.
inline constexpr int kZurXmlMaxAttributes = 256;

// The size cap of a document whose reader names none: the largest answer a
// REST server may give.
inline constexpr size_t kZurXmlMaxBytes = 16u * 1024u * 1024u;

// The bounds of one kind of document.
struct ZurXmlBounds {
  size_t maxBytes = kZurXmlMaxBytes;
  int maxDepth = kZurXmlMaxDepth;
  int maxAttributes = kZurXmlMaxAttributes;
};

// Why the pre-scan refused a text.
enum class ZurXmlRefusal {
  kNone,               // within its bounds
  kTooLarge,           // more bytes than maxBytes
  kTooDeep,            // an element nested deeper than maxDepth
  kStrayEndTag,        // an end tag with no element open
  kTooManyAttributes,  // an element with more than maxAttributes attributes
};

inline const char* ZurXmlRefusalName(ZurXmlRefusal refusal) {
  switch (refusal) {
    case ZurXmlRefusal::kNone: return "within bounds";
    case ZurXmlRefusal::kTooLarge: return "too large";
    case ZurXmlRefusal::kTooDeep: return "nested too deep";
    case ZurXmlRefusal::kStrayEndTag: return "an end tag with no element open";
    case ZurXmlRefusal::kTooManyAttributes: return "too many attributes on one element";
  }
  return "refused";
}

// Skips to just past the terminator; null when the text ends first.
inline const char* ZurXmlSkipPast(const char* p, const char* terminator) {
  const char* end = std::strstr(p, terminator);
  return end == nullptr ? nullptr : end + std::strlen(terminator);
}

// Scans a NUL-terminated text (up to its NUL, as the parser reads it)
// against the bounds, size aside. Counts start and end tags and, in a start
// tag, the '=' signs outside quoted values (every attribute the parser keeps
// has one); comments, CDATA, declarations and processing instructions are
// skipped; quoted attribute values may hold '>'. Text that is otherwise not
// well formed is left for the parser to refuse. One pass, linear in the
// text.
inline ZurXmlRefusal ZurXmlScanText(const char* p, const ZurXmlBounds& bounds) {
  int depth = 0;
  while ((p = std::strchr(p, '<')) != nullptr) {
    if (std::strncmp(p, "<!--", 4) == 0) {
      p = ZurXmlSkipPast(p + 4, "-->");
    } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
      p = ZurXmlSkipPast(p + 9, "]]>");
    } else if (p[1] == '!' || p[1] == '?') {
      p = ZurXmlSkipPast(p + 2, ">");
    } else if (p[1] == '/') {
      if (depth == 0) return ZurXmlRefusal::kStrayEndTag;
      --depth;
      p = ZurXmlSkipPast(p + 2, ">");
    } else {
      char quote = 0;
      int attributes = 0;
      const char* q = p + 1;
      for (; *q != '\0' && (quote != 0 || *q != '>'); ++q) {
        if (quote != 0) {
          if (*q == quote) quote = 0;
        } else if (*q == '"' || *q == '\'') {
          quote = *q;
        } else if (*q == '=' && ++attributes > bounds.maxAttributes) {
          return ZurXmlRefusal::kTooManyAttributes;
        }
      }
      if (*q == '\0') return ZurXmlRefusal::kNone;
      if (q[-1] != '/' && ++depth > bounds.maxDepth) return ZurXmlRefusal::kTooDeep;
      p = q + 1;
    }
    if (p == nullptr) return ZurXmlRefusal::kNone;
  }
  return ZurXmlRefusal::kNone;
}

// The text followed by kZurXmlTextPadding NUL bytes (and std::string's own).
inline std::string ZurXmlPaddedText(std::string_view text) {
  std::string padded;
  padded.reserve(text.size() + kZurXmlTextPadding);
  padded.append(text);
  padded.append(kZurXmlTextPadding, '\0');
  return padded;
}

// The whole pre-scan of a text from outside: its size, then its content.
inline ZurXmlRefusal ZurXmlPreScan(std::string_view text, const ZurXmlBounds& bounds = {}) {
  if (text.size() > bounds.maxBytes) return ZurXmlRefusal::kTooLarge;
  return ZurXmlScanText(ZurXmlPaddedText(text).c_str(), bounds);
}

// Parses text (up to its first NUL, as the parser reads it) into doc from a
// padded copy; false when the pre-scan refuses it (doc is left as it was;
// *refusal, when given, says why) or the parser reports an error.
template <class Document, class Encoding>
bool ZurXmlParsePadded(Document& doc, std::string_view text, Encoding encoding, const ZurXmlBounds& bounds = {},
                       ZurXmlRefusal* refusal = nullptr) {
  if (refusal != nullptr) *refusal = ZurXmlRefusal::kNone;
  ZurXmlRefusal why = text.size() > bounds.maxBytes ? ZurXmlRefusal::kTooLarge : ZurXmlRefusal::kNone;
  if (why == ZurXmlRefusal::kNone) {
    const std::string padded = ZurXmlPaddedText(text);
    why = ZurXmlScanText(padded.c_str(), bounds);
    if (why == ZurXmlRefusal::kNone) {
      doc.Parse(padded.c_str(), nullptr, encoding);
      return !doc.Error();
    }
  }
  if (refusal != nullptr) *refusal = why;
  return false;
}
