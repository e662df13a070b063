// A peer's presence stanza through the presence task: the input is parsed as
// one stanza of the stream's namespace, read as a Status, and handed to
// HandleStanza and the task's processing step, whose status updates reach
// the worker's presence table (CXmppApp::OnStatusUpdate) as in a session.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "talk/libjingle/jingleData.h"
#include "talk/xmpp/xmppApp.h"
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

class FuzzRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

// The task's updates to the worker, as the pump connects them (the worker's
// thread is not started: the update runs here).
class PresenceToWorker : public sigslot::has_slots<> {
 public:
  explicit PresenceToWorker(CXmppApp* app) : app_(app) {}
  void OnStatusUpdate(const buzz::Status& status) { app_->OnStatusUpdate(status, 0); }

 private:
  CXmppApp* app_;
};

struct PresenceTaskWorld {
  PresenceTaskWorld() : to_worker(&app) {
    TJidRecord self = {};
    std::snprintf(self.node, sizeof self.node, "alice");
    std::snprintf(self.domain, sizeof self.domain, "localhost");
    std::snprintf(self.resource, sizeof self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    client = new buzz::XmppClient(&runner);
    task = new buzz::PresencePushTask(client);
    task->SignalStatusUpdate.connect(&to_worker, &PresenceToWorker::OnStatusUpdate);
    task->Start();
    runner.RunTasks();
  }
  // Each input starts from an empty table.
  static void ClearTable() {
    JAutoLock lock;
    for (TMemberGroup* group : g_cJingleData.m_vMemberGroups) delete group;
    g_cJingleData.m_vMemberGroups.clear();
    g_cJingleData.m_vStatusRequesters.clear();
    g_cJingleData.m_vStatusPeers.clear();
  }
  FuzzRunner runner;
  CXmppApp app;
  PresenceToWorker to_worker;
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
  PresenceTaskWorld::ClearTable();
  return 0;
}
