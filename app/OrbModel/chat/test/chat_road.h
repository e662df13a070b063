#pragma once
// The chat models on the whole road, for the road tests and the chat
// benchmark:
//
//   orbchatroad::ChatRoad road;          // orbroad::Road's stack and prosody
//   ASSERT_NO_FATAL_FAILURE(road.Up());  // friends made, logged in, models made
//   road.Chat().sendChatMessage("hi");   // as the chat view sends
//   ASSERT_TRUE(road.Until([&] { return road.Seen().States(id) ... }));
//
// Behind the models: orbroad::Road (the real stack with the adapter owner,
// the application model's start, the login model to a logged-in IM) on a
// prosody with the platform's receipts module (mod_test_receipts: "dave" has
// his offline messages refused with 500) and its conference service. The
// other parties are bob and carol (our XMPP client, xmpp_peer, in processes
// of their own) and slixmpp where a receipt must wait for the test. The
// account's store is opened as the login page opens it (the login model's
// store name); the chat view's models are made as the chat view makes them:
// the conversation list first, then the chat model handed the list and the
// room look-ups, every block set. After the login the road's clock is a
// manual one: the models' timers (the server time every 10 s, the reminder's
// second) move only with Advance(); the queues and the stack run in real time
// and every wait is bounded.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structim.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/modelqueue.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "orb/chat/chatlookups.h"
#include "orb/chat/chatmodel.h"
#include "orb/chat/chatports.h"
#include "orb/chat/historymodel.h"
#include "orb/datafolders.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactstore.h"
#include "orb_road.h"
#include "zurtest/temp_dir.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"
#include "xmpptest/slix_roster.h"

