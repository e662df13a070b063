// The worker's room handlers, driven through the worker's queue on the real
// client data: the stanzas they send (caught at the pump), the notifications
// they raise, the room records they change, and their delayed rounds on the
// manual clock.

#include "road_harness.h"
#include "worker_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmpptasks.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/xmlelement.h"
#include "zur/clock.h"

namespace worker_rooms_test {

using namespace std::chrono_literals;
constexpr const char* kService = "conference.localhost";
constexpr const char* kMucAdmin = "http://jabber.org/protocol/muc#admin";
constexpr const char* kMucOwner = "http://jabber.org/protocol/muc#owner";
constexpr const char* kMucUser = "http://jabber.org/protocol/muc#user";
constexpr const char* kMuc = "http://jabber.org/protocol/muc";
constexpr const char* kXData = "jabber:x:data";

using worker_fixture::Jid;
using worker_fixture::Note;
using worker_fixture::OnLog;
using worker_fixture::OnWorker;
using worker_fixture::Parse;

// "green" and 8 characters of [0-9a-z] written as "green*".
std::string MaskGreen(const std::string& text) {
  static const std::regex green("green[0-9a-z]{8}");
  return std::regex_replace(text, green, "green*");
}

bool IsGreenId(const std::string& id) { return std::regex_match(id, std::regex("green[0-9a-z]{8}")); }
bool IsPlainId(const std::string& id) { return std::regex_match(id, std::regex("[0-9a-z]{8}")); }

const buzz::XmlElement* Child(const buzz::XmlElement* e, const char* ns, const char* name) {
  return e != nullptr ? e->FirstNamed(buzz::QName(ns, name)) : nullptr;
}

std::string AttrOf(const buzz::XmlElement* e, const char* name) {
  return e != nullptr ? e->Attr(buzz::QName("", name)) : std::string("<none>");
}

class WorkerRoomsTest : public worker_fixture::WorkerStage<> {
 protected:
  void SetUp() override {
    HookNotes();
    XmppInitLogLevels();
    XmppSetOutputs(nullptr, &OnLog);
    {
      JAutoLock lock;
      saved_self_ = g_cJingleData.GetSelfJid();
      saved_presence_ = g_cJingleData.m_dwPresence;
      g_cJingleData.m_dwPresence = PRESENCE_ONLINE;
    }
    g_cJingleData.SetSelfJid(Jid("alice", "localhost", "desk"));
    g_cJingleData.SetEncryptEnable(nullptr);
    clock_ = std::make_unique<ZurManualClock>();
    NewWorker();
    ASSERT_TRUE(app_->Start("XmppApp"));
  }
  void TearDown() override {
    EndWorker();
    clock_.reset();
    XmppSetOutputs(nullptr, nullptr);
    UnhookNotes();
    g_cJingleData.SetEncryptEnable(nullptr);
    g_cJingleData.SetSelfJid(saved_self_);
    JAutoLock lock;
    g_cJingleData.m_dwPresence = saved_presence_;
    ClearRooms();
    g_cJingleData.m_vPersistentRooms.clear();
  }
  static void ClearRooms() {
    JAutoLock lock;
    for (TRoomRecord* room : g_cJingleData.m_Rooms) delete room;
    g_cJingleData.m_Rooms.clear();
  }
  static TRoomRecord* AddRoom(const char* id, uint32_t state, int32_t affiliation, uint32_t kind = ROOM_KIND_CHAT,
                              uint32_t persistent = 0) {
    auto* room = new TRoomRecord();
    std::strcpy(room->roomJid.node, id);
    std::strcpy(room->roomJid.domain, kService);
    room->dwState = state;
    room->nAffiliation = affiliation;
    room->dwKind = kind;
    room->bPersistent = persistent;
    JAutoLock lock;
    g_cJingleData.m_Rooms.push_back(room);
    return room;
  }
  template <class T>
  void PostRecord(uint32_t id, const T& record) {
    app_->Post(app_.get(), id, CommonMsg::CopyOf(&record, sizeof record));
  }
  void PostRoom(uint32_t id, const char* room_id) {
    PostRecord(id, Jid(room_id, kService));
  }
  // Every message queued so far has run.
  void Sync() { worker_->Run([] {}); }
  // Every delayed message due on the manual clock has run.
  void Settle() {
    ASSERT_TRUE(worker_->Settled([&] { return clock_->NowMs(); }));
  }

