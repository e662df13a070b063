// The PulseAudio audio device against a private PulseAudio server with null
// sinks: what it plays reaches the sink (heard on the sink's monitor), what
// it records comes from the default source (the monitor), and without a
// server it stays silent and stops cleanly.

#include "pulse_audio_device.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "pulse_server_fixture.h"
#include "zurtest/threads.h"

namespace {

using namespace std::chrono_literals;
using pulsetest::NullSink;
using pulsetest::PulseServer;
using pulsetest::PulseTestEnv;

// An upper bound rather than a delay: WaitUntil and RecordSource return as soon as their condition
// holds, so a large value costs time just on failure. As chrono seconds it converts implicitly to
// the milliseconds that WaitUntil takes.
constexpr auto kPulseWithin = 20s;
// Tests that ask whether the tone is there compare a peak with half of this, 4000, which leaves
// room for level loss and still rejects silence.
constexpr int kPulseToneAmplitude = 8000;
constexpr size_t kPulseFrames = 480;  // 10 ms at 48 kHz
// The first string is the sink's name, which gives the guid "pulsetest" and the source
// "pulsetest.monitor"; the second is the description that comes back as the device name.
const std::vector<NullSink> kPulseOneSink = {{"pulsetest", "PulseTest"}};

// Plays a 440 Hz tone and notes what it is given to record.
class PulseToneTransport : public webrtc::AudioTransport {
 public:
  // The first two fields go up by one per callback, so one unit is 10 ms of audio whatever the
  // channel count: 50 units are half a second.
  struct Counters {
    int64_t recorded = 0;     // frames delivered for recording
    int64_t pulls = 0;        // frames asked for playout
    int recorded_peak = 0;    // since ResetPeak()
    int64_t bad_formats = 0;  // calls not in 10 ms frames of 48 kHz 16-bit PCM with the expected channels
  };

  // The channel count must match the one given to PulseStartModule, otherwise each callback is
  // counted in bad_formats.
  explicit PulseToneTransport(size_t channels = 1) : channels_(channels) {}

  // Called by the module for each recorded block. The format is noted instead of asserted, and the
  // test body checks bad_formats after the run.
  int32_t RecordedDataIsAvailable(const void* samples, size_t frames, size_t bytes_per_frame, size_t channels,
                                  uint32_t rate, uint32_t, int32_t, uint32_t, bool, uint32_t& new_mic_level) override {
    new_mic_level = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    ++counters_.recorded;
    if (!GoodFormat(frames, bytes_per_frame, channels, rate)) ++counters_.bad_formats;
    // The peak only grows until ResetPeak, so a loud block stays visible to a test that looks
    // later; to prove silence a test must reset first. The samples are interleaved, hence frames
    // times channels values.
    counters_.recorded_peak =
        std::max(counters_.recorded_peak, pulsetest::Peak(static_cast<const int16_t*>(samples), frames * channels));
    changed_.notify_all();
    return 0;
  }

  // Called by the module for each block to play; it fills the whole buffer with the tone, the same
  // value in each channel.
  int32_t NeedMorePlayData(size_t frames, size_t bytes_per_frame, size_t channels, uint32_t rate, void* audio,
                           size_t& samples_out, int64_t* elapsed_time_ms, int64_t* ntp_time_ms) override {
    auto* out = static_cast<int16_t*>(audio);
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < frames; ++i) {
      // The phase advances once per frame and carries over between calls. A 10 ms block holds 4.4
      // periods of 440 Hz, so restarting at zero would put a jump at each block edge, while 4.4
      // periods are also enough for each block to come close to the full amplitude.
      const auto value = static_cast<int16_t>(kPulseToneAmplitude *
                                              std::sin(2.0 * M_PI * 440.0 * static_cast<double>(phase_++) / 48000.0));
      for (size_t c = 0; c < channels; ++c) out[i * channels + c] = value;
    }
    // Counts samples across channels: 480 for mono, 960 for stereo.
    samples_out = frames * channels;
    *elapsed_time_ms = -1;
    *ntp_time_ms = -1;
    ++counters_.pulls;
    if (!GoodFormat(frames, bytes_per_frame, channels, rate)) ++counters_.bad_formats;
    changed_.notify_all();
    return 0;
  }

