// The meeting-manager package on the whole stack, through the client API
// only: the desktop's real client API in this process (one "mtapi5.0",
// session 1, the video-conference, diagnose and meeting-manager packages
// started with it), the real terminal service with its REST bridge, the real
// REST service, RTC service and media bridge behind it, and in front the
// fake address server, the fake web API (the platform's XML and meeting JSON
// APIs) and the fake RTC server with the second media peer. After the login
// at the address server the road signs in at the platform as the desktop
// does (the account token, 4072, then the platform login, 1406), calls the
// package's flat entry functions from the test's thread and reads what comes
// back through the observer; the component log of the run keeps no meeting
// password and no error line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "enum.pb.h"
#include "enum1.pb.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_features.h"
#include "mtapi/mtapi_mg.h"
#include "mtapi/mtapi_vc.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"

namespace mg_road {
namespace {

using namespace mtstacktest::road;
using mtstacktest::WebRequests;

// Observer events of the road.
// The meeting manager's.
constexpr uint32_t kEvAccountToken = 4072;       // TRestErrorInfo_Api
constexpr uint32_t kEvMeetingShortRooms = 4073;  // TMTShortRooms_Api: the rooms of the meeting list
constexpr uint32_t kEvMeetingRoomIds = 4076;     // TMTRoomIDs_Api: the first meeting's rooms
constexpr uint32_t kEvShortMeetings = 4079;      // TMTShortMeetings_Api: a page of the meeting list
constexpr uint32_t kEvMeetingListEnd = 4082;     // the end of the meeting list: no data
constexpr uint32_t kEvPerTemplates = 4085;       // TRestErrorInfo_Api, TMTPerTemplateList_Api: a page
constexpr uint32_t kEvPerTemplatesEnd = 4086;    // the end of the personal template list
constexpr uint32_t kEvPerTemplate = 4087;        // TRestErrorInfo_Api, TMTPerTemplateInfo_Api
constexpr uint32_t kEvPersonalTemplates = 4108;  // TRestErrorInfo_Api, TMTPersonalTemplatesList_Api: a page
constexpr uint32_t kEvPersonalTemplatesEnd = 4109;  // the end of the meeting API's template list
constexpr uint32_t kEvPersonalTemplate = 4110;   // TRestErrorInfo_Api, TMTPeronalTemplate_Api
constexpr uint32_t kEvConfCreated = 4121;        // TRestErrorInfo_Api, RestConfInfo_Api
constexpr uint32_t kEvPushLogin = 4148;          // TMTPushSrvResult_Api
constexpr uint32_t kEvApiVersion = 4154;         // TRestErrorInfo_Api, TMTAPIVersionInfo_Api
constexpr uint32_t kEvFeedback = 4157;           // CreateTerFeedbackResult_Api

constexpr int32_t kCallMcc = 9;        // emCallMCC

// The instant meeting the desktop creates, with its password.
constexpr char kConfName[] = "Mg road standup";
constexpr char kConfPassword[] = "Mg-road-conf-pwd-6262";
// The meeting passwords and keys of the fake web API's templates.
constexpr const char* kFakeMeetingSecrets[] = {"m-pass-1", "m-pass-2", "m-pass-3", "k-1", "k-2", "k-3"};

// The meeting list of the road: 45 meetings (3 pages of the REST service's
// 20) in one room.
constexpr int kListedMeetings = 45;
constexpr int kMeetingPage = 20;
// The fake's personal templates: 9, in pages of 4.
constexpr int kPerTemplates = 9;
constexpr int kPerTemplatePage = 4;
// The meeting API's personal templates: 6, in pages of 4.
constexpr int kPersonalTemplates = 6;

mtstacktest::WholeStackOptions RoadOptions(bool media) {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = media;
  options.bridge = media;
  return options;
}

// The platform sign-in as the desktop runs it, through the client API: the
// components, the login at the address server (1379: success) and, with
// `rtc`, the RTC registration it brings (2115: RTC, reason 100); then the
// account token through the meeting manager (4072: error id 1000) and the
// platform's web API login (1406: error id 1000). Failures are fatal.
void LogInToPlatform(WholeStack& stack, bool rtc) {
  ASSERT_TRUE(StartComponent(stack, "rest"));
  if (rtc) {
    ASSERT_TRUE(StartComponent(stack, "mtrtcservice"));
  }
  ASSERT_TRUE(mtstacktest::LoggedInAtAddressServer(stack));
  if (rtc) {
    ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectRtcRegistered(stack));
  }

  // The account token: the platform's address, as the desktop gives it.
  ASSERT_EQ(ZrtMt_RestGetPlatformAccountTokenReq(stack.Web().Host().c_str(), kApiSession), 0u);
  const std::optional<ApiEvent> token = stack.AwaitEvent(kEvAccountToken);
  ASSERT_TRUE(token.has_value()) << "the account token's result";
  TRestErrorInfo_Api tokenError{};
  ASSERT_TRUE(token->First(&tokenError));
  EXPECT_EQ(token->len1, sizeof(TRestErrorInfo_Api));
  EXPECT_FALSE(token->has2);
  EXPECT_EQ(token->len2, 0u);
  EXPECT_EQ(token->session, kApiSession);
  ASSERT_EQ(tokenError.dwErrorid, kRestSuccess) << Text(tokenError.achErrorinfo);
  bool asked = false;
  for (const webapitest::FakeRequest& r : stack.Web().Requests()) asked = asked || r.path == "/api5/accountToken";
  EXPECT_TRUE(asked) << "the fake web API was not asked for the token";

