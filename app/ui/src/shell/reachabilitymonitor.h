#pragma once
// The network reachability monitor: it listens to the kernel's route and
// address events (a netlink route socket: links, IPv4 and IPv6 addresses and
// routes), reads the machine's answer again after each batch, and when the
// status or the preferred local address changed it posts
// "kNetworkReachabilityChangedNotification" on the default notification
// center (the models read the new status from NetworkStatesUtil, which asks
// this monitor while it is installed).
//
//   auto monitor = std::make_unique<ReachabilityMonitor>();
//   monitor->start();               // installs it, opens the socket
//   ...
//   monitor.reset();                // uninstalls it
//
// The events only wake the monitor: their bytes are not read, the answer
// comes from the interface list (NetworkStatesUtil::interfaceStatus and
// NetUtil::getLocalIPAddress), so a burst of events gives one notification
// per change that is still there when it is read.
//
// Tests give the machine's answer (probe) and inject a change: inject(S)
// makes S the probe's answer and handles it as a kernel event, so the
// models see exactly what a real change brings; a monitor started without
// the socket (watchKernel false) sees injected changes only.
//
// Thread: the main thread (the socket's notifier runs there); status() and
// NetworkStatesUtil's reads from any thread.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "orb/netutil.h"

class QSocketNotifier;

namespace orbui {

class ReachabilityMonitor : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kChangedNotification = "kNetworkReachabilityChangedNotification";

  // The machine's answer: the status and the preferred local address.
  struct Reading {
    orb::Reachability status = orb::Reachability::kNotReachable;
    std::string localAddress;  // "error" when there is none
    bool operator==(const Reading&) const = default;
  };
  using Probe = std::function<Reading()>;

  struct Options {
    // Empty: the interface list of this machine.
    Probe probe;
    // Listen to the kernel's events (a test that injects leaves it off).
    bool watchKernel = true;
  };

  ReachabilityMonitor();
  explicit ReachabilityMonitor(Options options, QObject* parent = nullptr);
  ~ReachabilityMonitor() override;

  // Reads the first answer, installs the monitor as NetworkStatesUtil's and
  // opens the event socket. False (logged) when the socket cannot be
  // opened: the monitor stays installed with its first answer.
  bool start();
  bool watching() const { return notifier_ != nullptr; }

  orb::Reachability status() const { return status_->load(); }
  // 0 not reachable, 1 reachable (the models' value).
  int64_t statusValue() const { return status() == orb::Reachability::kNotReachable ? 0 : 1; }

  // Reads the machine again, as after a kernel event: posts when the
  // answer changed.
  void networkChanged();
  // Tests: the probe answers `status` (with `localAddress`) from now on,
  // then networkChanged().
  void inject(orb::Reachability status, const std::string& localAddress = "10.0.0.2");

 signals:
  // After the notification was posted.
  void changed(int status);

 private:
  void readEvents();
  Reading read() const;

  Options options_;
  mutable std::mutex injectedLock_;
  std::unique_ptr<Reading> injected_;
  Reading last_;
  // Shared with NetworkStatesUtil's installed reader.
  std::shared_ptr<std::atomic<orb::Reachability>> status_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  bool installed_ = false;
};

}  // namespace orbui
