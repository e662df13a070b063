/*
 * Walks a received RTCP datagram one step at a time and codes bit rates as exponent and mantissa.
 * A caller runs Begin and then Iterate until the type is kRtcpNotValidCode, reading the matching
 * record in _packet after each step, since later steps write over it. Between calls _state
 * remembers which item list is being read, _ptrRTCPData the read position, _ptrRTCPBlockEnd the
 * end of the current packet and _numberOfBlocks the counted items still due. An item reader that
 * finds nothing more goes back to State_TopLevel at the block end, and the same call carries on
 * with the next packet. RTCPPacketIterator is the lighter walk, which yields common headers only
 * and leaves the data unchanged.
 */
#include "modules/rtp_rtcp/source/rtcp_utility.h"

#include <algorithm>
#include <cstring>

#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

// Takes the smallest exponent at which the rate fits the mantissa field. With max_mantissa 262143
// and 1000000 bit/s, shifts 0 and 1 reach only 262143 and 524286, shift 2 reaches 1048572, so the
// result is exponent 2 and mantissa 250000. The right shift drops low bits, so the coded rate is
// never above the one given.
void RtcpBitrateToExpMantissa(uint32_t bitrate_bps, uint32_t max_mantissa, uint8_t* exponent, uint32_t* mantissa) {
  uint8_t exp = 0;
  for (uint8_t i = 0; i < 64; ++i) {
    // The product is formed in 64 bits: a 32-bit shift would lose high bits and could miss the
    // fitting exponent. With a non-zero max_mantissa the loop stops at i = 32 at the latest.
    if ((static_cast<uint64_t>(max_mantissa) << i) >= bitrate_bps) {
      exp = i;
      break;
    }
  }
  // Either output may be null when the caller needs only the other one.
  if (exponent != nullptr) *exponent = exp;
  if (mantissa != nullptr) *mantissa = bitrate_bps >> exp;
}

