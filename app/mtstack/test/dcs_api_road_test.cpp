// The data conference on the whole stack, through the client API only: the
// desktop's real client API in this process (session 1, the packages started
// with it, the data-conference package last), the real terminal service's
// data-conference routes, the real data-conference service and its
// WebSocket client over wss to the fake data-conference server, and the
// fake's web server (HTTPS with the test CA) that holds the boards' files.
// The road logs in at the address server and at the data-conference server,
// creates a conference, opens a board, draws a line and gets it back, gets
// another member's line, replays the board's cached elements from the web
// server, uploads a picture with the login's token, logs out and uploads
// once more without it. The observer gets every result as the desktop's
// adapter does; neither the token nor a password is in a log, and no line
// is an ERROR line.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "dcs_road_records.h"
#include "httpstack/httpstack.h"
#include "mtapi/mtapi_dcs.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structdcs.pb.h"
#include "zurtest/temp_dir.h"

namespace dcs_api_road {
namespace {

using namespace mtstacktest::road;
using mtstacktest::Compact;
using mtstacktest::ExpectSameLine;
using mtstacktest::LineJson;

// Observer events of the road.
constexpr uint32_t kEvLogin = 8032;          // TDCSResult_Api
constexpr uint32_t kEvLogout = 8033;         // TDCSResult_Api
constexpr uint32_t kEvConfCreated = 8034;    // TDCSCreateConfResult_Api
constexpr uint32_t kEvBoardCreated = 8048;   // TDCSBoardResult_Api, TDCSBoardInfo_Api
constexpr uint32_t kEvLineNtf = 8065;        // TDCSOperContent_Api, TDCSWbLineOperInfo_Api
constexpr uint32_t kEvRectangleNtf = 8067;   // TDCSOperContent_Api, TDCSWbRectangleOperInfo_Api
constexpr uint32_t kEvPencilNtf = 8068;      // TDCSOperContent_Api, TDCSWbPencilOperInfo_Api
constexpr uint32_t kEvOperNtfLast = 8087;    // the last operation notice
constexpr uint32_t kEvLineRsp = 8088;        // TDCSOperContent_Api, TDCSWbLineOperInfo_Api
constexpr uint32_t kEvLoginConnect = 8115;   // TDCSConnectResult_Api
constexpr uint32_t kEvUploaded = 8121;       // TDCSFileLoadResult_Api
constexpr uint32_t kEvDownloaded = 8122;     // TDCSFileLoadResult_Api
constexpr uint32_t kEvReplayBegin = 8123;    // char[65] tab id, uint32 the first element's sequence
constexpr uint32_t kEvReplayEnd = 8124;      // TDcsCacheElementParseResult_Api

constexpr char kConfE164[] = "0512119997101";
constexpr char kConfName[] = "Api road whiteboard";
constexpr char kTab[] = "api-road-tab-1";
constexpr char kBoardName[] = "Api road board";
// The fake's number for the first user that registers with it.
constexpr char kDrawerE164[] = "1000000000001";

// The "msgtype" of each text the fake received, oldest first ("?" for one that is no JSON object).
std::vector<std::string> MsgTypes(const std::vector<mtdcstest::DcsFrame>& frames) {
  std::vector<std::string> out;
  for (const mtdcstest::DcsFrame& f : frames) {
    Json::Value root;
    out.push_back(mtdcsentity::ParseEntityJson(f.text, &root) && root.isObject() ? root["msgtype"].asString()
                                                                                   : std::string("?"));
  }
  return out;
}

// One received text as JSON (null when it is not).
Json::Value FrameJson(const mtdcstest::DcsFrame& frame) {
  Json::Value root;
  if (!mtdcsentity::ParseEntityJson(frame.text, &root)) return Json::Value();
  return root;
}

TDCSOperReq_Api OperReq() { return mtstacktest::OperReq(kConfE164, kTab); }

TDCSWbLineOperInfo_Api DrawnLine() {
  return mtstacktest::DrawnLine(kTab, "7a2b3c4d-5e6f-4a1b-8c2d-3e4f5a6b7c8d", {10, -20, 300, 400}, 3, 0xFF112233u);
}

// The text payload of an event (up to its NUL).
std::string TextPayload(const std::vector<uint8_t>& data) {
  const auto end = std::find(data.begin(), data.end(), uint8_t{0});
  return std::string(data.begin(), end);
}

// The file transfer's record: path, tab id and the element-cache flag.
TDCSFileInfo_Api FileInfo(const std::string& path, int32_t elementCache, int32_t size) {
  return mtstacktest::FileInfo(path, kTab, elementCache, size);
}

// The Cookie header carries SSO_COOKIE_KEY with `token`.
bool CarriesToken(const std::string& cookie, const std::string& token) {
  return cookie.find("SSO_COOKIE_KEY=" + token) != std::string::npos;
}

TEST(DcsApiRoadTest, LoginCreateDrawReplayUploadAndLogoutThroughTheClientApi) {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = false;
  options.dcs = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  ASSERT_EQ(ZrtMt_DCSIsInited(), 1u) << "the data-conference package starts with the client API";
  ASSERT_EQ(CheckDcsSession(kApiSession), 0u);
  mtdcstest::FakeDcs& dcs = stack.Dcs();
  // The boards' web server speaks HTTPS with the run's test CA (the
  // process's HTTP stack trusts it for this road only).
  const mtstacktest::TrustDcsWebCa trustCa(dcs);
  zurtest::TempDir files;

  // The data-conference service, started as the desktop starts it; it
  // reports no start result: its start line tells it is up (subscribed).
  ASSERT_EQ(ZrtMt_SrvStartCmd("dcs", kApiSession), 0u);
  ASSERT_TRUE(stack.PumpUntil([&] { return stack.ComponentLog().find("[StartMtDcs]...") != std::string::npos; }))
      << "the data-conference service did not start";
  // It reads the platform login's account.
  ASSERT_TRUE(mtstacktest::LoggedInAtAddressServer(stack));

  // Login over wss: 8032 with success, 8115 with the connection's success.
  TDCSRegInfo_Api reg = mtstacktest::DcsRegInfo(dcs.TlsPort());
  ASSERT_EQ(ZrtMt_DCSLoginSrvReq(&reg, kApiSession), 0u);
  const std::optional<ApiEvent> login = stack.AwaitEvent(kEvLogin);
  ASSERT_TRUE(login.has_value()) << dcs.Log();
  TDCSResult_Api loginResult{};
  ASSERT_TRUE(login->First(&loginResult));
  EXPECT_EQ(loginResult.bSuccess, 1);
  EXPECT_FALSE(login->has2);
  EXPECT_EQ(login->session, kApiSession);
  const std::optional<ApiEvent> connected = stack.AwaitEvent(kEvLoginConnect);
  ASSERT_TRUE(connected.has_value()) << "no 8115";
  TDCSConnectResult_Api connect{};
  ASSERT_TRUE(connected->First(&connect));
  EXPECT_EQ(connect.bSuccess, 1);
  EXPECT_EQ(connect.emErrorcode, mt::emLoginSuccess);
  std::vector<mtdcstest::DcsFrame> frames = dcs.WaitFramesOf("MT_DCS_USER_REGIST_REQ", 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].conn, "login");
  EXPECT_EQ(FrameJson(frames[0])["username"].asString(), apstest::kFakeUser) << "the platform login's user";

