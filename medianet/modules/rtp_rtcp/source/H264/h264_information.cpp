/*
 * Cuts an encoded frame into NAL units and keeps their sizes, header bits and SVC layer data in
 * parallel tables, one entry per unit. ParseFrame moves a cursor from start code to start code,
 * with FindStartCode measuring the prefix and FindNaluEnd the unit behind it. The SVC helpers
 * share that cursor and those tables: ParseSVCNALUHeader fills in layer ids, MarkLayerBoundaries
 * compares them with the previous entry, and ComputeLayerEndOffsets sums sizes up to each mark.
 * numNALUs is the index of the current unit while a frame is walked and the unit count afterwards.
 */
#include "modules/rtp_rtcp/source/H264/h264_information.h"

#include <immintrin.h>

#include <atomic>
#include <cstring>

#include "kit/trace.h"

namespace webrtc {

namespace h264_information_cc {
// Shared by all parsers. Relaxed order is enough because no other data is published through this
// number.
std::atomic<uint32_t> g_h264_peak{0};
}  // namespace h264_information_cc

uint32_t H264NaluPeak() { return h264_information_cc::g_h264_peak.load(std::memory_order_relaxed); }

namespace h26x_scan {

// The result counts every byte up to the 01, whether zero or not: 00 00 00 01 gives 4. The limit
// of 255 lets ParseFrame store it in a uint8_t.
uint32_t FindStartCode(const uint8_t* data, uint32_t length) {
  for (uint32_t p = 2; p < length; ++p) {
    if (data[p] == 1 && data[p - 1] == 0 && data[p - 2] == 0) return p + 1 <= 255 ? p + 1 : 0;
    if (p + 1 > 255) return 0;
  }
  return 0;
}

namespace {

// The first p from `from` on with 00 00 01 at p (p + 2 < length), else
// length. Over a frame's payload a zero comes every few hundred bytes (a
// call of memchr for each cost more than the rest of the packetizer's pass),
// a whole start code almost never: 32 positions are tested at a step.
__attribute__((target("avx2"))) uint64_t FirstStartCodeAvx2(const uint8_t* data, uint64_t from, uint64_t length) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi8(1);
  uint64_t p = from;
  // The third load starts at p + 2 and reads 32 bytes, so 34 bytes must remain.
  for (; p + 34 <= length; p += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + 1));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p + 2));
    // Bit k of the mask is set when a whole start code begins at p + k, and the lowest set bit is
    // the first one. The zero test comes first because __builtin_ctz is undefined for 0.
    const __m256i hit = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero)),
                                         _mm256_cmpeq_epi8(c, one));
    const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(hit));
    if (mask != 0) return p + static_cast<uint64_t>(__builtin_ctz(mask));
  }
  for (; p + 2 < length; ++p) {
    if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1) return p;
  }
  return length;
}

uint64_t FirstStartCodeBytewise(const uint8_t* data, uint64_t from, uint64_t length) {
  while (from + 2 < length) {
    // The search stops two bytes before the end, so the two bytes after a hit can be read. The
    // loop condition keeps this length from going below zero.
    const void* hit = std::memchr(data + from, 0, length - 2 - from);
    if (hit == nullptr) break;
    const uint64_t p = static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - data);
    if (data[p + 1] == 0 && data[p + 2] == 1) return p;
    from = p + 1;
  }
  return length;
}

}  // namespace

uint64_t FirstStartCode(const uint8_t* data, uint64_t from, uint64_t length, bool wide) {
  // The CPU is asked once, at the first call. Only the function above is built for AVX2, so it
  // must not be reached without this check.
  static const bool kAvx2 = __builtin_cpu_supports("avx2");
  return wide && kAvx2 ? FirstStartCodeAvx2(data, from, length) : FirstStartCodeBytewise(data, from, length);
}

uint32_t FindNaluEnd(const uint8_t* data, uint32_t length, uint32_t sc, bool* last) {
  // The next 00 00 01 from the byte before sc on. It is taken where a walk
  // over every other byte from sc meets one of its two zeros with two bytes
  // after it.
  const uint64_t p = FirstStartCode(data, sc > 0 ? sc - 1 : 0, length);
  if (p < length) {
    // q is whichever of the two zeros lies an even distance from sc. With sc 4 and 00 00 00 01 at
    // byte 8, p is 9 and q becomes 10; stepping back over the zeros gives 8, so the unit is 4
    // bytes long.
    uint64_t q = (p + 1 - sc) % 2 == 1 ? p : p + 1;
    if (q + 2 < length) {
      // The zero run in front of the 01 opens the next unit.
      while (q > sc && data[q - 1] == 0) --q;
      *last = false;
      return static_cast<uint32_t>(q - sc);
    }
  }
  *last = true;
  return length - sc;
}

}  // namespace h26x_scan

H264InformationParser::H264InformationParser(bool codec_flag) : codec_flag_(codec_flag) { EnsureCapacity(16); }

