// The whiteboard on the whole stack, through the adapter owner only: the
// owner starts the stack, the client API with its packages (the data
// conference last) and session 1; the road's modules and the login at the
// address server go through the service-configuration and login adapters,
// the data-conference service through the service-configuration adapter.
// Then the whiteboard adapter's requests as the desktop's models make them:
// the login at the data-conference server, a conference, a board, a drawn
// line, another member's line from the fake, the replay of the board's
// cached elements from the fake's web server and a picture upload; what
// comes back is read as the notifications the adapter posts. Behind them the
// real terminal service, the real data-conference service with its
// WebSocket client over wss to the fake data-conference server, and the
// fake's web server (HTTPS with the test CA). The component log keeps no
// secret and no ERROR line.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "dcs_road_records.h"
#include "httpstack/httpstack.h"
#include "mtapi/mtapi_dcs.h"
#include "mtc/ctrl/dcsctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtc/ctrl/servicecfgctrl.h"
#include "mtdcsentity/dcs_entity.h"
#include "mtstacktest/api_road.h"
#include "mtstacktest/road_log.h"
#include "mtstacktest/whole_stack.h"
#include "structdcs.pb.h"
#include "zurtest/temp_dir.h"

namespace ctrl_dcs_road {
namespace {

using mtstacktest::ApiNote;
using mtstacktest::Compact;
using mtstacktest::ExpectSameLine;
using mtstacktest::kApiSession;
using mtstacktest::SetText;
using mtstacktest::Text;
using mtstacktest::WholeStack;
using mtstacktest::WholeStackOptions;

// The notifications of the road (decimal event numbers).
constexpr uint32_t kLineNtf = 8065;
constexpr uint32_t kRectangleNtf = 8067;
constexpr uint32_t kPencilNtf = 8068;
constexpr uint32_t kOperNtfLast = 8087;
constexpr uint32_t kUploaded = 8121;
constexpr uint32_t kDownloaded = 8122;
constexpr uint32_t kReplayBegin = 8123;
constexpr uint32_t kReplayEnd = 8124;

constexpr char kConfE164[] = "0512119997201";
constexpr char kConfName[] = "Owner road whiteboard";
constexpr char kTab[] = "owner-road-tab-1";
constexpr char kBoardName[] = "Owner road board";
// The fake's number for the first user that registers with it.
constexpr char kDrawerE164[] = "1000000000001";

CDcsCtrl* Dcs() { return MtEntityPtr()->GetDcsCtrl(); }

// The board's cached elements on the fake's web server (see
// CachedElementFiles).
bool PutCachedElements(mtdcstest::FakeDcs& dcs) {
  for (const mtstacktest::WebFile& file : mtstacktest::CachedElementFiles(kConfE164, kTab, kDrawerE164)) {
    if (!dcs.PutWebFile(file.path, file.body)) return false;
  }
  return true;
}

TDCSOperReq_Api OperReq() { return mtstacktest::OperReq(kConfE164, kTab); }

TDCSWbLineOperInfo_Api DrawnLine() {
  return mtstacktest::DrawnLine(kTab, "5d1e2f3a-4b5c-4d6e-8f70-8192a3b4c5d6", {12, -30, 320, 410}, 4, 0xFF445566u);
}

TDCSFileInfo_Api FileInfo(const std::string& path, int32_t elementCache, int32_t size) {
  return mtstacktest::FileInfo(path, kTab, elementCache, size);
}

// Where the first notification `name` stands among `all` (all.size() when
// there is none).
size_t PositionOf(const std::vector<ApiNote>& all, const std::string& name) {
  return static_cast<size_t>(
      std::find_if(all.begin(), all.end(), [&](const ApiNote& n) { return n.name == name; }) - all.begin());
}

// ---- the replay's queue ------------------------------------------------------

// The events the data-conference package handed to the owner, in their
// order: a tap in front of the owner's callback, which still gets every
// event as the package would have given it.
std::mutex g_tapLock;
std::vector<uint32_t> g_tapped;

uint32_t DcsTap(uint32_t eventId, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t session) {
  const uint32_t handled = CMtEntityCtrl::ApiMsgCallBack(eventId, p1, p2, len1, len2, session);
  std::lock_guard<std::mutex> g(g_tapLock);
  g_tapped.push_back(eventId);
  return handled;
}

bool Tapped(uint32_t eventId) {
  std::lock_guard<std::mutex> g(g_tapLock);
  return std::find(g_tapped.begin(), g_tapped.end(), eventId) != g_tapped.end();
}

// An observer of the replay's notifications (as a model registers for
// them) that holds its first call of `held` until Release: the queue that
// runs that call waits with it. It notes each call as it begins, and the
// most calls that ran at one time.
class HoldingObserver {
 public:
  HoldingObserver(uint32_t held, const std::vector<uint32_t>& events) : held_(held), events_(events) {
    for (const uint32_t event : events_) {
      RegisterEventObserver(event, this, [this, event](const mtc::platform::Notification&) { OnNote(event); });
    }
  }
  ~HoldingObserver() {
    Release();
    for (const uint32_t event : events_) UnregisterEventObserver(event, this);
  }
  HoldingObserver(const HoldingObserver&) = delete;
  HoldingObserver& operator=(const HoldingObserver&) = delete;

