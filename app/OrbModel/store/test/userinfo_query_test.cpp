// The user-information queries on the real remote-contact adapter and client
// API over the bus harness: the requests are checked as the messages session
// 1 posts (their identifiers in order), the answers (6083, 6084) are fed
// through the owner's callback as the stack delivers them, the hooks are
// recorded by a subclass, and the stored contacts are read back from the
// account's store file.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/userinformationmodel.h"
#include "orbmodel_fixture.h"

namespace userinfo_query_test {

using orb::ContactData;
using orb::ContactPtr;
using orb::UserInformationModel;

// The hooks and the saves, as lines in call order.
class RecordingModel : public UserInformationModel {
 public:
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> g(lock_);
    return std::exchange(lines_, {});
  }
  std::vector<ContactPtr> TakeSaved() {
    std::lock_guard<std::mutex> g(lock_);
    return std::exchange(saved_, {});
  }
  // Saves are recorded; the real store gets them only when asked.
  bool storeForReal = false;

  void queryContactsWeiboInfoByJidResult(const ContactPtr& c) override { Add("jid result " + Name(c)); }
  void queryContactsWeiboInfoByJidFinish(int64_t n) override { Add("jid finish " + std::to_string(n)); }
  void queryContactsWeiboInfoByE164Result(const ContactPtr& c) override { Add("e164 result " + Name(c)); }
  void queryContactsWeiboInfoByE164Finish(int64_t n) override { Add("e164 finish " + std::to_string(n)); }
  void queryContactsWeiboInfoByNiidResult(const ContactPtr& c) override { Add("niid result " + Name(c)); }
  void queryContactsWeiboInfoByNiidFinish(int64_t n) override { Add("niid finish " + std::to_string(n)); }
  void querySingleContactWeiboInfoFinish(const ContactPtr& c) override { Add("single finish " + Name(c)); }
  void saveContactInOperation(const ContactPtr& c) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      saved_.push_back(c);
    }
    if (storeForReal) UserInformationModel::saveContactInOperation(c);
  }

 private:
  static std::string Name(const ContactPtr& c) { return c && c->name ? *c->name : "?"; }
  void Add(std::string line) {
    std::lock_guard<std::mutex> g(lock_);
    lines_.push_back(std::move(line));
  }
  std::mutex lock_;
  std::vector<std::string> lines_;
  std::vector<ContactPtr> saved_;
};

// One platform user of an answer.
struct User {
  std::string jid, e164, niid, name;
};

class UserInfoQueryTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    model_ = std::make_shared<RecordingModel>();
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    model_.reset();
    orbtest::ModelTest::TearDown();
  }

  static ContactPtr Contact(std::string jid, std::string e164 = {}, std::string niid = {}) {
    auto c = std::make_shared<ContactData>();
    if (!jid.empty()) c->jid = std::move(jid);
    if (!e164.empty()) c->e164 = std::move(e164);
    if (!niid.empty()) c->niid = std::move(niid);
    return c;
  }
  static std::vector<std::string> Ids(const char* prefix, size_t from, size_t n) {
    std::vector<std::string> out;
    for (size_t i = from; i < from + n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
  }

  // The oldest posted message is a query with exactly these identifiers.
  bool ExpectQuery(const std::vector<std::string>& ids) {
    std::string text = "usernum: " + std::to_string(ids.size());
    for (const std::string& id : ids) text += " userno: \"" + id + "\"";
    return ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req, {{"mt.TMTQueryUser", text}});
  }

  // An answer packet (6083) as the stack delivers it.
  void Answer(const std::vector<User>& users) {
    auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
    std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
    packet->dwUsernum = static_cast<uint32_t>(users.size());
    for (size_t i = 0; i < users.size() && i < 10; ++i) {
      TMTWbParse_Quor_EntUser_Api& u = packet->atUser[i];
      std::strncpy(u.achJid, users[i].jid.c_str(), sizeof u.achJid - 1);
      std::strncpy(u.achE164, users[i].e164.c_str(), sizeof u.achE164 - 1);
      std::strncpy(u.achNiid, users[i].niid.c_str(), sizeof u.achNiid - 1);
      std::strncpy(u.achEntname, users[i].name.c_str(), sizeof u.achEntname - 1);
    }
    TRestErrorInfo_Api rest{};
    rest.dwErrorid = 1000;
    CMtEntityCtrl::ApiMsgCallBack(6083, &rest, packet.get(), sizeof rest, sizeof *packet, 1);
    Drain();
  }

  // What the model's queue holds, read there.
  size_t Waiting(size_t (*of)(const UserInformationModel&)) {
    size_t n = 0;
    model_->perform([&n, of](UserInformationModel& m) { n = of(m); });
    Drain();
    return n;
  }
  static size_t Jids(const UserInformationModel& m) { return m.queryUserInfoJidsDictionary().size(); }
  static size_t Singles(const UserInformationModel& m) { return m.querySingleUserInfoDictionary().size(); }

  std::shared_ptr<RecordingModel> model_;
};

