// The facade's engine API: every operation reaches the engine with its
// arguments and returns the engine's answer (statistic excepted), the base's
// own answers are neutral, and the audio device test's meter reads the
// engine's level on the platform clock (1 s, then every 0.3 s).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rtchelper.h"
#include "webrtchelper.h"
#include "zur/clock.h"

namespace {

using namespace std::chrono_literals;
using mtrtcmp::RtcHelper;
using mtrtcmp::RtcHelperBase;

// Upper bound on the waits for something another thread does. It runs in real time even where the
// platform clock is driven by hand, and a wait that succeeds returns at once, so only a failing
// test spends the ten seconds.
constexpr auto kFacadeWait = 10s;

// An engine that notes every call as text and answers values of its own.
class FacadeRecordingEngine : public RtcHelperBase {
 public:
  // Guarded by mutex, in the order the calls came. TakeCalls empties it between the rows of a
  // table.
  std::vector<std::string> calls;
  // What the engine answers to a test start and stop. A test sets one to false to see what the
  // facade does when the engine refuses.
  bool testStartAnswer = true;
  bool testStopAnswer = true;
  // The level that audioDeviceTestPower answers. It stays 0 unless a test sets it, which is the
  // answer the table of operations expects.
  uint16_t power = 0;
  // Reads of the level are counted here and not noted in calls, so the table row for
  // audioDeviceTestPower expects no engine call.
  int powerReads = 0;
  std::mutex mutex;

