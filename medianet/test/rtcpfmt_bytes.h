#pragma once
// Hand-made RTCP bytes for the format and parser tests, and a walk that
// turns a parser's items into one line of text each.
//
//   rtcpfmt_bytes::Bytes b;
//   b.Begin(1, 201).U32(0x11111111);   // RR header (count 1), sender SSRC
//   ... report block ...
//   b.End();                           // length field from the bytes written
//   std::vector<std::string> items = rtcpfmt_bytes::Walk(b.v, false);

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_utility.h"

namespace rtcpfmt_bytes {

class Bytes {
 public:
  Bytes& U8(uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  Bytes& U16(uint32_t x) { return U8(x >> 8).U8(x); }
  Bytes& U24(uint32_t x) { return U8(x >> 16).U16(x); }
  Bytes& U32(uint32_t x) { return U16(x >> 16).U16(x); }
  Bytes& Str(const std::string& s) {
    for (char c : s) U8(static_cast<uint8_t>(c));
    return *this;
  }
  Bytes& Zero(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  // A packet header (V=2, P=0) with its count and type; End() writes the
  // length field.
  Bytes& Begin(uint8_t count, uint8_t pt) {
    start_ = v.size();
    return U8(0x80 | count).U8(pt).U16(0);
  }
  Bytes& End() { return Length(static_cast<uint16_t>((v.size() - start_) / 4 - 1)); }
  // Overwrites the length field of the packet begun last.
  Bytes& Length(uint16_t words) {
    v[start_ + 2] = static_cast<uint8_t>(words >> 8);
    v[start_ + 3] = static_cast<uint8_t>(words);
    return *this;
  }
  Bytes& Append(const Bytes& other) {
    v.insert(v.end(), other.v.begin(), other.v.end());
    return *this;
  }
  // One 24-byte report block.
  Bytes& ReportBlock(uint32_t ssrc, uint8_t fraction, uint32_t cumulative, uint32_t ehsn, uint32_t jitter,
                     uint32_t lsr, uint32_t dlsr) {
    return U32(ssrc).U8(fraction).U24(cumulative).U32(ehsn).U32(jitter).U32(lsr).U32(dlsr);
  }
  // An SDES packet with one CNAME chunk, padded with at least one zero.
  Bytes& SdesCname(uint32_t ssrc, const std::string& cname) {
    Begin(1, 202).U32(ssrc).U8(1).U8(static_cast<uint32_t>(cname.size())).Str(cname);
    Zero(4 - (cname.size() + 2) % 4);
    return End();
  }
  // The 40-byte RSQ request: base, count and the three bitmap words.
  Bytes& Rsq(uint32_t ssrc, uint16_t base, uint8_t count, uint32_t w0, uint32_t w1 = 0, uint32_t w2 = 0,
             uint8_t byte10 = 0) {
    Begin(1, 202).U32(ssrc).U8(7).U8(30).U16(0).U32(0).U16(0).U8(byte10).U8(count).U16(base).Zero(6);
    U32(w0).U32(w1).U32(w2);
    return End();
  }

  std::vector<uint8_t> v;

 private:
  size_t start_ = 0;
};

inline std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof(buf), fmt, args);
  va_end(args);
  return buf;
}

// The current item of the parser as a line.
inline std::string Describe(const webrtc::RTCPUtility::RTCPParser& parser) {
  using namespace webrtc::RTCPUtility;
  const RTCPPacket& p = parser.Packet();
  switch (parser.PacketType()) {
    case kRtcpNotValidCode: return "end";
    case kRtcpRrCode: return Format("RR %x n=%u", p.RR.SenderSSRC, p.RR.NumberOfReportBlocks);
    case kRtcpSrCode:
      return Format("SR %x n=%u ntp=%x.%x rtp=%u pc=%u oc=%u", p.SR.SenderSSRC, p.SR.NumberOfReportBlocks,
                    p.SR.NTPMostSignificant, p.SR.NTPLeastSignificant, p.SR.RTPTimestamp, p.SR.SenderPacketCount,
                    p.SR.SenderOctetCount);
    case kRtcpReportBlockItemCode: {
      const RTCPPacketReportBlockItem& b = p.ReportBlockItem;
      return Format("RB %x fl=%u cl=%u ehsn=%u j=%u lsr=%x dlsr=%u", b.SSRC, b.FractionLost,
                    b.CumulativeNumOfPacketsLost, b.ExtendedHighestSequenceNumber, b.Jitter, b.LastSR, b.DelayLastSR);
    }
    case kRtcpSdesCode: return "SDES";
    case kRtcpSdesChunkCode: return Format("CNAME %x %s", p.CName.SenderSSRC, p.CName.CName);
    case kRtcpByeCode: return Format("BYE %x", p.BYE.SenderSSRC);
    case kRtcpExtendedIjCode: return "IJ";
    case kRtcpExtendedIjItemCode: return Format("IJItem %u", p.ExtendedJitterReportItem.Jitter);
    case kRtcpNackCode:
      return Format("NACK %x %x rsq=%d", p.NACK.SenderSSRC, p.NACK.MediaSSRC, p.NACK.FromRSQ ? 1 : 0);
    case kRtcpNackItemCode: return Format("NACKItem %u %04x", p.NACKItem.PacketID, p.NACKItem.BitMask);
    case kRtcpPsfbPliCode: return Format("PLI %x %x", p.PLI.SenderSSRC, p.PLI.MediaSSRC);
    case kRtcpPsfbRpsiCode:
      return Format("RPSI %x %x pt=%u bits=%u", p.RPSI.SenderSSRC, p.RPSI.MediaSSRC, p.RPSI.PayloadType,
                    p.RPSI.NumberOfValidBits);
    case kRtcpPsfbSliCode: return Format("SLI %x %x", p.SLI.SenderSSRC, p.SLI.MediaSSRC);
    case kRtcpPsfbSliItemCode:
      return Format("SLIItem %u %u %u", p.SLIItem.FirstMB, p.SLIItem.NumberOfMB, p.SLIItem.PictureId);
    case kRtcpPsfbAppCode: return Format("PSFBAPP %x %x", p.PSFBAPP.SenderSSRC, p.PSFBAPP.MediaSSRC);
    case kRtcpPsfbRembCode: return "REMB";
    case kRtcpPsfbRembItemCode: {
      std::string s = Format("REMBItem %x br=%u n=%u", p.REMBItem.SenderSSRC, p.REMBItem.BitRate,
                             p.REMBItem.NumberOfSSRCs);
      for (int i = 0; i < p.REMBItem.NumberOfSSRCs; ++i) s += Format(" %x", p.REMBItem.SSRCs[i]);
      return s;
    }
    case kRtcpTmmbrCode: return Format("TMMBR %x %x", p.TMMBR.SenderSSRC, p.TMMBR.MediaSSRC);
    case kRtcpTmmbrItemCode:
      return Format("TMMBRItem %x %u oh=%u", p.TMMBRItem.SSRC, p.TMMBRItem.MaxTotalMediaBitRate,
                    p.TMMBRItem.MeasuredOverhead);
    case kRtcpTmmbnCode: return Format("TMMBN %x %x", p.TMMBN.SenderSSRC, p.TMMBN.MediaSSRC);
    case kRtcpTmmbnItemCode:
      return Format("TMMBNItem %x %u oh=%u", p.TMMBNItem.SSRC, p.TMMBNItem.MaxTotalMediaBitRate,
                    p.TMMBNItem.MeasuredOverhead);
    case kRtcpPsfbFirCode: return Format("FIR %x %x", p.FIR.SenderSSRC, p.FIR.MediaSSRC);
    case kRtcpPsfbFirItemCode: return Format("FIRItem %x %u", p.FIRItem.SSRC, p.FIRItem.CommandSequenceNumber);
    case kRtcpSrReqCode: return "SRREQ";
    case kRtcpXrVoipMetricCode:
      return Format("XR %x loss=%u jbabs=%u", p.XRVOIPMetricItem.SSRC, p.XRVOIPMetricItem.lossRate,
                    p.XRVOIPMetricItem.JBabsMax);
    case kRtcpAppCode: return Format("APP %x st=%u %x", p.APP.SenderSSRC, p.APP.SubType, p.APP.Name);
    case kRtcpAppItemCode:
      return Format("APPItem %x st=%u %x size=%u", p.APPItem.SenderSSRC, p.APPItem.SubType, p.APPItem.Name,
                    p.APPItem.Size);
  }
  return "unknown";
}

// Every item of a walk from Begin, then "end"; bytes is changed in place
// as the parser changes it. At most limit items.
inline std::vector<std::string> Walk(std::vector<uint8_t>& bytes, bool standard_mode, size_t limit = 1000) {
  using namespace webrtc::RTCPUtility;
  RTCPParser parser(bytes.data(), bytes.size(), true, standard_mode);
  std::vector<std::string> out;
  if (!parser.IsValid()) {
    out.push_back("invalid");
    return out;
  }
  for (RTCPPacketType t = parser.Begin(); out.size() < limit; t = parser.Iterate()) {
    out.push_back(Describe(parser));
    if (t == kRtcpNotValidCode) break;
  }
  return out;
}

}  // namespace rtcpfmt_bytes