  TJidRecord saved_self_ = {};
  uint32_t saved_presence_ = PRESENCE_ONLINE;
  std::unique_ptr<ZurManualClock> clock_;
};

// ---------------------------------------------------------------- invitations

TEST_F(WorkerRoomsTest, InvitationGivesAdminInAnOwnedRoomAndMemberElsewhere) {
  struct Case {
    int32_t own;
    const char* given;
  };
  const Case cases[] = {{ROOM_AFFILIATION_OWNER, "admin"},
                        {ROOM_AFFILIATION_ADMIN, "member"},
                        {ROOM_AFFILIATION_MEMBER, "member"},
                        {ROOM_AFFILIATION_NONE, "member"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    recorder_.Clear();
    AddRoom("r1", ROOM_STATE_AVAILABLE, c.own);
    TJingleRoomMember request = {};
    std::strcpy(request.szRoomId, "r1");
    std::strcpy(request.szService, kService);
    request.member = Jid("bob", "localhost");
    PostRecord(EV_JINGLE_XMPP_INVITE_PARTICIPANT_CMD, request);
    Sync();
    const auto sent = recorder_.Sent();
    ASSERT_EQ(sent.size(), 3u);

    auto iq = Parse(sent[0]);
    ASSERT_NE(iq, nullptr) << sent[0];
    EXPECT_EQ(iq->Name().LocalPart(), "iq");
    EXPECT_EQ(AttrOf(iq.get(), "type"), "set");
    EXPECT_TRUE(IsGreenId(AttrOf(iq.get(), "id"))) << sent[0];
    EXPECT_EQ(AttrOf(iq.get(), "to"), "r1@conference.localhost");
    const buzz::XmlElement* item = Child(Child(iq.get(), kMucAdmin, "query"), kMucAdmin, "item");
    EXPECT_EQ(AttrOf(item, "affiliation"), c.given) << sent[0];
    EXPECT_EQ(AttrOf(item, "jid"), "bob@localhost");

    auto invitation = Parse(sent[1]);
    ASSERT_NE(invitation, nullptr) << sent[1];
    EXPECT_EQ(invitation->Name().LocalPart(), "message");
    EXPECT_FALSE(invitation->HasAttr(buzz::QName("", "type"))) << sent[1];
    EXPECT_TRUE(IsGreenId(AttrOf(invitation.get(), "id")));
    EXPECT_EQ(AttrOf(invitation.get(), "to"), "r1@conference.localhost");
    const buzz::XmlElement* invite = Child(Child(invitation.get(), kMucUser, "x"), kMucUser, "invite");
    EXPECT_EQ(AttrOf(invite, "to"), "bob@localhost");
    const buzz::XmlElement* reason = Child(invite, kMucUser, "reason");
    ASSERT_NE(reason, nullptr) << sent[1];
    EXPECT_EQ(reason->BodyText().rfind("mts.invalid00", 0), 0u) << reason->BodyText();

    auto notice = Parse(sent[2]);
    ASSERT_NE(notice, nullptr) << sent[2];
    EXPECT_EQ(AttrOf(notice.get(), "type"), "groupchat");
    EXPECT_TRUE(IsGreenId(AttrOf(notice.get(), "id")));
    EXPECT_EQ(AttrOf(notice.get(), "to"), "r1@conference.localhost");
    const buzz::XmlElement* operation = Child(notice.get(), "", "operation");
    EXPECT_EQ(AttrOf(operation, "type"), "chatroom add member") << sent[2];
    const buzz::XmlElement* added = Child(operation, "", "item");
    EXPECT_EQ(AttrOf(added, "jid"), "bob@localhost");
    EXPECT_EQ(AttrOf(added, "affiliation"), c.given);
    ClearRooms();
  }
}

TEST_F(WorkerRoomsTest, InvitationReasonCarriesMarkerFlagsKindAndTheWholeNameField) {
  struct Case {
    uint32_t persistent;
    uint32_t kind;
    const char* name;
    const char* head;
  };
  const Case cases[] = {{1, ROOM_KIND_MEETING, "周会 R&D <1>", "mts.invalid11"},
                        {0, ROOM_KIND_CHAT, "", "mts.invalid00"},
                        {1, ROOM_KIND_CHAT, "design", "mts.invalid10"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    recorder_.Clear();
    TRoomRecord* room = AddRoom("r2", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER, c.kind, c.persistent);
    std::strcpy(room->szRoomName, c.name);
    TJingleRoomMember request = {};
    std::strcpy(request.szRoomId, "r2");
    std::strcpy(request.szService, kService);
    request.member = Jid("bob", "localhost");
    PostRecord(EV_JINGLE_XMPP_INVITE_PARTICIPANT_CMD, request);
    Sync();
    const auto sent = recorder_.Sent();
    ASSERT_EQ(sent.size(), 3u);
    auto invitation = Parse(sent[1]);
    const buzz::XmlElement* reason =
        Child(Child(Child(invitation.get(), kMucUser, "x"), kMucUser, "invite"), kMucUser, "reason");
    ASSERT_NE(reason, nullptr) << sent[1];
    const std::string text = reason->BodyText();
    ASSERT_EQ(text.size(), 11u + 1u + 1u + 176u) << text;
    EXPECT_EQ(text.substr(0, 13), c.head);
    const std::string base64 = text.substr(13);
    EXPECT_TRUE(std::regex_match(base64, std::regex("[A-Za-z0-9+/]{174}==|[A-Za-z0-9+/]{175}=|[A-Za-z0-9+/]{176}")))
        << base64;
    uint8_t decoded[256] = {};
    uint32_t size = sizeof decoded;
    LibJingleEx::DecodeBase64(decoded, &size, base64.c_str());
    ASSERT_EQ(size, 132u);
    char field[132] = {};
    std::strcpy(field, c.name);
    EXPECT_EQ(std::memcmp(decoded, field, sizeof field), 0);
    ClearRooms();
  }
}

TEST_F(WorkerRoomsTest, AcceptanceEntersTheInvitedRoomWithItsWholeHistory) {
  TRoomRecord* room = AddRoom("r3", ROOM_STATE_ON_INVITING, ROOM_AFFILIATION_NONE);
  PostRoom(EV_JINGLE_XMPP_ACCEPTINVITE_CMD, "r3");
  Sync();
  auto sent = recorder_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  auto presence = Parse(sent[0]);
  ASSERT_NE(presence, nullptr) << sent[0];
  EXPECT_EQ(presence->Name().LocalPart(), "presence");
  EXPECT_EQ(AttrOf(presence.get(), "to"), "r3@conference.localhost/alice@localhost/desk");
  const buzz::XmlElement* priority = presence->FirstNamed(buzz::QName("jabber:client", "priority"));
  ASSERT_NE(priority, nullptr) << sent[0];
  EXPECT_EQ(priority->BodyText(), "1");
  EXPECT_NE(Child(presence.get(), "http://jabber.org/protocol/caps", "c"), nullptr) << sent[0];
  const buzz::XmlElement* history = Child(Child(presence.get(), kMuc, "x"), kMuc, "history");
  EXPECT_EQ(AttrOf(history, "maxstanzas"), "100") << sent[0];
  EXPECT_EQ(AttrOf(history, "since"), "1970-01-01T00:00:00Z");
  worker_->Run([&] {
    EXPECT_EQ(room->dwState, ROOM_STATE_NOTIFIED_CREATED);
    EXPECT_EQ(room->bDropHistory, 1u);
  });

  // Accepted already: nothing is sent again.
  recorder_.Clear();
  worker_->Run([&] { room->dwState = ROOM_STATE_AVAILABLE; });
  PostRoom(EV_JINGLE_XMPP_ACCEPTINVITE_CMD, "r3");
  Sync();
  EXPECT_TRUE(recorder_.Sent().empty());
  EXPECT_EQ(recorder_.LogsWith("OnAcceptInvite Now the Room Status[5] is Error!! \n"), 1u);
}

TEST_F(WorkerRoomsTest, DeclineTellsTheInviterWhyForAKnownRoomOnly) {
  struct Case {
    uint32_t reason;
    bool known;
    const char* text;
  };
  const Case cases[] = {{41, true, "temp chatroom count limited"},
                        {42, true, "persistent chatroom count limited"},
                        {41, false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    recorder_.Clear();
    if (c.known) AddRoom("r4", ROOM_STATE_ON_INVITING, ROOM_AFFILIATION_NONE);
    TJingleInviterDecline request = {};
    std::strcpy(request.szRoomId, "r4");
    std::strcpy(request.szService, kService);
    request.inviter = Jid("bob", "localhost", "phone");
    request.dwReason = c.reason;
    std::strcpy(request.szRoomName, "team");
    PostRecord(EV_JINGLE_XMPP_NOTIFYINVITERDECLINE_CMD, request);
    Sync();
    const auto sent = recorder_.Sent();
    if (!c.known) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    auto message = Parse(sent[0]);
    ASSERT_NE(message, nullptr) << sent[0];
    EXPECT_EQ(AttrOf(message.get(), "to"), "bob@localhost");
    EXPECT_EQ(AttrOf(message.get(), "type"), "inner");
    EXPECT_FALSE(message->HasAttr(buzz::QName("", "id")));
    const buzz::XmlElement* operation = Child(message.get(), "", "operation");
    EXPECT_EQ(AttrOf(operation, "type"), "notify inviter decline") << sent[0];
    const buzz::XmlElement* item = Child(operation, "", "item");
    EXPECT_EQ(AttrOf(item, "id"), "r4");
    EXPECT_EQ(AttrOf(item, "service"), kService);
    EXPECT_EQ(AttrOf(item, "reason"), c.text);
    EXPECT_EQ(AttrOf(item, "name"), "team");
    ClearRooms();
  }
}

// ---------------------------------------------------------------- leaving, destroying, removing

TEST_F(WorkerRoomsTest, QuitAtTheUsersRequestLeavesAndEndsTheIncomingPictures) {
  TRoomRecord* room = AddRoom("r5", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_MEMBER);
  for (const char* sid : {"pic1", "pic2"}) {
    auto* picture = new TRoomPictureRecv();
    picture->sender = Jid("bob", "localhost", "x");
    std::strcpy(picture->szSid, sid);
    picture->pFile = std::tmpfile();
    room->pictures.push_back(picture);
  }
  PostRoom(EV_JINGLE_XMPP_QUITROOM_CMD, "r5");
  Sync();
  const auto sent = recorder_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "<presence to='r5@conference.localhost' type='unavailable'/>");
  worker_->Run([&] {
    EXPECT_EQ(room->bLeft, 1u);
    EXPECT_EQ(room->bQuitByUser, 1u);
    EXPECT_TRUE(room->pictures.empty());
  });
  const auto fails = recorder_.NotesOf(ON_CHATROOM_PIC_FAIL);
  ASSERT_EQ(fails.size(), 2u);
  const char* sids[] = {"pic1", "pic2"};
  for (size_t i = 0; i < fails.size(); ++i) {
    ASSERT_EQ(fails[i].data.size(), 368u);
    TRoomPictureFailInfo info = {};
    std::memcpy(&info, fails[i].data.data(), sizeof info);
    EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
    EXPECT_STREQ(info.sender.node, "alice");
    EXPECT_STREQ(info.sender.domain, "localhost");
    EXPECT_STREQ(info.szSid, sids[i]);
    EXPECT_EQ(info.dwReason, 2u);
    EXPECT_STREQ(info.szRoomId, "r5");
    EXPECT_STREQ(info.szService, kService);
  }
  EXPECT_EQ(recorder_.LogsWith("[CXmppApp::QuitRoom LibJingleEx::ON_CHATROOM_PIC_FAIL] \n"), 2u);
}

TEST_F(WorkerRoomsTest, DestroyOnlyByTheOwnerOfAnEnteredRoom) {
  struct Case {
    uint32_t state;
    int32_t own;
    const char* log;
  };
  const Case cases[] = {{ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER, nullptr},
                        {ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_ADMIN,
                         "OnDestroyRoom cannot destroy room because is not a owner!! \n"},
                        {ROOM_STATE_ON_INVITING, ROOM_AFFILIATION_OWNER, "OnDestroyRoom Now the Room Status[6] is Error!! \n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own);
    recorder_.Clear();
    AddRoom("r6", c.state, c.own);
    PostRoom(EV_JINGLE_XMPP_DESTROYROOM_CMD, "r6");
    Sync();
    const auto sent = recorder_.Sent();
    if (c.log != nullptr) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(recorder_.LogsWith(c.log), 1u);
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(MaskGreen(sent[0]),
                "<iq id='green*' to='r6@conference.localhost' type='set'><query "
                "xmlns='http://jabber.org/protocol/muc#owner'><destroy jid='r6@conference.localhost'/></query></iq>");
    }
    ClearRooms();
  }
}

TEST_F(WorkerRoomsTest, RemovingAMemberOrOneself) {
  const std::string destroy =
      "<iq id='green*' to='r7@conference.localhost' type='set'><query "
      "xmlns='http://jabber.org/protocol/muc#owner'><destroy jid='r7@conference.localhost'/></query></iq>";
  const std::string leave = "<presence to='r7@conference.localhost' type='unavailable'/>";
  auto subject_of = [](const std::string& text) {
    auto message = Parse(text);
    EXPECT_NE(message, nullptr) << text;
    if (message == nullptr) return std::string();
    EXPECT_EQ(AttrOf(message.get(), "type"), "groupchat");
    EXPECT_EQ(AttrOf(message.get(), "to"), "r7@conference.localhost");
    EXPECT_TRUE(IsPlainId(AttrOf(message.get(), "id"))) << text;
    const buzz::XmlElement* subject = message->FirstNamed(buzz::QName("jabber:client", "subject"));
    EXPECT_NE(subject, nullptr) << text;
    return subject != nullptr ? subject->BodyText() : std::string();
  };
  struct Case {
    const char* name;
    uint32_t state;
    int32_t own;
    TJidRecord member;
    std::vector<TJidRecord> departed;
    std::function<void(const std::vector<std::string>&)> check;
    uint32_t leaving;
    uint32_t left;  // also the quit-by-user flag: the user asked to leave
  };
  const TJidRecord self = Jid("alice", "localhost", "desk");
  const TJidRecord bob = Jid("bob", "localhost");
  const std::vector<Case> cases = {
      {"owner removes himself: the room is destroyed", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER, self, {},
       [&](const std::vector<std::string>& sent) {
         ASSERT_EQ(sent.size(), 1u);
         EXPECT_EQ(MaskGreen(sent[0]), destroy);
       },
       0, 0},
      {"member removes himself: subject with the leave list and himself, then leaves", ROOM_STATE_AVAILABLE,
       ROOM_AFFILIATION_MEMBER, self, {Jid("carol", "localhost"), Jid("dave", "example.org", "pc")},
       [&](const std::vector<std::string>& sent) {
         ASSERT_EQ(sent.size(), 2u);
         EXPECT_EQ(subject_of(sent[0]), "carol@localhost dave@example.org/pc alice@localhost/desk");
         EXPECT_EQ(sent[1], leave);
       },
       1, 1},
      {"member already named in the leave list only leaves", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_ADMIN, self,
       {Jid("carol", "localhost"), Jid("alice", "localhost")},
       [&](const std::vector<std::string>& sent) {
         ASSERT_EQ(sent.size(), 1u);
         EXPECT_EQ(sent[0], leave);
       },
       1, 1},
      {"owner removes another member", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER, Jid("bob", "localhost", "x"), {},
       [&](const std::vector<std::string>& sent) {
         ASSERT_EQ(sent.size(), 2u);
         EXPECT_EQ(MaskGreen(sent[0]),
                   "<iq id='green*' to='r7@conference.localhost' type='set'><query "
                   "xmlns='http://jabber.org/protocol/muc#admin'><item affiliation='none' jid='bob@localhost' "
                   "></item></query></iq>");
         auto notice = Parse(sent[1]);
         ASSERT_NE(notice, nullptr) << sent[1];
         EXPECT_EQ(AttrOf(notice.get(), "type"), "groupchat");
         EXPECT_TRUE(IsGreenId(AttrOf(notice.get(), "id")));
         const buzz::XmlElement* operation = Child(notice.get(), "", "operation");
         EXPECT_EQ(AttrOf(operation, "type"), "chatroom delete member") << sent[1];
         EXPECT_EQ(AttrOf(Child(operation, "", "item"), "jid"), "bob@localhost");
       },
       0, 0},
      {"admin asks to remove another member: nothing", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_ADMIN, bob, {},
       [](const std::vector<std::string>& sent) { EXPECT_TRUE(sent.empty()); }, 0, 0},
      {"member asks to remove another member: nothing", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_MEMBER, bob, {},
       [](const std::vector<std::string>& sent) { EXPECT_TRUE(sent.empty()); }, 0, 0},
      {"room not entered: nothing", ROOM_STATE_ON_INVITING, ROOM_AFFILIATION_OWNER, self, {},
       [](const std::vector<std::string>& sent) { EXPECT_TRUE(sent.empty()); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    TRoomRecord* room = AddRoom("r7", c.state, c.own);
    for (const TJidRecord& jid : c.departed) room->departed.push_back(new TJidRecord(jid));
    TJingleRoomMember request = {};
    std::strcpy(request.szRoomId, "r7");
    std::strcpy(request.szService, kService);
    request.member = c.member;
    PostRecord(EV_JINGLE_XMPP_KICK_ROOMMEMBER_CMD, request);
    Sync();
    c.check(recorder_.Sent());
    worker_->Run([&] {
      EXPECT_EQ(room->bLeaving, c.leaving);
      EXPECT_EQ(room->bLeft, c.left);
      EXPECT_EQ(room->bQuitByUser, c.left);
    });
    ClearRooms();
  }
}

TEST_F(WorkerRoomsTest, LeavingMeetingRoomsOnePerMessage) {
  AddRoom("chat", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER, ROOM_KIND_CHAT);
  TRoomRecord* first = AddRoom("m1", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER, ROOM_KIND_MEETING);
  TRoomRecord* second = AddRoom("m2", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_MEMBER, ROOM_KIND_MEETING);
  // With the own presence "chat" nothing is left.
  worker_->Run([] { g_cJingleData.m_dwPresence = PRESENCE_CHAT; });
  app_->Post(app_.get(), XMPP_MSG_LEAVE_MEETING_ROOM);
  Sync();
  EXPECT_TRUE(recorder_.Sent().empty());
  worker_->Run([] { g_cJingleData.m_dwPresence = PRESENCE_AWAY; });
  const char* expected[] = {"<presence to='m1@conference.localhost' type='unavailable'/>",
                            "<presence to='m2@conference.localhost' type='unavailable'/>"};
  for (const char* text : expected) {
    recorder_.Clear();
    app_->Post(app_.get(), XMPP_MSG_LEAVE_MEETING_ROOM);
    Sync();
    const auto sent = recorder_.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], text);
  }
  worker_->Run([&] {
    EXPECT_EQ(first->bLeft, 1u);
    EXPECT_EQ(second->bLeft, 1u);
  });
  recorder_.Clear();
  app_->Post(app_.get(), XMPP_MSG_LEAVE_MEETING_ROOM);
  Sync();
  EXPECT_TRUE(recorder_.Sent().empty());
}

TEST_F(WorkerRoomsTest, RejoinEntersTheDroppingRoomWithoutHistory) {
  struct Case {
    bool known;
    uint32_t left;
    bool sends;
  };
  const Case cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.known << c.left);
    recorder_.Clear();
    if (c.known) AddRoom("r8", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_MEMBER)->bLeft = c.left;
    auto* msg = new SubjectDelayMsg();
    std::strcpy(msg->szRoomId, "r8");
    std::strcpy(msg->szService, kService);
    app_->Post(app_.get(), XMPP_MSG_REJOIN_ROOM, msg);
    Sync();
    const auto sent = recorder_.Sent();
    if (!c.sends) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      auto presence = Parse(sent[0]);
      ASSERT_NE(presence, nullptr) << sent[0];
      EXPECT_EQ(AttrOf(presence.get(), "to"), "r8@conference.localhost/alice@localhost/desk");
      const buzz::XmlElement* history = Child(Child(presence.get(), kMuc, "x"), kMuc, "history");
      EXPECT_EQ(AttrOf(history, "maxstanzas"), "0") << sent[0];
      EXPECT_FALSE(history->HasAttr(buzz::QName("", "since")));
    }
    ClearRooms();
  }
}

