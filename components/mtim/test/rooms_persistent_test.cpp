// Persistent chat rooms through the real "im" and the real XMPP client
// against prosody's conference service: the rooms the user keeps in private
// storage are checked and entered again after each login, the ids of the
// room messages seen are saved at logout and drop the history that was seen
// before, a saved room destroyed on the server is no longer held, and the
// held rooms come to the bus in packets of 40. slixmpp plays the rooms'
// owner (bob) and another resource of the user (alice/py), which writes and
// reads the user's private storage as the other clients of the account do.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "im_env.h"
#include "mtpbtest/records.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpptest/json_peer.h"

namespace rooms_persistent_test {

using namespace std::chrono_literals;
using mtpbtest::U32;

// The documents of the user's private storage (the same texts on every
// client of this system).
constexpr char kRoomsPersistentSavedNs[] = "http://mtstack.invalid/chatroom";
constexpr char kRoomsPersistentHistoryNs[] = "http://mtstack.invalid/chatroom_history";
constexpr char kRoomsPersistentService[] = "conference.localhost";
// The worker's check of the held rooms runs this long after they are known.
constexpr std::chrono::milliseconds kRoomsPersistentCheck{54464};

Json::Value RoomsPersistentCall(xmpptest::JsonPeer& peer, const std::string& name,
                                std::initializer_list<std::pair<const char*, Json::Value>> fields) {
  Json::Value cmd = xmpptest::Cmd(name);
  for (const auto& [key, value] : fields) cmd[key] = value;
  return peer.Call(cmd);
}

std::string RoomJid(const std::string& room) { return room + "@" + kRoomsPersistentService; }

// Every text between <tag ...>...</tag> of an XML text in order (the item
// texts of a stored document); and the values of an attribute.
std::vector<std::string> RoomsPersistentTexts(const std::string& xml, const std::string& tag) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (;;) {
    size_t open = xml.find("<" + tag, pos);
    if (open == std::string::npos) break;
    size_t gt = xml.find('>', open);
    if (gt == std::string::npos) break;
    if (xml[gt - 1] == '/') {
      out.emplace_back();
      pos = gt + 1;
      continue;
    }
    size_t close = xml.find("</", gt);
    if (close == std::string::npos) break;
    out.push_back(xml.substr(gt + 1, close - gt - 1));
    pos = close + 1;
  }
  return out;
}

// The values of an attribute of every `item` element, in order.
std::vector<std::string> RoomsPersistentItemAttrs(const std::string& xml, const std::string& attr) {
  std::vector<std::string> out;
  for (size_t pos = xml.find("item "); pos != std::string::npos; pos = xml.find("item ", pos + 1)) {
    if (pos == 0 || (xml[pos - 1] != '<' && xml[pos - 1] != ':')) continue;
    const size_t gt = xml.find('>', pos);
    const std::string tag = xml.substr(pos, gt == std::string::npos ? std::string::npos : gt - pos);
    for (const char quote : {'"', '\''}) {
      const std::string head = " " + attr + "=" + quote;
      const size_t at = tag.find(head);
      if (at == std::string::npos) continue;
      const size_t start = at + head.size();
      out.push_back(tag.substr(start, tag.find(quote, start) - start));
    }
  }
  return out;
}

class RoomsPersistentTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    AddUser("alice", "secret");
    AddUser("bob", "bobpw");
    Svc().Subscribe({ev::Ev_MT_ImLogin_Rsp, ev::Ev_MT_ImPersistentChatrooms_Ntf, ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf,
                     ev::Ev_MT_ImEnterPersistentRoom_Ntf, ev::Ev_MT_ImEnterPersistentRoomFail_Ntf,
                     ev::Ev_MT_ImSendMulitSMS_Ntf});
    Run();
    ASSERT_TRUE(bob_.StartSlixmpp());
    ASSERT_TRUE(bob_.Call(xmpptest::SlixLogin("bob@localhost/pc", "bobpw", ServerPort())).get("ok", false).asBool());
    ASSERT_TRUE(other_.StartSlixmpp());
    ASSERT_TRUE(
        other_.Call(xmpptest::SlixLogin("alice@localhost/py", "secret", ServerPort())).get("ok", false).asBool());
    // Nothing left in the account's storage by an earlier test.
    SaveRooms({});
    SaveHistory("");
  }
  void TearDown() override {
    if (handle_ != 0) {
      EXPECT_TRUE(Logout(handle_));
      handle_ = 0;
    }
    const std::vector<std::string> rooms = created_;
    for (const std::string& room : rooms) DestroyRoom(room);
    imtest::ImServiceTest::TearDown();
  }

  // bob makes a persistent room (prosody locks a new room until its owner
  // submits the configuration) and stays in it.
  void CreatePersistentRoom(const std::string& room) {
    RoomsPersistentCall(bob_, "raw",
                        {{"xml", "<presence to='" + RoomJid(room) +
                                     "/bob'><x xmlns='http://jabber.org/protocol/muc'/></presence>"}});
    const Json::Value r = RoomsPersistentCall(
        bob_, "iq",
        {{"type", "set"},
         {"to", RoomJid(room)},
         {"payload",
          "<query xmlns='http://jabber.org/protocol/muc#owner'><x xmlns='jabber:x:data' type='submit'>"
          "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
          "<field var='muc#roomconfig_persistentroom'><value>1</value></field>"
          "<field var='muc#roomconfig_roomname'><value>Room " +
              room + "</value></field></x></query>"}});
    ASSERT_EQ(r.get("result", "").asString(), "result") << r.toStyledString();
    created_.push_back(room);
  }
  void DestroyRoom(const std::string& room) {
    const Json::Value r = RoomsPersistentCall(
        bob_, "iq",
        {{"type", "set"},
         {"to", RoomJid(room)},
         {"payload", "<query xmlns='http://jabber.org/protocol/muc#owner'><destroy/></query>"}});
    created_.erase(std::remove(created_.begin(), created_.end(), room), created_.end());
    EXPECT_EQ(r.get("result", "").asString(), "result") << room << ": " << r.toStyledString();
  }
  // bob's room message: this system's chat body and a plain body (prosody
  // keeps in a room's history only messages with a body); back when the
  // room echoed it to him.
  void BobSays(const std::string& room, const std::string& id, const std::string& text) {
    RoomsPersistentCall(bob_, "raw",
                        {{"xml", "<message to='" + RoomJid(room) + "' type='groupchat' id='" + id + "'><body>" +
                                     text + "</body><xbody xmlns='plexa:xchat' ver='1.1'><content>" + text +
                                     "</content><chat_type>0</chat_type></xbody></message>"}});
    auto echo = bob_.Wait([&](const Json::Value& v) {
      return v.get("event", "").asString() == "message" && v.get("id", "").asString() == id;
    });
    ASSERT_TRUE(echo.has_value()) << "no echo of " << id;
  }

  // The saved rooms as another client of the account writes them.
  void SaveRooms(const std::vector<std::string>& rooms) {
    std::string items;
    for (const std::string& room : rooms) {
      items += "<item id='" + room + "' mucid='" + kRoomsPersistentService + "'/>";
    }
    Private("set", std::string("<room xmlns='") + kRoomsPersistentSavedNs + "'>" + items + "</room>");
  }
  // A version above any the client keeps of an earlier test (it takes the
  // stored document only when its version is not below its own copy's).
  void SaveHistory(const std::string& inner) {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    Private("set", std::string("<history xmlns='") + kRoomsPersistentHistoryNs + "' version='" +
                       std::to_string(now.count()) + "'>" + inner + "</history>");
  }
  std::string Private(const std::string& type, const std::string& element) {
    const Json::Value r = RoomsPersistentCall(
        other_, "iq", {{"type", type}, {"payload", "<query xmlns='jabber:iq:private'>" + element + "</query>"}});
    EXPECT_EQ(r.get("result", "").asString(), "result") << r.toStyledString();
    return r.get("xml", "").asString();
  }
  std::vector<std::string> StoredRooms() {
    return RoomsPersistentItemAttrs(Private("get", std::string("<room xmlns='") + kRoomsPersistentSavedNs + "'/>"),
                                "id");
  }
  std::string StoredHistory() {
    return Private("get", std::string("<history xmlns='") + kRoomsPersistentHistoryNs + "'/>");
  }

  // The held rooms reported after a login or a request: the room ids of
  // every packet until the end notice, and the packet sizes.
  std::vector<std::string> HeldRooms(std::vector<int>* sizes = nullptr) {
    std::vector<std::string> rooms;
    auto next = [&]() -> std::string {
      for (const std::string& name : Svc().PendingNames()) {
        if (name == ev::Ev_MT_ImPersistentChatrooms_Ntf || name == ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf) {
          return name;
        }
      }
      return {};
    };
    for (;;) {
      if (!RunUntil([&] { return !next().empty(); }, 20s)) {
        ADD_FAILURE() << "no end of the held rooms";
        return rooms;
      }
      if (next() == ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf) {
        Svc().Await(ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf, 1s).With(U32(handle_)).WithBodyCount(1);
        return rooms;
      }
      auto page = Svc().Await(ev::Ev_MT_ImPersistentChatrooms_Ntf, 1s).With(U32(handle_)).WithBodyCount(2);
      const auto* list = page.Found() ? page.Msg().GetBody<mt::TPersistentChatroomList>(1) : nullptr;
      if (list == nullptr) return rooms;
      EXPECT_EQ(list->array_count(), static_cast<uint32_t>(list->array_size()));
      if (sizes != nullptr) sizes->push_back(list->array_size());
      for (const auto& item : list->array()) rooms.push_back(item.roomid());
    }
  }
  // Rooms entered (Ev_MT_ImEnterPersistentRoom_Ntf) until `count` came.
  std::set<std::string> Entered(size_t count) {
    std::set<std::string> rooms;
    while (rooms.size() < count) {
      auto got = Svc().Await(ev::Ev_MT_ImEnterPersistentRoom_Ntf, 20s);
      if (!got.Found()) {
        ADD_FAILURE() << "entered " << rooms.size() << " of " << count;
        break;
      }
      const auto* info = got.Msg().GetBody<mt::TImMulitChatCreateInfo>(1);
      EXPECT_TRUE(info->persistent());
      rooms.insert(info->roomid());
    }
    return rooms;
  }
  // The id of the next room message delivered.
  std::string NextRoomMessage() {
    auto got = Svc().Await(ev::Ev_MT_ImSendMulitSMS_Ntf, 20s);
    if (!got.Found()) return "<none>";
    const auto* m = got.Msg().GetBody<mt::TImMultiChatMessage>(2);
    return m != nullptr ? m->msgid() : "<no body>";
  }
  // A login (im holds every login request after the program's first one
  // 1000 ms on the platform clock), then the held rooms reported.
  std::vector<std::string> LoginAndHold(std::vector<int>* sizes = nullptr) {
    Svc().Clear();
    {
      const mt::TImUserLogin login = LoginRecord("alice", "secret");
      Send(Request(ev::Ev_MT_ImLogin_Req, {&login}));
      const auto until = std::chrono::steady_clock::now() + 30s;
      auto answered = [&] {
        const auto names = Svc().PendingNames();
        return std::find(names.begin(), names.end(), ev::Ev_MT_ImLogin_Rsp) != names.end();
      };
      while (!answered() && std::chrono::steady_clock::now() < until) {
        Advance(100ms);
        (void)RunUntil(answered, 100ms);
      }
      auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s).With(U32(0));
      const auto* h = rsp.Found() ? rsp.Msg().GetBody<mt::TU32>(1) : nullptr;
      handle_ = h != nullptr ? h->value() : 0;
      EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
    }
    EXPECT_NE(handle_, 0u);
    return HeldRooms(sizes);
  }

  uint32_t handle_ = 0;
  xmpptest::JsonPeer bob_;
  xmpptest::JsonPeer other_;
  std::vector<std::string> created_;
};

