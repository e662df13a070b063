#include "modules/video_coding/main/source/codec_database.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/trace.h"

namespace webrtc {

CodecDatabase::CodecDatabase(int32_t id) : id_(id) {}

CodecDatabase::~CodecDatabase() {
  ClearSendSide();
  ClearReceiveSide();
}

bool CodecDatabase::ConfigureSendCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                                       int32_t max_payload_size, EncodeCompletion* callback) {
  if (settings == nullptr) return false;
  if (max_payload_size <= 0) max_payload_size = kDefaultMaxPayloadSize;
  if (number_of_cores < 1 || number_of_cores > kMaxSendCores) return false;
  if (settings->plType == 0) return false;
  if (settings->startBitrate > kMaxStartBitrateKbps) return false;
  if (settings->kind == kVideoCodecNone) return false;
  if (settings->numberOfStreams > kVideoMaxStreams) return false;

  bool rebuild = pending_encoder_reset_;
  if (number_of_cores != number_of_cores_) {
    number_of_cores_ = number_of_cores;
    rebuild = true;
  }
  if (max_payload_size != max_payload_size_) {
    max_payload_size_ = max_payload_size;
    rebuild = true;
  }

  VideoCodecRecord copy = *settings;
  if (copy.maxBitrate == 0) {
    const int64_t derived = static_cast<int64_t>(copy.height) * copy.width * copy.maxFramerate / 1000;
    uint32_t max_kbps = static_cast<uint32_t>(std::min<int64_t>(derived, INT32_MAX));
    if (copy.startBitrate > max_kbps) max_kbps = copy.startBitrate;
    copy.maxBitrate = max_kbps;
  }
  if (!rebuild) rebuild = SendSettingsChanged(copy);
  send_codec_ = copy;

  if (!rebuild) {
    if (callback == nullptr || !encoder_) return false;
    callback->SetPayloadType(settings->plType);
    return encoder_->SetCompletion(callback) >= 0;
  }

  DestroyEncoder();
  if (external_encoder_ != nullptr && settings->plType == external_payload_type_) {
    encoder_ = std::make_unique<EncoderWrapper>(*external_encoder_, internal_source_);
    current_encoder_is_external_ = true;
  } else {
    current_encoder_is_external_ = false;  // no built-in encoders
  }
  if (callback != nullptr) callback->SetPayloadType(settings->plType);
  if (!encoder_) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Failed to create encoder: %s.",
               settings->plName);
    return false;
  }
  if (encoder_->Initialize(*settings, number_of_cores_, static_cast<uint32_t>(max_payload_size_)) <
      0) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Failed to initialize encoder: %s.",
               settings->plName);
    DestroyEncoder();
    return false;
  }
  if (callback == nullptr || encoder_->SetCompletion(callback) < 0) {
    DestroyEncoder();
    return false;
  }
  encoder_->SetPeriodicKeys(periodic_key_frames_);
  pending_encoder_reset_ = false;
  return true;
}

bool CodecDatabase::SendSettingsChanged(const VideoCodecRecord& s) const {
  if (!encoder_) return true;
  const VideoCodecRecord& c = send_codec_;
  if (s.kind != c.kind || std::strncmp(s.plName, c.plName, kVideoPayloadNameSize) != 0 ||
      s.plType != c.plType || s.width != c.width || s.height != c.height ||
      s.maxBitrate != c.maxBitrate || s.minBitrate != c.minBitrate ||
      s.codecParameter != c.codecParameter || s.numberOfStreams != c.numberOfStreams ||
      s.mode != c.mode || s.extraOptions != c.extraOptions) {
    return true;
  }
  switch (s.kind) {
    case kVideoCodecVP8:
      if (!(s.codecSpecific.VP8 == c.codecSpecific.VP8)) return true;
      break;
    case kVideoCodecOneByte:
      if (s.codecSpecific.oneByte != c.codecSpecific.oneByte) return true;
      break;
    case kVideoCodecNone:
      return true;
    default:
      break;
  }
  const int streams = std::min<int>(s.numberOfStreams, kVideoMaxStreams);
  for (int i = 0; i < streams; ++i) {
    if (!(s.streams[i] == c.streams[i])) return true;
  }
  return false;
}

bool CodecDatabase::SendCodec(VideoCodecRecord* current_send_codec) const {
  Trace::Add(kTraceApiCall, kTraceVideoCoding, TraceId(), "SendCodec");
  if (!encoder_ || current_send_codec == nullptr) return false;
  *current_send_codec = send_codec_;
  return true;
}

