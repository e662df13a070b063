// The in-meeting control road's harness: the session, the demo platform with
// its full room, orb, the RTC server's control channel and the X clipboard.
#include "orb_meeting_road_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <iostream>
#include <optional>
#include <sstream>

namespace orbbb {
namespace orbmeetingroad {

namespace meetingroadfixture_local {

constexpr char kLoginTitle[] = "QuorvanOrb通用版";

}  // namespace meetingroadfixture_local

namespace mrl = meetingroadfixture_local;

// Reads a label from either form a message may take: nested under "label", or in the body itself.
// {"label":{"mcu":1,"mt":2}} and {"mcu":1,"mt":2} both give mcu 1 and mt 2. A number that is
// absent becomes 0, and a "label" that is not an object is passed over for the body.
RoadLabel LabelOf(const Json::Value& body) {
  const Json::Value& l = body.isMember("label") && body["label"].isObject() ? body["label"] : body;
  RoadLabel out;
  out.mcu = l.get("mcu", 0).asInt();
  out.mt = l.get("mt", 0).asInt();
  return out;
}

// Starts from an explicit object, so an empty list gives {} and not null. A key given twice keeps
// its last value.
Json::Value RoadMatchOf(std::initializer_list<std::pair<const char*, Json::Value>> pairs) {
  Json::Value m(Json::objectValue);
  for (const auto& [key, value] : pairs) m[key] = value;
  return m;
}

// The list keeps the order given, and with no roles it is still an array.
Json::Value RoadRolesOf(std::initializer_list<const char*> roles) {
  Json::Value list(Json::arrayValue);
  for (const char* r : roles) list.append(r);
  return list;
}

// ---- set-up and tear-down

void OrbMeetingRoad::SetUp() {
  // The order matters: the platform is started with the session, and the password comes from the
  // profile the platform fills in. A failed ASSERT here makes GoogleTest skip the test body, but
  // TearDown still runs and prints its diagnostics.
  ASSERT_TRUE(session_.Start());
  // The demo platform as run.sh starts it, with the room the road asks for; its folder (and logs) under the
  // session's.
  ASSERT_TRUE(StartDemoPlatform(demo_, session_, demoArgs_, &profilePath_, &profile_));
  // The room's name has to be the last of demoArgs_. A test that clears the arguments gets the
  // platform's default, expected to be "terminal".
  ASSERT_EQ(profile_["services"]["room"].asString(), demoArgs_.empty() ? "terminal" : demoArgs_.back())
      << profilePath_;
  // LeaveAndQuit later searches the profile's files for this text; a search for an empty password
  // would prove nothing.
  password_ = profile_["account"]["password"].asString();
  ASSERT_FALSE(password_.empty());
  ASSERT_TRUE(driver_.Start());
}

void OrbMeetingRoad::TearDown() {
  // A test that passed prints nothing; the rest is diagnostics on stderr for a failed one.
  if (!HasFailure()) return;
  // orb's own side first: whether it still runs (a window gone from the
  // accessibility tree is often orb gone), the crash its handler recorded,
  // the end of its terminal and of its log.
  const auto tail = [](const std::string& text, size_t limit) {
    // Keeps the end of a text, where the last events stand: ten bytes with a limit of 4 become
    // "...", a line break and the last four bytes.
    return text.size() > limit ? "...\n" + text.substr(text.size() - limit) : text;
  };
  if (orb_.pid() > 0) {
    // A wait of zero only looks: no status means that orb has not ended, otherwise the status is
    // decoded below as a signal or an exit code.
    const std::optional<int> status = orb_.WaitExit(std::chrono::milliseconds(0));
    std::cerr << "---- orb ----\n"
              << (!status                ? std::string("still runs")
                  : WIFSIGNALED(*status) ? std::string("killed by ") + strsignal(WTERMSIG(*status))
                                         : "exit status " + std::to_string(WEXITSTATUS(*status)))
              << "\n";
    const std::string crash = ReadFile(DemoHome() + "/state/orb/Config/Crash/pending");
    if (!crash.empty()) std::cerr << "---- orb's crash record ----\n" << tail(crash, 8000) << "\n";
    std::cerr << "---- orb's terminal ----\n" << tail(orb_.Log(), 4000) << "\n";
    std::cerr << "---- mtlog.txt ----\n"
              << tail(ReadFile(DemoHome() + "/data/orb/Config/log/mtlog.txt"), 6000) << "\n";
  }
  const std::string folder = profile_["services"]["folder"].asString();
  for (const char* log : {"rtc.log", "web.log", "nms.log"}) {
    std::istringstream lines(ReadFile(folder + "/" + log));
    std::string shown;
    for (std::string line; std::getline(lines, line);) {
      // Session descriptions are cut harder than other lines, to 300 bytes against 600. A line of
      // 1000 bytes with "sdp" in it comes out at 303 with its dots, so the second cut leaves it
      // alone.
      if (line.find("sdp") != std::string::npos && line.size() > 300) line = line.substr(0, 300) + "...";
      if (line.size() > 600) line = line.substr(0, 600) + "...";
      shown += line + "\n";
    }
    std::cerr << "---- " << log << " ----\n" << (shown.size() > 30000 ? shown.substr(shown.size() - 30000) : shown);
  }
}

// ---- the platform's side

Json::Value OrbMeetingRoad::Rtc(const Json::Value& command, int timeoutMs) {
  // One connection carries one command: a JSON line out, a JSON line back. Trouble on the way ends
  // in this object with "ok" false and an "error", so callers can test answer["ok"] without
  // looking for null first.
  Json::Value failed;
  failed["ok"] = false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(profile_["services"]["rtc_control_port"].asUInt()));
  // The socket is tested before the connect, and is closed here only if it was opened.
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) ::close(fd);
    failed["error"] = "no control connection";
    return failed;
  }
  // The newline ends the command for the server. The result of the send is dropped, because a
  // command that did not get through shows as a missing answer below. MSG_NOSIGNAL keeps a closed
  // connection from ending the test process with SIGPIPE.
  const std::string line = CompactJson(command) + "\n";
  (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  std::string answer;
  // One deadline for the whole answer: an answer that comes in pieces does not get the full time
  // again with each piece.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (answer.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    // The time left is tested first, since poll takes a negative timeout as a wait without end.
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[65536];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero means that the server closed the connection, a negative value an error; what has
    // arrived by then is still parsed.
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  const Json::Value parsed = ParseJson(answer);
  if (!parsed.isObject()) failed["error"] = "no answer to " + command["cmd"].asString();
  return parsed.isObject() ? parsed : failed;
}

