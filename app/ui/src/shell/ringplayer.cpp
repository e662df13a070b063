// The sound player and its PulseAudio output (see ringplayer.h).

#include "shell/ringplayer.h"

#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/timeval.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/shelllog.h"
#include "base/ndaudioutil.h"
#include "orb/sound.h"

namespace orbui {

namespace ringplayer_impl {

constexpr uint32_t kToneRate = 16000;
constexpr double kPi = 3.14159265358979323846;

// Adds a sine of `hz` for `ms` at `level` (0..1) with 10 ms fades.
void AddTone(std::vector<int16_t>* out, double hz, int ms, double level) {
  const size_t n = static_cast<size_t>(kToneRate) * static_cast<size_t>(ms) / 1000;
  const size_t fade = kToneRate / 100;
  for (size_t i = 0; i < n; ++i) {
    double gain = level;
    if (i < fade) gain *= static_cast<double>(i) / static_cast<double>(fade);
    if (n - i < fade) gain *= static_cast<double>(n - i) / static_cast<double>(fade);
    const double v = std::sin(2.0 * kPi * hz * static_cast<double>(i) / kToneRate) * gain;
    out->push_back(static_cast<int16_t>(std::lround(v * 32767.0)));
  }
}

void AddSilence(std::vector<int16_t>* out, int ms) {
  out->insert(out->end(), static_cast<size_t>(kToneRate) * static_cast<size_t>(ms) / 1000, int16_t{0});
}

// A ring-back cadence: one second of two mixed tones, two seconds quiet.
SoundClip RingClip() {
  SoundClip clip;
  clip.name = "Outgoingring";
  clip.rate = kToneRate;
  std::vector<int16_t> a;
  std::vector<int16_t> b;
  AddTone(&a, 440.0, 1000, 0.18);
  AddTone(&b, 480.0, 1000, 0.18);
  for (size_t i = 0; i < a.size(); ++i) clip.samples.push_back(static_cast<int16_t>(a[i] + b[i]));
  AddSilence(&clip.samples, 2000);
  return clip;
}

// Two short rising beeps.
SoundClip SmsClip() {
  SoundClip clip;
  clip.name = "Sms";
  clip.rate = kToneRate;
  AddTone(&clip.samples, 880.0, 120, 0.3);
  AddSilence(&clip.samples, 40);
  AddTone(&clip.samples, 1320.0, 160, 0.3);
  return clip;
}

// How much of a looping sound the server holds ahead of what it plays. Its
// default (2 s) would keep a stopped ring sounding, and its feeder waiting
// to see the stop, for up to that long.
constexpr uint32_t kAheadMs = 200;

// The PulseAudio stream of one clip.
pa_simple* OpenStream(const SoundClip& clip) {
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_S16LE;
  spec.rate = clip.rate;
  spec.channels = static_cast<uint8_t>(clip.channels);
  pa_buffer_attr ahead{};
  ahead.maxlength = static_cast<uint32_t>(-1);
  ahead.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kAheadMs * PA_USEC_PER_MSEC, &spec));
  ahead.prebuf = static_cast<uint32_t>(-1);
  ahead.minreq = static_cast<uint32_t>(-1);
  ahead.fragsize = static_cast<uint32_t>(-1);
  int error = 0;
  pa_simple* s = pa_simple_new(nullptr, "orb", PA_STREAM_PLAYBACK, nullptr, clip.name.c_str(), &spec, nullptr,
                               &ahead, &error);
  if (s == nullptr) shellLog(std::string("PulseAudio: ") + pa_strerror(error));
  return s;
}

}  // namespace ringplayer_impl

using namespace ringplayer_impl;

std::optional<std::string> soundResourceWav(std::string_view name, std::string_view type) {
  if (type != "wav") return std::nullopt;
  // Made once: the tones never change.
  if (name == "Outgoingring") {
    static const std::string ring = wavBytesOf(RingClip());
    return ring;
  }
  if (name == "Sms") {
    static const std::string sms = wavBytesOf(SmsClip());
    return sms;
  }
  return std::nullopt;
}

// ---- PulseAudio ------------------------------------------------------------------

// One sound: its feeder thread opens the stream, writes the clip and lets
// the stream go when it ends or is told to stop.
struct PulseSoundOutput::Impl {
  struct Sound {
    std::atomic<bool> stopping{false};
    std::atomic<bool> ended{false};
    std::thread feeder;
  };

  mutable std::mutex lock;
  std::shared_ptr<Sound> current;
  // Told to stop, their feeders not yet joined.
  std::vector<std::shared_ptr<Sound>> stopped;