// ---------------------------------------------------------------- room messages

std::vector<uint8_t> ChatRecord(const char* room_id, const char* text, uint64_t serial) {
  auto record = std::make_unique<TJingleChatRecord>();
  std::memset(record.get(), 0, sizeof(TJingleChatRecord));
  record->jid = Jid(room_id, kService);
  std::strcpy(record->msg.szContent, text);
  record->dwTime = 1700000000;
  record->dwSerial = serial;
  const auto* p = reinterpret_cast<const uint8_t*>(record.get());
  return std::vector<uint8_t>(p, p + sizeof(TJingleChatRecord));
}

TEST_F(WorkerRoomsTest, RoomMessageWaitsForTheRoomsEchoUnlessTheRoomIsScreened) {
  struct Case {
    bool screened;
    bool encrypt;
  };
  const Case cases[] = {{false, false}, {true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screened " << c.screened << " encrypt " << c.encrypt);
    recorder_.Clear();
    TRoomRecord* room = AddRoom("r9", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_MEMBER);
    if (c.screened) g_cJingleData.AddScreenedChatroom("r9", kService);
    if (c.encrypt) g_cJingleData.SetEncryptEnable(reinterpret_cast<const void*>(1));
    const auto record = ChatRecord("r9", "hello room", 77);
    app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD,
               CommonMsg::CopyOf(record.data(), static_cast<uint32_t>(record.size())));
    Sync();
    g_cJingleData.SetEncryptEnable(nullptr);
    if (c.screened) g_cJingleData.DelScreenedChatroom("r9", kService);
    const auto sent = recorder_.Sent();
    ASSERT_EQ(sent.size(), 1u);
    auto message = Parse(sent[0]);
    ASSERT_NE(message, nullptr) << sent[0];
    EXPECT_EQ(AttrOf(message.get(), "type"), "groupchat");
    EXPECT_EQ(AttrOf(message.get(), "to"), "r9@conference.localhost");
    const std::string id = AttrOf(message.get(), "id");
    EXPECT_TRUE(IsPlainId(id)) << sent[0];
    const buzz::XmlElement* body = Child(message.get(), NS_PLEXA_XCHAT, "xbody");
    ASSERT_NE(body, nullptr) << sent[0];
    TChatMessage parsed = {};
    ParseChatMessage(body, &parsed);
    EXPECT_STREQ(parsed.szContent, "hello room");
    worker_->Run([&] {
      if (c.screened) {
        EXPECT_TRUE(room->pendingMsgs.empty());
      } else {
        ASSERT_EQ(room->pendingMsgs.size(), 1u);
        EXPECT_EQ(room->pendingMsgs[0]->szId, id);
        EXPECT_EQ(room->pendingMsgs[0]->dwSerial, 77u);
        EXPECT_EQ(room->pendingMsgs[0]->dwTick, JGetTickCount());
      }
    });
    const auto acks = recorder_.NotesOf(ON_GROUPCHAT_MESSAGE_ACK);
    if (!c.encrypt) {
      EXPECT_TRUE(acks.empty());
    } else {
      ASSERT_EQ(acks.size(), 1u);
      ASSERT_EQ(acks[0].data.size(), 152u);
      TRoomMessageAckInfo info = {};
      std::memcpy(&info, acks[0].data.data(), sizeof info);
      EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
      EXPECT_EQ(info.dwSerial, 77u);
      EXPECT_EQ(info.dwResult, 0u);
      EXPECT_STREQ(info.szRoomId, "r9");
      EXPECT_STREQ(info.szService, kService);
      EXPECT_EQ(info.dwError, 2016u);
      EXPECT_EQ(recorder_.LogsWith("[CXmppApp::OnSendP2PMsg] ZrtSecKeyAdapterSetPeerUsers error[0x1]"), 1u);
    }
    ClearRooms();
  }
}

