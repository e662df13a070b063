// The room list and the organization's presence on the whole road: the
// real IM service and client (the stack of orbroad::Road, logged in) against
// prosody and its conference service, bob and carol as xmpp_peer (our XMPP
// client in processes of their own). The models are made as the desktop
// makes them: the room list with the conversation list (which owns the
// application's roster model) and the room-details model, the chat model
// handed the room list, the organization model handed the room list.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "chat_road.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/contacts/contactswiring.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"

// The media library is not instrumented for the thread sanitizer: the road
// (whose start runs the bridge) is left out of such a build.
#if !defined(__SANITIZE_THREAD__)

namespace orbcontactsroad {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orbchatroad::kAlice;
using orbchatroad::kBob;
using orbchatroad::kBobPwd;
using orbchatroad::kCarol;
using orbchatroad::kCarolPwd;
using xmpptest::Cmd;

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// What the room list's view saw through the model's blocks.
struct RoomsSeen {
  struct NotCreator {
    std::string roomId;
    bool removed, dissolved;
    int32_t type;
    bool isNew;
  };
  struct Hint {
    std::string roomId, jid;
    bool joined, quit, isNew;
  };
  mutable std::mutex lock;
  std::vector<std::pair<std::string, std::string>> newRooms;  // (room id, online summary)
  std::vector<NotCreator> notCreator;
  std::vector<Hint> hints;
  std::vector<std::pair<std::string, bool>> infoChanges;
  std::vector<uint32_t> createFails;
  int updates = 0;
};

class ContactsRoadRooms : public orbchatroad::ChatRoad {
 protected:
  void TearDown() override {
    DropRoomModels();
    ChatRoad::TearDown();
  }

  // The road up (friends with bob, carol and erin; logged in), then the
  // room list and its neighbours made.
  void UpRooms(const xmpptest::ProsodyOptions& server = orbchatroad::ChatServerOptions()) {
    ASSERT_NO_FATAL_FAILURE(Up(server));
    MakeRoomModels();
  }

