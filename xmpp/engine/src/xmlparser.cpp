// The XMPP stream parser and the document parser on expat.
//
// Both refuse what a peer has no business sending: a document type
// declaration (and with it every entity declaration), references to entities
// other than the predefined ones, external entities and processing
// instructions. Depth and size are bounded while the bytes arrive, so a peer
// cannot make the parser buffer more than one bound's worth of a stanza; the
// attributes of one element are bounded when its start tag is complete.
//
// Completed stanzas are queued while expat runs and handed to the handler
// after it returns, so the handler may Reset (the stream restart after TLS or
// SASL) or destroy the parser from inside its callback: the rest of the bytes
// of that call belong to the old stream and are dropped.
#include "xmppengine/xmlparser.h"

#include <expat.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmlparser_cpp {

// Separates the namespace URI from the local name in expat's names. It is
// not an XML character, so it occurs in neither.
constexpr char kNsSeparator = '\x01';
// Bytes handed to expat at once: the size bounds are checked between slices.
constexpr size_t kSliceBytes = 64 * 1024;

QName SplitName(const char* name, bool namespaces) {
  if (!namespaces) return QName(std::string(), name);
  const char* sep = name;
  while (*sep && *sep != kNsSeparator) ++sep;
  if (!*sep) return QName(std::string(), name);
  return QName(std::string(name, sep - name), std::string(sep + 1));
}

enum class EventKind { kStart, kStanza, kEnd };

struct Event {
  EventKind kind;
  std::unique_ptr<XmlElement> element;
};

// One expat parser and the tree it builds. `stream` selects the stream's
// rules (root = stream, its children = stanzas) over the document's (root =
// the result).
class Core {
 public:
  Core(const XmlLimits& limits, bool stream) : limits_(limits), stream_(stream) { Create(); }
  ~Core() { Destroy(); }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  void Recreate() {
    Destroy();
    Create();
  }