  bool Holding() const {
    std::lock_guard<std::mutex> g(lock_);
    return holding_;
  }
  void Release() {
    std::lock_guard<std::mutex> g(lock_);
    released_ = true;
    cv_.notify_all();
  }
  std::vector<uint32_t> Begun() const {
    std::lock_guard<std::mutex> g(lock_);
    return begun_;
  }
  int MostAtOnce() const {
    std::lock_guard<std::mutex> g(lock_);
    return mostAtOnce_;
  }

 private:
  void OnNote(uint32_t event) {
    std::unique_lock<std::mutex> g(lock_);
    begun_.push_back(event);
    mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
    if (event == held_ && !heldOnce_) {
      heldOnce_ = true;
      holding_ = true;
      cv_.wait_for(g, mtstacktest::kWait, [&] { return released_; });
      holding_ = false;
    }
    --atOnce_;
  }

  const uint32_t held_;
  const std::vector<uint32_t> events_;
  mutable std::mutex lock_;
  std::condition_variable cv_;
  std::vector<uint32_t> begun_;
  bool heldOnce_ = false;
  bool holding_ = false;
  bool released_ = false;
  int atOnce_ = 0;
  int mostAtOnce_ = 0;
};

// ---- the road ----------------------------------------------------------------

TEST(CtrlDcsRoad, LoginConferenceBoardLinesReplayAndUploadThroughTheWhiteboardAdapter) {
  WholeStackOptions options = WholeStackOptions::Owner(false);
  options.dcs = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  mtdcstest::FakeDcs& dcs = stack.Dcs();
  // The boards' web server speaks HTTPS with the run's test CA (the
  // process's HTTP stack trusts it for this road only).
  const mtstacktest::TrustDcsWebCa trustCa(dcs);
  zurtest::TempDir files;

  // The road's modules and the login at the address server (the service
  // reads its account), then the data-conference service, which reports no
  // start result: its start line tells it is up.
  ASSERT_NO_FATAL_FAILURE(stack.LogInThroughOwner());
  ASSERT_EQ(MtEntityPtr()->GetServiceCfgCtrl()->SrvStartCmd("dcs", kApiSession), 0u);
  ASSERT_TRUE(stack.PumpUntil([&] { return stack.ComponentLog().find("[StartMtDcs]...") != std::string::npos; }))
      << "the data-conference service did not start";

  // The login over wss: "8032" with success, "8115" with the connection's
  // success.
  TDCSRegInfo_Api reg = mtstacktest::DcsRegInfo(dcs.TlsPort());
  ASSERT_EQ(Dcs()->DCSLoginSrvReq(&reg), 0u);
  const std::optional<ApiNote> login = stack.AwaitNote("8032");
  ASSERT_TRUE(login.has_value()) << dcs.Log();
  EXPECT_EQ(login->Keys(), (std::vector<std::string>{"TDCSResult_Api"}));
  TDCSResult_Api result{};
  ASSERT_TRUE(login->Get("TDCSResult_Api", &result));
  EXPECT_EQ(result.bSuccess, 1);
  const std::optional<ApiNote> connected = stack.AwaitNote("8115");
  ASSERT_TRUE(connected.has_value()) << "no 8115";
  EXPECT_EQ(connected->Keys(), (std::vector<std::string>{"TDCSConnectResult_Api"}));
  TDCSConnectResult_Api connect{};
  ASSERT_TRUE(connected->Get("TDCSConnectResult_Api", &connect));
  EXPECT_EQ(connect.bSuccess, 1);
  EXPECT_EQ(connect.emErrorcode, mt::emLoginSuccess);
  std::vector<mtdcstest::DcsFrame> frames = dcs.WaitFramesOf("MT_DCS_USER_REGIST_REQ", 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].conn, "login");

