// The own-account page's model on the real adapters and client API: the
// update request as the bus carries it, the platform's answer (6092) as the
// contact adapter delivers it, the answer's time limit on the manual clock.
#include <gtest/gtest.h>

#include "structcfg.pb.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contacts_fixture.h"
#include "loginmodel_fixture.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/contacts/contactinfomodel.h"
#include "orb/contacts/personmodel.h"
#include "orb/store/orgstore.h"
#include "orb/store/storehub.h"
#include "orb/versionutil.h"
#include "orb/orbmodel.h"

namespace orbcontactstest {
namespace {

// A distinctive value, so that one text search shows whether it reached the update request, where
// it belongs, or the log, where it must not appear.
constexpr char kXmppPwd[] = "xmpp-Secret-23";

// Runs one PersonModel over a stored login record. The model's block appends every outcome to
// results_, and both that block and the tests touch the list under lock_.
class PersonModelTest : public ContactsTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a called helper only leaves that helper. The wrapper makes SetUp stop
    // as well, so the steps below don't run on a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(ContactsTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(store_.Start("person_model_store"));
    mt::TMTUserInfoFromAps info;
    info.set_e164(kLoginE164);
    info.set_jid(kLoginJid);
    info.set_niid(kLoginNiid);
    info.set_xmpp_pwd(kXmppPwd);
    info.set_alias(kLoginName);
    store_.Store("emMt_Rt_UserInfoFromAps", info);
    person_ = orb::PersonModel::create();
    // The block captures the fixture by raw pointer, so the model has to be gone before the
    // fixture's members are. TearDown sees to that by releasing it first.
    person_->setUpdateSelfInformationBlock([this](int32_t result, bool success) {
      std::lock_guard<std::mutex> g(lock_);
      results_.emplace_back(result, success);
    });
    // Whatever the start-up posts is drained and forgotten here. Otherwise a later
    // ExpectNothingPosted would trip over messages that no test caused.
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    // The model goes first and the queues are drained while the store still runs. Only then are
    // the store and the base fixture taken down, so late work finds them alive.
    person_.reset();
    DrainAll();
    store_.Stop();
    ContactsTest::TearDown();
  }

  static std::shared_ptr<orb::ContactData> Edited(std::string name, std::string ext = "7001",
                                                  std::string mobile = "13800001111") {
    // A copy of the login record, not the record itself: the tests check that the login user keeps
    // the old values until a success answer arrives. Fields not set here, such as the e-mail, keep
    // the login user's values and show up in the request.
    auto c = std::make_shared<orb::ContactData>(*orb::OrbModel::getLoginUserContactData());
    c->name = std::move(name);
    c->extNum = std::move(ext);
    c->phoneNo = std::move(mobile);
    c->seat = "5550";
    c->brief = "about me";
    return c;
  }
  // A success answer echoes its update's context id: the updates of one
  // model are numbered from 1.
  void Answer(uint32_t errorId, uint32_t number = 1) {
    // The default number suits the first update of a fresh model. A success for a second update
    // has to pass 2, or it is dropped as belonging to the first.
    PostRestNumber(6092, Rest(errorId), number);
    DrainAll();
  }
  std::vector<std::pair<int32_t, bool>> Results() {
    std::lock_guard<std::mutex> g(lock_);
    return results_;
  }

  orbtest::LoginDataStore store_;
  std::shared_ptr<orb::PersonModel> person_;
  std::mutex lock_;
  std::vector<std::pair<int32_t, bool>> results_;
};

TEST_F(PersonModelTest, TheModelStartsOnTheLoginUsersOwnRecord) {
  person_->initPersonalModel();
  DrainAll();
  // Both sides are shared pointers, so this checks for the same object and not just equal fields.
  EXPECT_EQ(person_->personalData(), orb::OrbModel::getLoginUserContactData());
  EXPECT_FALSE(person_->isReceived());
}

