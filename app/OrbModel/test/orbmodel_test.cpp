// The model base and the process state: snapshots, the login user's
// records, the other-devices list, the context ids, the stack log line,
// the call protocol, the two-party call after its delay and the meeting
// records sent through the client API.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mtapi/mtapi_structs.h"
#include "mtc/platform/notification.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/configfile.h"
#include "orb/orbmodel.h"
#include "orbmodel_fixture.h"
#include "zurtest/temp_dir.h"

namespace {

using orb::OrbModel;

// Exercises the static state of OrbModel through its setters and getters, with no client API
// behind it. That state belongs to the process and not to a model object, so each test relies on
// the sandbox to start from the defaults and must not count on what another test left. The usual
// path is to set a record or object, then check the getters derived from it. The threaded tests do
// the same from four threads and check the end state after the join.
class ProcessStateTest : public orbtest::PlainModelTest {};

// Gives an API record with all bytes 0, so unset flags read as 0 and unset char arrays as empty
// strings, and a test fills in just the fields it needs. The memset also covers padding and
// members that a default constructor would set otherwise. The cast to void* keeps the compiler
// from warning about clearing a class type.
template <class T>
std::unique_ptr<T> ZeroedApiRecord() {
  auto r = std::make_unique<T>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof(T));
  return r;
}

TEST_F(ProcessStateTest, StartsAtTheDefaults) {
  EXPECT_EQ(OrbModel::getLoginData(), nullptr);
  EXPECT_EQ(OrbModel::getLoginUserContactData(), nullptr);
  EXPECT_EQ(OrbModel::getPersonalMeetingRoom(), nullptr);
  EXPECT_FALSE(OrbModel::getMtStarted());
  EXPECT_FALSE(OrbModel::getNationalSecretTLS());
  EXPECT_EQ(OrbModel::getRegisterProtocol(), 0);
  EXPECT_EQ(OrbModel::getMtTerminalTypeName(), "");
  EXPECT_EQ(OrbModel::getLoginUserE164(), "");
  EXPECT_FALSE(OrbModel::getIsGuest());
  EXPECT_FALSE(OrbModel::getUserDCSEnable());
  EXPECT_FALSE(OrbModel::getisEnableVideo());
  // Passing false reads the counter without raising it; true would give 1 here and change the
  // state under test.
  EXPECT_EQ(OrbModel::getChatContextID(false), 0u);
  EXPECT_FALSE(OrbModel::getContextIdKey().has_value());
  EXPECT_TRUE(OrbModel::cameraHasAuthority());
  EXPECT_TRUE(OrbModel::microphoneHasAuthority());
  EXPECT_TRUE(OrbModel::pHPhotoLibraryHasAuthority());
  EXPECT_FALSE(OrbModel::getIsOnThePhone());
  // The ongoing meeting's object exists and is never replaced.
  auto ongoing = OrbModel::getOngoingMeetingDetailData();
  ASSERT_NE(ongoing, nullptr);
  EXPECT_EQ(ongoing, OrbModel::getOngoingMeetingDetailData());
}

TEST_F(ProcessStateTest, ObjectsAreHandedOutAsSnapshots) {
  // An update is made by copying the held object, changing the copy and setting that. A reader
  // that took a pointer earlier shares ownership of the first object, so it stays alive and
  // unchanged after being replaced.
  auto first = std::make_shared<orb::LoginData>();
  first->setUserName("alice");
  OrbModel::setLoginData(first);
  std::shared_ptr<const orb::LoginData> held = OrbModel::getLoginData();
  auto second = std::make_shared<orb::LoginData>(*held);
  second->setUserName("bob");
  OrbModel::setLoginData(second);
  EXPECT_EQ(held->userName(), "alice") << "a later set leaves a snapshot as it was";
  EXPECT_EQ(OrbModel::getLoginData()->userName(), "bob");

  OrbModel::setMtTerminalTypeName("ORB-RTC for MacOS");
  OrbModel::setMtStarted(true);
  // This setter is paired with getCallingViewClosed, whose name differs. The same flag stops a
  // delayed two-party call in the tests further down.
  OrbModel::setMeetingCallingViewClosed(true);
  EXPECT_EQ(OrbModel::getMtTerminalTypeName(), "ORB-RTC for MacOS");
  EXPECT_TRUE(OrbModel::getMtStarted());
  EXPECT_TRUE(OrbModel::getCallingViewClosed());
}

