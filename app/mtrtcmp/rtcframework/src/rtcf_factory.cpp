// The factory: the library's three threads, its media engine with VP8/VP9
// (encoders bound to the cores the process may use) and Opus, the audio
// device module, and the local sources and tracks.

#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/rand.h>

#include "api/audio_codecs/audio_decoder_factory_template.h"
#include "api/audio_codecs/audio_encoder_factory_template.h"
#include "api/audio_codecs/g711/audio_decoder_g711.h"
#include "api/audio_codecs/g711/audio_encoder_g711.h"
#include "api/audio_codecs/g722/audio_decoder_g722.h"
#include "api/audio_codecs/g722/audio_encoder_g722.h"
#include "api/audio_codecs/opus/audio_decoder_opus.h"
#include "api/audio_codecs/opus/audio_encoder_opus.h"
#include "api/audio_options.h"
#include "api/create_peerconnection_factory.h"
#include "api/peer_connection_interface.h"
#include "api/task_queue/default_task_queue_factory.h"
#include "api/video_codecs/video_decoder_factory_template.h"
#include "api/video_codecs/video_decoder_factory_template_libvpx_vp8_adapter.h"
#include "api/video_codecs/video_decoder_factory_template_libvpx_vp9_adapter.h"
#include "api/video_codecs/video_encoder.h"
#include "api/video_codecs/video_encoder_factory.h"
#include "api/video_codecs/video_encoder_factory_template.h"
#include "api/video_codecs/video_encoder_factory_template_libvpx_vp8_adapter.h"
#include "api/video_codecs/video_encoder_factory_template_libvpx_vp9_adapter.h"
#include "modules/audio_device/include/test_audio_device.h"
#include "pc/srtp_session.h"
#include "pulse_audio_device.h"
#include "rtc_base/logging.h"
#include "rtc_base/network.h"
#include "rtc_base/ssl_stream_adapter.h"
#include "rtc_base/thread.h"
#include "rtcf_internal.h"

namespace rtcf {
namespace internal {
namespace {

constexpr int kTestAudioRate = 48000;
constexpr int16_t kTestAudioAmplitude = 8000;

// The module of the kind set for the process; the program's own module
// hands its device test through `test` (the library's test module has none).
rtc::scoped_refptr<webrtc::AudioDeviceModule> CreateAudioDevice(webrtc::TaskQueueFactory* task_queue_factory,
                                                                PulseDeviceTest** test) {
  if (GetAudioDeviceKind() == AudioDeviceKind::kTest) {
    return webrtc::TestAudioDeviceModule::Create(
        task_queue_factory,
        webrtc::TestAudioDeviceModule::CreatePulsedNoiseCapturer(kTestAudioAmplitude, kTestAudioRate),
        webrtc::TestAudioDeviceModule::CreateDiscardRenderer(kTestAudioRate));
  }
  return CreatePulseAudioDeviceModule(task_queue_factory, test);
}

// The library asks for real-time (FIFO) scheduling for the threads of its
// task queues, encoders among them. With the right to do so (as root) two busy
// encoders at real-time priority take every core of a small machine and starve
// the threads they wait for, so the call never ends. Library threads run at
// normal priority: the calling thread lays down the right to change
// scheduling (its effective capability only; threads it starts inherit that),
// and a ScopedNormalScheduling gives it back when it ends.
bool SetSysNiceEffective(bool on) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t bit = 1u << (CAP_SYS_NICE % 32);
  __user_cap_data_struct& word = data[CAP_SYS_NICE / 32];
  const bool was = (word.effective & bit) != 0;
  if (on && (word.permitted & bit) != 0) word.effective |= bit;
  if (!on) word.effective &= ~bit;
  ::syscall(SYS_capset, &header, data);
  return was;
}

class ScopedNormalScheduling {
 public:
  ScopedNormalScheduling() : restore_(SetSysNiceEffective(false)) {}
  ~ScopedNormalScheduling() {
    if (restore_) SetSysNiceEffective(true);
  }
  ScopedNormalScheduling(const ScopedNormalScheduling&) = delete;
  ScopedNormalScheduling& operator=(const ScopedNormalScheduling&) = delete;

