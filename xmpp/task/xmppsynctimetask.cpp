// The server-time task: asks the user's server for its clock (jabber:iq:time)
// and hands the answer's UTC text to the client application, which keeps the
// server time.

#include <cstring>
#include <memory>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmppsynctimetask {

constexpr const char* kNsTime = "jabber:iq:time";
constexpr size_t kUtcLen = 17;
constexpr size_t kServerTimeBodyLen = 255;

// "YYYYMMDDThh:mm:ss": digits where digits belong.
bool IsUtcText(const std::string& text) {
  if (text.size() != kUtcLen) return false;
  for (size_t i = 0; i < kUtcLen; ++i) {
    const char c = text[i];
    if (i == 8) {
      if (c != 'T') return false;
    } else if (i == 11 || i == 14) {
      if (c != ':') return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace xmppsynctimetask

XmppSyncTimeTask::XmppSyncTimeTask(talk_base::TaskParent* parent) : XmppTask(parent, XmppEngine::HL_TYPE) {}

XmppSyncTimeTask::~XmppSyncTimeTask() = default;

void XmppSyncTimeTask::QueryServerTime() {
  using namespace xmppsynctimetask;
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  const Jid own = OwnJid(this);
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  iq.SetAttr(QN_TO, own.domain());
  iq.AddElement(new XmlElement(QName(kNsTime, "query")));
  last_id_ = id;
  sent_tick_ = JGetTickCount();
  SendTaskStanza(this, &iq);
}

bool XmppSyncTimeTask::HandleStanza(const XmlElement* stanza) {
  using namespace xmppsynctimetask;
  if (stanza == nullptr || stanza->Name() != QN_IQ) return false;
  const XmlElement* query = stanza->FirstElement();
  if (query == nullptr || query->Name() != QName(kNsTime, "query")) return false;
  if (stanza->Attr(QN_TYPE) != STR_RESULT || last_id_.empty() || stanza->Attr(QN_ID) != last_id_) return false;
  if (!IsFromOwnServer(this, stanza)) return false;
  const XmlElement* utc = query->FirstElement();
  if (utc == nullptr || utc->Name().LocalPart() != "utc") return false;
  const std::string text = utc->BodyText();
  if (text.size() != kUtcLen) return false;
  last_id_.clear();
  if (!IsUtcText(text)) {
    XmppLog(XLOG_XMPP, 254, "[XmppSyncTimeTask] server time [%s] is not a time\n", text.c_str());
    return true;
  }
  char body[kServerTimeBodyLen] = {};
  std::memcpy(body, text.data(), kUtcLen);
  auto buffer = std::make_unique<CJingleMsgBuf>();
  buffer->SetBody(body, sizeof body);
  g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_SET_SERVERTIME_NTY, buffer.get());
  return true;
}

}  // namespace buzz