  // Takes the mutex itself. It is not recursive, so a method that already holds it must not call
  // Note.
  void Note(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  // Writes a bool as std::to_string does, "1" or "0", so arguments in the notes and answers in the
  // tables read alike.
  static std::string B(bool b) { return b ? "1" : "0"; }

  void initWithConfig(std::shared_ptr<mtrtcmp::RtcConfigData> c) override {
    Note("initWithConfig " + c->staticImagePath + " " + std::to_string(c->sendBandType));
  }
  void initWithEncodeConfig(std::shared_ptr<mtrtcmp::RtcEncodeConfigData> c) override {
    Note("initWithEncodeConfig " + std::to_string(c->maxFrameRate));
  }
  void initWithAbility(bool on) override { Note("initWithAbility " + B(on)); }
  void initAssistantStreamId(const std::string& id) override { Note("initAssistantStreamId " + id); }
  void restartEncoderAndDecoder() override { Note("restartEncoderAndDecoder"); }
  void callDisconnected() override { Note("callDisconnected"); }
  // The const queries cannot call Note, which changes the engine, so their answer alone has to
  // prove the forwarding. True does so here because both the base and a facade without an engine
  // answer false.
  bool isWebRTCCallDisconnected() const override { return true; }
  void statistic() override { Note("statistic"); }
  void statisticRepeat(bool on) override { Note("statisticRepeat " + B(on)); }
  void restartMixAudioStatistic() override { Note("restartMixAudioStatistic"); }
  void setMute(bool on) override { Note("setMute " + B(on)); }
  void switchCamera() override { Note("switchCamera"); }
  void turnOnCamera(bool on) override { Note("turnOnCamera " + B(on)); }
  void turnOnCamera(bool on, const std::string& path) override { Note("turnOnCamera " + B(on) + " " + path); }
  std::vector<rtcf::CameraDevice> cameraCapturerDevices() override {
    Note("cameraCapturerDevices");
    return {{"usb-1", "Cam One"}, {"usb-2", "Cam Two"}};
  }
  bool setCameraCapturerDevice(int16_t i) override {
    Note("setCameraCapturerDevice " + std::to_string(i));
    return true;
  }
  // Neither the base's -1 nor the 0 of a facade without an engine, so a 5 can only have come from
  // here.
  int16_t cameraCapturerDeviceIndex() const override { return 5; }
  // The null answer looks the same as having no engine. What tells them apart is the note, which
  // the table checks as well.
  std::shared_ptr<mtrtcmp::RtcCaptureSession> startCameraCapturerDevice() override {
    Note("startCameraCapturerDevice");
    return nullptr;
  }
  void stopCameraCapturerDevice() override { Note("stopCameraCapturerDevice"); }
  std::shared_ptr<mtrtcmp::RtcCaptureSession> startSettingCameraCapturerDevice() override {
    Note("startSettingCameraCapturerDevice");
    return nullptr;
  }
  void stopSettingCameraCapturerDevice() override { Note("stopSettingCameraCapturerDevice"); }
  void restartCameraCapturerDevice() override { Note("restartCameraCapturerDevice"); }
  int16_t audioDevicesNumber(int32_t t) override {
    Note("audioDevicesNumber " + std::to_string(t));
    return 3;
  }
  // The name carries the index back: index 2 gives "Speaker 2", so a wrong index shows in the
  // answer as well as in the note.
  std::string audioDeviceName(int16_t i, int32_t t) override {
    Note("audioDeviceName " + std::to_string(i) + " " + std::to_string(t));
    return "Speaker " + std::to_string(i);
  }
  bool setAudioDevice(int16_t i, int32_t t) override {
    Note("setAudioDevice " + std::to_string(i) + " " + std::to_string(t));
    return true;
  }
  bool changeAudioDevice(int16_t i, int32_t t) override {
    Note("changeAudioDevice " + std::to_string(i) + " " + std::to_string(t));
    return true;
  }
  // Adds the type to 10 so that the answer shows the argument arrived: type 1 gives 11. Being
  // const, this query leaves no note.
  int16_t audioDeviceIndexWithType(int32_t t) const override { return static_cast<int16_t>(10 + t); }
  bool setAudioDeviceVolume(uint32_t v, int32_t t) override {
    Note("setAudioDeviceVolume " + std::to_string(v) + " " + std::to_string(t));
    return true;
  }
  // Writes through v without a check, so the caller has to pass a valid pointer. The 77 differs
  // from the 0 the table's variable starts with.
  bool audioDeviceVolume(uint32_t* v, int32_t t) override {
    Note("audioDeviceVolume " + std::to_string(t));
    *v = 77;
    return true;
  }
  bool setAudioDeviceMute(bool m, int32_t t) override {
    Note("setAudioDeviceMute " + B(m) + " " + std::to_string(t));
    return true;
  }
  bool audioDeviceMute(bool* m, int32_t t) override {
    Note("audioDeviceMute " + std::to_string(t));
    *m = true;
    return true;
  }
  bool audioDeviceTestStart(int32_t t, const std::string& path) override {
    Note("audioDeviceTestStart " + std::to_string(t) + " " + path);
    return testStartAnswer;
  }
  bool audioDeviceTestStop(int32_t t) override {
    Note("audioDeviceTestStop " + std::to_string(t));
    return testStopAnswer;
  }
  // Counts under the same mutex that WaitPowerReads waits on, so no wake-up is lost. The waiter
  // may run before the caller has passed the level on: a counted read does not mean a delivered
  // reading.
  uint16_t audioDeviceTestPower(int32_t t) override {
    std::lock_guard<std::mutex> lock(mutex);
    ++powerReads;
    powerRead.notify_all();
    return power;
  }
  // Asks for at least n because the count only grows and may already be past n when the wait
  // begins. False means the time ran out.
  bool WaitPowerReads(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return powerRead.wait_for(lock, kFacadeWait, [&] { return powerReads >= n; });
  }
  std::condition_variable powerRead;
};

// A facade of its own (not the process's one) in front of the recording
// engine.
class FacadeApi : public ::testing::Test {
 protected:
  // A new facade for each test, so no meter, delegate or tested type carries over. The fixture
  // keeps its own reference to the engine to set answers and read notes while the facade uses it.
  void SetUp() override {
    helper_ = std::make_shared<RtcHelper>();
    helper_->setEngineForTesting(engine_);
  }
  // Lets go of the facade while the fixture's members still exist. A derived fixture hands it the
  // address of its own delegate, so it must not outlive them.
  void TearDown() override { helper_.reset(); }

  // Takes the notes and leaves the list empty in one step under the lock, so the next row sees
  // only its own calls.
  std::vector<std::string> TakeCalls() {
    std::lock_guard<std::mutex> lock(engine_->mutex);
    return std::exchange(engine_->calls, {});
  }

