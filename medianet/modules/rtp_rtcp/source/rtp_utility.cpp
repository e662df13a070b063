/*
 * Classifies a packet as RTCP or RTP and unpacks the RTP header with its header extensions into a
 * record the caller supplies. Parse reads the fixed part and the CSRC list, then picks a one-byte
 * or two-byte element walker by the profile of the extension block; the two-byte walker passes
 * checksum elements on to a walker of their own. The walkers return nothing: a malformed element
 * is traced, and the packet still parses. The header length that Parse computes is what the
 * payload helpers rely on, so they come after a successful Parse of the same packet. The remaining
 * helpers convert NTP time and compare payload names.
 */
#include "modules/rtp_rtcp/source/rtp_utility.h"

#include <strings.h>

#include <algorithm>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/csum_extension_writer.h"

namespace webrtc {

// The modulo keeps the shift below the width of the type, where it would be undefined: 5 gives 32,
// and 32 wraps round to 1.
uint32_t Pow2(uint8_t n) { return 1u << (n % 32); }

// Ignores case and compares at most n characters, so a short n makes this a prefix match and n of
// 0 matches everything.
bool RtpNameEquals(const char* name1, const char* name2, size_t n) { return strncasecmp(name1, name2, n) == 0; }

// Scales the fraction from units of 1/2^32 second to ticks: a fraction of 0x80000000 at 90000 Hz
// gives 45000. The float keeps about 24 significant bits, so the low bits of the fraction are
// rounded away. The unsigned arithmetic wraps modulo 2^32, as RTP timestamps do.
uint32_t ConvertNtpTimeToRtp(uint32_t ntp_seconds, uint32_t ntp_fraction, uint32_t frequency) {
  const float share = static_cast<float>(ntp_fraction) / 4294967296.0f * static_cast<float>(frequency);
  return ntp_seconds * frequency + static_cast<uint32_t>(share);
}

// Milliseconds are ticks of a 1000 Hz clock; the result wraps about every 49.7 days, so compare
// values by difference.
uint32_t ConvertNtpTimeToMs(uint32_t ntp_seconds, uint32_t ntp_fraction) {
  return ConvertNtpTimeToRtp(ntp_seconds, ntp_fraction, 1000);
}

const uint8_t* GetPayloadData(const RtpHeader& header, const uint8_t* packet) { return packet + header.headerLength; }

// Relies on the header and the padding fitting in the packet: 100 bytes with a 12-byte header and
// 4 of padding leave 84.
uint16_t GetPayloadLength(const RtpHeader& header, uint16_t packet_length) {
  return static_cast<uint16_t>(packet_length - header.paddingLength - header.headerLength);
}

// Keeps a pointer into the caller's buffer, which must outlive the parser. A null packet gets
// length 0, so the length checks in IsRtcp and Parse reject it before any read.
RtpHeaderParser::RtpHeaderParser(const uint8_t* packet, size_t length, int32_t id)
    : begin_(packet), length_(packet != nullptr ? length : 0), id_(id) {}

// Compares the whole second byte, which in RTP holds the marker bit and the payload type. An RTP
// packet with the marker set and payload type 72 to 79 therefore reads as 200 to 207 and counts as
// RTCP.
bool RtpHeaderParser::IsRtcp() const {
  if (length_ < 4) return false;
  if ((begin_[0] >> 6) != 2) return false;
  const uint8_t type = begin_[1];
  return type == 192 || type == 195 || (type >= 200 && type <= 207);
}

// Fields are written as they are read, so after a false return the header may be partly filled and
// must not be used.
bool RtpHeaderParser::Parse(RtpHeader* header, const RtpExtensionMap* map) const {
  if (length_ < 12) return false;
  const uint8_t* p = begin_;
  if ((p[0] >> 6) != 2) return false;
  const bool has_padding = (p[0] & 0x20) != 0;
  const bool has_extension = (p[0] & 0x10) != 0;
  const uint8_t cc = p[0] & 0x0F;
  // Each CSRC takes four bytes after the 12 fixed ones, so the largest count, 15, ends at byte 72.
  // The check has to come before the loop that reads them.
  const size_t csrc_end = 12 + 4u * cc;
  if (csrc_end > length_) return false;

  header->markerBit = (p[1] & 0x80) != 0;
  header->payloadType = p[1] & 0x7F;
  header->sequenceNumber = ReadU16BigEndian(p + 2);
  header->timestamp = ReadU32BigEndian(p + 4);
  header->ssrc = ReadU32BigEndian(p + 8);
  header->numCsrcs = cc;
  // The last byte of the packet holds the padding count, and that count includes the byte itself.
  header->paddingLength = has_padding ? p[length_ - 1] : 0;
  for (uint8_t i = 0; i < cc; ++i) header->csrcs[i] = ReadU32BigEndian(p + 12 + 4 * i);
  header->headerLength = static_cast<uint16_t>(csrc_end);
  header->extension.transmissionTimeOffset = 0;
  header->extension.absoluteSendTime = 0;
  if (!has_extension) return true;

  // The extension block opens with a 2-byte profile and a 2-byte length in 32-bit words; those
  // four bytes must be present before either is read.
  if (length_ - csrc_end < 4) return false;
  header->headerLength = static_cast<uint16_t>(header->headerLength + 4);
  const uint8_t* block = p + csrc_end;
  const uint16_t profile = ReadU16BigEndian(block);
  const size_t area_length = static_cast<size_t>(static_cast<uint16_t>(4 * ReadU16BigEndian(block + 2)));
  if (length_ - csrc_end < 4 + area_length) return false;
  // Without a map, or with another profile, the elements are not read, but the block still counts
  // towards the header length below so that the payload is found in the right place.
  if (map != nullptr) {
    if (profile == kRtpOneByteHeaderExtensionId) {
      ParseOneByteExtensionHeader(header, map, block + 4, area_length);
    } else if (profile == kRtpTwoByteHeaderExtensionId) {
      ParseTwoByteExtensionHeader(header, map, block + 4, area_length);
    }
  }
  // With no CSRCs and three extension words the header length becomes 12 + 4 + 12 = 28.
  header->headerLength = static_cast<uint16_t>(header->headerLength + area_length);
  return true;
}

// Walks elements whose first byte packs a 4-bit id and a 4-bit length. An unknown id, a wrong
// length or an unhandled type ends the walk, and values stored from earlier elements stay.
void RtpHeaderParser::ParseOneByteExtensionHeader(RtpHeader* header, const RtpExtensionMap* map,
                                                  const uint8_t* area, size_t area_length) const {
  const uint8_t* ptr = area;
  const uint8_t* end = area + area_length;
  while (ptr < end) {
    const uint8_t id = *ptr >> 4;
    const uint8_t len = *ptr & 0x0F;
    if (id == 15) {
      Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Ext id: 15 encountered, parsing terminated.");
      return;
    }
    RtpExtensionType type = kRtpExtensionNone;
    if (map->GetType(id, &type) != 0) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to find extension id: %d", id);
      return;
    }
    // The length nibble holds one less than the byte count, so 2 stands for the three bytes the
    // 24-bit values need.
    const size_t data_length = static_cast<size_t>(len) + 1;
    if (static_cast<size_t>(end - ptr - 1) < data_length) {
      Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Extension id: %d len: %d overruns the block, parsing terminated.",
                 id, len);
      return;
    }
    const uint8_t* data = ptr + 1;
    switch (type) {
      case kRtpExtensionTransmissionTimeOffset: {
        if (len != 2) {
          Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect transmission time offset len: %d", len);
          return;
        }
        // The offset is a signed 24-bit number, so its sign bit is copied into the top byte:
        // 0xFFFFFF becomes -1.
        uint32_t value = ReadU24BigEndian(data);
        if ((value & 0x800000) != 0) value |= 0xFF000000u;
        header->extension.transmissionTimeOffset = static_cast<int32_t>(value);
        break;
      }
      case kRtpExtensionAbsoluteSendTime:
        if (len != 2) {
          Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect absolute send time len: %d", len);
          return;
        }
        header->extension.absoluteSendTime = ReadU24BigEndian(data);
        break;
      // Accepted but not stored in this form; the walk steps over it, while the two-byte walker
      // does store the level.
      case kRtpExtensionAudioLevel:
        break;
      default:
        Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Extension type not implemented.");
        return;
    }
    ptr = data + data_length;
    while (ptr < end && *ptr == 0) ++ptr;
  }
}

