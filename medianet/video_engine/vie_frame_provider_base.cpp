#include "video_engine/vie_frame_provider_base.h"

#include <algorithm>
#include <cassert>

#include "kit/trace.h"
#include "video_engine/vie_trace_id.h"

namespace webrtc {

VieFrameProvider::VieFrameProvider(int32_t provider_id, int32_t engine_id)
    : provider_id_(provider_id),
      engine_id_(engine_id),
      provider_cs_(CriticalSectionWrapper::CreateCriticalSection()) {}

VieFrameProvider::~VieFrameProvider() {
  const int32_t trace_id = ViETraceId(engine_id_, provider_id_);
  if (!frame_callbacks_.empty()) {
    Trace::Add(kTraceWarning, kTraceVideo, trace_id, "FrameCallbacks still exist when Provider deleted %d",
               static_cast<int>(frame_callbacks_.size()));
  }
  for (VieFrameCallback* callback : frame_callbacks_) callback->OnProviderGone(provider_id_);
  frame_callbacks_.clear();
}

int32_t VieFrameProvider::RegisterFrameCallback(int32_t /*observer_id*/, VieFrameCallback* callback_object) {
  assert(callback_object && "callback_object");
  const int32_t trace_id = ViETraceId(engine_id_, provider_id_);
  Trace::Add(kTraceDebugInfo, kTraceVideo, trace_id, "%s(0x%p)", "RegisterFrameCallback",
             static_cast<void*>(callback_object));
  {
    CriticalSectionScoped cs(provider_cs_.get());
    if (std::find(frame_callbacks_.begin(), frame_callbacks_.end(), callback_object) != frame_callbacks_.end()) {
      Trace::Add(kTraceWarning, kTraceVideo, trace_id, "%s 0x%p already registered", "RegisterFrameCallback",
                 static_cast<void*>(callback_object));
      assert(false && "frameObserver already registered");
      return -1;
    }
    frame_callbacks_.push_back(callback_object);
  }
  callback_object->OnDelayChanged(provider_id_, FrameDelay());
  CallbacksChanged();
  return 0;
}

int32_t VieFrameProvider::DeregisterFrameCallback(const VieFrameCallback* callback_object) {
  assert(callback_object && "callback_object");
  const int32_t trace_id = ViETraceId(engine_id_, provider_id_);
  Trace::Add(kTraceDebugInfo, kTraceVideo, trace_id, "%s(0x%p)", "DeregisterFrameCallback",
             static_cast<const void*>(callback_object));
  CriticalSectionScoped cs(provider_cs_.get());
  auto it = std::find(frame_callbacks_.begin(), frame_callbacks_.end(), callback_object);
  if (it == frame_callbacks_.end()) {
    Trace::Add(kTraceWarning, kTraceVideo, trace_id, "%s 0x%p not found", "DeregisterFrameCallback",
               static_cast<const void*>(callback_object));
    return -1;
  }
  frame_callbacks_.erase(it);
  Trace::Add(kTraceDebugInfo, kTraceVideo, trace_id, "%s 0x%p deregistered", "DeregisterFrameCallback",
             static_cast<const void*>(callback_object));
  CallbacksChanged();
  return 0;
}

bool VieFrameProvider::IsFrameCallbackRegistered(const VieFrameCallback* callback_object) {
  assert(callback_object && "callback_object");
  Trace::Add(kTraceDebugInfo, kTraceVideo, ViETraceId(engine_id_, provider_id_), "%s(0x%p)",
             "IsFrameCallbackRegistered", static_cast<const void*>(callback_object));
  CriticalSectionScoped cs(provider_cs_.get());
  return std::find(frame_callbacks_.begin(), frame_callbacks_.end(), callback_object) != frame_callbacks_.end();
}

int VieFrameProvider::CallbackCount() {
  CriticalSectionScoped cs(provider_cs_.get());
  return static_cast<int>(frame_callbacks_.size());
}

void VieFrameProvider::DistributeFrame(I420VideoFrame* video_frame, int32_t num_csrcs, const uint32_t* csrcs) {
  CriticalSectionScoped cs(provider_cs_.get());
  if (frame_callbacks_.empty()) return;
  if (frame_callbacks_.size() == 1) {
    frame_callbacks_.front()->OnFrame(provider_id_, video_frame, num_csrcs, csrcs);
    return;
  }
  // Each consumer gets its own copy, whatever the one before did to its.
  for (VieFrameCallback* callback : frame_callbacks_) {
    if (!extra_frame_) extra_frame_ = std::make_unique<I420VideoFrame>();
    extra_frame_->CopyFrame(*video_frame);
    callback->OnFrame(provider_id_, extra_frame_.get(), num_csrcs, csrcs);
  }
}

void VieFrameProvider::UpdateFrameDelay(int32_t frame_delay) {
  CriticalSectionScoped cs(provider_cs_.get());
  frame_delay_.store(frame_delay, std::memory_order_relaxed);
  for (VieFrameCallback* callback : frame_callbacks_) callback->OnDelayChanged(provider_id_, frame_delay);
}

int32_t VieFrameProvider::CollectPreferredFormat(int32_t* best_width, int32_t* best_height,
                                                 int32_t* best_frame_rate) {
  int32_t width = 0, height = 0, frame_rate = 0;
  CriticalSectionScoped cs(provider_cs_.get());
  for (VieFrameCallback* callback : frame_callbacks_) {
    int32_t w = 0, h = 0, fr = 0;
    if (callback->QueryPreferredFormat(&w, &h, &fr) == 0) {
      width = std::max(width, w);
      height = std::max(height, h);
      frame_rate = std::max(frame_rate, fr);
    }
  }
  *best_width = width;
  *best_height = height;
  *best_frame_rate = frame_rate;
  return 0;
}

}  // namespace webrtc
