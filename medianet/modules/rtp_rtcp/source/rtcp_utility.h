#pragma once
// RTCP packets as this system writes and reads them, and the compound-packet
// parser.
//
// Every packet starts with the 4-byte common header: V=2 (2 bits), P (1 bit,
// written 0, ignored on read), a 5-bit count or FMT field, the packet type
// and a length in 32-bit words minus one. Fields are big-endian.
//
// Standard packets: SR and RR (report blocks of 24 bytes), SDES with CNAME
// chunks, BYE and APP (RFC 3550), IJ (RFC 5450), the transport-layer (205)
// and payload-specific (206) feedback of RFC 4585 / RFC 5104 (generic NACK,
// TMMBR, TMMBN, SR request, PLI, SLI, RPSI, FIR, REMB) and XR with a VoIP
// metrics block (RFC 3611, block type 7).
//
// The system's own forms:
// - the RSQ request, a 40-byte SDES packet with one chunk whose only item
//   has type 7 and length 30:
//     item+0  type 7        item+1  length 30      item+2..3  reserved 0
//     item+4  extra word (host order, ignored)     item+8..9  extra half-word
//     item+10 reserved 0    item+11 count 1..96    item+12..13 base seq
//     item+14..19 reserved  item+20..31 bitmap, three big-endian words:
//     base + n is asked for when bit n mod 32 of word n div 32 is set;
// - its NACK form: RSQ requests for the whole list, then a generic NACK
//   carrying the list again;
// - the APP packets "epid" (subtype 31) and "quor" (subtype 29), each with
//   a 64-bit big-endian value in the first 8 data bytes.
//
// The parser walks one received datagram and reports its packets and their
// items one by one. It never reads outside the datagram nor outside the
// packet an item belongs to: counts that announce more report blocks,
// chunks, sources or values than a packet holds are clipped to what it holds.
// Outside standard mode it turns an RSQ request into generic-NACK items,
// which it writes into the datagram itself: the buffer it is given must be
// writable.

#include <cstddef>
#include <cstdint>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

// Longest CNAME plus its terminator.
constexpr int RTCP_CNAME_SIZE = 256;
// Most SSRCs a REMB carries.
constexpr int kRtcpRembMaxSsrcs = 255;
// Most APP data bytes one parser item (and one AddApplicationData) takes.
constexpr int kRtcpAppDataItemSize = 128;
// Longest RPSI native bit string the parser keeps.
constexpr int kRtcpRpsiMaxBitString = 30;

// Packet types.
constexpr uint8_t kRtcpPtIj = 195;
constexpr uint8_t kRtcpPtSr = 200;
constexpr uint8_t kRtcpPtRr = 201;
constexpr uint8_t kRtcpPtSdes = 202;
constexpr uint8_t kRtcpPtBye = 203;
constexpr uint8_t kRtcpPtApp = 204;
constexpr uint8_t kRtcpPtRtpfb = 205;
constexpr uint8_t kRtcpPtPsfb = 206;
constexpr uint8_t kRtcpPtXr = 207;

// Feedback formats (the count field of PT 205 and 206).
constexpr uint8_t kRtcpRtpfbFmtNack = 1;
constexpr uint8_t kRtcpRtpfbFmtTmmbr = 3;
constexpr uint8_t kRtcpRtpfbFmtTmmbn = 4;
constexpr uint8_t kRtcpRtpfbFmtSrReq = 5;
constexpr uint8_t kRtcpPsfbFmtPli = 1;
constexpr uint8_t kRtcpPsfbFmtSli = 2;
constexpr uint8_t kRtcpPsfbFmtRpsi = 3;
constexpr uint8_t kRtcpPsfbFmtFir = 4;
constexpr uint8_t kRtcpPsfbFmtApp = 15;

// SDES item types.
constexpr uint8_t kRtcpSdesItemEnd = 0;
constexpr uint8_t kRtcpSdesItemCname = 1;
constexpr uint8_t kRtcpSdesItemRsq = 7;

