#pragma once
// The short reminder sound of incoming messages and reminders. Playback is
// the UI's: it injects a player at launch; without one (or without the
// resource "Sms.wav") the reminder is silent.

#include <functional>
#include <string>

namespace orb {

class NDSoundAndVibrateUtil {
 public:
  NDSoundAndVibrateUtil() = delete;

  // Plays the file at the path once and returns when it has finished (it is
  // called on a worker queue, never on the caller's thread).
  using Player = std::function<void(const std::string& wavPath)>;
  static void setPlayer(Player player);

  // Plays the resource "Sms" of type "wav" once, asynchronously (on the
  // global concurrent queue). There is no vibration on this platform.
  static void playSoundAndVibrateReminder();
};

}  // namespace orb
