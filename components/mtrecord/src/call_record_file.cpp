// The call-record files' text.
//
// The document is parsed once; each entry element is printed back to text
// and read as a document of its own with the item lookups of CXmlDoc, so an
// entry reads the same whichever document it came in (as the address
// book's reader does).

#include "call_record_file.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "mtxml/utf8_cut.h"
#include "mtxml/xml_doc.h"
#include "zur/xml_text.h"

namespace {

constexpr char kRootName[] = "Root";
constexpr char kArrayName[] = "CallRecord";
constexpr char kArrayVersion[] = "1.0";
constexpr std::string_view kEntryPrefix = "ArrayElement";

std::string EntryName(size_t index) {
  char name[48];
  std::snprintf(name, sizeof name, "ArrayElement%zu", index);
  return name;
}

std::string Printed(const TiXmlNode& node) {
  TiXmlPrinter printer;  // four spaces per level, "\n" line ends
  node.Accept(&printer);
  return std::string(printer.CStr(), printer.Size());
}

// The entry elements of "CallRecord" in index order, up to the first missing
// index; of several elements with one name the first counts. One pass over
// the children, so a long array costs no more than its length.
std::vector<const TiXmlElement*> ArrayEntries(const TiXmlElement& array) {
  std::unordered_map<std::string_view, const TiXmlElement*> byName;
  for (const TiXmlElement* e = array.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    const std::string_view name = e->Value();
    if (name.starts_with(kEntryPrefix)) byName.emplace(name, e);
  }
  std::vector<const TiXmlElement*> entries;
  for (size_t i = 0; i < byName.size(); ++i) {
    const auto it = byName.find(EntryName(i));
    if (it == byName.end()) break;
    entries.push_back(it->second);
  }
  return entries;
}

// A text field by name among the entry's fields: cut at a character
// boundary; empty when the field or its "value" is missing.
template <size_t N>
void EntryText(CXmlDoc& doc, const char* name, char (&field)[N]) {
  field[0] = '\0';
  if (doc.FindElement(name) == 0) return;
  const char* value = doc.GetAttribute("value");
  if (value != nullptr) XmlUtf8CopyCut(value, field);
}

// A number field (base-10 unsigned: "-1" reads as 4294967295, letters as 0);
// 0 when missing.
void EntryNumber(CXmlDoc& doc, const char* name, uint32_t& field) { (void)doc.GetValue(name, field); }

}  // namespace

std::string BuildCallRecordElement(const TCallRecordEntry& entry) {
  CXmlDoc doc;
  if (!doc.CreateRoot()) return {};
  (void)doc.SetValue("marking", entry.sn);
  (void)doc.SetValue("callrecordtype", entry.callrecordtype);
  (void)doc.SetValue("calltype", entry.calltype);
  (void)doc.SetValue("confmode", entry.confmode);
  (void)doc.SetValue("describe", entry.describe);
  (void)doc.SetValue("h323id", entry.h323id);
  (void)doc.SetValue("addrtype", entry.addrtype);
  (void)doc.SetValue("e164", entry.e164);
  (void)doc.SetValue("ip", entry.ip);
  (void)doc.SetValue("phonenumber", entry.phonenumber);
  (void)doc.SetValue("rate", entry.rate);
  (void)doc.SetValue("time", entry.time);
  (void)doc.SetValue("memoname", entry.memoname);
  return doc.ToString();
}

std::string BuildCallRecordXml(const std::vector<TCallRecordEntry>& entries) {
  TiXmlElement array(kArrayName);
  array.SetAttribute("Version", kArrayVersion);
  for (size_t i = 0; i < entries.size(); ++i) {
    TiXmlDocument element;
    if (!ZurXmlParsePadded(element, BuildCallRecordElement(entries[i]), TIXML_DEFAULT_ENCODING) ||
        element.RootElement() == nullptr) {
      return {};
    }
    TiXmlElement* entry = element.RootElement();
    entry->SetValue(EntryName(i).c_str());
    array.InsertEndChild(*entry);
  }
  TiXmlDocument doc;
  auto* root = new TiXmlElement(kRootName);
  doc.LinkEndChild(root);
  root->InsertEndChild(array);
  return Printed(doc);
}

void ParseCallRecordXml(std::string_view text, std::vector<TCallRecordEntry>& entries) {
  // Bytes as they stand (unless a byte order mark says UTF-8), as CXmlDoc
  // and the address book read: a text that is not well-formed UTF-8 cannot
  // make the parser step over a quote.
  TiXmlDocument doc;
  if (!ZurXmlParsePadded(doc, text, TIXML_DEFAULT_ENCODING)) return;
  // The first node is the root: a file that begins with a declaration or a
  // comment holds no records.
  const TiXmlNode* first = doc.FirstChild();
  const TiXmlElement* root = first != nullptr ? first->ToElement() : nullptr;
  if (root == nullptr) return;
  const TiXmlElement* array = root->FirstChildElement(kArrayName);
  if (array == nullptr) return;
  for (const TiXmlElement* element : ArrayEntries(*array)) {
    TCallRecordEntry entry{};
    if (ParseCallRecordElement(Printed(*element).c_str(), entry) != 1) return;
    entries.push_back(entry);
  }
}

int ParseCallRecordElement(const char* text, TCallRecordEntry& entry) {
  entry = TCallRecordEntry{};
  CXmlDoc doc;
  if (text == nullptr || !doc.Parse(text)) return 0;
  // On the first field; an entry without fields reads as all zero.
  (void)doc.GoDownstairs();
  EntryNumber(doc, "marking", entry.sn);
  EntryNumber(doc, "callrecordtype", entry.callrecordtype);
  EntryNumber(doc, "calltype", entry.calltype);
  EntryNumber(doc, "confmode", entry.confmode);
  EntryText(doc, "describe", entry.describe);
  EntryText(doc, "h323id", entry.h323id);
  EntryNumber(doc, "addrtype", entry.addrtype);
  EntryText(doc, "e164", entry.e164);
  EntryText(doc, "ip", entry.ip);
  EntryText(doc, "phonenumber", entry.phonenumber);
  EntryNumber(doc, "rate", entry.rate);
  EntryNumber(doc, "time", entry.time);
  EntryText(doc, "memoname", entry.memoname);
  return 1;
}
