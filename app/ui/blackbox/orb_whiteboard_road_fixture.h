#pragma once
// The whiteboard road: the real orb as alice (build/bin/orb --demo, on the
// private desktop session of the meeting road) and bob as wbpeer
// (build/bin/wbpeer, the second whiteboard client) in one data conference
// of the demo's meeting. Alice is driven from outside only: AT-SPI for the
// buttons and Qt's own file dialogs, XTest for the strokes on the board,
// root-window shots, WM_DELETE_WINDOW for the window's close button. Bob is
// driven by his JSON lines; his board renders to PNG.
//
//   TEST_F(OrbWhiteboardRoad, ...) {
//     StartBob();                     // bob signs in (his own HOME)
//     BobJoinsAndDraws();             // bob's conference and board, a line on it
//     JoinTheMeeting();               // alice logs in and joins the meeting
//     OpenTheWhiteboard();            // "数据协作", "确定", the window "电子白板"
//     ExpectTheSameBoard("...");      // alice saves the page, bob renders it: one SHA-256
//   }

#include <json/json.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "orb_meeting_road_fixture.h"

namespace orbbb {
namespace orbwhiteboardroad {

using namespace std::chrono_literals;

// A screen rectangle (root coordinates).
struct RoadRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A point of the board (the drawing view's own coordinates).
struct BoardXY {
  int x = 0;
  int y = 0;
};

class OrbWhiteboardRoad : public orbmeetingroad::OrbMeetingRoad {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- bob (wbpeer)

  // Bob's wbpeer signed in on the demo platform (READY e164=...).
  void StartBob();
  // One command of bob's; its answer (null when none came; a failure unless it was ok and expectOk).
  Json::Value Bob(const std::string& cmd, const Json::Value& members = Json::Value(Json::objectValue),
                  bool expectOk = true, std::chrono::milliseconds within = 30s);
  // The first event of bob's named `name` for which `want` holds (kept since the last BobMark, or coming
  // within `within`); null, with no failure, when none comes.
  Json::Value BobEvent(const std::string& name, const std::function<bool(const Json::Value&)>& want = {},
                       std::chrono::milliseconds within = 30s);
  // Bob has drawn a record of that type (of a stroke: its last, finished points), kept since the mark or coming.
  bool BobDrew(int type, std::chrono::milliseconds within = 30s);
  void BobMark() { bobEvents_.clear(); }
  // Bob's current board rendered at the size of alice's board, written to `path`; its SHA-256.
  std::string BobRender(const std::string& path);
  // Bob's conference of the demo's meeting (the creator: his first board), a line drawn on it.
  void BobJoinsAndDraws();
  // A line of bob's from a to b on his current board, in his colour; waits until he has it back.
  void BobDrawsALine(BoardXY a, BoardXY b);
  // Bob started, in the demo's meeting with a line drawn on his board; then alice joins the meeting.
  // Stops at the first step that fails fatally.
  void BobDrawsThenAliceJoins();

  // ---- the data-conference server

  // Waits until the fake data-conference server has received `count` frames of `msgtype` in all.
  bool DcsReceived(const std::string& msgtype, int count, std::chrono::milliseconds within = 30s);
  // The number of frames of `msgtype` it has received so far (-1 when it does not answer).
  int DcsCount(const std::string& msgtype);

  // ---- alice (orb)

  // From the meeting window: "数据协作", the prompt's "确定", the window "电子白板".
  void OpenTheWhiteboard();
  // The window lies on the screen, and none of its buttons (top bar, tool bar) lies, even in part,
  // under another window of orb's (the floating speaker window once it is up); the meeting window
  // beneath it aside.
  void ExpectNothingOverTheControls();
  // The window "电子白板" (a top-level frame of orb's), or null.
  Json::Value WhiteboardWindow(double timeoutSeconds = 20);
  // A button of the whiteboard window by its accessible name (its tool tip) clicked by its action.
  bool ClickTool(const std::string& name);
  // A pop-up choice clicked: the object named `name` nearest to its sibling `sibling`.
  bool ClickChoice(const std::string& name, const std::string& sibling);
  // What `match` names clicked in its middle by XTest; `name` tells it in a failure.
  bool ClickWithPointer(const Json::Value& match, const std::string& name);
  // Once the window shows a board (its tab): "将当前页保存为图片" answered with a path in the road's folder;
  // the path once the file is there ("" if not).
  std::string AliceSavesThePage(const std::string& stem);
  // Qt's own file dialog of orb: the path typed into its file name field and accepted.
  bool AnswerFileDialog(const std::string& path);
  // After a step: alice's saved page and bob's render are one PNG (a few saves while alice's board
  // still lags behind bob's). The first save also gives the board's size and its place on the screen.
  void ExpectTheSameBoard(const std::string& step);
  // The board's rectangle on the screen: the object of alice's whiteboard window that has the board's
  // size (the drawing view over the visible board).
  RoadRect FindTheBoard();
  // A press at the first point, moves through the others and a release, by XTest, on the board.
  bool DragOnTheBoard(const std::vector<BoardXY>& points);
  // A root-window shot of the board.
  Shot BoardShot();
  // Waits until the board on the screen differs from `before` (bounded).
  bool BoardChangedFrom(const Shot& before, std::chrono::milliseconds within = 30s);
  // WM_DELETE_WINDOW to the window titled "电子白板" (its close button, as a window manager sends it).
  bool CloseTheWhiteboardWindow();

  // ---- files

  // Waits (inotify, bounded) until `path` exists.
  static bool WaitForFile(const std::string& path, std::chrono::milliseconds within);
  static std::string Sha256Of(const std::string& path);
  // The width and height in a PNG file's header; false when it is no PNG.
  static bool PngSize(const std::string& path, int* width, int* height);
  // Regular files under `root` (relative paths, sorted).
  static std::vector<std::string> FilesUnder(const std::string& root);

  std::string RoadDir() const { return session_.Root() + "/road"; }
  std::string AliceE164() const;

  zurtest::PeerProcess bob_;
  std::deque<Json::Value> bobEvents_;
  long long bobId_ = 0;
  std::string bobE164_;
  std::string bobTab_;
  int boardWidth_ = 0;
  int boardHeight_ = 0;
  RoadRect board_;
  int saves_ = 0;
  int renders_ = 0;
  std::string lastBobSha_;
};

}  // namespace orbwhiteboardroad
}  // namespace orbbb
