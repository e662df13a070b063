// End to end through the client API against prosody: a DMS group and a
// member added, the member renamed, moved and deleted, the group deleted;
// each change goes to the server as a roster push and comes back as the
// server's push, which the roster task applies.

#include "road_harness.h"

#include "talk/libjingle/jingleData.h"

namespace road {
namespace dms_road_test {

class DmsRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &xmpptest::SharedProsody();
    server_->AddUser("dmsapi", "secret");
    server_->AddUser("dmspeer", "secret");
    ASSERT_TRUE(client_.Init());
    ASSERT_TRUE(client_.SignIn(Client::Settings("dmsapi", "secret", server_->Port(), "desk")));
    // The roster and the DMS documents are in.
    ASSERT_TRUE(Recorder::Get().WaitUntil([] { return g_cJingleData.IsDmsReady(); }));
  }
  // The group's members as the API lists them.
  std::vector<TDmsMember> Members(uint32_t group) {
    std::vector<TDmsMember> items(16);
    uint32_t count = static_cast<uint32_t>(items.size());
    uint32_t position = 0;
    uint32_t next = 0;
    const uint32_t rc = LibJingleEx::DmsQueryMembers(client_.handle(), group, items.data(), &count, &position, &next);
    EXPECT_EQ(rc, 0u);
    items.resize(rc == 0 ? count : 0);
    return items;
  }
  static std::string NameOf(const TDmsMember& m) {
    return std::string(reinterpret_cast<const char*>(&m) + DMS_MEMBER_NAME_OFFSET);
  }
  uint32_t AddGroup(const char* name) {
    TDmsGroup group = {};
    Copy(group.szName, sizeof group.szName, name);
    EXPECT_EQ(LibJingleEx::DmsAddGroup(client_.handle(), &group), 0u);
    auto added = Recorder::Get().NextId(ON_DMS_GROUP_ADD);
    if (!added) {
      ADD_FAILURE() << "no group added";
      return 0;
    }
    return static_cast<uint32_t>(added->As<TDmsGroup>().dwGroupId);
  }

  xmpptest::Prosody* server_ = nullptr;
  Client client_;
};

TEST_F(DmsRoadTest, GroupAndMemberAddedRenamedMovedAndDeleted) {
  const uint32_t work = AddGroup("work");
  const uint32_t home = AddGroup("home");
  ASSERT_NE(work, 0u);
  ASSERT_NE(home, 0u);

  TDmsMember member = {};
  Copy(member.szJid, sizeof member.szJid, "dmspeer@localhost");
  member.dwGroupId = work;
  Copy(reinterpret_cast<char*>(&member) + DMS_MEMBER_NAME_OFFSET, 68, "Peer");
  // An account of the server (type 0): the subscription request a second
  // later makes it a shown member (prosody keeps no quor:roster extension).
  member.dwType = 0;
  ASSERT_EQ(LibJingleEx::DmsAddMember(client_.handle(), &member), 0u);
  ASSERT_TRUE(Recorder::Get().NextId(ON_DMS_MEMBER_ADD));
  auto members = Members(work);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_STREQ(members[0].szJid, "dmspeer@localhost");
  const uint32_t id = static_cast<uint32_t>(members[0].dwSerial);

  TDmsMember change = members[0];
  std::memset(reinterpret_cast<char*>(&change) + DMS_MEMBER_NAME_OFFSET, 0, 68);
  Copy(reinterpret_cast<char*>(&change) + DMS_MEMBER_NAME_OFFSET, 68, "Renamed");
  ASSERT_EQ(LibJingleEx::DmsModifyMember(client_.handle(), &change), 0u);
  ASSERT_TRUE(Recorder::Get().WaitUntil([&] {
    auto now = Members(work);
    return now.size() == 1 && NameOf(now[0]) == "Renamed";
  }));

  ASSERT_EQ(LibJingleEx::DmsMoveMember(client_.handle(), id, home), 0u);
  ASSERT_TRUE(Recorder::Get().WaitUntil([&] { return Members(work).empty() && Members(home).size() == 1; }));
  const uint32_t moved = static_cast<uint32_t>(Members(home)[0].dwSerial);

  ASSERT_EQ(LibJingleEx::DmsDelMember(client_.handle(), moved), 0u);
  ASSERT_TRUE(Recorder::Get().WaitUntil([&] { return Members(home).empty(); }));

  ASSERT_EQ(LibJingleEx::DmsDelGroup(client_.handle(), work, 0), 0u);
  ASSERT_TRUE(Recorder::Get().NextId(ON_DMS_GROUP_DEL));
  std::vector<TDmsGroup> groups(8);
  uint32_t count = static_cast<uint32_t>(groups.size());
  uint32_t position = 0;
  ASSERT_EQ(LibJingleEx::DmsQuerySubGroups(client_.handle(), 0, groups.data(), &count, &position), 0u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) names.push_back(groups[i].szName);
  EXPECT_EQ(std::count(names.begin(), names.end(), "work"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "home"), 1);
  EXPECT_EQ(client_.Logout(), 0u);
  EXPECT_TRUE(client_.WaitIdle());
}

}  // namespace dms_road_test
}  // namespace road