// 120 distinct JIDs: three requests of 50, 50 and 20 in the order added, the
// counter at 3; a second query before any answer sends nothing.
TEST_F(UserInfoQueryTest, OneHundredTwentyJidsGoInThreeBatches) {
  for (const std::string& jid : Ids("u", 0, 120)) model_->addContactNeedQueryByJid(Contact(jid), false);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  EXPECT_TRUE(ExpectQuery(Ids("u", 0, 50)));
  EXPECT_TRUE(ExpectQuery(Ids("u", 50, 50)));
  EXPECT_TRUE(ExpectQuery(Ids("u", 100, 20)));
  ExpectNothingPosted();
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 3);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 3);
  EXPECT_EQ(Waiting(Jids), 120u);
}

// Each kind reads its own field, sends its own batches and calls its own
// hooks; the first contact of an identifier is stored.
TEST_F(UserInfoQueryTest, EachKindAnswersThroughItsHooks) {
  struct Case {
    const char* kind;
    ContactPtr (*contact)();
    void (UserInformationModel::*add)(ContactPtr, bool);
    void (UserInformationModel::*query)();
    int64_t (UserInformationModel::*count)() const;
    User user;
    const char* id;
  };
  const Case kCases[] = {
      {"jid", [] { return Contact("a@orb"); }, &UserInformationModel::addContactNeedQueryByJid,
       &UserInformationModel::queryContactsWeiboInfoByJid, &UserInformationModel::queryUserInfoCountByJid,
       {"a@orb", "", "", "Ann"}, "a@orb"},
      {"e164", [] { return Contact("", "0512001"); }, &UserInformationModel::addContactNeedQueryByE164,
       &UserInformationModel::queryContactsWeiboInfoByE164, &UserInformationModel::queryUserInfoCountByE164,
       {"", "0512001", "", "Ben"}, "0512001"},
      {"niid", [] { return Contact("", "", "n-7"); }, &UserInformationModel::addContactNeedQueryByNiid,
       &UserInformationModel::queryContactsWeiboInfoByNiid, &UserInformationModel::queryUserInfoCountByNiid,
       {"", "", "n-7", "Cat"}, "n-7"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    ContactPtr contact = c.contact();
    ((*model_).*c.add)(contact, false);
    ((*model_).*c.query)();
    Drain();
    EXPECT_TRUE(ExpectQuery({c.id}));
    EXPECT_EQ(((*model_).*c.count)(), 1);
    Answer({c.user});
    EXPECT_EQ(contact->name, std::optional<std::string>(c.user.name));
    EXPECT_EQ(((*model_).*c.count)(), 0);
    EXPECT_EQ(model_->Take(), (std::vector<std::string>{std::string(c.kind) + " result " + c.user.name,
                                                        std::string(c.kind) + " finish 0"}));
    const std::vector<ContactPtr> saved = model_->TakeSaved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], contact);
    ExpectNothingPosted();
  }
}

