// The meeting-management and IM adapters on the whole stack, through the
// adapter owner only: the owner starts the stack, the client API with its
// packages and session 1; the road calls CMeetingCtrl's and CImCtrl's
// requests as the desktop's models do and reads what comes back as the
// notifications the adapters post, named by their event numbers. Behind
// them the real REST service against the fake web API's meeting routes,
// and the real IM service against a prosody of the test with xmpp_peer as
// the other party. The component log keeps no secret and no ERROR line.

#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "im_peers.h"
#include "owner_road.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/mtapi.h"
#include "mtc/ctrl/imctrl.h"
#include "mtc/ctrl/loginctrl.h"
#include "mtc/ctrl/meetingctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"

namespace ctrl_mg_road {
namespace {

using mtstacktest::ApiNote;
using mtstacktest::PositionsOf;
using mtstacktest::RestError;
using mtstacktest::SignInToPlatformApi;
using mtstacktest::SetText;
using mtstacktest::Text;
using mtstacktest::WholeStack;
using mtstacktest::WholeStackOptions;
using xmpptest::Cmd;
namespace fs = std::filesystem;

constexpr uint32_t kRestOk = mtstacktest::kRestSuccess;

// The meetings the fake web API lists for the week of the road: more than
// two pages of the REST service's four.
constexpr int kListedMeetings = 9;
constexpr uint32_t kMeetingsPage = 4;
constexpr char kWeekStart[] = "2026-12-28T00:00:00+08:00";
constexpr char kWeekEnd[] = "2027-01-03T23:59:59+08:00";
// The state the desktop asks the list for.
constexpr uint32_t kListState = 2;

// The instant conference the desktop creates.
constexpr char kConfName[] = "Ctrl mg road standup";

// The type encoding of the conference's two ids as the adapter boxes them.
constexpr char kConfIdsEncoding[] = "{tagRestConfInfo_Api=[33c][33c]}";

std::string MeetingName(int n) { return "Ctrl road meeting " + std::to_string(n); }
std::string MeetingConfId(int n) {
  char id[16];
  std::snprintf(id, sizeof id, "05121199904%02d", n);
  return id;
}

// The meeting API's list of the week: kListedMeetings meetings, each with
// the fields the REST service reads, the fake's user as their creator.
std::string MeetingsRoute() {
  Json::Value body;
  body["success"] = true;
  body["total"] = kListedMeetings;
  Json::Value& meetings = body["meetings"];
  meetings = Json::Value(Json::arrayValue);
  for (int n = 1; n <= kListedMeetings; ++n) {
    Json::Value m;
    m["name"] = MeetingName(n);
    m["conf_id"] = MeetingConfId(n);
    m["meeting_id"] = "ctrl-road-m-" + std::to_string(n);
    m["start_time"] = "2026-12-29T09:00:00+08:00";
    m["end_time"] = "2026-12-29T10:00:00+08:00";
    m["state"] = 1;
    m["video"] = 1;
    Json::Value creator;
    creator["name"] = apstest::kFakeUser;
    creator["account"] = apstest::kFakeUser;
    creator["account_type"] = 1;
    creator["telephone"] = "";
    creator["mobile"] = "";
    m["creator"] = creator;
    meetings.append(m);
  }
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  Json::Value route;
  route["method"] = "GET";
  route["path"] = "/api/v1/mc/meetings";
  route["status"] = 200;
  route["body"] = Json::writeString(writer, body);
  return Json::writeString(writer, route);
}

// The platform sign-in as the login model runs it, through the owner: the
// modules, the address server's login with the RTC registration, then the
// account token through the meeting adapter ("4072": the result record
// alone, error id 1000; the fake web API was asked for it) and the
// platform's web API login ("1406"). An instant conference through the
// meeting adapter gives "4121" with the fake's conference and meeting ids
// under "TRestConfInfo_Api"; the meetings of a week give their pages
// "4170" in the platform's order and "4171" after the last.
TEST(CtrlMgRoad, TokenCreatedConferenceAndMeetingsListComeBackThroughTheMeetingAdapter) {
  WholeStack stack(WholeStackOptions::Owner(false));
  ASSERT_TRUE(stack.Up());
  ASSERT_TRUE(stack.Web().SetRoutes(WholeStack::WebRoutes(MeetingsRoute())));
  ASSERT_NO_FATAL_FAILURE(stack.LogInThroughOwner());
  CMeetingCtrl* mg = MtEntityPtr()->GetMeetingCtrl();
  ASSERT_NE(mg, nullptr);

  // ---- the account token
  ASSERT_EQ(mg->RestGetPlatformAccountTokenReq(stack.Web().Host().c_str()), 0u);
  const std::optional<ApiNote> token = stack.AwaitNote("4072");
  ASSERT_TRUE(token.has_value()) << "no 4072";
  EXPECT_EQ(token->Keys(), std::vector<std::string>{"TRestErrorInfo_Api"});
  TRestErrorInfo_Api tokenError{};
  ASSERT_TRUE(token->Get("TRestErrorInfo_Api", &tokenError));
  ASSERT_EQ(tokenError.dwErrorid, kRestOk) << Text(tokenError.achErrorinfo);
  EXPECT_EQ(mtstacktest::WebRequests(stack, "POST", "/api5/accountToken").size(), 1u);
  ASSERT_NO_FATAL_FAILURE(SignInToPlatformApi(stack));

  // ---- an instant conference: "4121" with the result and both ids the
  // platform gave, under the key of the ids' record.
  auto conf = std::make_unique<TMTInstantConference_Api>();
  std::memset(conf.get(), 0, sizeof *conf);
  SetText(conf->achName, kConfName);
  conf->dwDuration = 60;
  conf->dwBitrate = 1024;
  TMTInviteMember_Api& member = conf->atInviteMembers[conf->dwInviteMemberNum++];
  SetText(member.achName, apstest::kFakeE164);
  SetText(member.achAccount, apstest::kFakeE164);
  ASSERT_EQ(mg->RestCreateConferenceReq(conf.get()), 0u);
  conf.reset();  // the entry converted the record during the call
  const std::optional<ApiNote> created = stack.AwaitNote("4121");
  ASSERT_TRUE(created.has_value()) << "no 4121";
  EXPECT_EQ(created->Keys(), (std::vector<std::string>{"TRestErrorInfo_Api", "TRestConfInfo_Api"}));
  EXPECT_EQ(RestError(*created), kRestOk);
  RestConfInfo_Api ids{};
  ASSERT_TRUE(created->Get("TRestConfInfo_Api", &ids));
  EXPECT_EQ(Text(ids.achConfId), mtstacktest::kCreatedConfId);
  EXPECT_EQ(Text(ids.achMeetingId), mtstacktest::kCreatedMeetingId);
  EXPECT_EQ(created->Find("TRestConfInfo_Api")->encoding(), kConfIdsEncoding);
  const std::vector<webapitest::FakeRequest> posts = mtstacktest::WebRequests(stack, "POST", "/api/v1/mc/confs");
  ASSERT_EQ(posts.size(), 1u);

  // ---- the meetings of a week: the pages "4170" (four meetings each, the
  // last the rest) in the platform's order, then "4171" without user
  // information, after every page.
  TMTMeetingListParam_Api query{};
  SetText(query.achStarTime, kWeekStart);
  SetText(query.achEndTime, kWeekEnd);
  query.dwStart = 0;
  query.dwCount = kListedMeetings;
  query.dwState = kListState;
  ASSERT_EQ(mg->RestGetMeetingsListReq(query), 0u);
  const std::optional<ApiNote> end = stack.AwaitNote("4171");
  ASSERT_TRUE(end.has_value()) << "no 4171";
  EXPECT_EQ(end->info, nullptr) << "the end marker carries no user information";
  const std::vector<ApiNote> all = stack.Notes();
  const std::vector<size_t> pages = PositionsOf(all, "4170");
  const std::vector<size_t> ends = PositionsOf(all, "4171");
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_EQ(pages.size(), 3u) << "9 meetings in pages of " << kMeetingsPage;
  std::vector<std::string> names;
  std::vector<std::string> confIds;
  std::vector<uint32_t> counts;
  for (const size_t at : pages) {
    EXPECT_LT(at, ends[0]) << "a page after the end marker";
    const ApiNote& page = all[at];
    EXPECT_EQ(page.Keys(), (std::vector<std::string>{"TRestErrorInfo_Api", "TMTMeetingsList_Api"}));
    EXPECT_EQ(RestError(page), kRestOk);
    auto list = std::make_unique<TMTMeetingsList_Api>();
    ASSERT_TRUE(page.Get("TMTMeetingsList_Api", list.get()));
    EXPECT_EQ(list->dwTotal, static_cast<uint32_t>(kListedMeetings));
    counts.push_back(list->dwCount);
    for (uint32_t i = 0; i < std::min<uint32_t>(list->dwCount, kMeetingsPage); ++i) {
      names.push_back(Text(list->atMeetings[i].achName));
      confIds.push_back(Text(list->atMeetings[i].achConfID));
    }
  }
  EXPECT_EQ(counts, (std::vector<uint32_t>{4, 4, 1}));
  std::vector<std::string> wantNames;
  std::vector<std::string> wantIds;
  for (int n = 1; n <= kListedMeetings; ++n) {
    wantNames.push_back(MeetingName(n));
    wantIds.push_back(MeetingConfId(n));
  }
  EXPECT_EQ(names, wantNames);
  EXPECT_EQ(confIds, wantIds);
  // The desktop's query reached the platform: its count and its state.
  const std::vector<webapitest::FakeRequest> lists = mtstacktest::WebRequests(stack, "GET", "/api/v1/mc/meetings");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_NE(lists[0].query.find("count=" + std::to_string(kListedMeetings)), std::string::npos) << lists[0].query;
  EXPECT_NE(lists[0].query.find("state=" + std::to_string(kListState)), std::string::npos) << lists[0].query;

  EXPECT_EQ(stack.StopAll(), 0);
  mtstacktest::ExpectCleanLog(stack);
}

// ---- IM ------------------------------------------------------------------------

constexpr char kAlicePwd[] = "Alice-ctrl-mg-road-3131";
constexpr char kBobPwd[] = "Bob-ctrl-mg-road-4242";
// The file bob sends, and how long its transfer may take on a loaded
// machine.
constexpr char kFileName[] = "ctrl-road-notes.bin";
constexpr size_t kFileBytes = 48 * 1024;
constexpr std::chrono::milliseconds kFileWait = std::chrono::seconds(60);
// How far the time the IM service reports may be from the server's answer
// it keeps (the seconds since, on a loaded machine), and the server's from
// this machine's (prosody runs here).
constexpr long long kClockSlackSec = 5;
// The IM client's line of the server's answer to its time query.
constexpr char kServerTimeLine[] = "[XmppSyncTimeTask] server time ";

std::string Pattern(size_t n) {
  std::string out(n, '\0');
  uint32_t x = 0x2545F491u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The IM module started through the service-configuration adapter, as the
// owner's EnableServiceModules does: "1175", success, naming it.
void StartIm(WholeStack& stack) {
  ASSERT_EQ(MtEntityPtr()->GetServiceCfgCtrl()->SrvStartCmd("im", mtstacktest::kApiSession), 0u);
  const std::optional<ApiNote> started = stack.AwaitNote("1175", [](const ApiNote& n) {
    TSrvKeepLiveInfo_Api info{};
    return n.Get("TSrvKeepLiveInfo_Api", &info) && Text(info.achSysalias) == "im";
  });
  ASSERT_TRUE(started.has_value()) << "no start result of im";
  int32_t ok = 0;
  EXPECT_TRUE(started->Get("BOOL32", &ok));
  ASSERT_EQ(ok, 1);
}

// The server's time as the IM client's last answer to its time query gives
// it in the component log; none before the answer.
std::optional<long long> LoggedServerTime(const WholeStack& stack) {
  const std::string log = stack.ComponentLog();
  const size_t at = log.rfind(kServerTimeLine);
  if (at == std::string::npos) return std::nullopt;
  return std::atoll(log.c_str() + at + std::strlen(kServerTimeLine));
}

// The TImComm_Api of an IM notification (zero when it has none).
TImComm_Api Comm(const ApiNote& note) {
  TImComm_Api c{};
  EXPECT_TRUE(note.Get("TImComm_Api", &c)) << note.name;
  return c;
}

// alice logged in through the IM adapter ("5029") and ready ("5132"): the
// server's time through CImCtrl::ImGetServerTimeReq ("5154": its time in
// the common record, within seconds of this machine's, as prosody runs
// here); then the save folder through CImCtrl::ImSetFileSavePathReq
// ("5087"), and a file bob offers, accepted without a path of its own, is
// saved in that folder byte for byte, and "5083" names it there.
TEST(CtrlMgRoad, ServerTimeAndAFileSavedInTheFolderSetThroughTheImAdapter) {
  const mtstacktest::ImRoadDir roadDir("ctrl_mg_road_",
                                       {"alice_login", "alice_files", "bob_save", "bob_tmp", "bob_pic", "bob_src"});
  const fs::path& dir = roadDir.path();

  xmpptest::Prosody server(mtstacktest::FriendsServerOptions(kAlicePwd, kBobPwd));
  ASSERT_NO_FATAL_FAILURE(mtstacktest::StartFriendsServer(server, kAlicePwd, kBobPwd));

  WholeStack stack(mtstacktest::OwnerOnServer(server));
  ASSERT_TRUE(stack.Up());
  ASSERT_NO_FATAL_FAILURE(StartIm(stack));
  xmpptest::JsonPeer bob;
  ASSERT_NO_FATAL_FAILURE(mtstacktest::StartBob(bob, server.Port(), kBobPwd, roadDir.Bob()));

  CImCtrl* im = MtEntityPtr()->GetImCtrl();
  ASSERT_NE(im, nullptr);
  TImUserLogin_Api login{};
  mtstacktest::FillAliceLogin(login, server.Port(), kAlicePwd, (dir / "alice_login").string());
  ASSERT_EQ(im->ImUserLoginReq(&login), 0u);
  std::memset(&login, 0, sizeof login);
  const std::optional<ApiNote> logged = stack.AwaitNote("5029");
  ASSERT_TRUE(logged.has_value()) << "no 5029";
  ASSERT_EQ(Comm(*logged).dwErrID, 0u);
  const uint32_t handle = Comm(*logged).dwHandle;
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(im->ImSetReadyReq(handle), 0u);
  ASSERT_TRUE(stack.AwaitNote("5132").has_value()) << "no 5132";

  // ---- the server's time: the client asks it at the login; the answer
  // the adapter posts is that time, counted on since.
  std::optional<long long> answered;
  ASSERT_TRUE(stack.PumpUntil([&] { return (answered = LoggedServerTime(stack)).has_value(); }))
      << "the IM client's time query got no answer";
  EXPECT_NEAR(*answered, static_cast<long long>(std::time(nullptr)), kClockSlackSec);
  ASSERT_EQ(im->ImGetServerTimeReq(handle), 0u);
  const std::optional<ApiNote> time = stack.AwaitNote("5154");
  ASSERT_TRUE(time.has_value()) << "no 5154";
  EXPECT_EQ(time->Keys(), std::vector<std::string>{"TImComm_Api"});
  const TImComm_Api timeComm = Comm(*time);
  EXPECT_EQ(timeComm.dwErrID, 0u);
  EXPECT_GE(static_cast<long long>(timeComm.dwParam), *answered);
  EXPECT_LE(static_cast<long long>(timeComm.dwParam), *answered + kClockSlackSec);

  // ---- the save folder, then bob's file into it
  const fs::path folder = dir / "alice_files";
  ASSERT_EQ(im->ImSetFileSavePathReq(handle, folder.string().c_str()), 0u);
  const std::optional<ApiNote> saved = stack.AwaitNote("5087");
  ASSERT_TRUE(saved.has_value()) << "no 5087";
  EXPECT_EQ(Comm(*saved).dwErrID, 0u);

  const std::string bytes = Pattern(kFileBytes);
  const fs::path src = dir / "bob_src" / kFileName;
  ASSERT_TRUE(WriteAll(src, bytes));
  Json::Value send = Cmd("send_file");
  send["to"] = "alice@localhost/pc";
  send["kind"] = 0;
  send["path"] = src.string();
  send["size"] = static_cast<Json::UInt64>(kFileBytes);
  ASSERT_EQ(bob.Call(send)["result"].asUInt(), 0u);
  const std::optional<ApiNote> offered = stack.AwaitNote("5081");
  ASSERT_TRUE(offered.has_value()) << "no 5081";
  const TImComm_Api offerComm = Comm(*offered);
  const uint64_t session = offerComm.qwParam;
  ASSERT_NE(session, 0u);
  TImFileShareOfferInfo_Api offer{};
  ASSERT_TRUE(offered->Get("TImFileShareOfferInfo_Api", &offer));
  EXPECT_EQ(Text(offer.achFilename), kFileName);
  EXPECT_EQ(offer.dwFilesize, kFileBytes);

  // Accepted as the chat model accepts it: to the folder set before.
  ASSERT_EQ(im->ImAcceptFileReq(handle, session, 1, 0, ""), 0u);
  const auto ofSession = [&](const ApiNote& n) {
    TImComm_Api c{};
    return n.Get("TImComm_Api", &c) && c.qwParam == session;
  };
  const std::optional<ApiNote> accepted = stack.AwaitNote("5079", ofSession);
  ASSERT_TRUE(accepted.has_value()) << "no 5079";
  EXPECT_EQ(Comm(*accepted).dwErrID, 0u);
  const std::optional<ApiNote> complete = stack.AwaitNote("5083", ofSession, kFileWait);
  ASSERT_TRUE(complete.has_value()) << "no 5083";
  EXPECT_EQ(complete->Keys(), (std::vector<std::string>{"TImComm_Api", "FileShare"}));
  const mtc::platform::Box* named = complete->Find("FileShare");
  ASSERT_NE(named, nullptr);
  const std::string path(reinterpret_cast<const char*>(named->data()),
                         strnlen(reinterpret_cast<const char*>(named->data()), named->size()));
  EXPECT_EQ(fs::path(path), folder / kFileName);
  EXPECT_TRUE(ReadAll(folder / kFileName) == bytes) << "the saved file differs from bob's";

  ASSERT_EQ(im->ImLogOutCmd(handle), 0u);
  EXPECT_TRUE(stack.AwaitNote("5097").has_value()) << "no 5097";
  bob.Call(Cmd("quit"));
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_TRUE(stack.StopFakes());
  for (const auto& [file, text] : stack.BaseFiles()) {
    EXPECT_EQ(text.find(kAlicePwd), std::string::npos) << file;
  }
  mtstacktest::ExpectCleanLog(stack);
}

}  // namespace
}  // namespace ctrl_mg_road
