// A package's archive as the installer checks it before it writes anything,
// and single entries as the checker sees them.
//
// Input: the archive's bytes (tar, xz-compressed or not); its first bytes
// also make one entry: byte 0 picks the file type, the rest is the name.
//
// Checked: no read past the input (the sanitizers see it); an entry that
// passes is a folder or a regular file with a relative name of at most 255
// bytes, valid UTF-8, without "..", "." or empty parts, and mode 0755 or
// 0644; links, devices and FIFOs never pass.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orb/safename.h"
#include "orb/settings/upgradeinstaller.h"
#include "zurtest/task_stack.h"

// Read on the model's queue / the installer's worker (threads of the dispatch queues).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace archiveentries_fuzz {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckPassed(const orb::UpgradeInstaller::EntryCheck& c, uint32_t type) {
  using Kind = orb::UpgradeInstaller::EntryCheck::Kind;
  if (c.kind == Kind::kRefused || c.kind == Kind::kSkipped) return;
  Check(type == S_IFREG || type == S_IFDIR);
  Check(c.kind == (type == S_IFDIR ? Kind::kDirectory : Kind::kFile));
  Check(!c.path.empty() && c.path.size() <= orb::UpgradeInstaller::kMaxNameBytes && orb::IsValidUtf8(c.path));
  Check(c.path.front() != '/' && c.path.back() != '/');
  size_t from = 0;
  while (true) {
    const size_t slash = c.path.find('/', from);
    const std::string_view part =
        std::string_view(c.path).substr(from, slash == std::string::npos ? slash : slash - from);
    Check(!part.empty() && part != "." && part != "..");
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  Check(c.mode == 0755 || c.mode == 0644);
}

}  // namespace archiveentries_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace archiveentries_fuzz;
  (void)orb::UpgradeInstaller::checkArchive({data, size});
  if (size == 0) return 0;
  static const uint32_t kTypes[] = {S_IFREG, S_IFDIR, S_IFLNK, S_IFCHR, S_IFBLK, S_IFIFO, S_IFSOCK, 0};
  const uint32_t type = kTypes[data[0] % 8];
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  orb::UpgradeInstaller::EntryFacts facts;
  facts.name = name.c_str();
  facts.fileType = type;
  facts.hardLink = (data[0] & 0x10) != 0;
  facts.symLink = (data[0] & 0x20) != 0;
  facts.sizeKnown = (data[0] & 0x40) == 0;
  facts.size = size;
  facts.permissions = data[0] & 0777;
  const orb::UpgradeInstaller::EntryCheck c = orb::UpgradeInstaller::checkArchiveEntry(facts);
  if (facts.hardLink || facts.symLink || !facts.sizeKnown && type == S_IFREG) {
    Check(c.kind == orb::UpgradeInstaller::EntryCheck::Kind::kRefused);
  }
  CheckPassed(c, type);
  return 0;
}
