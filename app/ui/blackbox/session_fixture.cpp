// The black box's desktop session (see session_fixture.h).
#include "session_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "zurtest/run_program.h"

namespace orbbb {

namespace sessionfixture {

// The random text of a throw-away secret (the keyring's own password).
std::string RandomText() {
  // random_device is drawn from directly, with no seeded generator, so the text cannot be repeated
  // from a seed.
  std::random_device rd;
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  // kChars has 36 characters before its terminating zero, so % 36 gives 0 to 35 and never picks
  // the zero. The modulus must change with the alphabet.
  for (int i = 0; i < 24; ++i) s.push_back(kChars[rd() % 36]);
  return s;
}

// Only the last folder of the path gets owner-only rights; parents made along the way keep the
// default mode, so callers pass the enclosing folder first. The second call overwrites ec, but a
// folder that could not be made fails there as well.
bool MakePrivateDir(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
  return !ec && std::filesystem::is_directory(path);
}

// One open policy serves both buses: any client may own any name and send to any other. Type and
// socket go into the XML unescaped, so the path must hold no markup characters.
std::string BusConfig(const std::string& type, const std::string& socket) {
  std::ostringstream c;
  c << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
       "<busconfig>\n"
       "  <type>"
    << type << "</type>\n  <listen>unix:path=" << socket
    << "</listen>\n"
       "  <auth>EXTERNAL</auth>\n"
       "  <policy context=\"default\">\n"
       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
       "    <allow eavesdrop=\"true\"/>\n"
       "    <allow own=\"*\"/>\n"
       "  </policy>\n"
       "</busconfig>\n";
  return c.str();
}

}  // namespace sessionfixture

namespace sf = sessionfixture;

// Both paths are compiled in through macros, so a moved tree needs a new build.
std::string SourceDir() { return ORBBB_SOURCE_DIR; }
std::string BuildDir() { return ORBBB_BUILD_DIR; }

std::string ReadFile(const std::string& path) {
  // Reading to the end of the stream, not by file size, matters for /proc, whose files report size
  // 0.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<ProcStat> ProcessTable() {
  std::vector<ProcStat> out;
  std::error_code ec;
  // If /proc cannot be opened, the iterator starts at its end and the table is empty.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names are processes; this drops entries such as "self" and lets stoi below
    // take the name.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    // The program's name in parentheses may hold spaces: the fields follow
    // its last ')'.
    const size_t close = stat.rfind(')');
    // A process that ended since the listing reads as "", which has no ')'.
    if (close == std::string::npos) continue;
    // For "42 (my prog) S 1 42", the last ')' is at index 11, so reading starts at 13: state "S",
    // parent 1, group 42.
    std::istringstream rest(stat.substr(close + 2));
    ProcStat p;
    rest >> p.state >> p.ppid >> p.pgrp;
    p.pid = std::stoi(name);
    out.push_back(p);
  }
  return out;
}

std::vector<int> GroupMembers(int pgid) {
  std::vector<int> found;
  for (const ProcStat& p : ProcessTable()) {
    // A zombie keeps its group until it is reaped; counting it would make an ended group look
    // alive.
    if (p.pgrp == pgid && p.state != "Z") found.push_back(p.pid);
  }
  return found;
}

std::vector<int> ChildrenRunning(int parent, const std::string& program) {
  std::vector<int> found;
  for (const ProcStat& p : ProcessTable()) {
    if (p.ppid != parent) continue;
    std::error_code linkEc;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(p.pid) + "/exe", linkEc);
    // The name is that of the executable file behind /proc/<pid>/exe, so a script counts under its
    // interpreter. Zombies and processes whose link may not be read are skipped.
    if (!linkEc && exe.filename() == program) found.push_back(p.pid);
  }
  return found;
}