VideoCodecKind CodecDatabase::SendCodecKind() const {
  Trace::Add(kTraceApiCall, kTraceVideoCoding, TraceId(), "SendCodec type");
  return encoder_ ? send_codec_.kind : kVideoCodecNone;
}

void CodecDatabase::AttachExternalEncoder(EncoderInterface* encoder, uint8_t payload_type,
                                          bool internal_source) {
  if (encoder == nullptr) return;
  external_encoder_ = encoder;
  external_payload_type_ = payload_type;
  internal_source_ = internal_source;
  pending_encoder_reset_ = true;
}

bool CodecDatabase::DeregisterExternalEncoder(uint8_t payload_type, bool* was_send_codec) {
  if (was_send_codec != nullptr) *was_send_codec = false;
  if (external_encoder_ == nullptr || payload_type != external_payload_type_) return false;
  if (send_codec_.plType == payload_type) {
    DestroyEncoder();
    send_codec_ = VideoCodecRecord();
    current_encoder_is_external_ = false;
    if (was_send_codec != nullptr) *was_send_codec = true;
  }
  external_payload_type_ = 0;
  external_encoder_ = nullptr;
  internal_source_ = false;
  return true;
}

bool CodecDatabase::EnablePeriodicKeyFrames(bool enable) {
  periodic_key_frames_ = enable;
  if (encoder_) return encoder_->SetPeriodicKeys(enable) == 0;
  return true;
}

void CodecDatabase::DestroyEncoder() {
  if (!encoder_) return;
  encoder_->Shutdown();
  if (!current_encoder_is_external_) delete &encoder_->Encoder();
  encoder_.reset();
}

void CodecDatabase::ClearSendSide() {
  DestroyEncoder();
  periodic_key_frames_ = false;
}

bool CodecDatabase::BuiltInCodecByIndex(int32_t list_index, VideoCodecRecord* settings) const {
  if (settings == nullptr) return false;
  if (list_index < 0) *settings = VideoCodecRecord();
  return false;
}

bool CodecDatabase::BuiltInCodecByKind(VideoCodecKind kind, VideoCodecRecord* settings) const {
  (void)kind;
  (void)settings;
  return false;
}

bool CodecDatabase::AddReceiveCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                                    bool require_key_frame) {
  if (settings == nullptr || number_of_cores < 0) return false;
  Trace::Add(kTraceStateInfo, kTraceVideoCoding, TraceId(),
             "Codec: %s, Payload type %d, Height %d, Width %d, Bitrate %d,Framerate %d.",
             settings->plName, settings->plType, settings->height, settings->width,
             static_cast<int>(settings->startBitrate), settings->maxFramerate);
  RemoveReceiveCodec(settings->plType);
  if (settings->kind == kVideoCodecNone) return false;
  auto item = std::make_unique<VCMDecoderMapItem>();
  item->settings = *settings;
  item->number_of_cores = number_of_cores;
  item->require_key_frame = require_key_frame;
  receive_codecs_[settings->plType] = std::move(item);
  return true;
}

bool CodecDatabase::RemoveReceiveCodec(uint8_t payload_type) {
  auto it = receive_codecs_.find(payload_type);
  if (it == receive_codecs_.end()) return false;
  receive_codecs_.erase(it);
  if (receive_codec_.plType == payload_type) {
    receive_codec_ = VideoCodecRecord();
    current_decoder_is_external_ = false;
  }
  return true;
}

bool CodecDatabase::AttachExternalDecoder(DecoderInterface* decoder, uint8_t payload_type,
                                          bool render_timing) {
  if (decoder == nullptr) return false;
  auto entry = std::make_unique<ExternalDecoderEntry>();
  entry->payload_type = payload_type;
  entry->decoder = decoder;
  entry->render_timing = render_timing;
  DetachExternalDecoder(payload_type);
  external_decoders_[payload_type] = std::move(entry);
  return true;
}

bool CodecDatabase::DetachExternalDecoder(uint8_t payload_type) {
  auto it = external_decoders_.find(payload_type);
  if (it == external_decoders_.end()) return false;
  if (receive_codec_.plType == payload_type) {
    ReleaseDecoder(decoder_);
    decoder_ = nullptr;
  }
  RemoveReceiveCodec(payload_type);
  external_decoders_.erase(it);
  return true;
}

bool CodecDatabase::ReceiveCodec(VideoCodecRecord* current_receive_codec) const {
  if (decoder_ == nullptr || current_receive_codec == nullptr) return false;
  *current_receive_codec = receive_codec_;
  return true;
}

VideoCodecKind CodecDatabase::ReceiveCodecKind() const {
  return decoder_ != nullptr ? receive_codec_.kind : kVideoCodecNone;
}