  // A conference: "8034" with it.
  auto create = mtstacktest::DcsCreateConf(kConfE164, kConfName, apstest::kFakeE164);
  ASSERT_EQ(Dcs()->DCSCreateConfReq(create.get()), 0u);
  const std::optional<ApiNote> created = stack.AwaitNote("8034");
  ASSERT_TRUE(created.has_value()) << dcs.Log();
  EXPECT_EQ(created->Keys(), (std::vector<std::string>{"TDCSCreateConfResult_Api"}));
  auto conf = std::make_unique<TDCSCreateConfResult_Api>();
  ASSERT_TRUE(created->Get("TDCSCreateConfResult_Api", conf.get()));
  EXPECT_EQ(conf->bSuccess, 1);
  EXPECT_EQ(Text(conf->achConfe164), kConfE164);
  EXPECT_EQ(Text(conf->achConfname), kConfName);
  // The account token the fake gave, as the service's create request
  // carries it (no log may hold it).
  frames = dcs.FramesOf("MT_DCS_CREATE_CONF_REQ");
  ASSERT_EQ(frames.size(), 1u);
  Json::Value createJson;
  ASSERT_TRUE(mtdcsentity::ParseEntityJson(frames[0].text, &createJson));
  const std::string token = createJson["account_token"].asString();
  ASSERT_EQ(token.size(), 32u) << "the create request carries the token";

  // A board: "8048" with the result and the board, whose URLs are on the
  // fake's web server.
  auto board = mtstacktest::DcsNewBoard(kConfE164, kBoardName, kTab, kDrawerE164);
  ASSERT_EQ(Dcs()->DCSNewWhiteBoardReq(board.get()), 0u);
  const std::optional<ApiNote> opened = stack.AwaitNote("8048");
  ASSERT_TRUE(opened.has_value()) << dcs.Log();
  EXPECT_EQ(opened->Keys(), (std::vector<std::string>{"TDCSBoardResult_Api", "TDCSBoardInfo_Api"}));
  TDCSBoardResult_Api boardResult{};
  ASSERT_TRUE(opened->Get("TDCSBoardResult_Api", &boardResult));
  EXPECT_EQ(boardResult.bSuccess, 1);
  EXPECT_EQ(Text(boardResult.achTabid), kTab);
  auto boardInfo = std::make_unique<TDCSBoardInfo_Api>();
  ASSERT_TRUE(opened->Get("TDCSBoardInfo_Api", boardInfo.get()));
  EXPECT_EQ(Text(boardInfo->achWbname), kBoardName);
  const std::string boardBase = dcs.WebBaseUrl() + "/dcs/" + kConfE164 + "/" + kTab;
  const std::string elementUrl = Text(boardInfo->achElementurl);
  const std::string uploadUrl = Text(boardInfo->achUploadurl);
  EXPECT_EQ(elementUrl, boardBase + "/element");
  EXPECT_EQ(uploadUrl, boardBase + "/upload");

