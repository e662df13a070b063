// End to end through the facade: an audio-only meeting of the bridge with the
// second media peer on loopback; the statistics display switched on through
// the facade sends the tick's records and the local audio heard to the
// facade's delegate.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "e2e_bridge_flows.h"
#include "e2e_peer_channel.h"
#include "mtrtcmp_fixture.h"
#include "rtchelper.h"
#include "webrtchelper.h"

namespace mtrtcmptest {
namespace {

using mtrtcmp::RtcHelper;

class FacadeLoopbackDelegate : public mtrtcmp::RtcHelperDelegate {
 public:
  bool statisticWithDataArray(RtcHelper&, const std::vector<mtrtcmp::RtcStatsData>* data, int32_t type) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (type == mtrtcmp::EmPub && data != nullptr && !data->empty()) sendRecords_ += data->size();
    changed_.notify_all();
    return true;
  }
  bool audioTrackCanBeHeard(RtcHelper&, const std::map<std::string, bool>& heard,
                            const std::vector<std::string>* heardArray, bool isLocal) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (isLocal && heardArray != nullptr && !heardArray->empty()) ++localHeard_;
    changed_.notify_all();
    return true;
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kBridgeWait, [&] { return sendRecords_ > 0 && localHeard_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t sendRecords_ = 0;
  int localHeard_ = 0;
};

TEST(FacadeLoopback, StatisticsOfTheCallReachTheFacadesDelegate) {
  BridgeFixture bridge;
  E2ePeerChannel peer;
  SdpNtf offer;
  Json::Value heard;
  ASSERT_TRUE(E2eAudioOnlyMeeting(bridge, peer, &offer, &heard));

  // A facade of its own over the bridge's engine (the process's one would
  // end the engine with it).
  auto engine = bridge.Engine();
  ASSERT_TRUE(engine);
  auto helper = std::make_shared<RtcHelper>();
  helper->initData();
  ASSERT_EQ(helper->webRTCHelper(), engine);
  FacadeLoopbackDelegate delegate;
  helper->setDelegate(&delegate);
  helper->statisticRepeat(true);
  EXPECT_TRUE(delegate.Wait()) << "no send records or local audio heard through the facade";
  helper->statisticRepeat(false);
  helper->setDelegate(nullptr);
  engine->setDelegate(&bridge.Delegate());
  helper.reset();
}

}  // namespace
}  // namespace mtrtcmptest
