// A module list as the upgrade server sends it ("version.xml") through the
// parser, and every module it yields through the save-path builder.
// Afterwards every text of a record ends within its field, a path ends with
// "/" (or is empty, for a module without "path"), nothing is appended on a
// failure, and every save path that is made stays below the download
// directory, holds no ".." component and is at most 255 characters long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "upgrade/upgrade_files.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "upgrade" application
// reads version.xml.
MT_FUZZ_TASK_STACK(MtAppRow(kMtUpgradeApp).stackSize);

namespace {

template <size_t N>
void Terminated(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

void CheckSavePath(const TUpgradeModuleInfo& m) {
  const std::string dir = "/dl/";
  std::string path;
  if (!MakeModuleSavePath(dir, m, path)) return;
  if (path.size() > kUpgradePathMax || path.compare(0, dir.size(), dir) != 0) std::abort();
  if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos) std::abort();
  if (path.back() == '/') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<TUpgradeModuleInfo> list;
  const EmModuleListResult result = ParseModuleList(text.c_str(), list);
  if (result != EmModuleListResult::kOk && !list.empty()) std::abort();
  if (result == EmModuleListResult::kOk && list.empty()) std::abort();
  for (const TUpgradeModuleInfo& m : list) {
    Terminated(m.achName);
    Terminated(m.achVersion);
    Terminated(m.achPath);
    const size_t n = std::strlen(m.achPath);
    if (n != 0 && m.achPath[n - 1] != '/') std::abort();  // empty: the module has no "path"
    CheckSavePath(m);
  }
  return 0;
}
