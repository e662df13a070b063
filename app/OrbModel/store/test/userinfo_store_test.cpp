// The user-information queries store what the platform answered: the first
// contact of each identifier goes to the account's store file through the
// contact operation (update by JID, else insert), on the real adapters and
// client API over the bus harness and a real store under the temporary
// folders. The login's contact saver does the same for one contact record.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/dispatch.h"
#include "mtmsg/msgnames.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "orb/userinformationmodel.h"
#include "orbmodel_fixture.h"

namespace userinfo_store_test {

using orb::ContactData;
using orb::ContactPtr;
using orb::UserInformationModel;
namespace store = orb::store;

class UserInfoStoreTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    store::StoreHub::shared().closeForTest();
    store::StoreHub::shared().open("alice@orb");
    ASSERT_TRUE(store::StoreHub::shared().isOpen());
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    model_ = std::make_shared<UserInformationModel>();
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    model_.reset();
    orbtest::ModelTest::TearDown();
    store::StoreHub::shared().closeForTest();
  }

  // The stored contacts with this JID, read on the test thread.
  std::vector<ContactData> Stored(const std::string& jid) {
    store::ContextPtr ctx = store::StoreHub::shared().threadContext("userinfo test");
    if (!ctx) {
      ADD_FAILURE() << "no connection";
      return {};
    }
    return store::Select(*ctx, store::kContactInfo, store::Fetch(store::Is("jid", orb::OptText(jid))));
  }

  void Answer(const char* jid, const char* name, const char* e164) {
    auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
    std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
    packet->dwUsernum = 1;
    std::strcpy(packet->atUser[0].achJid, jid);
    std::strcpy(packet->atUser[0].achEntname, name);
    std::strcpy(packet->atUser[0].achE164, e164);
    TRestErrorInfo_Api rest{};
    rest.dwErrorid = 1000;
    CMtEntityCtrl::ApiMsgCallBack(6083, &rest, packet.get(), sizeof rest, sizeof *packet, 1);
    Drain();  // the answer, then the contact operation on its queue
  }

  std::shared_ptr<UserInformationModel> model_;
};

// Two contacts waiting for one JID: both are filled, one row is stored; a
// later answer for the same JID updates that row.
TEST_F(UserInfoStoreTest, TheFirstContactIsStoredOnce) {
  auto first = std::make_shared<ContactData>(), second = std::make_shared<ContactData>();
  first->jid = "a@orb";
  second->jid = "a@orb";
  model_->addContactNeedQueryByJid(first, true);
  model_->addContactNeedQueryByJid(second, true);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  ClearPosted();
  Answer("a@orb", "Ann", "0512001");
  std::vector<ContactData> rows = Stored("a@orb");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, std::optional<std::string>("Ann"));
  EXPECT_EQ(rows[0].e164, std::optional<std::string>("0512001"));

  auto again = std::make_shared<ContactData>();
  again->jid = "a@orb";
  model_->querySingleContactWeiboInfo(again);
  Drain();
  ClearPosted();
  Answer("a@orb", "Ann Lee", "0512002");
  rows = Stored("a@orb");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, std::optional<std::string>("Ann Lee"));
  EXPECT_EQ(rows[0].e164, std::optional<std::string>("0512002"));
}

// The login's contact saver: a copy goes to the store (later changes of the
// caller's record do not), and saving again updates the one row.
TEST_F(UserInfoStoreTest, TheLoginContactSaverUpdatesOrInserts) {
  ContactData contact;
  contact.jid = "li@orb";
  contact.name = "Li";
  UserInformationModel::saveContact(contact);
  contact.name = "changed before the operation ran";
  Drain();
  std::vector<ContactData> rows = Stored("li@orb");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, std::optional<std::string>("Li"));
  contact.name = "Li Wei";
  UserInformationModel::saveContact(contact);
  Drain();
  rows = Stored("li@orb");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, std::optional<std::string>("Li Wei"));
}

