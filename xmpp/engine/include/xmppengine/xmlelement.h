#pragma once
// XML elements with qualified names, and the escaping writer.
//
// A QName is a namespace URI and a local name; the empty URI is "no
// namespace". An element owns its attributes and children (elements and text)
// in document order. Str() writes the element with the namespace
// declarations it needs: an element whose namespace differs from the default
// it inherits gets xmlns="..." (xmlns="" for an element in no namespace
// inside one that has a default), and attributes in a namespace get a prefix
// declared on the element. Text and attribute values are escaped (& < > " ').

#include <cstddef>
#include <string>

namespace buzz {

class QName {
 public:
  QName() = default;
  QName(const std::string& ns, const std::string& local) : namespace_(ns), local_(local) {}
  const std::string& Namespace() const { return namespace_; }
  const std::string& LocalPart() const { return local_; }
  // "ns:local", or "local" in no namespace (logs).
  std::string Merged() const;
  bool operator==(const QName& other) const { return local_ == other.local_ && namespace_ == other.namespace_; }
  bool operator!=(const QName& other) const { return !(*this == other); }
  bool operator<(const QName& other) const;

 private:
  std::string namespace_;
  std::string local_;
};

class XmlElement;
class XmlText;

class XmlChild {
 public:
  virtual ~XmlChild();
  virtual bool IsText() const = 0;
  XmlElement* AsElement();
  const XmlElement* AsElement() const;
  XmlText* AsText();
  const XmlText* AsText() const;
  XmlChild* NextChild() { return next_; }
  const XmlChild* NextChild() const { return next_; }

 protected:
  XmlChild() = default;

 private:
  friend class XmlElement;
  XmlChild* next_ = nullptr;
};

class XmlText : public XmlChild {
 public:
  explicit XmlText(const std::string& text) : text_(text) {}
  bool IsText() const override { return true; }
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }
  void AddText(const std::string& text) { text_ += text; }

 private:
  std::string text_;
};

class XmlAttr {
 public:
  XmlAttr(const QName& name, const std::string& value) : name_(name), value_(value) {}
  const QName& Name() const { return name_; }
  const std::string& Value() const { return value_; }
  XmlAttr* NextAttr() const { return next_; }

 private:
  friend class XmlElement;
  QName name_;
  std::string value_;
  XmlAttr* next_ = nullptr;
};

class XmlElement : public XmlChild {
 public:
  explicit XmlElement(const QName& name);
  XmlElement(const XmlElement& other);  // deep copy
  XmlElement& operator=(const XmlElement&) = delete;
  ~XmlElement() override;
  bool IsText() const override { return false; }

  const QName& Name() const { return name_; }
  void SetName(const QName& name) { name_ = name; }

  // Attributes.
  XmlAttr* FirstAttr() const { return first_attr_; }
  // The value, or an empty text when absent.
  const std::string& Attr(const QName& name) const;
  bool HasAttr(const QName& name) const;
  // Replaces the value of an existing attribute, else appends one.
  void SetAttr(const QName& name, const std::string& value);
  void AddAttr(const QName& name, const std::string& value) { SetAttr(name, value); }
  // Appends without looking for one of the same name: for a caller that
  // knows the name is new (the parser: XML repeats no attribute).
  void AppendNewAttr(const QName& name, const std::string& value);
  void ClearAttr(const QName& name);

  // Children.
  XmlChild* FirstChild() const { return first_child_; }
  XmlChild* LastChild() const { return last_child_; }
  XmlElement* FirstElement() const;
  // The next sibling element of this one.
  XmlElement* NextElement() const;
  XmlElement* FirstNamed(const QName& name) const;
  XmlElement* NextNamed(const QName& name) const;
  XmlElement* FirstWithNamespace(const std::string& ns) const;
  XmlElement* NextWithNamespace(const std::string& ns) const;
  // The body text of the first child named so, or an empty text.
  const std::string& TextNamed(const QName& name) const;
  // The concatenated text children.
  std::string BodyText() const;
  // Replaces every text child by one.
  void SetBodyText(const std::string& text);
  QName FirstElementName() const;

  // Takes ownership of child.
  void AddElement(XmlElement* child);
  void AddText(const std::string& text);
  // Inserts after `predecessor` (null: at the front). Takes ownership.
  void InsertChildAfter(XmlChild* predecessor, XmlChild* child);
  // Removes and deletes the child after `predecessor` (null: the first).
  void RemoveChildAfter(XmlChild* predecessor);
  void ClearChildren();
  void ClearAttributes();

  // The element as XML text. `inherited_default_ns` is the default namespace
  // in scope where the text is placed (a stream's "jabber:client": stanzas in
  // it need no declaration).
  std::string Str(const std::string& inherited_default_ns = std::string()) const;

  // Parses one whole document (bounded as the stream parser is; no DTD,
  // entities or processing instructions). Null when it is not well formed.
  static XmlElement* ForStr(const std::string& text);

 private:
  QName name_;
  XmlAttr* first_attr_ = nullptr;
  XmlAttr* last_attr_ = nullptr;
  XmlChild* first_child_ = nullptr;
  XmlChild* last_child_ = nullptr;
};

// XML-escapes & < > " ' of a text; characters XML cannot carry (control
// characters, broken UTF-8) become U+FFFD.
std::string XmlEscapeText(const std::string& text);

}  // namespace buzz