  std::shared_ptr<FacadeRecordingEngine> engine_ = std::make_shared<FacadeRecordingEngine>();
  std::shared_ptr<RtcHelper> helper_;
};

// Runs each operation through the facade and compares two things: the answer, written as text, and
// the notes the engine made meanwhile.
TEST_F(FacadeApi, EveryOperationReachesTheEngine) {
  struct Row {
    const char* name;
    // Takes the base type, so the call goes through the virtual interface that the facade and the
    // engine share.
    std::function<std::string(RtcHelperBase&)> call;  // the answer as text ("" for none)
    std::string engineCall;                            // "" for none
    std::string answer;
  };
  auto config = std::make_shared<mtrtcmp::RtcConfigData>();
  config->staticImagePath = "/img/still.png";
  config->sendBandType = 4;
  auto encode = std::make_shared<mtrtcmp::RtcEncodeConfigData>();
  encode->maxFrameRate = 25;
  // Lets operations without a result share the table's signature: it runs the call and answers the
  // empty text that such rows expect.
  const auto none = [](const std::function<void()>& f) {
    f();
    return std::string();
  };
  const Row rows[] = {
      {"initWithConfig", [&](RtcHelperBase& h) { return none([&] { h.initWithConfig(config); }); },
       "initWithConfig /img/still.png 4", ""},
      {"initWithEncodeConfig", [&](RtcHelperBase& h) { return none([&] { h.initWithEncodeConfig(encode); }); },
       "initWithEncodeConfig 25", ""},
      {"initWithAbility", [&](RtcHelperBase& h) { return none([&] { h.initWithAbility(true); }); },
       "initWithAbility 1", ""},
      {"initAssistantStreamId", [&](RtcHelperBase& h) { return none([&] { h.initAssistantStreamId("ass-9"); }); },
       "initAssistantStreamId ass-9", ""},
      {"restartEncoderAndDecoder", [&](RtcHelperBase& h) { return none([&] { h.restartEncoderAndDecoder(); }); },
       "restartEncoderAndDecoder", ""},
      {"callDisconnected", [&](RtcHelperBase& h) { return none([&] { h.callDisconnected(); }); }, "callDisconnected",
       ""},
      {"isWebRTCCallDisconnected", [](RtcHelperBase& h) { return std::to_string(h.isWebRTCCallDisconnected()); }, "",
       "1"},
      {"statistic is not forwarded", [&](RtcHelperBase& h) { return none([&] { h.statistic(); }); }, "", ""},
      {"statisticRepeat", [&](RtcHelperBase& h) { return none([&] { h.statisticRepeat(true); }); },
       "statisticRepeat 1", ""},
      {"restartMixAudioStatistic", [&](RtcHelperBase& h) { return none([&] { h.restartMixAudioStatistic(); }); },
       "restartMixAudioStatistic", ""},
      {"setMute", [&](RtcHelperBase& h) { return none([&] { h.setMute(true); }); }, "setMute 1", ""},
      {"switchCamera", [&](RtcHelperBase& h) { return none([&] { h.switchCamera(); }); }, "switchCamera", ""},
      {"turnOnCamera", [&](RtcHelperBase& h) { return none([&] { h.turnOnCamera(false); }); }, "turnOnCamera 0", ""},
      {"turnOnCamera withImagePath",
       [&](RtcHelperBase& h) { return none([&] { h.turnOnCamera(false, "/img/off.jpg"); }); },
       "turnOnCamera 0 /img/off.jpg", ""},
      {"cameraCapturerDevices",
       [](RtcHelperBase& h) {
         // Joins both fields of each device in order, so a lost, swapped or reordered device
         // changes the text.
         std::string text;
         for (const auto& d : h.cameraCapturerDevices()) text += d.uniqueId + "=" + d.localizedName + ";";
         return text;
       },
       "cameraCapturerDevices", "usb-1=Cam One;usb-2=Cam Two;"},
      {"setCameraCapturerDevice", [](RtcHelperBase& h) { return std::to_string(h.setCameraCapturerDevice(1)); },
       "setCameraCapturerDevice 1", "1"},
      {"cameraCapturerDeviceIndex", [](RtcHelperBase& h) { return std::to_string(h.cameraCapturerDeviceIndex()); },
       "", "5"},
      {"startCameraCapturerDevice",
       [](RtcHelperBase& h) { return std::to_string(h.startCameraCapturerDevice() == nullptr); },
       "startCameraCapturerDevice", "1"},
      {"stopCameraCapturerDevice", [&](RtcHelperBase& h) { return none([&] { h.stopCameraCapturerDevice(); }); },
       "stopCameraCapturerDevice", ""},
      {"startSettingCameraCapturerDevice",
       [](RtcHelperBase& h) { return std::to_string(h.startSettingCameraCapturerDevice() == nullptr); },
       "startSettingCameraCapturerDevice", "1"},
      {"stopSettingCameraCapturerDevice",
       [&](RtcHelperBase& h) { return none([&] { h.stopSettingCameraCapturerDevice(); }); },
       "stopSettingCameraCapturerDevice", ""},
      {"restartCameraCapturerDevice",
       [&](RtcHelperBase& h) { return none([&] { h.restartCameraCapturerDevice(); }); },
       "restartCameraCapturerDevice", ""},
      {"audioDevicesNumber", [](RtcHelperBase& h) { return std::to_string(h.audioDevicesNumber(1)); },
       "audioDevicesNumber 1", "3"},
      {"audioDeviceName", [](RtcHelperBase& h) { return h.audioDeviceName(2, 1); }, "audioDeviceName 2 1",
       "Speaker 2"},
      {"setAudioDevice", [](RtcHelperBase& h) { return std::to_string(h.setAudioDevice(2, 0)); },
       "setAudioDevice 2 0", "1"},
      {"changeAudioDevice", [](RtcHelperBase& h) { return std::to_string(h.changeAudioDevice(1, 1)); },
       "changeAudioDevice 1 1", "1"},
      {"audioDeviceIndexWithType", [](RtcHelperBase& h) { return std::to_string(h.audioDeviceIndexWithType(1)); },
       "", "11"},
      {"setAudioDeviceVolume", [](RtcHelperBase& h) { return std::to_string(h.setAudioDeviceVolume(200, 0)); },
       "setAudioDeviceVolume 200 0", "1"},
      {"audioDeviceVolume",
       [](RtcHelperBase& h) {
         // Starts at 0 so that the expected "1 77" shows both the returned true and the value
         // written by the engine through the facade.
         uint32_t v = 0;
         const bool ok = h.audioDeviceVolume(&v, 1);
         return std::to_string(ok) + " " + std::to_string(v);
       },
       "audioDeviceVolume 1", "1 77"},
      {"setAudioDeviceMute", [](RtcHelperBase& h) { return std::to_string(h.setAudioDeviceMute(true, 1)); },
       "setAudioDeviceMute 1 1", "1"},
      {"audioDeviceMute",
       [](RtcHelperBase& h) {
         // Starts at false, the opposite of what the engine writes, so the second 1 in "1 1"
         // proves that the output came through.
         bool m = false;
         const bool ok = h.audioDeviceMute(&m, 0);
         return std::to_string(ok) + " " + std::to_string(m);
       },
       "audioDeviceMute 0", "1 1"},
      {"audioDeviceTestStop", [](RtcHelperBase& h) { return std::to_string(h.audioDeviceTestStop(0)); },
       "audioDeviceTestStop 0", "1"},
      {"audioDeviceTestPower", [](RtcHelperBase& h) { return std::to_string(h.audioDeviceTestPower(0)); }, "", "0"},
  };
  // The call has to come before TakeCalls within a row, since the notes it leaves are what the
  // second check looks at.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.answer, row.call(*helper_));
    const std::vector<std::string> calls = TakeCalls();
    // An empty engineCall stands for two cases: statistic, which must not reach the engine, and
    // the queries that do reach it but leave no note and are proved by their answer.
    if (row.engineCall.empty()) {
      // The message is evaluated only when the check fails, and then calls has at least one
      // element, so front() is valid.
      EXPECT_TRUE(calls.empty()) << calls.front();
    } else {
      // Compares the whole list, so an operation that reached the engine twice, or called another
      // one besides, fails too.
      EXPECT_EQ(std::vector<std::string>{row.engineCall}, calls);
    }
  }
}

// Both columns are neutral but not equal: for the device count and the device indices the base
// answers -1, while a facade without an engine answers 0. Code that tests for a negative index
// tells these two apart.
TEST_F(FacadeApi, BaseAndMissingEngineAnswerNeutrally) {
  // The base's own answers (the engine without an operation), then a facade
  // without an engine (the engine's nil answers: false, null, 0).
  RtcHelperBase base;
  // No engine is set on this one, so each call has to cope with its absence.
  auto bare = std::make_shared<RtcHelper>();
  struct Row {
    const char* name;
    std::function<std::string(RtcHelperBase&)> call;
    std::string base;
    std::string withoutEngine;
  };
  const Row rows[] = {
      {"isWebRTCCallDisconnected", [](RtcHelperBase& h) { return std::to_string(h.isWebRTCCallDisconnected()); }, "0",
       "0"},
      {"cameraCapturerDevices", [](RtcHelperBase& h) { return std::to_string(h.cameraCapturerDevices().size()); },
       "0", "0"},
      {"setCameraCapturerDevice", [](RtcHelperBase& h) { return std::to_string(h.setCameraCapturerDevice(0)); }, "0",
       "0"},
      {"cameraCapturerDeviceIndex", [](RtcHelperBase& h) { return std::to_string(h.cameraCapturerDeviceIndex()); },
       "-1", "0"},
      {"startCameraCapturerDevice",
       [](RtcHelperBase& h) { return std::to_string(h.startCameraCapturerDevice() != nullptr); }, "0", "0"},
      {"startSettingCameraCapturerDevice",
       [](RtcHelperBase& h) { return std::to_string(h.startSettingCameraCapturerDevice() != nullptr); }, "0", "0"},
      {"audioDevicesNumber", [](RtcHelperBase& h) { return std::to_string(h.audioDevicesNumber(0)); }, "-1", "0"},
      {"audioDeviceName", [](RtcHelperBase& h) { return "[" + h.audioDeviceName(0, 0) + "]"; }, "[]", "[]"},
      {"setAudioDevice", [](RtcHelperBase& h) { return std::to_string(h.setAudioDevice(0, 0)); }, "0", "0"},
      {"changeAudioDevice", [](RtcHelperBase& h) { return std::to_string(h.changeAudioDevice(0, 1)); }, "0", "0"},
      {"audioDeviceIndexWithType", [](RtcHelperBase& h) { return std::to_string(h.audioDeviceIndexWithType(0)); },
       "-1", "0"},
      {"setAudioDeviceVolume", [](RtcHelperBase& h) { return std::to_string(h.setAudioDeviceVolume(1, 0)); }, "0",
       "0"},
      {"audioDeviceVolume",
       [](RtcHelperBase& h) {
         // Starts at 9, a value neither side would write by default, so "0 9" shows that a failed
         // read leaves the caller's variable untouched.
         uint32_t v = 9;
         return std::to_string(h.audioDeviceVolume(&v, 0)) + " " + std::to_string(v);
       },
       "0 9", "0 9"},
      {"setAudioDeviceMute", [](RtcHelperBase& h) { return std::to_string(h.setAudioDeviceMute(true, 0)); }, "0",
       "0"},
      {"audioDeviceMute",
       [](RtcHelperBase& h) {
         // Starts at true because false could be mistaken for a default that was written. "0 1"
         // means the call failed and did not touch it.
         bool m = true;
         return std::to_string(h.audioDeviceMute(&m, 1)) + " " + std::to_string(m);
       },
       "0 1", "0 1"},
      {"audioDeviceTestStart", [](RtcHelperBase& h) { return std::to_string(h.audioDeviceTestStart(1, "x.pcm")); },
       "0", "0"},
      {"audioDeviceTestStop", [](RtcHelperBase& h) { return std::to_string(h.audioDeviceTestStop(1)); }, "0", "0"},
      {"audioDeviceTestPower", [](RtcHelperBase& h) { return std::to_string(h.audioDeviceTestPower(1)); }, "0", "0"},
  };
  // The same lambda runs against both objects, so the two answers of a row differ only through the
  // object behind the call.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.base, row.call(base));
    EXPECT_EQ(row.withoutEngine, row.call(*bare));
  }
  // The operations without an answer do nothing without an engine either.
  bare->initWithConfig(std::make_shared<mtrtcmp::RtcConfigData>());
  // These calls have no answer to compare. The test only requires that they return without an
  // engine to forward to.
  bare->turnOnCamera(true, "p");
  bare->callDisconnected();
  // The table has already tried audioDeviceTestStart on this facade and got false, so that attempt
  // must not have left a meter running.
  EXPECT_FALSE(bare->isAudioDeviceTestMetering());
}

