// xmpp_peer: our XMPP client as the second party of the tests, driven by
// JSON lines.
//
//   xmpp_peer [--manual-clock]
//
// Commands come on stdin, one JSON object a line; the first line out is
// "READY". Each command is answered by one line {"reply":<cmd>,"ok":bool,
// "result":<the API's result code>, ...}; every notification of the client
// is printed as it arrives, {"event":<name>,"id":<number>, <decoded fields>}.
// With --manual-clock the platform clock stands still and moves only by
// "advance".
//
//   {"cmd":"init"}
//   {"cmd":"login","user":"bob","password":"pw","domain":"localhost",
//    "host":"127.0.0.1","port":5222,"resource":"pc","tls":false,
//    "file_share":1,"pic_path":"/tmp/pics",
//    "socks5":{"host":"127.0.0.1","port":1080,"user":"u","password":"p"}}
//   {"cmd":"set_state","state":3}      SetJingleIfState
//   {"cmd":"ready"}                    SetReady
//   {"cmd":"send","to":"alice@localhost/desk","content":"hi","serial":7,
//    "header":"h","chat_type":0,"color":0,"context":0,"time":0,
//    "font":{"height":-12,"weight":700,"italic":1,"face":"Sans",...},
//    "pics":[{"index":1,"path":"a.png"},...],"pic_count":4}   SendMsg
//    (ON_P2P_MESSAGE carries the same fields: "font", "time", "pics")
//   {"cmd":"chatstate","to":"alice@localhost/desk","state":1}
//   {"cmd":"splash","to":"alice@localhost/desk","type":1,"param1":2,"buffer":"x"}
//   {"cmd":"status","status":3}        SetStatus (presence code)
//   {"cmd":"accept","jid":"alice@localhost","accept":true}
//   {"cmd":"ping"}                     SendPing
//   {"cmd":"server_time"}              GetServerTime   -> "time"
//   {"cmd":"presence","jid":"alice@localhost"} GetFriendPresence -> "presence"
//   {"cmd":"state"}                    GetJingleIfState -> "state"
//   {"cmd":"advance","ms":1000}        (manual clock)
// Chat rooms ("room" is the room's text "<room id>@<service>"):
//   {"cmd":"auto_accept","on":true}    answer every ON_ROOM_INVITED with
//                                      AcceptInvite(room, 1) ("accept": false
//                                      answers AcceptInvite(room, 0))
//   {"cmd":"create_room","name":"Team","persistent":0}  CreateUniqueRoom -> "handle"
//   {"cmd":"create_or_enter","room_id":"r1","name":"n","service":"conference.localhost"}
//                                      CreateOrEnterRoom -> "handle"
//   {"cmd":"enter_persistent","room":"r1@conference.localhost"}   EnterPersistentRoom
//   {"cmd":"try_enter_all"}            TryEnterAllPersistentChatrooms
//   {"cmd":"hold_persistent"}          GetHoldPersistentRoom
//   {"cmd":"invite","room":..,"jid":"bob@localhost"}              InviteParticipant
//   {"cmd":"accept_invite","room":..,"accept":true}               AcceptInvite
//   {"cmd":"room_send","room":..,"content":"hi","serial":3, ...the fields of "send"}
//                                      SendRoomMessage -> "server_time"
//   {"cmd":"quit_room","room":..}      QuitRoom
//   {"cmd":"destroy_room","room":..}   DestroyRoom
//   {"cmd":"kick","room":..,"jid":"bob@localhost"}                KickRoomMember
//   {"cmd":"rename","room":..,"name":"New"}                       SetRoomName
//   {"cmd":"room_picture","room":..,"path":"/tmp/a.png","size":123,"extra":0}
//                                      SendRoomPicture -> "pic_id"
//   {"cmd":"decline","room_id":..,"service":..,"inviter":"alice@localhost",
//    "reason":41,"name":"Team"}        NotifyInviterDeclineMsg
//   {"cmd":"room_members","room":..}   GetChatRoomMembers
//   {"cmd":"room_handle","room":..}    GetRoomHandle -> "handle" (0 when none)
//   {"cmd":"room_id","handle":N}       GetRoomId -> "room_id", "service"
//   {"cmd":"screen","rooms":[..]} / {"cmd":"unscreen","rooms":[..]} / {"cmd":"is_screened","room":..}
//   {"cmd":"enterprise_room","name":"status"}                     EnterEnterpriseStatusRoom
// Room notifications print every field of their records: "handle" (the room
// handle as a number), "room_id", "service", "room" ("<id>@<service>"), and
// per record "jid", "inviter", "result", "kind", "presence", "status",
// "affiliation", "self", "msg_id", "content", "members" [{jid, affiliation,
// self}], "sid", "size", "percent", "file", "path", "reason", ...
// Files (handles are decimal numbers; "kind" 0 file, 1 image, 2 folder):
//   {"cmd":"send_file","to":"alice@localhost/desk","kind":0,"path":"/tmp/a.txt",
//    "size":123,"width":0,"height":0}
//                                      CreateSession with the path's last
//                                      component (size: the file's, or a
//                                      folder's files', when not given), the
//                                      path's folder -> "handle"
//   {"cmd":"accept_file","handle":N,"path":"/save/b.txt"}   AcceptSession
//                                      (no "path": none)
//   {"cmd":"decline_file","handle":N}  DeclineSession
//   {"cmd":"cancel_file","handle":N,"has_received":0}       CancelSession
//   {"cmd":"offline_file","to":"alice@localhost","path":"/tmp/a.txt","size":123}
//                                      SendOfflineFile -> "handle"
//   {"cmd":"save_path","path":"/save"} SetFileSavePath
//   {"cmd":"temp_path","path":"/tmp/x"} SetTempPath
//   {"cmd":"p2p_addresses","addresses":"none"}              SetP2PLocalAddresses
//   {"cmd":"bitrate","kbps":512}       SetFileShareStreamBitRate
//   {"cmd":"inband","peer":"alice@localhost/desk","session_id":"s1","kind":0,
//    "path":"/tmp/a.txt","size":123,"sender":true}
//                                      test support: an in-band transfer in
//                                      the worker's list, as after a dropped
//                                      peer-to-peer session (a sender sends
//                                      "start") -> "handle"
// File notifications: ON_FILE_OFFER "handle", "peer", "name", "kind", "size",
// "width", "height", "sender"; ON_FILE_TRANSFER "handle"; ON_FILE_COMPLETE
// "handle", "path"; ON_FILE_CANCEL and ON_FILE_FAILURE "handle", "reason";
// ON_FILE_PROGRESS "handle", "percent", "bytes", "rate", "name";
// ON_P2P_OFFLINE_FILE_OPEN "peer", "name", "kind", "size";
// ON_P2P_OFFLINE_FILE_CLOSE "handle", "path"; ON_OFFLINE_FILE_MSG_OVERFLOW
// "handle", "jid", "text"; ON_OFFLINE_MSG_OVERFLOW "jid", "count".
//   {"cmd":"logout"}
//   {"cmd":"quit"}
// At the end of input (or quit) a standing session is logged out, the client
// waited for (bounded) until idle, torn down if still not, and {"event":"EXIT"}
// printed.

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <deque>

