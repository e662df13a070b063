// The layout the components' record files share (the address book, the call
// records): a root element holding named arrays, each array's entries named
// "ArrayElement0", "ArrayElement1", ... and each entry's fields one element
// with its "value". An entry is read and built as a document of its own, so
// it reads the same whichever file it came in.
//
//   XmlReadArrays(text, EXmlArrayRoot::kRootElement, {"GroupInfo", "RosterInfo"},
//                 [&](size_t array, const char* entry) { return ParseOne(array, entry); });
//   std::string file = XmlWriteArrays("Root", {{"GroupInfo", groupTexts}, {"RosterInfo", rosterTexts}});
//
//   CXmlDoc doc;                                 // in an entry's reader
//   if (!XmlOpenEntry(doc, entry)) return 0;
//   XmlEntryNumber(doc, "sn", e.sn);
//   XmlEntryText(doc, "name", e.name);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "mtxml/utf8_cut.h"
#include "mtxml/xml_doc.h"

// Which node of a document is its root element.
enum class EXmlArrayRoot {
  kRootElement,  // the first element: a declaration or comment before it is passed over
  kFirstNode,    // the first node: a document that begins otherwise has no arrays
};

// Parses the whole text (padded, depth-bounded) and hands the entries of
// each named array, array by array in the given order, to read(array
// index, entry text): from index 0 up to the first missing one; of several
// entries with one name the first counts; a missing array has none. A false
// from read stops the reading. False when the text is not a well-formed
// document or read said false; true otherwise.
bool XmlReadArrays(std::string_view text, EXmlArrayRoot root, std::initializer_list<const char*> arrays,
                   const std::function<bool(size_t array, const char* entry)>& read);

// Appends one entry read by parse (1 read, 0 not); false when it cannot be
// read.
template <class Entry>
bool XmlAppendEntry(const char* text, int (*parse)(const char*, Entry&), std::vector<Entry>& out) {
  Entry entry{};
  if (parse(text, entry) != 1) return false;
  out.push_back(entry);
  return true;
}

// One array of a file to write: its name and its entries' texts, each a
// document whose root element holds the entry's fields.
struct TXmlArrayOut {
  const char* name;
  std::vector<std::string> entries;
};

// The texts of a file's entries, each built by build.
template <class Entry>
std::vector<std::string> XmlEntryTexts(const std::vector<Entry>& entries, std::string (*build)(const Entry&)) {
  std::vector<std::string> texts;
  texts.reserve(entries.size());
  for (const Entry& e : entries) texts.push_back(build(e));
  return texts;
}

// The document text of a file: a root element `rootName` holding one
// element per array in order (attribute "Version" = "1.0"), each holding
// its entries' root elements renamed "ArrayElement<index>"; printed with
// four spaces a level and "\n" line ends, without a declaration (an array
// without entries is an empty element). Empty when an entry's text does
// not parse.
std::string XmlWriteArrays(const char* rootName, std::initializer_list<TXmlArrayOut> arrays);

// Opens an entry's text with the cursor on its first field (none when the
// entry has no fields: every lookup then fails); false when it does not
// parse (a null text does not).
bool XmlOpenEntry(CXmlDoc& doc, const char* text);

// A text field by name among the entry's fields, cut to its width at a
// character boundary (XmlUtf8CopyCut); empty when the field or its "value"
// is missing.
template <size_t N>
void XmlEntryText(CXmlDoc& doc, const char* name, char (&field)[N]) {
  std::memset(field, 0, N);
  if (doc.FindElement(name) == 0) return;
  const char* value = doc.GetAttribute("value");
  if (value != nullptr) XmlUtf8CopyCut(value, field);
}

// A number field (base-10 unsigned: "-1" reads as 4294967295, letters as
// 0); 0 when missing.
inline void XmlEntryNumber(CXmlDoc& doc, const char* name, uint32_t& field) { (void)doc.GetValue(name, field); }
