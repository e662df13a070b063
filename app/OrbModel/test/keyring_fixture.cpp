// The private session bus and keyring of the saved-password tests.
#include "keyring_fixture.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "orb/passwordstore.h"

namespace orbtest {

// File-local helpers (named apart from the other files of a unity batch).
namespace keyringbus {

namespace fs = std::filesystem;

// The start limit applies twice over, once to the bus address and once to the keyring's name, so a
// full start may take up to two of them.
constexpr int kStartTimeoutMs = 10000;
constexpr int kStopTimeoutMs = 5000;

std::string MakeTempDir() {
  std::string templ = (fs::temp_directory_path() / "orb-keyring-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, hence the writable string, and makes the
  // folder with mode 0700. An empty result means failure.
  if (!mkdtemp(templ.data())) {
    return {};
  }
  return templ;
}

// The program's path on PATH (empty when it is not there).
std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With "/usr/bin:/bin" (13 characters) the first round takes 0 to 8, the second 9 to 13, and
  // start = 14 then ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// Starts `argv` with the given environment, stdin from `stdinFd` (or
// /dev/null), stdout to `stdoutFd` (or the log), stderr to the log file. The
// child gets SIGTERM when the test program dies, so a crashed test leaves no
// daemon behind.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdinFd, int stdoutFd,
            const std::string& logPath) {
  // The lookup and the two arrays are finished before the fork, because building strings allocates
  // memory, which the child may not do.
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) return -1;
  // The arrays borrow the characters of argv and env, which outlive the call. execve wants
  // non-const pointers and a null at the end.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  pid_t pid = fork();
  // The parent returns at once. It gets a valid pid even when the exec fails later, so callers
  // must find out by other signs that the program is running.
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls from here on.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent died between fork and prctl, no death signal would come any more; a changed
  // parent pid shows that case.
  if (getppid() != parent) _exit(127);
  // O_CLOEXEC closes the original descriptors at the exec, while the copies dup2 puts on 0, 1 and
  // 2 do not carry the flag and stay open.
  int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  int in = stdinFd >= 0 ? stdinFd : open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || in < 0 || dup2(in, 0) < 0 || dup2(stdoutFd >= 0 ? stdoutFd : log, 1) < 0 || dup2(log, 2) < 0) {
    _exit(127);
  }
  execve(program.c_str(), args.data(), envp.data());
  // Reached when execve fails. _exit skips the exit handlers and stream buffers inherited from the
  // test program.
  _exit(127);
}

// Ends `pid` by SIGTERM, waits for it (bounded: SIGKILL after that) and
// reaps it.
void EndAndReap(pid_t& pid) {
  // Covers a process that was not started or has already been reaped; kill with 0 or -1 would hit
  // a whole group of processes.
  if (pid <= 0) return;
  // A pidfd becomes readable when the process ends, which allows a wait with a time limit without
  // touching SIGCHLD.
  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  kill(pid, SIGTERM);
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    if (poll(&p, 1, kStopTimeoutMs) <= 0) {
      kill(pid, SIGKILL);
    }
    close(pidfd);
  }
  int status = 0;
  // A signal may interrupt the wait; without the retry the child could stay behind as a zombie.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The caller's variable is cleared, so ending the keyring early and again in the destructor does
  // no harm to a reused pid.
  pid = -1;
}

std::string RandomText() {
  std::random_device rd;
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  // The index runs from 0 to 35, which leaves out the zero that ends the literal.
  for (int i = 0; i < 24; ++i) s.push_back(kChars[rd() % 36]);
  return s;
}

