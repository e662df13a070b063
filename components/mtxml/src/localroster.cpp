// The address book's reader: the file's text into the file image.
//
// The document is parsed once; each entry element is printed back to text
// and read as a document of its own with the item lookups of CXmlDoc, so an
// entry reads the same whichever document it came in.

#include "mtxml/localroster.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "mtxml/utf8_cut.h"
#include "mtxml/xml_doc.h"
#include "zur/xml_text.h"

namespace {

constexpr char kRosterGroupArray[] = "GroupInfo";
constexpr char kRosterContactArray[] = "RosterInfo";
constexpr std::string_view kRosterEntryPrefix = "ArrayElement";

// Opens an entry's text with the cursor on its first field (none when the
// entry has no fields: every lookup then fails); false when it does not parse.
bool RosterOpenEntry(CXmlDoc& doc, const char* text) {
  if (text == nullptr || !doc.Parse(text)) return false;
  (void)doc.GoDownstairs();
  return true;
}

// A text field, cut to its width minus one byte and then back to the start
// of a character, so that a cut never leaves half of a UTF-8 character;
// empty when missing.
template <size_t N>
void RosterText(CXmlDoc& doc, const char* name, char (&field)[N]) {
  std::memset(field, 0, N);
  if (doc.FindElement(name) == 0) return;
  const char* value = doc.GetAttribute("value");
  if (value == nullptr) return;
  XmlUtf8CopyCut(value, field);
}

// A number field (base-10 unsigned); 0 when missing.
void RosterNumber(CXmlDoc& doc, const char* name, uint32_t& field) { (void)doc.GetValue(name, field); }

// The entry elements of an array in index order: "ArrayElement0",
// "ArrayElement1", ... up to the first missing index; of several elements
// with one name the first counts. One pass over the children, so a long
// array costs no more than its length.
std::vector<const TiXmlElement*> RosterArrayEntries(const TiXmlElement& array) {
  std::unordered_map<std::string_view, const TiXmlElement*> byName;
  for (const TiXmlElement* e = array.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const std::string_view name = e->Value();
    if (name.starts_with(kRosterEntryPrefix)) byName.emplace(name, e);
  }
  std::vector<const TiXmlElement*> entries;
  for (size_t i = 0; i < byName.size(); ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "ArrayElement%zu", i);
    const auto it = byName.find(name);
    if (it == byName.end()) break;
    entries.push_back(it->second);
  }
  return entries;
}

std::string RosterPrinted(const TiXmlElement& element) {
  TiXmlPrinter printer;
  element.Accept(&printer);
  return std::string(printer.CStr(), printer.Size());
}

// Appends the entries of the root's array `arrayName` (none when it is
// missing); false at the first entry that cannot be read.
template <class Entry>
bool RosterReadArray(const TiXmlElement& root, const char* arrayName, int (*parse)(const char*, Entry&),
                     std::vector<Entry>& out) {
  const TiXmlElement* array = root.FirstChildElement(arrayName);
  if (array == nullptr) return true;
  for (const TiXmlElement* element : RosterArrayEntries(*array)) {
    Entry entry{};
    if (parse(RosterPrinted(*element).c_str(), entry) != 1) return false;
    out.push_back(entry);
  }
  return true;
}

}  // namespace

int ParseGroupElement(const char* text, TAddrBookGroupEntry& entry) {
  entry = TAddrBookGroupEntry{};
  CXmlDoc doc;
  if (!RosterOpenEntry(doc, text)) return 0;
  RosterNumber(doc, "groupsn", entry.groupsn);
  RosterText(doc, "groupname", entry.groupname);
  RosterNumber(doc, "parentgroupsn", entry.parentgroupsn);
  RosterNumber(doc, "grouplevel", entry.grouplevel);
  return 1;
}

int ParseRosterElement(const char* text, TAddrBookRosterEntry& entry) {
  entry = TAddrBookRosterEntry{};
  CXmlDoc doc;
  if (!RosterOpenEntry(doc, text)) return 0;
  RosterNumber(doc, "parentgroupsn", entry.parentgroupsn);
  RosterNumber(doc, "sn", entry.sn);
  RosterText(doc, "name", entry.name);
  RosterText(doc, "h323id", entry.h323id);
  RosterText(doc, "e164", entry.e164);
  RosterText(doc, "ip", entry.ip);
  RosterNumber(doc, "rate", entry.rate);
  RosterText(doc, "describe", entry.describe);
  RosterText(doc, "tele", entry.tele);
  RosterText(doc, "ipv6", entry.ipv6);
  return 1;
}