// The server gets the limit in seconds and this side waits 5 s longer, so that the server's own
// report of a timeout can still arrive. With timeoutMs 10000 the server is given 10.0 and the
// socket 15000 ms. Only the "reply" is returned, which is null when the command failed.
Json::Value OrbMeetingRoad::RoomPeer(const std::string& label, const Json::Value& request, int timeoutMs) {
  Json::Value cmd;
  cmd["cmd"] = "peer";
  cmd["label"] = label;
  cmd["request"] = request;
  cmd["timeout"] = timeoutMs / 1000.0;
  return Rtc(cmd, timeoutMs + 5000)["reply"];
}

// Addresses the peer by its role where RoomPeer uses a label. On failure the whole answer is
// returned, so that the caller sees the error and not just null.
Json::Value OrbMeetingRoad::SlidesPeer(const Json::Value& request, int timeoutMs) {
  Json::Value cmd;
  cmd["cmd"] = "peer";
  cmd["role"] = "slides";
  cmd["request"] = request;
  cmd["timeout"] = timeoutMs / 1000.0;
  const Json::Value answer = Rtc(cmd, timeoutMs + 5000);
  return answer["ok"].asBool() ? answer["reply"] : answer;
}

// Asks for the full list of frames on each call, so an index into the result keeps its meaning
// from one call to the next as long as the server only appends. A failed command is recorded as a
// test failure and gives an empty list.
std::vector<Json::Value> OrbMeetingRoad::SentMessages(const std::string& msgid) {
  Json::Value cmd;
  cmd["cmd"] = "frames";
  cmd["msgid"] = msgid;
  const Json::Value answer = Rtc(cmd);
  EXPECT_TRUE(answer["ok"].asBool()) << "the RTC server's frames of " << msgid << ": " << answer;
  std::vector<Json::Value> out;
  for (const Json::Value& frame : answer["frames"]) out.push_back(ParseJson(frame["text"].asString()));
  return out;
}

