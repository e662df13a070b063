#pragma once
// NDHotKeyEquivalentUtil: the process's global hot keys over X11 (a passive
// key grab on the root window, XGrabKey's xcb form).
//
// Key codes and modifiers are given as the desktop's virtual key codes and
// modifier flags (kKeyCodeA, kCommandKey ...): Command maps to Control, Shift
// to Shift, Option to Alt (Mod1), Control to Control. Each registration gets
// the next id of one process-wide registry (0, 1, 2 ...); the registry never
// shrinks, so an id is never given out twice. Unregistering an id releases
// its grab; its entry stays.
//
// A press of a grabbed combination posts, on the main thread, the
// registration's event name through mtc::platform's NotificationCenter
// with the user information {"hotKeyID": the id as an unsigned 64-bit value}.
//
// The X connection: by default Qt's own (QNativeInterface::QX11Application)
// when the application runs on the xcb platform, its events seen through a
// native event filter; useDisplay() opens a connection of the registrar's
// own to a named display instead (its events read through a socket
// notifier). Without either (offscreen, no X server) a registration still
// gets its id but grabs nothing: isAvailable() answers NO and
// unavailableReason() says why; nothing crashes.
//
// Main thread only.

#include <cstdint>
#include <string>

namespace orbui {

class NDHotKeyEquivalentUtil {
 public:
  // Virtual key codes (ANSI layout) of the letters.
  static constexpr uint64_t kKeyCodeA = 0;
  // Modifier flags.
  static constexpr uint64_t kCommandKey = 256;
  static constexpr uint64_t kShiftKey = 512;
  static constexpr uint64_t kAlphaLock = 1024;
  static constexpr uint64_t kOptionKey = 2048;
  static constexpr uint64_t kControlKey = 4096;

  // The user-information key of the posted notification.
  static constexpr const char* kHotKeyIdKey = "hotKeyID";

  NDHotKeyEquivalentUtil() = delete;

  // Registers keyCode + keyModifiers and returns the new id (registry size
  // before the call). Logs, and grabs nothing, when no X connection is there
  // or the server refuses the grab (another client holds it).
  static uint64_t registerHotKeyEventWithKeyCode(uint64_t keyCode, uint64_t keyModifiers,
                                                 const std::string& keyEvent);
  // Releases the grab of `hotKeyId` (an unknown or already released id:
  // nothing happens). The entry stays in the registry.
  static void unregiterHotKeyEvent(uint64_t hotKeyId);

  // Registrations whose grab is held now.
  static size_t activeCount();
  // Entries in the registry (the next id).
  static size_t registryCount();
  static bool isActive(uint64_t hotKeyId);

  // An X connection is there to grab on.
  static bool isAvailable();
  // Empty while available; else why not.
  static std::string unavailableReason();

  // Uses a connection of the registrar's own to `displayName` (":N") from now
  // on (the held grabs are released first). False, with the reason kept,
  // when the display cannot be opened.
  static bool useDisplay(const std::string& displayName);
  // Back to a fresh process: every grab released, the own connection closed,
  // the registry emptied (tests only: in the program ids are never reused).
  static void resetForTesting();
};

}  // namespace orbui
