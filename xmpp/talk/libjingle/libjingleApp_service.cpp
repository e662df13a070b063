// The client application's Service state: the requests it forwards to the
// worker, status, readiness with the held invitations and delayed room
// events, held persistent rooms, the chat-room history file, screened rooms,
// server time and the move of received files.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "fileshare/fileShareSession.h"
#include "fileshare/innerTypes.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/libjingleApp_ins.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/stream.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "xmpp/libjingleex.h"

namespace {

constexpr uint32_t kSvcRoomsPerBatch = 61;
constexpr size_t kSvcNotifyBufferMax = 20000;
constexpr uint32_t kSvcRoomStateOnInviting = 6;
constexpr uint32_t kSvcRoomStateHolding = 10;
constexpr const char kSvcScreenedKey[] = "_screened_chatrooms_";

void SvcNotify(uint32_t id, const void* data, uint32_t len) {
  if (g_pfnOnMessage != nullptr) g_pfnOnMessage(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, len);
}

// Notifications gathered under the data lock and raised once it is let go
// (the caller's callback may call the API, which takes other locks first).
class SvcNoteQueue {
 public:
  void Add(uint32_t id, const void* data, uint32_t len) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    notes_.push_back({id, std::vector<uint8_t>(bytes, bytes + len)});
  }
  void RaiseAll() {
    for (const Note& note : notes_) SvcNotify(note.id, note.bytes.data(), static_cast<uint32_t>(note.bytes.size()));
    notes_.clear();
  }

 private:
  struct Note {
    uint32_t id;
    std::vector<uint8_t> bytes;
  };
  std::vector<Note> notes_;
};


std::string SvcJidText(const TJidRecord& jid) {
  char text[200] = {};
  FormatJid(&jid, text, sizeof(text));
  return text;
}

}  // namespace

// ---------------------------------------------------------------- requests