#include <filesystem>

#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/inband_transfer.h"
#include "zur/clock.h"
#include "zur/zur.h"

namespace {

std::mutex g_out_mutex;
void* g_handle = nullptr;
// Signalled at every notification (the exit waits on it for the idle state).
std::mutex g_state_mutex;
std::condition_variable g_state_changed;

void PrintLine(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  const std::string line = Json::writeString(builder, value);
  std::lock_guard<std::mutex> lock(g_out_mutex);
  std::cout << line << "\n" << std::flush;
}

std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string JidText(const TJidRecord& jid) {
  char text[256] = {};
  LibJingleEx::Jid2Str(&jid, text, sizeof text);
  return text;
}

template <typename T>
bool Read(const void* data, uint32_t len, T* out, size_t need = sizeof(T)) {
  if (data == nullptr || len < need) return false;
  std::memset(static_cast<void*>(out), 0, sizeof(T));
  std::memcpy(static_cast<void*>(out), data, std::min<size_t>(len, sizeof(T)));
  return true;
}

// The font of a chat message, every field.
void FontToJson(const TFontInfo& f, Json::Value* out) {
  Json::Value& v = *out;
  v["height"] = static_cast<Json::Int64>(f.lfHeight);
  v["width"] = static_cast<Json::Int64>(f.lfWidth);
  v["escapement"] = static_cast<Json::Int64>(f.lfEscapement);
  v["orientation"] = static_cast<Json::Int64>(f.lfOrientation);
  v["weight"] = static_cast<Json::Int64>(f.lfWeight);
  v["italic"] = f.lfItalic;
  v["underline"] = f.lfUnderline;
  v["strike_out"] = f.lfStrikeOut;
  v["char_set"] = f.lfCharSet;
  v["out_precision"] = f.lfOutPrecision;
  v["clip_precision"] = f.lfClipPrecision;
  v["quality"] = f.lfQuality;
  v["pitch_and_family"] = f.lfPitchAndFamily;
  v["face"] = Text(f.lfFaceName, sizeof f.lfFaceName);
}

void FontFromJson(const Json::Value& v, TFontInfo* f) {
  f->lfHeight = v.get("height", 0).asInt64();
  f->lfWidth = v.get("width", 0).asInt64();
  f->lfEscapement = v.get("escapement", 0).asInt64();
  f->lfOrientation = v.get("orientation", 0).asInt64();
  f->lfWeight = v.get("weight", 0).asInt64();
  f->lfItalic = static_cast<uint8_t>(v.get("italic", 0).asUInt());
  f->lfUnderline = static_cast<uint8_t>(v.get("underline", 0).asUInt());
  f->lfStrikeOut = static_cast<uint8_t>(v.get("strike_out", 0).asUInt());
  f->lfCharSet = static_cast<uint8_t>(v.get("char_set", 0).asUInt());
  f->lfOutPrecision = static_cast<uint8_t>(v.get("out_precision", 0).asUInt());
  f->lfClipPrecision = static_cast<uint8_t>(v.get("clip_precision", 0).asUInt());
  f->lfQuality = static_cast<uint8_t>(v.get("quality", 0).asUInt());
  f->lfPitchAndFamily = static_cast<uint8_t>(v.get("pitch_and_family", 0).asUInt());
}

const char* NotifyName(uint32_t id) {
  switch (id) {
    case ON_XMPP_STATE: return "ON_XMPP_STATE";
    case ON_FRIEND_PRESENCE: return "ON_FRIEND_PRESENCE";
    case ON_P2P_MESSAGE: return "ON_P2P_MESSAGE";
    case ON_SUBSCRIBE_REQUEST: return "ON_SUBSCRIBE_REQUEST";
    case ON_SECURITY_NOTIFY: return "ON_SECURITY_NOTIFY";
    case ON_CHAR_STATE: return "ON_CHAR_STATE";
    case ON_SPLASH: return "ON_SPLASH";
    case ON_P2P_MESSAGE_ACK: return "ON_P2P_MESSAGE_ACK";
    case ON_VCARD: return "ON_VCARD";
    case ON_CHATROOM_SERVICE_AVAILABLE: return "ON_CHATROOM_SERVICE_AVAILABLE";
    case ON_CREATE_UNIQUE_CHATROOM: return "ON_CREATE_UNIQUE_CHATROOM";
    case ON_ROOM_INVITED: return "ON_ROOM_INVITED";
    case ON_PARTICIPANT_PRESENCE: return "ON_PARTICIPANT_PRESENCE";
    case ON_ROOM_AFFILIATION_CHANGED: return "ON_ROOM_AFFILIATION_CHANGED";
    case ON_ROOM_DESTROYED: return "ON_ROOM_DESTROYED";
    case ON_GROUPCHAT_MESSAGE: return "ON_GROUPCHAT_MESSAGE";
    case ON_ENTER_PERSISTENT_ROOM: return "ON_ENTER_PERSISTENT_ROOM";
    case ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID: return "ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID";
    case ON_ROOM_CONFIG: return "ON_ROOM_CONFIG";
    case ON_ACCEPT_INVITE_RESULT: return "ON_ACCEPT_INVITE_RESULT";
    case ON_MEMBERS_DATA_READY: return "ON_MEMBERS_DATA_READY";
    case ON_DECLINE: return "ON_DECLINE";
    case ON_ROOM_ROSTER_ADDED: return "ON_ROOM_ROSTER_ADDED";
    case ON_ROOM_ROSTER_DELETED: return "ON_ROOM_ROSTER_DELETED";
    case ON_CHATROOM_PIC_OPEN: return "ON_CHATROOM_PIC_OPEN";
    case ON_CHATROOM_PIC_DATA: return "ON_CHATROOM_PIC_DATA";
    case ON_CHATROOM_PIC_CLOSE: return "ON_CHATROOM_PIC_CLOSE";
    case ON_CHATROOM_PIC_FAIL: return "ON_CHATROOM_PIC_FAIL";
    case ON_CHATROOM_MEMBER_ADD: return "ON_CHATROOM_MEMBER_ADD";
    case ON_PERSISTENT_CHATROOMS: return "ON_PERSISTENT_CHATROOMS";
    case ON_PERSISTENT_CHATROOMS_FIN: return "ON_PERSISTENT_CHATROOMS_FIN";
    case ON_ENTER_PERSISTENT_ROOM_FAIL: return "ON_ENTER_PERSISTENT_ROOM_FAIL";
    case ON_GROUPCHAT_ACK: return "ON_GROUPCHAT_ACK";
    case ON_ROOM_MESSAGE_RECEIPT: return "ON_ROOM_MESSAGE_RECEIPT";
    case ON_FILE_OFFER: return "ON_FILE_OFFER";
    case ON_FILE_TRANSFER: return "ON_FILE_TRANSFER";
    case ON_FILE_COMPLETE: return "ON_FILE_COMPLETE";
    case ON_FILE_CANCEL: return "ON_FILE_CANCEL";
    case ON_FILE_FAILURE: return "ON_FILE_FAILURE";
    case ON_FILE_PROGRESS: return "ON_FILE_PROGRESS";
    case ON_P2P_OFFLINE_FILE_OPEN: return "ON_P2P_OFFLINE_FILE_OPEN";
    case ON_P2P_OFFLINE_FILE_CLOSE: return "ON_P2P_OFFLINE_FILE_CLOSE";
    case ON_OFFLINE_FILE_MSG_OVERFLOW: return "ON_OFFLINE_FILE_MSG_OVERFLOW";
    case ON_OFFLINE_MSG_OVERFLOW: return "ON_OFFLINE_MSG_OVERFLOW";
    default: return "NOTIFY";
  }
}

// The invitation answers (AcceptInvite) run on a thread of their own, never
// inside the client's callback.
class XmppPeerAcceptor {
 public:
  void Set(bool on, bool accept) {
    std::lock_guard<std::mutex> lock(mutex_);
    on_ = on;
    accept_ = accept;
  }
  void Offer(const std::string& room) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!on_ || stop_) return;
    rooms_.push_back(room);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    changed_.notify_all();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || !rooms_.empty(); });
      if (stop_) return;
      const std::string room = rooms_.front();
      rooms_.pop_front();
      const uint32_t accept = accept_ ? 1 : 0;
      lock.unlock();
      const uint32_t rc = LibJingleEx::AcceptInvite(room.c_str(), accept);
      Json::Value e;
      e["event"] = "auto_accept";
      e["room"] = room;
      e["accept"] = accept != 0;
      e["result"] = rc;
      PrintLine(e);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> rooms_;
  std::thread thread_;
  bool on_ = false;
  bool accept_ = true;
  bool stop_ = false;
};