// Only grows. Existing entries keep their values and new ones get the defaults of their types, but
// pointers into the tables may become stale.
void H264InformationParser::EnsureCapacity(uint16_t count) {
  if (info_.capacity >= count) return;
  info_.capacity = count;
  info_.startCodeLength.resize(count, 0);
  info_.payloadSize.resize(count, 0);
  info_.nriBits.resize(count, 0);
  info_.naluType.resize(count, 0);
  info_.svcHeader.resize(count);
  info_.pacsiInfo.resize(count);
  info_.layerEndOffset.resize(count, 0);
}

// The SEI buffers and their lengths stay, so that ParseSVCNALUHeader can reuse a buffer of the
// same length. The zeroed payload sizes make that method return -1 before it reads through the old
// cursor.
void H264InformationParser::Clear() {
  for (uint16_t i = 0; i < info_.capacity; ++i) {
    info_.startCodeLength[i] = 0;
    info_.payloadSize[i] = 0;
    info_.nriBits[i] = 0;
    info_.naluType[i] = 0;
    info_.layerEndOffset[i] = 0;
    SvcNaluHeader& s = info_.svcHeader[i];
    s.idr_flag = s.priority_id = s.no_inter_layer_pred_flag = s.dependency_id = s.quality_id = 0;
    s.temporal_id = s.use_ref_base_pic_flag = s.discardable_flag = s.output_flag = 0;
    PacsiInfo& p = info_.pacsiInfo[i];
    p.X = p.Y = p.A = p.P = p.C = p.S = p.E = 0;
    p.temporalBasePicIndex = 0;
    p.idrPicId = 0;
    p.seiCount = 0;
    p.size = 5;
  }
  total_length_ = consumed_length_ = remaining_length_ = 0;
  info_.numNALUs = 0;
  info_.layerCount = 0;
}

// Only the length is compared, so a new frame of the same length counts as the held one unless
// Reset ran in between.
bool H264InformationParser::HoldsFrameOfLength(uint32_t length) {
  if (info_.numNALUs == 0) return false;
  if (length == total_length_) return true;
  Clear();
  return false;
}

int32_t H264InformationParser::ParseFrame(const uint8_t* frame, uint32_t length, const H264Info** info) {
  if (frame == nullptr || length < 4) return -1;
  // Each turn is one full scan. With 16 entries and 20 units, the first scan wraps once and ends
  // with wrapped 16 and numNALUs 4; the tables grow to 20 and the second scan fits.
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
      const uint8_t h = size > 0 ? cursor_[sc] : 0;
      if (size == 0 || (h & 0x1F) == 0) {
        Clear();
        return -1;
      }
      info_.startCodeLength[i] = static_cast<uint8_t>(sc);
      info_.payloadSize[i] = size;
      consumed_length_ += sc + size;
      // Both parts keep their place in the header byte: 0x67 gives NRI bits 0x60 and type 7.
      info_.nriBits[i] = h & 0x60;
      info_.naluType[i] = h & 0x1F;
      // Leaving before the increment keeps the cursor on the last unit, and lets a frame that
      // exactly fills the tables pass without a second scan.
      if (last) break;
      cursor_ += sc + size;
      remaining_length_ -= sc + size;
      ++info_.numNALUs;
      if (info_.numNALUs >= info_.capacity) {
        // Later units overwrite the table from entry 0; the frame is
        // scanned again once the tables have grown.
        wrapped += info_.capacity;
        info_.numNALUs = static_cast<uint16_t>(info_.numNALUs - info_.capacity);
        overflow = true;
        if (wrapped + info_.numNALUs >= 0xFFFF) {
          Clear();
          return -1;
        }
      }
    }
    ++info_.numNALUs;
    if (info_.numNALUs > h264_information_cc::g_h264_peak.load(std::memory_order_relaxed)) {
      h264_information_cc::g_h264_peak.store(info_.numNALUs, std::memory_order_relaxed);
      // A new high-water mark of units per frame: a note, not a fault.
      Trace::Add(kTraceError, kTraceRtpRtcp, -1, "NALU peak - %u\n", static_cast<unsigned>(info_.numNALUs));
    }
    if (!overflow) break;
    const uint32_t count = wrapped + info_.numNALUs;
    Trace::Add(kTraceError, kTraceRtpRtcp, -1, "NALU overflow - numNALUs:%u len:%u\n", static_cast<unsigned>(count),
               static_cast<unsigned>(length));
    EnsureCapacity(static_cast<uint16_t>(count));
  }
  *info = &info_;
  return 0;
}