  // Create: the address, the conference connection and the join reach the
  // fake, 8034 comes back with the conference.
  auto create = mtstacktest::DcsCreateConf(kConfE164, kConfName, apstest::kFakeE164);
  ASSERT_EQ(ZrtMt_DCSCreateConfReq(create.get(), kApiSession), 0u);
  const std::optional<ApiEvent> created = stack.AwaitEvent(kEvConfCreated);
  ASSERT_TRUE(created.has_value()) << dcs.Log();
  TDCSCreateConfResult_Api conf{};
  ASSERT_TRUE(created->First(&conf));
  EXPECT_EQ(conf.bSuccess, 1);
  EXPECT_EQ(Text(conf.achConfe164), kConfE164);
  EXPECT_EQ(Text(conf.achConfname), kConfName);
  // The service keeps the conference in its state.
  EXPECT_TRUE(stack.PumpUntil([] { return mtstacktest::Stored<mt::TDCSSrvState>("emMt_Rt_DCSSrvState").in_conf(); }));
  EXPECT_EQ(mtstacktest::Stored<mt::TDCSSrvState>("emMt_Rt_DCSSrvState").conf_e164(), kConfE164);
  EXPECT_EQ(MsgTypes(dcs.Frames()), (std::vector<std::string>{"MT_DCS_USER_REGIST_REQ", "MT_DCS_CREATE_CONF_REQ",
                                                              "MT_DCS_GET_CONFADDR_REQ", "MT_DCS_JOIN_CONF_REQ"}));
  frames = dcs.FramesOf("MT_DCS_JOIN_CONF_REQ");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].conn, "conf");
  // The token the fake gave, as the service's create request carries it.
  frames = dcs.FramesOf("MT_DCS_CREATE_CONF_REQ");
  ASSERT_EQ(frames.size(), 1u);
  const std::string token = FrameJson(frames[0])["account_token"].asString();
  ASSERT_EQ(token.size(), 32u) << "the create request carries the token";

  // A board: 8048 with its URLs on the fake's web server.
  auto board = mtstacktest::DcsNewBoard(kConfE164, kBoardName, kTab, kDrawerE164);
  ASSERT_EQ(ZrtMt_DCSNewWhiteBoardReq(board.get(), kApiSession), 0u);
  const std::optional<ApiEvent> opened = stack.AwaitEvent(kEvBoardCreated);
  ASSERT_TRUE(opened.has_value()) << dcs.Log();
  TDCSBoardResult_Api boardResult{};
  ASSERT_TRUE(opened->First(&boardResult));
  EXPECT_EQ(boardResult.bSuccess, 1);
  EXPECT_EQ(Text(boardResult.achConfe164), kConfE164);
  EXPECT_EQ(Text(boardResult.achTabid), kTab);
  auto boardInfo = std::make_unique<TDCSBoardInfo_Api>();
  ASSERT_TRUE(opened->Second(boardInfo.get()));
  EXPECT_EQ(Text(boardInfo->achTabid), kTab);
  EXPECT_EQ(Text(boardInfo->achWbname), kBoardName);
  const std::string boardBase = dcs.WebBaseUrl() + "/dcs/" + kConfE164 + "/" + kTab;
  const std::string elementUrl = Text(boardInfo->achElementurl);
  const std::string uploadUrl = Text(boardInfo->achUploadurl);
  EXPECT_EQ(elementUrl, boardBase + "/element");
  EXPECT_EQ(uploadUrl, boardBase + "/upload");
  ASSERT_EQ(dcs.WaitFramesOf("MT_DCS_NEW_WHITEBOARD_REQ", 1).size(), 1u);

  // A drawn line reaches the fake as the entity of a draw request and comes
  // back as 8088: the same line with the server's sequence and the drawer.
  const TDCSOperReq_Api head = OperReq();
  const TDCSWbLineOperInfo_Api line = DrawnLine();
  ASSERT_EQ(ZrtMt_DCSOperLineOperInfoCmd(&head, &line, kApiSession), 0u);
  const std::optional<ApiEvent> drawn = stack.AwaitEvent(kEvLineRsp);
  ASSERT_TRUE(drawn.has_value()) << dcs.Log();
  TDCSOperContent_Api content{};
  ASSERT_TRUE(drawn->First(&content));
  EXPECT_EQ(content.emOper, mt::emWbLineOperInfo);
  EXPECT_EQ(Text(content.achConfe164), kConfE164);
  EXPECT_EQ(Text(content.achTabid), kTab);
  EXPECT_EQ(content.dwWbpageid, 1u);
  EXPECT_EQ(content.dwMsgsequence, 1u);
  EXPECT_EQ(content.dwMsgid, 1u);
  EXPECT_EQ(Text(content.achFrome164), kDrawerE164);
  EXPECT_EQ(content.dwReserved, 0) << "a live operation, not a cached element";
  TDCSWbLineOperInfo_Api back{};
  ASSERT_TRUE(drawn->Second(&back));
  ExpectSameLine(back, line);
  frames = dcs.FramesOf("MT_DCS_DRAWENTITY_REQ");
  ASSERT_EQ(frames.size(), 1u);
  {
    const Json::Value draw = FrameJson(frames[0]);
    EXPECT_EQ(draw["whiteboard"]["wbindex"].asString(), kTab);
    std::string plain;
    ASSERT_EQ(mtdcsentity::UncompressEntityData(draw["entity"]["data"].asString(), &plain), 0);
    Json::Value entity;
    ASSERT_TRUE(mtdcsentity::ParseEntityJson(plain, &entity)) << plain;
    EXPECT_EQ(entity["oper"].asInt(), 0);
    EXPECT_EQ(entity["tabid"].asString(), kTab);
    EXPECT_EQ(entity["line"]["beginpt"]["posx"].asInt(), 10);
    EXPECT_EQ(entity["line"]["endpt"]["posy"].asInt(), 400);
    EXPECT_EQ(entity["line"]["rgb"].asUInt(), 0xFF112233u);
  }

  // Another member's line, from the fake: 8065 with the member's number.
  ASSERT_TRUE(dcs.Notify("conf", "DCS_MT_DRAWENTITY_NTF",
                         Compact([] {
                           Json::Value overlay(Json::objectValue);
                           overlay["entity"]["data"] =
                               mtdcsentity::CompressEntityData(Compact(LineJson(kTab, "guest-line-1", -5, 7, 120, 240)));
                           return overlay;
                         }())));
  const std::optional<ApiEvent> guestLine = stack.AwaitEvent(kEvLineNtf);
  ASSERT_TRUE(guestLine.has_value()) << dcs.Log();
  ASSERT_TRUE(guestLine->First(&content));
  EXPECT_EQ(content.emOper, mt::emWbLineOperInfo);
  EXPECT_EQ(Text(content.achTabid), kTab);
  EXPECT_EQ(content.dwMsgsequence, 2u);
  EXPECT_EQ(Text(content.achFrome164), mtdcstest::kFakeDcsGuestE164);
  EXPECT_EQ(content.dwReserved, 0);
  ASSERT_TRUE(guestLine->Second(&back));
  EXPECT_EQ(Text(back.tLine.tEntity.achEntityid), "guest-line-1");
  EXPECT_EQ(back.tLine.tBeginpt.iPosx, -5);
  EXPECT_EQ(back.tLine.tEndpt.iPosy, 240);
  EXPECT_EQ(back.tLine.dwLinewidth, 5u);

  // The board's cached elements on the web server: an index of two element
  // files, the second listed first; the first file holds a line (page 0) and
  // a pencil (page 1), the second a rectangle.
  const std::string filesPath = mtstacktest::ElementFilesPath(kConfE164, kTab);
  for (const mtstacktest::WebFile& file : mtstacktest::CachedElementFiles(kConfE164, kTab, kDrawerE164)) {
    ASSERT_TRUE(dcs.PutWebFile(file.path, file.body));
  }
  const size_t replayMark = stack.ApiEvents().size();
  const std::string indexPath = files.path() + "/element-index";
  const TDCSFileInfo_Api indexInfo = FileInfo(indexPath, 1, 0);
  EXPECT_EQ(ZrtMt_DCSDownloadFileReq(elementUrl.c_str(), &indexInfo, kApiSession), 1u);
  const std::optional<ApiEvent> ended = stack.AwaitEvent(kEvReplayEnd);
  ASSERT_TRUE(ended.has_value()) << "no end of the replay; web requests: " << dcs.WebRequests().size();
  TDcsCacheElementParseResult_Api replay{};
  ASSERT_TRUE(ended->First(&replay));
  EXPECT_EQ(Text(replay.achTabid), kTab);
  EXPECT_EQ(replay.dwMsgSequence, 13u);
  EXPECT_EQ(replay.bSuccess, 1);
  {
    // The download's result, the begin, the elements in file order, the end.
    std::vector<ApiEvent> all = stack.ApiEvents();
    all.erase(all.begin(), all.begin() + static_cast<long>(replayMark));
    std::vector<ApiEvent> chain;
    for (const ApiEvent& e : all) {
      const bool oper = e.id >= kEvLineNtf && e.id <= kEvOperNtfLast;
      if (oper || e.id == kEvDownloaded || e.id == kEvReplayBegin || e.id == kEvReplayEnd) chain.push_back(e);
    }
    std::vector<uint32_t> ids;
    for (const ApiEvent& e : chain) ids.push_back(e.id);
    ASSERT_EQ(ids, (std::vector<uint32_t>{kEvDownloaded, kEvReplayBegin, kEvLineNtf, kEvPencilNtf, kEvRectangleNtf,
                                          kEvReplayEnd}));
    TDCSFileLoadResult_Api loaded{};
    ASSERT_TRUE(chain[0].First(&loaded));
    EXPECT_EQ(loaded.bSuccess, 1);
    EXPECT_EQ(loaded.bElementfile, 1);
    EXPECT_EQ(Text(loaded.achFilenamepath), indexPath);
    EXPECT_EQ(Text(loaded.achTabid), kTab);
    EXPECT_EQ(TextPayload(chain[1].data1), kTab);
    uint32_t firstSequence = 0;
    ASSERT_TRUE(chain[1].Second(&firstSequence));
    EXPECT_EQ(firstSequence, 11u);
    const uint32_t sequences[] = {11, 12, 13};
    const uint32_t pages[] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(chain[2 + i].First(&content));
      EXPECT_EQ(content.dwReserved, 1) << "a cached element";
      EXPECT_EQ(content.dwMsgsequence, sequences[i]);
      EXPECT_EQ(content.dwWbpageid, pages[i]);
      EXPECT_EQ(Text(content.achTabid), kTab);
    }
    ASSERT_TRUE(chain[2].Second(&back));
    EXPECT_EQ(Text(back.tLine.tEntity.achEntityid), "cached-line");
    EXPECT_EQ(back.tLine.tEndpt.iPosy, 4);
    auto pencil = std::make_unique<TDCSWbPencilOperInfo_Api>();
    ASSERT_TRUE(chain[3].Second(pencil.get()));
    EXPECT_EQ(Text(pencil->tPencil.tEntity.achEntityid), "cached-pencil");
    EXPECT_EQ(pencil->tPencil.dwCount, 3u);
    EXPECT_EQ(pencil->tPencil.atList[2].iPosy, 40);
    TDCSWbRectangleOperInfo_Api rect{};
    ASSERT_TRUE(chain[4].Second(&rect));
    EXPECT_EQ(Text(rect.tRectangle.tEntity.achEntityid), "cached-rect");
    EXPECT_EQ(rect.tRectangle.tBeginpt.iPosx, 50);
  }
  {
    // The index, then the files in the index's order of ids; the index is
    // not written (an element-cache download).
    std::vector<std::string> gets;
    for (const mtdcstest::FakeDcsWebRequest& r : dcs.WebRequests()) {
      if (r.method == "GET") gets.push_back(r.path);
    }
    EXPECT_EQ(gets, (std::vector<std::string>{std::string("/dcs/") + kConfE164 + "/" + kTab + "/element",
                                              filesPath + "1.json", filesPath + "2.json"}));
    std::ifstream written(indexPath);
    EXPECT_FALSE(written.good()) << "an element-cache download writes no file";
  }

  // An upload to the board's upload URL carries the login's token as its
  // cookie, the size and the file's bytes: 8121 with success.
  const std::string picture = files.path() + "/picture.png";
  const std::string pictureBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "api road picture";
  {
    std::ofstream out(picture, std::ios::binary);
    out << pictureBytes;
  }
  const TDCSFileInfo_Api pictureInfo = FileInfo(picture, 0, static_cast<int32_t>(pictureBytes.size()));
  EXPECT_EQ(ZrtMt_DCSUploadFileCmd(uploadUrl.c_str(), &pictureInfo, kApiSession), 1u);
  const std::optional<ApiEvent> uploaded = stack.AwaitEvent(kEvUploaded);
  ASSERT_TRUE(uploaded.has_value()) << "no upload result";
  TDCSFileLoadResult_Api upload{};
  ASSERT_TRUE(uploaded->First(&upload));
  EXPECT_EQ(upload.bSuccess, 1);
  EXPECT_EQ(upload.bElementfile, 0);
  EXPECT_EQ(Text(upload.achFilenamepath), picture);
  std::vector<mtdcstest::FakeDcsUpload> ups = dcs.Uploads();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].path, std::string("/dcs/") + kConfE164 + "/" + kTab + "/upload");
  EXPECT_TRUE(CarriesToken(ups[0].cookie, token)) << "the upload's cookie carries the login's token";
  EXPECT_EQ(ups[0].size, std::to_string(pictureBytes.size()));
  EXPECT_EQ(ups[0].bytes, pictureBytes);

  // Logout: 8033, the unregistration reached the fake; the token is gone,
  // a later upload carries no cookie.
  ASSERT_EQ(ZrtMt_DCSLogoutReq(kApiSession), 0u);
  const std::optional<ApiEvent> logout = stack.AwaitEvent(kEvLogout);
  ASSERT_TRUE(logout.has_value()) << dcs.Log();
  TDCSResult_Api logoutResult{};
  ASSERT_TRUE(logout->First(&logoutResult));
  EXPECT_EQ(logoutResult.bSuccess, 1);
  ASSERT_EQ(dcs.WaitFramesOf("MT_DCS_USER_UNREG_REQ", 1).size(), 1u);
  EXPECT_EQ(ZrtMt_DCSUploadFileCmd(uploadUrl.c_str(), &pictureInfo, kApiSession), 1u);
  ASSERT_TRUE(stack.AwaitEvent(kEvUploaded).has_value()) << "no result of the second upload";
  ups = dcs.Uploads();
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[1].cookie.find("SSO_COOKIE_KEY"), std::string::npos) << "the token outlived the logout";
  EXPECT_FALSE(CarriesToken(ups[1].cookie, token));

  // Neither the token nor a password in a log: the component log (with no
  // ERROR line) and the fake's log.
  stack.ExpectNoErrorLines();
  const std::string componentLog = stack.ComponentLog();
  // The package's transfer lines are in it (what is checked holds them).
  ASSERT_NE(componentLog.find("[CMtDcsCtrl::DCSUploadFileCmd]"), std::string::npos);
  const std::string dcsLog = dcs.Log();
  for (const std::string& secret : {token, std::string(apstest::kFakePassword), std::string(mtstacktest::kInnerPwd)}) {
    EXPECT_EQ(componentLog.find(secret), std::string::npos) << "a secret in the component log";
    EXPECT_EQ(dcsLog.find(secret), std::string::npos) << "a secret in the fake's log";
  }
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_EQ(ZrtMt_DCSIsInited(), 0u) << "the stop ends the data-conference package";
  EXPECT_TRUE(stack.StopFakes());
  // Nor in what the stack left under its base.
  for (const auto& [path, text] : stack.BaseFiles()) {
    EXPECT_EQ(text.find(token), std::string::npos) << path;
    EXPECT_EQ(text.find(apstest::kFakePassword), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace dcs_api_road
