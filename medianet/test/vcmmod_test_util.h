/*
 * Surrounds one video coding module with scripted codecs and recording sinks, so that a test can
 * feed it input and read back what came out. On the send side a frame from RawFrame passes through
 * the module to EchoEncoder, whose output returns through the encode sink and ends in
 * RecordingTransport. On the receive side Insert turns a PacketSpec into a packet,
 * RecordingDecoder logs the decode in a DecoderLog shared with its copies, and RecordingRender
 * notes the picture. Result fields are set before a call to script failures, and recorded fields
 * are read after it. ModuleTest owns these parts, and its member order matters for construction
 * and destruction.
 */
#pragma once
// The video coding module driven as a unit: a simulated clock, a test
// encoder that emits its input bytes as the encoded frame, a test decoder
// that records its decode calls and hands each frame on as a picture, and
// recording sinks for every callback the module has.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/clock.h"
#include "kit/event.h"
#include "kit/i420_video_frame.h"
#include "modules/video_coding/main/source/video_coding_impl.h"

namespace vcmmod_testing {

using Bytes = std::vector<uint8_t>;

// PacketHeader stamps this type on its packets and SetUpReceiver registers the codec and decoder
// under it, so the three have to stay in step.
constexpr uint8_t kReceivePayloadType = 100;
constexpr uint8_t kSendPayloadType = 120;

// Emits the Y plane of each raw frame as the encoded frame, of the first
// requested kind; records everything it is told.
class EchoEncoder : public webrtc::EncoderInterface {
 public:
  int32_t InitializeEncoder(const webrtc::VideoCodecRecord& settings, int32_t core_count,
                            uint32_t max_payload_size) override {
    // The call is counted and its arguments are kept even when init_result makes it fail.
    ++inits;
    last_settings = settings;
    cores = core_count;
    payload_size = max_payload_size;
    return init_result;
  }
  int32_t EncodePicture(const webrtc::I420VideoFrame& raw, const webrtc::CodecDetail*,
                        const std::vector<webrtc::PictureType>& picture_types) override {
    // Recorded ahead of the early returns, so tests can also see the types of failed encodes and
    // of source requests.
    types.push_back(picture_types);
    // A negative result emits no picture. It is tested before the zero-size check, so a request
    // made while encode_result is negative is not counted.
    if (encode_result < 0) return encode_result;
    if (raw.IsZeroSize()) {
      ++requests;  // a request of an internal source
      return request_result;
    }
    webrtc::EncodedPicture picture;
    // The first stream alone decides the kind: {delta, key} goes out as a delta frame.
    picture._frameType = picture_types.empty() ? webrtc::kPictureDelta : picture_types[0];
    picture._timeStamp = raw.timestamp();
    picture._ntpCaptureMs = raw.render_time_ms();
    // The picture borrows the Y plane of the raw frame without copying it, so a receiver that
    // keeps the bytes must copy them before OnEncoded returns.
    picture._buffer = const_cast<uint8_t*>(raw.buffer(webrtc::kYPlane));
    // RawFrame uses a stride equal to the width and a height of one, so a 16-byte input gives a
    // length of 16 with no padding.
    picture._length = static_cast<uint32_t>(raw.allocated_size(webrtc::kYPlane));
    picture._size = picture._length;
    picture._completeFrame = true;
    if (sink != nullptr) sink->OnEncoded(picture, nullptr, nullptr);
    return encode_result;
  }
  int32_t SetEncodeSink(webrtc::EncodedPictureSink* s) override {
    sink = s;
    return 0;
  }
  int32_t Shutdown() override { return 0; }
  int32_t SetChannelState(int32_t packet_loss, int32_t rtt_ms) override {
    loss = packet_loss;
    rtt = rtt_ms;
    return channel_result;
  }
  int32_t SetTargetRates(uint32_t kbps, uint32_t frame_rate) override {
    // Refused rates are recorded as well, so back() is the last pair offered and not necessarily
    // one that was accepted.
    rates.push_back({kbps, frame_rate});
    return rates_result;
  }
  int32_t SetPeriodicKeys(bool enable) override {
    periodic_keys = enable;
    return periodic_result;
  }
  int32_t ReadConfig(uint8_t* buffer, int32_t size) override {
    // With a 4-byte buffer the first byte becomes 0x5A and the other three stay as they were; the
    // return value lets a test recognise the encoder's own answer.
    if (buffer != nullptr && size > 0) buffer[0] = 0x5A;
    return 1;
  }

