// The store under load from every side at once, on the real pool: the four
// operation classes on their queues and two model queues calling the
// controllers directly on their own connections, reading and writing the
// same file. Run under ThreadSanitizer (tools/sanitize.sh thread); in the
// normal run it checks that nothing is lost or doubled.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orb/modelqueue.h"
#include "orb/store/agendahistorystore.h"
#include "orb/store/chatstore.h"
#include "orb/store/contactoperation.h"
#include "orb/store/contactstore.h"
#include "orb/store/entities.h"
#include "orb/store/orgstore.h"
#include "orb/store/query.h"
#include "orb/store/storehub.h"
#include "store_fixture.h"

namespace orbstore_tsan_test {

using orb::OptText;

// Starts a large batch of store operations without waiting between them, while two model queues
// use the same store directly. Start counts each operation as it is launched and its completion
// block counts it again when it ends, so the test knows when the pool has finished. Only after
// that, and after both model queues are idle, are the tables counted. The keys are derived from
// the round number, so the final row counts are known exactly whatever order the work ran in.
class StoreLoadTest : public orbstoretest::StorePoolTest {
 protected:
  void SetUp() override {
    StorePoolTest::SetUp();
    OpenStore("alice@orb");
  }

  // Starts op with a completion that counts.
  template <class Op>
  void Start(const std::shared_ptr<Op>& op) {
    // The completion block is set before the operation starts, since a quick one could otherwise
    // end uncounted. It captures the fixture, so the test has to wait for the completions.
    ++started_;
    op->setCompletionBlock([this] { ++completed_; });
    op->startOperation();
  }

