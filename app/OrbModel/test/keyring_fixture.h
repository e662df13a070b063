#pragma once
// A private session bus for the saved-password tests: its own dbus-daemon
// (own configuration, no service activation, a socket in a temporary folder)
// and, when asked for, gnome-keyring-daemon with only its secrets component,
// unlocked with a non-empty password on stdin (an empty one would keep the
// items unencrypted). Both are ended and reaped when the bus is destroyed.
// KeyringTest points DBUS_SESSION_BUS_ADDRESS at the bus for one test and
// puts the old value back after it.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace orbtest {

class PrivateSessionBus {
 public:
  // `withKeyring`: start gnome-keyring on the bus. `home`: the HOME the
  // keyring keeps its files in (empty: a folder of the bus's own).
  explicit PrivateSessionBus(bool withKeyring, const std::string& home = {});
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // Empty when the bus (and the keyring) came up; else what failed.
  const std::string& error() const { return error_; }
  const std::string& address() const { return address_; }
  const std::string& home() const { return home_; }
  // Ends the keyring (the service leaves the bus while the bus stays).
  void stopKeyring();

  // The items of the schema on this bus as "server/user" texts, read
  // through libsecret apart from the store under test.
  std::vector<std::string> loginPasswordItems() const;
  // The attribute names and values of the one item of `user`, "name=value".
  std::vector<std::string> itemAttributes(const std::string& user) const;

 private:
  bool startBus();
  bool startKeyring();
  bool waitForSecretsName();

  std::string dir_;
  std::string home_;
  std::string address_;
  std::string error_;
  pid_t busPid_ = -1;
  pid_t keyringPid_ = -1;
};

// Files under `root` whose bytes contain `needle` (symbolic links not
// followed; sockets and other special files skipped).
std::vector<std::string> FilesHolding(const std::string& root, const std::string& needle);

class KeyringTest : public ::testing::Test {
 protected:
  // The refused case uses a bus without the keyring.
  virtual bool withKeyring() const { return true; }
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<PrivateSessionBus> bus_;

 private:
  bool hadAddress_ = false;
  std::string oldAddress_;
};

class NoKeyringTest : public KeyringTest {
 protected:
  bool withKeyring() const override { return false; }
};

}  // namespace orbtest