  struct Rates {
    uint32_t kbps;
    uint32_t frame_rate;
  };
  // The results are independent, so a test can make one call fail while the others succeed. They
  // keep their value until the test resets them.
  int32_t init_result = 0;
  int32_t encode_result = 0;
  int32_t request_result = 0;
  int32_t channel_result = 0;
  int32_t rates_result = 0;
  int32_t periodic_result = 0;
  int inits = 0;
  int requests = 0;
  int32_t cores = 0;
  uint32_t payload_size = 0;
  // -1 means that no channel state has arrived yet, since 0 is a valid loss.
  int32_t loss = -1;
  int32_t rtt = -1;
  bool periodic_keys = false;
  webrtc::VideoCodecRecord last_settings;
  std::vector<std::vector<webrtc::PictureType>> types;
  std::vector<Rates> rates;
  webrtc::EncodedPictureSink* sink = nullptr;
};

// One decode call as the decoder saw it.
struct DecodeCall {
  uint32_t timestamp = 0;
  webrtc::PictureType type = webrtc::kPictureDelta;
  Bytes bytes;
  bool complete = false;
  bool missing_frames = false;
  int64_t render_time_ms = 0;
  int copy = 0;  // 0: the registered decoder, n: its n-th copy
};

// Shared between a decoder and its copies.
struct DecoderLog {
  // Guards the calls, results and counters, which a decoder and its copies may touch from
  // different threads.
  std::mutex mutex;
  std::vector<DecodeCall> calls;
  // With {-1, 0} queued the first decode returns -1 and the second 0; later ones return 0 because
  // the list is empty.
  std::vector<int32_t> results;  // consumed one per call; 0 when empty
  int copies = 0;
  int restarts = 0;

  std::vector<DecodeCall> Calls() {
    // A copy is returned, so the test can walk through it while decoding goes on.
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};

// Records every decode; a non-negative result other than 1 and 2 hands the
// frame on as a picture of its timestamp.
class RecordingDecoder : public webrtc::DecoderInterface {
 public:
  // The log is borrowed, and it must outlive this decoder and its copies.
  explicit RecordingDecoder(DecoderLog* log, int copy = 0) : log_(log), copy_(copy) {}
  int32_t InitializeDecoder(const webrtc::VideoCodecRecord&, int32_t) override { return 0; }
  int32_t DecodePicture(const webrtc::EncodedPicture& picture, bool missing_frames,
                        const webrtc::FragmentationInfo*, const webrtc::CodecDetail*,
                        int64_t render_time_ms) override {
    int32_t result = 0;
    {
      // The lock ends with this block, before the sink is called. std::mutex is not recursive, so
      // a sink that led back to Restart, Copy or Calls on this thread would otherwise deadlock.
      std::lock_guard<std::mutex> lock(log_->mutex);
      DecodeCall call;
      call.timestamp = picture._timeStamp;
      call.type = picture._frameType;
      // The payload is copied because the log outlives the decode call, while the picture's buffer
      // need not.
      call.bytes.assign(picture._buffer, picture._buffer + picture._length);
      call.complete = picture._completeFrame;
      call.missing_frames = missing_frames;
      call.render_time_ms = render_time_ms;
      call.copy = copy_;
      log_->calls.push_back(std::move(call));
      if (!log_->results.empty()) {
        result = log_->results.front();
        log_->results.erase(log_->results.begin());
      }
    }
    if (result >= 0 && result != 1 && result != 2 && sink_ != nullptr) {
      webrtc::I420VideoFrame out;
      // The picture is a small dummy with no decoded content; its timestamp is what ties it to the
      // encoded frame.
      out.CreateEmptyFrame(2, 2, 2, 1, 1);
      out.set_timestamp(picture._timeStamp);
      sink_->OnDecoded(out);
    }
    return result;
  }
  int32_t SetDecodeSink(webrtc::DecodedPictureSink* sink) override {
    sink_ = sink;
    return 0;
  }
  int32_t Shutdown() override { return 0; }
  int32_t Restart() override {
    std::lock_guard<std::mutex> lock(log_->mutex);
    ++log_->restarts;
    return 0;
  }
  int32_t ApplyConfig(const uint8_t*, int32_t) override { return 0; }
  webrtc::DecoderInterface* Copy() const override {
    std::lock_guard<std::mutex> lock(log_->mutex);
    // Numbers come from the shared log, so a copy of copy 1 may become copy 2. The sink is not
    // carried over: a copy hands on no pictures until SetDecodeSink is called on it.
    return new RecordingDecoder(log_, ++log_->copies);
  }