TEST_F(RoomsPersistentTest, SavedRoomIsEnteredAgainAfterEachLoginAndSeenHistoryIsDropped) {
  CreatePersistentRoom("keep1");
  BobSays("keep1", "keep1-seen-1", "before alice came");
  SaveRooms({"keep1"});

  // First login: no history marks yet, the room's last 100 stanzas come.
  EXPECT_EQ(LoginAndHold(), std::vector<std::string>{RoomJid("keep1")});
  Advance(kRoomsPersistentCheck);
  EXPECT_EQ(Entered(1), std::set<std::string>{RoomJid("keep1")});
  EXPECT_EQ(NextRoomMessage(), "keep1-seen-1");
  BobSays("keep1", "keep1-seen-2", "while alice is in");
  EXPECT_EQ(NextRoomMessage(), "keep1-seen-2");
  ASSERT_TRUE(Logout(handle_));
  handle_ = 0;

  // The ids seen were saved at logout.
  const std::string history = StoredHistory();
  const auto ids = RoomsPersistentTexts(history, "item");
  EXPECT_NE(std::find(ids.begin(), ids.end(), "keep1-seen-1"), ids.end()) << history;
  EXPECT_NE(std::find(ids.begin(), ids.end(), "keep1-seen-2"), ids.end()) << history;
  EXPECT_EQ(StoredRooms(), std::vector<std::string>{"keep1"});

  BobSays("keep1", "keep1-new-3", "while alice is away");

  // Second login: the room is held and entered again; of its history only
  // what was not seen comes, then the live messages.
  EXPECT_EQ(LoginAndHold(), std::vector<std::string>{RoomJid("keep1")});
  Advance(kRoomsPersistentCheck);
  EXPECT_EQ(Entered(1), std::set<std::string>{RoomJid("keep1")});
  BobSays("keep1", "keep1-live-4", "alice is back");
  EXPECT_EQ(NextRoomMessage(), "keep1-new-3");
  EXPECT_EQ(NextRoomMessage(), "keep1-live-4");
  Svc().ExpectNone(ev::Ev_MT_ImSendMulitSMS_Ntf);
}

