// Saved login passwords in the Secret Service: a private session bus with
// gnome-keyring (and one without it for the refused case).
#include "orb/passwordstore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "keyring_fixture.h"
#include "orb/secretbuffer.h"

namespace passwordstore_test {

using namespace orbtest;

using orb::PasswordStore;
using orb::SecretBuffer;

std::string Read(PasswordStore& store, const std::string& server, const std::string& user) {
  SecretBuffer out("left over");
  bool found = store.readPassword(server, user, out);
  EXPECT_EQ(found, !out.empty());
  return std::string(out.reveal());
}

TEST_F(KeyringTest, PasswordReadBackByNewStoreUnderTheSchema) {
  {
    PasswordStore store;
    ASSERT_TRUE(store.isSavePasswordAvailable());
    EXPECT_EQ(store.savePasswordUnavailableReason(), "");
    EXPECT_TRUE(store.savePassword("aps.example.net", "alice", SecretBuffer("Al1ce-pw")));
  }
  PasswordStore again;
  EXPECT_EQ(Read(again, "aps.example.net", "alice"), "Al1ce-pw");
  EXPECT_EQ(bus_->itemAttributes("alice"),
            (std::vector<std::string>{"server=aps.example.net", "user=alice", "xdg:schema=orb.LoginPassword"}));
}

TEST_F(KeyringTest, OneItemPerServerAndUserAndSavingAgainReplaces) {
  PasswordStore store;
  ASSERT_TRUE(store.savePassword("a.example.net", "alice", SecretBuffer("one")));
  ASSERT_TRUE(store.savePassword("a.example.net", "alice", SecretBuffer("two")));
  ASSERT_TRUE(store.savePassword("b.example.net", "alice", SecretBuffer("three")));
  ASSERT_TRUE(store.savePassword("a.example.net", "bob", SecretBuffer("four")));
  EXPECT_EQ(bus_->loginPasswordItems(),
            (std::vector<std::string>{"a.example.net/alice", "a.example.net/bob", "b.example.net/alice"}));
  EXPECT_EQ(Read(store, "a.example.net", "alice"), "two");
  EXPECT_EQ(Read(store, "b.example.net", "alice"), "three");
  EXPECT_EQ(Read(store, "a.example.net", "bob"), "four");
  // Nothing for another user, nor for a user name that only starts alike.
  EXPECT_EQ(Read(store, "a.example.net", "carol"), "");
  EXPECT_EQ(Read(store, "a.example.net", "ali"), "");
  // No user name: nothing stored, nothing read.
  EXPECT_FALSE(store.savePassword("a.example.net", "", SecretBuffer("x")));
  EXPECT_EQ(Read(store, "a.example.net", ""), "");
}

// An item exists only while the entry's "SavePassword" is YES; otherwise it
// is deleted (never kept with an empty text).
TEST_F(KeyringTest, EntryRuleStoresOrDeletes) {
  struct Row {
    bool saveFlag;
    const char* password;
    bool itemAfter;
  } rows[] = {
      {true, "pw-1", true},    // saved
      {false, "pw-1", false},  // save-password turned off: deleted
      {true, "pw-2", true},    // on again
      {true, "", false},       // no password to keep: deleted, not emptied
      {false, "", false},      // nothing there: still nothing, and no failure
  };
  PasswordStore store;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.saveFlag ? "YES " : "NO ") + row.password);
    EXPECT_TRUE(store.storeForEntry("aps.example.net", "alice", row.saveFlag, SecretBuffer(row.password)));
    EXPECT_EQ(bus_->loginPasswordItems().size(), row.itemAfter ? 1u : 0u);
    EXPECT_EQ(Read(store, "aps.example.net", "alice"), row.itemAfter ? row.password : "");
  }
  EXPECT_FALSE(store.savePassword("aps.example.net", "alice", SecretBuffer("")));
  EXPECT_TRUE(bus_->loginPasswordItems().empty());
}

