// The worker's room entry, history marks, room pictures, re-invitations, member lists and file sessions.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace xmppapp_roomentry_cpp {

// The ring of a room: 201 slots; the history save carries the last 100 ids.
constexpr uint32_t kRoomEntryRingSlots = 201;
constexpr uint32_t kRoomEntryHistoryIds = 100;
// A room picture: blocks of at most this many bytes, Base64 into the text
// buffer; a step not confirmed for this long ends the send.
constexpr size_t kRoomEntryPicBlock = 16384;
constexpr uint32_t kRoomEntryPicText = 32768;
constexpr uint64_t kRoomEntryPicStallMs = 40000;

std::string RoomEntryText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// The conference service the worker's client learned (empty when none).
std::string RoomEntryConference(XmppPump* pump) {
  if (pump == nullptr || pump->client() == nullptr) return std::string();
  return pump->client()->ConferenceJid();
}

// A room record a request names by its handle, when it is still listed
// (the data lock held by the caller).
TRoomRecord* RoomEntryListedRoom(talk_base::MessageData* data) {
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr) return nullptr;
  auto* room = static_cast<TRoomRecord*>(common->m_pData);
  return g_cJingleData.IsRoomHandleValid(room) ? room : nullptr;
}

bool RoomEntryHeld(const TRoomTalks& talks) {
  for (const TPersistentRoom& entry : g_cJingleData.m_vPersistentRooms) {
    if (strncmp(entry.szRoomId, talks.szRoomId, sizeof entry.szRoomId) == 0 &&
        strncmp(entry.szService, talks.szService, sizeof entry.szService) == 0)
      return true;
  }
  return false;
}

}  // namespace xmppapp_roomentry_cpp

using namespace xmppapp_roomentry_cpp;

// ---------------------------------------------------------------- the rooms' history marks

buzz::XmlElement* BuildChatRoomHistory(bool held_only) {
  auto history = std::make_unique<buzz::XmlElement>(buzz::QName(NS_QUORVAN_CHATROOM_HISTORY, "history"));
  JAutoLock lock;
  history->SetAttr(buzz::QName("", "version"), std::to_string(g_cJingleData.m_dwChatRoomHistoryVersion));
  for (const TRoomTalks* talks : g_cJingleData.m_vRoomTalks) {
    if (held_only && !RoomEntryHeld(*talks)) continue;
    auto* room = new buzz::XmlElement(buzz::QName("", "groupchat"));
    room->SetAttr(buzz::QName("", "id"), RoomEntryText(talks->szRoomId, sizeof talks->szRoomId));
    room->SetAttr(buzz::QName("", "service"), RoomEntryText(talks->szService, sizeof talks->szService));
    const TMessageIdRing& ring = talks->ring;
    const uint32_t start = ring.dwHead % kRoomEntryRingSlots;
    const uint32_t used = (ring.dwTail % kRoomEntryRingSlots + kRoomEntryRingSlots - start) % kRoomEntryRingSlots;
    const uint32_t skip = used > kRoomEntryHistoryIds ? used - kRoomEntryHistoryIds : 0;
    for (uint32_t i = skip; i < used; ++i) {
      const char* id = ring.aszIds[(start + i) % kRoomEntryRingSlots];
      auto* item = new buzz::XmlElement(buzz::QName("", "item"));
      item->SetBodyText(RoomEntryText(id, sizeof ring.aszIds[0]));
      room->AddElement(item);
    }
    history->AddElement(room);
  }
  return history.release();
}

void CXmppApp::SavePrivateData(char* id, size_t size) {
  if (id == nullptr || size == 0) {
    XmppLog(XLOG_XMPP, 1, "[CXmppApp::SavePrivateData] no id buffer given\n");
    return;
  }
  id[0] = '\0';
  char iq_id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(iq_id, sizeof iq_id, "green");
  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq.SetAttr(buzz::QN_ID, iq_id);
  auto* query = new buzz::XmlElement(buzz::QName("jabber:iq:private", "query"));
  query->AddElement(BuildChatRoomHistory(m_bPersistentRoomsResponsed != 0));
  iq.AddElement(query);
  if (pump_->client() == nullptr) return;
  SendStanza(&iq);
  CopyXmppText(iq_id, id, size);
}

// ---------------------------------------------------------------- room entry

