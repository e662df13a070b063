// One piece of the engine's way out to the bus, which a test may take over:
// while a hook is set, these posts go to the hook as encoded envelopes
// instead of to the bus (the hook is called on the posting thread).

#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "mtmsg/mtmsg.h"
#include "mtrtcmp/mtrtcmp.h"
#include "structbase.pb.h"

namespace mtrtcmp {

class EnginePosts {
 public:
  using Hook = std::function<void(const std::string& envelope)>;

  void SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
  }

  // A message the bus refuses (or that does not encode) is dropped.
  void Post(const CMtMsg& msg) {
    Hook hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      hook = hook_;
    }
    if (hook) {
      std::string envelope;
      msg.Encode(envelope);
      hook(envelope);
      return;
    }
    (void)MtRtcMpPostMsg(msg);
  }

 private:
  std::mutex mutex_;
  Hook hook_;
};

// The one-value bodies of the engine's posts.
inline mt::TU32 PostU32(uint32_t value) {
  mt::TU32 body;
  body.set_value(value);
  return body;
}

inline mt::TS32 PostS32(int32_t value) {
  mt::TS32 body;
  body.set_value(value);
  return body;
}

inline mt::TBOOL32 PostBool(bool value) {
  mt::TBOOL32 body;
  body.set_value(value);
  return body;
}

inline mt::TString PostText(const std::string& value) {
  mt::TString body;
  body.set_value(value);
  return body;
}

}  // namespace mtrtcmp