TEST_F(PersonModelTest, AnUpdateSendsTheEditedFieldsWithTheAccountsPassword) {
  // The edited contact has no part in the password: it comes from the login record that SetUp
  // stored. The e-mail expected below is the login user's own, carried over by the copy.
  person_->updateSelfInformation(Edited("Alice B"));
  DrainAll();
  EXPECT_TRUE(person_->isReceived());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req,
                           {{"mt.TMTAccountManagerSystem",
                             std::string("username: '") + kLoginE164 + "' password: '" + kXmppPwd +
                                 "' mobilenum: '13800001111' extnum: '7001' seat: '5550' brief: 'about me' "
                                 "name: 'Alice B' email: 'alice@mail.test' contextid: 1"}},
                           1));
  ExpectNothingPosted();
}

// Texts longer than their fields are cut at a character boundary: the name
// to 64 bytes, the e-mail to 50.
TEST_F(PersonModelTest, LongTextsAreCutAtCharacterBoundaries) {
  std::string name;
  for (int i = 0; i < 30; ++i) name += "张";  // 90 bytes: 21 characters fit in 64
  auto edited = Edited(name);
  // 60 letters plus the domain exceed the 50 bytes of the field. These are one-byte characters, so
  // the cut falls exactly at 50 and the "@" and the domain are lost.
  edited->email = std::string(60, 'm') + "@mail.test";
  person_->updateSelfInformation(edited);
  DrainAll();
  std::string cut;
  // 21 characters of 3 bytes make 63. A 22nd would need 66, so the last of the 64 bytes stays
  // unused rather than holding part of a character.
  for (int i = 0; i < 21; ++i) cut += "张";
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req,
                           {{"mt.TMTAccountManagerSystem",
                             "name: '" + cut + "' email: '" + std::string(50, 'm') + "'"}},
                           1));
}

TEST_F(PersonModelTest, TheAccountsPasswordIsNeverLogged) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "person_model_log.txt",
                                 {{"MDL_MTAPI_BS", "mtapi"}, {"MDL_MTAPI_CM", "mtapi_cm"}},
                                 [this] { DrainAll(); });
  person_->updateSelfInformation(Edited("Alice B"));
  DrainAll();
  Answer(1000);
  log.Stop();
  // This proves that the capture really recorded the exchange. Without it, the search for the
  // password below would also pass on an empty log.
  EXPECT_NE(log.Text().find("restUpdateAccountInfoResponse: errorId==1000"), std::string::npos);
  EXPECT_EQ(log.Text().find(kXmppPwd), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(PersonModelTest, ASecondUpdateBeforeTheAnswerIsIgnoredWithItsValues) {
  auto first = Edited("First");
  person_->updateSelfInformation(first);
  // The first update is still unanswered, so this one is dropped whole: no request goes out,
  // personalData stays on the first contact, and the later success applies extension 7001, not
  // 9999.
  person_->updateSelfInformation(Edited("Second", "9999"));
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "name: 'First'"}},
                           1));
  ExpectNothingPosted();
  EXPECT_EQ(person_->personalData(), first);
  Answer(1000);
  EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->extNum, "7001");
  ClearPosted();  // the new terminal name
  // Idle again: the next update goes out.
  person_->updateSelfInformation(Edited("Third"));
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "name: 'Third'"}},
                           1));
}

TEST_F(PersonModelTest, ANewNameBecomesTheLoginNameAndTheTerminalName) {
  person_->updateSelfInformation(Edited("Alice New", "7002", "13900002222"));
  DrainAll();
  // Removes the update request itself, so that the checks after the answer see just what the
  // answer caused.
  ClearPosted();
  Answer(1000);
  // On success the first value matches the number of the answered update: 1 here, 2 in the tests
  // that answer a second update. A refusal can also report 1, so the flag is what tells the two
  // apart.
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, bool>>{{1, true}}));
  EXPECT_FALSE(person_->isReceived());
  auto login = orb::OrbModel::getLoginUserContactData();
  EXPECT_EQ(login->name, "Alice New");
  EXPECT_EQ(login->extNum, "7002");
  EXPECT_EQ(login->phoneNo, "13900002222");
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd,
                           {{"mt.TMtTerminalName", std::string("e164: '") + kLoginE164 + "' alias: 'Alice New'"}}));
  ExpectNothingPosted();
}

