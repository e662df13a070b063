#pragma once
// The in-meeting control road: the real orb (build/bin/orb --demo) on the
// demo platform with its full room (tools/demo/orb_demo.py --room full: two
// media peers sending the quadrants pattern, terminals 3 and 4, and eight
// terminals that are listed only, whose streams the RTC server refuses with
// subscribe_error), on a private desktop session, driven from outside only:
// AT-SPI and XTest for the input, accessible texts, root-window shots, the
// X clipboard, and what the RTC server and its peers report.
//
//   TEST_F(OrbMeetingRoad, ...) {
//     JoinTheMeeting();                      // log in, the meeting by its number
//     ...
//     LeaveAndQuit(chair);                        // bye at the room, exit 0, no secret in a file
//   }

#include <json/json.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "screen_fixture.h"
#include "session_fixture.h"

namespace orbbb {
namespace orbmeetingroad {

// What a login, a call, a first picture or a platform's answer may take on a
// loaded machine (seconds).
constexpr double kMeetingRoadStep = 60;

// A label of the room ("192,3") as the signalling writes it.
struct RoadLabel {
  int mcu = 0;
  int mt = 0;
};

class OrbMeetingRoad : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- the platform's side

  // One command of the RTC server's control channel; {"ok": false, "error"} when it does not answer.
  Json::Value Rtc(const Json::Value& command, int timeoutMs = 30000);
  // A command relayed to a room terminal's media peer ("192,3"); its reply.
  Json::Value RoomPeer(const std::string& label, const Json::Value& request, int timeoutMs = 30000);
  // A command of the slides peer (the peer of the terminal's content); its reply.
  Json::Value SlidesPeer(const Json::Value& request, int timeoutMs = 30000);
  // The messages of `msgid` that orb sent to the RTC server (header and "data").
  std::vector<Json::Value> SentMessages(const std::string& msgid);
  // Waits (bounded) until orb has sent a message of `msgid` that satisfies `want`; the message, or null.
  Json::Value AwaitSent(const std::string& msgid, const std::function<bool(const Json::Value&)>& want,
                        double timeoutSeconds = kMeetingRoadStep);
  // The meeting as the room holds it (the fake's "room_state"), once its `key` is `value` (bounded).
  Json::Value RoomState(const std::string& key, const Json::Value& value, double timeoutSeconds = kMeetingRoadStep);
  // A server message played into the meeting (the fake's "play"), with its options.
  bool Play(const std::string& msgid, const Json::Value& options = Json::Value(Json::objectValue));
  // For AwaitSent("termStatus_ind", ...): a terminal status sent to the room, later than the first `after` of
  // them, whose microphone is `muted`; its index among them goes to `*at` when given.
  static std::function<bool(const Json::Value&)> TerminalMuteIs(bool muted, size_t after, size_t* at = nullptr);

  // ---- orb's side

  bool StartOrb();
  // The login window with the demo account, the login, up to the main window.
  void LogIn();
  // Log in and join the demo's meeting by its number; the meeting window is up.
  void JoinTheMeeting();
  // From the join dialog's "会议号入会": the demo meeting's number typed and
  // joined, then the meeting window (`window` names it in a failure).
  void JoinByNumber(const char* window);
  // The meeting bar once it is laid out for the demo platform's plain room
  // (Alice and terminal 3; JoinTheMeeting ends with it there): the bar lays itself out again as the room comes
  // in (the participant button's count, the floor request the room's mix
  // mode takes off), so a click at a button's place waits for this.
  void BarLaidOutForTheDemoRoom();
  // The meeting window's participant button: "与会方(…)", or the chair's "与会方管理(…)".
  Json::Value ParticipantButton(bool chair, double timeoutSeconds = kMeetingRoadStep);
  // The toolbar's participant button by the part of its text that stays: its count
  // changes as the room's status comes in, also between a wait and a click.
  static Driver::Match ParticipantButtonMatch(bool chair);
  // "离开会议" (the chair's prompt or a participant's), the room sees bye, quit, exit 0, no secret in a file.
  void LeaveAndQuit(bool chair);
  // After the quit: orb's terminal carried only its messages to the user,
  // and the profile's logs hold one line per event within their bounds.
  void ExpectAQuietTerminalAndLeanLogs();