// Sizes of the fixed parts.
constexpr int kRtcpCommonHeaderSize = 4;
constexpr int kRtcpReportBlockSize = 24;
constexpr int kRtcpSenderInfoSize = 20;   // NTP (8), RTP ts, packets, octets
constexpr int kRtcpFeedbackStartSize = 12;  // header, sender SSRC, media SSRC
constexpr int kRtcpNackItemSize = 4;
constexpr int kRtcpTmmbItemSize = 8;
constexpr int kRtcpXrVoipBlockSize = 36;  // block header (4) + 32
constexpr uint8_t kRtcpXrBlockTypeVoip = 7;
constexpr uint16_t kRtcpXrVoipBlockLength = 8;

// The RSQ request.
constexpr int kRtcpRsqPacketSize = 40;
constexpr int kRtcpRsqChunkSize = 36;   // SSRC + the item
constexpr uint8_t kRtcpRsqItemLength = 30;
constexpr uint8_t kRtcpRsqMaxCount = 96;
constexpr int kRtcpRsqMaxNackItems = 6;
// Offsets inside the RSQ item (from its type byte).
constexpr int kRtcpRsqExtraWordOffset = 4;
constexpr int kRtcpRsqExtraHalfOffset = 8;
constexpr int kRtcpRsqReservedOffset = 10;
constexpr int kRtcpRsqCountOffset = 11;
constexpr int kRtcpRsqBaseOffset = 12;
constexpr int kRtcpRsqBitmapOffset = 20;

// The most generic-NACK items one packet takes (a length value of 255).
constexpr int kRtcpMaxNackItems = 253;

// Room a writer checks before writing a packet (position + room <= 1300).
constexpr int kRtcpRoomSr = 52;
constexpr int kRtcpRoomRr = 32;
constexpr int kRtcpRoomReportBlock = 24;
constexpr int kRtcpRoomSdesBase = 12;  // + own CNAME length + mixed chunks
constexpr int kRtcpRoomIj = 8;
constexpr int kRtcpRoomPli = 12;
constexpr int kRtcpRoomFir = 20;
constexpr int kRtcpRoomSli = 16;
constexpr int kRtcpRoomRpsi = 24;
constexpr int kRtcpRoomRembBase = 20;  // + 4 per SSRC
constexpr int kRtcpRoomByeBase = 8;    // + 4 per CSRC
constexpr int kRtcpRoomAppBase = 12;   // + data length
constexpr int kRtcpRoomTmmbr = 20;
constexpr int kRtcpRoomTmmbnBase = 12;  // + 8 per bounding-set entry
constexpr int kRtcpRoomXrVoip = 44;
constexpr int kRtcpRoomRsq = 40;
constexpr int kRtcpRoomNack = 16;

// The four characters of an APP name or the REMB identifier as the 32-bit
// value written big-endian ("REMB" -> 0x52454D42).
constexpr uint32_t RtcpName(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}
constexpr uint32_t kRtcpAppNameEpid = RtcpName("epid");
constexpr uint8_t kRtcpAppSubtypeEpid = 31;
constexpr uint32_t kRtcpAppNameQuor = RtcpName("quor");
constexpr uint8_t kRtcpAppSubtypeQuor = 29;
constexpr uint32_t kRtcpRembIdentifier = RtcpName("REMB");