TEST_F(KeyringTest, NoFileUnderHomeHoldsThePassword) {
  const std::string password = "Pw-only-in-the-keyring-4711";
  {
    PasswordStore store;
    ASSERT_TRUE(store.savePassword("aps.example.net", "alice", SecretBuffer(password)));
    EXPECT_EQ(Read(store, "aps.example.net", "alice"), password);
  }
  bus_->stopKeyring();  // the keyring has written its file by the time it ends
  ASSERT_TRUE(std::filesystem::exists(bus_->home() + "/.local/share/keyrings/login.keyring"));
  // The scan does read the keyring's file (its header is in the clear)...
  EXPECT_EQ(FilesHolding(bus_->home(), "GnomeKeyring").size(), 1u);
  // ...which holds neither the password nor the server in the clear.
  EXPECT_EQ(FilesHolding(bus_->home(), "Pw-only-in-the-keyring"), std::vector<std::string>{});
  EXPECT_EQ(FilesHolding(bus_->home(), "aps.example.net"), std::vector<std::string>{});
}

TEST_F(KeyringTest, KeyringGoneMakesSavingUnavailable) {
  PasswordStore store;
  ASSERT_TRUE(store.savePassword("aps.example.net", "alice", SecretBuffer("pw")));
  bus_->stopKeyring();
  EXPECT_FALSE(store.savePassword("aps.example.net", "alice", SecretBuffer("pw2")));
  EXPECT_FALSE(store.isSavePasswordAvailable());
  EXPECT_EQ(store.savePasswordUnavailableReason(), "系统未提供密钥服务（Secret Service），无法保存密码");
  EXPECT_EQ(Read(store, "aps.example.net", "alice"), "");
}

TEST_F(NoKeyringTest, RefusedWithItsReason) {
  PasswordStore store;
  EXPECT_FALSE(store.isSavePasswordAvailable());
  EXPECT_EQ(store.savePasswordUnavailableReason(), "系统未提供密钥服务（Secret Service），无法保存密码");
  EXPECT_FALSE(store.savePassword("aps.example.net", "alice", SecretBuffer("Refused-pw-0815")));
  EXPECT_FALSE(store.storeForEntry("aps.example.net", "alice", true, SecretBuffer("Refused-pw-0815")));
  EXPECT_FALSE(store.removePassword("aps.example.net", "alice"));
  EXPECT_EQ(Read(store, "aps.example.net", "alice"), "");
  // No fallback store: nothing was written under HOME.
  EXPECT_EQ(FilesHolding(bus_->home(), "Refused-pw"), std::vector<std::string>{});
}

TEST_F(NoKeyringTest, NoSessionBusRefusedWithItsReason) {
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + bus_->home() + "/no-such-socket").c_str(), 1);
  PasswordStore store;
  EXPECT_FALSE(store.isSavePasswordAvailable());
  EXPECT_EQ(store.savePasswordUnavailableReason(), "未连接到桌面会话总线，无法保存密码");
  EXPECT_FALSE(store.savePassword("aps.example.net", "alice", SecretBuffer("pw")));
}

// No bus named at all: unavailable at once, and no bus started for it (a
// dbus-launch first on PATH tells whether it was asked to start one).
TEST_F(NoKeyringTest, NoBusNamedRefusedWithoutStartingOne) {
  const std::string bin = bus_->home() + "/bin";
  std::filesystem::create_directories(bin);
  {
    std::ofstream script(bin + "/dbus-launch");
    script << "#!/bin/sh\ntouch \"$0.ran\"\nexit 1\n";
  }
  std::filesystem::permissions(bin + "/dbus-launch", std::filesystem::perms::owner_all);
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PATH", "DISPLAY"}) {
    const char* v = getenv(name);
    saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", bus_->home().c_str(), 1);  // no "bus" socket there
  setenv("PATH", (bin + ":" + saved["PATH"].value_or("/usr/bin:/bin")).c_str(), 1);
  setenv("DISPLAY", ":97", 1);
  {
    PasswordStore store;
    EXPECT_FALSE(store.isSavePasswordAvailable());
    EXPECT_EQ(store.savePasswordUnavailableReason(), "未连接到桌面会话总线，无法保存密码");
    EXPECT_FALSE(store.savePassword("aps.example.net", "alice", SecretBuffer("pw")));
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(bin + "/dbus-launch.ran"));
}

}  // namespace passwordstore_test
