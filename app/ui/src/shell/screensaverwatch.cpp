// The session screen saver's notices and the display-sleep switch (see
// screensaverwatch.h).

#include "shell/screensaverwatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <string>

#include "base/orbviewcontroller.h"
#include "meeting/meetingviewcontroller.h"
#include "orb/netutil.h"
#include "shell/shelllog.h"

namespace orbui {

namespace screensaverwatch_local {

// Turns the screen saver's D-Bus ActiveChanged signal into screensDidSleep and screensDidWake, and
// keeps the screens on through its Inhibit and UnInhibit calls. start() stores the bus that
// inhibit() and sendUnInhibit() use later, so it has to come before them. Each inhibition sits in
// inhibitions_ under a local token, because the service's cookie arrives only with an asynchronous
// reply. watchScreenSaverForMeetings() connects both halves to the application.
QDBusMessage screenSaverCall(const char* method) {
  return QDBusMessage::createMethodCall(QString::fromLatin1(ScreenSaverWatch::kService),
                                        QString::fromLatin1(ScreenSaverWatch::kPath),
                                        QString::fromLatin1(ScreenSaverWatch::kInterface), QString::fromLatin1(method));
}

// The watch whose switch the application uses (the last one installed).
ScreenSaverWatch* g_screenSaverSwitchOwner = nullptr;

}  // namespace screensaverwatch_local

ScreenSaverWatch::ScreenSaverWatch(QObject* parent) : QObject(parent) {}

ScreenSaverWatch::~ScreenSaverWatch() {
  // installed_ alone does not decide this: a watch installed later may own the switch, and then it
  // must stay in place.
  if (installed_ && screensaverwatch_local::g_screenSaverSwitchOwner == this) {
    screensaverwatch_local::g_screenSaverSwitchOwner = nullptr;
    // A held inhibition is given back while this watch can still do it.
    orb::MacSystemUtil::setIsSystemAtuoSleep(true);
    orb::MacSystemUtil::setDisplaySleepInhibitor({});
  }
  for (const auto& [token, inhibition] : inhibitions_) {
    if (inhibition.cookie) sendUnInhibit(*inhibition.cookie);
  }
  if (started_) {
    bus_.disconnect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                    QString::fromLatin1(kSignal), this, SLOT(activeChanged(bool)));
  }
}

bool ScreenSaverWatch::start(const QDBusConnection& bus) {
  // A repeated call keeps the first subscription and ignores its bus argument.
  if (started_) return true;
  if (!bus.isConnected()) {
    shellLog("ScreenSaverWatch: no session bus, no screen sleep notices");
    return false;
  }
  // Stored before the subscription is tried, so inhibit() can use this bus even when subscribing
  // fails.
  bus_ = bus;
  started_ = bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                          QString::fromLatin1(kSignal), this, SLOT(activeChanged(bool)));
  if (!started_) shellLog("ScreenSaverWatch: cannot subscribe to ActiveChanged");
  return started_;
}

void ScreenSaverWatch::activeChanged(bool active) {
  shellLog(active ? "ScreenSaverWatch: ActiveChanged:1" : "ScreenSaverWatch: ActiveChanged:0");
  if (active) {
    emit screensDidSleep();
  } else {
    emit screensDidWake();
  }
}

