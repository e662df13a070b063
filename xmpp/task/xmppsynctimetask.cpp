// The server-time task: asks the user's server for its clock (jabber:iq:time)
// and keeps the answer, with half the round trip credited, as the client's
// server time.

#include <cstdint>
#include <string>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmppsynctimetask {

constexpr const char* kNsTime = "jabber:iq:time";
constexpr size_t kUtcLen = 17;

}  // namespace xmppsynctimetask

// Seconds since the epoch of a "YYYYMMDDThh:mm:ss" UTC text (the client's one
// parser of it, whatever the local zone); 0 when it is no time.
uint64_t ServerSecondsOfUtc(const std::string& text) {
  uint32_t seconds = 0;
  if (text.size() != xmppsynctimetask::kUtcLen || !ParseUtcTime17(text.c_str(), &seconds)) return 0;
  return seconds;
}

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
  XmppLog(XLOG_XMPP, 254, "[XmppSyncTimeTask] time query [%s]\n", id);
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
  const uint64_t seconds = ServerSecondsOfUtc(text);
  if (seconds == 0) {
    XmppLog(XLOG_XMPP, 254, "[XmppSyncTimeTask] server time [%s] is not a time\n", text.c_str());
    return true;
  }
  // The answer's time held half a round trip ago.
  const uint64_t now = JGetTickCount();
  const uint64_t tick = now - (now - sent_tick_) / 2;
  g_cJingleData.SetServerTime(seconds, tick);
  XmppLog(XLOG_XMPP, 254, "[XmppSyncTimeTask] server time %llu at tick %llu\n",
          static_cast<unsigned long long>(seconds), static_cast<unsigned long long>(tick));
  return true;
}

}  // namespace buzz