// The numbers are copied to the login record whether or not the name changed; the terminal name
// command depends on the name being different.
TEST_F(PersonModelTest, TheSameNameLeavesTheTerminalNameButCopiesTheNumbers) {
  person_->updateSelfInformation(Edited(kLoginName, "7003", "13700003333"));
  DrainAll();
  ClearPosted();
  Answer(1000);
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, bool>>{{1, true}}));
  auto login = orb::OrbModel::getLoginUserContactData();
  EXPECT_EQ(login->name, kLoginName);
  EXPECT_EQ(login->extNum, "7003");
  EXPECT_EQ(login->phoneNo, "13700003333");
  ExpectNothingPosted();
}

TEST_F(PersonModelTest, RefusedUpdatesReportTheirResultCode) {
  const struct {
    uint32_t errorId;
    // Pairs of platform error id and reported result. Several ids share a result, and ids without
    // a code of their own end in 111, the value the time limit reports too. An error id of 0 is
    // also a failure here: success is 1000.
    int32_t result;
  } kCases[] = {{20019, 1}, {20021, 1}, {20108, 3}, {20101, 5}, {20267, 5}, {20000, 111}, {0, 111}, {999, 111}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.errorId);
    {
      std::lock_guard<std::mutex> g(lock_);
      // Outcomes pile up over the rounds, so the list is emptied to let each round compare against
      // exactly one entry.
      results_.clear();
    }
    person_->updateSelfInformation(Edited("Refused"));
    DrainAll();
    // Each round sends number 1 although the updates count upwards. A refusal is accepted all the
    // same; it is the success answer that must carry its update's number.
    Answer(c.errorId);
    EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, bool>>{{c.result, false}}));
    // The model must be idle again here, or the next round's update would be ignored and its
    // answer would report nothing.
    EXPECT_FALSE(person_->isReceived());
    EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->name, kLoginName);
  }
}

// An answer that never comes: after 30 s of the model clock the update has
// failed and the model takes the next one.
TEST_F(PersonModelTest, AnUpdateWithoutAnAnswerFailsAfterThirtySeconds) {
  person_->updateSelfInformation(Edited("Alice B"));
  DrainAll();
  ClearPosted();
  // One millisecond short of the limit the model must still be waiting. The single millisecond
  // added below then pins the expiry to the exact limit.
  Advance(orb::PersonModel::kAnswerLimitMs - 1);
  DrainAll();
  EXPECT_TRUE(person_->isReceived());
  EXPECT_TRUE(Results().empty());
  Advance(1);
  DrainAll();
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, bool>>{{111, false}}));
  EXPECT_FALSE(person_->isReceived());
  EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->name, kLoginName);
  ClearPosted();  // the chat model's server-time requests meanwhile
  person_->updateSelfInformation(Edited("Alice C"));
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req, {{"mt.TMTAccountManagerSystem", "name: 'Alice C'"}},
                           1));
  // The answer in time stops the limit: nothing more is reported.
  Answer(1000, 2);
  // Lets a full limit pass after the answer. A timer left running by the second update would add
  // another {111, false} to the list.
  Advance(orb::PersonModel::kAnswerLimitMs);
  DrainAll();
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, bool>>{{111, false}, {2, true}}));
}