  // A drawn line: "8088", the same line with the server's sequence and the
  // drawer.
  const TDCSOperReq_Api head = OperReq();
  const TDCSWbLineOperInfo_Api line = DrawnLine();
  ASSERT_EQ(Dcs()->DCSOperLineOperInfoCmd(&head, &line), 0u);
  const std::optional<ApiNote> drawn = stack.AwaitNote("8088");
  ASSERT_TRUE(drawn.has_value()) << dcs.Log();
  EXPECT_EQ(drawn->Keys(), (std::vector<std::string>{"TDCSOperContent_Api", "TDCSWbLineOperInfo_Api"}));
  TDCSOperContent_Api content{};
  ASSERT_TRUE(drawn->Get("TDCSOperContent_Api", &content));
  EXPECT_EQ(content.emOper, mt::emWbLineOperInfo);
  EXPECT_EQ(Text(content.achTabid), kTab);
  EXPECT_EQ(content.dwMsgsequence, 1u);
  EXPECT_EQ(Text(content.achFrome164), kDrawerE164);
  TDCSWbLineOperInfo_Api back{};
  ASSERT_TRUE(drawn->Get("TDCSWbLineOperInfo_Api", &back));
  ExpectSameLine(back, line);
  {
    const std::vector<ApiNote> all = stack.Notes();
    const size_t conference = PositionOf(all, "8034");
    const size_t opening = PositionOf(all, "8048");
    const size_t drawing = PositionOf(all, "8088");
    EXPECT_LT(conference, opening) << "8034 before 8048";
    EXPECT_LT(opening, drawing) << "8048 before 8088";
    EXPECT_LT(drawing, all.size());
  }

  // Another member's line, from the fake: "8065" with the operation and the
  // line, from the member's number.
  ASSERT_TRUE(dcs.Notify("conf", "DCS_MT_DRAWENTITY_NTF", Compact([] {
                           Json::Value overlay(Json::objectValue);
                           overlay["entity"]["data"] = mtdcsentity::CompressEntityData(
                               Compact(mtstacktest::LineJson(kTab, "guest-line-1", -5, 7, 120, 240)));
                           return overlay;
                         }())));
  const std::optional<ApiNote> guest = stack.AwaitNote("8065");
  ASSERT_TRUE(guest.has_value()) << dcs.Log();
  EXPECT_EQ(guest->Keys(), (std::vector<std::string>{"TDCSOperContent_Api", "TDCSWbLineOperInfo_Api"}));
  ASSERT_TRUE(guest->Get("TDCSOperContent_Api", &content));
  EXPECT_EQ(content.emOper, mt::emWbLineOperInfo);
  EXPECT_EQ(content.dwMsgsequence, 2u);
  EXPECT_EQ(Text(content.achFrome164), mtdcstest::kFakeDcsGuestE164);
  EXPECT_EQ(content.dwReserved, 0) << "a live operation";
  ASSERT_TRUE(guest->Get("TDCSWbLineOperInfo_Api", &back));
  EXPECT_EQ(Text(back.tLine.tEntity.achEntityid), "guest-line-1");
  EXPECT_EQ(back.tLine.tBeginpt.iPosx, -5);
  EXPECT_EQ(back.tLine.tEndpt.iPosy, 240);

