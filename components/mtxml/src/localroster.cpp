// The address book's reader: the file's text into the file image.
//
// The document is parsed once; each entry element is printed back to text
// and read as a document of its own with the item lookups of CXmlDoc, so an
// entry reads the same whichever document it came in.

#include "mtxml/localroster.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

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

// A text field, cut to its width minus one byte; empty when missing.
template <size_t N>
void RosterText(CXmlDoc& doc, const char* name, char (&field)[N]) {
  (void)doc.GetValue(name, field, static_cast<uint32_t>(N));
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

// The writer: filled in with the address book's save.
std::string BuildLocalRosterXml(const TAddrBookFileImage& /*image*/) { return {}; }
std::string BuildGroupElement(const TAddrBookGroupEntry& /*entry*/) { return {}; }
std::string BuildRosterElement(const TAddrBookRosterEntry& /*entry*/) { return {}; }
