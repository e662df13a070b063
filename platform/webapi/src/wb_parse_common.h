#pragma once
// What the typed parsers of the platform's XML answers share (wb_parse*.cpp,
// under the rules of webapi/wbparse.h): the body read as a document, the
// child texts, fields and numbers they read, the list walk and the steps
// every parser runs. Only sources that already read TinyXML include it.
//
//   Document   the body (not terminated, length bytes) as a document read
//              from a padded copy (zur/xml_text.h); false when the body is
//              null, not XML or has no root element.
//   ChildText  the text of parent's first child name; null when parent or
//              the child is missing or the child has no text.
//   Copy       text into a char field of N bytes: at most N - 1 bytes,
//              never ending inside a UTF-8 character, terminated; missing
//              text gives "".
//   ChildCopy  Copy of ChildText.
//   Number     a decimal number read as 64 bits (strtoll), kept in its low
//              32 bits; missing text gives 0. Int is the same bits signed.
//   ChildInt   Int of ChildText.
//   ChildTrue  1 when the child's text is "true" in any letter case, else 0.
//   List       appends one zero-filled item per child itemTag of list (every
//              child element when itemTag is null), in document order,
//              filled by read(element, item); nothing when list is null.
//              Returns items.size().
//   ListIn     List over parent's first child listTag (over parent itself
//              when listTag is null).
//   Run        the steps of every parser: record outputs cleared, a new
//              parser object, and when the body is a document the record
//              made, filled by fill(root, record) and passed out with its
//              size. Returns the parser object.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <vector>

#include "webapi/wbparse.h"
#include "zur/xml_text.h"

namespace wbparse {

inline bool Document(TiXmlDocument& doc, const char* body, size_t length) {
  if (body == nullptr) return false;
  if (!ZurXmlParsePadded(doc, std::string_view(body, length), TIXML_ENCODING_UTF8)) return false;
  return doc.RootElement() != nullptr;
}

inline const char* ChildText(const TiXmlElement* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  const TiXmlElement* child = parent->FirstChildElement(name);
  return child == nullptr ? nullptr : child->GetText();
}

template <size_t N>
void Copy(char (&field)[N], const char* text) {
  static_assert(N > 0);
  size_t n = text == nullptr ? 0 : strnlen(text, N - 1);
  if (text != nullptr && text[n] != '\0') {
    // Cut: step back over the continuation bytes of a character cut short.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

template <size_t N>
void ChildCopy(const TiXmlElement* parent, const char* name, char (&field)[N]) {
  Copy(field, ChildText(parent, name));
}

inline uint32_t Number(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(std::strtoll(text, nullptr, 10)));
}

inline int32_t Int(const char* text) { return static_cast<int32_t>(Number(text)); }

inline int32_t ChildInt(const TiXmlElement* parent, const char* name) { return Int(ChildText(parent, name)); }

inline uint32_t ChildTrue(const TiXmlElement* parent, const char* name) {
  const char* text = ChildText(parent, name);
  return text != nullptr && strcasecmp(text, "true") == 0 ? 1u : 0u;
}

template <class Item, class Read>
uint32_t List(const TiXmlElement* list, const char* itemTag, std::vector<Item>& items, Read read) {
  if (list != nullptr) {
    if (itemTag == nullptr) {
      for (const TiXmlElement* e = list->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        read(*e, items.emplace_back());
      }
    } else {
      for (const TiXmlElement* e = list->FirstChildElement(itemTag); e != nullptr; e = e->NextSiblingElement(itemTag)) {
        read(*e, items.emplace_back());
      }
    }
  }
  return static_cast<uint32_t>(items.size());
}

template <class Item, class Read>
uint32_t ListIn(const TiXmlElement& parent, const char* listTag, const char* itemTag, std::vector<Item>& items,
                Read read) {
  return List(listTag == nullptr ? &parent : parent.FirstChildElement(listTag), itemTag, items, read);
}

template <class T, class Fill>
CParseGenericSingleT<T>* Run(const char* body, size_t length, size_t* recordSize, T** record, Fill fill) {
  if (recordSize != nullptr) *recordSize = 0;
  if (record != nullptr) *record = nullptr;
  auto* parser = new CParseGenericSingleT<T>;
  TiXmlDocument doc;
  if (!Document(doc, body, length)) return parser;
  T* out = parser->MakeRecord();
  fill(*doc.RootElement(), *out);
  if (recordSize != nullptr) *recordSize = sizeof(T);
  if (record != nullptr) *record = out;
  return parser;
}

}  // namespace wbparse
