// The video coding module as a process-thread module on the driven clock:
// when it wants its next run, the statistics callbacks at their periods,
// NACK lists for lost packets and their capacity, scheduled key-frame
// requests, the results Process reports, and the small module-wide
// operations (module id, debug file, the empty built-in codec list).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vcmmod_test_util.h"

namespace vcmmod_process_test {

using namespace webrtc;
using namespace vcmmod_testing;

class VcmmodProcess : public ModuleTest {
 protected:
  // Runs the module the way a process thread does, in 1 ms steps, for
  // duration_ms; returns the non-zero results of Process.
  std::vector<int32_t> RunFor(int64_t duration_ms) {
    std::vector<int32_t> results;
    for (int64_t t = 0; t < duration_ms; ++t) {
      clock_.AdvanceTimeMilliseconds(1);
      if (vcm_->TimeUntilNextProcess() <= 0) {
        const int32_t r = vcm_->Process();
        if (r != 0) results.push_back(r);
      }
    }
    return results;
  }

  // Frames 0, 1 and 5 of a single-packet stream from sequence number 10:
  // 12, 13 and 14 are missing.
  void InsertWithLoss() {
    const std::vector<PacketSpec> packets = SinglePacketFrames(6, 10, 3000);
    for (int i : {0, 1, 5}) {
      clock_.AdvanceTimeMilliseconds(33);
      ASSERT_EQ(0, Insert(packets[i]));
    }
  }
};

TEST_F(VcmmodProcess, NextRunFollowsTheTimersAndTheNackMode) {
  SetUpReceiver();
  struct Step {
    const char* name;
    int32_t protection;  // -1: none
    bool enable;
    int64_t advance_ms;
    int32_t expected;
  };
  const Step steps[] = {
      {"built: the key request period", -1, false, 0, 500},
      {"300 ms later", -1, false, 300, 200},
      {"nack on: the retransmission period", kProtectNackReceive, true, 0, 0},
      {"nack off again", kProtectNackReceive, false, 0, 200},
      {"overdue", -1, false, 250, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.protection >= 0) {
      ASSERT_EQ(0, vcm_->SetProtection(s.protection, s.enable));
    }
    clock_.AdvanceTimeMilliseconds(s.advance_ms);
    EXPECT_EQ(s.expected, vcm_->TimeUntilNextProcess());
  }
  // No callbacks: Process only restarts the due timers.
  EXPECT_EQ(0, vcm_->Process());
  EXPECT_EQ(450, vcm_->TimeUntilNextProcess());  // the statistics timers are 550 ms in
  ASSERT_EQ(0, vcm_->SetReceiverRobustnessMode(kRobustnessNack, kDecodeErrorsOff));
  clock_.AdvanceTimeMilliseconds(4);
  EXPECT_EQ(6, vcm_->TimeUntilNextProcess());
}

TEST_F(VcmmodProcess, StatisticsCallbacksAtTheirPeriods) {
  SetUpReceiver();
  SetUpSender(TestCodec(kSendPayloadType));
  ASSERT_EQ(0, vcm_->SetReceiveStatisticsCallback(&stats_));
  ASSERT_EQ(0, vcm_->SetSendStatisticsCallback(&stats_));
  ASSERT_EQ(0, vcm_->SetRenderBufferSizeCallback(&stats_));
  const int64_t start_ms = clock_.TimeInMilliseconds();

  // 30 fps both ways for three seconds: 1000-byte frames sent, received
  // frames of three bytes.
  uint32_t ts = 0;
  uint16_t sn = 500;
  for (int i = 0; i < 90; ++i) {
    ts += 3000;
    ASSERT_EQ(0, vcm_->EncodeFrame(RawFrame(Bytes(1000, 1), ts), nullptr, nullptr));
    ASSERT_EQ(0, Insert(PacketSpec{sn++, ts, i == 0 ? kVideoFrameKey : kVideoFrameDelta, true, true, Bytes{1, 2, 3}}));
    vcm_->Decode(0);
    EXPECT_TRUE(RunFor(i % 3 == 2 ? 34 : 33).empty());
  }
  ASSERT_EQ(3u, stats_.receive.size());
  ASSERT_EQ(3u, stats_.send.size());
  EXPECT_EQ(3u, stats_.buffer_sizes.size());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(start_ms + 1000 * static_cast<int64_t>(i + 1), stats_.receive[i].at_ms);
    EXPECT_EQ(start_ms + 1000 * static_cast<int64_t>(i + 1), stats_.send[i].at_ms);
    EXPECT_EQ(0, stats_.buffer_sizes[i]);  // every frame decoded at once
  }
  // 30 frames of 8000 bits a second; the receive side counts 30 frames.
  EXPECT_NEAR(30u, stats_.send[2].frame_rate, 1u);
  EXPECT_NEAR(240000.0, stats_.send[2].bitrate, 240000.0 * 0.1);
  EXPECT_NEAR(30u, stats_.receive[2].frame_rate, 2u);
  EXPECT_GT(stats_.receive[2].bitrate, 0u);