TEST_F(ProcessStateTest, TheApsRecordKeepsNoPassword) {
  auto aps = ZeroedApiRecord<TMTUserInfoFromAps_Api>();
  std::strcpy(aps->achE164, "0512110000123");
  std::strcpy(aps->achJid, "alice@quorvan.com");
  std::strcpy(aps->achNiid, "niid-7");
  // Both passwords contain "Secret", so one search over the stored bytes finds what is left of
  // either.
  std::strcpy(aps->achXmppPwd, "xmpp-Secret-1");
  std::strcpy(aps->achOriginalPwd, "orig-Secret-2");
  aps->bIsGuest = 1;
  OrbModel::setLoginUserInfoFromAps(*aps);
  EXPECT_EQ(OrbModel::getLoginUserE164(), "0512110000123");
  EXPECT_EQ(OrbModel::getLoginUserJid(), "alice@quorvan.com");
  EXPECT_EQ(OrbModel::getLoginUserNiid(), "niid-7");
  EXPECT_TRUE(OrbModel::getIsGuest());
  auto held = OrbModel::getLoginUserInfoFromAps();
  EXPECT_EQ(std::string(held->achXmppPwd), "");
  EXPECT_EQ(std::string(held->achOriginalPwd), "");
  // The string is built from a pointer and a length, so zero bytes do not end it. Had just the
  // first byte of a password been cleared, the field would read as "" above, yet "mpp-Secret-1"
  // would still be found here.
  const std::string bytes(reinterpret_cast<const char*>(held.get()), sizeof *held);
  EXPECT_EQ(bytes.find("Secret"), std::string::npos);
}

TEST_F(ProcessStateTest, ThePrivilegeFieldsAndTheUserRecord) {
  auto p = ZeroedApiRecord<TMtUserPrevilege_Api>();
  p->bEnableDCS = 1;
  p->bPortMedia = 1;
  OrbModel::setLoginUserPrevilege(*p);
  EXPECT_TRUE(OrbModel::getUserDCSEnable());
  // The agenda and create-meeting getters depend on fields still 0 in the zeroed record. They turn
  // true after the record is set again with those two flags raised.
  EXPECT_FALSE(OrbModel::getMeetingAgendaEnable());
  EXPECT_TRUE(OrbModel::getServerPortMeetingEnable());
  EXPECT_FALSE(OrbModel::getIsCreateMeetingEnable());
  p->bEnableMeeting = 1;
  p->bEnableAutoCreateMeeting = 1;
  OrbModel::setLoginUserPrevilege(*p);
  EXPECT_TRUE(OrbModel::getMeetingAgendaEnable());
  EXPECT_TRUE(OrbModel::getIsCreateMeetingEnable());

  auto user = ZeroedApiRecord<TMTWbParse_Quor_EntUser_Api>();
  std::strcpy(user->achJid, "alice@quorvan.com");
  std::strcpy(user->achEntname, "Alice");
  user->bEditname = 1;
  user->bEnablevideo = 1;
  // Checked before the user record is set, to show that setLoginUserInfo itself makes the contact
  // object and fills in its jid and name.
  EXPECT_EQ(OrbModel::getLoginUserContactData(), nullptr);
  OrbModel::setLoginUserInfo(*user);
  auto contact = OrbModel::getLoginUserContactData();
  ASSERT_NE(contact, nullptr) << "made on demand";
  EXPECT_EQ(contact->jid, "alice@quorvan.com");
  EXPECT_EQ(contact->name, "Alice");
  EXPECT_TRUE(OrbModel::getEditNameEnable());
  EXPECT_TRUE(OrbModel::getisEnableVideo());
  EXPECT_EQ(std::string(OrbModel::getLoginUserInfo()->achEntname), "Alice");
}

