// The main of a fuzz target's replay program (the normal build): feeds every
// file named on the command line, and every file under a folder named there,
// to LLVMFuzzerTestOneInput, one by one in name order, as the fuzzer would.
// Each input is placed so that it ends where an unreadable page begins: a
// parser that reads one byte past what it was given faults here too, without
// a sanitizer. Each input is parsed on a thread with the stack of the task
// that parses it in the program (the target states it with
// MT_FUZZ_TASK_STACK, zurtest/task_stack.h; a target that does not fails to
// link), so that a parser recursing too deep for that task faults here too.
// Exit status 1 when there was nothing to replay.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zurtest/guarded_page.h"
#include "zurtest/task_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" const size_t g_mtFuzzTaskStackBytes;

namespace {

bool ReadFile(const std::filesystem::path& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg, ec)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else if (std::filesystem::is_regular_file(arg, ec)) {
      inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
      return 1;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  std::fprintf(stderr, "replay: each input on a task stack of %zu bytes\n", g_mtFuzzTaskStackBytes);
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: nothing to replay\n");
    return 1;
  }
  if (LLVMFuzzerInitialize != nullptr) {
    int init_argc = 1;
    char** init_argv = argv;
    LLVMFuzzerInitialize(&init_argc, &init_argv);
  }
  for (const auto& path : inputs) {
    std::string bytes;
    if (!ReadFile(path, &bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
      return 1;
    }
    // On standard error: a target may send standard output away.
    std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    zurtest::GuardedPage page(bytes.size());
    const char* input = page.Place(bytes);
    if (input == nullptr) {
      std::fprintf(stderr, "replay: cannot map %zu bytes\n", bytes.size());
      return 1;
    }
    const size_t size = bytes.size();
    zurtest::RunOnTaskStack(g_mtFuzzTaskStackBytes,
                            [input, size] { LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input), size); });
  }
  std::fprintf(stderr, "replay: %zu inputs, none failed\n", inputs.size());
  return 0;
}