bool CLibJingleIns::OnServiceRequest(const CMessage* msg) {
  const uint16_t event = msg->event;
  auto copy_to = [&](uint16_t len, uint32_t message_id) {
    if (CheckLen(msg, len)) JingleForwardToXmpp(message_id, CommonMsg::CopyOf(BodyOf(msg).data, len));
  };
  switch (event) {
    case EV_MT_JINGLE_SEND_P2PMSG_CMD: {
      if (!CheckLen(msg, 3504)) return true;
      const uint8_t* body = BodyOf(msg).data;
      auto* record = new TJingleChatRecord();
      std::memcpy(&record->jid, body, sizeof(TJidRecord));
      std::memcpy(&record->msg, body + 192, sizeof(TChatMessage));
      uint32_t time = 0;
      uint32_t serial = 0;
      std::memcpy(&time, body + 3496, 4);
      std::memcpy(&serial, body + 3500, 4);
      record->dwTime = time;
      record->dwSerial = serial;
      {
        JAutoLock lock;
        TJidRecord bare = record->jid;
        std::memset(bare.resource, 0, sizeof(bare.resource));
        // Only a contact a chat state was sent to has one to reset: a message
        // to anyone else adds no entry to the presence table.
        if (TMemberGroup* contact = g_cJingleData.FindMemberGroup(bare)) contact->dwChatStateTo = 0;
      }
      JingleForwardToXmpp(EV_JINGLE_XMPP_SEND_P2PMSG_CMD, CommonMsg::Owning(record));
      return true;
    }
    case EV_MT_JINGLE_SEND_CHARSTATE_CMD: {
      if (!CheckLen(msg, sizeof(TJingleJidValue))) return true;
      TJingleJidValue value;
      std::memcpy(&value, BodyOf(msg).data, sizeof(value));
      {
        JAutoLock lock;
        TJidRecord bare = value.jid;
        std::memset(bare.resource, 0, sizeof(bare.resource));
        TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(bare);
        if (contact != nullptr) {
          if (contact->dwChatStateTo == value.dwValue) return true;
          contact->dwChatStateTo = value.dwValue;
        }
      }
      JingleForwardToXmpp(EV_JINGLE_XMPP_SEND_CHARSTATE_CMD, CommonMsg::CopyOf(&value, sizeof(value)));
      return true;
    }
    case EV_MT_JINGLE_ACCEPT_FRIEND_CMD: {
      if (!CheckLen(msg, sizeof(TJingleJidValue))) return true;
      TJingleJidValue value;
      std::memcpy(&value, BodyOf(msg).data, sizeof(value));
      if (value.dwValue == 1) {
        JAutoLock lock;
        auto& list = g_cJingleData.m_vStatusRequesters;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const TPeerEntry& entry) { return IsSameBareJid(entry.jid, value.jid); }),
                   list.end());
      }
      JingleForwardToXmpp(EV_JINGLE_XMPP_ACCEPT_FRIEND_CMD, CommonMsg::CopyOf(&value, sizeof(value)));
      return true;
    }
    case EV_MT_JINGLE_SET_STATUS_CMD:
      OnSetStatus(msg);
      return true;
    case EV_MT_JINGLE_CREATE_UNIQUEROOM_CMD:
    case EV_MT_JINGLE_CREATEORENTERROOM_CMD: {
      if (!CheckLen(msg, 8)) return true;
      uint64_t room = 0;
      std::memcpy(&room, BodyOf(msg).data, 8);
      JingleForwardToXmpp(event == EV_MT_JINGLE_CREATE_UNIQUEROOM_CMD ? EV_JINGLE_XMPP_CREATE_UNIQUEROOM_CMD
                                                                      : EV_JINGLE_XMPP_CREATEORENTERROOM_CMD,
                          new CommonMsg(reinterpret_cast<void*>(static_cast<uintptr_t>(room))));
      return true;
    }
    case EV_MT_JINGLE_ENTER_PERSISTENTROOM_CMD:
      copy_to(192, EV_JINGLE_XMPP_ENTER_PERSISTENTROOM_CMD);
      return true;
    case EV_MT_JINGLE_QUITROOM_CMD:
      copy_to(192, EV_JINGLE_XMPP_QUITROOM_CMD);
      return true;
    case EV_MT_JINGLE_DESTROYROOM_CMD:
      copy_to(192, EV_JINGLE_XMPP_DESTROYROOM_CMD);
      return true;
    case EV_MT_JINGLE_QUERYCONFROOM_CMD:
      copy_to(192, EV_JINGLE_XMPP_QUERYCONFROOM_CMD);
      return true;
    case EV_MT_JINGLE_TEMPSUBSCRIBE_CMD:
      copy_to(192, EV_JINGLE_XMPP_TEMPSUBSCRIBE_CMD);
      return true;
    case EV_MT_JINGLE_INVITE_PARTICIPANT_CMD:
      copy_to(320, EV_JINGLE_XMPP_INVITE_PARTICIPANT_CMD);
      return true;
    case EV_MT_JINGLE_KICK_ROOMMEMBER_CMD:
      copy_to(320, EV_JINGLE_XMPP_KICK_ROOMMEMBER_CMD);
      return true;
    case EV_MT_JINGLE_ACCEPTINVITE_CMD: {
      if (!CheckLen(msg, sizeof(TJingleJidValue))) return true;
      TJingleJidValue value;
      std::memcpy(&value, BodyOf(msg).data, sizeof(value));
      value.jid.node[63] = value.jid.domain[63] = '\0';
      if (value.dwValue != 0) {
        JingleForwardToXmpp(EV_JINGLE_XMPP_ACCEPTINVITE_CMD, CommonMsg::CopyOf(&value.jid, sizeof(TJidRecord)));
        return true;
      }
      delete g_cJingleData.RemoveRoom(value.jid.node, value.jid.domain);
      XmppLog(XLOG_JINGLE, 100, "拒绝加入讨论组[%s@%s]\n", value.jid.node, value.jid.domain);
      return true;
    }
    case EV_MT_JINGLE_SEND_ROOMMESSAGE_CMD:
      copy_to(sizeof(TJingleChatRecord), EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD);
      return true;
    case EV_MT_JINGLE_SET_ROOMNAME_CMD:
      copy_to(sizeof(TJingleRoomName), EV_JINGLE_XMPP_SET_ROOMNAME_CMD);
      return true;
    case EV_MT_JINGLE_SEND_ROOMPICTURE_CMD: {
      if (!CheckLen(msg, 440)) return true;
      const uint8_t* body = BodyOf(msg).data;
      auto* picture = new SendRoomPictureMsg();
      std::memcpy(picture->szRoomId, body + 8, 64);
      std::memcpy(picture->szService, body + 72, 64);
      std::memcpy(picture->szPath, body + 136, 256);
      std::memcpy(&picture->dwSize, body + 392, 8);
      std::memcpy(picture->szPicId, body + 400, 32);
      std::memcpy(&picture->dwExtra, body + 432, 4);
      picture->szRoomId[63] = picture->szService[63] = picture->szPath[255] = picture->szPicId[31] = '\0';
      JingleForwardToXmpp(EV_JINGLE_XMPP_SEND_ROOMPICTURE_CMD, picture);
      return true;
    }
    case EV_MT_JINGLE_NOTIFYINVITERDECLINE_CMD:
      copy_to(sizeof(TJingleInviterDecline), EV_JINGLE_XMPP_NOTIFYINVITERDECLINE_CMD);
      return true;
    case EV_MT_JINGLE_SCREENCHATROOMSMSG_CMD:
    case EV_MT_JINGLE_UNSCREENCHATROOMSMSG_CMD: {
      if (!CheckLen(msg, sizeof(TJingleScreenRooms))) return true;
      auto body = std::make_unique<TJingleScreenRooms>();
      std::memcpy(body.get(), BodyOf(msg).data, sizeof(TJingleScreenRooms));
      const uint64_t count = std::min<uint64_t>(body->dwCount, 148);
      for (uint64_t i = 0; i < count; ++i) {
        TRoomPair& pair = body->rooms[i];
        pair.roomId[63] = pair.service[63] = '\0';
        if (event == EV_MT_JINGLE_SCREENCHATROOMSMSG_CMD)
          g_cJingleData.AddScreenedChatroom(pair.roomId, pair.service);
        else
          g_cJingleData.DelScreenedChatroom(pair.roomId, pair.service);
      }
      JingleForwardToXmpp(EV_JINGLE_XMPP_SCREENCHATROOMSMSG_CMD);
      return true;
    }
    case EV_MT_JINGLE_GET_ROOM_MEMBERS_CMD: {
      if (!CheckLen(msg, 168)) return true;
      const uint8_t* body = BodyOf(msg).data;
      auto* subject = new SubjectDelayMsg();
      std::memcpy(subject->szRoomId, body + 8, 64);
      std::memcpy(subject->szService, body + 72, 64);
      subject->szRoomId[63] = subject->szService[63] = '\0';
      JingleForwardToXmpp(EV_JINGLE_XMPP_GET_ROOM_MEMBERS_CMD, subject);
      return true;
    }
    case EV_MT_JINGLE_PRINTDEBUGINFO_CMD: {
      if (!CheckLen(msg, 8)) return true;
      uint64_t selector = 0;
      std::memcpy(&selector, BodyOf(msg).data, 8);
      g_cJingleData.PrintDebugInfo(selector);
      return true;
    }
    case EV_MT_JINGLE_ENTERENTERPRISEROOM_CMD: {
      if (!CheckLen(msg, 64)) return true;
      {
        JAutoLock lock;
        std::memcpy(g_cJingleAppLists.szEnterpriseRoom, BodyOf(msg).data, 64);
        g_cJingleAppLists.szEnterpriseRoom[63] = '\0';
      }
      JingleForwardToXmpp(EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
      return true;
    }
    case EV_MT_JINGLE_CREATE_FILESESSION_CMD: {
      if (!CheckLen(msg, 1529)) return true;
      const uint8_t* body = BodyOf(msg).data;
      uint64_t client = 0;
      TJidRecord jid;
      TFileShareManifest manifest;
      char folder[256];
      std::memcpy(&client, body, 8);
      std::memcpy(&jid, body + 8, sizeof(jid));
      std::memcpy(&manifest, body + 200, sizeof(manifest));
      std::memcpy(folder, body + 504, 255);
      folder[255] = '\0';
      JingleForwardToXmpp(EV_JINGLE_XMPP_CREATE_FILESESSION_CMD,
                          new ShareData(jid, manifest, reinterpret_cast<FileShareClient*>(static_cast<uintptr_t>(client)),
                                        folder));
      return true;
    }
    case EV_MT_JINGLE_ACCEPT_FILESESSION_CMD: {
      if (!CheckLen(msg, 268)) return true;
      const uint8_t* body = BodyOf(msg).data;
      uint64_t client = 0;
      uint32_t has_folder = 0;
      std::memcpy(&client, body, 8);
      std::memcpy(&has_folder, body + 8, 4);
      auto* share = reinterpret_cast<FileShareClient*>(static_cast<uintptr_t>(client));
      XmppLog(XLOG_JINGLE, 1, "[OnAcceptFileSession] pFileShareClient: %p \n", static_cast<void*>(share));
      auto* data = new SessionData();
      {
        JAutoLock lock;
        if (g_cJingleData.IsFileSessionValid(share)) data->m_dwSession = reinterpret_cast<uintptr_t>(share->m_pSession);
      }
      if (has_folder != 0) {
        std::memcpy(data->m_szFolder, body + 12, 255);
        data->m_szFolder[255] = '\0';
      }
      JingleForwardToXmpp(EV_JINGLE_XMPP_ACCEPT_FILESESSION_CMD, data);
      return true;
    }
    case EV_MT_JINGLE_DECLINE_FILESESSION_CMD:
    case EV_MT_JINGLE_CANCEL_FILESESSION_CMD: {
      const bool cancel = event == EV_MT_JINGLE_CANCEL_FILESESSION_CMD;
      if (!CheckLen(msg, cancel ? 12 : 8)) return true;
      const uint8_t* body = BodyOf(msg).data;
      uint64_t client = 0;
      std::memcpy(&client, body, 8);
      auto* share = reinterpret_cast<FileShareClient*>(static_cast<uintptr_t>(client));
      if (cancel) {
        XmppLog(XLOG_JINGLE, 254, "[OnCancelFileSession] pFileShareClient: %p \n", static_cast<void*>(share));
        uint32_t received = 0;
        std::memcpy(&received, body + 8, 4);
        JAutoLock lock;
        if (g_cJingleData.IsFileSessionValid(share)) share->m_bHasReceived = received;
      } else {
        XmppLog(XLOG_JINGLE, 254, "[OnDeclineFileSession] pFileShareClient: %p \n", static_cast<void*>(share));
      }
      JingleForwardToXmpp(cancel ? EV_JINGLE_XMPP_CANCEL_FILESESSION_CMD : EV_JINGLE_XMPP_DECLINE_FILESESSION_CMD,
                          new CommonMsg(share));
      return true;
    }
    case EV_MT_JINGLE_GETVCARD_CMD: {
      if (!CheckLen(msg, sizeof(TJingleJidValue))) return true;
      const uint8_t* body = BodyOf(msg).data;
      uint32_t own = 0;
      std::memcpy(&own, body, 4);
      JingleForwardToXmpp(EV_JINGLE_XMPP_GETVCARD_CMD, own == 0 ? CommonMsg::CopyOf(body + 4, 192) : nullptr);
      return true;
    }
    case EV_MT_JINGLE_SETVCARD_CMD:
      copy_to(sizeof(TVCard), EV_JINGLE_XMPP_SETVCARD_CMD);
      return true;
    case EV_MT_JINGLE_DMSADDGROUP_CMD:
      copy_to(88, EV_JINGLE_XMPP_DMSADDGROUP_CMD);
      return true;
    case EV_MT_JINGLE_DMSMDYGROUP_CMD:
      copy_to(88, EV_JINGLE_XMPP_DMSMDYGROUP_CMD);
      return true;
    case EV_MT_JINGLE_DMSDELGROUP_CMD:
      copy_to(8, EV_JINGLE_XMPP_DMSDELGROUP_CMD);
      return true;
    case EV_MT_JINGLE_DMSADDMEMBER_CMD:
      copy_to(280, EV_JINGLE_XMPP_DMSADDMEMBER_CMD);
      return true;
    case EV_MT_JINGLE_DMSMDYMEMBER_CMD:
      copy_to(280, EV_JINGLE_XMPP_DMSMDYMEMBER_CMD);
      return true;
    case EV_MT_JINGLE_DMSDELMEMBER_CMD: {
      if (!CheckLen(msg, 4)) return true;
      auto* member = new TDmsMember();
      *member = {};
      uint32_t serial = 0;
      std::memcpy(&serial, BodyOf(msg).data, 4);
      member->dwSerial = serial;
      JingleForwardToXmpp(EV_JINGLE_XMPP_DMSDELMEMBER_CMD, CommonMsg::Owning(member));
      return true;
    }
    case EV_MT_JINGLE_DMSMOVEMEMBER_CMD:
      copy_to(264, EV_JINGLE_XMPP_DMSMOVEMEMBER_CMD);
      return true;
    case EV_MT_JINGLE_SENDPING_CMD:
      JingleForwardToXmpp(EV_JINGLE_XMPP_SENDPING_CMD);
      return true;
    case EV_MT_JINGLE_TRYENTERALLPERSISTENTROOM_CMD:
      JingleForwardToXmpp(EV_JINGLE_XMPP_TRYENTERALLPERSISTENTROOM_CMD);
      return true;
    case EV_MT_JINGLE_SETTRUENAME_CMD:
      OnSetTrueName(msg);
      return true;
    case EV_MT_JINGLE_SETCUSTOMCFG_CMD:
      // The client's copy already holds the items (LibJingleEx::SetCustomCfg):
      // the server gets them.
      if (!CheckLen(msg, 16520)) return true;
      JingleForwardToXmpp(EV_JINGLE_XMPP_SETCUSTOMCFG_CMD, CommonMsg::CopyOf(BodyOf(msg).data, 16520));
      return true;
    case EV_MT_JINGLE_SENDCUSTOMMSG_CMD: {
      if (!CheckLen(msg, 4320)) return true;
      const uint8_t* body = BodyOf(msg).data;
      auto* custom = new XmppCustomMsg();
      std::memcpy(&custom->m_jid, body + 8, sizeof(TJidRecord));
      std::memcpy(&custom->m_body, body + 200, sizeof(TCustomBody));
      custom->m_body.szText[sizeof(custom->m_body.szText) - 1] = '\0';
      JingleForwardToXmpp(EV_JINGLE_XMPP_SENDCUSTOMMSG_CMD, custom);
      return true;
    }
    case EV_MT_JINGLE_DEL_ROOM_CMD: {
      if (!CheckLen(msg, 8)) return true;
      uint64_t room = 0;
      std::memcpy(&room, BodyOf(msg).data, 8);
      auto* record = reinterpret_cast<TRoomRecord*>(static_cast<uintptr_t>(room));
      // Only a record that is in the room list is deleted.
      JAutoLock lock;
      if (g_cJingleData.IsRoomHandleValid(record)) g_cJingleData.DeleteRoom(record);
      return true;
    }
    default:
      return false;
  }
}