 private:
  bool restore_;
};

std::unique_ptr<rtc::Thread> StartThread(std::unique_ptr<rtc::Thread> thread, const char* name) {
  thread->SetName(name, nullptr);
  if (!thread->Start()) return nullptr;
  // The library's own threads keep normal scheduling for good, and so do the
  // task queues and encoders they start.
  thread->BlockingCall([] { SetSysNiceEffective(false); });
  return thread;
}

// The cores this process may run on (its affinity mask); 0 when unknown.
int UsableCores() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  return CPU_COUNT(&cpus);
}

// An encoder that is told no more cores than the process may use. The
// library counts every online core; a process confined to a few (taskset, a
// cpuset) would have a VP8 encoder of 1280 x 720 start threads for cores it
// cannot have, and they wait for each other on the cores that are taken: one
// frame then takes most of a second.
class CoreBoundEncoder final : public webrtc::VideoEncoder {
 public:
  explicit CoreBoundEncoder(std::unique_ptr<webrtc::VideoEncoder> inner) : inner_(std::move(inner)) {}

  using webrtc::VideoEncoder::InitEncode;
  int InitEncode(const webrtc::VideoCodec* codec, const Settings& settings) override {
    Settings bound = settings;
    const int usable = UsableCores();
    if (usable > 0 && usable < bound.number_of_cores) bound.number_of_cores = usable;
    return inner_->InitEncode(codec, bound);
  }
  void SetFecControllerOverride(webrtc::FecControllerOverride* fec) override { inner_->SetFecControllerOverride(fec); }
  int32_t RegisterEncodeCompleteCallback(webrtc::EncodedImageCallback* callback) override {
    return inner_->RegisterEncodeCompleteCallback(callback);
  }
  int32_t Release() override { return inner_->Release(); }
  int32_t Encode(const webrtc::VideoFrame& frame, const std::vector<webrtc::VideoFrameType>* types) override {
    return inner_->Encode(frame, types);
  }
  void SetRates(const RateControlParameters& parameters) override { inner_->SetRates(parameters); }
  void OnPacketLossRateUpdate(float rate) override { inner_->OnPacketLossRateUpdate(rate); }
  void OnRttUpdate(int64_t rtt_ms) override { inner_->OnRttUpdate(rtt_ms); }
  void OnLossNotification(const LossNotification& notification) override { inner_->OnLossNotification(notification); }
  EncoderInfo GetEncoderInfo() const override { return inner_->GetEncoderInfo(); }

 private:
  std::unique_ptr<webrtc::VideoEncoder> inner_;
};

class CoreBoundEncoderFactory final : public webrtc::VideoEncoderFactory {
 public:
  explicit CoreBoundEncoderFactory(std::unique_ptr<webrtc::VideoEncoderFactory> inner) : inner_(std::move(inner)) {}

  std::vector<webrtc::SdpVideoFormat> GetSupportedFormats() const override { return inner_->GetSupportedFormats(); }
  std::vector<webrtc::SdpVideoFormat> GetImplementations() const override { return inner_->GetImplementations(); }
  CodecSupport QueryCodecSupport(const webrtc::SdpVideoFormat& format,
                                 absl::optional<std::string> scalability_mode) const override {
    return inner_->QueryCodecSupport(format, std::move(scalability_mode));
  }
  std::unique_ptr<webrtc::VideoEncoder> CreateVideoEncoder(const webrtc::SdpVideoFormat& format) override {
    std::unique_ptr<webrtc::VideoEncoder> encoder = inner_->CreateVideoEncoder(format);
    if (!encoder) return nullptr;
    return std::make_unique<CoreBoundEncoder>(std::move(encoder));
  }
  std::unique_ptr<EncoderSelectorInterface> GetEncoderSelector() const override {
    return inner_->GetEncoderSelector();
  }