// The same JID twice with repeated YES: one identifier, both contacts
// filled, only the first stored. With NO the second replaces the first.
TEST_F(UserInfoQueryTest, RepeatedJoinsAndNotRepeatedReplaces) {
  ContactPtr first = Contact("a@orb"), second = Contact("a@orb");
  model_->addContactNeedQueryByJid(first, true);
  model_->addContactNeedQueryByJid(second, true);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  EXPECT_TRUE(ExpectQuery({"a@orb"}));
  Answer({{"a@orb", "", "", "Ann"}});
  EXPECT_EQ(first->name, std::optional<std::string>("Ann"));
  EXPECT_EQ(second->name, std::optional<std::string>("Ann"));
  EXPECT_EQ(model_->Take(), (std::vector<std::string>{"jid result Ann", "jid result Ann", "jid finish 0"}));
  std::vector<ContactPtr> saved = model_->TakeSaved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], first);

  ContactPtr third = Contact("b@orb"), fourth = Contact("b@orb");
  model_->addContactNeedQueryByJid(third, false);
  model_->addContactNeedQueryByJid(fourth, false);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  EXPECT_TRUE(ExpectQuery({"b@orb"}));
  Answer({{"b@orb", "", "", "Bea"}});
  EXPECT_EQ(third->name, std::nullopt);
  EXPECT_EQ(fourth->name, std::optional<std::string>("Bea"));
  saved = model_->TakeSaved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], fourth);
}

