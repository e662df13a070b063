// One stanza through the chat-room task and the discovery task, on client
// data prepared anew for each input: a room waiting for its unique name, one
// waiting for its configuration result, a ready room with a member query
// pending, a held saved room, a room only invited to, an enterprise room, two saved rooms being asked about, and the
// server's discovery queries sent and its items (the conference and pubsub
// services) listed. The input may name the ids of the queries sent as $0
// (the server's info), $1 (its items, answered), $2 (the conference
// service's info) and $3 (the pubsub service's info); the rooms' own
// pending ids are fixed (greenu0000000, greenc0000000, greenm0000000,
// greenq0000001, greenq0000002).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

class RoomFuzzRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

std::vector<std::string> g_room_fuzz_ids;  // ids of the iqs sent, in order

void RoomFuzzSink(const buzz::XmlElement* stanza) {
  if (stanza->Name() == buzz::QN_IQ) g_room_fuzz_ids.push_back(stanza->Attr(buzz::QN_ID));
}

TRoomRecord* RoomFuzzRoom(const char* id, uint32_t state, uint32_t kind, uint32_t persistent, const char* pending) {
  TRoomRecord* room = g_cJingleData.AddRoom("Fuzz", persistent, state, kind, 0);
  if (room == nullptr) return nullptr;
  CopyXmppText(id, room->roomJid.node, sizeof room->roomJid.node);
  CopyXmppText("conference.localhost", room->roomJid.domain, sizeof room->roomJid.domain);
  CopyXmppText(pending, room->szPendingRequestId, sizeof room->szPendingRequestId);
  return room;
}

void RoomFuzzSaved(CXmppApp* app, const char* id, const char* query_id) {
  TPersistentRoom entry = {};
  CopyXmppText(id, entry.szRoomId, sizeof entry.szRoomId);
  CopyXmppText("conference.localhost", entry.szService, sizeof entry.szService);
  g_cJingleData.m_vPersistentRooms.push_back(entry);
  TPersistentRoomQuery query;
  CopyXmppText(query_id, query.szId, sizeof query.szId);
  std::snprintf(query.szJid, sizeof query.szJid, "%s@conference.localhost", id);
  app->m_vQueryPersistentRoomIds.push_back(query);
}

struct RoomFuzzWorld {
  RoomFuzzWorld() {
    JAutoLock lock;
    g_cJingleData.ClearLists();
    g_cJingleData.m_dwPresence = PRESENCE_ONLINE;
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
    TJidRecord self = {};
    std::snprintf(self.node, sizeof self.node, "alice");
    std::snprintf(self.domain, sizeof self.domain, "localhost");
    std::snprintf(self.resource, sizeof self.resource, "desk");
    g_cJingleData.SetSelfJid(self);
    client = new buzz::XmppClient(&runner);
    client->SetXmppApp(&app);
    client->SetConferenceJid("conference.localhost");
    chatroom = new buzz::XmppChatRoomTask(client);
    disco = new buzz::XmppDiscoTask(client);
    RoomFuzzRoom("", ROOM_STATE_ON_QUERY_ID, ROOM_KIND_CHAT, 0, "greenu0000000");
    RoomFuzzRoom("config", ROOM_STATE_ON_CONFIG, ROOM_KIND_CHAT, 1, "greenc0000000");
    if (TRoomRecord* team = RoomFuzzRoom("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0, "")) {
      CopyXmppText("greenm0000000", team->szMemberQueryId, sizeof team->szMemberQueryId);
      auto* member = new TRoomMemberItem;
      Str2Jid("bob@localhost", &member->jid);
      team->members.push_back(member);
      auto* occupant = new TRoomParticipant;
      Str2Jid("carol@localhost/pc", &occupant->jid);
      occupant->dwPresence = PRESENCE_ONLINE;
      team->participants.push_back(occupant);
    }
    RoomFuzzRoom("held", ROOM_STATE_HOLD_PERSISTENT, ROOM_KIND_CHAT, 1, "");
    RoomFuzzRoom("invited", ROOM_STATE_ON_INVITING, ROOM_KIND_CHAT, 0, "");
    RoomFuzzRoom("corp", ROOM_STATE_AVAILABLE, ROOM_KIND_ENTERPRISE, 0, "");
    RoomFuzzSaved(&app, "alpha", "greenq0000001");
    RoomFuzzSaved(&app, "beta", "greenq0000002");
    g_room_fuzz_ids.clear();
    disco->QueryServer();
    if (g_room_fuzz_ids.size() == 2) {
      // The server lists its conference and pubsub services: both asked.
      std::unique_ptr<buzz::XmlElement> items(buzz::XmlElement::ForStr(
          "<iq xmlns='jabber:client' type='result' from='localhost' id='" + g_room_fuzz_ids[1] +
          "'><query xmlns='http://jabber.org/protocol/disco#items'><item jid='conference.localhost'/>"
          "<item jid='pubsub.localhost'/></query></iq>"));
      if (items != nullptr) disco->HandleStanza(items.get());
    }
  }
  ~RoomFuzzWorld() {
    JAutoLock lock;
    g_cJingleData.ClearLists();
    app.Clear(nullptr);
  }
  CXmppApp app;  // not started: what it is posted stays queued
  RoomFuzzRunner runner;
  buzz::XmppClient* client = nullptr;
  buzz::XmppChatRoomTask* chatroom = nullptr;
  buzz::XmppDiscoTask* disco = nullptr;
};

std::string RoomFuzzWithIds(std::string text) {
  for (size_t i = 0; i < g_room_fuzz_ids.size() && i < 10; ++i) {
    const std::string mark = "$" + std::to_string(i);
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + g_room_fuzz_ids[i].size())) {
      text.replace(at, mark.size(), g_room_fuzz_ids[i]);
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool sink = (buzz::SetTaskStanzaSinkForTesting(RoomFuzzSink), true);
  (void)sink;
  RoomFuzzWorld world;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(RoomFuzzWithIds(std::string(reinterpret_cast<const char*>(data), size))));
  if (stanza == nullptr) return 0;
  if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
  world.chatroom->HandleStanza(stanza.get());
  world.disco->HandleStanza(stanza.get());
  world.runner.RunTasks();
  JAutoLock lock;
  for (const TRoomRecord* room : g_cJingleData.m_Rooms) {
    // Room ids and services stay terminated texts of their fields.
    if (strnlen(room->roomJid.node, sizeof room->roomJid.node) == sizeof room->roomJid.node) __builtin_trap();
    if (strnlen(room->roomJid.domain, sizeof room->roomJid.domain) == sizeof room->roomJid.domain) __builtin_trap();
    if (room->members.size() > 100000) __builtin_trap();
    // A room only invited to takes nothing from the room's presences.
    if (std::strcmp(room->roomJid.node, "invited") == 0 &&
        (room->dwState != ROOM_STATE_ON_INVITING || !room->participants.empty())) {
      __builtin_trap();
    }
  }
  // Only the configured persistent room can join the saved list.
  if (g_cJingleData.m_vPersistentRooms.size() > 3) __builtin_trap();
  return 0;
}
