// The global hot keys over X11: passive key grabs on the root window.
#include "login/hotkeyregistrar.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "orb/orbmodel.h"

namespace orbui {

namespace hotkeyregistrar_detail {

// The desktop's virtual key codes of the letters (ANSI layout) and their
// X keysyms (the lower-case letter).
struct LetterKey {
  // 0 is a real key code here (the letter a), so a failed lookup is told by a keysym of 0, never
  // by the key code.
  uint64_t keyCode;
  uint32_t keysym;
};
// Letters only. A code that is not listed, such as 10, finds no keysym, and its registration grabs
// nothing.
constexpr LetterKey kLetterKeys[] = {
    {0, 'a'},  {1, 's'},  {2, 'd'},  {3, 'f'},  {4, 'h'},  {5, 'g'},  {6, 'z'},  {7, 'x'},  {8, 'c'},
    {9, 'v'},  {11, 'b'}, {12, 'q'}, {13, 'w'}, {14, 'e'}, {15, 'r'}, {16, 'y'}, {17, 't'}, {31, 'o'},
    {32, 'u'}, {34, 'i'}, {35, 'p'}, {37, 'l'}, {38, 'j'}, {40, 'k'}, {45, 'n'}, {46, 'm'},
};

// The desktop's modifier flags and the X modifier masks they become
// (Command is Control on this desktop).
struct ModifierMap {
  uint64_t flag;
  uint16_t mask;
};
// Command and Control share one X mask, so 256 and 4096 give the same grab. Command with Shift,
// 256 + 512 = 768, becomes Control | Shift, 4 | 1 = 5.
constexpr ModifierMap kModifiers[] = {
    {NDHotKeyEquivalentUtil::kCommandKey, XCB_MOD_MASK_CONTROL},
    {NDHotKeyEquivalentUtil::kShiftKey, XCB_MOD_MASK_SHIFT},
    {NDHotKeyEquivalentUtil::kAlphaLock, XCB_MOD_MASK_LOCK},
    {NDHotKeyEquivalentUtil::kOptionKey, XCB_MOD_MASK_1},
    {NDHotKeyEquivalentUtil::kControlKey, XCB_MOD_MASK_CONTROL},
};

// Caps Lock and Num Lock (Mod2 on common servers) must not stop a hot key:
// each grab is made with every combination of the two.
constexpr uint16_t kIgnoredMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
constexpr uint16_t kIgnoredAll = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// The low eight bits of a key event's state are modifiers; the pointer buttons sit above them, so
// a held mouse button does not spoil a match.
constexpr uint16_t kModifierBits = 0xff;

void log(const std::string& text) { orb::OrbModel::saveLog(text); }

// One registration. Its index in Registry::entries is its id, and keycode stays 0 when no key was
// looked up or found.
struct Entry {
  std::string eventName;
  xcb_keycode_t keycode = 0;
  uint16_t mask = 0;
  bool active = false;
};

class Registry;

// Qt's own X connection: its key presses reach the registrar through here.
class NativeFilter : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};

// Holds the entries and the one connection they are grabbed on. Registration goes through
// ensureConnection, keycodeFor and grab; a key press comes back through NativeFilter (Qt's
// connection) or the socket notifier (an own one), and both end in handle.
class Registry {
 public:
  static Registry& get() {
    // Never deleted, so the notifier and filter are not torn down by static destructors after the
    // application object is gone.
    static Registry* registry = new Registry;  // lives for the process
    return *registry;
  }

  std::vector<Entry> entries;
  xcb_connection_t* conn = nullptr;
  // Decides who may disconnect conn and which of the two paths reads its events.
  bool ownConnection = false;
  xcb_window_t root = 0;
  std::string reason = "no X connection";
  // Makes the attempt on Qt's connection a single one: after a failure or a lost connection,
  // ensureConnection keeps answering false until openDisplay succeeds or reset clears this.
  bool triedQt = false;
  std::unique_ptr<QSocketNotifier> notifier;
  std::unique_ptr<NativeFilter> filter;

