// orb-launch: how orb is started (run.sh and the desktop entry). It runs
// the installed upgrade, <root>/versions/<v>/bin/orb with `current` naming
// <v>, when that version is newer than this build and its folder holds
// exactly the signed package kept beside it; otherwise the built orb beside
// this program. The arguments go through as they are.
//
// Exit: the chosen program's (exec); 127 when no program could be run.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "orb/settings/upgradeinstaller.h"
#include "orb/timeutil.h"

namespace {

// The version of this build as orb reports it to the installer: "V" + the
// service version + "." + the compile date (AppDelegate, AppDelegateModel).
constexpr const char* kServiceVersion = "8.0.0.3.4";

std::string ProgramFolder() {
  char path[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string self(path, static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

void Say(const std::string& text) { std::fprintf(stderr, "orb-launch: %s\n", text.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    Say("the program's own folder cannot be read");
    return 127;
  }
  const std::string built = folder + "/orb";
  const std::string builtVersion = std::string("V") + kServiceVersion + "." + orb::TimeUtil::currentCompileDate();
  const orb::UpgradeInstaller::LaunchChoice choice = orb::UpgradeInstaller::chooseProgram(built, builtVersion);
  if (choice.installed) {
    Say("running the installed " + choice.version + ": " + choice.program);
  } else if (choice.refused) {
    Say(choice.why + "; the built orb runs");
  }
  std::vector<char*> args;
  std::string program = choice.program;
  args.push_back(program.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
  Say("cannot run " + program + ": " + std::strerror(errno));
  return 127;
}
