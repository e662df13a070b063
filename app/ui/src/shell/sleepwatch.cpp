// logind's sleep notices (see sleepwatch.h).

#include "shell/sleepwatch.h"

#include "shell/shelllog.h"

namespace orbui {

// Relays logind's PrepareForSleep signal from a D-Bus connection to two Qt signals. start()
// subscribes the slot, the slot emits willSleep() or didWake(), and the destructor withdraws the
// subscription if there was one.
SleepWatch::SleepWatch(QObject* parent) : QObject(parent) {}

SleepWatch::~SleepWatch() {
  if (started_) {
    bus_.disconnect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                    QString::fromLatin1(kSignal), this, SLOT(prepareForSleep(bool)));
  }
}

bool SleepWatch::start(const QDBusConnection& bus) {
  if (started_) return true;
  if (!bus.isConnected()) {
    shellLog("SleepWatch: no system bus, no sleep notices");
    return false;
  }
  // Kept as a member because the destructor must unsubscribe on the same connection. If the
  // subscription fails, started_ stays false and start() may be called again.
  bus_ = bus;
  started_ = bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                          QString::fromLatin1(kSignal), this, SLOT(prepareForSleep(bool)));
  if (!started_) shellLog("SleepWatch: cannot subscribe to PrepareForSleep");
  return started_;
}

void SleepWatch::prepareForSleep(bool start) {
  shellLog(start ? "SleepWatch: PrepareForSleep:1" : "SleepWatch: PrepareForSleep:0");
  if (start) {
    emit willSleep();
  } else {
    emit didWake();
  }
}

}  // namespace orbui

#include "moc_sleepwatch.cpp"