 private:
  std::unique_ptr<webrtc::VideoEncoderFactory> inner_;
};

}  // namespace

struct Core::State {
  std::unique_ptr<rtc::Thread> network;
  std::unique_ptr<rtc::Thread> worker;
  std::unique_ptr<rtc::Thread> signaling;
  std::unique_ptr<webrtc::TaskQueueFactory> task_queue_factory;
  rtc::scoped_refptr<webrtc::AudioDeviceModule> audio_device;
  PulseDeviceTest* device_test = nullptr;  // audio_device's own, null for the library's test module
  // Made, used and released on the network thread; released after the
  // factory, whose connections' allocators use it to their end.
  std::unique_ptr<rtc::BasicNetworkManager> network_manager;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory;
};

namespace {

// Releases the library's objects and joins its threads, in that order.
void Teardown(std::unique_ptr<Core::State> state) {
  state->factory = nullptr;
  if (state->audio_device) {
    if (state->worker) {
      state->worker->BlockingCall([&state] { state->audio_device = nullptr; });
    } else {
      state->audio_device = nullptr;
    }
    state->device_test = nullptr;
  }
  if (state->network_manager) state->network->BlockingCall([&state] { state->network_manager.reset(); });
  if (state->signaling) state->signaling->Stop();
  if (state->worker) state->worker->Stop();
  if (state->network) state->network->Stop();
  state->signaling.reset();
  state->worker.reset();
  state->network.reset();
  state->task_queue_factory.reset();
}

// libsrtp is set up by the library when its first SRTP session takes a
// key, and shut down when its last one ends. The set-up starts the crypto
// back end afresh (11 ms alone, 25 ms in the bridge, mostly the loader's
// symbol look-ups) on the network thread, just as a call's DTLS handshake
// ends: every call paid it between the handshake and its first media, and
// the offers and answers that wait on the network thread paid with it. One
// session of the process's own, made on the first factory's network thread
// (off any call) and never released, keeps libsrtp set up; it protects no
// packet, its key is random.
void KeepLibsrtpSetUp(rtc::Thread* network) {
  static std::atomic<bool> taken{false};
  if (taken.load(std::memory_order_acquire)) return;
  network->PostTask([] {
    if (taken.exchange(true, std::memory_order_acq_rel)) return;
    uint8_t key[30];  // AES_CM_128_HMAC_SHA1_80: a 16-byte key and a 14-byte salt
    auto session = std::make_unique<cricket::SrtpSession>();
    if (RAND_bytes(key, sizeof key) != 1 || !session->SetSend(rtc::kSrtpAes128CmSha1_80, key, sizeof key, {})) {
      RTC_LOG(LS_WARNING) << "libsrtp: the process's own session took no key";
      taken.store(false, std::memory_order_release);  // the next factory tries again
      return;
    }
    static cricket::SrtpSession* const held = session.release();
    (void)held;
  });
}

}  // namespace