namespace orbchatroad {

using namespace std::chrono_literals;
using xmpptest::Cmd;

// The road's own user (orbroad's account) and the other parties.
inline constexpr char kAlice[] = "alice@localhost";
inline constexpr char kBob[] = "bob@localhost";
inline constexpr char kCarol[] = "carol@localhost";
inline constexpr char kDave[] = "dave@localhost";
inline constexpr char kErin[] = "erin@localhost";
inline constexpr char kBobPwd[] = "Bob-chat-road-4242";
inline constexpr char kCarolPwd[] = "Carol-chat-road-5353";
inline constexpr char kDavePwd[] = "Dave-chat-road-6464";
inline constexpr char kErinPwd[] = "Erin-chat-road-7575";
// The account identifier the address server gives the road's user (its
// picture folders are named after it).
inline constexpr char kAliceNiid[] = "road-alice-0001";
// The road's user's name in the roster's contacts.
inline constexpr char kAliceName[] = "Alice Road";
// The resource of the login model's IM login, and the peers'.
inline constexpr char kAliceResource[] = "lk";
inline constexpr char kPeerResource[] = "pc";

// The IM service's file kinds of xmpp_peer's send_file: 0 a file, 1 a
// picture.
inline constexpr int kPeerKindFile = 0;
inline constexpr int kPeerKindImage = 1;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Bytes of a fixed pattern.
inline std::string Pattern(size_t n, uint32_t seed = 0x9E3779B9u) {
  std::string out(n, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

// A small baseline JPEG: SOI, a frame header (SOF0) of width x height,
// then pattern bytes and EOI. Enough for the size reading of a picture
// (its header), and byte-for-byte comparable after a transfer.
inline std::string TinyJpeg(uint16_t width, uint16_t height, size_t body = 2048) {
  std::string out = "\xFF\xD8";
  out += "\xFF\xE0";
  out += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
  out += "\xFF\xC0";
  const char sof[] = {0x00, 0x11, 0x08};
  out.append(sof, sizeof sof);
  out += static_cast<char>(height >> 8);
  out += static_cast<char>(height & 0xFF);
  out += static_cast<char>(width >> 8);
  out += static_cast<char>(width & 0xFF);
  const char comps[] = {0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  out.append(comps, sizeof comps);
  std::string fill = Pattern(body);
  for (char& c : fill) {
    if (static_cast<unsigned char>(c) == 0xFF) c = 0x7F;  // no marker inside the body
  }
  out += fill;
  out += "\xFF\xD9";
  return out;
}

// The prosody of the chat road: TLS, the receipts module (dave's offline
// messages bounced with 500, erin's in-band steps never answered), the
// conference service, the peers' accounts.
inline xmpptest::ProsodyOptions ChatServerOptions() {
  xmpptest::ProsodyOptions options;
  options.plugin_paths = {xmpptest::kPeersDir};
  options.extra_modules = {"test_receipts"};
  options.extra_config = {"c2s_stanza_size_limit = 1048576", "test_receipts_bounce = { \"dave@localhost\" }",
                          "test_receipts_silent = { \"erin@localhost\" }"};
  options.users = {{"bob", kBobPwd}, {"carol", kCarolPwd}, {"dave", kDavePwd}, {"erin", kErinPwd}};
  return options;
}

// The road's user and `user` in each other's roster with a subscription
// both ways (two slixmpp connections; the server keeps it). Fatal on
// failure.
inline void Befriend(xmpptest::Prosody& server, const std::string& user, const std::string& pwd) {
  xmpptest::JsonPeer pa;
  xmpptest::JsonPeer pb;
  ASSERT_TRUE(pa.StartSlixmpp());
  ASSERT_TRUE(pb.StartSlixmpp());
  const std::string other = user + "@localhost";
  for (auto [peer, jid, password] : {std::tuple{&pa, std::string(kAlice) + "/setup", std::string(orbroad::kXmppPwd)},
                                     std::tuple{&pb, other + "/setup", pwd}}) {
    Json::Value login = xmpptest::SlixLogin(jid, password, server.Port());
    login["tls"] = true;
    login["ca_file"] = server.CaFile();
    login["presence"] = false;
    ASSERT_TRUE(peer->Call(login)["ok"].asBool()) << jid;
  }
  ASSERT_NO_FATAL_FAILURE(xmpptest::SlixBefriend(pa, kAlice, pb, other));
  pa.Call(Cmd("quit"));
  pb.Call(Cmd("quit"));
}

// `user` as xmpp_peer (resource "pc"): file sharing on, loopback
// candidates, its folders under `dir` (tmp, pic, save); in service and
// ready. Fatal on failure.
inline void StartXmppPeer(xmpptest::JsonPeer& peer, const xmpptest::Prosody& server, const std::string& user,
                          const std::string& pwd, const std::filesystem::path& dir) {
  for (const char* sub : {"tmp", "pic", "save"}) std::filesystem::create_directories(dir / sub);
  ASSERT_TRUE(peer.StartXmppPeer());
  ASSERT_EQ(peer.Call(Cmd("init"))["result"].asUInt(), 0u);
  Json::Value p2p = Cmd("p2p_addresses");
  p2p["addresses"] = "127.0.0.1";
  peer.Call(p2p);
  Json::Value temp = Cmd("temp_path");
  temp["path"] = (dir / "tmp").string();
  peer.Call(temp);
  Json::Value login = Cmd("login");
  login["user"] = user;
  login["password"] = pwd;
  login["port"] = server.Port();
  login["resource"] = kPeerResource;
  login["tls"] = true;
  login["file_share"] = 1;
  login["pic_path"] = (dir / "pic").string();
  ASSERT_EQ(peer.Call(login)["result"].asUInt(), 0u);
  auto open = peer.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "ON_XMPP_STATE" && v["state"].asUInt() == STATE_SERVICE;
  });
  ASSERT_TRUE(open) << user << "'s stream did not open";
  Json::Value serve = Cmd("set_state");
  serve["state"] = STATE_SERVICE;
  peer.Call(serve);
  ASSERT_EQ(peer.Call(Cmd("ready"))["result"].asUInt(), 0u);
  Json::Value save = Cmd("save_path");
  save["path"] = (dir / "save").string();
  ASSERT_EQ(peer.Call(save)["result"].asUInt(), 0u);
}

// `user` as slixmpp (resource "pc"), presence sent. Fatal on failure.
inline void StartSlixPeer(xmpptest::JsonPeer& peer, const xmpptest::Prosody& server, const std::string& user,
                          const std::string& pwd) {
  ASSERT_TRUE(peer.StartSlixmpp());
  Json::Value login = xmpptest::SlixLogin(user + "@localhost/" + kPeerResource, pwd, server.Port());
  login["tls"] = true;
  login["ca_file"] = server.CaFile();
  ASSERT_TRUE(peer.Call(login)["ok"].asBool()) << user;
}



// The room list as the road knows it: the rooms the test opened (the room
// list model is not in the road).
class RoadChatrooms : public orb::ChatroomsLookup {
 public:
  void Add(std::shared_ptr<orb::ChatroomData> room) {
    std::lock_guard<std::mutex> g(lock_);
    rooms_.push_back(std::move(room));
  }
  std::shared_ptr<const orb::ChatroomData> selectChatroomByRoomId(const std::string& roomId) override {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& room : rooms_) {
      if (room->roomId == roomId) return room;
    }
    return nullptr;
  }
  orb::ChatMembers selectMembersByChatroomId(const std::string&) override { return {}; }
  void deleteMeetingChatroomByRoomId(const std::string&) override {}
  std::vector<std::shared_ptr<const orb::ChatroomData>> globalSearchChatroomsByString(const std::string&) override {
    return {};
  }

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<orb::ChatroomData>> rooms_;
};

// The picture codec of the road: sizes from the header (the default
// reader), and a JPEG file's own bytes as its JPEG data (the road's
// pictures are JPEG already: what bob receives is compared byte for byte).
class RoadPictureCodec : public orb::ChatPictureCodec {
 public:
  std::optional<orb::ChatSize> pictureSize(const std::vector<uint8_t>& data) const override {
    return orb::chatPictureHeaderSize(data.data(), data.size());
  }
  std::optional<orb::ChatSize> pictureSizeOfFile(const std::string& path) const override {
    const std::string bytes = ReadAll(path);
    return orb::chatPictureHeaderSize(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::optional<std::vector<uint8_t>> jpegDataOfFile(const std::string& path) const override {
    const std::string bytes = ReadAll(path);
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
      return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
};

// What the chat view saw through the model's blocks (called on the model's
// queue), under one lock.
struct ChatSeen {
  mutable std::mutex lock;
  std::vector<std::pair<uint32_t, int32_t>> sendStates;     // messageSendStateBlock
  std::vector<orb::ChatData> newMessages;                   // newMessageBlock
  std::vector<std::pair<int64_t, orb::ChatData>> progress;  // updatePictureProgressBlock
  int updates = 0;                                          // updateChatBlock
  int pages = 0;                                            // selectChatResultBlock
  int overflows = 0;                                        // offlineMessageOverflowBlock
};

// The chat road: the stack, prosody and the login of orbroad::Road, the
// account's store, the conversation list and the chat model as the chat
// view makes them, the manual clock.
class ChatRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    for (const char* sub : {"bob", "carol", "erin", "src"}) std::filesystem::create_directories(Dir(sub));
    // The peer-to-peer sessions gather candidates on loopback only.
    LibJingleEx::SetP2PLocalAddresses("127.0.0.1");
  }

  void TearDown() override {
    DropModels();
    for (xmpptest::JsonPeer* peer : {&bob_, &carol_, &erin_}) {
      if (peer->process().pid() > 0) peer->Call(Cmd("quit"), 10s);
    }
    if (clock_) {
      orb::Clock::install(nullptr);
      clock_.reset();
    }
    if (up_) {
      EXPECT_EQ(road_.Stop(), 0);
      std::vector<std::string> errors;
      for (const std::string& line : road_.ErrorLines()) {
        if (std::none_of(allowedErrors_.begin(), allowedErrors_.end(),
                         [&](const std::string& allowed) { return line.find(allowed) != std::string::npos; })) {
          errors.push_back(line);
        }
      }
      EXPECT_EQ(errors, std::vector<std::string>{});
    }
    orb::store::StoreHub::shared().closeForTest();
    LibJingleEx::SetP2PLocalAddresses("");
  }

  // Friends made with bob, carol and erin, the login to a logged-in IM (ready, the
  // save folder set), the store open, the clock manual, the models made.
  // `server`: the prosody's options (ChatServerOptions() and lines of a
  // test's own).
  void Up(const xmpptest::ProsodyOptions& server = ChatServerOptions()) {
    ASSERT_TRUE(road_.Start(server, kAliceNiid));
    up_ = true;
    // The platform answers the models' look-ups of unknown users as it does
    // for accounts it does not have: no users.
    ASSERT_TRUE(road_.Stack().Web().LoadRoutes("accounts", {"batch_get_account_info_none"}));
    ASSERT_NO_FATAL_FAILURE(Befriend(road_.Server(), "bob", kBobPwd));
    ASSERT_NO_FATAL_FAILURE(Befriend(road_.Server(), "carol", kCarolPwd));
    ASSERT_NO_FATAL_FAILURE(Befriend(road_.Server(), "erin", kErinPwd));
    road_.MakeLoginModel();
    // As the login page opens the account's store.
    road_.Login().loginCoreDataBlock = [](const std::optional<std::string>& name, int32_t) {
      if (name) orb::store::StoreHub::shared().open(*name);
    };
    ASSERT_TRUE(road_.LogIn());
    ASSERT_TRUE(Until([] { return orb::OrbModel::getLoginImSuccess(); })) << "the IM login";
    ASSERT_TRUE(Note("5132")) << "the IM service is not ready";
    ASSERT_TRUE(Note("5087")) << "the IM save folder";
    ASSERT_TRUE(orb::store::StoreHub::shared().isOpen()) << "no store";
    // The roster's contacts in the account's store, as the roster's download
    // leaves them.
    ASSERT_TRUE(StoreContacts({{kAlice, kAliceName}, {kBob, "Bob"}, {kCarol, "Carol"}, {kDave, "Dave"}, {kErin, "Erin"}}));
    clock_ = std::make_unique<orb::ManualClock>();
    orb::Clock::install(clock_.get());
    ASSERT_NO_FATAL_FAILURE(MakeModels());
  }

  // The contacts (JID, name) saved in the account's store.
  bool StoreContacts(const std::vector<std::pair<std::string, std::string>>& contacts) {
    auto saved = std::make_shared<std::optional<bool>>();
    orb::store::StoreHub::shared().readAsync<bool>(
        [contacts](orb::store::Context* ctx) {
          bool ok = ctx != nullptr;
          for (const auto& [jid, name] : contacts) {
            orb::ContactData contact;
            contact.jid = jid;
            contact.name = name;
            contact.sort = name;
            contact.isFriend = true;
            ok = orb::ContactEntityController::insertContact(contact, ctx) && ok;
          }
          return ok;
        },
        [saved](bool ok) { *saved = ok; });
    return Until([&] { return saved->has_value(); }, 10s) && **saved;
  }

  // The chat model and conversation list as the chat view makes them (again:
  // the old ones go first).
  void MakeModels() {
    DropModels();
    seen_ = std::make_shared<ChatSeen>();
    orb::HistoryModel::Deps historyDeps;
    history_ = orb::HistoryModel::create(historyDeps);
    orb::ChatModel::Deps deps;
    deps.pictureCodec = std::make_shared<RoadPictureCodec>();
    chat_ = orb::ChatModel::create(deps);
    chat_->initWithHistoryModel(history_, rooms_);
    std::weak_ptr<ChatSeen> weak = seen_;
    chat_->setMessageSendStateBlock([weak](uint32_t id, int32_t state) {
      if (auto seen = weak.lock()) {
        std::lock_guard<std::mutex> g(seen->lock);
        seen->sendStates.emplace_back(id, state);
      }
    });
    chat_->setNewMessageBlock([weak](uint64_t, const orb::ChatData& chat) {
      if (auto seen = weak.lock()) {
        std::lock_guard<std::mutex> g(seen->lock);
        seen->newMessages.push_back(chat);
      }
    });
    chat_->setUpdatePictureProgressBlock([weak](int64_t index, const orb::ChatData& chat) {
      if (auto seen = weak.lock()) {
        std::lock_guard<std::mutex> g(seen->lock);
        seen->progress.emplace_back(index, chat);
      }
    });
    chat_->setUpdateChatBlock([weak] {
      if (auto seen = weak.lock()) {
        std::lock_guard<std::mutex> g(seen->lock);
        ++seen->updates;
      }
    });
    chat_->setSelectChatResultBlock([weak] {
      if (auto seen = weak.lock()) {
        std::lock_guard<std::mutex> g(seen->lock);
        ++seen->pages;
      }
    });
    chat_->setOfflineMessageOverflowBlock([weak] {
      if (auto seen = weak.lock()) {
        std::lock_guard<std::mutex> g(seen->lock);
        ++seen->overflows;
      }
    });
    chat_->setMeetingViewControllerIsFirstResponseBlock([] { return false; });
    chat_->setViewControllerIsFirstResponse(true);
  }

  void DropModels() {
    chat_.reset();
    history_.reset();
  }

  // Pumps the bus and drains the main queue until done() holds (bounded).
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
    return road_.Until(done, limit);
  }

