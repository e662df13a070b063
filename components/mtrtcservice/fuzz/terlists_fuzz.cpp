// Fuzz target: the compressed terminal lists of a "GetRangeTerlistRsp"
// custom message (RtcReadCompressedTerLists: Base64, then zlib, then JSON,
// into the online and offline lists). Each layer has its own way in, so the
// fuzzer reaches the inner ones too:
//   "J" + text   the inflated JSON: compressed and Base64-encoded here
//   "Z" + bytes  the zlib stream: Base64-encoded here
//   "B" + text   the Base64 text of "body" as it stands
//   otherwise    the whole custom message text, as the server sends it
#include <json/value.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jsonread/json_read.h"
#include "mtlog/mtlog.h"
#include "mtrtcconvert.h"
#include "mtutils/mtcrypto.h"
#include "rtcadapter/rtcbodies.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "mtrtcservice"
// application reads the lists.
MT_FUZZ_TASK_STACK(MtAppRow(kMtRtcServiceApp).stackSize);

namespace {

// Larger than what the reader takes, so that the limits are tried too.
constexpr size_t kMaxLayerInput = 64 * 1024;

Json::Value MessageOfBody(std::string body) {
  Json::Value msg(Json::objectValue);
  msg["type"] = "GetRangeTerlistRsp";
  msg["body"] = std::move(body);
  return msg;
}

std::string Base64Of(const uint8_t* bytes, size_t size) {
  if (size == 0) return {};
  std::string text(4 * ((size + 2) / 3) + 4, '\0');
  const uint32_t n = mtBase64Encode(bytes, static_cast<uint32_t>(size), text.data());
  text.resize(n);
  return text;
}

void Read(const Json::Value& msg) {
  static TRtcTerminalList online;
  static TRtcTerminalList offline;
  (void)RtcReadCompressedTerLists(msg, online, offline);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lcprintfoff();  // the reader's warnings and errors stay off the console
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  const size_t rest_size = size - 1;
  switch (data[0]) {
    case 'J': {
      if (rest_size > kMaxLayerInput) return 0;
      uLongf packed_size = compressBound(static_cast<uLong>(rest_size));
      std::vector<uint8_t> packed(packed_size);
      if (compress(packed.data(), &packed_size, rest, static_cast<uLong>(rest_size)) != Z_OK) return 0;
      Read(MessageOfBody(Base64Of(packed.data(), packed_size)));
      return 0;
    }
    case 'Z':
      if (rest_size > kMaxLayerInput) return 0;
      Read(MessageOfBody(Base64Of(rest, rest_size)));
      return 0;
    case 'B':
      Read(MessageOfBody(std::string(reinterpret_cast<const char*>(rest), rest_size)));
      return 0;
    default: {
      Json::Value msg;
      if (JsonReadText(std::string_view(reinterpret_cast<const char*>(data), size), msg)) Read(msg);
      return 0;
    }
  }
}