std::shared_ptr<Core> Core::Create(const PeerConnectionFactory::Options& /*options*/) {
  QuietLibraryConsoleOnce();
  const ScopedNormalScheduling normal_scheduling;  // for what the factory starts on this thread
  auto state = std::make_unique<State>();
  state->network = StartThread(rtc::Thread::CreateWithSocketServer(), "rtcf-network");
  state->worker = StartThread(rtc::Thread::Create(), "rtcf-worker");
  state->signaling = StartThread(rtc::Thread::Create(), "rtcf-signaling");
  if (!state->network || !state->worker || !state->signaling) {
    RTC_LOG(LS_ERROR) << "peer connection factory: threads did not start";
    Teardown(std::move(state));
    return nullptr;
  }
  state->task_queue_factory = webrtc::CreateDefaultTaskQueueFactory();
  state->network->BlockingCall([&state] {
    state->network_manager = std::make_unique<rtc::BasicNetworkManager>(state->network->socketserver());
  });
  state->worker->BlockingCall(
      [&state] { state->audio_device = CreateAudioDevice(state->task_queue_factory.get(), &state->device_test); });
  // VP8 and VP9 only, whatever the options say: the library's default video
  // factories bring H.264, whose decoder is FFmpeg's.
  state->factory = webrtc::CreatePeerConnectionFactory(
      state->network.get(), state->worker.get(), state->signaling.get(), state->audio_device,
      webrtc::CreateAudioEncoderFactory<webrtc::AudioEncoderOpus, webrtc::AudioEncoderG722,
                                        webrtc::AudioEncoderG711>(),
      webrtc::CreateAudioDecoderFactory<webrtc::AudioDecoderOpus, webrtc::AudioDecoderG722,
                                        webrtc::AudioDecoderG711>(),
      std::make_unique<CoreBoundEncoderFactory>(
          std::make_unique<webrtc::VideoEncoderFactoryTemplate<webrtc::LibvpxVp8EncoderTemplateAdapter,
                                                               webrtc::LibvpxVp9EncoderTemplateAdapter>>()),
      std::make_unique<webrtc::VideoDecoderFactoryTemplate<webrtc::LibvpxVp8DecoderTemplateAdapter,
                                                           webrtc::LibvpxVp9DecoderTemplateAdapter>>(),
      nullptr /* default mixer */, nullptr /* default audio processing */);
  if (!state->factory) {
    RTC_LOG(LS_ERROR) << "peer connection factory: the library refused to create it";
    Teardown(std::move(state));
    return nullptr;
  }
  KeepLibsrtpSetUp(state->network.get());
  std::shared_ptr<Core> core(new Core());
  core->state_ = std::move(state);
  return core;
}

Core::~Core() {
  if (!state_) return;
  // A thread cannot join itself: when the last holder lets go on one of the
  // library's threads, a short-lived thread of its own does the teardown.
  if (state_->signaling->IsCurrent() || state_->worker->IsCurrent() || state_->network->IsCurrent()) {
    std::thread([state = std::move(state_)]() mutable { Teardown(std::move(state)); }).detach();
    return;
  }
  Teardown(std::move(state_));
}

rtc::Thread* Core::signaling() const { return state_->signaling.get(); }
rtc::Thread* Core::worker() const { return state_->worker.get(); }
rtc::Thread* Core::network() const { return state_->network.get(); }
webrtc::PeerConnectionFactoryInterface* Core::factory() const { return state_->factory.get(); }
webrtc::AudioDeviceModule* Core::audioDevice() const { return state_->audio_device.get(); }
PulseDeviceTest* Core::deviceTest() const { return state_->device_test; }
rtc::NetworkManager* Core::networkManager() const { return state_->network_manager.get(); }

void Core::setAudioPlayout(webrtc::PeerConnectionInterface& pc, bool playout) {
  std::lock_guard<std::mutex> lock(playout_mutex_);
  webrtc::AudioDeviceModule* device = audioDevice();
  if (!playout) {
    // Turned off again (through any connection), the device has stopped
    // already: what it did before the first stays.
    worker()->BlockingCall([&] { device_played_ = device_played_ || (device && device->Playing()); });
  }
  pc.SetAudioPlayout(playout);
  // The library restarts the device with StartPlayout alone, which a device
  // whose StopPlayout ended its initialisation refuses: then it is
  // initialised again and started here.
  if (playout) {
    worker()->BlockingCall([&] {
      const bool played = std::exchange(device_played_, false);
      if (!device || device->Playing()) return;
      if (!played && !device->PlayoutIsInitialized()) return;  // nothing was received yet
      if (!device->PlayoutIsInitialized() && device->InitPlayout() != 0) {
        RTC_LOG(LS_WARNING) << "playout: the audio device does not initialise";
        return;
      }
      if (device->StartPlayout() != 0) RTC_LOG(LS_WARNING) << "playout: the audio device does not start";
    });
  }
}

