#pragma once
// Splits an encoded H.264 access unit (start-code-prefixed NAL units) into
// tables of its NAL units: start-code length, unit size (header included),
// NRI bits and type, plus the SVC tables (Annex G header extension and the
// PACSI parameters of RFC 6190) that the SVC helpers fill.
//
// The tables start with room for 16 units and grow when a frame holds more;
// the frame is then scanned again. Only offsets and lengths are recorded:
// the caller keeps the frame alive while it reads the tables.

#include <cstdint>
#include <memory>
#include <vector>

#include "modules/rtp_rtcp/source/rtp_sender_h26x_interface.h"

namespace webrtc {

// The common base of the H.264 and H.265 frame parsers.
class FrameInfoParser {
 public:
  virtual void Clear() = 0;
  virtual int32_t CodecType() const = 0;
  virtual ~FrameInfoParser() = default;
};

// The Annex G NAL unit header extension, one byte per field.
struct SvcNaluHeader {
  uint8_t svc_extension_flag = 1;
  uint8_t idr_flag = 0;
  uint8_t priority_id = 0;
  uint8_t no_inter_layer_pred_flag = 0;
  uint8_t dependency_id = 0;
  uint8_t quality_id = 0;
  uint8_t temporal_id = 0;
  uint8_t use_ref_base_pic_flag = 0;
  uint8_t discardable_flag = 0;
  uint8_t output_flag = 0;
  uint8_t reserved_three_2bits = 3;
  uint8_t extensionLength = 3;
};

// The parameters of one PACSI NAL unit (RFC 6190). Owns its SEI buffers;
// moves, never copies.
struct PacsiInfo {
  uint32_t size = 5;
  uint8_t naluType = 30;
  uint8_t X = 0, Y = 0, A = 0, P = 0, C = 0, S = 0, E = 0;
  uint8_t temporalBasePicIndex = 0;
  uint16_t idrPicId = 0;
  uint32_t seiCount = 0;
  uint32_t seiLength[2] = {0, 0};
  std::unique_ptr<uint8_t[]> seiData[2];
};

struct H264Info {
  uint16_t capacity = 0;
  uint16_t numNALUs = 0;
  uint8_t layerCount = 0;
  std::vector<uint8_t> startCodeLength;
  std::vector<uint32_t> payloadSize;
  std::vector<uint8_t> nriBits;
  std::vector<uint8_t> naluType;
  std::vector<SvcNaluHeader> svcHeader;
  std::vector<PacsiInfo> pacsiInfo;
  std::vector<uint32_t> layerEndOffset;
};

// Largest number of NAL units one H.264 frame reported so far (all parsers).
uint32_t H264NaluPeak();

class H264InformationParser final : public H264Information, public FrameInfoParser {
 public:
  explicit H264InformationParser(bool codec_flag);
  ~H264InformationParser() override = default;

  // The video sender's per-frame reset.
  void Reset() override { Clear(); }
  void Clear() override;
  // 12 with the codec flag, 13 without.
  int32_t CodecType() const override { return codec_flag_ ? 12 : 13; }
  // 0 and *info set, or -1 (null frame or under 4 bytes: nothing cleared;
  // a frame without start code, an empty last unit, a type-0 unit, more
  // than 252 bytes in front of a start code: cleared).
  int32_t ParseFrame(const uint8_t* frame, uint32_t length, const H264Info** info);
  // False without units; true for the parsed length; any other length
  // clears the parser.
  bool HoldsFrameOfLength(uint32_t length);
  void EnsureCapacity(uint16_t count);

  // SVC helpers, each on the unit at the cursor (entry numNALUs).
  int32_t ParseSVCNALUHeader();
  void MarkLayerBoundaries(bool last);
  int32_t ComputeLayerEndOffsets();

  const H264Info& info() const { return info_; }

 private:
  bool ScanNalUnits();
  bool FindStartCode(uint16_t i);
  bool FindNaluEnd(uint16_t i, bool* last);

  bool codec_flag_;
  const uint8_t* cursor_ = nullptr;
  uint32_t total_length_ = 0;
  uint32_t consumed_length_ = 0;
  uint32_t remaining_length_ = 0;
  H264Info info_;
};

// Shared by the H.264 and H.265 scans.
namespace h26x_scan {
// Start-code length of the unit at data (bytes up to and including the 01
// of the first 00 00 01), or 0 when none or longer than 255.
uint32_t FindStartCode(const uint8_t* data, uint32_t length);
// The first p from `from` on with the bytes 00 00 01 at p (p + 2 < length),
// else length; `wide` false keeps to the byte-at-a-time search (for the
// tests: both give the same).
uint64_t FirstStartCode(const uint8_t* data, uint64_t from, uint64_t length, bool wide = true);
// Size of the unit behind a start code of sc bytes; *last when no start
// code follows. The zero run in front of the next start code belongs to it.
uint32_t FindNaluEnd(const uint8_t* data, uint32_t length, uint32_t sc, bool* last);
}  // namespace h26x_scan

}  // namespace webrtc
