// Sleep and wake: logind's PrepareForSleep on a private message bus that
// stands in for the system bus (dbus-daemon with the session configuration;
// the test plays logind on a connection that owns its name), the watch's
// two notices, and what the delegate does with them.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

#include <string>

#include "shell/sleepwatch.h"
#include "shell_fixture.h"
#include "zurtest/message_bus.h"
#include "zurtest/peer_process.h"
#include "zurtest/temp_dir.h"

namespace shell_sleep_test {

using orbui::SleepWatch;

// These tests run the sleep watch against a private message bus whose socket lies in a temporary
// directory. A test starts the bus, takes logind's service name on one connection and hands a
// second one to the watch, directly or by name through the delegate's options. It then sends the
// sleep signal and turns the event loop until the notices or the port calls arrive. Connections
// are registered by name for the whole process, so the fixture records the names and drops them
// after each test.
class ShellSleepTest : public shelltest::ShellTest {
 protected:
  // A failed ASSERT returns from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop the test as well.
  void StartBus() {
    ASSERT_FALSE(dir_.path().empty());
    const std::string socket = dir_.path() + "/system_bus_socket";
    address_ = QString::fromStdString("unix:path=" + socket);
    ASSERT_TRUE(zurtest::StartMessageBus(bus_, address_.toStdString()));
  }
  void TearDown() override {
    // Tests reuse names such as "orbtest-logind"; a name left registered would give the next test
    // the old connection, to a bus that has gone.
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    shelltest::ShellTest::TearDown();
  }
  QDBusConnection Connect(const QString& name) {
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }
  // Sends PrepareForSleep(start) from `from`.
  static bool Emit(QDBusConnection& from, bool start) {
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(SleepWatch::kPath),
                                                     QString::fromLatin1(SleepWatch::kInterface),
                                                     QString::fromLatin1(SleepWatch::kSignal));
    signal << start;
    // True means the message was queued, not that a receiver has seen it, hence the waitFor after
    // each send.
    return from.send(signal);
  }

  zurtest::TempDir dir_{"shellsleep"};
  zurtest::PeerProcess bus_;
  QString address_;
  QStringList connections_;
};

TEST_F(ShellSleepTest, LogindsSignalBecomesTheSleepAndTheWakeNotice) {
  ASSERT_NO_FATAL_FAILURE(StartBus());
  QDBusConnection logind = Connect(QStringLiteral("orbtest-logind"));
  ASSERT_TRUE(logind.isConnected());
  ASSERT_TRUE(logind.registerService(QString::fromLatin1(SleepWatch::kService)));
  QDBusConnection other = Connect(QStringLiteral("orbtest-other"));
  ASSERT_TRUE(other.isConnected());

  SleepWatch watch;
  ASSERT_TRUE(watch.start(Connect(QStringLiteral("orbtest-watch"))));
  QSignalSpy sleeps(&watch, &SleepWatch::willSleep);
  QSignalSpy wakes(&watch, &SleepWatch::didWake);

  // Another program's signal of the same name first: not logind's.
  ASSERT_TRUE(Emit(other, false));
  ASSERT_TRUE(Emit(logind, true));
  ASSERT_TRUE(waitFor([&] { return sleeps.count() == 1; }));
  // The other connection sent false, the value that stands for a wake, so a watch that accepted it
  // would count one here.
  EXPECT_EQ(wakes.count(), 0);

  ASSERT_TRUE(Emit(logind, false));
  ASSERT_TRUE(waitFor([&] { return wakes.count() == 1; }));
  EXPECT_EQ(sleeps.count(), 1);
}

TEST_F(ShellSleepTest, WithoutABusTheProgramRunsOnWithoutNotices) {
  SleepWatch watch;
  EXPECT_FALSE(watch.start(QDBusConnection::connectToBus(
      QString::fromStdString("unix:path=" + dir_.path() + "/no_bus_here"), QStringLiteral("orbtest-none"))));
  // This connection bypassed Connect(), so its name is added by hand for TearDown.
  connections_ << QStringLiteral("orbtest-none");
  EXPECT_FALSE(watch.started());
  EXPECT_TRUE(Logged("SleepWatch: no system bus, no sleep notices"));
}

TEST_F(ShellSleepTest, TheSleepLogsOutAndLeavesTheMeetingTheWakeGoesToTheLoginPage) {
  ASSERT_NO_FATAL_FAILURE(StartBus());
  QDBusConnection logind = Connect(QStringLiteral("orbtest-logind"));
  ASSERT_TRUE(logind.registerService(QString::fromLatin1(SleepWatch::kService)));
  // The returned handle can be dropped: the connection stays registered, and the delegate gets its
  // name through sleepBusName.
  Connect(QStringLiteral("orbtest-system"));

  orbui::AppDelegate::Options options = QuietOptions();
  options.watchSleep = true;
  options.sleepBusName = QStringLiteral("orbtest-system");
  orbui::AppDelegate& app = orbui::AppDelegate::resetForTesting(options);
  app.applicationDidFinishLaunching();
  drain();
  ASSERT_NE(app.sleepWatch(), nullptr);
  ASSERT_TRUE(app.sleepWatch()->started());
  // Calls made during the launch are dropped, so the exact lists below hold only what the signals
  // cause.
  Ports().calls.clear();

  ASSERT_TRUE(Emit(logind, true));
  // Waits for the later of the two expected calls, so the comparison sees the full list and its
  // order.
  ASSERT_TRUE(waitFor([&] { return Ports().Count("meetingViewReceiveSleepNote") == 1; }));
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"loginViewWillSleep", "meetingViewReceiveSleepNote"}));

  Ports().calls.clear();
  ASSERT_TRUE(Emit(logind, false));
  ASSERT_TRUE(waitFor([&] { return Ports().Count("loginViewDidWake") == 1; }));
  EXPECT_EQ(Ports().calls, (std::vector<std::string>{"loginViewDidWake"}));
}

}  // namespace shell_sleep_test
