// Fuzz target: the JSON texts of the server's custom messages as conference
// control reads them: the transparent channel (change answers, conference
// status, terminal status list, the main conference's compressed range
// lists) and the conference-information subscription (whose "body" is a
// JSON text of its own). Each input goes to both, on a conference control
// of its own without a call or a bus: what it would post to the terminal
// service is dropped by the post (no bus is running) and sends find no
// adapter binding.
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mtlog/mtlog.h"
#include "mtrtcconfctrl.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtrtcservice"
// application reads the messages.
MT_FUZZ_TASK_STACK(MtAppRow(kMtRtcServiceApp).stackSize);

namespace {

// Larger than a custom message's text (8192 characters), so that longer
// texts are tried too.
constexpr size_t kCustomMsgMaxInput = 16 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lcprintfoff();  // the handlers' warnings stay off the console
  // A server's text that is not UTF-8 passes into the records' strings as it
  // stands; the schema library says so on every encoding.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kCustomMsgMaxInput) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const auto len = static_cast<uint32_t>(size);
  auto conf = std::make_unique<CMtRtcConfCtrl>(nullptr, nullptr);
  conf->HandleTransparentChannelMsg(text, len);
  conf->HandleConfInfoSubscribeMsg(text, len);
  // An audience meeting takes the main conference's lists past the terminal table.
  conf->SetMeetingType(1);
  conf->HandleTransparentChannelMsg(text, len);
  return 0;
}
