#include "kit/remote_bitrate_estimator_factory.h"

#include <atomic>

namespace kit_remote_bitrate_estimator_factory {

std::atomic<webrtc::SingleStreamEstimatorFactory::Creator> g_creator{nullptr};

}  // namespace kit_remote_bitrate_estimator_factory

namespace webrtc {

void SingleStreamEstimatorFactory::SetCreator(Creator creator) {
  kit_remote_bitrate_estimator_factory::g_creator = creator;
}

RemoteBitrateEstimator* SingleStreamEstimatorFactory::Create(int32_t engine_id, int32_t group_id,
                                                             ReceiveBitrateObserver* observer, Clock* clock) const {
  const Creator creator = kit_remote_bitrate_estimator_factory::g_creator.load();
  return creator ? creator(engine_id, group_id, observer, clock) : nullptr;
}

}  // namespace webrtc