void CLibJingleIns::OnSetTrueName(const CMessage* msg) {
  if (!CheckLen(msg, 84)) return;
  const uint8_t* body = BodyOf(msg).data;
  char jid_text[64] = {};
  char name[16] = {};
  uint32_t converted = 0;
  std::memcpy(&converted, body + 80, 4);
  char raw_jid[64];
  char raw_name[16];
  std::memcpy(raw_jid, body, 64);
  std::memcpy(raw_name, body + 64, 16);
  raw_jid[63] = '\0';
  raw_name[15] = '\0';
  if (converted != 0) {
    CopyXmppText(raw_jid, jid_text, sizeof(jid_text));
    CopyXmppText(raw_name, name, sizeof(name));
  } else {
    CopyXmppText(raw_jid, jid_text, sizeof(jid_text));
    CopyXmppText(raw_name, name, sizeof(name));
  }
  TJidRecord jid = {};
  if (::Str2Jid(jid_text, &jid) != 0) return;
  std::memset(jid.resource, 0, sizeof(jid.resource));
  JAutoLock lock;
  if (TMemberGroup* contact = g_cJingleData.FindMemberGroup(jid))
    CopyXmppText(name, contact->szDisplayName, sizeof(contact->szDisplayName));
}

// ---------------------------------------------------------------- status

