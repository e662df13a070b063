// The contact picker on the whole road: the real IM service and client (the
// stack of orbroad::Road, logged in) against prosody and its conference
// service, bob and carol as xmpp_peer (our XMPP client in processes of their
// own), the REST service against the fake web API. The organization comes
// the way the desktop gets it: the organization model downloads it from the
// fake platform into the account's store and settings; the picker loads its
// top level from there, expands the tree and chooses from it.
//
// - mode 0: two organization users chosen in the tree, confirmed: the room
//   is made on prosody, bob (xmpp_peer) is invited, the room list holds it;
//   a room made meanwhile by another request gets none of the chosen;
// - mode 4: a member added to that room: carol is invited;
// - the platform search by text pages through the fake's user list (pages
//   of 6, the same text continues, a new text starts again), and the search
//   by E.164 number asks the conditional query; a text the platform does not
//   know ends the search at once.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_road.h"
#include "mtapi/apistruct_structim.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/notification.h"
#include "orb/chat/chatroominfomodel.h"
#include "orb/chat/chatroomsmodel.h"
#include "orb/configfile.h"
#include "orb/contacts/contactrecords.h"
#include "orb/contacts/contactswiring.h"
#include "orb/contacts/organizationmodel.h"
#include "orb/contacts/selectcontactmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"

// The media library is not instrumented for the thread sanitizer: the road
// (whose start runs the bridge) is left out of such a build.
#if !defined(__SANITIZE_THREAD__)

namespace contactsroadpicker {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orbchatroad::kAlice;
using orbchatroad::kBob;
using orbchatroad::kBobPwd;
using orbchatroad::kCarol;
using orbchatroad::kCarolPwd;
using orbchatroad::kErin;
using xmpptest::Cmd;

constexpr char kDomainNiid[] = "picker-road-ud-1";
constexpr char kDomainName[] = "路测公司";
constexpr char kTopDepartment[] = "路测总部";
constexpr char kSubDepartment[] = "研发部";

// The organization on the fake platform: one user domain, its head office
// (alice) and below it the development department (bob, carol, erin), no
// public group. Every field of a user filled, as the platform writes them.
std::string DirectoryUser(const std::string& niid, const std::string& jid, const std::string& name,
                          const std::string& e164, int ext) {
  Json::Value u;
  u["niid"] = niid;
  u["jid"] = jid;
  u["account"] = name;
  u["email"] = name + "@road.example";
  u["e164"] = e164;
  u["mobile"] = "1390000" + std::to_string(1000 + ext);
  u["device_type"] = "desktop";
  u["name"] = name;
  u["seat"] = "Seat " + std::to_string(ext);
  u["ext_num"] = std::to_string(ext);
  u["brief"] = "Brief of " + name;
  u["portrait_40"] = "";
  u["portrait_64"] = "";
  u["portrait_128"] = "";
  u["call_protocol"] = 1;
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  return Json::writeString(w, u);
}

std::string Compact(const Json::Value& v) {
  Json::StreamWriterBuilder w;
  w["indentation"] = "";
  return Json::writeString(w, v);
}

Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::CharReaderBuilder b;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(b.newCharReader());
  reader->parse(text.data(), text.data() + text.size(), &v, &errors);
  return v;
}