  // The board's element download: "8122", "8123", the elements in file
  // order and "8124", on the adapter's serial queue: while a model's
  // observer holds "8122", the package hands the adapter the whole replay
  // and none of it is observed; once released, each runs after the one
  // before, one at a time.
  ASSERT_TRUE(PutCachedElements(dcs));
  std::vector<uint32_t> chainEvents{kDownloaded, kReplayBegin, kReplayEnd};
  for (uint32_t n = kLineNtf; n <= kOperNtfLast; ++n) chainEvents.push_back(n);
  const size_t mark = stack.Notes().size();
  {
    std::lock_guard<std::mutex> g(g_tapLock);
    g_tapped.clear();
  }
  ASSERT_EQ(DcsApiSetNotifyCallBack(&DcsTap), 0u);
  {
    HoldingObserver observer(kDownloaded, chainEvents);
    const std::string indexPath = files.path() + "/element-index";
    const TDCSFileInfo_Api indexInfo = FileInfo(indexPath, 1, 0);
    EXPECT_EQ(Dcs()->DCSDownloadFileReq(elementUrl.c_str(), &indexInfo), 1u) << "the transfer answers later";
    ASSERT_TRUE(stack.PumpUntil([&] { return observer.Holding(); })) << "no 8122";
    ASSERT_TRUE(stack.PumpUntil([] { return Tapped(kReplayEnd); }))
        << "the replay did not end; web requests: " << dcs.WebRequests().size();
    EXPECT_EQ(observer.Begun(), (std::vector<uint32_t>{kDownloaded})) << "the replay waits behind 8122";
    observer.Release();
    ASSERT_TRUE(stack.AwaitNote(std::to_string(kReplayEnd)).has_value()) << "no 8124";
    const std::vector<uint32_t> chain{kDownloaded, kReplayBegin, kLineNtf, kPencilNtf, kRectangleNtf, kReplayEnd};
    ASSERT_TRUE(stack.PumpUntil([&] { return observer.Begun().size() >= chain.size(); }));
    EXPECT_EQ(observer.Begun(), chain);
    EXPECT_EQ(observer.MostAtOnce(), 1) << "one at a time";
    {
      std::lock_guard<std::mutex> g(g_tapLock);
      std::vector<uint32_t> delivered;
      for (const uint32_t n : g_tapped) {
        if (std::find(chainEvents.begin(), chainEvents.end(), n) != chainEvents.end()) delivered.push_back(n);
      }
      EXPECT_EQ(delivered, chain) << "as the package delivered them";
    }

    std::vector<ApiNote> notes = stack.Notes();
    notes.erase(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(mark));
    std::vector<ApiNote> replay;
    for (const ApiNote& n : notes) {
      if (std::find(chainEvents.begin(), chainEvents.end(), std::stoul(n.name)) != chainEvents.end()) {
        replay.push_back(n);
      }
    }
    std::vector<std::string> names;
    for (const ApiNote& n : replay) names.push_back(n.name);
    ASSERT_EQ(names, (std::vector<std::string>{"8122", "8123", "8065", "8068", "8067", "8124"}));

    EXPECT_EQ(replay[0].Keys(), (std::vector<std::string>{"TDCSFileLoadResult_Api"}));
    TDCSFileLoadResult_Api loaded{};
    ASSERT_TRUE(replay[0].Get("TDCSFileLoadResult_Api", &loaded));
    EXPECT_EQ(loaded.bSuccess, 1);
    EXPECT_EQ(loaded.bElementfile, 1);
    EXPECT_EQ(Text(loaded.achFilenamepath), indexPath);
    EXPECT_EQ(Text(loaded.achTabid), kTab);

    // The begin: the tab id and the first element's sequence, no result.
    EXPECT_EQ(replay[1].Keys(), (std::vector<std::string>{"TDcsCacheElementParseResult_Api"}));
    TDcsCacheElementParseResult_Api begin{};
    ASSERT_TRUE(replay[1].Get("TDcsCacheElementParseResult_Api", &begin));
    EXPECT_EQ(replay[1].Find("TDcsCacheElementParseResult_Api")->encoding(),
              "{tagTDcsCacheElementParseResult_Api=[65c]Ii}");
    EXPECT_EQ(Text(begin.achTabid), kTab);
    EXPECT_EQ(begin.dwMsgSequence, 11u);
    EXPECT_EQ(begin.bSuccess, 0);

    const uint32_t sequences[] = {11, 12, 13};
    const uint32_t pages[] = {0, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(replay[2 + i].Get("TDCSOperContent_Api", &content));
      EXPECT_EQ(content.dwReserved, 1) << "a cached element";
      EXPECT_EQ(content.dwMsgsequence, sequences[i]);
      EXPECT_EQ(content.dwWbpageid, pages[i]);
      EXPECT_EQ(Text(content.achTabid), kTab);
    }
    ASSERT_TRUE(replay[2].Get("TDCSWbLineOperInfo_Api", &back));
    EXPECT_EQ(Text(back.tLine.tEntity.achEntityid), "cached-line");
    EXPECT_EQ(back.tLine.tEndpt.iPosy, 4);
    auto pencil = std::make_unique<TDCSWbPencilOperInfo_Api>();
    ASSERT_TRUE(replay[3].Get("TDCSWbPencilOperInfo_Api", pencil.get()));
    EXPECT_EQ(Text(pencil->tPencil.tEntity.achEntityid), "cached-pencil");
    EXPECT_EQ(pencil->tPencil.dwCount, 3u);
    EXPECT_EQ(pencil->tPencil.atList[2].iPosy, 40);
    TDCSWbRectangleOperInfo_Api rect{};
    ASSERT_TRUE(replay[4].Get("TDCSWbRectangleOperInfo_Api", &rect));
    EXPECT_EQ(Text(rect.tRectangle.tEntity.achEntityid), "cached-rect");
    EXPECT_EQ(rect.tRectangle.tBeginpt.iPosx, 50);

    TDcsCacheElementParseResult_Api end{};
    ASSERT_TRUE(replay[5].Get("TDcsCacheElementParseResult_Api", &end));
    EXPECT_EQ(Text(end.achTabid), kTab);
    EXPECT_EQ(end.dwMsgSequence, 13u);
    EXPECT_EQ(end.bSuccess, 1);
  }
  ASSERT_EQ(DcsApiSetNotifyCallBack(&CMtEntityCtrl::ApiMsgCallBack), 0u);

