// The program's audio device: the sinks and sources of the PulseAudio server
// the environment names (PULSE_SERVER, else the user's own server), 48 kHz
// 16-bit PCM, mono or stereo, in 10 ms frames.
//
// Each direction runs on a thread of its own with a PulseAudio main loop of
// its own, so no call of the library waits for the server's audio. Every
// wait on the server is bounded (connect, query and stall timeouts) and a
// stop cuts it short. Without a server the module stays silent: recording
// delivers silence and playout is pulled and discarded at the 10 ms pace,
// the loss is logged once, and the server is looked for again every few
// seconds. A server is never started by the module.
//
// Index 0 of each device list is the server's default device; 1..n are the
// server's sinks (playout) or sources (recording) in its order. Volume and
// mute act on the module's own audio, not on the server's devices.
//
// The device test runs each direction once more on a thread and stream of
// its own: the output plays the test's sound instead of the meeting's audio,
// the input keeps the peak of what it records instead of handing it on.

#include "pulse_audio_device.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "rtc_base/logging.h"
#include "rtc_base/ref_counted_object.h"

namespace rtcf::internal {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr uint32_t kSampleRate = 48000;
constexpr size_t kFramesPer10Ms = kSampleRate / 100;
constexpr milliseconds kFrameTime{10};
constexpr uint32_t kMaxVolume = 255;
// How long reaching the server and opening a stream may take before the
// server counts as absent.
constexpr milliseconds kConnectTimeout{2000};
// How long a device query may hold the caller's thread.
constexpr milliseconds kQueryTimeout{1000};
// The pause between attempts to reach an absent server (and between device
// queries after one failed).
constexpr milliseconds kRetryInterval{3000};
// A stream that neither asks for nor delivers audio this long has lost its
// server.
constexpr milliseconds kStallTimeout{3000};
// The playout buffered in the server.
constexpr milliseconds kPlayoutBuffer{60};
// After a longer hold-up the silent pace starts afresh instead of catching up.
constexpr milliseconds kMaxLag{100};

constexpr const char* kClientName = "MtRtcMp";

enum class Progress { kPending, kDone, kFailed };

// A connection to the server driven by the calling thread: every wait is
// bounded by a deadline and ends early when `stop` is set (the stopper then
// wakes the loop with pa_mainloop_wakeup).
class PulseConnection {
 public:
  explicit PulseConnection(const std::atomic<bool>* stop = nullptr) : stop_(stop), loop_(pa_mainloop_new()) {}
  ~PulseConnection() {
    if (context_ != nullptr) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_mainloop_free(loop_);
  }
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }
  bool Ready() const { return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY; }

  // Connects to the environment's server. False when it does not answer by
  // `deadline`, refuses, or a stop comes first.
  bool Connect(Clock::time_point deadline) {
    if (loop_ == nullptr) return false;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, kClientName);
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "phone");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), kClientName, props);
    pa_proplist_free(props);
    if (context_ == nullptr) return false;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    return RunUntil(deadline, [this] {
      switch (pa_context_get_state(context_)) {
        case PA_CONTEXT_READY:
          return Progress::kDone;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
          return Progress::kFailed;
        default:
          return Progress::kPending;
      }
    });
  }

  // Waits for an operation of this connection. False (the operation
  // cancelled) when it does not end by `deadline` or the connection fails.
  bool Finish(pa_operation* op, Clock::time_point deadline) {
    if (op == nullptr) return false;
    const bool done = RunUntil(deadline, [this, op] {
      if (!Ready()) return Progress::kFailed;
      switch (pa_operation_get_state(op)) {
        case PA_OPERATION_DONE:
          return Progress::kDone;
        case PA_OPERATION_CANCELLED:
          return Progress::kFailed;
        default:
          return Progress::kPending;
      }
    });
    if (!done && pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    return done;
  }

  // Runs the loop until `check` reports an end, the deadline passes or a
  // stop comes. True when `check` reported success.
  template <typename Check>
  bool RunUntil(Clock::time_point deadline, Check check) {
    for (;;) {
      const Progress progress = check();
      if (progress != Progress::kPending) return progress == Progress::kDone;
      const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      if (left <= milliseconds::zero()) return false;
      if (!Iterate(left + milliseconds(1))) return false;
    }
  }

  // Waits at most `max_wait` for the loop's events and dispatches them.
  // False when stopped or when the loop fails.
  bool Iterate(milliseconds max_wait) {
    if (Stopped()) return false;
    const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(max_wait).count();
    if (pa_mainloop_prepare(loop_, static_cast<int>(std::min<int64_t>(usec, 60'000'000))) < 0) return false;
    // Preparing clears earlier wake-ups: a stop set from here on wakes the
    // poll, one set before is seen now.
    if (Stopped()) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
  }

 private:
  bool Stopped() const { return stop_ != nullptr && stop_->load(); }

  const std::atomic<bool>* stop_;
  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
};