void CXmppApp::OnCreateUniqueRoom(talk_base::MessageData* data) {
  if (data == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnCreateUniqueRoom msg data is null !\n", StateName(m_dwState));
    return;
  }
  const std::string service = RoomEntryConference(pump_);
  if (service.empty()) return;
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  JAutoLock lock;
  TRoomRecord* room = RoomEntryListedRoom(data);
  if (room == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnCreateUniqueRoom: the room is no longer listed, nothing sent\n",
            StateName(m_dwState));
    return;
  }
  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_GET);
  iq.SetAttr(buzz::QN_ID, id);
  iq.SetAttr(buzz::QN_TO, SafeUtf8Text(service));
  iq.AddElement(new buzz::XmlElement(buzz::QName(NS_MUC_UNIQUE, "unique")));
  XmppLog(XLOG_IF, 254, "CXmppApp::OnCreateUniqueRoom [%s] [%s]", service.c_str(), id);
  if (pump_->client() != nullptr) SendStanza(&iq);
  CopyXmppText(id, room->szPendingRequestId, sizeof room->szPendingRequestId);
  CopyXmppText(service.c_str(), room->roomJid.domain, sizeof room->roomJid.domain);
}

void CXmppApp::OnCreateOrEnterRoom(talk_base::MessageData* data) {
  if (data == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnCreateOrEnterRoom msg data is null !\n", StateName(m_dwState));
    return;
  }
  const std::string service = RoomEntryConference(pump_);
  if (service.empty()) return;
  std::unique_ptr<buzz::XmlElement> presence;
  {
    JAutoLock lock;
    TRoomRecord* room = RoomEntryListedRoom(data);
    if (room == nullptr) {
      XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnCreateOrEnterRoom: the room is no longer listed, nothing sent\n",
              StateName(m_dwState));
      return;
    }
    CopyXmppText(service.c_str(), room->roomJid.domain, sizeof room->roomJid.domain);
    const std::string requested = RoomEntryText(room->szRequestedService, sizeof room->szRequestedService);
    const std::string room_id = RoomEntryText(room->roomJid.node, sizeof room->roomJid.node);
    presence.reset(BuildRoomEntryPresence(room_id.c_str(), requested.empty() ? service.c_str() : requested.c_str(),
                                          "0", nullptr));
  }
  SendStanza(presence.get());
}

void CXmppApp::OnEnterPersistentRoom(talk_base::MessageData* data) {
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr || common->Len() < sizeof(TJidRecord)) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnEnterPersistentRoom msg data is null !\n", StateName(m_dwState));
    return;
  }
  if (RoomEntryConference(pump_).empty()) return;
  TJidRecord request = {};
  std::memcpy(&request, common->m_pData, sizeof request);
  // The room's node and domain as whole 64-byte keys, as the other handlers take them.
  const std::string node = RoomEntryText(request.node, sizeof request.node);
  const std::string domain = RoomEntryText(request.domain, sizeof request.domain);
  std::unique_ptr<buzz::XmlElement> presence;
  {
    JAutoLock lock;
    TRoomRecord* room = g_cJingleData.FindRoom(domain.c_str(), node.c_str());
    if (room == nullptr) {
      XmppLog(XLOG_XMPP, 1, "[CXmppApp::OnEnterPersistentRoom] Get room failed!\n");
      return;
    }
    if (room->dwState != ROOM_STATE_AVAILABLE && room->dwState != ROOM_STATE_HOLD_PERSISTENT) {
      XmppLog(XLOG_XMPP, 1, "[CXmppApp::OnEnterPersistentRoom] Room state wrong[%d]!\n",
              static_cast<int>(room->dwState));
      return;
    }
    const std::string room_id = RoomEntryText(room->roomJid.node, sizeof room->roomJid.node);
    const std::string service = RoomEntryText(room->roomJid.domain, sizeof room->roomJid.domain);
    if (room->dwLastMsgTime != 0) {
      char since[32] = {};
      FormatUtcStamp(since, sizeof since, room->dwLastMsgTime);
      presence.reset(BuildRoomEntryPresence(room_id.c_str(), service.c_str(), nullptr, since));
    } else {
      presence.reset(BuildRoomEntryPresence(room_id.c_str(), service.c_str(), "100", nullptr));
    }
    if (room->bHistoryMark != 0) room->bDropHistory = 1;
  }
  SendStanza(presence.get());
}