  ASSERT_TRUE(mtstacktest::LoggedInToPlatformApi(stack));
}

// A form body with its %XX escapes undone.
std::string UrlDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The component log holds neither the meeting passwords of the road nor
// the logins' secrets.
void ExpectNoSecrets(const WholeStack& stack, const std::vector<std::string>& secrets) {
  const std::string log = stack.ComponentLog();
  ASSERT_FALSE(log.empty());
  std::vector<std::string> all = secrets;
  for (const char* s : kFakeMeetingSecrets) all.emplace_back(s);
  all.emplace_back(mtstacktest::kInnerPwd);
  all.emplace_back(apstest::kFakePassword);
  all.emplace_back(mtstacktest::kPlatformToken);
  all.emplace_back(mtstacktest::kClientSecret);
  for (const std::string& secret : all) {
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos) << "in the log: " << secret;
  }
}

// Where the first event `id` stands among all the observer's calls (their
// count when none came).
size_t FirstOf(const std::vector<ApiEvent>& all, uint32_t id) {
  return std::find_if(all.begin(), all.end(), [id](const ApiEvent& e) { return e.id == id; }) - all.begin();
}
size_t LastOf(const std::vector<ApiEvent>& all, uint32_t id) {
  const auto it = std::find_if(all.rbegin(), all.rend(), [id](const ApiEvent& e) { return e.id == id; });
  return it == all.rend() ? all.size() : static_cast<size_t>(all.rend() - it - 1);
}

// The instant meeting of the road: the desktop's own account and one other,
// as RTC members of an SFU meeting with a password.
std::unique_ptr<TMTInstantConference_Api> InstantConference() {
  auto conf = std::make_unique<TMTInstantConference_Api>();
  std::memset(conf.get(), 0, sizeof *conf);
  SetText(conf->achName, kConfName);
  conf->dwDuration = 60;
  conf->dwBitrate = 1024;
  conf->emMeetingType = mt::emRestMeetingType_Sfu;
  SetText(conf->achPassword, kConfPassword);
  const char* members[] = {"0512110000099", apstest::kFakeE164};
  for (const char* account : members) {
    TMTInviteMember_Api& m = conf->atInviteMembers[conf->dwInviteMemberNum++];
    SetText(m.achName, account);
    SetText(m.achAccount, account);
    m.emAccountType = mt::emAddrE164;
    m.emProtocol = mt::emrtc;
  }
  return conf;
}

