#pragma once
// Creation of the receive-side bitrate estimator. The estimator and its
// observer are defined with the bandwidth estimation; the kit only names
// them. SingleStreamEstimatorFactory makes the single-stream estimator
// through the creator that the estimator's unit installs (SetCreator);
// without one it makes nothing (null).

#include <cstdint>

namespace webrtc {

class Clock;
class ReceiveBitrateObserver;
class RemoteBitrateEstimator;

class RemoteBitrateEstimatorFactory {
 public:
  virtual ~RemoteBitrateEstimatorFactory() = default;
  // A new estimator owned by the caller, or null.
  virtual RemoteBitrateEstimator* Create(int32_t engine_id, int32_t group_id, ReceiveBitrateObserver* observer,
                                         Clock* clock) const = 0;
};

class SingleStreamEstimatorFactory : public RemoteBitrateEstimatorFactory {
 public:
  typedef RemoteBitrateEstimator* (*Creator)(int32_t engine_id, int32_t group_id, ReceiveBitrateObserver* observer,
                                             Clock* clock);

  // Installs the creator of the single-stream estimator (null removes it).
  static void SetCreator(Creator creator);

  RemoteBitrateEstimator* Create(int32_t engine_id, int32_t group_id, ReceiveBitrateObserver* observer,
                                 Clock* clock) const override;
};

}  // namespace webrtc