  // Feeds one slice; false once an error is recorded.
  bool Feed(const char* data, size_t len, bool is_final) {
    if (error_ != XmlErrorKind::kNone) return false;
    if (!parser_) {
      Fail(XmlErrorKind::kSyntax, "out of memory");
      return false;
    }
    fed_ += len;
    if (XML_Parse(parser_, data, static_cast<int>(len), is_final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      if (error_ == XmlErrorKind::kNone) {
        XML_Error code = XML_GetErrorCode(parser_);
        XmlErrorKind kind = XmlErrorKind::kSyntax;
        switch (code) {
          case XML_ERROR_UNDEFINED_ENTITY:
          case XML_ERROR_RECURSIVE_ENTITY_REF:
          case XML_ERROR_BINARY_ENTITY_REF:
          case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
          case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
          case XML_ERROR_ENTITY_DECLARED_IN_PE:
            kind = XmlErrorKind::kForbidden;
            break;
          default:
            break;
        }
        Fail(kind, std::string(XML_ErrorString(code)) + " at line " +
                       std::to_string(XML_GetCurrentLineNumber(parser_)));
      }
      return false;
    }
    // Bytes expat holds back are part of a token not yet complete: of the
    // stanza under way, or of the next one.
    unsigned long long held = fed_ - (stack_.empty() ? mark_ : stanza_start_);
    if (held > limits_.max_stanza_bytes) {
      Fail(XmlErrorKind::kTooLarge, "stanza exceeds " + std::to_string(limits_.max_stanza_bytes) + " bytes");
      return false;
    }
    return true;
  }

  XmlErrorKind error() const { return error_; }
  const std::string& error_text() const { return error_text_; }
  std::vector<Event>& events() { return events_; }
  std::unique_ptr<XmlElement> TakeDocument() { return std::move(document_); }
  bool HasDocument() const { return document_ != nullptr; }

 private:
  void Create() {
    parser_ = limits_.namespaces ? XML_ParserCreateNS("UTF-8", kNsSeparator) : XML_ParserCreate("UTF-8");
    error_ = XmlErrorKind::kNone;
    error_text_.clear();
    fed_ = 0;
    mark_ = 0;
    stanza_start_ = 0;
    stanza_tag_end_ = 0;
    depth_ = 0;
    stream_started_ = false;
    if (!parser_) return;
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Core::OnStart, &Core::OnEnd);
    XML_SetCharacterDataHandler(parser_, &Core::OnText);
    XML_SetCommentHandler(parser_, &Core::OnComment);
    XML_SetStartDoctypeDeclHandler(parser_, &Core::OnDoctype);
    XML_SetEntityDeclHandler(parser_, &Core::OnEntityDecl);
    XML_SetProcessingInstructionHandler(parser_, &Core::OnPi);
    XML_SetExternalEntityRefHandler(parser_, &Core::OnExternalEntity);
    XML_SetSkippedEntityHandler(parser_, &Core::OnSkippedEntity);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 6)
    // A stanza is handed over as soon as its last byte arrives. The price:
    // a token that comes in many reads (a huge start tag or attribute value)
    // is scanned again from its start on each read. That work is bounded by
    // max_stanza_bytes (the held bytes are counted after every read and end
    // the stream past it): at most about limit^2 / (2 * read size) bytes
    // scanned for one stanza — some 128 MiB for 1 MiB in 4 KiB reads, once,
    // before the stream ends. Deferral would save that but hold back the last
    // stanza of a read until more bytes come, which a request-answer stream
    // cannot afford.
    XML_SetReparseDeferralEnabled(parser_, XML_FALSE);
#endif
  }

  void Destroy() {
    if (parser_) XML_ParserFree(parser_);
    parser_ = nullptr;
    stack_.clear();
    building_.reset();
    document_.reset();
    events_.clear();
  }

  void Fail(XmlErrorKind kind, const std::string& text) {
    if (error_ != XmlErrorKind::kNone) return;
    error_ = kind;
    error_text_ = text;
    if (parser_) XML_StopParser(parser_, XML_FALSE);
  }

  unsigned long long EventEnd() const {
    return static_cast<unsigned long long>(XML_GetCurrentByteIndex(parser_)) +
           static_cast<unsigned long long>(XML_GetCurrentByteCount(parser_));
  }

  // Depth of the element being opened, counted from the stanza (stream) or
  // the root (document) as 1.
  size_t ElementDepth() const { return stream_ ? depth_ : depth_ + 1; }

  // The element of a start tag; null (and the error recorded) when it has
  // more attributes than the bound. expat has refused a repeated name
  // already, so the attributes are appended as they come: one element costs
  // time in proportion to its attributes.
  std::unique_ptr<XmlElement> MakeElement(const char* name, const char** atts) {
    size_t count = 0;
    while (atts[2 * count] != nullptr) ++count;
    if (count > limits_.max_attributes) {
      Fail(XmlErrorKind::kTooLarge, "more than " + std::to_string(limits_.max_attributes) + " attributes on one element");
      return nullptr;
    }
    auto element = std::make_unique<XmlElement>(SplitName(name, limits_.namespaces));
    for (size_t i = 0; atts[i]; i += 2) element->AppendNewAttr(SplitName(atts[i], limits_.namespaces), atts[i + 1]);
    return element;
  }

  static void XMLCALL OnStart(void* user, const char* name, const char** atts) {
    static_cast<Core*>(user)->Start(name, atts);
  }
  void Start(const char* name, const char** atts) {
    if (error_ != XmlErrorKind::kNone) return;
    if (stream_ && depth_ == 0) {
      // The stream root: its attributes now, its children one by one. Its
      // opening tag (with what came before it) is held to the stanza limit,
      // as the bytes held back while it arrives are.
      if (EventEnd() - mark_ > limits_.max_stanza_bytes) {
        Fail(XmlErrorKind::kTooLarge,
             "stream header exceeds " + std::to_string(limits_.max_stanza_bytes) + " bytes");
        return;
      }
      std::unique_ptr<XmlElement> root = MakeElement(name, atts);
      if (!root) return;
      stream_started_ = true;
      events_.push_back(Event{EventKind::kStart, std::move(root)});
      depth_ = 1;
      mark_ = EventEnd();
      return;
    }
    if (ElementDepth() > limits_.max_depth) {
      Fail(XmlErrorKind::kTooDeep, "elements nested deeper than " + std::to_string(limits_.max_depth));
      return;
    }
    std::unique_ptr<XmlElement> element = MakeElement(name, atts);
    if (!element) return;
    XmlElement* raw = element.get();
    bool top = stream_ ? depth_ == 1 : depth_ == 0;
    if (top) {
      stanza_start_ = static_cast<unsigned long long>(XML_GetCurrentByteIndex(parser_));
      stanza_tag_end_ = EventEnd();
      building_ = std::move(element);
    } else {
      stack_.back()->AddElement(element.release());
    }
    stack_.push_back(raw);
    ++depth_;
  }

  static void XMLCALL OnEnd(void* user, const char* /*name*/) { static_cast<Core*>(user)->End(); }
  void End() {
    if (error_ != XmlErrorKind::kNone) return;
    if (stream_ && depth_ == 1) {
      depth_ = 0;
      events_.push_back(Event{EventKind::kEnd, nullptr});
      mark_ = EventEnd();
      return;
    }
    stack_.pop_back();
    --depth_;
    bool top = stream_ ? depth_ == 1 : depth_ == 0;
    if (!top) return;
    unsigned long long end = EventEnd();
    if (end < stanza_tag_end_) end = stanza_tag_end_;  // <empty/>: the end event has no bytes of its own
    if (end - stanza_start_ > limits_.max_stanza_bytes) {
      Fail(XmlErrorKind::kTooLarge, "stanza exceeds " + std::to_string(limits_.max_stanza_bytes) + " bytes");
      return;
    }
    mark_ = end;
    if (stream_) {
      events_.push_back(Event{EventKind::kStanza, std::move(building_)});
    } else {
      document_ = std::move(building_);
    }
  }

  static void XMLCALL OnText(void* user, const char* text, int len) { static_cast<Core*>(user)->Text(text, len); }
  void Text(const char* text, int len) {
    if (error_ != XmlErrorKind::kNone) return;
    if (stack_.empty()) {
      // White space between stanzas (a keep-alive).
      mark_ = EventEnd();
      return;
    }
    stack_.back()->AddText(std::string(text, static_cast<size_t>(len)));
  }

  static void XMLCALL OnComment(void* user, const char* /*text*/) {
    Core* core = static_cast<Core*>(user);
    if (core->stack_.empty() && core->error_ == XmlErrorKind::kNone) core->mark_ = core->EventEnd();
  }

  static void XMLCALL OnDoctype(void* user, const char*, const char*, const char*, int) {
    static_cast<Core*>(user)->Fail(XmlErrorKind::kForbidden, "document type declaration");
  }
  static void XMLCALL OnEntityDecl(void* user, const char*, int, const char*, int, const char*, const char*,
                                   const char*, const char*) {
    static_cast<Core*>(user)->Fail(XmlErrorKind::kForbidden, "entity declaration");
  }
  static void XMLCALL OnPi(void* user, const char*, const char*) {
    static_cast<Core*>(user)->Fail(XmlErrorKind::kForbidden, "processing instruction");
  }
  static int XMLCALL OnExternalEntity(XML_Parser parser, const char*, const char*, const char*, const char*) {
    static_cast<Core*>(XML_GetUserData(parser))->Fail(XmlErrorKind::kForbidden, "external entity");
    return XML_STATUS_ERROR;
  }
  static void XMLCALL OnSkippedEntity(void* user, const char*, int) {
    static_cast<Core*>(user)->Fail(XmlErrorKind::kForbidden, "entity reference");
  }

  XmlLimits limits_;
  bool stream_;
  XML_Parser parser_ = nullptr;
  XmlErrorKind error_ = XmlErrorKind::kNone;
  std::string error_text_;
  unsigned long long fed_ = 0;            // bytes given to this expat parser
  unsigned long long mark_ = 0;           // end of the last complete event outside a stanza
  unsigned long long stanza_start_ = 0;   // offset of the open stanza's '<'
  unsigned long long stanza_tag_end_ = 0; // end of its start tag
  size_t depth_ = 0;                      // open elements, the stream root included
  bool stream_started_ = false;
  std::vector<XmlElement*> stack_;        // open elements of the stanza (document)
  std::unique_ptr<XmlElement> building_;  // the stanza (document) being built
  std::unique_ptr<XmlElement> document_;
  std::vector<Event> events_;
};

}  // namespace xmlparser_cpp