// The desktop creates an instant meeting through the meeting manager: 4121
// carries error id 1000 with the conference and meeting ids the platform
// gave; the platform's RTC server then calls the terminal into it, which
// answers by itself (2033, a multipoint conference) and carries media both
// ways with the second peer; the hang-up ends it (2028, normal). The
// meeting's password reaches the platform and not the log.
TEST(MgRoad, CreatedConferenceAnswers4121AndTheRtcServerCallsTheTerminalIn) {
  if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
  WholeStack stack(RoadOptions(true));
  ASSERT_TRUE(stack.Up());
  EXPECT_EQ(ZrtMt_MGIsInited(), 1u);
  LogInToPlatform(stack, true);
  if (HasFatalFailure()) return;

  std::unique_ptr<TMTInstantConference_Api> conf = InstantConference();
  ASSERT_EQ(ZrtMt_RestCreateConferenceReq(conf.get(), kApiSession), 0u);
  const std::optional<ApiEvent> created = stack.AwaitEvent(kEvConfCreated);
  ASSERT_TRUE(created.has_value()) << "no creation result";
  EXPECT_EQ(created->session, kApiSession);
  TRestErrorInfo_Api error{};
  ASSERT_TRUE(created->First(&error));
  EXPECT_EQ(error.dwErrorid, kRestSuccess) << Text(error.achErrorinfo);
  RestConfInfo_Api ids{};
  ASSERT_TRUE(created->Second(&ids));
  EXPECT_EQ(created->len2, 66u);
  EXPECT_EQ(Text(ids.achConfId), mtstacktest::kCreatedConfId);
  EXPECT_EQ(Text(ids.achMeetingId), mtstacktest::kCreatedMeetingId);
  const std::vector<webapitest::FakeRequest> posts = WebRequests(stack, "POST", "/api/v1/mc/confs");
  ASSERT_EQ(posts.size(), 1u);
  const std::string sent = UrlDecoded(posts[0].body);
  EXPECT_NE(sent.find(std::string("\"name\":\"") + kConfName + "\""), std::string::npos) << sent;
  EXPECT_NE(sent.find(apstest::kFakeE164), std::string::npos) << sent;
  EXPECT_NE(sent.find(std::string("\"password\":\"") + kConfPassword + "\""), std::string::npos)
      << "the password reaches the platform";

  // The platform's RTC server calls the terminal into the new meeting; the
  // terminal answers without the user.
  const size_t connectsBefore = stack.Rtc().Count("connect");
  const std::string callid = stack.Rtc().CallTerminal("", mtstacktest::kCreatedConfId, kConfName);
  ASSERT_FALSE(callid.empty());
  const std::optional<ApiEvent> started = stack.AwaitEvent(kEvConfStarted);
  ASSERT_TRUE(started.has_value()) << stack.Rtc().Log();
  TMtCallLinkSate_Api link{};
  ASSERT_TRUE(started->First(&link));
  EXPECT_EQ(link.emCallState, kCallMcc);
  EXPECT_EQ(link.emConfProtocol, static_cast<int32_t>(kRtcProtocol));
  EXPECT_EQ(link.bIsCaller, 0) << "the server called in";
  ASSERT_TRUE(stack.WaitFrames("connect", connectsBefore + 1)) << stack.Rtc().Log();
  const std::vector<Json::Value> connects = stack.Rtc().Frames("connect");
  ASSERT_FALSE(connects.empty());
  EXPECT_EQ(connects.back()["callid"].asString(), callid);

  // Media both ways, as for a dialled meeting.
  ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectMediaBothWays(stack));

  ASSERT_EQ(ZrtMt_HangupConfCmd(mtstacktest::kReasonNormal, kApiSession), 0u);
  ASSERT_NO_FATAL_FAILURE(mtstacktest::ExpectEndedNormally(stack));
  EXPECT_TRUE(stack.PendingEvents(kEvConfCreated).empty()) << "one creation result";

  EXPECT_EQ(stack.StopAll(), 0);
  // The package's own line of the result is in the log (so the search below
  // sees the package's lines).
  EXPECT_NE(stack.ComponentLog().find(std::string("[CMtMeetingCtrl::OnRestCreateConference_Rsp] errorid=1000, confid=") +
                                      mtstacktest::kCreatedConfId),
            std::string::npos);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {kConfPassword});
}

