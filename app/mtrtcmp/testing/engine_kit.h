// The bridge's engine as loopback runs outside the bridge's folder drive it
// (the RTC service's tests): a fresh engine per bridge start, the
// statistics ticked by the test, the server's offers applied directly and
// the engine's posts seen before they reach the bus.

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "structconf.pb.h"
#include "webrtchelper.h"

namespace mtrtcmptest {

// Lets the next bridge start make a new engine (the last one destroyed its
// own).
inline void ResetEngine() { mtrtcmp::WebRTCHelper::resetForTesting(); }

// Whether the running bridge's engine has taken a call.
inline bool EngineCallConnected() {
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine = mtrtcmp::WebRTCHelper::sharedInstance();
  return engine && engine->isCallConnected();
}

// Stops the engine's own statistics timer: the test ticks with EngineTick.
inline void StopEngineStatisticTimer() {
  if (auto engine = mtrtcmp::WebRTCHelper::sharedInstance()) engine->destroyStatisticTimer();
}

// One statistics tick, on the engine's serial queue as its timer runs it.
inline void EngineTick() {
  std::shared_ptr<mtrtcmp::WebRTCHelper> engine = mtrtcmp::WebRTCHelper::sharedInstance();
  if (!engine) return;
  if (auto queue = engine->serialQueue()) queue->Async([engine] { engine->statistic(); });
}

// Applies a server's offer on the receive connection (as Ev_MT_SetOffer_Cmd
// does); the answer is posted as Ev_MT_GetAnswer_Ntf.
inline void EngineApplySubscribeOffer(const std::string& sdp, const mt::TRtcMedialist& list) {
  if (auto engine = mtrtcmp::WebRTCHelper::sharedInstance()) {
    engine->setOfferSessionDescription(sdp.c_str(), mtrtcmp::EmSub, &list, false);
  }
}

// While set, the engine's negotiation posts go to the function as encoded
// envelopes instead of to the bus; null puts the bus back.
inline void SetEnginePostHook(std::function<void(const std::string& envelope)> hook) {
  mtrtcmp::WebRTCHelper::setPostHookForTesting(std::move(hook));
}

}  // namespace mtrtcmptest