std::string ReadAll(const std::string& path) {
  // A file that cannot be opened reads as empty text.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A libsecret view of the bus apart from the store under test.
struct SecretsClient {
  GMainContext* context = g_main_context_new();
  SecretService* service = nullptr;

  // On the session bus named by DBUS_SESSION_BUS_ADDRESS (the test's).
  SecretsClient() {
    // While this context is the thread's default, the proxy ties its callbacks to it, so they run
    // when this struct iterates and not in the default main loop.
    g_main_context_push_thread_default(context);
    // A new proxy instead of libsecret's shared one, which could still belong to the bus of an
    // earlier test.
    auto* proxy = g_initable_new(SECRET_TYPE_SERVICE, nullptr, nullptr, "flags", SECRET_SERVICE_OPEN_SESSION, nullptr);
    service = proxy ? SECRET_SERVICE(proxy) : nullptr;
    // GDBus by default ends the process when the session bus goes away, and these tests end their
    // bus on purpose.
    if (service) g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), FALSE);
    g_main_context_pop_thread_default(context);
  }
  ~SecretsClient() {
    g_main_context_push_thread_default(context);
    if (service) g_object_unref(service);
    // Releasing the service can leave callbacks queued in the context; they are run off before it
    // is dropped.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // The attribute tables of the items of the login-password schema (with
  // `user` when not empty), each as sorted "name=value" texts.
  std::vector<std::vector<std::string>> search(const std::string& user) {
    std::vector<std::vector<std::string>> out;
    // No service gives an empty list, so to a caller an unreachable keyring looks like one without
    // items.
    if (!service) return out;
    // The table has no free functions: keys and values are borrowed, and `user` has to live until
    // the search is over.
    GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attrs, const_cast<char*>("xdg:schema"), const_cast<char*>(orb::PasswordStore::kSchemaName));
    if (!user.empty()) g_hash_table_insert(attrs, const_cast<char*>("user"), const_cast<char*>(user.c_str()));
    g_main_context_push_thread_default(context);
    // SECRET_SEARCH_ALL is needed because a search otherwise stops at the first match. The secrets
    // themselves are not loaded; attributes are enough here.
    GList* items = secret_service_search_sync(service, nullptr, attrs, SECRET_SEARCH_ALL, nullptr, nullptr);
    for (GList* l = items; l; l = l->next) {
      GHashTable* itemAttrs = secret_item_get_attributes(SECRET_ITEM(l->data));
      std::vector<std::string> row;
      GHashTableIter it;
      gpointer k, v;
      g_hash_table_iter_init(&it, itemAttrs);
      while (g_hash_table_iter_next(&it, &k, &v)) {
        row.push_back(std::string(static_cast<const char*>(k)) + "=" + static_cast<const char*>(v));
      }
      // A hash table has no fixed order, so the texts are sorted to make rows comparable.
      std::sort(row.begin(), row.end());
      out.push_back(std::move(row));
      // The attribute table is handed over with a reference that the caller has to give back.
      g_hash_table_unref(itemAttrs);
    }
    g_list_free_full(items, g_object_unref);
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_hash_table_unref(attrs);
    return out;
  }
};

// No test of this program reaches the session bus of the user who runs it
// (nor, through it, the user's keyring): the bus is named only by the tests
// that start one of their own; every other test finds no bus there.
class NoUserSessionBus : public ::testing::Environment {
 public:
  void SetUp() override {
    // The last argument overwrites a value from the user's own session.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orbmodel-tests-no-session-bus", 1);
  }
};
// Registered while statics are set up, so it is in place before the tests run. GoogleTest takes
// ownership of the object; the constant exists just to make the call happen.
[[maybe_unused]] ::testing::Environment* const kNoUserSessionBus =
    ::testing::AddGlobalTestEnvironment(new NoUserSessionBus);

}  // namespace keyringbus