  // The connection to grab on: an own one when useDisplay() made it, else
  // Qt's when the application runs on xcb.
  bool ensureConnection() {
    if (conn) return true;
    if (triedQt) return false;
    triedQt = true;
    // Null without an application object, or when it is a plain QCoreApplication; both end in the
    // "none" platform text.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
      reason = "the application does not run on an X display (platform \"" +
               (gui ? QGuiApplication::platformName().toStdString() : std::string("none")) + "\")";
      log("NDHotKeyEquivalentUtil: no X connection: " + reason);
      return false;
    }
    conn = x11->connection();
    ownConnection = false;
    // The screen DISPLAY names (":0.1" is screen 1), as Qt's connection has it.
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // xcb_parse_display returns 0 on failure; the first screen is used then. A null name makes it
    // read DISPLAY.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    root = firstRoot(conn, screen);
    if (!filter) {
      filter = std::make_unique<NativeFilter>();
      gui->installNativeEventFilter(filter.get());
    }
    reason.clear();
    return true;
  }

  bool openDisplay(const std::string& name) {
    // The grabs must go while the old connection is still open. Their entries stay but are not
    // grabbed again on the new display.
    releaseAll();
    closeOwn();
    int screen = 0;
    xcb_connection_t* c = xcb_connect(name.c_str(), &screen);
    if (!c || xcb_connection_has_error(c)) {
      // xcb_connect reports failure through an error object rather than null, and that object must
      // be released too.
      if (c) xcb_disconnect(c);
      reason = "the X display \"" + name + "\" cannot be opened";
      log("NDHotKeyEquivalentUtil: " + reason);
      triedQt = true;  // no fallback to Qt's while the caller asked for a display
      return false;
    }
    conn = c;
    ownConnection = true;
    triedQt = true;
    root = firstRoot(c, screen);
    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { readOwnEvents(); });
    reason.clear();
    return true;
  }

  void closeOwn() {
    // Goes first: disconnecting closes the descriptor the notifier watches.
    notifier.reset();
    if (conn && ownConnection) xcb_disconnect(conn);
    // A connection borrowed from Qt is left open and in place.
    if (ownConnection) {
      conn = nullptr;
      root = 0;
    }
    ownConnection = false;
  }

  void reset() {
    // Needs conn and the entries, so it runs before both are cleared.
    releaseAll();
    closeOwn();
    if (filter) {
      if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(filter.get());
      filter.reset();
    }
    conn = nullptr;
    triedQt = false;
    reason = "no X connection";
    entries.clear();
  }

  void releaseAll() {
    for (Entry& e : entries) {
      if (e.active) ungrab(e);
    }
  }

  static xcb_window_t firstRoot(xcb_connection_t* c, int screen) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops at the last screen: asking for screen 3 of a server with two gives the second one's
    // root.
    for (int i = 0; i < screen && it.rem > 1; ++i) xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : 0;
  }

  // The key code that produces keysym (first of the mapping), 0 when none.
  xcb_keycode_t keycodeFor(uint32_t keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(conn);
    const int first = setup->min_keycode;
    // X key codes lie in 8 to 255, so the count is at most 248 and fits the request's 8-bit field.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        conn, xcb_get_keyboard_mapping(conn, static_cast<xcb_keycode_t>(first), static_cast<uint8_t>(count)),
        nullptr);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int per = reply->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(reply);
    // Either case matches, as a mapping may list only the capital for a letter key.
    const uint32_t upper = (keysym >= 'a' && keysym <= 'z') ? keysym - 'a' + 'A' : keysym;
    xcb_keycode_t found = 0;
    for (int i = 0; per > 0 && i < total && !found; ++i) {
      // The list holds `per` keysyms for each key code in turn. With first 8 and per 7, index 211
      // gives 8 + 211 / 7 = 38.
      if (syms[i] == keysym || syms[i] == upper) found = static_cast<xcb_keycode_t>(first + i / per);
    }
    std::free(reply);
    return found;
  }

  bool grab(Entry& e) {
    bool ok = true;
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t extra : kIgnoredMasks) {
      // All four requests go out before any answer is awaited. For Control (4) the masks are 4, 6,
      // 20 and 22.
      cookies.push_back(xcb_grab_key_checked(conn, 1, root, static_cast<uint16_t>(e.mask | extra), e.keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    for (xcb_void_cookie_t cookie : cookies) {
      // Waits for the server's verdict. The loop goes on after a failure so that each cookie is
      // checked.
      if (xcb_generic_error_t* error = xcb_request_check(conn, cookie)) {
        ok = false;
        std::free(error);
      }
    }
    if (!ok) {
      // Part of the combinations may be held: let go of ours.
      for (uint16_t extra : kIgnoredMasks) {
        // The server drops only this client's grabs, so another client's hold on the key stays.
        xcb_ungrab_key(conn, e.keycode, root, static_cast<uint16_t>(e.mask | extra));
      }
    }
    xcb_flush(conn);
    scheduleQueuedRead();
    return ok;
  }

  void ungrab(Entry& e) {
    // On a broken connection nothing is sent, but the entry is still marked as released.
    if (conn && !xcb_connection_has_error(conn)) {
      for (uint16_t extra : kIgnoredMasks) {
        xcb_ungrab_key(conn, e.keycode, root, static_cast<uint16_t>(e.mask | extra));
      }
      xcb_flush(conn);
    }
    e.active = false;
  }

  // Events read off the socket while a reply was awaited wait in xcb's
  // queue; the socket notifier would not see them.
  void scheduleQueuedRead() {
    if (!ownConnection) return;
    // Runs from the event loop, after the current call has returned. The connection may be gone by
    // then, so readQueuedEvents checks it again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { Registry::get().readQueuedEvents(); }, Qt::QueuedConnection);
  }

  void readQueuedEvents() {
    if (!conn || !ownConnection) return;
    // Takes only events already in memory and does not read the socket. Each event is ours to
    // free.
    while (xcb_generic_event_t* ev = xcb_poll_for_queued_event(conn)) {
      handle(ev);
      std::free(ev);
    }
  }

  void readOwnEvents() {
    if (!conn || !ownConnection) return;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(conn)) {
      handle(ev);
      std::free(ev);
    }
    // xcb_poll_for_event returns null both when nothing is waiting and when the connection broke;
    // this tells the two apart.
    if (xcb_connection_has_error(conn)) lostConnection();
  }

  // The X server went away: the grabs went with it; nothing more is read
  // (a broken socket would stay readable).
  void lostConnection() {
    log("NDHotKeyEquivalentUtil: the X connection is lost; the hot keys are released");
    for (Entry& e : entries) e.active = false;
    notifier.reset();
    xcb_disconnect(conn);
    conn = nullptr;
    root = 0;
    ownConnection = false;
    reason = "the X connection is lost";
  }

  // True when the event was one of our hot keys.
  bool handle(const xcb_generic_event_t* ev) {
    // The top bit only marks an event sent by another client, so it is masked off before comparing
    // the type.
    if ((ev->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(ev);
    // Drops the lock bits that grab added: Control with Num Lock arrives as 20 and becomes 4,
    // which equals the entry's mask.
    const uint16_t state = press->state & kModifierBits & static_cast<uint16_t>(~kIgnoredAll);
    for (size_t id = 0; id < entries.size(); ++id) {
      const Entry& e = entries[id];
      // The first active match wins, so of two entries with the same combination only the lower id
      // is posted.
      if (!e.active || e.keycode != press->detail || e.mask != state) continue;
      // Copied before posting: an observer that registers another key may make entries reallocate
      // and leave e dangling.
      const std::string name = e.eventName;
      auto info = std::make_shared<mtc::platform::UserInfo>();
      const uint64_t hotKeyId = id;
      info->set(NDHotKeyEquivalentUtil::kHotKeyIdKey, mtc::platform::Box::of(hotKeyId, "Q"));
      log("HotKeyHandler: " + name);
      mtc::platform::NotificationCenter::defaultCenter().post(name, std::move(info));
      return true;
    }
    return false;
  }
};

// Returning true stops Qt from handling the event further, so a hot key press is not also
// delivered as an ordinary key.
bool NativeFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  Registry& r = Registry::get();
  if (r.ownConnection) return false;  // Qt's events are not ours then
  return r.handle(static_cast<const xcb_generic_event_t*>(message));
}

}  // namespace hotkeyregistrar_detail

