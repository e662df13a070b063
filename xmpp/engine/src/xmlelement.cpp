// XML elements, their children and attributes, and the escaping writer.
#include "xmppengine/xmlelement.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "xmppengine/constants.h"
#include "xmppengine/xmlparser.h"

namespace buzz {

namespace xmlelement_cpp {

const std::string& EmptyText() {
  static const std::string* empty = new std::string();
  return *empty;
}

// The length of the UTF-8 sequence at text[i] when it encodes a character
// XML 1.0 allows (tab, LF, CR, U+0020-U+D7FF, U+E000-U+FFFD,
// U+10000-U+10FFFF), else 0.
size_t XmlCharLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return (b0 >= 0x20 || b0 == '\t' || b0 == '\n' || b0 == '\r') ? 1 : 0;
  size_t len = 0;
  uint32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (i + len > text.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr uint32_t kMinOfLength[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinOfLength[len]) return 0;  // overlong form
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF) return 0;
  return len;
}

// A character XML cannot carry (a control character, a broken or overlong
// UTF-8 sequence) would make the receiver end the stream: it is written as
// U+FFFD instead, one per byte that cannot start a character.
constexpr const char* kReplacementChar = "\xEF\xBF\xBD";

// Escapes a text for content (& < > and CR, which a parser would otherwise
// turn into LF) or, with `attr`, for an attribute value (also " ' and the
// white space a parser would normalise).
void AppendEscaped(const std::string& text, bool attr, std::string* out) {
  for (size_t i = 0; i < text.size();) {
    const size_t len = XmlCharLength(text, i);
    if (len == 0) {
      *out += kReplacementChar;
      ++i;
      continue;
    }
    const char* entity = nullptr;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '\r': entity = "&#13;"; break;
      case '"': entity = attr ? "&quot;" : nullptr; break;
      case '\'': entity = attr ? "&apos;" : nullptr; break;
      case '\t': entity = attr ? "&#9;" : nullptr; break;
      case '\n': entity = attr ? "&#10;" : nullptr; break;
      default: break;
    }
    if (entity != nullptr) {
      *out += entity;
    } else {
      out->append(text, i, len);
    }
    i += len;
  }
}
void AppendEscapedText(const std::string& text, std::string* out) { AppendEscaped(text, false, out); }
void AppendEscapedAttr(const std::string& text, std::string* out) { AppendEscaped(text, true, out); }

// Namespace declarations are written from the QNames; an attribute that
// tries to declare one itself would clash with them and is not written.
bool IsDeclarationAttr(const QName& name) {
  if (name.Namespace().empty()) return name.LocalPart() == "xmlns";
  return name.Namespace() == "http://www.w3.org/2000/xmlns/";
}

void WriteElement(const XmlElement& element, const std::string& default_ns, std::string* out) {
  const QName& name = element.Name();
  // The XML namespace is never a default one: its elements keep the prefix.
  const bool xml_prefixed = name.Namespace() == NS_XML;
  const std::string tag = xml_prefixed ? "xml:" + name.LocalPart() : name.LocalPart();
  *out += '<';
  *out += tag;
  const std::string* child_default = &default_ns;
  if (!xml_prefixed && name.Namespace() != default_ns) {
    *out += " xmlns=\"";
    AppendEscapedAttr(name.Namespace(), out);
    *out += '"';
    child_default = &name.Namespace();
  }
  // Prefixes of this element's namespaced attributes, in order of first use.
  std::vector<const std::string*> prefixed;
  for (const XmlAttr* attr = element.FirstAttr(); attr; attr = attr->NextAttr()) {
    const std::string& ns = attr->Name().Namespace();
    if (ns.empty() || ns == NS_XML || IsDeclarationAttr(attr->Name())) continue;
    bool known = false;
    for (const std::string* p : prefixed) known = known || *p == ns;
    if (known) continue;
    prefixed.push_back(&ns);
    *out += " xmlns:ns" + std::to_string(prefixed.size()) + "=\"";
    AppendEscapedAttr(ns, out);
    *out += '"';
  }
  for (const XmlAttr* attr = element.FirstAttr(); attr; attr = attr->NextAttr()) {
    const QName& an = attr->Name();
    if (IsDeclarationAttr(an)) continue;
    *out += ' ';
    if (an.Namespace() == NS_XML) {
      *out += "xml:";
    } else if (!an.Namespace().empty()) {
      for (size_t i = 0; i < prefixed.size(); ++i) {
        if (*prefixed[i] == an.Namespace()) {
          *out += "ns" + std::to_string(i + 1) + ":";
          break;
        }
      }
    }
    *out += an.LocalPart();
    *out += "=\"";
    AppendEscapedAttr(attr->Value(), out);
    *out += '"';
  }
  const XmlChild* child = element.FirstChild();
  if (!child) {
    *out += "/>";
    return;
  }
  *out += '>';
  for (; child; child = child->NextChild()) {
    if (child->IsText()) {
      AppendEscapedText(child->AsText()->Text(), out);
    } else {
      WriteElement(*child->AsElement(), *child_default, out);
    }
  }
  *out += "</";
  *out += tag;
  *out += '>';
}

}  // namespace xmlelement_cpp