TEST_F(ProcessStateTest, ClearLoginUserInfoKeepsTheApsRecordAndTheFlags) {
  // Each part is filled before the clear, because the cleared results equal the start values: with
  // nothing set, the checks for false and null would pass even if the clear did nothing.
  auto aps = ZeroedApiRecord<TMTUserInfoFromAps_Api>();
  std::strcpy(aps->achE164, "1234");
  OrbModel::setLoginUserInfoFromAps(*aps);
  auto p = ZeroedApiRecord<TMtUserPrevilege_Api>();
  p->bEnableDCS = 1;
  OrbModel::setLoginUserPrevilege(*p);
  auto user = ZeroedApiRecord<TMTWbParse_Quor_EntUser_Api>();
  user->bEditname = 1;
  OrbModel::setLoginUserInfo(*user);
  OrbModel::setPersonalMeetingRoom(std::make_shared<orb::PersonalMeetingRoomData>());
  // The helper returns a unique_ptr; the conversion to shared_ptr hands the record's ownership to
  // the shared pointer that is passed on.
  OrbModel::setLoginUserPersonalMeetingRoomTemplate(std::shared_ptr<TMTPeronalTemplate_Api>(ZeroedApiRecord<TMTPeronalTemplate_Api>()));
  OrbModel::setLoginImSuccess(true);

  OrbModel::clearLoginUserInfo();
  EXPECT_FALSE(OrbModel::getUserDCSEnable());
  EXPECT_FALSE(OrbModel::getEditNameEnable());
  EXPECT_EQ(OrbModel::getLoginUserContactData(), nullptr);
  EXPECT_EQ(OrbModel::getPersonalMeetingRoom(), nullptr);
  EXPECT_EQ(OrbModel::getLoginUserPersonalMeetingRoomTemplate(), nullptr);
  EXPECT_EQ(OrbModel::getLoginUserE164(), "1234");
  EXPECT_TRUE(OrbModel::getLoginImSuccess());
}

TEST_F(ProcessStateTest, TheOtherDevicesList) {
  OrbModel::setLoginAtOtherDeviceWithDictionary({{"DeviceName", "pc"}, {"Type", "1"}});
  OrbModel::setLoginAtOtherDeviceWithDictionary({{"DeviceName", "phone"}});
  // "pc" is added twice with different Type values. The one removal below goes by DeviceName alone
  // and leaves no "pc" entry, so "phone" is the single one remaining.
  OrbModel::setLoginAtOtherDeviceWithDictionary({{"DeviceName", "pc"}, {"Type", "2"}});
  OrbModel::removeLoginAtOtherDeviceDictionaryByDeviceName("pc");
  auto list = OrbModel::getLoginAtOtherDeviceList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("DeviceName"), "phone");
}

TEST_F(ProcessStateTest, ChangingTheMeetingChatroomNamePostsItsNotification) {
  auto room = std::make_shared<orb::ChatroomData>();
  room->setChatName("old");
  OrbModel::setMeetingChatroomData(room);
  int posted = 0;
  // Just the address of token matters: it identifies the observer for removal. Its value is not
  // used.
  int token = 0;
  auto& centre = mtc::platform::NotificationCenter::defaultCenter();
  // The lambda holds posted by reference, so the observer has to be removed before this test
  // returns. The count is checked without a Drain, which means the notification must be delivered
  // before changeMeetingChatroomName returns.
  centre.addObserver(&token, "MeetingChatroomNameChanged", [&](const mtc::platform::Notification& n) {
    ++posted;
    // The notification carries no data, so a receiver has to fetch the new name through
    // getMeetingChatroomData.
    EXPECT_EQ(n.userInfo, nullptr);
  });
  OrbModel::changeMeetingChatroomName("周会");
  centre.removeObserver(&token);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(OrbModel::getMeetingChatroomData()->chatName, "周会");
  EXPECT_EQ(room->chatName, "old") << "the old snapshot stays";
}

// ---- context ids