TEST_F(WorkerRoomsTest, RoomMessageWithoutEchoTimesOutInTheMessageTask) {
  worker_->Run([&] { app_->OnStateChange(3, 0, 0); });
  ASSERT_TRUE(worker_->Until([&] { return app_->GetPump()->msg_task() != nullptr; }));
  TRoomRecord* room = AddRoom("r10", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_MEMBER);
  const auto record = ChatRecord("r10", "anyone?", 91);
  app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD,
             CommonMsg::CopyOf(record.data(), static_cast<uint32_t>(record.size())));
  Sync();
  worker_->Run([&] { ASSERT_EQ(room->pendingMsgs.size(), 1u); });
  // The message task looks each second.
  clock_->Advance(179999);
  Settle();
  EXPECT_TRUE(recorder_.NotesOf(ON_GROUPCHAT_ACK).empty());
  clock_->Advance(1000);
  Settle();
  ASSERT_TRUE(worker_->Until([&] { return room->pendingMsgs.empty(); }));
  const auto acks = recorder_.NotesOf(ON_GROUPCHAT_ACK);
  ASSERT_EQ(acks.size(), 1u);
  ASSERT_EQ(acks[0].data.size(), 148u) << "the record without its tail, as the echo path";
  TRoomMessageAckInfo info = {};
  std::memcpy(&info, acks[0].data.data(), 148);
  EXPECT_EQ(info.hRoom, reinterpret_cast<uint64_t>(room));
  EXPECT_EQ(info.dwSerial, 91u);
  EXPECT_EQ(info.dwResult, 0u);
}

// ---------------------------------------------------------------- names

TEST_F(WorkerRoomsTest, RenameByTheOwnerSubmitsTheTitleAndTellsTheRoom) {
  TRoomRecord* room = AddRoom("r11", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER);
  std::strcpy(room->szRoomName, "old");
  TJingleRoomName request = {};
  std::strcpy(request.szRoomId, "r11");
  std::strcpy(request.szService, kService);
  std::memset(request.szName, 'n', sizeof request.szName);  // no terminator: 131 are kept
  PostRecord(EV_JINGLE_XMPP_SET_ROOMNAME_CMD, request);
  Sync();
  const std::string name(131, 'n');
  worker_->Run([&] { EXPECT_EQ(std::string(room->szRoomName), name); });
  const auto sent = recorder_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  auto iq = Parse(sent[0]);
  ASSERT_NE(iq, nullptr) << sent[0];
  EXPECT_EQ(AttrOf(iq.get(), "type"), "set");
  EXPECT_TRUE(IsGreenId(AttrOf(iq.get(), "id")));
  EXPECT_EQ(AttrOf(iq.get(), "to"), "r11@conference.localhost");
  const buzz::XmlElement* form = Child(Child(iq.get(), kMucOwner, "query"), kXData, "x");
  ASSERT_NE(form, nullptr) << sent[0];
  EXPECT_EQ(AttrOf(form, "type"), "submit");
  const buzz::XmlElement* first = Child(form, kXData, "field");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AttrOf(first, "var"), "FORM_TYPE");
  EXPECT_EQ(Child(first, kXData, "value")->BodyText(), "http://jabber.org/protocol/muc#roomconfig");
  const buzz::XmlElement* second = first->NextNamed(buzz::QName(kXData, "field"));
  ASSERT_NE(second, nullptr) << sent[0];
  EXPECT_EQ(AttrOf(second, "var"), "muc#roomconfig_roomname");
  EXPECT_EQ(AttrOf(second, "type"), "text-single");
  EXPECT_EQ(AttrOf(second, "label"), "Room title");
  EXPECT_EQ(Child(second, kXData, "value")->BodyText(), name);
  auto notice = Parse(sent[1]);
  ASSERT_NE(notice, nullptr) << sent[1];
  EXPECT_EQ(AttrOf(notice.get(), "type"), "groupchat");
  EXPECT_TRUE(IsPlainId(AttrOf(notice.get(), "id"))) << sent[1];
  const buzz::XmlElement* operation = Child(notice.get(), "", "operation");
  EXPECT_EQ(AttrOf(operation, "type"), "change room name") << sent[1];
  const buzz::XmlElement* item = Child(operation, "", "item");
  EXPECT_EQ(AttrOf(item, "id"), "r11");
  EXPECT_EQ(AttrOf(item, "service"), kService);
  EXPECT_EQ(item->BodyText(), name);

  // Not the owner: nothing changes.
  recorder_.Clear();
  worker_->Run([&] { room->nAffiliation = ROOM_AFFILIATION_ADMIN; });
  std::strcpy(request.szName, "other");
  PostRecord(EV_JINGLE_XMPP_SET_ROOMNAME_CMD, request);
  Sync();
  EXPECT_TRUE(recorder_.Sent().empty());
  worker_->Run([&] { EXPECT_EQ(std::string(room->szRoomName), name); });
}

