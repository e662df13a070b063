// The worker's room entry (unique, create-or-enter, persistent and
// enterprise status rooms), the history-mark save (each minute and at
// logout), the room-picture queue on the platform clock, re-invitations,
// member-list requests and the file-session handlers without peer-to-peer
// sessions. The real worker runs on its thread; the stanzas it sends are
// caught with the pump's send hook.

#include <gtest/gtest.h>

#include "road_harness.h"
#include "worker_fixture.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppprivatetask.h"
#include "task/xmpptasks.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace worker_roomentry_test {

using namespace std::chrono_literals;
constexpr const char* kConference = "conference.localhost";

using worker_fixture::Jid;
using worker_fixture::Note;
using worker_fixture::OnWorker;
using worker_fixture::Parse;

const buzz::QName kId("", "id");
const buzz::QName kTo("", "to");
const buzz::QName kType("", "type");
const buzz::QName kSid("", "sid");

std::string Base64Of(const uint8_t* bytes, size_t len) {
  std::vector<char> text(4 * ((len + 2) / 3) + 1);
  uint32_t size = static_cast<uint32_t>(text.size());
  if (LibJingleEx::EncodeBase64(text.data(), &size, bytes, static_cast<uint32_t>(len)) != 0) return "";
  return std::string(text.data(), size);
}

std::vector<uint8_t> DecodeText(const std::string& text) {
  std::vector<uint8_t> out(text.size() + 4);
  uint32_t size = static_cast<uint32_t>(out.size());
  if (LibJingleEx::DecodeBase64(out.data(), &size, text.c_str()) != 0) return {};
  out.resize(size);
  return out;
}

class WorkerRoomEntryTest : public worker_fixture::WorkerStage<> {
 protected:
  void SetUp() override {
    HookNotes();
    XmppInitLogLevels();
    XmppSetOutputs(nullptr, &worker_fixture::OnLog);
    ResetData();
    g_cJingleData.SetSelfJid(Jid("alice", "localhost", "desk"));
    // Every timer of the worker runs on the test's clock.
    clock_ = std::make_unique<ZurManualClock>();
    NewWorker();
    ASSERT_TRUE(app_->Start("XmppApp"));
    worker_->Run([&] { app_->GetPump()->client()->SetConferenceJid(kConference); });
  }
  void TearDown() override {
    app_->Stop();
    worker_.reset();
    app_.reset();
    clock_.reset();
    XmppSetOutputs(nullptr, nullptr);
    UnhookNotes();
    ResetData();
  }
  static void ResetData() {
    JAutoLock lock;
    g_cJingleData.ClearLists();
    g_cJingleData.m_dwChatRoomHistoryVersion = 0;
    std::memset(g_cJingleAppLists.szEnterpriseRoom, 0, sizeof g_cJingleAppLists.szEnterpriseRoom);
  }
  // A room in the room list.
  static TRoomRecord* AddRoom(const char* room_id, uint32_t state, uint32_t kind = ROOM_KIND_CHAT,
                              uint32_t persistent = 0) {
    JAutoLock lock;
    TRoomRecord* room = g_cJingleData.AddRoom("Team", persistent, state, kind, 0);
    if (room == nullptr) return nullptr;
    CopyXmppText(room_id, room->roomJid.node, sizeof room->roomJid.node);
    CopyXmppText(kConference, room->roomJid.domain, sizeof room->roomJid.domain);
    return room;
  }
  // Everything posted so far has been handled; the stanzas sent since the
  // last call.
  std::vector<std::string> Drain() {
    worker_->Run([] {});
    std::vector<std::string> out = recorder_.Sent();
    recorder_.Clear();
    return out;
  }

  std::unique_ptr<ZurManualClock> clock_;
};

// ---------------------------------------------------------------- message ids and the history save

TEST_F(WorkerRoomEntryTest, MessageIdRingPositions) {
  struct Case {
    uint32_t head, tail;
    uint32_t want_head, want_tail;
  };
  const Case cases[] = {
      {0, 0, 0, 1},        // empty ring: one id
      {200, 199, 0, 200},  // the end reaches the last slot, the oldest goes
      {0, 200, 1, 0},      // the end wraps to 0, the oldest goes
      {5, 3, 5, 4},        // room left before the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head " << c.head << " tail " << c.tail);
    auto ring = std::make_unique<TMessageIdRing>();
    ring->dwHead = c.head;
    ring->dwTail = c.tail;
    AddMessageId(ring.get(), "abcdefgh");
    EXPECT_EQ(ring->dwHead, c.want_head);
    EXPECT_EQ(ring->dwTail, c.want_tail);
    EXPECT_STREQ(ring->aszIds[c.tail], "abcdefgh");
  }
  // A slot holds 31 characters: a longer id is kept cut.
  auto ring = std::make_unique<TMessageIdRing>();
  const std::string long_id(40, 'x');
  AddMessageId(ring.get(), long_id.c_str());
  EXPECT_EQ(std::string(ring->aszIds[0]), std::string(31, 'x'));
}

