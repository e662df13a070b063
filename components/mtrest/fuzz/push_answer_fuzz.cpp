// The push server's answers (JSON) to the push-server login and logout
// through PushApiCallBack_, with any status, body and header block.
#include <cstddef>
#include <cstdint>

#include "answer_input.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the web-API client's
// network thread runs the callbacks (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {
const std::vector<TRestAnswerKind>* g_pushKinds = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  answerfuzz::SetUp();
  g_pushKinds = new std::vector<TRestAnswerKind>(answerfuzz::Kinds(ERestAnswerFamily::kPush));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  answerfuzz::Feed(*g_pushKinds, data, size);
  return 0;
}
