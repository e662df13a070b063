// The privacy task: answers the server's privacy-list pushes, asks for the
// default list when the server names one, and collects the JIDs a list
// denies.

#include <cstring>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmppprivacytask {

constexpr const char* kNsPrivacy = "jabber:iq:privacy";
constexpr uint64_t kKindPrivacyQuery = 7;

void SendQuery(XmppTask* task, const std::string* list_name) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  auto* query = new XmlElement(QName(kNsPrivacy, "query"));
  if (list_name != nullptr) {
    auto* list = new XmlElement(QName(kNsPrivacy, "list"));
    list->SetAttr(QN_NAME, *list_name);
    query->AddElement(list);
  }
  iq.AddElement(query);
  TPendingAck pending;
  pending.dwKind = kKindPrivacyQuery;
  CopyXmppText(id, pending.szId, sizeof pending.szId);
  pending.dwTick = JGetTickCount();
  task->AddIqId(pending);
  SendTaskStanza(task, &iq);
}

void ReadList(const XmlElement* list) {
  XmppLog(XLOG_XMPP, 100, "[LibJingle][xmppPrivacyTask] default list !\n");
  for (const XmlElement* item = list->FirstElement(); item != nullptr; item = item->NextElement()) {
    if (item->Attr(QName("", "action")) != "deny" || item->Attr(QN_TYPE) != "jid") continue;
    TJidRecord jid = {};
    if (Str2Jid(item->Attr(QN_VALUE).c_str(), &jid) != 0) continue;
    AddDeniedJid(jid.node, jid.domain);
    XmppLog(XLOG_XMPP, 100, "[LibJingle][xmppPrivacyTask]  !\n");
  }
}

}  // namespace xmppprivacytask

// The session's deny list lives in the client data (emptied with the
// session); these read and add through it.
void AddDeniedJid(const char* node, const char* domain) { g_cJingleData.AddDenyJid(node, domain); }

std::vector<TDeniedJid> DeniedJids() {
  std::vector<TDeniedJid> out;
  for (const auto& entry : g_cJingleData.DenyList()) {
    TDeniedJid jid;
    CopyXmppText(entry.first.c_str(), jid.node, sizeof jid.node);
    CopyXmppText(entry.second.c_str(), jid.domain, sizeof jid.domain);
    out.push_back(jid);
  }
  return out;
}

XmppPrivacyTask::XmppPrivacyTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppPrivacyTask::~XmppPrivacyTask() = default;

void XmppPrivacyTask::QueryLists() { xmppprivacytask::SendQuery(this, nullptr); }

int XmppPrivacyTask::ProcessStart() {
  if (!started_) {
    started_ = true;
    QueryLists();
  }
  return STATE_BLOCKED;
}

bool XmppPrivacyTask::HandleStanza(const XmlElement* stanza) {
  using namespace xmppprivacytask;
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  const XmlElement* query = stanza->FirstElement();
  if (query == nullptr || query->Name() != QName(kNsPrivacy, "query")) return false;

  JAutoLock lock;
  const std::string& type = stanza->Attr(QN_TYPE);
  if (!IsFromOwnServer(this, stanza)) {
    XmppLog(XLOG_XMPP, 254, "[LibJingle][xmppPrivacyTask] privacy stanza from [%s] ignored\n",
            stanza->Attr(QN_FROM).c_str());
    return true;
  }
  if (type == STR_RESULT) {
    if (!IfExistIqId(this, stanza->Attr(QN_ID).c_str(), true)) {
      XmppLog(XLOG_XMPP, 254, "[LibJingle][xmppPrivacyTask] result for an unknown id [%s]\n",
              stanza->Attr(QN_ID).c_str());
      return true;
    }
    for (const XmlElement* c = query->FirstElement(); c != nullptr; c = c->NextElement()) {
      if (c->Name().Namespace() != kNsPrivacy) continue;
      const std::string& local = c->Name().LocalPart();
      if (local == "active") {
        XmppLog(XLOG_XMPP, 100, "[LibJingle][xmppPrivacyTask] active !\n");
      } else if (local == "default") {
        XmppLog(XLOG_XMPP, 100, "[LibJingle][xmppPrivacyTask] default !\n");
        if (c->HasAttr(QN_NAME)) {
          const std::string name = c->Attr(QN_NAME);
          SendQuery(this, &name);
        }
      } else if (local == "list" && c->FirstElement() != nullptr) {
        ReadList(c);
      }
    }
  } else if (type == STR_SET) {
    XmlElement answer(QN_IQ);
    answer.SetAttr(QN_TYPE, STR_RESULT);
    answer.SetAttr(QN_ID, stanza->Attr(QN_ID));
    SendTaskStanza(this, &answer);
  }
  return true;
}

}  // namespace buzz
