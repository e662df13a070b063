// A server's privacy stanza through the privacy task: the input is parsed as
// one stanza of the stream's namespace and handed to HandleStanza (pushes,
// results of unknown ids, lists with items of every kind).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "task/xmpptasks.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

class PrivacyFuzzRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

struct PrivacyTaskWorld {
  PrivacyTaskWorld() {
    client = new buzz::XmppClient(&runner);
    task = new buzz::XmppPrivacyTask(client);
    task->Start();
    runner.RunTasks();
  }
  PrivacyFuzzRunner runner;
  buzz::XmppClient* client;
  buzz::XmppPrivacyTask* task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PrivacyTaskWorld* world = new PrivacyTaskWorld;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (stanza == nullptr) return 0;
  if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
  world->task->HandleStanza(stanza.get());
  for (const buzz::TDeniedJid& jid : buzz::DeniedJids()) {
    if (jid.node[sizeof jid.node - 1] != '\0' || jid.domain[sizeof jid.domain - 1] != '\0') __builtin_trap();
  }
  world->runner.RunTasks();
  return 0;
}