XmppPeerAcceptor g_acceptor;

void RoomIds(uint64_t handle, const char* room_id, const char* service, Json::Value* e) {
  (*e)["handle"] = static_cast<Json::UInt64>(handle);
  (*e)["room_id"] = Text(room_id, 64);
  (*e)["service"] = Text(service, 64);
  (*e)["room"] = Text(room_id, 64) + "@" + Text(service, 64);
}

void ChatToJson(const TChatMessage& m, Json::Value* e) {
  (*e)["content"] = Text(m.szContent, sizeof m.szContent);
  (*e)["header"] = Text(m.szHeader, sizeof m.szHeader);
  (*e)["chat_type"] = static_cast<Json::UInt64>(m.dwChatType);
  (*e)["pic_count"] = static_cast<Json::UInt64>(m.dwPicCount);
  (*e)["color"] = static_cast<Json::UInt64>(m.dwColor);
  (*e)["context"] = static_cast<Json::UInt64>(m.dwContext);
  (*e)["security"] = static_cast<Json::UInt64>(m.dwSecurity);
  (*e)["time"] = static_cast<Json::Int64>(m.tTime);
  FontToJson(m.font, &(*e)["font"]);
  Json::Value& pics = (*e)["pics"];
  pics = Json::Value(Json::arrayValue);
  const size_t count = std::min<uint64_t>(m.dwPicCount, CHAT_MAX_PICTURES);
  for (size_t i = 0; i < count; ++i) {
    Json::Value pic;
    pic["index"] = static_cast<Json::UInt64>(m.pics[i].dwIndex);
    pic["path"] = Text(m.pics[i].szPath, sizeof m.pics[i].szPath);
    pics.append(pic);
  }
}

