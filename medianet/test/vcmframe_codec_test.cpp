// The decoder and encoder wrappers over test codec objects, the
// decoded-picture router and the encode completion, and the codec
// database: send-codec validation and encoder rebuilds, external encoders
// and decoders, receive codecs, decoder selection by payload type, copies
// and the render-timing answer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "modules/video_coding/main/source/codec_database.h"
#include "modules/video_coding/main/source/frame_buffer.h"
#include "modules/video_coding/main/source/generic_decoder.h"
#include "modules/video_coding/main/source/generic_encoder.h"
#include "rtpbase_trace_capture.h"
#include "vcmframe_test_util.h"

namespace vcmframe_codec_test {

using namespace webrtc;

// Stands in for a real decoder behind DecoderWrapper. It stores what it is given and returns
// whatever the result fields hold, so a test can make initialisation, decoding or sink
// registration fail by setting one field. It does not deliver pictures by itself; a test hands
// them to the router separately.
class TestDecoder : public DecoderInterface {
 public:
  // The counter is optional and belongs to the test. Since the destructor writes through the
  // pointer, the counter has to outlive this object and every copy made from it.
  explicit TestDecoder(int* live = nullptr) : live_(live) {
    if (live_ != nullptr) ++*live_;
  }
  ~TestDecoder() override {
    if (live_ != nullptr) --*live_;
  }
  int32_t InitializeDecoder(const VideoCodecRecord& settings, int32_t cores) override {
    ++inits;
    last_kind = settings.kind;
    last_cores = cores;
    return init_result;
  }
  int32_t DecodePicture(const EncodedPicture& picture, bool missing, const FragmentationInfo*,
                        const CodecDetail*, int64_t render_time_ms) override {
    decoded.push_back(picture._timeStamp);
    last_missing = missing;
    last_render = render_time_ms;
    return decode_result;
  }
  int32_t SetDecodeSink(DecodedPictureSink* s) override {
    sink = s;
    return sink_result;
  }
  int32_t Shutdown() override {
    ++shutdowns;
    return 0;
  }
  // A value other than 0, so that a test can see the wrapper hand back the decoder's own result.
  int32_t Restart() override { return 3; }
  // Echoes the size without reading the buffer, so a null pointer is fine: a call with 7 comes
  // back as 7.
  int32_t ApplyConfig(const uint8_t*, int32_t size) override { return size; }
  // The caller owns the returned object. It shares the live counter, so copies raise the same
  // count, and takes over init_result; the other results, the sink and the recorded calls start at
  // their defaults. With copyable cleared it returns null, which plays a decoder that cannot be
  // copied.
  DecoderInterface* Copy() const override {
    if (!copyable) return nullptr;
    auto* c = new TestDecoder(live_);
    c->init_result = init_result;
    return c;
  }

  int* live_;
  int init_result = 0;
  int decode_result = 0;
  int sink_result = 0;
  bool copyable = true;
  int inits = 0;
  int shutdowns = 0;
  VideoCodecKind last_kind = kVideoCodecNone;
  int32_t last_cores = 0;
  bool last_missing = false;
  int64_t last_render = 0;
  DecodedPictureSink* sink = nullptr;
  std::vector<uint32_t> decoded;
};

// The sending counterpart of TestDecoder: it keeps the last arguments of the calls the wrapper
// forwards and counts initialisations, shutdowns and periodic-key calls. The counts are what the
// database tests use to tell a rebuild from a call that kept the encoder.
class TestEncoder : public EncoderInterface {
 public:
  int32_t InitializeEncoder(const VideoCodecRecord& s, int32_t, uint32_t payload) override {
    ++inits;
    last_start = s.startBitrate;
    last_max = s.maxBitrate;
    last_payload = payload;
    return init_result;
  }
  int32_t EncodePicture(const I420VideoFrame& raw, const CodecDetail* detail,
                        const std::vector<PictureType>& types) override {
    last_types = types;
    last_detail = detail;
    last_raw_width = raw.width();
    return 0;
  }
  int32_t SetEncodeSink(EncodedPictureSink* s) override {
    sink = s;
    return sink_result;
  }
  int32_t Shutdown() override {
    ++shutdowns;
    return 0;
  }
  // Adds both arguments so that one result proves both arrived: loss 2 and rtt 3 give 5.
  int32_t SetChannelState(int32_t loss, int32_t rtt) override { return loss + rtt; }
  int32_t SetTargetRates(uint32_t kbps, uint32_t fps) override {
    last_kbps = kbps;
    last_fps = fps;
    return rates_result;
  }
  int32_t SetPeriodicKeys(bool enable) override {
    ++periodic_calls;
    periodic = enable;
    return 0;
  }
  // Doubles the size and leaves the buffer untouched, so null may be passed; a size of 4 gives 8.
  int32_t ReadConfig(uint8_t*, int32_t size) override { return size * 2; }

