// An answer to a ping through the ping task: the input is parsed as
// one stanza of the stream's namespace and handed to HandleStanza (results
// and errors, from the server or a contact, of known and unknown ids).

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

class PingFuzzRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

struct PingTaskWorld {
  PingTaskWorld() {
    client = new buzz::XmppClient(&runner);
    task = new buzz::XmppPingTask(client);
    task->Start();
    runner.RunTasks();
  }
  PingFuzzRunner runner;
  buzz::XmppClient* client;
  buzz::XmppPingTask* task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PingTaskWorld* world = new PingTaskWorld;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (stanza == nullptr) return 0;
  if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
  world->task->HandleStanza(stanza.get());
  world->runner.RunTasks();
  return 0;
}
