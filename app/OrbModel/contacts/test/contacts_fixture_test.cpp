// The contact models' fixture delivers the organization events as the
// client API does: through the real adapter to an observer, with every
// record whole.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "contacts_fixture.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/platform/notification.h"
#include "orb/contacts/contactsmodel.h"
#include "orb/contacts/contactswiring.h"

namespace orbcontactstest {
namespace {

// Tests that organization notifications, account settings and the wired roster model behave as the
// fixture promises. Observe registers a callback that appends each notification to notes_, and the
// tests then post events, call DrainAll and read the stored notes back by arrival index through
// Count and Record. The callback, Count and Record share notes_ under lock_. Observe has to come
// before the post, and DrainAll before the checks.
class ContactsFixtureTest : public ContactsTest {
 protected:
  void TearDown() override {
    // The same `this` passed at registration identifies the observer here. Unregistering comes
    // before the base teardown because the callback captures `this` and writes to lock_ and
    // notes_.
    for (uint32_t id : observed_) UnregisterEventObserver(id, this);
    ContactsTest::TearDown();
  }
  void Observe(uint32_t id) {
    observed_.push_back(id);
    RegisterEventObserver(id, this, [this](const mtc::platform::Notification& note) {
      std::lock_guard<std::mutex> g(lock_);
      notes_.push_back(note);
    });
  }
  // Copies the value stored under key in the index-th notification to out. Returns false for an
  // index past the end, a notification without userInfo, an absent key, or a box whose get fails
  // for T.
  template <class T>
  bool Record(size_t index, const char* key, T* out) {
    std::lock_guard<std::mutex> g(lock_);
    if (index >= notes_.size() || !notes_[index].userInfo) return false;
    const mtc::platform::Box* box = notes_[index].userInfo->find(key);
    return box != nullptr && box->get(out);
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(lock_);
    return notes_.size();
  }

  std::vector<uint32_t> observed_;
  std::mutex lock_;
  std::vector<mtc::platform::Notification> notes_;
};

TEST_F(ContactsFixtureTest, OrganizationPagesReachAnObserverWhole) {
  Observe(6114);
  Observe(6080);
  Observe(6090);
  PostRest(6114, Rest(), Domains({Domain("d1", "Sales"), Domain("d2", "Support", "d1", 7)}));
  auto users = DepartmentUsers({User(1, 3), User(2, 3, "张三")});
  PostDepartmentAllUsers(Rest(), Department(3, "Dept 3", 1, true), *users);
  PostRestNumber(6090, Rest(20001), 42);
  DrainAll();
  // Fatal on a mismatch, since the records below are picked by position: 0 is the domains, 1 the
  // department users, 2 the numbered reply.
  ASSERT_EQ(Count(), 3u);

  TMTUserDomains_Api domains;
  ASSERT_TRUE(Record(0, "TMTUserDomains_Api", &domains));
  ASSERT_EQ(domains.dwCount, 2u);
  // The second entry was built as Domain("d2", "Support", "d1", 7), so its parent is d1 and its
  // version 7.
  EXPECT_STREQ(domains.atUserDomainInfo[1].achParentId, "d1");
  EXPECT_EQ(domains.atUserDomainInfo[1].dwVersion, 7u);

  TRestErrorInfo_Api rest;
  ASSERT_TRUE(Record(1, "TRestErrorInfo_Api", &rest));
  EXPECT_EQ(rest.dwErrorid, kRestSuccess);
  TMTWbParse_Quor_Department_Api dept;
  ASSERT_TRUE(Record(1, "TMTWbParse_Quor_Department_Api", &dept));
  EXPECT_EQ(dept.dwDepartmentid, 3u);
  auto got = std::make_unique<TMTWbParse_Quor_departmentUsers_Api>();
  ASSERT_TRUE(Record(1, "TMTWbParse_Quor_departmentUsers_Api", got.get()));
  ASSERT_EQ(got->dwUserNum, 2u);
  EXPECT_STREQ(got->atUser[1].achName, "张三");
  EXPECT_STREQ(got->atUser[1].achJid, "user2@orb.test");

  // Reuses rest, so the success code read from record 1 is replaced by the 20001 posted with 6090.
  ASSERT_TRUE(Record(2, "TRestErrorInfo_Api", &rest));
  EXPECT_EQ(rest.dwErrorid, 20001u);
}

TEST_F(ContactsFixtureTest, AccountSettingsLiveUnderTheTemporaryHome) {
  EXPECT_FALSE(OrgSetting("OrganizationName").has_value());
  SetOrgSetting("OrganizationName", orb::PlistValue(std::string("Quorvan")));
  SetPersonalSetting("OrganizationCache", orb::PlistValue(true));
  ASSERT_TRUE(OrgSetting("OrganizationName").has_value());
  ASSERT_TRUE(PersonalSetting("OrganizationCache").has_value());
  const std::string path = orb::ConfigFileController::getOrganizationPathByAccount(kLoginNiid);
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the path
  // starts with DataHome().
  EXPECT_EQ(path.rfind(DataHome(), 0), 0u) << path;
}

// The conversation list's roster model as the application makes it: a
// ContactsModel with no organization model and the room list alive when the
// factory runs.
TEST_F(ContactsFixtureTest, TheApplicationsRosterModelIsMadeWithTheRoomList) {
  auto factory = orb::applicationContactsFactory(rooms_);
  std::shared_ptr<orb::ContactsLookup> made = factory();
  auto contacts = std::dynamic_pointer_cast<orb::ContactsModel>(made);
  ASSERT_TRUE(contacts);
  DrainAll();
  EXPECT_EQ(contacts->chatroomsModel(), rooms_);
  EXPECT_EQ(contacts->organizationModel(), nullptr);
  // Without a live room list the model is made all the same.
  auto none = orb::applicationContactsFactory(std::weak_ptr<orb::ChatroomsLookup>())();
  ASSERT_TRUE(std::dynamic_pointer_cast<orb::ContactsModel>(none));
  EXPECT_EQ(std::dynamic_pointer_cast<orb::ContactsModel>(none)->chatroomsModel(), nullptr);

  // A conversation list made with the wiring owns such a model.
  auto history = orb::HistoryModel::create(orb::historyModelDepsWithContacts(rooms_));
  DrainAll();
  auto owned = std::dynamic_pointer_cast<orb::ContactsModel>(history->contactsModel());
  ASSERT_TRUE(owned);
  EXPECT_EQ(owned->chatroomsModel(), rooms_);
  // owned still holds a reference, so this drops the conversation list while the roster model
  // lives on until the test ends.
  history.reset();
  DrainAll();
}

}  // namespace
}  // namespace orbcontactstest