std::vector<std::string> DirectoryRoutes() {
  const auto xml = [](const std::string& path, const std::string& body) {
    Json::Value r;
    r["method"] = "GET";
    r["path"] = path;
    r["status"] = 200;
    r["body"] = body;
    return Compact(r);
  };
  Json::Value departments(Json::arrayValue);
  Json::Value top;
  top["department_id"] = 1;
  top["department_name"] = kTopDepartment;
  top["parent_id"] = 0;
  top["leaf"] = 0;
  top["full_path"] = std::string("/") + kTopDepartment;
  top["left_node"] = 2;
  top["users"].append(Parse(DirectoryUser(orbchatroad::kAliceNiid, kAlice, "alice", "0512330000001", 1)));
  departments.append(top);
  Json::Value sub;
  sub["department_id"] = 2;
  sub["department_name"] = kSubDepartment;
  sub["parent_id"] = 1;
  sub["leaf"] = 1;
  sub["full_path"] = std::string("/") + kTopDepartment + "/" + kSubDepartment;
  sub["left_node"] = 4;
  sub["users"].append(Parse(DirectoryUser("picker-road-bob", kBob, "bob", "0512330000002", 2)));
  sub["users"].append(Parse(DirectoryUser("picker-road-carol", kCarol, "carol", "0512330000003", 3)));
  sub["users"].append(Parse(DirectoryUser("picker-road-erin", kErin, "erin", "0512330000005", 5)));
  departments.append(sub);
  Json::Value all;
  all["success"] = true;
  all["departments"] = departments;
  Json::Value usersRoute;
  usersRoute["method"] = "GET";
  usersRoute["path"] = "/api5/department/allDepartmentsAndUsers";
  usersRoute["status"] = 200;
  usersRoute["body"] = Compact(all);
  return {
      xml("/api5/department/getGroup", std::string("<result><name>") + kDomainName + "</name></result>"),
      xml("/api5/department/groupAllCount", "<result><userCount>4</userCount></result>"),
      xml("/api5/department/getPublicGroupVersion", "<result><version>1</version></result>"),
      xml("/api5/department/getPublicGroup", "<result></result>"),
      xml("/api5/department/getPublicGroupUser", "<result></result>"),
      xml("/api5/department/getUserDomain", std::string("<result><userDomain><niid>") + kDomainNiid + "</niid><name>" +
                                                kDomainName +
                                                "</name><groupName>Road</groupName><parentId></parentId>"
                                                "<version>1</version></userDomain></result>"),
      Compact(usersRoute),
      xml("/api5/department/allCount", "<result><userCount>4</userCount></result>"),
  };
}

// The picker's blocks as the window sees them (raised on the model's queue).
struct PickerSeen {
  mutable std::mutex lock;
  int contactsUpdates = 0;
  int finished = 0;
  std::vector<bool> fails;
  std::vector<std::pair<bool, bool>> selectedUpdates;
  std::vector<std::pair<bool, bool>> searchPages;
};

// The room list's blocks.
struct RoomsSeen {
  mutable std::mutex lock;
  std::vector<std::pair<std::string, std::string>> newRooms;  // (room id, name)
  std::vector<uint32_t> createFails;
};

class ContactsRoadPicker : public orbchatroad::ChatRoad {
 protected:
  void TearDown() override {
    mtc::platform::NotificationCenter::defaultCenter().removeObserver(this);
    picker_.reset();
    organization_.reset();
    rooms_model_.reset();
    info_.reset();
    ChatRoad::TearDown();
  }

  // The road up and logged in, the room list made as the desktop makes it,
  // the organization downloaded from the fake platform, the picker made.
  void UpPicker() {
    ASSERT_NO_FATAL_FAILURE(Up());
    for (const std::string& route : DirectoryRoutes()) ASSERT_TRUE(road_.Stack().Web().AddRoute(route)) << route;
    MakeRoomModels();
    ASSERT_NO_FATAL_FAILURE(DownloadOrganization());
    MakePicker();
  }