  // The interface declares this pure virtual, so it needs a body here for the class to be
  // instantiated; the tone comes from NeedMorePlayData.
  void PullRenderData(int, int, size_t, size_t, void*, int64_t*, int64_t*) override {}

  // Returns a copy taken under the lock, so the fields belong to one moment and can be read while
  // audio goes on.
  Counters Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
  }
  void ResetPeak() {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.recorded_peak = 0;
  }
  // Waits (bounded) until `done` holds for the counters.
  bool WaitUntil(const std::function<bool(const Counters&)>& done, std::chrono::milliseconds within = kPulseWithin) {
    // The predicate runs with mutex_ held, and std::mutex is not recursive: `done` must look at
    // the counters it is passed and must not call Get() or ResetPeak(). Both audio callbacks
    // notify, so it is checked again after each block.
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return done(counters_); });
  }
  // Waits for `frames` more playout pulls and recorded frames.
  bool WaitForMore(int64_t frames) {
    // The targets are relative to this snapshot. With 200 pulls and 190 recorded, WaitForMore(30)
    // returns once pulls reach 230 and recorded reaches 220, so a direction that has stalled makes
    // it time out.
    const Counters now = Get();
    return WaitUntil(
        [&](const Counters& c) { return c.pulls >= now.pulls + frames && c.recorded >= now.recorded + frames; });
  }

 private:
  bool GoodFormat(size_t frames, size_t bytes_per_frame, size_t channels, uint32_t rate) const {
    // 16-bit samples take two bytes per channel: a frame is 2 bytes in mono and 4 in stereo. It
    // takes no lock, as both callers already hold mutex_.
    return frames == kPulseFrames && rate == 48000 && channels == channels_ && bytes_per_frame == 2 * channels;
  }

  const size_t channels_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Counters counters_;
  // Frames played so far, guarded by mutex_ like the counters.
  int64_t phase_ = 0;
};

// Sets the module up the way the library does and starts the chosen
// directions.
void PulseStartModule(webrtc::AudioDeviceModule* adm, PulseToneTransport* transport, size_t channels,
                      uint16_t playout_device = 0) {
  // The order matters: devices and channel counts are chosen before InitPlayout and InitRecording,
  // because the device can't be changed once its direction is initialised. The helper returns void
  // because gtest's fatal ASSERT macros need that.
  ASSERT_EQ(0, adm->Init());
  ASSERT_EQ(0, adm->RegisterAudioCallback(transport));
  ASSERT_EQ(0, adm->SetPlayoutDevice(playout_device));
  ASSERT_EQ(0, adm->InitSpeaker());
  ASSERT_EQ(0, adm->SetStereoPlayout(channels == 2));
  ASSERT_EQ(0, adm->SetRecordingDevice(0));
  ASSERT_EQ(0, adm->InitMicrophone());
  ASSERT_EQ(0, adm->SetStereoRecording(channels == 2));
  ASSERT_EQ(0, adm->InitPlayout());
  ASSERT_EQ(0, adm->StartPlayout());
  ASSERT_EQ(0, adm->InitRecording());
  ASSERT_EQ(0, adm->StartRecording());
  EXPECT_TRUE(adm->Playing());
  EXPECT_TRUE(adm->Recording());
}

// Uses EXPECT, so a failed step is reported and the remaining ones, Terminate above all, still
// run.
void PulseStopModule(webrtc::AudioDeviceModule* adm) {
  EXPECT_EQ(0, adm->StopPlayout());
  EXPECT_EQ(0, adm->StopRecording());
  EXPECT_FALSE(adm->Playing());
  EXPECT_FALSE(adm->Recording());
  EXPECT_EQ(0, adm->Terminate());
}