bool ParseLocalRosterXml(TAddrBookFileImage& image, std::string_view text) {
  TiXmlDocument doc;
  if (!ZurXmlParsePadded(doc, text, TIXML_DEFAULT_ENCODING)) return false;
  // The file has nothing before its root element; a declaration or a
  // comment there is passed over.
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr) return true;
  if (!RosterReadArray(*root, kRosterGroupArray, &ParseGroupElement, image.vecGroup)) return false;
  return RosterReadArray(*root, kRosterContactArray, &ParseRosterElement, image.vecRoster);
}

// ---- the writer

namespace {

// A field element with its "value", appended to the entry's root.
void RosterSetText(TiXmlElement& root, const char* name, const char* text) {
  auto* field = new TiXmlElement(name);
  field->SetAttribute("value", text);
  root.LinkEndChild(field);
}

void RosterSetNumber(TiXmlElement& root, const char* name, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  RosterSetText(root, name, text);
}

// A field of the image as the text it holds: terminated within its width
// whatever the entry holds.
template <size_t N>
std::string RosterField(const char (&field)[N]) {
  return std::string(field, ::strnlen(field, N - 1));
}

std::string RosterPrintedDoc(const TiXmlDocument& doc) {
  TiXmlPrinter printer;
  doc.Accept(&printer);
  return std::string(printer.CStr(), printer.Size());
}

// Parses an entry's document again and moves its root, renamed
// "ArrayElement<index>", under the array; false when it does not parse.
bool RosterAppendEntry(TiXmlElement& array, const std::string& entryText, size_t index) {
  TiXmlDocument entry;
  if (entryText.empty() || !ZurXmlParsePadded(entry, entryText, TIXML_DEFAULT_ENCODING)) return false;
  const TiXmlElement* root = entry.RootElement();
  if (root == nullptr) return false;
  TiXmlNode* copy = root->Clone();
  char name[48];
  std::snprintf(name, sizeof name, "ArrayElement%zu", index);
  copy->SetValue(name);
  array.LinkEndChild(copy);
  return true;
}

template <class Entry>
bool RosterWriteArray(TiXmlElement& root, const char* arrayName, const std::vector<Entry>& entries,
                      std::string (*build)(const Entry&)) {
  auto* array = new TiXmlElement(arrayName);
  array->SetAttribute("Version", "1.0");
  root.LinkEndChild(array);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!RosterAppendEntry(*array, build(entries[i]), i)) return false;
  }
  return true;
}

}  // namespace

std::string BuildGroupElement(const TAddrBookGroupEntry& entry) {
  TiXmlDocument doc;
  auto* root = new TiXmlElement("Root");
  doc.LinkEndChild(root);
  RosterSetNumber(*root, "groupsn", entry.groupsn);
  RosterSetText(*root, "groupname", RosterField(entry.groupname).c_str());
  RosterSetNumber(*root, "parentgroupsn", entry.parentgroupsn);
  RosterSetNumber(*root, "grouplevel", entry.grouplevel);
  return RosterPrintedDoc(doc);
}

std::string BuildRosterElement(const TAddrBookRosterEntry& entry) {
  TiXmlDocument doc;
  auto* root = new TiXmlElement("Root");
  doc.LinkEndChild(root);
  RosterSetNumber(*root, "parentgroupsn", entry.parentgroupsn);
  RosterSetNumber(*root, "sn", entry.sn);
  RosterSetText(*root, "name", RosterField(entry.name).c_str());
  RosterSetText(*root, "h323id", RosterField(entry.h323id).c_str());
  RosterSetText(*root, "e164", RosterField(entry.e164).c_str());
  RosterSetText(*root, "ip", RosterField(entry.ip).c_str());
  RosterSetNumber(*root, "rate", entry.rate);
  RosterSetText(*root, "describe", RosterField(entry.describe).c_str());
  RosterSetText(*root, "tele", RosterField(entry.tele).c_str());
  RosterSetText(*root, "ipv6", RosterField(entry.ipv6).c_str());
  return RosterPrintedDoc(doc);
}

std::string BuildLocalRosterXml(const TAddrBookFileImage& image) {
  TiXmlDocument doc;
  auto* root = new TiXmlElement("Root");
  doc.LinkEndChild(root);
  if (!RosterWriteArray(*root, kRosterGroupArray, image.vecGroup, &BuildGroupElement)) return {};
  if (!RosterWriteArray(*root, kRosterContactArray, image.vecRoster, &BuildRosterElement)) return {};
  return RosterPrintedDoc(doc);
}
