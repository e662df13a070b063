// The user-information queries store what the platform answered: the first
// contact of each identifier goes to the account's store file through the
// contact operation (update by JID, else insert), on the real adapters and
// client API over the bus harness and a real store under the temporary
// folders. The login's contact saver does the same for one contact record.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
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

}  // namespace userinfo_store_test
