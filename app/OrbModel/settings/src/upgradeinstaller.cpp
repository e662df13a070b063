#include "orb/settings/upgradeinstaller.h"

namespace orb {

UpgradeInstaller::Scan UpgradeInstaller::scanUpdateFolder(const std::string&) { return {}; }
std::string UpgradeInstaller::installRoot() { return {}; }
void UpgradeInstaller::install(const std::string&, const std::string&, Progress, Done done) {
  if (done) done(Result{});
}
void UpgradeInstaller::setLauncherForTesting(Launcher) {}
std::string UpgradeInstaller::relaunchProgram() { return {}; }
void UpgradeInstaller::relaunch() {}

}  // namespace orb