// The two files, each with its own lock as the configuration files keep it.
class MemoryContextIdStore : public orb::ContextIdStore {
 public:
  std::map<std::string, uint32_t> chat, history;
  // A log of the saves as "chat <key> <id>" or "history <key> <id>", which lets a test check their
  // number and order besides the final values.
  std::vector<std::string> saves;
  std::mutex lock;
  // For a key not yet present, operator[] adds it with the value 0, so an account without saved
  // counters starts at 0. This is why the second account below, which has just a history value,
  // gets chat id 0.
  uint32_t readChatContextIDByKey(const std::string& key) override { return chat[key]; }
  uint32_t readHistoryContextIDByKey(const std::string& key) override { return history[key]; }
  void saveChatContextID(uint32_t id, const std::string& key) override {
    // One lock covers the map and the log, so the order of the entries in saves is the order in
    // which the values reached the maps.
    std::lock_guard<std::mutex> g(lock);
    chat[key] = id;
    saves.push_back("chat " + key + " " + std::to_string(id));
  }
  void saveHistoryContextID(uint32_t id, const std::string& key) override {
    std::lock_guard<std::mutex> g(lock);
    history[key] = id;
    saves.push_back("history " + key + " " + std::to_string(id));
  }
};

TEST_F(ProcessStateTest, ContextIdsFollowTheAccountsStore) {
  auto store = std::make_shared<MemoryContextIdStore>();
  store->history["alice.sqlite"] = 7;
  store->chat["alice.sqlite"] = 40;
  store->history["bob.sqlite"] = 100;
  OrbModel::setContextIdStore(store);

  OrbModel::readContextId("alice.sqlite");
  EXPECT_EQ(OrbModel::getContextIdKey(), "alice.sqlite");
  // The history counter hands out the value before the raise.
  EXPECT_EQ(OrbModel::getHistoryContextID(), 7u);
  // Starting from 7, the first call returns 7 and saves 8, the second returns 8 and saves 9. The
  // stored history value is therefore the next id to hand out.
  EXPECT_EQ(OrbModel::getHistoryContextID(), 8u);
  EXPECT_EQ(store->history["alice.sqlite"], 9u);
  // The chat counter the value after it; NO reads without a raise.
  EXPECT_EQ(OrbModel::getChatContextID(true), 41u);
  // Starting from 40, the raising call returned 41 and saved 41, so the stored chat value is the
  // last id handed out, unlike the history one. Mixing up the two conventions would repeat or skip
  // an id after a reload.
  EXPECT_EQ(OrbModel::getChatContextID(false), 41u);
  EXPECT_EQ(store->chat["alice.sqlite"], 41u);
  // Four counter calls make three saves: the chat read with false writes nothing.
  EXPECT_EQ(store->saves, (std::vector<std::string>{"history alice.sqlite 8", "history alice.sqlite 9",
                                                     "chat alice.sqlite 41"}));

  // The same name again changes nothing (the counters are not read back).
  OrbModel::setHistoryContextID(500);
  OrbModel::readContextId("alice.sqlite");
  EXPECT_EQ(OrbModel::getHistoryContextID(), 500u);

  // A different name does load from the store: history becomes 100 and chat 0, so neither the 41
  // nor the 500 of the previous account carries over.
  OrbModel::readContextId("bob.sqlite");
  EXPECT_EQ(OrbModel::getHistoryContextID(), 100u);
  EXPECT_EQ(OrbModel::getChatContextID(false), 0u);

  // Without an account name there is no key, but the chat counter can still be set and read, as
  // the value 3 shows.
  OrbModel::readContextId(std::nullopt);
  EXPECT_FALSE(OrbModel::getContextIdKey().has_value());
  EXPECT_EQ(OrbModel::getChatContextID(false), 0u);
  OrbModel::setChatContextID(3);
  EXPECT_EQ(OrbModel::getChatContextID(false), 3u);
}

