// The message task: sorts every message stanza into its family, and handles
// one-to-one chat (chat body, receipts both ways, chat states, the splash
// custom message) and the receipt time-out sweep. In-band files and bounced
// messages are in xmppmsgtask_files.cpp.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmppmsgtask {

constexpr const char* kNsMucUser = "http://jabber.org/protocol/muc#user";
constexpr const char* kNsConference = "jabber:x:conference";
constexpr const char* kNsAddress = "http://jabber.org/protocol/address";
constexpr const char* kNsDelay = "urn:xmpp:delay";
constexpr const char* kNsOldDelay = "jabber:x:delay";
constexpr const char* kNsSysNotify = "plexa:sysnotify";
constexpr const char* kNsIbb = "http://jabber.org/protocol/ibb";
constexpr const char* kNsChatStates = "http://jabber.org/protocol/chatstates";
constexpr const char* kNsReceipts = "urn:xmpp:receipts";

constexpr uint64_t kReceiptTimeoutMs = 180000;
constexpr uint64_t kKindChatMessage = 5;

// The children of a message, one slot per kind (the last occurrence wins).
struct Slots {
  const XmlElement* chat_body = nullptr;
  const XmlElement* muc_user = nullptr;
  const XmlElement* conference = nullptr;
  const XmlElement* delay = nullptr;
  const XmlElement* old_delay = nullptr;
  const XmlElement* error = nullptr;
  const XmlElement* subject = nullptr;
  const XmlElement* sys_notify = nullptr;
  const XmlElement* ibb_open = nullptr;
  const XmlElement* ibb_close = nullptr;
  const XmlElement* ibb_data = nullptr;
  const XmlElement* composing = nullptr;
  const XmlElement* paused = nullptr;
  const XmlElement* custom_body = nullptr;
  const XmlElement* receipt_request = nullptr;
  const XmlElement* receipt = nullptr;
  bool Delayed() const { return delay != nullptr || old_delay != nullptr; }
};

bool Is(const XmlElement* e, const char* ns, const char* local) {
  return e->Name().LocalPart() == local && e->Name().Namespace() == ns;
}

void SortChildren(const XmlElement* stanza, Slots* s) {
  for (const XmlElement* c = stanza->FirstElement(); c != nullptr; c = c->NextElement()) {
    if (Is(c, NS_PLEXA_XCHAT, "xbody")) {
      s->chat_body = c;
    } else if (Is(c, kNsMucUser, "x")) {
      s->muc_user = c;
    } else if (Is(c, kNsConference, "x")) {
      s->conference = c;
    } else if (Is(c, kNsAddress, "addresses")) {
      // Extended addressing: not looked at.
    } else if (Is(c, kNsDelay, "delay")) {
      s->delay = c;
    } else if (Is(c, kNsOldDelay, "x")) {
      s->old_delay = c;
    } else if (Is(c, NS_CLIENT, "error")) {
      s->error = c;
    } else if (Is(c, NS_CLIENT, "subject")) {
      s->subject = c;
    } else if (Is(c, kNsSysNotify, "sysnotify")) {
      s->sys_notify = c;
    } else if (Is(c, kNsIbb, "open")) {
      s->ibb_open = c;
    } else if (Is(c, kNsIbb, "close")) {
      s->ibb_close = c;
    } else if (Is(c, kNsIbb, "data")) {
      s->ibb_data = c;
    } else if (Is(c, kNsChatStates, "composing")) {
      s->composing = c;
    } else if (Is(c, kNsChatStates, "paused")) {
      s->paused = c;
    } else if (Is(c, NS_PLEXA_CUSTOM, "custombody")) {
      s->custom_body = c;
    } else if (Is(c, kNsReceipts, "request")) {
      s->receipt_request = c;
    } else if (Is(c, kNsReceipts, "received")) {
      s->receipt = c;
    }
  }
}

void Notify(uint32_t id, const void* data, uint32_t len) {
  PfnOnMessage notify = g_pfnOnMessage;
  if (notify == nullptr) return;
  notify(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, len);
}