// ---------------------------------------------------------------- the subject check

TEST_F(WorkerRoomsTest, SubjectCheckRevokesAbsentDeparturesForTheOwner) {
  const std::string clear = "<message to='r12@conference.localhost' type='groupchat' id='green*'><subject/></message>";
  auto revoke = [](const std::string& jid) {
    return "<iq  id='green*' to='r12@conference.localhost' type='set'><query "
           "xmlns='http://jabber.org/protocol/muc#admin'><item jid='" +
           jid + "' affiliation='none' /></query></iq>";
  };
  struct Case {
    const char* name;
    uint32_t kind;
    int32_t own;
    const char* subject_id;  // the room's, the check carries "s1"
    std::vector<TJidRecord> departed;
    std::vector<std::string> expected;
    uint32_t handled;
    size_t departed_after;
    uint32_t asked;
  };
  const TJidRecord carol = Jid("carol", "localhost");
  const TJidRecord bob = Jid("bob", "localhost");
  const std::vector<Case> cases = {
      {"owner: the absent are revoked, the present kept", ROOM_KIND_CHAT, ROOM_AFFILIATION_OWNER, "s1",
       {carol, bob, Jid("alice", "localhost")}, {revoke("carol@localhost"), clear}, 1, 0, 1},
      {"a newer subject: nothing", ROOM_KIND_CHAT, ROOM_AFFILIATION_OWNER, "s2", {carol}, {}, 0, 1, 0},
      {"a meeting room: nothing", ROOM_KIND_MEETING, ROOM_AFFILIATION_OWNER, "s1", {carol}, {}, 0, 1, 0},
      {"member: seen only", ROOM_KIND_CHAT, ROOM_AFFILIATION_MEMBER, "s1", {carol}, {}, 1, 1, 0},
      {"admin: members asked for", ROOM_KIND_CHAT, ROOM_AFFILIATION_ADMIN, "s1", {carol}, {}, 1, 1, 1},
      {"owner without departures", ROOM_KIND_CHAT, ROOM_AFFILIATION_OWNER, "s1", {}, {}, 1, 0, 1},
      {"a departure's text cannot close the attribute", ROOM_KIND_CHAT, ROOM_AFFILIATION_OWNER, "s1",
       {Jid("x'><evil>", "localhost")}, {revoke("x&apos;&gt;&lt;evil&gt;@localhost"), clear}, 1, 0, 1},
      {"a member named again (other resources) is revoked once", ROOM_KIND_CHAT, ROOM_AFFILIATION_OWNER, "s1",
       {carol, Jid("carol", "localhost", "pc"), carol, Jid("carol", "localhost", "phone")},
       {revoke("carol@localhost"), clear}, 1, 0, 1},
      {"a departure the room does not list as a member is not revoked", ROOM_KIND_CHAT, ROOM_AFFILIATION_OWNER,
       "s1", {Jid("mallory", "localhost"), carol}, {revoke("carol@localhost"), clear}, 1, 0, 1},
      {"invalid UTF-8 in a departure is sent made safe", ROOM_KIND_CHAT, ROOM_AFFILIATION_OWNER, "s1",
       {Jid("z\xff", "localhost")}, {revoke(SafeUtf8Text("z\xff") + "@localhost"), clear}, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    TRoomRecord* room = AddRoom("r12", ROOM_STATE_AVAILABLE, c.own, c.kind);
    std::strcpy(room->szSubjectId, c.subject_id);
    for (const TJidRecord& jid : c.departed) room->departed.push_back(new TJidRecord(jid));
    // The room's member list (mallory is none of them).
    for (const TJidRecord& jid : {carol, bob, Jid("alice", "localhost"), Jid("x'><evil>", "localhost"),
                                  Jid("z\xff", "localhost")}) {
      auto* member = new TRoomMemberItem();
      member->jid = jid;
      room->members.push_back(member);
    }
    for (const TJidRecord& jid : {Jid("alice", "localhost", "desk"), Jid("bob", "localhost", "phone")}) {
      auto* occupant = new TRoomParticipant();
      occupant->jid = jid;
      room->participants.push_back(occupant);
    }
    auto* msg = new SubjectDelayMsg();
    std::strcpy(msg->szRoomId, "r12");
    std::strcpy(msg->szService, kService);
    std::strcpy(reinterpret_cast<char*>(msg->abyReserved), "s1");
    app_->Post(app_.get(), XMPP_MSG_ROOM_SUBJECT_CHECK, msg);
    Sync();
    std::vector<std::string> sent;
    for (const std::string& text : recorder_.Sent()) sent.push_back(MaskGreen(text));
    EXPECT_EQ(sent, c.expected);
    worker_->Run([&] {
      EXPECT_EQ(room->bSubjectHandled, c.handled);
      EXPECT_EQ(room->departed.size(), c.departed_after);
      EXPECT_EQ(room->bMembersAsked, c.asked);
      // The affiliation query went out (its owner part is the one awaited).
      EXPECT_EQ(room->szMemberQueryId[0] != '\0', c.asked != 0);
    });
    ClearRooms();
  }
}

TEST_F(WorkerRoomsTest, SubjectCheckTenSecondsLaterSeesANewerSubject) {
  for (const bool newer : {false, true}) {
    SCOPED_TRACE(newer);
    recorder_.Clear();
    TRoomRecord* room = AddRoom("r13", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER);
    room->departed.push_back(new TJidRecord(Jid("carol", "localhost")));
    auto* member = new TRoomMemberItem();
    member->jid = Jid("carol", "localhost");
    room->members.push_back(member);
    std::strcpy(room->szSubjectId, "s1");
    auto* msg = new SubjectDelayMsg();
    std::strcpy(msg->szRoomId, "r13");
    std::strcpy(msg->szService, kService);
    std::strcpy(reinterpret_cast<char*>(msg->abyReserved), "s1");
    app_->PostDelayed(10000, app_.get(), XMPP_MSG_ROOM_SUBJECT_CHECK, msg);
    clock_->Advance(9999);
    Settle();
    worker_->Run([&] {
      EXPECT_EQ(room->bSubjectHandled, 0u);
      // Another subject arrives in between.
      if (newer) std::strcpy(room->szSubjectId, "s2");
    });
    clock_->Advance(1);
    Settle();
    worker_->Run([&] { EXPECT_EQ(room->bSubjectHandled, newer ? 0u : 1u); });
    EXPECT_EQ(recorder_.Sent().size(), newer ? 0u : 2u);
    ClearRooms();
  }
}

// ---------------------------------------------------------------- persistent rooms

TEST_F(WorkerRoomsTest, SavedRoomsNeverAnsweringAreAskedTwiceThenGivenUp) {
  const char* jids[] = {"p1@conference.localhost", "p2@conference.localhost", "p3@conference.localhost"};
  auto queue = [&] {
    for (const char* jid : jids) {
      TPersistentRoomQuery entry;
      std::strcpy(entry.szJid, jid);
      app_->m_vQueryPersistentRoomIds.push_back(entry);
    }
  };
  worker_->Run(queue);
  auto expect_round = [&](uint32_t count) {
    const auto sent = recorder_.Sent();
    ASSERT_EQ(sent.size(), 3u);
    for (size_t i = 0; i < sent.size(); ++i) {
      auto iq = Parse(sent[i]);
      ASSERT_NE(iq, nullptr) << sent[i];
      EXPECT_EQ(AttrOf(iq.get(), "type"), "get");
      EXPECT_EQ(AttrOf(iq.get(), "to"), jids[i]);
      EXPECT_TRUE(IsGreenId(AttrOf(iq.get(), "id")));
      EXPECT_NE(Child(iq.get(), "http://jabber.org/protocol/disco#info", "query"), nullptr) << sent[i];
      worker_->Run([&] { EXPECT_EQ(AttrOf(iq.get(), "id"), app_->m_vQueryPersistentRoomIds[i].szId); });
    }
    worker_->Run([&] { EXPECT_EQ(app_->m_nGetPersistentRoomCount, count); });
  };
  app_->Post(app_.get(), XMPP_MSG_GET_PERSISTENT_ROOM);
  Sync();
  expect_round(1);
  recorder_.Clear();
  clock_->Advance(9999);
  Settle();
  EXPECT_TRUE(recorder_.Sent().empty());
  clock_->Advance(1);
  Settle();
  expect_round(2);
  recorder_.Clear();
  std::vector<std::string> ids(3);
  worker_->Run([&] {
    for (size_t i = 0; i < 3; ++i) ids[i] = app_->m_vQueryPersistentRoomIds.at(i).szId;
  });
  clock_->Advance(10000);
  Settle();
  EXPECT_TRUE(recorder_.Sent().empty());
  for (size_t i = 0; i < 3; ++i) {
    const std::string& id = ids[i];
    EXPECT_EQ(recorder_.LogsWith("CXmppApp::OnGetPersistentRoom ptQueryId->szIqId:" + id +
                                 " ptQueryId->m_szRoomId:" + jids[i] + "\n"),
              1u);
  }
  // The third round gives the rooms up and ends the check: the held rooms
  // are entered next, no further query round.
  worker_->Run([&] {
    EXPECT_EQ(app_->m_nGetPersistentRoomCount, 0u);
    EXPECT_TRUE(app_->m_vQueryPersistentRoomIds.empty());
    EXPECT_EQ(app_->NextDueMs(), clock_->NowMs() + 54464);
    JAutoLock lock;
    EXPECT_EQ(g_cJingleData.m_bPersistentRoomsLoaded, 1u);
    g_cJingleData.m_bPersistentRoomsLoaded = 0;
  });
  // The next request starts from the first round again.
  recorder_.Clear();
  worker_->Run(queue);
  app_->Post(app_.get(), XMPP_MSG_GET_PERSISTENT_ROOM);
  Sync();
  expect_round(1);
  EXPECT_EQ(recorder_.LogsWith("CXmppApp::OnGetPersistentRoom m_nGetPersistentRoomCount[0]\n"), 1u);
}

TEST_F(WorkerRoomsTest, HeldRoomsAreEnteredWithSinceOrAHundredStanzasUntilEntered) {
  TRoomRecord* dated = AddRoom("h1", ROOM_STATE_HOLD_PERSISTENT, ROOM_AFFILIATION_MEMBER, ROOM_KIND_CHAT, 1);
  dated->dwLastMsgTime = 1700000000;  // 2023-11-14 22:13:20 UTC
  TRoomRecord* marked = AddRoom("h2", ROOM_STATE_HOLD_PERSISTENT, ROOM_AFFILIATION_MEMBER, ROOM_KIND_CHAT, 1);
  marked->bHistoryMark = 1;
  AddRoom("h3", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_MEMBER, ROOM_KIND_CHAT, 1);
  auto history_of = [](const std::string& text, std::string* to) {
    auto presence = Parse(text);
    EXPECT_NE(presence, nullptr) << text;
    if (presence == nullptr) return std::make_pair(std::string(), std::string());
    *to = AttrOf(presence.get(), "to");
    EXPECT_NE(Child(presence.get(), "http://jabber.org/protocol/caps", "c"), nullptr) << text;
    const buzz::XmlElement* history = Child(Child(presence.get(), kMuc, "x"), kMuc, "history");
    EXPECT_NE(history, nullptr) << text;
    auto value = [&](const char* name) {
      return history != nullptr && history->HasAttr(buzz::QName("", name)) ? AttrOf(history, name)
                                                                            : std::string("<absent>");
    };
    return std::make_pair(value("since"), value("maxstanzas"));
  };
  app_->Post(app_.get(), XMPP_MSG_CHECK_PERSISTENT_ROOM);
  Sync();
  auto sent = recorder_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  std::string to;
  EXPECT_EQ(history_of(sent[0], &to), std::make_pair(std::string("2023-11-14T22:13:20Z"), std::string("<absent>")));
  EXPECT_EQ(to, "h1@conference.localhost/alice@localhost/desk");
  EXPECT_EQ(history_of(sent[1], &to), std::make_pair(std::string("<absent>"), std::string("100")));
  EXPECT_EQ(to, "h2@conference.localhost/alice@localhost/desk");
  EXPECT_EQ(recorder_.LogsWith("CXmppApp::OnCheckPersistentRoom nNotEnteredPersisitentRoomsCount[2]\n"), 1u);
  worker_->Run([&] {
    EXPECT_EQ(dated->bDropHistory, 0u);
    EXPECT_EQ(marked->bDropHistory, 1u);
    dated->dwState = ROOM_STATE_AVAILABLE;  // the room answered
  });
  recorder_.Clear();
  clock_->Advance(54463);
  Settle();
  EXPECT_TRUE(recorder_.Sent().empty());
  clock_->Advance(1);
  Settle();
  sent = recorder_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  history_of(sent[0], &to);
  EXPECT_EQ(to, "h2@conference.localhost/alice@localhost/desk");
  worker_->Run([&] { marked->dwState = ROOM_STATE_AVAILABLE; });
  recorder_.Clear();
  clock_->Advance(54464);
  Settle();
  EXPECT_TRUE(recorder_.Sent().empty());
  EXPECT_EQ(recorder_.LogsWith("CXmppApp::OnCheckPersistentRoom nNotEnteredPersisitentRoomsCount[0]\n"), 1u);
  worker_->Run([&] { EXPECT_EQ(app_->NextDueMs(), 0u); });
}

TEST_F(WorkerRoomsTest, TryEnterAllAsksPrivateStorageOnceAtATime) {
  worker_->Run([&] {
    TPersistentRoom held = {};
    std::strcpy(held.szRoomId, "p1");
    std::strcpy(held.szService, kService);
    g_cJingleData.m_vPersistentRooms.push_back(held);
    app_->m_bPersistentRoomsResponsed = 1;
  });
  app_->Post(app_.get(), EV_JINGLE_XMPP_TRYENTERALLPERSISTENTROOM_CMD);
  Sync();
  auto sent = recorder_.Sent();
  ASSERT_EQ(sent.size(), 1u);
  auto iq = Parse(sent[0]);
  ASSERT_NE(iq, nullptr) << sent[0];
  EXPECT_EQ(AttrOf(iq.get(), "type"), "get");
  EXPECT_TRUE(IsGreenId(AttrOf(iq.get(), "id")));
  EXPECT_NE(Child(Child(iq.get(), "jabber:iq:private", "query"), NS_QUORVAN_CHATROOM, "room"), nullptr) << sent[0];
  worker_->Run([&] {
    EXPECT_TRUE(g_cJingleData.m_vPersistentRooms.empty());
    EXPECT_EQ(app_->m_bPersistentRoomsResponsed, 0u);
    EXPECT_EQ(app_->m_bTryEnterAllPersistentRooms, 1u);
  });
  recorder_.Clear();
  app_->Post(app_.get(), EV_JINGLE_XMPP_TRYENTERALLPERSISTENTROOM_CMD);
  Sync();
  EXPECT_TRUE(recorder_.Sent().empty());
  EXPECT_EQ(recorder_.LogsWith(
                "OnTryEnterAllPersistentRoom is trying, please wait a moment and try again later! \n"),
            1u);
}

// A request that could not go out leaves no round open; a lost connection
// ends the open one.
TEST_F(WorkerRoomsTest, TryEnterAllIsTryingOnlyWhileItsRequestIsOut) {
  // The round is open; the logout ends it.
  worker_->Run([&] { app_->OnStateChange(buzz::XmppEngine::STATE_OPEN, 0, 0); });
  app_->Post(app_.get(), EV_JINGLE_XMPP_TRYENTERALLPERSISTENTROOM_CMD);
  Sync();
  worker_->Run([&] { EXPECT_EQ(app_->m_bTryEnterAllPersistentRooms, 1u); });
  app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
  Sync();
  worker_->Run([&] { EXPECT_EQ(app_->m_bTryEnterAllPersistentRooms, 0u); });
  // Without a client nothing is sent, and the next request is not refused.
  recorder_.Clear();
  ASSERT_TRUE(worker_->WithoutClient([&] {
    app_->OnTryEnterAllPersistentRoom();
    EXPECT_EQ(app_->m_bTryEnterAllPersistentRooms, 0u);
  }));
  EXPECT_TRUE(recorder_.Sent().empty());
  EXPECT_EQ(recorder_.LogsWith("OnTryEnterAllPersistentRoom pClient is null ! \n"), 1u);
}

// ---------------------------------------------------------------- rooms gone before the worker

TEST_F(WorkerRoomsTest, RequestsForARoomRemovedSinceTheApiCheckSendNothing) {
  // Another room is there; the one named is gone.
  AddRoom("other", ROOM_STATE_AVAILABLE, ROOM_AFFILIATION_OWNER);
  TJingleRoomMember member = {};
  std::strcpy(member.szRoomId, "gone");
  std::strcpy(member.szService, kService);
  member.member = Jid("bob", "localhost");
  TJingleRoomName name = {};
  std::strcpy(name.szRoomId, "gone");
  std::strcpy(name.szService, kService);
  std::strcpy(name.szName, "n");
  TJingleInviterDecline decline = {};
  std::strcpy(decline.szRoomId, "gone");
  std::strcpy(decline.szService, kService);
  decline.inviter = Jid("bob", "localhost");
  decline.dwReason = 41;
  const TJidRecord room = Jid("gone", kService);
  const auto chat = ChatRecord("gone", "hello", 5);
  struct Case {
    const char* name;
    std::function<void()> post;
    const char* log;
  };
  auto delay_msg = [] {
    auto* msg = new SubjectDelayMsg();
    std::strcpy(msg->szRoomId, "gone");
    std::strcpy(msg->szService, kService);
    return msg;
  };
  const std::vector<Case> cases = {
      {"invite", [&] { PostRecord(EV_JINGLE_XMPP_INVITE_PARTICIPANT_CMD, member); },
       "[CXmppApp::OnInviteParticipant] not find the room, return"},
      {"accept", [&] { PostRecord(EV_JINGLE_XMPP_ACCEPTINVITE_CMD, room); }, "is gone"},
      {"quit", [&] { PostRecord(EV_JINGLE_XMPP_QUITROOM_CMD, room); }, "is gone"},
      {"destroy", [&] { PostRecord(EV_JINGLE_XMPP_DESTROYROOM_CMD, room); }, "is gone"},
      {"room message",
       [&] {
         app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD,
                    CommonMsg::CopyOf(chat.data(), static_cast<uint32_t>(chat.size())));
       },
       "is gone"},
      {"kick", [&] { PostRecord(EV_JINGLE_XMPP_KICK_ROOMMEMBER_CMD, member); }, "is gone"},
      {"rename", [&] { PostRecord(EV_JINGLE_XMPP_SET_ROOMNAME_CMD, name); }, "is gone"},
      {"decline", [&] { PostRecord(EV_JINGLE_XMPP_NOTIFYINVITERDECLINE_CMD, decline); }, "is gone"},
      {"rejoin", [&] { app_->Post(app_.get(), XMPP_MSG_REJOIN_ROOM, delay_msg()); }, "is gone"},
      {"subject check", [&] { app_->Post(app_.get(), XMPP_MSG_ROOM_SUBJECT_CHECK, delay_msg()); }, nullptr},
      {"record of another length", [&] { app_->Post(app_.get(), EV_JINGLE_XMPP_KICK_ROOMMEMBER_CMD,
                                                    CommonMsg::CopyOf(&room, sizeof room)); },
       "request without its 320-byte record"},
      {"no record", [&] { app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD); },
       "request without its 3512-byte record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    c.post();
    Sync();
    EXPECT_TRUE(recorder_.Sent().empty());
    {
      std::lock_guard<std::mutex> lock(recorder_.m);
      EXPECT_TRUE(recorder_.notes.empty());
    }
    if (c.log != nullptr) {
      EXPECT_EQ(recorder_.LogsWith(c.log), 1u);
    }
  }
  worker_->Run([] { EXPECT_EQ(g_cJingleData.m_Rooms.size(), 1u); });
}