// The answer to an update that timed out comes late: it is dropped, both
// while idle and while a newer update waits, and the newer one's own answer
// is the one applied.
TEST_F(PersonModelTest, ALateAnswerAfterTheLimitIsDropped) {
  // Taken before the first edit, because the login record must still hold this extension after
  // both late answers.
  const std::string ext = orb::OrbModel::getLoginUserContactData()->extNum.value_or("");
  person_->updateSelfInformation(Edited("Late Name", "7101"));
  DrainAll();
  Advance(orb::PersonModel::kAnswerLimitMs);
  DrainAll();
  ASSERT_EQ(Results(), (std::vector<std::pair<int32_t, bool>>{{111, false}}));
  Answer(1000, 1);  // idle: nobody waits for it
  EXPECT_EQ(Results().size(), 1u);
  EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->extNum.value_or(""), ext);
  ClearPosted();
  person_->updateSelfInformation(Edited("Current Name", "7202"));
  DrainAll();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestUpdateAccountInfo_Req,
                           {{"mt.TMTAccountManagerSystem", "name: 'Current Name' contextid: 2"}}, 1));
  // The model is waiting again, so being busy is not enough to accept an answer. Number 1 differs
  // from the pending 2, and therefore neither the block nor the login record may change and the
  // wait goes on.
  Answer(1000, 1);  // the first update's answer again, while the second waits
  EXPECT_TRUE(person_->isReceived());
  EXPECT_EQ(Results().size(), 1u);
  EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->name, kLoginName);
  EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->extNum.value_or(""), ext);
  Answer(1000, 2);
  EXPECT_EQ(Results(), (std::vector<std::pair<int32_t, bool>>{{111, false}, {2, true}}));
  EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->name, "Current Name");
  EXPECT_EQ(orb::OrbModel::getLoginUserContactData()->extNum, "7202");
}

TEST_F(PersonModelTest, NoBlockRunsAfterTheModelIsGone) {
  person_->updateSelfInformation(Edited("Alice B"));
  DrainAll();
  // Drops the model while its update is pending. The answer and then the expired limit both arrive
  // afterwards, and neither may reach the block, which writes into this fixture.
  person_.reset();
  Answer(1000);
  Advance(orb::PersonModel::kAnswerLimitMs);
  DrainAll();
  EXPECT_TRUE(Results().empty());
}

// ---- the contact's detail page

class ContactInfoModelTest : public ContactsTest {
 protected:
  void TearDown() override {
    // The model is released and its queued work drained before the version state is reset and the
    // base goes down, so nothing still running sees them change.
    info_.reset();
    DrainAll();
    orb::NDVersionUtil::resetForTesting();
    ContactsTest::TearDown();
  }
  // The model; with capture, the meetings it sends are kept, not sent.
  void Make(std::optional<bool> h323 = false, bool capture = true) {
    // Builds a new model with the given edition and replaces any earlier one, so a test may call
    // it repeatedly. What creation posts is cleared before the test begins.
    orb::ContactInfoModel::Deps deps;
    deps.h323Edition = h323;
    if (capture) {
      deps.createMeeting = [this](int32_t kind, TMTInstantConference_Api& r) {
        // The kind and the request are pushed under one lock, so the same index in kinds_ and
        // meetings_ belongs to one meeting.
        std::lock_guard<std::mutex> g(lock_);
        kinds_.push_back(kind);
        auto copy = std::make_unique<TMTInstantConference_Api>();
        // The request arrives by reference, so its bytes are copied to outlast the call. This is
        // valid only while the structure is plain data without owned pointers.
        std::memcpy(copy.get(), &r, sizeof r);
        meetings_.push_back(std::move(copy));
      };
    }
    info_ = orb::ContactInfoModel::create(deps);
    DrainAll();
    ClearPosted();
  }
  // Organization users 1..n stored, each with an E.164 number unless every
  // `without`-th has none.
  void StoreUsers(uint32_t n, uint32_t without = 0) {
    std::vector<orb::OrganizationUserData> users;
    for (uint32_t i = 1; i <= n; ++i) {
      orb::OrganizationUserData u;
      u.jid = "user" + std::to_string(i) + "@orb.test";
      u.name = "User " + std::to_string(i);
      u.sort = "Sort " + std::to_string(i);
      // The zero test must come first, since a remainder by zero is undefined. With without = 2,
      // users 2 and 4 get no number; user 190 gets "0512" followed by 1190.
      if (without == 0 || i % without != 0) u.e164 = "0512" + std::to_string(1000 + i);
      u.state = 6;
      users.push_back(u);
    }
    // Shared ownership keeps the flag valid for the result callback even if that runs after this
    // function has returned.
    auto done = std::make_shared<bool>(false);
    orb::store::StoreHub::shared().readAsync<bool>(
        [users](orb::store::Context* ctx) mutable {
          orb::OrganizationUserEntityController::insertUserArray(users, ctx);
          // An array left empty by the insert counts as stored. The lambda is mutable because the
          // insert works on the captured copy.
          return users.empty();
        },
        [done](bool ok) { *done = ok; });
    DrainAll();
    ASSERT_TRUE(*done) << "the users were not stored";
  }
  // Carries nothing but the jid, so the names and numbers seen in an invitation must have been
  // looked up from the login user or the store.
  static orb::ContactDataPtr Member(const std::string& jid) {
    auto c = std::make_shared<orb::ContactData>();
    c->jid = jid;
    return c;
  }
  static orb::ChatroomDataCPtr Room(const std::string& name) {
    auto room = std::make_shared<orb::ChatroomData>();
    room->roomId = "room1@conference.orb.test";
    room->setChatName(name);
    return room;
  }
  size_t Meetings() {
    std::lock_guard<std::mutex> g(lock_);
    return meetings_.size();
  }