  // The first notification `name` for which match holds and that no
  // earlier Note() took, waited for (bounded).
  std::optional<mtstacktest::ApiNote> Note(
      const std::string& name,
      const std::function<bool(const mtstacktest::ApiNote&)>& match = [](const mtstacktest::ApiNote&) { return true; },
      std::chrono::milliseconds limit = 30s) {
    std::optional<mtstacktest::ApiNote> found;
    (void)Until(
        [&] {
          const std::vector<mtstacktest::ApiNote> notes = road_.Stack().Notes();
          size_t seen = 0;
          for (const mtstacktest::ApiNote& note : notes) {
            if (note.name != name) continue;
            if (seen++ < taken_[name]) continue;
            if (!match(note)) continue;
            found = note;
            taken_[name] = seen;
            return true;
          }
          return false;
        },
        limit);
    return found;
  }

  // The next event of `peer` named `event` for which `match` holds; the
  // bus is pumped and the main queue drained meanwhile (bounded).
  std::optional<Json::Value> PeerEvent(
      xmpptest::JsonPeer& peer, const std::string& event,
      const std::function<bool(const Json::Value&)>& match = [](const Json::Value&) { return true; },
      std::chrono::milliseconds within = 30s) {
    std::optional<Json::Value> got;
    const auto take = [&](const Json::Value& v) { return v.get("event", "").asString() == event && match(v); };
    if (within.count() == 0) return peer.Wait(take, within);
    (void)Until([&] { return (got = peer.Wait(take, 2ms)).has_value(); }, within);
    return got;
  }