void CLibJingleIns::OnSetStatus(const CMessage* msg) {
  if (!CheckLen(msg, sizeof(TJingleStatus))) return;
  TJingleStatus status;
  std::memcpy(&status, BodyOf(msg).data, sizeof(status));
  uint32_t before = 0;
  {
    JAutoLock lock;
    before = g_cJingleAppLists.dwStatus;
    const bool status_changed = (status.dwMask & 1) != 0 && status.dwStatus != g_cJingleAppLists.dwStatus;
    const bool second_changed = (status.dwMask & 2) != 0 && status.dwSecond != g_cJingleAppLists.dwSecondValue;
    if (!status_changed && !second_changed) return;
    if (status_changed) g_cJingleAppLists.dwStatus = status.dwStatus;
    if (second_changed) g_cJingleAppLists.dwSecondValue = status.dwSecond;
  }
  if (before == 6) JingleForwardToXmpp(XMPP_MSG_LEAVE_MEETING_ROOM);
  JingleForwardToXmpp(EV_JINGLE_XMPP_SET_STATUS_CMD, CommonMsg::CopyOf(&status, sizeof(status)));
}

// ---------------------------------------------------------------- ready

void CLibJingleIns::OnReady() {
  g_cJingleData.SetReady(true);
  bool answered = false;
  {
    JAutoLock lock;
    answered = g_cJingleData.m_bPersistentRoomsLoaded != 0;
  }
  if (!answered || !g_cJingleData.IsReady()) return;
  HandleHeldInvitations();
  HandleDelayMsgs();
}

