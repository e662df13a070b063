/*
 * Holds a TinyXML tree and a cursor of three pointers into it: parent, current and child element.
 * Loading a text or adding a root sets the cursor, moves shift it, and the plain readers and
 * writers act on the current element. Items build on this: a lookup goes through FindElement, a
 * write through AddSiblingElement, and on success both leave the cursor on the item. They work
 * among the children of an element, so the cursor must first go below the root, as CreateRoot and
 * InitAndGoDown do.
 */
#include "mtxml/xml_doc.h"

#include <tinyxml.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mtxml/base64_codec.h"
#include "mtxml/xml_file.h"
#include "xml_log.h"
#include "zur/xml_text.h"

namespace {

constexpr uint32_t kErrorBit = 1;
constexpr uint32_t kInfoBit = 2;
constexpr uint32_t kDebugBit = 4;

// One mask for all documents and threads of the process, hence atomic.
std::atomic<uint32_t> g_log_mask{0};

const char* LevelName(int level) {
  switch (level) {
    case emXmlLogError: return "XML_ERROR";
    case emXmlLogInfo: return "XML_INFO";
    default: return "XML_DEBUG";
  }
}

// The mask is tested before anything is formatted, so a disabled level costs little. Messages are
// cut to 1023 characters; the larger line buffer leaves room for the level prefix.
__attribute__((format(printf, 2, 3))) void Trace(int level, const char* format, ...) {
  if ((g_log_mask.load() & (1u << level)) == 0) return;
  char message[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  char line[1100];
  std::snprintf(line, sizeof(line), "[%s]: %s", LevelName(level), message);
  mtxml_internal::ConsolePrint(line);
}

// The trace pair written whenever a move lacks the cursor element it needs.
void TraceNullPos(const char* what) {
  // The two lines have different levels, so with only errors enabled the place is printed without
  // the reason.
  Trace(emXmlLogError, "%s", what);
  Trace(emXmlLogDebug, "current pos is null!\n");
}

// Prints straight to the console, not through Trace, so the status shows even when all levels are
// off.
void PrintLogStatus() {
  const uint32_t mask = g_log_mask.load();
  char line[256];
  std::snprintf(line, sizeof(line), "\tERROR(%d):  %s\n\tINFO (%d):  %s\n\tDEBUG(%d):  %s\n", 0,
                (mask & kErrorBit) ? "on" : "off", 1, (mask & kInfoBit) ? "on" : "off", 2,
                (mask & kDebugBit) ? "on" : "off");
  mtxml_internal::ConsolePrint(line);
}

// Accepts null so that MoveTo(nullptr) gives an empty cursor instead of a crash.
TiXmlElement* FirstChildElementOf(TiXmlElement* element) {
  return element != nullptr ? element->FirstChildElement() : nullptr;
}

// The root's parent node is the document, for which ToElement gives null. This yields the empty
// parent that marks the root level.
TiXmlElement* ParentElementOf(TiXmlNode* node) {
  if (node == nullptr || node->Parent() == nullptr) return nullptr;
  return node->Parent()->ToElement();
}

}  // namespace

// The cursor pointers are borrowed from doc, which owns every element. Whatever deletes elements
// must also move or reset the cursor, or it points at freed memory.
struct CXmlDoc::Impl {
  TiXmlDocument doc;
  TiXmlElement* m_pParentElement = nullptr;
  TiXmlElement* m_pCurrentElement = nullptr;
  TiXmlElement* m_pChildElement = nullptr;
  // Set once a text was loaded or a root added. Return2Root and GoUpstairs check it to tell an
  // absent document from a cursor that merely stands on an empty level.
  int root_initialised = 0;