TEST_F(ProcessStateTest, ContextIdsAreUniqueAcrossThreads) {
  auto store = std::make_shared<MemoryContextIdStore>();
  OrbModel::setContextIdStore(store);
  // Loads the account before the threads start. The store has no values for it, so both counters
  // begin at 0.
  OrbModel::readContextId("alice.sqlite");
  std::vector<std::vector<uint32_t>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Threads 1 and 3 raise the chat counter, threads 0 and 2 the history counter, so each
      // counter is raised 2 x 200 = 400 times. A thread appends to its own got[t] alone, and the
      // outer vector already has its four elements, so the results need no lock. t is captured by
      // value because the loop goes on changing it.
      for (int i = 0; i < 200; ++i) got[t].push_back(t % 2 ? OrbModel::getChatContextID(true) : OrbModel::getHistoryContextID());
    });
  }
  for (auto& th : threads) th.join();
  std::vector<uint32_t> chat, history;
  for (int t = 0; t < 4; ++t) (t % 2 ? chat : history).insert((t % 2 ? chat : history).end(), got[t].begin(), got[t].end());
  std::sort(chat.begin(), chat.end());
  std::sort(history.begin(), history.end());
  // In a sorted list equal ids are neighbours, so adjacent_find reaching the end proves that no id
  // was handed out twice.
  EXPECT_EQ(std::adjacent_find(chat.begin(), chat.end()), chat.end());
  EXPECT_EQ(std::adjacent_find(history.begin(), history.end()), history.end());
  // Chat ids are taken after the raise and run from 1 to 400, history ids before it and run from 0
  // to 399. With 400 distinct values, these maxima also rule out gaps.
  EXPECT_EQ(chat.back(), 400u);
  EXPECT_EQ(history.back(), 399u);
  // The final stored value has to be the highest one. If raising and saving were not kept in the
  // same order across threads, a late save of 399 could overwrite 400.
  EXPECT_EQ(store->chat["alice.sqlite"], 400u);
  EXPECT_EQ(store->history["alice.sqlite"], 400u);
}

// Texts and objects are written and read from several threads at once
// (the ThreadSanitizer build checks the locking).
TEST_F(ProcessStateTest, StateIsReadAndWrittenFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 300; ++i) {
        // Even threads write and odd threads read and remove, so each kind of access meets the
        // other. A removal may come before the matching add and must then cope with a missing
        // name.
        if (t % 2 == 0) {
          auto d = std::make_shared<orb::LoginData>();
          d->setUserName("user" + std::to_string(i));
          OrbModel::setLoginData(d);
          OrbModel::setServerTimeString(std::to_string(i));
          OrbModel::setImHandle(uint32_t(i));
          OrbModel::setLoginAtOtherDeviceWithDictionary({{"DeviceName", "d" + std::to_string(i)}});
        } else {
          auto d = OrbModel::getLoginData();
          // A reader may run before the first write and get null. Otherwise the name must begin
          // with "user": rfind with position 0 tests the start of the string and nothing further.
          if (d) EXPECT_EQ(d->userName().rfind("user", 0), 0u);
          (void)OrbModel::getServerTimeString();
          (void)OrbModel::getImHandle();
          OrbModel::removeLoginAtOtherDeviceDictionaryByDeviceName("d" + std::to_string(i));
          (void)OrbModel::getLoginAtOtherDeviceList();
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // Both writers end with i = 299, so whichever of them writes last, the name left is "user299".
  EXPECT_EQ(OrbModel::getLoginData()->userName(), "user299");
}

// ---- the stack log

TEST(OrbModelLog, SaveLogWritesTheTextAsOneInfoLine) {
  zurtest::TempDir dir("orblog");
  mtlogtest::DebugLogCapture log(dir.path() + "/mt.log", {{"MDL_MTAPI_BS", "mtapi"}});
  // The raw pointers are kept for calling Text() later. Ownership goes to the SharedAppenderPtr
  // objects below, which keep both captures alive after they are removed from the root logger.
  auto* info = new mtlogtest::LogCapture(log4cplus::INFO_LOG_LEVEL);
  auto* warn = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  log4cplus::SharedAppenderPtr infoRef(info), warnRef(warn);
  log4cplus::Logger::getRoot().addAppender(infoRef);
  log4cplus::Logger::getRoot().addAppender(warnRef);
  // The text holds %s, %d and %n on purpose: used as a format string it would make the logger look
  // for arguments that were not passed. It has to come through as plain text.
  OrbModel::saveLog("100% done %s %d %n");
  log.Stop();
  log4cplus::Logger::getRoot().removeAppender(infoRef);
  log4cplus::Logger::getRoot().removeAppender(warnRef);
  std::vector<std::string> mine;
  for (const std::string& r : mtlogtest::Records(info->Text())) {
    // The root logger may receive other records too, so just those with a word from this text are
    // counted.
    if (r.find("done") != std::string::npos) mine.push_back(r);
  }
  ASSERT_EQ(mine.size(), 1u) << info->Text();
  // The module, the source name and the text as it stands.
  EXPECT_EQ(mine[0].rfind("MDL_MTAPI_BS (OrbModel:", 0), 0u) << mine[0];
  // The closing bracket ends the source part begun by "(OrbModel:", so matching it together with
  // the text shows that nothing stands between the two.
  EXPECT_NE(mine[0].find(")100% done %s %d %n"), std::string::npos) << mine[0];
  EXPECT_EQ(warn->Text().find("done"), std::string::npos) << "an INFO line, not above";
  EXPECT_EQ(log.Errors(), "");
}

// ---- call protocol and meetings over the client API

class OrbModelCallTest : public orbtest::ModelTest {
 protected:
  // The base SetUp has to run first, since it resets the process state and would wipe the records
  // set here. The number and name set below become the chairman and first member of the meetings
  // in these tests.
  void SetUp() override {
    orbtest::ModelTest::SetUp();
    auto aps = ZeroedApiRecord<TMTUserInfoFromAps_Api>();
    std::strcpy(aps->achE164, "0512110000123");
    OrbModel::setLoginUserInfoFromAps(*aps);
    auto me = std::make_shared<orb::ContactData>();
    me->name = "Alice";
    OrbModel::setLoginUserContactData(me);
  }
};

TEST_F(OrbModelCallTest, TheCallProtocolFollowsTheRegistrationProtocol) {
  struct Row {
    int32_t registerProtocol, kind, protocol;
    bool videoOff;
  };
  // Register protocol 2 gives call protocol 5, 1 gives 2, and the other values tried (0 and 7)
  // give 1. Kind does not change the protocol, but kind 1 also switches the main video off unless
  // the register protocol is 2.
  for (const Row& row : std::vector<Row>{{2, 0, 5, false}, {2, 1, 5, false}, {1, 0, 2, false}, {1, 1, 2, true},
                                         {0, 1, 1, true}, {0, 0, 1, false}, {7, 0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "register " << row.registerProtocol << " kind " << row.kind);
    OrbModel::setRegisterProtocol(row.registerProtocol);
    EXPECT_EQ(OrbModel::setCallProtocol(row.kind), row.protocol);
    Drain();
    if (row.videoOff) EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd,
                             {{"mt.TMTCallerProtocol", "protocol: " + std::to_string(row.protocol)}}));
    // Fails if a message is left over, so in the rows with videoOff false this is what shows that
    // no video-off command was posted.
    ExpectNothingPosted();
    // setCallProtocol also records the kind as the current meeting type.
    EXPECT_EQ(OrbModel::getMeetingType(), row.kind);
  }
}