  void MakeRoomModels() {
    DropRoomModels();
    roomsSeen_ = std::make_shared<RoomsSeen>();
    rooms_model_ = orb::ChatroomsModel::create();
    info_ = orb::ChatroomInfoModel::create();
    // The conversation list with the application's roster model, and the
    // chat view's model handed the real room list.
    history_ = orb::HistoryModel::create(orb::historyModelDepsWithContacts(rooms_model_));
    rooms_model_->initWithHistoryModel(history_, info_);
    chat_->initWithHistoryModel(history_, rooms_model_);
    std::weak_ptr<RoomsSeen> weak = roomsSeen_;
    rooms_model_->setChatroomsUpdateBlock([weak] {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        ++s->updates;
      }
    });
    rooms_model_->setNewChatroomBlock(
        [weak](std::shared_ptr<const orb::ChatroomData> room, std::string summary, orb::ChatMembers) {
          if (auto s = weak.lock()) {
            std::lock_guard<std::mutex> g(s->lock);
            s->newRooms.emplace_back(room ? room->roomId.value_or("") : "", summary);
          }
        });
    rooms_model_->setChatroomNotCreatorBlock([weak](std::shared_ptr<const orb::ChatroomData> room, bool removed,
                                                    bool dissolved, int32_t type, bool isNew) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        s->notCreator.push_back({room ? room->roomId.value_or("") : "", removed, dissolved, type, isNew});
      }
    });
    rooms_model_->setChatroomHintStringBlock(
        [weak](std::string roomId, std::string jid, bool joined, bool quit, bool isNew) {
          if (auto s = weak.lock()) {
            std::lock_guard<std::mutex> g(s->lock);
            s->hints.push_back({roomId, jid, joined, quit, isNew});
          }
        });
    rooms_model_->setChatroomInfoChangeBlock([weak](std::string roomId, bool removed) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        s->infoChanges.emplace_back(roomId, removed);
      }
    });
    rooms_model_->setCreateChatroomFailBlock([weak](uint32_t error) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        s->createFails.push_back(error);
      }
    });
  }

  void DropRoomModels() {
    organization_.reset();
    rooms_model_.reset();
    info_.reset();
  }

  // The hints seen so far for a room and member.
  std::vector<RoomsSeen::Hint> Hints(const std::string& roomId, const std::string& jid) const {
    std::lock_guard<std::mutex> g(roomsSeen_->lock);
    std::vector<RoomsSeen::Hint> out;
    for (const auto& h : roomsSeen_->hints)
      if (h.roomId == roomId && h.jid.rfind(jid, 0) == 0) out.push_back(h);
    return out;
  }
  bool HasHint(const std::string& roomId, const std::string& jid, bool joined, bool quit) const {
    for (const auto& h : Hints(roomId, jid))
      if (h.joined == joined && h.quit == quit) return true;
    return false;
  }

  // The members held for a room, and those of them online.
  size_t Members(const std::string& roomId) { return rooms_model_->selectMembersByChatroomId(roomId).size(); }
  bool HoldsMember(const std::string& roomId, const std::string& jid) {
    const orb::ChatMembers members = rooms_model_->selectMembersByChatroomId(roomId);
    return std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.first.rfind(jid, 0) == 0; });
  }
  // A held member's presence (-1: not held).
  int32_t MemberState(const std::string& roomId, const std::string& jid) {
    for (const auto& [key, member] : rooms_model_->selectMembersByChatroomId(roomId))
      if (key.rfind(jid, 0) == 0 && member) return member->state;
    return -1;
  }
  std::string Summary(const std::string& roomId) {
    auto room = rooms_model_->selectChatroomByRoomId(roomId);
    return room ? rooms_model_->selectOnlineNumberByChatroomData(*room) : "";
  }

  // The notifications of that name posted so far.
  size_t CountNotes(const std::string& name) {
    size_t n = 0;
    for (const mtstacktest::ApiNote& note : road_.Stack().Notes()) n += note.name == name ? 1 : 0;
    return n;
  }

  // The organization user saved in the account's store.
  bool StoreOrganizationUser(const orb::OrganizationUserData& user) {
    auto saved = std::make_shared<std::optional<bool>>();
    orb::store::StoreHub::shared().readAsync<bool>(
        [user](orb::store::Context* ctx) {
          if (ctx == nullptr) return false;
          orb::OrganizationUserEntityController::insertUser(user, ctx);
          return orb::OrganizationUserEntityController::selectOrganizationUserByJid(user.jid, ctx).has_value();
        },
        [saved](bool ok) { *saved = ok; });
    return Until([&] { return saved->has_value(); }, 10s) && **saved;
  }
  // The stored presence of the organization user (-1: none stored).
  int64_t StoredState(const std::string& jid) {
    auto got = std::make_shared<std::optional<int64_t>>();
    orb::store::StoreHub::shared().readAsync<int64_t>(
        [jid](orb::store::Context* ctx) {
          auto user = orb::OrganizationUserEntityController::selectOrganizationUserByJid(jid, ctx);
          return user ? static_cast<int64_t>(user->state) : int64_t{-1};
        },
        [got](int64_t state) { *got = state; });
    (void)Until([&] { return got->has_value(); }, 10s);
    return got->value_or(-1);
  }

  // The room's id of an xmpp_peer room text "<id>@<service>".
  static std::string RoomIdOf(const std::string& room) { return room.substr(0, room.find('@')); }

  // `peer` (xmpp_peer, up) makes a room, answers the creation; the room's
  // text.
  std::string PeerCreatesRoom(xmpptest::JsonPeer& peer, const std::string& name, int persistent) {
    Json::Value create = Cmd("create_room");
    create["name"] = name;
    create["persistent"] = persistent;
    EXPECT_EQ(peer.Call(create)["result"].asUInt(), 0u);
    auto created = PeerEvent(peer, "ON_CREATE_UNIQUE_CHATROOM");
    if (!created || (*created)["result"].asInt() != 0) return {};
    return (*created)["room"].asString();
  }
  void PeerInvites(xmpptest::JsonPeer& peer, const std::string& room, const std::string& jid) {
    Json::Value invite = Cmd("invite");
    invite["room"] = room;
    invite["jid"] = jid;
    EXPECT_EQ(peer.Call(invite)["result"].asUInt(), 0u);
  }
  void AutoAccept(xmpptest::JsonPeer& peer) {
    Json::Value on = Cmd("auto_accept");
    on["on"] = true;
    peer.Call(on);
  }
  // The room we were brought into by 5064 (its id), waited for.
  std::string BroughtIn() {
    const std::optional<mtstacktest::ApiNote> brought = Note("5064");
    if (!brought) return {};
    TImMultiChatCreateInfo_Api info{};
    if (!brought->Get("TImMultiChatCreateInfo_Api", &info)) return {};
    return std::string(info.achRoomid, strnlen(info.achRoomid, sizeof info.achRoomid));
  }

  std::shared_ptr<RoomsSeen> roomsSeen_ = std::make_shared<RoomsSeen>();
  std::shared_ptr<orb::ChatroomsModel> rooms_model_;
  std::shared_ptr<orb::ChatroomInfoModel> info_;
  std::shared_ptr<orb::OrganizationModel> organization_;
};