// ---- the test meter on a driven clock

class FacadeMeterDelegate : public mtrtcmp::RtcAudioDeviceTestDelegate {
 public:
  struct Reading {
    uint64_t atMs;
    double level;
    int32_t type;
  };
  void receiveAudioPower(RtcHelper&, double level, int32_t type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The stamp is taken on arrival, not when the reading was due. It is exact only because the
    // driven clock stands still until the test moves it, so a test has to wait for a reading
    // before it advances again.
    readings_.push_back({ZurClockNowMs(), level, type});
    changed_.notify_all();
  }
  void audioDeviceChangedWithType(RtcHelper&, int32_t) override {}

  bool WaitReadings(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kFacadeWait, [&] { return readings_.size() >= n; });
  }
  // Returns a copy made under the lock, so the test can look through it while the meter may still
  // add readings.
  std::vector<Reading> Readings() {
    std::lock_guard<std::mutex> lock(mutex_);
    return readings_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Reading> readings_;
};

// Adds a clock driven by hand and a collecting delegate to the facade fixture, so the meter's
// schedule can be checked to the millisecond without real waiting.
class FacadeMeter : public FacadeApi {
 protected:
  // The base goes first because it creates the helper_ that the delegate is set on.
  void SetUp() override {
    FacadeApi::SetUp();
    helper_->setAudioDeviceTestDelegate(&delegate_);
  }
  // Stops the meter before the facade goes, also when a failed assertion left the test early with
  // the meter running. After a test that stopped it already, this is simply one more stop, and its
  // answer does not matter.
  void TearDown() override {
    helper_->audioDeviceTestStop(0);
    FacadeApi::TearDown();
  }
  // Moves the clock; the meter keeps its due times on the clock itself, so
  // an advance is never lost on it.
  void Advance(uint64_t ms) { clock_.Advance(ms); }
  int PowerReads() {
    std::lock_guard<std::mutex> lock(engine_->mutex);
    return engine_->powerReads;
  }