std::optional<uint32_t> ScreenSaverWatch::inhibit(const QString& application, const QString& reason) {
  if (!bus_.isConnected()) return std::nullopt;
  // Tokens count up from 1. The entry is stored before the call goes out, so an uninhibit() that
  // comes before the reply finds it.
  const uint32_t token = ++lastToken_;
  inhibitions_[token] = Inhibition{};
  QDBusMessage call = screensaverwatch_local::screenSaverCall("Inhibit");
  call << application << reason;
  // This watch is both the watcher's parent and the connection's context, so the handler does not
  // run once the watch is destroyed.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, token](QDBusPendingCallWatcher* answered) {
    answered->deleteLater();
    const QDBusPendingReply<uint> reply = *answered;
    const auto it = inhibitions_.find(token);
    if (reply.isError()) {
      shellLog("ScreenSaverWatch: Inhibit not answered: " + reply.error().name().toStdString());
      // With the entry gone, a later uninhibit() of this token sends nothing and still returns
      // true.
      if (it != inhibitions_.end()) inhibitions_.erase(it);
      return;
    }
    const uint32_t cookie = reply.value();
    if (it == inhibitions_.end()) {
      sendUnInhibit(cookie);
      return;
    }
    // For example, inhibit() returns 1 and uninhibit(1) comes before the reply, which then brings
    // cookie 42: the entry is erased, UnInhibit(42) is sent and the screens are not held.
    if (it->second.released) {
      inhibitions_.erase(it);
      sendUnInhibit(cookie);
      return;
    }
    it->second.cookie = cookie;
    shellLog("ScreenSaverWatch: screens kept on");
  });
  return token;
}

bool ScreenSaverWatch::uninhibit(uint32_t token) {
  const auto it = inhibitions_.find(token);
  // A failed inhibition, or one this watch never gave, holds nothing here.
  if (it == inhibitions_.end()) return true;
  if (it->second.cookie) {
    const uint32_t cookie = *it->second.cookie;
    inhibitions_.erase(it);
    sendUnInhibit(cookie);
  } else {
    // There is no cookie to send yet. The entry stays, still counted by heldInhibitions(), until
    // the reply handler removes it.
    it->second.released = true;
  }
  return true;
}

void ScreenSaverWatch::sendUnInhibit(uint32_t cookie) {
  if (!bus_.isConnected()) return;
  QDBusMessage call = screensaverwatch_local::screenSaverCall("UnInhibit");
  call << cookie;
  // No answer is awaited.
  (void)bus_.asyncCall(call, kCallTimeoutMs);
  shellLog("ScreenSaverWatch: screens may sleep");
}

void ScreenSaverWatch::installDisplaySleepInhibitor() {
  // The closures below are handed to MacSystemUtil and may be called after this watch is gone. The
  // QPointer is null by then, so create yields no token and release yields false.
  QPointer<ScreenSaverWatch> self(this);
  orb::MacSystemUtil::DisplaySleepInhibitor inhibitor;
  inhibitor.create = [self](const std::string& name) -> std::optional<uint32_t> {
    if (self == nullptr) return std::nullopt;
    return self->inhibit(QStringLiteral("orb"), QString::fromStdString(name));
  };
  inhibitor.release = [self](uint32_t id) { return self != nullptr && self->uninhibit(id); };
  orb::MacSystemUtil::setDisplaySleepInhibitor(std::move(inhibitor));
  installed_ = true;
  screensaverwatch_local::g_screenSaverSwitchOwner = this;
}

ScreenSaverWatch* watchScreenSaverForMeetings(QObject* owner, const QDBusConnection& bus) {
  auto* watch = new ScreenSaverWatch(owner);
  QDBusConnection session = bus;
  if (!session.isConnected()) {
    // Only a session bus the environment names: none is launched for this.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
      shellLog("ScreenSaverWatch: no session bus, no screen sleep notices");
      return watch;
    }
    session = QDBusConnection::sessionBus();
  }
  // Without a subscription the caller still gets a watch, but the display-sleep switch is not
  // installed.
  if (!watch->start(session)) return watch;
  QObject::connect(watch, &ScreenSaverWatch::screensDidSleep, watch, [] {
    // The view is looked up at each notice rather than captured, so a sleep with no registered
    // meeting view does nothing.
    if (MeetingViewController* view = OrbViewController::registeredInstance<MeetingViewController>()) {
      view->receiveScreensSleepNote();
    }
  });
  watch->installDisplaySleepInhibitor();
  return watch;
}

}  // namespace orbui

#include "moc_screensaverwatch.cpp"
