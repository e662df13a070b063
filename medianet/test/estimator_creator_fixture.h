#pragma once
// The receive-side estimator's creator as it was when this was made, put
// back when it goes. The video engine installs the single-stream
// estimator's creator when it is made and keeps it installed; a test that
// installs or removes one holds this, so that the tests after it find the
// factory as it was.
//
//   mnettest::EstimatorCreatorRestore restore;
//   webrtc::SingleStreamEstimatorFactory::SetCreator(nullptr);

#include <memory>

#include "kit/clock.h"
#include "kit/remote_bitrate_estimator_factory.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator.h"
#include "modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"

namespace mnettest {

class EstimatorCreatorRestore {
 public:
  // Whether a creator is installed shows in what the factory makes; the one
  // the library installs is the single-stream estimator's.
  EstimatorCreatorRestore() {
    webrtc::SimulatedClock clock(0);
    std::unique_ptr<webrtc::RemoteBitrateEstimator> made(
        webrtc::SingleStreamEstimatorFactory().Create(0, 0, nullptr, &clock));
    installed_ = made != nullptr;
  }
  ~EstimatorCreatorRestore() {
    if (installed_) {
      webrtc::RegisterSingleStreamEstimator();
    } else {
      webrtc::SingleStreamEstimatorFactory::SetCreator(nullptr);
    }
  }
  EstimatorCreatorRestore(const EstimatorCreatorRestore&) = delete;
  EstimatorCreatorRestore& operator=(const EstimatorCreatorRestore&) = delete;

 private:
  bool installed_ = false;
};

}  // namespace mnettest