  // Declared before waiters_, since members are initialised in that order: the count is then taken
  // with the driven clock in place and before any test starts a meter.
  ZurManualClock clock_;
  // The number of waiters on the clock before the test begins. One more than this would be the
  // meter.
  size_t waiters_ = ZurClockWaiterCount();
  FacadeMeterDelegate delegate_;
};

TEST_F(FacadeMeter, ReadsOneSecondAfterTheStartThenEveryThreeTenths) {
  engine_->power = 1234;
  const uint64_t start = clock_.NowMs();
  ASSERT_TRUE(helper_->audioDeviceTestStart(1, "/snd/test.pcm"));
  EXPECT_EQ(1, helper_->testedAudioDeviceType());
  EXPECT_TRUE(helper_->isAudioDeviceTestMetering());
  // Stops 10 ms short of the first due time. A meter that fired too early could stamp its reading
  // start + 990, which the exact comparison below would reject.
  Advance(990);
  Advance(10);
  ASSERT_TRUE(delegate_.WaitReadings(1));
  // The same split for the repeat: 1000 + 290 is still short of 1300, and the next 10 ms reach it.
  Advance(290);
  Advance(10);
  ASSERT_TRUE(delegate_.WaitReadings(2));
  Advance(300);
  ASSERT_TRUE(delegate_.WaitReadings(3));
  const auto readings = delegate_.Readings();
  // Exactly three: WaitReadings is content with more, so a surplus reading has to be caught here.
  ASSERT_EQ(3u, readings.size());
  // One second for the first reading, then 300 ms each: 1000, 1000 + 300 = 1300, 1300 + 300 =
  // 1600, all counted from the start.
  const uint64_t expectedAt[] = {start + 1000, start + 1300, start + 1600};
  for (size_t i = 0; i < readings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expectedAt[i], readings[i].atMs);
    // The level arrives as the engine gave it, without scaling. A 16-bit integer converts to
    // double exactly, so comparing for equality is sound.
    EXPECT_EQ(1234.0, readings[i].level);
    EXPECT_EQ(1, readings[i].type);
  }

  // A second start keeps the running meter and changes only the type.
  engine_->power = 50;
  ASSERT_TRUE(helper_->audioDeviceTestStart(0, ""));
  Advance(300);
  ASSERT_TRUE(delegate_.WaitReadings(4));
  // 1600 + 300 = 1900: the running schedule goes on. A restarted meter would wait its full first
  // second again and read at 2600.
  EXPECT_EQ(start + 1900, delegate_.Readings()[3].atMs);
  EXPECT_EQ(0, delegate_.Readings()[3].type);
  EXPECT_EQ(50.0, delegate_.Readings()[3].level);
}