 private:
  DecoderLog* log_;
  int copy_;
  webrtc::DecodedPictureSink* sink_ = nullptr;
};

struct Rendered {
  uint32_t timestamp;
  int64_t render_time_ms;
};

class RecordingRender : public webrtc::RenderSink {
 public:
  // Keeps the two times and not the picture, so nothing of the module's frame is held after the
  // return.
  int32_t RenderPicture(webrtc::I420VideoFrame& picture) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_.push_back({picture.timestamp(), picture.render_time_ms()});
    return 0;
  }
  int32_t ReferencePictureDecoded(uint64_t) override { return 0; }
  std::vector<Rendered> Pictures() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pictures_;
  }

 private:
  std::mutex mutex_;
  std::vector<Rendered> pictures_;
};

struct SentFrame {
  webrtc::FrameKind kind;
  uint8_t payload_type;
  uint32_t timestamp;
  int64_t capture_time_ms;
  Bytes bytes;
};

class RecordingTransport : public webrtc::PacketizationSink {
 public:
  int32_t SendEncoded(webrtc::FrameKind kind, uint8_t payload_type, uint32_t rtp_timestamp,
                      int64_t capture_time_ms, const uint8_t* payload, uint32_t length,
                      const webrtc::FragmentationInfo*, const webrtc::SendVideoHeader*) override {
    // The bytes are copied because with EchoEncoder the payload still points into the raw frame.
    // No lock guards the list, so sending and reading must not overlap.
    frames.push_back({kind, payload_type, rtp_timestamp, capture_time_ms,
                      Bytes(payload, payload + length)});
    return 0;
  }
  std::vector<SentFrame> frames;
};

class RecordingRequests : public webrtc::FrameTypeRequestSink {
 public:
  int32_t RequestKeyFrame() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the answer is given, so requests answered with a failing key_result are
    // included.
    ++key_frames_;
    return key_result;
  }
  int32_t RequestSliceLossIndication(uint64_t picture_id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    slis_.push_back(picture_id);
    return sli_result;
  }
  int KeyFrames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_frames_;
  }
  std::vector<uint64_t> Slis() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slis_;
  }
  int32_t key_result = 0;
  int32_t sli_result = 0;

 private:
  std::mutex mutex_;
  int key_frames_ = 0;
  std::vector<uint64_t> slis_;
};

class RecordingResends : public webrtc::PacketRequestSink {
 public:
  int32_t ResendPackets(const uint16_t* sequence_numbers, uint16_t length) override {
    // length counts sequence numbers, not bytes: an array of 10, 12, 15 with length 3 becomes one
    // list of three. One list per call keeps separate requests apart.
    lists.emplace_back(sequence_numbers, sequence_numbers + length);
    return 0;
  }
  std::vector<std::vector<uint16_t>> lists;
};

struct StatsCall {
  int64_t at_ms;
  uint32_t bitrate;
  uint32_t frame_rate;
};

