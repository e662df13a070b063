// The ping task: takes the answers to the client's pings. An answer from a
// pinged contact marks the contact alive; an answer to a pending server ping
// clears the worker's missed-ping count.

#include <cstring>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

XmppPingTask::XmppPingTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppPingTask::~XmppPingTask() = default;

bool XmppPingTask::HandleStanza(const XmlElement* stanza) {
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  const std::string& type = stanza->Attr(QN_TYPE);
  if (type != STR_RESULT && type != STR_ERROR) return false;
  const XmlElement* error = nullptr;
  for (const XmlElement* c = stanza->FirstElement(); c != nullptr; c = c->NextElement()) {
    if (c->Name() == QN_ERROR) error = c;
  }
  const std::string& id = stanza->Attr(QN_ID);
  if (id.compare(0, 5, "ping_") != 0) return false;

  // The worker of this client (the client data's worker when the client has none).
  CXmppApp* worker = GetClient() != nullptr ? GetClient()->GetXmppApp() : nullptr;
  if (worker == nullptr) worker = g_cJingleData.GetXmppApp();

  JAutoLock lock;
  const bool unavailable = error != nullptr && error->Attr(QN_CODE) == "503";
  if (!unavailable && stanza->HasAttr(QN_FROM) && worker != nullptr) {
    TJidRecord from = {};
    // A contact's answer counts only for a ping sent to that contact.
    if (Str2Jid(stanza->Attr(QN_FROM).c_str(), &from) == 0 && worker->TakePeerPing(id, from)) {
      for (TPeerEntry& peer : g_cJingleData.m_vStatusPeers) {
        if (IsSameJid(peer.jid, from)) {
          peer.dwCount = 0;
          break;
        }
      }
      return true;
    }
  }
  if (!IsFromOwnServer(this, stanza)) return false;
  if (!IfExistIqId(this, id.c_str(), true)) return false;
  if (worker != nullptr) worker->m_dwMissedPings = 0;
  XmppLog(XLOG_XMPP, 254, "[XmppPingTask] ping [%s] answered, missed count reset\n", id.c_str());
  return true;
}

}  // namespace buzz
