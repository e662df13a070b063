// A server's bytes through the XMPP stream parser. The input is fed in two
// parts (split where its first byte says) and must give the same stanzas and
// the same error as when it is fed whole; every stanza must come out of the
// writer as text that parses back to the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmlparser.h"
#include "zurtest/task_stack.h"

namespace stream_parser_fuzz {

class Collect : public buzz::XmppStanzaParser::Handler {
 public:
  void StartStream(const buzz::XmlElement& stream) override {
    if (stream.FirstChild()) abort();
    events.push_back("S" + stream.Str());
  }
  void Stanza(const buzz::XmlElement& stanza) override {
    std::string text = stanza.Str();
    events.push_back("T" + text);
    buzz::XmlLimits roomy;
    roomy.max_stanza_bytes = 64u << 20;
    roomy.max_depth = 128;  // the writer's text, wrapped one level deeper
    std::unique_ptr<buzz::XmlElement> again(buzz::ParseXmlDocument(text.data(), text.size(), roomy));
    if (!again || again->Str() != text) abort();
    // Placed in the stream's default namespace it still parses back.
    std::string inner = "<r xmlns='jabber:client'>" + stanza.Str(buzz::NS_CLIENT) + "</r>";
    std::unique_ptr<buzz::XmlElement> wrapped(buzz::ParseXmlDocument(inner.data(), inner.size(), roomy));
    if (!wrapped || !wrapped->FirstElement() || wrapped->FirstElement()->Str() != text) abort();
  }
  void EndStream() override { events.push_back("E"); }
  void XmlError(buzz::XmlErrorKind kind, const std::string&) override {
    if (errors++) abort();  // once only
    events.push_back("X" + std::to_string(static_cast<int>(kind)));
  }
  std::vector<std::string> events;
  int errors = 0;
};

std::vector<std::string> Run(const char* data, size_t size, size_t split) {
  Collect c;
  buzz::XmppStanzaParser parser(&c);
  parser.Parse(data, split);
  parser.Parse(data + split, size - split);
  if (parser.HasError() != (c.errors == 1)) abort();
  return c.events;
}

}  // namespace stream_parser_fuzz

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  size_t len = size - 1;
  size_t split = len == 0 ? 0 : (static_cast<size_t>(data[0]) * len) / 255;
  std::vector<std::string> whole = stream_parser_fuzz::Run(text, len, len);
  std::vector<std::string> parts = stream_parser_fuzz::Run(text, len, split);
  if (whole != parts) abort();
  return 0;
}
