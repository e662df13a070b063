// The XML readers: an element is a TinyXML element; a parsed document's root
// is a standalone copy that wbXmlFree deletes with its children. Answers
// reach the parser padded (zur/xml_text.h), so that one ending inside a
// character is not read past its end.
#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

#include "webapi/loweibo.h"
#include "wb_parse_common.h"

namespace {

const TiXmlElement* XmlEl(const wbXmlElement* e) { return reinterpret_cast<const TiXmlElement*>(e); }
const wbXmlElement* XmlWrap(const TiXmlElement* e) { return reinterpret_cast<const wbXmlElement*>(e); }

long XmlReadLong(const char* text) { return text == nullptr ? 0 : std::strtol(text, nullptr, 10); }

bool XmlNameIs(const TiXmlElement* e, const char* name) { return std::strcmp(e->Value(), name) == 0; }

}  // namespace

wbXmlElement* wbXmlParse(const char* text, const char* /*label*/) {
  if (text == nullptr) return nullptr;
  TiXmlDocument doc;
  if (!wbparse::Document(doc, text, std::strlen(text))) return nullptr;
  TiXmlNode* copy = doc.RootElement()->Clone();
  if (copy == nullptr) return nullptr;
  return reinterpret_cast<wbXmlElement*>(copy->ToElement());
}

void wbXmlFree(wbXmlElement* element) { delete reinterpret_cast<TiXmlElement*>(element); }

const char* wbXmlName(const wbXmlElement* element) { return element == nullptr ? nullptr : XmlEl(element)->Value(); }

const wbXmlElement* wbXmlChild(const char* name, const wbXmlElement* element) {
  if (element == nullptr || name == nullptr) return nullptr;
  return XmlWrap(XmlEl(element)->FirstChildElement(name));
}

const wbXmlElement* wbXmlChildAt(const char* name, int n, const wbXmlElement* element) {
  if (element == nullptr || name == nullptr || n < 0) return nullptr;
  const TiXmlElement* e = XmlEl(element)->FirstChildElement(name);
  for (; e != nullptr && n > 0; --n) e = e->NextSiblingElement(name);
  return XmlWrap(e);
}

const wbXmlElement* wbXmlFirstChild(const wbXmlElement* element) {
  if (element == nullptr) return nullptr;
  return XmlWrap(XmlEl(element)->FirstChildElement());
}

const wbXmlElement* wbXmlNextSibling(const char* name, const wbXmlElement* element) {
  if (element == nullptr) return nullptr;
  if (name == nullptr || name[0] == '\0') return XmlWrap(XmlEl(element)->NextSiblingElement());
  return XmlWrap(XmlEl(element)->NextSiblingElement(name));
}

const char* wbXmlText(const wbXmlElement* element) {
  if (element == nullptr) return nullptr;
  return XmlEl(element)->GetText();
}

const char* wbXmlChildText(const char* name, const wbXmlElement* element, int* length) {
  if (length != nullptr) *length = 0;
  const char* text = wbXmlText(wbXmlChild(name, element));
  if (text == nullptr || text[0] == '\0') return nullptr;
  if (length != nullptr) *length = static_cast<int>(std::strlen(text));
  return text;
}

long wbXmlChildLong(const char* name, const wbXmlElement* element) { return XmlReadLong(wbXmlText(wbXmlChild(name, element))); }

long wbXmlLong(const wbXmlElement* element) { return XmlReadLong(wbXmlText(element)); }

int wbXmlChildCount(const wbXmlElement* element) {
  if (element == nullptr) return 0;
  int n = 0;
  for (const TiXmlElement* e = XmlEl(element)->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) ++n;
  return n;
}

int wbXmlNamedChildCount(const char* name, const wbXmlElement* element) {
  if (element == nullptr || name == nullptr) return 0;
  int n = 0;
  for (const TiXmlElement* e = XmlEl(element)->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
    if (XmlNameIs(e, name)) ++n;
  }
  return n;
}

long wbXmlChildLongAt(int n, const wbXmlElement* element) {
  if (element == nullptr || n < 0) return 0;
  const TiXmlElement* e = XmlEl(element)->FirstChildElement();
  for (; e != nullptr && n > 0; --n) e = e->NextSiblingElement();
  return e == nullptr ? 0 : XmlReadLong(e->GetText());
}
