#pragma once
// The video coding module's registry of codecs: one send codec with the
// encoder that serves it, and receive codecs keyed by RTP payload type,
// each of which may be served by a decoder attached from outside. It
// validates and stores settings, decides when the encoder must be rebuilt
// and creates, copies and releases the encoder and decoder wrappers.
//
// There are no built-in codecs: every encoder and decoder comes from an
// implementation attached by payload type. No lock of its own: the owner
// serializes the calls (send-side and receive-side calls touch disjoint
// members).

#include <cstdint>
#include <map>
#include <memory>

#include "modules/video_coding/main/source/generic_decoder.h"
#include "modules/video_coding/main/source/generic_encoder.h"
#include "modules/video_coding/main/source/video_codec_record.h"

namespace webrtc {

constexpr int32_t kDefaultMaxPayloadSize = 1440;
constexpr int32_t kMaxSendCores = 32;
constexpr uint32_t kMaxStartBitrateKbps = 1000000;

struct VCMDecoderMapItem {
  VideoCodecRecord settings;
  int32_t number_of_cores = 0;
  bool require_key_frame = false;
};

struct ExternalDecoderEntry {
  uint8_t payload_type = 0;
  DecoderInterface* decoder = nullptr;  // owned by whoever attached it
  bool render_timing = false;           // the decoder schedules rendering itself
};

class CodecDatabase {
 public:
  explicit CodecDatabase(int32_t id);
  ~CodecDatabase();
  CodecDatabase(const CodecDatabase&) = delete;
  CodecDatabase& operator=(const CodecDatabase&) = delete;

  // Send side.
  bool ConfigureSendCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                          int32_t max_payload_size, EncodeCompletion* callback);
  bool SendCodec(VideoCodecRecord* current_send_codec) const;
  VideoCodecKind SendCodecKind() const;
  void AttachExternalEncoder(EncoderInterface* encoder, uint8_t payload_type,
                             bool internal_source);
  bool DeregisterExternalEncoder(uint8_t payload_type, bool* was_send_codec);
  EncoderWrapper* CurrentEncoder() const { return encoder_.get(); }
  bool EnablePeriodicKeyFrames(bool enable);
  void ClearSendSide();
  int32_t BuiltInCodecCount() const { return 0; }
  bool BuiltInCodecByIndex(int32_t list_index, VideoCodecRecord* settings) const;
  bool BuiltInCodecByKind(VideoCodecKind kind, VideoCodecRecord* settings) const;

  // Receive side.
  bool AddReceiveCodec(const VideoCodecRecord* settings, int32_t number_of_cores,
                       bool require_key_frame);
  bool RemoveReceiveCodec(uint8_t payload_type);
  bool AttachExternalDecoder(DecoderInterface* decoder, uint8_t payload_type, bool render_timing);
  bool DetachExternalDecoder(uint8_t payload_type);
  bool ReceiveCodec(VideoCodecRecord* current_receive_codec) const;
  VideoCodecKind ReceiveCodecKind() const;
  // The decoder for a frame of this payload type, made when the payload
  // type changed; stays owned by the database.
  DecoderWrapper* DecoderForPayload(uint8_t payload_type, DecodedPictureRouter* callback);
  // A new, initialised decoder for the payload type; the caller owns it.
  DecoderWrapper* CreateAndInitDecoder(uint8_t payload_type, VideoCodecRecord* new_codec,
                                       bool* external) const;
  // A copy of the current decoder; give it back through ReleaseDecoder.
  DecoderWrapper* CloneCurrentDecoder() const;
  // Replaces the current decoder by a copy of decoder.
  void CopyDecoder(const DecoderWrapper& decoder);
  void ReleaseDecoder(DecoderWrapper* decoder) const;
  bool HasReceiveCodecs() const { return !receive_codecs_.empty(); }
  bool RenderTimingSupported() const;
  void ClearReceiveSide();

  DecoderWrapper* CurrentDecoder() const { return decoder_; }
  int32_t NumberOfCores() const { return number_of_cores_; }
  int32_t MaxPayloadSize() const { return max_payload_size_; }

 private:
  bool SendSettingsChanged(const VideoCodecRecord& settings) const;
  void DestroyEncoder();
  const VCMDecoderMapItem* FindReceiveCodecEntry(uint8_t payload_type) const;
  const ExternalDecoderEntry* FindExternalDecoderEntry(uint8_t payload_type) const;
  DecoderWrapper* WrapCopy(DecoderInterface* copy, bool external) const;
  int32_t TraceId() const { return VCMTraceId(id_, 0); }

  int32_t id_;
  int32_t number_of_cores_ = 0;
  int32_t max_payload_size_ = kDefaultMaxPayloadSize;
  bool periodic_key_frames_ = false;
  bool pending_encoder_reset_ = true;
  bool current_encoder_is_external_ = false;
  VideoCodecRecord send_codec_;
  VideoCodecRecord receive_codec_;
  uint8_t external_payload_type_ = 0;
  EncoderInterface* external_encoder_ = nullptr;
  bool internal_source_ = false;
  std::unique_ptr<EncoderWrapper> encoder_;
  DecoderWrapper* decoder_ = nullptr;  // owned; released through ReleaseDecoder
  bool current_decoder_is_external_ = false;
  std::map<uint8_t, std::unique_ptr<VCMDecoderMapItem>> receive_codecs_;
  std::map<uint8_t, std::unique_ptr<ExternalDecoderEntry>> external_decoders_;
};

}  // namespace webrtc