// Our create request as the contact picker sends it: the room is listed
// (persistent, ours) with 0/0 and newChatroomBlock; bob, invited as the
// picker invites, joins (a member, counted online, the join hint) and
// leaves again.
TEST_F(ContactsRoadRooms, OurRoomIsListedAndFollowsBobsJoinAndLeave) {
  ASSERT_NO_FATAL_FAILURE(UpRooms());
  ASSERT_NO_FATAL_FAILURE(orbchatroad::StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_TRUE(PeerEvent(bob_, "ON_CHATROOM_SERVICE_AVAILABLE")) << "bob's chat-room service";
  AutoAccept(bob_);

  TImMultiChatCreateInfo_Api create{};
  Put(create.achChatname, "Road room");
  Put(create.achInviterno, kAlice);
  create.bPersistent = 1;
  create.bOwner = 1;
  create.emMultichattype = 1;
  ASSERT_EQ(MtEntityPtr()->GetImCtrl()->ImMulitChatCreateReq(orb::OrbModel::getImHandle(), &create), 0u);
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(roomsSeen_->lock);
    return !roomsSeen_->newRooms.empty();
  })) << "no newChatroomBlock";
  std::string roomId;
  {
    std::lock_guard<std::mutex> g(roomsSeen_->lock);
    ASSERT_EQ(roomsSeen_->newRooms.size(), 1u);
    roomId = roomsSeen_->newRooms[0].first;
    // The IM service reports our own member record about when it answers
    // the create request; the two reach the model in either order: the
    // fresh room counts nobody yet, or us.
    const std::string summary = roomsSeen_->newRooms[0].second;
    EXPECT_TRUE(summary == "0/0" || summary == "1/1") << summary;
    EXPECT_TRUE(roomsSeen_->createFails.empty());
  }
  ASSERT_FALSE(roomId.empty());
  auto room = rooms_model_->selectChatroomByRoomId(roomId);
  ASSERT_TRUE(room);
  EXPECT_EQ(room->chatName, "Road room");
  EXPECT_TRUE(room->isPersistent);
  EXPECT_TRUE(room->isCreator);
  EXPECT_EQ(rooms_model_->chatroomsArray().size(), 1u);
  ASSERT_TRUE(Until([&] { return Summary(roomId) == "1/1"; })) << Summary(roomId);

  // bob invited as the picker invites.
  TImMultiChatMemberInfo_Api add{};
  add.dwSessionid = room->sessionId;
  Put(add.tRoomid, roomId);
  add.tNolist.dwArrayCount = 1;
  Put(add.tNolist.atArray[0], kBob);
  ASSERT_EQ(MtEntityPtr()->GetImCtrl()->ImMulitChatAddMemberReq(orb::OrbModel::getImHandle(), &add), 0u);
  ASSERT_TRUE(Until([&] { return MemberState(roomId, kBob) < 6; })) << "bob is not an online member";
  ASSERT_TRUE(Until([&] { return Summary(roomId) == "2/2"; })) << Summary(roomId);
  EXPECT_TRUE(HasHint(roomId, kBob, true, false)) << "no join hint for bob";

  // bob leaves: a persistent room keeps him as a member, offline.
  const std::optional<Json::Value> invited = PeerEvent(bob_, "ON_ROOM_INVITED");
  ASSERT_TRUE(invited) << "bob was not invited";
  Json::Value quit = Cmd("quit_room");
  quit["room"] = (*invited)["room"];
  bob_.Call(quit);
  ASSERT_TRUE(Until([&] { return Summary(roomId) == "1/2"; })) << Summary(roomId);
  EXPECT_EQ(MemberState(roomId, kBob), 6);
}