  // Unregistered: the timers run on, nobody is told.
  ASSERT_EQ(0, vcm_->SetReceiveStatisticsCallback(nullptr));
  ASSERT_EQ(0, vcm_->SetSendStatisticsCallback(nullptr));
  ASSERT_EQ(0, vcm_->SetRenderBufferSizeCallback(nullptr));
  EXPECT_TRUE(RunFor(2000).empty());
  EXPECT_EQ(3u, stats_.receive.size());
  EXPECT_EQ(3u, stats_.send.size());
  EXPECT_EQ(3u, stats_.buffer_sizes.size());
}

TEST_F(VcmmodProcess, LostPacketsBecomeANackList) {
  SetUpReceiver();
  ASSERT_EQ(0, vcm_->SetProtection(kProtectNack, true));
  vcm_->SetNackSettings(50, 1000, 0);
  RecordingResends resends;
  ASSERT_EQ(0, vcm_->SetPacketRequestCallback(&resends));
  InsertWithLoss();
  EXPECT_TRUE(RunFor(10).empty());
  ASSERT_FALSE(resends.lists.empty());
  EXPECT_EQ((std::vector<uint16_t>{12, 13, 14}), resends.lists.back());
}

TEST_F(VcmmodProcess, NackListCapacity) {
  // The list is built with the capacity last set; the size is used as a
  // 16-bit count.
  struct Case {
    const char* name;
    std::vector<size_t> sizes;  // SetNackSettings calls
    int32_t expected;
    bool sent;
  };
  // The receivers get the size as it is, so they track the three
  // missing packets whenever it is not 0.
  const Case cases[] = {
      {"room for ten", {10}, 0, true},
      {"65536 is room for none", {65536}, kVcmMemoryError, false},
      {"65536 + 2 is room for two", {65536 + 2}, kVcmMemoryError, false},
      {"65536 + 5 is room for five", {65536 + 5}, 0, true},
      {"0 keeps the module's size, and the receivers keep no list", {65536 + 5, 0}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vcm_.reset(VideoCodingModule::Create(7, &clock_, &events_));
    SetUpReceiver();
    ASSERT_EQ(0, vcm_->SetProtection(kProtectNackReceive, true));
    for (size_t size : c.sizes) vcm_->SetNackSettings(size, 1000, 0);
    RecordingResends resends;
    ASSERT_EQ(0, vcm_->SetPacketRequestCallback(&resends));
    InsertWithLoss();
    clock_.AdvanceTimeMilliseconds(10);
    EXPECT_EQ(c.expected, vcm_->Process());
    EXPECT_EQ(c.sent ? 1u : 0u, resends.lists.size());
    ASSERT_EQ(0, vcm_->SetPacketRequestCallback(nullptr));
  }
}

TEST_F(VcmmodProcess, ProcessReportsTheNackResultBeforeTheKeyRequestResult) {
  SetUpReceiver();
  ASSERT_EQ(0, vcm_->SetProtection(kProtectKeyOnLoss, true));
  ASSERT_EQ(0, vcm_->SetProtection(kProtectNackReceive, true));
  RecordingResends resends;
  ASSERT_EQ(0, vcm_->SetPacketRequestCallback(&resends));
  vcm_->SetNackSettings(65536, 1000, 0);  // the module's list has no room
  InsertWithLoss();
  // An incomplete frame schedules a key request, which the callback
  // refuses.
  requests_.key_result = -5;
  std::unique_ptr<StoredVideoFrame> stored(new StoredVideoFrame(kVideoCodecVP8));
  stored->payloadType = kReceivePayloadType;
  stored->frameType = kFrameKindDelta;
  stored->completeFrame = false;
  ASSERT_EQ(0, vcm_->DecodeStoredFrame(*stored));
  clock_.AdvanceTimeMilliseconds(500);
  EXPECT_EQ(kVcmMemoryError, vcm_->Process());
  EXPECT_EQ(1, requests_.KeyFrames());          // the key step still ran
  // Next period: only the key request fails, and it is asked again.
  vcm_->SetNackSettings(65536 + 10, 1000, 0);
  clock_.AdvanceTimeMilliseconds(500);
  EXPECT_EQ(-5, vcm_->Process());
  EXPECT_EQ(2, requests_.KeyFrames());
  EXPECT_FALSE(resends.lists.empty());
}

TEST_F(VcmmodProcess, ScheduledKeyRequestWaitsForACallback) {
  SetUpReceiver();
  ASSERT_EQ(0, vcm_->SetFrameTypeRequestCallback(nullptr));
  // Without NACK a loss reaches the decoder as a frame after a gap; key
  // requests on loss schedule a request for it.
  ASSERT_EQ(0, vcm_->SetProtection(kProtectKeyOnLoss, true));
  vcm_->SetNackSettings(100, 1000, 0);
  InsertWithLoss();
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0}),
            (std::vector<int32_t>{vcm_->Decode(0), vcm_->Decode(0), vcm_->Decode(0)}));
  const std::vector<DecodeCall> calls = log_.Calls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_FALSE(calls[1].missing_frames);
  EXPECT_TRUE(calls[2].missing_frames);
  EXPECT_EQ(18000u, calls[2].timestamp);

  EXPECT_TRUE(RunFor(1000).empty());  // nobody to ask
  ASSERT_EQ(0, vcm_->SetFrameTypeRequestCallback(&requests_));
  requests_.key_result = -5;
  EXPECT_EQ((std::vector<int32_t>{-5}), RunFor(500));  // asked, refused: stays scheduled
  requests_.key_result = 0;
  EXPECT_TRUE(RunFor(500).empty());
  EXPECT_EQ(2, requests_.KeyFrames());
  EXPECT_TRUE(RunFor(1000).empty());  // served: no more requests
  EXPECT_EQ(2, requests_.KeyFrames());
}

