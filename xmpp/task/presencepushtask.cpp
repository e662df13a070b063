// The presence task: queues the presence of contacts (and of the user's own
// other resources) and turns each into one Status for the pump; answers a
// subscription request with ON_SUBSCRIBE_REQUEST. Room presence is left to
// the chat-room task.

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace presencepushtask {

constexpr const char* kNsMuc = "http://jabber.org/protocol/muc";
constexpr const char* kNsMucUser = "http://jabber.org/protocol/muc#user";
constexpr const char* kNsCaps = "http://jabber.org/protocol/caps";
constexpr const char* kNsOldDelay = "jabber:x:delay";
constexpr size_t kStatusMaxBytes = 300;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The word counts only where it first occurs, bounded by white space or the
// ends of the text.
bool HasWord(const std::string& text, const char* word) {
  const size_t at = text.find(word);
  if (at == std::string::npos) return false;
  const size_t end = at + std::strlen(word);
  if (at > 0 && !IsSpace(text[at - 1])) return false;
  return end == text.size() || IsSpace(text[end]);
}

int32_t ShowValue(const std::string& show) {
  if (show == "xa") return PRESENCE_XA;
  if (show == "away") return PRESENCE_AWAY;
  if (show == "dnd") return PRESENCE_DND;
  if (show == "chat") return PRESENCE_CHAT;
  return PRESENCE_ONLINE;
}

}  // namespace presencepushtask

// The cut of a status text to at most 300 bytes on a character boundary.
std::string CutStatusText(const std::string& text) {
  using presencepushtask::kStatusMaxBytes;
  if (text.size() <= kStatusMaxBytes) return text;
  size_t at = kStatusMaxBytes;
  while (at > 0) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (!((byte >= 0x80 && byte <= 0xBF) || byte == 0xFE || byte == 0xFF)) break;
    --at;
  }
  return text.substr(0, at);
}

Status ReadPresence(const XmlElement* stanza) {
  using namespace presencepushtask;
  Status status;
  status.jid = Jid(stanza->Attr(QN_FROM));
  if (stanza->Attr(QN_TYPE) == STR_UNAVAILABLE) return status;
  status.available = true;
  status.show = PRESENCE_ONLINE;
  if (const XmlElement* text = stanza->FirstNamed(QN_STATUS)) {
    const std::string body = text->BodyText();
    std::string copy(body.size() + 1, '\0');
    CopyXmppText(body.c_str(), copy.data(), copy.size());
    copy.resize(std::strlen(copy.c_str()));
    status.status = CutStatusText(copy);
  }
  if (const XmlElement* priority = stanza->FirstNamed(QN_PRIORITY)) {
    const std::string body = priority->BodyText();
    char* end = nullptr;
    const long value = std::strtol(body.c_str(), &end, 10);
    if (end != body.c_str()) status.priority = static_cast<int32_t>(value);
  }
  if (const XmlElement* show = stanza->FirstNamed(QN_SHOW)) status.show = ShowValue(show->BodyText());
  if (const XmlElement* caps = stanza->FirstNamed(QName(kNsCaps, "c"))) {
    status.know_capabilities = true;
    if (caps->Attr(QName("", "node")) == CLIENT_CAPS_NODE) {
      const std::string& ext = caps->Attr(QName("", "ext"));
      status.is_known_client = true;
      status.version = caps->Attr(QName("", "ver"));
      status.voice_v1 = HasWord(ext, "voice-v1");
      status.share_v1 = HasWord(ext, "share-v1");
      status.audio = HasWord(ext, "audio");
      status.video = HasWord(ext, "video");
      status.call = HasWord(ext, "call");
      status.share_v2 = HasWord(ext, "share-v2");
      status.utf8 = HasWord(ext, "utf8");
    }
  }
  if (const XmlElement* delay = stanza->FirstNamed(QName(kNsOldDelay, "x"))) {
    status.sent_time_present = true;
    status.sent_time = delay->Attr(QName("", "stamp"));
  }
  return status;
}

struct PresencePushTask::Impl {
  bool self_known = false;
  std::mutex mutex;
  std::deque<std::unique_ptr<XmlElement>> queue;
};

PresencePushTask::PresencePushTask(talk_base::TaskParent* parent)
    : XmppTask(parent, XmppEngine::HL_TYPE), impl_(new Impl) {}

PresencePushTask::~PresencePushTask() { delete impl_; }

bool PresencePushTask::HandleStanza(const XmlElement* stanza) {
  using namespace presencepushtask;
  if (stanza == nullptr || stanza->Name() != QN_PRESENCE) return false;
  for (const XmlElement* c = stanza->FirstElement(); c != nullptr; c = c->NextElement()) {
    if (c->Name().LocalPart() == "x" && (c->Name().Namespace() == kNsMucUser || c->Name().Namespace() == kNsMuc)) {
      return false;
    }
  }
  JAutoLock lock;
  const std::string& type = stanza->Attr(QN_TYPE);
  XmppLog(XLOG_XMPP, 254, "[PresencePushTask] presence from [%s] type [%s]\n", stanza->Attr(QN_FROM).c_str(),
          type.c_str());
  if (!stanza->HasAttr(QN_TYPE) || type == STR_UNAVAILABLE) {
    {
      std::lock_guard<std::mutex> guard(impl_->mutex);
      impl_->queue.push_back(std::make_unique<XmlElement>(*stanza));
    }
    Wake();
    return true;
  }
  // An error presence is no status: it is the answer to one sent, e.g. a
  // room's refusal of an entry (prosody sends it without the muc element),
  // and is left to the task that sent it.
  if (type == STR_ERROR) return false;
  if (type == STR_SUBSCRIBE) {
    TJidRecord jid = {};
    Str2Jid(stanza->Attr(QN_FROM).c_str(), &jid);
    PfnOnMessage notify = g_pfnOnMessage;
    if (notify != nullptr) notify(ON_SUBSCRIBE_REQUEST, &g_cJingleData, g_cJingleData.GetAppHandle(), &jid, sizeof jid);
    return true;
  }
  return true;
}

int PresencePushTask::ProcessStart() {
  if (!impl_->self_known && GetClient() != nullptr && GetClient()->jid().IsValid()) {
    // The bound JID is the user's own from the stream's opening on: the own
    // presence echo and the user's other resources are told apart by it.
    impl_->self_known = true;
    const Jid& own = GetClient()->jid();
    TJidRecord self = {};
    CopyXmppText(own.node().c_str(), self.node, sizeof self.node);
    CopyXmppText(own.domain().c_str(), self.domain, sizeof self.domain);
    CopyXmppText(own.resource().c_str(), self.resource, sizeof self.resource);
    g_cJingleData.SetSelfJid(self);
  }
  std::unique_ptr<XmlElement> stanza;
  {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    if (impl_->queue.empty()) return STATE_BLOCKED;
    stanza = std::move(impl_->queue.front());
    impl_->queue.pop_front();
  }
  const Status status = ReadPresence(stanza.get());
  XmppLog(XLOG_XMPP, 254, "[PresencePushTask] status of [%s]: show %d\n", status.jid.Str().c_str(), status.show);
  SignalStatusUpdate(status);
  return STATE_START;
}

int PresencePushTask::Process(int state) {
  if (state == STATE_START) return ProcessStart();
  return XmppTask::Process(state);
}

}  // namespace buzz