  // The one-to-one send reports posted so far (5062 and 5060), in order.
  std::vector<std::string> SendReports() {
    std::vector<std::string> out;
    for (const mtstacktest::ApiNote& note : road_.Stack().Notes()) {
      if (note.name == "5060" || note.name == "5062") out.push_back(note.name);
    }
    return out;
  }

  // Moves the manual clock on and runs what fell due.
  void Advance(std::chrono::milliseconds ms) {
    clock_->advance(ms);
    (void)mtc::platform::MainQueue::drain();
  }

  // The open chat's records (the view's copy).
  std::vector<orb::ChatData> Shown() const { return chat_->selectedChatArray(); }

  // The stored records of a conversation, oldest first (read on the
  // store's read queue).
  std::vector<orb::ChatData> Stored(const std::string& chatJid) {
    // The answer's slot outlives a wait that gave up.
    auto got = std::make_shared<std::optional<std::vector<orb::ChatData>>>();
    orb::store::StoreHub::shared().readAsync<std::vector<orb::ChatData>>(
        [chatJid](orb::store::Context* ctx) {
          std::vector<orb::ChatData> out;
          if (auto rows = orb::ChatEntityController::selectChatByJid(chatJid, true, ctx)) out = std::move(*rows);
          return out;
        },
        [got](std::vector<orb::ChatData> rows) { *got = std::move(rows); });
    (void)Until([&] { return got->has_value(); }, 10s);
    return got->value_or(std::vector<orb::ChatData>{});
  }