TEST_F(WorkerRoomEntryTest, RingOf250IdsKeeps200AndTheSaveSendsTheLast100OldestFirst) {
  struct Case {
    const char* name;
    int ids;          // ids given to the held room's ring
    bool responded;   // the saved rooms arrived
    bool unheld_saved;
  };
  const Case cases[] = {
      {"250 ids, rooms known", 250, true, false},
      {"250 ids, rooms not known yet", 250, false, true},
      {"40 ids", 40, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      JAutoLock lock;
      g_cJingleData.ClearLists();
      g_cJingleData.m_dwChatRoomHistoryVersion = 17;
      TRoomTalks* held = g_cJingleData.FindOrAddRoomMsgIds("held", kConference);
      for (int i = 0; i < c.ids; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "id%03d", i);
        AddMessageId(&held->ring, id);
      }
      TRoomTalks* other = g_cJingleData.FindOrAddRoomMsgIds("other", kConference);
      AddMessageId(&other->ring, "lonely");
      TPersistentRoom entry = {};
      CopyXmppText("held", entry.szRoomId, sizeof entry.szRoomId);
      CopyXmppText(kConference, entry.szService, sizeof entry.szService);
      g_cJingleData.m_vPersistentRooms.push_back(entry);
      if (c.ids == 250) {
        EXPECT_EQ(FindMessageId(&held->ring, "id049"), -1);
        EXPECT_EQ(FindMessageId(&held->ring, "id050"), 0);
        EXPECT_EQ(FindMessageId(&held->ring, "id249"), 199);
      }
    }
    recorder_.Clear();
    char id[MAX_RAND_ID_LENGTH] = {};
    worker_->Run([&] {
      app_->m_bPersistentRoomsResponsed = c.responded ? 1 : 0;
      app_->SavePrivateData(id, sizeof id);
    });
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 1u);
    auto iq = Parse(sent[0]);
    ASSERT_NE(iq, nullptr) << sent[0];
    EXPECT_EQ(iq->Attr(kType), "set");
    EXPECT_EQ(iq->Attr(kId), id);
    EXPECT_EQ(std::string(id).rfind("green", 0), 0u) << id;
    const buzz::XmlElement* query = iq->FirstNamed(buzz::QName("jabber:iq:private", "query"));
    ASSERT_NE(query, nullptr);
    const buzz::XmlElement* history = query->FirstNamed(buzz::QName(NS_QUORVAN_CHATROOM_HISTORY, "history"));
    ASSERT_NE(history, nullptr) << sent[0];
    EXPECT_EQ(history->Attr(buzz::QName("", "version")), "17");
    std::vector<std::string> held_ids;
    bool other_seen = false;
    for (const buzz::XmlElement* room = history->FirstNamed(buzz::QName("", "groupchat")); room != nullptr;
         room = room->NextNamed(buzz::QName("", "groupchat"))) {
      EXPECT_EQ(room->Attr(buzz::QName("", "service")), kConference);
      if (room->Attr(kId) == "other") other_seen = true;
      if (room->Attr(kId) != "held") continue;
      for (const buzz::XmlElement* item = room->FirstNamed(buzz::QName("", "item")); item != nullptr;
           item = item->NextNamed(buzz::QName("", "item")))
        held_ids.push_back(item->BodyText());
    }
    EXPECT_EQ(other_seen, c.unheld_saved);
    const int first = c.ids > 100 ? c.ids - 100 : 0;
    ASSERT_EQ(held_ids.size(), static_cast<size_t>(c.ids - first));
    for (size_t i = 0; i < held_ids.size(); ++i) {
      char want[16];
      std::snprintf(want, sizeof want, "id%03d", first + static_cast<int>(i));
      EXPECT_EQ(held_ids[i], want) << i;
    }
  }
}