// True once the tone is heard on `source`.
bool PulseToneHeardOn(const std::string& source) {
  return pulsetest::RecordSource(source, kPulseWithin, [](const std::vector<int16_t>& s) {
    return pulsetest::Peak(s.data(), s.size()) > kPulseToneAmplitude / 2;
  });
}

// The peak of 300 ms heard on `source` (-1 when nothing could be recorded).
int PulsePeakOn(const std::string& source) {
  // Stays -1 until enough samples were heard, which lets a caller tell real silence (0) from a
  // recording that did not happen.
  int peak = -1;
  const bool ok = pulsetest::RecordSource(source, kPulseWithin, [&peak](const std::vector<int16_t>& s) {
    // 300 * 480 / 10 is 14400 samples, 300 ms at 48 kHz in one channel. Anything shorter is turned
    // down so that the peak covers several tone periods.
    if (s.size() < 300 * kPulseFrames / 10) return false;
    peak = pulsetest::Peak(s.data(), s.size());
    return true;
  });
  return ok ? peak : -1;
}

// Looks up one entry of the playout or recording list. On failure it returns "<error>" and leaves
// *guid as it was; guid may be null when just the name matters.
std::string PulseName(webrtc::AudioDeviceModule* adm, bool playout, uint16_t index, std::string* guid) {
  char name[webrtc::kAdmMaxDeviceNameSize] = {};
  char id[webrtc::kAdmMaxGuidSize] = {};
  const int32_t rc = playout ? adm->PlayoutDeviceName(index, name, id) : adm->RecordingDeviceName(index, name, id);
  if (rc != 0) return "<error>";
  if (guid != nullptr) *guid = id;
  return name;
}

// The index of the device whose guid is `guid` (-1 when absent).
int PulseIndexOf(webrtc::AudioDeviceModule* adm, bool playout, const std::string& guid) {
  // The scan starts at index 0, whose guid is "default", so a device found by its own guid has an
  // index above 0. The tests rely on that when they expect a result greater than 0.
  const int count = playout ? adm->PlayoutDevices() : adm->RecordingDevices();
  for (int i = 0; i < count; ++i) {
    std::string id;
    PulseName(adm, playout, static_cast<uint16_t>(i), &id);
    if (id == guid) return i;
  }
  return -1;
}

TEST(PulseAudioDeviceTest, PlaysToTheSinkAndRecordsItsMonitor) {
  PulseTestEnv env;
  PulseServer server(env);
  ASSERT_TRUE(server.Start(kPulseOneSink));
  // Counted with the server up and before a module exists, so the final check sees threads that a
  // module left behind.
  const size_t threads = zurtest::ThreadCount();

  for (size_t channels : {size_t{1}, size_t{2}}) {
    SCOPED_TRACE("channels " + std::to_string(channels));
    // Declared before the module and therefore destroyed after it: the module holds a plain
    // pointer to the transport and calls it from its own threads.
    PulseToneTransport transport(channels);
    auto adm = rtcf::internal::CreatePulseAudioDeviceModule(nullptr);
    ASSERT_TRUE(adm);
    PulseStartModule(adm.get(), &transport, channels);

    // The tone reaches the sink; the module records it back from the
    // default source, the sink's monitor.
    EXPECT_TRUE(PulseToneHeardOn("pulsetest.monitor"));
    EXPECT_TRUE(transport.WaitUntil([](const auto& c) { return c.recorded_peak > kPulseToneAmplitude / 2; }))
        << "recorded peak " << transport.Get().recorded_peak;
    uint16_t delay_ms = 0;
    EXPECT_EQ(0, adm->PlayoutDelay(&delay_ms));

    PulseStopModule(adm.get());
    // Read after the module has stopped, so it covers the blocks of the whole run.
    EXPECT_EQ(0, transport.Get().bad_formats);
  }
  EXPECT_TRUE(zurtest::WaitThreadCount(threads)) << zurtest::ThreadCount() << " threads, " << threads << " before";
}