DecoderWrapper* CodecDatabase::DecoderForPayload(uint8_t payload_type,
                                                 DecodedPictureRouter* callback) {
  if (payload_type == receive_codec_.plType || payload_type == 0) return decoder_;
  if (decoder_ != nullptr) {
    ReleaseDecoder(decoder_);
    decoder_ = nullptr;
    receive_codec_ = VideoCodecRecord();
  }
  decoder_ = CreateAndInitDecoder(payload_type, &receive_codec_, &current_decoder_is_external_);
  if (decoder_ == nullptr) return nullptr;
  if (decoder_->SetDecodeSink(callback) < 0) {
    ReleaseDecoder(decoder_);
    decoder_ = nullptr;
    receive_codec_ = VideoCodecRecord();
    return nullptr;
  }
  return decoder_;
}

DecoderWrapper* CodecDatabase::CreateAndInitDecoder(uint8_t payload_type,
                                                    VideoCodecRecord* new_codec,
                                                    bool* external) const {
  const VCMDecoderMapItem* item = FindReceiveCodecEntry(payload_type);
  if (item == nullptr) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "Unknown payload type: %u",
               payload_type);
    return nullptr;
  }
  DecoderWrapper* decoder = nullptr;
  const ExternalDecoderEntry* entry = FindExternalDecoderEntry(payload_type);
  if (entry != nullptr) {
    decoder = new DecoderWrapper(*entry->decoder, id_, true);
    if (external != nullptr) *external = true;
  } else {
    if (external != nullptr) *external = false;  // no built-in decoders
  }
  if (decoder == nullptr) return nullptr;
  if (decoder->Initialize(item->settings, item->number_of_cores, item->require_key_frame) < 0) {
    ReleaseDecoder(decoder);
    return nullptr;
  }
  if (new_codec != nullptr) *new_codec = item->settings;
  return decoder;
}

DecoderWrapper* CodecDatabase::WrapCopy(DecoderInterface* copy, bool external) const {
  auto* wrapper = new DecoderWrapper(*copy, id_, external);
  // An external flag keeps ReleaseDecoder off the implementation, so the
  // wrapper itself owns a copy made from an external decoder.
  if (external) wrapper->AdoptImplementation(std::unique_ptr<DecoderInterface>(copy));
  return wrapper;
}

DecoderWrapper* CodecDatabase::CloneCurrentDecoder() const {
  if (decoder_ == nullptr) return nullptr;
  DecoderInterface* copy = decoder_->_decoder.Copy();
  if (copy == nullptr) return nullptr;
  return WrapCopy(copy, decoder_->IsExternal());
}

void CodecDatabase::CopyDecoder(const DecoderWrapper& decoder) {
  DecoderInterface* copy = decoder._decoder.Copy();
  if (copy == nullptr) return;
  DecodedPictureRouter* callback = nullptr;
  if (decoder_ != nullptr) {
    callback = decoder_->DecodeSink();
    ReleaseDecoder(decoder_);
    decoder_ = nullptr;
  }
  decoder_ = WrapCopy(copy, decoder.IsExternal());
  if (callback != nullptr && decoder_->SetDecodeSink(callback) < 0) {
    ReleaseDecoder(decoder_);
    decoder_ = nullptr;
    receive_codec_ = VideoCodecRecord();
  }
}

void CodecDatabase::ReleaseDecoder(DecoderWrapper* decoder) const {
  if (decoder == nullptr) return;
  decoder->Shutdown();
  if (!decoder->IsExternal()) delete &decoder->_decoder;
  delete decoder;
}

bool CodecDatabase::RenderTimingSupported() const {
  if (!current_decoder_is_external_) return true;
  const ExternalDecoderEntry* entry = FindExternalDecoderEntry(receive_codec_.plType);
  return entry != nullptr ? entry->render_timing : true;
}

void CodecDatabase::ClearReceiveSide() {
  ReleaseDecoder(decoder_);
  decoder_ = nullptr;
  receive_codec_ = VideoCodecRecord();
  receive_codecs_.clear();
  external_decoders_.clear();
  current_decoder_is_external_ = false;
}

const VCMDecoderMapItem* CodecDatabase::FindReceiveCodecEntry(uint8_t payload_type) const {
  auto it = receive_codecs_.find(payload_type);
  return it != receive_codecs_.end() ? it->second.get() : nullptr;
}

const ExternalDecoderEntry* CodecDatabase::FindExternalDecoderEntry(uint8_t payload_type) const {
  auto it = external_decoders_.find(payload_type);
  return it != external_decoders_.end() ? it->second.get() : nullptr;
}

}  // namespace webrtc
