// Stanza tasks: registration with the client, sending, answers to requests
// and the pending request ids.
#include "xmppengine/xmpptask.h"

#include <cstring>
#include <string>

#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmpptask_cpp {

XmppClient* FindClient(talk_base::TaskParent* parent) {
  for (talk_base::TaskParent* p = parent; p != nullptr; p = p->GetParent()) {
    if (auto* client = dynamic_cast<XmppClient*>(p)) return client;
  }
  return nullptr;
}

}  // namespace xmpptask_cpp

XmppTask::XmppTask(talk_base::TaskParent* parent, XmppEngine::HandlerLevel level)
    : talk_base::Task(parent), client_(xmpptask_cpp::FindClient(parent)), level_(level) {
  if (client_ != nullptr && level_ != XmppEngine::HL_NONE) client_->AddXmppTask(this, level_);
}

XmppTask::~XmppTask() {
  if (client_ != nullptr) client_->RemoveXmppTask(this);
  client_ = nullptr;
}

void XmppTask::Stop() {
  if (client_ != nullptr) client_->RemoveXmppTask(this);
  client_ = nullptr;
}

XmppEngine::Error XmppTask::SendStanza(const XmlElement* stanza) {
  if (client_ == nullptr) return XmppEngine::ERROR_CONNECTION_CLOSED;
  return client_->SendStanza(stanza);
}

XmppEngine::Error XmppTask::SendStanzaError(const XmlElement* original, const std::string& type,
                                            const std::string& condition) {
  if (original == nullptr) return XmppEngine::ERROR_XML;
  // Only requests get an error answer: an iq of type get or set, a message
  // or presence that is not itself an error. Answering an error or a result
  // could start two clients answering each other without end.
  const std::string& original_type = original->Attr(QN_TYPE);
  if (original->Name() == QN_IQ) {
    if (original_type != STR_GET && original_type != STR_SET) return XmppEngine::ERROR_XML;
  } else if (original->Name() == QN_MESSAGE || original->Name() == QN_PRESENCE) {
    if (original_type == STR_ERROR) return XmppEngine::ERROR_XML;
  } else {
    return XmppEngine::ERROR_XML;
  }
  XmlElement answer(original->Name());
  answer.SetAttr(QN_TYPE, STR_ERROR);
  if (original->HasAttr(QN_ID)) answer.SetAttr(QN_ID, original->Attr(QN_ID));
  if (original->HasAttr(QN_FROM)) answer.SetAttr(QN_TO, original->Attr(QN_FROM));
  auto* error = new XmlElement(QN_ERROR);
  error->SetAttr(QN_TYPE, type);
  error->AddElement(new XmlElement(QName(NS_STANZA, condition)));
  answer.AddElement(error);
  return SendStanza(&answer);
}

bool XmppTask::MatchResponseIq(const XmlElement* stanza, const Jid& to, const std::string& id) const {
  if (stanza == nullptr || stanza->Name() != QN_IQ || id.empty() || stanza->Attr(QN_ID) != id) return false;
  const std::string& type = stanza->Attr(QN_TYPE);
  if (type != STR_RESULT && type != STR_ERROR) return false;
  const bool has_from = stanza->HasAttr(QN_FROM);
  const Jid from(stanza->Attr(QN_FROM));
  const Jid own = client_ != nullptr ? client_->jid() : Jid();
  const bool to_server = !to.IsValid() || (own.IsValid() && to == own.BareJid());
  if (to_server) {
    // The server answers for the account: no sender, the own bare JID or
    // the own domain.
    if (!has_from) return true;
    if (!from.IsValid() || !own.IsValid()) return false;
    return from == own.BareJid() || from == Jid(own.domain());
  }
  return has_from && from.IsValid() && from == to;
}

bool XmppTask::MatchRequestIq(const XmlElement* stanza, const std::string& type, const QName& child) {
  if (stanza == nullptr || stanza->Name() != QN_IQ || stanza->Attr(QN_TYPE) != type) return false;
  return stanza->FirstNamed(child) != nullptr;
}

void XmppTask::AddIqId(const TPendingAck& record) {
  for (const TPendingAck& p : pending_) {
    if (std::strncmp(p.szId, record.szId, sizeof p.szId) == 0) return;
  }
  pending_.push_back(record);
  pending_.back().szId[sizeof record.szId - 1] = '\0';
}

bool XmppTask::HasIqId(const char* id, bool remove, TPendingAck* out) {
  if (id == nullptr) return false;
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (std::strncmp(it->szId, id, sizeof it->szId) != 0) continue;
    // The stored id is cut to its field: a longer id is another one.
    if (std::strlen(id) >= sizeof it->szId) return false;
    if (remove) {
      if (out != nullptr) *out = *it;
      pending_.erase(it);
    } else if (out != nullptr) {
      *out = *it;
    }
    return true;
  }
  return false;
}

bool IfExistIqId(XmppTask* task, const char* id, bool remove, TPendingAck* out) {
  return task != nullptr && task->HasIqId(id, remove, out);
}

XmlElement* GetFirstNamedElementByLocalPart(const XmlElement* root, const char* local_name) {
  if (root == nullptr || local_name == nullptr) return nullptr;
  for (XmlElement* child = root->FirstElement(); child != nullptr; child = child->NextElement()) {
    if (child->Name().LocalPart() == local_name) return child;
  }
  return nullptr;
}

}  // namespace buzz