TEST(PulseAudioDeviceTest, VolumeAndMuteActOnTheModulesOwnAudio) {
  PulseTestEnv env;
  PulseServer server(env);
  ASSERT_TRUE(server.Start(kPulseOneSink));
  PulseToneTransport transport;
  auto adm = rtcf::internal::CreatePulseAudioDeviceModule(nullptr);
  PulseStartModule(adm.get(), &transport, 1);
  ASSERT_TRUE(PulseToneHeardOn("pulsetest.monitor"));

  // The sink's monitor is also the recording source, so the speaker level acts on both peaks and
  // the microphone level on the recorded one alone. A volume of 51 out of 255 is a fifth: 8000 *
  // 51 / 255 = 1600.
  struct Row {
    const char* name;
    uint32_t speaker_volume;
    bool speaker_mute;
    uint32_t microphone_volume;
    bool microphone_mute;
    int heard;     // the peak on the sink's monitor
    int recorded;  // the peak the module records
  };
  const Row rows[] = {
      {"full", 255, false, 255, false, 8000, 8000},
      {"speaker at a fifth", 51, false, 255, false, 1600, 1600},
      {"speaker muted", 255, true, 255, false, 0, 0},
      {"microphone at a fifth", 255, false, 51, false, 8000, 1600},
      {"microphone muted", 255, false, 255, true, 8000, 0},
  };
  // Allows 15 percent plus 50 either way: 8000 accepts 6750 to 9250 and 1600 accepts 1310 to 1890,
  // so the two levels can't be confused. The fixed 50 gives an expected 0 some room as well.
  const auto near = [](int value, int expected) {
    return value >= expected * 85 / 100 - 50 && value <= expected * 115 / 100 + 50;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(0, adm->SetSpeakerVolume(row.speaker_volume));
    ASSERT_EQ(0, adm->SetSpeakerMute(row.speaker_mute));
    ASSERT_EQ(0, adm->SetMicrophoneVolume(row.microphone_volume));
    ASSERT_EQ(0, adm->SetMicrophoneMute(row.microphone_mute));
    uint32_t volume = 0;
    // Starts as the opposite of the expected answer, so a getter that returns 0 without writing
    // its result fails the check.
    bool mute = !row.speaker_mute;
    EXPECT_EQ(0, adm->SpeakerVolume(&volume));
    EXPECT_EQ(row.speaker_volume, volume);
    EXPECT_EQ(0, adm->SpeakerMute(&mute));
    EXPECT_EQ(row.speaker_mute, mute);
    // Half a second of audio at the new levels, then listen.
    ASSERT_TRUE(transport.WaitForMore(50));
    // Reset after the wait, because blocks still in flight at the previous row's level would
    // otherwise set the peak.
    transport.ResetPeak();
    const int heard = PulsePeakOn("pulsetest.monitor");
    ASSERT_TRUE(transport.WaitForMore(30));
    const int recorded = transport.Get().recorded_peak;
    EXPECT_TRUE(near(heard, row.heard)) << "heard peak " << heard;
    EXPECT_TRUE(near(recorded, row.recorded)) << "recorded peak " << recorded;
  }
  // Volumes run from 0 to 255, so 256 is the first value to be refused.
  EXPECT_EQ(-1, adm->SetSpeakerVolume(256));
  uint32_t max_volume = 0;
  EXPECT_EQ(0, adm->MaxSpeakerVolume(&max_volume));
  EXPECT_EQ(255u, max_volume);
  PulseStopModule(adm.get());
}