  int inits = 0;
  int shutdowns = 0;
  int init_result = 0;
  int sink_result = 0;
  int rates_result = 0;
  int periodic_calls = 0;
  bool periodic = false;
  uint32_t last_start = 0, last_max = 0, last_payload = 0, last_kbps = 0, last_fps = 0;
  int last_raw_width = -1;
  const CodecDetail* last_detail = nullptr;
  std::vector<PictureType> last_types;
  EncodedPictureSink* sink = nullptr;
};

class TestTiming : public DecodeTimerSink {
 public:
  // Stores the elapsed time rather than the two clock values, so expectations do not depend on
  // where the simulated clock started.
  int32_t StopDecodeTimer(uint32_t ts, int64_t start, int64_t now) override {
    stops.push_back({ts, now - start});
    return 0;
  }
  std::vector<std::pair<uint32_t, int64_t>> stops;
};

class TestRender : public RenderSink {
 public:
  // Keeps the render time instead of the picture. The tests deliver pictures that carry just a
  // timestamp, so a correct value here must have been filled in by the router.
  int32_t RenderPicture(I420VideoFrame& picture) override {
    rendered.push_back(picture.render_time_ms());
    return result;
  }
  // Returns the id plus one, which sets a forwarded call (4 gives 5) apart from the -1 the router
  // returns when it has no render sink.
  int32_t ReferencePictureDecoded(uint64_t id) override { return static_cast<int32_t>(id) + 1; }
  std::vector<int64_t> rendered;
  int result = 0;
};

// A frame as the jitter buffer hands it out.
class Frame : public FrameBuffer {
 public:
  // Builds a complete one-packet frame by walking it from empty to decoding. The packet is
  // inserted between the two state changes and carries the frame kind; the render time is set on
  // the frame itself afterwards.
  Frame(uint32_t ts, webrtc::FrameKind kind, int64_t render_ms) : FrameBuffer(1) {
    SetState(kStateEmpty);
    const uint8_t byte = 1;
    VCMVideoPacket p(&byte, 1, 1, ts, true);
    p.isFirst = true;
    p.type = kind;
    InsertPacket(p, 0, false, 0, false);
    SetState(kStateDecoding);
    SetRenderTime(render_ms);
  }
};

// Wires both halves of the receive path: frames go through the wrapper into the test decoder, and
// pictures go through the router to the timing and render sinks. The router and the wrapper refer
// to the other members, so they are declared last, which builds them last and destroys them first.
class VcmFrameDecoder : public ::testing::Test {
 protected:
  VcmFrameDecoder() : router_(&timing_, &clock_), wrapper_(decoder_, 5, true) {
    wrapper_.SetDecodeSink(&router_);
    router_.SetRenderSink(&render_);
  }
  // The frame lives just for this call. What a later delivery needs, such as the render time and
  // the decode start taken from the simulated clock, therefore has to be kept outside the frame.
  int32_t Decode(uint32_t ts, FrameKind kind, int64_t render = 500) {
    Frame f(ts, kind, render);
    return wrapper_.Decode(f, clock_.TimeInMilliseconds());
  }
  // Plays the decoder calling its sink. Keeping this apart from Decode lets a test choose when, in
  // which order and how often pictures come out. The timestamp is the key by which the router
  // finds the matching decode.
  int32_t Deliver(uint32_t ts) {
    I420VideoFrame picture;
    picture.set_timestamp(ts);
    return router_.OnDecoded(picture);
  }

