// The login model's personal meeting room on the real meeting-management
// adapter and client API over the bus harness: the answers 4162 and 4160 are
// fed through the owner's callback as the stack delivers them, the requests
// checked as the messages session 1 posts, the room and its template read
// back from the process state.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loginmodel_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/loginmodel.h"
#include "orb/meetinghelp.h"
#include "orb/modeldata.h"
#include "orb/orbmodel.h"
#include "orb/versionutil.h"
#include "orbmodel_fixture.h"

namespace loginmodel_room_test {

using orb::LoginModel;
using orb::OrbModel;

// A template record on the heap (1.4 MB), zeroed.
std::unique_ptr<TMTPeronalTemplate_Api> ZeroTemplate() {
  auto t = std::make_unique<TMTPeronalTemplate_Api>();
  std::memset(static_cast<void*>(t.get()), 0, sizeof *t);
  return t;
}

class LoginModelRoomTest : public orbtest::ModelTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    orb::NDVersionUtil::setGeneralEditionDefaults("Orb");
    model_ = LoginModel::create();
    model_->personalMeetingRoomBlock = [this] { ++blocks_; };
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    model_.reset();
    orbtest::ModelTest::TearDown();
    orb::NDVersionUtil::resetForTesting();
  }

  // The login user Li (niid-li) as the account information leaves it.
  static void LoginAsLi(const char* name = "Li") {
    auto contact = std::make_shared<orb::ContactData>();
    contact->name = name;
    contact->sort = name;
    contact->niid = "niid-li";
    OrbModel::setLoginUserContactData(contact);
    auto aps = std::make_unique<TMTUserInfoFromAps_Api>();
    std::memset(static_cast<void*>(aps.get()), 0, sizeof *aps);
    std::strcpy(aps->achNiid, "niid-li");
    OrbModel::setLoginUserInfoFromAps(*aps);
  }

  // The query's answer (4162) as the stack delivers it.
  void QueryAnswer(uint32_t errorId, const TMTPeronalTemplate_Api& t) {
    TRestErrorInfo_Api rest{};
    rest.dwErrorid = errorId;
    CMtEntityCtrl::ApiMsgCallBack(4162, &rest, &t, sizeof rest, sizeof t, 1);
    Drain();
  }
  // The creation's answer (4160).
  void CreationAnswer(uint32_t errorId, const char* e164, const char* templateId) {
    TRestErrorInfo_Api rest{};
    rest.dwErrorid = errorId;
    TConfE164TemplateId ids{};
    std::strcpy(ids.achConfE164, e164);
    std::strcpy(ids.achTemplateId, templateId);
    CMtEntityCtrl::ApiMsgCallBack(4160, &rest, &ids, sizeof rest, sizeof ids, 1);
    Drain();
  }

  std::shared_ptr<LoginModel> model_;
  std::atomic<int> blocks_{0};
};

TEST(MeetingHelpTest, TheResolutionFollowsTheCallRate) {
  const struct {
    int64_t rate;
    int32_t resolution;
  } kCases[] = {{0, 3}, {192, 3}, {193, 5}, {512, 5}, {513, 17}, {2048, 17}, {2049, 21}, {4096, 21}, {-5, 3}};
  for (const auto& c : kCases) {
    EXPECT_EQ(orb::MeetingHelp::getNormalResolutionByCallRate(c.rate), c.resolution) << c.rate;
  }
}