// Counts the Result hooks (on the model's queue) and lets the test wait for
// a number of them.
class CountingModel : public UserInformationModel {
 public:
  void queryContactsWeiboInfoByJidResult(const ContactPtr&) override {
    std::lock_guard<std::mutex> g(lock_);
    ++results_;
    if (!isOnModelQueue()) ++offQueue_;
    changed_.notify_all();
  }
  bool WaitForResults(int n) {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::seconds(30), [&] { return results_ >= n; });
  }
  int offQueue() {
    std::lock_guard<std::mutex> g(lock_);
    return offQueue_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int results_ = 0;
  int offQueue_ = 0;
};

// On the real dispatch pool: answers from two threads, the feature model
// adding and asking meanwhile, the contact operations writing beside the
// test thread's reads. Every waiting contact is answered on the model's
// queue and stored once.
TEST_F(UserInfoStoreTest, AnswersFromSeveralThreadsAreEachStoredOnce) {
  constexpr int kUsers = 200;
  auto model = std::make_shared<CountingModel>();
  std::vector<ContactPtr> contacts;
  for (int i = 0; i < kUsers; ++i) {
    contacts.push_back(std::make_shared<ContactData>());
    contacts.back()->jid = "p" + std::to_string(i) + "@orb";
    model->addContactNeedQueryByJid(contacts.back(), false);
  }
  model->queryContactsWeiboInfoByJid();
  Drain();
  ClearPosted();
  ASSERT_EQ(model->queryUserInfoCountByJid(), 4);

  mtc::platform::DispatchQueue::setManual(false);
  std::atomic<bool> go{false};
  auto feed = [&go](int from) {
    while (!go.load()) std::this_thread::yield();
    for (int packet = from; packet < kUsers / 10; packet += 2) {
      auto users = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
      std::memset(static_cast<void*>(users.get()), 0, sizeof *users);
      users->dwUsernum = 10;
      for (int i = 0; i < 10; ++i) {
        const std::string jid = "p" + std::to_string(packet * 10 + i) + "@orb";
        std::strcpy(users->atUser[i].achJid, jid.c_str());
        std::strcpy(users->atUser[i].achEntname, ("User " + jid).c_str());
      }
      TRestErrorInfo_Api rest{};
      rest.dwErrorid = 1000;
      CMtEntityCtrl::ApiMsgCallBack(6083, &rest, users.get(), sizeof rest, sizeof *users, 1);
    }
  };
  std::thread even(feed, 0), odd(feed, 1);
  std::thread reader([&go] {
    while (!go.load()) std::this_thread::yield();
    store::ContextPtr ctx = store::StoreHub::shared().threadContext("reader");
    for (int i = 0; ctx && i < 200; ++i) (void)store::Count(*ctx, store::kContactInfo, store::Where());
  });
  go.store(true);
  for (int i = 0; i < 50; ++i) model->addContactNeedQueryByE164(contacts[static_cast<size_t>(i)], true);
  even.join();
  odd.join();
  reader.join();
  ASSERT_TRUE(model->WaitForResults(kUsers));
  ASSERT_TRUE(model->waitIdle());
  EXPECT_EQ(model->offQueue(), 0) << "every hook on the model's queue";
  // The contact operations run on their own queue: wait for the last row.
  store::ContextPtr ctx = store::StoreHub::shared().threadContext("userinfo test");
  ASSERT_NE(ctx, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  uint64_t rows = 0;
  while ((rows = store::Count(*ctx, store::kContactInfo, store::Where())) < kUsers &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  mtc::platform::DispatchQueue::setManual(true);
  EXPECT_EQ(rows, static_cast<uint64_t>(kUsers));
  for (const ContactPtr& c : contacts) EXPECT_EQ(c->name, std::optional<std::string>("User " + *c->jid));
  EXPECT_EQ(model->queryUserInfoCountByJid(), 4 - kUsers / 10);
  model.reset();
  Drain();
}

}  // namespace userinfo_store_test