void CLibJingleIns::HandleHeldInvitations() {
  SvcNoteQueue notes;
  {
    JAutoLock lock;
    std::vector<THeldInvitation*> held;
    held.swap(g_cJingleAppLists.heldInvitations);
    for (THeldInvitation* invitation : held) {
      invitation->szRoomId[63] = invitation->szService[63] = invitation->szRoomName[ROOM_NAME_LEN - 1] = '\0';
      TRoomRecord* room = g_cJingleData.FindRoomByJid(invitation->szRoomId, invitation->szService);
      if (room == nullptr) {
        room = new TRoomRecord();
        room->dwState = kSvcRoomStateOnInviting;
        CopyXmppText(invitation->szRoomId, room->roomJid.node, sizeof(room->roomJid.node));
        CopyXmppText(invitation->szService, room->roomJid.domain, sizeof(room->roomJid.domain));
        room->bPersistent = invitation->bPersistent;
        room->dwKind = invitation->dwKind;
        CopyXmppText(invitation->szRoomName, room->szRoomName, sizeof(room->szRoomName));
        room->bHeadlineInvite = invitation->dwValue;  // the invitation came as a headline
        room->dwLastMsgTime = invitation->qwValue;    // its delay stamp: the join time
        g_cJingleData.m_Rooms.push_back(room);
      }
      if (room->dwState == kSvcRoomStateOnInviting) {
        TRoomInviteInfo data = {};
        data.hRoom = reinterpret_cast<uintptr_t>(room);
        data.inviter = invitation->inviter;
        data.bPersistent = invitation->bPersistent;
        data.dwType = invitation->dwKind;
        CopyXmppText(invitation->szRoomName, data.szName, sizeof(data.szName));
        CopyXmppText(invitation->szRoomId, data.szRoomId, sizeof(data.szRoomId));
        CopyXmppText(invitation->szService, data.szService, sizeof(data.szService));
        notes.Add(ON_MULTICHAT_CREATE, &data, sizeof(data));
      }
      delete invitation;
    }
  }
  notes.RaiseAll();
}