namespace {

bool ConstraintIsTrue(const MediaConstraints& constraints, const std::string& key, absl::optional<bool>* out) {
  auto find = [&](const std::map<std::string, std::string>& map) -> bool {
    auto it = map.find(key);
    if (it == map.end()) return false;
    *out = it->second == "true";
    return true;
  };
  return find(constraints.mandatory) || find(constraints.optional);
}

class FactoryImpl final : public PeerConnectionFactory {
 public:
  explicit FactoryImpl(std::shared_ptr<Core> core) : core_(std::move(core)), audio_devices_(MakeAudioDeviceControl(core_)) {}

  std::shared_ptr<PeerConnection> peerConnectionWithConfiguration(const Configuration& configuration,
                                                                  const MediaConstraints& constraints,
                                                                  PeerConnectionDelegate* delegate) override {
    return MakePeerConnection(core_, configuration, constraints, delegate);
  }

  std::shared_ptr<AudioSource> audioSourceWithConstraints(const MediaConstraints& constraints) override {
    cricket::AudioOptions options;
    ConstraintIsTrue(constraints, "googEchoCancellation", &options.echo_cancellation);
    ConstraintIsTrue(constraints, "googAutoGainControl", &options.auto_gain_control);
    ConstraintIsTrue(constraints, "googNoiseSuppression", &options.noise_suppression);
    ConstraintIsTrue(constraints, "googHighpassFilter", &options.highpass_filter);
    return MakeAudioSource(core_, core_->factory()->CreateAudioSource(options));
  }

  std::shared_ptr<AudioTrack> audioTrackWithSource(std::shared_ptr<AudioSource> source,
                                                   const std::string& trackId) override {
    rtc::scoped_refptr<webrtc::AudioTrackInterface> track =
        core_->factory()->CreateAudioTrack(trackId, LibraryAudioSource(source.get()));
    return std::dynamic_pointer_cast<AudioTrack>(
        core_->WrapTrack(core_, rtc::scoped_refptr<webrtc::MediaStreamTrackInterface>(track.get())));
  }

  std::shared_ptr<VideoSource> videoSource(bool screencast) override { return MakeVideoSource(screencast); }

  std::shared_ptr<VideoTrack> videoTrackWithSource(std::shared_ptr<VideoSource> source,
                                                   const std::string& trackId) override {
    webrtc::VideoTrackSourceInterface* library = LibraryVideoSource(source.get());
    if (!library) return nullptr;
    rtc::scoped_refptr<webrtc::VideoTrackInterface> track = core_->factory()->CreateVideoTrack(trackId, library);
    return std::dynamic_pointer_cast<VideoTrack>(
        core_->WrapTrack(core_, rtc::scoped_refptr<webrtc::MediaStreamTrackInterface>(track.get())));
  }

  std::shared_ptr<MediaStream> mediaStreamWithStreamId(const std::string& streamId) override {
    return MakeMediaStream(core_, core_->factory()->CreateLocalMediaStream(streamId));
  }

  AudioDeviceControl& audioDevices() override { return *audio_devices_; }
  bool startAecDump(int fd, int64_t maxSizeBytes) override { return StartAecDump(*core_, fd, maxSizeBytes); }
  void stopAecDump() override { StopAecDump(*core_); }

 private:
  std::shared_ptr<Core> core_;
  std::unique_ptr<AudioDeviceControl> audio_devices_;
};

}  // namespace
}  // namespace internal

std::shared_ptr<PeerConnectionFactory> PeerConnectionFactory::Create() { return Create(Options()); }

std::shared_ptr<PeerConnectionFactory> PeerConnectionFactory::Create(const Options& options) {
  std::shared_ptr<internal::Core> core = internal::Core::Create(options);
  if (!core) return nullptr;
  return std::make_shared<internal::FactoryImpl>(std::move(core));
}

}  // namespace rtcf
