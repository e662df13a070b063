#pragma once
// The application's sounds: the one sound player `NDAudioUtil` (the ring
// "Outgoingring" looped while a call is placed or offered, "Sms" once for a
// short message), the reminder player behind orb/sound.h, and their output
// through PulseAudio.
//
//   NDAudioUtil::shareInstance().playSound("Outgoingring", "wav", true);
//   ...
//   NDAudioUtil::shareInstance().stopPlaySound();
//
// The sounds are ours: synthetic tones made as WAV bytes at first use
// (`soundResourceWav`), no recorded asset. Output goes through a
// `SoundOutput` port: PulseAudio's simple API on a thread of its own by
// default, a fake in tests (`NDAudioUtil::setOutput`).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/wavfile.h"

namespace orbui {

// The WAV bytes of the named resource ("Outgoingring"/"Sms" of type "wav");
// nullopt for any other.
std::optional<std::string> soundResourceWav(std::string_view name, std::string_view type);

// Where sounds are played.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Starts the clip (once, or over and over until stop()); returns at once.
  // False when the output cannot be opened.
  virtual bool start(std::shared_ptr<const SoundClip> clip, bool loop) = 0;
  // Stops what plays; harmless when nothing does.
  virtual void stop() = 0;
  // Plays the clip once and returns when it has finished (the reminder).
  virtual bool playToEnd(const SoundClip& clip) = 0;
};

// The PulseAudio output (libpulse-simple): one playback stream per sound,
// fed in 50 ms pieces by a thread that checks the stop flag between them.
class PulseSoundOutput : public SoundOutput {
 public:
  PulseSoundOutput();
  ~PulseSoundOutput() override;
  bool start(std::shared_ptr<const SoundClip> clip, bool loop) override;
  void stop() override;
  bool playToEnd(const SoundClip& clip) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class NDAudioUtil {
 public:
  static NDAudioUtil& shareInstance();

  // The output of every later sound (null: PulseAudio). Tests give a fake.
  static void setOutput(std::shared_ptr<SoundOutput> output);

  // Stops and drops any sound playing, then plays the named resource, looped
  // without end when `loop`. An unknown resource or an output that cannot be
  // opened logs "playAudio error" and plays nothing.
  void playSound(const std::string& name, const std::string& type, bool loop);
  // Stops and drops the sound; harmless when nothing plays.
  void stopPlaySound();
  // The name of the sound playing (empty: none).
  std::string playingSound() const;

  // Installs the reminder player of orb/sound.h (the resource file's WAV,
  // played to its end on the output).
  static void installReminderPlayer();

 private:
  NDAudioUtil() = default;
  std::shared_ptr<SoundOutput> output();

  mutable std::mutex lock_;
  std::shared_ptr<SoundOutput> playingOn_;
  std::string playing_;
};

}  // namespace orbui