  std::shared_ptr<orb::ContactInfoModel> info_;
  std::mutex lock_;
  std::vector<int32_t> kinds_;
  std::vector<std::unique_ptr<TMTInstantConference_Api>> meetings_;
};

TEST_F(ContactInfoModelTest, OpeningAContactAsksThePlatformExceptOnH323) {
  for (bool h323 : {false, true}) {
    SCOPED_TRACE(h323 ? "H.323" : "platform");
    // The second round replaces the first round's model, so the H.323 case starts without the
    // query that the platform case posted.
    Make(h323);
    auto contact = Peer("bob@orb.test", "Bob");
    info_->initContactInfoModel(contact, true);
    DrainAll();
    EXPECT_EQ(info_->contactInfoData(), contact);
    EXPECT_TRUE(info_->isFriend());
    if (h323) {
      ExpectNothingPosted();
    } else {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req));
    }
    ClearPosted();
  }
}

TEST_F(ContactInfoModelTest, DeletingSendsTheMemberSerialCutToTwentyCharacters) {
  Make();
  auto contact = Peer("bob@orb.test", "Bob");
  contact->memId = "SN-0123456789abcdefXYZ";  // 22 characters
  info_->initContactInfoModel(contact, true);
  DrainAll();
  // Opening the contact posts a query of its own; it is removed so that the deletion is the one
  // message left to check.
  ClearPosted();
  info_->deleteContact();
  DrainAll();
  // "SN-" and the 16 digits and letters after it make 19 characters, so "X" is the twentieth and
  // "YZ" is cut.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImDelMemberInfo_Req,
                           {{"mt.TU32", "value: " + std::to_string(kImHandle)}, {"mt.TImSn", "sn: 'SN-0123456789abcdefX'"}}));
  ExpectNothingPosted();
  // Without a serial nothing is sent.
  contact->memId.reset();
  info_->deleteContact();
  DrainAll();
  ExpectNothingPosted();
}

// 200 members, every one with a number (the login user and 199 stored
// organization users): 191 invitees, in member order, by their sort names.
TEST_F(ContactInfoModelTest, ARoomOfTwoHundredMembersInvitesOneHundredNinetyOne) {
  Make();
  ASSERT_NO_FATAL_FAILURE(StoreUsers(199));
  std::vector<orb::ContactDataPtr> members{Member(kLoginJid)};
  for (uint32_t i = 1; i <= 199; ++i) members.push_back(Member("user" + std::to_string(i) + "@orb.test"));
  info_->createChatroomMeetingWithChatroomData(Room("Design review"), members);
  DrainAll();
  // Still one millisecond before the delay ends, so the request must not have reached the hook
  // yet.
  Advance(orb::ContactInfoModel::kMeetingDelayMs - 1);
  DrainAll();
  EXPECT_EQ(Meetings(), 0u) << "the meeting waits 2 s";
  Advance(1);
  DrainAll();
  // Has to be fatal: the lines below index the first meeting.
  ASSERT_EQ(Meetings(), 1u);
  const TMTInstantConference_Api& r = *meetings_[0];
  EXPECT_EQ(kinds_[0], 0);
  EXPECT_STREQ(r.achName, "Design review");
  EXPECT_EQ(r.emSafeConf, 1);
  ASSERT_EQ(r.dwInviteMemberNum, 191u);
  EXPECT_STREQ(r.atInviteMembers[0].achName, kLoginName);
  EXPECT_STREQ(r.atInviteMembers[0].achAccount, kLoginE164);
  EXPECT_STREQ(r.atInviteMembers[1].achName, "Sort 1");
  // The login user takes index 0, so index i holds user i. The last invitee is therefore user 190,
  // with number 0512 and 1190.
  EXPECT_STREQ(r.atInviteMembers[190].achAccount, "05121190");
  for (uint32_t i = 0; i < 191; ++i) EXPECT_EQ(r.atInviteMembers[i].emAccountType, 1);
  // The entry after the last invitee must be blank: user 191 has a number too, but was not written
  // past the count.
  EXPECT_EQ(r.atInviteMembers[191].achAccount[0], '\0');
}

