#pragma once
// VieFrameProvider: the base of a video frame source. It keeps the
// consumers registered with the source, fans every frame out to them (the
// frame itself to a single consumer, a fresh copy to each of several),
// passes the source's frame delay on and collects the largest picture
// format the consumers ask for. A concrete source implements
// CallbacksChanged and calls DistributeFrame for each frame.
//
// DistributeFrame, UpdateFrameDelay and CollectPreferredFormat call the
// consumers under the provider's lock: a consumer must not register or
// deregister with the same provider from inside those calls.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/critical_section.h"
#include "kit/i420_video_frame.h"

namespace webrtc {

class VieFrameCallback {
 public:
  virtual void OnFrame(int32_t provider_id, I420VideoFrame* frame, int32_t num_csrcs, const uint32_t* csrcs) = 0;
  virtual void OnDelayChanged(int32_t provider_id, int32_t frame_delay) = 0;
  // 0 when the consumer answered with its preferred format.
  virtual int32_t QueryPreferredFormat(int32_t* width, int32_t* height, int32_t* frame_rate) = 0;
  // The source is going away; the consumer drops its pointer to it.
  virtual void OnProviderGone(int32_t provider_id) = 0;

 protected:
  virtual ~VieFrameCallback() = default;
};

class VieFrameProvider {
 public:
  VieFrameProvider(int32_t provider_id, int32_t engine_id);
  virtual ~VieFrameProvider();
  VieFrameProvider(const VieFrameProvider&) = delete;
  VieFrameProvider& operator=(const VieFrameProvider&) = delete;

  // 0. The consumer is told the current frame delay at once, then the
  // source learns of the change. A consumer is registered once only.
  virtual int32_t RegisterFrameCallback(int32_t observer_id, VieFrameCallback* callback_object);
  // 0 when removed, -1 when it was not registered.
  virtual int32_t DeregisterFrameCallback(const VieFrameCallback* callback_object);
  virtual bool IsFrameCallbackRegistered(const VieFrameCallback* callback_object);

  int CallbackCount();
  int32_t ProviderId() const { return provider_id_; }

  // Hands the frame to every consumer, in registration order.
  void DistributeFrame(I420VideoFrame* video_frame, int32_t num_csrcs = 0, const uint32_t* csrcs = nullptr);
  // Stores the source's frame delay (ms) and tells every consumer.
  void UpdateFrameDelay(int32_t frame_delay);
  int32_t FrameDelay() const { return frame_delay_.load(std::memory_order_relaxed); }

  // The largest width, height and frame rate the consumers answer with. 0.
  int32_t CollectPreferredFormat(int32_t* best_width, int32_t* best_height, int32_t* best_frame_rate);

 protected:
  // The consumer list changed.
  virtual void CallbacksChanged() = 0;

  const int32_t provider_id_;
  const int32_t engine_id_;

 private:
  std::vector<VieFrameCallback*> frame_callbacks_;
  std::unique_ptr<CriticalSectionWrapper> provider_cs_;
  std::unique_ptr<I420VideoFrame> extra_frame_;
  // Read without the lock (FrameDelay), so it is atomic.
  std::atomic<int32_t> frame_delay_{0};
};

}  // namespace webrtc