  // A picture upload to the board's upload URL: "8121" with success, the
  // fake got the file's bytes.
  const std::string picture = files.path() + "/picture.png";
  const std::string pictureBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "owner road picture";
  {
    std::ofstream out(picture, std::ios::binary);
    out << pictureBytes;
  }
  const TDCSFileInfo_Api pictureInfo = FileInfo(picture, 0, static_cast<int32_t>(pictureBytes.size()));
  EXPECT_EQ(Dcs()->DCSUploadFileCmd(uploadUrl.c_str(), &pictureInfo), 1u) << "the transfer answers later";
  const std::optional<ApiNote> uploaded = stack.AwaitNote(std::to_string(kUploaded));
  ASSERT_TRUE(uploaded.has_value()) << "no upload result";
  EXPECT_EQ(uploaded->Keys(), (std::vector<std::string>{"TDCSFileLoadResult_Api"}));
  TDCSFileLoadResult_Api upload{};
  ASSERT_TRUE(uploaded->Get("TDCSFileLoadResult_Api", &upload));
  EXPECT_EQ(upload.bSuccess, 1);
  EXPECT_EQ(upload.bElementfile, 0);
  EXPECT_EQ(Text(upload.achFilenamepath), picture);
  const std::vector<mtdcstest::FakeDcsUpload> ups = dcs.Uploads();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].path, std::string("/dcs/") + kConfE164 + "/" + kTab + "/upload");
  EXPECT_EQ(ups[0].bytes, pictureBytes);

  mtstacktest::ExpectCleanLog(stack);
  EXPECT_EQ(stack.ComponentLog().find(token), std::string::npos) << "the token in the component log";
  EXPECT_EQ(dcs.Log().find(token), std::string::npos) << "the token in the fake's log";
  EXPECT_EQ(stack.StopAll(), 0);
  EXPECT_TRUE(stack.StopFakes());
}

}  // namespace
}  // namespace ctrl_dcs_road