// ---------------------------------------------------------------- end to end

namespace worker_rooms_road_test {

using road::Client;
using road::Recorder;
using xmpptest::Cmd;
using xmpptest::JsonPeer;
using xmpptest::SlixLogin;

constexpr const char* kRoom = "road1@conference.localhost";

// Runs a function on the logged-in client's worker thread.
class OnClientWorker {
 public:
  void Run(const std::function<void(CXmppApp*)>& fn) {
    CXmppApp* app = g_cJingleData.GetXmppApp();
    ASSERT_NE(app, nullptr);
    runner_.RunOn(app, [&] { fn(app); });
  }

 private:
  OnWorker runner_{nullptr};
};

class WorkerRoomsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xmpptest::ProsodyOptions options;
    options.users = {{"alice", "secret"}, {"bob", "bobpw"}, {"carol", "carolpw"}};
    server_ = std::make_unique<xmpptest::Prosody>(options);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(Client::Settings("alice", "secret", server_->Port(), "desk")));
    ASSERT_TRUE(bob_.StartSlixmpp());
    ASSERT_TRUE(bob_.Call(SlixLogin("bob@localhost/pc", "bobpw", server_->Port()))["ok"].asBool());
  }
  void TearDown() override {
    {
      JAutoLock lock;
      delete g_cJingleData.RemoveRoom("road1", kService);
    }
    client_.Teardown();
  }
  // alice's client enters a new room as its owner (an instant room) and
  // holds it as entered.
  void EnterNewRoom() {
    worker_.Run([](CXmppApp* app) {
      app->SendRawXml("<presence to='road1@conference.localhost/alice@localhost/desk'>"
                      "<x xmlns='http://jabber.org/protocol/muc'/></presence>");
      app->SendRawXml("<iq type='set' id='instant1' to='road1@conference.localhost'>"
                      "<query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'/>"
                      "</query></iq>");
    });
    bool open = false;
    for (int i = 0; i < 50 && !open; ++i) open = BobRoomInfo()["result"].asString() == "result";
    ASSERT_TRUE(open);
    JAutoLock lock;
    auto* room = new TRoomRecord();
    std::strcpy(room->roomJid.node, "road1");
    std::strcpy(room->roomJid.domain, kService);
    room->dwState = ROOM_STATE_AVAILABLE;
    room->nAffiliation = ROOM_AFFILIATION_OWNER;
    std::strcpy(room->szRoomName, "Road room");
    g_cJingleData.m_Rooms.push_back(room);
  }
  // bob's iq to the room.
  Json::Value BobIq(const char* type, const std::string& payload) {
    Json::Value iq = Cmd("iq");
    iq["to"] = kRoom;
    iq["type"] = type;
    iq["payload"] = payload;
    return bob_.Call(iq);
  }
  Json::Value BobRoomInfo() { return BobIq("get", "<query xmlns='http://jabber.org/protocol/disco#info'/>"); }
  Json::Value BobAdmins() {
    return BobIq("get", "<query xmlns='http://jabber.org/protocol/muc#admin'><item affiliation='admin'/></query>");
  }
  // The next event of the room that a peer receives.
  static std::optional<Json::Value> RoomEvent(JsonPeer& peer, const std::string& event,
                                              const std::function<bool(const Json::Value&)>& match) {
    return peer.Wait([&](const Json::Value& v) {
      return v.get("event", "").asString() == event && v.get("room", "").asString() == kRoom && match(v);
    });
  }
  static Json::Value Join(const std::string& nick) {
    Json::Value join = Cmd("join");
    join["room"] = kRoom;
    join["nick"] = nick;
    return join;
  }

  std::unique_ptr<xmpptest::Prosody> server_;
  Client client_;
  JsonPeer bob_;
  OnClientWorker worker_;
};