void RaiseChatAck(uint64_t serial, uint32_t result) {
  TP2PChatAckInfo info = {};
  info.dwSerial = serial;
  info.dwResult = result;
  Notify(ON_P2P_CHAT_ACK, &info, kChatAckInfoLen);
}

// The own bare JID text (the client's bound JID, else the login's).
std::string OwnBareJid(XmppTask* task) {
  if (task->GetClient() != nullptr && task->GetClient()->jid().IsValid()) {
    return task->GetClient()->jid().BareJid().Str();
  }
  TJidRecord self = g_cJingleData.GetSelfJid();
  self.resource[0] = '\0';
  char text[200] = {};
  Jid2Str(&self, text, sizeof text);
  return text;
}

// The contact of a bare JID (added when absent); from-state set as given.
TMemberGroup* TouchMemberGroup(const TJidRecord& from, uint32_t from_state) {
  TJidRecord bare = from;
  std::memset(bare.resource, 0, sizeof bare.resource);
  TMemberGroup* group = g_cJingleData.FindOrAddMemberGroup(bare);
  if (group != nullptr) group->dwChatStateFrom = from_state;
  return group;
}

// Asks the contact for its status while none of its resources is known.
void ProbeWhenUnknown(XmppTask* task, const TMemberGroup* group) {
  if (group == nullptr) return;
  if (GetBestPresence(group->resources, nullptr, nullptr, nullptr) != 0) return;
  char to[200] = {};
  Jid2Str(&group->jid, to, sizeof to);
  XmlElement probe(QN_MESSAGE);
  probe.SetAttr(QN_TO, to);
  probe.SetAttr(QN_TYPE, STR_HEADLINE);
  auto* operation = new XmlElement(QName("", "operation"));
  operation->SetAttr(QN_TYPE, "get status");
  auto* item = new XmlElement(QName("", "item"));
  item->SetAttr(QN_ID, OwnBareJid(task));
  operation->AddElement(item);
  probe.AddElement(operation);
  SendTaskStanza(task, &probe);
}

void RaiseCharState(const TJidRecord& from, uint32_t state) {
  TCharStateInfo info = {};
  info.jid = from;
  info.dwState = state;
  Notify(ON_CHAR_STATE, &info, sizeof info);
}

void SendReceipt(XmppTask* task, const XmlElement* stanza) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement receipt(QN_MESSAGE);
  receipt.SetAttr(QN_TO, stanza->Attr(QN_FROM));
  receipt.SetAttr(QN_ID, id);
  receipt.SetAttr(QN_TYPE, stanza->Attr(QN_TYPE));
  auto* received = new XmlElement(QName(kNsReceipts, "received"));
  received->SetAttr(QN_ID, stanza->Attr(QN_ID));
  receipt.AddElement(received);
  SendTaskStanza(task, &receipt);
}

// A decimal of the text, 0 when it is none.
long long Decimal(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

void ReadCustomBody(const XmlElement* body, TCustomBody* out) {
  for (const XmlElement* c = body->FirstElement(); c != nullptr; c = c->NextElement()) {
    const std::string& local = c->Name().LocalPart();
    if (Is(c, NS_PLEXA_CUSTOM, "type")) {
      out->nType = static_cast<int32_t>(Decimal(c->BodyText()));
    } else if (local.size() == 6 && local.compare(0, 5, "param") == 0 && local[5] >= '0' && local[5] <= '3') {
      out->nParam[local[5] - '0'] = static_cast<int32_t>(Decimal(c->BodyText()));
    } else if (Is(c, NS_PLEXA_CUSTOM, "buffer")) {
      CopyXmppText(c->BodyText().c_str(), out->szText, sizeof out->szText);
    }
  }
}

void HandleReceipt(XmppMsgTask* task, const XmlElement* stanza, const XmlElement* receipt) {
  const std::string& id = receipt->Attr(QN_ID);
  if (task->TakeOfflineStepReceipt(stanza, id)) return;
  TPendingAck record;
  if (!task->TakeReceipt(id, Jid(stanza->Attr(QN_FROM)), &record)) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] receipt for an unknown id [%s]\n", id.c_str());
    return;
  }
  if (record.dwKind == kKindChatMessage) RaiseChatAck(record.dwValue1, 1);
}