  SimulatedClock clock_{1000000};
  TestTiming timing_;
  TestRender render_;
  TestDecoder decoder_;
  DecodedPictureRouter router_;
  DecoderWrapper wrapper_;
};

TEST_F(VcmFrameDecoder, KeyFrameRequiredFirst) {
  VideoCodecRecord settings;
  settings.kind = kVideoCodecH264;
  EXPECT_EQ(0, wrapper_.Initialize(settings, 2, true));
  EXPECT_EQ(kVideoCodecH264, wrapper_.CodecKind());
  EXPECT_EQ(2, decoder_.last_cores);
  // A delta frame ahead of any key frame is refused with -6. The refusal uses up no record and
  // does not reach the decoder, as the next two checks show.
  EXPECT_EQ(-6, Decode(3000, kFrameKindDelta));
  EXPECT_EQ(0u, wrapper_.NextRecord());
  EXPECT_TRUE(decoder_.decoded.empty());
  EXPECT_EQ(0, Decode(6000, kFrameKindGolden));  // passed on, does not count
  EXPECT_EQ(-6, Decode(9000, kFrameKindDelta));
  EXPECT_EQ(0, Decode(12000, kFrameKindKey));
  EXPECT_EQ(0, Decode(15000, kFrameKindDelta));
  // Of the five frames offered so far, the two refused delta frames, 3000 and 9000, are missing
  // from this list.
  EXPECT_EQ((std::vector<uint32_t>{6000, 12000, 15000}), decoder_.decoded);
  EXPECT_EQ(500, decoder_.last_render);
  // A restart asks for a key frame again.
  EXPECT_EQ(3, wrapper_.Restart());
  EXPECT_EQ(-6, Decode(18000, kFrameKindDelta));
  EXPECT_EQ(0, wrapper_.Shutdown());
  EXPECT_EQ(7, wrapper_.ApplyConfig(nullptr, 7));
  EXPECT_TRUE(wrapper_.IsExternal());
}

TEST_F(VcmFrameDecoder, PicturesAreTimedAndRendered) {
  EXPECT_EQ(0, Decode(3000, kFrameKindKey, 1234));
  // The clock moves between decode and delivery, so the measured decode time must be these 8 ms.
  clock_.AdvanceTimeMilliseconds(8);
  EXPECT_EQ(0, Deliver(3000));
  ASSERT_EQ(1u, timing_.stops.size());
  EXPECT_EQ(3000u, timing_.stops[0].first);
  EXPECT_EQ(8, timing_.stops[0].second);
  EXPECT_EQ((std::vector<int64_t>{1234}), render_.rendered);
  // No record for a second picture of the same timestamp.
  EXPECT_EQ(-1, Deliver(3000));

  // No render sink: still timed, result 0.
  router_.SetRenderSink(nullptr);
  // A delta frame is accepted here because the key frame at the start of the test already
  // satisfied the wrapper.
  EXPECT_EQ(0, Decode(6000, kFrameKindDelta));
  EXPECT_EQ(0, Deliver(6000));
  EXPECT_EQ(2u, timing_.stops.size());
  EXPECT_EQ(1u, render_.rendered.size());
  EXPECT_EQ(-1, router_.OnReferenceDecoded(4));

  // A render error is only traced.
  rtpbase_trace::TraceCapture trace;
  router_.SetRenderSink(&render_);
  render_.result = -3;
  // The trace capture began after the earlier decodes, so the messages counted below come from
  // this frame alone.
  EXPECT_EQ(0, Decode(9000, kFrameKindDelta));
  EXPECT_EQ(0, Deliver(9000));
  EXPECT_EQ(1, trace.Count("Render callback returned error: -3", kTraceDebug));
  EXPECT_EQ(1, trace.Count("Decoding timestamp 9000", kTraceDebug));
  EXPECT_EQ(5, router_.OnReferenceDecoded(4));
  EXPECT_EQ(0, router_.OnPictureIdDecoded(77));
  EXPECT_EQ(77u, router_.LastDecodedPictureId());
}

// Decoder results 1, 2 and -4 reach the caller unchanged, but in each case the record for that
// timestamp is removed, so a picture delivered afterwards is unknown and gives -1. The negative
// result is also traced as an error.
TEST_F(VcmFrameDecoder, ResultsWithoutOutputDropTheRecord) {
  rtpbase_trace::TraceCapture trace;
  struct Case {
    int32_t result;
  };
  uint32_t ts = 3000;
  for (const Case c : {Case{1}, Case{2}, Case{-4}}) {
    decoder_.decode_result = c.result;
    // Key frames are used in every round, so the wait for a key frame cannot hide the decoder's
    // result, whatever the previous round left behind.
    EXPECT_EQ(c.result, Decode(ts, kFrameKindKey));
    EXPECT_EQ(-1, Deliver(ts));
    ts += 3000;
  }
  EXPECT_EQ(1, trace.Count("Decoder error: -4", kTraceError));
  // A delivery without a matching record ends before the timer is stopped.
  EXPECT_TRUE(timing_.stops.empty());
}

TEST_F(VcmFrameDecoder, TenOutstandingDecodesLoseTheOldest) {
  for (uint32_t i = 1; i <= 10; ++i) EXPECT_EQ(0, Decode(i * 3000, kFrameKindKey));
  // Ten decodes brought the index from 0 back to 0, so the records are used as a ring of ten.
  EXPECT_EQ(0u, wrapper_.NextRecord());
  EXPECT_EQ(-1, Deliver(3000));
  EXPECT_EQ(0, Deliver(6000));
  // Records of older timestamps are dropped on the way to a newer one.
  EXPECT_EQ(0, Deliver(15000));
  // Delivering 15000 threw away the records of 9000 and 12000. Asking for the older 9000 now
  // fails, but that failed lookup must leave newer records in place, which the delivery of 18000
  // confirms.
  EXPECT_EQ(-1, Deliver(9000));
  EXPECT_EQ(0, Deliver(18000));
}

// Keeps size and timestamp of each reported picture and answers the drop question from a field, so
// a test can follow both directions between the encode completion and the optimizer.
class TestOptimizer : public SendRateOptimizer {
 public:
  int32_t RecordEncoded(uint32_t bytes, uint32_t ts, FrameKind kind) override {
    records.push_back({bytes, ts});
    last_kind = kind;
    return 0;
  }
  bool DropNextPicture() override { return drop; }
  std::vector<std::pair<uint32_t, uint32_t>> records;
  FrameKind last_kind = kFrameKindEmpty;
  bool drop = false;
};

class TestSender : public PacketizationSink {
 public:
  // The header is copied by value so that it can be examined after the call has returned. When it
  // is null, last_header keeps its earlier content, so check had_header before reading it.
  int32_t SendEncoded(FrameKind kind, uint8_t pt, uint32_t ts, int64_t capture, const uint8_t*,
                      uint32_t length, const FragmentationInfo*,
                      const SendVideoHeader* header) override {
    ++calls;
    last_kind = kind;
    last_pt = pt;
    last_ts = ts;
    last_capture = capture;
    last_length = length;
    had_header = header != nullptr;
    if (header != nullptr) last_header = *header;
    return result;
  }
  int calls = 0;
  FrameKind last_kind = kFrameKindEmpty;
  uint8_t last_pt = 0;
  uint32_t last_ts = 0;
  int64_t last_capture = 0;
  uint32_t last_length = 0;
  bool had_header = false;
  SendVideoHeader last_header;
  int result = 0;
};

TEST(VcmFrameEncoder, WrapperRatesKindsAndCompletion) {
  TestEncoder encoder;
  EncoderWrapper wrapper(encoder, true);
  EncodeCompletion completion;
  VideoCodecRecord settings;
  settings.kind = kVideoCodecH264;
  settings.startBitrate = 512;
  settings.maxFramerate = 25;
  // Registering the completion connects it to the encoder and also tells it that the source is
  // internal, from the flag given to the wrapper's constructor. The codec kind follows later, with
  // Initialize.
  EXPECT_EQ(0, wrapper.SetCompletion(&completion));
  EXPECT_EQ(&completion, encoder.sink);
  EXPECT_TRUE(completion.SourceInternal());
  EXPECT_EQ(0, wrapper.Initialize(settings, 2, 1200));
  // Settings hold kilobits per second while the wrapper reports bits per second, so 512 becomes
  // 512000.
  EXPECT_EQ(512000u, wrapper.BitRateBps());
  EXPECT_EQ(25u, wrapper.FrameRateFps());
  EXPECT_EQ(kVideoCodecH264, completion.CodecKind());

  struct Rate {
    uint32_t bps;
    uint32_t kbps;
  };
  // The encoder receives whole kilobits rounded to the nearest: 1499 gives 1 and 1500 gives 2. The
  // wrapper still reports the exact bits it was asked for.
  for (const Rate r : {Rate{1499, 1}, Rate{1500, 2}, Rate{0, 0}}) {
    EXPECT_EQ(0, wrapper.UpdateRates(r.bps, 30));
    EXPECT_EQ(r.kbps, encoder.last_kbps);
    EXPECT_EQ(r.bps, wrapper.BitRateBps());
  }
  // When the encoder refuses new rates, the wrapper keeps the last accepted ones. Those are 0
  // bit/s and 30 frames per second from the final round of the loop, not the 300000 and 15
  // requested here.
  encoder.rates_result = -9;
  EXPECT_EQ(-9, wrapper.UpdateRates(300000, 15));
  EXPECT_EQ(0u, wrapper.BitRateBps());
  EXPECT_EQ(30u, wrapper.FrameRateFps());

  I420VideoFrame raw;
  // An empty list of kinds is passed on as an empty list; no default picture type is added.
  EXPECT_EQ(0, wrapper.EncodeRaw(raw, nullptr, {}));
  EXPECT_TRUE(encoder.last_types.empty());
  // Frame kinds are translated one by one and in order: key becomes a key picture and empty
  // becomes a skipped one. The request carries no codec detail.
  EXPECT_EQ(0, wrapper.RequestPictures({kFrameKindKey, kFrameKindEmpty}));
  EXPECT_EQ((std::vector<PictureType>{kPictureKey, kPictureSkip}), encoder.last_types);
  EXPECT_EQ(nullptr, encoder.last_detail);
  EXPECT_EQ(5, wrapper.SetChannelState(2, 3));
  EXPECT_EQ(8, wrapper.ReadConfig(nullptr, 4));
  EXPECT_EQ(0, wrapper.SetPeriodicKeys(true));
  EXPECT_EQ(0, wrapper.Shutdown());
  // The frame rate was 30 before the shutdown, so the shutdown resets the stored value.
  EXPECT_EQ(0u, wrapper.FrameRateFps());
}

TEST(VcmFrameEncoder, CompletionSendsAndReports) {
  EncodeCompletion completion;
  EncodedPicture picture;
  uint8_t bytes[40] = {};
  picture._buffer = bytes;
  picture._length = 40;
  picture._timeStamp = 9000;
  picture._ntpCaptureMs = 123;
  picture._frameType = kPictureKey;
  // Without a send sink there is nowhere to deliver the picture, and the completion answers -7.
  EXPECT_EQ(-7, completion.OnEncoded(picture, nullptr, nullptr));

  TestSender sender;
  TestOptimizer optimizer;
  completion.SetSendSink(&sender);
  completion.SetPayloadType(96);
  CodecDetail none;  // kind kVideoCodecNone
  // A codec detail that names no codec yields no video header, but the picture is still sent.
  EXPECT_EQ(0, completion.OnEncoded(picture, &none, nullptr));
  EXPECT_FALSE(sender.had_header);
  EXPECT_EQ(kFrameKindKey, sender.last_kind);
  EXPECT_EQ(96, sender.last_pt);
  EXPECT_EQ(9000u, sender.last_ts);
  EXPECT_EQ(123, sender.last_capture);
  EXPECT_EQ(40u, completion.EncodedBytes());

  CodecDetail vp8;
  vp8.kind = kVideoCodecVP8;
  // The fields get values that differ from one another, so a field copied to the wrong place in
  // the RTP header fails a check below.
  vp8.VP8.pictureId = 17;
  vp8.VP8.temporalIdx = 2;
  vp8.VP8.layerSync = true;
  vp8.VP8.tl0PicIdx = 9;
  vp8.VP8.keyIdx = 4;
  vp8.VP8.simulcastIdx = 1;
  completion.SetOptimizer(&optimizer);
  // The optimizer's wish to drop the next picture shows in the result only with an internal
  // source. It gives 1 here and 0 further down, where the flag is cleared while drop is still
  // true.
  completion.SetSourceInternal(true);
  optimizer.drop = true;
  picture._frameType = kPictureDelta;
  EXPECT_EQ(1, completion.OnEncoded(picture, &vp8, nullptr));
  ASSERT_TRUE(sender.had_header);
  EXPECT_EQ(kRtpVp8Video, sender.last_header.video.codec);
  EXPECT_EQ(17, sender.last_header.video.codecHeader.VP8.pictureId);
  EXPECT_EQ(2, sender.last_header.video.codecHeader.VP8.tid);
  EXPECT_TRUE(sender.last_header.video.codecHeader.VP8.layerSync);
  EXPECT_EQ(9, sender.last_header.video.codecHeader.VP8.layerZeroPicIdx);
  EXPECT_EQ(4, sender.last_header.video.codecHeader.VP8.keyIdx);
  EXPECT_EQ(0, sender.last_header.video.codecHeader.VP8.partitionId);
  EXPECT_EQ(1, sender.last_header.simulcastIdx);
  // One record and not two, because the first picture was sent before the optimizer was attached.
  ASSERT_EQ(1u, optimizer.records.size());
  EXPECT_EQ(kFrameKindDelta, optimizer.last_kind);
  completion.SetSourceInternal(false);
  EXPECT_EQ(0, completion.OnEncoded(picture, nullptr, nullptr));

  // A failed send returns the sink's error and counts for nothing: the byte count stays at 40
  // instead of 7, and the optimizer keeps its two records from the successful sends.
  sender.result = -2;
  picture._length = 7;
  EXPECT_EQ(-2, completion.OnEncoded(picture, nullptr, nullptr));
  EXPECT_EQ(40u, completion.EncodedBytes());
  EXPECT_EQ(2u, optimizer.records.size());
}

// Gives settings the database accepts once a matching encoder is attached. The maximum bit rate is
// left unset, so ConfigureSendCodec derives one; tests that need a fixed maximum must fill it in.
VideoCodecRecord SendSettings(uint8_t pt = 106) {
  VideoCodecRecord s;
  s.kind = kVideoCodecH264;
  s.SetName("H264");
  s.plType = pt;
  s.width = 640;
  s.height = 480;
  s.startBitrate = 300;
  s.maxFramerate = 30;
  return s;
}

class VcmFrameCodecDatabase : public ::testing::Test {
 protected:
  rtpbase_trace::TraceCapture trace_;
  TestEncoder encoder_;
  EncodeCompletion completion_;
  CodecDatabase db_{3};  // goes before the codec objects it holds
};

TEST_F(VcmFrameCodecDatabase, SendCodecValidation) {
  db_.AttachExternalEncoder(&encoder_, 106, false);
  struct Case {
    const char* name;
    int32_t cores;
    uint8_t pt;
    uint32_t start;
    VideoCodecKind kind;
    bool ok;
  };
  // Each rejected row differs from an acceptable request in one value, and the last row sits on
  // the upper limits of 32 cores and a start rate of 1000000. The accepted row has to stay last:
  // the database is shared by all rows, and the rejected ones expect it to be still unconfigured,
  // with 0 cores and the default payload size.
  const Case cases[] = {
      {"cores 0", 0, 106, 300, kVideoCodecH264, false},
      {"cores 33", 33, 106, 300, kVideoCodecH264, false},
      {"payload type 0", 2, 0, 300, kVideoCodecH264, false},
      {"start 1000001", 2, 106, 1000001, kVideoCodecH264, false},
      {"kind none", 2, 106, 300, kVideoCodecNone, false},
      {"cores 32, start 1000000", 32, 106, 1000000, kVideoCodecH264, true},
  };
  EXPECT_FALSE(db_.ConfigureSendCodec(nullptr, 2, 1200, &completion_));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoCodecRecord s = SendSettings(c.pt);
    s.startBitrate = c.start;
    s.kind = c.kind;
    EXPECT_EQ(c.ok, db_.ConfigureSendCodec(&s, c.cores, 1200, &completion_));
    EXPECT_EQ(c.ok ? 32 : 0, db_.NumberOfCores());
    EXPECT_EQ(c.ok ? 1200 : kDefaultMaxPayloadSize, db_.MaxPayloadSize());
  }
  VideoCodecRecord out;
  EXPECT_TRUE(db_.SendCodec(&out));
  EXPECT_EQ(1000000u, out.startBitrate);
  EXPECT_EQ(kVideoCodecH264, db_.SendCodecKind());
  EXPECT_EQ(106, completion_.PayloadType());
  EXPECT_EQ(2, trace_.Count("SendCodec", kTraceApiCall));
}

