#include <gtest/gtest.h>

#include "orb/contacts/contactrecords.h"

namespace {

TEST(ContactRecordsTest, OrganizationRowsAnswerOnlyTheirKind) {
  auto user = std::make_shared<orb::OrganizationUserData>();
  auto row = orb::OrganizationData::make(user, /*underPublicGroup=*/false);
  EXPECT_EQ(row->type, orb::kOrganizationDepartmentUser);
  EXPECT_EQ(row->user(), user);
  EXPECT_EQ(row->department(), nullptr);
  EXPECT_EQ(row->publicGroup(), nullptr);
  auto marker = orb::OrganizationData::marker();
  EXPECT_EQ(marker->type, orb::kOrganizationMarker);
  EXPECT_EQ(marker->user(), nullptr);
  EXPECT_EQ(marker->chatroom(), nullptr);
}

}  // namespace
