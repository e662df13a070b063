/*
 * Connects the send side to one encoder in both directions. EncoderWrapper passes settings, raw
 * pictures and rates down to the encoder, and the encoder hands finished pictures back through
 * EncodeCompletion, which forwards them to the packetization sink and then tells the optimizer
 * their size. SetCompletion joins the two halves, and the codec kind reaches the completion from
 * there or from Initialize, whichever runs later.
 */
#include "modules/video_coding/main/source/generic_encoder.h"

namespace webrtc {

int32_t EncodeCompletion::OnEncoded(const EncodedPicture& picture, const CodecDetail* codec_detail,
                                    const FragmentationInfo* fragmentation) {
  const FrameKind kind = VCMEncodedFrame::FrameKindOf(picture._frameType);
  // Leaves before the byte count or the optimizer is touched, so a lost picture does not count as
  // sent.
  if (send_sink_ == nullptr) return kEncodeNoSendSink;
  SendVideoHeader header;
  const SendVideoHeader* header_ptr = nullptr;
  // For a codec other than VP8, or without codec detail, header_ptr stays null. The header lives
  // on this call's stack, so the sink may use the pointer only until SendEncoded returns.
  if (codec_detail != nullptr && codec_detail->kind == kVideoCodecVP8) {
    header.video.codec = kRtpVp8Video;
    Vp8Header& vp8 = header.video.codecHeader.VP8;
    vp8 = Vp8Header();
    vp8.nonReference = false;
    vp8.pictureId = -1;
    vp8.layerZeroPicIdx = -1;
    vp8.tid = static_cast<int8_t>(-1);  // 255: no temporal index
    vp8.layerSync = false;
    vp8.keyIdx = -1;
    vp8.partitionId = 0;
    vp8.beginningOfPartition = false;
    const CodecDetailVP8& d = codec_detail->VP8;
    vp8.pictureId = d.pictureId;
    vp8.nonReference = d.nonReference;
    vp8.tid = static_cast<int8_t>(d.temporalIdx);
    vp8.layerSync = d.layerSync;
    vp8.layerZeroPicIdx = static_cast<int16_t>(d.tl0PicIdx);
    vp8.keyIdx = d.keyIdx;
    header.simulcastIdx = d.simulcastIdx;
    header_ptr = &header;
  }
  const int32_t sent = send_sink_->SendEncoded(kind, payload_type_, picture._timeStamp,
                                               picture._ntpCaptureMs, picture._buffer,
                                               picture._length, fragmentation, header_ptr);
  // A refused picture keeps the previous encoded_bytes_ and is not recorded by the optimizer.
  if (sent < 0) return sent;
  encoded_bytes_ = picture._length;
  if (optimizer_ != nullptr) {
    optimizer_->RecordEncoded(picture._length, picture._timeStamp, kind);
    // The drop decision is asked for only with an internal source; otherwise the result is 0.
    if (internal_source_) return optimizer_->DropNextPicture() ? 1 : 0;
  }
  return 0;
}

EncoderWrapper::EncoderWrapper(EncoderInterface& encoder, bool internal_source)
    : encoder_(encoder), internal_source_(internal_source) {}

EncoderWrapper::~EncoderWrapper() = default;

int32_t EncoderWrapper::Initialize(const VideoCodecRecord& settings, int32_t core_count,
                                   uint32_t max_payload_size) {
  bit_rate_bps_ = settings.startBitrate * 1000u;
  frame_rate_ = settings.maxFramerate;
  codec_kind_ = settings.kind;
  if (completion_ != nullptr) completion_->SetCodecKind(codec_kind_);
  return encoder_.InitializeEncoder(settings, core_count, max_payload_size);
}

int32_t EncoderWrapper::EncodeRaw(const I420VideoFrame& raw, const CodecDetail* codec_detail,
                                  const std::vector<FrameKind>& frame_kinds) {
  std::vector<PictureType> types(frame_kinds.size(), kPictureDelta);
  VCMEncodedFrame::ConvertFrameTypes(frame_kinds, &types);
  return encoder_.EncodePicture(raw, codec_detail, types);
}

int32_t EncoderWrapper::RequestPictures(const std::vector<FrameKind>& frame_kinds) {
  std::vector<PictureType> types(frame_kinds.size(), kPictureDelta);
  VCMEncodedFrame::ConvertFrameTypes(frame_kinds, &types);
  const I420VideoFrame empty;
  return encoder_.EncodePicture(empty, nullptr, types);
}

int32_t EncoderWrapper::UpdateRates(uint32_t bit_rate_bps, uint32_t frame_rate) {
  // Rounds to the nearest kbit/s: 1499 gives 1 and 1500 gives 2. The sum is made in 64 bits so
  // that adding 500 near the 32-bit limit cannot wrap.
  const uint32_t kbps = static_cast<uint32_t>((static_cast<uint64_t>(bit_rate_bps) + 500) / 1000);
  const int32_t result = encoder_.SetTargetRates(kbps, frame_rate);
  if (result < 0) return result;
  bit_rate_bps_ = bit_rate_bps;
  frame_rate_ = frame_rate;
  return 0;
}

int32_t EncoderWrapper::SetChannelState(int32_t packet_loss, int32_t rtt_ms) {
  return encoder_.SetChannelState(packet_loss, rtt_ms);
}

int32_t EncoderWrapper::ReadConfig(uint8_t* buffer, int32_t size) {
  return encoder_.ReadConfig(buffer, size);
}

int32_t EncoderWrapper::SetPeriodicKeys(bool enable) { return encoder_.SetPeriodicKeys(enable); }

int32_t EncoderWrapper::SetCompletion(EncodeCompletion* completion) {
  completion_ = completion;
  // The completion gets its codec kind and source flag before the encoder learns of it, so the
  // first picture delivered already finds them set.
  if (completion_ != nullptr) {
    completion_->SetCodecKind(codec_kind_);
    completion_->SetSourceInternal(internal_source_);
  }
  return encoder_.SetEncodeSink(completion);
}

int32_t EncoderWrapper::Shutdown() {
  // The codec kind is kept, so a completion set later still receives it.
  bit_rate_bps_ = 0;
  frame_rate_ = 0;
  completion_ = nullptr;
  return encoder_.Shutdown();
}

}  // namespace webrtc
