// What the stanza tasks share: the send of a task's stanza (or its test sink)
// and the check that an answer comes from the user's own server.

#include <atomic>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmpptaskutil {
std::atomic<TaskStanzaSink> g_sink{nullptr};
}  // namespace xmpptaskutil

void SetTaskStanzaSinkForTesting(TaskStanzaSink sink) { xmpptaskutil::g_sink.store(sink); }

XmppEngine::Error SendTaskStanza(XmppTask* task, const XmlElement* stanza) {
  if (TaskStanzaSink sink = xmpptaskutil::g_sink.load()) {
    sink(stanza);
    return XmppEngine::ERROR_NONE;
  }
  if (task == nullptr || task->GetClient() == nullptr) return XmppEngine::ERROR_NONE;
  return task->SendStanza(stanza);
}

Jid OwnJid(XmppTask* task) {
  if (task != nullptr && task->GetClient() != nullptr && task->GetClient()->jid().IsValid()) {
    return task->GetClient()->jid();
  }
  const TJidRecord self = g_cJingleData.GetSelfJid();
  return Jid(self.node, self.domain, self.resource);
}

bool IsFromOwnServer(XmppTask* task, const XmlElement* stanza) {
  if (!stanza->HasAttr(QN_FROM) || stanza->Attr(QN_FROM).empty()) return true;
  const Jid from(stanza->Attr(QN_FROM));
  if (!from.IsValid()) return false;
  const Jid own = OwnJid(task);
  if (from == own.BareJid() || from == own) return true;
  return from.node().empty() && from.resource().empty() && from.domain() == own.domain();
}

}  // namespace buzz