// `want` is called once for each message, in the order sent, until it accepts one. Predicates that
// count their calls, such as the one from TerminalMuteIs, rely on that. Null means that the time
// ran out.
Json::Value OrbMeetingRoad::AwaitSent(const std::string& msgid, const std::function<bool(const Json::Value&)>& want,
                                      double timeoutSeconds) {
  // Each round waits on the server's own condition for one frame more than were looked at.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(
                                                               static_cast<int64_t>(timeoutSeconds * 1000));
  // Lives across the rounds, so a message already refused is not offered to `want` again.
  size_t looked = 0;
  for (;;) {
    const std::vector<Json::Value> sent = SentMessages(msgid);
    for (; looked < sent.size(); ++looked) {
      if (want(sent[looked])) return sent[looked];
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // Tested after the look, so even a timeout of zero examines what has been sent so far.
    if (left <= 0) return Json::Value();
    Json::Value wait;
    wait["cmd"] = "wait";
    wait["msgid"] = msgid;
    // With three messages examined this asks for a fourth. The answer to the wait is not used: the
    // next round reads the list again, and the deadline above decides when to stop.
    wait["count"] = static_cast<Json::UInt64>(looked + 1);
    wait["timeout"] = static_cast<double>(left) / 1000.0;
    (void)Rtc(wait, static_cast<int>(left) + 5000);
  }
}

Json::Value OrbMeetingRoad::RoomState(const std::string& key, const Json::Value& value, double timeoutSeconds) {
  Json::Value cmd;
  cmd["cmd"] = "room_state";
  // Builds the nested condition {"wait": {key: value}}; one key is waited for per call.
  cmd["wait"][key] = value;
  cmd["timeout"] = timeoutSeconds;
  const Json::Value answer = Rtc(cmd, static_cast<int>(timeoutSeconds * 1000) + 5000);
  EXPECT_TRUE(answer["ok"].asBool()) << "the room: " << answer;
  return answer;
}

bool OrbMeetingRoad::Play(const std::string& msgid, const Json::Value& options) {
  // The options are copied first and the two fields set after them, so options holding "cmd" or
  // "msg" cannot replace the command.
  Json::Value cmd = options;
  cmd["cmd"] = "play";
  cmd["msg"] = msgid;
  const Json::Value answer = Rtc(cmd);
  EXPECT_TRUE(answer["ok"].asBool()) << "play " << msgid << ": " << answer;
  return answer["ok"].asBool();
}

std::function<bool(const Json::Value&)> OrbMeetingRoad::TerminalMuteIs(bool muted, size_t after, size_t* at) {
  // The count is held by a shared pointer because std::function may copy the lambda, and the
  // copies must go on with the same count. The predicate therefore has a state: take a new one for
  // each wait, or its indexes no longer match the list of messages.
  auto index = std::make_shared<size_t>(0);
  return [muted, after, index, at](const Json::Value& sent) {
    const Json::Value& mute = sent["data"]["mtstatus"]["bmute"];
    // Counts each message, matching or not. With `after` 2, messages 0 and 1 are passed over
    // whatever they say, and message 2 is the first that can be accepted. A message without a
    // boolean bmute is counted but does not match.
    const size_t i = (*index)++;
    const bool found = i >= after && mute.isBool() && mute.asBool() == muted;
    // The caller's variable is written only on a match, and must live as long as the predicate is
    // in use.
    if (found && at != nullptr) *at = i;
    return found;
  };
}

// ---- orb's side