// The platform has no room for Li (99987): the default template goes to the
// platform and into the process state; the view is not called.
TEST_F(LoginModelRoomTest, NoRoomCreatesTheDefaultTemplate) {
  LoginAsLi();
  QueryAnswer(99987, *ZeroTemplate());
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoom_Req,
                           {{"mt.TMTPeronalTemplate", "name: \"Li的会议\" bitrate: 4096 maxJoinMt: 192"}}));
  ExpectNothingPosted();
  EXPECT_EQ(blocks_.load(), 0);
  EXPECT_EQ(OrbModel::getPersonalMeetingRoom(), nullptr);
  const auto t = OrbModel::getLoginUserPersonalMeetingRoomTemplate();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->achName, "Li的会议");
  EXPECT_EQ(t->dwMaxJoinMt, 192u);
  ASSERT_EQ(t->dwVideoFormatCount, 1u);
  EXPECT_EQ(t->atVideoFormatList[0].emVideoFormat, 4);
  EXPECT_EQ(t->atVideoFormatList[0].emVideoProfile, 1);
  EXPECT_EQ(t->atVideoFormatList[0].emResolution, 21);
  EXPECT_EQ(t->atVideoFormatList[0].dwFrame, 30u);
  EXPECT_EQ(t->atVideoFormatList[0].dwRate, 4096u);
  EXPECT_EQ(t->emMeetingType, 2);
  EXPECT_EQ(t->emDualMode, 1);
  EXPECT_EQ(t->dwBitrate, 4096u);
  EXPECT_EQ(t->emSafeConf, 1);
  EXPECT_EQ(t->emEncryptedType, 2);
  EXPECT_EQ(t->dwCallTimes, 3u);
  EXPECT_EQ(t->dwCallInterval, 10u);
  EXPECT_EQ(t->emVidoQuality, 1);
  EXPECT_EQ(t->emCascadeMode, 1);
  EXPECT_EQ(t->bCascadeUpload, 1);
  EXPECT_EQ(t->bAutoEnd, 1);
  EXPECT_EQ(t->emCallMode, 1);
  EXPECT_EQ(t->bBindE164, 1);
  EXPECT_EQ(t->tMix.emMode, 1);
  EXPECT_EQ(t->tVmp.bEnable, 1);
  EXPECT_EQ(t->tVmp.emMode, 2);
  EXPECT_EQ(t->tVmp.emStyle, 1);
  EXPECT_EQ(t->tVmp.bVoiceHint, 1);
  EXPECT_EQ(t->tVmp.bShowMTName, 1);
  EXPECT_EQ(t->tVmp.bIsBroadcast, 1);
  EXPECT_EQ(t->achPassword[0], '\0');
  for (const TMTCreateConfMember_Api* m : {&t->tSpeaker, &t->tChairman}) {
    EXPECT_STREQ(m->achAccount, "niid-li");
    EXPECT_EQ(m->emAccountType, 5);
  }
  ASSERT_EQ(t->dwInviteMembersNum, 1u);
  EXPECT_STREQ(t->atInviteMembers[0].achName, "Li");
  EXPECT_STREQ(t->atInviteMembers[0].achAccount, "niid-li");
  EXPECT_EQ(t->atInviteMembers[0].emAccountType, 5);
  EXPECT_EQ(t->atInviteMembers[0].emProtocol, 5);
  EXPECT_EQ(t->achTemplateID[0], '\0');
  EXPECT_EQ(t->achConfE164[0], '\0');
}

// A name that does not fit the template's 128 bytes is cut before the
// character that would not fit whole.
TEST_F(LoginModelRoomTest, ALongNameIsCutAtACharacter) {
  std::string name;
  for (int i = 0; i < 50; ++i) name += "李";  // 150 bytes
  LoginAsLi(name.c_str());
  QueryAnswer(99987, *ZeroTemplate());
  ClearPosted();
  const auto t = OrbModel::getLoginUserPersonalMeetingRoomTemplate();
  ASSERT_NE(t, nullptr);
  const std::string got(t->achName);
  EXPECT_EQ(got.size(), 126u);
  EXPECT_EQ(got, name.substr(0, 126));
  EXPECT_STREQ(t->atInviteMembers[0].achName, name.substr(0, 126).c_str());
}