// bob's persistent room: his invitation brings us in
// (chatroomNotCreatorBlock, the welcome hint); carol's join makes her an
// online member, her leave keeps her a member offline, bob's kick removes
// her (the removal hint), bob's rename renames the room in the list, his
// dissolve takes it off.
TEST_F(ContactsRoadRooms, BobsRoomBringsUsInAndFollowsJoinsLeavesKickRenameAndDissolve) {
  ASSERT_NO_FATAL_FAILURE(UpRooms());
  ASSERT_NO_FATAL_FAILURE(orbchatroad::StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_NO_FATAL_FAILURE(
      orbchatroad::StartXmppPeer(carol_, road_.Server(), "carol", kCarolPwd, fs::path(Dir("carol"))));
  ASSERT_TRUE(PeerEvent(bob_, "ON_CHATROOM_SERVICE_AVAILABLE"));
  ASSERT_TRUE(PeerEvent(carol_, "ON_CHATROOM_SERVICE_AVAILABLE"));
  const std::string room = PeerCreatesRoom(bob_, "Team", 1);
  ASSERT_FALSE(room.empty());
  PeerInvites(bob_, room, kAlice);
  const std::string roomId = BroughtIn();
  ASSERT_FALSE(roomId.empty()) << "we were not brought into the room";
  ASSERT_TRUE(Until([&] { return rooms_model_->selectChatroomByRoomId(roomId) != nullptr; })) << "not listed";
  // The block is raised after the room is listed (outside the model's lock).
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(roomsSeen_->lock);
    return !roomsSeen_->notCreator.empty();
  })) << "no chatroomNotCreatorBlock";
  {
    std::lock_guard<std::mutex> g(roomsSeen_->lock);
    const RoomsSeen::NotCreator& n = roomsSeen_->notCreator.front();
    EXPECT_EQ(n.roomId, roomId);
    EXPECT_FALSE(n.removed);
    EXPECT_FALSE(n.dissolved);
    EXPECT_EQ(n.type, 1);
    EXPECT_TRUE(n.isNew);
  }
  auto listed = rooms_model_->selectChatroomByRoomId(roomId);
  EXPECT_TRUE(listed->isPersistent);
  EXPECT_FALSE(listed->isCreator);
  ASSERT_TRUE(Until([&] {
    for (const auto& h : Hints(roomId, kAlice))
      if (h.joined && !h.quit && h.isNew) return true;
    return false;
  })) << "no welcome hint";
  ASSERT_TRUE(Until([&] { return MemberState(roomId, kBob) < 6 && MemberState(roomId, kAlice) < 6; }));
  ASSERT_TRUE(Until([&] { return Summary(roomId) == "2/2"; })) << Summary(roomId);

  // carol joins.
  AutoAccept(carol_);
  PeerInvites(bob_, room, kCarol);
  ASSERT_TRUE(Until([&] { return MemberState(roomId, kCarol) < 6; })) << "carol is not an online member";
  ASSERT_TRUE(Until([&] { return Summary(roomId) == "3/3"; })) << Summary(roomId);

  // carol leaves: still a member of the persistent room, offline.
  Json::Value quit = Cmd("quit_room");
  quit["room"] = room;
  carol_.Call(quit);
  ASSERT_TRUE(Until([&] { return Summary(roomId) == "2/3"; })) << Summary(roomId);
  EXPECT_EQ(MemberState(roomId, kCarol), 6);

  // bob removes her.
  Json::Value kick = Cmd("kick");
  kick["room"] = room;
  kick["jid"] = kCarol;
  bob_.Call(kick);
  ASSERT_TRUE(Until([&] { return !HoldsMember(roomId, kCarol); })) << "carol is still held";
  ASSERT_TRUE(Until([&] { return HasHint(roomId, kCarol, false, false); })) << "no removal hint for carol";
  EXPECT_EQ(Summary(roomId), "2/2");

  // bob renames the room.
  Json::Value rename = Cmd("rename");
  rename["room"] = room;
  rename["name"] = "Team renamed";
  bob_.Call(rename);
  ASSERT_TRUE(Until([&] {
    auto r = rooms_model_->selectChatroomByRoomId(roomId);
    return r && r->chatName == "Team renamed";
  })) << "the new name is not listed";
  EXPECT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(roomsSeen_->lock);
    return std::any_of(roomsSeen_->infoChanges.begin(), roomsSeen_->infoChanges.end(),
                       [&](const auto& c) { return c.first == roomId && !c.second; });
  })) << "the view was not told of the new name";

  // bob dissolves it: the room leaves the list, the view is told it was
  // dissolved.
  Json::Value destroy = Cmd("destroy_room");
  destroy["room"] = room;
  bob_.Call(destroy);
  ASSERT_TRUE(Until([&] { return rooms_model_->selectChatroomByRoomId(roomId) == nullptr; })) << "still listed";
  EXPECT_TRUE(rooms_model_->selectMembersByChatroomId(roomId).empty());
  // The view is told on the model's queue, after the list has changed.
  EXPECT_TRUE(Until([&] {
    std::lock_guard<std::mutex> g(roomsSeen_->lock);
    return std::any_of(roomsSeen_->notCreator.begin(), roomsSeen_->notCreator.end(),
                       [&](const RoomsSeen::NotCreator& n) { return n.roomId == roomId && n.removed && n.dissolved; });
  })) << "the view was not told that the room was dissolved";
}

