// The audio device operations of a factory over its audio device module, the
// default-device listener and the echo canceller's dump.
//
// The module's own calls run on the library's worker thread, where the
// library calls it too; the device test is the program module's own
// (pulse_audio_device.h): the library's test module has none.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "api/peer_connection_interface.h"
#include "modules/audio_device/include/audio_device.h"
#include "pulse_audio_device.h"
#include "rtc_base/logging.h"
#include "rtc_base/thread.h"
#include "rtcf_internal.h"

namespace rtcf {

// Forwards device calls to the factory's audio device module and echo canceller dumps to the
// library. ModuleAudioDevices sends its module calls through OnWorker, which blocks the caller
// until the worker thread has run them; type 0 means the input, other values the output. The
// device test goes another way: ReadTestSound checks and decodes the sound on the caller's thread,
// and the test object is called directly. admTerminate remembers which directions ran and admInit
// brings them back. StartAecDump wraps a descriptor in a stdio stream and shares an AecDumpFile
// with it, to learn whether the library closed it.
AudioDeviceControl::~AudioDeviceControl() = default;
AudioDeviceListener::~AudioDeviceListener() = default;

std::unique_ptr<AudioDeviceListener> AudioDeviceListener::Start(Changed changed) {
  return internal::StartPulseDeviceListener(std::move(changed));
}

namespace internal {
namespace {

// Closes a descriptor at the end of the scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same number a second time, by then perhaps another file's descriptor.
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The test's sound: 16-bit little-endian mono samples of a regular file of
// at most kMaxTestSoundBytes. A link, a device, a pipe or a larger file is
// refused (and so is an empty one: nothing to play).
bool ReadTestSound(const std::string& path, std::vector<int16_t>* samples, std::string* why) {
  if (path.empty()) {
    *why = "no sound file";
    return false;
  }
  // Non-blocking: opening a pipe must not wait for a writer.
  const ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    *why = std::string("cannot open it: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Checked on the open descriptor, not on the path, so the answer holds for the very file that is
  // read below even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    return false;
  }
  if (st.st_size <= 0 || st.st_size > AudioDeviceControl::kMaxTestSoundBytes) {
    *why = "its size " + std::to_string(st.st_size) + " is not within 1.." +
           std::to_string(AudioDeviceControl::kMaxTestSoundBytes) + " bytes";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error ends the loop without failing: a file that shrank since fstat is
    // played as far as it was read.
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  samples->clear();
  samples->reserve(have / 2);
  // Low byte first whatever the host's order: bytes 0x34 0x12 give 0x1234, and 0xff 0xff give -1.
  // An odd last byte is dropped, so 5 bytes give 2 samples.
  for (size_t i = 0; i + 1 < have; i += 2) {
    samples->push_back(static_cast<int16_t>(static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8))));
  }
  if (samples->empty()) {
    *why = "it holds no sample";
    return false;
  }
  return true;
}

class ModuleAudioDevices final : public AudioDeviceControl {
 public:
  explicit ModuleAudioDevices(std::shared_ptr<Core> core) : core_(std::move(core)) {}

  int16_t audioDevicesNumber(int32_t type) override {
    return OnWorker<int16_t>(0, [type](webrtc::AudioDeviceModule& m) {
      const int16_t n = Input(type) ? m.RecordingDevices() : m.PlayoutDevices();
      return n < 0 ? int16_t{0} : n;
    });
  }

  std::string audioDeviceName(int16_t index, int32_t type) override {
    // Checked before the cast to uint16_t below, which would turn -1 into device 65535.
    if (index < 0) return {};
    return OnWorker<std::string>({}, [index, type](webrtc::AudioDeviceModule& m) {
      char name[webrtc::kAdmMaxDeviceNameSize] = {};
      char guid[webrtc::kAdmMaxGuidSize] = {};
      const auto i = static_cast<uint16_t>(index);
      const int32_t rc = Input(type) ? m.RecordingDeviceName(i, name, guid) : m.PlayoutDeviceName(i, name, guid);
      return rc == 0 ? std::string(name) : std::string();
    });
  }

  int32_t stopAudioDevice(int32_t type) override {
    return OnWorker<int32_t>(-1, [type](webrtc::AudioDeviceModule& m) {
      return Input(type) ? m.StopRecording() : m.StopPlayout();
    });
  }

  int32_t setAudioDevice(int16_t index, int32_t type) override {
    if (index < 0) return -1;
    return OnWorker<int32_t>(-1, [index, type](webrtc::AudioDeviceModule& m) {
      const auto i = static_cast<uint16_t>(index);
      return Input(type) ? m.SetRecordingDevice(i) : m.SetPlayoutDevice(i);
    });
  }

