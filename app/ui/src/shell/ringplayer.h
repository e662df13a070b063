#pragma once
// The application's sounds as the shell plays them: the synthetic tones
// ("Outgoingring", a ring-back cadence looped while a call is placed or
// offered; "Sms", two short beeps) made as WAV bytes at first use, no
// recorded asset; the players behind NDAudioUtil (base/ndaudioutil.h) and
// the reminder of orb/sound.h; and their output through PulseAudio.
//
//   ShellSoundPlayer::install();   // at launch
//   OrbViewController::shareInstance<NDAudioUtil>()->playSound("Outgoingring", "wav", true);
//
// Output goes through a `SoundOutput` port: PulseAudio's simple API on a
// thread of its own by default, a fake in tests (ShellSoundPlayer::setOutput).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/wavfile.h"

namespace orbui {

// The WAV bytes of the named resource ("Outgoingring"/"Sms" of type "wav");
// nullopt for any other.
std::optional<std::string> soundResourceWav(std::string_view name, std::string_view type);

// Where sounds are played.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the clip (once, or over and over until stop()) in place of what
  // plays; returns at once. False when the output cannot be opened.
  virtual bool start(std::shared_ptr<const SoundClip> clip, bool loop) = 0;
  // Stops what plays; harmless when nothing does. Returns at once.
  virtual void stop() = 0;
  // Plays the clip once and returns when it has finished (the reminder).
  virtual bool playToEnd(const SoundClip& clip) = 0;
};

// The PulseAudio output (libpulse-simple): one playback stream per sound,
// opened and fed in 50 ms pieces by a thread of its own that checks the
// stop flag between them, the server holding 200 ms ahead. Neither start
// nor stop waits for the sound server: a stream that cannot be opened is
// logged ("playAudio error") by its thread, a stopped sound's thread lets
// its stream go within a piece and ends by itself.
class PulseSoundOutput : public SoundOutput {
 public:
  PulseSoundOutput();
  // Waits for the sounds' threads (each ends within a piece).
  ~PulseSoundOutput() override;
  bool start(std::shared_ptr<const SoundClip> clip, bool loop) override;
  void stop() override;
  bool playToEnd(const SoundClip& clip) override;
  // Whether a sound's stream of this output is still open (a stopped one
  // until its thread let it go).
  bool streaming() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The shell's player behind the application's sound player (NDAudioUtil,
// base/ndaudioutil.h) and behind the reminder of orb/sound.h: the named
// resource's clip on the output.
class ShellSoundPlayer {
 public:
  ShellSoundPlayer() = delete;

  // The output of every later sound (null: PulseAudio), and the players
  // installed (tests give a fake output).
  static void setOutput(std::shared_ptr<SoundOutput> output);
  // NDAudioUtil's player factory and the reminder player over the output.
  // A resource that cannot be opened gives no player ("playAudio error"); an
  // output that cannot be opened logs "playAudio error" and plays nothing.
  static void install();
  // The output now in use.
  static std::shared_ptr<SoundOutput> output();
};

}  // namespace orbui
