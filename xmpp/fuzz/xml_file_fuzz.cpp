// Arbitrary bytes through the client's XML buffer reader (the roster cache,
// the chat-room history and stored XML); what it reads is written back and
// outlined as the client does with such documents.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../talk/libjingle/utilsFunc.h"
#include "xmppengine/xmlelement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  buzz::XmlElement root(buzz::QName("", "root"));
  if (ParseXmlBuf(&root, reinterpret_cast<const char*>(data), size) != 1) {
    if (root.FirstChild() != nullptr) std::abort();  // a failed read adds nothing
    return 0;
  }
  const buzz::XmlElement* top = root.FirstElement();
  if (top == nullptr || top->NextElement() != nullptr) std::abort();
  std::string text;
  WriteXmlElement(top, &text);
  buzz::XmlElement again(buzz::QName("", "root"));
  ParseXmlBuf(&again, text.data(), text.size());
  return 0;
}