void CXmppApp::OnEnterEnterpriseRoom() {
  if (pump_->client() == nullptr) return;
  const std::string service = RoomEntryConference(pump_);
  if (service.empty()) return;
  std::unique_ptr<buzz::XmlElement> presence;
  {
    JAutoLock lock;
    const std::string name =
        RoomEntryText(g_cJingleAppLists.szEnterpriseRoom, sizeof g_cJingleAppLists.szEnterpriseRoom);
    if (name.empty() || g_cJingleData.FindRoomByJid(name.c_str(), service.c_str()) != nullptr) return;
    presence.reset(BuildRoomEntryPresence(name.c_str(), service.c_str(), "0", nullptr));
    TRoomRecord* room = g_cJingleData.AddRoom(nullptr, 0, ROOM_STATE_ON_PRESENCE, ROOM_KIND_ENTERPRISE, 0);
    if (room == nullptr) return;
    CopyXmppText(name.c_str(), room->roomJid.node, sizeof room->roomJid.node);
    CopyXmppText(service.c_str(), room->roomJid.domain, sizeof room->roomJid.domain);
  }
  SendStanza(presence.get());
}

// ---------------------------------------------------------------- room pictures

void CXmppApp::OnSendRoomPicture(talk_base::MessageData* data) {
  auto* request = dynamic_cast<SendRoomPictureMsg*>(data);
  if (request == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnSendRoomPicture msg data is null !\n", StateName(m_dwState));
    return;
  }
  auto* entry = new TRoomPictureSend();
  CopyXmppText(request->szRoomId, entry->szRoomId, sizeof entry->szRoomId);
  CopyXmppText(request->szService, entry->szService, sizeof entry->szService);
  CopyXmppText(request->szPath, entry->szPath, sizeof entry->szPath);
  entry->dwBlockSize = request->dwSize;
  CopyXmppText(request->szPicId, entry->szSid, sizeof entry->szSid);
  entry->bOverwrite = request->dwExtra;
  m_vRoomPictures.push_back(entry);
  SendRoomPictureNextStep(nullptr);
}

