// A peer's message stanza through the message task: the input is parsed as
// one stanza of the stream's namespace and handed to HandleStanza, then the
// receipt sweep runs; what the task sends goes nowhere.
//
// Each input meets a fresh small world, so that room traffic runs past its
// lookups: the client is ready with its saved rooms loaded and the read
// history known; it is in the room r1@conference.localhost (persistent,
// saved, owner, with an occupant and members, three message ids seen, a
// message waiting for its echo, a picture step waiting for its echo) and
// has another saved room.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmpptasks.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

class FuzzRunner : public talk_base::TaskRunner {
 public:
  void WakeTasks() override {}
  int64_t CurrentTime() override { return static_cast<int64_t>(ZurClockNowMs()); }
};

void DropStanza(const buzz::XmlElement*) {}

void MsgFuzzSaveRoom(const char* room_id) {
  TPersistentRoom saved;
  std::snprintf(saved.szRoomId, sizeof saved.szRoomId, "%s", room_id);
  std::snprintf(saved.szService, sizeof saved.szService, "%s", "conference.localhost");
  g_cJingleData.m_vPersistentRooms.push_back(saved);
}

void MsgFuzzAddOccupant(TRoomRecord* room, const char* nick, int32_t affiliation) {
  auto* p = new TRoomParticipant();
  std::snprintf(p->szNick, sizeof p->szNick, "%s", nick);
  Str2Jid(nick, &p->jid);
  p->nAffiliation = affiliation;
  room->participants.push_back(p);
}

void MsgFuzzAddMember(TRoomRecord* room, const char* bare) {
  auto* m = new TRoomMemberItem();
  Str2Jid(bare, &m->jid);
  m->nAffiliation = ROOM_AFFILIATION_MEMBER;
  room->members.push_back(m);
}

struct MsgTaskWorld {
  MsgTaskWorld() {
    ZurClockSetManual(true);
    buzz::SetTaskStanzaSinkForTesting(DropStanza);
    TJidRecord self = {};
    Str2Jid("alice@localhost/desk", &self);
    g_cJingleData.SetSelfJid(self);
    app = new CXmppApp();  // not started: what is posted to it stays queued
    app->GetPump()->SetSendHook([](const std::string&) {});
    client = new buzz::XmppClient(&runner);
    client->SetXmppApp(app);
    task = new buzz::XmppMsgTask(client);
    buzz::TPendingAck pending;
    pending.dwKind = 5;
    std::snprintf(pending.szId, sizeof pending.szId, "%s", "green00000001");
    task->AddIqId(pending);
  }

  void Fresh() {
    JAutoLock lock;
    g_cJingleData.ClearLists();
    g_cJingleAppLists.Clear();
    g_cJingleData.SetReady(true);
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
    app->m_bHistoryReceived = 1;
    std::snprintf(app->m_szLastPicStepId, sizeof app->m_szLastPicStepId, "%s", "green0000pic1");
    auto* room = new TRoomRecord();
    room->dwState = ROOM_STATE_AVAILABLE;
    std::snprintf(room->roomJid.node, sizeof room->roomJid.node, "%s", "r1");
    std::snprintf(room->roomJid.domain, sizeof room->roomJid.domain, "%s", "conference.localhost");
    room->dwKind = ROOM_KIND_CHAT;
    room->bPersistent = 1;
    room->nAffiliation = ROOM_AFFILIATION_OWNER;
    std::snprintf(room->szNick, sizeof room->szNick, "%s", "alice@localhost/desk");
    MsgFuzzAddOccupant(room, "alice@localhost/desk", ROOM_AFFILIATION_OWNER);
    MsgFuzzAddOccupant(room, "bob@localhost/pc", ROOM_AFFILIATION_MEMBER);
    MsgFuzzAddMember(room, "bob@localhost");
    MsgFuzzAddMember(room, "carol@localhost");
    auto* waiting = new TPendingRoomMsg();
    std::snprintf(waiting->szId, sizeof waiting->szId, "%s", "k3j9x0ab");
    waiting->dwSerial = 1;
    room->pendingMsgs.push_back(waiting);
    // Ids seen in the room, for a push that marks what has been read.
    for (const char* id : {"read1", "read2", "read3"}) AddMessageId(&room->ring, id);
    g_cJingleData.m_Rooms.push_back(room);
    MsgFuzzSaveRoom("r1");
    MsgFuzzSaveRoom("r2");
  }

  // What the input left behind: the worker's queue and lists.
  void Sweep() {
    talk_base::MessageList removed;
    app->Clear(nullptr, talk_base::MQID_ANY, &removed);
    for (talk_base::Message& m : removed) delete m.pdata;
    JAutoLock lock;
    app->m_vDeclineRecords.clear();
    app->m_vQueryPersistentRoomIds.clear();
    g_cJingleAppLists.Clear();
    for (TMemberGroup* group : g_cJingleData.m_vMemberGroups) delete group;
    g_cJingleData.m_vMemberGroups.clear();
  }

  FuzzRunner runner;
  CXmppApp* app;
  buzz::XmppClient* client;
  buzz::XmppMsgTask* task;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MsgTaskWorld* world = new MsgTaskWorld;
  std::unique_ptr<buzz::XmlElement> stanza(
      buzz::XmlElement::ForStr(std::string(reinterpret_cast<const char*>(data), size)));
  if (stanza == nullptr) return 0;
  if (stanza->Name().Namespace().empty()) stanza->SetName(buzz::QName("jabber:client", stanza->Name().LocalPart()));
  world->Fresh();
  world->task->HandleStanza(stanza.get());
  world->task->CheckAckTimeouts();
  world->Sweep();
  return 0;
}