TEST_F(WorkerRoomsRoadTest, OwnerInvitesRemovesRenamesAndDestroysAtProsody) {
  EnterNewRoom();

  // The invitation: bob becomes an admin and gets the marked reason.
  const TJidRecord bob = Jid("bob", "localhost");
  ASSERT_EQ(LibJingleEx::InviteParticipant(kRoom, &bob), JINGLE_OK);
  auto invitation = RoomEvent(bob_, "room_invite", [](const Json::Value&) { return true; });
  ASSERT_TRUE(invitation);
  EXPECT_EQ((*invitation)["from"].asString().rfind("alice@localhost", 0), 0u) << *invitation;
  const std::string text = (*invitation)["reason"].asString();
  ASSERT_EQ(text.size(), 189u) << text;
  EXPECT_EQ(text.substr(0, 13), "mts.invalid00");
  uint8_t name[256] = {};
  uint32_t size = sizeof name;
  LibJingleEx::DecodeBase64(name, &size, text.substr(13).c_str());
  EXPECT_EQ(size, 132u);
  EXPECT_STREQ(reinterpret_cast<const char*>(name), "Road room");
  auto admins = BobAdmins();
  EXPECT_EQ(admins["result"].asString(), "result") << admins;
  EXPECT_NE(admins["xml"].asString().find("bob@localhost"), std::string::npos) << admins;

  // Removing bob takes his affiliation: his admin query is refused now.
  ASSERT_EQ(LibJingleEx::KickRoomMember(kRoom, &bob), JINGLE_OK);
  bool revoked = false;
  for (int i = 0; i < 50 && !revoked; ++i) revoked = BobAdmins()["result"].asString() == "error";
  EXPECT_TRUE(revoked);

  // bob joins to watch; the rename reaches the room's configuration and its
  // occupants.
  ASSERT_TRUE(bob_.Call(Join("bob@localhost/pc"))["ok"].asBool());
  ASSERT_EQ(LibJingleEx::SetRoomName(kRoom, "Renamed room"), JINGLE_OK);
  auto renamed = RoomEvent(bob_, "room_message", [](const Json::Value& v) {
    return v.get("xml", "").asString().find("change room name") != std::string::npos;
  });
  ASSERT_TRUE(renamed);
  EXPECT_EQ((*renamed)["nick"].asString(), "alice@localhost/desk");
  EXPECT_NE((*renamed)["xml"].asString().find("Renamed room"), std::string::npos) << (*renamed)["xml"];
  auto info = BobRoomInfo();
  EXPECT_NE(info["xml"].asString().find("Renamed room"), std::string::npos) << info;

  // The owner removing himself destroys the room: bob is told, the room is gone.
  ASSERT_EQ(LibJingleEx::KickRoomMember(kRoom, nullptr), JINGLE_OK);
  auto destroyed = RoomEvent(bob_, "room_presence", [](const Json::Value& v) {
    return v.get("nick", "").asString() == "bob@localhost/pc" && v.get("type", "").asString() == "unavailable";
  });
  ASSERT_TRUE(destroyed);
  EXPECT_TRUE((*destroyed)["destroy"].asBool()) << *destroyed;
  auto gone = BobRoomInfo();
  EXPECT_EQ(gone["result"].asString(), "error") << gone;
  EXPECT_EQ(gone["condition"].asString(), "item-not-found") << gone;
}

