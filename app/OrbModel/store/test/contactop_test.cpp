// ContactOperation over a real store file: the type table, the contact rows,
// the results handed back, and update-or-insert under racing callers.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orb/store/contactoperation.h"
#include "orb/store/contactstore.h"
#include "orb/store/entities.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "store_fixture.h"

namespace orbstore_contactop_test {

using orb::ContactData;
using orb::ContactEntityController;
using orb::ContactOperation;
using orb::OptText;

std::shared_ptr<ContactOperation> Op(int32_t type, OptText jid = std::nullopt, OptText name = std::nullopt) {
  auto op = std::make_shared<ContactOperation>();
  op->operationType = type;
  op->contactData->jid = std::move(jid);
  op->contactData->name = std::move(name);
  return op;
}

class ContactOperationTest : public orbstoretest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenStore("alice@orb");
  }
  uint64_t Rows() { return orb::store::Count(Ctx(), orb::store::kContactInfo, orb::store::Where()); }
};

TEST_F(ContactOperationTest, TypesOutsideTheTableDoNothingAndComplete) {
  for (int32_t type : {-1, 1, 39, 40, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(type);
    auto op = Op(type, "a@orb", "A");
    ASSERT_TRUE(Run(op));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(op->selectedArray));
    ASSERT_NE(op->contactData, nullptr);
    EXPECT_EQ(op->contactData->jid, OptText("a@orb"));
  }
  // A new operation's type selects nothing.
  auto fresh = std::make_shared<ContactOperation>();
  EXPECT_EQ(fresh->operationType, -1);
  ASSERT_TRUE(Run(fresh));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(fresh->selectedArray));
  EXPECT_EQ(Rows(), 0u);
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(ContactOperationTest, UpdateOrInsertInsertsOnceThenUpdates) {
  ASSERT_TRUE(Run(Op(orb::kUpdateOrInsertContact, "a@orb", "first")));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"insertContact:保存成功"});
  ClearLog();
  ASSERT_TRUE(Run(Op(orb::kUpdateOrInsertContact, "a@orb", "second")));
  EXPECT_EQ(LogLines(), std::vector<std::string>{"updateContact:保存成功"});
  EXPECT_EQ(Rows(), 1u);
  EXPECT_EQ(ContactEntityController::selectContactByJid("a@orb", &Ctx())->name, OptText("second"));
}

TEST_F(ContactOperationTest, ContactRows) {
  ASSERT_TRUE(Run(Op(orb::kInsertContact, "a@orb", "A")));
  ASSERT_TRUE(Run(Op(orb::kInsertContact, "b@orb", "B")));
  ASSERT_TRUE(Run(Op(orb::kUpdateContact, "b@orb", "B2")));
  ASSERT_TRUE(Run(Op(orb::kUpdateContact, "c@orb", "C")));  // no such contact: nothing inserted

  auto all = Op(orb::kSelectAllContacts);
  ASSERT_TRUE(Run(all));
  const auto* list = all->selected<ContactData>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].jid, OptText("a@orb"));
  EXPECT_EQ((*list)[1].name, OptText("B2"));

  auto found = Op(orb::kSelectContactInfo, "b@orb");
  ASSERT_TRUE(Run(found));
  ASSERT_NE(found->contactData, nullptr);
  EXPECT_EQ(found->contactData->name, OptText("B2"));
  auto missing = Op(orb::kSelectContactInfo, "zz@orb");
  ASSERT_TRUE(Run(missing));
  EXPECT_EQ(missing->contactData, nullptr);

  ASSERT_TRUE(Run(Op(orb::kDeleteContactByJidAndExtNum, "a@orb")));
  EXPECT_EQ(Rows(), 1u);
}

TEST_F(ContactOperationTest, QueueKeepsTheOrderOfStarts) {
  // Started back to back without waiting: the insert runs before the update.
  auto insert = Op(orb::kInsertContact, "a@orb", "old");
  auto update = Op(orb::kUpdateContact, "a@orb", "new");
  int done = 0;
  for (auto& op : {insert, update}) op->setCompletionBlock([&done] { ++done; });
  insert->startOperation();
  update->startOperation();
  Drain();
  ASSERT_EQ(done, 2);
  EXPECT_EQ(ContactEntityController::selectContactByJid("a@orb", &Ctx())->name, OptText("new"));
}

TEST_F(ContactOperationTest, WithoutStoreOperationsCompleteEmpty) {
  orb::store::StoreHub::shared().closeForTest();
  auto all = Op(orb::kSelectAllContacts);
  ASSERT_TRUE(Run(all));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(all->selectedArray));
  ASSERT_TRUE(Run(Op(orb::kUpdateOrInsertContact, "a@orb")));
  EXPECT_TRUE(LogLines().empty());
}

// Racing callers: for each of 1,000 new keys two update-or-insert
// operations started at once from two threads leave one contact.
class ContactOperationRaceTest : public orbstoretest::StorePoolTest {
 protected:
  void SetUp() override {
    StorePoolTest::SetUp();
    OpenStore("alice@orb");
  }
};

TEST_F(ContactOperationRaceTest, RacingPairsLeaveOneContactPerKey) {
  constexpr int kKeys = 1000;
  std::atomic<int> done{0};
  auto starter = [&](int side) {
    for (int i = 0; i < kKeys; ++i) {
      auto op = Op(orb::kUpdateOrInsertContact, "user" + std::to_string(i) + "@orb", "side" + std::to_string(side));
      op->setCompletionBlock([&done] { ++done; });
      op->startOperation();
    }
  };
  std::thread a(starter, 0), b(starter, 1);
  a.join();
  b.join();
  ASSERT_TRUE(WaitFor([&] { return done.load() == 2 * kKeys; }, std::chrono::seconds(60)));

  std::map<std::string, int> perKey;
  const auto all = ContactEntityController::selectAllContacts(&Ctx());
  ASSERT_TRUE(all.has_value());
  for (const auto& c : *all) ++perKey[c.jid.value_or("")];
  EXPECT_EQ(perKey.size(), static_cast<size_t>(kKeys));
  for (const auto& [jid, n] : perKey) EXPECT_EQ(n, 1) << jid;
}

}  // namespace orbstore_contactop_test