  void MakeRoomModels() {
    rooms_model_ = orb::ChatroomsModel::create();
    info_ = orb::ChatroomInfoModel::create();
    history_ = orb::HistoryModel::create(orb::historyModelDepsWithContacts(rooms_model_));
    rooms_model_->initWithHistoryModel(history_, info_);
    chat_->initWithHistoryModel(history_, rooms_model_);
    std::weak_ptr<RoomsSeen> weak = rooms_seen_;
    rooms_model_->setNewChatroomBlock(
        [weak](std::shared_ptr<const orb::ChatroomData> room, std::string, orb::ChatMembers) {
          if (auto s = weak.lock()) {
            std::lock_guard<std::mutex> g(s->lock);
            s->newRooms.emplace_back(room ? room->roomId.value_or("") : "", room ? room->chatName.value_or("") : "");
          }
        });
    rooms_model_->setCreateChatroomFailBlock([weak](uint32_t error) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        s->createFails.push_back(error);
      }
    });
  }

  // The organization model's download, its wrap-up timer driven by the
  // manual clock, until "GetAllOrganizationUserFinish" and the account's
  // organization cache is set.
  void DownloadOrganization() {
    auto finished = std::make_shared<std::atomic<int>>(0);
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, orb::OrganizationModel::kGetAllOrganizationUserFinish,
        [finished](const mtc::platform::Notification&) { finished->fetch_add(1); });
    orb::OrganizationModel::Deps deps;
    deps.chatroomsLookup = rooms_model_;
    deps.portraitFetcher = [](const std::string&) -> std::optional<orb::Bytes> { return std::nullopt; };
    organization_ = orb::OrganizationModel::create(deps);
    ASSERT_TRUE(orb::OrbModel::getLoginPlatformApiSuccess()) << "no platform login";
    organization_->queryOrganizationInfo();
    ASSERT_TRUE(Until(
        [&] {
          clock_->advance(250);
          return finished->load() > 0;
        },
        120s))
        << "the organization was not downloaded";
    const std::string account = orb::OrbModel::getLoginUserNiid();
    ASSERT_TRUE(Until([&] {
      clock_->advance(250);
      const auto cached = orb::ConfigFileController::getPersonalSettingValueWithKey("OrganizationCache", account);
      return cached && cached->boolValue() && organization_->queue().pending() == 0;
    })) << "the account's organization cache";
  }

  void MakePicker() {
    picker_ = orb::SelectContactModel::create();
    std::weak_ptr<PickerSeen> weak = seen_;
    picker_->setContactsUpdateBlock([weak](bool) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        ++s->contactsUpdates;
      }
    });
    picker_->setGetOrganizationDataFailBlock([weak](bool flag) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        s->fails.push_back(flag);
      }
    });
    picker_->setSelectedContactUpdateBlock([weak](bool lists, bool limit) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        s->selectedUpdates.emplace_back(lists, limit);
      }
    });
    picker_->setSearchUsersBlock([weak](bool notEmpty, bool last) {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        s->searchPages.emplace_back(notEmpty, last);
      }
    });
    picker_->setSelectContactFinishBlock([weak] {
      if (auto s = weak.lock()) {
        std::lock_guard<std::mutex> g(s->lock);
        ++s->finished;
      }
    });
    // As the window opens it.
    picker_->setViewIsShown(true);
  }

  template <class F>
  auto Seen(F f) {
    std::lock_guard<std::mutex> g(seen_->lock);
    return f(*seen_);
  }
  int Finished() {
    return Seen([](PickerSeen& s) { return s.finished; });
  }
  std::vector<std::pair<bool, bool>> SearchPages() {
    return Seen([](PickerSeen& s) { return s.searchPages; });
  }

  // The name of a row's record ("" for none).
  static std::string NameOf(const orb::OrganizationDataPtr& row) {
    if (!row) return {};
    if (auto d = row->userDomain()) return d->name.value_or("");
    if (auto d = row->department()) return d->name.value_or("");
    if (auto u = row->user()) return u->name.value_or("");
    if (auto g = row->publicGroup()) return g->name.value_or("");
    return {};
  }
  // The shown row of that type and name (-1: none).
  int64_t RowOf(int32_t type, const std::string& name) {
    const auto rows = picker_->currentDataArray();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] && rows[i]->type == type && NameOf(rows[i]) == name) return static_cast<int64_t>(i);
    }
    return -1;
  }
  std::string ShownNames() {
    std::string out;
    for (const auto& row : picker_->currentDataArray()) {
      out += (row ? std::to_string(row->type) : "?") + ":" + NameOf(row) + " ";
    }
    return out;
  }
  // Expands the shown node (the view's tap) and waits for the child.
  void Expand(int32_t type, const std::string& name, int32_t childType, const std::string& child) {
    ASSERT_TRUE(Until([&] { return RowOf(type, name) >= 0; })) << name << " is not shown: " << ShownNames();
    const int64_t row = RowOf(type, name);
    picker_->selectOrganizationData(picker_->currentDataArray()[static_cast<size_t>(row)], row);
    ASSERT_TRUE(Until([&] { return RowOf(childType, child) > row; }))
        << child << " is not shown below " << name << ": " << ShownNames();
  }
  // The organization's top level in the picker, then the development
  // department opened down to its users.
  void OpenDevelopment() {
    ASSERT_TRUE(Until([&] { return RowOf(orb::kOrganizationUserDomain, kDomainName) >= 0; }))
        << "the picker's top level: " << ShownNames();
    EXPECT_EQ(Seen([](PickerSeen& s) { return s.fails; }), std::vector<bool>{});
    ASSERT_NO_FATAL_FAILURE(
        Expand(orb::kOrganizationUserDomain, kDomainName, orb::kOrganizationDepartment, kTopDepartment));
    ASSERT_NO_FATAL_FAILURE(
        Expand(orb::kOrganizationDepartment, kTopDepartment, orb::kOrganizationDepartment, kSubDepartment));
    ASSERT_NO_FATAL_FAILURE(
        Expand(orb::kOrganizationDepartment, kSubDepartment, orb::kOrganizationDepartmentUser, "carol"));
  }
  // The user's row chosen (the select button of the tree).
  void Choose(const std::string& name, const std::string& jid) {
    const int64_t row = RowOf(orb::kOrganizationDepartmentUser, name);
    ASSERT_GE(row, 0) << name << ": " << ShownNames();
    picker_->addSelectedOrganizationDataByIndex(row, false);
    ASSERT_TRUE(Until([&] { return Selected(jid); })) << name << " is not in the selected list";
  }
  bool Selected(const std::string& jid) {
    for (const auto& entry : picker_->selectedContactArray()) {
      if (!entry) continue;
      if (entry->organizationUserData && entry->organizationUserData->jid == jid) return true;
      if (entry->contactData && entry->contactData->jid.value_or("") == jid) return true;
    }
    return false;
  }

  // A room's own part ("<id>" of "<id>@<service>").
  static std::string RoomIdOf(const std::string& room) { return room.substr(0, room.find('@')); }

  // The room of that name made by our request, once the list has it.
  std::shared_ptr<const orb::ChatroomData> CreatedRoom(const std::string& name) {
    std::string roomId;
    std::shared_ptr<const orb::ChatroomData> room;
    // The block may come before the list holds the room: both waited for.
    (void)Until([&] {
      {
        std::lock_guard<std::mutex> g(rooms_seen_->lock);
        for (const auto& [id, n] : rooms_seen_->newRooms)
          if (n == name) roomId = id;
      }
      if (!roomId.empty()) room = rooms_model_->selectChatroomByRoomId(roomId);
      return room != nullptr;
    });
    return room;
  }

  void StartPeer(xmpptest::JsonPeer& peer, const std::string& user, const std::string& pwd) {
    ASSERT_NO_FATAL_FAILURE(orbchatroad::StartXmppPeer(peer, road_.Server(), user, pwd, fs::path(Dir(user))));
    ASSERT_TRUE(PeerEvent(peer, "ON_CHATROOM_SERVICE_AVAILABLE")) << user << "'s chat-room service";
    Json::Value on = Cmd("auto_accept");
    on["on"] = true;
    peer.Call(on);
  }

  // The picker's search list as (jid, name) pairs.
  std::vector<std::pair<std::string, std::string>> Found() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& item : picker_->searchedContactsArray()) {
      if (item.entry && item.entry->contactData) {
        out.emplace_back(item.entry->contactData->jid.value_or(""), item.entry->contactData->name.value_or(""));
      } else if (item.row && item.row->user()) {
        out.emplace_back(item.row->user()->jid.value_or(""), item.row->user()->name.value_or(""));
      }
    }
    return out;
  }
  // The fake's user-list requests (path, raw query) from `from` on.
  std::vector<std::pair<std::string, std::string>> UserListRequests(size_t from) {
    std::vector<std::pair<std::string, std::string>> out;
    const auto requests = road_.Stack().Web().Requests();
    for (size_t i = from; i < requests.size(); ++i) {
      const auto& r = requests[i];
      if (r.path == "/api5/ams/listAccountByUserDomainAndName" || r.path == "/api5/ams/conditionQueryForPage") {
        out.emplace_back(r.path, r.query);
      }
    }
    return out;
  }
  // One query parameter's raw value ("" when absent).
  static std::string Param(const std::string& query, const std::string& name) {
    size_t at = 0;
    while (at <= query.size()) {
      const size_t end = std::min(query.find('&', at), query.size());
      const std::string pair = query.substr(at, end - at);
      if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
      at = end + 1;
    }
    return {};
  }
  // One page of the platform search asked and answered (its flags).
  std::optional<std::pair<bool, bool>> PlatformPage(const std::function<void()>& ask) {
    const size_t before = SearchPages().size();
    ask();
    if (!Until([&] { return SearchPages().size() > before; })) return std::nullopt;
    return SearchPages().back();
  }

  std::shared_ptr<PickerSeen> seen_ = std::make_shared<PickerSeen>();
  std::shared_ptr<RoomsSeen> rooms_seen_ = std::make_shared<RoomsSeen>();
  std::shared_ptr<orb::SelectContactModel> picker_;
  std::shared_ptr<orb::OrganizationModel> organization_;
  std::shared_ptr<orb::ChatroomsModel> rooms_model_;
  std::shared_ptr<orb::ChatroomInfoModel> info_;
};