bool ProcessAlive(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  // The state letter stands two characters after the last ')'. An unreadable stat is "", where
  // rfind gives npos and the first test ends the expression before any indexing.
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::vector<std::string> FilesHolding(const std::string& root, const std::string& secret) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    std::error_code typeEc;
    // The error_code form turns an entry that vanished during the walk into a skip instead of an
    // exception.
    if (!entry.is_regular_file(typeEc)) continue;
    const std::string text = ReadFile(entry.path().string());
    // An empty secret would be found in every file, so callers need a non-empty one.
    if (text.find(secret) != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

std::string LogLinesHolding(const std::string& root, const std::vector<std::string>& words, size_t most) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
    std::error_code typeEc;
    const std::string name = entry.path().filename().string();
    // The suffix may stand anywhere in the name, so a rotated "orb.log.1" counts too.
    if (!entry.is_regular_file(typeEc) || (name.find(".log") == std::string::npos &&
                                           name.find(".txt") == std::string::npos)) {
      continue;
    }
    files.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting makes the output, and which lines the cut below drops,
  // repeatable. The lines end up in path order, not in time order across files.
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const std::string& file : files) {
    std::istringstream in(ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
      for (const std::string& word : words) {
        if (line.find(word) == std::string::npos) continue;
        lines.push_back(std::filesystem::path(file).filename().string() + ": " + line);
        // A line holding several of the words is listed once.
        break;
      }
    }
  }
  // With 250 lines and most = 200, the first 50 are erased. The size test keeps the subtraction
  // from reaching before begin().
  if (lines.size() > most) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(most));
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

int RunToEnd(const std::vector<std::string>& argv, std::string* output) {
  zurtest::TempDir dir("orbbbrun");
  const std::string log = dir.path() + "/out";
  const zurtest::ProgramRun run = zurtest::RunProgram(argv, log, false);
  // The log lives in a folder that goes when this function returns, so it is read here, and also
  // when the program failed, for the caller's message.
  if (output != nullptr) *output = ReadFile(log);
  return run.spawnError == 0 ? run.exitCode : -1;
}

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  // No indentation puts the whole value on one line. The peers' protocol depends on it, since a
  // newline ends a command; newlines inside strings are written escaped.
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, value);
}

Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::istringstream in(text);
  // A failed parse may leave root partly filled, so a fresh null value is returned instead.
  if (!Json::parseFromStream(builder, in, &root, &errors)) return Json::Value();
  return root;
}

