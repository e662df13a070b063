// A peer's message stanza through the message task: the input is parsed as
// one stanza of the stream's namespace and handed to HandleStanza, then the
// receipt sweep runs; what the task sends goes nowhere.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "talk/libjingle/jingleData.h"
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

void DropStanza(const buzz::XmlElement*) {}

struct MsgTaskWorld {
  MsgTaskWorld() {
    buzz::SetTaskStanzaSinkForTesting(DropStanza);
    client = new buzz::XmppClient(&runner);
    task = new buzz::XmppMsgTask(client);
    buzz::TPendingAck pending;
    pending.dwKind = 5;
    std::snprintf(pending.szId, sizeof pending.szId, "%s", "green00000001");
    task->AddIqId(pending);
  }
  FuzzRunner runner;
  buzz::XmppClient* client;
  buzz::XmppMsgTask* task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MsgTaskWorld* world = new MsgTaskWorld;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (stanza == nullptr) return 0;
  if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
  world->task->HandleStanza(stanza.get());
  world->task->CheckAckTimeouts();
  JAutoLock lock;
  for (TMemberGroup* group : g_cJingleData.m_vMemberGroups) delete group;
  g_cJingleData.m_vMemberGroups.clear();
  return 0;
}