// The room the platform has: into the template and the room object, then
// the view; the room's password decides hasPassword.
TEST_F(LoginModelRoomTest, TheRoomFillsTheTemplateAndTheRoom) {
  const struct {
    const char* password;
    bool hasPassword;
  } kCases[] = {{"", false}, {"8520", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.password);
    OrbModel::setPersonalMeetingRoom(nullptr);
    blocks_ = 0;
    auto t = ZeroTemplate();
    std::strcpy(t->achTemplateID, "t7");
    std::strcpy(t->achName, "Room of Li");
    std::strcpy(t->achConfE164, "0512999");
    std::strcpy(t->achPassword, c.password);
    t->emMeetingType = 1;
    t->emDualMode = 0;
    t->bInitMute = 1;
    t->dwAnonymousMt = 2;
    t->bJoinConfBeforeOwner = 1;
    t->bWaterMark = 1;
    t->dwMaxJoinMt = 64;
    QueryAnswer(1000, *t);
    EXPECT_EQ(blocks_.load(), 1);
    const auto room = OrbModel::getPersonalMeetingRoom();
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->name, std::optional<std::string>("Room of Li"));
    EXPECT_EQ(room->roomId, std::optional<std::string>("t7"));
    EXPECT_EQ(room->meetingE164, std::optional<std::string>("0512999"));
    EXPECT_TRUE(room->isInitMute);
    EXPECT_TRUE(room->isAllowAnonymousJoin);
    EXPECT_TRUE(room->isAllowJoinBeforeOwner);
    EXPECT_EQ(room->meetingProtocolType, std::optional<int64_t>(1));
    EXPECT_EQ(room->meetingDualMode, std::optional<int64_t>(0));
    EXPECT_TRUE(room->isVideoWaterMark);
    EXPECT_EQ(room->hasPassword, c.hasPassword);
    EXPECT_EQ(room->password.reveal(), c.password);
    const auto held = OrbModel::getLoginUserPersonalMeetingRoomTemplate();
    ASSERT_NE(held, nullptr);
    EXPECT_STREQ(held->achTemplateID, "t7");
    EXPECT_EQ(held->dwMaxJoinMt, 64u);
    ExpectNothingPosted();
  }
}

// Another failure of the query is logged and still calls the view; nothing
// is created or changed.
TEST_F(LoginModelRoomTest, AQueryFailureCallsTheViewOnly) {
  mtlogtest::DebugLogCapture log(Home() + "/room_log.txt", {{"MDL_MTAPI_BS", "mtapi"}}, [this] { bus_.RunUntilIdle(); });
  LoginAsLi();
  QueryAnswer(20005, *ZeroTemplate());
  log.Stop();
  EXPECT_EQ(blocks_.load(), 1);
  EXPECT_EQ(OrbModel::getPersonalMeetingRoom(), nullptr);
  EXPECT_EQ(OrbModel::getLoginUserPersonalMeetingRoomTemplate(), nullptr);
  ExpectNothingPosted();
  EXPECT_NE(log.Text().find("getPersonalMeetingRoomNotify fail=20005"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The creation's answer t1/1234 after the default template: the room gets
// its ids and the default values, the template its ids; then the view.
TEST_F(LoginModelRoomTest, TheCreationFillsTheRoomAndTheTemplate) {
  LoginAsLi();
  QueryAnswer(99987, *ZeroTemplate());
  ClearPosted();
  CreationAnswer(1000, "1234", "t1");
  EXPECT_EQ(blocks_.load(), 1);
  const auto room = OrbModel::getPersonalMeetingRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->roomId, std::optional<std::string>("t1"));
  EXPECT_EQ(room->meetingE164, std::optional<std::string>("1234"));
  EXPECT_EQ(room->name, std::optional<std::string>("Li的会议"));
  EXPECT_EQ(room->meetingProtocolType, std::optional<int64_t>(2));
  EXPECT_EQ(room->meetingDualMode, std::optional<int64_t>(1));
  const auto t = OrbModel::getLoginUserPersonalMeetingRoomTemplate();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->achTemplateID, "t1");
  EXPECT_STREQ(t->achConfE164, "1234");
  EXPECT_STREQ(t->achName, "Li的会议");
  ExpectNothingPosted();
}

// A room held already keeps its own values and takes the new ids; without
// a template only the room changes.
TEST_F(LoginModelRoomTest, TheCreationKeepsAHeldRoom) {
  LoginAsLi();
  auto held = std::make_shared<orb::PersonalMeetingRoomData>();
  held->name = "Old";
  held->meetingProtocolType = 1;
  OrbModel::setPersonalMeetingRoom(held);
  CreationAnswer(1000, "5678", "t2");
  EXPECT_EQ(blocks_.load(), 1);
  const auto room = OrbModel::getPersonalMeetingRoom();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->name, std::optional<std::string>("Old"));
  EXPECT_EQ(room->meetingProtocolType, std::optional<int64_t>(1));
  EXPECT_EQ(room->roomId, std::optional<std::string>("t2"));
  EXPECT_EQ(room->meetingE164, std::optional<std::string>("5678"));
  EXPECT_EQ(OrbModel::getLoginUserPersonalMeetingRoomTemplate(), nullptr);
}