// The facade hands back the engine's refusal, yet its own meter must be gone. Otherwise a refused
// stop would leave readings coming for a test the caller has ended.
TEST_F(FacadeMeter, StopEndsTheMeterWhateverTheEngineAnswers) {
  ASSERT_TRUE(helper_->audioDeviceTestStart(0, ""));
  Advance(1000);
  ASSERT_TRUE(delegate_.WaitReadings(1));
  engine_->testStopAnswer = false;
  EXPECT_FALSE(helper_->audioDeviceTestStop(0));
  EXPECT_FALSE(helper_->isAudioDeviceTestMetering());
  // Counted after the stop, as the reference for the check that advancing the clock causes no
  // further read.
  const int reads = PowerReads();
  // Asks for one waiter above the count from before the test, with a limit of 0. A meter still
  // sleeping on the clock would make this true.
  EXPECT_FALSE(ZurClockWaitForWaiters(waiters_ + 1, 0)) << "no meter waits any more";
  // Far more than one interval: a meter still running would have been due ten times, from 1300 to
  // 4000 ms after the start.
  clock_.Advance(3000);
  EXPECT_EQ(reads, PowerReads());
  EXPECT_EQ(1u, delegate_.Readings().size());
}

// The successful run comes first to leave type 1 behind. Without it there would be no earlier type
// for the failed start with type 0 to overwrite wrongly.
TEST_F(FacadeMeter, FailedStartMakesNoMeter) {
  ASSERT_TRUE(helper_->audioDeviceTestStart(1, "/snd/a.pcm"));
  // Ends the first meter, so that the check after the failed start cannot be answered by one that
  // was still running.
  EXPECT_TRUE(helper_->audioDeviceTestStop(1));
  engine_->testStartAnswer = false;
  EXPECT_FALSE(helper_->audioDeviceTestStart(0, ""));
  EXPECT_FALSE(helper_->isAudioDeviceTestMetering());
  EXPECT_EQ(1, helper_->testedAudioDeviceType()) << "the type of the last test that started";
}