// A persistent room of bob's that we are in: after a new login it comes in
// a batch, the saved rooms are entered and the screened list is asked once.
TEST_F(ContactsRoadRooms, APersistentRoomComesBackAfterANewLogin) {
  ASSERT_NO_FATAL_FAILURE(UpRooms());
  ASSERT_NO_FATAL_FAILURE(orbchatroad::StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_TRUE(PeerEvent(bob_, "ON_CHATROOM_SERVICE_AVAILABLE"));
  const std::string room = PeerCreatesRoom(bob_, "Keep", 1);
  ASSERT_FALSE(room.empty());
  PeerInvites(bob_, room, kAlice);
  const std::string roomId = BroughtIn();
  ASSERT_FALSE(roomId.empty());
  ASSERT_TRUE(Until([&] { return rooms_model_->selectChatroomByRoomId(roomId) != nullptr; }));

  ASSERT_TRUE(road_.LogOut()) << "the logout";
  ASSERT_TRUE(Until([&] { return rooms_model_->chatroomsArray().empty(); })) << "the list stays after the logout";
  const size_t screenedAsked = CountNotes("5143");
  ASSERT_TRUE(road_.LogIn()) << "the new login";
  ASSERT_TRUE(Note("5129")) << "no persistent-room batch";
  ASSERT_TRUE(Note("5130")) << "the batches did not finish";
  ASSERT_TRUE(Until([&] {
    auto r = rooms_model_->selectChatroomByRoomId(roomId);
    return r && r->isPersistent;
  })) << "the persistent room is not listed again";
  ASSERT_TRUE(Note("5131")) << "the saved rooms' entry did not begin";
  ASSERT_TRUE(Note("5095")) << "the saved room was not entered";
  ASSERT_TRUE(Until([&] { return CountNotes("5143") > screenedAsked; })) << "the screened list was not asked";
  // Only once after the login.
  (void)Until([] { return false; }, 2s);
  EXPECT_EQ(CountNotes("5143"), screenedAsked + 1);
  size_t listed = 0;
  for (const auto& r : rooms_model_->chatroomsArray()) listed += r->roomId == roomId ? 1 : 0;
  EXPECT_EQ(listed, 1u);
}

// bob's presence reaches the organization's rows and the store (5103); when
// the server goes, every member is offline and every count 0.
TEST_F(ContactsRoadRooms, PresenceReachesTheOrganizationAndALostServerTakesEveryoneOffline) {
  ASSERT_NO_FATAL_FAILURE(UpRooms());
  // bob as a stored organization user, shown in the organization's rows.
  orb::OrganizationUserData bob;
  bob.jid = kBob;
  bob.name = "Bob";
  bob.sort = "Bob";
  bob.e164 = "0512000002";
  bob.state = 6;
  ASSERT_TRUE(StoreOrganizationUser(bob));
  organization_ = orb::OrganizationModel::create();
  organization_->initWithChatroomsModel(rooms_model_);
  auto row = orb::OrganizationData::make(std::make_shared<orb::OrganizationUserData>(bob), false);
  organization_->setCurrentDataArray({row});
  orb::OrganizationRowMap shown;
  shown[orb::OrganizationModel::kDefaultKey] = {row};
  organization_->setOrganizationDictionary(shown);

  ASSERT_NO_FATAL_FAILURE(orbchatroad::StartXmppPeer(bob_, road_.Server(), "bob", kBobPwd, fs::path(Dir("bob"))));
  ASSERT_TRUE(PeerEvent(bob_, "ON_CHATROOM_SERVICE_AVAILABLE"));
  Json::Value away = Cmd("status");
  away["status"] = 2;  // em_state_leave: away (5)
  bob_.Call(away);
  ASSERT_TRUE(Until([&] { return row->user()->state == 5; })) << "bob's row: " << row->user()->state;
  ASSERT_TRUE(Until([&] { return StoredState(kBob) == 5; })) << "the store: " << StoredState(kBob);
  EXPECT_EQ(organization_->organizationUserStateDictionary()[kBob], 5);

  // bob's room with us in it, then the server goes.
  const std::string room = PeerCreatesRoom(bob_, "Lost", 0);
  ASSERT_FALSE(room.empty());
  PeerInvites(bob_, room, kAlice);
  const std::string roomId = BroughtIn();
  ASSERT_FALSE(roomId.empty());
  ASSERT_TRUE(Until([&] { return HoldsMember(roomId, kBob) && HoldsMember(roomId, kAlice); }));
  ASSERT_TRUE(Until([&] { return rooms_model_->selectOnlineNumberByRoomId(roomId) >= 1; }));
  const size_t held = Members(roomId);
  road_.Server().Stop();
  ASSERT_TRUE(Note("5097")) << "the IM connection did not drop";
  // The network is gone as the desktop sees it: the reachability monitor
  // says so and the application's background logout ends the login
  // ("ImDisconnect").
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kNotReachable; });
  road_.Login().logout(false, true);
  const bool dropped = Until([&] { return rooms_model_->selectOnlineNumberByRoomId(roomId) == 0; });
  orb::NetworkStatesUtil::setReachabilityMonitor([] { return orb::Reachability::kReachableViaWiFi; });
  ASSERT_TRUE(dropped) << Summary(roomId);
  EXPECT_EQ(Summary(roomId), "0/" + std::to_string(held));
  for (const auto& [jid, member] : rooms_model_->selectMembersByChatroomId(roomId)) {
    EXPECT_EQ(member->state, 6) << jid;
  }
}

