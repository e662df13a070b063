#pragma once
// Test support for fuzz targets: the platform up once (when nothing started
// it) and the console prints off, so that a run over a corpus prints only
// what the fuzzer itself reports.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) {
//     mtlogtest::FuzzPlatformUpQuietly();
//     return 0;
//   }

#include "mtlog/mtlog.h"
#include "zur/zur.h"

namespace mtlogtest {

inline void FuzzPlatformUpQuietly() {
  if (!ZurIsInitialized()) {
    TZurInitParam param;
    ZurInitParamDefault(&param);
    ZurInitEx(&param);
  }
  lcprintfoff();
}

}  // namespace mtlogtest
