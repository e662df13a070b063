#pragma once
// The meeting window's road on the private X server: the whole stack with
// the media bridge as a child process (the agenda road's fixture: the fake
// RTC server's room with two terminals, the meeting platform fake), the
// real adapters and models, and THIS window over them: the shared
// MeetingViewController and MeetingWindowController over the meeting model
// the road's facade serves, the meeting list's screen over its list model,
// the incoming-call card and the message window.
//
// Time: the stack runs in real time (the bus pumped while a step waits on
// a condition, bounded); the models' and windows' timers run on a manual
// clock that only the test moves (AdvanceUi). Main-queue blocks and Qt's
// events are run while a step waits.
//
//   class MeetingX11RoadTest : public meetingx11road::MeetingX11Road {};
//   TEST_F(MeetingX11RoadTest, ...) {
//     ASSERT_NO_FATAL_FAILURE(CallIntoConference("周例会"));
//     ASSERT_NO_FATAL_FAILURE(AcceptAtTheCard());
//     ...
//   }

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orb/modelqueue.h"
#include "road_fixture.h"
#include "rtcdevices_double.h"
#include "shell/ringplayer.h"
#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"

class QObject;
class QWidget;

namespace orbui {
class MeetingCalledViewController;
class MeetingCalledWindowController;
class MeetingListViewController;
class MeetingMessageViewController;
class MeetingViewController;
class MeetingWindowController;
}  // namespace orbui

namespace meetingx11road {

// The sound output under the application's player: what it was asked to
// play and whether it plays now.
class RoadSoundOutput : public orbui::SoundOutput {
 public:
  bool start(std::shared_ptr<const orbui::SoundClip> clip, bool loop) override;
  void stop() override;
  bool playToEnd(const orbui::SoundClip& clip) override;
  std::vector<std::string> Started() const;
  bool Playing() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> started_;
  bool playing_ = false;
};

// The window's devices in the road: one microphone, one loudspeaker, one
// camera (the stand-in's lists, so the toolbar shows what the test set),
// and the capture of the shared screen through the real facade: its call
// waits for the bridge's answer, which only a pumped bus brings, so it is
// made on a thread of its own while this thread pumps the stack.
class RoadDevices : public orbuitest::RtcDevicesDouble {
 public:
  using Pump = std::function<bool(const std::function<bool()>&)>;
  explicit RoadDevices(Pump pump) : pump_(std::move(pump)) {}
  bool startDesktopCapturerWithExcludedWindowId(uint64_t windowId) override;
  void stopDesktopCapturer() override;
  // The excluded window of the last start, and whether the facade started.
  uint64_t excludedWindowId = 0;
  bool captureStarted = false;

 private:
  Pump pump_;
};

class MeetingX11Road : public orbagendaroad::AgendaRoad {
 protected:
  void SetUp() override;
  void TearDown() override;

  // ---- waiting and time
  // Pumps the bus, the main queue and Qt's events until done() holds
  // (bounded, real time).
  bool UiUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = orbagendaroad::kWait);
  // Moves the models' and windows' clock on by ms (in one-second steps,
  // each followed by the due blocks and Qt's events).
  void AdvanceUi(int64_t ms);
  // As UiUntil, the clock moving on a second whenever done() still fails
  // after a short wait (the meeting's one-second clock repeats what the
  // room has not answered yet), at most `seconds` of it.
  bool UiUntilTicking(const std::function<bool()>& done, int seconds = 30);
  // The stack's ERROR lines (none on a normal road).
  std::vector<std::string> RoadErrorLines() const;

  // ---- the room
  // The fake RTC server's control: a server message of the meeting (its
  // wire name, every field a server writes; options replace keys).
  void Play(const std::string& msgid, const Json::Value& options = Json::Value(Json::objectValue));
  static Json::Value Options(std::initializer_list<std::pair<const char*, Json::Value>> pairs);
  // The frames of msgid the RTC server received so far.
  std::vector<Json::Value> Frames(const std::string& msgid);
  bool FramesCame(const std::string& msgid, size_t count = 1);

  // The room's content (slides) goes to a media peer of its own: a second
  // process of the room terminal's media peer program.
  void SlidesPeerLikeTheRoomsPeer();

  // ---- steps
  // The room calls this terminal into the conference `e164` under `name`:
  // the card shows the name (the ring with "VideoConferenceBell").
  void CallIntoConference(const std::string& name, const std::string& e164);
  // acceptButton on the card: the conference (2033), the card gone, the
  // meeting window open with the room's terminals as members.
  void AcceptAtTheCard();
  // The chair asked for through the model and granted by the room.
  void BecomeChair();

  // ---- the session's screen saver
  // A private session bus (dbus-daemon), the screen saver's watch of the
  // shell on it, and a connection that owns the screen saver's name.
  void StartScreenSaver();
  // The screen saver turns active (true) or idle (false).
  bool ScreenSaverActive(bool active);

  // ---- widgets
  // The widget of that objectName under the application's windows (shown
  // ones first); null when none.
  static QWidget* Named(const char* name);
  // A click as the user's (in the widget's middle; it must be shown).
  static bool Click(QWidget* widget);

  std::unique_ptr<orb::ManualClock> clock_;
  std::unique_ptr<RoadDevices> devices_;
  zurtest::TempDir busDir_{"meetingroadbus"};
  zurtest::PeerProcess sessionBus_;
  QString busAddress_;
  std::unique_ptr<QObject> watchOwner_;
  std::shared_ptr<RoadSoundOutput> sound_;
  orbui::MeetingViewController* view_ = nullptr;
  orbui::MeetingWindowController* window_ = nullptr;
  orbui::MeetingListViewController* listView_ = nullptr;
  orbui::MeetingCalledViewController* card_ = nullptr;
  orbui::MeetingCalledWindowController* cardWindow_ = nullptr;
  orbui::MeetingMessageViewController* message_ = nullptr;
};

}  // namespace meetingx11road
