// The worker's vCard and screened-room handlers, and the pump's way to the
// vCard task.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppvcardtask.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace xmppApp_vcard_cpp {

constexpr const char* kVcardAppNsPrivacy = "jabber:iq:privacy";
constexpr uint32_t kVcardAppMaxScreened = 148;

// The record of a CommonMsg of exactly `len` bytes, else null.
const uint8_t* VcardAppRecord(talk_base::MessageData* data, size_t len) {
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr || common->Len() != len) return nullptr;
  return static_cast<const uint8_t*>(common->m_pData);
}

buzz::XmlElement* VcardAppPrivacySet(buzz::XmlElement* child) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  auto* iq = new buzz::XmlElement(buzz::QN_IQ);
  iq->SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq->SetAttr(buzz::QN_ID, id);
  auto* query = new buzz::XmlElement(buzz::QName(kVcardAppNsPrivacy, "query"));
  query->AddElement(child);
  iq->AddElement(query);
  return iq;
}

}  // namespace xmppApp_vcard_cpp

void XmppPump::GetVCard(const TJidRecord* jid) {
  if (vcard_task_ != nullptr) vcard_task_->RequestVCard(jid);
}

void XmppPump::SetVCard(const TVCard& card) {
  if (vcard_task_ != nullptr) vcard_task_->SetVCard(card);
}

void CXmppApp::OnGetVCard(talk_base::MessageData* data) {
  using namespace xmppApp_vcard_cpp;
  // No record: the user's own card.
  if (data == nullptr) {
    pump_->GetVCard(nullptr);
    return;
  }
  const uint8_t* record = VcardAppRecord(data, sizeof(TJidRecord));
  if (record == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnGetVCard msg data is null !\n", StateName(m_dwState));
    return;
  }
  TJidRecord jid;
  std::memcpy(&jid, record, sizeof jid);
  jid.node[JID_PART_LEN - 1] = jid.domain[JID_PART_LEN - 1] = jid.resource[JID_PART_LEN - 1] = '\0';
  pump_->GetVCard(&jid);
}

void CXmppApp::OnSetVCard(talk_base::MessageData* data) {
  using namespace xmppApp_vcard_cpp;
  const uint8_t* record = VcardAppRecord(data, sizeof(TVCard));
  if (record == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnSetVCard msg data is null !\n", StateName(m_dwState));
    return;
  }
  auto card = std::make_unique<TVCard>();
  std::memcpy(card.get(), record, sizeof *card);
  pump_->SetVCard(*card);
}

void CXmppApp::OnScreenChatrooms(talk_base::MessageData* /*data*/) {
  using namespace xmppApp_vcard_cpp;
  if (pump_ == nullptr || pump_->client() == nullptr) return;
  std::string resource = pump_->client()->jid().resource();
  if (resource.empty()) resource = g_cJingleData.GetSelfJid().resource;
  std::vector<TRoomPair> rooms(kVcardAppMaxScreened);
  const uint32_t count = g_cJingleData.GetScreenedChatrooms(rooms.data(), kVcardAppMaxScreened);
  auto* list = new buzz::XmlElement(buzz::QName(kVcardAppNsPrivacy, "list"));
  list->SetAttr(buzz::QName("", "name"), resource);
  for (uint32_t i = 0; i < count && i < kVcardAppMaxScreened; ++i) {
    const TRoomPair& room = rooms[i];
    auto* item = new buzz::XmlElement(buzz::QName(kVcardAppNsPrivacy, "item"));
    item->SetAttr(buzz::QName("", "type"), "jid");
    item->SetAttr(buzz::QName("", "value"), std::string(room.roomId, strnlen(room.roomId, JID_PART_LEN)) + "@" +
                                                std::string(room.service, strnlen(room.service, JID_PART_LEN)));
    item->SetAttr(buzz::QName("", "action"), "deny");
    item->SetAttr(buzz::QName("", "order"), std::to_string(i + 1));
    item->AddElement(new buzz::XmlElement(buzz::QName(kVcardAppNsPrivacy, "message")));
    list->AddElement(item);
  }
  std::unique_ptr<buzz::XmlElement> set_list(VcardAppPrivacySet(list));
  SendStanza(set_list.get());
  auto* active = new buzz::XmlElement(buzz::QName(kVcardAppNsPrivacy, "active"));
  active->SetAttr(buzz::QName("", "name"), resource);
  std::unique_ptr<buzz::XmlElement> set_active(VcardAppPrivacySet(active));
  SendStanza(set_active.get());
}