TEST_F(WorkerRoomEntryTest, LogoutSavesTheHistoryAndItsAnswerClosesTheStream) {
  struct Case {
    const char* name;
    bool answered;  // the server acknowledges the save
  };
  for (const Case c : {Case{"acknowledged", true}, Case{"unanswered: a second later", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    worker_->Run([&] { app_->OnStateChange(buzz::XmppEngine::STATE_OPEN, 0, 0); });
    worker_->Run([&] { ASSERT_NE(app_->GetPump()->private_task(), nullptr); });
    worker_->Run([&] { app_->m_bRoomHistoryChanged = 1; });
    recorder_.Clear();
    app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
    std::string id;
    for (const std::string& text : Drain()) {
      auto stanza = Parse(text);
      if (stanza != nullptr && stanza->FirstElement() != nullptr &&
          stanza->FirstElement()->Name() == buzz::QName("jabber:iq:private", "query"))
        id = stanza->Attr(kId);
    }
    ASSERT_FALSE(id.empty());
    worker_->Run([&] {
      EXPECT_EQ(app_->m_bRoomHistoryChanged, 0u);
      EXPECT_EQ(app_->State(), XMPP_APP_LOGOUTING);
    });
    if (c.answered) {
      worker_->Run([&] {
        std::unique_ptr<buzz::XmlElement> answer(
            buzz::XmlElement::ForStr("<iq xmlns='jabber:client' type='result' id='" + id + "'/>"));
        ASSERT_NE(answer, nullptr);
        EXPECT_TRUE(app_->GetPump()->private_task()->HandleStanza(answer.get()));
      });
    } else {
      worker_->Run([] {});
      {
        std::lock_guard<std::mutex> lock(recorder_.m);
        EXPECT_TRUE(recorder_.events.empty());
      }
      clock_->Advance(1000);
    }
    ASSERT_TRUE(recorder_.Wait([&] {
      for (uint16_t e : recorder_.events) {
        if (e == EV_XMPP_JINGLE_LOGOUT_ACK) return true;
      }
      return false;
    }));
  }
}

TEST_F(WorkerRoomEntryTest, MinuteTimerSavesThenStepsThePictureThenReinvites) {
  zurtest::TempDir dir("roomentry");
  const std::string path = dir.path() + "/tiny.png";
  std::ofstream(path, std::ios::binary) << "PNG";
  TRoomRecord* room = AddRoom("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 1);
  ASSERT_NE(room, nullptr);
  {
    JAutoLock lock;
    auto* member = new TRoomMemberItem();
    member->jid = Jid("bob", "localhost");
    room->members.push_back(member);
    TMemberGroup* bob = g_cJingleData.FindOrAddMemberGroup(Jid("bob", "localhost"));
    auto* resource = new TResourceEntry();
    CopyXmppText("pc", resource->szResource, sizeof resource->szResource);
    bob->resources.push_back(resource);
    g_cJingleData.FindOrAddRoomMsgIds("team", kConference);
  }
  auto* picture = new SendRoomPictureMsg();
  CopyXmppText("team", picture->szRoomId, sizeof picture->szRoomId);
  CopyXmppText(kConference, picture->szService, sizeof picture->szService);
  CopyXmppText(path.c_str(), picture->szPath, sizeof picture->szPath);
  picture->dwSize = 3;
  CopyXmppText("pic1", picture->szPicId, sizeof picture->szPicId);
  app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_ROOMPICTURE_CMD, picture);
  ASSERT_EQ(Drain().size(), 1u);  // the open
  worker_->Run([&] {
    app_->m_bRoomHistoryChanged = 1;
    app_->m_bPersistentRoomsResponsed = 1;
  });
  app_->Post(app_.get(), XMPP_MSG_MINUTE_TIMER);
  const auto sent = Drain();
  ASSERT_EQ(sent.size(), 3u);
  auto save = Parse(sent[0]);
  auto step = Parse(sent[1]);
  auto invite = Parse(sent[2]);
  ASSERT_TRUE(save && step && invite);
  EXPECT_NE(save->FirstNamed(buzz::QName("jabber:iq:private", "query")), nullptr) << sent[0];
  EXPECT_NE(step->FirstNamed(buzz::QName(NS_IBB, "data")), nullptr) << sent[1];
  EXPECT_NE(invite->FirstNamed(buzz::QName(NS_MUC_USER, "x")), nullptr) << sent[2];
  worker_->Run([&] { EXPECT_EQ(app_->m_bRoomHistoryChanged, 0u); });
}

// The stanzas the stanza tasks send go with the worker's (the running
// test's recorder).
void RoomEntryTaskSent(const buzz::XmlElement* stanza) {
  if (worker_fixture::g_log == nullptr) return;
  const std::string text = stanza->Str("jabber:client");
  worker_fixture::g_log->Add([&] { worker_fixture::g_log->sent.push_back(text); });
}

TEST_F(WorkerRoomEntryTest, MinuteTimerAsksForTheSavedRoomsUntilTheyArrive) {
  buzz::SetTaskStanzaSinkForTesting(&RoomEntryTaskSent);
  struct SinkOff {
    ~SinkOff() { buzz::SetTaskStanzaSinkForTesting(nullptr); }
  } sink_off;
  worker_->Run([&] { app_->OnStateChange(buzz::XmppEngine::STATE_OPEN, 0, 0); });
  worker_->Run([&] { ASSERT_NE(app_->GetPump()->private_task(), nullptr); });
  auto rooms_asked = [&] {
    size_t n = 0;
    for (const std::string& text : Drain()) {
      auto iq = Parse(text);
      if (iq == nullptr || iq->Attr(kType) != "get") continue;
      const buzz::XmlElement* query = iq->FirstNamed(buzz::QName("jabber:iq:private", "query"));
      if (query != nullptr && query->FirstNamed(buzz::QName(NS_QUORVAN_CHATROOM, "room")) != nullptr) ++n;
    }
    return n;
  };
  Drain();
  for (const uint32_t responded : {0u, 1u}) {
    SCOPED_TRACE(responded);
    worker_->Run([&] { app_->m_bPersistentRoomsResponsed = responded; });
    app_->Post(app_.get(), XMPP_MSG_MINUTE_TIMER);
    EXPECT_EQ(rooms_asked(), responded != 0 ? 0u : 1u);
  }
}

TEST_F(WorkerRoomEntryTest, HistoryNotSavedWithoutAClientStaysToSave) {
  ASSERT_TRUE(worker_->WithoutClient([&] {
    app_->m_bRoomHistoryChanged = 1;
    app_->OnMinuteTimer();
    EXPECT_EQ(app_->m_bRoomHistoryChanged, 1u);
  }));
  EXPECT_TRUE(recorder_.Sent().empty());
}

// ---------------------------------------------------------------- room pictures

class RoomPictureTest : public WorkerRoomEntryTest {
 protected:
  void SetUp() override {
    WorkerRoomEntryTest::SetUp();
    room_ = AddRoom("team", ROOM_STATE_AVAILABLE);
    ASSERT_NE(room_, nullptr);
  }
  std::string WriteFile(const char* name, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 131 + 7) % 251);
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    files_[path] = bytes;
    return path;
  }
  // `block_size` 0: the file's size (what the API gives).
  void Request(const std::string& path, const char* sid, const char* room_id = "team", uint32_t overwrite = 0,
               uint32_t block_size = 0) {
    auto* picture = new SendRoomPictureMsg();
    CopyXmppText(room_id, picture->szRoomId, sizeof picture->szRoomId);
    CopyXmppText(kConference, picture->szService, sizeof picture->szService);
    CopyXmppText(path.c_str(), picture->szPath, sizeof picture->szPath);
    picture->dwSize = block_size != 0 ? block_size : files_.count(path) != 0 ? files_[path].size() : 1;
    CopyXmppText(sid, picture->szPicId, sizeof picture->szPicId);
    picture->dwExtra = overwrite;
    app_->Post(app_.get(), EV_JINGLE_XMPP_SEND_ROOMPICTURE_CMD, picture);
  }
  // The room's echo of a message (the message task's call).
  void Echo(const std::string& id) {
    worker_->Run([&] { app_->SendRoomPictureNextStep(id.c_str()); });
  }
  // The one stanza sent since the last call: its IBB element's name.
  std::string OneStep(std::unique_ptr<buzz::XmlElement>* out = nullptr) {
    const auto sent = Drain();
    if (sent.size() != 1) return "sent " + std::to_string(sent.size());
    auto message = Parse(sent[0]);
    if (message == nullptr) return "unparsed";
    EXPECT_EQ(message->Attr(kType), "groupchat");
    EXPECT_EQ(message->Attr(kTo), std::string("team@") + kConference);
    EXPECT_EQ(message->Attr(kId).size(), 8u);
    const buzz::XmlElement* ibb = message->FirstWithNamespace(NS_IBB);
    const std::string name = ibb != nullptr ? ibb->Name().LocalPart() : "none";
    last_id_ = message->Attr(kId);
    if (out != nullptr) *out = std::move(message);
    return name;
  }
  std::string LastStepId() {
    std::string id;
    worker_->Run([&] { id = app_->m_szLastPicStepId; });
    return id;
  }
  size_t Queued() {
    size_t n = 0;
    worker_->Run([&] { n = app_->m_vRoomPictures.size(); });
    return n;
  }

  zurtest::TempDir dir_{"roompic"};
  std::map<std::string, std::vector<uint8_t>> files_;
  TRoomRecord* room_ = nullptr;
  std::string last_id_;
};

TEST_F(RoomPictureTest, APictureOf16384BytesIsOpenOneBlockAndClose) {
  const std::string path = WriteFile("photo.png", 16384);
  Request(path, "sid16k", "team", 1);
  std::unique_ptr<buzz::XmlElement> message;
  ASSERT_EQ(OneStep(&message), "open");
  const buzz::XmlElement* open = message->FirstNamed(buzz::QName(NS_IBB, "open"));
  EXPECT_EQ(open->Attr(buzz::QName("", "block-size")), "16384");
  EXPECT_EQ(open->Attr(kSid), "sid16k");
  EXPECT_EQ(open->Attr(buzz::QName("", "name")), "photo.png");
  EXPECT_EQ(open->Attr(buzz::QName("", "overwrite")), "true");
  EXPECT_EQ(LastStepId(), last_id_);
  Echo(last_id_);
  ASSERT_EQ(OneStep(&message), "data");
  const buzz::XmlElement* data = message->FirstNamed(buzz::QName(NS_IBB, "data"));
  EXPECT_EQ(data->Attr(buzz::QName("", "seq")), "0");
  EXPECT_EQ(data->Attr(kSid), "sid16k");
  EXPECT_EQ(DecodeText(data->BodyText()), files_[path]);
  Echo(last_id_);
  ASSERT_EQ(OneStep(&message), "close");
  EXPECT_EQ(message->FirstNamed(buzz::QName(NS_IBB, "close"))->Attr(kSid), "sid16k");
  EXPECT_EQ(Queued(), 0u);
  Echo(last_id_);
  EXPECT_EQ(Drain().size(), 0u);
}

