// The demo profile (see demoprofile.h).

#include "shell/demoprofile.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "mtapi/apistruct_structcfg.h"
#include "mtc/ctrl/configctrl.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtdsc/mtdsc.h"
#include "mtrtcmphost/bridge_process.h"
#include "mtrtcmphost/rtchelper.h"
#include "orb/appdelegatemodel.h"
#include "orb/configfile.h"
#include "orb/plist.h"
#include "structbase.pb.h"

namespace orbui::demo {

namespace demoprofile_detail {

// The API session the desktop's adapters speak for.
constexpr uint32_t kDemoSession = 1;

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Both members are filled together by startFromArguments and emptied together by resetForTest.
struct State {
  std::optional<DemoProfile> profile;
  std::optional<DemoLogin> login;
};

// Callers hold Lock() while they touch the returned state.
State& Active() {
  static State state;
  return state;
}

// The result is false in every case, so a check can report and leave in one return statement. A
// null error pointer just drops the text.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// A member that must be a non-empty string of at most `limit` bytes.
bool TakeString(const QJsonObject& object, const char* where, const char* key, size_t limit, std::string* out,
                std::string* error) {
  // A missing key yields an undefined value, which is no string, so absence is refused here as
  // well.
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isString()) return Fail(error, std::string("demo.json: \"") + where + key + "\" is no text");
  const QByteArray bytes = value.toString().toUtf8();
  // The limit counts UTF-8 bytes, not characters: with a limit of 32, ten Chinese characters of 3
  // bytes each (30) pass and eleven (33) do not.
  if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) > limit) {
    return Fail(error, std::string("demo.json: \"") + where + key + "\" is empty or too long");
  }
  // JSON can carry an escaped NUL. Several of these values are later passed on as C strings, which
  // would end at it and differ from what was checked.
  if (bytes.contains('\0')) return Fail(error, std::string("demo.json: \"") + where + key + "\" holds a NUL");
  out->assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  return true;
}

// A member that must be an integer port (1-65535).
bool TakePort(const QJsonObject& object, const char* where, const char* key, uint16_t* out, std::string* error) {
  const QJsonValue value = object.value(QLatin1String(key));
  const double number = value.isDouble() ? value.toDouble() : -1;
  // The range is tested before the cast, so the conversion to int cannot overflow. 443 passes;
  // 443.5 becomes 443 and no longer compares equal, so it is refused, as are 0, 65536 and the text
  // "443".
  if (!value.isDouble() || number < 1 || number > 65535 || number != static_cast<double>(static_cast<int>(number))) {
    return Fail(error, std::string("demo.json: \"") + where + key + "\" is no port");
  }
  *out = static_cast<uint16_t>(number);
  return true;
}

// Only the members named.
bool OnlyMembers(const QJsonObject& object, const char* where, std::initializer_list<const char*> names,
                 std::string* error) {
  // This only finds surplus keys; a missing one is noticed by the Take functions or by Object. The
  // message names the enclosing object, not the key.
  for (const QString& key : object.keys()) {
    bool known = false;
    for (const char* name : names) known = known || key == QLatin1String(name);
    if (!known) return Fail(error, std::string("demo.json: unknown member in \"") + where + "\"");
  }
  return true;
}

// The output is written only when the member exists and is an object.
bool Object(const QJsonObject& parent, const char* key, QJsonObject* out, std::string* error) {
  const QJsonValue value = parent.value(QLatin1String(key));
  if (!value.isObject()) return Fail(error, std::string("demo.json: \"") + key + "\" is no object");
  *out = value.toObject();
  return true;
}