// The meeting list of a week: the room of the list (4073), the rooms of its
// first meeting (4076), its 45 meetings in pages of 20, 20 and 5 (4079) and
// then the end of the list (4082), in this order, each meeting with the
// fields the platform sent.
TEST(MgRoad, MeetingListComesAsShortMeetingPagesThenItsEnd) {
  WholeStack stack(RoadOptions(false));
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("xmlapi_account", {"meeting_list_45"}));
  LogInToPlatform(stack, false);
  if (HasFatalFailure()) return;

  TMTMeetingList_Api ask{};
  SetText(ask.achStartDay, "2026-12-21");
  SetText(ask.achEndDay, "2026-12-28");
  ask.dwCount = 100;
  ASSERT_EQ(ZrtMt_RestGetMeetingListReq(&ask, kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvMeetingListEnd).has_value()) << "no end of the meeting list";
  const std::vector<ApiEvent> all = stack.ApiEvents();

  const std::optional<ApiEvent> rooms = stack.AwaitEvent(kEvMeetingShortRooms, std::chrono::milliseconds(0));
  ASSERT_TRUE(rooms.has_value());
  auto shortRooms = std::make_unique<TMTShortRooms_Api>();
  ASSERT_TRUE(rooms->First(shortRooms.get()));
  EXPECT_FALSE(rooms->has2);
  ASSERT_EQ(shortRooms->iCount, 1);
  EXPECT_EQ(shortRooms->atItems[0].iId, 7);
  EXPECT_EQ(Text(shortRooms->atItems[0].achName), "Room 7");
  EXPECT_EQ(Text(shortRooms->atItems[0].achRegionname), "Region A");
  const std::optional<ApiEvent> roomIds = stack.AwaitEvent(kEvMeetingRoomIds, std::chrono::milliseconds(0));
  ASSERT_TRUE(roomIds.has_value());
  auto firstRooms = std::make_unique<TMTRoomIDs_Api>();
  ASSERT_TRUE(roomIds->First(firstRooms.get()));
  ASSERT_EQ(firstRooms->iCount, 1);
  EXPECT_EQ(firstRooms->aiItems[0], 7);

  std::vector<int> pageSizes;
  int meeting = 0;
  auto page = std::make_unique<TMTShortMeetings_Api>();
  while (std::optional<ApiEvent> e = stack.AwaitEvent(kEvShortMeetings, std::chrono::milliseconds(0))) {
    ASSERT_TRUE(e->First(page.get()));
    EXPECT_FALSE(e->has2);
    EXPECT_EQ(e->session, kApiSession);
    pageSizes.push_back(static_cast<int>(page->dwCount));
    for (uint32_t i = 0; i < page->dwCount && i < 50; ++i) {
      const TMTShortMeeting_Api& m = page->atItems[i];
      ++meeting;
      SCOPED_TRACE("meeting " + std::to_string(meeting));
      EXPECT_EQ(m.iId, meeting);
      EXPECT_EQ(Text(m.achSubject), "Review " + std::to_string(meeting));
      EXPECT_EQ(Text(m.achStarttime), "2026-12-22 09:00");
      EXPECT_EQ(Text(m.achEndtime), "2026-12-22 10:00");
      EXPECT_EQ(Text(m.achOrganizerniid), "org-niid-1");
      EXPECT_EQ(m.iStatus, 1);
      EXPECT_EQ(m.iIsvideomeeting, 1);
      EXPECT_EQ(m.emFeedbackStatus, mt::emResponseParticipant);
      EXPECT_EQ(m.iRegularid, 0);
      ASSERT_EQ(m.tRoomIds.iCount, 1);
      EXPECT_EQ(m.tRoomIds.aiItems[0], 7);
    }
  }
  EXPECT_EQ(pageSizes, (std::vector<int>{kMeetingPage, kMeetingPage, kListedMeetings - 2 * kMeetingPage}));
  EXPECT_EQ(meeting, kListedMeetings);

  // In order: the rooms, the first meeting's rooms, the pages, the end.
  EXPECT_LT(FirstOf(all, kEvMeetingShortRooms), FirstOf(all, kEvMeetingRoomIds));
  EXPECT_LT(FirstOf(all, kEvMeetingRoomIds), FirstOf(all, kEvShortMeetings));
  EXPECT_LT(LastOf(all, kEvShortMeetings), FirstOf(all, kEvMeetingListEnd));
  EXPECT_EQ(LastOf(all, kEvMeetingListEnd), FirstOf(all, kEvMeetingListEnd)) << "one end of the list";
  const ApiEvent& end = all[FirstOf(all, kEvMeetingListEnd)];
  EXPECT_FALSE(end.has1);
  EXPECT_FALSE(end.has2);
  EXPECT_EQ(end.len1, 0u);
  EXPECT_EQ(end.len2, 0u);
  const std::vector<webapitest::FakeRequest> asked = WebRequests(stack, "GET", "/meetingapi/meeting/list");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].query.find("2026-12-21"), std::string::npos) << asked[0].query;

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// The personal templates: the list in pages of four (4085) closed by 4086,
// each template with its members; then one template by id (4087, the whole
// 8.9 MB detail) with every field the platform sent. Its meeting password
// and key arrive in the detail and stay out of the log.
TEST(MgRoad, PersonalTemplateListAndOneTemplateArriveWithThePlatformsFields) {
  WholeStack stack(RoadOptions(false));
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("templates"));
  LogInToPlatform(stack, false);
  if (HasFatalFailure()) return;

  TMTGetPerTemplateList_Api ask{};
  ask.dwStart = 0;
  ask.dwCount = 20;
  ASSERT_EQ(ZrtMt_RestGetPersonalTemplateListReq(ask, kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvPerTemplatesEnd).has_value()) << "no end of the template list";
  const std::vector<ApiEvent> all = stack.ApiEvents();
  EXPECT_LT(LastOf(all, kEvPerTemplates), FirstOf(all, kEvPerTemplatesEnd));
  std::vector<uint32_t> pageSizes;
  uint32_t templ = 0;
  auto list = std::make_unique<TMTPerTemplateList_Api>();
  while (std::optional<ApiEvent> e = stack.AwaitEvent(kEvPerTemplates, std::chrono::milliseconds(0))) {
    TRestErrorInfo_Api error{};
    ASSERT_TRUE(e->First(&error));
    EXPECT_EQ(error.dwErrorid, kRestSuccess);
    ASSERT_TRUE(e->Second(list.get()));
    pageSizes.push_back(list->dwTemplateDetailNum);
    for (uint32_t i = 0; i < list->dwTemplateDetailNum && i < 4; ++i) {
      const TMTPerTemplateDetail_Api& d = list->atTemplateDetail[i];
      ++templ;
      SCOPED_TRACE("template " + std::to_string(templ));
      EXPECT_EQ(d.tPersonalTemplate.dwTemplateId, templ);
      EXPECT_EQ(Text(d.tPersonalTemplate.achName), "Template " + std::to_string(templ));
      EXPECT_EQ(d.tPersonalTemplate.dwDuration, 60u);
      EXPECT_EQ(d.tPersonalTemplate.dwBitrate, 1024u);
      ASSERT_EQ(d.dwMemberNum, 2u);
      EXPECT_EQ(Text(d.atMembers[0].achName), "Bob");
      EXPECT_EQ(Text(d.atMembers[0].achAccount), "bob");
      EXPECT_EQ(d.atMembers[0].emAccountType, mt::emAddrNiid);
      EXPECT_EQ(Text(d.atMembers[1].achName), "Carol");
      EXPECT_EQ(Text(d.atMembers[1].achAccount), "0512110000002");
      EXPECT_EQ(d.atMembers[1].emAccountType, mt::emAddrE164);
    }
  }
  EXPECT_EQ(pageSizes, (std::vector<uint32_t>{kPerTemplatePage, kPerTemplatePage,
                                              kPerTemplates - 2 * kPerTemplatePage}));
  EXPECT_EQ(templ, static_cast<uint32_t>(kPerTemplates));

  ASSERT_EQ(ZrtMt_RestGetPersonalTemplateByIDReq(77, kApiSession), 0u);
  const std::optional<ApiEvent> one = stack.AwaitEvent(kEvPerTemplate);
  ASSERT_TRUE(one.has_value()) << "no template by id";
  TRestErrorInfo_Api error{};
  ASSERT_TRUE(one->First(&error));
  EXPECT_EQ(error.dwErrorid, kRestSuccess);
  EXPECT_EQ(one->len2, sizeof(TMTPerTemplateInfo_Api));
  auto info = std::make_unique<TMTPerTemplateInfo_Api>();
  ASSERT_TRUE(one->Second(info.get()));
  EXPECT_EQ(info->dwTemplateid, 77u);
  EXPECT_EQ(Text(info->achName), "Weekly review");
  EXPECT_EQ(info->dwDuration, 90u);
  EXPECT_EQ(info->dwBitrate, 2048u);
  EXPECT_EQ(Text(info->achPassword), "m-pass-1");
  EXPECT_EQ(Text(info->achEncryptedKey), "k-1");
  EXPECT_EQ(info->emEncryptedType, 3);
  EXPECT_EQ(info->dwMeetingScale, 192u);
  EXPECT_EQ(info->dwOneReforming, 1u);
  EXPECT_EQ(Text(info->achPresetedNumber), "0512110000077");
  EXPECT_EQ(info->bPublicMeeting, 1);
  EXPECT_EQ(info->bInitMute, 1);
  EXPECT_EQ(info->dwCallTimes, 3u);
  EXPECT_EQ(info->dwCallInterval, 20u);
  EXPECT_EQ(info->bCallChase, 1);
  EXPECT_EQ(info->bVoiceInspireEnable, 1);
  EXPECT_EQ(info->dwVoiceInspireTime, 5u);
  EXPECT_EQ(info->bCascadeUpload, 1);
  EXPECT_EQ(info->bCascadeReturn, 1);
  EXPECT_EQ(info->dwCascadeReturnPara, 3u);
  EXPECT_EQ(info->tSatellite.bEnable, 1);
  EXPECT_EQ(Text(info->tSatellite.achMulticastAddr), "239.1.1.1");
  EXPECT_EQ(info->tSatellite.dwPort, 5000u);
  EXPECT_EQ(info->tSatellite.dwReturnNum, 2u);
  EXPECT_EQ(info->tMultiCast.bEnable, 1);
  EXPECT_EQ(Text(info->tMultiCast.achMulticastAddr), "239.1.1.2");
  EXPECT_EQ(info->tMultiCast.dwPort, 6000u);
  EXPECT_EQ(info->tRecord.bEnable, 1);
  EXPECT_EQ(info->tRecord.bPublish, 1);
  EXPECT_EQ(info->tRecord.bMain, 0);
  EXPECT_EQ(info->tRecord.bDoubleFlow, 1);
  EXPECT_EQ(info->tMixInfo.bEnable, 1);
  ASSERT_EQ(info->tMixInfo.dwMixMemberCount, 1u);
  EXPECT_EQ(Text(info->tMixInfo.atMixMemberList[0].achAccount), "bob");
  EXPECT_EQ(Text(info->tSpeaker.achName), "Bob");
  EXPECT_EQ(Text(info->tAdmin.achName), "Alice");
  EXPECT_EQ(Text(info->tAdmin.achAccount), "alice");
  EXPECT_EQ(info->tVmp.bEnable, 1);
  EXPECT_EQ(info->tVmp.bVoiceHint, 1);
  EXPECT_EQ(info->tVmp.bShowMTName, 1);
  EXPECT_EQ(info->tVmp.bIsBroadcast, 0);
  EXPECT_EQ(info->tVmp.dwMemberCount, 2u);
  EXPECT_EQ(info->tPoll.bEnable, 1);
  EXPECT_EQ(info->tPoll.dwNum, 3u);
  EXPECT_EQ(info->tPoll.dwInterval, 20u);
  EXPECT_EQ(info->tPoll.dwMemberCount, 2u);
  ASSERT_EQ(info->dwVipCount, 1u);
  EXPECT_EQ(Text(info->atVipList[0].achAccount), "bob");
  ASSERT_EQ(info->dwCallChaseMemberCount, 1u);
  EXPECT_EQ(Text(info->atCallChaseList[0].achAccount), "0512110000002");
  ASSERT_EQ(info->dwVideoCount, 2u);
  EXPECT_EQ(info->atVideoFormatList[0].dwFrame, 30u);
  EXPECT_EQ(info->atVideoFormatList[0].dwRate, 2048u);
  EXPECT_EQ(info->atVideoFormatList[1].dwFrame, 25u);
  EXPECT_EQ(info->atVideoFormatList[1].dwRate, 1024u);
  EXPECT_EQ(info->dwAudioCount, 2u);
  ASSERT_EQ(info->dwDualCount, 2u);
  EXPECT_EQ(info->atDualFormatList[0].dwFrame, 30u);
  EXPECT_EQ(info->atDualFormatList[1].dwFrame, 15u);
  ASSERT_EQ(info->dwMemberCount, 4u);
  EXPECT_EQ(Text(info->atMembers[0].achName), "Bob");
  EXPECT_EQ(Text(info->atMembers[1].achAccount), "0512110000002");
  EXPECT_EQ(info->atMembers[1].emAccountType, mt::emAddrE164);
  EXPECT_EQ(Text(info->atMembers[2].achAccount), "dave-alias");
  EXPECT_EQ(info->atMembers[2].emAccountType, mt::emAddrAlias);
  EXPECT_EQ(Text(info->atMembers[3].achAccount), "10.0.0.9");
  const std::vector<webapitest::FakeRequest> asked = WebRequests(stack, "GET", "/meetingapi/personalTemplate/getById");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].query.find("77"), std::string::npos) << asked[0].query;

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// The meeting API's personal templates: the list in pages of four (4108)
// closed by 4109, then one template by its id (4110, the 1.4 MB record) with
// the fields the platform sent, its meeting password among them, which
// stays out of the log.
TEST(MgRoad, MeetingApiPersonalTemplatesArriveWithThePlatformsFields) {
  WholeStack stack(RoadOptions(false));
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("meeting_more", {"personal_templates", "personal_template_by_id"}));
  LogInToPlatform(stack, false);
  if (HasFatalFailure()) return;

  TMTGetPerTemplateList_Api ask{};
  ask.dwCount = 20;
  ASSERT_EQ(ZrtMt_RestGetPersonalTemplatesListReq(ask, kApiSession), 0u);
  ASSERT_TRUE(stack.AwaitEvent(kEvPersonalTemplatesEnd).has_value()) << "no end of the template list";
  const std::vector<ApiEvent> all = stack.ApiEvents();
  EXPECT_LT(LastOf(all, kEvPersonalTemplates), FirstOf(all, kEvPersonalTemplatesEnd));
  std::vector<uint32_t> pageSizes;
  int templ = 0;
  auto list = std::make_unique<TMTPersonalTemplatesList_Api>();
  while (std::optional<ApiEvent> e = stack.AwaitEvent(kEvPersonalTemplates, std::chrono::milliseconds(0))) {
    TRestErrorInfo_Api error{};
    ASSERT_TRUE(e->First(&error));
    EXPECT_EQ(error.dwErrorid, kRestSuccess);
    ASSERT_TRUE(e->Second(list.get()));
    pageSizes.push_back(list->dwPersonalTemplateMemberNum);
    for (uint32_t i = 0; i < list->dwPersonalTemplateMemberNum && i < 4; ++i) {
      const TMTPersonalTemplateMember_Api& m = list->atPersonalTemplateMember[i];
      ++templ;
      SCOPED_TRACE("template " + std::to_string(templ));
      EXPECT_EQ(Text(m.achTemplateID), "t-" + std::to_string(templ));
      EXPECT_EQ(Text(m.achName), "Room template " + std::to_string(templ));
      EXPECT_EQ(m.dwBitrate, 2048u);
      EXPECT_EQ(m.bInitMute, 1);
      EXPECT_EQ(m.bInitSilence, 0);
      EXPECT_EQ(m.bVoiceActivityDetection, 1);
      EXPECT_EQ(m.bPublicConf, 1);
      EXPECT_EQ(m.dwMaxJoinMt, 192u);
      EXPECT_EQ(m.emMeetingType, mt::emRestMeetingType_Sfu) << "an RTC meeting of conference type 2";
    }
  }
  EXPECT_EQ(pageSizes, (std::vector<uint32_t>{4, kPersonalTemplates - 4}));
  EXPECT_EQ(templ, kPersonalTemplates);

  ASSERT_EQ(ZrtMt_RestGetPerTemplateByIDReq("t-1", kApiSession), 0u);
  const std::optional<ApiEvent> one = stack.AwaitEvent(kEvPersonalTemplate);
  ASSERT_TRUE(one.has_value()) << "no template by id";
  TRestErrorInfo_Api error{};
  ASSERT_TRUE(one->First(&error));
  EXPECT_EQ(error.dwErrorid, kRestSuccess);
  EXPECT_EQ(one->len2, sizeof(TMTPeronalTemplate_Api));
  auto info = std::make_unique<TMTPeronalTemplate_Api>();
  ASSERT_TRUE(one->Second(info.get()));
  EXPECT_EQ(Text(info->achTemplateID), "t-1");
  EXPECT_EQ(Text(info->achName), "Design review");
  EXPECT_EQ(info->dwBitrate, 2048u);
  EXPECT_EQ(info->dwDuration, 120u);
  EXPECT_EQ(Text(info->achPassword), "m-pass-3");
  EXPECT_EQ(Text(info->achEncryptedKey), "k-3");
  EXPECT_EQ(Text(info->achConfE164), "0512110000088");
  EXPECT_EQ(info->bJoinConfBeforeOwner, 1);
  EXPECT_EQ(info->bWaterMark, 1);
  EXPECT_EQ(info->emMeetingType, mt::emRestMeetingType_Sfu);
  EXPECT_EQ(info->dwCallTimes, 3u);
  EXPECT_EQ(info->dwCallInterval, 20u);
  EXPECT_EQ(info->bInitMute, 1);
  EXPECT_EQ(info->bVoiceActivityDetection, 1);
  EXPECT_EQ(info->dwVacInterval, 5u);
  EXPECT_EQ(info->bCascadeUpload, 1);
  EXPECT_EQ(info->bPublicConf, 1);
  EXPECT_EQ(info->dwMaxJoinMt, 192u);
  EXPECT_EQ(info->bAutoEnd, 1);
  EXPECT_EQ(Text(info->tSpeaker.achAccount), "bob");
  EXPECT_EQ(Text(info->tChairman.achAccount), "alice");
  ASSERT_EQ(info->tMix.dwMixMemberCount, 1u);
  EXPECT_EQ(Text(info->tMix.atMixMemberList[0].achAccount), "bob");
  ASSERT_EQ(info->dwVideoFormatCount, 2u);
  EXPECT_EQ(info->atVideoFormatList[0].dwFrame, 30u);
  EXPECT_EQ(info->atVideoFormatList[0].dwRate, 2048u);
  EXPECT_EQ(info->atVideoFormatList[1].dwRate, 1024u);
  ASSERT_EQ(info->dwInviteMembersNum, 2u);
  EXPECT_EQ(Text(info->atInviteMembers[0].achAccount), "bob");
  EXPECT_EQ(Text(info->atInviteMembers[1].achAccount), "0512110000002");
  EXPECT_EQ(info->atInviteMembers[1].emAccountType, mt::emAddrE164);
  EXPECT_EQ(info->tVmp.bEnable, 1);
  EXPECT_EQ(info->tVmp.bVoiceHint, 1);
  EXPECT_EQ(info->tVmp.bShowMTName, 1);
  ASSERT_EQ(info->dwVipCount, 1u);
  EXPECT_EQ(Text(info->atVipList[0].achAccount), "bob");
  EXPECT_EQ(info->tPoll.bEnable, 1);
  EXPECT_EQ(info->tPoll.dwNum, 2u);
  EXPECT_EQ(info->tPoll.dwInterval, 20u);
  ASSERT_EQ(info->tPoll.dwMemberCount, 1u);
  EXPECT_EQ(Text(info->tPoll.atMemberList[0].achAccount), "0512110000002");
  ASSERT_EQ(info->dwKeepCallingMembersNum, 1u);
  EXPECT_EQ(Text(info->atKeepCallingMembers[0].achAccount), "0512110000002");
  EXPECT_EQ(WebRequests(stack, "GET", "/api/v1/mc/personal_templates/t-1").size(), 1u);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// The platform's other services through the package: the push server's
