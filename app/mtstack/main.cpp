// mtstack: brings up the platform and the terminal stack (service manager,
// bus, configuration service, terminal service, security, access gateway, APS
// client, with the linked-in components registered) and then the RTC media
// bridge (a child process, restarted when it ends), and then the client API
// with its session 1 (the desktop's session, logged in at the access gateway
// with the inner password of the run) and the service modules, all through
// the desktop's adapter owner (CMtEntityCtrl) as the desktop starts them;
// runs until SIGINT or SIGTERM, then ends the API, stops the bridge, the
// stack and the platform and exits 0. Each start and stop step is printed.
// One mtstack runs per base (a lock on it); a base in use or a failed start
// step ends it with status 1.

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "mtaccess/mtaccess.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/mtapi.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtapimsghandler.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtstackctrl/mtstackctrl.h"
#include "mtutils/mtutils.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

constexpr const char* kUsage =
    "usage: mtstack [--base DIR] [--shell-port N] [--help]\n"
    "Runs the terminal stack until SIGINT or SIGTERM.\n"
    "  --base DIR        configuration and log base (default $XDG_DATA_HOME/mtstack\n"
    "                    or ~/.local/share/mtstack; created when missing; at most\n"
    "                    126 characters)\n"
    "  --shell-port N    open the debug shell on 127.0.0.1 port N (off unless given;\n"
    "                    exit status 1 when that port is in use;\n"
    "                    needs credentials: MTSTACK_SHELL_USER and MTSTACK_SHELL_PASSWORD,\n"
    "                    or DIR/shell.cred with the user and the password on two lines,\n"
    "                    owned by you and not readable by others, mode 0600)\n"
    "  --help            show this text\n"
    "Exit status: 0 after a stop by signal; 1 when the base is in use by another\n"
    "mtstack or cannot be used, a step of the stack start failed or the stop did\n"
    "not end in time; 2 for a usage error.\n";

// The base directories keep at most 127 characters; mtstack takes at most
// 126, as it always has.
constexpr size_t kMaxBaseLen = 126;

struct Options {
  std::string base;
  int shell_port = 0;  // 0: shell off
};