using hotkeyregistrar_detail::Entry;
using hotkeyregistrar_detail::Registry;

uint64_t NDHotKeyEquivalentUtil::registerHotKeyEventWithKeyCode(uint64_t keyCode, uint64_t keyModifiers,
                                                                 const std::string& keyEvent) {
  Registry& r = Registry::get();
  // Taken before the push at the end, so it equals the new entry's index.
  const uint64_t id = r.entries.size();
  Entry entry;
  entry.eventName = keyEvent;
  for (const auto& m : hotkeyregistrar_detail::kModifiers) {
    if (keyModifiers & m.flag) entry.mask = static_cast<uint16_t>(entry.mask | m.mask);
  }
  uint32_t keysym = 0;
  for (const auto& k : hotkeyregistrar_detail::kLetterKeys) {
    if (k.keyCode == keyCode) keysym = k.keysym;
  }
  if (keysym == 0) {
    hotkeyregistrar_detail::log("NDHotKeyEquivalentUtil: key code " + std::to_string(keyCode) +
                                " has no X key; hot key " + std::to_string(id) + " grabs nothing");
  } else if (r.ensureConnection()) {
    entry.keycode = r.keycodeFor(keysym);
    if (entry.keycode == 0) {
      hotkeyregistrar_detail::log("NDHotKeyEquivalentUtil: the keyboard has no key for key code " +
                                  std::to_string(keyCode));
    } else if (r.grab(entry)) {
      entry.active = true;
    } else {
      hotkeyregistrar_detail::log("NDHotKeyEquivalentUtil: the X server refused hot key " + std::to_string(id) +
                                  " (another client holds it)");
    }
  }
  // Reached on every path, failed ones included, so the caller gets a valid id even when nothing
  // is grabbed.
  r.entries.push_back(std::move(entry));
  return id;
}