void CXmppApp::SendRoomPictureNextStep(const char* answered_id) {
  // An entry that cannot go on is dropped and the next one takes its step.
  auto drop_front = [this] {
    TRoomPictureSend* front = m_vRoomPictures.front();
    if (front->pFile != nullptr) std::fclose(static_cast<FILE*>(front->pFile));
    delete front;
    m_vRoomPictures.erase(m_vRoomPictures.begin());
  };
  while (!m_vRoomPictures.empty() && pump_->client() != nullptr) {
    if (answered_id != nullptr && m_szLastPicStepId[0] != '\0' &&
        strncmp(answered_id, m_szLastPicStepId, sizeof m_szLastPicStepId) != 0)
      return;
    TRoomPictureSend* entry = m_vRoomPictures.front();
    std::unique_ptr<buzz::XmlElement> message;
    char id[MAX_RAND_ID_LENGTH] = {};
    {
      JAutoLock lock;
      TRoomRecord* room = entry->szService[0] != '\0'
                              ? g_cJingleData.FindRoomByJid(entry->szRoomId, entry->szService)
                              : g_cJingleData.FindRoom(nullptr, entry->szRoomId);
      if (room == nullptr) {
        drop_front();
        continue;
      }
      GenerateRoomMsgId(room, id, sizeof id);
      message = std::make_unique<buzz::XmlElement>(buzz::QN_MESSAGE);
      message->SetAttr(buzz::QN_TYPE, buzz::STR_GROUPCHAT);
      message->SetAttr(buzz::QN_TO, SafeUtf8Text(RoomJidText(room->roomJid.node, room->roomJid.domain)));
      message->SetAttr(buzz::QN_ID, id);
    }
    const std::string sid = RoomEntryText(entry->szSid, sizeof entry->szSid);
    if (entry->dwStep == 0) {
      FILE* file = std::fopen(entry->szPath, "rb");
      if (file == nullptr) {
        drop_front();
        continue;
      }
      entry->pFile = file;
      const char* slash = std::strrchr(entry->szPath, '/');
      auto* open = new buzz::XmlElement(buzz::QName(NS_IBB, "open"));
      open->SetAttr(buzz::QName("", "block-size"), std::to_string(entry->dwBlockSize));
      open->SetAttr(buzz::QName("", "sid"), sid);
      open->SetAttr(buzz::QName("", "name"), SafeUtf8Text(slash != nullptr ? slash + 1 : entry->szPath));
      if (entry->bOverwrite != 0) open->SetAttr(buzz::QName("", "overwrite"), "true");
      message->AddElement(open);
      entry->dwStep = 1;
    } else {
      if (JGetTickCount() - m_dwLastPicStepTick >= kRoomEntryPicStallMs) {
        drop_front();
        continue;
      }
      // Blocks no larger than the size the open announced.
      const size_t block_size = entry->dwBlockSize > 0 && entry->dwBlockSize < kRoomEntryPicBlock
                                    ? entry->dwBlockSize
                                    : kRoomEntryPicBlock;
      auto block = std::make_unique<uint8_t[]>(block_size);
      auto* file = static_cast<FILE*>(entry->pFile);
      const size_t got = std::fread(block.get(), 1, block_size, file);
      if (got == 0 && std::ferror(file) != 0) {
        // A file that cannot be read is no finished picture: no close.
        XmppLog(XLOG_XMPP, 100, "[CXmppApp::SendRoomPictureNextStep] picture [%s] could not be read, send ended\n",
                sid.c_str());
        drop_front();
        continue;
      }
      if (got > 0) {
        auto text = std::make_unique<char[]>(kRoomEntryPicText);
        uint32_t size = kRoomEntryPicText;
        if (LibJingleEx::EncodeBase64(text.get(), &size, block.get(), static_cast<uint32_t>(got)) != 0) {
          XmppLog(XLOG_XMPP, 1, "[CXmppApp::SendRoomPictureNextStep] a block could not be encoded, send ended\n");
          drop_front();
          continue;
        }
        auto* element = new buzz::XmlElement(buzz::QName(NS_IBB, "data"));
        element->SetAttr(buzz::QName("", "seq"), std::to_string(entry->dwSeq));
        element->SetAttr(buzz::QName("", "sid"), sid);
        element->SetBodyText(std::string(text.get(), strnlen(text.get(), size)));
        message->AddElement(element);
        ++entry->dwSeq;
      } else {
        auto* close = new buzz::XmlElement(buzz::QName(NS_IBB, "close"));
        close->SetAttr(buzz::QName("", "sid"), sid);
        message->AddElement(close);
        drop_front();
      }
    }
    SendStanza(message.get());
    CopyXmppText(id, m_szLastPicStepId, sizeof m_szLastPicStepId);
    m_dwLastPicStepTick = JGetTickCount();
    return;
  }
}

// ---------------------------------------------------------------- re-invitations and member lists

void CXmppApp::ReinviteAbsentMembers() {
  if (pump_->client() == nullptr) return;
  std::vector<std::unique_ptr<buzz::XmlElement>> invitations;
  {
    JAutoLock lock;
    TJidRecord self = g_cJingleData.GetSelfJid();
    char own_bare[256] = {};
    self.resource[0] = '\0';
    FormatJid(&self, own_bare, sizeof own_bare);
    for (const TRoomRecord* room : g_cJingleData.m_Rooms) {
      if (room->dwState != ROOM_STATE_AVAILABLE || room->dwKind != ROOM_KIND_CHAT || room->bPersistent == 0) continue;
      const std::string reason = RoomInviteReason(*room);
      const std::string room_jid = RoomJidText(room->roomJid.node, room->roomJid.domain);
      for (const TRoomMemberItem* member : room->members) {
        bool skip = false;
        for (const TRoomParticipant* present : room->participants) skip = skip || IsSameBareJid(present->jid, member->jid);
        for (const TJidRecord* quit : room->noReinvite) skip = skip || IsSameBareJid(*quit, member->jid);
        if (skip) continue;
        TJidRecord bare = member->jid;
        bare.resource[0] = '\0';
        const TMemberGroup* contact = g_cJingleData.FindMemberGroup(bare);
        if (contact == nullptr || contact->resources.empty()) continue;
        char to[256] = {};
        FormatJid(&member->jid, to, sizeof to);
        char id[MAX_RAND_ID_LENGTH] = {};
        GenerateRandomId(id, sizeof id, "green");
        auto message = std::make_unique<buzz::XmlElement>(buzz::QN_MESSAGE);
        message->SetAttr(buzz::QN_TYPE, buzz::STR_HEADLINE);
        message->SetAttr(buzz::QN_ID, id);
        message->SetAttr(buzz::QN_TO, SafeUtf8Text(to, sizeof to));
        auto* user = new buzz::XmlElement(buzz::QName(NS_MUC_USER, "x"));
        auto* invite = new buzz::XmlElement(buzz::QName(NS_MUC_USER, "invite"));
        invite->SetAttr(buzz::QName("", "from"), SafeUtf8Text(own_bare, sizeof own_bare));
        auto* why = new buzz::XmlElement(buzz::QName(NS_MUC_USER, "reason"));
        why->SetBodyText(reason);
        invite->AddElement(why);
        user->AddElement(invite);
        message->AddElement(user);
        auto* conference = new buzz::XmlElement(buzz::QName(NS_X_CONFERENCE, "x"));
        conference->SetAttr(buzz::QName("", "jid"), SafeUtf8Text(room_jid));
        message->AddElement(conference);
        invitations.push_back(std::move(message));
      }
    }
  }
  for (const auto& message : invitations) SendStanza(message.get());
}