bool IsLoopback(const std::string& address) {
  in_addr v4{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

// Makes one level only, so the parent must exist. An existing entry is accepted if it is a real
// directory of this user; lstat does not follow a symbolic link, so a link is refused. Open modes
// are narrowed: 0755 & 077 is 055, not zero, so chmod sets 0700.
bool MakePrivateDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

// The real host with the demo's steps: the login ports and RTC over ws once
// the API is up (before the modules start, the RTC service reads its
// transport at its start), the bridge with the demo's arguments.
class DemoServiceHost : public orb::ServiceHost {
 public:
  // The profile is held by value, so the host does not depend on the global state after it is
  // made.
  DemoServiceHost(DemoProfile profile, const std::string& bridgeProgram)
      : profile_(std::move(profile)), owner_(bridgeProgram) {}
  // Stops a bridge that is still running while the members it needs are alive.
  ~DemoServiceHost() override { stopMediaBridge(); }

  void mtStart(const TTerminalInfo_Api& record) override { owner_.mtStart(record); }

  void createApiInstances() override {
    owner_.createApiInstances();
    mt::TBOOL32 tls;
    tls.set_value(false);
    (void)mtDscSetData("emMt_Cfg_RtcEnableTls", &tls);
    CMtEntityCtrl* owner = MtEntityPtr();
    // Without the configuration control the login ports stay as they are; the RTC setting above
    // has been written already.
    if (owner == nullptr || owner->GetConfigCtrl() == nullptr) return;
    TServerLoginPort_Api ports{};
    ports.dwHttpPort = profile_.apsHttpPort;
    ports.dwHttpsPort = profile_.apsHttpsPort;
    (void)owner->GetConfigCtrl()->SetServerLoginPortCfgCmd(&ports, kDemoSession);
  }

  bool startMediaBridge(const std::string& baseDir, const std::string& logDir) override {
    std::lock_guard<std::mutex> g(lock_);
    // A second call starts nothing and only reports whether the held process has a pid.
    // stopMediaBridge must empty bridge_ before another one can be started.
    if (bridge_ != nullptr) return bridge_->Pid() != 0;
    mtrtcmphost::BridgeProcessOptions options;
    options.program = owner_.bridgeProgram();
    options.logDir = logDir;
    // This assignment replaces the whole list, so it has to come before the loop that appends.
    // With base folder /b and no camera the result is --base-dir /b --loopback-candidates
    // --test-camera.
    if (!baseDir.empty()) options.args = {"--base-dir", baseDir};
    for (const std::string& arg : bridgeArguments(hasVideoDevice())) options.args.push_back(arg);
    bridge_ = std::make_unique<mtrtcmphost::BridgeProcess>(std::move(options));
    if (!bridge_->Start()) {
      // Dropping the failed object lets a later call try again instead of hitting the check above.
      bridge_.reset();
      return false;
    }
    // The helper is bound to the process object itself, so it must be unbound before that object
    // goes away, as stopMediaBridge does.
    mtrtcmphost::RtcHelper::sharedInstance().bind(*bridge_);
    return true;
  }

  void stopMediaBridge() override {
    std::unique_ptr<mtrtcmphost::BridgeProcess> bridge;
    {
      std::lock_guard<std::mutex> g(lock_);
      // Ownership is taken under the lock, while unbinding and stopping happen outside it, so a
      // slow stop does not hold up others waiting for lock_. A second call finds null and does
      // nothing.
      bridge = std::move(bridge_);
    }
    if (bridge != nullptr) {
      mtrtcmphost::RtcHelper::sharedInstance().unbind();
      (void)bridge->Stop();
    }
  }

  void mtStop() override { owner_.mtStop(); }

 private:
  DemoProfile profile_;
  orb::OwnerServiceHost owner_;
  // Guards bridge_ only.
  std::mutex lock_;
  // Null before a start, after a failed start and after a stop.
  std::unique_ptr<mtrtcmphost::BridgeProcess> bridge_;
};

}  // namespace demoprofile_detail

namespace dp = demoprofile_detail;

// Three outcomes: no value without the option, an empty string when --demo is the last argument,
// else the path. The empty string matters: readDemoProfile turns it into an error rather than an
// ordinary start. The first occurrence wins, and args[0], the program name, is skipped.
std::optional<std::string> demoPathFromArguments(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--demo") return i + 1 < args.size() ? args[i + 1] : std::string();
    // "--demo=" is 7 characters long, so --demo=/a/b gives /a/b.
    if (args[i].rfind("--demo=", 0) == 0) return args[i].substr(7);
  }
  return std::nullopt;
}