// Mode 0: bob and carol chosen in the tree and confirmed: the room is made
// on prosody under the name given, the picker's members follow the answer
// (bob, online as xmpp_peer, is invited and joins), the room list holds the
// room and the picker tells the window once.
TEST_F(ContactsRoadPicker, ARoomOfTwoOrganizationUsersIsMadeAndBobIsInvited) {
  ASSERT_NO_FATAL_FAILURE(UpPicker());
  ASSERT_NO_FATAL_FAILURE(StartPeer(bob_, "bob", kBobPwd));
  picker_->initForCreateChatroomWithType(orb::SelectContactTypeCreateChatroom, {});
  ASSERT_NO_FATAL_FAILURE(OpenDevelopment());
  ASSERT_NO_FATAL_FAILURE(Choose("bob", kBob));
  ASSERT_NO_FATAL_FAILURE(Choose("carol", kCarol));
  EXPECT_FALSE(Selected(kErin));

  const std::string name = "路测群组";
  picker_->setAddChatroomName(name);
  picker_->finishAction();
  const auto room = CreatedRoom(name);
  ASSERT_TRUE(room) << "the room list holds no room named " << name;
  EXPECT_TRUE(room->isPersistent);
  EXPECT_TRUE(room->isCreator);
  {
    std::lock_guard<std::mutex> g(rooms_seen_->lock);
    EXPECT_TRUE(rooms_seen_->createFails.empty());
  }
  const auto invited = PeerEvent(bob_, "ON_ROOM_INVITED");
  ASSERT_TRUE(invited) << "bob was not invited";
  EXPECT_EQ(RoomIdOf((*invited)["room"].asString()), RoomIdOf(room->roomId.value_or("")));
  EXPECT_EQ((*invited)["name"].asString(), name);
  EXPECT_EQ((*invited)["inviter"].asString().rfind(kAlice, 0), 0u) << (*invited)["inviter"].asString();
  ASSERT_TRUE(Until([&] { return Finished() == 1; })) << "the picker did not tell the window";
  // bob accepts: an online member of the listed room.
  const std::string roomId = room->roomId.value_or("");
  ASSERT_TRUE(Until([&] {
    for (const auto& [jid, member] : rooms_model_->selectMembersByChatroomId(roomId))
      if (jid.rfind(kBob, 0) == 0 && member && member->state < 6) return true;
    return false;
  })) << "bob is not an online member";
  // One room, told once.
  (void)Until([] { return false; }, 1s);
  EXPECT_EQ(Finished(), 1);
  size_t named = 0;
  for (const auto& r : rooms_model_->chatroomsArray()) named += r->chatName.value_or("") == name ? 1 : 0;
  EXPECT_EQ(named, 1u);
}

