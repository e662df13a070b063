// The tar stream's unpacking of a peer's bytes: any input is unpacked (or
// refused) inside a scratch folder; nothing may be written next to it.

#include <stdint.h>
#include <stdlib.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "xmppengine/stream.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the XMPP client's
// application "CLibJingleApp" (the smallest of the client's threads).
MT_FUZZ_TASK_STACK(4194304);

namespace {

std::string& ScratchBaseForTarFuzz() {
  static std::string base = [] {
    std::string pattern = "/tmp/tar_unpack_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) abort();
    return pattern;
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& base = ScratchBaseForTarFuzz();
  const std::string target = base + "/in";
  {
    talk_base::TarStream stream;
    if (!stream.Open(target, false)) abort();
    size_t written = 0;
    int error = 0;
    // Blocks of different sizes, as a peer's transfer stanzas bring them.
    for (size_t off = 0; off < size;) {
      const size_t n = std::min<size_t>(size - off, 1 + (off % 16384));
      if (stream.Write(data + off, n, &written, &error) != talk_base::SR_SUCCESS) break;
      off += n;
    }
    stream.Close();
  }
  // Nothing but the target in the scratch base.
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) abort();
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && name != "in") abort();
  }
  closedir(dir);
  talk_base::Filesystem::DeleteFolderAndContents(target);
  return 0;
}
