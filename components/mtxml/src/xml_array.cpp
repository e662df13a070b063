// The record files' arrays: read entry by entry, written from entry texts.

#include "mtxml/xml_array.h"

#include <tinyxml.h>

#include <cstdio>
#include <unordered_map>

#include "zur/xml_text.h"

namespace {

constexpr std::string_view kEntryPrefix = "ArrayElement";

std::string EntryName(size_t index) {
  char name[48];
  std::snprintf(name, sizeof name, "ArrayElement%zu", index);
  return name;
}

std::string Printed(const TiXmlNode& node) {
  TiXmlPrinter printer;  // four spaces a level, "\n" line ends
  node.Accept(&printer);
  return std::string(printer.CStr(), printer.Size());
}

// The entry elements of an array in index order, up to the first missing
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

}  // namespace

bool XmlReadArrays(std::string_view text, EXmlArrayRoot root, std::initializer_list<const char*> arrays,
                   const std::function<bool(size_t array, const char* entry)>& read) {
  // Bytes as they stand (unless a byte order mark says UTF-8), as CXmlDoc
  // reads: a text that is not well-formed UTF-8 cannot make the parser step
  // over a quote.
  TiXmlDocument doc;
  if (!ZurXmlParsePadded(doc, text, TIXML_DEFAULT_ENCODING)) return false;
  const TiXmlElement* top = nullptr;
  if (root == EXmlArrayRoot::kRootElement) {
    top = doc.RootElement();
  } else if (const TiXmlNode* first = doc.FirstChild(); first != nullptr) {
    top = first->ToElement();
  }
  if (top == nullptr) return true;
  size_t index = 0;
  for (const char* name : arrays) {
    if (const TiXmlElement* array = top->FirstChildElement(name); array != nullptr) {
      for (const TiXmlElement* entry : ArrayEntries(*array)) {
        if (!read(index, Printed(*entry).c_str())) return false;
      }
    }
    ++index;
  }
  return true;
}

std::string XmlWriteArrays(const char* rootName, std::initializer_list<TXmlArrayOut> arrays) {
  TiXmlDocument doc;
  auto* top = new TiXmlElement(rootName);
  doc.LinkEndChild(top);
  for (const TXmlArrayOut& out : arrays) {
    auto* array = new TiXmlElement(out.name);
    array->SetAttribute("Version", "1.0");
    top->LinkEndChild(array);
    for (size_t i = 0; i < out.entries.size(); ++i) {
      TiXmlDocument entry;
      if (out.entries[i].empty() || !ZurXmlParsePadded(entry, out.entries[i], TIXML_DEFAULT_ENCODING)) return {};
      const TiXmlElement* fields = entry.RootElement();
      if (fields == nullptr) return {};
      TiXmlNode* copy = fields->Clone();
      copy->SetValue(EntryName(i).c_str());
      array->LinkEndChild(copy);
    }
  }
  return Printed(doc);
}

bool XmlOpenEntry(CXmlDoc& doc, const char* text) {
  if (text == nullptr || !doc.Parse(text)) return false;
  (void)doc.GoDownstairs();
  return true;
}
