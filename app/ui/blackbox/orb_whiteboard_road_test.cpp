// The whiteboard road: bob (wbpeer) opens the meeting's data conference and
// draws; alice (the real orb) joins the meeting, opens the whiteboard window
// and sees bob's board, asks for the right to draw and gets it from bob,
// draws with the tool bar, inserts a picture through Qt's file dialog, and
// after every step her saved page and bob's render are one PNG. Her close
// button asks to save the unsaved board ("不保存": nothing written, she
// leaves); she comes back, and when bob ends the conference her board is
// saved into the whiteboard folder by itself, equal to bob's last board.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "orb_whiteboard_road_fixture.h"
#include "wbdcs_control_fixture.h"

namespace orbbb {
namespace orbwhiteboardroad {

namespace whiteboardroadtest_local {

// A wavy stroke of `count` points from (x, y), `step` apart.
std::vector<BoardXY> WbRoadWave(int x, int y, int count, int step = 8) {
  std::vector<BoardXY> points;
  for (int i = 0; i < count; ++i) {
    const int dy = (i % 8 < 4 ? i % 4 : 4 - i % 4) * 6;
    points.push_back({x + i * step, y + dy});
  }
  return points;
}

// A drag from a to b in `count` moves.
std::vector<BoardXY> WbRoadDrag(BoardXY a, BoardXY b, int count = 12) {
  std::vector<BoardXY> points;
  for (int i = 0; i <= count; ++i) points.push_back({a.x + (b.x - a.x) * i / count, a.y + (b.y - a.y) * i / count});
  return points;
}

// A PNG picture of 240 x 160 (four coloured quarters) written to `path` by the system's Python.
bool WbRoadWritePicture(const std::string& path) {
  const std::string script =
      "import struct, sys, zlib\n"
      "w, h = 240, 160\n"
      "rows = b''\n"
      "for y in range(h):\n"
      "    row = b'\\x00'\n"
      "    for x in range(w):\n"
      "        q = (x >= w // 2) + 2 * (y >= h // 2)\n"
      "        row += [b'\\xd0\\x30\\x30', b'\\x30\\xa0\\x40', b'\\x30\\x50\\xd0', b'\\xe0\\xc0\\x20'][q]\n"
      "    rows += row\n"
      "def chunk(kind, data):\n"
      "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
      "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))\n"
      "png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')\n"
      "open(sys.argv[1], 'wb').write(png)\n";
  std::string output;
  return RunToEnd({"timeout", "20", zurtest::kPeerPython, "-c", script, path}, &output) == 0;
}

// The PNG files among `files`.
std::vector<std::string> WbRoadPngs(const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const std::string& f : files) {
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0) out.push_back(f);
  }
  return out;
}

// The failures recorded so far in this test.
int WbRoadFailures() {
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// "ROAD step N passed" (no failure since `before`) or "FAILED", on stderr.
void WbRoadStepEnds(int step, int before) {
  std::cerr << "ROAD step " << step << (WbRoadFailures() == before ? " passed" : " FAILED") << "\n";
}

}  // namespace whiteboardroadtest_local

namespace wrt = whiteboardroadtest_local;

TEST_F(OrbWhiteboardRoad, AliceAndBobDrawOnOneBoard) {
  int before = wrt::WbRoadFailures();
  // ---- 1. bob's board first; alice joins the meeting and opens the whiteboard: bob's board replayed
  BobDrawsThenAliceJoins();
  ASSERT_FALSE(HasFatalFailure());
  OpenTheWhiteboard();
  ASSERT_FALSE(HasFatalFailure());
  std::cerr << "ROAD step 1: the window 电子白板 is open\n";
  ExpectTheSameBoard("bob's board replayed");
  ASSERT_FALSE(HasFatalFailure());
  // Without a saved page no later step can be compared: the road ends here rather than wait out each step.
  ASSERT_GT(boardWidth_, 0) << "alice's first save gave no page";
  ASSERT_FALSE(board_.empty()) << "the board is not found on the screen:\n" << Texts();
  wrt::WbRoadStepEnds(1, before);

  before = wrt::WbRoadFailures();
  // ---- 2. the right to draw: alice asks, bob grants it
  ASSERT_TRUE(driver_.Watch("granted", {{"name", "您已成为协作方"}}));
  const int applied = DcsCount("MT_DCS_APPLY_OPER_REQ");
  ASSERT_TRUE(ClickTool("申请权限"));
  ASSERT_TRUE(DcsReceived("MT_DCS_APPLY_OPER_REQ", applied + 1)) << "alice's request for the right to draw";
  Json::Value grant;
  grant["e164"] = AliceE164();
  Bob("grant", grant);
  EXPECT_FALSE(driver_.Seen("granted", orbmeetingroad::kMeetingRoadStep).isNull()) << "no 您已成为协作方";
  Json::Value pencil;
  pencil["name"] = "铅笔";
  ASSERT_FALSE(Showing(pencil, 20).isNull()) << "the tool bar after the right:\n" << Texts();
  wrt::WbRoadStepEnds(2, before);

  before = wrt::WbRoadFailures();
  // ---- 3. alice's tools, and bob's line; after each step one PNG
  // Red, so that her strokes show on the white board.
  ASSERT_TRUE(ClickTool("颜色"));
  ASSERT_TRUE(ClickChoice("红色", "白色"));
  ASSERT_TRUE(ClickTool("铅笔"));
  BobMark();
  ASSERT_TRUE(DragOnTheBoard(wrt::WbRoadWave(340, 380, 50)));
  EXPECT_TRUE(BobDrew(3)) << "bob did not get alice's pencil stroke";
  ExpectTheSameBoard("alice's pencil stroke");

  ASSERT_TRUE(ClickTool("形状"));
  ASSERT_TRUE(ClickChoice("矩形", "椭圆"));
  BobMark();
  ASSERT_TRUE(DragOnTheBoard(wrt::WbRoadDrag({720, 140}, {940, 300})));
  EXPECT_TRUE(BobDrew(2)) << "bob did not get alice's rectangle";
  ExpectTheSameBoard("alice's rectangle");

  ASSERT_TRUE(ClickTool("矩形擦除"));
  ASSERT_TRUE(ClickChoice("矩形擦除", "清除屏幕"));
  BobMark();
  ASSERT_TRUE(DragOnTheBoard(wrt::WbRoadDrag({440, 350}, {560, 450})));
  EXPECT_TRUE(BobDrew(6)) << "bob did not get alice's area erase";
  ExpectTheSameBoard("alice's area erase");

  BobMark();
  ASSERT_TRUE(ClickTool("撤销"));
  EXPECT_TRUE(BobDrew(8)) << "bob did not get alice's undo";
  ExpectTheSameBoard("alice's undo");

  const std::string picture = RoadDir() + "/picture.png";
  ASSERT_TRUE(wrt::WbRoadWritePicture(picture));
  BobMark();
  ASSERT_TRUE(ClickTool("插入图片"));
  ASSERT_TRUE(AnswerFileDialog(picture));
  EXPECT_TRUE(BobDrew(18, 60s)) << "bob did not get alice's picture";
  ExpectTheSameBoard("alice's picture");

  {
    const Shot before = BoardShot();
    BobDrawsALine({80, 620}, {600, 560});
    EXPECT_TRUE(BoardChangedFrom(before)) << "alice's board does not show bob's line";
    ExpectTheSameBoard("bob's line");
  }
  wrt::WbRoadStepEnds(3, before);
  ASSERT_FALSE(HasFatalFailure());

  before = wrt::WbRoadFailures();
  // ---- 4. the close button: "是否保存白板%d?", "不保存": she leaves, nothing is written
  {
    // A line of bob's after her last save: the board is unsaved again.
    const Shot before = BoardShot();
    BobDrawsALine({640, 420}, {1000, 460});
    EXPECT_TRUE(BoardChangedFrom(before)) << "alice's board does not show bob's line";
  }
  const std::vector<std::string> homeBefore = wrt::WbRoadPngs(FilesUnder(session_.Home()));
  const std::vector<std::string> roadBefore = FilesUnder(RoadDir());
  const int quits = DcsCount("MT_DCS_QUIT_CONF_REQ");
  ASSERT_TRUE(CloseTheWhiteboardWindow());
  const Json::Value prompt = driver_.Wait({{"contains", "是否保存白板"}, {"role", "label"}}, 20);
  ASSERT_FALSE(prompt.isNull()) << "no save prompt on the close button";
  EXPECT_EQ(prompt["name"].asString().rfind("是否保存白板", 0), 0u) << prompt;
  EXPECT_EQ(prompt["name"].asString().back(), '?') << prompt;
  ASSERT_TRUE(driver_.Click({{"name", "不保存"},
                             {"role", "push button"},
                             {"near_name", prompt["name"].asString()},
                             {"near_role", "label"}}));
  EXPECT_TRUE(DcsReceived("MT_DCS_QUIT_CONF_REQ", quits + 1)) << "alice did not leave the data conference";
  Json::Value window;
  window["name"] = "电子白板";
  window["window"] = true;
  Json::Value gone;
  gone["cmd"] = "gone";
  gone["match"] = window;
  gone["timeout"] = orbmeetingroad::kMeetingRoadStep;
  EXPECT_TRUE(driver_.Call(gone, 90s)["ok"].asBool()) << "the window 电子白板 stays:\n" << Texts();
  EXPECT_EQ(wrt::WbRoadPngs(FilesUnder(session_.Home())), homeBefore) << "a picture was written on 不保存";
  EXPECT_EQ(FilesUnder(RoadDir()), roadBefore);
  wrt::WbRoadStepEnds(4, before);

  before = wrt::WbRoadFailures();
  // ---- 5. back in; bob draws and ends the conference: her board is saved into the whiteboard folder
  OpenTheWhiteboard();
  ASSERT_FALSE(HasFatalFailure());
  board_ = FindTheBoard();
  ASSERT_FALSE(board_.empty());
  const Shot replayed = GrabUntil(
      session_.DisplayName(), board_.x, board_.y, board_.width, board_.height,
      [](const Shot& s) {
        // The replay has come once the board shows more than one colour.
        return !s.empty() && std::any_of(s.pixels.begin(), s.pixels.end(),
                                         [&](uint32_t p) { return p != s.pixels.front(); });
      },
      60s);
  EXPECT_FALSE(replayed.empty());
  ASSERT_TRUE(driver_.Watch("saved", {{"name", "电子白板已保存"}}));
  {
    const Shot before = BoardShot();
    BobDrawsALine({100, 300}, {300, 660});
    EXPECT_TRUE(BoardChangedFrom(before)) << "alice's board does not show bob's line";
  }
  const std::string last = RoadDir() + "/bob-last.png";
  const std::string lastSha = BobRender(last);
  ASSERT_FALSE(lastSha.empty());
  Bob("release");
  EXPECT_FALSE(driver_.Seen("saved", orbmeetingroad::kMeetingRoadStep).isNull()) << "no 电子白板已保存";
  const Json::Value detail =
      driver_.Wait({{"contains", "/DataMettingFiles/Whiteboard/"}}, orbmeetingroad::kMeetingRoadStep);
  ASSERT_FALSE(detail.isNull()) << "the notice names no file of the whiteboard folder";
  std::string path = detail["name"].asString();
  if (path.find("/DataMettingFiles/Whiteboard/") == std::string::npos) path = detail["text"].asString();
  EXPECT_EQ(path.rfind(session_.Home() + "/.local/state/", 0), 0u) << path << " is outside alice's XDG state folder";
  EXPECT_NE(path.find("/白板"), std::string::npos) << path;
  ASSERT_TRUE(WaitForFile(path, 30s)) << path;
  EXPECT_EQ(Sha256Of(path), lastSha) << "the saved board " << path << " differs from bob's last render " << last;
  wrt::WbRoadStepEnds(5, before);

  // ---- the end: alice leaves the meeting and quits (exit 0, no secret in a file of hers)
  before = wrt::WbRoadFailures();
  LeaveAndQuit(false);
  std::cerr << "ROAD end " << (wrt::WbRoadFailures() == before ? "passed" : "FAILED") << "\n";
}

// Alone in the demo's meeting (run.sh's platform, nobody else in its data
// conference): the whiteboard opens on a board of her own, and she draws on
// it at once; the server keeps the stroke.
TEST_F(OrbWhiteboardRoad, AliceAloneOpensTheWhiteboardOnABoardAndDraws) {
  JoinTheMeeting();
  ASSERT_FALSE(HasFatalFailure());
  const int created = DcsCount("MT_DCS_NEW_WHITEBOARD_REQ");
  OpenTheWhiteboard();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(DcsReceived("MT_DCS_NEW_WHITEBOARD_REQ", created + 1)) << "no board made for the data conference";
  // The tool bar of someone who may draw.
  Json::Value pencil;
  pencil["name"] = "铅笔";
  ASSERT_FALSE(Showing(pencil, orbmeetingroad::kMeetingRoadStep).isNull()) << "no right to draw:\n" << Texts();
  // The board's place on the screen from the page she saves.
  const std::string page = AliceSavesThePage("alone-empty");
  ASSERT_FALSE(page.empty());
  ASSERT_TRUE(PngSize(page, &boardWidth_, &boardHeight_)) << page << " is no PNG";
  board_ = FindTheBoard();
  ASSERT_FALSE(board_.empty()) << "the board is not found on the screen:\n" << Texts();
  ASSERT_TRUE(ClickTool("颜色"));
  ASSERT_TRUE(ClickChoice("红色", "白色"));
  ASSERT_TRUE(ClickTool("铅笔"));
  const int drawn = DcsCount("MT_DCS_DRAWENTITY_REQ");
  const Shot before = BoardShot();
  ASSERT_TRUE(DragOnTheBoard(wrt::WbRoadWave(340, 380, 40)));
  EXPECT_TRUE(BoardChangedFrom(before)) << "the stroke does not show on her board";
  EXPECT_TRUE(DcsReceived("MT_DCS_DRAWENTITY_REQ", drawn + 1)) << "the server got no stroke";
  LeaveAndQuit(false);
}

// A slow server: the board list of the conference comes seconds after the
// window opens. The window shows no board until then, and her save of the
// page waits for it: the page she saves is bob's board.
TEST_F(OrbWhiteboardRoad, AliceSavesBobsBoardThatCameLate) {
  BobDrawsThenAliceJoins();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> out;
  const auto port = static_cast<uint16_t>(profile_["services"]["dcs_control_port"].asUInt());
  ASSERT_EQ(wbroad::DcsControlCall(port, "script MT_DCS_GET_ALLWHITEBOARD_REQ late:4000", &out, 10s), "OK");
  OpenTheWhiteboard();
  ASSERT_FALSE(HasFatalFailure());
  ExpectTheSameBoard("bob's board, late");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_GT(boardWidth_, 0) << "alice saved no page";
  LeaveAndQuit(false);
}

}  // namespace orbwhiteboardroad
}  // namespace orbbb