TEST_F(RoomPictureTest, BlocksGoInOrderAndTheLastOneIsShort) {
  const std::string path = WriteFile("big.jpg", 16384 * 2 + 100);
  Request(path, "sidbig");
  ASSERT_EQ(OneStep(), "open");
  std::vector<uint8_t> got;
  for (int seq = 0; seq < 3; ++seq) {
    Echo(last_id_);
    std::unique_ptr<buzz::XmlElement> message;
    ASSERT_EQ(OneStep(&message), "data");
    const buzz::XmlElement* data = message->FirstNamed(buzz::QName(NS_IBB, "data"));
    EXPECT_EQ(data->Attr(buzz::QName("", "seq")), std::to_string(seq));
    const auto block = DecodeText(data->BodyText());
    EXPECT_EQ(block.size(), seq < 2 ? 16384u : 100u);
    got.insert(got.end(), block.begin(), block.end());
  }
  Echo(last_id_);
  ASSERT_EQ(OneStep(), "close");
  EXPECT_EQ(got, files_[path]);
}

TEST_F(RoomPictureTest, AnotherEchoWaitsTheMinuteTimerSendsOnOrAbandonsAt40Seconds) {
  const std::string path = WriteFile("slow.png", 16384 * 3);
  Request(path, "sidslow");
  ASSERT_EQ(OneStep(), "open");
  // An echo of some other message: the send waits.
  Echo("otherid1");
  EXPECT_EQ(Drain().size(), 0u);
  // The minute timer sends the next block anyway.
  app_->Post(app_.get(), XMPP_MSG_MINUTE_TIMER);
  ASSERT_EQ(OneStep(), "data");
  // 39999 ms later the send goes on.
  clock_->Advance(39999);
  app_->Post(app_.get(), XMPP_MSG_MINUTE_TIMER);
  ASSERT_EQ(OneStep(), "data");
  EXPECT_EQ(Queued(), 1u);
  // 40000 ms after that step, the re-posted minute timer (due 60000 ms after
  // the first) finds it stalled: dropped, nothing sent.
  clock_->Advance(40000);
  ASSERT_TRUE(worker_->Settled([&] { return clock_->NowMs(); }));
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(Drain().size(), 0u);
}

TEST_F(RoomPictureTest, ASecondRequestStepsTheFrontEntryAtOnce) {
  const std::string first = WriteFile("one.png", 16384 * 2);
  const std::string second = WriteFile("two.png", 10);
  Request(first, "sidone");
  ASSERT_EQ(OneStep(), "open");
  Request(second, "sidtwo");
  std::unique_ptr<buzz::XmlElement> message;
  ASSERT_EQ(OneStep(&message), "data");
  EXPECT_EQ(message->FirstNamed(buzz::QName(NS_IBB, "data"))->Attr(kSid), "sidone");
  EXPECT_EQ(Queued(), 2u);
  Echo(last_id_);
  ASSERT_EQ(OneStep(), "data");
  Echo(last_id_);
  ASSERT_EQ(OneStep(&message), "close");
  EXPECT_EQ(message->FirstNamed(buzz::QName(NS_IBB, "close"))->Attr(kSid), "sidone");
  // The close's echo starts the next picture.
  Echo(last_id_);
  ASSERT_EQ(OneStep(&message), "open");
  EXPECT_EQ(message->FirstNamed(buzz::QName(NS_IBB, "open"))->Attr(kSid), "sidtwo");
}

TEST_F(RoomPictureTest, EntriesThatCannotGoOnAreDroppedAndTheNextStarts) {
  struct Case {
    const char* name;
    bool missing_file;
    bool room_gone;
  };
  const Case cases[] = {{"file does not open", true, false}, {"room left the list", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string good = WriteFile("good.png", 5);
    if (c.room_gone) {
      TRoomRecord* gone = AddRoom("gone", ROOM_STATE_AVAILABLE);
      ASSERT_NE(gone, nullptr);
      Request(WriteFile("lost.png", 5), "sidlost", "gone");
      ASSERT_EQ(Drain().size(), 1u);  // its open
      JAutoLock lock;
      delete g_cJingleData.RemoveRoom("gone", kConference);
    } else {
      Request(dir_.path() + "/no-such.png", "sidnone");
    }
    // The next request's step finds the front entry unable to go on: it is
    // dropped and the next one opens.
    Request(good, "sidgood");
    std::unique_ptr<buzz::XmlElement> message;
    ASSERT_EQ(OneStep(&message), "open");
    EXPECT_EQ(message->FirstNamed(buzz::QName(NS_IBB, "open"))->Attr(kSid), "sidgood");
    EXPECT_EQ(Queued(), 1u);
    worker_->Run([&] { ReleaseRoomPictures(app_.get()); });
  }
}

// The descriptors of this process open on `path`.
size_t OpenOn(const std::string& path) {
  size_t n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(fd.path(), error);
    if (!error && target == path) ++n;
  }
  return n;
}

TEST_F(RoomPictureTest, ALogoutOrTheWorkersEndReleasesTheQueueAndItsFiles) {
  for (const bool logout : {true, false}) {
    SCOPED_TRACE(logout ? "logout" : "the worker ends");
    if (!logout) {
      TearDown();
      SetUp();
    }
    const std::string path = WriteFile(logout ? "out.png" : "end.png", 16384 * 2);
    Request(path, "sidout");
    ASSERT_EQ(OneStep(), "open");
    ASSERT_EQ(OpenOn(path), 1u);
    if (logout) {
      worker_->Run([&] { app_->OnStateChange(buzz::XmppEngine::STATE_OPEN, 0, 0); });
      app_->Post(app_.get(), EV_JINGLE_XMPP_LOGOUT_REQ);
      Drain();
      EXPECT_EQ(Queued(), 0u);
      EXPECT_EQ(LastStepId(), "");
      EXPECT_EQ(OpenOn(path), 0u);
      // Nothing of it goes on later (the next login's minute timer).
      app_->Post(app_.get(), XMPP_MSG_MINUTE_TIMER);
      for (const std::string& text : Drain()) {
        auto stanza = Parse(text);
        ASSERT_NE(stanza, nullptr) << text;
        EXPECT_EQ(stanza->FirstWithNamespace(NS_IBB), nullptr) << text;
      }
    } else {
      app_->Stop();
      worker_.reset();
      app_.reset();
      EXPECT_EQ(OpenOn(path), 0u);
      NewWorker();
      ASSERT_TRUE(app_->Start("XmppApp"));
    }
  }
}