TEST(PulseAudioDeviceTest, ListsAndSelectsTheServersDevices) {
  PulseTestEnv env;
  PulseServer server(env);
  ASSERT_TRUE(server.Start({{"pulsetest", "PulseTest"}, {"pulseother", "PulseOther"}}));
  auto adm = rtcf::internal::CreatePulseAudioDeviceModule(nullptr);
  ASSERT_EQ(0, adm->Init());

  // Index 0 is the server's default, then the server's own devices.
  ASSERT_EQ(3, adm->PlayoutDevices());
  std::string guid;
  EXPECT_EQ("default: PulseTest", PulseName(adm.get(), true, 0, &guid));
  EXPECT_EQ("default", guid);
  EXPECT_EQ("PulseTest", PulseName(adm.get(), true, 1, &guid));
  EXPECT_EQ("pulsetest", guid);
  EXPECT_EQ("PulseOther", PulseName(adm.get(), true, 2, &guid));
  EXPECT_EQ("pulseother", guid);
  ASSERT_EQ(3, adm->RecordingDevices());
  EXPECT_EQ("default: Monitor of PulseTest", PulseName(adm.get(), false, 0, nullptr));
  EXPECT_GT(PulseIndexOf(adm.get(), false, "pulseother.monitor"), 0);
  char name[webrtc::kAdmMaxDeviceNameSize];
  char id[webrtc::kAdmMaxGuidSize];
  // With three entries, 3 is the first index past the end; names and selection both refuse it.
  EXPECT_EQ(-1, adm->PlayoutDeviceName(3, name, id));
  EXPECT_EQ(-1, adm->SetPlayoutDevice(3));
  EXPECT_EQ(-1, adm->SetRecordingDevice(3));

  // The chosen sink gets the playout, the default one nothing.
  const int other = PulseIndexOf(adm.get(), true, "pulseother");
  ASSERT_GT(other, 0);
  PulseToneTransport transport;
  PulseStartModule(adm.get(), &transport, 2, static_cast<uint16_t>(other));
  EXPECT_EQ(-1, adm->SetPlayoutDevice(0)) << "the device changes only while playout is not initialised";
  EXPECT_TRUE(PulseToneHeardOn("pulseother.monitor"));
  // Exactly 0 shows that the default sink was heard and was silent; -1 would mean that nothing was
  // recorded from it.
  EXPECT_EQ(0, PulsePeakOn("pulsetest.monitor"));
  PulseStopModule(adm.get());

  // A chosen device that has gone: the default one plays.
  server.Stop();
  ASSERT_TRUE(server.Start(kPulseOneSink));
  // The index still points at the second sink of the earlier server, while the new server has just
  // one. Selecting it is expected to succeed and the playout to fall back.
  PulseStartModule(adm.get(), &transport, 2, static_cast<uint16_t>(other));
  EXPECT_TRUE(PulseToneHeardOn("pulsetest.monitor"));
  PulseStopModule(adm.get());
}