// ---- QName ------------------------------------------------------------------

std::string QName::Merged() const {
  if (namespace_.empty()) return local_;
  return namespace_ + ":" + local_;
}

bool QName::operator<(const QName& other) const {
  if (namespace_ != other.namespace_) return namespace_ < other.namespace_;
  return local_ < other.local_;
}

// ---- XmlChild -----------------------------------------------------------------

XmlChild::~XmlChild() = default;

XmlElement* XmlChild::AsElement() { return IsText() ? nullptr : static_cast<XmlElement*>(this); }
const XmlElement* XmlChild::AsElement() const { return IsText() ? nullptr : static_cast<const XmlElement*>(this); }
XmlText* XmlChild::AsText() { return IsText() ? static_cast<XmlText*>(this) : nullptr; }
const XmlText* XmlChild::AsText() const { return IsText() ? static_cast<const XmlText*>(this) : nullptr; }

// ---- XmlElement ---------------------------------------------------------------

XmlElement::XmlElement(const QName& name) : name_(name) {}

XmlElement::XmlElement(const XmlElement& other) : XmlChild(), name_(other.name_) {
  for (const XmlAttr* attr = other.first_attr_; attr; attr = attr->next_) AppendNewAttr(attr->name_, attr->value_);
  for (const XmlChild* child = other.first_child_; child; child = child->next_) {
    XmlChild* copy;
    if (child->IsText()) {
      copy = new XmlText(*child->AsText());
    } else {
      copy = new XmlElement(*child->AsElement());
    }
    copy->next_ = nullptr;
    InsertChildAfter(last_child_, copy);
  }
}

XmlElement::~XmlElement() {
  ClearAttributes();
  ClearChildren();
}

const std::string& XmlElement::Attr(const QName& name) const {
  for (const XmlAttr* attr = first_attr_; attr; attr = attr->next_) {
    if (attr->name_ == name) return attr->value_;
  }
  return xmlelement_cpp::EmptyText();
}

bool XmlElement::HasAttr(const QName& name) const {
  for (const XmlAttr* attr = first_attr_; attr; attr = attr->next_) {
    if (attr->name_ == name) return true;
  }
  return false;
}

void XmlElement::SetAttr(const QName& name, const std::string& value) {
  for (XmlAttr* attr = first_attr_; attr; attr = attr->next_) {
    if (attr->name_ == name) {
      attr->value_ = value;
      return;
    }
  }
  AppendNewAttr(name, value);
}

void XmlElement::AppendNewAttr(const QName& name, const std::string& value) {
  XmlAttr* attr = new XmlAttr(name, value);
  if (last_attr_) {
    last_attr_->next_ = attr;
  } else {
    first_attr_ = attr;
  }
  last_attr_ = attr;
}

void XmlElement::ClearAttr(const QName& name) {
  XmlAttr* prev = nullptr;
  for (XmlAttr* attr = first_attr_; attr; prev = attr, attr = attr->next_) {
    if (attr->name_ != name) continue;
    if (prev) {
      prev->next_ = attr->next_;
    } else {
      first_attr_ = attr->next_;
    }
    if (last_attr_ == attr) last_attr_ = prev;
    delete attr;
    return;
  }
}

void XmlElement::ClearAttributes() {
  XmlAttr* attr = first_attr_;
  while (attr) {
    XmlAttr* next = attr->next_;
    delete attr;
    attr = next;
  }
  first_attr_ = last_attr_ = nullptr;
}

XmlElement* XmlElement::FirstElement() const {
  for (XmlChild* child = first_child_; child; child = child->next_) {
    if (!child->IsText()) return child->AsElement();
  }
  return nullptr;
}

