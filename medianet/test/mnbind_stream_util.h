// Video streams as the binding's receive object gives them back.
#pragma once

#include <vector>

#include "binding/zrtmedianet_h26x.h"

namespace mnbind_stream_util {

using Bytes = std::vector<u8>;

// An access unit with every start code written in its four-byte form: the
// receive path rebuilds frames from the NAL units it got, each behind
// 00 00 00 01, so the units must arrive byte-equal while the start codes may
// grow.
inline Bytes FourByteStartCodes(const Bytes& au) {
  Bytes out;
  const u8* p = au.data();
  u32 n = static_cast<u32>(au.size());
  for (;;) {
    u32 start = 0, size = 0;
    const s32 r = h26x_find_nal(p, n, &start, &size);
    if (r < 0) break;
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), p + start, p + start + size);
    if (r == 1) break;
    p += start + size;
    n -= start + size;
  }
  return out;
}

}  // namespace mnbind_stream_util
