#pragma once
// Test support: a private message bus (dbus-daemon with the session
// configuration) on an address of the test's, run as a PeerProcess.
//
//   zurtest::PeerProcess bus;
//   const std::string address = "unix:path=" + dir.path() + "/bus_socket";
//   ASSERT_TRUE(zurtest::StartMessageBus(bus, address));
//   ... QDBusConnection::connectToBus(QString::fromStdString(address), name) ...
//
// The bus is ready once it has printed its address (--print-address), which
// it does after it listens. Its socket file is no sign of that: the daemon
// binds the socket (the file appears) and only then listens, and a
// connection made in between is refused.

#include <string>

#include "zurtest/peer_process.h"

namespace zurtest {

inline bool StartMessageBus(PeerProcess& bus, const std::string& address) {
  return bus.StartWhenLine(
      {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address, "--print-address=1"},
      [address](const std::string& line) { return line.rfind(address, 0) == 0; });
}

}  // namespace zurtest