// A failed creation is logged; the template stays without ids, no room, no
// call of the view.
TEST_F(LoginModelRoomTest, AFailedCreationChangesNothing) {
  mtlogtest::DebugLogCapture log(Home() + "/room_log.txt", {{"MDL_MTAPI_BS", "mtapi"}}, [this] { bus_.RunUntilIdle(); });
  LoginAsLi();
  QueryAnswer(99987, *ZeroTemplate());
  ClearPosted();
  CreationAnswer(20001, "1234", "t1");
  log.Stop();
  EXPECT_EQ(blocks_.load(), 0);
  EXPECT_EQ(OrbModel::getPersonalMeetingRoom(), nullptr);
  const auto t = OrbModel::getLoginUserPersonalMeetingRoomTemplate();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->achTemplateID[0], '\0');
  EXPECT_EQ(t->achConfE164[0], '\0');
  EXPECT_NE(log.Text().find("createPersonalMeetingRoomNotify fail=20001"), std::string::npos);
  EXPECT_EQ(log.Errors(), "");
}

// The account information asks for the room only for customer 2 and only
// while the process state holds none.
class LoginModelRoomAskTest : public LoginModelRoomTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(store_.Start("loginmodel_room_store"));
    ASSERT_NO_FATAL_FAILURE(LoginModelRoomTest::SetUp());
  }
  void TearDown() override {
    LoginModelRoomTest::TearDown();
    store_.Stop();
  }
  orbtest::LoginDataStore store_;
};

TEST_F(LoginModelRoomAskTest, TheAccountInformationAsksForTheRoom) {
  mt::TMTUserInfoFromAps info;
  info.set_niid("niid-li");
  info.set_jid("li@orb.example");
  store_.Store("emMt_Rt_UserInfoFromAps", info);
  const struct {
    int32_t customer;
    bool roomHeld;
    bool asks;
  } kCases[] = {{2, false, true}, {2, true, false}, {-1, false, false}, {3, false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "customer " << c.customer << " held " << c.roomHeld);
    orb::NDVersionUtil::setNovadeskCustomer(c.customer);
    OrbModel::setPersonalMeetingRoom(c.roomHeld ? std::make_shared<orb::PersonalMeetingRoomData>() : nullptr);
    auto account = std::make_unique<TMTWbParse_Quor_EntUser_Api>();
    std::memset(static_cast<void*>(account.get()), 0, sizeof *account);
    std::strcpy(account->achNiid, "niid-li");
    std::strcpy(account->achEntname, "Li");
    auto userInfo = std::make_shared<mtc::platform::UserInfo>();
    userInfo->set("TMTWbParse_Quor_EntUser_Api", mtc::platform::Box::of(*account, ""));
    mtc::platform::NotificationCenter::defaultCenter().post("6091", userInfo);
    Drain();
    std::vector<std::string> names = PostedNames();
    ClearPosted();
    const size_t asked = static_cast<size_t>(
        std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req)));
    EXPECT_EQ(asked, c.asks ? 1u : 0u);
  }
}

}  // namespace loginmodel_room_test