TEST_F(ContactInfoModelTest, MembersWithoutANumberOrUnknownAreLeftOut) {
  Make();
  ASSERT_NO_FATAL_FAILURE(StoreUsers(4, 2));  // users 2 and 4 have no number
  // Of the six entries, one is null, one is unknown and two lack a number. The remaining two close
  // up without gaps, which puts user 3 at index 1.
  info_->createChatroomMeetingWithChatroomData(
      Room("Small"), {Member("user1@orb.test"), Member("user2@orb.test"), Member("stranger@orb.test"), nullptr,
                      Member("user3@orb.test"), Member("user4@orb.test")});
  DrainAll();
  Advance(orb::ContactInfoModel::kMeetingDelayMs);
  DrainAll();
  ASSERT_EQ(Meetings(), 1u);
  const TMTInstantConference_Api& r = *meetings_[0];
  ASSERT_EQ(r.dwInviteMemberNum, 2u);
  EXPECT_STREQ(r.atInviteMembers[0].achName, "Sort 1");
  EXPECT_STREQ(r.atInviteMembers[1].achName, "Sort 3");
}

TEST_F(ContactInfoModelTest, AClosedCallingViewStopsTheRoomsMeeting) {
  Make();
  info_->createChatroomMeetingWithChatroomData(Room("Closed"), {Member(kLoginJid)});
  DrainAll();
  // Closed after the request but before the delay is over, so the model has to look at this flag
  // when the wait ends and not just when the meeting is asked for.
  orb::OrbModel::setCallingViewClosed(true);
  Advance(orb::ContactInfoModel::kMeetingDelayMs);
  DrainAll();
  EXPECT_EQ(Meetings(), 0u);
}

// Without a hook the meeting goes out through the meeting adapter.
TEST_F(ContactInfoModelTest, TheRoomsMeetingIsRequestedFromThePlatform) {
  Make(false, /*capture=*/false);
  info_->createChatroomMeetingWithChatroomData(Room("Sent"), {Member(kLoginJid)});
  DrainAll();
  Advance(orb::ContactInfoModel::kMeetingDelayMs);
  DrainAll();
  bool found = false;
  // Searches for the name among everything posted, because moving the clock can also trigger
  // messages unrelated to the meeting.
  for (const std::string& name : PostedNames()) found = found || name == ev::Ev_MT_BLL_RestCreateConference_Req;
  EXPECT_TRUE(found);
  ClearPosted();
}

TEST_F(ContactInfoModelTest, NoMeetingAfterTheModelIsGone) {
  Make();
  info_->createChatroomMeetingWithChatroomData(Room("Gone"), {Member(kLoginJid)});
  DrainAll();
  // The model goes while its meeting is still waiting. The delay then runs out in full, and the
  // hook must not be called for a model that no longer exists.
  info_.reset();
  DrainAll();
  Advance(orb::ContactInfoModel::kMeetingDelayMs);
  DrainAll();
  EXPECT_EQ(Meetings(), 0u);
}

}  // namespace
}  // namespace orbcontactstest
