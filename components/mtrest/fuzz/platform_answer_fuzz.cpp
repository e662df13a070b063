// The platform API's answers (XML) through ApiCallBack_: every request kind
// of its dispatch table and of its error paths, with any status, body and
// header block (cookies, digest challenges of the login).
#include <cstddef>
#include <cstdint>

#include "answer_input.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the web-API client's
// network thread runs the callbacks (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {
const std::vector<TRestAnswerKind>* g_platformKinds = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  answerfuzz::SetUp();
  g_platformKinds = new std::vector<TRestAnswerKind>(answerfuzz::Kinds(ERestAnswerFamily::kPlatform));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  answerfuzz::Feed(*g_platformKinds, data, size);
  return 0;
}