TEST_F(VcmFrameCodecDatabase, RebuildsOnlyWhenSettingsChange) {
  db_.AttachExternalEncoder(&encoder_, 106, false);
  db_.EnablePeriodicKeyFrames(true);
  VideoCodecRecord s = SendSettings();
  // A payload size of 0 selects the default of 1440. The periodic key setting was made before an
  // encoder existed, so it has to be remembered and applied when this call builds one.
  EXPECT_TRUE(db_.ConfigureSendCodec(&s, 2, 0, &completion_));
  EXPECT_EQ(1440, db_.MaxPayloadSize());
  EXPECT_EQ(1440u, encoder_.last_payload);
  EXPECT_EQ(1, encoder_.inits);
  EXPECT_EQ(1, encoder_.periodic_calls);
  EXPECT_TRUE(encoder_.periodic);
  // Derived maximum: 640 x 480 x 30 / 1000; the encoder gets the settings
  // as given.
  VideoCodecRecord out;
  ASSERT_TRUE(db_.SendCodec(&out));
  EXPECT_EQ(9216u, out.maxBitrate);
  EXPECT_EQ(0u, encoder_.last_max);

  // Same settings: only the callback again.
  EXPECT_TRUE(db_.ConfigureSendCodec(&s, 2, -5, &completion_));
  EXPECT_EQ(1, encoder_.inits);
  EXPECT_EQ(1, encoder_.periodic_calls);
  // Start bit rate and frame rate alone: no rebuild, new values stored.
  s.maxBitrate = 9216;
  s.startBitrate = 900;
  s.maxFramerate = 15;
  EXPECT_TRUE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  EXPECT_EQ(1, encoder_.inits);
  ASSERT_TRUE(db_.SendCodec(&out));
  EXPECT_EQ(900u, out.startBitrate);
  EXPECT_EQ(15, out.maxFramerate);
  // A derived maximum below the start rate is raised to it (a change of
  // the maximum, so a rebuild).
  s.maxBitrate = 0;
  s.startBitrate = 10000;
  EXPECT_TRUE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  ASSERT_TRUE(db_.SendCodec(&out));
  EXPECT_EQ(10000u, out.maxBitrate);  // 4608 derived
  EXPECT_EQ(2, encoder_.inits);
  // The width does rebuild.
  s.width = 320;
  EXPECT_TRUE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  EXPECT_EQ(3, encoder_.inits);
  // Three initialisations but two shutdowns: each rebuild shuts the previous encoder down, and the
  // third is still in use.
  EXPECT_EQ(2, encoder_.shutdowns);
  // Attaching again forces a rebuild with identical settings.
  db_.AttachExternalEncoder(&encoder_, 106, false);
  EXPECT_TRUE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  EXPECT_EQ(4, encoder_.inits);
  // VP8 settings are compared.
  VideoCodecRecord v = s;
  v.kind = kVideoCodecVP8;
  EXPECT_TRUE(db_.ConfigureSendCodec(&v, 2, 1440, &completion_));
  EXPECT_EQ(5, encoder_.inits);
  EXPECT_TRUE(db_.ConfigureSendCodec(&v, 2, 1440, &completion_));
  EXPECT_EQ(5, encoder_.inits);
  v.codecSpecific.VP8.complexity = 2;
  EXPECT_TRUE(db_.ConfigureSendCodec(&v, 2, 1440, &completion_));
  EXPECT_EQ(6, encoder_.inits);
  // The cores do as well.
  EXPECT_TRUE(db_.ConfigureSendCodec(&v, 3, 1440, &completion_));
  EXPECT_EQ(7, encoder_.inits);
}