TEST_F(RoomPictureTest, AFileThatCannotBeReadEndsTheSendWithoutAClose) {
  // A directory opens for reading, and every read of it fails.
  const std::string path = dir_.path() + "/shot.png";
  ASSERT_TRUE(std::filesystem::create_directory(path));
  Request(path, "sidbad");
  ASSERT_EQ(OneStep(), "open");
  Echo(last_id_);
  EXPECT_EQ(recorder_.LogsWith("picture [sidbad] could not be read, send ended"), 1u);
  EXPECT_EQ(Drain().size(), 0u);
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(OpenOn(path), 0u);
}

TEST_F(RoomPictureTest, DataBlocksAreNoLargerThanTheAnnouncedBlockSize) {
  const std::string path = WriteFile("small.png", 100);
  Request(path, "sidsmall", "team", 0, 40);
  std::unique_ptr<buzz::XmlElement> message;
  ASSERT_EQ(OneStep(&message), "open");
  EXPECT_EQ(message->FirstNamed(buzz::QName(NS_IBB, "open"))->Attr(buzz::QName("", "block-size")), "40");
  std::vector<uint8_t> got;
  for (const size_t want : {40u, 40u, 20u}) {
    Echo(last_id_);
    ASSERT_EQ(OneStep(&message), "data");
    const auto block = DecodeText(message->FirstNamed(buzz::QName(NS_IBB, "data"))->BodyText());
    EXPECT_EQ(block.size(), want);
    got.insert(got.end(), block.begin(), block.end());
  }
  Echo(last_id_);
  ASSERT_EQ(OneStep(), "close");
  EXPECT_EQ(got, files_[path]);
}

// ---------------------------------------------------------------- room entry

// The presence a room entry sent: its `to` and its history element.
struct EntryPresence {
  std::string to, maxstanzas, since;
  bool has_history = false;
};

EntryPresence ReadEntry(const std::string& text) {
  EntryPresence out;
  auto presence = Parse(text);
  if (presence == nullptr || presence->Name().LocalPart() != "presence") return out;
  out.to = presence->Attr(kTo);
  const buzz::XmlElement* x = presence->FirstNamed(buzz::QName(NS_MUC, "x"));
  const buzz::XmlElement* history = x != nullptr ? x->FirstNamed(buzz::QName("http://jabber.org/protocol/muc", "history")) : nullptr;
  if (history == nullptr) return out;
  out.has_history = true;
  out.maxstanzas = history->Attr(buzz::QName("", "maxstanzas"));
  out.since = history->Attr(buzz::QName("", "since"));
  return out;
}

TEST_F(WorkerRoomEntryTest, PersistentRoomEntryAsksForHistory) {
  struct Case {
    const char* name;
    uint32_t state;
    uint64_t last_time;
    uint32_t mark;
    bool listed;
    bool sent;
    const char* maxstanzas;
    const char* since;
  };
  const Case cases[] = {
      {"no last message: 100 stanzas", ROOM_STATE_AVAILABLE, 0, 0, true, true, "100", ""},
      {"last message: since", ROOM_STATE_HOLD_PERSISTENT, 1700000000, 0, true, true, "", "2023-11-14T22:13:20Z"},
      {"history mark: drop the history", ROOM_STATE_AVAILABLE, 0, 1, true, true, "100", ""},
      {"wrong state", ROOM_STATE_ON_PRESENCE, 0, 0, true, false, "", ""},
      {"room missing", ROOM_STATE_AVAILABLE, 0, 0, false, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetData();
    TRoomRecord* room = AddRoom("saved", c.state, ROOM_KIND_CHAT, 1);
    ASSERT_NE(room, nullptr);
    {
      JAutoLock lock;
      room->dwLastMsgTime = c.last_time;
      room->bHistoryMark = c.mark;
      if (!c.listed) delete g_cJingleData.RemoveRoom("saved", kConference);
    }
    const TJidRecord request = Jid("saved", kConference);
    app_->Post(app_.get(), EV_JINGLE_XMPP_ENTER_PERSISTENTROOM_CMD, CommonMsg::CopyOf(&request, sizeof request));
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    const EntryPresence entry = ReadEntry(sent[0]);
    EXPECT_EQ(entry.to, std::string("saved@") + kConference + "/alice@localhost/desk");
    ASSERT_TRUE(entry.has_history) << sent[0];
    EXPECT_EQ(entry.maxstanzas, c.maxstanzas);
    EXPECT_EQ(entry.since, c.since);
    JAutoLock lock;
    EXPECT_EQ(room->bDropHistory, c.mark);
  }
}

TEST_F(WorkerRoomEntryTest, PersistentRoomEntryTakesTheWhole64ByteRoomId) {
  const std::string id(JID_PART_LEN, 'r');
  TRoomRecord* room = AddRoom("x", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 1);
  ASSERT_NE(room, nullptr);
  {
    JAutoLock lock;
    std::memcpy(room->roomJid.node, id.data(), JID_PART_LEN);
  }
  TJidRecord request = Jid("", kConference);
  std::memcpy(request.node, id.data(), JID_PART_LEN);
  app_->Post(app_.get(), EV_JINGLE_XMPP_ENTER_PERSISTENTROOM_CMD, CommonMsg::CopyOf(&request, sizeof request));
  const auto sent = Drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ReadEntry(sent[0]).to, id + "@" + kConference + "/alice@localhost/desk");
}

