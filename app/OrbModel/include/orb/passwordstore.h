// Saved login passwords in the desktop's Secret Service (libsecret).
//
// One item per address server and user name, schema "orb.LoginPassword" with
// the attributes "server" and "user". There is no other store: without a
// Secret Service on the session bus "save password" is unavailable and
// savePasswordUnavailableReason() says why, for the login page. An item
// exists only while the user's "SavePassword" is YES; otherwise it is
// deleted, never overwritten with an empty text.
//
// The calls are synchronous D-Bus round trips: make them on the login model's
// queue, not on the main queue. One store keeps its own connection to the
// session bus named by DBUS_SESSION_BUS_ADDRESS (or the user's bus socket);
// a store may be used from several threads (one lock around every call).
#pragma once

#include <memory>
#include <string>

namespace orb {

class SecretBuffer;

class PasswordStore {
 public:
  // The schema name and its two attributes, as the login page expects them.
  static constexpr const char* kSchemaName = "orb.LoginPassword";
  static constexpr const char* kServerAttribute = "server";
  static constexpr const char* kUserAttribute = "user";

  PasswordStore();
  ~PasswordStore();
  PasswordStore(const PasswordStore&) = delete;
  PasswordStore& operator=(const PasswordStore&) = delete;

  // YES when the Secret Service answers (it is asked on the first call and
  // again after a failed call), so "save password" can be offered.
  bool isSavePasswordAvailable();

  // Empty while the service answers; otherwise the text the login page
  // shows next to the disabled "save password" (why it is unavailable).
  std::string savePasswordUnavailableReason();

  // Stores (or replaces) the password of `user` at `server`. NO when the
  // service is unavailable, the names are empty or the password is empty
  // (an empty password is never stored: use removePassword).
  bool savePassword(const std::string& server, const std::string& user, const SecretBuffer& password);

  // Reads the password of `user` at `server` into `password`. NO (and
  // `password` emptied) when there is no item or no service.
  bool readPassword(const std::string& server, const std::string& user, SecretBuffer& password);

  // Deletes the item of `user` at `server`. YES when no item is left
  // (also when there was none); NO when the service is unavailable.
  bool removePassword(const std::string& server, const std::string& user);

  // The rule of a saved login-user entry: with `savePasswordFlag` the
  // password is stored (an empty one deletes the item), without it the item
  // is deleted. YES when the store now holds what the entry says.
  bool storeForEntry(const std::string& server, const std::string& user, bool savePasswordFlag,
                     const SecretBuffer& password);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orb