// The room notifications; false for another id.
bool RoomNotifyToJson(uint32_t id, const void* data, uint32_t len, Json::Value* out) {
  Json::Value& e = *out;
  switch (id) {
    case ON_CHATROOM_SERVICE_AVAILABLE: {
      uint32_t value = 0;
      if (Read(data, len, &value)) e["value"] = value;
      return true;
    }
    case ON_CREATE_UNIQUE_CHATROOM: {
      TRoomResultInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["result"] = r.nResult;
      }
      return true;
    }
    case ON_ACCEPT_INVITE_RESULT: {
      TRoomResultInfo r;
      if (Read(data, len, &r, kAcceptInviteResultLen)) {
        e["handle"] = static_cast<Json::UInt64>(r.hRoom);
        e["result"] = r.nResult;
      }
      return true;
    }
    case ON_ROOM_INVITED: {
      TRoomInviteInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["inviter"] = JidText(r.inviter);
        e["persistent"] = r.bPersistent;
        e["type"] = r.dwType;
        e["name"] = Text(r.szName, sizeof r.szName);
        g_acceptor.Offer(e["room"].asString());
      }
      return true;
    }
    case ON_PARTICIPANT_PRESENCE: {
      TRoomParticipantInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["jid"] = JidText(r.jid);
        // Both addresses are valid during the callback only.
        if (r.pPresence != 0) {
          uint32_t presence = 0;
          std::memcpy(&presence, reinterpret_cast<const void*>(static_cast<uintptr_t>(r.pPresence)), 4);
          e["presence"] = presence;
        }
        if (r.pStatus != 0) e["status"] = std::string(reinterpret_cast<const char*>(static_cast<uintptr_t>(r.pStatus)));
        e["affiliation"] = r.dwAffiliation;
        e["self"] = r.bSelf;
        e["kind"] = r.nKind;
        e["best"] = r.dwBestPresence;
      }
      return true;
    }
    case ON_ROOM_AFFILIATION_CHANGED: {
      TRoomAffiliationInfo r;
      if (Read(data, len, &r)) {
        e["handle"] = static_cast<Json::UInt64>(r.hRoom);
        e["previous"] = r.nPrevious;
        e["affiliation"] = r.nNew;
      }
      return true;
    }
    case ON_ROOM_DESTROYED: {
      TRoomIdInfo r;
      if (Read(data, len, &r)) RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
      return true;
    }
    case ON_GROUPCHAT_MESSAGE: {
      auto r = std::make_unique<TRoomMessageInfo>();
      if (Read(data, len, r.get())) {
        RoomIds(r->hRoom, r->szRoomId, r->szService, &e);
        e["from"] = JidText(r->sender);
        e["delayed"] = bool(r->bDelayed);
        e["msg_id"] = Text(r->szMessageId, sizeof r->szMessageId);
        ChatToJson(r->msg, &e);
      }
      return true;
    }
    case ON_GROUPCHAT_ACK: {
      TRoomMessageAckInfo r;
      if (Read(data, len, &r, kRoomMessageAckLen)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["serial"] = static_cast<Json::UInt64>(r.dwSerial);
        e["result"] = r.dwResult;
        e["error"] = len >= sizeof r ? r.dwError : 0u;
      }
      return true;
    }
    case ON_ENTER_PERSISTENT_ROOM: {
      TRoomEnterInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["affiliation"] = r.dwAffiliation;
        e["name"] = Text(r.szName, sizeof r.szName);
        e["persistent"] = r.bPersistent;
      }
      return true;
    }
    case ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID:
    case ON_ROOM_CONFIG: {
      TRoomNameInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["name"] = Text(r.szName, sizeof r.szName);
      }
      return true;
    }
    case ON_DECLINE: {
      TDeclineNotice r;
      if (Read(data, len, &r)) {
        RoomIds(0, r.szRoomId, r.szService, &e);
        e["name"] = Text(r.szName, sizeof r.szName);
        e["reason"] = r.dwReason;
        e["decliner"] = JidText(r.decliner);
      }
      return true;
    }
    case ON_ROOM_ROSTER_ADDED:
    case ON_ROOM_ROSTER_DELETED: {
      auto r = std::make_unique<TRoomRosterInfo>();
      if (Read(data, len, r.get(), kRoomRosterHeadLen)) {
        RoomIds(r->hRoom, r->szRoomId, r->szService, &e);
        e["count"] = static_cast<Json::UInt64>(r->dwCount);
        Json::Value& members = e["members"];
        members = Json::Value(Json::arrayValue);
        const uint64_t count = std::min<uint64_t>(r->dwCount, ROOM_ROSTER_PAGE);
        for (uint64_t i = 0; i < count && kRoomRosterHeadLen + (i + 1) * sizeof(TRoomMemberItem) <= len; ++i) {
          Json::Value m;
          m["jid"] = JidText(r->items[i].jid);
          m["affiliation"] = r->items[i].nAffiliation;
          m["self"] = r->items[i].bSelf;
          members.append(m);
        }
      }
      return true;
    }
    case ON_CHATROOM_PIC_OPEN: {
      TRoomPictureOpenInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["from"] = JidText(r.sender);
        e["sid"] = Text(r.szSid, sizeof r.szSid);
        e["size"] = static_cast<Json::UInt64>(r.dwSize);
        e["file"] = Text(r.szFileName, sizeof r.szFileName);
      }
      return true;
    }
    case ON_CHATROOM_PIC_DATA: {
      TRoomPictureDataInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["from"] = JidText(r.sender);
        e["sid"] = Text(r.szSid, sizeof r.szSid);
        e["percent"] = static_cast<Json::UInt64>(r.dwPercent);
      }
      return true;
    }
    case ON_CHATROOM_PIC_CLOSE: {
      TRoomPictureCloseInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["from"] = JidText(r.sender);
        e["sid"] = Text(r.szSid, sizeof r.szSid);
        e["path"] = Text(r.szFilePath, sizeof r.szFilePath);
      }
      return true;
    }
    case ON_CHATROOM_PIC_FAIL: {
      TRoomPictureFailInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["from"] = JidText(r.sender);
        e["sid"] = Text(r.szSid, sizeof r.szSid);
        e["reason"] = static_cast<Json::UInt64>(r.dwReason);
      }
      return true;
    }
    case ON_CHATROOM_MEMBER_ADD: {
      TRoomMemberAddInfo r;
      if (Read(data, len, &r)) {
        RoomIds(r.hRoom, r.szRoomId, r.szService, &e);
        e["jid"] = JidText(r.member);
      }
      return true;
    }
    case ON_PERSISTENT_CHATROOMS: {
      uint32_t count = 0;
      if (Read(data, len, &count)) {
        e["count"] = count;
        Json::Value& rooms = e["rooms"];
        rooms = Json::Value(Json::arrayValue);
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (uint32_t i = 0; i < count && 4 + (i + 1) * sizeof(TPersistentRoomEntry) <= len; ++i) {
          TPersistentRoomEntry entry;
          std::memcpy(&entry, bytes + 4 + i * sizeof(TPersistentRoomEntry), sizeof entry);
          Json::Value room;
          room["room_id"] = Text(entry.room.node, sizeof entry.room.node);
          room["service"] = Text(entry.room.domain, sizeof entry.room.domain);
          room["name"] = Text(entry.szName, sizeof entry.szName);
          rooms.append(room);
        }
      }
      return true;
    }
    case ON_PERSISTENT_CHATROOMS_FIN:
    case ON_MEMBERS_DATA_READY:
    case ON_ROOM_MESSAGE_RECEIPT:
      return true;
    case ON_ENTER_PERSISTENT_ROOM_FAIL: {
      TPersistentRoomFailInfo r;
      if (Read(data, len, &r)) {
        RoomIds(0, r.szRoomId, r.szService, &e);
        e["name"] = Text(r.szName, sizeof r.szName);
      }
      return true;
    }
    default:
      return false;
  }
}

void ManifestToJson(const TFileShareManifest& m, Json::Value* e) {
  (*e)["name"] = Text(m.entry.szName, sizeof m.entry.szName);
  (*e)["kind"] = m.entry.dwKind;
  (*e)["size"] = static_cast<Json::UInt64>(m.entry.dwSize);
  (*e)["width"] = static_cast<Json::UInt64>(m.entry.dwWidth);
  (*e)["height"] = static_cast<Json::UInt64>(m.entry.dwHeight);
  (*e)["count"] = static_cast<Json::UInt64>(m.dwCount);
}

// The NUL-terminated text at `at`, bounded by the record's length.
std::string TextAt(const void* data, uint32_t len, size_t at) {
  if (data == nullptr || len <= at) return std::string();
  return Text(static_cast<const char*>(data) + at, len - at);
}

