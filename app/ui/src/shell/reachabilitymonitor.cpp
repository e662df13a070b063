// The network reachability monitor (see reachabilitymonitor.h).

#include "shell/reachabilitymonitor.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mtc/platform/notification.h"
#include "shell/shelllog.h"

namespace orbui {

namespace reachabilitymonitor_local {

// Keeps a last known network answer and tells listeners when a fresh one differs. Kernel events
// and injected answers both end in networkChanged(), which reads, compares, stores and then
// announces. The status sits in a shared atomic, so the reader installed with NetworkStatesUtil
// takes no lock and does not touch the monitor itself. The first answer is stored before that
// reader is installed.
const char* StatusName(orb::Reachability status) {
  switch (status) {
    case orb::Reachability::kNotReachable:
      return "not reachable";
    case orb::Reachability::kReachableViaWiFi:
      return "reachable (local network)";
    case orb::Reachability::kReachableViaWWAN:
      return "reachable (wide-area link)";
  }
  return "?";
}

// A non-blocking route socket on the link, address and route groups; -1
// (errno set) when the kernel refuses it.
int OpenRouteSocket() {
  // Non-blocking, because readEvents() calls recv until nothing is left and would otherwise hang
  // its thread on the empty socket.
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return -1;
  sockaddr_nl address;
  std::memset(&address, 0, sizeof address);
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // close() may change errno, and start() logs the reason that bind() gave.
    const int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace reachabilitymonitor_local

ReachabilityMonitor::ReachabilityMonitor() : ReachabilityMonitor(Options{}) {}

ReachabilityMonitor::ReachabilityMonitor(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      status_(std::make_shared<std::atomic<orb::Reachability>>(orb::Reachability::kNotReachable)) {}

ReachabilityMonitor::~ReachabilityMonitor() {
  // The notifier goes before its descriptor is closed, so it does not watch a closed or reused
  // number.
  delete notifier_;
  notifier_ = nullptr;
  if (fd_ >= 0) close(fd_);
  if (installed_) orb::NetworkStatesUtil::setReachabilityMonitor({});
}

ReachabilityMonitor::Reading ReachabilityMonitor::read() const {
  {
    std::lock_guard<std::mutex> hold(injectedLock_);
    // An injected answer outranks the probe, and the probe outranks the machine's own interfaces.
    if (injected_) return *injected_;
  }
  if (options_.probe) return options_.probe();
  Reading reading;
  reading.status = orb::NetworkStatesUtil::interfaceStatus();
  reading.localAddress = orb::NetUtil::getLocalIPAddress();
  return reading;
}

bool ReachabilityMonitor::start() {
  last_ = read();
  // Only stored, not announced: a repeated start() takes over the current answer without a
  // notification.
  status_->store(last_.status);
  if (!installed_) {
    // The lambda owns a share of the atomic and does not capture this, so a call still running
    // while the monitor is destroyed reads valid memory.
    std::shared_ptr<std::atomic<orb::Reachability>> status = status_;
    orb::NetworkStatesUtil::setReachabilityMonitor([status] { return status->load(); });
    installed_ = true;
  }
  shellLog(std::string("ReachabilityMonitor start: ") + reachabilitymonitor_local::StatusName(last_.status) +
           ", local address " + last_.localAddress);
  // With a notifier in place the socket is already open, and a second start() must not replace it.
  // After a failed attempt the notifier is still null, so calling start() again retries.
  if (!options_.watchKernel || notifier_ != nullptr) return true;
  fd_ = reachabilitymonitor_local::OpenRouteSocket();
  if (fd_ < 0) {
    shellLog(std::string("ReachabilityMonitor: no route socket (") + std::strerror(errno) +
             "): the network's changes are not seen");
    return false;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
  return true;
}

void ReachabilityMonitor::readEvents() {
  // The events are only a wake-up: the socket is emptied, then the machine
  // is read once. An overrun (ENOBUFS) lost events, which a fresh read
  // makes good. A socket that never empties gives the loop back after a
  // bound; the notifier calls again.
  alignas(nlmsghdr) char buffer[8192];
  for (int reads = 0; reads < 256; ++reads) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n > 0) continue;
    if (n < 0 && (errno == EINTR || errno == ENOBUFS)) continue;
    // Usually EAGAIN, the socket being empty; another error or a zero read also ends here, and the
    // machine is still read below.
    break;
  }
  networkChanged();
}

void ReachabilityMonitor::networkChanged() {
  const Reading now = read();
  // Both members are compared, so a new local address with the same status is announced too.
  if (now == last_) return;
  shellLog(std::string("ReachabilityMonitor: ") + reachabilitymonitor_local::StatusName(last_.status) + " -> " +
           reachabilitymonitor_local::StatusName(now.status) + ", local address " + last_.localAddress + " -> " +
           now.localAddress);
  // Both copies are updated before the post, so a listener that asks for the status during the
  // notification gets the new one.
  last_ = now;
  status_->store(now.status);
  mtc::platform::NotificationCenter::defaultCenter().post(kChangedNotification);
  emit changed(static_cast<int>(statusValue()));
}

void ReachabilityMonitor::inject(orb::Reachability status, const std::string& localAddress) {
  {
    std::lock_guard<std::mutex> hold(injectedLock_);
    injected_ = std::make_unique<Reading>(Reading{status, localAddress});
  }
  networkChanged();
}

}  // namespace orbui
