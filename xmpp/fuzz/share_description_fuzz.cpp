// The share description a peer sends in its offer or answer: the XML text
// parsed, read as the session client reads it, and written back and read
// again (the same items: names the reader keeps are plain names).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fileshare/fileShareSession.h"
#include "fileshare/fileShareSessionClient.h"
#include "xmppengine/xmlelement.h"
#include "talk/libjingle/utilsFunc.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<buzz::XmlElement> element(buzz::XmlElement::ForStr(text));
  std::unique_ptr<cricket::FileShareSession::FileShareDescription> description(
      cricket::ReadShareDescription(element.get()));
  if (description == nullptr) __builtin_trap();
  const cricket::ShareManifest& manifest = description->manifest;
  for (size_t i = 0; i < manifest.size(); ++i) {
    const std::string& name = manifest.item(i).name;
    std::string plain;
    if (!PeerFileName(name, &plain) || plain != name) __builtin_trap();
    if (manifest.item(i).type > cricket::ShareManifest::T_FOLDER) __builtin_trap();
  }
  std::unique_ptr<buzz::XmlElement> written(cricket::WriteShareDescription(*description));
  std::unique_ptr<buzz::XmlElement> reparsed(buzz::XmlElement::ForStr(written->Str()));
  if (reparsed == nullptr) __builtin_trap();
  std::unique_ptr<cricket::FileShareSession::FileShareDescription> again(
      cricket::ReadShareDescription(reparsed.get()));
  if (again->manifest.size() > manifest.size() || again->supports_http != description->supports_http) __builtin_trap();
  return 0;
}