int32_t H264InformationParser::ParseSVCNALUHeader() {
  const uint16_t i = info_.numNALUs;
  if (i >= info_.capacity || cursor_ == nullptr) return -1;
  const uint32_t sc = info_.startCodeLength[i];
  const uint32_t end = sc + info_.payloadSize[i];  // end of the unit, from the cursor
  // A payload size of 0 marks an entry that no scan has filled.
  if (end > remaining_length_ || info_.payloadSize[i] == 0) return -1;
  const uint32_t h = sc + 1;
  const uint8_t type = info_.naluType[i];
  if (type == 5) info_.svcHeader[i].idr_flag = 1;
  if (type == 6) {
    // The first SEI message: payload type and size, each a run of FF bytes
    // plus one closing byte.
    uint32_t pos = h;
    uint32_t payload_type = 0;
    while (pos < end && cursor_[pos] == 0xFF) payload_type += 255, ++pos;
    if (pos >= end) return -1;
    payload_type += cursor_[pos++];
    uint32_t payload_size = 0;
    while (pos < end && cursor_[pos] == 0xFF) payload_size += 255, ++pos;
    if (pos >= end) return -1;
    payload_size += cursor_[pos++];
    // Compared by subtraction, since pos never exceeds end while pos + payload_size could
    // overflow.
    if (payload_size > end - pos) return -1;
    if (payload_type == 24) {
      PacsiInfo& p = info_.pacsiInfo[0];
      p.seiCount = 1;
      // At least one byte is allocated, so the pointer is set even for an empty payload.
      if (p.seiLength[0] != payload_size || p.seiData[0] == nullptr) {
        p.seiLength[0] = payload_size;
        p.seiData[0] = std::make_unique<uint8_t[]>(payload_size > 0 ? payload_size : 1);
      }
      // From the message's first byte; the copy stays inside the unit.
      const uint32_t n = payload_size <= end - h ? payload_size : end - h;
      std::memcpy(p.seiData[0].get(), cursor_ + h, n);
      p.size += payload_size + 2;
    }
  }
  if (type != 14 && type != 20) return 0;
  if (end < h + 3) return -1;
  // For example, C5 92 4C gives idr 1, priority 5, no_inter_layer_pred 1, dependency 1, quality 2,
  // temporal 2, use_ref_base_pic 0, discardable 1 and output 1.
  const uint8_t b0 = cursor_[h], b1 = cursor_[h + 1], b2 = cursor_[h + 2];
  SvcNaluHeader& s = info_.svcHeader[i];
  s.idr_flag = (b0 >> 6) & 1;
  s.priority_id = b0 & 0x3F;
  s.no_inter_layer_pred_flag = (b1 >> 7) & 1;
  s.dependency_id = (b1 >> 4) & 7;
  s.quality_id = b1 & 0x0F;
  s.temporal_id = (b2 >> 5) & 7;
  s.use_ref_base_pic_flag = (b2 >> 4) & 1;
  s.discardable_flag = (b2 >> 3) & 1;
  s.output_flag = (b2 >> 2) & 1;
  // A prefix unit describes the unit that follows it, which has no extension of its own, so its
  // values are handed on to the next entry.
  if (type == 14 && i + 1 < info_.capacity) info_.svcHeader[i + 1] = s;
  return 0;
}

// Needs the SVC header of this entry and the previous one filled in already. The end of a layer
// shows only when the next begins, so E is set one entry back. Types 5, 20, 20 with equal ids in
// the last two give layers of one and two units.
void H264InformationParser::MarkLayerBoundaries(bool last) {
  const uint16_t i = info_.numNALUs;
  if (i >= info_.capacity) return;
  if (i == 0) {
    info_.pacsiInfo[0].S = 1;
  } else {
    const uint8_t t = info_.naluType[i], prev = info_.naluType[i - 1];
    const SvcNaluHeader& a = info_.svcHeader[i];
    const SvcNaluHeader& b = info_.svcHeader[i - 1];
    const bool new_layer = (t != prev && t == 20) ||
                           (t == 20 && prev == 20 &&
                            (a.temporal_id != b.temporal_id || a.dependency_id != b.dependency_id ||
                             a.quality_id != b.quality_id));
    if (new_layer) {
      info_.pacsiInfo[i].S = 1;
      info_.pacsiInfo[i - 1].E = 1;
    }
  }
  if (last) info_.pacsiInfo[i].E = 1;
}

// Adds onto layerEndOffset and layerCount, which only Clear sets back to zero, so a Clear must lie
// between two runs. Units of 100, 50 and 30 bytes, start codes included, with E on the first and
// third give the ends 100 and 180.
int32_t H264InformationParser::ComputeLayerEndOffsets() {
  for (uint16_t i = 0; i < info_.numNALUs && i < info_.capacity; ++i) {
    if (info_.layerCount >= info_.capacity) {
      Clear();
      return -1;
    }
    info_.layerEndOffset[info_.layerCount] += info_.startCodeLength[i] + info_.payloadSize[i];
    if (info_.pacsiInfo[i].E != 0) {
      ++info_.layerCount;
      // Tested before the limit, so a frame of exactly 16 layers is accepted.
      if (i + 1 == info_.numNALUs) break;
      if (info_.layerCount >= 16) {
        Clear();
        return -1;
      }
      info_.layerEndOffset[info_.layerCount] += info_.layerEndOffset[info_.layerCount - 1];
    }
  }
  // The last end must meet the frame length, which also catches a last unit without its E mark.
  if (info_.layerCount == 0 || info_.layerEndOffset[info_.layerCount - 1] != total_length_) {
    Clear();
    return -1;
  }
  return 0;
}

}  // namespace webrtc
