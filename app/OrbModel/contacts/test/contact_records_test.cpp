#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "orb/contacts/contactrecords.h"

namespace {

struct PresenceCase {
  const char* name;
  std::optional<int64_t> state;
  std::optional<std::string> deviceType;
  bool telephone;
  bool online;
};

const PresenceCase kPresenceCases[] = {
    {"a state never set counts as present", std::nullopt, std::nullopt, false, true},
    {"online", 2, "PC", false, true},
    {"away", 5, std::nullopt, false, true},
    {"offline", 6, std::nullopt, false, false},
    {"a roster member not known yet", 7, std::nullopt, false, false},
    {"a negative state is below 6", -1, std::nullopt, false, true},
    {"a telephone contact", 6, "TEL", true, false},
    {"TEL in other letter case", 6, "tel", false, false},
    {"TEL with a trailing blank", 6, "TEL ", false, false},
    {"an empty device type", 6, "", false, false},
};

class ContactPresenceTest : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(ContactPresenceTest, Queries) {
  const PresenceCase& c = GetParam();
  orb::ContactData contact;
  contact.state = c.state;
  contact.deviceType = c.deviceType;
  EXPECT_EQ(contact.isTelephoneContact(), c.telephone);
  EXPECT_EQ(contact.isOnlineState(), c.online);
  EXPECT_EQ(contact.isOnlineStateOrTelephone(), c.online || c.telephone);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContactPresenceTest, ::testing::ValuesIn(kPresenceCases),
                         [](const ::testing::TestParamInfo<PresenceCase>& info) {
                           std::string s;
                           for (const char* p = info.param.name; *p; ++p) s += std::isalnum(*p) ? *p : '_';
                           return s;
                         });

TEST(ContactRecordsTest, ANewRecordIsEmptyAndItsNumbersAbsent) {
  orb::ContactData contact;
  EXPECT_EQ(orb::ContactData::fields().size(), 39u);
  EXPECT_FALSE(contact.state.has_value());
  EXPECT_FALSE(contact.bMaxAudio.has_value());
  orb::DepartmentData dept;
  EXPECT_FALSE(dept.isQueried.has_value());
  EXPECT_EQ(dept.userCount, 0u);
  EXPECT_EQ(orb::OrganizationUserData::fieldNames().size(), 30u);
  orb::ContactGroupData group;
  EXPECT_FALSE(group.groupSn.has_value());
  EXPECT_FALSE(group.open);
  orb::SelectedContactData entry;
  EXPECT_EQ(entry.contactData, nullptr);
  EXPECT_FALSE(entry.selected);
}

TEST(ContactRecordsTest, OrganizationRowsAnswerOnlyTheirKind) {
  auto user = std::make_shared<orb::OrganizationUserData>();
  auto row = orb::OrganizationData::make(user, /*underPublicGroup=*/false);
  EXPECT_EQ(row->type, orb::kOrganizationDepartmentUser);
  EXPECT_EQ(row->user(), user);
  EXPECT_EQ(row->department(), nullptr);
  EXPECT_EQ(row->publicGroup(), nullptr);
  EXPECT_EQ(orb::OrganizationData::make(user, true)->type, orb::kOrganizationPublicGroupUser);
  EXPECT_EQ(orb::OrganizationData::make(std::make_shared<orb::UserDomainData>())->type, orb::kOrganizationUserDomain);
  EXPECT_EQ(orb::OrganizationData::make(std::make_shared<orb::DepartmentData>())->type, orb::kOrganizationDepartment);
  EXPECT_EQ(orb::OrganizationData::make(std::make_shared<orb::PublicGroupData>())->type, orb::kOrganizationPublicGroup);
  EXPECT_EQ(orb::OrganizationData::make(orb::ChatroomDataCPtr(std::make_shared<orb::ChatroomData>()))->type,
            orb::kOrganizationChatroom);
  auto marker = orb::OrganizationData::marker();
  EXPECT_EQ(marker->type, orb::kOrganizationMarker);
  EXPECT_EQ(marker->user(), nullptr);
  EXPECT_EQ(marker->chatroom(), nullptr);
}

// A change made through one row is seen through every list that holds the
// same record.
TEST(ContactRecordsTest, RowsShareTheirRecord) {
  auto user = std::make_shared<orb::OrganizationUserData>();
  auto inTree = orb::OrganizationData::make(user, false);
  auto inSearch = orb::OrganizationData::make(user, false);
  orb::SelectedContactData entry;
  entry.organizationUserData = user;
  inTree->user()->isSelected = true;
  EXPECT_TRUE(inSearch->user()->isSelected);
  EXPECT_TRUE(entry.organizationUserData->isSelected);
}

}  // namespace