// 0 run, 1 done (help), 2 usage error.
int ParseArgs(int argc, char** argv, Options* opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "mtstack: %s needs a value\n", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (arg == "--base") {
      const char* v = value("--base");
      if (!v || !*v) return 2;
      opt->base = v;
    } else if (arg == "--shell-port") {
      const char* v = value("--shell-port");
      if (!v) return 2;
      char* end = nullptr;
      errno = 0;
      const long port = std::strtol(v, &end, 10);
      if (errno != 0 || end == v || *end != '\0' || port < 1 || port > 65535) {
        std::fprintf(stderr, "mtstack: --shell-port wants a port from 1 to 65535, not \"%s\"\n", v);
        return 2;
      }
      opt->shell_port = static_cast<int>(port);
    } else {
      std::fprintf(stderr, "mtstack: unknown option \"%s\"\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

std::string DefaultBase() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/mtstack";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/mtstack";
  return {};
}

// mkdir -p with mode 0700 for what it creates.
bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string part;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    part = path.substr(0, pos);
    if (part.empty()) continue;
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The shell account given in the environment, taken at the very start of
// main: the password leaves the environment before anything is started, so
// that no child (the media bridge first) inherits it.
struct EnvAccount {
  std::string user;
  std::string password;
};

EnvAccount TakeEnvAccount() {
  EnvAccount account;
  const char* env_user = std::getenv("MTSTACK_SHELL_USER");
  const char* env_password = std::getenv("MTSTACK_SHELL_PASSWORD");
  if (env_user) account.user = env_user;
  if (env_password) {
    account.password = env_password;
    // The environment's copy is wiped as well as removed.
    std::fill(const_cast<char*>(env_password), const_cast<char*>(env_password) + std::strlen(env_password), '\0');
  }
  unsetenv("MTSTACK_SHELL_PASSWORD");
  return account;
}

// The shell account: the environment first (taken at start), else
// BASE/shell.cred, which must be a regular file of ours that nobody else can
// read or write.
bool ReadCredentials(const std::string& base, const EnvAccount& env, std::string* user, std::string* password) {
  if (!env.user.empty() && !env.password.empty()) {
    *user = env.user;
    *password = env.password;
    return true;
  }
  const std::string path = base + "/shell.cred";
  const int fd = ZurOpenPrivateFile(path.c_str());
  if (fd < 0) {
    if (errno == EPERM) {
      std::fprintf(stderr, "mtstack: %s must be a file of yours with mode 0600; ignored\n", path.c_str());
    } else if (errno != ENOENT) {
      std::fprintf(stderr, "mtstack: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    }
    return false;
  }
  FILE* f = fdopen(fd, "r");
  if (!f) {
    close(fd);
    return false;
  }
  char line[256];
  std::string* fields[] = {user, password};
  bool ok = true;
  for (std::string* field : fields) {
    if (!std::fgets(line, sizeof line, f)) {
      ok = false;
      break;
    }
    *field = line;
    while (!field->empty() && (field->back() == '\n' || field->back() == '\r' || field->back() == ' ')) {
      field->pop_back();
    }
  }
  std::memset(line, 0, sizeof line);
  std::fclose(f);
  return ok && !user->empty() && !password->empty();
}

// The shell on the port asked for. Without credentials it stays off and
// mtstack runs on; a port it cannot have is an error (false): the shell never
// opens on another port than the one asked for.
bool StartShell(const std::string& base, const EnvAccount& env, int port) {
  std::string user, password;
  if (!ReadCredentials(base, env, &user, &password)) {
    std::fprintf(stderr, "mtstack: no shell credentials configured; the debug shell stays off\n");
    return true;
  }
  if (user.size() > 19 || password.size() > 19) {
    std::fprintf(stderr, "mtstack: shell user name and password are limited to 19 characters; the shell stays off\n");
    return true;
  }
  ZurSetTelnetUserPwd(user.c_str(), password.c_str());
  std::fill(password.begin(), password.end(), '\0');
  // The platform falls back from a port it cannot have to a range of its
  // own: the launcher's range is the asked port alone.
  const auto asked = static_cast<uint16_t>(port);
  if (ZurTelSvrSetPortRange(asked, asked) != 0 || ZurTelSvrSetPort(asked) != 0 || ZurTelSvrStart() != 0) {
    std::fprintf(stderr, "mtstack: the debug shell cannot listen on 127.0.0.1:%d (in use?); not starting\n", port);
    return false;
  }
  std::printf("mtstack: debug shell on 127.0.0.1:%u\n", static_cast<unsigned>(ZurTelSvrPort()));
  return true;
}

// One mtstack per base: an exclusive flock on BASE/mtstack.lock, held until
// the process ends (the kernel releases it then, after a crash too). The
// file names the holder's process id for a second mtstack to report. The
// descriptor to keep open, or -1 after a message when the base is taken or
// cannot be locked.
int LockBase(const std::string& base) {
  const std::string path = base + "/mtstack.lock";
  bool writable = true;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    // A read-only base that has its lock file can still be locked; what the
    // stack cannot write there it reports itself.
    writable = false;
    fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    std::fprintf(stderr, "mtstack: cannot lock the base %s (%s: %s)\n", base.c_str(), path.c_str(),
                 std::strerror(errno));
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      char text[24] = {};
      const ssize_t n = pread(fd, text, sizeof text - 1, 0);
      const long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
      if (pid > 0) {
        std::fprintf(stderr, "mtstack: the base %s is in use by another mtstack, process %ld\n", base.c_str(), pid);
      } else {
        std::fprintf(stderr, "mtstack: the base %s is in use by another mtstack\n", base.c_str());
      }
    } else {
      std::fprintf(stderr, "mtstack: cannot lock the base %s (%s: %s)\n", base.c_str(), path.c_str(),
                   std::strerror(errno));
    }
    close(fd);
    return -1;
  }
  if (writable) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      std::fprintf(stderr, "mtstack: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    }
  }
  return fd;
}

// What the stack leaves to the end of the process, after its stop or a failed
// start: the data store, the log client, then the platform with the access
// gateway and the APS client, and last the platform's log file.
void EndAfterStack() {
  mtDscQuit();
  QuitDSS();
  mtLogStop();
  ZurQuit();
  ZurCloseLogFile();
}

// The bridge program lies next to mtstack's own executable.
std::string BridgeProgram() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string path(self, static_cast<size_t>(n));
  const auto slash = path.rfind('/');
  return path.substr(0, slash + 1) + "mtrtcmp";
}

// Progress lines: every start and stop step of the stack.
void PrintStep(const char* step) {
  std::printf("mtstack: step %s\n", step);
  std::fflush(stdout);
}

// The terminal record of this launcher.
TTerminalInfo_Api LauncherRecord() {
  TTerminalInfo_Api record{};
  record.emModel = 1;  // emOrbWindows: the desktop client
  std::snprintf(record.achModelName, sizeof record.achModelName, "%s", "mtstack");
  std::snprintf(record.achSoftwareVer, sizeof record.achSoftwareVer, "%s", "V1.0.0");
  return record;
}

// ---- the client API and session 1, through the adapter owner ----------------

// How long the start waits for session 1's login result (the gateway
// answers at once; the session's own handshake time-out is 4 s).
constexpr auto kLoginWait = std::chrono::seconds(10);

// The edition's RTC flag: this stack has the RTC service.
constexpr int32_t kRtcEdition = 1;

// Session 1's login result, as the owner posts it (notification "1025").
struct LoginResult {
  std::mutex lock;
  std::condition_variable arrived;
  bool done = false;
  TMtcLoginRet_Api ret{};
};
LoginResult g_login;

// The observer of "1025" (on a queue's thread): the first result is kept for
// the start to print.
void OnLoginNote(const mtc::platform::Notification& note) {
  TMtcLoginRet_Api ret{};
  const mtc::platform::Box* box = note.userInfo ? note.userInfo->find("TMtcLoginRet_Api") : nullptr;
  if (box != nullptr) (void)box->get(&ret);
  {
    std::lock_guard<std::mutex> g(g_login.lock);
    if (g_login.done) return;
    g_login.ret = ret;
    g_login.done = true;
  }
  g_login.arrived.notify_all();
}

// The owner's report from entry `from` on: each step printed as a step line,
// the session's login left to its notification, its loss printed as the
// session's end. The first failed step in *failed (when given and not set
// yet). The number of entries.
size_t PrintReport(const CMtEntityCtrl& owner, size_t from, mtc::ctrl::StartStep* failed, bool* anyFailed) {
  const std::vector<mtc::ctrl::StartStep> report = owner.StartReport();
  for (size_t i = from; i < report.size(); ++i) {
    const mtc::ctrl::StartStep& step = report[i];
    const bool session = step.name.rfind("session ", 0) == 0;
    if (session && step.name.size() > 5 && step.name.compare(step.name.size() - 5, 5, " loss") == 0) {
      std::printf("mtstack: %s ended\n", step.name.substr(0, step.name.size() - 5).c_str());
      continue;
    }
    if (session) continue;
    PrintStep(step.name.c_str());
    if (!step.ok && anyFailed != nullptr && !*anyFailed) {
      *anyFailed = true;
      if (failed != nullptr) *failed = step;
    }
  }
  std::fflush(stdout);
  return report.size();
}

}  // namespace