bool StartDemoPlatform(zurtest::PeerProcess& demo, const Session& session, const std::vector<std::string>& extra,
                       std::string* profilePath, Json::Value* profile) {
  std::vector<std::string> argv = {zurtest::kPeerPython, SourceDir() + "/tools/demo/orb_demo.py", "--build", BuildDir(),
                                   "--dir", session.Root(), "--keep"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  // The demo counts as up at its first line starting with "READY "; the profile's path is the
  // rest, after those 6 characters. When this fails, neither output argument is written.
  if (!demo.StartWhenLine(argv, [](const std::string& line) { return line.rfind("READY ", 0) == 0; }, 90s)) {
    ADD_FAILURE() << "the demo platform did not start";
    return false;
  }
  *profilePath = demo.ready_line().substr(6);
  *profile = ParseJson(ReadFile(*profilePath));
  // A profile file that cannot be read comes out of ReadFile as "" and ends here too.
  if (!profile->isObject()) {
    ADD_FAILURE() << "the demo's profile is no JSON object: " << *profilePath;
    return false;
  }
  return true;
}

Session::Session() {
  home_ = root_.path() + "/home";
  runtime_ = root_.path() + "/run";
}

// The peers that use the session must end before it, so a test declares its Session ahead of them,
// as the probe's fixture does. After this body the members go in reverse: the processes, the
// display, the environment, and the folder last.
Session::~Session() {
  // The sound server and the buses go after everything that used them
  // (the members' order ends the peers in reverse).
  pulse_.reset();
  // The server was built on *pulseEnv_, so it is reset first.
  pulseEnv_.reset();
}

// The order matters: children inherit this process's environment, so each variable is set before
// the first program that needs it. The first failure returns at once and leaves what already runs
// to the destructor.
bool Session::Start() {
  // With an empty root the constructor's paths would be "/home" and "/run" of the machine, so this
  // comes before any folder is made.
  if (root_.path().empty()) {
    ADD_FAILURE() << "no temporary folder for the session";
    return false;
  }
  for (const std::string& dir : {home_, home_ + "/.config", home_ + "/.local/share", home_ + "/.local/state",
                                 home_ + "/.cache", runtime_}) {
    if (!sf::MakePrivateDir(dir)) {
      ADD_FAILURE() << "cannot make " << dir;
      return false;
    }
  }
  env_.Set("HOME", home_);
  env_.Set("XDG_CONFIG_HOME", home_ + "/.config");
  env_.Set("XDG_DATA_HOME", home_ + "/.local/share");
  env_.Set("XDG_STATE_HOME", home_ + "/.local/state");
  env_.Set("XDG_CACHE_HOME", home_ + "/.cache");
  env_.Set("XDG_RUNTIME_DIR", runtime_);
  env_.Set("LANG", "C.UTF-8");
  env_.Set("QT_QPA_PLATFORM", "xcb");
  env_.Set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  env_.Set("QT_ACCESSIBILITY", "1");
  env_.Set("TZ", "UTC");
  // Values inherited from the machine's own session would lead programs to its Wayland display,
  // accessibility bus or keyring, or switch the accessibility bridge off.
  for (const char* name : {"NO_AT_BRIDGE", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "AT_SPI_BUS_ADDRESS",
                           "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "QT_QPA_PLATFORMTHEME", "XAUTHORITY"}) {
    env_.Unset(name);
  }

  if (!display_.Start()) return false;
  env_.Set("DISPLAY", display_.name());

  std::string address;
  if (!StartBus(systemBus_, "system", root_.path() + "/system_bus_socket", &address)) return false;
  env_.Set("DBUS_SYSTEM_BUS_ADDRESS", address);
  if (!StartBus(sessionBus_, "session", runtime_ + "/bus", &address)) return false;
  env_.Set("DBUS_SESSION_BUS_ADDRESS", address);

  // The accessibility bus: the launcher owns org.a11y.Bus and starts the
  // bus (and, by activation on it, the registry) at once.
  if (!a11y_.StartWhen({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, [] { return true; }) ||
      !WaitName("org.a11y.Bus")) {
    ADD_FAILURE() << "the accessibility bus did not come up:\n" << a11y_.Log();
    return false;
  }

  // The Secret Service, unlocked with a password of the run (never empty:
  // an empty one keeps the items in the clear), read from a private file.
  const std::string unlock = root_.path() + "/keyring.unlock";
  {
    // O_EXCL refuses a file that already exists, and 0600 holds from the moment of creation.
    const int fd = ::open(unlock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const std::string password = "unlock-" + sf::RandomText();
    const bool written = fd >= 0 && ::write(fd, password.data(), password.size()) == ssize_t(password.size());
    if (fd >= 0) ::close(fd);
    if (!written) {
      ADD_FAILURE() << "cannot write the keyring's password file";
      return false;
    }
  }
  // "keyring" becomes the shell's $0 and the path its $1, so the path is never parsed as shell
  // code. exec puts the daemon in the shell's place, so the peer's process is the daemon itself.
  // WaitName, not the constant predicate, tells when it is ready.
  if (!keyring_.StartWhen({"/bin/sh", "-c",
                           "exec gnome-keyring-daemon --foreground --unlock --components=secrets < \"$1\"", "keyring",
                           unlock},
                          [] { return true; }) ||
      !WaitName("org.freedesktop.secrets")) {
    ADD_FAILURE() << "the keyring did not come up:\n" << keyring_.Log();
    return false;
  }

  pulseEnv_ = std::make_unique<pulsetest::PulseTestEnv>();
  pulse_ = std::make_unique<pulsetest::PulseServer>(*pulseEnv_);
  return pulseEnv_->ok() && pulse_->Start({{"orbbb", "OrbBlackBox"}});
}

bool Session::StartBus(zurtest::PeerProcess& bus, const std::string& type, const std::string& socket,
                       std::string* address) {
  const std::string conf = root_.path() + "/" + type + "-bus.conf";
  // The temporary stream closes at the end of this statement, so the configuration is complete on
  // disk before dbus-daemon reads it.
  std::ofstream(conf) << sf::BusConfig(type, socket);
  // The daemon prints its address once it listens, so the line gives both readiness and the
  // address. --nofork keeps it the process that the peer started.
  if (!bus.StartWhenLine({"dbus-daemon", "--config-file=" + conf, "--nofork", "--print-address=1"},
                         [](const std::string& line) { return line.rfind("unix:", 0) == 0; })) {
    return false;
  }
  *address = bus.ready_line();
  return true;
}

bool Session::WaitName(const std::string& name) {
  std::string output;
  // gdbus finds the bus through DBUS_SESSION_BUS_ADDRESS, so this works only after Start has set
  // it.
  const int code = RunToEnd({"gdbus", "wait", "--session", "--timeout", "20", name}, &output);
  if (code != 0) ADD_FAILURE() << name << " did not appear on the session bus: " << output;
  return code == 0;
}

bool Session::StartWindowManager() {
  // The start-up command runs once openbox manages the screen; its line
  // reaches the same pipe.
  if (!windowManager_.StartWhenLine({"openbox", "--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml", "--startup",
                                     "echo window-manager-ready"},
                                    [](const std::string& line) { return line == "window-manager-ready"; })) {
    ADD_FAILURE() << "openbox did not come up:\n" << windowManager_.Log();
    return false;
  }
  return true;
}

bool Session::KeyringUp() const {
  std::string output;
  // The bus itself answers NameHasOwner, so asking does not start the service. The call also
  // succeeds for an unowned name, with "(false,)", hence the look for "true".
  return RunToEnd({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
              "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"},
             &output) == 0 &&
         output.find("true") != std::string::npos;
}

// ---- the driver ---------------------------------------------------------------

bool Driver::Start() {
  // The driver inherits DISPLAY and the bus addresses, so Session::Start must have succeeded
  // before.
  return peer_.Start(
      {zurtest::kPeerPython, SourceDir() + "/app/ui/testing/atspi_driver.py", "--app", app_});
}

Json::Value Driver::Call(const Json::Value& command, std::chrono::milliseconds within) {
  Json::Value failed;
  failed["ok"] = false;
  if (!peer_.WriteLine(CompactJson(command))) {
    failed["error"] = "the driver takes no command";
    return failed;
  }
  // The answer is the next JSON line; the driver's log lines share the pipe.
  const auto deadline = std::chrono::steady_clock::now() + within;
  // The deadline is fixed once, so a stream of log lines cannot stretch the wait. No id ties an
  // answer to its command: the next JSON object is taken, so `within` must outlast the command's
  // own timeout.
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const std::optional<std::string> line = left.count() > 0 ? peer_.WaitLine(left) : std::nullopt;
    if (!line) {
      failed["error"] = "the driver did not answer";
      return failed;
    }
    if (line->empty() || line->front() != '{') continue;
    const Json::Value answer = ParseJson(*line);
    if (answer.isObject()) return answer;
  }
}

Json::Value Driver::MatchObject(const Match& match) {
  Json::Value m(Json::objectValue);
  for (const auto& [key, value] : match) {
    // Flat string pairs become nested JSON: {"in_window_of_name", "X"} loses its 13-character
    // prefix and gives {"in_window_of": {"name": "X"}}. A further pair with the same prefix joins
    // the same object.
    if (key.rfind("in_window_of_", 0) == 0) {
      // The anchor of the window to search in: "in_window_of_name", "in_window_of_role".
      m["in_window_of"][key.substr(13)] = value;
    } else if (key.rfind("near_", 0) == 0) {
      // The anchor the matches are ordered by: "near_name", "near_role".
      m["near"][key.substr(5)] = value;
    } else if (key == "index") {
      // The driver is sent a number here; stoi throws on text that does not start with one.
      m[key] = std::stoi(value);
    } else if (key == "showing" || key == "window" || key == "largest") {
      m[key] = value == "true";
    } else {
      m[key] = value;
    }
  }
  return m;
}

Json::Value Driver::Wait(const Match& match, double timeoutSeconds) {
  Json::Value cmd;
  cmd["cmd"] = "wait";
  cmd["match"] = MatchObject(match);
  cmd["timeout"] = timeoutSeconds;
  // The 20 s margin lets the driver report its own timeout, with its reason, before Call gives up:
  // 20 s becomes 40000 ms.
  const Json::Value answer = Call(cmd, std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000) + 20000));
  if (!answer["ok"].asBool()) {
    ADD_FAILURE() << answer["error"].asString() << "\nshowing now:\n" << Texts();
    return Json::Value();
  }
  return answer;
}

bool Driver::Gone(const Match& match, double timeoutSeconds) {
  Json::Value cmd;
  cmd["cmd"] = "gone";
  cmd["match"] = MatchObject(match);
  cmd["timeout"] = timeoutSeconds;
  const Json::Value answer = Call(cmd, std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000) + 20000));
  if (!answer["ok"].asBool()) ADD_FAILURE() << answer["error"].asString();
  return answer["ok"].asBool();
}

