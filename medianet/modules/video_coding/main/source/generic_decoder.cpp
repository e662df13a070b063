/*
 * Feeds encoded frames to a decoder and matches each decoded picture with the times noted when its
 * decoding began. DecoderWrapper::Decode files a record with the router under the frame's
 * timestamp, then calls the decoder. The router's OnDecoded takes the record out again, stops the
 * decode timer and passes the picture to the render sink. The timestamp is the only link between
 * the two sides.
 */
#include "modules/video_coding/main/source/generic_decoder.h"

#include "kit/trace.h"

namespace webrtc {

DecodedPictureRouter::DecodedPictureRouter(DecodeTimerSink* timing, Clock* clock)
    : lock_(CriticalSectionWrapper::CreateCriticalSection()), clock_(clock), timing_(timing) {}

DecodedPictureRouter::~DecodedPictureRouter() = default;

void DecodedPictureRouter::SetRenderSink(RenderSink* sink) {
  CriticalSectionScoped cs(lock_.get());
  render_sink_ = sink;
}

int32_t DecodedPictureRouter::OnDecoded(I420VideoFrame& picture) {
  DecodeRecord record;
  bool found = false;
  RenderSink* sink = nullptr;
  {
    // The lock covers just the lookup and the copy of the sink pointer, so the timer and the
    // renderer are called without it.
    CriticalSectionScoped cs(lock_.get());
    found = records_.Pop(picture.timestamp(), &record);
    sink = render_sink_;
  }
  // Without a record there is no start or render time, so the picture is neither timed nor shown.
  if (!found) return -1;
  if (timing_ != nullptr) {
    timing_->StopDecodeTimer(picture.timestamp(), record.decodeStartMs,
                             clock_ != nullptr ? clock_->TimeInMilliseconds() : 0);
  }
  // The decode time has been reported by now, so timing works even with no sink set.
  if (sink == nullptr) return 0;
  picture.set_render_time_ms(record.renderTimeMs);
  const int32_t result = sink->RenderPicture(picture);
  // A render error is traced but not returned, so the decoder does not take it for a failure of
  // its own.
  if (result < 0) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, -1, "Render callback returned error: %d", result);
  }
  return 0;
}

int32_t DecodedPictureRouter::OnReferenceDecoded(uint64_t picture_id) {
  // Unlike in OnDecoded, the lock stays held during the sink's call.
  CriticalSectionScoped cs(lock_.get());
  if (render_sink_ == nullptr) return -1;
  return render_sink_->ReferencePictureDecoded(picture_id);
}

int32_t DecodedPictureRouter::OnPictureIdDecoded(uint64_t picture_id) {
  last_picture_id_ = picture_id;
  return 0;
}

int32_t DecodedPictureRouter::Remember(uint32_t timestamp, const DecodeRecord* record) {
  if (record == nullptr) return -1;
  CriticalSectionScoped cs(lock_.get());
  return records_.Add(timestamp, *record);
}

int32_t DecodedPictureRouter::Forget(uint32_t timestamp) {
  CriticalSectionScoped cs(lock_.get());
  // The null target discards the record; -1 means there was none for this timestamp.
  return records_.Pop(timestamp, nullptr) ? 0 : -1;
}

DecoderWrapper::DecoderWrapper(DecoderInterface& decoder, int32_t id, bool external)
    : _decoder(decoder), id_(id), external_(external) {}

DecoderWrapper::~DecoderWrapper() = default;

int32_t DecoderWrapper::Initialize(const VideoCodecRecord& settings, int32_t core_count,
                                   bool require_key_frame) {
  require_key_frame_ = require_key_frame;
  // A decoder that is set up again must see a new key frame first, if one is required.
  key_frame_decoded_ = false;
  codec_kind_ = settings.kind;
  return _decoder.InitializeDecoder(settings, core_count);
}

int32_t DecoderWrapper::Decode(const VCMEncodedFrame& frame, int64_t now_ms) {
  const FrameKind kind = frame.FrameKind();
  // A golden frame passes this check but does not lift it: only a decoded key frame sets
  // key_frame_decoded_. Refused frames leave no record.
  if (require_key_frame_ && !key_frame_decoded_ && kind != kFrameKindKey &&
      kind != kFrameKindGolden) {
    return kDecodeKeyFrameRequired;
  }
  const uint32_t timestamp = frame.TimeStamp();
  DecodeRecord& record = records_[next_record_];
  record.decodeStartMs = now_ms;
  record.renderTimeMs = frame.RenderAtMs();
  // This must come before DecodePicture, because the decoder may deliver the picture from within
  // that call and OnDecoded would find no record.
  if (sink_ != nullptr) sink_->Remember(timestamp, &record);
  const int32_t trace_id = VCMTraceId(id_, 0);
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id, "Decoding timestamp %u", timestamp);
  next_record_ = (next_record_ + 1) % kRecordCount;

  const int32_t result =
      _decoder.DecodePicture(frame.Picture(), frame.PrevFrameMissing(), &frame.Fragmentation(),
                             &frame.CodecDetails(), frame.RenderAtMs());
  if (result < 0) {
    Trace::Add(kTraceError, kTraceVideoCoding, trace_id, "Decoder error: %d\n", result);
    // No picture is expected after an error or a result without output, so the record is removed
    // rather than left behind.
    if (sink_ != nullptr) sink_->Forget(timestamp);
    return result;
  }
  if ((result == kDecodeNoOutput || result == kDecodeNoOutputRequestSli) && sink_ != nullptr) {
    sink_->Forget(timestamp);
  }
  // Reached only when the decoder did not fail, so a broken key frame does not lift the
  // requirement.
  key_frame_decoded_ = key_frame_decoded_ || kind == kFrameKindKey;
  return result;
}

int32_t DecoderWrapper::Shutdown() {
  key_frame_decoded_ = false;
  return _decoder.Shutdown();
}

int32_t DecoderWrapper::Restart() {
  key_frame_decoded_ = false;
  return _decoder.Restart();
}

int32_t DecoderWrapper::ApplyConfig(const uint8_t* bytes, int32_t size) {
  return _decoder.ApplyConfig(bytes, size);
}

int32_t DecoderWrapper::SetDecodeSink(DecodedPictureRouter* sink) {
  // The wrapper and the decoder must share one router; otherwise records would be filed where
  // OnDecoded does not look.
  sink_ = sink;
  return _decoder.SetDecodeSink(sink);
}

}  // namespace webrtc