struct DeviceEntry {
  std::string name;         // the server's name (the guid)
  std::string description;  // what users see
};

struct ServerDevices {
  std::string default_sink;
  std::string default_source;
  std::vector<DeviceEntry> sinks;
  std::vector<DeviceEntry> sources;
};

// Reads the server's sinks, sources and defaults; false without a server.
bool QueryServerDevices(ServerDevices* out) {
  const auto deadline = Clock::now() + kQueryTimeout;
  PulseConnection connection;
  if (!connection.Connect(deadline)) return false;
  ServerDevices devices;
  pa_context* context = connection.context();
  const auto on_server = [](pa_context*, const pa_server_info* info, void* data) {
    auto* d = static_cast<ServerDevices*>(data);
    if (info == nullptr) return;
    if (info->default_sink_name != nullptr) d->default_sink = info->default_sink_name;
    if (info->default_source_name != nullptr) d->default_source = info->default_source_name;
  };
  const auto on_sink = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
    if (eol != 0 || info == nullptr || info->name == nullptr) return;
    static_cast<ServerDevices*>(data)->sinks.push_back(
        {info->name, info->description != nullptr ? info->description : info->name});
  };
  const auto on_source = [](pa_context*, const pa_source_info* info, int eol, void* data) {
    if (eol != 0 || info == nullptr || info->name == nullptr) return;
    static_cast<ServerDevices*>(data)->sources.push_back(
        {info->name, info->description != nullptr ? info->description : info->name});
  };
  if (!connection.Finish(pa_context_get_server_info(context, on_server, &devices), deadline) ||
      !connection.Finish(pa_context_get_sink_info_list(context, on_sink, &devices), deadline) ||
      !connection.Finish(pa_context_get_source_info_list(context, on_source, &devices), deadline)) {
    return false;
  }
  *out = std::move(devices);
  return true;
}