TEST_F(WorkerRoomEntryTest, CreateOrEnterSendsToItsOwnServiceAndKeepsTheConferenceService) {
  struct Case {
    const char* requested;
    const char* want_to;
  };
  const Case cases[] = {
      {"rooms.example.org", "meet@rooms.example.org/alice@localhost/desk"},
      {"", "meet@conference.localhost/alice@localhost/desk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    ResetData();
    TRoomRecord* room = nullptr;
    {
      JAutoLock lock;
      room = g_cJingleData.AddRoom("Meeting", 0, ROOM_STATE_ON_PRESENCE, ROOM_KIND_MEETING, 0);
      ASSERT_NE(room, nullptr);
      CopyXmppText("meet", room->roomJid.node, sizeof room->roomJid.node);
      CopyXmppText(c.requested, room->szRequestedService, sizeof room->szRequestedService);
    }
    app_->Post(app_.get(), EV_JINGLE_XMPP_CREATEORENTERROOM_CMD, new CommonMsg(room));
    const auto sent = Drain();
    ASSERT_EQ(sent.size(), 1u);
    const EntryPresence entry = ReadEntry(sent[0]);
    EXPECT_EQ(entry.to, c.want_to);
    EXPECT_EQ(entry.maxstanzas, "0");
    JAutoLock lock;
    EXPECT_STREQ(room->roomJid.domain, kConference);
  }
}

TEST_F(WorkerRoomEntryTest, UniqueRoomAsksTheConferenceServiceForAName) {
  TRoomRecord* room = nullptr;
  {
    JAutoLock lock;
    room = g_cJingleData.AddRoom("Team", 0, ROOM_STATE_ON_QUERY_ID, ROOM_KIND_CHAT, 1);
    ASSERT_NE(room, nullptr);
  }
  app_->Post(app_.get(), EV_JINGLE_XMPP_CREATE_UNIQUEROOM_CMD, new CommonMsg(room));
  const auto sent = Drain();
  ASSERT_EQ(sent.size(), 1u);
  auto iq = Parse(sent[0]);
  ASSERT_NE(iq, nullptr);
  EXPECT_EQ(iq->Attr(kType), "get");
  EXPECT_EQ(iq->Attr(kTo), kConference);
  EXPECT_NE(iq->FirstNamed(buzz::QName(NS_MUC_UNIQUE, "unique")), nullptr) << sent[0];
  const std::string id = iq->Attr(kId);
  EXPECT_EQ(id.rfind("green", 0), 0u);
  JAutoLock lock;
  EXPECT_EQ(room->szPendingRequestId, id);
  EXPECT_STREQ(room->roomJid.domain, kConference);
}

TEST_F(WorkerRoomEntryTest, RequestsWhoseRoomWasRemovedSendNothing) {
  struct Case {
    const char* name;
    uint32_t message;
  };
  const Case cases[] = {
      {"unique room", EV_JINGLE_XMPP_CREATE_UNIQUEROOM_CMD},
      {"create or enter", EV_JINGLE_XMPP_CREATEORENTERROOM_CMD},
      {"no data", EV_JINGLE_XMPP_CREATEORENTERROOM_CMD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRoomRecord* room = AddRoom("meet", ROOM_STATE_ON_PRESENCE, ROOM_KIND_MEETING);
    ASSERT_NE(room, nullptr);
    {
      // The API checked the room; the user left it before the worker ran.
      JAutoLock lock;
      delete g_cJingleData.RemoveRoom("meet", kConference);
    }
    const bool no_data = std::strcmp(c.name, "no data") == 0;
    app_->Post(app_.get(), c.message, no_data ? nullptr : new CommonMsg(room));
    EXPECT_EQ(Drain().size(), 0u);
    JAutoLock lock;
    EXPECT_TRUE(g_cJingleData.m_Rooms.empty());
  }
}

TEST_F(WorkerRoomEntryTest, EnterpriseStatusRoomIsEnteredOnce) {
  {
    JAutoLock lock;
    CopyXmppText("status", g_cJingleAppLists.szEnterpriseRoom, sizeof g_cJingleAppLists.szEnterpriseRoom);
  }
  app_->Post(app_.get(), EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
  auto sent = Drain();
  ASSERT_EQ(sent.size(), 1u);
  const EntryPresence entry = ReadEntry(sent[0]);
  EXPECT_EQ(entry.to, "status@conference.localhost/alice@localhost/desk");
  EXPECT_EQ(entry.maxstanzas, "0");
  {
    JAutoLock lock;
    TRoomRecord* room = g_cJingleData.FindRoomByJid("status", kConference);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->dwState, ROOM_STATE_ON_PRESENCE);
    EXPECT_EQ(room->dwKind, ROOM_KIND_ENTERPRISE);
    EXPECT_EQ(room->bPersistent, 0u);
  }
  // Held already: nothing more.
  app_->Post(app_.get(), EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
  EXPECT_EQ(Drain().size(), 0u);
  // No name, or no conference service: nothing.
  ResetData();
  app_->Post(app_.get(), EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
  EXPECT_EQ(Drain().size(), 0u);
  {
    JAutoLock lock;
    CopyXmppText("status", g_cJingleAppLists.szEnterpriseRoom, sizeof g_cJingleAppLists.szEnterpriseRoom);
  }
  worker_->Run([&] { app_->GetPump()->client()->SetConferenceJid(""); });
  app_->Post(app_.get(), EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ);
  const TJidRecord saved = Jid("status", kConference);
  app_->Post(app_.get(), EV_JINGLE_XMPP_ENTER_PERSISTENTROOM_CMD, CommonMsg::CopyOf(&saved, sizeof saved));
  EXPECT_EQ(Drain().size(), 0u);
  // Nor any other room entry.
  TRoomRecord* unique = AddRoom("", ROOM_STATE_ON_QUERY_ID);
  TRoomRecord* meeting = AddRoom("meet", ROOM_STATE_ON_PRESENCE, ROOM_KIND_MEETING);
  ASSERT_TRUE(unique && meeting);
  app_->Post(app_.get(), EV_JINGLE_XMPP_CREATE_UNIQUEROOM_CMD, new CommonMsg(unique));
  app_->Post(app_.get(), EV_JINGLE_XMPP_CREATEORENTERROOM_CMD, new CommonMsg(meeting));
  EXPECT_EQ(Drain().size(), 0u);
  JAutoLock lock;
  EXPECT_EQ(unique->szPendingRequestId[0], '\0');
  EXPECT_EQ(g_cJingleData.m_Rooms.size(), 2u);
}

// ---------------------------------------------------------------- re-invitations, members, privacy list

TEST_F(WorkerRoomEntryTest, ReinvitationSkipsPresentQuitAndOfflineMembers) {
  TRoomRecord* room = AddRoom("team", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 1);
  ASSERT_NE(room, nullptr);
  TRoomRecord* temporary = AddRoom("temp", ROOM_STATE_AVAILABLE, ROOM_KIND_CHAT, 0);
  TRoomRecord* entering = AddRoom("later", ROOM_STATE_ON_PRESENCE, ROOM_KIND_CHAT, 1);
  ASSERT_TRUE(temporary && entering);
  {
    JAutoLock lock;
    for (TRoomRecord* r : {room, temporary, entering}) {
      for (const char* name : {"present", "quit", "offline", "away"}) {
        auto* member = new TRoomMemberItem();
        member->jid = Jid(name, "localhost");
        r->members.push_back(member);
      }
    }
    auto* present = new TRoomParticipant();
    present->jid = Jid("present", "localhost", "pc");
    room->participants.push_back(present);
    room->noReinvite.push_back(new TJidRecord(Jid("quit", "localhost")));
    for (const char* name : {"present", "quit", "away"}) {
      TMemberGroup* contact = g_cJingleData.FindOrAddMemberGroup(Jid(name, "localhost"));
      auto* resource = new TResourceEntry();
      CopyXmppText("pc", resource->szResource, sizeof resource->szResource);
      contact->resources.push_back(resource);
    }
    g_cJingleData.FindOrAddMemberGroup(Jid("offline", "localhost"));  // no resource entry
  }
  worker_->Run([&] { app_->ReinviteAbsentMembers(); });
  const auto sent = Drain();
  ASSERT_EQ(sent.size(), 1u);
  auto message = Parse(sent[0]);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->Attr(kType), "headline");
  EXPECT_EQ(message->Attr(kTo), "away@localhost");
  EXPECT_EQ(message->Attr(kId).rfind("green", 0), 0u);
  const buzz::XmlElement* user = message->FirstNamed(buzz::QName(NS_MUC_USER, "x"));
  ASSERT_NE(user, nullptr);
  const buzz::XmlElement* invite = user->FirstNamed(buzz::QName(NS_MUC_USER, "invite"));
  ASSERT_NE(invite, nullptr);
  EXPECT_EQ(invite->Attr(buzz::QName("", "from")), "alice@localhost");
  char name[ROOM_NAME_LEN] = {};
  std::strcpy(name, "Team");
  const std::string reason = std::string(INVITE_REASON_MARKER) + "1" + "0" +
                             Base64Of(reinterpret_cast<const uint8_t*>(name), sizeof name);
  EXPECT_EQ(reason.size(), 11u + 2u + 176u);
  EXPECT_EQ(invite->TextNamed(buzz::QName(NS_MUC_USER, "reason")), reason);
  const buzz::XmlElement* conference = message->FirstNamed(buzz::QName("jabber:x:conference", "x"));
  ASSERT_NE(conference, nullptr);
  EXPECT_EQ(conference->Attr(buzz::QName("", "jid")), "team@conference.localhost");
}

TEST_F(WorkerRoomEntryTest, MemberListsAreAskedOnceByOwnersAndAdmins) {
  struct Case {
    const char* name;
    int32_t affiliation;
    uint32_t kind;
    uint32_t asked;
    bool want;
  };
  const Case cases[] = {
      {"owner", ROOM_AFFILIATION_OWNER, ROOM_KIND_CHAT, 0, true},
      {"admin", ROOM_AFFILIATION_ADMIN, ROOM_KIND_CHAT, 0, true},
      {"member", ROOM_AFFILIATION_MEMBER, ROOM_KIND_CHAT, 0, false},
      {"asked already", ROOM_AFFILIATION_OWNER, ROOM_KIND_CHAT, 1, false},
      {"meeting room", ROOM_AFFILIATION_OWNER, ROOM_KIND_MEETING, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetData();
    TRoomRecord* room = AddRoom("team", ROOM_STATE_AVAILABLE, c.kind);
    ASSERT_NE(room, nullptr);
    {
      JAutoLock lock;
      room->nAffiliation = c.affiliation;
      room->bMembersAsked = c.asked;
    }
    auto* request = new SubjectDelayMsg();
    CopyXmppText("team", request->szRoomId, sizeof request->szRoomId);
    CopyXmppText(kConference, request->szService, sizeof request->szService);
    app_->Post(app_.get(), XMPP_MSG_GET_ROOM_MEMBERS, request);
    Drain();
    JAutoLock lock;
    EXPECT_EQ(room->bMembersAsked, c.want || c.asked != 0 ? 1u : 0u);
    // The owner list's query id is what the answers are matched against.
    EXPECT_EQ(room->szMemberQueryId[0] != '\0', c.want);
  }
  // An unknown room: nothing.
  auto* request = new SubjectDelayMsg();
  CopyXmppText("nowhere", request->szRoomId, sizeof request->szRoomId);
  app_->Post(app_.get(), EV_JINGLE_XMPP_GET_ROOM_MEMBERS_CMD, request);
  EXPECT_EQ(Drain().size(), 0u);
}

TEST_F(WorkerRoomEntryTest, NoScreenedRoomsSendAnEmptyListThenMakeItActive) {
  app_->Post(app_.get(), EV_JINGLE_XMPP_SCREENCHATROOMSMSG_CMD);
  const auto sent = Drain();
  ASSERT_EQ(sent.size(), 2u);
  auto set_list = Parse(sent[0]);
  auto set_active = Parse(sent[1]);
  ASSERT_TRUE(set_list && set_active);
  const buzz::QName query_name("jabber:iq:privacy", "query");
  const buzz::XmlElement* list = set_list->FirstNamed(query_name)->FirstNamed(buzz::QName("jabber:iq:privacy", "list"));
  ASSERT_NE(list, nullptr) << sent[0];
  EXPECT_EQ(list->Attr(buzz::QName("", "name")), "desk");
  EXPECT_EQ(list->FirstElement(), nullptr);
  const buzz::XmlElement* active =
      set_active->FirstNamed(query_name)->FirstNamed(buzz::QName("jabber:iq:privacy", "active"));
  ASSERT_NE(active, nullptr) << sent[1];
  EXPECT_EQ(active->Attr(buzz::QName("", "name")), "desk");
  EXPECT_NE(set_list->Attr(kId), set_active->Attr(kId));
}

// ---------------------------------------------------------------- file sessions

TEST_F(WorkerRoomEntryTest, FileSessionsWithoutPeerToPeerSessions) {
  // A new session: the transfer fails at once (reason 0) and the client goes.
  TFileShareManifest manifest = {};
  auto* client = new FileShareClient();
  app_->Post(app_.get(), EV_JINGLE_XMPP_CREATE_FILESESSION_CMD,
             new ShareData(Jid("bob", "localhost", "pc"), manifest, client, ""));
  worker_->Run([&] { EXPECT_FALSE(app_->GetPump()->HasFileShareClient(client)); });
  auto notes = recorder_.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].id, static_cast<uint32_t>(ON_FILE_FAILURE));
  ASSERT_EQ(notes[0].data.size(), 12u);
  uint64_t handle = 0;
  uint32_t reason = 7;
  std::memcpy(&handle, notes[0].data.data(), 8);
  std::memcpy(&reason, notes[0].data.data() + 8, 4);
  EXPECT_EQ(handle, reinterpret_cast<uintptr_t>(client));
  EXPECT_EQ(reason, 0u);
  recorder_.Clear();

  // Accepting and declining find no session: nothing happens.
  auto* listed = new FileShareClient();
  worker_->Run([&] { app_->GetPump()->AddFileShareClient(listed); });
  app_->Post(app_.get(), EV_JINGLE_XMPP_ACCEPT_FILESESSION_CMD, new SessionData());
  app_->Post(app_.get(), EV_JINGLE_XMPP_DECLINE_FILESESSION_CMD, new CommonMsg(listed));
  EXPECT_EQ(Drain().size(), 0u);
  EXPECT_TRUE(recorder_.Notes().empty());
  // Cancelling a listed client ends it by the user; an unknown one is left alone.
  auto* unknown = reinterpret_cast<FileShareClient*>(static_cast<uintptr_t>(0x1234));
  app_->Post(app_.get(), EV_JINGLE_XMPP_CANCEL_FILESESSION_CMD, new CommonMsg(unknown));
  app_->Post(app_.get(), EV_JINGLE_XMPP_CANCEL_FILESESSION_CMD, new CommonMsg(listed));
  worker_->Run([&] { EXPECT_FALSE(app_->GetPump()->HasFileShareClient(listed)); });
  notes = recorder_.Notes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].id, static_cast<uint32_t>(ON_FILE_CANCEL));
  ASSERT_EQ(notes[0].data.size(), 12u);
  std::memcpy(&reason, notes[0].data.data() + 8, 4);
  EXPECT_EQ(reason, 1u);
}