  void ResetCursor() {
    m_pParentElement = nullptr;
    m_pCurrentElement = nullptr;
    m_pChildElement = nullptr;
    root_initialised = 0;
  }
  void OnLoaded() {
    root_initialised = 1;
    m_pParentElement = nullptr;
    m_pCurrentElement = doc.RootElement();
    m_pChildElement = FirstChildElementOf(m_pCurrentElement);
  }
  // Leaves the parent alone, which is right for moves within a level. A move that changes level
  // has to set m_pParentElement itself, and before this call when the old current element is the
  // new parent.
  void MoveTo(TiXmlElement* element) {
    m_pCurrentElement = element;
    m_pChildElement = FirstChildElementOf(element);
  }
  bool AtRoot() const {
    // The null test matters for an empty document: RootElement() is null there too, and the bare
    // comparison would report a root.
    return m_pCurrentElement != nullptr && m_pCurrentElement == doc.RootElement();
  }
  std::string Printed() {
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
  }
};

CXmlDoc::CXmlDoc() : impl_(std::make_unique<Impl>()) {}
CXmlDoc::~CXmlDoc() = default;

void CXmlDoc::Clear() {
  impl_->doc.Clear();
  impl_->ResetCursor();
}

bool CXmlDoc::LoadFile(const char* file_name, EmXmlEncoding encoding) {
  // The cursor goes first because Clear below deletes the elements it points to.
  impl_->ResetCursor();
  if (file_name == nullptr) return false;
  // Read capped and through the bounded pre-scan, as any text from outside;
  // the document keeps the file's name for SaveFile() as the parser's own
  // loader does.
  std::string text;
  if (XmlReadFile(file_name, kZurXmlMaxBytes, text, /*createMissing=*/false, EXmlFileLinks::kFollow) !=
      EXmlFileRead::kRead) {
    return false;
  }
  impl_->doc.Clear();
  if (!ZurXmlParsePadded(impl_->doc, XmlFileLines(text), static_cast<TiXmlEncoding>(encoding))) {
    impl_->doc.Clear();
    return false;
  }
  impl_->doc.SetValue(file_name);
  impl_->OnLoaded();
  return true;
}

// The previous document is dropped before the text is looked at, so a null or malformed text
// leaves an empty document, not the old one.
bool CXmlDoc::Parse(const char* text) {
  Clear();
  if (text == nullptr) return false;
  // A padded copy: a text that ends inside a UTF-8 character is not read
  // past its end.
  if (!ZurXmlParsePadded(impl_->doc, text, TIXML_DEFAULT_ENCODING)) {
    impl_->doc.Clear();
    return false;
  }
  impl_->OnLoaded();
  return true;
}

bool CXmlDoc::SaveFile(const char* file_name) {
  return file_name != nullptr && impl_->doc.SaveFile(file_name);
}

// Writes to the name that LoadFile stored as the document's value.
bool CXmlDoc::SaveFile() { return impl_->doc.SaveFile(); }

// LinkEndChild hands the element to the document, which deletes it later. Init and CreateRoot
// clear the document beforehand, so the new element is the first one, which is the one AtRoot and
// Return2Root take as the root.
int CXmlDoc::AddRootElement(const char* name) {
  auto* element = new TiXmlElement(name != nullptr ? name : "");
  impl_->doc.LinkEndChild(element);
  impl_->m_pParentElement = nullptr;
  impl_->m_pCurrentElement = element;
  impl_->m_pChildElement = nullptr;
  impl_->root_initialised = 1;
  return 1;
}

// A null or empty text is not an error: it starts a new document with the root "Root". Either way
// the cursor ends on the root, not below it.
int CXmlDoc::Init(const char* text) {
  if (text != nullptr && text[0] != '\0') return Parse(text) ? 1 : 0;
  Clear();
  return AddRootElement("Root");
}

// Ends with "Root" as parent and no current element. That is enough for AddSiblingElement and so
// for writing items, while FindElement fails until the first item exists.
bool CXmlDoc::CreateRoot() {
  Clear();
  AddRootElement("Root");
  return GoDownstairs() == 1;
}

bool CXmlDoc::InitAndGoDown(const char* text) { return Init(text) == 1 && GoDownstairs() == 1; }

bool CXmlDoc::ToBuffer(char* buffer, uint32_t& size) {
  if (buffer == nullptr || size == 0) {
    size = 0;
    return false;
  }
  const std::string text = impl_->Printed();
  // The terminating 0 has to fit as well: 10 characters need a size of 11. When the text is too
  // long, size and buffer stay untouched.
  if (text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  size = static_cast<uint32_t>(text.size() + 1);
  return true;
}

bool CXmlDoc::GetXmlBuf(char* buffer, uint32_t& size) {
  // The cursor returns to the root even if the copy then fails, so a caller in the middle of a
  // walk loses its place. ToBuffer leaves the cursor alone.
  Return2Root();
  if (size == 0) {
    Trace(emXmlLogError, "Output Buf size is 0, return!\n");
    return false;
  }
  return ToBuffer(buffer, size);
}

std::string CXmlDoc::ToString() { return impl_->Printed(); }

std::string CXmlDoc::GetXmlString() {
  Return2Root();
  return ToString();
}

void CXmlDoc::Print() {
  impl_->doc.Print(stdout);
  std::fflush(stdout);
}

int CXmlDoc::Return2Root() {
  if (!impl_->root_initialised) {
    Trace(emXmlLogError, "Return2Root(), root is uninitialized!\n");
    return 0;
  }
  impl_->m_pParentElement = nullptr;
  impl_->MoveTo(impl_->doc.RootElement());
  return 1;
}

// Succeeds on an element without children too: the current element becomes null while the parent
// is set, and AddSiblingElement can then add the first child. It enters the remembered child,
// which need not be the first one after GoUpstairs.
int CXmlDoc::GoDownstairs() {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[GoDownstairs] ");
    return 0;
  }
  d.m_pParentElement = d.m_pCurrentElement;
  d.MoveTo(d.m_pChildElement);
  if (d.m_pCurrentElement != nullptr) {
    Trace(emXmlLogInfo, "GoDownstairs(), current element is %s\n", d.m_pCurrentElement->Value());
  } else {
    Trace(emXmlLogInfo, "GoDownstairs(), current element is NULL\n");
  }
  return 1;
}

// Works from an empty level as well, since only the parent is needed to climb. At the root it
// stays there and still returns 1, so a loop that climbs until 0 would not end.
int CXmlDoc::GoUpstairs() {
  Impl& d = *impl_;
  if (!d.root_initialised) {
    Trace(emXmlLogError, "GoUpstairs(), the root is uninitialized!\n");
    return 0;
  }
  if (d.AtRoot()) {
    d.m_pParentElement = nullptr;
    Trace(emXmlLogInfo, "GoUpstairs(), current element is root!\n");
    return 1;
  }
  if (d.m_pParentElement == nullptr) {
    TraceNullPos("[GoUpstairs] ");
    return 0;
  }
  // The element we came from becomes the child, so GoDownstairs returns to it.
  TiXmlElement* came_from = d.m_pCurrentElement;
  d.m_pCurrentElement = d.m_pParentElement;
  // With children a, b and c and the cursor on c, going up and down again lands on c, not a.
  // Coming from an empty level there is nothing to remember, so the first child is taken.
  d.m_pChildElement = came_from != nullptr ? came_from : FirstChildElementOf(d.m_pCurrentElement);
  d.m_pParentElement = ParentElementOf(d.m_pCurrentElement);
  Trace(emXmlLogInfo, "GoUpstairs(), Current element is %s\n", d.m_pCurrentElement->Value());
  return 1;
}

// Unlike GoDownstairs this fails, without moving, when there is no child element, and it looks up
// the real first child instead of the remembered one.
int CXmlDoc::FirstChild() {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[FirstChild] ");
    return 0;
  }
  TiXmlElement* first = d.m_pCurrentElement->FirstChildElement();
  if (first == nullptr) return 0;
  d.m_pParentElement = d.m_pCurrentElement;
  d.MoveTo(first);
  return 1;
}