// One object can be registered for three callbacks, and the separate lists keep the receive and
// send reports apart although their signatures match.
class RecordingStats : public webrtc::ReceiveStatisticsSink,
                       public webrtc::SendStatisticsSink,
                       public webrtc::RenderBufferSizeSink {
 public:
  // The clock is borrowed and should be the one the module runs on; otherwise at_ms could not be
  // compared with the steps the test makes.
  explicit RecordingStats(webrtc::Clock* clock) : clock_(clock) {}
  int32_t OnReceiveStatistics(uint32_t bitrate, uint32_t frame_rate) override {
    receive.push_back({clock_->TimeInMilliseconds(), bitrate, frame_rate});
    return 0;
  }
  int32_t OnSendStatistics(uint32_t bitrate, uint32_t frame_rate) override {
    send.push_back({clock_->TimeInMilliseconds(), bitrate, frame_rate});
    return 0;
  }
  void OnRenderBufferSize(int32_t ms) override { buffer_sizes.push_back(ms); }
  std::vector<StatsCall> receive;
  std::vector<StatsCall> send;
  std::vector<int32_t> buffer_sizes;

 private:
  webrtc::Clock* clock_;
};

class RecordingStorage : public webrtc::FrameStorageSink {
 public:
  int32_t TakeStoredFrame(const webrtc::StoredVideoFrame& stored) override {
    Stored s;
    s.payload_type = stored.payloadType;
    s.timestamp = stored.timeStamp;
    s.render_time_ms = stored.renderTimeMs;
    s.frame_type = stored.frameType;
    s.complete = stored.completeFrame;
    // The stored frame's payload is copied, so the record stays valid after the callback returns.
    s.bytes.assign(stored.payload, stored.payload + stored.payloadSize);
    frames.push_back(std::move(s));
    return -1;  // the module does not look at the answer
  }
  struct Stored {
    uint8_t payload_type;
    uint32_t timestamp;
    int64_t render_time_ms;
    webrtc::FrameKind frame_type;
    bool complete;
    Bytes bytes;
  };
  std::vector<Stored> frames;
};

// A VP8 codec record of the test codec.
inline webrtc::VideoCodecRecord TestCodec(uint8_t payload_type) {
  webrtc::VideoCodecRecord codec;
  codec.kind = webrtc::kVideoCodecVP8;
  codec.SetName("TEST");
  codec.plType = payload_type;
  codec.width = 320;
  codec.height = 240;
  // These three rates are in kbps while the module's channel target is in bits per second: the
  // maximum of 1000 cuts a target of 3000000 to 1000000.
  codec.startBitrate = 300;
  codec.maxBitrate = 1000;
  codec.minBitrate = 30;
  codec.maxFramerate = 30;
  codec.codecSpecific.VP8.numberOfTemporalLayers = 1;
  return codec;
}

// One VP8 packet of a frame: first/last mark the frame's edges.
struct PacketSpec {
  uint16_t sn;
  uint32_t ts;
  webrtc::FrameType type;
  bool first;
  bool last;
  Bytes payload;
};

// The frame's edges travel in two places: the end as the RTP marker bit, the start as a flag in
// the video header. A packet with both set is a whole frame.
inline webrtc::RtpPacketInfo PacketHeader(const PacketSpec& p) {
  webrtc::RtpPacketInfo info;
  info.header.sequenceNumber = p.sn;
  info.header.timestamp = p.ts;
  info.header.markerBit = p.last;
  info.header.payloadType = kReceivePayloadType;
  // One fixed source number puts all packets built here into the same stream.
  info.header.ssrc = 0x1234;
  info.frameType = p.type;
  info.video.codec = webrtc::kRtpVp8Video;
  info.video.firstPacketOfFrame = p.first;
  info.video.width = 320;
  info.video.height = 240;
  return info;
}

// Frames of one packet each: frame i has sequence number first_sn + i,
// timestamp first_ts + i * 3000 (30 fps), frame 0 a key frame, payload
// {i, i, i}.
inline std::vector<PacketSpec> SinglePacketFrames(int count, uint16_t first_sn, uint32_t first_ts) {
  std::vector<PacketSpec> packets;
  for (int i = 0; i < count; ++i) {
    const uint8_t b = static_cast<uint8_t>(i);
    // The cast lets sequence numbers wrap: first_sn 65535 gives 65535, 0, 1. Timestamps wrap in 32
    // bits in the same way, and the payload byte b repeats after 256 frames.
    packets.push_back({static_cast<uint16_t>(first_sn + i), first_ts + 3000u * static_cast<uint32_t>(i),
                       i == 0 ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta, true, true,
                       Bytes{b, b, b}});
  }
  return packets;
}