// The inverse of RtcpBitrateToExpMantissa, saturating at 0xFFFFFFFF instead of wrapping. Mantissa
// 250000 with exponent 2 gives back 1000000.
uint32_t RtcpExpMantissaToBitrate(uint8_t exponent, uint32_t mantissa) {
  if (mantissa == 0) return 0;
  // The exponent fields read in this file are 6 bits wide and reach 63. From 32 on, a non-zero
  // mantissa is already beyond 32 bits, and returning here keeps the shift below within 64 bits.
  if (exponent >= 32) return 0xFFFFFFFFu;
  const uint64_t value = static_cast<uint64_t>(mantissa) << exponent;
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

namespace RTCPUtility {

// The switch has no default, so a value without a case of its own drops to the return after it.
const char* RTCPPacketTypeName(RTCPPacketType type) {
  switch (type) {
    case kRtcpNotValidCode: return "NotValid";
    case kRtcpRrCode: return "RR";
    case kRtcpSrCode: return "SR";
    case kRtcpReportBlockItemCode: return "ReportBlockItem";
    case kRtcpSdesCode: return "SDES";
    case kRtcpSdesChunkCode: return "SDESChunk";
    case kRtcpByeCode: return "BYE";
    case kRtcpExtendedIjCode: return "ExtendedIJ";
    case kRtcpExtendedIjItemCode: return "ExtendedIJItem";
    case kRtcpNackCode: return "NACK";
    case kRtcpNackItemCode: return "NACKItem";
    case kRtcpPsfbPliCode: return "PLI";
    case kRtcpPsfbRpsiCode: return "RPSI";
    case kRtcpPsfbSliCode: return "SLI";
    case kRtcpPsfbSliItemCode: return "SLIItem";
    case kRtcpPsfbAppCode: return "PSFBApp";
    case kRtcpPsfbRembCode: return "REMB";
    case kRtcpPsfbRembItemCode: return "REMBItem";
    case kRtcpTmmbrCode: return "TMMBR";
    case kRtcpTmmbrItemCode: return "TMMBRItem";
    case kRtcpTmmbnCode: return "TMMBN";
    case kRtcpTmmbnItemCode: return "TMMBNItem";
    case kRtcpPsfbFirCode: return "FIR";
    case kRtcpPsfbFirItemCode: return "FIRItem";
    case kRtcpSrReqCode: return "SrReq";
    case kRtcpXrVoipMetricCode: return "XRVoIPMetric";
    case kRtcpAppCode: return "APP";
    case kRtcpAppItemCode: return "APPItem";
  }
  return "unknown";
}

// The parser keeps pointers into the caller's buffer, which must outlive it. The buffer must also
// be writable: outside standard mode, ParseRSQ puts its NACK items into it.
RTCPParser::RTCPParser(uint8_t* data, size_t length, bool rtcp_reduced_size_allowed, bool standard_mode)
    : _ptrRTCPDataBegin(data),
      _RTCPReducedSizeEnable(rtcp_reduced_size_allowed),
      _ptrRTCPDataEnd(data == nullptr ? nullptr : data + length),
      _ptrRTCPData(data),
      _ptrRTCPBlockEnd(data),
      _standardMode(standard_mode) {
  Validate();
}

// Looks at the first packet only; later ones are checked as the walk reaches them. Unless reduced
// size is allowed, the datagram has to start with an SR or RR, otherwise _validPacket is not set
// here.
void RTCPParser::Validate() {
  if (_ptrRTCPDataBegin == nullptr) return;
  RTCPCommonHeader header;
  if (!RTCPParseCommonHeader(_ptrRTCPDataBegin, _ptrRTCPDataEnd, header)) return;
  if (!_RTCPReducedSizeEnable && header.PT != kRtcpPtSr && header.PT != kRtcpPtRr) return;
  _validPacket = true;
}

RTCPPacketType RTCPParser::Begin() {
  _ptrRTCPData = _ptrRTCPDataBegin;
  return Iterate();
}

RTCPPacketType RTCPParser::Iterate() {
  // Set before anything is read, so a path that returns without finding a record reports the end
  // of the walk.
  _packetType = kRtcpNotValidCode;
  if (!_validPacket) return _packetType;
  switch (_state) {
    case State_TopLevel: IterateTopLevel(); break;
    case State_ReportBlockItem: IterateReportBlockItem(); break;
    case State_SDESChunk: IterateSDESChunk(); break;
    case State_BYEItem: IterateBYEItem(); break;
    case State_ExtendedJitterItem: IterateExtendedJitterItem(); break;
    case State_RTPFB_NACKItem: IterateNACKItem(); break;
    case State_RTPFB_TMMBRItem: IterateTMMBRItem(); break;
    case State_RTPFB_TMMBNItem: IterateTMMBNItem(); break;
    case State_PSFB_SLIItem: IterateSLIItem(); break;
    case State_PSFB_RPSIItem: IterateRPSIItem(); break;
    case State_PSFB_FIRItem: IterateFIRItem(); break;
    case State_PSFB_AppItem: IteratePsfbAppItem(); break;
    case State_PSFB_REMBItem: IteratePsfbREMBItem(); break;
    case State_AppItem: IterateAppItem(); break;
    case State_XRItem:
    default:
      _state = State_TopLevel;
      EndCurrentBlock();
      IterateTopLevel();
      break;
  }
  return _packetType;
}

// Skips whatever is left of the current packet, such as padding or trailing data that no reader
// consumed.
void RTCPParser::EndCurrentBlock() { _ptrRTCPData = _ptrRTCPBlockEnd; }

// Loops over packets until one yields a record. A packet of unknown or unusable kind is passed
// over, and each path that loops again must first have moved the read position to the block end,
// or the same header would be read forever. SR and RR return even when their parse fails, which
// the caller sees as kRtcpNotValidCode.
void RTCPParser::IterateTopLevel() {
  for (;;) {
    RTCPCommonHeader header;
    if (!RTCPParseCommonHeader(_ptrRTCPData, _ptrRTCPDataEnd, header)) return;
    if (header.LengthInOctets > _ptrRTCPDataEnd - _ptrRTCPData) return;  // runs past the datagram
    _ptrRTCPBlockEnd = _ptrRTCPData + header.LengthInOctets;

    switch (header.PT) {
      case kRtcpPtSr:
        _numberOfBlocks = header.IC;
        ParseSR();
        return;
      case kRtcpPtRr:
        _numberOfBlocks = header.IC;
        ParseRR();
        return;
      case kRtcpPtIj:
        _numberOfBlocks = header.IC;
        ParseIJ();
        return;
      case kRtcpPtSdes:
        _numberOfBlocks = header.IC;
        if (BlockLeft() >= 8) {
          _ptrRTCPData += kRtcpCommonHeaderSize;
          // Every chunk takes at least 8 bytes (SSRC and a terminated item
          // list); a count beyond that is clipped.
          _numberOfBlocks =
              static_cast<uint8_t>(std::min<ptrdiff_t>(_numberOfBlocks, BlockLeft() / 8));
          _packetType = kRtcpSdesCode;
          _state = State_SDESChunk;
          return;
        }
        EndCurrentBlock();
        break;
      case kRtcpPtBye:
        _numberOfBlocks = header.IC;
        _ptrRTCPData += kRtcpCommonHeaderSize;
        // The state is set before the first item is read, because ParseBYEItem puts it back to
        // State_TopLevel when it fails.
        _state = State_BYEItem;
        if (ParseBYEItem()) return;
        break;
      case kRtcpPtApp:
        if (ParseAPP(header)) return;
        break;
      case kRtcpPtRtpfb:
      case kRtcpPtPsfb:
        if (ParseFBCommon(header)) return;
        break;
      case kRtcpPtXr:
        if (ParseXR()) return;
        break;
      default:
        EndCurrentBlock();
        break;
    }
  }
}

// The pattern of the item steps: a reader that returns false has already set State_TopLevel and
// finished the block, so the next packet is read within the same call and the caller never sees an
// empty step.
void RTCPParser::IterateReportBlockItem() {
  if (!ParseReportBlockItem()) IterateTopLevel();
}
void RTCPParser::IterateSDESChunk() {
  if (!ParseSDESChunk()) IterateTopLevel();
}
void RTCPParser::IterateBYEItem() {
  if (!ParseBYEItem()) IterateTopLevel();
}
void RTCPParser::IterateExtendedJitterItem() {
  if (!ParseIJItem()) IterateTopLevel();
}
void RTCPParser::IterateNACKItem() {
  if (!ParseNACKItem()) IterateTopLevel();
}
void RTCPParser::IterateTMMBRItem() {
  if (!ParseTMMBItem(_packet.TMMBRItem, kRtcpTmmbrItemCode)) IterateTopLevel();
}
void RTCPParser::IterateTMMBNItem() {
  if (!ParseTMMBItem(_packet.TMMBNItem, kRtcpTmmbnItemCode)) IterateTopLevel();
}
void RTCPParser::IterateSLIItem() {
  if (!ParseSLIItem()) IterateTopLevel();
}
void RTCPParser::IterateRPSIItem() {
  if (!ParseRPSIItem()) IterateTopLevel();
}
void RTCPParser::IterateFIRItem() {
  if (!ParseFIRItem()) IterateTopLevel();
}
void RTCPParser::IteratePsfbAppItem() {
  if (!ParsePsfbAppItem()) IterateTopLevel();
}
void RTCPParser::IteratePsfbREMBItem() {
  if (!ParsePsfbREMBItem()) IterateTopLevel();
}
void RTCPParser::IterateAppItem() {
  if (!ParseAPPItem()) IterateTopLevel();
}

bool RTCPParser::ParseRR() {
  if (BlockLeft() < 8) return false;  // the walk ends here
  _ptrRTCPData += kRtcpCommonHeaderSize;
  _packet.RR.SenderSSRC = ReadU32BigEndian(_ptrRTCPData);
  _ptrRTCPData += 4;
  // The count from the header is cut to the blocks that are really there: a count of 5 with 48
  // bytes left becomes 2. With 0 the state is still ReportBlockItem, and the next step finishes
  // the packet.
  _numberOfBlocks =
      static_cast<uint8_t>(std::min<ptrdiff_t>(_numberOfBlocks, BlockLeft() / kRtcpReportBlockSize));
  _packet.RR.NumberOfReportBlocks = _numberOfBlocks;
  _packetType = kRtcpRrCode;
  _state = State_ReportBlockItem;
  return true;
}

bool RTCPParser::ParseSR() {
  // 28 bytes are the 4-byte common header plus the 24 bytes of sender information read below.
  if (BlockLeft() < 28) {
    EndCurrentBlock();
    return false;
  }
  _ptrRTCPData += kRtcpCommonHeaderSize;
  RTCPPacketSR& sr = _packet.SR;
  sr.SenderSSRC = ReadU32BigEndian(_ptrRTCPData);
  sr.NTPMostSignificant = ReadU32BigEndian(_ptrRTCPData + 4);
  sr.NTPLeastSignificant = ReadU32BigEndian(_ptrRTCPData + 8);
  sr.RTPTimestamp = ReadU32BigEndian(_ptrRTCPData + 12);
  sr.SenderPacketCount = ReadU32BigEndian(_ptrRTCPData + 16);
  sr.SenderOctetCount = ReadU32BigEndian(_ptrRTCPData + 20);
  _ptrRTCPData += 24;
  _numberOfBlocks =
      static_cast<uint8_t>(std::min<ptrdiff_t>(_numberOfBlocks, BlockLeft() / kRtcpReportBlockSize));
  sr.NumberOfReportBlocks = _numberOfBlocks;
  _packetType = kRtcpSrCode;
  if (_numberOfBlocks != 0) {
    _state = State_ReportBlockItem;
  } else {
    _state = State_TopLevel;
    EndCurrentBlock();
  }
  return true;
}

bool RTCPParser::ParseReportBlockItem() {
  // Both limits are needed: the count stops the list before any data that follows the report
  // blocks, and the size check keeps the reads inside the packet.
  if (BlockLeft() < kRtcpReportBlockSize || _numberOfBlocks == 0) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  RTCPPacketReportBlockItem& item = _packet.ReportBlockItem;
  const uint8_t* p = _ptrRTCPData;
  item.SSRC = ReadU32BigEndian(p);
  item.FractionLost = p[4];
  item.CumulativeNumOfPacketsLost = ReadU24BigEndian(p + 5);
  item.ExtendedHighestSequenceNumber = ReadU32BigEndian(p + 8);
  item.Jitter = ReadU32BigEndian(p + 12);
  item.LastSR = ReadU32BigEndian(p + 16);
  item.DelayLastSR = ReadU32BigEndian(p + 20);
  _ptrRTCPData += kRtcpReportBlockSize;
  --_numberOfBlocks;
  _packetType = kRtcpReportBlockItemCode;
  return true;
}

// Yields one chunk that has a CNAME. Chunks without one are passed over inside the loop, so the
// count drops once per call and the block end bounds the loop.
bool RTCPParser::ParseSDESChunk() {
  if (_numberOfBlocks == 0) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  --_numberOfBlocks;
  while (_ptrRTCPData < _ptrRTCPBlockEnd) {
    if (BlockLeft() < 4) break;
    // Has to be tried before the SSRC is consumed, as ParseRSQ expects the read position at the
    // start of the chunk and leaves it there when it refuses.
    if (!_standardMode && ParseRSQ()) return true;
    _packet.CName.SenderSSRC = ReadU32BigEndian(_ptrRTCPData);
    _ptrRTCPData += 4;
    if (ParseSDESItem()) {
      _packetType = kRtcpSdesChunkCode;
      return true;
    }
    if (_state == State_TopLevel) return false;  // the item walk failed
  }
  _state = State_TopLevel;
  EndCurrentBlock();
  return false;
}

// The items of one chunk, from just after its SSRC. True when the chunk
// had a CNAME; false with the state still SdesChunk for a chunk without
// one, false with the state TopLevel (block finished) when the walk failed.
bool RTCPParser::ParseSDESItem() {
  // octets counts from just after the SSRC, which is itself 4 bytes, so the padding of the chunk
  // can be worked out from it. For a 3-character CNAME the item takes 5 octets and the end item
  // makes 6, so 2 padding bytes are skipped to reach 8.
  bool found_cname = false;
  size_t octets = 0;
  while (_ptrRTCPData < _ptrRTCPBlockEnd) {
    const uint8_t type = *_ptrRTCPData++;
    ++octets;
    if (type == kRtcpSdesItemEnd) {
      while (octets % 4 != 0 && _ptrRTCPData < _ptrRTCPBlockEnd) {
        ++_ptrRTCPData;
        ++octets;
      }
      return found_cname;
    }
    if (_ptrRTCPData >= _ptrRTCPBlockEnd) break;
    const uint8_t length = *_ptrRTCPData++;
    ++octets;
    // A value ending exactly at the block end is refused too, because at least an end item must
    // follow it.
    if (length >= BlockLeft()) break;  // the value runs to or past the block end
    if (type == kRtcpSdesItemCname) {
      for (uint8_t i = 0; i < length; ++i) {
        const uint8_t c = _ptrRTCPData[i];
        // One character outside this range, a non-ASCII UTF-8 byte for instance, drops the rest of
        // the SDES packet, later chunks included.
        if (c < 0x20 || c > 0x7B || c == '%' || c == '\\') {
          _state = State_TopLevel;
          EndCurrentBlock();
          return false;
        }
        _packet.CName.CName[i] = static_cast<char>(c);
      }
      // The length comes from one byte, so CName needs room for 255 characters and this
      // terminator. If a chunk has several CNAME items, the last one stays.
      _packet.CName.CName[length] = 0;
      found_cname = true;
    }
    _ptrRTCPData += length;
    octets += length;
  }
  // The block ended without an end item.
  _state = State_TopLevel;
  EndCurrentBlock();
  return false;
}

// A chunk at the read position that is an RSQ request becomes NACK items,
// written over the end of the chunk.
bool RTCPParser::ParseRSQ() {
  // The exact size means that an RSQ request is recognised only as the last chunk of its packet.
  // Every refusal below comes before the first write, so the chunk can still be read as ordinary
  // SDES.
  if (BlockLeft() != kRtcpRsqChunkSize) return false;
  uint8_t* chunk = _ptrRTCPData;
  const uint8_t* item = chunk + 4;
  if (item[0] != kRtcpSdesItemRsq || item[1] != kRtcpRsqItemLength) return false;
  const uint8_t count = item[kRtcpRsqCountOffset];
  if (count < 1 || count > kRtcpRsqMaxCount || item[kRtcpRsqReservedOffset] != 0) return false;

  const uint16_t base = ReadU16BigEndian(item + kRtcpRsqBaseOffset);
  uint32_t words[3];
  // The bitmap is copied out first, because the NACK items are later written over the end of this
  // chunk. Bit n, lowest bit of the first word first, asks for sequence number base + n.
  for (int w = 0; w < 3; ++w) words[w] = ReadU32BigEndian(item + kRtcpRsqBitmapOffset + 4 * w);
  auto bit = [&words](int n) { return (words[n / 32] >> (n % 32)) & 1u; };
  if (bit(0) == 0) return false;
  // The count must be tight, with its last bit set. Only the full count is exempt.
  if (count < kRtcpRsqMaxCount && bit(count - 1) == 0) return false;

  uint16_t pids[kRtcpRsqMaxNackItems];
  uint16_t blps[kRtcpRsqMaxNackItems];
  int items = 1;
  pids[0] = base;
  blps[0] = 0;
  // Packs the numbers into NACK items of one PacketID plus a mask for the 16 numbers after it.
  // With bits 0, 3, 17 and 39 set and count 40, base + 3 sets mask bit 2, while base + 17 and base
  // + 39 lie too far from the item before and open new ones: (base, 0x0004), (base + 17, 0), (base
  // + 39, 0).
  for (int n = 1; n < count; ++n) {
    if (bit(n) == 0) continue;
    const uint16_t s = static_cast<uint16_t>(base + n);
    // The 16-bit cast keeps the distance right across a wrap: from 65535 to 0 it is 1.
    const uint16_t d = static_cast<uint16_t>(s - pids[items - 1]);
    if (d > 16) {
      if (items == kRtcpRsqMaxNackItems) break;  // cannot happen within 96
      pids[items] = s;
      blps[items] = 0;
      ++items;
    } else {
      blps[items - 1] = static_cast<uint16_t>(blps[items - 1] | (1u << (d - 1)));
    }
  }

  _packet.NACK.SenderSSRC = ReadU32BigEndian(chunk);
  _packet.NACK.MediaSSRC = 0;
  _packet.NACK.FromRSQ = true;
  // The items are placed to end exactly at the block end, since ParseNACKItem has no count and
  // reads until the block is used up.
  uint8_t* out = _ptrRTCPBlockEnd - kRtcpNackItemSize * items;
  for (int i = 0; i < items; ++i) {
    WriteU16BigEndian(out + 4 * i, pids[i]);
    WriteU16BigEndian(out + 4 * i + 2, blps[i]);
  }
  _ptrRTCPData = out;
  _packetType = kRtcpNackCode;
  _state = State_RTPFB_NACKItem;
  return true;
}

// Reports just the first SSRC of a BYE. Setting the count to 0 makes the next step finish the
// block, which also skips any further sources and a reason text.
bool RTCPParser::ParseBYEItem() {
  if (BlockLeft() < 4 || _numberOfBlocks == 0) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  _packet.BYE.SenderSSRC = ReadU32BigEndian(_ptrRTCPData);
  _packetType = kRtcpByeCode;
  if (BlockLeft() >= 4 * static_cast<ptrdiff_t>(_numberOfBlocks)) {
    _ptrRTCPData += 4 * _numberOfBlocks;
  } else {
    _ptrRTCPData += 4;
  }
  _numberOfBlocks = 0;
  return true;
}

// The count is not clipped here; ParseIJItem checks the remaining bytes before each value.
bool RTCPParser::ParseIJ() {
  _ptrRTCPData += kRtcpCommonHeaderSize;
  _packetType = kRtcpExtendedIjCode;
  _state = State_ExtendedJitterItem;
  return true;
}

bool RTCPParser::ParseIJItem() {
  if (BlockLeft() < 4 || _numberOfBlocks == 0) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  _packet.ExtendedJitterReportItem.Jitter = ReadU32BigEndian(_ptrRTCPData);
  _ptrRTCPData += 4;
  --_numberOfBlocks;
  _packetType = kRtcpExtendedIjItemCode;
  return true;
}

bool RTCPParser::ParseXR() {
  if (BlockLeft() < 8) {
    EndCurrentBlock();
    return false;
  }
  _ptrRTCPData += kRtcpCommonHeaderSize + 4;  // header, sender SSRC
  // Only a VoIP metrics block in first place is accepted. If another block type comes first, the
  // whole XR packet is skipped.
  if (BlockLeft() < kRtcpXrVoipBlockSize || _ptrRTCPData[0] != kRtcpXrBlockTypeVoip || _ptrRTCPData[1] != 0 ||
      ReadU16BigEndian(_ptrRTCPData + 2) != kRtcpXrVoipBlockLength) {
    EndCurrentBlock();
    return false;
  }
  const uint8_t* p = _ptrRTCPData + 4;
  RTCPPacketXRVOIPMetricItem& m = _packet.XRVOIPMetricItem;
  m.SSRC = ReadU32BigEndian(p);
  m.lossRate = p[4];
  m.discardRate = p[5];
  m.burstDensity = p[6];
  m.gapDensity = p[7];
  m.burstDuration = ReadU16BigEndian(p + 8);
  m.gapDuration = ReadU16BigEndian(p + 10);
  m.roundTripDelay = ReadU16BigEndian(p + 12);
  m.endSystemDelay = ReadU16BigEndian(p + 14);
  m.signalLevel = p[16];
  m.noiseLevel = p[17];
  m.RERL = p[18];
  m.Gmin = p[19];
  m.Rfactor = p[20];
  m.extRfactor = p[21];
  m.MOSLQ = p[22];
  m.MOSCQ = p[23];
  m.RXconfig = p[24];
  // p[25] reserved
  m.JBnominal = ReadU16BigEndian(p + 26);
  m.JBmax = ReadU16BigEndian(p + 28);
  m.JBabsMax = ReadU16BigEndian(p + 30);
  // Further XR blocks are not read: the packet ends here.
  EndCurrentBlock();
  _packetType = kRtcpXrVoipMetricCode;
  _state = State_TopLevel;
  return true;
}

// Reads the two SSRCs that feedback packets share and picks the item reader from header.IC, which
// holds the feedback format here rather than a count. An unknown format skips the packet.
bool RTCPParser::ParseFBCommon(const RTCPCommonHeader& header) {
  if (BlockLeft() < kRtcpFeedbackStartSize) {
    EndCurrentBlock();
    return false;
  }
  const uint32_t sender = ReadU32BigEndian(_ptrRTCPData + 4);
  const uint32_t media = ReadU32BigEndian(_ptrRTCPData + 8);
  auto take = [&](RTCPPacketFeedback& record, RTCPPacketType type, ParseState next) {
    record.SenderSSRC = sender;
    record.MediaSSRC = media;
    _ptrRTCPData += kRtcpFeedbackStartSize;
    _packetType = type;
    _state = next;
    return true;
  };
  if (header.PT == kRtcpPtRtpfb) {
    switch (header.IC) {
      case kRtcpRtpfbFmtNack:
        _packet.NACK.SenderSSRC = sender;
        _packet.NACK.MediaSSRC = media;
        // ParseRSQ sets this flag in the same record, so it must be cleared for a generic NACK.
        _packet.NACK.FromRSQ = false;
        _ptrRTCPData += kRtcpFeedbackStartSize;
        _packetType = kRtcpNackCode;
        _state = State_RTPFB_NACKItem;
        return true;
      case kRtcpRtpfbFmtTmmbr: return take(_packet.TMMBR, kRtcpTmmbrCode, State_RTPFB_TMMBRItem);
      case kRtcpRtpfbFmtTmmbn: return take(_packet.TMMBN, kRtcpTmmbnCode, State_RTPFB_TMMBNItem);
      case kRtcpRtpfbFmtSrReq:
        _ptrRTCPData += kRtcpFeedbackStartSize;
        _packetType = kRtcpSrReqCode;
        _state = State_TopLevel;
        return true;
      default: break;
    }
  } else {
    switch (header.IC) {
      // A PLI has no items, so the next step goes straight on to the next packet.
      case kRtcpPsfbFmtPli: return take(_packet.PLI, kRtcpPsfbPliCode, State_TopLevel);
      case kRtcpPsfbFmtSli: return take(_packet.SLI, kRtcpPsfbSliCode, State_PSFB_SLIItem);
      case kRtcpPsfbFmtRpsi:
        _packet.RPSI.SenderSSRC = sender;
        _packet.RPSI.MediaSSRC = media;
        _ptrRTCPData += kRtcpFeedbackStartSize;
        _packetType = kRtcpPsfbRpsiCode;
        _state = State_PSFB_RPSIItem;
        return true;
      case kRtcpPsfbFmtFir: return take(_packet.FIR, kRtcpPsfbFirCode, State_PSFB_FIRItem);
      case kRtcpPsfbFmtApp: return take(_packet.PSFBAPP, kRtcpPsfbAppCode, State_PSFB_AppItem);
      default: break;
    }
  }
  EndCurrentBlock();
  return false;
}

bool RTCPParser::ParseNACKItem() {
  if (BlockLeft() < kRtcpNackItemSize) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  _packet.NACKItem.PacketID = ReadU16BigEndian(_ptrRTCPData);
  // Bit i of the mask stands for PacketID + i + 1, the same layout that ParseRSQ writes.
  _packet.NACKItem.BitMask = ReadU16BigEndian(_ptrRTCPData + 2);
  _ptrRTCPData += kRtcpNackItemSize;
  _packetType = kRtcpNackItemCode;
  return true;
}

// Serves TMMBR and TMMBN, whose items share one layout: 6 bits of exponent, 17 of mantissa, 9 of
// overhead. The bytes 07 0D 40 28 (hex) give exponent 1, mantissa 98304 + 1664 + 32 = 100000 and
// overhead 40, so 200000 bit/s, stored as 200 kbit/s.
bool RTCPParser::ParseTMMBItem(RTCPPacketRTPFBTMMBItem& item, RTCPPacketType type) {
  while (BlockLeft() >= kRtcpTmmbItemSize) {
    const uint8_t* p = _ptrRTCPData;
    _ptrRTCPData += kRtcpTmmbItemSize;
    item.SSRC = ReadU32BigEndian(p);
    const uint8_t exponent = p[4] >> 2;
    const uint32_t mantissa = static_cast<uint32_t>(p[4] & 0x03) << 15 | static_cast<uint32_t>(p[5]) << 7 | p[6] >> 1;
    item.MaxTotalMediaBitRate = RtcpExpMantissaToBitrate(exponent, mantissa) / 1000;
    item.MeasuredOverhead = static_cast<uint32_t>(p[6] & 0x01) << 8 | p[7];
    // Below 1 kbit/s the rate reads as 0, which the tuple sets keep for an
    // empty entry: with an overhead the item is refused (skipped).
    if (item.MaxTotalMediaBitRate == 0 && item.MeasuredOverhead != 0) continue;
    _packetType = type;
    return true;
  }
  _state = State_TopLevel;
  EndCurrentBlock();
  return false;
}

bool RTCPParser::ParseSLIItem() {
  if (BlockLeft() < 4) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  // Two 13-bit fields and a 6-bit one: 0x00500083 splits into FirstMB 10, NumberOfMB 2 and
  // PictureId 3.
  const uint32_t v = ReadU32BigEndian(_ptrRTCPData);
  _packet.SLIItem.FirstMB = static_cast<uint16_t>(v >> 19);
  _packet.SLIItem.NumberOfMB = static_cast<uint16_t>((v >> 6) & 0x1FFF);
  _packet.SLIItem.PictureId = static_cast<uint8_t>(v & 0x3F);
  _ptrRTCPData += 4;
  _packetType = kRtcpPsfbSliItemCode;
  return true;
}

bool RTCPParser::ParseRPSIItem() {
  const ptrdiff_t fci = BlockLeft();
  // The upper limit bounds the copy below: 32 bytes less the two leading ones leave at most 30 for
  // NativeBitString.
  if (fci < 4 || fci > 32) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  const uint8_t padding_bits = _ptrRTCPData[0];
  _packet.RPSI.PayloadType = _ptrRTCPData[1];
  const size_t bytes = static_cast<size_t>(fci - 2);
  std::memcpy(_packet.RPSI.NativeBitString, _ptrRTCPData + 2, bytes);
  // With 8 bytes of payload and 16 padding bits, 6 * 8 - 16 = 32 bits are valid.
  const int bits = static_cast<int>(bytes) * 8 - padding_bits;
  // Padding that claims more bits than there are leaves no valid bit.
  _packet.RPSI.NumberOfValidBits = static_cast<uint16_t>(bits < 0 ? 0 : bits);
  EndCurrentBlock();
  // The same type as ParseFBCommon gave for the start of this packet: the first step brings the
  // SSRCs, this one the payload type and bit string.
  _packetType = kRtcpPsfbRpsiCode;
  return true;
}

bool RTCPParser::ParseFIRItem() {
  if (BlockLeft() < 8) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  _packet.FIRItem.SSRC = ReadU32BigEndian(_ptrRTCPData);
  _packet.FIRItem.CommandSequenceNumber = _ptrRTCPData[4];
  // Skips the SSRC, the sequence number and the three bytes after it, which are not read.
  _ptrRTCPData += 8;
  _packetType = kRtcpPsfbFirItemCode;
  return true;
}

bool RTCPParser::ParsePsfbAppItem() {
  // The caller has already been given kRtcpPsfbAppCode at this point; application feedback with
  // another identifier yields no further record.
  if (BlockLeft() < 4 || _ptrRTCPData[0] != 'R' || _ptrRTCPData[1] != 'E' || _ptrRTCPData[2] != 'M' ||
      _ptrRTCPData[3] != 'B') {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  _ptrRTCPData += 4;
  _packetType = kRtcpPsfbRembCode;
  _state = State_PSFB_REMBItem;
  return true;
}

bool RTCPParser::ParsePsfbREMBItem() {
  if (BlockLeft() < 4) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  // The count byte is followed by 6 bits of exponent and 18 of mantissa: 0B D0 90 (hex) gives
  // exponent 2 and mantissa 250000, so 1000000 bit/s.
  const uint8_t count = _ptrRTCPData[0];
  const uint8_t exponent = _ptrRTCPData[1] >> 2;
  const uint32_t mantissa = static_cast<uint32_t>(_ptrRTCPData[1] & 0x03) << 16 |
                            static_cast<uint32_t>(_ptrRTCPData[2]) << 8 | _ptrRTCPData[3];
  _ptrRTCPData += 4;
  // Checked before the record is filled, so a list cut short yields no REMB item. No other limit
  // applies to the count, so SSRCs needs room for 255 entries.
  if (BlockLeft() < 4 * static_cast<ptrdiff_t>(count)) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  RTCPPacketPSFBREMBItem& item = _packet.REMBItem;
  item.SenderSSRC = _packet.PSFBAPP.SenderSSRC;
  item.BitRate = RtcpExpMantissaToBitrate(exponent, mantissa);
  item.NumberOfSSRCs = count;
  for (uint8_t i = 0; i < count; ++i) item.SSRCs[i] = ReadU32BigEndian(_ptrRTCPData + 4 * i);
  // One REMB item per message: the next step finishes the block.
  EndCurrentBlock();
  _packetType = kRtcpPsfbRembItemCode;
  return true;
}

bool RTCPParser::ParseAPP(const RTCPCommonHeader& header) {
  if (BlockLeft() < 12) {
    EndCurrentBlock();
    return false;
  }
  _packet.APP.SenderSSRC = ReadU32BigEndian(_ptrRTCPData + 4);
  _packet.APP.Name = ReadU32BigEndian(_ptrRTCPData + 8);
  _packet.APP.SubType = header.IC;
  _ptrRTCPData += 12;
  _packetType = kRtcpAppCode;
  _state = State_AppItem;
  return true;
}

bool RTCPParser::ParseAPPItem() {
  if (BlockLeft() < 4) {
    _state = State_TopLevel;
    EndCurrentBlock();
    return false;
  }
  RTCPPacketAPPItem& item = _packet.APPItem;
  // Longer data comes out as several items of at most kRtcpAppDataItemSize bytes, one per step.
  // Each repeats the SSRC, subtype and name, and a receiver has to join the pieces in order.
  const size_t n = static_cast<size_t>(std::min<ptrdiff_t>(BlockLeft(), kRtcpAppDataItemSize));
  item.SenderSSRC = _packet.APP.SenderSSRC;
  item.SubType = _packet.APP.SubType;
  item.Name = _packet.APP.Name;
  std::memcpy(item.Data, _ptrRTCPData, n);
  item.Size = static_cast<uint16_t>(n);
  _ptrRTCPData += n;
  _packetType = kRtcpAppItemCode;
  return true;
}

RTCPPacketIterator::RTCPPacketIterator(const uint8_t* data, size_t length)
    : _ptrBegin(data), _ptrEnd(data == nullptr ? nullptr : data + length) {}

RTCPCommonHeader* RTCPPacketIterator::Begin() {
  _ptrBlock = _ptrBegin;
  return Iterate();
}

// Moves past a packet as soon as its header is read, so _ptrBlock already points at the next one.
// The returned pointer refers to the one _header that the next call overwrites. A header that does
// not parse or a length beyond the data ends the walk, and it stays ended until Begin.
RTCPCommonHeader* RTCPPacketIterator::Iterate() {
  if (_ptrBlock == nullptr) return nullptr;
  if (!RTCPParseCommonHeader(_ptrBlock, _ptrEnd, _header) || _header.LengthInOctets > _ptrEnd - _ptrBlock) {
    _ptrBlock = nullptr;
    return nullptr;
  }
  _ptrBlock += _header.LengthInOctets;
  return &_header;
}

RTCPCommonHeader* RTCPPacketIterator::Current() { return _ptrBlock == nullptr ? nullptr : &_header; }

}  // namespace RTCPUtility
}  // namespace webrtc