int CXmlDoc::FirstChild(const char* name) {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[FirstChild] ");
    return 0;
  }
  if (name == nullptr) return 0;
  TiXmlElement* first = d.m_pCurrentElement->FirstChildElement(name);
  if (first == nullptr) return 0;
  // The parent has to be set while the current element is still the old one; MoveTo overwrites it.
  d.m_pParentElement = d.m_pCurrentElement;
  d.MoveTo(first);
  return 1;
}

int CXmlDoc::FirstSibling() {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[FirstSibling]m_pCurrentElement");
    return 0;
  }
  if (d.m_pParentElement == nullptr) {
    TraceNullPos("[FirstSibling]m_pParentElement");
    return 0;
  }
  if (!d.AtRoot()) d.MoveTo(d.m_pParentElement->FirstChildElement());
  return 1;
}

int CXmlDoc::NextSibling() {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[NextSibling] ");
    return 0;
  }
  // The search starts after the current element, and a failure leaves the cursor on the last
  // sibling, so a loop can simply run until 0.
  TiXmlElement* next = d.m_pCurrentElement->NextSiblingElement();
  if (next == nullptr) {
    Trace(emXmlLogInfo, "NextSibling(), no next sibling!\n");
    return 0;
  }
  d.MoveTo(next);
  return 1;
}