TEST_F(OrbModelCallTest, AP2pCallOnRtcMakesTheTwoPartyMeetingAfterTwoSeconds) {
  OrbModel::setRegisterProtocol(2);
  OrbModel model;
  model.makeP2pCall(0, "0512110000456", "Bob");
  // One millisecond short of the delay nothing may be posted, not even the call protocol; the next
  // Advance reaches 2000 ms and both messages follow.
  Advance(1999);
  ExpectNothingPosted();
  Advance(1);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, {{"mt.TMTCallerProtocol", "protocol: 5"}}));
  // The caller set in SetUp is both the chairman and the first invited member, and the peer is the
  // second, which matches maxJoinMt 2. The title joins the two names.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreateConference_Req,
                           {{"mt.TMTInstantConference",
                             "name: \"Alice与Bob的通话\" duration: 240 bitrate: 0 callTimes: 3 callInterval: 20 "
                             "maxJoinMt: 2 cascadeUpload: true autoEnd: true closeConf: emClosedMeeting_Close "
                             "safeConf: emMt_Hide encryptedtype: emAES meetingtype: emRestMeetingType_Sfu "
                             "vidoQuality: emRestSpeedPrecedence dualmode: emRestDual_any "
                             "emCascadeMode: emRestCascade_Merge cascadeReturn: false publicConf: false "
                             "mix { mode: emMcuWholeMix } "
                             "chairman { account: \"0512110000123\" accounttype: emAddrE164 } "
                             "inviteMembers { name: \"Alice\" account: \"0512110000123\" accounttype: emAddrE164 } "
                             "inviteMembers { name: \"Bob\" account: \"0512110000456\" accounttype: emAddrE164 } "
                             "vmp { enable: false } poll { enable: false } emCallMode: emMannualCall"}}));
  ExpectNothingPosted();
}

