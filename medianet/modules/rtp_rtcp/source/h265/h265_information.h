#pragma once
// Splits an encoded H.265 access unit into tables of its NAL units: start-
// code length, unit size (the two-byte header included) and type. The scan,
// the table growth and the traces are those of the H.264 parser.

#include <cstdint>
#include <vector>

#include "modules/rtp_rtcp/source/H264/h264_information.h"
#include "modules/rtp_rtcp/source/rtp_sender_h26x_interface.h"

namespace webrtc {

struct H265Info {
  uint16_t capacity = 0;
  uint16_t numNALUs = 0;
  std::vector<uint8_t> startCodeLength;
  std::vector<uint32_t> payloadSize;
  std::vector<uint8_t> naluType;
};

// Largest number of NAL units one H.265 frame reported so far (all parsers).
uint32_t H265NaluPeak();

class H265InformationParser final : public H265Information, public FrameInfoParser {
 public:
  explicit H265InformationParser(bool codec_flag);
  ~H265InformationParser() override = default;

  void Reset() override { Clear(); }
  void Clear() override;
  int32_t CodecType() const override { return 14; }
  // As the H.264 parser; a unit type above 40 fails instead of type 0.
  int32_t ParseFrame(const uint8_t* frame, uint32_t length, const H265Info** info);
  bool HoldsFrameOfLength(uint32_t length);
  void EnsureCapacity(uint16_t count);

  const H265Info& info() const { return info_; }

 private:
  bool codec_flag_;
  const uint8_t* cursor_ = nullptr;
  uint32_t total_length_ = 0;
  uint32_t consumed_length_ = 0;
  uint32_t remaining_length_ = 0;
  H265Info info_;
};

}  // namespace webrtc
