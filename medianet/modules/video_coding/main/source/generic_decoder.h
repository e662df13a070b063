#pragma once
// The decoder wrapper between the video coding module and one decoder
// implementation supplied from outside, and the decoded-picture router the
// decoder hands its pictures to: it finds the picture's decode record,
// reports the decode duration to the render timing, stamps the render time
// and passes the picture on to the application's render sink.

#include <atomic>
#include <cstdint>
#include <memory>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "kit/i420_video_frame.h"
#include "modules/video_coding/main/source/encoded_frame.h"
#include "modules/video_coding/main/source/timestamp_map.h"
#include "modules/video_coding/main/source/video_codec_record.h"

namespace webrtc {

// Decode refused: a key frame is required first.
constexpr int32_t kDecodeKeyFrameRequired = -6;
// Decoder results that deliver no picture for the frame.
constexpr int32_t kDecodeNoOutput = 1;
constexpr int32_t kDecodeNoOutputRequestSli = 2;

class DecodedPictureSink {
 public:
  virtual ~DecodedPictureSink() = default;
  virtual int32_t OnDecoded(I420VideoFrame& picture) = 0;
  virtual int32_t OnReferenceDecoded(uint64_t picture_id) {
    (void)picture_id;
    return -1;
  }
  virtual int32_t OnPictureIdDecoded(uint64_t picture_id) {
    (void)picture_id;
    return -1;
  }
};

// A decoder implementation; stays owned by whoever supplied it.
class DecoderInterface {
 public:
  virtual ~DecoderInterface() = default;
  virtual int32_t InitializeDecoder(const VideoCodecRecord& settings, int32_t core_count) = 0;
  // 0 decoded (a picture was or will be delivered), 1 no output, 2 no
  // output and a slice-loss indication wanted, negative an error.
  virtual int32_t DecodePicture(const EncodedPicture& picture, bool missing_frames,
                                const FragmentationInfo* fragmentation,
                                const CodecDetail* codec_detail, int64_t render_time_ms) = 0;
  virtual int32_t SetDecodeSink(DecodedPictureSink* sink) = 0;
  virtual int32_t Shutdown() = 0;
  virtual int32_t Restart() = 0;
  virtual int32_t ApplyConfig(const uint8_t* bytes, int32_t size) = 0;
  // A new implementation made from this one, or null.
  virtual DecoderInterface* Copy() const = 0;
};

// The application's receiver of decoded pictures.
class RenderSink {
 public:
  virtual ~RenderSink() = default;
  virtual int32_t RenderPicture(I420VideoFrame& picture) = 0;
  virtual int32_t ReferencePictureDecoded(uint64_t picture_id) = 0;
};

// What the router needs of the receiver's render timing.
class DecodeTimerSink {
 public:
  virtual ~DecodeTimerSink() = default;
  virtual int32_t StopDecodeTimer(uint32_t timestamp, int64_t decode_start_ms, int64_t now_ms) = 0;
};

struct DecodeRecord {
  int64_t renderTimeMs = 0;
  int64_t decodeStartMs = 0;
};

class DecodedPictureRouter : public DecodedPictureSink {
 public:
  static constexpr int kRecordCapacity = 10;

  DecodedPictureRouter(DecodeTimerSink* timing, Clock* clock);
  ~DecodedPictureRouter() override;

  void SetRenderSink(RenderSink* sink);
  int32_t OnDecoded(I420VideoFrame& picture) override;
  int32_t OnReferenceDecoded(uint64_t picture_id) override;
  int32_t OnPictureIdDecoded(uint64_t picture_id) override;
  uint64_t LastDecodedPictureId() const { return last_picture_id_; }
  // Keeps a copy of the record under the timestamp: 0, or -1 when the map
  // was full and lost its oldest record. The copy keeps the decoder thread
  // off the wrapper's record ring, which later decode calls rewrite.
  int32_t Remember(uint32_t timestamp, const DecodeRecord* record);
  // 0 when a record of the timestamp was removed, -1 when none was found.
  int32_t Forget(uint32_t timestamp);

 private:
  std::unique_ptr<CriticalSectionWrapper> lock_;
  Clock* clock_;
  RenderSink* render_sink_ = nullptr;
  DecodeTimerSink* timing_;
  // Decode records by timestamp, at most capacity - 1 of them.
  TimestampRing<DecodeRecord> records_{kRecordCapacity};
  std::atomic<uint64_t> last_picture_id_{0};  // written from the decoder thread
};

class DecoderWrapper {
 public:
  static constexpr int kRecordCount = 10;

  DecoderWrapper(DecoderInterface& decoder, int32_t id, bool external);
  ~DecoderWrapper();
  DecoderWrapper(const DecoderWrapper&) = delete;
  DecoderWrapper& operator=(const DecoderWrapper&) = delete;

  int32_t Initialize(const VideoCodecRecord& settings, int32_t core_count,
                     bool require_key_frame);
  // -6 when a key frame is required first; else the decoder's result.
  int32_t Decode(const VCMEncodedFrame& frame, int64_t now_ms);
  int32_t Shutdown();
  int32_t Restart();
  int32_t ApplyConfig(const uint8_t* bytes, int32_t size);
  // The sink must be the module's router (or null).
  int32_t SetDecodeSink(DecodedPictureRouter* sink);
  DecodedPictureRouter* DecodeSink() const { return sink_; }
  bool IsExternal() const { return external_; }
  VideoCodecKind CodecKind() const { return codec_kind_; }
  uint32_t NextRecord() const { return next_record_; }
  // Takes ownership of the implementation this wrapper serves: for copies
  // of an external implementation, which nobody else would delete.
  void AdoptImplementation(std::unique_ptr<DecoderInterface> implementation) {
    adopted_ = std::move(implementation);
  }

  DecoderInterface& _decoder;

 private:
  int32_t id_;
  DecodedPictureRouter* sink_ = nullptr;
  DecodeRecord records_[kRecordCount];
  uint32_t next_record_ = 0;
  VideoCodecKind codec_kind_ = kVideoCodecNone;
  bool external_;
  bool require_key_frame_ = false;
  bool key_frame_decoded_ = false;
  std::unique_ptr<DecoderInterface> adopted_;
};

}  // namespace webrtc
