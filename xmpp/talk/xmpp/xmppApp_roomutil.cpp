// Room pieces shared by the worker and the room stanza tasks.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

std::string RoomJidText(const char* room_id, const char* service) {
  std::string text(room_id, strnlen(room_id, JID_PART_LEN));
  text += '@';
  text.append(service, strnlen(service, JID_PART_LEN));
  return text;
}

std::string OwnFullJidText(CXmppApp* worker) {
  if (worker == nullptr) worker = g_cJingleData.GetXmppApp();
  if (worker != nullptr && worker->GetPump() != nullptr && worker->GetPump()->client() != nullptr &&
      worker->GetPump()->client()->jid().IsValid()) {
    return worker->GetPump()->client()->jid().Str();
  }
  const TJidRecord self = g_cJingleData.GetSelfJid();
  char text[200] = {};
  FormatJid(&self, text, sizeof text);
  return text;
}

buzz::XmlElement* BuildRoomEntryPresenceAs(const char* room_id, const char* service, const std::string& nick,
                                           const char* maxstanzas, const char* since) {
  auto* presence = new buzz::XmlElement(buzz::QN_PRESENCE);
  presence->SetAttr(buzz::QN_TO, SafeUtf8Text(RoomJidText(room_id, service) + "/" + nick));
  const char* show = nullptr;
  {
    JAutoLock lock;
    show = GetPresenceShowName(static_cast<int32_t>(g_cJingleData.m_dwPresence));
  }
  if (show != nullptr) {
    auto* element = new buzz::XmlElement(buzz::QN_SHOW);
    element->SetBodyText(show);
    presence->AddElement(element);
  }
  auto* priority = new buzz::XmlElement(buzz::QN_PRIORITY);
  priority->SetBodyText("1");
  presence->AddElement(priority);
  std::string ext;
  if (g_cJingleData.GetCapsExt(&ext) && !ext.empty()) {
    auto* caps = new buzz::XmlElement(buzz::QName("http://jabber.org/protocol/caps", "c"));
    caps->SetAttr(buzz::QName("", "node"), CLIENT_CAPS_NODE);
    char version[32] = {};
    IpToStr(version, sizeof version, CLIENT_CAPS_VERSION);
    caps->SetAttr(buzz::QName("", "ver"), version);
    caps->SetAttr(buzz::QName("", "ext"), ext);
    presence->AddElement(caps);
  }
  auto* x = new buzz::XmlElement(buzz::QName(NS_MUC, "x"));
  auto* history = new buzz::XmlElement(buzz::QName(NS_MUC, "history"));
  if (maxstanzas != nullptr) history->SetAttr(buzz::QName("", "maxstanzas"), maxstanzas);
  if (since != nullptr) history->SetAttr(buzz::QName("", "since"), since);
  x->AddElement(history);
  presence->AddElement(x);
  return presence;
}

buzz::XmlElement* BuildRoomEntryPresence(const char* room_id, const char* service, const char* maxstanzas,
                                         const char* since, CXmppApp* worker) {
  return BuildRoomEntryPresenceAs(room_id, service, OwnFullJidText(worker), maxstanzas, since);
}

std::string RoomInviteReason(const TRoomRecord& room) {
  std::string reason = INVITE_REASON_MARKER;
  reason += room.bPersistent != 0 ? '1' : '0';
  reason += static_cast<char>('0' + room.dwKind % 10);
  char base64[256] = {};
  uint32_t size = sizeof base64;
  LibJingleEx::EncodeBase64(base64, &size, reinterpret_cast<const uint8_t*>(room.szRoomName), ROOM_NAME_LEN);
  reason += base64;
  return reason;
}

int32_t StanzaErrorCode(const buzz::XmlElement* error) {
  if (error == nullptr) return 0;
  const std::string& code = error->Attr(buzz::QName("", "code"));
  if (!code.empty()) {
    int32_t value = 0;
    for (char c : code) {
      if (c < '0' || c > '9' || value > 99999) return 0;
      value = value * 10 + (c - '0');
    }
    return value;
  }
  static const struct {
    const char* condition;
    int32_t code;
  } kConditions[] = {
      {"bad-request", 400},         {"not-authorized", 401},        {"forbidden", 403},
      {"item-not-found", 404},      {"not-allowed", 405},           {"registration-required", 407},
      {"conflict", 409},            {"internal-server-error", 500}, {"service-unavailable", 503},
  };
  static const char kStanzaErrorNs[] = "urn:ietf:params:xml:ns:xmpp-stanzas";
  for (const buzz::XmlElement* child = error->FirstElement(); child != nullptr; child = child->NextElement()) {
    if (child->Name().Namespace() != kStanzaErrorNs) continue;
    for (const auto& row : kConditions) {
      if (child->Name().LocalPart() == row.condition) return row.code;
    }
  }
  return 0;
}

const uint8_t* WorkerRequestRecord(talk_base::MessageData* data, size_t len, const char* where) {
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr || common->Len() != len) {
    XmppLog(XLOG_XMPP, 100, "[%s] request without its %u-byte record, dropped \n", where,
            static_cast<unsigned>(len));
    return nullptr;
  }
  return static_cast<const uint8_t*>(common->m_pData);
}

std::string RoomRawAttrText(const char* field) { return XmlEscape(SafeUtf8Text(field, JID_PART_LEN)); }

std::string RoomRawLeaveText(const char* room_id, const char* service) {
  return "<presence to='" + RoomRawAttrText(room_id) + "@" + RoomRawAttrText(service) + "' type='unavailable'/>";
}

std::string RoomRawRevokeText(const char* room_id, const char* service, const TJidRecord& member) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  return std::string("<iq  id='") + id + "' to='" + RoomRawAttrText(room_id) + "@" + RoomRawAttrText(service) +
         "' type='set'><query xmlns='http://jabber.org/protocol/muc#admin'><item jid='" +
         RoomRawAttrText(member.node) + "@" + RoomRawAttrText(member.domain) + "' affiliation='none' /></query></iq>";
}

std::string RoomRawClearSubjectText(const char* room_id, const char* service, const char* id) {
  std::string text = "<message to='" + RoomRawAttrText(room_id) + "@" + RoomRawAttrText(service) + "' type='groupchat'";
  if (id != nullptr) text += std::string(" id='") + XmlEscape(SafeUtf8Text(id)) + "'";
  return text + "><subject/></message>";
}

void ReleaseRoomPictures(CXmppApp* worker) {
  if (worker == nullptr) return;
  for (TRoomPictureSend* entry : worker->m_vRoomPictures) {
    if (entry->pFile != nullptr) std::fclose(static_cast<FILE*>(entry->pFile));
    delete entry;
  }
  worker->m_vRoomPictures.clear();
  worker->m_szLastPicStepId[0] = '\0';
  worker->m_dwLastPicStepTick = 0;
}

bool RoomHasOccupant(const TRoomRecord& room, const TJidRecord& jid, const TRoomParticipant* except) {
  for (const TRoomParticipant* p : room.participants) {
    if (p != except && IsSameBareJid(p->jid, jid)) return true;
  }
  return false;
}
