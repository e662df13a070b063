// The debug configuration file ("/conf/mtdbgcfg.json", at most 4096 bytes)
// as the service's start reads it: the bytes of the file into the records of
// its 23 keys (MtDbgCfgRecords: the size limit, the text up to a NUL byte,
// the document kept up to a syntax error, each section's members), each
// record encoded as the loader stores it.

#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "debug_cfg.h"
#include "mtlog/mtlog.h"
#include "zurtest/quiet_output.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // WARN lines go to standard output: none per input.
  zurtest::SendStandardOutputAway();
  mtLogRegModule("MDL_CFG", "cfgsrv", 0);
  // Nor the protobuf library's notes (a text that is not UTF-8) on standard error.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

// The task that parses the input in the program: the "cfgsrv" application
// reads the file.
MT_FUZZ_TASK_STACK(MtAppRow(kMtCfgSrvApp).stackSize);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto records = MtDbgCfgRecords(std::string_view(reinterpret_cast<const char*>(data), size));
  if (records.size() != MtDbgCfgKeys().size()) __builtin_trap();
  std::string bytes;
  for (const auto& record : records) {
    if (record == nullptr || !record->SerializeToString(&bytes)) __builtin_trap();
  }
  return 0;
}
