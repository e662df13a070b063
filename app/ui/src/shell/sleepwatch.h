#pragma once
// The computer's sleep and wake as logind announces them: the signal
// PrepareForSleep(bool) of org.freedesktop.login1.Manager on the system bus,
// true before the sleep and false after the wake. Only logind's own signal
// counts (the connection filters on the service's owner).
//
//   SleepWatch watch;
//   connect(&watch, &SleepWatch::willSleep, ...);
//   connect(&watch, &SleepWatch::didWake, ...);
//   watch.start(QDBusConnection::systemBus());

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace orbui {

class SleepWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.login1";
  static constexpr const char* kPath = "/org/freedesktop/login1";
  static constexpr const char* kInterface = "org.freedesktop.login1.Manager";
  static constexpr const char* kSignal = "PrepareForSleep";

  explicit SleepWatch(QObject* parent = nullptr);
  ~SleepWatch() override;

  // Subscribes on `bus`; false (logged) when the bus is not there, and the
  // program runs on without the notices.
  bool start(const QDBusConnection& bus);
  bool started() const { return started_; }

 public slots:
  // The signal's handler: true -> willSleep(), false -> didWake().
  void prepareForSleep(bool start);

 signals:
  void willSleep();
  void didWake();

 private:
  QDBusConnection bus_{QString()};
  bool started_ = false;
};

}  // namespace orbui