int CXmlDoc::PreviousSibling() {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[PreviousSibling] ");
    return 0;
  }
  TiXmlNode* previous = d.m_pCurrentElement->PreviousSibling();
  if (previous == nullptr || previous->ToElement() == nullptr) return 0;
  d.MoveTo(previous->ToElement());
  return 1;
}

// Searches the whole level from the parent's first child, so elements before the cursor are found
// and the order of lookups is free. Of several elements with one name the first is found;
// FindNextElement reaches the others. A failure leaves the cursor where it was, and a nonzero
// test_only does so on success too.
int CXmlDoc::FindElement(const char* name, int test_only) {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[FindElement] ");
    return 0;
  }
  if (d.m_pParentElement == nullptr) {
    TraceNullPos("[FindElement] ");
    return 0;
  }
  if (d.AtRoot()) {
    Trace(emXmlLogError, "FindElement(), current element is root!\n");
    return 0;
  }
  TiXmlElement* found = name != nullptr ? d.m_pParentElement->FirstChildElement(name) : nullptr;
  if (found == nullptr) {
    Trace(emXmlLogDebug, "FindElement(), fail to find %s!\n", name != nullptr ? name : "");
    return 0;
  }
  if (test_only) return 1;
  d.MoveTo(found);
  Trace(emXmlLogInfo, "FindElement(), success!\n");
  return 1;
}

// Looks only behind the cursor, so FindElement followed by repeated calls visits every element of
// one name in order.
int CXmlDoc::FindNextElement(const char* name, int test_only) {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[FindNextElement] ");
    return 0;
  }
  if (d.AtRoot()) {
    Trace(emXmlLogError, "FindNextElement(), current element is root!\n");
    return 0;
  }
  TiXmlElement* found = name != nullptr ? d.m_pCurrentElement->NextSiblingElement(name) : nullptr;
  if (found == nullptr) {
    Trace(emXmlLogDebug, "FindNextElement(), fail to find %s!\n", name != nullptr ? name : "");
    return 0;
  }
  if (test_only) return 1;
  d.MoveTo(found);
  Trace(emXmlLogInfo, "FindNextElement(), success!\n");
  return 1;
}

// Takes count names, each a const char*, and descends one level per name: with 2, "a", "b" it goes
// to b inside a inside the current element. The cursor moves only if the whole path exists.
// Passing fewer names than count is undefined behaviour.
int CXmlDoc::FindElementInDepth(int count, ...) {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[FindElementInDepth] ");
    return 0;
  }
  if (count <= 0) return 0;
  va_list args;
  va_start(args, count);
  TiXmlElement* at = d.m_pCurrentElement;
  const char* missing = nullptr;
  for (int i = 0; i < count; ++i) {
    const char* name = va_arg(args, const char*);
    TiXmlNode* node = name != nullptr ? at->FirstChild(name) : nullptr;
    if (node == nullptr || node->ToElement() == nullptr) {
      // A non-null missing is the failure flag after the loop, so a null name is recorded as "".
      // The loop breaks instead of returning because va_end must run first.
      missing = name != nullptr ? name : "";
      break;
    }
    at = node->ToElement();
  }
  va_end(args);
  if (missing != nullptr) {
    Trace(emXmlLogDebug, "FindElementInDepth(), fail to find %s!\n", missing);
    return 0;
  }
  d.MoveTo(at);
  // The target may lie several levels down, so its parent is taken from the tree and not from the
  // old cursor.
  d.m_pParentElement = ParentElementOf(at);
  Trace(emXmlLogInfo, "FindElementInDepth(), success!\n");
  return 1;
}