TEST_F(VcmFrameCodecDatabase, EncoderFailures) {
  VideoCodecRecord s = SendSettings();
  // No external encoder: nothing to build, the record is stored anyway.
  EXPECT_FALSE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  EXPECT_EQ(1, trace_.Count("Failed to create encoder: H264.", kTraceError));
  VideoCodecRecord out;
  // The answer depends on whether an encoder exists, not on the stored record.
  EXPECT_FALSE(db_.SendCodec(&out));
  EXPECT_EQ(kVideoCodecNone, db_.SendCodecKind());
  EXPECT_EQ(nullptr, db_.CurrentEncoder());

  db_.AttachExternalEncoder(&encoder_, 106, true);
  encoder_.init_result = -1;
  EXPECT_FALSE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  EXPECT_EQ(1, trace_.Count("Failed to initialize encoder: H264.", kTraceError));
  EXPECT_EQ(nullptr, db_.CurrentEncoder());
  encoder_.init_result = 0;
  encoder_.sink_result = -1;
  EXPECT_FALSE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  encoder_.sink_result = 0;
  // These are the same settings that just failed twice. A failed attempt must not count as
  // configured, or this call would be taken for an unchanged request and build nothing.
  EXPECT_TRUE(db_.ConfigureSendCodec(&s, 2, 1440, &completion_));
  ASSERT_NE(nullptr, db_.CurrentEncoder());
  EXPECT_TRUE(db_.CurrentEncoder()->HasInternalSource());
  EXPECT_TRUE(db_.EnablePeriodicKeyFrames(false));

  // Starts as true so that the next call has to clear it: payload type 107 is not attached, and
  // the flag must be written on failure too.
  bool was_send_codec = true;
  EXPECT_FALSE(db_.DeregisterExternalEncoder(107, &was_send_codec));
  EXPECT_FALSE(was_send_codec);
  // Removing the external encoder of the current payload type also drops the encoder in use, so
  // the send side reports no codec afterwards.
  EXPECT_TRUE(db_.DeregisterExternalEncoder(106, &was_send_codec));
  EXPECT_TRUE(was_send_codec);
  EXPECT_FALSE(db_.SendCodec(&out));
  EXPECT_EQ(kVideoCodecNone, db_.SendCodecKind());

  EXPECT_EQ(0, db_.BuiltInCodecCount());
  VideoCodecRecord listed = SendSettings();
  // With no built-in codecs, index 0 fails and leaves the record alone, so 106 survives. A
  // negative index fails as well but resets the record, so its payload type becomes 0.
  EXPECT_FALSE(db_.BuiltInCodecByIndex(0, &listed));
  EXPECT_EQ(106, listed.plType);
  EXPECT_FALSE(db_.BuiltInCodecByIndex(-1, &listed));
  EXPECT_EQ(0, listed.plType);
  EXPECT_FALSE(db_.BuiltInCodecByKind(kVideoCodecVP8, &listed));
}

