// The contacts column holds copies of the organization model's rows: the
// model's queue goes on changing its own records (presence, portraits)
// while the view reads the rows it was given.

#include <cstring>
#include <memory>
#include <string>

#include "mtapi/apistruct_structim.h"
#include "orgtree_fixture.h"

namespace orgtreecopies_test {

class OrgTreeCopiesTest : public orgtreeui::OrgTreeGuiTest {
 protected:
  // The domain d1 ("Head office") with department 1 ("Sales") and its
  // offline user Sam.
  void CacheSales() {
    CacheTop({}, {MakeDomain("d1", "Head office", "", 0)});
    StoreDepartments({MakeDepartment("d1", 1, 0, "Sales", 0)});
    StoreUsers({MakeUser("sam@orb.test", "Sam", 1, "", "d1", 1)});
  }
  // The IM service's presence push of one JID (in conference).
  void PushConference(const std::string& jid) {
    auto list = std::make_unique<TDeviceOnlineStateCacheList_Api>();
    std::memset(static_cast<void*>(list.get()), 0, sizeof *list);
    list->dwArrayNum = 1;
    list->atArray[0].dwApp = 1;
    TDeviceOnlineState_Api& s = list->atArray[0].tStatus;
    std::strncpy(s.achNo, jid.c_str(), sizeof s.achNo - 1);
    s.emState = 5;
    s.emMaxstate = 5;
    PostEvent(5103, *list);
  }
};

TEST_F(OrgTreeCopiesTest, APresencePushChangesTheModelsRowsNotTheRowsTheViewRead) {
  CacheSales();
  OpenTab();
  PressRow(RowOf(QStringLiteral("Head office")));
  PressRow(RowOf(QStringLiteral("Sales")));
  const int sam = RowOf(QStringLiteral("Sam"));
  ASSERT_GE(sam, 0);
  auto model = page->organizationModel();
  const std::shared_ptr<orb::OrganizationData> read = page->organizationRows()[static_cast<size_t>(sam)];
  ASSERT_EQ(read->user()->state, 6u);
  // Not the model's record.
  EXPECT_NE(read->user(), model->currentDataArray()[static_cast<size_t>(sam)]->user());

  PushConference("sam@orb.test");
  ASSERT_TRUE(waitFor([&] { return model->currentDataArray()[static_cast<size_t>(sam)]->user()->state == 3u; }));
  EXPECT_EQ(read->user()->state, 6u);
  // The view's next read (the model's update) shows the push.
  ASSERT_TRUE(waitFor([&] {
    drain();
    return page->organizationRows()[static_cast<size_t>(sam)]->user()->state == 3u;
  }));
  EXPECT_EQ(read->user()->state, 6u);
}

TEST_F(OrgTreeCopiesTest, OpeningAndClosingANodeChangesOnlyTheModelsFlag) {
  CacheSales();
  OpenTab();
  PressRow(RowOf(QStringLiteral("Head office")));
  auto model = page->organizationModel();
  ASSERT_TRUE(model->queue().waitIdle());
  const int office = RowOf(QStringLiteral("Head office"));
  ASSERT_GE(office, 0);
  EXPECT_TRUE(model->currentDataArray()[static_cast<size_t>(office)]->userDomain()->isOpen);
  EXPECT_TRUE(page->organizationRows()[static_cast<size_t>(office)]->userDomain()->isOpen);
  PressRow(office);
  ASSERT_TRUE(model->queue().waitIdle());
  drain();
  EXPECT_FALSE(model->currentDataArray()[static_cast<size_t>(office)]->userDomain()->isOpen);
  EXPECT_EQ(RowOf(QStringLiteral("Sales")), -1);
}

}  // namespace orgtreecopies_test
