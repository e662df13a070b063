// Saved login passwords in the Secret Service, through libsecret on GLib's
// session-bus connection (kept from ending the process when the bus goes
// away). The service is found again after a failed call.
#include "orb/passwordstore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "orb/secretbuffer.h"

namespace orb {

// File-local helpers (named apart from the other sources of a unity batch).
namespace secretstore {

// The texts of the login page next to the disabled "save password".
constexpr const char* kReasonNoBus = "未连接到桌面会话总线，无法保存密码";
constexpr const char* kReasonNoService = "系统未提供密钥服务（Secret Service），无法保存密码";
constexpr const char* kReasonFailed = "密钥服务无法访问，无法保存密码";

const SecretSchema* loginPasswordSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = PasswordStore::kSchemaName;
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {PasswordStore::kServerAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {PasswordStore::kUserAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// The attributes of one item; the texts stay owned by the caller.
struct Attributes {
  GHashTable* table;
  Attributes(const std::string& server, const std::string& user) : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>(PasswordStore::kServerAttribute), const_cast<char*>(server.c_str()));
    g_hash_table_insert(table, const_cast<char*>(PasswordStore::kUserAttribute), const_cast<char*>(user.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

// Whether the session names its bus: DBUS_SESSION_BUS_ADDRESS, or the
// user's bus socket in XDG_RUNTIME_DIR. Without either GLib would try to
// start a bus of its own (dbus-launch) that outlives the program.
bool sessionBusNamed() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') {
    return false;
  }
  struct stat st {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() { g_clear_error(&error); }
  GError** out() {
    g_clear_error(&error);
    return &error;
  }
};

}  // namespace secretstore

struct PasswordStore::Impl {
  std::mutex mutex;
  // The context that owns the proxy's signal sources;
  // it is pushed around every call and drained after it.
  GMainContext* context = g_main_context_new();
  SecretService* service = nullptr;
  std::string reason = secretstore::kReasonNoService;

  ~Impl() {
    disconnect();
    g_main_context_unref(context);
  }

  void drain() {
    while (g_main_context_iteration(context, FALSE)) {
    }
  }

  void disconnect() {
    g_main_context_push_thread_default(context);
    if (service) {
      g_object_unref(service);
      service = nullptr;
    }
    drain();
    g_main_context_pop_thread_default(context);
  }

  // Connects and opens a session with the service when there is none (or
  // the last one broke). NO with `reason` set when the service is not there.
  bool ensure() {
    if (service && !g_dbus_connection_is_closed(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)))) {
      return true;
    }
    disconnect();
    if (!secretstore::sessionBusNamed()) {
      reason = secretstore::kReasonNoBus;
      return false;
    }
    secretstore::ErrorHolder err;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, err.out());
    if (!address) {
      reason = secretstore::kReasonNoBus;
      return false;
    }
    g_free(address);
    g_main_context_push_thread_default(context);
    auto* proxy = g_initable_new(SECRET_TYPE_SERVICE, nullptr, err.out(), "flags", SECRET_SERVICE_NONE, nullptr);
    bool busMissing = !proxy && err.error && err.error->domain != G_DBUS_ERROR;
    if (proxy) {
      service = SECRET_SERVICE(proxy);
      // The session bus going away must not end the process: the store
      // answers "unavailable" instead.
      g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), FALSE);
      if (!secret_service_ensure_session_sync(service, nullptr, err.out())) {
        g_object_unref(service);
        service = nullptr;
      }
    }
    drain();
    g_main_context_pop_thread_default(context);
    if (!service) {
      reason = busMissing ? secretstore::kReasonNoBus : secretstore::kReasonNoService;
      return false;
    }
    reason.clear();
    return true;
  }

  // After a failed call the service is dropped: the next call connects
  // and opens a session again (and finds out whether it is still there).
  void failed() {
    disconnect();
    reason = secretstore::kReasonFailed;
  }

  bool store(const std::string& server, const std::string& user, const char* data, size_t size) {
    if (!ensure()) {
      return false;
    }
    secretstore::Attributes attrs(server, user);
    std::string label = "Orb login password for " + user + " at " + server;
    SecretValue* value = secret_value_new(data, gssize(size), "text/plain");
    secretstore::ErrorHolder err;
    g_main_context_push_thread_default(context);
    gboolean ok = secret_service_store_sync(service, secretstore::loginPasswordSchema(), attrs.table,
                                            SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, err.out());
    secret_value_unref(value);
    drain();
    g_main_context_pop_thread_default(context);
    if (!ok) {
      failed();
    }
    return ok;
  }

  // Calls `take` with the password bytes while the item's value is alive.
  template <class Take>
  bool lookup(const std::string& server, const std::string& user, Take&& take) {
    if (!ensure()) {
      return false;
    }
    secretstore::Attributes attrs(server, user);
    secretstore::ErrorHolder err;
    g_main_context_push_thread_default(context);
    SecretValue* value =
        secret_service_lookup_sync(service, secretstore::loginPasswordSchema(), attrs.table, nullptr, err.out());
    drain();
    g_main_context_pop_thread_default(context);
    if (!value) {
      if (err.error) {
        failed();
      }
      return false;
    }
    gsize size = 0;
    const gchar* data = secret_value_get(value, &size);
    bool found = data != nullptr && size > 0;
    if (found) {
      take(data, size_t(size));
    }
    secret_value_unref(value);
    return found;
  }

  bool clear(const std::string& server, const std::string& user) {
    if (!ensure()) {
      return false;
    }
    secretstore::Attributes attrs(server, user);
    secretstore::ErrorHolder err;
    g_main_context_push_thread_default(context);
    secret_service_clear_sync(service, secretstore::loginPasswordSchema(), attrs.table, nullptr, err.out());
    drain();
    g_main_context_pop_thread_default(context);
    // FALSE without an error: there was no item, which is what was asked.
    if (err.error) {
      failed();
      return false;
    }
    return true;
  }
};

PasswordStore::PasswordStore() : impl_(std::make_unique<Impl>()) {}
PasswordStore::~PasswordStore() = default;

bool PasswordStore::isSavePasswordAvailable() {
  std::lock_guard lock(impl_->mutex);
  return impl_->ensure();
}

std::string PasswordStore::savePasswordUnavailableReason() {
  std::lock_guard lock(impl_->mutex);
  impl_->ensure();
  return impl_->reason;
}

bool PasswordStore::savePassword(const std::string& server, const std::string& user, const SecretBuffer& password) {
  if (user.empty() || password.empty()) {
    return false;
  }
  std::lock_guard lock(impl_->mutex);
  return impl_->store(server, user, password.c_str(), password.size());
}

bool PasswordStore::readPassword(const std::string& server, const std::string& user, SecretBuffer& password) {
  password.clear();
  if (user.empty()) {
    return false;
  }
  std::lock_guard lock(impl_->mutex);
  return impl_->lookup(server, user,
                       [&](const char* data, size_t size) { password.assign(std::string_view(data, size)); });
}

bool PasswordStore::removePassword(const std::string& server, const std::string& user) {
  if (user.empty()) {
    return false;
  }
  std::lock_guard lock(impl_->mutex);
  return impl_->clear(server, user);
}

bool PasswordStore::storeForEntry(const std::string& server, const std::string& user, bool savePasswordFlag,
                                  const SecretBuffer& password) {
  if (savePasswordFlag && !password.empty()) {
    return savePassword(server, user, password);
  }
  return removePassword(server, user);
}

}  // namespace orb