uint64_t U64At(const void* data, uint32_t len, size_t at) {
  uint64_t v = 0;
  if (data != nullptr && len >= at + sizeof v) std::memcpy(&v, static_cast<const uint8_t*>(data) + at, sizeof v);
  return v;
}

uint32_t U32At(const void* data, uint32_t len, size_t at) {
  uint32_t v = 0;
  if (data != nullptr && len >= at + sizeof v) std::memcpy(&v, static_cast<const uint8_t*>(data) + at, sizeof v);
  return v;
}

// The file notifications; false for another id.
bool FileNotifyToJson(uint32_t id, const void* data, uint32_t len, Json::Value* out) {
  Json::Value& e = *out;
  const auto* bytes = static_cast<const uint8_t*>(data);
  switch (id) {
    case ON_FILE_OFFER: {
      // Handle, the peer's JID record, the manifest, the sender flag.
      e["handle"] = static_cast<Json::UInt64>(U64At(data, len, 0));
      if (len >= 8 + sizeof(TJidRecord) + sizeof(TFileShareManifest) + 4) {
        TJidRecord peer;
        std::memcpy(&peer, bytes + 8, sizeof peer);
        TFileShareManifest manifest;
        std::memcpy(&manifest, bytes + 8 + sizeof peer, sizeof manifest);
        e["peer"] = JidText(peer);
        ManifestToJson(manifest, &e);
        e["sender"] = U32At(data, len, 8 + sizeof peer + sizeof manifest);
      }
      return true;
    }
    case ON_FILE_TRANSFER:
      e["handle"] = static_cast<Json::UInt64>(U64At(data, len, 0));
      return true;
    case ON_FILE_COMPLETE:
    case ON_P2P_OFFLINE_FILE_CLOSE:
      e["handle"] = static_cast<Json::UInt64>(U64At(data, len, 0));
      e["path"] = TextAt(data, len, 8);
      return true;
    case ON_FILE_CANCEL:
    case ON_FILE_FAILURE:
      e["handle"] = static_cast<Json::UInt64>(U64At(data, len, 0));
      e["reason"] = U32At(data, len, 8);
      return true;
    case ON_FILE_PROGRESS:
      e["handle"] = static_cast<Json::UInt64>(U64At(data, len, 0));
      e["percent"] = U32At(data, len, 8);
      e["bytes"] = static_cast<Json::UInt64>(U64At(data, len, 12));
      e["rate"] = static_cast<Json::UInt64>(U64At(data, len, 20));
      e["name"] = TextAt(data, len, 28);
      return true;
    case ON_P2P_OFFLINE_FILE_OPEN:
      if (len >= sizeof(TJidRecord) + sizeof(TFileShareManifest)) {
        TJidRecord peer;
        std::memcpy(&peer, bytes, sizeof peer);
        TFileShareManifest manifest;
        std::memcpy(&manifest, bytes + sizeof peer, sizeof manifest);
        e["peer"] = JidText(peer);
        ManifestToJson(manifest, &e);
      }
      return true;
    case ON_OFFLINE_FILE_MSG_OVERFLOW:
      e["handle"] = static_cast<Json::UInt64>(U64At(data, len, 0));
      if (len >= 8 + sizeof(TJidRecord)) {
        TJidRecord jid;
        std::memcpy(&jid, bytes + 8, sizeof jid);
        e["jid"] = JidText(jid);
        e["text"] = TextAt(data, len, 8 + sizeof jid);
      }
      return true;
    case ON_OFFLINE_MSG_OVERFLOW:
      if (len >= sizeof(TJidRecord)) {
        TJidRecord jid;
        std::memcpy(&jid, bytes, sizeof jid);
        e["jid"] = JidText(jid);
        e["count"] = static_cast<Json::UInt64>(U64At(data, len, sizeof jid));
      }
      return true;
    default:
      return false;
  }
}

void OnNotify(uint32_t id, void*, uint64_t, const void* data, uint32_t len) {
  Json::Value e;
  e["event"] = NotifyName(id);
  e["id"] = id;
  e["len"] = len;
  switch (id) {
    case ON_XMPP_STATE: {
      TXmppStateInfo s;
      if (Read(data, len, &s)) {
        e["state"] = s.dwState;
        e["subcode"] = s.dwSubCode;
      }
      break;
    }
    case ON_FRIEND_PRESENCE: {
      TFriendPresenceInfo p;
      if (Read(data, len, &p)) {
        e["jid"] = JidText(p.jid);
        e["presence"] = p.nPresence;
        e["share"] = p.bShare;
        e["audio"] = p.bAudio;
        e["video"] = p.bVideo;
        e["call"] = p.bCall;
        e["self"] = p.bSelf;
        e["best"] = p.nBestPresence;
        e["new"] = p.bNew;
        e["any_audio"] = p.bAnyAudio;
        e["any_video"] = p.bAnyVideo;
      }
      break;
    }
    case ON_P2P_MESSAGE: {
      auto* m = new TP2PChatMessageInfo;
      if (Read(data, len, m)) {
        e["from"] = JidText(m->sender);
        e["delayed"] = m->bDelayed;
        e["msg_id"] = Text(m->szMessageId, sizeof m->szMessageId);
        e["content"] = Text(m->msg.szContent, sizeof m->msg.szContent);
        e["header"] = Text(m->msg.szHeader, sizeof m->msg.szHeader);
        e["chat_type"] = static_cast<Json::UInt64>(m->msg.dwChatType);
        e["pic_count"] = static_cast<Json::UInt64>(m->msg.dwPicCount);
        e["color"] = static_cast<Json::UInt64>(m->msg.dwColor);
        e["context"] = static_cast<Json::UInt64>(m->msg.dwContext);
        e["security"] = static_cast<Json::UInt64>(m->msg.dwSecurity);
        e["time"] = static_cast<Json::Int64>(m->msg.tTime);
        FontToJson(m->msg.font, &e["font"]);
        e["face"] = e["font"]["face"];
        Json::Value& pics = e["pics"];
        pics = Json::Value(Json::arrayValue);
        const size_t count = std::min<uint64_t>(m->msg.dwPicCount, CHAT_MAX_PICTURES);
        for (size_t i = 0; i < count; ++i) {
          Json::Value pic;
          pic["index"] = static_cast<Json::UInt64>(m->msg.pics[i].dwIndex);
          pic["path"] = Text(m->msg.pics[i].szPath, sizeof m->msg.pics[i].szPath);
          pics.append(pic);
        }
      }
      delete m;
      break;
    }
    case ON_SUBSCRIBE_REQUEST: {
      TJidRecord j;
      if (Read(data, len, &j)) e["jid"] = JidText(j);
      break;
    }
    case ON_CHAR_STATE: {
      TCharStateInfo s;
      if (Read(data, len, &s)) {
        e["jid"] = JidText(s.jid);
        e["state"] = s.dwState;
      }
      break;
    }
    case ON_SPLASH: {
      auto* s = new TSplashInfo;
      if (Read(data, len, s)) {
        e["jid"] = JidText(s->jid);
        e["type"] = s->body.nType;
        for (int i = 0; i < 4; ++i) e["param"][i] = s->body.nParam[i];
        e["buffer"] = Text(s->body.szText, sizeof s->body.szText);
      }
      delete s;
      break;
    }
    case ON_P2P_MESSAGE_ACK: {
      TP2PChatAckInfo a;
      if (Read(data, len, &a, 12)) {
        e["serial"] = static_cast<Json::UInt64>(a.dwSerial);
        e["result"] = a.dwResult;
        e["error"] = len >= sizeof a ? a.dwError : 0u;
      }
      break;
    }
    default:
      if (!FileNotifyToJson(id, data, len, &e)) RoomNotifyToJson(id, data, len, &e);
      break;
  }
  PrintLine(e);
  std::lock_guard<std::mutex> lock(g_state_mutex);
  g_state_changed.notify_all();
}