// A room made by another request while the picker holds its choice (the
// room list's own create, answered like the picker's): none of the chosen is
// invited there; the picker's own room, confirmed next, gets them.
TEST_F(ContactsRoadPicker, ARoomMadeByAnotherRequestGetsNoneOfTheChosen) {
  ASSERT_NO_FATAL_FAILURE(UpPicker());
  ASSERT_NO_FATAL_FAILURE(StartPeer(bob_, "bob", kBobPwd));
  picker_->initForCreateChatroomWithType(orb::SelectContactTypeCreateChatroom, {});
  ASSERT_NO_FATAL_FAILURE(OpenDevelopment());
  ASSERT_NO_FATAL_FAILURE(Choose("bob", kBob));

  TImMultiChatCreateInfo_Api other{};
  const std::string otherName = "别处的群组";
  std::memcpy(other.achChatname, otherName.data(), std::min(otherName.size(), sizeof other.achChatname - 1));
  std::memcpy(other.achInviterno, kAlice, std::min(std::strlen(kAlice), sizeof other.achInviterno - 1));
  other.bPersistent = 1;
  other.bOwner = 1;
  other.emMultichattype = 1;
  ASSERT_EQ(MtEntityPtr()->GetImCtrl()->ImMulitChatCreateReq(orb::OrbModel::getImHandle(), &other), 0u);
  ASSERT_TRUE(CreatedRoom(otherName)) << "the other room is not listed";
  // Its answer came and went: no invitation, the picker not done, bob still chosen.
  EXPECT_FALSE(PeerEvent(
      bob_, "ON_ROOM_INVITED", [](const Json::Value&) { return true; }, 2s))
      << "bob was invited into a room the picker did not ask for";
  EXPECT_EQ(Finished(), 0);
  EXPECT_TRUE(Selected(kBob));

  const std::string name = "选中的群组";
  picker_->setAddChatroomName(name);
  picker_->finishAction();
  ASSERT_TRUE(CreatedRoom(name)) << "the picker's room is not listed";
  const auto invited = PeerEvent(bob_, "ON_ROOM_INVITED");
  ASSERT_TRUE(invited) << "bob was not invited";
  EXPECT_EQ((*invited)["name"].asString(), name);
  ASSERT_TRUE(Until([&] { return Finished() == 1; }));
}