void HandleChatMessage(XmppTask* task, const XmlElement* stanza, const Slots& slots, const TJidRecord& from,
                       const TChatMessage& msg) {
  TMemberGroup* group = TouchMemberGroup(from, 0);
  ProbeWhenUnknown(task, group);
  RaiseCharState(from, 0);
  auto info = std::make_unique<TP2PChatMessageInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->sender = from;
  info->bDelayed = slots.Delayed() ? 1 : 0;
  CopyXmppText(stanza->Attr(QN_ID).c_str(), info->szMessageId, sizeof info->szMessageId);
  info->msg = msg;
  Notify(ON_CHAT_MESSAGE, info.get(), sizeof *info);
  if (slots.receipt_request != nullptr) SendReceipt(task, stanza);
}

void HandleChatState(XmppTask* task, const Slots& slots, const TJidRecord& from) {
  const uint32_t state = slots.composing != nullptr ? 1 : 2;
  TMemberGroup* group = TouchMemberGroup(from, state);
  ProbeWhenUnknown(task, group);
  RaiseCharState(from, state);
}

void HandleSplash(XmppTask* task, const Slots& slots, const TJidRecord& from) {
  if (slots.Delayed()) return;
  TMemberGroup* group = TouchMemberGroup(from, 0);
  ProbeWhenUnknown(task, group);
  auto info = std::make_unique<TSplashInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->jid = from;
  ReadCustomBody(slots.custom_body, &info->body);
  Notify(ON_SPLASH, info.get(), sizeof *info);
}

}  // namespace xmppmsgtask

XmppMsgTask::XmppMsgTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppMsgTask::~XmppMsgTask() = default;

bool XmppMsgTask::HandleStanza(const XmlElement* stanza) {
  using namespace xmppmsgtask;
  if (stanza == nullptr || stanza->Name() != QN_MESSAGE) return false;
  const std::string& type = stanza->Attr(QN_TYPE);
  Slots slots;
  SortChildren(stanza, &slots);

  JAutoLock lock;
  TJidRecord from = {};
  Str2Jid(stanza->Attr(QN_FROM).c_str(), &from);

  if (type == STR_ERROR) {
    HandleBounce(stanza, slots.chat_body, slots.error, slots.ibb_open, slots.ibb_data, slots.ibb_close);
    return true;
  }
  if (slots.receipt != nullptr) {
    HandleReceipt(this, stanza, slots.receipt);
    return true;
  }
  const XmlElement* delay = slots.delay != nullptr ? slots.delay : slots.old_delay;
  if (slots.muc_user != nullptr) {
    const XmlElement* first = slots.muc_user->FirstElement();
    if (first == nullptr) return false;
    if (Is(first, kNsMucUser, "invite")) {
      if (slots.receipt_request != nullptr) SendReceipt(this, stanza);
      HandleRoomInvitation(stanza, first, slots.conference, delay);
    }
    return true;
  }
  if (slots.subject != nullptr) {
    HandleRoomSubject(stanza, slots.subject, delay);
    return true;
  }
  if (slots.ibb_open != nullptr || slots.ibb_close != nullptr || slots.ibb_data != nullptr) {
    if (type == STR_GROUPCHAT) {
      HandleRoomPicture(stanza, slots.ibb_open, slots.ibb_data, slots.ibb_close, delay);
      // The room's echo of the own last step moves the own picture on,
      // whether or not this client keeps a copy.
      CheckRoomPictureEcho(stanza);
    } else if (type == STR_CHAT) {
      HandleOfflineFile(stanza, slots.ibb_open, slots.ibb_data, slots.ibb_close);
    }
    return true;
  }
  if (slots.chat_body != nullptr) {
    auto msg = std::make_unique<TChatMessage>();
    std::memset(msg.get(), 0, sizeof *msg);
    ParseChatMessage(slots.chat_body, msg.get());
    if (type == STR_GROUPCHAT) {
      HandleRoomMessage(stanza, *msg, delay);
      CheckRoomPictureEcho(stanza);
    } else if (type == STR_CHAT) {
      HandleChatMessage(this, stanza, slots, from, *msg);
    }
    return true;
  }
  if (type == "dms") {
    HandleDmsPush(stanza);
    return true;
  }
  if (type == STR_GROUPCHAT) {
    HandleRoomCommand(stanza, slots.Delayed());
    return true;
  }
  if (type == "inner") {
    HandleInnerCommand(stanza);
    return true;
  }
  if (slots.sys_notify != nullptr) {
    HandleSysNotify(stanza, slots.sys_notify);
    return true;
  }
  if ((slots.composing != nullptr || slots.paused != nullptr) && !slots.Delayed()) {
    HandleChatState(this, slots, from);
    return true;
  }
  if (slots.custom_body != nullptr) {
    HandleSplash(this, slots, from);
    return true;
  }
  if (type == STR_HEADLINE) {
    HandleHeadline(stanza);
    return true;
  }
  return true;
}