// ---- the stream parser ----------------------------------------------------------

struct XmppStanzaParser::Impl {
  Impl(Handler* h, const XmlLimits& limits) : handler(h), core(limits, true) {}
  Handler* handler;
  xmlparser_cpp::Core core;
  bool error_reported = false;
  unsigned generation = 0;                      // counts resets
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

XmppStanzaParser::XmppStanzaParser(Handler* handler, const XmlLimits& limits)
    : impl_(std::make_unique<Impl>(handler, limits)) {}

XmppStanzaParser::~XmppStanzaParser() { *impl_->alive = false; }

void XmppStanzaParser::Reset() {
  impl_->core.Recreate();
  impl_->error_reported = false;
  ++impl_->generation;
}

bool XmppStanzaParser::HasError() const { return impl_->core.error() != XmlErrorKind::kNone; }

void XmppStanzaParser::Parse(const char* data, size_t len, bool is_final) {
  if (impl_->error_reported) return;
  std::shared_ptr<bool> alive = impl_->alive;
  const unsigned generation = impl_->generation;
  size_t offset = 0;
  do {
    size_t slice = len - offset;
    if (slice > xmlparser_cpp::kSliceBytes) slice = xmlparser_cpp::kSliceBytes;
    bool last = offset + slice == len;
    impl_->core.Feed(data + offset, slice, is_final && last);
    offset += slice;
    // Hand over what this slice completed, in order; the handler may reset
    // or destroy the parser from any of these calls.
    std::vector<xmlparser_cpp::Event> events = std::move(impl_->core.events());
    impl_->core.events().clear();
    for (auto& event : events) {
      switch (event.kind) {
        case xmlparser_cpp::EventKind::kStart: impl_->handler->StartStream(*event.element); break;
        case xmlparser_cpp::EventKind::kStanza: impl_->handler->Stanza(*event.element); break;
        case xmlparser_cpp::EventKind::kEnd: impl_->handler->EndStream(); break;
      }
      if (!*alive || impl_->generation != generation) return;
    }
    if (impl_->core.error() != XmlErrorKind::kNone) {
      impl_->error_reported = true;
      std::string text = impl_->core.error_text();
      impl_->handler->XmlError(impl_->core.error(), text);
      return;
    }
  } while (offset < len);
}

// ---- the document parser ----------------------------------------------------------

XmlElement* ParseXmlDocument(const char* data, size_t len, const XmlLimits& limits, XmlErrorKind* error) {
  if (error) *error = XmlErrorKind::kNone;
  if (!data && len > 0) {
    if (error) *error = XmlErrorKind::kSyntax;
    return nullptr;
  }
  if (len > limits.max_stanza_bytes) {
    if (error) *error = XmlErrorKind::kTooLarge;
    return nullptr;
  }
  xmlparser_cpp::Core core(limits, false);
  size_t offset = 0;
  do {
    size_t slice = len - offset;
    if (slice > xmlparser_cpp::kSliceBytes) slice = xmlparser_cpp::kSliceBytes;
    if (!core.Feed(data ? data + offset : "", slice, offset + slice == len)) break;
    offset += slice;
  } while (offset < len);
  if (core.error() != XmlErrorKind::kNone || !core.HasDocument()) {
    if (error) *error = core.error() != XmlErrorKind::kNone ? core.error() : XmlErrorKind::kSyntax;
    return nullptr;
  }
  return core.TakeDocument().release();
}

}  // namespace buzz
