// A peer's chat body or custom body: the input is parsed as one document and
// read by the chat-body and custom-body parsers (the root itself and every
// child of the root, as a message stanza would hand them over).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmlparser.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

uint8_t g_fuzz_key[32] = {1, 2, 3};
bool FuzzApply(uint8_t key[32], uint8_t key_id[32]) {
  std::memcpy(key, g_fuzz_key, 32);
  std::memset(key_id, 0xAB, 32);
  return true;
}
bool FuzzGet(const uint8_t[32], uint8_t key[32]) {
  std::memcpy(key, g_fuzz_key, 32);
  return true;
}

void ReadBody(const buzz::XmlElement* body) {
  auto chat = std::make_unique<TChatMessage>();
  std::memset(chat.get(), 0, sizeof(*chat));
  ParseChatMessage(body, chat.get());
  auto custom = std::make_unique<TCustomMessage>();
  std::memset(custom.get(), 0, sizeof(*custom));
  ParseCustomBody(body, custom.get());
  // A body read back is sent again unchanged in form.
  int32_t error = 0;
  std::unique_ptr<buzz::XmlElement> again(ConstructChatBody(chat.get(), &chat->tTime, &error, 0));
  std::unique_ptr<buzz::XmlElement> custom_again(BuildCustomBody(custom.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    SetChatKeyAdapter(&FuzzApply, &FuzzGet);
    static int enabled = 1;
    g_cJingleData.SetEncryptEnable(&enabled);
    return true;
  }();
  (void)once;
  std::unique_ptr<buzz::XmlElement> root(
      buzz::ParseXmlDocument(reinterpret_cast<const char*>(data), size));
  if (root == nullptr) return 0;
  ReadBody(root.get());
  for (const buzz::XmlElement* child = root->FirstElement(); child != nullptr; child = child->NextElement()) {
    ReadBody(child);
  }
  return 0;
}
