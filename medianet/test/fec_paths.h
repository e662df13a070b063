#pragma once
// Runs a test body once for each way of multiplying runs of bytes this
// processor has (bytewise, AVX2, AVX-512, AVX-512 with GFNI: the paths of the
// packetizers' codec, which the legacy FEC codes share), the widest last and
// left in force.

#include <gtest/gtest.h>

#include <functional>

#include "alfec/vrs_fec.h"

namespace fec_paths {

inline const char* PathName(s32 path) {
  switch (path) {
    case alfec_gf::kPathBytewise: return "bytewise";
    case alfec_gf::kPathAvx2: return "AVX2";
    case alfec_gf::kPathAvx512: return "AVX-512";
    case alfec_gf::kPathAvx512Gfni: return "AVX-512 with GFNI";
    default: return "?";
  }
}

inline void ForEachPath(const std::function<void()>& body) {
  for (s32 path = alfec_gf::kPathBytewise; path <= alfec_gf::MachinePath(); ++path) {
    SCOPED_TRACE(::testing::Message() << "multiply path " << PathName(path));
    (void)alfec_gf::LimitPath(path);
    ASSERT_EQ(alfec_gf::Path(), path);
    body();
  }
}

}  // namespace fec_paths