void CLibJingleIns::HandleDelayMsgs() {
  SvcNoteQueue notes;
  {
    JAutoLock lock;
    std::vector<TDelayedRoomPresence*> delayed;
    delayed.swap(g_cJingleAppLists.delayedPresences);
    const std::string self_text = SvcJidText(g_cJingleData.GetSelfJid());
    for (TDelayedRoomPresence* record : delayed) {
      std::unique_ptr<TDelayedRoomPresence> owned(record);
      record->room.node[63] = record->room.domain[63] = '\0';
      TRoomRecord* room = g_cJingleData.FindRoomByJid(record->room.node, record->room.domain);
      if (room == nullptr) continue;
      const bool removed = record->bRemoved != 0 || record->bRemoved2 != 0;
      static const uint32_t kZero = 0;
      TRoomParticipantInfo data = {};
      data.hRoom = reinterpret_cast<uintptr_t>(room);
      data.jid = record->member;
      data.pPresence = reinterpret_cast<uintptr_t>(&kZero);
      data.dwAffiliation = static_cast<uint32_t>(record->nAffiliation);
      CopyXmppText(room->roomJid.node, data.szRoomId, sizeof(data.szRoomId));
      CopyXmppText(room->roomJid.domain, data.szService, sizeof(data.szService));
      if (SvcJidText(record->member) != self_text) {
        auto it = std::find_if(room->participants.begin(), room->participants.end(),
                               [&](const TRoomParticipant* p) { return IsSameJid(p->jid, record->member); });
        if (it == room->participants.end()) continue;
        TRoomParticipant* member = *it;
        member->nAffiliation = record->nAffiliation;
        member->dwPresence = PRESENCE_NONE;
        data.bSelf = 0;
        data.nKind = removed ? 3 : 0;
        data.dwBestPresence = static_cast<uint32_t>(GetRoomMemberBestPresence(room, record->member));
        notes.Add(ON_PARTICIPANT_PRESENCE, &data, sizeof(data));
        if (removed) {
          auto& members = room->members;
          for (auto m = members.begin(); m != members.end();) {
            if (IsSameBareJid((*m)->jid, record->member)) {
              delete *m;
              m = members.erase(m);
            } else {
              ++m;
            }
          }
        }
        // (The owner's revocation of a temporary room's membership is sent
        // by the worker's room handlers, which own the XMPP client.)
        room->participants.erase(it);
        delete member;
        continue;
      }
      room->nAffiliation = record->nAffiliation;
      data.bSelf = 1;
      data.nKind = removed && room->bLeft == 0 ? 3 : 0;
      if (removed && room->bPersistent != 0) g_cJingleData.RemoveRoomMsgIds(room->roomJid.node, room->roomJid.domain);
      notes.Add(ON_PARTICIPANT_PRESENCE, &data, sizeof(data));
      if (removed && room->bPersistent != 0) {
        auto& held = g_cJingleData.m_vPersistentRooms;
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&](const TPersistentRoom& entry) {
                                    return strncmp(entry.szRoomId, room->roomJid.node, 64) == 0 &&
                                           strncmp(entry.szService, room->roomJid.domain, 64) == 0;
                                  }),
                   held.end());
        XmppLog(XLOG_JINGLE, 254,
                "[CLibJingleIns::HandleDelayMsgs]: be kicked off the persistent chatroom: %s@%s, count = %u, "
                "unvailable count =%u. \n",
                room->roomJid.node, room->roomJid.domain, static_cast<unsigned>(held.size()),
                static_cast<unsigned>(CountUnavailableRooms(held)));
        g_cJingleData.m_bPersistentRoomsChanged = 1;
        // The worker stores them (its client is not used off its thread).
        g_cJingleData.PostToXmppApp(XMPP_MSG_SAVE_PERSISTENT_ROOM);
      }
      g_cJingleData.DeleteRoom(room);
    }
  }
  notes.RaiseAll();
}