  int32_t initAudioDevice(int32_t type) override {
    return OnWorker<int32_t>(-1, [type](webrtc::AudioDeviceModule& m) { return Init(m, type); });
  }

  int32_t startAudioDevice(int32_t type) override {
    return OnWorker<int32_t>(-1, [type](webrtc::AudioDeviceModule& m) { return Start(m, type); });
  }

  // Moves a direction to another device and keeps its state: stop, select, then initialise and
  // start again as far as it was before. If the output plays on device 0 and device 3 is refused
  // with -1, playout starts again on device 0 and -1 is returned.
  int32_t changeAudioDevice(int16_t index, int32_t type) override {
    if (index < 0) return -1;
    return OnWorker<int32_t>(-1, [index, type](webrtc::AudioDeviceModule& m) {
      const bool input = Input(type);
      // Both states have to be read before the stop, which ends them.
      const bool ran = input ? m.Recording() : m.Playing();
      const bool initialised = input ? m.RecordingIsInitialized() : m.PlayoutIsInitialized();
      if ((input ? m.StopRecording() : m.StopPlayout()) != 0) return -1;
      const auto i = static_cast<uint16_t>(index);
      const int32_t set = input ? m.SetRecordingDevice(i) : m.SetPlayoutDevice(i);
      // The device as it was (on the new index or, refused, the old one).
      if (initialised || ran) {
        if (Init(m, type) != 0) return -1;
      }
      if (ran && Start(m, type) != 0) return -1;
      return set;
    });
  }

  bool setAudioDeviceVolume(uint32_t volume, int32_t type) override {
    return OnWorker<bool>(false, [volume, type](webrtc::AudioDeviceModule& m) {
      return (Input(type) ? m.SetMicrophoneVolume(volume) : m.SetSpeakerVolume(volume)) == 0;
    });
  }

  bool audioDeviceVolume(uint32_t* volume, int32_t type) override {
    if (volume == nullptr) return false;
    return OnWorker<bool>(false, [volume, type](webrtc::AudioDeviceModule& m) {
      // Written on the worker thread through the caller's pointer, which works because OnWorker
      // blocks until the write is done. Without a module the value is left untouched.
      return (Input(type) ? m.MicrophoneVolume(volume) : m.SpeakerVolume(volume)) == 0;
    });
  }

  bool setAudioDeviceMute(bool mute, int32_t type) override {
    return OnWorker<bool>(false, [mute, type](webrtc::AudioDeviceModule& m) {
      return (Input(type) ? m.SetMicrophoneMute(mute) : m.SetSpeakerMute(mute)) == 0;
    });
  }

  bool audioDeviceMute(bool* mute, int32_t type) override {
    if (mute == nullptr) return false;
    return OnWorker<bool>(false, [mute, type](webrtc::AudioDeviceModule& m) {
      return (Input(type) ? m.MicrophoneMute(mute) : m.SpeakerMute(mute)) == 0;
    });
  }

  bool audioDeviceTestStart(int32_t type, const std::string& soundPath) override {
    PulseDeviceTest* test = core_->deviceTest();
    if (test == nullptr) {
      RTC_LOG(LS_WARNING) << "audio device test: this audio device module has none";
      return false;
    }
    // The test's flag is true for playout, so type 0 becomes false. An input test needs no sound
    // and soundPath is not looked at.
    if (Input(type)) return test->StartDeviceTest(false, {});
    std::vector<int16_t> sound;
    std::string why;
    if (!ReadTestSound(soundPath, &sound, &why)) {
      RTC_LOG(LS_WARNING) << "audio device test: the sound file " << soundPath << " is refused: " << why;
      return false;
    }
    return test->StartDeviceTest(true, std::move(sound));
  }

  bool audioDeviceTestStop(int32_t type) override {
    PulseDeviceTest* test = core_->deviceTest();
    return test != nullptr && test->StopDeviceTest(!Input(type));
  }

  uint16_t audioDeviceTestPower(int32_t type) override {
    const PulseDeviceTest* test = core_->deviceTest();
    return test != nullptr ? test->DeviceTestPower(!Input(type)) : uint16_t{0};
  }

  // The directions that ran are started again by admInit.
  void admTerminate() override {
    OnWorker<int>(0, [this](webrtc::AudioDeviceModule& m) {
      // Taken before Terminate, after which the module no longer tells what ran.
      playout_before_terminate_ = m.Playing();
      recording_before_terminate_ = m.Recording();
      m.Terminate();
      return 0;
    });
  }

