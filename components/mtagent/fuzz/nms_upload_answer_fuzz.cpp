// The file server's answer to a log upload as the upload's callback gets it:
// status 200 and any body, read for "errno" and "errstr". The platform runs
// without the adapter's application: the post of a success fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "adp/agentadp_upload.h"
#include "mtlogtest/fuzz_platform.h"
#include "nms/nms_events.h"
#include "zurtest/task_stack.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtlogtest::FuzzPlatformUpQuietly();
  return 0;
}

// The task that parses the input in the program: the web-API client's
// network thread runs the upload's callback (a std::thread).
MT_FUZZ_TASK_STACK(zurtest::kStdThreadStack);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stack hands over a zero-terminated copy of the body.
  std::string body(reinterpret_cast<const char*>(data), size);
  AgentAdpHttpCallBack(0, 200, body.c_str(), static_cast<uint32_t>(body.size()), 0, 0,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(EV_UPLOAD_LOG_CMD)));
  return 0;
}