void CopyText(char* field, size_t size, const std::string& text) { std::snprintf(field, size, "%s", text.c_str()); }

bool ToJid(const Json::Value& cmd, const char* key, TJidRecord* jid) {
  std::memset(jid, 0, sizeof *jid);
  return LibJingleEx::Str2Jid(cmd.get(key, "").asString().c_str(), jid) == 0;
}

uint32_t Login(const Json::Value& cmd) {
  auto* s = new TLoginSettings;
  std::memset(s, 0, sizeof *s);
  CopyText(s->szUserName, sizeof s->szUserName, cmd.get("user", "").asString());
  CopyText(s->szDomain, sizeof s->szDomain, cmd.get("domain", "localhost").asString());
  CopyText(s->szPassword, sizeof s->szPassword, cmd.get("password", "").asString());
  CopyText(s->szHost, sizeof s->szHost, cmd.get("host", "127.0.0.1").asString());
  CopyText(s->szResource, sizeof s->szResource, cmd.get("resource", "peer").asString());
  s->bUseTls = cmd.get("tls", false).asBool() ? 1 : 0;
  s->wPort = static_cast<uint16_t>(cmd.get("port", 5222).asUInt());
  s->bAudio = cmd.get("audio", 1).asUInt();
  s->bVideo = cmd.get("video", 1).asUInt();
  s->bCall = cmd.get("call", 0).asUInt();
  s->bFileShare = cmd.get("file_share", 0).asUInt();
  CopyText(s->szGroupChatPicPath, sizeof s->szGroupChatPicPath, cmd.get("pic_path", "").asString());
  s->dwInitialPresence = PRESENCE_ONLINE;
  if (cmd.isMember("socks5")) {
    const Json::Value& p = cmd["socks5"];
    s->bUseSocks5 = 1;
    CopyText(s->szProxyHost, sizeof s->szProxyHost, p.get("host", "127.0.0.1").asString());
    s->wProxyPort = static_cast<uint16_t>(p.get("port", 1080).asUInt());
    CopyText(s->szProxyUser, sizeof s->szProxyUser, p.get("user", "").asString());
    CopyText(s->szProxyPassword, sizeof s->szProxyPassword, p.get("password", "").asString());
  }
  const uint32_t rc = LibJingleEx::Login(&g_handle, s, 0);
  std::memset(s, 0, sizeof *s);
  delete s;
  return rc;
}

// The chat message of "send" and "room_send".
void ChatFromJson(const Json::Value& cmd, TChatMessage* msg) {
  std::memset(msg, 0, sizeof *msg);
  CopyText(msg->szContent, sizeof msg->szContent, cmd.get("content", "").asString());
  CopyText(msg->szHeader, sizeof msg->szHeader, cmd.get("header", "").asString());
  if (cmd.isMember("font")) FontFromJson(cmd["font"], &msg->font);
  CopyText(msg->font.lfFaceName, sizeof msg->font.lfFaceName,
           cmd.get("face", cmd["font"].get("face", "")).asString());
  msg->tTime = cmd.get("time", 0).asInt64();
  // Up to the record's slots; the count as given (the client bounds it).
  const Json::Value& pics = cmd["pics"];
  if (pics.isArray()) {
    for (Json::ArrayIndex i = 0; i < pics.size() && i < CHAT_MAX_PICTURES; ++i) {
      msg->pics[i].dwIndex = pics[i].get("index", 0).asUInt64();
      CopyText(msg->pics[i].szPath, sizeof msg->pics[i].szPath, pics[i].get("path", "").asString());
    }
    msg->dwPicCount = cmd.get("pic_count", pics.size()).asUInt64();
  }
  msg->dwChatType = cmd.get("chat_type", 0).asUInt64();
  msg->dwColor = cmd.get("color", 0).asUInt64();
  msg->dwContext = cmd.get("context", 0).asUInt64();
}

std::vector<TRoomPair> RoomPairs(const Json::Value& rooms) {
  std::vector<TRoomPair> out;
  if (!rooms.isArray()) return out;
  for (const Json::Value& room : rooms) {
    TRoomPair pair = {};
    const std::string text = room.asString();
    const size_t at = text.find('@');
    CopyText(pair.roomId, sizeof pair.roomId, text.substr(0, at));
    if (at != std::string::npos) CopyText(pair.service, sizeof pair.service, text.substr(at + 1));
    out.push_back(pair);
  }
  return out;
}

Json::Value OneRoom(const std::string& room) {
  Json::Value rooms(Json::arrayValue);
  rooms.append(room);
  return rooms;
}