  void admInit() override {
    OnWorker<int>(0, [this](webrtc::AudioDeviceModule& m) {
      // On failure the remembered flags stay set, so a later admInit can still bring the
      // directions back.
      if (m.Init() != 0) {
        RTC_LOG(LS_WARNING) << "audio device module: it does not start again";
        return -1;
      }
      // exchange clears the flag as it reads it, so one terminate leads to at most one restart
      // attempt. A playout that fails is only logged, and the recording is still tried.
      if (std::exchange(playout_before_terminate_, false) && (Init(m, 1) != 0 || Start(m, 1) != 0)) {
        RTC_LOG(LS_WARNING) << "audio device module: the playout does not start again";
      }
      if (std::exchange(recording_before_terminate_, false) && (Init(m, 0) != 0 || Start(m, 0) != 0)) {
        RTC_LOG(LS_WARNING) << "audio device module: the recording does not start again";
      }
      return 0;
    });
  }

 private:
  static bool Input(int32_t type) { return type == 0; }

  static int32_t Init(webrtc::AudioDeviceModule& m, int32_t type) {
    if (Input(type)) {
      m.InitMicrophone();
      return m.InitRecording();
    }
    m.InitSpeaker();
    return m.InitPlayout();
  }
  static int32_t Start(webrtc::AudioDeviceModule& m, int32_t type) {
    return Input(type) ? m.StartRecording() : m.StartPlayout();
  }

  // Runs f on the worker thread and returns its result, or the value of none when the factory has
  // no module. Capturing by reference works because BlockingCall returns only after f has run, so
  // the caller's stack outlives it.
  template <typename R, typename F>
  R OnWorker(R none, F f) {
    webrtc::AudioDeviceModule* module = core_->audioDevice();
    if (module == nullptr) return none;
    return core_->worker()->BlockingCall([&] { return f(*module); });
  }

  std::shared_ptr<Core> core_;
  // Written and read on the worker thread.
  bool playout_before_terminate_ = false;
  bool recording_before_terminate_ = false;
};

}  // namespace

std::unique_ptr<AudioDeviceControl> MakeAudioDeviceControl(std::shared_ptr<Core> core) {
  return std::make_unique<ModuleAudioDevices>(std::move(core));
}

namespace {

// The dump's file over the caller's descriptor, through a stream whose close
// we see. The library is to take the file and close it even when it refuses
// the dump; a library built with its null dump factory leaves a refused file
// open instead. Whoever closes the stream closes the descriptor, once.
struct AecDumpFile {
  int fd = -1;
  std::atomic<bool> closed{false};
  // Two owners because either may finish first: the library can close the stream inside
  // StartAecDump, while the starter still has to read closed after a refusal.
  std::atomic<int> holders{2};  // the stream and the starter

  void Release() {
    if (holders.fetch_sub(1) == 1) delete this;
  }

  static ssize_t Write(void* cookie, const char* data, size_t size) {
    auto* file = static_cast<AecDumpFile*>(cookie);
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(file->fd, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
      done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
  }
  static int Close(void* cookie) {
    auto* file = static_cast<AecDumpFile*>(cookie);
    const int rc = ::close(file->fd);
    // Set before Release, which may delete the object.
    file->closed.store(true);
    file->Release();
    return rc;
  }
};

}  // namespace

// Takes over fd unless it is negative: it is closed here or through the stream, so the caller must
// not close it again, whether the result is true or false.
bool StartAecDump(Core& core, int fd, int64_t maxSizeBytes) {
  if (fd < 0) return false;
  auto* dump = new AecDumpFile();
  dump->fd = fd;
  cookie_io_functions_t io{};
  io.write = &AecDumpFile::Write;
  io.close = &AecDumpFile::Close;
  FILE* file = ::fopencookie(dump, "wb", io);
  // Without a stream its Close will not run, so the descriptor and the object are given back by
  // hand.
  if (file == nullptr) {
    ::close(fd);
    delete dump;
    return false;
  }
  const bool started = core.factory()->StartAecDump(file, maxSizeBytes);
  if (!started) {
    RTC_LOG(LS_WARNING) << "echo canceller dump: the library refuses it";
    // If the library closed the file, the stream is already freed and must not be closed again.
    // Otherwise this fclose closes the descriptor and drops the stream's hold.
    if (!dump->closed.load()) std::fclose(file);
  }
  // After a refusal Close has already run, so the count goes from 1 to 0 and the object is deleted
  // here. After an accepted dump with the stream still open it goes from 2 to 1, and the stream's
  // Close deletes it later.
  dump->Release();
  return started;
}

void StopAecDump(Core& core) { core.factory()->StopAecDump(); }

}  // namespace internal
}  // namespace rtcf