// Failures do not throw: error_ gets a text and the rest is skipped. The bus goes first because
// the keyring needs its address.
PrivateSessionBus::PrivateSessionBus(bool withKeyring, const std::string& home) {
  dir_ = keyringbus::MakeTempDir();
  if (dir_.empty()) {
    error_ = "no temporary folder";
    return;
  }
  // A home given by the caller stays after this object is gone, so that a second bus can work on
  // the same keyring files; the default one lies in dir_ and is removed with it.
  home_ = home.empty() ? dir_ + "/home" : home;
  std::error_code ec;
  std::filesystem::create_directories(home_, ec);
  std::filesystem::create_directories(dir_ + "/run", ec);
  // A runtime folder must belong to its user alone, with mode 0700.
  std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all, ec);
  if (!startBus()) return;
  if (withKeyring && !startKeyring()) return;
}

PrivateSessionBus::~PrivateSessionBus() {
  // The keyring ends while its bus still runs, and both have ended before their files are removed.
  keyringbus::EndAndReap(keyringPid_);
  keyringbus::EndAndReap(busPid_);
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

// The bus keeps running, which gives a test a session without a secrets service.
void PrivateSessionBus::stopKeyring() { keyringbus::EndAndReap(keyringPid_); }

bool PrivateSessionBus::startBus() {
  const std::string conf = dir_ + "/bus.conf";
  {
    // The inner block closes the stream, so the text is on disk before the daemon reads it.
    std::ofstream out(conf);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir="
        << dir_
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return false;
  }
  const char* path = getenv("PATH");
  // The environment is built from nothing, so no variable of the user's session except PATH
  // reaches the daemon.
  std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=" + home_,
                                  "XDG_RUNTIME_DIR=" + dir_ + "/run", "LANG=C"};
  // --nofork keeps the pid that was spawned as the daemon's own; the address comes through the
  // pipe as its standard output.
  busPid_ = keyringbus::Spawn({"dbus-daemon", "--config-file=" + conf, "--nofork", "--print-address=1"}, env, -1,
                              fds[1], dir_ + "/dbus.log");
  // With our copy of the write end closed, a daemon that dies shows as end of file here instead of
  // a wait until the deadline.
  close(fds[1]);
  if (busPid_ <= 0) {
    close(fds[0]);
    error_ = "dbus-daemon did not start";
    return false;
  }
  std::string line;
  // One deadline covers the whole line: the time left is worked out again for each read, as the
  // address may arrive in pieces.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(keyringbus::kStartTimeoutMs);
  while (line.find('\n') == std::string::npos) {
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    pollfd p{fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, size_t(n));
  }
  close(fds[0]);
  auto nl = line.find('\n');
  if (nl == std::string::npos) {
    error_ = "dbus-daemon gave no address: " + keyringbus::ReadAll(dir_ + "/dbus.log");
    return false;
  }
  address_ = line.substr(0, nl);
  return true;
}

bool PrivateSessionBus::startKeyring() {
  int fds[2];
  // A socket pair instead of a pipe, since send with MSG_NOSIGNAL works on sockets alone; a daemon
  // that died early then gives an error and not a SIGPIPE.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    error_ = "no socket pair";
    return false;
  }
  const char* path = getenv("PATH");
  std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                  "HOME=" + home_,
                                  "XDG_DATA_HOME=" + home_ + "/.local/share",
                                  "XDG_CONFIG_HOME=" + home_ + "/.config",
                                  "XDG_CACHE_HOME=" + home_ + "/.cache",
                                  "XDG_RUNTIME_DIR=" + dir_ + "/run",
                                  "DBUS_SESSION_BUS_ADDRESS=" + address_,
                                  "LANG=C"};
  // With --unlock the daemon takes the password from its standard input, which is the other end of
  // the pair.
  keyringPid_ = keyringbus::Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, env,
                                  fds[1], -1, dir_ + "/keyring.log");
  close(fds[1]);
  if (keyringPid_ <= 0) {
    close(fds[0]);
    error_ = "gnome-keyring-daemon did not start";
    return false;
  }
  // The keyring's own password: never empty (an empty one keeps the items
  // in the clear), and not the one of any test item.
  const std::string unlock = "unlock-" + keyringbus::RandomText();
  bool written = send(fds[0], unlock.data(), unlock.size(), MSG_NOSIGNAL) == ssize_t(unlock.size());
  // Closing our end is what marks the end of the password; no newline is sent.
  close(fds[0]);
  if (!written) {
    error_ = "gnome-keyring-daemon took no password";
    return false;
  }
  // A started process is not yet a usable keyring, so success waits for its name on the bus.
  return waitForSecretsName();
}