// The room commands; false for another name.
bool HandleRoom(const std::string& name, const Json::Value& cmd, Json::Value* r, uint32_t* rc) {
  const std::string room = cmd.get("room", "").asString();
  if (name == "auto_accept") {
    g_acceptor.Set(cmd.get("on", true).asBool(), cmd.get("accept", true).asBool());
  } else if (name == "create_room") {
    void* handle = nullptr;
    *rc = LibJingleEx::CreateUniqueRoom(g_handle, &handle, cmd.get("name", "").asString().c_str(),
                                        cmd.get("persistent", 0).asUInt());
    (*r)["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(handle));
  } else if (name == "create_or_enter") {
    void* handle = nullptr;
    *rc = LibJingleEx::CreateOrEnterRoom(g_handle, &handle, cmd.get("room_id", "").asString().c_str(),
                                         cmd.get("name", "").asString().c_str(),
                                         cmd.get("service", "").asString().c_str());
    (*r)["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(handle));
  } else if (name == "enter_persistent") {
    TJidRecord jid;
    ToJid(cmd, "room", &jid);
    *rc = LibJingleEx::EnterPersistentRoom(g_handle, &jid);
  } else if (name == "try_enter_all") {
    *rc = LibJingleEx::TryEnterAllPersistentChatrooms(g_handle);
  } else if (name == "hold_persistent") {
    *rc = LibJingleEx::GetHoldPersistentRoom(g_handle);
  } else if (name == "invite") {
    TJidRecord jid;
    ToJid(cmd, "jid", &jid);
    *rc = LibJingleEx::InviteParticipant(room.c_str(), &jid);
  } else if (name == "accept_invite") {
    *rc = LibJingleEx::AcceptInvite(room.c_str(), cmd.get("accept", true).asBool() ? 1 : 0);
  } else if (name == "room_send") {
    auto msg = std::make_unique<TChatMessage>();
    ChatFromJson(cmd, msg.get());
    uint32_t server_time = 0;
    *rc = LibJingleEx::SendRoomMessage(room.c_str(), msg.get(), &server_time, cmd.get("serial", 0).asUInt());
    (*r)["server_time"] = server_time;
  } else if (name == "quit_room") {
    *rc = LibJingleEx::QuitRoom(room.c_str());
  } else if (name == "destroy_room") {
    *rc = LibJingleEx::DestroyRoom(room.c_str());
  } else if (name == "kick") {
    TJidRecord jid;
    ToJid(cmd, "jid", &jid);
    *rc = LibJingleEx::KickRoomMember(room.c_str(), cmd.isMember("jid") ? &jid : nullptr);
  } else if (name == "rename") {
    *rc = LibJingleEx::SetRoomName(room.c_str(), cmd.get("name", "").asString().c_str());
  } else if (name == "room_picture") {
    char pic_id[MAX_RAND_ID_LENGTH + 1] = {};
    *rc = LibJingleEx::SendRoomPicture(room.c_str(), cmd.get("path", "").asString().c_str(),
                                       cmd.get("size", 0).asUInt64(), pic_id, sizeof pic_id,
                                       cmd.get("extra", 0).asUInt());
    (*r)["pic_id"] = Text(pic_id, sizeof pic_id);
  } else if (name == "decline") {
    TJidRecord inviter;
    ToJid(cmd, "inviter", &inviter);
    *rc = LibJingleEx::NotifyInviterDeclineMsg(g_handle, cmd.get("room_id", "").asString().c_str(),
                                               cmd.get("service", "").asString().c_str(), &inviter,
                                               cmd.get("reason", JINGLE_ERR_MAX_TEMP_ROOMS).asUInt(),
                                               cmd.get("name", "").asString().c_str());
  } else if (name == "room_members") {
    *rc = LibJingleEx::GetChatRoomMembers(room.c_str());
  } else if (name == "room_handle") {
    const std::vector<TRoomPair> pairs = RoomPairs(OneRoom(room));
    void* handle = LibJingleEx::GetRoomHandle(g_handle, &pairs[0]);
    (*r)["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(handle));
  } else if (name == "room_id") {
    TRoomPair pair = {};
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.get("handle", 0).asUInt64()));
    *rc = LibJingleEx::GetRoomId(handle, &pair);
    (*r)["room_id"] = Text(pair.roomId, sizeof pair.roomId);
    (*r)["service"] = Text(pair.service, sizeof pair.service);
  } else if (name == "screen" || name == "unscreen") {
    const std::vector<TRoomPair> pairs = RoomPairs(cmd["rooms"]);
    const uint32_t count = static_cast<uint32_t>(pairs.size());
    const TRoomPair* first = pairs.empty() ? nullptr : pairs.data();
    *rc = name == "screen" ? LibJingleEx::ScreenChatroomsMsg(g_handle, first, count)
                           : LibJingleEx::UnScreenChatroomsMsg(g_handle, first, count);
  } else if (name == "is_screened") {
    const std::vector<TRoomPair> pairs = RoomPairs(OneRoom(room));
    uint32_t screened = 0;
    *rc = LibJingleEx::IsScreenedChatroom(g_handle, &pairs[0], &screened);
    (*r)["screened"] = screened;
  } else if (name == "enterprise_room") {
    *rc = LibJingleEx::EnterEnterpriseStatusRoom(g_handle, cmd.get("name", "").asString().c_str());
  } else {
    return false;
  }
  return true;
}

void* HandleArg(const Json::Value& cmd) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.get("handle", 0).asUInt64()));
}

// The size of a file, or of the files in a folder; 0 when unknown.
uint64_t PathSize(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return std::filesystem::file_size(path, ec);
  uint64_t total = 0;
  if (!std::filesystem::is_directory(path, ec)) return 0;
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) total += it->file_size(ec);
  }
  return total;
}

// The manifest of "path" (its last component) as AddFile, AddImage or
// AddFolder make it, and the path's folder.
TFileShareManifest ManifestOf(const Json::Value& cmd, std::string* folder) {
  const std::string path = cmd.get("path", "").asString();
  const size_t slash = path.rfind('/');
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  *folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  TFileShareManifest m;
  std::memset(&m, 0, sizeof m);
  m.entry.dwKind = cmd.get("kind", 0).asUInt();
  std::memcpy(m.entry.szName, leaf.data(), std::min<size_t>(leaf.size(), 256));
  m.entry.dwSize = cmd.isMember("size") ? cmd["size"].asUInt64() : PathSize(path);
  if (m.entry.dwKind == 1) {
    m.entry.dwWidth = cmd.get("width", 0).asUInt64();
    m.entry.dwHeight = cmd.get("height", 0).asUInt64();
  }
  m.dwCount = 1;
  return m;
}

