/*
 * Plays one sound at a time through players made by an installed factory, which all instances
 * share under a mutex. audioPlayer_ holds the current player, so isPlaying stays true after a
 * one-time sound has run out, until stopPlaySound or the next playSound.
 */
#include "base/ndaudioutil.h"

#include <mutex>

#include "orb/modelhelpers.h"

namespace orbui {

namespace ndaudio_detail {
std::mutex gMutex;
NDAudioUtil::PlayerFactory& factory() {
  static auto* f = new NDAudioUtil::PlayerFactory();
  return *f;
}
}  // namespace ndaudio_detail

void NDAudioUtil::setPlayerFactory(PlayerFactory factory) {
  std::lock_guard<std::mutex> lock(ndaudio_detail::gMutex);
  ndaudio_detail::factory() = std::move(factory);
}

bool NDAudioUtil::hasPlayerFactory() {
  std::lock_guard<std::mutex> lock(ndaudio_detail::gMutex);
  return static_cast<bool>(ndaudio_detail::factory());
}

NDAudioUtil::NDAudioUtil() = default;

NDAudioUtil::~NDAudioUtil() { stopPlaySound(); }

void NDAudioUtil::playSound(const QString& name, const QString& type, bool loop) {
  stopPlaySound();
  PlayerFactory factory;
  {
    std::lock_guard<std::mutex> lock(ndaudio_detail::gMutex);
    // Copied so that the factory runs without the lock and may take its time or call
    // setPlayerFactory itself.
    factory = ndaudio_detail::factory();
  }
  if (factory) audioPlayer_ = factory(name, type, loop);
  if (!audioPlayer_) {
    orb::ConsoleLog("playAudio error");
    return;
  }
  audioPlayer_->play();
}

void NDAudioUtil::stopPlaySound() {
  if (!audioPlayer_) return;
  audioPlayer_->stop();
  audioPlayer_.reset();
}

}  // namespace orbui

#include "moc_ndaudioutil.cpp"
