// The whiteboard road's harness (see orb_whiteboard_road_fixture.h).
#include "orb_whiteboard_road_fixture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "wbdcs_control_fixture.h"

#ifndef ORBBB_WBPEER_BIN
#error "ORBBB_WBPEER_BIN (the wbpeer program) is defined by the black box's target"
#endif

namespace orbbb {
namespace orbwhiteboardroad {

namespace whiteboardroadfixture_local {

constexpr char kWindowTitle[] = "电子白板";

Json::Value WbRoadPoint(BoardXY p) {
  Json::Value pair(Json::arrayValue);
  pair.append(p.x);
  pair.append(p.y);
  return pair;
}

// The last `bytes` of a text, for failure messages.
std::string WbRoadTail(const std::string& text, size_t bytes = 12000) {
  // Cuts by bytes from the front, so a log of 15000 bytes loses its first 3000 under the default
  // limit, and the shown text may begin in the middle of a UTF-8 character.
  return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

// Goes negative once the deadline is past, and the cast drops fractions, so less than a
// millisecond left reads as 0. Callers test for <= 0 before they wait with it.
std::chrono::milliseconds WbRoadLeft(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

}  // namespace whiteboardroadfixture_local

namespace wrl = whiteboardroadfixture_local;

// ---- set-up and tear-down

void OrbWhiteboardRoad::SetUp() {
  // The session comes first because the platform is started in it. Each ASSERT leaves SetUp at
  // once, so the driver starts only after the profile and the road's folder have been checked.
  ASSERT_TRUE(session_.Start());
  // The demo platform as run.sh starts it (its plain room), its folder under the session's.
  ASSERT_TRUE(StartDemoPlatform(demo_, session_, {}, &profilePath_, &profile_));
  password_ = profile_["account"]["password"].asString();
  ASSERT_FALSE(password_.empty());
  // A member missing from the profile reads as 0 and stops the test here, before DcsCount or
  // DcsReceived would call on port 0.
  ASSERT_GT(profile_["services"]["dcs_control_port"].asInt(), 0) << profilePath_;
  std::error_code ec;
  std::filesystem::create_directories(RoadDir(), ec);
  ASSERT_FALSE(ec) << RoadDir();
  ASSERT_TRUE(driver_.Start());
}

void OrbWhiteboardRoad::TearDown() {
  // ORBBB_WBROAD_KEEP=DIR keeps the road's pictures (alice's pages, bob's renders) to look at a difference.
  if (const char* keep = std::getenv("ORBBB_WBROAD_KEEP"); keep != nullptr && keep[0] == '/') {
    std::error_code ec;
    std::filesystem::create_directories(keep, ec);
    std::filesystem::copy(RoadDir(), keep,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                          ec);
  }
  // Everything below, the base class's TearDown included, runs for a failed test only.
  if (!HasFailure()) return;
  OrbMeetingRoad::TearDown();
  const std::string folder = profile_["services"]["folder"].asString();
  std::istringstream lines(ReadFile(folder + "/dcs.log"));
  std::string shown;
  for (std::string line; std::getline(lines, line);) {
    // Each line is cut before the tail is taken, so that a few very long lines cannot push the
    // others out of the 20000 bytes shown.
    if (line.size() > 400) line = line.substr(0, 400) + "...";
    shown += line + "\n";
  }
  std::cerr << "---- dcs.log ----\n" << wrl::WbRoadTail(shown, 20000);
  std::cerr << "---- bob ----\n" << wrl::WbRoadTail(bob_.Log());
  std::cerr << "---- orb ----\n" << wrl::WbRoadTail(orb_.Log(), 30000);
  // Orb's own log: what its buttons and the whiteboard did.
  std::istringstream own(ReadFile(session_.Home() + "/.local/state/orb-demo/data/orb/Config/log/mtlog.txt"));
  std::string whiteboard;
  for (std::string line; std::getline(own, line);) {
    // The search is case-sensitive, hence both spellings of each word. A line is kept if it holds
    // one of the four.
    if (line.find("Board") == std::string::npos && line.find("board") == std::string::npos &&
        line.find("DataMeeting") == std::string::npos && line.find("dataMeeting") == std::string::npos) {
      continue;
    }
    if (line.size() > 400) line = line.substr(0, 400) + "...";
    whiteboard += line + "\n";
  }
  std::cerr << "---- orb's log (the whiteboard) ----\n" << wrl::WbRoadTail(whiteboard, 20000);
}

std::string OrbWhiteboardRoad::AliceE164() const { return profile_["services"]["accounts"]["alice"]["e164"].asString(); }

// ---- bob

void OrbWhiteboardRoad::StartBob() {
  // Bob gets a home folder of his own under the session's root, passed to wbpeer with --home.
  const std::string home = session_.Root() + "/bob-home";
  std::error_code ec;
  std::filesystem::create_directories(home, ec);
  ASSERT_FALSE(ec) << home;
  // Set before the start, because Bob() sends its commands through this pipe.
  bob_.set_stdin_pipe(true);
  ASSERT_TRUE(bob_.StartWhenLine(
      {ORBBB_WBPEER_BIN, "--demo", profilePath_, "--account", "bob", "--home", home},
      [](const std::string& line) { return line.rfind("READY e164=", 0) == 0; }, 90s))
      << "bob's wbpeer did not sign in:\n"
      << wrl::WbRoadTail(bob_.Log());
  // "READY e164=" has 11 characters, so a ready line "READY e164=123" leaves "123". The line is
  // known to begin so, since StartWhenLine waited for that prefix.
  bobE164_ = bob_.ready_line().substr(11);
  ASSERT_FALSE(bobE164_.empty());
  ASSERT_NE(bobE164_, AliceE164()) << "bob signs in with a number of his own";
}

// Sends one JSON line and reads bob's output until the answer with the same id comes. Events met
// on the way are queued in bobEvents_ for BobEvent. Without an answer the test gets a failure and
// the caller a null value; with expectOk false a refusal is handed back without a failure.
Json::Value OrbWhiteboardRoad::Bob(const std::string& cmd, const Json::Value& members, bool expectOk,
                                   std::chrono::milliseconds within) {
  Json::Value request = members;
  request["cmd"] = cmd;
  request["id"] = static_cast<Json::Int64>(++bobId_);
  const std::string line = CompactJson(request);
  if (!bob_.WriteLine(line)) {
    ADD_FAILURE() << "bob: cannot send " << line;
    return Json::Value();
  }
  // The deadline is fixed once, so a steady stream of log lines or events cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    const auto left = wrl::WbRoadLeft(deadline);
    if (left.count() <= 0) break;
    const std::optional<std::string> text = bob_.WaitLine(left);
    if (!text) break;
    if (text->empty() || text->front() != '{') continue;  // the stack's log
    const Json::Value value = ParseJson(*text);
    if (!value.isObject()) continue;
    if (value.isMember("event")) {
      bobEvents_.push_back(value);
      continue;
    }
    // A late answer to a request that had already run out of time carries a smaller id and is
    // passed over here, so it is not taken for the present one.
    if (value["id"].asInt64() != bobId_) continue;
    if (expectOk && !value["ok"].asBool()) ADD_FAILURE() << "bob: " << line.substr(0, 300) << " -> " << *text;
    return value;
  }
  ADD_FAILURE() << "bob: no answer to " << line.substr(0, 300);
  return Json::Value();
}

// Looks through the queued events first, oldest first, and only then reads new lines. A found
// event leaves the queue, so it answers one wait only. An empty want accepts any event of that
// name. Running out of time gives a null value and no failure: the caller decides what that means.
Json::Value OrbWhiteboardRoad::BobEvent(const std::string& name, const std::function<bool(const Json::Value&)>& want,
                                        std::chrono::milliseconds within) {
  const auto takes = [&](const Json::Value& v) { return v["event"].asString() == name && (!want || want(v)); };
  for (auto it = bobEvents_.begin(); it != bobEvents_.end(); ++it) {
    if (takes(*it)) {
      // Copied before the erase, which destroys the element the iterator points at.
      Json::Value found = *it;
      bobEvents_.erase(it);
      return found;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    const auto left = wrl::WbRoadLeft(deadline);
    if (left.count() <= 0) return Json::Value();
    const std::optional<std::string> text = bob_.WaitLine(left);
    if (!text) return Json::Value();
    if (text->empty() || text->front() != '{') continue;
    const Json::Value value = ParseJson(*text);
    if (!value.isObject() || !value.isMember("event")) continue;
    if (takes(value)) return value;
    // An event that does not fit is kept for a later call, so events may be awaited in another
    // order than they come in. Lines that are no event, answers among them, were dropped just
    // above.
    bobEvents_.push_back(value);
  }
}

// An event without "finished" counts as complete; one with "finished" false is a drawing still
// under way and does not satisfy the wait, but stays in the queue.
bool OrbWhiteboardRoad::BobDrew(int type, std::chrono::milliseconds within) {
  const Json::Value drawn = BobEvent(
      "dataOperate",
      [type](const Json::Value& v) {
        return v["type"].asInt() == type && (!v.isMember("finished") || v["finished"].asBool());
      },
      within);
  return !drawn.isNull();
}

std::string OrbWhiteboardRoad::BobRender(const std::string& path) {
  Json::Value render;
  // Bob must render at the size of alice's page, or the two PNGs could not have the same hash.
  // Until that size is known, 1080 x 680 is used.
  render["width"] = boardWidth_ > 0 ? boardWidth_ : 1080;
  render["height"] = boardHeight_ > 0 ? boardHeight_ : 680;
  render["path"] = path;
  return Bob("render", render)["sha256"].asString();
}

void OrbWhiteboardRoad::BobJoinsAndDraws() {
  BobMark();
  Bob("join");
  const Json::Value joined = BobEvent("dcsCreateConf", {}, 60s);
  ASSERT_FALSE(joined.isNull()) << "bob's data conference";
  ASSERT_TRUE(joined["success"].asBool()) << joined;
  EXPECT_TRUE(joined["creator"].asBool()) << "bob is the first in the conference: " << joined;
  // The server grants the creator the right to draw as he joins, and his model makes the empty
  // conference's first board itself.
  const Json::Value current =
      BobEvent("currentBoardInfoUpdate", [](const Json::Value& v) { return !v["tab"].asString().empty(); });
  ASSERT_FALSE(current.isNull()) << "bob's first board";
  bobTab_ = current["tab"].asString();
  Json::Value width;
  width["width"] = 4;
  Bob("lineWidth", width);
  Json::Value colour;
  // The value is above the range of a signed 32-bit int, so it is stored as unsigned and goes out
  // as 4280303808: alpha FF, red 20, green 40, blue C0.
  colour["argb"] = static_cast<Json::UInt>(0xFF2040C0u);
  Bob("lineColor", colour);
  BobDrawsALine({60, 520}, {420, 600});
}

// Bob draws before alice joins, so the conference and its first line are already there when she
// comes. An ASSERT in a called function returns from that function only, hence the check after
// each step.
void OrbWhiteboardRoad::BobDrawsThenAliceJoins() {
  StartBob();
  if (HasFatalFailure()) return;
  BobJoinsAndDraws();
  if (HasFatalFailure()) return;
  JoinTheMeeting();
}

void OrbWhiteboardRoad::BobDrawsALine(BoardXY a, BoardXY b) {
  BobMark();
  Json::Value line;
  line["begin"] = wrl::WbRoadPoint(a);
  line["end"] = wrl::WbRoadPoint(b);
  Bob("line", line);
  // Waits for the line's own event to come back, so a caller that goes on to render or compare
  // does so after bob's client has reported it.
  EXPECT_TRUE(BobDrew(0)) << "bob's line did not come back to him";
}

// ---- the data-conference server

int OrbWhiteboardRoad::DcsCount(const std::string& msgtype) {
  // Returns -1 when the control call fails or brings no line, which keeps "could not ask" apart
  // from a true count of 0.
  std::vector<std::string> out;
  const auto port = static_cast<uint16_t>(profile_["services"]["dcs_control_port"].asUInt());
  if (wbroad::DcsControlCall(port, "frames " + msgtype, &out, 10s) != "OK" || out.empty()) return -1;
  return std::atoi(out.front().c_str());
}

// The server does the waiting, and the call gets 10 seconds more than the server, so that its
// reply can still arrive. With 30s the command says 30000 and the call may last 40s. The count in
// the reply is compared again before it is believed.
bool OrbWhiteboardRoad::DcsReceived(const std::string& msgtype, int count, std::chrono::milliseconds within) {
  std::vector<std::string> out;
  const auto port = static_cast<uint16_t>(profile_["services"]["dcs_control_port"].asUInt());
  const std::string command =
      "waitframes " + std::to_string(count) + " " + std::to_string(within.count()) + " " + msgtype;
  if (wbroad::DcsControlCall(port, command, &out, within + 10s) != "OK" || out.empty()) return false;
  return std::atoi(out.front().c_str()) >= count;
}

// ---- alice

Json::Value OrbWhiteboardRoad::WhiteboardWindow(double timeoutSeconds) {
  Json::Value match;
  match["name"] = wrl::kWindowTitle;
  match["window"] = true;
  return Showing(match, timeoutSeconds);
}

void OrbWhiteboardRoad::OpenTheWhiteboard() {
  ASSERT_TRUE(ClickTwoState("数据协作")) << Texts();
  constexpr char kPrompt[] = "是否开启数据协作";
  ASSERT_FALSE(driver_.Wait({{"name", kPrompt}, {"role", "label"}}, orbmeetingroad::kMeetingRoadStep).isNull());
  // The confirm button is sought near the prompt's label, because its caption alone could fit a
  // button of another dialog.
  ASSERT_TRUE(driver_.Click(
      {{"name", "确定"}, {"role", "push button"}, {"near_name", kPrompt}, {"near_role", "label"}}));
  ASSERT_FALSE(WhiteboardWindow(orbmeetingroad::kMeetingRoadStep).isNull())
      << "no window 电子白板:\n"
      << Texts();
  ExpectNothingOverTheControls();
}

// Compares rectangles instead of clicking: the board's window must lie wholly on the screen, its
// buttons must be free of orb's other showing windows, and the meeting's own controls must be free
// of the board's window. Each overlap is reported as a failure of its own.
void OrbWhiteboardRoad::ExpectNothingOverTheControls() {
  // The floating speaker window (above every window, shown from the meeting's first second on) is up.
  Json::Value speaker;
  speaker["contains"] = "当前发言";
  speaker["role"] = "label";
  EXPECT_FALSE(Showing(speaker, orbmeetingroad::kMeetingRoadStep).isNull()) << "no speaker window:\n" << Texts();
  const Json::Value window = WhiteboardWindow(5);
  ASSERT_FALSE(window.isNull());
  const Json::Value& w = window["extents"];
  const RoadRect board{w[0].asInt(), w[1].asInt(), w[2].asInt(), w[3].asInt()};
  EXPECT_TRUE(board.x >= 0 && board.y >= 0 && board.x + board.width <= Session::kScreenWidth &&
              board.y + board.height <= Session::kScreenHeight)
      << "the window 电子白板 is not wholly on the screen: " << window;
  // Every other window of orb's that is showing, but the meeting window beneath it.
  std::vector<std::pair<RoadRect, std::string>> others;
  for (const Json::Value& frame : driver_.Frames()) {
    const std::string name = frame["name"].asString();
    // The whiteboard contains the buttons and the meeting window is allowed beneath it, so neither
    // counts as a cover; a hidden window covers nothing.
    if (!frame["showing"].asBool() || name == wrl::kWindowTitle || name == "QuorvanOrb通用版") continue;
    const Json::Value& e = frame["extents"];
    if (e.size() != 4u) continue;
    others.push_back({RoadRect{e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt()}, CompactJson(frame)});
  }
  // The top bar's buttons and the tool bar's first one: none lies under another window, not even in part.
  for (const char* control : {"新建白板", "将当前页保存为图片", "协作人员列表", "一键删除所有白板", "申请权限"}) {
    Json::Value match;
    match["name"] = control;
    match["role"] = "push button";
    match["in_window_of"]["name"] = wrl::kWindowTitle;
    match["in_window_of"]["window"] = true;
    const Json::Value shown = Showing(match, 20);
    if (shown.isNull()) continue;  // "申请权限" only while she may not draw
    const Json::Value& e = shown["extents"];
    const RoadRect r{e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt()};
    for (const auto& [other, text] : others) {
      // Two rectangles are apart if one ends at or before the other's start on either axis. A
      // button at x 40 with width 60 ends at 100: a window starting at x 100 only touches it and
      // passes, one starting at 99 fails unless they are apart vertically.
      const bool apart = r.x + r.width <= other.x || other.x + other.width <= r.x || r.y + r.height <= other.y ||
                         other.y + other.height <= r.y;
      EXPECT_TRUE(apart) << control << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height
                         << " lies under the window " << text;
    }
  }
  // The meeting's tool bar stays in sight beside the board's window (its microphone, its leave button):
  // the user reaches it without moving the board away.
  for (const char* control : {"麦克风", "离开会议"}) {
    // Nearness to the leave label picks the control on the meeting's tool bar. Several roles are
    // accepted for either control.
    const Json::Value shown = Showing(
        orbmeetingroad::RoadMatchOf(
            {{"name", control},
             {"role", orbmeetingroad::RoadRolesOf({"push button", "check box", "toggle button", "label"})},
             {"near", orbmeetingroad::RoadMatchOf({{"name", "离开会议"}, {"role", "label"}})}}),
        20);
    ASSERT_FALSE(shown.isNull()) << "no " << control << " on the meeting's tool bar:\n" << Texts();
    const Json::Value& e = shown["extents"];
    const RoadRect r{e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt()};
    const bool apart = r.x + r.width <= board.x || board.x + board.width <= r.x || r.y + r.height <= board.y ||
                       board.y + board.height <= r.y;
    EXPECT_TRUE(apart) << "the meeting's " << control << " at " << r.x << "," << r.y << " " << r.width << "x"
                       << r.height << " lies under the window 电子白板 " << window;
  }
}

// A click of the pointer in the middle of what match names, as the user clicks the tool bar.
bool OrbWhiteboardRoad::ClickWithPointer(const Json::Value& match, const std::string& name) {
  // XTest input goes through the X server to whatever lies at that point, so a window over the
  // control would take the click. The name serves the failure message only.
  Json::Value click;
  click["cmd"] = "click";
  click["match"] = match;
  click["via"] = "xtest";
  const Json::Value answer = driver_.Call(click);
  EXPECT_TRUE(answer["ok"].asBool()) << name << ": " << answer;
  return answer["ok"].asBool();
}

bool OrbWhiteboardRoad::ClickTool(const std::string& name) {
  Json::Value match;
  match["name"] = name;
  match["role"].append("push button");
  match["role"].append("toggle button");
  match["role"].append("check box");
  match["in_window_of"]["name"] = wrl::kWindowTitle;
  match["in_window_of"]["window"] = true;
  // Waits for the button before clicking, so that a missing one is reported together with the
  // texts on the screen.
  const Json::Value shown = Showing(match, 20);
  if (shown.isNull()) {
    ADD_FAILURE() << "no button " << name << " in the whiteboard window:\n" << Texts();
    return false;
  }
  return ClickWithPointer(match, name);
}

// Finds the choice by a sibling beside it and not by its window, unlike ClickTool, so it also fits
// choices shown outside the whiteboard window.
bool OrbWhiteboardRoad::ClickChoice(const std::string& name, const std::string& sibling) {
  Json::Value roles(Json::arrayValue);
  for (const char* role : {"push button", "toggle button", "check box"}) roles.append(role);
  Json::Value match;
  match["name"] = name;
  match["role"] = roles;
  match["near"]["name"] = sibling;
  match["near"]["role"] = roles;
  if (Showing(match, 20).isNull()) {
    ADD_FAILURE() << "no choice " << name << " beside " << sibling << ":\n" << Texts();
    return false;
  }
  return ClickWithPointer(match, name);
}

// Fills in the path, presses Return and, if the dialog is still there, clicks an accept button.
// Every way that returns false has already recorded a failure, so callers need not add one.
bool OrbWhiteboardRoad::AnswerFileDialog(const std::string& path) {
  Json::Value dialog;
  dialog["role"] = "dialog";
  dialog["window"] = true;
  const Json::Value shown = Showing(dialog, 30);
  if (shown.isNull()) {
    ADD_FAILURE() << "no file dialog:\n" << Texts() << "windows:\n" << CompactJson(driver_.Frames());
    return false;
  }
  // Its file name field (the one line edit of Qt's own dialog), its text set through AT-SPI.
  Json::Value field;
  field["role"] = "text";
  // The whole dialog match is nested here, so a text field in another window is not filled in by
  // mistake.
  field["in_window_of"] = dialog;
  Json::Value type;
  type["cmd"] = "type";
  type["match"] = field;
  type["text"] = path;
  type["via"] = "atspi";
  Json::Value typed = driver_.Call(type);
  // If the text cannot be set through AT-SPI, the same request is repeated as typed keys.
  if (!typed["ok"].asBool()) {
    type["via"] = "xtest";
    typed = driver_.Call(type);
  }
  if (!typed["ok"].asBool()) {
    ADD_FAILURE() << "the file dialog's name field: " << typed << "\n" << Texts();
    return false;
  }
  // Accepted with Return in the field (the field has the focus; XTest clicks it first when it does not).
  Json::Value focus;
  focus["cmd"] = "click";
  focus["match"] = field;
  focus["via"] = "xtest";
  (void)driver_.Call(focus);
  (void)driver_.Key("End");
  (void)driver_.Key("Return");
  Json::Value gone;
  gone["cmd"] = "gone";
  gone["match"] = dialog;
  // The request's own timeout is shorter than the 30s given to the call, as 20 is below 40s
  // further down, so the driver can still answer that the dialog stayed open.
  gone["timeout"] = 10;
  if (driver_.Call(gone, 30s)["ok"].asBool()) return true;
  // Still open: its accept button.
  for (const char* accept : {"Save", "Open", "保存", "打开", "保存(S)", "打开(O)", "&Save", "&Open"}) {
    Json::Value button;
    button["name"] = accept;
    button["role"] = "push button";
    button["in_window_of"] = dialog;
    if (Showing(button, 0.3).isNull()) continue;
    Json::Value click;
    click["cmd"] = "click";
    click["match"] = button;
    (void)driver_.Call(click);
    break;
  }
  gone["timeout"] = 20;
  const bool closed = driver_.Call(gone, 40s)["ok"].asBool();
  if (!closed) ADD_FAILURE() << "the file dialog stays open with " << path << ":\n" << Texts();
  return closed;
}

// Returns the path of the written PNG, or an empty string after a failure has been recorded. The
// dialog's closing does not prove that the file was written, so the file itself is awaited.
std::string OrbWhiteboardRoad::AliceSavesThePage(const std::string& stem) {
  const std::string path = RoadDir() + "/" + stem + ".png";
  // The page is there to save once the window shows its board: the board's tab (its close button) is
  // in the tab list. Until the server's board list has come the window opens with no tab, and the
  // button has nothing to save.
  Json::Value tab;
  tab["name"] = "关闭标签页";
  tab["role"] = "push button";
  tab["in_window_of"]["name"] = wrl::kWindowTitle;
  tab["in_window_of"]["window"] = true;
  if (Showing(tab, orbmeetingroad::kMeetingRoadStep).isNull()) {
    ADD_FAILURE() << "the whiteboard window shows no board:\n" << Texts();
    return "";
  }
  if (!ClickTool("将当前页保存为图片")) return "";
  if (!AnswerFileDialog(path)) return "";
  if (!WaitForFile(path, 30s)) {
    ADD_FAILURE() << "alice's save wrote no " << path;
    return "";
  }
  return path;
}

// Compares alice's saved page with bob's render by SHA-256, so a single differing byte counts.
// Alice saves first because her page gives the size bob renders at. Call it only after the board
// has changed: a render equal to the previous step's is a failure too.
void OrbWhiteboardRoad::ExpectTheSameBoard(const std::string& step) {
  std::string alice;
  std::string bob;
  std::string aliceSha;
  std::string bobSha;
  // Alice's board may lag a moment behind bob's: a few saves, each a new file.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The counter rises with every attempt, not every step, so no name is used twice and
    // WaitForFile cannot be satisfied by an older save. If the first step needs two attempts, it
    // leaves step1 and step2, and the next step begins with step3.
    const std::string stem = "step" + std::to_string(++saves_);
    alice = AliceSavesThePage(stem);
    if (alice.empty()) return;
    // Learned from the first page only, unless FindTheBoard has already measured it on the screen;
    // from then on every page must have this size.
    if (boardWidth_ == 0) {
      ASSERT_TRUE(PngSize(alice, &boardWidth_, &boardHeight_)) << alice << " is no PNG";
      std::cerr << "the board is " << boardWidth_ << " x " << boardHeight_ << "\n";
    }
    int w = 0;
    int h = 0;
    EXPECT_TRUE(PngSize(alice, &w, &h) && w == boardWidth_ && h == boardHeight_)
        << step << ": " << alice << " is " << w << " x " << h;
    if (board_.empty()) board_ = FindTheBoard();
    aliceSha = Sha256Of(alice);
    bob = RoadDir() + "/bob-" + stem + ".png";
    bobSha = BobRender(bob);
    // Two failed hashes would both be empty and therefore equal, so an empty one does not end the
    // attempts.
    if (!aliceSha.empty() && aliceSha == bobSha) break;
  }
  EXPECT_EQ(aliceSha, bobSha) << step << ": alice's page " << alice << " and bob's render " << bob << " differ";
  if (aliceSha != bobSha) {
    // What alice's screen shows of the board, beside the two files (PPM).
    const Shot shown = BoardShot();
    std::ofstream ppm(RoadDir() + "/screen-step" + std::to_string(saves_) + ".ppm", std::ios::binary);
    ppm << "P6\n" << shown.width << " " << shown.height << "\n255\n";
    for (const uint32_t p : shown.pixels) {
      // PPM wants red, green and blue as one byte each, so a pixel 0x002040C0 is written as 20 40
      // C0.
      const char rgb[3] = {static_cast<char>((p >> 16) & 0xff), static_cast<char>((p >> 8) & 0xff),
                           static_cast<char>(p & 0xff)};
      ppm.write(rgb, 3);
    }
  }
  EXPECT_NE(bobSha, lastBobSha_) << step << ": the board did not change";
  lastBobSha_ = bobSha;
  std::cerr << "step \"" << step << "\": " << (aliceSha == bobSha ? "one PNG " : "different PNGs ") << aliceSha
            << "\n";
}

// Returns the board's place in screen coordinates. With a known size it seeks an object of exactly
// that size inside the window; otherwise it judges by position and records the size it finds. The
// result is empty if the window is missing or nothing fits by position.
RoadRect OrbWhiteboardRoad::FindTheBoard() {
  RoadRect found;
  const Json::Value window = WhiteboardWindow(5);
  if (window.isNull()) return found;
  const Json::Value& f = window["extents"];
  const RoadRect frame{f[0].asInt(), f[1].asInt(), f[2].asInt(), f[3].asInt()};
  Json::Value texts;
  texts["cmd"] = "texts";
  const Json::Value all = driver_.Call(texts);
  // Without a saved page the size is not known: the largest object across the window below its top bar.
  const bool sized = boardWidth_ > 0 && boardHeight_ > 0;
  for (const Json::Value& object : all["objects"]) {
    const Json::Value& e = object["extents"];
    if (e.size() != 4u) continue;
    const RoadRect r{e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt()};
    if (!sized) {
      // The object must share the window's left edge, width and bottom edge and start below its
      // top; the tallest wins. In a window 1000 x 800 at 0,0, an object 1000 x 700 at 0,100 fits,
      // since 100 + 700 = 800, and beats one 1000 x 100 at 0,700.
      if (r.width == frame.width && r.height < frame.height && r.x == frame.x && r.y > frame.y &&
          r.y + r.height == frame.y + frame.height && r.height > found.height) {
        found = r;
      }
      continue;
    }
    if (r.width != boardWidth_ || r.height != boardHeight_) continue;
    if (r.x < frame.x || r.y < frame.y || r.x + r.width > frame.x + frame.width ||
        r.y + r.height > frame.y + frame.height) {
      continue;
    }
    found = r;
    std::cerr << "the board: " << object["role"].asString() << " \"" << object["name"].asString() << "\" at " << r.x
              << "," << r.y << "\n";
    break;
  }
  if (!sized) {
    if (!found.empty()) {
      // Kept for later, so that bob renders at this size and alice's saved pages are checked
      // against it.
      boardWidth_ = found.width;
      boardHeight_ = found.height;
      std::cerr << "the board (by its place) is " << boardWidth_ << " x " << boardHeight_ << " at " << found.x << ","
                << found.y << "\n";
    }
    return found;
  }
  if (found.empty()) {
    // No object of the board's size: the board fills the window's lower part, across it.
    found = RoadRect{frame.x + (frame.width - boardWidth_) / 2, frame.y + frame.height - boardHeight_, boardWidth_,
                     boardHeight_};
    std::cerr << "no object of the board's size; the board is taken at " << found.x << "," << found.y
              << " in the window " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height << "\n";
  }
  return found;
}

// Points count from the board's top left corner: with the board at 100,150 the point 60,520
// becomes 160,670 on the screen. The whole drag is one xdotool run, so press, moves and release
// keep their order. A single point makes a plain click.
bool OrbWhiteboardRoad::DragOnTheBoard(const std::vector<BoardXY>& points) {
  if (board_.empty() || points.empty()) {
    ADD_FAILURE() << "the board's place on the screen is not known";
    return false;
  }
  // A hanging xdotool is ended after 20 seconds; timeout then gives a nonzero status, which fails
  // the check below.
  std::vector<std::string> argv = {"timeout", "20", "xdotool"};
  const auto move = [&](BoardXY p) {
    argv.insert(argv.end(), {"mousemove", std::to_string(board_.x + p.x), std::to_string(board_.y + p.y)});
  };
  // The pointer arrives beside the first point, as a hand brings it there.
  move({points.front().x - 4, points.front().y - 4});
  move(points.front());
  argv.insert(argv.end(), {"mousedown", "1"});
  for (size_t i = 1; i < points.size(); ++i) move(points[i]);
  argv.insert(argv.end(), {"mouseup", "1"});
  std::string output;
  const int code = RunToEnd(argv, &output);
  EXPECT_EQ(code, 0) << "xdotool: " << output;
  return code == 0;
}

Shot OrbWhiteboardRoad::BoardShot() {
  // Taken from the root window, so it shows what is visible there, including anything that lies
  // over the board. board_ must have been found before.
  return GrabRoot(session_.DisplayName(), board_.x, board_.y, board_.width, board_.height);
}

bool OrbWhiteboardRoad::BoardChangedFrom(const Shot& before, std::chrono::milliseconds within) {
  const Shot after = GrabUntil(
      session_.DisplayName(), board_.x, board_.y, board_.width, board_.height,
      [&](const Shot& s) { return !s.empty() && s.pixels != before.pixels; }, within);
  // The last shot is tested again, so the answer rests on the picture and not on how the wait
  // ended. An empty shot is no change.
  return !after.empty() && after.pixels != before.pixels;
}

// True means that the script ended with status 0, not that the window is gone; a caller who needs
// that must wait for it.
bool OrbWhiteboardRoad::CloseTheWhiteboardWindow() {
  std::string output;
  const int code = RunToEnd({"timeout", "20", zurtest::kPeerPython,
                             SourceDir() + "/app/ui/blackbox/orb_whiteboard_road_close.py", wrl::kWindowTitle},
                            &output);
  EXPECT_EQ(code, 0) << "WM_DELETE_WINDOW to 电子白板: " << output;
  return code == 0;
}

// ---- files

bool OrbWhiteboardRoad::WaitForFile(const std::string& path, std::chrono::milliseconds within) {
  const std::filesystem::path p(path);
  // The watch is set before the first look, so a file that appears between the look and the poll
  // still wakes it. The folder is watched because the file may not exist yet.
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return false;
  (void)::inotify_add_watch(fd, p.parent_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  const auto deadline = std::chrono::steady_clock::now() + within;
  bool there = false;
  for (;;) {
    std::error_code ec;
    // A file just created is still empty, and IN_CREATE wakes the loop at that point, so an empty
    // file is not accepted.
    if (std::filesystem::is_regular_file(p, ec) && std::filesystem::file_size(p, ec) > 0) {
      there = true;
      break;
    }
    const auto left = wrl::WbRoadLeft(deadline);
    pollfd pfd{fd, POLLIN, 0};
    // A poll that runs out of time returns 0 and goes round once more, which gives the file a last
    // look after the deadline.
    if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) < 0) break;
    char events[4096];
    // Reads off all pending events, or the next poll would return at once for the old ones. The
    // descriptor is non-blocking, so the loop ends when nothing is left.
    while (::read(fd, events, sizeof events) > 0) {
    }
  }
  ::close(fd);
  return there;
}

std::string OrbWhiteboardRoad::Sha256Of(const std::string& path) {
  std::string output;
  if (RunToEnd({"timeout", "20", "sha256sum", "-b", path}, &output) != 0) return "";
  // sha256sum prints the hash, a space and then the path; only the part before the first space is
  // kept.
  const size_t space = output.find(' ');
  return space == std::string::npos ? "" : output.substr(0, space);
}

bool OrbWhiteboardRoad::PngSize(const std::string& path, int* width, int* height) {
  const std::string bytes = ReadFile(path);
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 24 bytes are the 8 of the signature, 4 of the chunk length, 4 of "IHDR" and 4 each for width
  // and height, which thus start at 16 and 20. On false the two outputs are left untouched.
  if (bytes.size() < 24 || bytes.compare(0, 8, reinterpret_cast<const char*>(kSignature), 8) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return false;
  }
  // PNG stores numbers with the high byte first: 00 00 04 38 gives 1080. Each byte becomes
  // unsigned first, because a signed char of 0x80 or more would fill the upper bits with ones.
  const auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
  };
  *width = static_cast<int>(be32(16));
  *height = static_cast<int>(be32(20));
  return true;
}

// Paths are relative to root and sorted, since a folder is walked in no fixed order and lists are
// to be comparable. A root that does not exist gives an empty list, and an error on the way ends
// the walk with what was found so far.
std::vector<std::string> OrbWhiteboardRoad::FilesUnder(const std::string& root) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) out.push_back(std::filesystem::relative(it->path(), root, ec).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orbwhiteboardroad
}  // namespace orbbb