bool Driver::Click(const Match& match, const std::string& via) {
  Json::Value cmd;
  cmd["cmd"] = "click";
  cmd["match"] = MatchObject(match);
  cmd["via"] = via;
  const Json::Value answer = Call(cmd);
  if (!answer["ok"].asBool()) ADD_FAILURE() << answer["error"].asString() << "\nshowing now:\n" << Texts();
  return answer["ok"].asBool();
}

bool Driver::Type(const Match& match, const std::string& text) {
  Json::Value cmd;
  cmd["cmd"] = "type";
  cmd["match"] = MatchObject(match);
  cmd["text"] = text;
  const Json::Value answer = Call(cmd);
  if (!answer["ok"].asBool()) ADD_FAILURE() << answer["error"].asString() << "\nshowing now:\n" << Texts();
  return answer["ok"].asBool();
}

bool Driver::Key(const std::string& keys) {
  Json::Value cmd;
  cmd["cmd"] = "key";
  cmd["keys"] = keys;
  const Json::Value answer = Call(cmd);
  if (!answer["ok"].asBool()) ADD_FAILURE() << answer["error"].asString();
  return answer["ok"].asBool();
}

bool Driver::Watch(const std::string& id, const Match& match) {
  Json::Value cmd;
  cmd["cmd"] = "watch";
  cmd["id"] = id;
  cmd["match"] = MatchObject(match);
  const Json::Value answer = Call(cmd);
  if (!answer["ok"].asBool()) ADD_FAILURE() << answer["error"].asString();
  return answer["ok"].asBool();
}

