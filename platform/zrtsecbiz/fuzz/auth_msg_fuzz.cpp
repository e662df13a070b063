// A peer terminal's strong-authentication document as the service hands it
// over: any bytes as one NUL-terminated text, read into the record.
// A successful read leaves every text of the record terminated within its
// field and a type of 1 to 5; the record's own text then builds again, and
// reading that build gives the same record (but for a call id of white
// space only, which the indented printer cannot keep: it reads back empty).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <string>

#include "zrtsecbiz/zrtsecbiz.h"
#include "zurtest/task_stack.h"

// The task that parses the input in the program: the "mtsec" application
// reads the document.
MT_FUZZ_TASK_STACK(204800);

namespace {

template <size_t N>
void AuthMsgFuzzText(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TSecAuthMsg msg;
  std::memset(&msg, 0, sizeof msg);
  if (ZrtSecParseAuthMsgXml(text.c_str(), &msg) != 0) return 0;
  if (msg.msgType < 1 || msg.msgType > 5) std::abort();
  AuthMsgFuzzText(msg.callId);
  AuthMsgFuzzText(msg.body.cmd.autherName);
  AuthMsgFuzzText(msg.body.cmd.autheeName);
  AuthMsgFuzzText(msg.body.request.password);
  AuthMsgFuzzText(msg.body.cancel.autheeName);

  char built[4097];
  const int32_t rc = ZrtSecBuildAuthMsgXml(&msg, built, sizeof built);
  // Names holding a CDATA end cannot be written back; nothing else fails.
  if (rc == SEC_AUTHN_BODY_BUILD_PARAM) return 0;
  if (rc != 0) std::abort();
  TSecAuthMsg again;
  std::memset(&again, 0, sizeof again);
  if (ZrtSecParseAuthMsgXml(built, &again) != 0) std::abort();
  if (std::strspn(msg.callId, " \t\n\r") == std::strlen(msg.callId)) std::memset(msg.callId, 0, sizeof msg.callId);
  if (std::memcmp(&again, &msg, sizeof msg) != 0) std::abort();
  return 0;
}
