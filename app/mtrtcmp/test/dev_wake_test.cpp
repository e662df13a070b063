// The engine's wake note from logind's PrepareForSleep signal, on a private
// message bus (dbus-daemon with the session configuration) that stands in as
// the system bus for the test (DBUS_SYSTEM_BUS_ADDRESS). The test plays
// logind on its own connection, which owns logind's bus name; `gdbus emit`
// plays another program that sends the same signal.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "mtrtcmp_fixture.h"
#include "webrtchelper.h"
#include "zurtest/message_bus.h"
#include "zurtest/peer_process.h"
#include "zurtest/run_program.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

// The few GIO calls the test's logind makes, as GIO declares them (the test
// program is built without GLib's include folders; the engine library links
// GIO).
extern "C" {
struct _GDBusConnection;
struct _GVariant;
struct _GError;
void* g_dbus_connection_new_for_address_sync(const char* address, int flags, void* observer, void* cancellable,
                                             _GError** error);
_GVariant* g_dbus_connection_call_sync(void* connection, const char* bus_name, const char* object_path,
                                       const char* interface_name, const char* method_name, _GVariant* parameters,
                                       const void* reply_type, int flags, int timeout_msec, void* cancellable,
                                       _GError** error);
int g_dbus_connection_emit_signal(void* connection, const char* destination_bus_name, const char* object_path,
                                  const char* interface_name, const char* signal_name, _GVariant* parameters,
                                  _GError** error);
int g_dbus_connection_flush_sync(void* connection, void* cancellable, _GError** error);
int g_dbus_connection_close_sync(void* connection, void* cancellable, _GError** error);
_GVariant* g_variant_new(const char* format, ...);
void g_variant_get(_GVariant* value, const char* format, ...);
void g_variant_unref(_GVariant* value);
void g_object_unref(void* object);
void g_error_free(_GError* error);
}

namespace {

using namespace std::chrono_literals;

constexpr int kDevWakeAuthClient = 1 << 0;   // G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
constexpr int kDevWakeMessageBus = 1 << 3;   // G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION
constexpr uint32_t kDevWakeNameOwner = 1;    // RequestName: the primary owner now

// logind on the test's bus: a connection that owns org.freedesktop.login1
// and sends PrepareForSleep.
class DevFakeLogind {
 public:
  explicit DevFakeLogind(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(address.c_str(), kDevWakeAuthClient | kDevWakeMessageBus,
                                                         nullptr, nullptr, nullptr);
    if (connection_ == nullptr) return;
    _GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.login1", 0u), nullptr, 0, 5000, nullptr, nullptr);
    if (reply == nullptr) return;
    uint32_t result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    owner_ = result == kDevWakeNameOwner;
  }
  ~DevFakeLogind() {
    if (connection_ == nullptr) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  DevFakeLogind(const DevFakeLogind&) = delete;
  DevFakeLogind& operator=(const DevFakeLogind&) = delete;

  bool ok() const { return owner_; }
  bool PrepareForSleep(bool sleeping) {
    const int sent = g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/login1",
                                                   "org.freedesktop.login1.Manager", "PrepareForSleep",
                                                   g_variant_new("(b)", sleeping ? 1 : 0), nullptr);
    return sent != 0 && g_dbus_connection_flush_sync(connection_, nullptr, nullptr) != 0;
  }

 private:
  void* connection_ = nullptr;
  bool owner_ = false;
};

class DevWakeTest : public ::testing::Test {
 protected:
  void StartBus() {
    ASSERT_FALSE(dir_.path().empty());
    const std::string socket = dir_.path() + "/system_bus_socket";
    address_ = "unix:path=" + socket;
    ASSERT_TRUE(zurtest::StartMessageBus(bus_, address_));
  }
  // The engine, made once the bus is the system bus of this process.
  void StartEngine() {
    rtcf::SetAudioDeviceKind(rtcf::AudioDeviceKind::kTest);
    mtrtcmp::WebRTCHelper::resetForTesting();
    engine_ = mtrtcmp::WebRTCHelper::sharedInstance();
    ASSERT_TRUE(engine_);
  }
  // The engine watching the test's system bus.
  void StartEngineOnBus() {
    StartBus();
    env_.Set("DBUS_SYSTEM_BUS_ADDRESS", address_);
    StartEngine();
    ASSERT_TRUE(log_.WaitFor("WebRTCHelper wake observer on the system bus", 10s));
  }
  void TearDown() override {
    engine_.reset();
    mtrtcmp::WebRTCHelper::resetForTesting();
  }

  mtrtcmptest::BridgeLog log_;
  zurtest::TempDir dir_{"devwake"};
  zurtest::PeerProcess bus_;
  std::string address_;
  zurtest::ScopedEnv env_;
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine_;
};

TEST_F(DevWakeTest, LogindsWakeEndsAndStartsTheAudioDeviceModule) {
  ASSERT_NO_FATAL_FAILURE(StartEngineOnBus());
  DevFakeLogind logind(address_);
  ASSERT_TRUE(logind.ok());

  // Going to sleep: nothing yet.
  ASSERT_TRUE(logind.PrepareForSleep(true));
  ASSERT_TRUE(log_.WaitFor("WebRTCHelper PrepareForSleep:1", 10s));
  EXPECT_FALSE(log_.Has("receiveWakeNote"));

  ASSERT_TRUE(logind.PrepareForSleep(false));
  ASSERT_TRUE(log_.WaitFor("receiveWakeNote admInit", 10s));
  const std::string text = log_.Text();
  const size_t terminate = text.find("receiveWakeNote admTerminate");
  ASSERT_NE(terminate, std::string::npos);
  EXPECT_LT(terminate, text.find("receiveWakeNote admInit"));
  EXPECT_TRUE(engine_->peerConnectionFactory);  // the module lives on in the factory
}

TEST_F(DevWakeTest, TheSameSignalFromAnotherProgramIsNotAWakeNote) {
  ASSERT_NO_FATAL_FAILURE(StartEngineOnBus());
  DevFakeLogind logind(address_);
  ASSERT_TRUE(logind.ok());

  const std::string out = dir_.path() + "/gdbus.log";
  const zurtest::ProgramRun emit =
      zurtest::RunProgram({"gdbus", "emit", "--system", "--object-path", "/org/freedesktop/login1", "--signal",
                           "org.freedesktop.login1.Manager.PrepareForSleep", "false"},
                          out);
  ASSERT_TRUE(emit.ok()) << "gdbus emit: spawn " << emit.spawnError << " exit " << emit.exitCode;
  // logind's own signal after it: the other one would have come first.
  ASSERT_TRUE(logind.PrepareForSleep(true));
  ASSERT_TRUE(log_.WaitFor("WebRTCHelper PrepareForSleep:1", 10s));
  EXPECT_FALSE(log_.Has("WebRTCHelper PrepareForSleep:0"));
  EXPECT_FALSE(log_.Has("receiveWakeNote"));
}

TEST_F(DevWakeTest, WithoutASystemBusThereIsNoWakeNoteAndTheEngineRuns) {
  env_.Set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir_.path() + "/no_bus_here");
  StartEngine();
  ASSERT_TRUE(log_.WaitFor("WebRTCHelper wake observer: no system bus", 10s));
  engine_->callConnected(2048);
  EXPECT_TRUE(engine_->isCallConnected());
  engine_->callDisconnected(false);
}

}  // namespace