int CXmlDoc::RemoveElement() {
  Impl& d = *impl_;
  if (d.m_pCurrentElement == nullptr) {
    TraceNullPos("[RemoveElement] ");
    return 0;
  }
  if (d.m_pParentElement == nullptr) {
    TraceNullPos("[RemoveElement] ");
    return 0;
  }
  TiXmlElement* removed = d.m_pCurrentElement;
  // RemoveChild must be given a real child of the parent, and the cursor's parent and current
  // element may not be in that relation.
  if (removed->Parent() != d.m_pParentElement) return 0;
  // The landing place is chosen before RemoveChild deletes the element. With a, b and c, removing
  // b lands on a, and removing a lands on b.
  TiXmlNode* landing = removed->PreviousSibling();
  if (landing == nullptr) landing = removed->NextSibling();
  d.m_pParentElement->RemoveChild(removed);
  if (landing == nullptr) {
    d.m_pCurrentElement = d.m_pParentElement;
    d.m_pChildElement = nullptr;
    Trace(emXmlLogInfo, "RemoveElement(), no previous and next sibling, return to parent!\n");
    return 1;
  }
  d.MoveTo(landing->ToElement());
  return 1;
}

// In TinyXML an element's value is its tag name, so this returns the name, not the "value"
// attribute. The string belongs to the element and is lost when that is renamed or removed.
const char* CXmlDoc::GetValue() {
  if (impl_->m_pCurrentElement == nullptr) {
    Trace(emXmlLogError, "GetValue(), current element is null!\n");
    return nullptr;
  }
  return impl_->m_pCurrentElement->Value();
}

const char* CXmlDoc::GetText() {
  if (impl_->m_pCurrentElement == nullptr) {
    Trace(emXmlLogError, "[GetText] Current element is null!\n");
    return nullptr;
  }
  // TinyXML gives the text only when the element's first child is a text node, and null otherwise.
  return impl_->m_pCurrentElement->GetText();
}

const char* CXmlDoc::GetAttribute(const char* name, int text_wanted) {
  TiXmlElement* current = impl_->m_pCurrentElement;
  if (current == nullptr) return nullptr;
  // A nonzero text_wanted ignores name, which may then be null.
  if (text_wanted) return current->GetText();
  return name != nullptr ? current->Attribute(name) : nullptr;
}

int CXmlDoc::QueryIntAttribute(const char* name, int* value) {
  TiXmlElement* current = impl_->m_pCurrentElement;
  // This 0 equals the parser's success code and value is not written, so callers should give value
  // a default beforehand.
  if (current == nullptr || name == nullptr || value == nullptr) return 0;
  return current->QueryIntAttribute(name, value);
}

// Renames the current element; the overloads that take a name append items instead.
void CXmlDoc::SetValue(const char* text) {
  if (impl_->m_pCurrentElement != nullptr && text != nullptr) impl_->m_pCurrentElement->SetValue(text);
}

void CXmlDoc::SetAttribute(const char* name, const char* text) {
  if (impl_->m_pCurrentElement != nullptr && name != nullptr && text != nullptr) {
    impl_->m_pCurrentElement->SetAttribute(name, text);
  }
}

void CXmlDoc::SetAttribute(const char* name, int value) {
  if (impl_->m_pCurrentElement != nullptr && name != nullptr) impl_->m_pCurrentElement->SetAttribute(name, value);
}

void CXmlDoc::RemoveAttribute(const char* name) {
  if (impl_->m_pCurrentElement != nullptr && name != nullptr) impl_->m_pCurrentElement->RemoveAttribute(name);
}

void CXmlDoc::AddText(const char* text) {
  if (impl_->m_pCurrentElement != nullptr && text != nullptr) {
    // The element takes ownership of the text node. The remembered child stays valid because a
    // text node is not an element.
    impl_->m_pCurrentElement->LinkEndChild(new TiXmlText(text));
  }
}

