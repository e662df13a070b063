// A peer's presence stanza through the presence task: the input is parsed as
// one stanza of the stream's namespace, read as a Status, and handed to
// HandleStanza and the task's processing step.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "task/xmpptasks.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"

namespace {

class FuzzRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

struct PresenceTaskWorld {
  PresenceTaskWorld() {
    client = new buzz::XmppClient(&runner);
    task = new buzz::PresencePushTask(client);
    task->Start();
    runner.RunTasks();
  }
  FuzzRunner runner;
  buzz::XmppClient* client;
  buzz::PresencePushTask* task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PresenceTaskWorld* world = new PresenceTaskWorld;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (stanza == nullptr) return 0;
  if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
  const buzz::Status status = buzz::ReadPresence(stanza.get());
  if (status.status.size() > 300) __builtin_trap();
  world->task->HandleStanza(stanza.get());
  world->runner.RunTasks();
  return 0;
}
