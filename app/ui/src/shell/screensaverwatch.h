#pragma once
// The session's screen saver (org.freedesktop.ScreenSaver on the session
// bus): its ActiveChanged(true) is the screens' sleep, ActiveChanged(false)
// their wake; its Inhibit / UnInhibit is the display-sleep switch that keeps
// the screens on during a meeting. Only the screen saver's own signal counts
// (the connection filters on the owner of the service's name).
//
//   ScreenSaverWatch watch;
//   connect(&watch, &ScreenSaverWatch::screensDidSleep, ...);
//   watch.start(QDBusConnection::sessionBus());
//   watch.installDisplaySleepInhibitor();   // MacSystemUtil::setIsSystemAtuoSleep uses it
//
// The inhibition never waits for the bus: inhibit() answers a token of its
// own at once and asks the screen saver without blocking; a token released
// before the screen saver's answer gives its cookie back as soon as it comes.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace orbui {

class ScreenSaverWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.ScreenSaver";
  static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
  static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
  static constexpr const char* kSignal = "ActiveChanged";
  // How long the screen saver may take to answer an inhibition.
  static constexpr int kCallTimeoutMs = 2000;

  explicit ScreenSaverWatch(QObject* parent = nullptr);
  ~ScreenSaverWatch() override;

  // Subscribes on `bus`; false (logged) when the bus is not there, and the
  // program runs on without the notices.
  bool start(const QDBusConnection& bus);
  bool started() const { return started_; }

  // Keeps the screens on: a token (nullopt without a bus).
  std::optional<uint32_t> inhibit(const QString& application, const QString& reason);
  // Lets them sleep again (the screen saver's cookie given back, now or on
  // its answer). A token this watch holds nothing for changes nothing.
  bool uninhibit(uint32_t token);
  // Inhibitions asked for and not given back.
  size_t heldInhibitions() const { return inhibitions_.size(); }

  // Makes inhibit / uninhibit the application's display-sleep switch (until
  // this watch goes; a held inhibition is given back then).
  void installDisplaySleepInhibitor();

 public slots:
  // The signal's handler: true -> screensDidSleep(), false -> screensDidWake().
  void activeChanged(bool active);

 signals:
  void screensDidSleep();
  void screensDidWake();

 private:
  struct Inhibition {
    std::optional<uint32_t> cookie;  // the screen saver's, once it answered
    bool released = false;           // given back before the answer
  };
  void sendUnInhibit(uint32_t cookie);

  QDBusConnection bus_{QString()};
  bool started_ = false;
  bool installed_ = false;
  uint32_t lastToken_ = 0;
  std::map<uint32_t, Inhibition> inhibitions_;
};

// The shell's wiring: a watch on `bus` (or, when that is not connected, on
// the session bus the environment names; no bus is started for it) whose
// screens' sleep leaves a running meeting (receiveScreensSleepNote of the
// meeting view), and the display-sleep switch. The watch is a child of
// `owner`.
ScreenSaverWatch* watchScreenSaverForMeetings(QObject* owner, const QDBusConnection& bus = QDBusConnection(QString()));

}  // namespace orbui
