// The reminder sound through the player the UI injects.
#include "orb/sound.h"

#include <mutex>
#include <optional>

#include "mtc/platform/dispatch.h"
#include "orb/errorplist.h"

namespace orb {
namespace sound_impl {

std::mutex g_playerMutex;
NDSoundAndVibrateUtil::Player& soundPlayer() {
  static NDSoundAndVibrateUtil::Player p;
  return p;
}

}  // namespace sound_impl

using namespace sound_impl;

void NDSoundAndVibrateUtil::setPlayer(Player p) {
  std::lock_guard<std::mutex> lock(g_playerMutex);
  soundPlayer() = std::move(p);
}

void NDSoundAndVibrateUtil::playSoundAndVibrateReminder() {
  Player play;
  {
    std::lock_guard<std::mutex> lock(g_playerMutex);
    play = soundPlayer();
  }
  if (!play) return;
  std::optional<std::string> path = ErrorPlistUtil::resourcePath("Sms", "wav");
  if (!path) return;  // no resource: the reminder stays silent
  // The block holds the sound until it has finished playing, then drops it.
  mtc::platform::DispatchQueue::concurrent("com.quorvan.orb.SoundQueue")
      ->async([play = std::move(play), wav = std::move(*path)]() { play(wav); });
}

}  // namespace orb