// dave is no friend of ours: his presence reaches us only through the
// organization's status room. The organization model's presence request
// enters the room named by our user domain; dave (an organization user,
// stored and shown) enters it too and changes his status: his row, the
// presence memory and the store follow (5103). Without our request no
// presence of his reaches us. The room tells every occupant the others'
// real JIDs (a non-anonymous room), whoever made it: an occupant without one
// is not taken for anybody.
TEST_F(ContactsRoadRooms, AnOrganizationMembersPresenceComesThroughTheStatusRoom) {
  xmpptest::ProsodyOptions server = orbchatroad::ChatServerOptions();
  server.muc_config = {"muc_room_default_whois = \"anyone\""};
  ASSERT_NO_FATAL_FAILURE(UpRooms(server));
  // Our user domain names the status room.
  auto account = orb::OrbModel::getLoginUserInfo();
  ASSERT_TRUE(account);
  TMTWbParse_Quor_EntUser_Api info = *account;
  std::string domain(info.achUserdomainniid, strnlen(info.achUserdomainniid, sizeof info.achUserdomainniid));
  if (domain.empty()) {
    domain = "road-domain-0001";
    Put(info.achUserdomainniid, domain);
    orb::OrbModel::setLoginUserInfo(info);
  }

  orb::OrganizationUserData dave;
  dave.jid = orbchatroad::kDave;
  dave.name = "Dave";
  dave.sort = "Dave";
  dave.e164 = "0512000004";
  dave.state = 6;
  ASSERT_TRUE(StoreOrganizationUser(dave));
  organization_ = orb::OrganizationModel::create();
  organization_->initWithChatroomsModel(rooms_model_);
  auto row = orb::OrganizationData::make(std::make_shared<orb::OrganizationUserData>(dave), false);
  organization_->setCurrentDataArray({row});
  orb::OrganizationRowMap shown;
  shown[orb::OrganizationModel::kDefaultKey] = {row};
  organization_->setOrganizationDictionary(shown);

  // Our presence request: the IM service enters the status room.
  organization_->getOrganizationState();

  // A second XMPP client, its room and its presence: under a loaded machine
  // each step can take long. The waits are bounded waits on the outcome.
  constexpr std::chrono::milliseconds kPresenceRoadWait = 120s;
  xmpptest::JsonPeer davePeer;
  ASSERT_NO_FATAL_FAILURE(orbchatroad::StartXmppPeer(davePeer, road_.Server(), "dave", orbchatroad::kDavePwd,
                                                     fs::path(Dir("dave"))));
  ASSERT_TRUE(PeerEvent(
      davePeer, "ON_CHATROOM_SERVICE_AVAILABLE", [](const Json::Value&) { return true; }, kPresenceRoadWait))
      << "dave's chat-room service";
  Json::Value enter = Cmd("enterprise_room");
  enter["name"] = domain;
  ASSERT_EQ(davePeer.Call(enter)["result"].asUInt(), 0u);
  Json::Value away = Cmd("status");
  away["status"] = 2;  // away (5)
  ASSERT_EQ(davePeer.Call(away)["result"].asUInt(), 0u);
  // Dave's row as the model holds it (a copy read under its lock: the
  // model's queue writes the row).
  const auto daveState = [&]() -> uint64_t {
    const orb::OrganizationRows rows = organization_->visibleRows();
    return rows.empty() || !rows.front()->user() ? 0 : rows.front()->user()->state;
  };
  ASSERT_TRUE(Until([&] { return daveState() == 5; }, kPresenceRoadWait)) << "dave's row: " << daveState();
  ASSERT_TRUE(Until([&] { return StoredState(orbchatroad::kDave) == 5; }, kPresenceRoadWait))
      << "the store: " << StoredState(orbchatroad::kDave);
  EXPECT_EQ(organization_->organizationUserStateDictionary()[orbchatroad::kDave], 5);
}

}  // namespace
}  // namespace orbcontactsroad

#endif
