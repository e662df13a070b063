/*
 * Walks an access unit from start code to start code and records each NAL unit in tables that the
 * parser owns and reuses from frame to frame. When a frame holds more units than the tables, the
 * scan still runs to the end to count them, then the tables grow and the frame is scanned again.
 */
#include "modules/rtp_rtcp/source/h265/h265_information.h"

#include <atomic>

#include "kit/trace.h"

namespace webrtc {

namespace h265_information_cc {
std::atomic<uint32_t> g_h265_peak{0};
}  // namespace h265_information_cc

uint32_t H265NaluPeak() { return h265_information_cc::g_h265_peak.load(std::memory_order_relaxed); }

H265InformationParser::H265InformationParser(bool codec_flag) : codec_flag_(codec_flag) {
  (void)codec_flag_;
  EnsureCapacity(16);
}

void H265InformationParser::EnsureCapacity(uint16_t count) {
  // The tables only grow; Clear zeroes the entries but keeps the capacity.
  if (info_.capacity >= count) return;
  info_.capacity = count;
  info_.startCodeLength.resize(count, 0);
  info_.payloadSize.resize(count, 0);
  info_.naluType.resize(count, 0);
}

void H265InformationParser::Clear() {
  for (uint16_t i = 0; i < info_.capacity; ++i) {
    info_.startCodeLength[i] = 0;
    info_.payloadSize[i] = 0;
    info_.naluType[i] = 0;
  }
  total_length_ = consumed_length_ = remaining_length_ = 0;
  info_.numNALUs = 0;
}

bool H265InformationParser::HoldsFrameOfLength(uint32_t length) {
  if (info_.numNALUs == 0) return false;
  // A frame is matched by its length alone; a different length also empties the tables.
  if (length == total_length_) return true;
  Clear();
  return false;
}

// On success *info points at the parser's own tables, which the next parse or Clear overwrites; on
// failure it is left untouched.
int32_t H265InformationParser::ParseFrame(const uint8_t* frame, uint32_t length, const H265Info** info) {
  if (frame == nullptr || length < 4) return -1;
  for (;;) {
    cursor_ = frame;
    total_length_ = remaining_length_ = length;
    consumed_length_ = 0;
    info_.numNALUs = 0;
    uint32_t wrapped = 0;
    bool overflow = false;
    for (;;) {
      const uint16_t i = info_.numNALUs;
      const uint32_t sc = h26x_scan::FindStartCode(cursor_, remaining_length_);
      if (sc == 0) {
        Clear();
        return -1;
      }
      bool last = false;
      const uint32_t size = h26x_scan::FindNaluEnd(cursor_, remaining_length_, sc, &last);
      // The type sits in bits 1 to 6 of the first header byte: 0x26 gives 19. Type 0 is valid in
      // H.265, so an empty unit is caught by its size instead.
      const uint8_t type = size > 0 ? static_cast<uint8_t>((cursor_[sc] & 0x7E) >> 1) : 0;
      if (size == 0 || type > 40) {
        Clear();
        return -1;
      }
      info_.startCodeLength[i] = static_cast<uint8_t>(sc);
      info_.payloadSize[i] = size;
      info_.naluType[i] = type;
      consumed_length_ += sc + size;
      if (last) break;
      cursor_ += sc + size;
      remaining_length_ -= sc + size;
      ++info_.numNALUs;
      // Wrapping to entry 0 keeps writes inside the tables. With capacity 16 and 20 units, wrapped
      // is 16 and numNALUs ends at 4, so the tables grow to 20 and the next pass fits.
      if (info_.numNALUs >= info_.capacity) {
        wrapped += info_.capacity;
        info_.numNALUs = static_cast<uint16_t>(info_.numNALUs - info_.capacity);
        overflow = true;
        if (wrapped + info_.numNALUs >= 0xFFFF) {
          Clear();
          return -1;
        }
      }
    }
    // The last unit leaves the loop before the increment, so this turns its index into a count.
    ++info_.numNALUs;
    if (info_.numNALUs > h265_information_cc::g_h265_peak.load(std::memory_order_relaxed)) {
      h265_information_cc::g_h265_peak.store(info_.numNALUs, std::memory_order_relaxed);
      // A new high-water mark of units per frame: a note, not a fault.
      Trace::Add(kTraceError, kTraceRtpRtcp, -1, "H265 NALU peak - %u\n", static_cast<unsigned>(info_.numNALUs));
    }
    if (!overflow) break;
    const uint32_t count = wrapped + info_.numNALUs;
    Trace::Add(kTraceError, kTraceRtpRtcp, -1, "H265 NALU overflow - numNALUs:%u len:%u\n",
               static_cast<unsigned>(count), static_cast<unsigned>(length));
    EnsureCapacity(static_cast<uint16_t>(count));
  }
  *info = &info_;
  return 0;
}

}  // namespace webrtc