void NDHotKeyEquivalentUtil::unregiterHotKeyEvent(uint64_t hotKeyId) {
  Registry& r = Registry::get();
  if (hotKeyId >= r.entries.size()) return;
  Entry& e = r.entries[hotKeyId];
  // The entry is not erased, as that would shift the ids after it. A second call finds it inactive
  // and does nothing.
  if (e.active) r.ungrab(e);
}

size_t NDHotKeyEquivalentUtil::activeCount() {
  size_t n = 0;
  for (const Entry& e : Registry::get().entries) n += e.active ? 1 : 0;
  return n;
}

size_t NDHotKeyEquivalentUtil::registryCount() { return Registry::get().entries.size(); }

bool NDHotKeyEquivalentUtil::isActive(uint64_t hotKeyId) {
  const Registry& r = Registry::get();
  return hotKeyId < r.entries.size() && r.entries[hotKeyId].active;
}

// More than a query: the first call may adopt Qt's connection and install the event filter.
bool NDHotKeyEquivalentUtil::isAvailable() { return Registry::get().ensureConnection(); }

std::string NDHotKeyEquivalentUtil::unavailableReason() {
  Registry& r = Registry::get();
  // Tries the connection first, so the reason reflects a real attempt and not the initial text.
  return r.ensureConnection() ? std::string() : r.reason;
}

bool NDHotKeyEquivalentUtil::useDisplay(const std::string& displayName) {
  return Registry::get().openDisplay(displayName);
}

void NDHotKeyEquivalentUtil::resetForTesting() { Registry::get().reset(); }

}  // namespace orbui