TEST_F(OrbModelCallTest, AP2pCallOffRtcOnlySetsTheProtocol) {
  OrbModel::setRegisterProtocol(1);
  OrbModel model;
  model.makeP2pCall(1, "0512110000456", "Bob");
  // Moves past the whole delay. Register protocol 1 with kind 1 gives protocol 2 and video off,
  // and the final check shows that no conference request follows.
  Advance(2000);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, {{"mt.TMTCallerProtocol", "protocol: 2"}}));
  ExpectNothingPosted();
}

TEST_F(OrbModelCallTest, AP2pCallDoesNothingWhenTheViewClosedOrAPeerIsMissing) {
  OrbModel::setRegisterProtocol(2);
  OrbModel model;
  // A call without a number or without a name posts nothing. The third call is complete, so it
  // alone tests the closed view.
  model.makeP2pCall(0, std::nullopt, "Bob");
  model.makeP2pCall(0, "0512110000456", std::nullopt);
  model.makeP2pCall(0, "0512110000456", "Bob");
  Advance(1000);
  // Set 1000 ms into the delay, after makeP2pCall has returned, so the flag must be looked at when
  // the timer fires and not just when the call is made.
  OrbModel::setMeetingCallingViewClosed(true);
  Advance(5000);
  ExpectNothingPosted();
}

TEST_F(OrbModelCallTest, AP2pCallOfAModelGoneMeanwhileDoesNothing) {
  OrbModel::setRegisterProtocol(2);
  {
    // The model is destroyed at the end of this block with its timer still pending. The delayed
    // work must notice that and not touch the destroyed object.
    OrbModel model;
    model.makeP2pCall(0, "0512110000456", "Bob");
  }
  Advance(5000);
  ExpectNothingPosted();
}

TEST_F(OrbModelCallTest, LongNamesAreCutToThirteenCharactersAndWholeUtf8) {
  OrbModel::setRegisterProtocol(2);
  auto me = std::make_shared<orb::ContactData>();
  me->name = "一二三四五六七八九十甲乙丙丁";  // 14 characters
  OrbModel::setLoginUserContactData(me);
  OrbModel model;
  // The title limit counts characters, not bytes: the caller's 14 characters lose the last one,
  // while the 13 letters of the peer stay whole. The meeting is requested without the two-second
  // delay, so a Drain is enough.
  model.createP2pRtcMeeting(0, "0512110000456", "ABCDEFGHIJKLM");  // 13: kept
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreateConference_Req,
                           {{"mt.TMTInstantConference", "name: \"一二三四五六七八九十甲乙丙与ABCDEFGHIJKLM的通话\""}}));
  // A peer name of 200 bytes: the member name is cut at a character
  // boundary within 128 bytes.
  std::string longName;
  for (int i = 0; i < 66; ++i) longName += "名";  // 198 bytes
  // A missing number does not stop this call, unlike makeP2pCall: the member goes out with an
  // empty account.
  model.createP2pRtcMeeting(0, std::nullopt, longName);
  Drain();
  std::string cut;
  for (int i = 0; i < 42; ++i) cut += "名";  // 126 bytes
  // Each character takes 3 bytes, so 42 of them make 126 bytes and a 43rd would make 129, over the
  // limit of 128. The caller's name keeps all 14 characters here, since the 13-character limit
  // applies to the title and not to the member names.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreateConference_Req,
                           {{"mt.TMTInstantConference", "inviteMembers { name: \"一二三四五六七八九十甲乙丙丁\" } "
                                                        "inviteMembers { name: \"" + cut + "\" account: \"\" }"}}));
}