// A saved room the server does not hold is flagged: it is not held nor
// entered, and stays saved until the list outgrows 32.
TEST_F(RoomsPersistentTest, SavedRoomTheServerDoesNotHoldIsNotHeld) {
  CreatePersistentRoom("live2");
  SaveRooms({"never2", "live2"});
  EXPECT_EQ(LoginAndHold(), std::vector<std::string>{RoomJid("live2")});
  EXPECT_EQ(StoredRooms(), (std::vector<std::string>{"never2", "live2"}));
  Advance(kRoomsPersistentCheck);
  EXPECT_EQ(Entered(1), std::set<std::string>{RoomJid("live2")});
  Advance(kRoomsPersistentCheck);
  Svc().ExpectNone(ev::Ev_MT_ImEnterPersistentRoom_Ntf);
  Svc().ExpectNone(ev::Ev_MT_ImEnterPersistentRoomFail_Ntf);
}

// A room its owner destroyed (the test server keeps no tombstone of it: a
// disco#info gets item-not-found) is not held and does not stop the check
// of the others.
TEST_F(RoomsPersistentTest, SavedRoomDestroyedOnTheServerIsNotHeld) {
  CreatePersistentRoom("live3");
  CreatePersistentRoom("gone3");
  DestroyRoom("gone3");
  SaveRooms({"gone3", "live3"});
  EXPECT_EQ(LoginAndHold(), std::vector<std::string>{RoomJid("live3")});
  Advance(kRoomsPersistentCheck);
  EXPECT_EQ(Entered(1), std::set<std::string>{RoomJid("live3")});
}

TEST_F(RoomsPersistentTest, UnavailableSavedRoomIsDroppedFromAListOverThirtyTwo) {
  // 33 saved rooms, of which the server holds none: the first that answers
  // "not found" leaves the list, the others stay flagged.
  std::vector<std::string> saved;
  for (int i = 0; i < 33; ++i) saved.push_back("nowhere" + std::to_string(i));
  SaveRooms(saved);
  EXPECT_EQ(LoginAndHold(), std::vector<std::string>{});
  ASSERT_TRUE(RunUntil([&] { return StoredRooms().size() == 32; }, 20s)) << StoredRooms().size();
  const auto stored = StoredRooms();
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()).size(), 32u);
  for (const std::string& room : stored) {
    EXPECT_NE(std::find(saved.begin(), saved.end(), room), saved.end()) << room;
  }
}

TEST_F(RoomsPersistentTest, HeldRoomsComeInPacketsOfForty) {
  std::vector<std::string> saved;
  for (int i = 0; i < 45; ++i) {
    saved.push_back("many" + std::to_string(i));
    CreatePersistentRoom(saved.back());
  }
  SaveRooms(saved);

  std::vector<int> sizes;
  std::vector<std::string> held = LoginAndHold(&sizes);
  EXPECT_EQ(sizes, (std::vector<int>{40, 5}));
  std::sort(held.begin(), held.end());
  std::vector<std::string> want;
  for (const std::string& room : saved) want.push_back(RoomJid(room));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(held, want);
  Advance(kRoomsPersistentCheck);
  EXPECT_EQ(Entered(45).size(), 45u);
  Svc().Clear();

  // Asked for: the rooms held now, the same way.
  const mt::TU32 h = U32(handle_);
  Send(Request(ev::Ev_MT_ImGetHoldPersistentRoom_Req, {&h}));
  Svc().Await(ev::Ev_MT_ImGetHoldPersistentRoom_Rsp, 20s).With(U32(0)).With(U32(handle_)).WithPath(RequestPath());
  sizes.clear();
  held = HeldRooms(&sizes);
  EXPECT_EQ(sizes, (std::vector<int>{40, 5}));
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, want);
}

}  // namespace rooms_persistent_test