// Bitrate fields of REMB (18-bit mantissa) and TMMBR/TMMBN (17-bit
// mantissa) with their 6-bit exponent: the smallest exponent for which
// max_mantissa << exponent reaches bitrate (0 when none does), and
// bitrate >> exponent.
void RtcpBitrateToExpMantissa(uint32_t bitrate_bps, uint32_t max_mantissa, uint8_t* exponent, uint32_t* mantissa);
// mantissa << exponent, at most 0xFFFFFFFF.
inline uint32_t RtcpExpMantissaToBitrate(uint8_t exponent, uint32_t mantissa) {
  if (mantissa == 0) return 0;
  if (exponent >= 32) return 0xFFFFFFFFu;
  const uint64_t value = static_cast<uint64_t>(mantissa) << exponent;
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// The values of one VoIP metrics report block (RFC 3611, block type 7).
struct VoipMetricRecord {
  uint8_t lossRate = 0;
  uint8_t discardRate = 0;
  uint8_t burstDensity = 0;
  uint8_t gapDensity = 0;
  uint16_t burstDuration = 0;
  uint16_t gapDuration = 0;
  uint16_t roundTripDelay = 0;
  uint16_t endSystemDelay = 0;
  uint8_t signalLevel = 0;
  uint8_t noiseLevel = 0;
  uint8_t RERL = 0;
  uint8_t Gmin = 0;
  uint8_t Rfactor = 0;
  uint8_t extRfactor = 0;
  uint8_t MOSLQ = 0;
  uint8_t MOSCQ = 0;
  uint8_t RXconfig = 0;
  uint16_t JBnominal = 0;
  uint16_t JBmax = 0;
  uint16_t JBabsMax = 0;
};

namespace RTCPUtility {

struct RTCPCommonHeader {
  uint8_t V = 0;          // version
  bool PR = false;        // padding bit
  uint8_t IC = 0;         // count / FMT
  uint8_t PT = 0;         // packet type
  uint16_t LengthInOctets = 0;  // (length field + 1) x 4, in 16 bits
};

// Reads the header at [begin, end): false when fewer than 4 bytes remain,
// the version is not 2 or the length gives 0 octets (header still filled
// when 4 bytes were there).
inline bool RTCPParseCommonHeader(const uint8_t* begin, const uint8_t* end, RTCPCommonHeader& header) {
  if (begin == nullptr || end - begin < 4) return false;
  header.V = begin[0] >> 6;
  header.PR = (begin[0] & 0x20) != 0;
  header.IC = begin[0] & 0x1F;
  header.PT = begin[1];
  header.LengthInOctets = static_cast<uint16_t>(((begin[2] << 8 | begin[3]) + 1) * 4);
  return header.LengthInOctets != 0 && header.V == 2;
}

enum RTCPPacketType : int {
  kRtcpNotValidCode = 0,
  kRtcpRrCode = 1,
  kRtcpSrCode = 2,
  kRtcpReportBlockItemCode = 3,
  kRtcpSdesCode = 4,
  kRtcpSdesChunkCode = 5,
  kRtcpByeCode = 6,
  kRtcpExtendedIjCode = 7,
  kRtcpExtendedIjItemCode = 8,
  kRtcpNackCode = 9,
  kRtcpNackItemCode = 10,
  kRtcpPsfbPliCode = 11,
  kRtcpPsfbRpsiCode = 12,
  kRtcpPsfbSliCode = 13,
  kRtcpPsfbSliItemCode = 14,
  kRtcpPsfbAppCode = 15,
  kRtcpPsfbRembCode = 16,
  kRtcpPsfbRembItemCode = 17,
  kRtcpTmmbrCode = 18,
  kRtcpTmmbrItemCode = 19,
  kRtcpTmmbnCode = 20,
  kRtcpTmmbnItemCode = 21,
  kRtcpPsfbFirCode = 22,
  kRtcpPsfbFirItemCode = 23,
  kRtcpSrReqCode = 24,
  kRtcpXrVoipMetricCode = 25,
  kRtcpAppCode = 26,
  kRtcpAppItemCode = 27,
};

// The name of a type for traces ("RR", "SR", "ReportBlockItem", ...);
// "unknown" for a value outside the enumeration.
const char* RTCPPacketTypeName(RTCPPacketType type);

struct RTCPPacketRR {
  uint32_t SenderSSRC;
  uint8_t NumberOfReportBlocks;
};

struct RTCPPacketSR {
  uint32_t SenderSSRC;
  uint8_t NumberOfReportBlocks;
  uint32_t NTPMostSignificant;
  uint32_t NTPLeastSignificant;
  uint32_t RTPTimestamp;
  uint32_t SenderPacketCount;
  uint32_t SenderOctetCount;
};

struct RTCPPacketReportBlockItem {
  uint32_t SSRC;  // the source reported on
  uint8_t FractionLost;
  uint32_t CumulativeNumOfPacketsLost;  // 24 bits
  uint32_t ExtendedHighestSequenceNumber;
  uint32_t Jitter;
  uint32_t LastSR;
  uint32_t DelayLastSR;
};

struct RTCPPacketSDESCName {
  uint32_t SenderSSRC;
  char CName[RTCP_CNAME_SIZE];  // zero-terminated once a CNAME item was read
};

struct RTCPPacketBYE {
  uint32_t SenderSSRC;
};

struct RTCPPacketExtendedJitterReportItem {
  uint32_t Jitter;
};

struct RTCPPacketRTPFBNACK {
  uint32_t SenderSSRC;
  uint32_t MediaSSRC;  // 0 for a converted RSQ request
  bool FromRSQ;
};

struct RTCPPacketRTPFBNACKItem {
  uint16_t PacketID;
  uint16_t BitMask;
};

// PLI, SLI, RPSI, FIR, TMMBR, TMMBN and the PSFB application message.
struct RTCPPacketFeedback {
  uint32_t SenderSSRC;
  uint32_t MediaSSRC;
};

struct RTCPPacketPSFBSLIItem {
  uint16_t FirstMB;        // 13 bits
  uint16_t NumberOfMB;     // 13 bits
  uint8_t PictureId;       // 6 bits
};

struct RTCPPacketPSFBRPSI {
  uint32_t SenderSSRC;
  uint32_t MediaSSRC;
  uint8_t PayloadType;
  uint16_t NumberOfValidBits;
  uint8_t NativeBitString[kRtcpRpsiMaxBitString];
};

struct RTCPPacketPSFBFIRItem {
  uint32_t SSRC;
  uint8_t CommandSequenceNumber;
};

struct RTCPPacketPSFBREMBItem {
  uint32_t SenderSSRC;
  uint32_t BitRate;  // bit/s
  uint8_t NumberOfSSRCs;
  uint32_t SSRCs[kRtcpRembMaxSsrcs];  // the first NumberOfSSRCs are set
};

struct RTCPPacketRTPFBTMMBItem {
  uint32_t SSRC;
  uint32_t MaxTotalMediaBitRate;  // kbit/s
  uint32_t MeasuredOverhead;      // 9 bits
};

// The VoIP metrics block as the parser reads it: the source reported on
// and its values.
struct RTCPPacketXRVOIPMetricItem : VoipMetricRecord {
  uint32_t SSRC = 0;
};

struct RTCPPacketAPP {
  uint32_t SenderSSRC;
  uint8_t SubType;
  uint32_t Name;
};

struct RTCPPacketAPPItem {
  uint32_t SenderSSRC;
  uint8_t SubType;
  uint32_t Name;
  uint8_t Data[kRtcpAppDataItemSize];  // the first Size bytes are set
  uint16_t Size;
};

// The current item. Each kind has a record of its own; an item step fills
// the record of its kind, and item records carry the fields of their packet
// again (APP item, RPSI item, REMB item). A record that the current step does
// not write keeps what an earlier item left there. A new RTCPPacket (each
// parser makes one) reads zero in every field but the arrays (CNAME, RPSI
// bit string, REMB SSRCs, APP data), which are not cleared: only the part
// an item reports (up to the terminator, the number of valid bits,
// NumberOfSSRCs, Size) holds its bytes. The records above have no
// initializers of their own: the constructor clears the fields in four
// stretches between the arrays (member by member, that was some seventy
// stores for every datagram); it relies on the order below.
struct RTCPPacket {
  RTCPPacket();
  RTCPPacketRR RR;
  RTCPPacketSR SR;
  RTCPPacketReportBlockItem ReportBlockItem;
  RTCPPacketSDESCName CName;
  RTCPPacketBYE BYE;
  RTCPPacketExtendedJitterReportItem ExtendedJitterReportItem;
  RTCPPacketRTPFBNACK NACK;
  RTCPPacketRTPFBNACKItem NACKItem;
  RTCPPacketFeedback PLI;
  RTCPPacketFeedback SLI;
  RTCPPacketPSFBSLIItem SLIItem;
  RTCPPacketPSFBRPSI RPSI;
  RTCPPacketFeedback FIR;
  RTCPPacketPSFBFIRItem FIRItem;
  RTCPPacketFeedback TMMBR;
  RTCPPacketRTPFBTMMBItem TMMBRItem;
  RTCPPacketFeedback TMMBN;
  RTCPPacketRTPFBTMMBItem TMMBNItem;
  RTCPPacketFeedback PSFBAPP;
  RTCPPacketPSFBREMBItem REMBItem;
  RTCPPacketXRVOIPMetricItem XRVOIPMetricItem;
  RTCPPacketAPP APP;
  RTCPPacketAPPItem APPItem;
};

class RTCPParser {
 public:
  // A parser over [data, data + length). The buffer must stay alive and
  // writable while the parser walks it (RSQ requests are converted in
  // place). Without reduced size the first packet must be an SR or RR.
  RTCPParser(uint8_t* data, size_t length, bool rtcp_reduced_size_allowed, bool standard_mode);
  ~RTCPParser() = default;
  RTCPParser(const RTCPParser&) = delete;
  RTCPParser& operator=(const RTCPParser&) = delete;

  bool IsValid() const { return _validPacket; }
  RTCPPacketType PacketType() const { return _packetType; }
  const RTCPPacket& Packet() const { return _packet; }
  // Bytes from the read position to the end of the datagram.
  ptrdiff_t LengthLeft() const { return _ptrRTCPDataEnd - _ptrRTCPData; }

  // From the first byte; called once, on a fresh parser.
  RTCPPacketType Begin();
  // One step: the next packet or the next item of the current packet;
  // kRtcpNotValidCode when nothing more was found.
  RTCPPacketType Iterate();

 private:
  enum ParseState {
    State_TopLevel = 0,
    State_ReportBlockItem = 1,
    State_SDESChunk = 2,
    State_BYEItem = 3,
    State_ExtendedJitterItem = 4,
    State_RTPFB_NACKItem = 5,
    State_RTPFB_TMMBRItem = 6,
    State_RTPFB_TMMBNItem = 7,
    State_PSFB_SLIItem = 8,
    State_PSFB_RPSIItem = 9,
    State_PSFB_FIRItem = 10,
    State_PSFB_AppItem = 11,
    State_PSFB_REMBItem = 12,
    State_XRItem = 13,
    State_AppItem = 14,
  };

  void Validate();
  void EndCurrentBlock();
  ptrdiff_t BlockLeft() const { return _ptrRTCPBlockEnd - _ptrRTCPData; }

  void IterateTopLevel();

  bool ParseRR();
  bool ParseSR();
  bool ParseReportBlockItem();
  bool ParseSDESChunk();
  bool ParseSDESItem();
  bool ParseRSQ();
  bool ParseBYEItem();
  bool ParseIJ();
  bool ParseIJItem();
  bool ParseXR();
  // The header's packet type and format (205 or 206).
  bool ParseFBCommon(uint8_t pt, uint8_t fmt);
  bool ParseNACKItem();
  bool ParseTMMBItem(RTCPPacketRTPFBTMMBItem& item, RTCPPacketType type);
  bool ParseSLIItem();
  bool ParseRPSIItem();
  bool ParseFIRItem();
  bool ParsePsfbAppItem();
  bool ParsePsfbREMBItem();
  // The header's count field is the subtype.
  bool ParseAPP(uint8_t subtype);
  bool ParseAPPItem();

  uint8_t* const _ptrRTCPDataBegin;
  const bool _RTCPReducedSizeEnable;
  uint8_t* const _ptrRTCPDataEnd;

  bool _validPacket = false;
  uint8_t* _ptrRTCPData;
  uint8_t* _ptrRTCPBlockEnd;

  ParseState _state = State_TopLevel;
  uint8_t _numberOfBlocks = 0;

  RTCPPacketType _packetType = kRtcpNotValidCode;
  RTCPPacket _packet;
  const bool _standardMode;
};

// A walk over the packet headers of a datagram, without their contents.
class RTCPPacketIterator {
 public:
  RTCPPacketIterator(const uint8_t* data, size_t length);

  // From the first packet; the result of Iterate.
  RTCPCommonHeader* Begin();
  // The header at the position, moving past its packet; nothing (and the
  // walk ends) when the header does not read or the packet runs past the end.
  RTCPCommonHeader* Iterate();
  // The last header read; nothing once the walk has ended.
  RTCPCommonHeader* Current();

 private:
  const uint8_t* const _ptrBegin;
  const uint8_t* const _ptrEnd;
  const uint8_t* _ptrBlock = nullptr;
  RTCPCommonHeader _header;
};

}  // namespace RTCPUtility
}  // namespace webrtc