bool OrbMeetingRoad::StartOrb() {
  // The readiness check is true at once, so a true result does not mean that a window is up.
  // Callers wait for the login window themselves.
  return orb_.StartWhen({ORBBB_ORB_BIN, "--demo", profilePath_}, [] { return true; });
}

void OrbMeetingRoad::LogIn() {
  // An ASSERT that fails in here returns from this method only; callers have to test
  // HasFatalFailure() before they go on.
  ASSERT_FALSE(driver_.Wait({{"name", mrl::kLoginTitle}, {"window", "true"}}, kMeetingRoadStep).isNull());
  const std::string user = profile_["account"]["user"].asString();
  // The click on 登录 must wait for the account to be filled in, which may come later than the
  // window.
  ASSERT_FALSE(driver_.Wait({{"name", user}, {"role", "text"}}).isNull()) << "the login page holds the demo account";
  ASSERT_TRUE(driver_.Click({{"name", "登录"}, {"role", "push button"}}));
  ASSERT_FALSE(driver_.Wait({{"name", "加入会议"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "the main window after the login";
}

void OrbMeetingRoad::JoinByNumber(const char* window) {
  // Expects the page with "会议号入会" to be showing already; JoinTheMeeting opens it with 加入会议.
  ASSERT_TRUE(driver_.Click({{"name", "会议号入会"}, {"role", "push button"}}));
  const std::string meeting = profile_["meeting"].asString();
  ASSERT_TRUE(driver_.Type({{"name", "会议号"}, {"role", "text"}}, meeting));
  // Waits until the field itself reports the number, so the dialog is not confirmed before the
  // typed text has arrived.
  ASSERT_FALSE(driver_.Wait({{"name", meeting}, {"role", "text"}}).isNull());
  // The main window has a button called 加入会议 as well; nearness to the number field picks the
  // dialog's.
  ASSERT_TRUE(driver_.Click(
      {{"name", "加入会议"}, {"role", "push button"}, {"near_name", "会议号"}, {"near_role", "text"}}));
  // The meeting window: its bar's participant button.
  ASSERT_FALSE(ParticipantButton(false).isNull()) << window;
}

void OrbMeetingRoad::JoinTheMeeting() {
  ASSERT_TRUE(StartOrb());
  LogIn();
  // LogIn's failed ASSERT would not stop this method; without the check the steps below would run
  // against the wrong window and hide the first error.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(driver_.Click({{"name", "加入会议"}, {"role", "push button"}}));
  JoinByNumber("the meeting window");
  ASSERT_FALSE(HasFatalFailure());
  // The room's terminals in the meeting.
  Json::Value wait;
  // The participant button alone shows only orb's window. This wait shows that orb also asked the
  // server for the terminals.
  wait["cmd"] = "wait";
  wait["msgid"] = "terminallist_req";
  wait["timeout"] = kMeetingRoadStep;
  ASSERT_TRUE(Rtc(wait, static_cast<int>(kMeetingRoadStep * 1000) + 5000)["ok"].asBool())
      << "orb asked the server for no terminal list";
  // The bridge has to be looked up while orb runs and is its parent; LeaveAndQuit uses the number
  // after orb has ended. With -1 its check on the bridge is skipped.
  const std::vector<int> bridges = ChildrenRunning(orb_.pid(), "mtrtcmp");
  bridgePid_ = bridges.empty() ? -1 : bridges.front();
  EXPECT_GT(bridgePid_, 0) << "the media bridge runs as orb's child";
  // The count and the buttons expected there hold for the "terminal" room; other rooms are left to
  // their own tests.
  if (profile_["services"]["room"].asString() == "terminal") BarLaidOutForTheDemoRoom();
}

void OrbMeetingRoad::BarLaidOutForTheDemoRoom() {
  // The list of participants arrives after the window opens, so the button may first show another
  // count. Tests go on once it reads 2 and 申请发言 has gone.
  ASSERT_FALSE(driver_.Wait({{"name", "与会方(2)"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << driver_.Texts();
  ASSERT_TRUE(driver_.Gone({{"name", "申请发言"}, {"role", "push button"}}, kMeetingRoadStep)) << driver_.Texts();
}

Driver::Match OrbMeetingRoad::ParticipantButtonMatch(bool chair) {
  // The opening bracket keeps the two apart: "与会方管理(2)" does not contain "与会方(", because 管理 stands
  // before the bracket. Without it the participant's text would match the chair's button too.
  return {{"contains", chair ? "与会方管理(" : "与会方("}, {"role", "push button"}};
}

Json::Value OrbMeetingRoad::ParticipantButton(bool chair, double timeoutSeconds) {
  return driver_.Wait(ParticipantButtonMatch(chair), timeoutSeconds);
}

void OrbMeetingRoad::LeaveAndQuit(bool chair) {
  // `chair` must agree with what the bar shows, since it selects both the button looked for here
  // and the question answered below. A wrong value ends in a timeout at this line.
  const Json::Value bar = ParticipantButton(chair);
  ASSERT_FALSE(bar.isNull());
  // The bar's "离开会议": the one nearest the participant button.
  ASSERT_TRUE(driver_.Click({{"name", "离开会议"},
                             {"role", "push button"},
                             {"near_contains", chair ? "与会方管理(" : "与会方("},
                             {"near_role", "push button"}}));
  // A participant is asked "确定要离开会议吗？"; the chair chooses "离开会议" of "结束会议还是离开会议？".
  if (chair) {
    // The question must be up before the click: the bar and the dialog both have a 离开会议, and only
    // nearness to this label tells them apart.
    ASSERT_FALSE(driver_.Wait({{"name", "结束会议还是离开会议？"}, {"role", "label"}}).isNull());
    ASSERT_TRUE(driver_.Click({{"name", "离开会议"},
                               {"role", "push button"},
                               {"near_name", "结束会议还是离开会议？"},
                               {"near_role", "label"}}));
  } else {
    ASSERT_FALSE(driver_.Wait({{"name", "确定要离开会议吗？"}, {"role", "label"}}).isNull());
    ASSERT_TRUE(driver_.Click(
        {{"name", "确定"}, {"role", "push button"}, {"near_name", "确定要离开会议吗？"}, {"near_role", "label"}}));
  }
  Json::Value bye;
  bye["cmd"] = "wait";
  bye["msgid"] = "bye";
  // The server waits 30 s and the socket 40 s, so a missing bye is reported by the server and not
  // as a lost connection.
  bye["timeout"] = 30;
  EXPECT_TRUE(Rtc(bye, 40000)["ok"].asBool()) << "the room saw no bye";
  EXPECT_FALSE(driver_.Wait({{"name", "首页"}, {"role", "push button"}}, kMeetingRoadStep).isNull())
      << "the main window after the meeting";

  // Quit: orb, its group and the bridge end; no file of its homes holds a secret.
  const int pid = orb_.pid();
  // The menu is not opened first, so the entry is matched with "showing" false. The process number
  // was read before this click, as the group is looked up by it after orb has ended.
  ASSERT_TRUE(driver_.Click({{"name", "退出"}, {"role", "menu item"}, {"showing", "false"}}));
  const std::optional<int> status = orb_.WaitExit(10s);
  ASSERT_TRUE(status.has_value()) << "orb still runs 10 s after 退出";
  // Both halves are needed: a process killed by a signal has no exit code to compare.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  EXPECT_EQ(GroupMembers(pid), std::vector<int>{}) << "a process is left in orb's group";
  if (bridgePid_ > 0) {
    EXPECT_FALSE(ProcessAlive(bridgePid_)) << "the bridge outlived orb";
  }
  // Compared with an empty list and not counted, so that a failure prints the names of the files
  // that hold the password.
  EXPECT_EQ(FilesHolding(DemoHome(), password_), std::vector<std::string>{});
  const std::string imSecret = profile_["services"]["xmpp_accounts"]["alice"].asString();
  // A missing account reads as an empty string, which would make the search below meaningless.
  ASSERT_FALSE(imSecret.empty());
  EXPECT_EQ(FilesHolding(DemoHome(), imSecret), std::vector<std::string>{}) << "alice's IM password";
  ExpectAQuietTerminalAndLeanLogs();
}

void OrbMeetingRoad::ExpectAQuietTerminalAndLeanLogs() {
  // The terminal holds orb's own messages to the user only: no platform
  // facts, no notes for the developer, no list of loaded libraries.
  const std::string terminal = orb_.Log();
  // Looks at everything orb wrote to its terminal from its start, not just at the end of the
  // meeting.
  for (const char* noise : {"system model:", "需要重写", "image:", " addr:"}) {
    EXPECT_EQ(terminal.find(noise), std::string::npos) << "\"" << noise << "\" on orb's terminal:\n" << terminal;
  }
  // Nor the stack's log lines and prints (each starts with its time stamp).
  std::istringstream terminalLines(terminal);
  // A line counts as a log line if its first byte is a digit, so a message of orb's own to the
  // user must not begin with one.
  for (std::string line; std::getline(terminalLines, line);) {
    EXPECT_FALSE(!line.empty() && line[0] >= '0' && line[0] <= '9') << "a log line on orb's terminal: " << line;
  }
  // Each log line is one event: no meeting-window line twice in a row in a
  // log file (the console and the application log are one file here), and
  // every file of the profile within its bound.
  std::string sizes;
  uintmax_t total = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DemoHome(), error)) {
    if (!entry.is_regular_file(error)) continue;
    const uintmax_t size = entry.file_size(error);
    total += size;
    // Gathered for each file as the total grows, so that a total over the bound is reported with
    // the files that make it up.
    sizes += entry.path().string() + " " + std::to_string(size) + "\n";
    const std::string name = entry.path().filename().string();
    // The ending may stand anywhere in the name, so a name such as "x.log.1" is read too. Other
    // files count only toward the size.
    if (name.find(".log") == std::string::npos && name.find(".txt") == std::string::npos) continue;
    std::istringstream lines(ReadFile(entry.path().string()));
    std::string line, last;
    int doubled = 0;
    while (std::getline(lines, line)) {
      // The message after the stamp, level and module ("... - <text>").
      const size_t at = line.find(" - ");
      // Without the stamp, the same event logged twice at slightly different times still compares
      // equal. A line with no " - " is compared whole.
      const std::string text = at == std::string::npos ? line : line.substr(at + 3);
      // Only neighbours count, because `last` is replaced on every line: A, B, A gives 0 and A, A,
      // A gives 2.
      if (text == last && text.find("MeetingViewController ") != std::string::npos) ++doubled;
      last = text;
    }
    EXPECT_EQ(doubled, 0) << entry.path() << " holds meeting lines twice";
    // The media library's lines ("(<file>.cc:<line>): ...") are in
    // rtcframework.log alone, not in the bridge's log too.
    // The room's packets carry only the header extensions the bridge was
    // offered, under their numbers: the library finds each of them. Its
    // complaint about one it does not know is written for every packet, and
    // the log holds each place to 20 lines per 10 s, then says how many it
    // left out. On a busy machine a stream's first packets may reach the
    // bridge before its extensions, a burst at one moment; the fault shows
    // through the whole meeting: more than two windows' worth of lines, or
    // lines left out in more than one window.
    if (name == "rtcframework.log") {
      const std::string text = ReadFile(entry.path().string());
      size_t complaints = 0;
      std::string place;
      for (size_t at = text.find("Unidentified extension"); at != std::string::npos;
           at = text.find("Unidentified extension", at + 1)) {
        ++complaints;
        // Takes the source place from the first complaint that has one: "(x.cc:12): Unidentified
        // extension" gives "(x.cc:12)". The test that the closing part lies before the complaint
        // keeps a bracket from further on in the log out of it.
        const size_t open = text.rfind('(', at);
        const size_t close = text.find("): ", open == std::string::npos ? at : open);
        if (place.empty() && open != std::string::npos && close != std::string::npos && close < at)
          place = text.substr(open, close + 1 - open);
      }
      size_t leftOut = 0;
      const std::string marker = place + ": ";
      // With no place found the marker would be just ": ", which fits almost any line, so the
      // search is not started.
      for (size_t at = place.empty() ? std::string::npos : text.find(marker); at != std::string::npos;
           at = text.find(marker, at + 1)) {
        size_t digit = at + marker.size();
        while (digit < text.size() && std::isdigit(static_cast<unsigned char>(text[digit])) != 0) ++digit;
        // Accepts the place, at least one digit and then the fixed words, as in "(x.cc:12): 35
        // more lines from here left out". The 30 is the length of those words and must change with
        // them.
        if (digit > at + marker.size() && text.compare(digit, 30, " more lines from here left out") == 0) ++leftOut;
      }
      // 40 complaints are two windows of 20 lines; 41, or a second note of lines left out, fails.
      EXPECT_TRUE(complaints <= 40 && leftOut <= 1)
          << "the bridge received header extensions it was not offered (" << complaints << " lines, " << leftOut
          << " notes of lines left out)";
    }
    if (name == "mtrtcmp.txt") {
      const std::string text = ReadFile(entry.path().string());
      const size_t at = text.find(".cc:");
      // The excerpt starts at the beginning of the offending line. On the first line rfind finds
      // no newline, and npos + 1 wraps to 0, the start of the text.
      EXPECT_EQ(at, std::string::npos) << "a library line in the bridge's log: "
                                       << text.substr(at == std::string::npos ? 0 : text.rfind('\n', at) + 1, 160);
    }
  }
  // A meeting of a few minutes leaves a profile of well under 4 MB.
  EXPECT_LT(total, uintmax_t(4) << 20) << sizes;
}

// Returns null on a timeout without recording a failure, so it also serves to check that something
// is absent. It takes a JSON match, which can hold nested matches and lists of roles.
Json::Value OrbMeetingRoad::Showing(const Json::Value& match, double timeoutSeconds) {
  Json::Value cmd;
  cmd["cmd"] = "wait";
  cmd["match"] = match;
  cmd["timeout"] = timeoutSeconds;
  const Json::Value answer =
      driver_.Call(cmd, std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000) + 20000));
  return answer["ok"].asBool() ? answer : Json::Value();
}

Json::Value OrbMeetingRoad::TwoState(const std::string& name, double timeoutSeconds) {
  Json::Value match;
  match["name"] = name;
  // The first append turns the null member into an array, so the match carries all three roles
  // under which such a button may appear.
  match["role"].append("check box");
  match["role"].append("push button");
  match["role"].append("toggle button");
  return Showing(match, timeoutSeconds);
}

bool OrbMeetingRoad::ClickTwoState(const std::string& name) {
  const Json::Value shown = TwoState(name);
  if (shown.isNull()) {
    ADD_FAILURE() << "no two-state button " << name << " shows";
    return false;
  }
  // Clicks with the role just found, since the driver's match takes one string per key and the
  // role is not known beforehand.
  return driver_.Click({{"name", name}, {"role", shown["role"].asString()}});
}

std::vector<std::string> OrbMeetingRoad::OrbsShownWindows() {
  std::string ids;
  // The outer timeout keeps a hanging tool from holding up the test. A non-zero exit gives an
  // empty list, not a failure.
  if (RunToEnd({"timeout", "10", "xdotool", "search", "--onlyvisible", "--pid", std::to_string(orb_.pid())}, &ids) !=
      0) {
    return {};
  }
  std::vector<std::string> out;
  std::istringstream list(ids);
  for (std::string id; std::getline(list, id);) {
    if (!id.empty()) out.push_back(id);
  }
  return out;
}

std::map<std::string, int> OrbMeetingRoad::WindowGeometry(const std::string& id) {
  std::map<std::string, int> g;
  std::string shell;
  // The tool prints NAME=value lines: "WIDTH=800" is stored as 800 under "WIDTH". A failed call
  // leaves the map empty, which callers take as no geometry.
  if (RunToEnd({"timeout", "10", "xdotool", "getwindowgeometry", "--shell", id}, &shell) != 0) return g;
  std::istringstream values(shell);
  for (std::string line; std::getline(values, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  }
  return g;
}

int OrbMeetingRoad::OrbsWindowsOffTheScreen() {
  int off = 0;
  for (const std::string& id : OrbsShownWindows()) {
    std::map<std::string, int> g = WindowGeometry(id);
    // A window can close between the listing and this question; it is then not counted.
    if (g.empty()) continue;
    // Touching the edge is still on the screen: with a width of 1280, X 480 and WIDTH 800 end at
    // 1280 and pass, while X 481 counts as off.
    if (g["X"] < 0 || g["Y"] < 0 || g["X"] + g["WIDTH"] > session_.ScreenWidth() ||
        g["Y"] + g["HEIGHT"] > session_.ScreenHeight()) {
      std::cerr << "window " << id << " of orb at " << g["X"] << "," << g["Y"] << " " << g["WIDTH"] << "x"
                << g["HEIGHT"] << "\n";
      ++off;
    }
  }
  return off;
}

bool OrbMeetingRoad::PointerTo(int x, int y) {
  Display* dpy = XOpenDisplay(session_.DisplayName().c_str());
  if (dpy == nullptr) return false;
  // Two steps, so that the window under the end point sees the pointer arrive.
  XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, x - 3, y - 3);
  // Has the server carry out the first move before the second is sent, so they stay two separate
  // steps.
  XSync(dpy, False);
  XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, x, y);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return true;
}

std::string OrbMeetingRoad::ClipboardText() {
  Display* dpy = XOpenDisplay(session_.DisplayName().c_str());
  if (dpy == nullptr) {
    ADD_FAILURE() << "no X connection to " << session_.DisplayName();
    return "";
  }
  // The window is not mapped; it exists to receive the selection, which X delivers as a property
  // on a requestor's window.
  const Window win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  const Atom into = XInternAtom(dpy, "ORB_MEETING_ROAD_CLIP", False);
  std::string text;
  // With no owner the clipboard is empty: the result is "" and no failure is recorded, unlike an
  // owner that stays silent.
  if (XGetSelectionOwner(dpy, clipboard) != None) {
    XConvertSelection(dpy, clipboard, utf8, into, win, CurrentTime);
    XFlush(dpy);
    // The owner's answer (SelectionNotify), bounded.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
      // Xlib may already hold events it has read from the socket, and poll would not wake for
      // those, so its queue is emptied before each wait.
      while (XPending(dpy) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != SelectionNotify || e.xselection.requestor != win) continue;
        answered = true;
        // The owner answered but cannot give the text as UTF-8; this counts as an answer with
        // empty text.
        if (e.xselection.property == None) break;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length is in units of four bytes, so up to 4 MiB is read. True deletes the property
        // once it has been read to the end.
        if (XGetWindowProperty(dpy, win, into, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
          // The size is the item count times the bytes per item: 5 items of format 8 make 5 bytes.
          text.assign(reinterpret_cast<const char*>(data), items * static_cast<unsigned long>(format / 8));
          XFree(data);
        }
        break;
      }
      // The break above leaves only the event loop; this one ends the wait.
      if (answered) break;
      // Waits in slices of at most 100 ms, so that the deadline is looked at again even if no
      // event comes.
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      (void)::poll(&p, 1, 100);
    }
    EXPECT_TRUE(answered) << "the clipboard's owner did not answer";
  }
  XDestroyWindow(dpy, win);
  XCloseDisplay(dpy);
  return text;
}

Shot OrbMeetingRoad::ShotOf(const Json::Value& object, const std::function<bool(const Shot&)>& done,
                            std::chrono::milliseconds within) {
  const Json::Value& e = object["extents"];
  // Extents are x, y, width and height on the screen. An object without them, null included, is a
  // recorded failure and gives an empty shot.
  if (e.size() != 4u) {
    ADD_FAILURE() << "no extents: " << object;
    return Shot();
  }
  return GrabUntil(session_.DisplayName(), e[0].asInt(), e[1].asInt(), e[2].asInt(), e[3].asInt(), done, within);
}

}  // namespace orbmeetingroad
}  // namespace orbbb