// ---------------------------------------------------------------- at prosody's conference service

std::string HexOf(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The state and room id of a room record of our client (under the data lock).
std::pair<uint32_t, std::string> RoadRoomState(void* handle) {
  JAutoLock lock;
  if (!g_cJingleData.IsRoomHandleValid(handle)) return {~0u, ""};
  const auto* room = static_cast<const TRoomRecord*>(handle);
  return {room->dwState, std::string(room->roomJid.node, strnlen(room->roomJid.node, sizeof room->roomJid.node))};
}

class WorkerRoomEntryRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("wre_owner", "wrepw");
    server_->AddUser("wre_guest", "wregpw");
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(road::Client::Settings("wre_owner", "wrepw", server_->Port())));
    ASSERT_TRUE(road::Recorder::Get().NextId(ON_CHATROOM_SERVICE_AVAILABLE));
  }
  void TearDown() override {
    if (LibJingleEx::GetJingleIfState() != STATE_IDLE) {
      EXPECT_EQ(client_.Logout(), JINGLE_OK);
      EXPECT_TRUE(client_.WaitIdle());
    }
  }
  bool WaitRoom(void* handle, const std::function<bool(uint32_t, const std::string&)>& done) {
    return road::Recorder::Get().WaitUntil([&] {
      const auto [state, id] = RoadRoomState(handle);
      return done(state, id);
    });
  }

  xmpptest::Prosody* server_ = nullptr;
  road::Client client_;
};

