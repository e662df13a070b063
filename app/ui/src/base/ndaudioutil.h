#pragma once
// The application's one sound player (through shareInstance): the ring of a
// call being placed or offered ("Outgoingring", "wav", looping) and the
// short message sound ("Sms", "wav", once). Playback itself is a port the
// program installs (setPlayerFactory: the shell's PulseAudio player); a
// sound that cannot be opened is logged as "playAudio error" and nothing
// plays.

#include <QString>

#include <functional>
#include <memory>

#include "base/orbviewcontroller.h"

namespace orbui {

class NDAudioPlayer {
 public:
  virtual ~NDAudioPlayer() = default;
  virtual void play() = 0;
  virtual void stop() = 0;
};

class NDAudioUtil : public OrbMacViewController {
  Q_OBJECT

 public:
  // Opens the named resource (name, type) for playing once or in a loop;
  // nullptr when it cannot be opened.
  using PlayerFactory = std::function<std::unique_ptr<NDAudioPlayer>(const QString& name, const QString& type,
                                                                     bool loop)>;
  static void setPlayerFactory(PlayerFactory factory);
  // Whether a player factory is installed.
  static bool hasPlayerFactory();

  NDAudioUtil();
  ~NDAudioUtil() override;

  // Stops and drops the sound now playing, then plays the named one.
  void playSound(const QString& name, const QString& type, bool loop);
  // Stops and drops the sound now playing (nothing when none).
  void stopPlaySound();
  bool isPlaying() const { return audioPlayer_ != nullptr; }

 protected:
  void freshUIByLanguage() override {}
  void clearViewController() override {}

 private:
  std::unique_ptr<NDAudioPlayer> audioPlayer_;
};

}  // namespace orbui