void XmppMsgTask::AddChatReceiptWait(const TPendingAck& pending, const std::string& addressee) {
  JAutoLock lock;
  AddIqId(pending);
  receipt_waits_.push_back({std::string(pending.szId, strnlen(pending.szId, sizeof pending.szId)),
                            Jid(addressee).BareJid().Str()});
}

bool XmppMsgTask::TakeReceipt(const std::string& id, const Jid& from, TPendingAck* out) {
  JAutoLock lock;
  auto it = receipt_waits_.begin();
  while (it != receipt_waits_.end() && it->id != id) ++it;
  if (it == receipt_waits_.end()) return false;
  const std::string sender = from.BareJid().Str();
  if (sender.empty() || sender != it->addressee) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] receipt [%s] from [%s], not the addressee, ignored\n", id.c_str(),
            sender.c_str());
    return false;
  }
  if (!HasIqId(id.c_str(), true, out)) return false;
  receipt_waits_.erase(it);
  return true;
}

void XmppMsgTask::CheckAckTimeouts() {
  using namespace xmppmsgtask;
  JAutoLock lock;
  const uint64_t now = JGetTickCount();
  std::vector<TPendingAck>& pending = PendingIds();
  for (size_t i = 0; i < pending.size();) {
    if (now - pending[i].dwTick < kReceiptTimeoutMs) {
      ++i;
      continue;
    }
    const TPendingAck record = pending[i];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string id(record.szId, strnlen(record.szId, sizeof record.szId));
    for (auto it = receipt_waits_.begin(); it != receipt_waits_.end(); ++it) {
      if (it->id == id) {
        receipt_waits_.erase(it);
        break;
      }
    }
    if (record.dwKind == kKindChatMessage) RaiseChatAck(record.dwValue1, 0);
  }
  for (TRoomRecord* room : g_cJingleData.m_Rooms) {
    std::vector<TPendingRoomMsg*>& list = room->pendingMsgs;
    for (size_t i = 0; i < list.size();) {
      TPendingRoomMsg* msg = list[i];
      if (now - msg->dwTick < kReceiptTimeoutMs) {
        ++i;
        continue;
      }
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      TRoomMessageAckInfo info = {};
      info.hRoom = reinterpret_cast<uint64_t>(room);
      info.dwSerial = msg->dwSerial;
      info.dwResult = 0;
      std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
      std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
      delete msg;
      Notify(ON_GROUPCHAT_ACK, &info, kRoomMessageAckLen);  // the record without its tail padding, as the echo path
    }
  }
}

}  // namespace buzz