  // Only the test's own thread changes this, so a plain int will do; completed_ is raised from
  // completion blocks and is atomic.
  int started_ = 0;
  std::atomic<int> completed_{0};
};

// Derives the fields from the index, so that users stay distinct and the searches have something
// to find. User(5) has niid "u5", jid "user5@orb", group "g1" and state 5.
orb::OrganizationUserData User(int i) {
  orb::OrganizationUserData u;
  u.niid = "u" + std::to_string(i);
  u.jid = "user" + std::to_string(i) + "@orb";
  u.name = "张三" + std::to_string(i);
  u.sortNamePinyin = "zhangsan" + std::to_string(i);
  u.sortNamePinyinHead = "zs";
  u.groupNiid = "g" + std::to_string(i % 4);
  u.state = static_cast<uint64_t>(i % 8);
  u.downloadOrderIndex = static_cast<uint64_t>(i);
  return u;
}

TEST_F(StoreLoadTest, OperationsAndModelQueuesReadAndWriteAtOnce) {
  constexpr int kRounds = 120;
  constexpr int kContactKeys = 30;
  orb::ModelQueue contactsModel("com.quorvan.orb.test.ContactsModel");
  orb::ModelQueue organizationModel("com.quorvan.orb.test.OrganizationModel");
  // Raised from both model queues, hence atomic.
  std::atomic<int> modelReads{0};

  for (int i = 0; i < kRounds; ++i) {
    const std::string n = std::to_string(i);

    // A plain insert with a new nContextID per round. The five peers repeat, but each message
    // remains a row of its own, 120 in the end.
    auto chat = orb::ChatOperation::create();
    chat->operationType = orb::ChatOperation::insertChatType;
    chat->chatData.strChatJid = "peer" + std::to_string(i % 5) + "@orb";
    chat->chatData.strMsgInfo = "message " + n;
    chat->chatData.strType = "Chat";
    chat->chatData.strLocalTime = "2026-12-31 10:" + n;
    chat->chatData.nContextID = i;
    Start(chat);

    // The searches and lists are there to read while others write. Their results depend on timing,
    // so only their completion is checked.
    auto search = orb::ChatOperation::create();
    search->operationType = orb::ChatOperation::selectSearchAllChatType;
    search->searchString = "message";
    Start(search);

    // Saves by peer, so 120 saves over five peers must end as five rows; two racing saves that
    // both inserted would leave more.
    auto history = orb::HistoryOperation::create();
    history->operationType = orb::HistoryOperation::saveOrUpdateHistorByPeerStringType;
    history->historyData.strPeerString = "peer" + std::to_string(i % 5) + "@orb";
    history->historyData.strMsg = "message " + n;
    history->historyData.nUnread = 1;
    Start(history);

    auto list = orb::HistoryOperation::create();
    list->operationType = orb::HistoryOperation::selectAllHistoryType;
    Start(list);

    auto agenda = orb::AgendaHistoryOperation::create();
    agenda->operationType = orb::AgendaHistoryOperation::insertAgendaHistoryType;
    agenda->agendaHistoryData.contextId = i;
    agenda->agendaHistoryData.name = "会议" + n;
    Start(agenda);

    // The 30 keys come round four times: c0 is written in rounds 0, 30, 60 and 90 and must remain
    // one contact.
    auto contact = std::make_shared<orb::ContactOperation>();
    contact->operationType = orb::kUpdateOrInsertContact;
    contact->contactData->jid = "c" + std::to_string(i % kContactKeys) + "@orb";
    contact->contactData->name = "联系人" + n;
    Start(contact);

    auto users = std::make_shared<orb::ContactOperation>();
    users->operationType = orb::kInsertOrganizationUserArray;
    // Round i adds users 2i and 2i + 1, so the rounds never overlap and 240 users result.
    users->organizationInsertArray = std::vector<orb::OrganizationUserData>{User(2 * i), User(2 * i + 1)};
    Start(users);

    auto find = std::make_shared<orb::ContactOperation>();
    find->operationType = orb::kSelectOrganizationUserBySearchStringAndRegex;
    find->searchString = "zhang";
    find->searchStringRegex = "z.*";
    Start(find);

    // The round number is captured by value because the task may run after the loop has moved on.
    contactsModel.run([i, &modelReads] {
      // The model's own connection: a direct look-up and a write of its own keys.
      orb::ContactData mine;
      mine.jid = "model" + std::to_string(i) + "@orb";
      orb::ContactEntityController::insertContact(mine);
      if (orb::ContactEntityController::selectContactByJid(mine.jid)) ++modelReads;
    });
    // The user may not be stored yet when this runs, so the update itself is not checked. The
    // look-up has to succeed in each round to reach the expected count of reads.
    organizationModel.run([i, &modelReads] {
      orb::OrganizationUserEntityController::updateOrganizationUserStatusByJid(
          "user" + std::to_string(i) + "@orb", 6);
      if (orb::OrganizationUserEntityController::selectUserByGroupNiid("g1")) ++modelReads;
    });
  }
  orb::store::StoreHub::shared().readAsync<uint64_t>(
      [](orb::store::Context* ctx) { return ctx ? orb::store::Count(*ctx, orb::store::kChat, {}) : 0; },
      [this](uint64_t) { ++completed_; });
  ++started_;

  // Eight operations in each of 120 rounds and the single count above make 961 completions. The
  // model queues are not part of that number and are waited for separately.
  ASSERT_TRUE(WaitFor([&] { return completed_.load() == started_; }, std::chrono::seconds(120)));
  ASSERT_TRUE(contactsModel.waitIdle(std::chrono::seconds(60)));
  ASSERT_TRUE(organizationModel.waitIdle(std::chrono::seconds(60)));
  EXPECT_EQ(modelReads.load(), 2 * kRounds);

  orb::store::Context& ctx = Ctx();
  EXPECT_EQ(orb::store::Count(ctx, orb::store::kChat, {}), static_cast<uint64_t>(kRounds));
  EXPECT_EQ(orb::store::Count(ctx, orb::store::kAgendaHistory, {}), static_cast<uint64_t>(kRounds));
  EXPECT_EQ(orb::store::Count(ctx, orb::store::kHistory, {}), 5u);
  EXPECT_EQ(orb::store::Count(ctx, orb::store::kOrganizationUser, {}), static_cast<uint64_t>(2 * kRounds));
  // Counts rows per identifier: 30 shared keys and 120 from the model queue make 150. A contact
  // stored twice would leave that number unchanged but show up as a count of 2.
  std::map<std::string, int> perKey;
  const auto all = orb::ContactEntityController::selectAllContacts(&ctx);
  ASSERT_TRUE(all.has_value());
  for (const auto& c : *all) ++perKey[c.jid.value_or("")];
  EXPECT_EQ(perKey.size(), static_cast<size_t>(kContactKeys + kRounds));
  for (const auto& [jid, count] : perKey) EXPECT_EQ(count, 1) << jid;
}

}  // namespace orbstore_tsan_test