void CXmppApp::OnGetRoomMembers(talk_base::MessageData* data) {
  auto* request = dynamic_cast<SubjectDelayMsg*>(data);
  if (request == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnGetRoomMembers msg data is null !\n", StateName(m_dwState));
    return;
  }
  if (pump_->client() == nullptr) return;
  request->szRoomId[sizeof request->szRoomId - 1] = request->szService[sizeof request->szService - 1] = '\0';
  JAutoLock lock;
  TRoomRecord* room = g_cJingleData.FindRoomByJid(request->szRoomId, request->szService);
  if (room == nullptr || room->dwKind != ROOM_KIND_CHAT || room->bMembersAsked != 0) return;
  if (room->nAffiliation != ROOM_AFFILIATION_OWNER && room->nAffiliation != ROOM_AFFILIATION_ADMIN) return;
  QueryRoomAffiliations(pump_->client(), room);
  room->bMembersAsked = 1;
}

// ---------------------------------------------------------------- file sessions

void CXmppApp::OnCreateFileSession(talk_base::MessageData* data) {
  auto* share = dynamic_cast<ShareData*>(data);
  if (share == nullptr || share->m_pFileShareClient == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnCreateFileSession msg data is null !\n", StateName(m_dwState));
    return;
  }
  // The pump's list owns the client from here until the transfer ends.
  FileShareClient* client = share->Release();
  if (pump_->CreateFileShare(client, share->m_jid, share->m_manifest, share->m_szFolder)) return;
  // No peer-to-peer session client (file sharing is off, or no stream): the
  // caller learns that the transfer did not start.
  XmppLog(XLOG_XMPP, 100, "Xmpp[%s]: no file session client, transfer failed\n", StateName(m_dwState));
  pump_->FailFileShare(client, 0);
}

void CXmppApp::OnAcceptFileSession(talk_base::MessageData* data) {
  auto* session = dynamic_cast<SessionData*>(data);
  if (session == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnAcceptFileSession msg data is null !\n", StateName(m_dwState));
    return;
  }
  session->m_szFolder[sizeof session->m_szFolder - 1] = '\0';
  if (!pump_->AcceptFileShare(session->m_dwSession, session->m_szFolder)) {
    XmppLog(XLOG_XMPP, 100, "Xmpp[%s]: OnAcceptFileSession: no file session [%llu] to accept\n",
            StateName(m_dwState), static_cast<unsigned long long>(session->m_dwSession));
  }
}

void CXmppApp::OnDeclineFileSession(talk_base::MessageData* data) {
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnDeclineFileSession msg data is null !\n", StateName(m_dwState));
    return;
  }
  // A client ended since the request was made is no longer listed: nothing
  // is declined.
  if (!pump_->DeclineFileShare(static_cast<FileShareClient*>(common->m_pData))) {
    XmppLog(XLOG_XMPP, 100, "Xmpp[%s]: OnDeclineFileSession: no file session to decline\n", StateName(m_dwState));
  }
}

void CXmppApp::OnCancelFileSession(talk_base::MessageData* data) {
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnCancelFileSession msg data is null !\n", StateName(m_dwState));
    return;
  }
  // A client ended since the request was made is no longer listed: the pump
  // leaves it alone.
  pump_->EndFileShareClient(static_cast<FileShareClient*>(common->m_pData), true, true, 0);
}