void CopyName(const std::string& text, char* out, size_t size) {
  if (out == nullptr) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Applies a volume (0..kMaxVolume) and mute to interleaved samples.
void ApplyLevel(int16_t* samples, size_t count, uint32_t volume, bool mute) {
  if (mute || volume == 0) {
    std::fill(samples, samples + count, int16_t{0});
  } else if (volume < kMaxVolume) {
    for (size_t i = 0; i < count; ++i) {
      samples[i] = static_cast<int16_t>(static_cast<int32_t>(samples[i]) * static_cast<int32_t>(volume) /
                                        static_cast<int32_t>(kMaxVolume));
    }
  }
}

class PulseAudioDeviceModule : public webrtc::AudioDeviceModule, public PulseDeviceTest {
 public:
  PulseAudioDeviceModule() = default;
  ~PulseAudioDeviceModule() override { Terminate(); }
  PulseAudioDeviceModule(const PulseAudioDeviceModule&) = delete;
  PulseAudioDeviceModule& operator=(const PulseAudioDeviceModule&) = delete;

  // ---- the device test

  bool StartDeviceTest(bool playout, std::vector<int16_t> sound) override {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (playout && sound.empty()) return false;
    Side& test = playout ? playout_test_ : recording_test_;
    const Side& meeting = playout ? playout_ : recording_;
    StopSide(test);
    test.test_sound = std::move(sound);
    test.test_position = 0;
    test.test_power.store(0);
    test.stop.store(false);
    test.latency_ms.store(0);
    test.thread = std::thread(&PulseAudioDeviceModule::RunSide, this, std::ref(test),
                              StreamSettings{meeting.device, 1});
    test.running.store(true);
    return true;
  }

  bool StopDeviceTest(bool playout) override {
    std::lock_guard<std::mutex> lock(api_mutex_);
    Side& test = playout ? playout_test_ : recording_test_;
    const bool ran = test.thread.joinable();
    StopSide(test);
    test.test_power.store(0);
    return ran;
  }

  uint16_t DeviceTestPower(bool playout) const override {
    const Side& test = playout ? playout_test_ : recording_test_;
    return test.running.load() ? test.test_power.load() : 0;
  }

  int32_t ActiveAudioLayer(AudioLayer* audio_layer) const override {
    if (audio_layer == nullptr) return -1;
    *audio_layer = kLinuxPulseAudio;
    return 0;
  }

  int32_t RegisterAudioCallback(webrtc::AudioTransport* transport) override {
    std::lock_guard<std::mutex> lock(api_mutex_);
    // The threads read the transport without a lock: it changes only while
    // no audio runs.
    if (playout_.running.load() || recording_.running.load()) {
      RTC_LOG(LS_ERROR) << "PulseAudio: the audio transport cannot change while audio runs";
      return -1;
    }
    transport_.store(transport);
    return 0;
  }

  int32_t Init() override {
    std::lock_guard<std::mutex> lock(api_mutex_);
    // The server is reached only when audio starts or devices are asked for:
    // without one, the module still works (silently).
    initialized_.store(true);
    return 0;
  }

  int32_t Terminate() override {
    std::lock_guard<std::mutex> lock(api_mutex_);
    StopSide(playout_);
    StopSide(recording_);
    StopSide(playout_test_);
    StopSide(recording_test_);
    playout_.initialized.store(false);
    recording_.initialized.store(false);
    speaker_initialized_.store(false);
    microphone_initialized_.store(false);
    initialized_.store(false);
    return 0;
  }

  bool Initialized() const override { return initialized_.load(); }

  int16_t PlayoutDevices() override { return DeviceCount(playout_); }
  int16_t RecordingDevices() override { return DeviceCount(recording_); }

  int32_t PlayoutDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                            char guid[webrtc::kAdmMaxGuidSize]) override {
    return DeviceName(playout_, index, name, guid);
  }
  int32_t RecordingDeviceName(uint16_t index, char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override {
    return DeviceName(recording_, index, name, guid);
  }

  int32_t SetPlayoutDevice(uint16_t index) override { return SelectDevice(playout_, index); }
  int32_t SetPlayoutDevice(WindowsDeviceType) override { return -1; }
  int32_t SetRecordingDevice(uint16_t index) override { return SelectDevice(recording_, index); }
  int32_t SetRecordingDevice(WindowsDeviceType) override { return -1; }

  int32_t PlayoutIsAvailable(bool* available) override { return Available(available); }
  int32_t RecordingIsAvailable(bool* available) override { return Available(available); }

  int32_t InitPlayout() override { return InitSide(playout_); }
  bool PlayoutIsInitialized() const override { return SideInitialized(playout_); }
  int32_t InitRecording() override { return InitSide(recording_); }
  bool RecordingIsInitialized() const override { return SideInitialized(recording_); }

  int32_t StartPlayout() override { return StartSide(playout_); }
  int32_t StopPlayout() override { return StopSideLocked(playout_); }
  bool Playing() const override { return SideRunning(playout_); }
  int32_t StartRecording() override { return StartSide(recording_); }
  int32_t StopRecording() override { return StopSideLocked(recording_); }
  bool Recording() const override { return SideRunning(recording_); }

  int32_t InitSpeaker() override {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (!initialized_.load() || playout_.running.load()) return -1;
    speaker_initialized_.store(true);
    return 0;
  }
  bool SpeakerIsInitialized() const override { return speaker_initialized_.load(); }
  int32_t InitMicrophone() override {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (!initialized_.load() || recording_.running.load()) return -1;
    microphone_initialized_.store(true);
    return 0;
  }
  bool MicrophoneIsInitialized() const override { return microphone_initialized_.load(); }

  int32_t SpeakerVolumeIsAvailable(bool* available) override { return Available(available); }
  int32_t SetSpeakerVolume(uint32_t volume) override { return SetVolume(playout_, volume); }
  int32_t SpeakerVolume(uint32_t* volume) const override { return GetVolume(playout_, volume); }
  int32_t MaxSpeakerVolume(uint32_t* max_volume) const override { return Constant(max_volume, kMaxVolume); }
  int32_t MinSpeakerVolume(uint32_t* min_volume) const override { return Constant(min_volume, 0); }

  int32_t MicrophoneVolumeIsAvailable(bool* available) override { return Available(available); }
  int32_t SetMicrophoneVolume(uint32_t volume) override { return SetVolume(recording_, volume); }
  int32_t MicrophoneVolume(uint32_t* volume) const override { return GetVolume(recording_, volume); }
  int32_t MaxMicrophoneVolume(uint32_t* max_volume) const override { return Constant(max_volume, kMaxVolume); }
  int32_t MinMicrophoneVolume(uint32_t* min_volume) const override { return Constant(min_volume, 0); }

  int32_t SpeakerMuteIsAvailable(bool* available) override { return Available(available); }
  int32_t SetSpeakerMute(bool enable) override {
    playout_.mute.store(enable);
    return 0;
  }
  int32_t SpeakerMute(bool* enabled) const override {
    if (enabled == nullptr) return -1;
    *enabled = playout_.mute.load();
    return 0;
  }
  int32_t MicrophoneMuteIsAvailable(bool* available) override { return Available(available); }
  int32_t SetMicrophoneMute(bool enable) override {
    recording_.mute.store(enable);
    return 0;
  }
  int32_t MicrophoneMute(bool* enabled) const override {
    if (enabled == nullptr) return -1;
    *enabled = recording_.mute.load();
    return 0;
  }

  int32_t StereoPlayoutIsAvailable(bool* available) const override { return Available(available); }
  int32_t SetStereoPlayout(bool enable) override { return SetStereo(playout_, enable); }
  int32_t StereoPlayout(bool* enabled) const override { return GetStereo(playout_, enabled); }
  int32_t StereoRecordingIsAvailable(bool* available) const override { return Available(available); }
  int32_t SetStereoRecording(bool enable) override { return SetStereo(recording_, enable); }
  int32_t StereoRecording(bool* enabled) const override { return GetStereo(recording_, enabled); }

  int32_t PlayoutDelay(uint16_t* delay_ms) const override {
    if (delay_ms == nullptr) return -1;
    *delay_ms = static_cast<uint16_t>(std::min<uint32_t>(playout_.latency_ms.load(), UINT16_MAX));
    return 0;
  }

  bool BuiltInAECIsAvailable() const override { return false; }
  bool BuiltInAGCIsAvailable() const override { return false; }
  bool BuiltInNSIsAvailable() const override { return false; }
  int32_t EnableBuiltInAEC(bool) override { return -1; }
  int32_t EnableBuiltInAGC(bool) override { return -1; }
  int32_t EnableBuiltInNS(bool) override { return -1; }

 private:
  // One direction: its settings (under api_mutex_), its thread and what the
  // thread shares with the callers.
  struct Side {
    Side(bool is_playout, const char* thread_name, Side* meeting = nullptr)
        : playout(is_playout), thread_name(thread_name), levels(meeting != nullptr ? *meeting : *this) {}
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;
    const bool playout;
    const char* const thread_name;
    // Whose volume and mute apply: the side's own, or for a test side its
    // meeting side's.
    Side& levels;
    bool test() const { return &levels != this; }
    const char* what() const { return playout ? "playout" : "recording"; }

    // Changed under api_mutex_; the flags are read without it, so that a
    // question never waits for a stop.
    std::string device;  // the server's name of the chosen device; empty: the default
    std::atomic<size_t> channels{1};
    std::atomic<bool> initialized{false};
    std::atomic<bool> running{false};
    std::thread thread;

    // Shared with the thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
    pa_mainloop* loop = nullptr;  // under mutex: the running connection's loop, to wake it
    std::atomic<uint32_t> volume{kMaxVolume};
    std::atomic<bool> mute{false};
    std::atomic<uint32_t> latency_ms{0};

    // A test side: its sound and position (the thread's while it runs) and
    // the last frame's peak.
    std::vector<int16_t> test_sound;
    size_t test_position = 0;
    std::atomic<uint16_t> test_power{0};
  };

  // What a thread works with, fixed when it starts.
  struct StreamSettings {
    std::string device;
    size_t channels;
  };

  // Registers a connection's loop with its side while it lives, so that a
  // stop can wake it.
  class LoopRegistration {
   public:
    LoopRegistration(Side& side, pa_mainloop* loop) : side_(side) {
      std::lock_guard<std::mutex> lock(side_.mutex);
      side_.loop = loop;
    }
    ~LoopRegistration() {
      std::lock_guard<std::mutex> lock(side_.mutex);
      side_.loop = nullptr;
    }
    LoopRegistration(const LoopRegistration&) = delete;
    LoopRegistration& operator=(const LoopRegistration&) = delete;

   private:
    Side& side_;
  };

  // A stream that is disconnected and released with its owner.
  struct StreamHandle {
    pa_stream* stream = nullptr;
    ~StreamHandle() { Reset(); }
    void Reset() {
      if (stream == nullptr) return;
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
      stream = nullptr;
    }
  };

  static int32_t Available(bool* available) {
    if (available == nullptr) return -1;
    *available = true;
    return 0;
  }
  static int32_t Constant(uint32_t* out, uint32_t value) {
    if (out == nullptr) return -1;
    *out = value;
    return 0;
  }

  // ---- devices

  // Refreshes the server's device lists. After a failure the server is asked
  // again only after kRetryInterval, so that repeated calls never each wait
  // for an absent server. Under api_mutex_.
  void RefreshDevices(bool only_if_unknown) {
    const auto now = Clock::now();
    if (only_if_unknown && devices_known_) return;
    if (query_failed_ && now < next_query_) return;
    ServerDevices devices;
    if (QueryServerDevices(&devices)) {
      devices_ = std::move(devices);
      devices_known_ = true;
      query_failed_ = false;
      absence_reported_.store(false);
      return;
    }
    ReportAbsence();
    query_failed_ = true;
    next_query_ = now + kRetryInterval;
    devices_known_ = false;
    devices_ = ServerDevices();
  }

  const std::vector<DeviceEntry>& Entries(const Side& side) const {
    return side.playout ? devices_.sinks : devices_.sources;
  }

  int16_t DeviceCount(const Side& side) {
    std::lock_guard<std::mutex> lock(api_mutex_);
    RefreshDevices(false);
    return static_cast<int16_t>(std::min<size_t>(1 + Entries(side).size(), INT16_MAX));
  }

  int32_t DeviceName(const Side& side, uint16_t index, char* name, char* guid) {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (name == nullptr) return -1;
    RefreshDevices(true);
    const std::vector<DeviceEntry>& entries = Entries(side);
    if (index == 0) {
      const std::string& default_name = side.playout ? devices_.default_sink : devices_.default_source;
      std::string text = "default";
      for (const DeviceEntry& e : entries) {
        if (e.name == default_name) text += ": " + e.description;
      }
      CopyName(text, name, webrtc::kAdmMaxDeviceNameSize);
      CopyName("default", guid, webrtc::kAdmMaxGuidSize);
      return 0;
    }
    if (index > entries.size()) return -1;
    CopyName(entries[index - 1].description, name, webrtc::kAdmMaxDeviceNameSize);
    CopyName(entries[index - 1].name, guid, webrtc::kAdmMaxGuidSize);
    return 0;
  }

  int32_t SelectDevice(Side& side, uint16_t index) {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (side.initialized) {
      RTC_LOG(LS_ERROR) << "PulseAudio: the " << side.what() << " device cannot change while it is initialised";
      return -1;
    }
    if (index == 0) {
      side.device.clear();
      return 0;
    }
    RefreshDevices(true);
    const std::vector<DeviceEntry>& entries = Entries(side);
    if (index > entries.size()) return -1;
    side.device = entries[index - 1].name;
    return 0;
  }

  // ---- settings

  int32_t SetVolume(Side& side, uint32_t volume) {
    if (volume > kMaxVolume) return -1;
    side.volume.store(volume);
    return 0;
  }
  static int32_t GetVolume(const Side& side, uint32_t* volume) {
    if (volume == nullptr) return -1;
    *volume = side.volume.load();
    return 0;
  }

  int32_t SetStereo(Side& side, bool enable) {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (side.initialized) return -1;
    side.channels.store(enable ? 2 : 1);
    return 0;
  }
  static int32_t GetStereo(const Side& side, bool* enabled) {
    if (enabled == nullptr) return -1;
    *enabled = side.channels.load() == 2;
    return 0;
  }

  // ---- control

  int32_t InitSide(Side& side) {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (!initialized_.load()) return -1;
    side.initialized.store(true);
    return 0;
  }
  static bool SideInitialized(const Side& side) { return side.initialized.load(); }
  static bool SideRunning(const Side& side) { return side.running.load(); }

  int32_t StartSide(Side& side) {
    std::lock_guard<std::mutex> lock(api_mutex_);
    if (!side.initialized) return -1;
    if (side.thread.joinable()) return 0;
    side.stop.store(false);
    side.latency_ms.store(0);
    side.thread = std::thread(&PulseAudioDeviceModule::RunSide, this, std::ref(side),
                              StreamSettings{side.device, side.channels.load()});
    side.running.store(true);
    return 0;
  }

  int32_t StopSideLocked(Side& side) {
    std::lock_guard<std::mutex> lock(api_mutex_);
    StopSide(side);
    side.initialized.store(false);
    return 0;
  }

  // Under api_mutex_ (the threads never take it).
  static void StopSide(Side& side) {
    if (!side.thread.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(side.mutex);
      side.stop.store(true);
      if (side.loop != nullptr) pa_mainloop_wakeup(side.loop);
    }
    side.wake.notify_all();
    side.thread.join();
    side.running.store(false);
  }

  // ---- the threads

  void RunSide(Side& side, StreamSettings settings) {
    pthread_setname_np(pthread_self(), side.thread_name);
    while (!side.stop.load()) {
      Stream(side, settings);
      if (side.stop.load()) break;
      ReportAbsence();
      RunSilently(side, settings.channels, Clock::now() + kRetryInterval);
    }
    side.latency_ms.store(0);
  }

  void ReportAbsence() {
    if (absence_reported_.exchange(true)) return;
    RTC_LOG(LS_WARNING) << "PulseAudio: no server answers; silence is recorded, playout is discarded, only the "
                           "default devices are listed, and the server is looked for every "
                        << std::chrono::duration_cast<std::chrono::seconds>(kRetryInterval).count() << " s";
  }

  // Plays or records through the server until a stop or until the server
  // fails.
  void Stream(Side& side, const StreamSettings& settings) {
    PulseConnection connection(&side.stop);
    LoopRegistration registration(side, connection.loop());
    const auto deadline = Clock::now() + kConnectTimeout;
    if (!connection.Connect(deadline)) return;
    StreamHandle handle;
    handle.stream = OpenStream(connection, side, settings.device, settings.channels, deadline);
    if (handle.stream == nullptr && !settings.device.empty() && connection.Ready() && !side.stop.load()) {
      RTC_LOG(LS_WARNING) << "PulseAudio: " << side.what() << " device " << settings.device
                          << " is not available; the default device is used";
      handle.stream = OpenStream(connection, side, std::string(), settings.channels, deadline);
    }
    if (handle.stream == nullptr) return;
    absence_reported_.store(false);
    const char* device = pa_stream_get_device_name(handle.stream);
    RTC_LOG(LS_INFO) << "PulseAudio: " << side.what() << " on " << (device != nullptr ? device : "?") << ", "
                     << settings.channels << " channel(s)";
    const char* why = side.playout ? Play(connection, side, handle.stream, settings.channels)
                                   : Record(connection, side, handle.stream, settings.channels);
    if (!side.stop.load()) RTC_LOG(LS_WARNING) << "PulseAudio: " << side.what() << " ended: " << why;
  }

  static pa_stream* OpenStream(PulseConnection& connection, Side& side, const std::string& device, size_t channels,
                               Clock::time_point deadline) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, static_cast<uint8_t>(channels)};
    pa_channel_map map;
    pa_channel_map_init_auto(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_DEFAULT);
    pa_stream* stream = pa_stream_new(connection.context(), side.what(), &spec, &map);
    if (stream == nullptr) return nullptr;
    const uint32_t frame_bytes = static_cast<uint32_t>(kFramesPer10Ms * channels * sizeof(int16_t));
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_INTERPOLATE_TIMING);
    const char* name = device.empty() ? nullptr : device.c_str();
    int rc;
    if (side.playout) {
      attr.tlength = static_cast<uint32_t>(
          pa_usec_to_bytes(std::chrono::duration_cast<std::chrono::microseconds>(kPlayoutBuffer).count(), &spec));
      attr.minreq = frame_bytes;
      rc = pa_stream_connect_playback(stream, name, &attr, flags, nullptr, nullptr);
    } else {
      attr.fragsize = frame_bytes;
      rc = pa_stream_connect_record(stream, name, &attr, flags);
    }
    const bool ready = rc >= 0 && connection.RunUntil(deadline, [&connection, stream] {
      if (!connection.Ready()) return Progress::kFailed;
      switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
          return Progress::kDone;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
          return Progress::kFailed;
        default:
          return Progress::kPending;
      }
    });
    if (!ready) {
      if (rc >= 0) pa_stream_disconnect(stream);
      pa_stream_unref(stream);
      return nullptr;
    }
    return stream;
  }

  static bool StreamAlive(const PulseConnection& connection, pa_stream* stream) {
    return connection.Ready() && pa_stream_get_state(stream) == PA_STREAM_READY;
  }

  static void NoteLatency(Side& side, pa_stream* stream) {
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &usec, &negative) == 0) {
      side.latency_ms.store(negative != 0 ? 0 : static_cast<uint32_t>(std::min<pa_usec_t>(usec / 1000, UINT16_MAX)));
    }
  }

  static constexpr const char* kStreamLost = "the server closed the stream";
  static constexpr const char* kStopped = "stopped";

  // Plays until a stop or a failure; returns why it ended.
  const char* Play(PulseConnection& connection, Side& side, pa_stream* stream, size_t channels) {
    std::vector<int16_t> frame(kFramesPer10Ms * channels);
    const size_t frame_bytes = frame.size() * sizeof(int16_t);
    auto last_progress = Clock::now();
    while (!side.stop.load()) {
      size_t writable = pa_stream_writable_size(stream);
      if (writable == static_cast<size_t>(-1)) return kStreamLost;
      while (writable >= frame_bytes && !side.stop.load()) {
        PullPlayout(side, frame.data(), channels);
        if (pa_stream_write(stream, frame.data(), frame_bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return kStreamLost;
        writable -= frame_bytes;
        last_progress = Clock::now();
      }
      NoteLatency(side, stream);
      const auto idle = Clock::now() - last_progress;
      if (idle >= kStallTimeout) return "the server stopped asking for audio";
      if (!connection.Iterate(std::chrono::duration_cast<milliseconds>(kStallTimeout - idle) + milliseconds(1)) ||
          !StreamAlive(connection, stream)) {
        return kStreamLost;
      }
    }
    return kStopped;
  }

  // Records until a stop or a failure; returns why it ended.
  const char* Record(PulseConnection& connection, Side& side, pa_stream* stream, size_t channels) {
    const size_t frame_bytes = kFramesPer10Ms * channels * sizeof(int16_t);
    std::vector<uint8_t> pending;
    std::vector<int16_t> frame(kFramesPer10Ms * channels);
    auto last_progress = Clock::now();
    while (!side.stop.load()) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0) return kStreamLost;
      if (bytes == 0) {
        const auto idle = Clock::now() - last_progress;
        if (idle >= kStallTimeout) return "the server stopped delivering audio";
        if (!connection.Iterate(std::chrono::duration_cast<milliseconds>(kStallTimeout - idle) + milliseconds(1)) ||
            !StreamAlive(connection, stream)) {
          return kStreamLost;
        }
        continue;
      }
      // A hole (no data) is lost audio: it is recorded as silence.
      if (data != nullptr) {
        const auto* bytes_in = static_cast<const uint8_t*>(data);
        pending.insert(pending.end(), bytes_in, bytes_in + bytes);
      } else {
        pending.insert(pending.end(), bytes, uint8_t{0});
      }
      pa_stream_drop(stream);
      last_progress = Clock::now();
      NoteLatency(side, stream);
      size_t offset = 0;
      while (pending.size() - offset >= frame_bytes && !side.stop.load()) {
        std::memcpy(frame.data(), pending.data() + offset, frame_bytes);
        offset += frame_bytes;
        DeliverRecording(side, frame.data(), channels);
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return kStopped;
  }

  // Keeps the 10 ms pace without a server until `until` or a stop: playout
  // is pulled and discarded, silence is recorded.
  void RunSilently(Side& side, size_t channels, Clock::time_point until) {
    std::vector<int16_t> frame(kFramesPer10Ms * channels, 0);
    auto tick = Clock::now();
    std::unique_lock<std::mutex> lock(side.mutex);
    while (!side.stop.load() && tick < until) {
      tick += kFrameTime;
      if (side.wake.wait_until(lock, tick, [&side] { return side.stop.load(); })) break;
      lock.unlock();
      if (side.playout) {
        PullPlayout(side, frame.data(), channels);
      } else {
        std::fill(frame.begin(), frame.end(), int16_t{0});
        DeliverRecording(side, frame.data(), channels);
      }
      lock.lock();
      if (Clock::now() - tick > kMaxLag) tick = Clock::now();
    }
  }

  void PullPlayout(Side& side, int16_t* frame, size_t channels) {
    const size_t samples = kFramesPer10Ms * channels;
    if (side.test()) {
      PlayTestSound(side, frame, samples);
      return;
    }
    size_t samples_out = 0;
    if (webrtc::AudioTransport* transport = transport_.load()) {
      int64_t elapsed_time_ms = -1;
      int64_t ntp_time_ms = -1;
      if (transport->NeedMorePlayData(kFramesPer10Ms, channels * sizeof(int16_t), channels, kSampleRate, frame,
                                      samples_out, &elapsed_time_ms, &ntp_time_ms) != 0) {
        samples_out = 0;
      }
    }
    if (samples_out < samples) std::fill(frame + samples_out, frame + samples, int16_t{0});
    ApplyLevel(frame, samples, side.levels.volume.load(), side.levels.mute.load());
  }

  // The test's sound, in a loop, at the output's levels; the peak of what
  // is played.
  static void PlayTestSound(Side& side, int16_t* frame, size_t samples) {
    const std::vector<int16_t>& sound = side.test_sound;
    for (size_t i = 0; i < samples; ++i) {
      if (side.test_position >= sound.size()) side.test_position = 0;
      frame[i] = sound.empty() ? int16_t{0} : sound[side.test_position++];
    }
    ApplyLevel(frame, samples, side.levels.volume.load(), side.levels.mute.load());
    side.test_power.store(static_cast<uint16_t>(Peak(frame, samples)));
  }

  static int Peak(const int16_t* samples, size_t count) {
    int peak = 0;
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return std::min(peak, 32767);
  }

  void DeliverRecording(Side& side, int16_t* frame, size_t channels) {
    ApplyLevel(frame, kFramesPer10Ms * channels, side.levels.volume.load(), side.levels.mute.load());
    if (side.test()) {
      side.test_power.store(static_cast<uint16_t>(Peak(frame, kFramesPer10Ms * channels)));
      return;
    }
    webrtc::AudioTransport* transport = transport_.load();
    if (transport == nullptr) return;
    const uint32_t delay_ms = side.latency_ms.load() + playout_.latency_ms.load();
    uint32_t new_mic_level = 0;
    transport->RecordedDataIsAvailable(frame, kFramesPer10Ms, channels * sizeof(int16_t), channels, kSampleRate,
                                       delay_ms, 0, 0, false, new_mic_level);
  }

  mutable std::mutex api_mutex_;
  std::atomic<bool> initialized_{false};
  std::atomic<bool> speaker_initialized_{false};
  std::atomic<bool> microphone_initialized_{false};
  // Set once the server's absence is logged, cleared when it answers again:
  // one line per outage, whatever asks.
  std::atomic<bool> absence_reported_{false};
  ServerDevices devices_;
  bool devices_known_ = false;
  bool query_failed_ = false;
  Clock::time_point next_query_{};
  std::atomic<webrtc::AudioTransport*> transport_{nullptr};
  Side playout_{true, "MtRtcMpPlayout"};
  Side recording_{false, "MtRtcMpRecord"};
  Side playout_test_{true, "MtRtcMpPlayTest", &playout_};
  Side recording_test_{false, "MtRtcMpRecTest", &recording_};
};

// Follows the server's default source and sink through its server events.
class PulseDeviceListener final : public AudioDeviceListener {
 public:
  explicit PulseDeviceListener(Changed changed) : changed_(std::move(changed)) {
    thread_ = std::thread(&PulseDeviceListener::Run, this);
  }
  ~PulseDeviceListener() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
      if (loop_ != nullptr) pa_mainloop_wakeup(loop_);
    }
    wake_.notify_all();
    thread_.join();
  }
  PulseDeviceListener(const PulseDeviceListener&) = delete;
  PulseDeviceListener& operator=(const PulseDeviceListener&) = delete;

 private:
  struct Defaults {
    std::string source;
    std::string sink;
  };

  void Run() {
    pthread_setname_np(pthread_self(), "MtRtcMpDevWatch");
    while (!stop_.load()) {
      Listen();
      if (stop_.load()) break;
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, kRetryInterval, [this] { return stop_.load(); });
    }
  }

  // One connection: the defaults as they stand, then every server change
  // compared with them. Returns when the server goes or a stop comes.
  void Listen() {
    PulseConnection connection(&stop_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_.load()) return;
      loop_ = connection.loop();
    }
    Watch(connection);
    std::lock_guard<std::mutex> lock(mutex_);
    loop_ = nullptr;
  }

  void Watch(PulseConnection& connection) {
    if (!connection.Connect(Clock::now() + kConnectTimeout)) return;
    pa_context* context = connection.context();
    bool server_changed = false;
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t, void* data) {
          if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER) {
            *static_cast<bool*>(data) = true;
          }
        },
        &server_changed);
    if (!connection.Finish(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr),
                           Clock::now() + kQueryTimeout)) {
      return;
    }
    Defaults known;
    if (!Query(connection, &known)) return;
    server_changed = false;
    while (!stop_.load() && connection.Ready()) {
      if (!server_changed && !connection.Iterate(kRetryInterval)) return;
      if (!server_changed) continue;
      server_changed = false;
      Defaults now;
      if (!Query(connection, &now)) return;
      const bool source = now.source != known.source;
      const bool sink = now.sink != known.sink;
      known = now;
      if (source && !stop_.load()) changed_(0);
      if (sink && !stop_.load()) changed_(1);
    }
  }

  static bool Query(PulseConnection& connection, Defaults* out) {
    const auto on_server = [](pa_context*, const pa_server_info* info, void* data) {
      auto* d = static_cast<Defaults*>(data);
      if (info == nullptr) return;
      d->source = info->default_source_name != nullptr ? info->default_source_name : "";
      d->sink = info->default_sink_name != nullptr ? info->default_sink_name : "";
    };
    return connection.Finish(pa_context_get_server_info(connection.context(), on_server, out),
                             Clock::now() + kQueryTimeout);
  }

  const Changed changed_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  pa_mainloop* loop_ = nullptr;  // under mutex_: the connection's loop, to wake it
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioDeviceListener> StartPulseDeviceListener(AudioDeviceListener::Changed changed) {
  if (!changed) return nullptr;
  return std::make_unique<PulseDeviceListener>(std::move(changed));
}

rtc::scoped_refptr<webrtc::AudioDeviceModule> CreatePulseAudioDeviceModule(
    webrtc::TaskQueueFactory* /*task_queue_factory*/, PulseDeviceTest** test) {
  auto* module = new rtc::RefCountedObject<PulseAudioDeviceModule>();
  if (test != nullptr) *test = module;
  return rtc::scoped_refptr<webrtc::AudioDeviceModule>(module);
}

}  // namespace rtcf::internal