  // Under lock: the current sound told to stop, the feeders that ended
  // joined (they returned already: no wait).
  void stopCurrentLocked() {
    if (current) {
      current->stopping.store(true);
      stopped.push_back(std::move(current));
      current.reset();
    }
    for (auto it = stopped.begin(); it != stopped.end();) {
      if ((*it)->ended.load()) {
        (*it)->feeder.join();
        it = stopped.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Writes the clip in 50 ms pieces until it ends (once) or stop is asked.
  static bool Feed(pa_simple* s, const SoundClip& clip, bool loop, const std::atomic<bool>* stopping) {
    const size_t piece = static_cast<size_t>(clip.rate) * clip.channels / 20;
    if (clip.samples.empty()) return true;
    do {
      for (size_t at = 0; at < clip.samples.size(); at += piece) {
        if (stopping != nullptr && stopping->load()) return true;
        const size_t n = std::min(piece, clip.samples.size() - at);
        int error = 0;
        if (pa_simple_write(s, clip.samples.data() + at, n * sizeof(int16_t), &error) < 0) {
          shellLog(std::string("PulseAudio write: ") + pa_strerror(error));
          return false;
        }
      }
    } while (loop && (stopping == nullptr || !stopping->load()));
    if (stopping != nullptr && stopping->load()) return true;
    int error = 0;
    (void)pa_simple_drain(s, &error);
    return true;
  }
};

PulseSoundOutput::PulseSoundOutput() : impl_(std::make_unique<Impl>()) {}

PulseSoundOutput::~PulseSoundOutput() {
  std::vector<std::shared_ptr<Impl::Sound>> left;
  {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->stopCurrentLocked();
    left.swap(impl_->stopped);
  }
  // Each sees its stop within one piece (the server holds little ahead).
  for (const std::shared_ptr<Impl::Sound>& sound : left) sound->feeder.join();
}

bool PulseSoundOutput::start(std::shared_ptr<const SoundClip> clip, bool loop) {
  auto sound = std::make_shared<Impl::Sound>();
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->stopCurrentLocked();
  // The stream is opened on the feeder too: nothing here waits for the
  // sound server.
  sound->feeder = std::thread([sound = sound.get(), clip = std::move(clip), loop] {
    if (pa_simple* s = OpenStream(*clip)) {
      (void)Impl::Feed(s, *clip, loop, &sound->stopping);
      pa_simple_free(s);
    } else {
      shellLog("playAudio error");
    }
    sound->ended.store(true);
  });
  impl_->current = std::move(sound);
  return true;
}

void PulseSoundOutput::stop() {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->stopCurrentLocked();
}

bool PulseSoundOutput::streaming() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  if (impl_->current && !impl_->current->ended.load()) return true;
  for (const std::shared_ptr<Impl::Sound>& sound : impl_->stopped) {
    if (!sound->ended.load()) return true;
  }
  return false;
}

bool PulseSoundOutput::playToEnd(const SoundClip& clip) {
  pa_simple* s = OpenStream(clip);
  if (s == nullptr) return false;
  const bool ok = Impl::Feed(s, clip, false, nullptr);
  pa_simple_free(s);
  return ok;
}

// ---- the players ----------------------------------------------------------------------

namespace ringplayer_impl {

std::mutex g_outputLock;
std::shared_ptr<SoundOutput> g_output;

// One sound of NDAudioUtil on the shell's output.
class OutputPlayer : public NDAudioPlayer {
 public:
  OutputPlayer(std::shared_ptr<const SoundClip> clip, bool loop) : clip_(std::move(clip)), loop_(loop) {}
  void play() override {
    output_ = ShellSoundPlayer::output();
    if (!output_->start(clip_, loop_)) {
      shellLog("playAudio error");
      output_.reset();
    }
  }
  void stop() override {
    if (output_ != nullptr) output_->stop();
    output_.reset();
  }

 private:
  std::shared_ptr<const SoundClip> clip_;
  bool loop_;
  std::shared_ptr<SoundOutput> output_;
};

}  // namespace ringplayer_impl

std::shared_ptr<SoundOutput> ShellSoundPlayer::output() {
  std::lock_guard<std::mutex> g(g_outputLock);
  if (g_output == nullptr) g_output = std::make_shared<PulseSoundOutput>();
  return g_output;
}

void ShellSoundPlayer::setOutput(std::shared_ptr<SoundOutput> output) {
  {
    std::lock_guard<std::mutex> g(g_outputLock);
    g_output = std::move(output);
  }
  install();
}

void ShellSoundPlayer::install() {
  NDAudioUtil::setPlayerFactory(
      [](const QString& name, const QString& type, bool loop) -> std::unique_ptr<NDAudioPlayer> {
        const std::optional<std::string> wav = soundResourceWav(name.toStdString(), type.toStdString());
        std::optional<SoundClip> clip = wav ? readWav(*wav) : std::nullopt;
        if (!clip) return nullptr;
        clip->name = name.toStdString();
        return std::make_unique<OutputPlayer>(std::make_shared<const SoundClip>(std::move(*clip)), loop);
      });
  orb::NDSoundAndVibrateUtil::setPlayer([](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) {
      in.seekg(0, std::ios::end);
      const std::streamoff size = in.tellg();
      if (size > 0 && size <= static_cast<std::streamoff>(kMaxWavFileBytes)) {
        bytes.resize(static_cast<size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
      }
    }
    std::optional<SoundClip> clip = readWav(bytes);
    if (!clip) {
      shellLog("playAudio error");
      return;
    }
    clip->name = "Sms";
    if (!output()->playToEnd(*clip)) shellLog("playAudio error");
  });
}

}  // namespace orbui