// Appends at the end of the level, not next to the cursor, and moves the cursor to the new
// element. Only the parent is required, so it also creates the first element of an empty level.
// Names already present are not checked.
int CXmlDoc::AddSiblingElement(const char* name) {
  Impl& d = *impl_;
  if (d.m_pParentElement == nullptr) {
    TraceNullPos("[AddSiblingElement]m_pParentElement");
    return 0;
  }
  if (d.AtRoot()) {
    Trace(emXmlLogError, "AddSiblingElement(), current pos is root!\n");
    return 0;
  }
  auto* element = new TiXmlElement(name != nullptr ? name : "");
  d.m_pParentElement->LinkEndChild(element);
  d.m_pCurrentElement = element;
  d.m_pChildElement = nullptr;
  return 1;
}

// ---- Items ----

namespace {

// Finds the item and returns its "value" attribute, or null.
const char* ItemValue(CXmlDoc& doc, const char* name) {
  // The lookup moves the cursor to the item, even when the item then turns out to have no "value".
  if (name == nullptr || doc.FindElement(name) == 0) return nullptr;
  return doc.GetAttribute("value");
}

}  // namespace

int CXmlDoc::GetValue(const char* name, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // Cleared before the lookup, so a missing item leaves an empty string and no stale content.
  std::memset(buffer, 0, size);
  const char* text = ItemValue(*this, name);
  if (text == nullptr) return 0;
  std::strncpy(buffer, text, size - 1);
  buffer[size - 1] = '\0';
  return 1;
}

// The result tells whether the item exists, not whether it is a number: "abc" gives 0 and returns
// 1, a missing item gives 0 and returns 0. Too large a number becomes the largest 64-bit value, as
// strtoull defines. The other number overloads also zero the value first.
int CXmlDoc::GetValue(const char* name, uint64_t& value) {
  value = 0;
  const char* text = ItemValue(*this, name);
  if (text == nullptr) return 0;
  value = std::strtoull(text, nullptr, 10);
  return 1;
}

int CXmlDoc::GetValue(const char* name, int64_t& value) {
  value = 0;
  const char* text = ItemValue(*this, name);
  if (text == nullptr) return 0;
  value = std::strtoll(text, nullptr, 10);
  return 1;
}

int CXmlDoc::GetValue(const char* name, uint32_t& value) {
  value = 0;
  const char* text = ItemValue(*this, name);
  if (text == nullptr) return 0;
  // strtoul accepts a minus sign and wraps, and the cast keeps the low 32 bits, so "-1" becomes
  // 4294967295.
  value = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  return 1;
}

int CXmlDoc::GetValue(const char* name, int32_t& value) {
  value = 0;
  const char* text = ItemValue(*this, name);
  if (text == nullptr) return 0;
  value = static_cast<int32_t>(std::strtol(text, nullptr, 10));
  return 1;
}

// 16- and 8-bit items go through atoi and keep the low bits, so the unsigned
// text of a sign-extended value reads back as the negative value.
namespace {
template <typename T>
int GetSmallValue(CXmlDoc& doc, const char* name, T& value) {
  value = 0;
  const char* text = ItemValue(doc, name);
  if (text == nullptr) return 0;
  // An int8_t of -5 is written as "4294967291". That exceeds a 32-bit int, so it is read as 64
  // bits; its low 8 bits are 251, which as int8_t is -5 again. A plain "-5" gives the same result.
  value = static_cast<T>(static_cast<uint32_t>(std::strtoll(text, nullptr, 10)));
  return 1;
}
}  // namespace

int CXmlDoc::GetValue(const char* name, uint16_t& value) { return GetSmallValue(*this, name, value); }
int CXmlDoc::GetValue(const char* name, uint8_t& value) { return GetSmallValue(*this, name, value); }
int CXmlDoc::GetValue(const char* name, int16_t& value) { return GetSmallValue(*this, name, value); }
int CXmlDoc::GetValue(const char* name, int8_t& value) { return GetSmallValue(*this, name, value); }

