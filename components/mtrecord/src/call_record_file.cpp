// The call-record files' text, in the record files' array layout
// (mtxml/xml_array.h).

#include "call_record_file.h"

#include <string_view>

#include "mtxml/xml_array.h"
#include "mtxml/xml_doc.h"

namespace {

constexpr char kArrayName[] = "CallRecord";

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
  return XmlWriteArrays("Root", {{kArrayName, XmlEntryTexts(entries, &BuildCallRecordElement)}});
}

void ParseCallRecordXml(std::string_view text, std::vector<TCallRecordEntry>& entries) {
  // The first node is the root: a file that begins with a declaration or a
  // comment holds no records. Reading stops at the first entry that does
  // not parse.
  (void)XmlReadArrays(text, EXmlArrayRoot::kFirstNode, {kArrayName}, [&](size_t, const char* element) {
    return XmlAppendEntry(element, &ParseCallRecordElement, entries);
  });
}

int ParseCallRecordElement(const char* text, TCallRecordEntry& entry) {
  entry = TCallRecordEntry{};
  CXmlDoc doc;
  if (!XmlOpenEntry(doc, text)) return 0;
  XmlEntryNumber(doc, "marking", entry.sn);
  XmlEntryNumber(doc, "callrecordtype", entry.callrecordtype);
  XmlEntryNumber(doc, "calltype", entry.calltype);
  XmlEntryNumber(doc, "confmode", entry.confmode);
  XmlEntryText(doc, "describe", entry.describe);
  XmlEntryText(doc, "h323id", entry.h323id);
  XmlEntryNumber(doc, "addrtype", entry.addrtype);
  XmlEntryText(doc, "e164", entry.e164);
  XmlEntryText(doc, "ip", entry.ip);
  XmlEntryText(doc, "phonenumber", entry.phonenumber);
  XmlEntryNumber(doc, "rate", entry.rate);
  XmlEntryNumber(doc, "time", entry.time);
  XmlEntryText(doc, "memoname", entry.memoname);
  return 1;
}