XmlElement* XmlElement::NextElement() const {
  for (XmlChild* child = next_; child; child = child->next_) {
    if (!child->IsText()) return child->AsElement();
  }
  return nullptr;
}

XmlElement* XmlElement::FirstNamed(const QName& name) const {
  for (XmlElement* e = FirstElement(); e; e = e->NextElement()) {
    if (e->name_ == name) return e;
  }
  return nullptr;
}

XmlElement* XmlElement::NextNamed(const QName& name) const {
  for (XmlElement* e = NextElement(); e; e = e->NextElement()) {
    if (e->name_ == name) return e;
  }
  return nullptr;
}

XmlElement* XmlElement::FirstWithNamespace(const std::string& ns) const {
  for (XmlElement* e = FirstElement(); e; e = e->NextElement()) {
    if (e->name_.Namespace() == ns) return e;
  }
  return nullptr;
}

XmlElement* XmlElement::NextWithNamespace(const std::string& ns) const {
  for (XmlElement* e = NextElement(); e; e = e->NextElement()) {
    if (e->name_.Namespace() == ns) return e;
  }
  return nullptr;
}

const std::string& XmlElement::TextNamed(const QName& name) const {
  const XmlElement* e = FirstNamed(name);
  if (!e) return xmlelement_cpp::EmptyText();
  // Text added to an element is kept in one child where it is contiguous;
  // the first text child is the body of an element without mixed content.
  for (const XmlChild* child = e->first_child_; child; child = child->next_) {
    if (child->IsText()) return child->AsText()->Text();
  }
  return xmlelement_cpp::EmptyText();
}

std::string XmlElement::BodyText() const {
  std::string text;
  for (const XmlChild* child = first_child_; child; child = child->next_) {
    if (child->IsText()) text += child->AsText()->Text();
  }
  return text;
}

void XmlElement::SetBodyText(const std::string& text) {
  XmlChild* prev = nullptr;
  XmlChild* child = first_child_;
  XmlChild* insert_after = nullptr;
  bool found = false;
  while (child) {
    if (child->IsText()) {
      if (!found) {
        found = true;
        insert_after = prev;
      }
      RemoveChildAfter(prev);
      child = prev ? prev->next_ : first_child_;
    } else {
      prev = child;
      child = child->next_;
    }
  }
  if (text.empty()) return;
  InsertChildAfter(found ? insert_after : last_child_, new XmlText(text));
}

QName XmlElement::FirstElementName() const {
  const XmlElement* e = FirstElement();
  return e ? e->name_ : QName();
}

void XmlElement::AddElement(XmlElement* child) {
  if (!child) return;
  InsertChildAfter(last_child_, child);
}

void XmlElement::AddText(const std::string& text) {
  if (text.empty()) return;
  if (last_child_ && last_child_->IsText()) {
    last_child_->AsText()->AddText(text);
    return;
  }
  InsertChildAfter(last_child_, new XmlText(text));
}

void XmlElement::InsertChildAfter(XmlChild* predecessor, XmlChild* child) {
  if (!child) return;
  if (predecessor) {
    child->next_ = predecessor->next_;
    predecessor->next_ = child;
  } else {
    child->next_ = first_child_;
    first_child_ = child;
  }
  if (!child->next_) last_child_ = child;
}

void XmlElement::RemoveChildAfter(XmlChild* predecessor) {
  XmlChild* child = predecessor ? predecessor->next_ : first_child_;
  if (!child) return;
  if (predecessor) {
    predecessor->next_ = child->next_;
  } else {
    first_child_ = child->next_;
  }
  if (last_child_ == child) last_child_ = predecessor;
  delete child;
}

void XmlElement::ClearChildren() {
  XmlChild* child = first_child_;
  while (child) {
    XmlChild* next = child->next_;
    delete child;
    child = next;
  }
  first_child_ = last_child_ = nullptr;
}

std::string XmlElement::Str(const std::string& inherited_default_ns) const {
  std::string out;
  xmlelement_cpp::WriteElement(*this, inherited_default_ns, &out);
  return out;
}

XmlElement* XmlElement::ForStr(const std::string& text) { return ParseXmlDocument(text.data(), text.size()); }

std::string XmlEscapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t len = xmlelement_cpp::XmlCharLength(text, i);
    if (len == 0) {
      out += xmlelement_cpp::kReplacementChar;
      ++i;
      continue;
    }
    switch (text[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.append(text, i, len); break;
    }
    i += len;
  }
  return out;
}

}  // namespace buzz