TEST(PulseAudioDeviceTest, WithoutAServerItStaysSilentAndStopsCleanly) {
  enum class Dead { kNoSocket, kSocketNeverAnswers };
  const struct {
    const char* name;
    Dead dead;
  } rows[] = {
      {"no socket", Dead::kNoSocket},
      {"a socket that never answers", Dead::kSocketNeverAnswers},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PulseTestEnv env;
    ASSERT_TRUE(env.ok());
    int listener = -1;
    // The two rows fail differently: without a socket the connect fails at once, while here it
    // succeeds and the client then waits for a reply that does not come.
    if (row.dead == Dead::kSocketNeverAnswers) {
      // Connections queue in the backlog and are never accepted.
      listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(listener, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The address was zeroed and at most size - 1 bytes are copied, so the path stays
      // terminated.
      std::strncpy(address.sun_path, env.socket_path().c_str(), sizeof address.sun_path - 1);
      ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
      ASSERT_EQ(0, ::listen(listener, 16));
    }
    // Counted before the inner scope, which destroys the module before the count is compared.
    const size_t threads = zurtest::ThreadCount();
    {
      PulseToneTransport transport(2);
      auto adm = rtcf::internal::CreatePulseAudioDeviceModule(nullptr);
      PulseStartModule(adm.get(), &transport, 2);
      // With no server to ask, just the default entry remains, and its name carries no device
      // description.
      EXPECT_EQ(1, adm->PlayoutDevices());
      EXPECT_EQ(1, adm->RecordingDevices());
      std::string guid;
      EXPECT_EQ("default", PulseName(adm.get(), true, 0, &guid));
      EXPECT_EQ("default", guid);

      // Silence is recorded and the playout is pulled (and discarded) at
      // the 10 ms pace.
      EXPECT_TRUE(transport.WaitForMore(30));
      const PulseToneTransport::Counters counters = transport.Get();
      EXPECT_EQ(0, counters.recorded_peak);
      EXPECT_EQ(0, counters.bad_formats);
      EXPECT_TRUE(adm->Playing());
      EXPECT_TRUE(adm->Recording());
      PulseStopModule(adm.get());
    }
    EXPECT_TRUE(zurtest::WaitThreadCount(threads)) << zurtest::ThreadCount() << " threads, " << threads << " before";
    if (listener >= 0) ::close(listener);
  }
}

TEST(PulseAudioDeviceTest, FollowsTheServerAwayAndBack) {
  PulseTestEnv env;
  PulseServer server(env);
  ASSERT_TRUE(server.Start(kPulseOneSink));
  const size_t threads = zurtest::ThreadCount();
  {
    PulseToneTransport transport;
    auto adm = rtcf::internal::CreatePulseAudioDeviceModule(nullptr);
    PulseStartModule(adm.get(), &transport, 1);
    ASSERT_TRUE(PulseToneHeardOn("pulsetest.monitor"));

    // The server goes: the module goes on silently.
    server.Stop();
    ASSERT_TRUE(transport.WaitForMore(50));
    // The 50 blocks before this let audio from the old stream drain, so the next 30 must be pure
    // silence.
    transport.ResetPeak();
    ASSERT_TRUE(transport.WaitForMore(30));
    EXPECT_EQ(0, transport.Get().recorded_peak);
    EXPECT_TRUE(adm->Playing());

    // It comes back: the module finds it again.
    ASSERT_TRUE(server.Start(kPulseOneSink));
    EXPECT_TRUE(PulseToneHeardOn("pulsetest.monitor"));
    // Heard on the monitor proves playout alone; this checks that recording came back too.
    EXPECT_TRUE(transport.WaitUntil([](const auto& c) { return c.recorded_peak > kPulseToneAmplitude / 2; }));
    PulseStopModule(adm.get());
    EXPECT_EQ(0, transport.Get().bad_formats);
  }
  EXPECT_TRUE(zurtest::WaitThreadCount(threads)) << zurtest::ThreadCount() << " threads, " << threads << " before";
}

TEST(PulseAudioDeviceTest, AServerThatHangsIsLeftBehind) {
  PulseTestEnv env;
  PulseServer server(env);
  ASSERT_TRUE(server.Start(kPulseOneSink));
  PulseToneTransport transport;
  auto adm = rtcf::internal::CreatePulseAudioDeviceModule(nullptr);
  PulseStartModule(adm.get(), &transport, 1);
  // Waits for real recorded audio, so the freeze hits a running stream and not a connection still
  // being set up.
  ASSERT_TRUE(transport.WaitUntil([](const auto& c) { return c.recorded_peak > kPulseToneAmplitude / 2; }));

  // The server stops answering mid-stream: the module notices the stall,
  // goes on silently and still stops at once.
  server.Signal(SIGSTOP);
  ASSERT_TRUE(transport.WaitForMore(50));
  transport.ResetPeak();
  ASSERT_TRUE(transport.WaitForMore(30));
  EXPECT_EQ(0, transport.Get().recorded_peak);
  // Stopped while the server is still frozen, so stopping can't depend on an answer from it;
  // SIGCONT follows afterwards.
  PulseStopModule(adm.get());
  server.Signal(SIGCONT);
}

}  // namespace
