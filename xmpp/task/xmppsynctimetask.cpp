// The server-time task: asks the user's server for its clock (jabber:iq:time)
// and keeps the answer, with half the round trip credited, as the client's
// server time.

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace xmppsynctimetask {

constexpr const char* kNsTime = "jabber:iq:time";
constexpr size_t kUtcLen = 17;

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

int Field(const std::string& text, size_t at, size_t len) { return std::atoi(text.substr(at, len).c_str()); }

}  // namespace xmppsynctimetask

// Seconds since the epoch of a "YYYYMMDDThh:mm:ss" UTC text; 0 when it is no
// time.
uint64_t ServerSecondsOfUtc(const std::string& text) {
  using namespace xmppsynctimetask;
  if (!IsUtcText(text)) return 0;
  std::tm tm = {};
  tm.tm_year = Field(text, 0, 4) - 1900;
  tm.tm_mon = Field(text, 4, 2) - 1;
  tm.tm_mday = Field(text, 6, 2);
  tm.tm_hour = Field(text, 9, 2);
  tm.tm_min = Field(text, 12, 2);
  tm.tm_sec = Field(text, 15, 2);
  const time_t seconds = timegm(&tm);
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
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
