#pragma once
// The login parameters of one account: filled by the login page, sent and
// saved by the login model, shared as the process state's LoginData. The
// password is a wiped buffer; nothing here logs or writes it.

#include <string>
#include <string_view>

#include "orb/secretbuffer.h"

namespace orb {

class LoginData {
 public:
  const std::string& userName() const { return userName_; }
  void setUserName(std::string_view v) { userName_ = v; }
  // As typed or read from the Secret Service.
  const SecretBuffer& password() const { return password_; }
  void setPassword(std::string_view v) { password_.assign(v); }
  void setPassword(const SecretBuffer& v) { password_ = v; }
  bool isSavePassword() const { return isSavePassword_; }
  void setIsSavePassword(bool v) { isSavePassword_ = v; }
  bool isAutoLogin() const { return isAutoLogin_; }
  void setIsAutoLogin(bool v) { isAutoLogin_ = v; }
  // The terminal model name sent with the APS login ("MT SOFT").
  const std::string& modelName() const { return modelName_; }
  void setModelName(std::string_view v) { modelName_ = v; }
  // Kept for the login page; the APS login sends the process's version.
  const std::string& version() const { return version_; }
  void setVersion(std::string_view v) { version_ = v; }
  // Use the edition's default address server instead of address().
  bool isAutoLoginAddress() const { return isAutoLoginAddress_; }
  void setIsAutoLoginAddress(bool v) { isAutoLoginAddress_ = v; }
  // Host name, IPv4 or IPv6 text.
  const std::string& address() const { return address_; }
  void setAddress(std::string_view v) { address_ = v; }

 private:
  std::string userName_;
  SecretBuffer password_;
  bool isSavePassword_ = false;
  bool isAutoLogin_ = false;
  std::string modelName_;
  std::string version_;
  bool isAutoLoginAddress_ = false;
  std::string address_;
};

}  // namespace orb
