// The named notice of a failed organization download: posted with every
// downloadResultBlock(false), so that screens other than the block's owner
// (the contact picker) leave their waiting views too.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "mtc/platform/notification.h"
#include "org_load_fixture.h"
#include "orb/contacts/organizationmodel.h"

namespace orgdownloadfailnote_local {

using orb::OrganizationModel;
using orgloadtest::OrgLoadTest;

class OrgDownloadFailNoteTest : public OrgLoadTest {
 public:
  // The failure cases post through these.
  using OrgLoadTest::PostDomains;
  using OrgLoadTest::PostDomainUsers;
  using OrgLoadTest::PostNote;
  using OrgLoadTest::SetReachable;

 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OrgLoadTest::SetUp());
    auto fails = fails_;
    mtc::platform::NotificationCenter::defaultCenter().addObserver(
        this, OrganizationModel::kGetAllOrganizationUserFail,
        [fails](const mtc::platform::Notification&) { fails->fetch_add(1); });
  }
  int FailNotes() const { return fails_->load(); }

 private:
  std::shared_ptr<std::atomic<int>> fails_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(OrgDownloadFailNoteTest, EveryFailedDownloadPostsTheNoticeOnceWithTheBlock) {
  struct Case {
    const char* what;
    std::function<void(OrgDownloadFailNoteTest&)> fail;
  };
  const Case cases[] = {
      {"domains answer failed", [](OrgDownloadFailNoteTest& t) { t.PostDomains({{"d1", "A", ""}}, kFail); }},
      {"domain users failed", [](OrgDownloadFailNoteTest& t) { t.PostDomainUsers(Users(0, 1, 1), kFail); }},
      {"network lost",
       [](OrgDownloadFailNoteTest& t) {
         t.SetReachable(false);
         t.PostNote(OrganizationModel::kReachabilityChangedNotification);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetReachable(true);
    org = MakeOrg();
    const size_t resultsBefore = Results().size();
    const int notesBefore = FailNotes();
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    c.fail(*this);
    DrainAll();
    ASSERT_EQ(Results().size(), resultsBefore + 1);
    EXPECT_FALSE(Results().back());
    EXPECT_EQ(FailNotes(), notesBefore + 1);
    EXPECT_EQ(Finished(), 0);
    org->setDownloadState(0);
    DrainAll();
  }
}

TEST_F(OrgDownloadFailNoteTest, AFailureThatIsNotADownloadsEndPostsNothing) {
  // A public group answer failing leaves the download running; a lost
  // network with no download running ends nothing.
  ASSERT_NO_FATAL_FAILURE(StartDownload());
  PostPublicGroups({{"g1", "G", ""}}, kFail);
  DrainAll();
  EXPECT_EQ(org->downloadState(), 1);
  org->setDownloadState(0);
  SetReachable(false);
  PostNote(OrganizationModel::kReachabilityChangedNotification);
  DrainAll();
  EXPECT_EQ(FailNotes(), 0);
  EXPECT_TRUE(Results().empty());
}

}  // namespace orgdownloadfailnote_local
