// Saved login passwords in the Secret Service (not connected yet: every call
// answers "unavailable").
#include "orb/passwordstore.h"

namespace orb {

struct PasswordStore::Impl {};

PasswordStore::PasswordStore() : impl_(std::make_unique<Impl>()) {}
PasswordStore::~PasswordStore() = default;

bool PasswordStore::isSavePasswordAvailable() { return false; }

std::string PasswordStore::savePasswordUnavailableReason() { return "系统未提供密钥服务，无法保存密码"; }

bool PasswordStore::savePassword(const std::string&, const std::string&, const SecretBuffer&) { return false; }

bool PasswordStore::readPassword(const std::string&, const std::string&, SecretBuffer&) { return false; }

bool PasswordStore::removePassword(const std::string&, const std::string&) { return false; }

bool PasswordStore::storeForEntry(const std::string&, const std::string&, bool, const SecretBuffer&) { return false; }

}  // namespace orb
