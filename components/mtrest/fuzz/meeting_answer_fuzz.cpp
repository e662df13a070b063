// The meeting API's answers (JSON, or the platform's XML error document)
// through ApiCallBack_Meeting: every request kind of its dispatch table,
// with any status, body and header block.
#include <cstddef>
#include <cstdint>

#include "answer_input.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the web-API client's
// network thread runs the callbacks (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

namespace {
const std::vector<TRestAnswerKind>* g_meetingKinds = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  answerfuzz::SetUp();
  g_meetingKinds = new std::vector<TRestAnswerKind>(answerfuzz::Kinds(ERestAnswerFamily::kMeeting));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  answerfuzz::Feed(*g_meetingKinds, data, size);
  return 0;
}
