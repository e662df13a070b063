// The program's configuration folder: XDG_CONFIG_HOME at a fresh folder of
// its own for the whole run (the library log and the debug files live
// below it), so that test programs running side by side, and the user's own
// configuration, never share one. Cases that need another one set theirs
// for their span. The folder goes when the process that made it ends.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace mnet_config_home_fixture {

class ConfigHome {
 public:
  ConfigHome() : owner_(getpid()) {
    char folder[] = "/tmp/mnet_config_XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    path_ = folder;
    setenv("XDG_CONFIG_HOME", folder, 1);
  }
  ~ConfigHome() {
    // A forked child that exits leaves its parent's folder alone.
    if (path_.empty() || getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

 private:
  pid_t owner_;
  std::string path_;
};

ConfigHome g_home;

}  // namespace mnet_config_home_fixture