TEST_F(VcmmodProcess, ModuleWideOperations) {
  auto* impl = static_cast<VideoCodingModuleImpl*>(vcm_.get());
  EXPECT_EQ(7, impl->ModuleId());
  EXPECT_EQ(0, vcm_->SetModuleId(9));
  EXPECT_EQ(9, impl->ModuleId());

  EXPECT_EQ(0, VideoCodingModule::CodecCount());
  VideoCodecRecord settings;
  EXPECT_EQ(kVcmGeneralError, VideoCodingModule::CodecByIndex(0, &settings));
  EXPECT_EQ(kVcmParameterError, VideoCodingModule::CodecByIndex(0, nullptr));
  EXPECT_EQ(kVcmGeneralError, VideoCodingModule::CodecByType(kVideoCodecVP8, &settings));
  EXPECT_EQ(kVcmParameterError, VideoCodingModule::CodecByType(kVideoCodecVP8, nullptr));

  char dir_template[] = "/tmp/vcmmod_debug_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_template));
  const std::string path = std::string(dir_template) + "/debug.bin";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("old", f);
    std::fclose(f);
  }
  EXPECT_EQ(0, vcm_->CloseDebugFile());  // none open
  EXPECT_EQ(0, vcm_->OpenDebugFile(path.c_str()));
  EXPECT_EQ(0, vcm_->CloseDebugFile());
  EXPECT_EQ(0, vcm_->CloseDebugFile());
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  std::fseek(f, 0, SEEK_END);
  EXPECT_EQ(0L, std::ftell(f));  // truncated, nothing written
  std::fclose(f);
  EXPECT_EQ(kVcmGeneralError, vcm_->OpenDebugFile((std::string(dir_template) + "/no/such/dir").c_str()));
  EXPECT_EQ(kVcmGeneralError, vcm_->OpenDebugFile(nullptr));
  std::remove(path.c_str());
  rmdir(dir_template);

  // The module made on the real-time clock, with its own event factory.
  VideoCodingModule* own = VideoCodingModule::Create(3);
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(0, own->InitReceiver());
  EXPECT_EQ(kVcmNoCodecRegistered, own->Decode(0));
  VideoCodingModule::Destroy(own);
  VideoCodingModule::Destroy(nullptr);
}

}  // namespace vcmmod_process_test