// Everything is collected in a local profile and moved out at the end, so a refused text leaves
// the caller's profile untouched.
bool parseDemoProfile(const std::string& text, DemoProfile* out, std::string* error) {
  if (text.size() > kMaxDemoFileBytes) return dp::Fail(error, "demo.json: larger than 64 KiB");
  QJsonParseError parseError{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
    return dp::Fail(error, "demo.json: no JSON object");
  }
  const QJsonObject root = doc.object();
  DemoProfile p;
  QJsonObject aps, client, account;
  // The chain stops at the first failure, whose message is the one reported. The order counts:
  // Object must fill aps, client and account before their members are checked and taken.
  if (!dp::OnlyMembers(root, "", {"aps", "ca_file", "client", "account", "meeting", "services"}, error) ||
      !dp::Object(root, "aps", &aps, error) || !dp::Object(root, "client", &client, error) ||
      !dp::Object(root, "account", &account, error) ||
      !dp::OnlyMembers(aps, "aps", {"address", "http_port", "https_port"}, error) ||
      !dp::OnlyMembers(client, "client", {"name", "secret"}, error) ||
      !dp::OnlyMembers(account, "account", {"user", "password"}, error) ||
      !dp::TakeString(aps, "aps.", "address", 64, &p.apsAddress, error) ||
      !dp::TakePort(aps, "aps.", "http_port", &p.apsHttpPort, error) ||
      !dp::TakePort(aps, "aps.", "https_port", &p.apsHttpsPort, error) ||
      !dp::TakeString(root, "", "ca_file", 4096, &p.caFile, error) ||
      !dp::TakeString(client, "client.", "name", 128, &p.clientName, error) ||
      !dp::TakeString(client, "client.", "secret", 128, &p.clientSecret, error) ||
      !dp::TakeString(account, "account.", "user", 40, &p.user, error) ||
      !dp::TakeString(account, "account.", "password", 32, &p.password, error) ||
      !dp::TakeString(root, "", "meeting", 32, &p.meeting, error)) {
    return false;
  }
  // "services": what the launcher started, for its own readers; only its type is checked here.
  if (root.contains(QLatin1String("services")) && !root.value(QLatin1String("services")).isObject()) {
    return dp::Fail(error, "demo.json: \"services\" is no object");
  }
  if (!dp::IsLoopback(p.apsAddress)) return dp::Fail(error, "demo.json: the address server is not on loopback");
  // front() has a character to read because TakeString refused an empty text.
  if (p.caFile.front() != '/') return dp::Fail(error, "demo.json: \"ca_file\" is no absolute path");
  // Digits only, so "12 34" and "+12" are refused. The number stays text, which keeps leading
  // zeros.
  if (p.meeting.find_first_not_of("0123456789") != std::string::npos) {
    return dp::Fail(error, "demo.json: \"meeting\" is no number");
  }
  *out = std::move(p);
  return true;
}

bool readDemoProfile(const std::string& path, DemoProfile* out, std::string* error) {
  if (path.empty()) return dp::Fail(error, "--demo needs the path of demo.json");
  // O_NOFOLLOW refuses a symbolic link as the last part of the path. O_NONBLOCK keeps the open
  // from waiting on a pipe without a writer, which the regular file check below then refuses.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return dp::Fail(error, "cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  std::string text;
  // Asked of the open descriptor, so the checks apply to the very file that is read, even if the
  // path is replaced meanwhile.
  bool ok = ::fstat(fd, &st) == 0;
  // Any right for group or others is refused: 0640 & 077 is 040, while 0600 and 0400 give 0.
  if (ok && (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)) {
    ::close(fd);
    return dp::Fail(error, path + " must be a file of yours with mode 0600");
  }
  if (ok && static_cast<uint64_t>(st.st_size) > kMaxDemoFileBytes) {
    ::close(fd);
    return dp::Fail(error, path + " is larger than 64 KiB");
  }
  char buffer[4096];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // Leaves the loop at the end of the file (0) and on an error, which has already cleared ok.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    // Checked again while reading because the file may grow after fstat; the text can pass the
    // limit by one buffer at most before the loop ends.
    if (text.size() > kMaxDemoFileBytes) ok = false;
  }
  ::close(fd);
  std::memset(buffer, 0, sizeof buffer);
  if (!ok) return dp::Fail(error, "cannot read " + path);
  const bool parsed = parseDemoProfile(text, out, error);
  std::fill(text.begin(), text.end(), '\0');
  return parsed;
}

// Empty when HOME is unset or not absolute, which startFromArguments treats as a failure.
// HOME=/home/u gives /home/u/.local/state/orb-demo.
std::string demoHome() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/state/orb-demo";
}