// login (4148: success), the terminal's feedback (4157: success, error code
// 0) and the video-conference API's version (4154: error id 1000, the type
// asked for, the version and the API level the platform answered).
TEST(MgRoad, PushLoginFeedbackAndApiVersionAnswerThroughThePackage) {
  mtstacktest::WholeStackOptions options = RoadOptions(false);
  options.pushOnWeb = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().LoadRoutes("push", {"push_login"}));
  ASSERT_TRUE(stack.Web().LoadRoutes("vconf_ops", {"feedback"}));
  ASSERT_TRUE(stack.Web().LoadRoutes("meeting_more", {"api_version_vc"}));
  LogInToPlatform(stack, false);
  if (HasFatalFailure()) return;

  // The push server's login.
  TMTPushSrvReq_Api push{};
  SetText(push.achUsername, apstest::kFakeUser);
  SetText(push.achPassword, apstest::kFakePassword);
  SetText(push.achVersion, "7.0.0.1");
  SetText(push.achE164, apstest::kFakeE164);
  SetText(push.achMttype, "OrbDesk");
  SetText(push.achMtsystype, "linux");
  SetText(push.achMtsyslan, "en");
  SetText(push.achDeviceid, "orb-device-1");
  ASSERT_EQ(ZrtMt_PushSrvLoginReq(&push, kApiSession), 0u);
  std::memset(&push, 0, sizeof push);
  const std::optional<ApiEvent> pushed = stack.AwaitEvent(kEvPushLogin);
  ASSERT_TRUE(pushed.has_value()) << "no push-server login result";
  TMTPushSrvResult_Api pushResult{};
  ASSERT_TRUE(pushed->First(&pushResult));
  EXPECT_EQ(pushResult.bSuccess, 1);
  EXPECT_EQ(pushResult.dwErrorcode, 0u);
  EXPECT_FALSE(pushed->has2);
  const std::vector<webapitest::FakeRequest> pushes = WebRequests(stack, "POST", "/ns/mt/login");
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_NE(UrlDecoded(pushes[0].body).find(std::string("orb-device-1")), std::string::npos) << pushes[0].body;

  // The terminal's feedback, without a log upload.
  TMTFeedbackParam_Api feedback{};
  SetText(feedback.achContent, "The picture froze twice");
  feedback.bUploadLog = 0;
  ASSERT_EQ(ZrtMt_CreateTerminalFeedbackReq(&feedback, kApiSession), 0u);
  const std::optional<ApiEvent> fed = stack.AwaitEvent(kEvFeedback);
  ASSERT_TRUE(fed.has_value()) << "no feedback result";
  CreateTerFeedbackResult_Api fedResult{};
  ASSERT_TRUE(fed->First(&fedResult));
  EXPECT_EQ(fedResult.bSuccess, 1);
  EXPECT_EQ(fedResult.dwErrorCode, 0u);
  EXPECT_FALSE(fed->has2);
  const std::vector<webapitest::FakeRequest> feeds = WebRequests(stack, "POST", "/api/v1/ops/mt/feedback/");
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_NE(UrlDecoded(feeds[0].body).find("content=The picture froze twice"), std::string::npos) << feeds[0].body;

  // The video-conference API's version.
  ASSERT_EQ(ZrtMt_GetAPIVersionReq(mt::emVcAPIVersion, kApiSession), 0u);
  const std::optional<ApiEvent> version = stack.AwaitEvent(kEvApiVersion);
  ASSERT_TRUE(version.has_value()) << "no API version";
  TRestErrorInfo_Api error{};
  ASSERT_TRUE(version->First(&error));
  EXPECT_EQ(error.dwErrorid, kRestSuccess);
  TMTAPIVersionInfo_Api info{};
  ASSERT_TRUE(version->Second(&info));
  EXPECT_EQ(Text(info.achApitype), "vc");
  EXPECT_EQ(Text(info.achVersion), "5.2.1");
  EXPECT_EQ(info.dwApiLevel, 3u);
  EXPECT_EQ(WebRequests(stack, "GET", "/api/v1/vc/version").size(), 1u);

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
  ExpectNoSecrets(stack, {});
}