// Reads a format byte, then items of type, length and value. Zero bytes between items are skipped
// as padding, so no item can have type 0. An item of unknown type or wrong length is skipped and
// the walk goes on; a repeated item overwrites the earlier one.
void RtpHeaderParser::ParseCsumBlock(RtpHeader* header, const uint8_t* data, size_t length) const {
  RtpCsumExtension& csum = header->extension.csum;
  if (length == 0 || data[0] != kCsumFormat) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect CSUM type");
    return;
  }
  size_t pos = 1;
  while (pos < length && data[pos] == 0) ++pos;
  while (pos < length) {
    // An item needs its type and length bytes and its value inside the
    // element; one that does not fit ends the walk.
    if (length - pos < 2 || length - pos - 2 < data[pos + 1]) {
      Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect CSUM tlv length");
      return;
    }
    const uint8_t item = data[pos];
    const uint8_t item_length = data[pos + 1];
    const uint8_t* value = data + pos + 2;
    switch (item) {
      case 1:
        if (item_length != 2) {
          Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect CSUM tlv length");
        } else {
          csum.frameCsumPresent = true;
          csum.frameCsum = ReadU16BigEndian(value);
        }
        break;
      case 2:
        if (item_length != 1 || (value[0] != 3 && value[0] != 4)) {
          Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect startcode tlv length");
        } else {
          csum.startCodeLengthPresent = true;
          csum.startCodeLength = value[0];
        }
        break;
      case 3:
        if (item_length != 2) {
          Trace::Add(kTraceError, kTraceRtpRtcp, id_, "incorrect pktcsum tlv length");
        } else {
          csum.pktCsumPresent = true;
          // Counted from the start of the packet, not of the element, so the value's place can be
          // found again in the whole packet.
          csum.pktCsumOffset = static_cast<uint16_t>(value - begin_);
          csum.pktCsum = ReadU16BigEndian(value);
        }
        break;
      default:
        Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Extension type not implemented.");
        break;
    }
    pos += 2 + static_cast<size_t>(item_length);
    while (pos < length && data[pos] == 0) ++pos;
  }
}