int main(int argc, char** argv) {
  EnvAccount env_account = TakeEnvAccount();
  // The console prints write into standard output's buffer without a flush
  // of their own: whoever reads this program's output (a terminal, a pipe to
  // a supervisor or a test) gets each line as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options opt;
  const int parsed = ParseArgs(argc, argv, &opt);
  if (parsed == 1) return 0;
  if (parsed == 2) return 2;
  // Everything mtstack makes (configuration, secrets, tokens, logs) is the
  // owner's alone, whatever the mode of the base or the caller's umask.
  umask(077);
  if (opt.base.empty()) opt.base = DefaultBase();
  if (opt.base.empty()) {
    std::fprintf(stderr, "mtstack: no base directory: give --base DIR or set HOME\n");
    return 1;
  }
  if (opt.base.size() > kMaxBaseLen) {
    std::fprintf(stderr, "mtstack: the base directory path is longer than %zu characters\n", kMaxBaseLen);
    return 1;
  }
  const std::string log_dir = opt.base + "/log";
  if (!MakeDirs(opt.base) || !MakeDirs(log_dir)) {
    std::fprintf(stderr, "mtstack: cannot create %s: %s\n", log_dir.c_str(), std::strerror(errno));
    return 1;
  }
  const int base_lock = LockBase(opt.base);  // held until the process ends
  if (base_lock < 0) return 1;
  // The gateway's inner password for this run: session 1 logs in with it.
  char inner_pwd[mtc::ctrl::kInnerPwdLen + 1] = {};
  if (!mtc::ctrl::MakeInnerPwd(inner_pwd) || !MtAccessSetInnerPwd(inner_pwd)) {
    mtWipeBytes(inner_pwd, sizeof inner_pwd);
    std::fprintf(stderr, "mtstack: no inner password could be made for the client API session\n");
    return 1;
  }

  // Every thread the platform starts inherits this mask, so the two stop
  // signals reach only the sigwait below (the adapters' queue threads too:
  // the owner is made after it).
  sigset_t stop_signals;
  ZurBlockStopSignals(&stop_signals);

  TZurInitParam param;
  ZurInitParamDefault(&param);
  param.pchModuleName = "mtstack";
  const uint32_t rc = ZurInitEx(&param);
  if (rc != ZUR_INIT_OK) {
    mtWipeBytes(inner_pwd, sizeof inner_pwd);
    std::fprintf(stderr, "mtstack: platform start-up failed (code %u)\n", rc);
    return 1;
  }
  // The platform's warnings and errors (failed shell logins among them).
  ZurOpenLogFileEx(log_dir.c_str(), "mtstack.log", 2048, 5);

  // The desktop's start: the adapter owner, which keeps the inner password
  // only until it has made the session.
  CMtEntityCtrl::CreateInstance();
  CMtEntityCtrl& owner = *MtEntityPtr();
  const bool pwd_taken = owner.SetInnerPwd(inner_pwd);
  mtWipeBytes(inner_pwd, sizeof inner_pwd);
  if (!pwd_taken) {
    std::fprintf(stderr, "mtstack: no inner password could be made for the client API session\n");
    return 1;
  }
  // Configuration under BASE/conf/, the component log in BASE/log/mtlog.txt
  // (the path table joins its paths below the base with one "/"), set
  // through the configuration adapter as the desktop sets them.
  (void)owner.GetConfigCtrl()->SetMtBasePath(opt.base.c_str(), 0);
  (void)owner.GetConfigCtrl()->SetMtBasePath(opt.base.c_str(), 1);
  MtStackSetStepObserver(&PrintStep);
  std::printf("mtstack: starting the stack\n");
  std::fflush(stdout);
  const TTerminalInfo_Api record = LauncherRecord();
  owner.MtStart(&record);
  if (owner.FailedStep() != nullptr) {
    // The stack stopped what it had started; the rest ends as after a stop.
    const char* step = MtStackFailedStep();
    std::fprintf(stderr, "mtstack: the stack did not start: %s failed (see %s/mtlog.txt)\n",
                 step != nullptr ? step : "its start", log_dir.c_str());
    MtStackSetStepObserver(nullptr);
    EndAfterStack();
    return 1;
  }
  size_t reported = owner.StartReport().size();

  // The RTC media bridge, once the stack runs, in a process of its own: what
  // the media library does with a peer's media ends only that process. Its
  // watch ends the call and starts a new bridge when it ends. A first bridge
  // that does not come up stops mtstack again (status 1).
  PrintStep("MtRtcMpStart");
  mtrtcmphost::BridgeProcessOptions bridge_options;
  bridge_options.program = BridgeProgram();
  bridge_options.logDir = log_dir;  // its component log: BASE/log/mtrtcmp.txt
  bridge_options.args = {"--base-dir", opt.base};  // its diagnostic files under BASE
  mtrtcmphost::BridgeProcess bridge(bridge_options);
  const bool bridge_ok = bridge.Start();
  if (!bridge_ok) std::fprintf(stderr, "mtstack: the RTC media bridge did not start (%s)\n", bridge_options.program.c_str());

  // The client API, its packages and session 1, then the service modules,
  // as the desktop starts them; a step of the owner's start that fails
  // stops mtstack again (status 1). A login the gateway refuses is reported
  // and mtstack runs on.
  bool api_ok = false;
  bool api_started = false;
  if (bridge_ok) {
    RegisterEventObserver(1025, &g_login, &OnLoginNote);
    PrintStep("CreateApiInstances");
    owner.CreateApiInstances(0);
    api_started = true;
    mtc::ctrl::StartStep failed;
    bool any_failed = false;
    reported = PrintReport(owner, reported, &failed, &any_failed);
    if (any_failed) {
      std::fprintf(stderr, "mtstack: the client API did not start: %s failed (code %u)\n", failed.name.c_str(),
                   static_cast<unsigned>(failed.code));
    } else {
      std::unique_lock<std::mutex> g(g_login.lock);
      if (!g_login.arrived.wait_for(g, kLoginWait, [] { return g_login.done; })) {
        std::fprintf(stderr, "mtstack: session 1 has no login result after %lld s\n",
                     static_cast<long long>(kLoginWait.count()));
      } else if (g_login.ret.dwResult == 1) {
        std::printf("mtstack: session 1 logged in\n");
        std::fflush(stdout);
      } else {
        std::fprintf(stderr, "mtstack: session 1 was not logged in (result %u, reason %u)\n",
                     static_cast<unsigned>(g_login.ret.dwResult), static_cast<unsigned>(g_login.ret.dwLoginErrReason));
      }
      g.unlock();
      // The module requests; each module's start shows as its own step
      // once the service manager runs it.
      PrintStep("EnableServiceModules");
      owner.EnableServiceModules(kRtcEdition, 0);
      any_failed = false;
      for (const mtc::ctrl::StartStep& step : owner.StartReport()) {
        if (!step.ok && !any_failed && step.name.rfind("SrvStartCmd ", 0) == 0) {
          any_failed = true;
          std::fprintf(stderr, "mtstack: the module request %s failed (code %u)\n", step.name.c_str(),
                       static_cast<unsigned>(step.code));
        }
      }
      reported = owner.StartReport().size();
      api_ok = !any_failed;
    }
  }

  // A shell port that cannot be had stops mtstack again (status 1).
  const bool shell_ok = api_ok && (opt.shell_port == 0 || StartShell(opt.base, env_account, opt.shell_port));
  std::fill(env_account.password.begin(), env_account.password.end(), '\0');
  if (shell_ok) {
    std::printf("mtstack: running (base %s)\n", opt.base.c_str());
    std::fflush(stdout);

    int sig = 0;
    while (sigwait(&stop_signals, &sig) != 0) {
    }
    std::printf("mtstack: %s received, stopping\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
    std::fflush(stdout);
  }

  // The API and its session end first, then the bridge, while the stack
  // they post to still runs; then the stack.
  if (api_started) {
    PrintStep("DestroyApiInstances");
    owner.DestroyApiInstances();
    reported = PrintReport(owner, reported, nullptr, nullptr);
    UnregisterEventObserver(1025, &g_login);
  }
  PrintStep("MtRtcMpStop");
  const bool bridge_stopped = bridge.Stop();
  if (!bridge_stopped) std::fprintf(stderr, "mtstack: the RTC media bridge did not end in time\n");
  owner.MtStop();
  MtStackSetStepObserver(nullptr);
  bool stopped = false;
  for (const mtc::ctrl::StartStep& step : owner.StartReport()) {
    if (step.name == "MtStackStop") stopped = step.ok;
  }
  if (!stopped) std::fprintf(stderr, "mtstack: an application of the stack did not end in time\n");
  EndAfterStack();
  std::printf("mtstack: stopped\n");
  std::fflush(stdout);
  return stopped && bridge_stopped && shell_ok ? 0 : 1;
}