TEST_F(VcmFrameCodecDatabase, ReceiveCodecsAndDecoders) {
  // Counts the decoder implementations alive. The external one accounts for 1 throughout, so
  // anything above that is a copy somebody still has to release.
  int live = 0;
  TestDecoder external(&live);
  TestTiming timing;
  SimulatedClock clock(0);
  DecodedPictureRouter router(&timing, &clock);

  VideoCodecRecord h264 = SendSettings(106);
  VideoCodecRecord none = SendSettings(107);
  none.kind = kVideoCodecNone;
  // A negative core count is refused before the codec is traced, while 0 is accepted below.
  EXPECT_FALSE(db_.AddReceiveCodec(&h264, -1, false));
  EXPECT_EQ(0, trace_.Count("Codec: "));
  EXPECT_TRUE(db_.AddReceiveCodec(&h264, 0, true));
  EXPECT_EQ(1, trace_.Count("Codec: H264, Payload type 106, Height 480, Width 640, Bitrate 300,Framerate 30.",
                            kTraceStateInfo));
  EXPECT_TRUE(db_.HasReceiveCodecs());
  EXPECT_TRUE(db_.AddReceiveCodec(&none, 1, false) == false);

  // Payload type 0 asks for the current decoder, whatever its type. There is none yet; once one
  // exists, the same call returns it.
  EXPECT_EQ(nullptr, db_.DecoderForPayload(0, &router));
  // A receive codec without an external decoder: no decoder, no trace.
  EXPECT_EQ(nullptr, db_.DecoderForPayload(106, &router));
  EXPECT_EQ(0, trace_.Count("Unknown payload type"));
  EXPECT_EQ(nullptr, db_.CurrentDecoder());

  ASSERT_TRUE(db_.AttachExternalDecoder(&external, 106, false));
  EXPECT_TRUE(db_.HasReceiveCodecs());
  EXPECT_TRUE(db_.AddReceiveCodec(&h264, 4, true));  // replaces the entry
  DecoderWrapper* decoder = db_.DecoderForPayload(106, &router);
  ASSERT_NE(nullptr, decoder);
  EXPECT_TRUE(decoder->IsExternal());
  EXPECT_EQ(&router, external.sink);
  EXPECT_EQ(4, external.last_cores);
  // Asking again for the same type, or for 0, returns the same wrapper and does not initialise the
  // decoder a second time.
  EXPECT_EQ(decoder, db_.DecoderForPayload(106, &router));
  EXPECT_EQ(decoder, db_.DecoderForPayload(0, &router));
  EXPECT_EQ(1, external.inits);
  VideoCodecRecord current;
  EXPECT_TRUE(db_.ReceiveCodec(&current));
  EXPECT_EQ(106, current.plType);
  EXPECT_EQ(kVideoCodecH264, db_.ReceiveCodecKind());
  EXPECT_FALSE(db_.RenderTimingSupported());

  // A copy of the current decoder, owned by the caller.
  DecoderWrapper* clone = db_.CloneCurrentDecoder();
  ASSERT_NE(nullptr, clone);
  EXPECT_EQ(2, live);
  EXPECT_TRUE(clone->IsExternal());
  EXPECT_EQ(nullptr, clone->DecodeSink());
  // The database makes its own copy of the clone and installs it as the current decoder, giving it
  // the sink of the one it replaces. The clone still belongs to the caller, so three
  // implementations are alive: the external one, the clone and the new current decoder.
  db_.CopyDecoder(*clone);
  EXPECT_EQ(3, live);
  EXPECT_EQ(&router, db_.CurrentDecoder()->DecodeSink());
  db_.ReleaseDecoder(clone);
  EXPECT_EQ(2, live);

  // An unknown payload type releases the decoder.
  EXPECT_EQ(nullptr, db_.DecoderForPayload(120, &router));
  EXPECT_EQ(1, trace_.Count("Unknown payload type: 120", kTraceError));
  EXPECT_EQ(1, live);  // the external implementation itself stays
  EXPECT_EQ(nullptr, db_.CurrentDecoder());
  EXPECT_EQ(kVideoCodecNone, db_.ReceiveCodecKind());
  EXPECT_FALSE(db_.ReceiveCodec(&current));
  // With no current decoder the answer is true; it was false above because the external decoder
  // was attached without render timing.
  EXPECT_TRUE(db_.RenderTimingSupported());

  // An external decoder whose initialisation fails.
  external.init_result = -1;
  // On failure the wrapper is discarded, but the external implementation must not be deleted with
  // it, hence the unchanged live count.
  EXPECT_EQ(nullptr, db_.DecoderForPayload(106, &router));
  EXPECT_EQ(1, live);
  external.init_result = 0;
  external.sink_result = -1;
  EXPECT_EQ(nullptr, db_.DecoderForPayload(106, &router));
  external.sink_result = 0;
  ASSERT_NE(nullptr, db_.DecoderForPayload(106, &router));

  // Detaching drops the decoder and the receive codec of that type.
  EXPECT_FALSE(db_.DetachExternalDecoder(99));
  EXPECT_TRUE(db_.DetachExternalDecoder(106));
  EXPECT_EQ(nullptr, db_.CurrentDecoder());
  EXPECT_FALSE(db_.HasReceiveCodecs());
  EXPECT_EQ(1, live);

  // Re-registering the current payload type makes the next frame take a
  // new decoder.
  db_.AttachExternalDecoder(&external, 106, true);
  db_.AddReceiveCodec(&h264, 1, false);
  DecoderWrapper* first = db_.DecoderForPayload(106, &router);
  ASSERT_NE(nullptr, first);
  EXPECT_TRUE(db_.RenderTimingSupported());
  // The count proves that a new decoder was taken. Comparing pointers would not, since the new
  // wrapper may land at the address of the old one.
  const int inits = external.inits;
  db_.AddReceiveCodec(&h264, 2, false);
  EXPECT_NE(nullptr, db_.DecoderForPayload(106, &router));
  EXPECT_EQ(inits + 1, external.inits);
  EXPECT_EQ(2, external.last_cores);
  EXPECT_TRUE(db_.RemoveReceiveCodec(106));
  EXPECT_FALSE(db_.RemoveReceiveCodec(106));

  // The database is a fixture member and outlives the decoder and router local to this test, so it
  // has to let go of them before the test returns.
  db_.ClearReceiveSide();
  EXPECT_EQ(nullptr, db_.CurrentDecoder());
  EXPECT_FALSE(db_.HasReceiveCodecs());
  EXPECT_EQ(1, live);
}

TEST_F(VcmFrameCodecDatabase, NonCopyableDecoders) {
  TestDecoder external;
  external.copyable = false;
  EXPECT_EQ(nullptr, db_.CloneCurrentDecoder());
  VideoCodecRecord h264 = SendSettings(106);
  db_.AttachExternalDecoder(&external, 106, false);
  db_.AddReceiveCodec(&h264, 1, false);
  TestTiming timing;
  SimulatedClock clock(0);
  DecodedPictureRouter router(&timing, &clock);
  DecoderWrapper* current = db_.DecoderForPayload(106, &router);
  ASSERT_NE(nullptr, current);
  // There is a current decoder this time, but its implementation refuses to be copied, so the
  // result is null just as with no decoder at all.
  EXPECT_EQ(nullptr, db_.CloneCurrentDecoder());
  DecoderWrapper other(external, 3, true);
  // A failed copy must leave the current decoder installed; releasing it first would lose a
  // working decoder.
  db_.CopyDecoder(other);
  EXPECT_EQ(current, db_.CurrentDecoder());
  db_.ClearReceiveSide();
  EXPECT_EQ(1, external.shutdowns);
}

}  // namespace vcmframe_codec_test
