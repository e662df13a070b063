#pragma once
// What the hand-written handlers of the video-conference objects share:
// a body turned into its API record.

#include <cstdint>
#include <cstring>

#include "mtmsg/mtmsg.h"

namespace mtvc {

// Body i as the API record conv makes of it, zero wherever the record is
// silent. False, and out untouched, when the message lacks the body or it
// is of another type. Name the record type: ApiBodyOf<mt::TStreamInfo>(...).
template <class Pb, class Api, class R>
bool ApiBodyOf(const CMtMsg* msg, uint32_t i, R (*conv)(const Pb*, Api*), Api* out) {
  const Pb* body = msg ? msg->GetBody<Pb>(i) : nullptr;
  if (body == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  (void)conv(body, out);
  return true;
}

}  // namespace mtvc