// A feedback's outcome reaches the desktop once, however it ends: a plain
// feedback the platform takes, one whose log goes up first, and one whose
// log the platform fails to take (HTTP 500).
TEST(MgRoad, AFeedbackIsAnsweredOnceHoweverItEnds) {
  WholeStack stack(RoadOptions(false));
  ASSERT_TRUE(stack.Up());
  LogInToPlatform(stack, false);
  if (HasFatalFailure()) return;
  // The log archive the desktop makes, in the stack's log folder (the only
  // place the service lets a file go up from).
  const std::string archive = stack.Base() + "/log/Log.zip";
  {
    std::ofstream out(archive, std::ios::binary);
    out << "PK\x05\x06" << std::string(18, '\0');
  }
  struct Row {
    const char* name;
    bool withLog;
    const char* uploadRoute;  // the upload's route of vconf_ops, or null: a 500
    bool success;
    size_t uploads;
  };
  const Row rows[] = {
      {"plain", false, "upload_file", true, 0},
      {"with its log", true, "upload_file", true, 1},
      {"its log refused with 500", true, nullptr, false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(stack.Web().Reset());
    if (row.uploadRoute != nullptr) {
      ASSERT_TRUE(stack.Web().LoadRoutes("vconf_ops", {row.uploadRoute, "feedback"}));
    } else {
      ASSERT_TRUE(stack.Web().LoadRoutes("vconf_ops", {"feedback"}));
      ASSERT_TRUE(stack.Web().AddRoute(R"({"method": "POST", "path": "/api/v1/ops/files/", "status": 500,
                                           "body": "{\"success\": false}"})"));
    }
    TMTFeedbackParam_Api feedback{};
    SetText(feedback.achContent, "The picture froze twice");
    feedback.bUploadLog = row.withLog ? 1 : 0;
    if (row.withLog) SetText(feedback.achFilePath, archive);
    ASSERT_EQ(ZrtMt_CreateTerminalFeedbackReq(&feedback, kApiSession), 0u);
    const std::optional<ApiEvent> fed = stack.AwaitEvent(kEvFeedback);
    ASSERT_TRUE(fed.has_value()) << "no feedback result";
    CreateTerFeedbackResult_Api result{};
    ASSERT_TRUE(fed->First(&result));
    EXPECT_EQ(result.bSuccess, row.success ? 1 : 0);
    EXPECT_EQ(stack.PendingEvents(kEvFeedback).size(), 0u) << "the outcome came more than once";
    EXPECT_EQ(WebRequests(stack, "POST", "/api/v1/ops/files/").size(), row.uploads);
    EXPECT_EQ(WebRequests(stack, "POST", "/api/v1/ops/mt/feedback/").size(), row.success ? 1u : 0u);
  }
  EXPECT_EQ(stack.StopAll(), 0);
}

}  // namespace
}  // namespace mg_road