// The unique room's name is the one the service's muc#unique gave, and the
// client enters the new room under it as its owner (then configures it).
TEST_F(WorkerRoomEntryRoadTest, UniqueRoomTakesTheNameTheServiceGives) {
  void* room = nullptr;
  ASSERT_EQ(LibJingleEx::CreateUniqueRoom(client_.handle(), &room, "Pictures", 0), 0u);
  ASSERT_TRUE(WaitRoom(room, [](uint32_t state, const std::string&) {
    return state == ROOM_STATE_ON_CONFIG || state == ROOM_STATE_AVAILABLE;
  })) << RoadRoomState(room).first;
  const std::string room_id = RoadRoomState(room).second;
  // muc_unique: 24 of [a-z0-9_-].
  EXPECT_EQ(room_id.size(), 24u) << room_id;
  EXPECT_EQ(room_id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-"), std::string::npos) << room_id;
  JAutoLock lock;
  ASSERT_TRUE(g_cJingleData.IsRoomHandleValid(room));
  EXPECT_STREQ(static_cast<TRoomRecord*>(room)->roomJid.domain, kConference);
  EXPECT_EQ(static_cast<TRoomRecord*>(room)->nAffiliation, ROOM_AFFILIATION_OWNER);
}

// A picture sent into a room reaches a plain occupant (slixmpp) as the
// file's bytes, each step after the room's echo of the one before.
TEST_F(WorkerRoomEntryRoadTest, APictureReachesTheOccupantByteIdentical) {
  const std::string room_jid = std::string("wrepics@") + kConference;
  xmpptest::JsonPeer guest;
  ASSERT_TRUE(guest.StartSlixmpp());
  ASSERT_TRUE(guest.Call(xmpptest::SlixLogin("wre_guest@localhost/pc", "wregpw", server_->Port()))["ok"].asBool());
  Json::Value join = xmpptest::SlixJoin(room_jid, "guest");
  join["configure"]["muc#roomconfig_roomname"] = "Pictures";
  const Json::Value joined = guest.Call(join);
  ASSERT_TRUE(joined["ok"].asBool()) << joined;

  void* room = nullptr;
  ASSERT_EQ(LibJingleEx::CreateOrEnterRoom(client_.handle(), &room, "wrepics", "Pictures", nullptr), 0u);
  ASSERT_TRUE(guest.WaitRoomEvent("room_presence", room_jid, [](const Json::Value& v) {
    return v["nick"].asString().rfind("wre_owner@localhost", 0) == 0;
  }));
  ASSERT_TRUE(WaitRoom(room, [](uint32_t state, const std::string&) { return state == ROOM_STATE_AVAILABLE; }))
      << RoadRoomState(room).first;

  zurtest::TempDir dir("roompicroad");
  std::vector<uint8_t> bytes(16384 * 2 + 77);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>((i * 7919 + i / 251) & 0xFF);
  const std::string path = dir.path() + "/holiday.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  char pic_id[MAX_RAND_ID_LENGTH] = {};
  ASSERT_EQ(LibJingleEx::SendRoomPicture(room_jid.c_str(), path.c_str(), bytes.size(), pic_id, sizeof pic_id, 0), 0u);

  auto open = guest.WaitRoomEvent("room_ibb", room_jid, [](const Json::Value& v) { return v["kind"] == "open"; });
  ASSERT_TRUE(open);
  EXPECT_EQ((*open)["sid"].asString(), pic_id);
  EXPECT_EQ((*open)["block_size"].asString(), std::to_string(bytes.size()));
  auto closed = guest.WaitRoomEvent("room_ibb", room_jid, [](const Json::Value& v) { return v["kind"] == "close"; });
  ASSERT_TRUE(closed);
  EXPECT_EQ((*closed)["total"].asUInt64(), bytes.size());
  EXPECT_EQ((*closed)["all"].asString(), HexOf(bytes));
}

}  // namespace worker_roomentry_test
