// One XML document (an XmlElement::ForStr text or one of the client's XML
// files) through the document parser, with and without namespace
// processing; a parsed tree must come out of the writer as text that parses
// back to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "xmppengine/xmlelement.h"
#include "xmppengine/xmlparser.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  buzz::XmlErrorKind kind;
  std::unique_ptr<buzz::XmlElement> doc(buzz::ParseXmlDocument(text, size, buzz::XmlLimits(), &kind));
  if ((doc == nullptr) == (kind == buzz::XmlErrorKind::kNone)) abort();
  if (doc) {
    std::string out = doc->Str();
    buzz::XmlLimits roomy;
    roomy.max_stanza_bytes = 64u << 20;
    roomy.max_depth = 128;  // the writer's text, wrapped one level deeper
    std::unique_ptr<buzz::XmlElement> again(buzz::ParseXmlDocument(out.data(), out.size(), roomy));
    if (!again || again->Str() != out) abort();
    buzz::XmlElement copy(*doc);
    if (copy.Str() != out) abort();
  }
  buzz::XmlLimits plain;
  plain.namespaces = false;
  std::unique_ptr<buzz::XmlElement> flat(buzz::ParseXmlDocument(text, size, plain, &kind));
  if (flat && flat->Str().empty()) abort();
  return 0;
}
