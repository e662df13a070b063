#include "stack_road_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "mtaccess/mtaccess.h"
#include "mtaps/start.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "zurtest/temp_dir.h"

namespace stackroad {

TTerminalInfo_Api StackRoadRecord() {
  TTerminalInfo_Api r{};
  r.emModel = 1;  // emOrbWindows
  std::strncpy(r.achModelName, "OrbDesk", sizeof r.achModelName - 1);
  std::strncpy(r.achSoftwareVer, "V7.0.0.1.20261217", sizeof r.achSoftwareVer - 1);
  return r;
}

std::string StackRoadBegin(const char* tag, const char* innerPwd) {
  const std::string base = zurtest::MakeTempDir(tag);
  if (base.empty()) return base;
  MtStackSetBaseDir((base + "/").c_str(), 0);
  MtStackSetBaseDir((base + "/").c_str(), 1);
  if (!MtAccessSetInnerPwd(innerPwd)) return {};
  return base;
}

int StackRoadStop() {
  const int stopped = MtStackStop();
  (void)MtApsStop();
  (void)MtAccessStop();
  return stopped;
}

std::string StackRoadEnd(const std::string& base) {
  mtLogStop();
  mtDscQuit();
  QuitDSS();
  std::ifstream in(base + "/log/mtlog.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return text.str();
}

}  // namespace stackroad