// Unlike the one-byte walker, an unknown id or a wrong length here costs only that element, since
// the length byte still tells where the next one begins.
void RtpHeaderParser::ParseTwoByteExtensionHeader(RtpHeader* header, const RtpExtensionMap* map,
                                                  const uint8_t* area, size_t area_length) const {
  RtpHeaderExtension& ext = header->extension;
  // A RED block can be longer than one element, so these four carry its reassembly from one
  // element to the next.
  bool red_first_taken = false;
  bool red_expect_first = true;
  uint32_t red_remaining = 0;
  bool red_error = false;

  const uint8_t* ptr = area;
  const uint8_t* end = area + area_length;
  while (ptr < end) {
    const uint8_t id = ptr[0];
    if (end - ptr < 2 || static_cast<size_t>(end - ptr - 2) < ptr[1]) {
      // The element runs past the block: nothing of it is read.
      Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Extension id: %d len: %d overruns the block, parsing terminated.",
                 id, end - ptr < 2 ? -1 : ptr[1]);
      // Leaves the loop instead of returning, because the checks after it must still withdraw a
      // RED block that was cut short.
      break;
    }
    const uint8_t len = ptr[1];
    const uint8_t* data = ptr + 2;
    RtpExtensionType type = kRtpExtensionNone;
    if (map->GetType(id, &type) != 0) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Failed to find extension id: %d", id);
      type = kRtpExtensionNone;
    } else {
      switch (type) {
        case kRtpExtensionAudioLevel:
          if (len != 1) {
            Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect AudioLevel length");
          } else {
            ext.audioLevel.present = true;
            ext.audioLevel.voiceActivity = (data[0] & 0x80) != 0;
            ext.audioLevel.level = data[0] & 0x7F;
          }
          break;
        case kRtpExtensionRed:
          if (red_expect_first) {
            if (red_first_taken) {
              Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Found multiple red packet, ignore subsequent ones");
              break;
            }
            red_first_taken = true;
            ext.red.present = true;
            // An empty element marks RED as present without any header fields or data.
            if (len == 0) break;
            if (len < 6) {
              // Too short for the RED header: nothing of it is read.
              Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Incorrect RED length (first element)");
              red_error = true;
              break;
            }
            ext.red.payloadType = data[0] & 0x7F;
            // The 24 bits split into a 14-bit timestamp offset and a 10-bit block length, which
            // limits a block to 1023 bytes.
            const uint32_t word = ReadU24BigEndian(data + 1);
            ext.red.timestampOffset = static_cast<uint16_t>(word >> 10);
            ext.red.blockLength = static_cast<uint16_t>(word & 0x3FF);
            const uint16_t tail = ReadU16BigEndian(data + 4);
            ext.red.markerBit = (tail & 0x8000) != 0;
            ext.red.seqNumOffset = static_cast<uint16_t>((tail >> 2) & 0x1FFF);
            // Sized for the whole block at once, so that later elements can copy straight to their
            // own offset.
            ext.red.data.assign(ext.red.blockLength, 0);
            red_remaining = ext.red.blockLength;
            // An element holds at most 255 bytes and the RED header takes 6 of them, leaving 249
            // for data. A 600-byte block arrives as 249, 255 and 96 bytes.
            const uint32_t n = std::min<uint32_t>(red_remaining, 249);
            if (len != n + 6) {
              Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Incorrect RED length (first element)");
              red_error = true;
              break;
            }
            std::copy(data + 6, data + 6 + n, ext.red.data.begin());
            red_remaining -= n;
            if (red_remaining > 0) red_expect_first = false;
          } else {
            // After a bad continuation the state still expects more data, so further RED elements
            // land here and are dropped.
            if (red_error) break;
            const uint32_t n = std::min<uint32_t>(red_remaining, 255);
            if (len != n) {
              Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect RED length (subsequent element)");
              red_error = true;
              break;
            }
            // The bytes already received give the write position: in the 600-byte example, 351
            // remain at the second element, so it goes to offset 249.
            std::copy(data, data + n, ext.red.data.begin() + (ext.red.blockLength - red_remaining));
            red_remaining -= n;
            if (red_remaining == 0) red_expect_first = true;
          }
          break;
        case kRtpExtensionRtx:
          if (len != 2) {
            Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect RTX length");
          } else {
            ext.rtx.present = true;
            ext.rtx.sequenceNumber = ReadU16BigEndian(data);
          }
          break;
        case kRtpExtensionRtcp:
          if (len < 4) {
            Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect RTCP length");
          } else {
            ext.rtcp.present = true;
            ext.rtcp.length = len;
            ext.rtcp.data.assign(data, data + len);
          }
          break;
        case kRtpExtensionCsum:
          ParseCsumBlock(header, data, len);
          break;
        case kRtpExtensionKeyframe:
          if (len != 2) {
            Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect KEYFRAME length");
          } else {
            ext.keyframe.present = true;
            ext.keyframe.sequenceNumber = ReadU16BigEndian(data);
          }
          break;
        default:
          Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Extension type not implemented.");
          break;
      }
    }
    // Advances by the stated length whatever the switch did with the element, then skips zero
    // padding.
    ptr = data + len;
    while (ptr < end && *ptr == 0) ++ptr;
  }

  // Data is still owed, because the block ended early or an element had the wrong length.
  if (red_remaining > 0) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "Incorrect RED element (all element)");
    red_error = true;
  }
  // RED is all or nothing: one bad element drops the data gathered so far. The other RED fields
  // keep their parsed values, so readers must test the present flag first.
  if (red_error) {
    ext.red.present = false;
    if (ext.red.blockLength != 0) {
      ext.red.data.clear();
      ext.red.data.shrink_to_fit();
      ext.red.blockLength = 0;
    }
  }
}

}  // namespace webrtc