// A raw frame whose Y plane holds the bytes (width bytes x 1 row).
inline webrtc::I420VideoFrame RawFrame(const Bytes& y, uint32_t timestamp) {
  webrtc::I420VideoFrame frame;
  const int width = static_cast<int>(y.size());
  // Rounding up keeps a chroma sample for an odd width: 5 bytes of Y need 3 of U, 16 need 8. The
  // same buffer serves as U and V, and 0x80 is neutral chroma.
  const Bytes u((width + 1) / 2, 0x80);
  frame.CreateFrame(width, y.data(), static_cast<int>(u.size()), u.data(), static_cast<int>(u.size()),
                    u.data(), width, 1, width, (width + 1) / 2, (width + 1) / 2);
  frame.set_timestamp(timestamp);
  return frame;
}

// The module comes from a factory, so it has to go back through Destroy instead of a plain delete.
struct ModuleDeleter {
  void operator()(webrtc::VideoCodingModule* module) const { webrtc::VideoCodingModule::Destroy(module); }
};
using ModulePtr = std::unique_ptr<webrtc::VideoCodingModule, ModuleDeleter>;

// A module on a simulated clock with the receive side set up over the
// recording decoder (render timing left to the module unless told).
class ModuleTest : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so the clock, log and event factory exist
  // before the objects that take their addresses, and the module is created after all of them.
  ModuleTest()
      : clock_(1000000LL * 1000),
        decoder_(&log_),
        stats_(&clock_),
        vcm_(webrtc::VideoCodingModule::Create(7, &clock_, &events_)) {}

  // A failed assertion ends this helper but not the test that called it. The statistics sink is
  // not registered here, so a test that needs it does so itself.
  void SetUpReceiver(bool internal_render_timing = true) {
    ASSERT_EQ(0, vcm_->InitReceiver());
    const webrtc::VideoCodecRecord codec = TestCodec(kReceivePayloadType);
    ASSERT_EQ(0, vcm_->SetReceiveCodec(&codec, 1, false));
    ASSERT_EQ(0, vcm_->SetExternalDecoder(&decoder_, kReceivePayloadType, internal_render_timing));
    ASSERT_EQ(0, vcm_->SetReceiveCallback(&render_));
    ASSERT_EQ(0, vcm_->SetFrameTypeRequestCallback(&requests_));
  }

  // May be called again within a test: InitSender first drops the previous send codec. The
  // external encoder has to be registered before SetSendCodec, which fails for a payload type
  // without one.
  void SetUpSender(const webrtc::VideoCodecRecord& codec, bool internal_source = false) {
    ASSERT_EQ(0, vcm_->InitSender());
    ASSERT_EQ(0, vcm_->SetExternalEncoder(&encoder_, codec.plType, internal_source));
    ASSERT_EQ(0, vcm_->SetSendCodec(&codec, 1, 1200));
    ASSERT_EQ(0, vcm_->SetTransportCallback(&transport_));
  }

  int32_t Insert(const PacketSpec& p) {
    const webrtc::RtpPacketInfo header = PacketHeader(p);
    // An empty payload is passed as null with length 0, so a test can insert a packet without
    // media. The module's answer is returned unchecked for the test to judge.
    return vcm_->IncomingPacket(p.payload.empty() ? nullptr : p.payload.data(),
                                static_cast<uint32_t>(p.payload.size()), header);
  }

  webrtc::SimulatedClock clock_;
  webrtc::EventFactoryImpl events_;
  // Declared before decoder_, which holds its address from construction on.
  DecoderLog log_;
  RecordingDecoder decoder_;
  RecordingRender render_;
  RecordingRequests requests_;
  EchoEncoder encoder_;
  RecordingTransport transport_;
  RecordingStats stats_;
  // Last, so it goes first: it still calls the codecs and sinks above.
  ModulePtr vcm_;
};

}  // namespace vcmmod_testing