bool Driver::Listen(bool on) {
  Json::Value cmd;
  cmd["cmd"] = "listen";
  cmd["on"] = on;
  const Json::Value answer = Call(cmd);
  if (!answer["ok"].asBool()) ADD_FAILURE() << answer["error"].asString();
  return answer["ok"].asBool();
}

Json::Value Driver::Seen(const std::string& id, double timeoutSeconds) {
  Json::Value cmd;
  cmd["cmd"] = "seen";
  cmd["id"] = id;
  cmd["timeout"] = timeoutSeconds;
  const Json::Value answer = Call(cmd, std::chrono::milliseconds(static_cast<int64_t>(timeoutSeconds * 1000) + 20000));
  if (!answer["ok"].asBool()) {
    ADD_FAILURE() << answer["error"].asString() << "\nshowing now:\n" << Texts();
    return Json::Value();
  }
  // Only the noted object is handed on, without the surrounding "ok".
  return answer["seen"];
}

Json::Value Driver::Frames() {
  Json::Value cmd;
  cmd["cmd"] = "frames";
  // No test failure is recorded here: when the call fails, the missing member reads as null.
  return Call(cmd)["frames"];
}

std::string Driver::Texts() {
  Json::Value cmd;
  cmd["cmd"] = "texts";
  const Json::Value answer = Call(cmd);
  std::string out;
  // A failed answer has no "objects", and iterating null yields nothing, so the error goes into
  // the text below. This method records no failure, which lets the others call it while composing
  // theirs.
  for (const Json::Value& o : answer["objects"]) {
    out += "  " + o["role"].asString() + " \"" + o["name"].asString() + "\"";
    if (!o["text"].asString().empty()) out += " text \"" + o["text"].asString() + "\"";
    out += "\n";
  }
  return out.empty() ? "  (nothing; " + answer["error"].asString() + ")\n" : out;
}

}  // namespace orbbb