// Waits (bounded) until the keyring owns org.freedesktop.secrets on the bus.
bool PrivateSessionBus::waitForSecretsName() {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GError* err = nullptr;
  // A connection of its own to address_, because the environment variable does not name this bus
  // yet.
  GDBusConnection* connection =
      g_dbus_connection_new_for_address_sync(address_.c_str(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &err);
  bool appeared = false;
  bool timedOut = false;
  if (connection) {
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    // The watch also reports a name that is already owned, so it does not matter whether the
    // keyring was faster than this call.
    guint watch = g_bus_watch_name_on_connection(
        connection, "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { *static_cast<bool*>(data) = true; }, nullptr,
        &appeared, nullptr);
    // The loop below blocks in the context, so the time limit has to be a source in that same
    // context to wake it.
    GSource* timeout = g_timeout_source_new(keyringbus::kStartTimeoutMs);
    g_source_set_callback(
        timeout,
        [](gpointer data) -> gboolean {
          *static_cast<bool*>(data) = true;
          return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(timeout, context);
    while (!appeared && !timedOut) g_main_context_iteration(context, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    // The watch and the timeout point at local flags, so both are removed before the function
    // returns.
    g_bus_unwatch_name(watch);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  } else {
    g_clear_error(&err);
  }
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (!appeared) {
    error_ = "the keyring did not come on the bus: " + keyringbus::ReadAll(dir_ + "/keyring.log");
  }
  return appeared;
}

std::vector<std::string> PrivateSessionBus::loginPasswordItems() const {
  std::vector<std::string> out;
  keyringbus::SecretsClient client;
  for (const auto& row : client.search({})) {
    std::string server, user;
    // rfind at position 0 is a test for the prefix; "server=" has 7 characters and "user=" has 5.
    // An item without one of them leaves that side of the slash empty.
    for (const auto& kv : row) {
      if (kv.rfind("server=", 0) == 0) server = kv.substr(7);
      if (kv.rfind("user=", 0) == 0) user = kv.substr(5);
    }
    out.push_back(server + "/" + user);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> PrivateSessionBus::itemAttributes(const std::string& user) const {
  keyringbus::SecretsClient client;
  auto rows = client.search(user);
  // No match and several matches both give an empty list, so a duplicate item fails a test instead
  // of hiding behind the first.
  if (rows.size() != 1) return {};
  return rows.front();
}

std::vector<std::string> FilesHolding(const std::string& root, const std::string& needle) {
  std::vector<std::string> out;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator
           it(root, std::filesystem::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    // symlink_status looks at the link itself, so links are skipped and a file is not reported
    // through a second name or from outside the root.
    if (!std::filesystem::is_regular_file(it->symlink_status(sec))) continue;
    if (keyringbus::ReadAll(it->path().string()).find(needle) != std::string::npos) out.push_back(it->path().string());
  }
  return out;
}

void KeyringTest::SetUp() {
  bus_ = std::make_unique<PrivateSessionBus>(withKeyring());
  ASSERT_EQ(bus_->error(), "");
  // The old address is saved before it is replaced, along with whether there was one, since unset
  // and empty mean different things to a D-Bus client.
  const char* old = getenv("DBUS_SESSION_BUS_ADDRESS");
  hadAddress_ = old != nullptr;
  oldAddress_ = old ? old : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
}

void KeyringTest::TearDown() {
  if (hadAddress_) {
    setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // The bus ends after the variable has stopped naming it.
  bus_.reset();
}

}  // namespace orbtest