// Mode 4: the room made in mode 0 with bob; carol chosen and confirmed: she
// is invited into that room (and only she), the picker tells the window.
TEST_F(ContactsRoadPicker, AMemberAddedToTheRoomIsInvited) {
  ASSERT_NO_FATAL_FAILURE(UpPicker());
  ASSERT_NO_FATAL_FAILURE(StartPeer(bob_, "bob", kBobPwd));
  ASSERT_NO_FATAL_FAILURE(StartPeer(carol_, "carol", kCarolPwd));
  picker_->initForCreateChatroomWithType(orb::SelectContactTypeCreateChatroom, {});
  ASSERT_NO_FATAL_FAILURE(OpenDevelopment());
  ASSERT_NO_FATAL_FAILURE(Choose("bob", kBob));
  const std::string name = "路测加人";
  picker_->setAddChatroomName(name);
  picker_->finishAction();
  const auto room = CreatedRoom(name);
  ASSERT_TRUE(room) << "the room list holds no room named " << name;
  ASSERT_TRUE(PeerEvent(bob_, "ON_ROOM_INVITED")) << "bob was not invited";
  ASSERT_TRUE(Until([&] { return Finished() == 1; }));
  const std::string roomId = room->roomId.value_or("");
  ASSERT_TRUE(Until([&] { return rooms_model_->selectMembersByChatroomId(roomId).size() >= 2; }));
  picker_->clearModel();

  // The room's details as the members panel holds them, then mode 4.
  info_->initWithChatroom(rooms_model_->selectChatroomByRoomId(roomId),
                          rooms_model_->selectMembersByChatroomId(roomId));
  picker_->initForAddChatroomMemberWithType(orb::SelectContactTypeAddChatroomMember, info_);
  ASSERT_TRUE(Until([&] {
    const auto held = picker_->chatroomData();
    return held && held->roomId.value_or("") == roomId;
  })) << "the picker does not hold the room";
  ASSERT_NO_FATAL_FAILURE(OpenDevelopment());
  ASSERT_NO_FATAL_FAILURE(Choose("carol", kCarol));
  picker_->finishAction();
  const auto invited = PeerEvent(carol_, "ON_ROOM_INVITED");
  ASSERT_TRUE(invited) << "carol was not invited";
  EXPECT_EQ(RoomIdOf((*invited)["room"].asString()), RoomIdOf(roomId));
  EXPECT_EQ((*invited)["name"].asString(), name);
  ASSERT_TRUE(Until([&] { return Finished() == 2; })) << "the picker did not tell the window";
  ASSERT_TRUE(Until([&] {
    for (const auto& [jid, member] : rooms_model_->selectMembersByChatroomId(roomId))
      if (jid.rfind(kCarol, 0) == 0) return true;
    return false;
  })) << "carol is not a member of the room";
  // No second room was made for it.
  std::lock_guard<std::mutex> g(rooms_seen_->lock);
  EXPECT_EQ(rooms_seen_->newRooms.size(), 1u);
}