  // The stored conversation of a peer or room (an empty record when none).
  orb::HistoryData StoredHistory(const std::string& peer) {
    auto got = std::make_shared<std::optional<orb::HistoryData>>();
    orb::HistoryEntityController::selectHistoryByPeerStringAsync(
        peer, [got](std::optional<orb::HistoryData> row) { *got = row.value_or(orb::HistoryData{}); });
    (void)Until([&] { return got->has_value(); }, 10s);
    return got->value_or(orb::HistoryData{});
  }

  // The chat with `jid` opened as the chat view opens it (the roster's
  // contact, a friend), then its first page asked for.
  void OpenP2p(const std::string& jid, const std::string& name) {
    auto contact = std::make_shared<orb::ContactData>();
    contact->jid = jid;
    contact->name = name;
    contact->isFriend = true;
    chat_->initP2pChatModel(contact, nullptr, true);
    chat_->selectFirstPageChat();
    ASSERT_TRUE(Until([&] {
      std::lock_guard<std::mutex> g(seen_->lock);
      return seen_->pages > 0;
    })) << "no first page";
  }

  // The room opened as the chat-room view opens it (the room in the road's
  // room list), then its first page asked for.
  void OpenRoom(const std::string& roomId, uint32_t sessionId, const std::string& name) {
    auto room = std::make_shared<orb::ChatroomData>();
    room->roomId = roomId;
    room->sessionId = sessionId;
    room->setChatName(name);
    rooms_->Add(room);
    chat_->initMultiChatModel(room, orb::ChatMembers{});
    chat_->selectFirstPageChat();
    ASSERT_TRUE(Until([&] {
      std::lock_guard<std::mutex> g(seen_->lock);
      return seen_->pages > 0;
    })) << "no first page";
  }

  std::string Dir(const std::string& name) const { return (std::filesystem::path(root_.path()) / name).string(); }

  zurtest::TempDir root_{"orbchat_road"};
  orbroad::Road road_;
  bool up_ = false;
  std::unique_ptr<orb::ManualClock> clock_;
  std::shared_ptr<RoadChatrooms> rooms_ = std::make_shared<RoadChatrooms>();
  std::shared_ptr<orb::HistoryModel> history_;
  std::shared_ptr<orb::ChatModel> chat_;
  std::shared_ptr<ChatSeen> seen_ = std::make_shared<ChatSeen>();
  std::map<std::string, size_t> taken_;
  // Parts of the ERROR lines a road provokes on purpose.
  std::vector<std::string> allowedErrors_;
  xmpptest::JsonPeer bob_;
  xmpptest::JsonPeer carol_;
  xmpptest::JsonPeer erin_;
};

}  // namespace orbchatroad