// Reads the element's text, where AddItemBinary puts it, not the "value" attribute. The number of
// bytes decoded stays in room and is not reported, so the caller has to know the expected length.
int CXmlDoc::GetItemBinary(const char* name, uint8_t* buffer, uint32_t size) {
  if (name == nullptr || FindElement(name) == 0) return 0;
  const char* text = GetText();
  if (text == nullptr) return 0;
  uint32_t room = size;
  return CBase64Codec::Decode(text, static_cast<uint32_t>(std::strlen(text)), buffer, room) ? 1 : 0;
}

int CXmlDoc::SetValue(const char* name, const char* text) {
  // The null test comes first so that no element is added without a value. An item is appended
  // even if the name exists already, and a later lookup then finds the earlier one.
  if (text == nullptr || AddSiblingElement(name) == 0) return 0;
  SetAttribute("value", text);
  return 1;
}

namespace {
// The format has to match the type passed by each caller. The longest 64-bit decimal takes 20
// characters, so 32 bytes are enough.
int SetDecimal(CXmlDoc& doc, const char* name, const char* format, auto value) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return doc.SetValue(name, static_cast<const char*>(text));
}
}  // namespace

int CXmlDoc::SetValue(const char* name, uint64_t value) {
  return SetDecimal(*this, name, "%llu", static_cast<unsigned long long>(value));
}
int CXmlDoc::SetValue(const char* name, int64_t value) {
  return SetDecimal(*this, name, "%lld", static_cast<long long>(value));
}
int CXmlDoc::SetValue(const char* name, uint32_t value) { return SetDecimal(*this, name, "%u", value); }
int CXmlDoc::SetValue(const char* name, uint16_t value) { return SetDecimal(*this, name, "%u", unsigned{value}); }
int CXmlDoc::SetValue(const char* name, uint8_t value) { return SetDecimal(*this, name, "%u", unsigned{value}); }
int CXmlDoc::SetValue(const char* name, int32_t value) { return SetDecimal(*this, name, "%d", value); }
int CXmlDoc::SetValue(const char* name, int16_t value) {
  // Sign-extended to 32 bits and printed unsigned: -2 becomes "4294967294". GetSmallValue turns
  // that back into -2, but a reader that takes the text at face value sees the large number.
  return SetDecimal(*this, name, "%u", static_cast<uint32_t>(static_cast<int32_t>(value)));
}
int CXmlDoc::SetValue(const char* name, int8_t value) {
  return SetDecimal(*this, name, "%u", static_cast<uint32_t>(static_cast<int32_t>(value)));
}

int CXmlDoc::AddItemBinary(const char* name, const uint8_t* bytes, uint32_t length) {
  if (AddSiblingElement(name) == 0) return 0;
  // Matches the size Encode demands: 3 bytes give 4 characters and a terminating 0, so 5. The sum
  // is done in size_t before it can wrap in 32 bits.
  std::vector<char> text((static_cast<size_t>(length) + 2) / 3 * 4 + 1);
  uint32_t size = static_cast<uint32_t>(text.size());
  if (!CBase64Codec::Encode(bytes, length, text.data(), size)) return 0;
  AddText(text.data());
  return 1;
}

// ---- Trace switches ----

void CXmlDoc::SetXmlLogLevel(int level) {
  // The levels do not simply add up: 1 is errors and info, 2 is errors and debug without info, and
  // 3 is all of them. Errors stay on at every level; XmlLogOff is what silences them.
  static constexpr uint32_t kMasks[] = {kErrorBit, kErrorBit | kInfoBit, kErrorBit | kDebugBit,
                                        kErrorBit | kInfoBit | kDebugBit};
  // A level out of range changes nothing, but the current status is still printed.
  if (level < 0 || level > 3) {
    mtxml_internal::ConsolePrint("Input level should be in range [0, 3]\n");
  } else {
    g_log_mask.store(kMasks[level]);
  }
  PrintLogStatus();
}

void CXmlDoc::XmlLogOn() {
  // The same mask as level 2, so info messages stay off.
  g_log_mask.store(kErrorBit | kDebugBit);
  PrintLogStatus();
}

void CXmlDoc::XmlLogOff() {
  g_log_mask.store(0);
  PrintLogStatus();
}

uint32_t CXmlDoc::XmlLogMask() { return g_log_mask.load(); }