// ---------------------------------------------------------------- held persistent rooms

void CLibJingleIns::OnHoldPersistentRoomNty(bool all) {
  std::vector<TPersistentRoomEntry> rooms;
  {
    JAutoLock lock;
    const std::string enterprise = g_cJingleAppLists.szEnterpriseRoom;
    for (const TRoomRecord* room : g_cJingleData.m_Rooms) {
      if (all) {
        if (room->dwKind == 1) continue;
        if (!enterprise.empty() && enterprise == room->roomJid.node) continue;
      } else if (room->dwState != kSvcRoomStateHolding) {
        continue;
      }
      TPersistentRoomEntry entry = {};
      CopyXmppText(room->roomJid.node, entry.room.node, sizeof(entry.room.node));
      CopyXmppText(room->roomJid.domain, entry.room.domain, sizeof(entry.room.domain));
      CopyXmppText(room->szRoomName, entry.szName, sizeof(entry.szName));
      rooms.push_back(entry);
    }
  }
  XmppLog(XLOG_IF, 254,
          all ? "[CLibJingleIns::OnGetHoldPersistentRoom] max_count[%d] size[%d]"
              : "[CLibJingleIns::OnHoldPersistentRoomNty] max_count[%d] size[%d]",
          static_cast<int>(kSvcRoomsPerBatch), static_cast<int>(rooms.size()));
  auto buffer = std::make_unique<uint8_t[]>(kSvcNotifyBufferMax);
  size_t next = 0;
  while (next < rooms.size()) {
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kSvcRoomsPerBatch, rooms.size() - next));
    std::memcpy(buffer.get(), &count, 4);
    std::memcpy(buffer.get() + 4, &rooms[next], sizeof(TPersistentRoomEntry) * count);
    SvcNotify(ON_PERSISTENT_CHATROOMS, buffer.get(), static_cast<uint32_t>(4 + sizeof(TPersistentRoomEntry) * count));
    next += count;
  }
  SvcNotify(ON_PERSISTENT_CHATROOMS_FIN, nullptr, 0);
}

// ---------------------------------------------------------------- chat-room history

void CLibJingleIns::SaveRoomsTalks() {
  std::string folder;
  {
    JAutoLock lock;
    folder = g_cJingleData.Login().szConfigPath;
  }
  if (folder.empty()) return;
  const std::string path =
      jingle_data_rooms::HistoryFileName(folder.c_str(), jingle_data_rooms::OwnBareJid(g_cJingleData.GetSelfJid()));
  if (path.empty()) {
    XmppLog(XLOG_JINGLE, 100, "[CLibJingleIns::SaveRoomsTalks]: no history file for this account\n");
    return;
  }
  // The same document the private storage gets: only the held saved rooms.
  std::unique_ptr<buzz::XmlElement> history(BuildChatRoomHistory(true));
  WriteXmlFile(history.get(), path.c_str());
}

// ---------------------------------------------------------------- screened rooms

void CLibJingleIns::SaveScreenedRoomsCfg() {
  JAutoLock lock;
  if (g_cJingleData.m_bPersistentRoomsLoaded == 0 || g_cJingleData.m_bCustomCfgAvailable == 0 ||
      g_cJingleData.m_pCustomCfg == nullptr)
    return;
  std::vector<std::string> rooms;
  ParseScreenedChatrooms(&rooms, g_cJingleData.m_pCustomCfg->Get(kSvcScreenedKey));
  const size_t before = rooms.size();
  rooms.erase(std::remove_if(rooms.begin(), rooms.end(),
                             [](const std::string& text) {
                               TJidRecord jid = {};
                               if (::Str2Jid(text.c_str(), &jid) != 0) return true;
                               return std::none_of(g_cJingleData.m_vPersistentRooms.begin(),
                                                   g_cJingleData.m_vPersistentRooms.end(),
                                                   [&](const TPersistentRoom& entry) {
                                                     return strncmp(entry.szRoomId, jid.node, 64) == 0 &&
                                                            strncmp(entry.szService, jid.domain, 64) == 0;
                                                   });
                             }),
              rooms.end());
  if (rooms.size() != before) g_cJingleData.m_pCustomCfg->Set(kSvcScreenedKey, JoinScreenedChatrooms(rooms).c_str());
  // The list is now known (against the held persistent rooms): the screened
  // rooms can be read and changed from here on.
  g_cJingleData.m_bScreenedRoomsLoaded = 1;
  SvcNotify(ON_CONFIG_DATA_READY, nullptr, 0);
}

