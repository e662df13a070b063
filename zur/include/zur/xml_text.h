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
// The document type is a parameter so that this header needs no parser
// header of its own: ZurXmlParsePadded(doc, text, TIXML_ENCODING_UTF8).

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr size_t kZurXmlTextPadding = 4;

// The text followed by kZurXmlTextPadding NUL bytes (and std::string's own).
inline std::string ZurXmlPaddedText(std::string_view text) {
  std::string padded;
  padded.reserve(text.size() + kZurXmlTextPadding);
  padded.append(text);
  padded.append(kZurXmlTextPadding, '\0');
  return padded;
}

// Parses text (up to its first NUL, as the parser reads it) into doc from a
// padded copy; false when the parser reports an error.
template <class Document, class Encoding>
bool ZurXmlParsePadded(Document& doc, std::string_view text, Encoding encoding) {
  const std::string padded = ZurXmlPaddedText(text);
  doc.Parse(padded.c_str(), nullptr, encoding);
  return !doc.Error();
}
