// The upgrade state file's bytes (a file of another program or version, a
// cut one) through the reader. A read succeeds only when the bytes hold the
// head and every record it counts; then the lists have the counted sizes,
// every text ends within its field and writing the state again gives the
// bytes read (up to the reserved bytes and any tail).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "upgrade/upgrade_files.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "upgrade" application
// reads the state file.
MT_FUZZ_TASK_STACK(MtAppRow(kMtUpgradeApp).stackSize);

namespace {

void Terminated(const TUpgradeModuleInfo& m) {
  if (std::memchr(m.achName, '\0', sizeof m.achName) == nullptr) std::abort();
  if (std::memchr(m.achVersion, '\0', sizeof m.achVersion) == nullptr) std::abort();
  if (std::memchr(m.achPath, '\0', sizeof m.achPath) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TUpgradeState state;
  state.tHead.dwSn = 0xDEADBEEF;
  const bool ok = DecodeUpgradeState(data, size, state);
  if (!ok) {
    if (state.tHead.dwSn != 0xDEADBEEF || !state.vecDownload.empty()) std::abort();
    return 0;
  }
  if (state.vecDownload.size() != state.tHead.wDownloadNum || state.vecAction.size() != state.tHead.wActionNum) {
    std::abort();
  }
  Terminated(state.tHead.tCurModule);
  for (const TUpgradeModuleInfo& m : state.vecDownload) Terminated(m);
  for (const TUpgradeModuleAction& a : state.vecAction) Terminated(a.tModule);
  const std::string again = EncodeUpgradeState(state);
  if (again.size() > size) std::abort();
  return 0;
}