// ---------------------------------------------------------------- server time

int64_t JingleParseServerTime(const char* text) {
  uint32_t seconds = 0;
  return ParseUtcTime17(text, &seconds) ? static_cast<int64_t>(seconds) : 0;
}

void CLibJingleIns::OnSetServerTime(const CMessage* msg) {
  if (!CheckLen(msg, 255)) return;
  char text[256] = {};
  std::memcpy(text, BodyOf(msg).data, 255);
  const int64_t server_time = JingleParseServerTime(text);
  if (server_time <= 0) {
    // No time: the one known before stays.
    XmppLog(XLOG_JINGLE, 1, "[CLibJingleIns::OnSetServerTime]: not a server time, kept the previous one\n");
    return;
  }
  const uint64_t now = JGetTickCount();
  const uint64_t elapsed = now >= m_dwServerTimeTick ? now - m_dwServerTimeTick : 0;
  const uint64_t tick = now - elapsed / 2;
  g_cJingleData.SetServerTime(static_cast<uint64_t>(server_time), tick);
  XmppLog(XLOG_JINGLE, 1, "[CLibJingleIns::OnSetServerTime]: tServerTime = %d, dwCurTick = %d, dwElapsedTick = %d\n",
          static_cast<int>(server_time), static_cast<int>(now), static_cast<int>(elapsed));
}

// ---------------------------------------------------------------- received files

void CLibJingleIns::MoveFileOrFolder(const CMessage* msg) {
  if (!CheckLen(msg, 8)) return;
  uint64_t address = 0;
  std::memcpy(&address, BodyOf(msg).data, 8);
  std::unique_ptr<TJingleMoveFile> request(reinterpret_cast<TJingleMoveFile*>(static_cast<uintptr_t>(address)));
  if (request == nullptr) return;
  XmppLog(XLOG_FILE, 1, "[CLibJingleIns::MoveFileOrFolder] bFolder:%d, move file from \"%s\" to \"%s\"! \n",
          request->bFolder ? 1 : 0, request->source.c_str(), request->destination.c_str());
  // Never onto something that is there (the session's own move usually put
  // the item in place already, and this one then fails harmlessly).
  const bool moved = cricket::MoveItemNoReplace(request->source, request->destination, request->bFolder);
  XmppLog(XLOG_FILE, 1, "[CLibJingleIns::MoveFileOrFolder] move bRet: %d \n", moved ? 1 : 0);
  if (request->bFolder) {
    XmppLog(XLOG_FILE, 1, "[CLibJingleIns::MoveFileOrFolder] move file foleder from \"%s\" to \"%s\"! \n",
            request->folderPath.c_str(), request->destination.c_str());
    talk_base::Filesystem::DeleteFolderAndContents(request->folderPath);
  }
  std::vector<uint8_t> data(8);
  std::memcpy(data.data(), &request->dwTransferId, 8);
  if (8 + request->destination.size() + 1 <= kSvcNotifyBufferMax) {
    data.insert(data.end(), request->destination.begin(), request->destination.end());
    data.push_back(0);
  }
  SvcNotify(ON_FILE_COMPLETE, data.data(), static_cast<uint32_t>(data.size()));
}

// ---------------------------------------------------------------- unique file path

bool GetUniqueFilePath(std::string* path, bool create) {
  std::string folder;
  std::string name;
  const size_t slash = path->rfind('/');
  if (slash == std::string::npos) {
    name = *path;
  } else {
    folder = path->substr(0, slash + 1);
    name = path->substr(slash + 1);
  }
  if (folder.empty()) {
    if (!talk_base::Filesystem::GetTemporaryFolder(&folder, true, nullptr)) {
      XmppLog(XLOG_FILE, 1, "Get temp failed");
      return false;
    }
    if (folder.back() != '/') folder += '/';
  }
  if (name.empty()) {
    std::string pattern = folder + "gtXXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return false;
    close(fd);
    *path = buffer.data();
    if (!create) unlink(buffer.data());
    return true;
  }
  std::string base = name;
  std::string extension;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) {
    base = name.substr(0, dot);
    extension = name.substr(dot);
  }
  std::string chosen = folder + name;
  for (unsigned i = 1; i <= 65534 && !talk_base::Filesystem::IsAbsent(chosen); ++i) {
    char numbered[600];
    snprintf(numbered, sizeof(numbered), "%s-%u", base.c_str(), i);
    chosen = folder + numbered + extension;
  }
  *path = chosen;
  if (create) {
    const int fd = open(chosen.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  return true;
}