// The platform search by text in pages of 6: "li" from row 0 (6 of 8), "li"
// again from row 6 (the last 2), "lin" from row 0 again with an empty list;
// every entry carries the platform's fields; a number searches by the
// conditional query (inside the organization); a text nobody matches ends
// at once with an empty list.
TEST_F(ContactsRoadPicker, PlatformSearchPagesAndTheNumberSearch) {
  ASSERT_NO_FATAL_FAILURE(UpPicker());
  ASSERT_TRUE(road_.Stack().Web().LoadRoutes("userlist", {"userlist_pages", "userlist_by_e164"}));
  picker_->initForCreateChatroomWithType(orb::SelectContactTypeCreateChatroom, {});
  ASSERT_TRUE(Until([&] { return RowOf(orb::kOrganizationUserDomain, kDomainName) >= 0; })) << ShownNames();
  const size_t logged = road_.Stack().Web().Requests().size();

  auto page = PlatformPage([&] { picker_->queryUsersInOrganizationWithString("li"); });
  ASSERT_TRUE(page) << "no first page";
  EXPECT_EQ(*page, std::make_pair(false, false));
  auto found = Found();
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(found.front(), std::make_pair(std::string("user1@org.example"), std::string("Li 1")));
  EXPECT_EQ(found.back(), std::make_pair(std::string("user6@org.example"), std::string("Li 6")));
  // Every field the platform sent.
  {
    const auto items = picker_->searchedContactsArray();
    ASSERT_TRUE(items.front().entry && items.front().entry->contactData);
    const orb::ContactData& c = *items.front().entry->contactData;
    EXPECT_EQ(c.e164.value_or(""), "05120000001");
    EXPECT_EQ(c.email.value_or(""), "user1@org.example");
    EXPECT_EQ(c.niid.value_or(""), "niid-1");
    EXPECT_EQ(c.account.value_or(""), "account-1");
    EXPECT_FALSE(items.front().entry->selected);
  }

  page = PlatformPage([&] { picker_->queryUsersInOrganizationWithString("li"); });
  ASSERT_TRUE(page) << "no second page";
  EXPECT_EQ(*page, std::make_pair(false, true));
  found = Found();
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(found[6].first, "user7@org.example");
  EXPECT_EQ(found[7].first, "user8@org.example");

  page = PlatformPage([&] { picker_->queryUsersInOrganizationWithString("lin"); });
  ASSERT_TRUE(page) << "no page of the new text";
  EXPECT_EQ(*page, std::make_pair(false, true));
  found = Found();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.front().second, "Lin 21");

  // The number: the conditional query.
  page = PlatformPage([&] { picker_->queryUsersInOrganizationWithE164("05120000031"); });
  ASSERT_TRUE(page) << "no answer of the number search";
  EXPECT_EQ(*page, std::make_pair(false, true));
  found = Found();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.front(), std::make_pair(std::string("user31@org.example"), std::string("Wang 31")));

  const auto asked = UserListRequests(logged);
  ASSERT_EQ(asked.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(asked[i].first, "/api5/ams/listAccountByUserDomainAndName") << i;
    EXPECT_EQ(Param(asked[i].second, "pageSize"), "6") << asked[i].second;
  }
  EXPECT_EQ(Param(asked[0].second, "name"), "li");
  EXPECT_EQ(Param(asked[0].second, "startRow"), "0");
  EXPECT_EQ(Param(asked[1].second, "name"), "li");
  EXPECT_EQ(Param(asked[1].second, "startRow"), "6");
  EXPECT_EQ(Param(asked[2].second, "name"), "lin");
  EXPECT_EQ(Param(asked[2].second, "startRow"), "0");
  EXPECT_EQ(Param(asked[0].second, "username"), orb::OrbModel::getLoginUserE164());
  EXPECT_EQ(asked[3].first, "/api5/ams/conditionQueryForPage");
  EXPECT_EQ(Param(asked[3].second, "e164"), "05120000031");
  EXPECT_EQ(Param(asked[3].second, "inEnt"), "1");
  EXPECT_EQ(Param(asked[3].second, "startRow"), "0");
  EXPECT_EQ(Param(asked[3].second, "pageSize"), "6");

  // Nobody matches: the end at once, the list empty.
  ASSERT_TRUE(road_.Stack().Web().LoadRoutes("userlist", {"userlist_none"}));
  page = PlatformPage([&] { picker_->queryUsersInOrganizationWithString("zz"); });
  ASSERT_TRUE(page) << "no answer for a text nobody matches";
  EXPECT_EQ(*page, std::make_pair(true, true));
  EXPECT_TRUE(Found().empty());
}

}  // namespace
}  // namespace contactsroadpicker

#endif
