// The address book's file: its text into the file image and back, in the
// record files' array layout (mtxml/xml_array.h).

#include "mtxml/localroster.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "mtxml/xml_array.h"
#include "mtxml/xml_doc.h"

namespace {

// The reader and the writer share these two names, so a change here affects both directions and
// files already written no longer match.
constexpr char kRosterGroupArray[] = "GroupInfo";
constexpr char kRosterContactArray[] = "RosterInfo";

// A field of the image as the text it holds: terminated within its width
// whatever the entry holds.
template <size_t N>
std::string RosterField(const char (&field)[N]) {
  // At most N - 1 bytes are scanned, so a field filled to its last byte is not read past its end;
  // that last byte is then left out.
  return std::string(field, ::strnlen(field, N - 1));
}

}  // namespace

// Returns 1 for an entry that parsed and 0 otherwise, as XmlAppendEntry expects. The entry is
// reset first, so a failed parse leaves defaults instead of an earlier entry's fields. Fields are
// looked up by name from the start of the level, so their order in the file does not matter, and a
// missing one reads as 0 or empty.
int ParseGroupElement(const char* text, TAddrBookGroupEntry& entry) {
  entry = TAddrBookGroupEntry{};
  CXmlDoc doc;
  if (!XmlOpenEntry(doc, text)) return 0;
  XmlEntryNumber(doc, "groupsn", entry.groupsn);
  XmlEntryText(doc, "groupname", entry.groupname);
  XmlEntryNumber(doc, "parentgroupsn", entry.parentgroupsn);
  XmlEntryNumber(doc, "grouplevel", entry.grouplevel);
  return 1;
}

int ParseRosterElement(const char* text, TAddrBookRosterEntry& entry) {
  entry = TAddrBookRosterEntry{};
  CXmlDoc doc;
  if (!XmlOpenEntry(doc, text)) return 0;
  XmlEntryNumber(doc, "parentgroupsn", entry.parentgroupsn);
  XmlEntryNumber(doc, "sn", entry.sn);
  XmlEntryText(doc, "name", entry.name);
  XmlEntryText(doc, "h323id", entry.h323id);
  XmlEntryText(doc, "e164", entry.e164);
  XmlEntryText(doc, "ip", entry.ip);
  XmlEntryNumber(doc, "rate", entry.rate);
  XmlEntryText(doc, "describe", entry.describe);
  XmlEntryText(doc, "tele", entry.tele);
  XmlEntryText(doc, "ipv6", entry.ipv6);
  return 1;
}

// Entries are appended to what image already holds, and those read before a failure stay in it.
bool ParseLocalRosterXml(TAddrBookFileImage& image, std::string_view text) {
  // A declaration or a comment before the root element is passed over; a
  // failed group stops before the contacts.
  return XmlReadArrays(text, EXmlArrayRoot::kRootElement, {kRosterGroupArray, kRosterContactArray},
                       [&](size_t array, const char* entry) {
                         // The index follows the order of the name list above: 0 is the groups, 1
                         // the contacts. Reordering that list without this test would send entries
                         // to the wrong parser.
                         return array == 0 ? XmlAppendEntry(entry, &ParseGroupElement, image.vecGroup)
                                           : XmlAppendEntry(entry, &ParseRosterElement, image.vecRoster);
                       });
}

// ---- the writer

std::string BuildGroupElement(const TAddrBookGroupEntry& entry) {
  CXmlDoc doc;
  // CreateRoot leaves the cursor on the empty level below the root, where each SetValue appends
  // one field. An empty result makes XmlWriteArrays give up on the whole file.
  if (!doc.CreateRoot()) return {};
  (void)doc.SetValue("groupsn", entry.groupsn);
  (void)doc.SetValue("groupname", RosterField(entry.groupname).c_str());
  (void)doc.SetValue("parentgroupsn", entry.parentgroupsn);
  (void)doc.SetValue("grouplevel", entry.grouplevel);
  return doc.ToString();
}

// The field names must match those in ParseRosterElement; a name changed on one side only reads
// back as 0 or empty.
std::string BuildRosterElement(const TAddrBookRosterEntry& entry) {
  CXmlDoc doc;
  if (!doc.CreateRoot()) return {};
  (void)doc.SetValue("parentgroupsn", entry.parentgroupsn);
  (void)doc.SetValue("sn", entry.sn);
  (void)doc.SetValue("name", RosterField(entry.name).c_str());
  (void)doc.SetValue("h323id", RosterField(entry.h323id).c_str());
  (void)doc.SetValue("e164", RosterField(entry.e164).c_str());
  (void)doc.SetValue("ip", RosterField(entry.ip).c_str());
  (void)doc.SetValue("rate", entry.rate);
  (void)doc.SetValue("describe", RosterField(entry.describe).c_str());
  (void)doc.SetValue("tele", RosterField(entry.tele).c_str());
  (void)doc.SetValue("ipv6", RosterField(entry.ipv6).c_str());
  return doc.ToString();
}

std::string BuildLocalRosterXml(const TAddrBookFileImage& image) {
  // Each entry text has a root of its own, which XmlWriteArrays renames by position, so the third
  // contact becomes "ArrayElement2".
  return XmlWriteArrays("Root", {{kRosterGroupArray, XmlEntryTexts(image.vecGroup, &BuildGroupElement)},
                                 {kRosterContactArray, XmlEntryTexts(image.vecRoster, &BuildRosterElement)}});
}