  // ---- the road's steps (orb_meeting_road_test.cpp)

  // 1. "申请管理权" → granted → "与会方管理(…)" and "全场静音".
  void TakeTheChair();
  // The participant panel of the chair, opened from the bar when it is not.
  void OpenTheParticipantPanel();

  // 2. Terminal 3 muted from its row, the conference muted, terminal 4's request to speak agreed.
  void MuteTerminal3TheRoomAndGiveTerminal4TheFloor();
  // 3. The gallery: orb and eight tiles, the peers' quarters, the next page and back.
  void LookAtTheGallery();
  // 4. The screen shared: the slides peer sees the four windows' colours, never the toolbar; stopped.
  void ShareTheScreen();
  // 5. The cloud recording: starting, the time counting, paused, stopped with its notice.
  void RecordInTheCloud();
  // 6. The invitation's "复制会议信息": four lines on the clipboard, no password.
  void CopyTheInvitation();

  // A showing object of the match within `timeoutSeconds`, or null (no failure recorded).
  Json::Value Showing(const Json::Value& match, double timeoutSeconds);
  // A two-state button of the toolbars and panels by its name ("check box" or, as a button whose
  // accessible action clicks it, "push button" to AT-SPI): showing within `timeoutSeconds`, or null.
  Json::Value TwoState(const std::string& name, double timeoutSeconds = 20);
  // It clicked by its accessible action; false (with a failure) when it does not show.
  bool ClickTwoState(const std::string& name);
  // The number of orb's shown windows that reach past an edge of the screen (each one logged).
  int OrbsWindowsOffTheScreen();
  // The X ids of orb's shown windows.
  std::vector<std::string> OrbsShownWindows();
  // A window's place and size ("X", "Y", "WIDTH", "HEIGHT"; without the window manager's frame), empty on failure.
  static std::map<std::string, int> WindowGeometry(const std::string& id);
  // The pointer moved to (x, y) of the screen, as a hand on the mouse moves it.
  bool PointerTo(int x, int y);

  // The X clipboard's text (UTF-8), "" when nobody holds it.
  std::string ClipboardText();
  // The showing texts of orb's windows, for failure messages.
  std::string Texts() { return driver_.Texts(); }

  // The root-window shot of an object's extents once `done` holds (or the last one).
  Shot ShotOf(const Json::Value& object, const std::function<bool(const Shot&)>& done,
              std::chrono::milliseconds within);

  std::string DemoHome() const { return session_.Home() + "/.local/state/orb-demo"; }

  // The demo platform's arguments: the full room, or (empty) the plain room run.sh starts.
  std::vector<std::string> demoArgs_{"--room", "full"};
  Session session_;
  zurtest::PeerProcess demo_;
  Driver driver_;
  zurtest::PeerProcess orb_;
  std::string profilePath_;
  Json::Value profile_;
  std::string password_;
  int bridgePid_ = -1;
  xvfbtest::XWindows windows_;
};

// A label of a frame body's {"mcu", "mt"} (or the body's "label").
RoadLabel LabelOf(const Json::Value& body);

// A driver match (a JSON object) of key-value pairs, with lists and nested
// matches ("role": RoadRolesOf({...}), "near": RoadMatchOf({...})).
Json::Value RoadMatchOf(std::initializer_list<std::pair<const char*, Json::Value>> pairs);
Json::Value RoadRolesOf(std::initializer_list<const char*> roles);

// Regular files under root whose bytes hold `secret`.
std::vector<std::string> MeetingRoadFilesHolding(const std::string& root, const std::string& secret);

}  // namespace orbmeetingroad
}  // namespace orbbb