TEST_F(OrbModelCallTest, CreateMeetingCompletesTheCallersRecord) {
  struct Row {
    bool autoType;
    int32_t kind;
    std::string expect;
  };
  // Without the automatic type, kind 0 replaces the caller's bitrate of 1000 with 4096 and kind 1
  // with 64, each with one video format at the same rate. With the automatic type, the 1000 stays,
  // the meeting type is 4 and no video format is added.
  const std::vector<Row> rows{
      {false, 0, "bitrate: 4096 meetingtype: 2 maxJoinMt: 192 videoFormatList { frame: 30 rate: 4096 }"},
      {false, 1, "bitrate: 64 videoFormatList { frame: 30 rate: 64 }"},
      {true, 0, "bitrate: 1000 meetingtype: 4 maxJoinMt: 192"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expect);
    OrbModel::setRegisterProtocol(2);
    OrbModel::setCreateMeetingSupportAutoType(row.autoType);
    // A new record for each row, because createMeeting changes the one it is given; a reused
    // record would carry the results of the row before.
    auto r = ZeroedApiRecord<TMTInstantConference_Api>();
    std::strcpy(r->achName, "周会");
    std::strcpy(r->achPassword, "caller-pw");
    // The fields from here on are set to values other than 0 so that the checks below can tell
    // what is kept (the interval of 9 and the invited member) from what is overwritten (password,
    // vmp, poll and call mode).
    r->dwBitrate = 1000;
    r->dwVacInterval = 9;
    r->dwInviteMemberNum = 1;
    std::strcpy(r->atInviteMembers[0].achAccount, "0512110000777");
    r->tVmp.bEnable = 1;
    r->tPoll.bEnable = 1;
    r->emCallMode = 2;
    OrbModel::createMeeting(row.kind, *r);
    Drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreateConference_Req,
                             {{"mt.TMTInstantConference", "name: \"周会\" duration: 240 safeConf: emMt_OPEN " + row.expect +
                                                              " inviteMembers { account: \"0512110000777\" }"}}));
    ExpectNothingPosted();
    // From here the caller's own record is checked, not the message: createMeeting fills it in
    // place, so the caller sees the completed values after the call.
    EXPECT_EQ(std::string(r->achPassword), "") << "the caller's password does not stay in the record";
    EXPECT_EQ(r->emSafeConf, 1);
    EXPECT_EQ(r->dwVacInterval, 9u);
    EXPECT_EQ(r->tVmp.bEnable, 0);
    EXPECT_EQ(r->tPoll.bEnable, 0);
    EXPECT_EQ(r->emCallMode, 0);
    // The automatic type leaves the format list empty; the other two rows get exactly one entry.
    EXPECT_EQ(r->dwVideoFormatCount, row.autoType ? 0u : 1u);
    EXPECT_EQ(std::string(r->tChairman.achAccount), "0512110000123");
  }
}

}  // namespace

namespace {

// The counters in the configuration files under the temporary folders.
class ContextIdFilesTest : public orbtest::PlainModelTest {};

TEST_F(ContextIdFilesTest, HistoryIdsSevenAndEightThenNineSaved) {
  // The start values are written straight to the configuration files, and no store is installed,
  // so the counters below must read and save through those files.
  orb::ConfigFileController::saveHistoryContextID(7, "alice@quorvan.com");
  orb::ConfigFileController::saveChatContextID(20, "alice@quorvan.com");
  OrbModel::readContextId("alice@quorvan.com");
  EXPECT_EQ(OrbModel::getHistoryContextID(), 7u);
  EXPECT_EQ(OrbModel::getHistoryContextID(), 8u);
  EXPECT_EQ(orb::ConfigFileController::readHistoryContextIDByKey("alice@quorvan.com"), 9u);
  // The chat counter is raised first and then returned, so the saved 20 gives 21, and the file
  // holds that same 21.
  EXPECT_EQ(OrbModel::getChatContextID(true), 21u);
  EXPECT_EQ(orb::ConfigFileController::readChatContextIDByKey("alice@quorvan.com"), 21u);
  // Another account's counters, then back: the saved values.
  OrbModel::readContextId("bob@quorvan.com");
  // An account with nothing saved starts at 0. This call raises the second account's counter,
  // which must not disturb the 9 saved for the first.
  EXPECT_EQ(OrbModel::getHistoryContextID(), 0u);
  OrbModel::readContextId("alice@quorvan.com");
  EXPECT_EQ(OrbModel::getHistoryContextID(), 9u);
  EXPECT_EQ(OrbModel::getChatContextID(false), 21u);
}

}  // namespace
