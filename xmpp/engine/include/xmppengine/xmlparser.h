#pragma once
// Namespace-aware XML parsing on expat: the XMPP stream parser and the
// document parser behind XmlElement::ForStr and the client's XML files.
//
// Peer bytes are bounded: a document type declaration, an entity declaration
// or reference other than the five predefined ones and numeric character
// references, or a processing instruction is an error (so is an XML
// declaration anywhere but at the start); the element depth, the attributes
// of one element and the bytes of one stanza (or document) are limited (too
// many attributes is a kTooLarge error). After an error the parser reports
// nothing more until Reset.

#include <cstddef>
#include <memory>
#include <string>

namespace buzz {

class XmlElement;

struct XmlLimits {
  size_t max_depth = 64;             // nesting of elements inside a stanza or document
  size_t max_stanza_bytes = 1 << 20;  // bytes of one stanza (or document), markup included
  size_t max_attributes = 256;        // attributes of one element (namespace declarations aside)
  // false: no namespace processing (the client's own XML files): names as
  // written, prefix included, in no namespace; xmlns attributes are kept in
  // the tree ("xmlns:p" ones are written back as they are, but the writer
  // derives a default xmlns only from an element's namespace, so a plain
  // "xmlns" attribute of such a tree is not written).
  bool namespaces = true;
};

enum class XmlErrorKind {
  kNone = 0,
  kSyntax,     // not well formed (expat's error)
  kForbidden,  // DTD, entity, processing instruction
  kTooDeep,
  kTooLarge,
};

// The stream: <stream:stream ...> opens it, each child of the root is a
// stanza (handed over as a complete tree), </stream:stream> ends it.
class XmppStanzaParser {
 public:
  class Handler {
   public:
    virtual ~Handler() = default;
    // The stream root (attributes only, no children).
    virtual void StartStream(const XmlElement& stream) = 0;
    virtual void Stanza(const XmlElement& stanza) = 0;
    virtual void EndStream() = 0;
    virtual void XmlError(XmlErrorKind kind, const std::string& text) = 0;
  };

  explicit XmppStanzaParser(Handler* handler, const XmlLimits& limits = XmlLimits());
  ~XmppStanzaParser();
  XmppStanzaParser(const XmppStanzaParser&) = delete;
  XmppStanzaParser& operator=(const XmppStanzaParser&) = delete;

  // Feeds bytes as they arrive (any split).
  void Parse(const char* data, size_t len, bool is_final = false);
  // Starts a new stream (after STARTTLS or SASL success).
  void Reset();
  bool HasError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One whole document; null (and the kind in *error) when it fails.
XmlElement* ParseXmlDocument(const char* data, size_t len, const XmlLimits& limits = XmlLimits(),
                             XmlErrorKind* error = nullptr);

}  // namespace buzz
