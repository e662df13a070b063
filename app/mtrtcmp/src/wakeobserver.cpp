// The engine's wake note: logind's PrepareForSleep signal on the system bus.
// PrepareForSleep(false) says the computer woke; the engine then ends and
// starts its audio device module again (receiveWakeNote). Only signals that
// logind itself sends count: the subscription names logind's bus name, so
// the bus delivers no other sender's. Without a system bus there is no note.
//
// The observer has a thread of its own with its own main context: the
// connection (a private one, so that a bus that goes away never ends the
// process), the subscription and the signal calls all live there.

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "rtclog.h"
#include "webrtchelper.h"

namespace mtrtcmp {

// What the observer's thread uses; it outlives the observer when the engine
// happens to end on that thread (the thread is then left to finish alone).
struct WakeObserverState {
  std::weak_ptr<WebRTCHelper> engine;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;

  WakeObserverState() {
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);
  }
  ~WakeObserverState() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }
  WakeObserverState(const WakeObserverState&) = delete;
  WakeObserverState& operator=(const WakeObserverState&) = delete;
};

namespace {

constexpr const char* kWakeLogindName = "org.freedesktop.login1";
constexpr const char* kWakeLogindPath = "/org/freedesktop/login1";
constexpr const char* kWakeLogindInterface = "org.freedesktop.login1.Manager";
constexpr const char* kWakeSignal = "PrepareForSleep";

void WakeOnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                  gpointer data) {
  auto* state = static_cast<WakeObserverState*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean sleeping = FALSE;
  g_variant_get(parameters, "(b)", &sleeping);
  RtcLog("WebRTCHelper PrepareForSleep:%d", sleeping ? 1 : 0);
  if (sleeping) return;
  if (std::shared_ptr<WebRTCHelper> engine = state->engine.lock()) engine->receiveWakeNote();
}

// The system bus's address: the environment's, else the well-known socket.
std::string WakeSystemBusAddress() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address != nullptr && address[0] != '\0' ? address : "unix:path=/var/run/dbus/system_bus_socket";
}

// A bus at a socket path that is not there: no bus. Checked before GIO is
// asked anything: its first bus call starts GLib's worker thread, which then
// stays for the whole process.
bool WakeBusSocketMissing(const std::string& address) {
  constexpr const char kPath[] = "unix:path=";
  if (address.compare(0, sizeof(kPath) - 1, kPath) != 0) return false;
  const std::string path = address.substr(sizeof(kPath) - 1, address.find(',') - (sizeof(kPath) - 1));
  struct stat st {};
  return ::stat(path.c_str(), &st) != 0;
}

void WakeRun(const std::shared_ptr<WakeObserverState>& state) {
  g_main_context_push_thread_default(state->context);
  const std::string systemBus = WakeSystemBusAddress();
  if (WakeBusSocketMissing(systemBus)) {
    RtcLog("WebRTCHelper wake observer: no system bus (%s is not there)", systemBus.c_str());
    g_main_context_pop_thread_default(state->context);
    return;
  }
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      systemBus.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (connection == nullptr) {
    RtcLog("WebRTCHelper wake observer: no system bus (%s)", error != nullptr ? error->message : "");
    if (error != nullptr) g_error_free(error);
    g_main_context_pop_thread_default(state->context);
    return;
  }
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  const guint subscription =
      g_dbus_connection_signal_subscribe(connection, kWakeLogindName, kWakeLogindInterface, kWakeSignal,
                                         kWakeLogindPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, WakeOnSignal,
                                         state.get(), nullptr);
  // The bus holds the match once a call after it is answered.
  GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply != nullptr) g_variant_unref(reply);
  RtcLog("WebRTCHelper wake observer on the system bus");
  g_main_loop_run(state->loop);
  g_dbus_connection_signal_unsubscribe(connection, subscription);
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  // Calls still queued for the subscription run here (with the state alive).
  while (g_main_context_iteration(state->context, FALSE)) {
  }
  g_main_context_pop_thread_default(state->context);
}

gboolean WakeQuit(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

}  // namespace

class WebRTCHelper::WakeObserver {
 public:
  explicit WakeObserver(std::weak_ptr<WebRTCHelper> engine) : state_(std::make_shared<WakeObserverState>()) {
    state_->engine = std::move(engine);
    std::shared_ptr<WakeObserverState> state = state_;
    thread_ = std::thread([state] {
      pthread_setname_np(pthread_self(), "MtRtcMpWake");
      WakeRun(state);
    });
  }
  ~WakeObserver() {
    // Quits the loop whether or not it runs yet (an idle call of its context).
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, WakeQuit, g_main_loop_ref(state_->loop),
                          reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
    g_source_attach(source, state_->context);
    g_source_unref(source);
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // the engine ended in its own wake note
    } else {
      thread_.join();
    }
  }
  WakeObserver(const WakeObserver&) = delete;
  WakeObserver& operator=(const WakeObserver&) = delete;

 private:
  std::shared_ptr<WakeObserverState> state_;
  std::thread thread_;
};

void WebRTCHelper::startWakeObserver() {
  if (wakeObserver) return;
  wakeObserver = std::make_shared<WakeObserver>(weak_from_this());
}

}  // namespace mtrtcmp