TEST_F(WorkerRoomsRoadTest, SubjectCheckRevokesOnlyTheDeparturesNotInTheRoom) {
  EnterNewRoom();
  JsonPeer carol;
  ASSERT_TRUE(carol.StartSlixmpp());
  ASSERT_TRUE(carol.Call(SlixLogin("carol@localhost/tab", "carolpw", server_->Port()))["ok"].asBool());
  const TJidRecord bob = Jid("bob", "localhost");
  const TJidRecord carol_jid = Jid("carol", "localhost");
  ASSERT_EQ(LibJingleEx::InviteParticipant(kRoom, &bob), JINGLE_OK);
  ASSERT_EQ(LibJingleEx::InviteParticipant(kRoom, &carol_jid), JINGLE_OK);
  ASSERT_TRUE(RoomEvent(bob_, "room_invite", [](const Json::Value&) { return true; }));
  // carol is in the room, bob is not; a subject named both as leaving.
  ASSERT_TRUE(carol.Call(Join("carol@localhost/tab"))["ok"].asBool());
  worker_.Run([&](CXmppApp*) {
    JAutoLock lock;
    TRoomRecord* room = g_cJingleData.FindRoomByJid("road1", kService);
    ASSERT_NE(room, nullptr);
    auto* occupant = new TRoomParticipant();
    occupant->jid = Jid("carol", "localhost", "tab");
    room->participants.push_back(occupant);
    room->departed.push_back(new TJidRecord(bob));
    room->departed.push_back(new TJidRecord(carol_jid));
    // Both are members (their invitations gave them an affiliation).
    for (const TJidRecord& jid : {bob, carol_jid}) {
      bool listed = false;
      for (const TRoomMemberItem* member : room->members) listed = listed || IsSameBareJid(member->jid, jid);
      if (listed) continue;
      auto* member = new TRoomMemberItem();
      member->jid = jid;
      room->members.push_back(member);
    }
    std::strcpy(room->szSubjectId, "s1");
  });
  auto* check = new SubjectDelayMsg();
  std::strcpy(check->szRoomId, "road1");
  std::strcpy(check->szService, kService);
  std::strcpy(reinterpret_cast<char*>(check->abyReserved), "s1");
  g_cJingleData.GetXmppApp()->Post(g_cJingleData.GetXmppApp(), XMPP_MSG_ROOM_SUBJECT_CHECK, check);
  // The subject is cleared in the room, by alice (after her revocations).
  auto cleared = RoomEvent(carol, "room_subject", [](const Json::Value& v) {
    return v.get("nick", "").asString() == "alice@localhost/desk";
  });
  ASSERT_TRUE(cleared);
  EXPECT_EQ((*cleared)["subject"].asString(), "") << *cleared;
  // carol, an admin still, sees the admins: herself, not bob.
  Json::Value iq = Cmd("iq");
  iq["to"] = kRoom;
  iq["payload"] = "<query xmlns='http://jabber.org/protocol/muc#admin'><item affiliation='admin'/></query>";
  auto admins = carol.Call(iq);
  ASSERT_EQ(admins["result"].asString(), "result") << admins;
  EXPECT_NE(admins["xml"].asString().find("carol@localhost"), std::string::npos) << admins;
  EXPECT_EQ(admins["xml"].asString().find("bob@localhost"), std::string::npos) << admins;
  worker_.Run([&](CXmppApp*) {
    JAutoLock lock;
    TRoomRecord* room = g_cJingleData.FindRoomByJid("road1", kService);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->departed.empty());
    EXPECT_EQ(room->bSubjectHandled, 1u);
  });
}

}  // namespace worker_rooms_road_test
}  // namespace worker_rooms_test