// Looks only for a matching device node and opens none. A pattern without a match makes glob
// return nonzero, hence false.
bool hasVideoDevice() {
  glob_t found{};
  const bool any = ::glob("/dev/video*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  ::globfree(&found);
  return any;
}

std::vector<std::string> bridgeArguments(bool haveCamera) {
  std::vector<std::string> args = {"--loopback-candidates"};
  if (!haveCamera) args.emplace_back("--test-camera");
  return args;
}

// Has to run before other threads start or read these settings, since it changes the process
// environment. The active state is filled last, so a failure activates no profile, though folders
// and some XDG variables may already be set.
DemoStart startFromArguments(const std::vector<std::string>& args, std::string* error) {
  const std::optional<std::string> path = demoPathFromArguments(args);
  if (!path) return DemoStart::kNone;
  DemoProfile profile;
  if (!readDemoProfile(*path, &profile, error)) return DemoStart::kFailed;
  const std::string root = demoHome();
  if (root.empty()) {
    dp::Fail(error, "the demo profile needs HOME");
    return DemoStart::kFailed;
  }
  const std::string home = std::getenv("HOME");
  // Listed from parent to child because mkdir makes one level at a time. Existing folders are
  // accepted here with their modes unchanged; the stricter check of the demo's own root follows
  // below.
  for (const std::string& dir : {home + "/.local", home + "/.local/state", root}) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      dp::Fail(error, "cannot make " + dir + ": " + std::strerror(errno));
      return DemoStart::kFailed;
    }
  }
  struct XdgHome {
    const char* variable;
    const char* folder;
  };
  for (const XdgHome& x : {XdgHome{"XDG_CONFIG_HOME", "config"}, XdgHome{"XDG_DATA_HOME", "data"},
                           XdgHome{"XDG_STATE_HOME", "state"}, XdgHome{"XDG_CACHE_HOME", "cache"}}) {
    // For HOME=/home/u, XDG_CONFIG_HOME becomes /home/u/.local/state/orb-demo/config.
    const std::string dir = root + "/" + x.folder;
    if (!dp::MakePrivateDir(root) || !dp::MakePrivateDir(dir)) {
      dp::Fail(error, "cannot make the private folder " + dir);
      return DemoStart::kFailed;
    }
    ::setenv(x.variable, dir.c_str(), 1);
  }
  for (const char* name : {"MTSTACK_APS_CA_FILE", "MTSTACK_REST_CA_FILE", "MTSTACK_DCS_CA_FILE", "MTSTACK_IM_CA_FILE"}) {
    ::setenv(name, profile.caFile.c_str(), 1);
  }
  ::setenv("MTSTACK_REST_CLIENT_NAME", profile.clientName.c_str(), 1);
  ::setenv("MTSTACK_REST_CLIENT_SECRET", profile.clientSecret.c_str(), 1);
  // A value inherited from the launching shell would otherwise stay in force for the demo run.
  for (const char* name : {"MTSTACK_APS_ALLOW_HTTP", "MTSTACK_APS_SECRETS_IN_URL", "MTSTACK_REST_ALLOW_HTTP",
                           "MTSTACK_REST_SECRETS_IN_URL", "MTSTACK_DCS_ALLOW_WS", "MTSTACK_IM_ALLOW_PLAINTEXT"}) {
    ::unsetenv(name);
  }
  std::lock_guard<std::mutex> g(dp::Lock());
  // The login is copied before the profile is moved away; the other way round it would copy from
  // moved-from strings.
  dp::Active().login = DemoLogin{profile.user, profile.password};
  dp::Active().profile = std::move(profile);
  return DemoStart::kActive;
}

// The lock covers the look-up, not the later use of the pointer. It stays good until resetForTest
// or another successful startFromArguments replaces the state.
const DemoProfile* activeProfile() {
  std::lock_guard<std::mutex> g(dp::Lock());
  return dp::Active().profile ? &*dp::Active().profile : nullptr;
}

// Does nothing without an active demo. Otherwise it switches the automatic server address off and
// enters the profile's address.
void applyServerSettings() {
  const DemoProfile* profile = activeProfile();
  if (profile == nullptr) return;
  // Written only when they differ: a start with the same platform rewrites
  // nothing.
  const auto set = [](const std::string& key, const orb::PlistValue& value) {
    const std::optional<orb::PlistValue> now = orb::ConfigFileController::getSystemSettingPathValueWithKey(key);
    // A setting that is not there yet counts as different and is written.
    if (!now.has_value() || !(*now == value)) orb::ConfigFileController::modifySystemSettingPathValueOnKey(key, value);
  };
  set("AutoConfigServerAddress", orb::PlistValue(false));
  set("ServerAddress", orb::PlistValue(profile->apsAddress));
}

// Null means that no demo is active. Otherwise the host gets its own copy of the profile.
std::shared_ptr<orb::ServiceHost> makeServiceHost(const std::string& bridgeProgram) {
  const DemoProfile* profile = activeProfile();
  if (profile == nullptr) return nullptr;
  return std::make_shared<dp::DemoServiceHost>(*profile, bridgeProgram);
}

// Null without a demo; the pointer has the same lifetime as the one from activeProfile.
const DemoLogin* loginFields() {
  std::lock_guard<std::mutex> g(dp::Lock());
  return dp::Active().login ? &*dp::Active().login : nullptr;
}

// Pointers handed out by activeProfile and loginFields are invalid afterwards. Environment
// variables and folders from startFromArguments stay as they are.
void resetForTest() {
  std::lock_guard<std::mutex> g(dp::Lock());
  if (dp::Active().login) std::fill(dp::Active().login->password.begin(), dp::Active().login->password.end(), '\0');
  dp::Active() = dp::State{};
}

}  // namespace orbui::demo
