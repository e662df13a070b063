// The video coding module's receive road over the recording decoder:
// packets of a key frame and deltas decoded in order at their render time
// on the driven clock, the answers of Decode before and after set-up,
// decode failures and incomplete frames turned into key-frame and
// slice-loss requests by key request mode, the stored-frame road, a flush
// on an old packet, and the protection and robustness settings.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rtpbase_trace_capture.h"
#include "vcmmod_test_util.h"

namespace vcmmod_receive_test {

using namespace webrtc;
using namespace vcmmod_testing;

class VcmmodReceive : public ModuleTest {
 protected:
  // Inserts the packets one frame interval (33 ms) apart, decoding after
  // each; returns the results of Decode.
  std::vector<int32_t> InsertAndDecode(const std::vector<PacketSpec>& packets) {
    std::vector<int32_t> results;
    for (const PacketSpec& p : packets) {
      clock_.AdvanceTimeMilliseconds(33);
      EXPECT_EQ(0, Insert(p));
      results.push_back(vcm_->Decode(0));
    }
    return results;
  }

  // A stored frame record of the test payload type.
  static StoredVideoFrame* Stored(FrameKind type, bool complete, bool missing, uint32_t ts) {
    auto* stored = new StoredVideoFrame(kVideoCodecVP8);
    stored->payloadType = kReceivePayloadType;
    stored->timeStamp = ts;
    stored->renderTimeMs = 5000;
    stored->frameType = type;
    stored->completeFrame = complete;
    stored->missingFrame = missing;
    stored->EnsureCapacity(4);
    for (int i = 0; i < 4; ++i) stored->payload[i] = static_cast<uint8_t>(0x10 + i);
    stored->payloadSize = 4;
    return stored;
  }
  int32_t DecodeStored(FrameKind type, bool complete, bool missing, uint32_t ts = 9000) {
    std::unique_ptr<StoredVideoFrame> stored(Stored(type, complete, missing, ts));
    return vcm_->DecodeStoredFrame(*stored);
  }
};

TEST_F(VcmmodReceive, DecodeAnswersBeforeAndAfterSetUp) {
  EXPECT_EQ(kVcmUninitialized, vcm_->Decode(0));
  ASSERT_EQ(0, vcm_->InitReceiver());
  EXPECT_EQ(kVcmNoCodecRegistered, vcm_->Decode(0));  // no receive codec
  // A decoder alone is no receive codec.
  ASSERT_EQ(0, vcm_->SetExternalDecoder(&decoder_, kReceivePayloadType, true));
  EXPECT_EQ(kVcmNoCodecRegistered, vcm_->Decode(0));

  // A receive codec without a decoder: the frame finds none.
  ASSERT_EQ(0, vcm_->SetExternalDecoder(nullptr, kReceivePayloadType, true));
  EXPECT_EQ(kVcmGeneralError, vcm_->SetExternalDecoder(nullptr, kReceivePayloadType, true));
  const VideoCodecRecord codec = TestCodec(kReceivePayloadType);
  ASSERT_EQ(0, vcm_->SetReceiveCodec(&codec, 1, false));
  EXPECT_EQ(kVcmFrameNotReady, vcm_->Decode(0));  // nothing received
  ASSERT_EQ(0, Insert(SinglePacketFrames(1, 10, 3000)[0]));
  EXPECT_EQ(kVcmNoCodecRegistered, vcm_->Decode(0));
  EXPECT_TRUE(log_.Calls().empty());

  EXPECT_EQ(kVcmParameterError, vcm_->SetReceiveCodec(nullptr, 1, false));
  EXPECT_EQ(kVcmGeneralError, vcm_->SetReceiveCodec(&codec, -1, false));
  VideoCodecRecord none = codec;
  none.kind = kVideoCodecNone;
  EXPECT_EQ(kVcmGeneralError, vcm_->SetReceiveCodec(&none, 1, false));
  EXPECT_EQ(kVcmParameterError, vcm_->GetReceiveCodec(nullptr));
  VideoCodecRecord current;
  EXPECT_EQ(kVcmGeneralError, vcm_->GetReceiveCodec(&current));  // no decoder made yet
  EXPECT_EQ(kVideoCodecNone, vcm_->ReceiveCodecType());
}

TEST_F(VcmmodReceive, KeyFrameAndDeltasDecodedInOrderAtTheirRenderTimes) {
  SetUpReceiver();
  const std::vector<PacketSpec> packets = SinglePacketFrames(6, 65533, 90000);  // across the wrap
  const int64_t start_ms = clock_.TimeInMilliseconds();
  EXPECT_EQ(std::vector<int32_t>(6, 0), InsertAndDecode(packets));

  const std::vector<DecodeCall> calls = log_.Calls();
  ASSERT_EQ(6u, calls.size());
  const std::vector<Rendered> pictures = render_.Pictures();
  ASSERT_EQ(6u, pictures.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(packets[i].ts, calls[i].timestamp) << i;
    EXPECT_EQ(packets[i].payload, calls[i].bytes) << i;
    EXPECT_EQ(i == 0 ? kPictureKey : kPictureDelta, calls[i].type) << i;
    EXPECT_TRUE(calls[i].complete);
    EXPECT_FALSE(calls[i].missing_frames);
    EXPECT_EQ(packets[i].ts, pictures[i].timestamp);
    // Rendered after its arrival by the current delay (render delay 10 ms
    // and a small jitter allowance), frame after frame.
    const int64_t arrival_ms = start_ms + 33 * static_cast<int64_t>(i + 1);
    EXPECT_GE(pictures[i].render_time_ms, arrival_ms) << i;
    EXPECT_LE(pictures[i].render_time_ms, arrival_ms + 200) << i;
    EXPECT_EQ(calls[i].render_time_ms, pictures[i].render_time_ms);
    if (i > 0) {
      EXPECT_GT(pictures[i].render_time_ms, pictures[i - 1].render_time_ms) << i;
    }
  }
  VCMFrameCount counts;
  EXPECT_EQ(0, vcm_->ReceivedFrameCount(&counts));
  EXPECT_EQ(1u, counts.numKeyFrames);
  EXPECT_EQ(5u, counts.numDeltaFrames);
  EXPECT_EQ(kVcmParameterError, vcm_->ReceivedFrameCount(nullptr));
  VideoCodecRecord current;
  EXPECT_EQ(0, vcm_->GetReceiveCodec(&current));
  EXPECT_EQ(kReceivePayloadType, current.plType);
  EXPECT_EQ(kVideoCodecVP8, vcm_->ReceiveCodecType());
  EXPECT_EQ(0, requests_.KeyFrames());
}

TEST_F(VcmmodReceive, ModulePacedDecodingWaitsUntilTheFrameIsDue) {
  // A decoder without render timing of its own: once it is the current
  // decoder, the module holds each frame back until its render time less
  // the render delay (decoding takes no time here).
  SetUpReceiver(false);
  ASSERT_EQ(0, vcm_->SetMinimumPlayoutDelay(100));
  const std::vector<PacketSpec> packets = SinglePacketFrames(3, 10, 3000);
  ASSERT_EQ(0, Insert(packets[0]));
  ASSERT_EQ(0, vcm_->Decode(0));  // makes the decoder current
  for (size_t i = 1; i < packets.size(); ++i) {
    clock_.AdvanceTimeMilliseconds(33);
    ASSERT_EQ(0, Insert(packets[i]));
    int waited_ms = 0;
    while (vcm_->Decode(0) == kVcmFrameNotReady && waited_ms < 1000) {
      clock_.AdvanceTimeMilliseconds(1);
      ++waited_ms;
    }
    ASSERT_EQ(i + 1, log_.Calls().size());
    EXPECT_GT(waited_ms, 50) << i;
    const std::vector<Rendered> pictures = render_.Pictures();
    ASSERT_EQ(i + 1, pictures.size());
    EXPECT_EQ(clock_.TimeInMilliseconds() + 10, pictures[i].render_time_ms) << i;
  }
  EXPECT_EQ(100, vcm_->TargetDelayMs());
}

TEST_F(VcmmodReceive, DecodeFailuresBecomeRequests) {
  struct Case {
    const char* name;
    std::vector<int32_t> decoder_results;  // for the two frames
    int32_t key_answer;
    bool callback;
    std::vector<int32_t> expected;  // Decode results of the two frames
    int key_requests;
    std::vector<uint64_t> slis;
  };
  const Case cases[] = {
      {"decoded", {0, 0}, 0, true, {0, 0}, 0, {}},
      {"error asks for a key frame", {0, -1}, 0, true, {0, 0}, 1, {}},
      {"error, request refused", {0, -1}, -5, true, {0, -5}, 1, {}},
      {"error without a callback", {0, -1}, 0, false, {0, kVcmMissingCallback}, 0, {}},
      // The slice-loss indication names the picture after the last one the
      // decoder reported (none: 0).
      {"-12 asks for a slice-loss indication", {0, -12}, 0, true, {0, 0}, 0, {1}},
      {"2 asks for a slice-loss indication", {0, 2}, 0, true, {0, 0}, 0, {1}},
      {"2 without a callback", {0, 2}, 0, false, {0, kVcmMissingCallback}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpReceiver();
    if (!c.callback) {
      ASSERT_EQ(0, vcm_->SetFrameTypeRequestCallback(nullptr));
    }
    const int keys_before = requests_.KeyFrames();
    const size_t slis_before = requests_.Slis().size();
    requests_.key_result = c.key_answer;
    {
      std::lock_guard<std::mutex> lock(log_.mutex);
      log_.results = c.decoder_results;
    }
    rtpbase_trace::TraceCapture trace;
    const std::vector<PacketSpec> packets = SinglePacketFrames(2, 100, 3000);
    EXPECT_EQ(c.expected, InsertAndDecode(packets));
    EXPECT_EQ(c.key_requests, requests_.KeyFrames() - keys_before);
    const std::vector<uint64_t> slis = requests_.Slis();
    EXPECT_EQ(c.slis, std::vector<uint64_t>(slis.begin() + static_cast<long>(slis_before), slis.end()));
    const bool failed = c.decoder_results[1] < 0 && c.decoder_results[1] != -12;
    EXPECT_EQ(failed ? 1 : 0, trace.Count("Failed to decode frame 6000, requesting key frame", kTraceError));
    EXPECT_EQ(c.callback ? 0 : 1, trace.Count("No frame type request callback registered", kTraceWarning));
    EXPECT_EQ(c.key_answer < 0 ? 1 : 0, trace.Count("Failed to request key frame", kTraceError));
  }
}

TEST_F(VcmmodReceive, IncompleteFramesByKeyRequestMode) {
  // Stored frames carry their completeness: each case decodes one frame
  // and sees what Decode answers, the requests sent at once, and whether a
  // key-frame request waits for the next 500 ms period.
  struct Case {
    const char* name;
    int32_t protection;  // -1: none (key requests on error only)
    FrameKind kind;
    bool complete;
    bool missing;
    int32_t decoder_result;
    int32_t request_answer;  // of the key-frame and slice-loss requests
    int32_t expected;
    int keys_at_once;
    int slis_at_once;
    bool scheduled;
  };
  const Case cases[] = {
      {"on error: incomplete key", -1, kFrameKindKey, false, false, 0, 0, 0, 0, 0, false},
      {"on error: after a gap", -1, kFrameKindDelta, true, true, 0, 0, 0, 0, 0, false},
      {"on error: failed incomplete delta", -1, kFrameKindDelta, false, false, -1, 0, 0, 1, 0, false},
      {"on key loss: incomplete key", kProtectKeyOnKeyLoss, kFrameKindKey, false, false, 0, 0, 0, 0, 0, true},
      {"on key loss: key after a gap", kProtectKeyOnKeyLoss, kFrameKindKey, true, true, 0, 0, 0, 0, 0, true},
      {"on key loss: failed incomplete delta keeps the request's answer", kProtectKeyOnKeyLoss,
       kFrameKindDelta, false, false, -1, -5, -5, 1, 0, false},
      {"on key loss: delta after a gap", kProtectKeyOnKeyLoss, kFrameKindDelta, true, true, 0, 0, 0, 0, 0, false},
      {"on loss: slice loss asked, incomplete", kProtectKeyOnLoss, kFrameKindDelta, false, false, 2, 0, 0, 0, 1,
       true},
      {"on loss: failed after a gap", kProtectKeyOnLoss, kFrameKindDelta, true, true, -1, -5, 0, 1, 0, true},
      {"on loss: complete", kProtectKeyOnLoss, kFrameKindDelta, true, false, 0, 0, 0, 0, 0, false},
      {"on loss: -12 answers the slice-loss request at once", kProtectKeyOnLoss, kFrameKindDelta, false, false,
       -12, -5, -5, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpReceiver();
    if (c.protection >= 0) {
      ASSERT_EQ(0, vcm_->SetProtection(c.protection, true));
    }
    {
      std::lock_guard<std::mutex> lock(log_.mutex);
      log_.results = {c.decoder_result};
    }
    requests_.key_result = c.request_answer;
    requests_.sli_result = c.request_answer;
    const int keys_before = requests_.KeyFrames();
    const size_t slis_before = requests_.Slis().size();
    EXPECT_EQ(c.expected, DecodeStored(c.kind, c.complete, c.missing));
    EXPECT_EQ(c.keys_at_once, requests_.KeyFrames() - keys_before);
    EXPECT_EQ(static_cast<size_t>(c.slis_at_once), requests_.Slis().size() - slis_before);
    requests_.key_result = 0;
    clock_.AdvanceTimeMilliseconds(500);
    EXPECT_EQ(0, vcm_->Process());
    EXPECT_EQ(c.keys_at_once + (c.scheduled ? 1 : 0), requests_.KeyFrames() - keys_before);
  }
}

TEST_F(VcmmodReceive, FrameStorageSeesEachFrameBeforeItIsDecoded) {
  SetUpReceiver();
  RecordingStorage storage;
  ASSERT_EQ(0, vcm_->SetFrameStorageCallback(&storage));
  const std::vector<PacketSpec> packets = SinglePacketFrames(2, 40, 3000);
  EXPECT_EQ(std::vector<int32_t>(2, 0), InsertAndDecode(packets));
  ASSERT_EQ(2u, storage.frames.size());
  const std::vector<Rendered> pictures = render_.Pictures();
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(packets[i].payload, storage.frames[i].bytes);
    EXPECT_EQ(packets[i].ts, storage.frames[i].timestamp);
    EXPECT_EQ(kReceivePayloadType, storage.frames[i].payload_type);
    EXPECT_EQ(pictures[i].render_time_ms, storage.frames[i].render_time_ms);
    EXPECT_TRUE(storage.frames[i].complete);
  }
  EXPECT_EQ(kFrameKindKey, storage.frames[0].frame_type);

  // A stored frame decodes again from its record, and is not stored again.
  std::unique_ptr<StoredVideoFrame> stored(Stored(kFrameKindDelta, true, false, 6000));
  EXPECT_EQ(0, vcm_->DecodeStoredFrame(*stored));
  const std::vector<DecodeCall> calls = log_.Calls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ((Bytes{0x10, 0x11, 0x12, 0x13}), calls[2].bytes);
  EXPECT_EQ(5000, calls[2].render_time_ms);
  EXPECT_EQ(2u, storage.frames.size());
}

TEST_F(VcmmodReceive, NullPayloadIsAnEmptyPacket) {
  SetUpReceiver();
  PacketSpec p = SinglePacketFrames(1, 10, 3000)[0];
  const RtpPacketInfo header = PacketHeader(p);
  EXPECT_EQ(0, vcm_->IncomingPacket(nullptr, 100, header));
  vcm_->Decode(0);
  for (const DecodeCall& call : log_.Calls()) EXPECT_TRUE(call.bytes.empty());
}

TEST_F(VcmmodReceive, FlushOnAnOldPacketAsksForAKeyFrameAndResetsTheDecoder) {
  SetUpReceiver();
  EXPECT_EQ(std::vector<int32_t>(3, 0), InsertAndDecode(SinglePacketFrames(3, 1000, 30000)));
  ASSERT_EQ(0, log_.restarts);
  // Packets from far behind what was decoded are dropped; a long run of
  // them (with new numbers: a stream whose timestamps jumped back) makes
  // the receiver flush. The caller sees no error either way.
  for (uint16_t i = 0; i < 60; ++i) {
    EXPECT_EQ(0, Insert(PacketSpec{static_cast<uint16_t>(1200 + i), 3000, kVideoFrameDelta, true, true, Bytes{9}}));
  }
  EXPECT_EQ(0, requests_.KeyFrames());
  EXPECT_EQ(0, Insert(PacketSpec{1260, 3000, kVideoFrameDelta, true, true, Bytes{9}}));
  EXPECT_EQ(1, requests_.KeyFrames());
  EXPECT_EQ(1, log_.restarts);
  // The stream goes on from a new key frame.
  EXPECT_EQ(std::vector<int32_t>(2, 0), InsertAndDecode(SinglePacketFrames(2, 2000, 90000)));
  EXPECT_EQ(5u, log_.Calls().size());
}

TEST_F(VcmmodReceive, ProtectionAndRobustnessAnswers) {
  ASSERT_EQ(0, vcm_->InitReceiver());
  struct Case {
    const char* name;
    bool robustness;  // SetReceiverRobustnessMode, else SetProtection
    int32_t a;
    int32_t b;  // enable, or the decode error mode
    int32_t expected;
  };
  const Case cases[] = {
      {"key on loss off while on error", false, kProtectKeyOnLoss, 0, kVcmParameterError},
      {"key on key loss off while on error", false, kProtectKeyOnKeyLoss, 0, kVcmParameterError},
      {"key on loss on", false, kProtectKeyOnLoss, 1, 0},
      {"key on key loss off while on loss", false, kProtectKeyOnKeyLoss, 0, kVcmParameterError},
      {"key on loss off while on loss", false, kProtectKeyOnLoss, 0, 0},
      {"unknown kind", false, 9, 1, 0},
      {"negative kind", false, -1, 1, 0},
      {"nack", false, kProtectNack, 1, 0},
      {"nack and fec", false, kProtectNackFec, 1, 0},
      {"dual decoder", false, kProtectDualDecoder, 1, 0},
      {"periodic key frames without an encoder", false, kProtectPeriodicKeyFrames, 1, 0},
      {"nack with decode errors", true, kRobustnessNack, kDecodeErrorsOn, kVcmParameterError},
      {"dual decoder without decode errors", true, kRobustnessDualDecoder, kDecodeErrorsOff,
       kVcmParameterError},
      {"mode 2", true, kRobustnessMode2, kDecodeErrorsOff, kVcmNotImplemented},
      {"mode 4", true, kRobustnessMode4, kDecodeErrorsOn, kVcmNotImplemented},
      {"mode 7", true, 7, kDecodeErrorsOff, 0},
      {"none", true, kRobustnessNone, kDecodeErrorsOff, 0},
      {"nack", true, kRobustnessNack, kDecodeErrorsOff, 0},
      {"dual decoder", true, kRobustnessDualDecoder, kDecodeErrorsOn, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t result = c.robustness ? vcm_->SetReceiverRobustnessMode(c.a, c.b)
                                        : vcm_->SetProtection(c.a, c.b != 0);
    EXPECT_EQ(c.expected, result);
  }
}

TEST_F(VcmmodReceive, RobustnessModesSetTheKeyRequestMode) {
  // Observed through an incomplete stored frame: a request is scheduled
  // only in key request mode "on loss".
  struct Case {
    const char* name;
    int32_t mode;
    int32_t errors;
    bool scheduled;
  };
  const Case cases[] = {
      {"none, errors off: on loss", kRobustnessNone, kDecodeErrorsOff, true},
      {"none, errors on: on error", kRobustnessNone, kDecodeErrorsOn, false},
      {"nack: on error", kRobustnessNack, kDecodeErrorsOff, false},
      {"refused nack keeps on loss", kRobustnessNack, kDecodeErrorsOn, true},
      {"unsupported mode keeps on loss", kRobustnessMode2, kDecodeErrorsOff, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpReceiver();
    ASSERT_EQ(0, vcm_->SetProtection(kProtectKeyOnLoss, true));
    vcm_->SetReceiverRobustnessMode(c.mode, c.errors);
    const int keys_before = requests_.KeyFrames();
    EXPECT_EQ(0, DecodeStored(kFrameKindDelta, false, false));
    clock_.AdvanceTimeMilliseconds(500);
    EXPECT_EQ(0, vcm_->Process());
    EXPECT_EQ(c.scheduled ? 1 : 0, requests_.KeyFrames() - keys_before);
  }
}

TEST_F(VcmmodReceive, DelaySettings) {
  SetUpReceiver();
  EXPECT_EQ(10, vcm_->TargetDelayMs());  // the render delay alone
  EXPECT_EQ(0, vcm_->SetRenderDelay(25));
  EXPECT_EQ(25, vcm_->TargetDelayMs());
  EXPECT_EQ(0, vcm_->SetMinimumPlayoutDelay(150));
  EXPECT_EQ(150, vcm_->TargetDelayMs());
  const struct {
    int32_t delay;
    int32_t expected;
  } receive_delays[] = {{0, 0}, {500, 0}, {10000, 0}, {10001, -1}, {-1, -1}};
  for (const auto& c : receive_delays) {
    EXPECT_EQ(c.expected, vcm_->SetMinimumReceiveDelay(c.delay)) << c.delay;
  }
  EXPECT_EQ(0, vcm_->SetReceiveRtt(40));
}

TEST_F(VcmmodReceive, DualDecoderIsIdleWhilePassive) {
  SetUpReceiver();
  EXPECT_EQ(0, vcm_->DecodeWithDualDecoder(0));
  ASSERT_EQ(0, vcm_->SetProtection(kProtectDualDecoder, true));
  EXPECT_EQ(0, vcm_->DecodeWithDualDecoder(0));  // enabled, not yet handed over
  EXPECT_EQ(0, vcm_->ResetDecoder());
}

TEST_F(VcmmodReceive, DualDecoderCatchesUpAndTakesOver) {
  // The primary decodes through a loss at once; the dual receiver, handed
  // a copy of the primary's frames, waits for the retransmission and
  // decodes with a copy of the decoder until it reaches the primary's
  // position; then its decoder state replaces the primary's.
  SetUpReceiver();
  ASSERT_EQ(0, vcm_->SetProtection(kProtectDualDecoder, true));
  vcm_->SetNackSettings(100, 1000, 0);
  const std::vector<PacketSpec> packets = SinglePacketFrames(6, 10, 3000);
  EXPECT_EQ((std::vector<int32_t>{0, 0}), InsertAndDecode({packets[0], packets[1]}));
  EXPECT_EQ(0, vcm_->DecodeWithDualDecoder(0));  // still passive

  // Sequence number 12 (timestamp 9000) is lost; two frames wait behind
  // the gap when the primary decodes on.
  for (int i : {3, 4}) {
    clock_.AdvanceTimeMilliseconds(33);
    ASSERT_EQ(0, Insert(packets[i]));
  }
  EXPECT_EQ(0, vcm_->Decode(0));
  EXPECT_EQ(1, log_.copies);  // the dual decoder
  EXPECT_EQ(0, vcm_->Decode(0));
  EXPECT_EQ(0, vcm_->DecodeWithDualDecoder(0));  // nothing complete for it yet

  clock_.AdvanceTimeMilliseconds(20);
  ASSERT_EQ(0, Insert(packets[2]));  // the retransmission
  EXPECT_EQ(1, vcm_->DecodeWithDualDecoder(0));  // 9000
  EXPECT_EQ(1, vcm_->DecodeWithDualDecoder(0));  // 12000: still behind the primary
  EXPECT_EQ(1, log_.copies);
  EXPECT_EQ(1, vcm_->DecodeWithDualDecoder(0));  // 15000: caught up
  EXPECT_EQ(2, log_.copies);                     // the primary's new decoder
  EXPECT_EQ(0, vcm_->DecodeWithDualDecoder(0));  // idle again

  EXPECT_EQ((std::vector<int32_t>{0}), InsertAndDecode({packets[5]}));
  struct Seen {
    uint32_t timestamp;
    int copy;
    bool missing;
  };
  std::vector<Seen> seen;
  for (const DecodeCall& call : log_.Calls()) seen.push_back({call.timestamp, call.copy, call.missing_frames});
  const std::vector<Seen> expected = {{3000, 0, false},  {6000, 0, false},  {12000, 0, true},
                                      {15000, 0, false}, {9000, 1, false},  {12000, 1, false},
                                      {15000, 1, false}, {18000, 2, false}};
  ASSERT_EQ(expected.size(), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(expected[i].timestamp, seen[i].timestamp) << i;
    EXPECT_EQ(expected[i].copy, seen[i].copy) << i;
    EXPECT_EQ(expected[i].missing, seen[i].missing) << i;
  }
}

TEST_F(VcmmodReceive, DecodeWaitsWithoutBlockingPacketInsertion) {
  SetUpReceiver();
  const std::vector<PacketSpec> packets = SinglePacketFrames(1, 10, 3000);
  std::atomic<int32_t> result{-100};
  std::thread decoder_thread([&] { result = vcm_->Decode(10000); });
  // The decode thread waits inside the receiver; the packet still gets in
  // and ends the wait.
  ASSERT_EQ(0, Insert(packets[0]));
  decoder_thread.join();
  EXPECT_EQ(0, result.load());
  EXPECT_EQ(1u, log_.Calls().size());
}

}  // namespace vcmmod_receive_test
