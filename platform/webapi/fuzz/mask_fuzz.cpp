// The masking of secrets in what the client logs of an answer: its header
// block (Set-Cookie, Authorization) and its body (tokens and passwords in
// forms, JSON and XML).
#include <cstddef>
#include <cstdint>
#include <string>

#include "webapi/loweibo.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the client's network thread
// logs the answers (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  loWeibo_mask_secrets(&text);
  return 0;
}