// The file commands; false for another name.
bool HandleFile(const std::string& name, const Json::Value& cmd, Json::Value* r, uint32_t* rc) {
  if (name == "send_file") {
    TJidRecord to;
    ToJid(cmd, "to", &to);
    std::string folder;
    const TFileShareManifest manifest = ManifestOf(cmd, &folder);
    void* session = nullptr;
    *rc = LibJingleEx::CreateSession(g_handle, &session, &to, &manifest, folder.c_str());
    (*r)["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(session));
  } else if (name == "accept_file") {
    const std::string path = cmd.get("path", "").asString();
    *rc = LibJingleEx::AcceptSession(HandleArg(cmd), cmd.isMember("path") ? path.c_str() : nullptr);
  } else if (name == "decline_file") {
    *rc = LibJingleEx::DeclineSession(HandleArg(cmd));
  } else if (name == "cancel_file") {
    *rc = LibJingleEx::CancelSession(HandleArg(cmd), cmd.get("has_received", 0).asUInt());
  } else if (name == "offline_file") {
    void* handle = nullptr;
    *rc = LibJingleEx::SendOfflineFile(cmd.get("to", "").asString().c_str(), cmd.get("path", "").asString().c_str(),
                                       cmd.get("size", 0).asUInt64(), &handle);
    (*r)["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(handle));
  } else if (name == "save_path") {
    *rc = LibJingleEx::SetFileSavePath(g_handle, cmd.get("path", "").asString().c_str());
  } else if (name == "temp_path") {
    LibJingleEx::SetTempPath(cmd.get("path", "").asString().c_str());
  } else if (name == "p2p_addresses") {
    LibJingleEx::SetP2PLocalAddresses(cmd.get("addresses", "").asString().c_str());
  } else if (name == "bitrate") {
    LibJingleEx::SetFileShareStreamBitRate(cmd.get("kbps", 0).asUInt());
  } else if (name == "inband") {
    std::string folder;
    const TFileShareManifest manifest = ManifestOf(cmd, &folder);
    void* handle = xmpptest::AddInBandTransfer(cmd.get("peer", "").asString().c_str(),
                                               cmd.get("session_id", "").asString().c_str(), manifest,
                                               folder.c_str(), cmd.get("sender", false).asBool());
    if (handle == nullptr) *rc = JINGLE_ERR_INVALID_ARG;
    (*r)["handle"] = static_cast<Json::UInt64>(reinterpret_cast<uintptr_t>(handle));
  } else {
    return false;
  }
  return true;
}

void Handle(const Json::Value& cmd, bool* quit) {
  const std::string name = cmd.get("cmd", "").asString();
  Json::Value r;
  r["reply"] = name;
  uint32_t rc = 0;
  bool known = true;
  if (name == "init") {
    rc = LibJingleEx::Init(OnNotify);
  } else if (name == "login") {
    rc = Login(cmd);
  } else if (name == "set_state") {
    rc = LibJingleEx::SetJingleIfState(cmd.get("state", 3).asUInt());
  } else if (name == "ready") {
    rc = LibJingleEx::SetReady(g_handle);
  } else if (name == "send") {
    TJidRecord to;
    ToJid(cmd, "to", &to);
    auto* msg = new TChatMessage;
    ChatFromJson(cmd, msg);
    uint32_t server_time = 0;
    rc = LibJingleEx::SendMsg(g_handle, &to, msg, &server_time, cmd.get("serial", 0).asUInt());
    r["server_time"] = server_time;
    delete msg;
  } else if (name == "chatstate") {
    TJidRecord to;
    ToJid(cmd, "to", &to);
    rc = LibJingleEx::SendCharState(g_handle, &to, cmd.get("state", 1).asUInt());
  } else if (name == "splash") {
    TJidRecord to;
    ToJid(cmd, "to", &to);
    auto* body = new TCustomBody;
    std::memset(body, 0, sizeof *body);
    body->nType = cmd.get("type", 1).asInt();
    body->nParam[1] = cmd.get("param1", 0).asInt();
    CopyText(body->szText, sizeof body->szText, cmd.get("buffer", "").asString());
    rc = LibJingleEx::SendCustomMsg(g_handle, &to, body);
    delete body;
  } else if (name == "status") {
    rc = LibJingleEx::SetStatus(g_handle, cmd.get("status", PRESENCE_ONLINE).asUInt(), 0, 0, 1);
  } else if (name == "accept") {
    TJidRecord jid;
    ToJid(cmd, "jid", &jid);
    rc = LibJingleEx::AcceptFriend(g_handle, &jid, cmd.get("accept", true).asBool() ? 1 : 0);
  } else if (name == "ping") {
    rc = LibJingleEx::SendPing(g_handle);
  } else if (name == "server_time") {
    uint32_t t = 0;
    rc = LibJingleEx::GetServerTime(g_handle, &t);
    r["time"] = t;
  } else if (name == "presence") {
    TJidRecord jid;
    ToJid(cmd, "jid", &jid);
    r["presence"] = LibJingleEx::GetFriendPresence(g_handle, &jid);
  } else if (name == "state") {
    r["state"] = LibJingleEx::GetJingleIfState();
  } else if (name == "advance") {
    ZurClockAdvance(cmd.get("ms", 0).asUInt64());
  } else if (name == "logout") {
    rc = LibJingleEx::Logout(g_handle);
  } else if (name == "quit") {
    *quit = true;
  } else if (!HandleRoom(name, cmd, &r, &rc) && !HandleFile(name, cmd, &r, &rc)) {
    known = false;
  }
  r["ok"] = known;
  r["result"] = rc;
  if (!known) r["error"] = "unknown command";
  PrintLine(r);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--manual-clock") == 0) ZurClockSetManual(true);
  }
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
  }
  {
    std::lock_guard<std::mutex> lock(g_out_mutex);
    std::cout << "READY\n" << std::flush;
  }
  std::string line;
  bool quit = false;
  while (!quit && std::getline(std::cin, line)) {
    if (line.empty()) continue;
    Json::Value cmd;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(line.data(), line.data() + line.size(), &cmd, &errors) || !cmd.isObject()) {
      Json::Value r;
      r["reply"] = "";
      r["ok"] = false;
      r["error"] = "not a JSON object";
      PrintLine(r);
      continue;
    }
    Handle(cmd, &quit);
  }
  // Out of a session: log out and wait (bounded) for the client to be idle;
  // a session that still stands then is torn down. The bound leaves room
  // for a logout behind a flood of stanzas in a sanitizer build.
  if (LibJingleEx::GetJingleIfState() != STATE_IDLE) {
    LibJingleEx::Logout(g_handle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (LibJingleEx::GetJingleIfState() != STATE_IDLE && std::chrono::steady_clock::now() < deadline) {
      std::unique_lock<std::mutex> lock(g_state_mutex);
      g_state_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (LibJingleEx::GetJingleIfState() != STATE_IDLE) LibJingleEx::SetJingleIfState(STATE_IDLE);
  }
  g_acceptor.Stop();
  Json::Value done;
  done["event"] = "EXIT";
  done["state"] = LibJingleEx::GetJingleIfState();
  // The client's application ends here, not under the static destructors.
  LibJingleEx::Uninit();
  PrintLine(done);
  return 0;
}