// Having nobody to report to must neither stop the meter nor slow it, so progress is followed by
// the engine's count of reads, not by the delegate.
TEST_F(FacadeMeter, WithoutADelegateTheReadingsAreTakenAndDropped) {
  helper_->setAudioDeviceTestDelegate(nullptr);
  ASSERT_TRUE(helper_->audioDeviceTestStart(0, ""));
  for (int reads = 1; reads <= 3; ++reads) {
    // The first reading is due after a second, the later ones after 300 ms. Waiting for each read
    // before the next advance ties every step of the clock to one reading.
    Advance(reads == 1 ? 1000 : 300);
    ASSERT_TRUE(engine_->WaitPowerReads(reads)) << PowerReads() << " readings";
  }
  // The fixture's delegate was replaced by null, so nothing may reach it although three levels
  // were read.
  EXPECT_TRUE(delegate_.Readings().empty());
}

// The meter may be stopped from its own reading (the settings window closes
// on a level).
class FacadeStoppingDelegate : public mtrtcmp::RtcAudioDeviceTestDelegate {
 public:
  void receiveAudioPower(RtcHelper& helper, double, int32_t type) override {
    // This stop runs inside the meter's own callback, so audioDeviceTestStop must not wait for the
    // reading in progress to finish: it would be waiting for itself. The reading is counted only
    // afterwards, so a test that sees the count knows that the stop has returned.
    helper.audioDeviceTestStop(type);
    std::lock_guard<std::mutex> lock(mutex);
    ++readings;
    changed.notify_all();
  }
  void audioDeviceChangedWithType(RtcHelper&, int32_t) override {}
  std::mutex mutex;
  std::condition_variable changed;
  int readings = 0;
};

TEST_F(FacadeMeter, StoppedFromItsOwnReading) {
  FacadeStoppingDelegate stopping;
  helper_->setAudioDeviceTestDelegate(&stopping);
  ASSERT_TRUE(helper_->audioDeviceTestStart(1, "/snd/a.pcm"));
  Advance(1000);
  {
    // The lock covers only the wait on the count. The count reaches 1 once the stop inside the
    // callback has returned, so the check after this block needs no wait of its own.
    std::unique_lock<std::mutex> lock(stopping.mutex);
    ASSERT_TRUE(stopping.changed.wait_for(lock, kFacadeWait, [&] { return stopping.readings == 1; }));
  }
  EXPECT_FALSE(helper_->isAudioDeviceTestMetering());
  // The local delegate is destroyed when this function ends, before TearDown uses the facade
  // again, so the facade must not keep its address.
  helper_->setAudioDeviceTestDelegate(&delegate_);
}

}  // namespace