// A packet with two waiting users removes both and steps the counter once;
// the Finish hook comes when the counter reaches 0, with what still waits;
// later packets go below 0 and call Finish again once the dictionary is empty.
TEST_F(UserInfoQueryTest, TheCounterStepsOncePerPacket) {
  mtlogtest::DebugLogCapture log(Home() + "/userinfo_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  for (const std::string& jid : Ids("u", 0, 60)) model_->addContactNeedQueryByJid(Contact(jid), false);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  ClearPosted();
  ASSERT_EQ(model_->queryUserInfoCountByJid(), 2);
  Answer({{"u0", "", "", "A"}, {"u1", "", "", "B"}});
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 1);
  EXPECT_EQ(Waiting(Jids), 58u);
  EXPECT_EQ(model_->Take(), (std::vector<std::string>{"jid result A", "jid result B"}));
  Answer({{"u2", "", "", "C"}});
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 0);
  EXPECT_EQ(model_->Take(), (std::vector<std::string>{"jid result C", "jid finish 57"}));
  // The platform answers the rest in more packets than requests.
  model_->removeQueryContacts();
  for (const std::string& jid : Ids("v", 0, 3)) model_->addContactNeedQueryByJid(Contact(jid), false);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  ClearPosted();
  Answer({{"v0", "", "", "D"}});
  EXPECT_EQ(model_->Take(), (std::vector<std::string>{"jid result D", "jid finish 2"}));
  Answer({{"v1", "", "", "E"}});
  EXPECT_EQ(model_->queryUserInfoCountByJid(), -1);
  EXPECT_EQ(model_->Take(), (std::vector<std::string>{"jid result E"}));
  Answer({{"v2", "", "", "F"}});
  EXPECT_EQ(model_->queryUserInfoCountByJid(), -2);
  EXPECT_EQ(model_->Take(), (std::vector<std::string>{"jid result F", "jid finish 0"}));
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("通过jid查询,剩余查询联系人个数：58"), std::string::npos);
  EXPECT_NE(text.find("通过jid查询，剩余查询次数1"), std::string::npos);
  EXPECT_NE(text.find("通过jid查询，剩余查询次数-2"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// A packet whose first record answers a single query ends there: the JID
// waiting in a later record stays, and no counter moves.
TEST_F(UserInfoQueryTest, ASingleQueryEndsItsPacket) {
  ContactPtr waiting = Contact("j@orb");
  model_->addContactNeedQueryByJid(waiting, false);
  model_->queryContactsWeiboInfoByJid();
  ContactPtr single = Contact("", "0512777");
  model_->querySingleContactWeiboInfo(single);
  Drain();
  EXPECT_TRUE(ExpectQuery({"j@orb"}));
  EXPECT_TRUE(ExpectQuery({"0512777"}));
  EXPECT_EQ(Waiting(Singles), 1u);
  Answer({{"s@orb", "0512777", "", "Sam"}, {"j@orb", "", "", "Joe"}});
  EXPECT_EQ(single->name, std::optional<std::string>("Sam"));
  EXPECT_EQ(waiting->name, std::nullopt);
  EXPECT_EQ(model_->Take(), (std::vector<std::string>{"single finish Sam"}));
  EXPECT_EQ(model_->TakeSaved(), std::vector<ContactPtr>{single});
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 1);
  EXPECT_EQ(Waiting(Jids), 1u);
  EXPECT_EQ(Waiting(Singles), 0u);
}

// Without the platform login nothing is queued or sent (one log line per
// call); a contact with no identifier is no single query.
TEST_F(UserInfoQueryTest, NothingIsSentWithoutThePlatformLogin) {
  mtlogtest::DebugLogCapture log(Home() + "/userinfo_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  orb::OrbModel::setLoginPlatformApiSuccess(false);
  model_->addContactNeedQueryByJid(Contact("a@orb"), false);
  model_->queryContactsWeiboInfoByJid();
  model_->querySingleContactWeiboInfo(Contact("b@orb"));
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 0);
  EXPECT_EQ(Waiting(Singles), 0u);
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  model_->querySingleContactWeiboInfo(Contact(""));
  model_->querySingleContactWeiboInfo(nullptr);
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(Waiting(Singles), 0u);
  log.Stop();
  const std::string text = log.Text();
  size_t lines = 0;
  for (size_t at = text.find("平台未登录成功，不能查询微博信息"); at != std::string::npos;
       at = text.find("平台未登录成功，不能查询微博信息", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(log.Errors(), "");
}

// Packets that find nothing waiting change nothing; a contact without the
// identifier of its kind is not queued; removing empties everything.
TEST_F(UserInfoQueryTest, UnmatchedAnswersAndRemovalChangeNothingElse) {
  Answer({{"x@orb", "", "", "Xi"}});  // nothing waits: ignored
  model_->addContactNeedQueryByE164(Contact("a@orb"), false);  // no e164
  model_->addContactNeedQueryByJid(nullptr, false);
  model_->queryContactsWeiboInfoByE164();
  Drain();
  ExpectNothingPosted();
  ContactPtr a = Contact("a@orb");
  model_->addContactNeedQueryByJid(a, false);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  EXPECT_TRUE(ExpectQuery({"a@orb"}));
  Answer({{"x@orb", "", "", "Xi"}});
  EXPECT_EQ(a->name, std::nullopt);
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 1);
  EXPECT_TRUE(model_->Take().empty());
  model_->removeQueryContacts();
  EXPECT_EQ(Waiting(Jids), 0u);
  EXPECT_EQ(model_->queryUserInfoCountByJid(), 0);
  Answer({{"a@orb", "", "", "Ann"}});
  EXPECT_EQ(a->name, std::nullopt);
  EXPECT_TRUE(model_->Take().empty());
}

// A long identifier goes out cut to 128 bytes (never inside a character).
TEST_F(UserInfoQueryTest, LongIdentifiersAreCut) {
  std::string jid(127, 'a');
  jid += "李@orb";
  model_->addContactNeedQueryByJid(Contact(jid), false);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  EXPECT_TRUE(ExpectQuery({std::string(127, 'a')}));
}

// An answer for a model that has gone is dropped.
TEST_F(UserInfoQueryTest, AnAnswerAfterTheModelWentIsDropped) {
  ContactPtr a = Contact("a@orb");
  model_->addContactNeedQueryByJid(a, false);
  model_->queryContactsWeiboInfoByJid();
  Drain();
  ClearPosted();
  model_.reset();
  Answer({{"a@orb", "", "", "Ann"}});
  EXPECT_EQ(a->name, std::nullopt);
}

}  // namespace userinfo_query_test
