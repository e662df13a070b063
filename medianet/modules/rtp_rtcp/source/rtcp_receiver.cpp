/*
 * Takes RTCP packets already split up by a parser, updates what is known of each remote under one
 * lock, and reports the results to the observers under another. IncomingRtcpPacket walks the
 * blocks and lets one handler per kind fill a PacketInfo and the tables of remote records, report
 * blocks and CNAMEs. TriggerCallbacks then turns that PacketInfo into calls on the owner and the
 * observers, and must run after the walk, outside the receiver lock. Periodic calls expire silent
 * remotes and detect missing reports. The remaining methods read or set single values under the
 * receiver lock.
 */
#include "modules/rtp_rtcp/source/rtcp_receiver.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "kit/trace.h"
#include "kit/trace_event.h"

namespace webrtc {

namespace rtcp_receiver_cc {

using namespace RTCPUtility;

// The lookup runs once, on the first call. Initialisation of a function-local static is
// thread-safe in C++11 and later, so no lock is needed here.
const TraceEventCategory* RtpCategory() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc_rtp");
  return category;
}

// Bits that the handlers gather in PacketInfo::rtcpPacketTypeFlags and TriggerCallbacks tests
// afterwards. One compound packet can set several of them, so each value must stay a distinct
// single bit.
constexpr uint32_t kFlagSr = 0x2;
constexpr uint32_t kFlagRr = 0x4;
constexpr uint32_t kFlagPli = 0x10;
constexpr uint32_t kFlagNack = 0x20;
constexpr uint32_t kFlagFir = 0x40;
constexpr uint32_t kFlagTmmbr = 0x80;
constexpr uint32_t kFlagTmmbn = 0x100;
constexpr uint32_t kFlagSrReq = 0x200;
constexpr uint32_t kFlagXrVoip = 0x400;
constexpr uint32_t kFlagApp = 0x800;
constexpr uint32_t kFlagSli = 0x4000;
constexpr uint32_t kFlagRpsi = 0x8000;
constexpr uint32_t kFlagRemb = 0x10000;
constexpr uint32_t kFlagIj = 0x20000;

// Upper limit on the 8-byte TMMBR or TMMBN blocks a packet may announce. A packet with more is
// passed over before any set is sized from its length.
constexpr uint32_t kMaxTmmbBlocks = 200;
// A FIR from a known remote is taken up when more than this many milliseconds have passed since
// the last one taken up from it.
constexpr int64_t kMinFirIntervalMs = 17;

// Packs four characters with the first in the highest byte, so 'e','p','i','d' gives 0x65706964.
// The step through uint8_t keeps a negative char from spreading its sign over the higher bytes.
constexpr uint32_t Name4(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

// Reads a big-endian value: the bytes 0 0 0 0 0 0 1 2 give 258. It reads eight bytes without any
// length check, so the caller has to check the size first.
uint64_t ReadU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// The kind's name for the "RTCP: recv type=" line; null for no handler.
const char* HandledKindName(RTCPPacketType kind) {
  // IncomingRtcpPacket treats a kind without a name here as unknown and skips it, so a new handler
  // needs both a line here and a case in that switch. Item kinds such as the report block or NACK
  // item are absent because the handler of the enclosing block consumes them.
  switch (kind) {
    case kRtcpSrCode: return "kRtcpSrCode";
    case kRtcpRrCode: return "kRtcpRrCode";
    case kRtcpSdesCode: return "kRtcpSdesCode";
    case kRtcpXrVoipMetricCode: return "kRtcpXrVoipMetricCode";
    case kRtcpByeCode: return "kRtcpByeCode";
    case kRtcpNackCode: return "kRtcpNackCode";
    case kRtcpTmmbrCode: return "kRtcpTmmbrCode";
    case kRtcpTmmbnCode: return "kRtcpTmmbnCode";
    case kRtcpSrReqCode: return "kRtcpSrReqCode";
    case kRtcpPsfbPliCode: return "kRtcpPsfbPliCode";
    case kRtcpPsfbSliCode: return "kRtcpPsfbSliCode";
    case kRtcpPsfbRpsiCode: return "kRtcpPsfbRpsiCode";
    case kRtcpExtendedIjCode: return "kRtcpExtendedIjCode";
    case kRtcpPsfbFirCode: return "kRtcpPsfbFirCode";
    case kRtcpPsfbAppCode: return "kRtcpPsfbAppCode";
    case kRtcpAppCode: return "kRtcpAppCode";
    case kRtcpAppItemCode: return "kRtcpAppItemCode";
    default: return nullptr;
  }
}

}  // namespace rtcp_receiver_cc

using namespace rtcp_receiver_cc;
using RTCPUtility::RTCPPacketType;

// Starts with no observers and with all times at zero, which the timeout checks read as "nothing
// received yet". The owner is later called without a null check, so it must be valid for as long
// as packets are handled.
RTCPReceiver::RTCPReceiver(int32_t id, Clock* clock, RtcpReceiverOwner* owner)
    : id_(id),
      clock_(clock),
      method_(0),
      last_received_ms_(0),
      owner_(owner),
      feedback_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      feedback_callback_(nullptr),
      bandwidth_callback_(nullptr),
      intra_frame_callback_(nullptr),
      tmmbr_update_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      receiver_lock_(CriticalSectionWrapper::CreateCriticalSection()),
      ssrc_(0),
      remote_ssrc_(0),
      sending_(false),
      last_received_sr_ntp_secs_(0),
      last_received_sr_ntp_frac_(0),
      packet_timeout_ms_(0),
      last_rr_ms_(0),
      last_increased_sequence_number_ms_(0),
      rtt_ms_(0) {
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s created", "RTCPReceiver");
}

RTCPReceiver::~RTCPReceiver() { Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s deleted", "~RTCPReceiver"); }

// Observers are called with this same lock held, so once this returns TriggerCallbacks no longer
// uses the earlier pointers. A null pointer switches that observer off.
void RTCPReceiver::RegisterRtcpObservers(IntraFrameObserver* intra_frame_callback,
                                         BandwidthObserver* bandwidth_callback,
                                         RtcpFeedbackObserver* feedback_callback) {
  CriticalSectionScoped lock(feedback_lock_.get());
  intra_frame_callback_ = intra_frame_callback;
  bandwidth_callback_ = bandwidth_callback;
  feedback_callback_ = feedback_callback;
}

// The receiver lock is released before the feedback lock is taken, so the two are not nested here.
// The observer hears of the change after the new value is in place, and not at all if the value is
// the same.
void RTCPReceiver::SetSSRC(uint32_t ssrc) {
  uint32_t old_ssrc;
  {
    CriticalSectionScoped lock(receiver_lock_.get());
    old_ssrc = ssrc_;
    ssrc_ = ssrc;
  }
  CriticalSectionScoped lock(feedback_lock_.get());
  if (intra_frame_callback_ != nullptr && old_ssrc != ssrc) intra_frame_callback_->OnLocalSsrcChanged(old_ssrc, ssrc);
}

// Forgets the last sender report, since it belonged to the former remote. SenderInfoReceived fails
// again until a report from the new SSRC arrives. The per-remote records are kept.
void RTCPReceiver::SetRemoteSSRC(uint32_t ssrc) {
  CriticalSectionScoped lock(receiver_lock_.get());
  remote_sender_info_ = SenderInfo();
  last_received_sr_ntp_secs_ = 0;
  last_received_sr_ntp_frac_ = 0;
  remote_ssrc_ = ssrc;
}

int32_t RTCPReceiver::SetRTCPStatus(int32_t method) {
  CriticalSectionScoped lock(receiver_lock_.get());
  method_ = method;
  return 0;
}

int32_t RTCPReceiver::Status() const {
  CriticalSectionScoped lock(receiver_lock_.get());
  return method_;
}

// This flag decides which feedback counts. NACK, PLI, FIR, TMMBR, REMB and report blocks are used
// while sending, whereas TMMBN and the details of a sender report are used while not sending.
int32_t RTCPReceiver::SetSendingStatus(bool sending) {
  CriticalSectionScoped lock(receiver_lock_.get());
  sending_ = sending;
  return 0;
}

bool RTCPReceiver::Sending() const {
  CriticalSectionScoped lock(receiver_lock_.get());
  return sending_;
}

// ---- the packet walk ----

int32_t RTCPReceiver::IncomingRtcpPacket(PacketInfo& info, Parser* parser) {
  // Held through the whole walk, apart from the gap in UpdateReportBlock. The handlers rely on it
  // and take no lock themselves. No observer is called from here: results collect in info for
  // TriggerCallbacks.
  CriticalSectionScoped lock(receiver_lock_.get());
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv API");
  // Set before parsing, so even a packet with no usable block counts as a sign of life for
  // PacketTimeout.
  last_received_ms_ = clock_->TimeInMilliseconds();
  RTCPPacketType kind = parser->Begin();
  // The loop rereads the current kind and does not advance by itself. Each handler therefore has
  // to call Iterate at least once on every path, or the walk would not end.
  while (kind != RTCPUtility::kRtcpNotValidCode) {
    const char* name = HandledKindName(kind);
    if (name == nullptr) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv type=unknown(%u)", static_cast<unsigned>(kind));
      parser->Iterate();
    } else {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv type=%s", name);
      switch (kind) {
        case RTCPUtility::kRtcpSrCode:
        case RTCPUtility::kRtcpRrCode: HandleSenderReceiverReport(*parser, info); break;
        case RTCPUtility::kRtcpSdesCode: HandleSDES(*parser); break;
        case RTCPUtility::kRtcpXrVoipMetricCode: HandleXRVOIPMetric(*parser, info); break;
        case RTCPUtility::kRtcpByeCode: HandleBYE(*parser); break;
        case RTCPUtility::kRtcpNackCode: HandleNACK(*parser, info); break;
        case RTCPUtility::kRtcpTmmbrCode: HandleTMMBR(*parser, info); break;
        case RTCPUtility::kRtcpTmmbnCode: HandleTMMBN(*parser, info); break;
        case RTCPUtility::kRtcpSrReqCode: HandleSRReq(*parser, info); break;
        case RTCPUtility::kRtcpPsfbPliCode: HandlePLI(*parser, info); break;
        case RTCPUtility::kRtcpPsfbSliCode: HandleSLI(*parser, info); break;
        case RTCPUtility::kRtcpPsfbRpsiCode: HandleRPSI(*parser, info); break;
        case RTCPUtility::kRtcpExtendedIjCode: HandleIJ(*parser, info); break;
        case RTCPUtility::kRtcpPsfbFirCode: HandleFIR(*parser, info); break;
        case RTCPUtility::kRtcpPsfbAppCode: HandlePsfbApp(*parser, info); break;
        case RTCPUtility::kRtcpAppCode: HandleAPP(*parser, info); break;
        case RTCPUtility::kRtcpAppItemCode: HandleAPPItem(*parser, info); break;
        default: parser->Iterate(); break;
      }
    }
    kind = parser->PacketType();
  }
  return 0;
}

// Handles both report kinds, which share their list of report blocks. The header creates or finds
// the sender's record, the blocks update loss and round-trip time, and the record's time is
// refreshed last.
void RTCPReceiver::HandleSenderReceiverReport(Parser& parser, PacketInfo& info) {
  const RTCPPacketType kind = parser.PacketType();
  assert((kind == RTCPUtility::kRtcpRrCode) || (kind == RTCPUtility::kRtcpSrCode));
  const RTCPUtility::RTCPPacket& packet = parser.Packet();
  const bool sr = kind == RTCPUtility::kRtcpSrCode;
  // Copied out before the parser moves on, because the SSRC is still needed while the blocks are
  // walked and after them.
  const uint32_t sender_ssrc = sr ? packet.SR.SenderSSRC : packet.RR.SenderSSRC;
  const uint8_t blocks = sr ? packet.SR.NumberOfReportBlocks : packet.RR.NumberOfReportBlocks;
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv %s(SSRC=%lu blockNum=%u)", sr ? "SR" : "RR",
             static_cast<unsigned long>(sender_ssrc), blocks);
  // A receiver report says how our own stream arrives, so it means nothing while we don't send.
  // Its block items are then met by the main walk, which steps over them as kinds without a
  // handler.
  if (!sr && !sending_) {
    parser.Iterate();
    return;
  }
  info.remoteSSRC = sender_ssrc;
  if (CreateReceiveInformation(sender_ssrc) == nullptr) {
    parser.Iterate();
    return;
  }
  if (sr) {
    TraceEventInstant(RtpCategory(), "SR", {{"remote_ssrc", sender_ssrc}, {"ssrc", ssrc_}});
    // Details are kept just for the chosen remote, and just while we don't send ourselves. Any
    // other sender report is flagged like a receiver report, so its blocks still count but its
    // clock values don't overwrite the stored ones.
    if (sender_ssrc == remote_ssrc_ && !sending_) {
      info.rtcpPacketTypeFlags |= kFlagSr;
      info.ntp_secs = packet.SR.NTPMostSignificant;
      info.ntp_frac = packet.SR.NTPLeastSignificant;
      info.rtp_timestamp = packet.SR.RTPTimestamp;
      remote_sender_info_.NTPseconds = packet.SR.NTPMostSignificant;
      remote_sender_info_.NTPfraction = packet.SR.NTPLeastSignificant;
      remote_sender_info_.RTPtimeStamp = packet.SR.RTPTimestamp;
      remote_sender_info_.sendPacketCount = packet.SR.SenderPacketCount;
      remote_sender_info_.sendOctetCount = packet.SR.SenderOctetCount;
      // Local arrival time of the report. SenderInfoReceived takes nonzero seconds here as proof
      // that a report has come in.
      clock_->CurrentNtp(last_received_sr_ntp_secs_, last_received_sr_ntp_frac_);
      // Middle 32 bits of the NTP time: seconds 0x12345678 with fraction 0x9ABCDEF0 give
      // 0x56789ABC. Receivers send this short form back as LSR; here it is used for the trace
      // line.
      const uint32_t lsr = (packet.SR.NTPMostSignificant << 16) + (packet.SR.NTPLeastSignificant >> 16);
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv SR(NTP(sec=%lu frac=%lu lsr=%lu) TS=%lu pkt=%lu byte=%lu)",
                 static_cast<unsigned long>(packet.SR.NTPMostSignificant),
                 static_cast<unsigned long>(packet.SR.NTPLeastSignificant), static_cast<unsigned long>(lsr),
                 static_cast<unsigned long>(packet.SR.RTPTimestamp),
                 static_cast<unsigned long>(packet.SR.SenderPacketCount),
                 static_cast<unsigned long>(packet.SR.SenderOctetCount));
    } else {
      info.rtcpPacketTypeFlags |= kFlagRr;
    }
  } else {
    TraceEventInstant(RtpCategory(), "RR", {{"remote_ssrc", sender_ssrc}, {"ssrc", ssrc_}});
    info.rtcpPacketTypeFlags |= kFlagRr;
  }
  RTCPPacketType next = parser.Iterate();
  // Blocks are stepped over even when not sending, so that the parser ends up on the next packet.
  // The item is copied because UpdateReportBlock lets the lock go while it still needs the values.
  while (next == RTCPUtility::kRtcpReportBlockItemCode) {
    if (sending_) {
      const RTCPUtility::RTCPPacketReportBlockItem item = parser.Packet().ReportBlockItem;
      UpdateReportBlock(item, info, sender_ssrc);
    }
    next = parser.Iterate();
  }
  // The record may have been timed out and removed while the lock was let
  // go for a send-time query: look it up again.
  if (ReceiveInfo* record = GetReceiveInformation(sender_ssrc)) UpdateReceiveInformation(record);
}

// Stores one report block about our stream and derives the round-trip time from it. It must be
// entered with the receiver lock held exactly once. The lock is open for a moment in the middle,
// so pointers into the tables taken before the call may be stale afterwards.
void RTCPReceiver::UpdateReportBlock(const RTCPUtility::RTCPPacketReportBlockItem& item, PacketInfo& info,
                                     uint32_t remote_ssrc) {
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_,
             "RTCP: recv RR(mediaSSRC=%lu lost(frac=%u cum=%lu) extendSN=%lu jitter=%lu lsr(NTP=%lu delay=%lu))",
             static_cast<unsigned long>(item.SSRC), item.FractionLost,
             static_cast<unsigned long>(item.CumulativeNumOfPacketsLost),
             static_cast<unsigned long>(item.ExtendedHighestSequenceNumber), static_cast<unsigned long>(item.Jitter),
             static_cast<unsigned long>(item.LastSR), static_cast<unsigned long>(item.DelayLastSR));
  // A remote also reports on streams of other senders; those blocks are ignored.
  if (item.SSRC != ssrc_) return;

  // The RTCP sender's lock must never be taken under the receiver lock
  // (its TMMBR builder asks our BoundingSet under it). The walk holds the
  // lock once, so this lets it go.
  receiver_lock_->Leave();
  const uint32_t send_time_ms = owner_->SendTimeOfSendReport(item.LastSR);
  receiver_lock_->Enter();

  // The record may have gone while the lock was let go: a report block is
  // kept only beside its remote's record (so both tables share one cap).
  if (GetReceiveInformation(remote_ssrc) == nullptr) return;
  ReportBlockInfo* block = CreateReportBlockInformation(remote_ssrc);
  if (block == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "\tfailed to CreateReportBlockInformation(%u)", remote_ssrc);
    return;
  }
  // Restarts the clock that RrTimeout watches. Blocks about other streams have returned above and
  // don't count.
  last_rr_ms_ = clock_->TimeInMilliseconds();
  TraceEventCounterWithId(RtpCategory(), "RRFractionLost", item.SSRC, item.FractionLost);
  TraceEventCounterWithId(RtpCategory(), "RRCumulativeNumOfPacketLost", item.SSRC, item.CumulativeNumOfPacketsLost);
  TraceEventCounterWithId(RtpCategory(), "RRJitter", item.SSRC, item.Jitter);

  RTCPReportBlock& stored = block->remoteReceiveBlock;
  stored.remoteSSRC = remote_ssrc;
  stored.sourceSSRC = item.SSRC;
  stored.fractionLost = item.FractionLost;
  stored.cumulativeLost = item.CumulativeNumOfPacketsLost;
  // Moves when the remote has seen newer packets of ours. Reports that repeat the same number
  // leave it alone, which is how RrSequenceNumberTimeout can fire while reports still arrive.
  if (item.ExtendedHighestSequenceNumber > stored.extendedHighSeqNum) last_increased_sequence_number_ms_ = last_rr_ms_;
  stored.extendedHighSeqNum = item.ExtendedHighestSequenceNumber;
  stored.jitter = item.Jitter;
  stored.lastSR = item.LastSR;
  stored.delaySinceLastSR = item.DelayLastSR;
  if (item.Jitter > block->remoteMaxJitter) block->remoteMaxJitter = item.Jitter;

  uint32_t ntp_secs = 0;
  uint32_t ntp_frac = 0;
  clock_->CurrentNtp(ntp_secs, ntp_frac);
  // NTP time in milliseconds, modulo 2^32. The fraction counts 1/2^32 seconds, so dividing by
  // 4294967.296 gives milliseconds: 0x80000000 becomes 500. Adding 0.5 rounds to the nearest.
  const uint32_t receive_time_ms =
      ntp_secs * 1000u + static_cast<uint32_t>(static_cast<double>(ntp_frac) / 4294967.296 + 0.5);
  // The delay counts 1/65536 seconds. The two halves are converted apart so that the product can't
  // overflow 32 bits: 0x00018000 gives 500 from the low half and 1000 from the high half, 1500 ms
  // in all.
  const uint32_t delay_ms =
      (((item.DelayLastSR & 0xFFFFu) * 1000u) >> 16) + ((item.DelayLastSR >> 16) * 1000u);

  ReceiveInfo* record = GetReceiveInformation(remote_ssrc);
  int32_t rtt = 0;
  // A send time of 0 means the round trip can't be worked out, and rtt then stays 0. Otherwise it
  // is arrival minus remote delay minus send time: 50000 - 1500 - 48400 = 100 ms. The unsigned
  // subtraction stays right when the millisecond count wraps.
  if (send_time_ms != 0) {
    rtt = static_cast<int32_t>(receive_time_ms - delay_ms - send_time_ms);
    // Clock rounding can make the result zero or negative on a short path. The least value is 1,
    // so 0 keeps its meaning of "not measured".
    if (rtt <= 0) rtt = 1;
    block->AddRttSample(rtt);
    // The average is copied into the remote's record because RemoteReceived reads it there. It
    // thus outlives the report block, which a BYE erases at once.
    if (record != nullptr) {
      record->rttKnown = true;
      record->avgRTT = block->avgRTT;
    }
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_,
               "RTCP: recv RR(r=%lu s=%lu local(rr=%lu sr=%lu delay=%lu) rtt(cur=%u min=%u max=%u avg=%u num=%lu))",
               static_cast<unsigned long>(remote_ssrc), static_cast<unsigned long>(item.SSRC),
               static_cast<unsigned long>(receive_time_ms), static_cast<unsigned long>(send_time_ms),
               static_cast<unsigned long>(delay_ms), block->RTT, block->minRTT, block->maxRTT, block->avgRTT,
               static_cast<unsigned long>(block->numAverageCalcs));
  }
  TraceEventCounterWithId(RtpCategory(), "RR_RTT", item.SSRC, rtt);
  info.AddReportInfo(item.FractionLost, static_cast<uint16_t>(rtt), item.ExtendedHighestSequenceNumber, item.Jitter);
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv RR(r=%lu s=%lu loss(frac=%u cum=%lu))",
             static_cast<unsigned long>(remote_ssrc), static_cast<unsigned long>(item.SSRC), item.FractionLost,
             static_cast<unsigned long>(item.CumulativeNumOfPacketsLost));
  if (record != nullptr) {
    record->fractionLostKnown = true;
    record->fractionLost = item.FractionLost;
  }
}

// One SDES can carry chunks for several sources. A CNAME is stored even for a source without a
// remote record; UpdateRemoteTimers later expires such an entry by its lastUpdated time.
void RTCPReceiver::HandleSDES(Parser& parser) {
  RTCPPacketType kind = parser.Iterate();
  while (kind == RTCPUtility::kRtcpSdesChunkCode) {
    const RTCPUtility::RTCPPacketSDESCName& chunk = parser.Packet().CName;
    CnameInformation* cname = CreateCnameInformation(chunk.SenderSSRC);
    cname->lastUpdated = clock_->TimeInMilliseconds();
    // strncpy writes no terminator when the source fills the space. It touches at most the bytes
    // before this one, so the zero set here ends even a name that is cut short.
    cname->name[RTCP_CNAME_SIZE - 1] = 0;
    strncpy(cname->name, chunk.CName, RTCP_CNAME_SIZE - 1);
    kind = parser.Iterate();
  }
}

// Metrics are taken over when they concern our own stream and we are sending; anything else is
// just stepped over.
void RTCPReceiver::HandleXRVOIPMetric(Parser& parser, PacketInfo& info) {
  const RTCPUtility::RTCPPacketXRVOIPMetricItem& m = parser.Packet().XRVOIPMetricItem;
  if (m.SSRC == ssrc_ && sending_) {
    const VoipMetricRecord& r = m;  // the values, without the source
    info.AddVoIPMetric(r);
    info.rtcpPacketTypeFlags |= kFlagXrVoip;
  }
  parser.Iterate();
}

// The report block and CNAME go at once, while the remote's record is merely marked.
// UpdateRemoteTimers removes it after its time of last report has been set to zero by the silence
// timeout.
void RTCPReceiver::HandleBYE(Parser& parser) {
  const uint32_t ssrc = parser.Packet().BYE.SenderSSRC;
  report_blocks_.erase(ssrc);
  if (ReceiveInfo* record = GetReceiveInformation(ssrc)) {
    record->readyForDelete = true;
    TraceRemote("bye", ssrc);
  }
  cnames_.erase(ssrc);
  parser.Iterate();
}

void RTCPReceiver::HandleNACK(Parser& parser, PacketInfo& info) {
  const RTCPUtility::RTCPPacketRTPFBNACK& nack = parser.Packet().NACK;
  // A NACK must name our SSRC or carry the FromRSQ mark, and we must be sending. If it is refused,
  // its items are skipped by the main walk as kinds without a handler.
  if (!((nack.MediaSSRC == ssrc_ || nack.FromRSQ) && sending_)) {
    parser.Iterate();
    return;
  }
  RTCPPacketType kind = parser.Iterate();
  while (kind == RTCPUtility::kRtcpNackItemCode) {
    const RTCPUtility::RTCPPacketRTPFBNACKItem& item = parser.Packet().NACKItem;
    info.AddNACKPacket(item.PacketID);
    // Bit 0 of the mask stands for the packet after PacketID, bit 15 for the sixteenth after it.
    // PacketID 100 with mask 0x0005 asks for 100, 101 and 103. The cast wraps the number, so 65535
    // with bit 0 set asks for 65535 and 0.
    for (uint16_t i = 1; i <= 16; ++i) {
      if (item.BitMask & (1u << (i - 1))) info.AddNACKPacket(static_cast<uint16_t>(item.PacketID + i));
    }
    info.rtcpPacketTypeFlags |= kFlagNack;
    kind = parser.Iterate();
  }
}

// Stores the bitrate limits a remote asks of us. The remote must already have a record, which a
// sender or receiver report creates; a request from an unknown remote is dropped.
void RTCPReceiver::HandleTMMBR(Parser& parser, PacketInfo& info) {
  const RTCPUtility::RTCPPacketFeedback& tmmbr = parser.Packet().TMMBR;
  ReceiveInfo* record = GetReceiveInformation(tmmbr.SenderSSRC);
  if (record == nullptr || !sending_) {
    parser.Iterate();
    return;
  }
  // The request is filed under the media SSRC if the packet gives one, otherwise under the SSRC of
  // its sender.
  const uint32_t requester = tmmbr.MediaSSRC != 0 ? tmmbr.MediaSSRC : tmmbr.SenderSSRC;
  // Read before Iterate moves into the items, while the rest of the packet is still ahead. Each
  // block takes 8 bytes, so 20 bytes left count as 2 blocks, and a negative length counts as none.
  const ptrdiff_t left = parser.LengthLeft();
  const uint32_t blocks = left > 0 ? static_cast<uint32_t>(left / 8) : 0;
  if (blocks > kMaxTmmbBlocks) {
    parser.Iterate();
    return;
  }
  // Room is limited per remote, however many blocks the packet announces, so one remote can't make
  // the set grow up to the packet limit.
  record->VerifyAndAllocateTMMBRSet(std::min(blocks, RTCPHelp::kMaxTmmbrTuplesPerRemote));
  RTCPPacketType kind = parser.Iterate();
  while (kind == RTCPUtility::kRtcpTmmbrItemCode) {
    const RTCPUtility::RTCPPacketRTPFBTMMBItem& item = parser.Packet().TMMBRItem;
    // An item counts when it is addressed to our SSRC and asks for a nonzero rate. The others are
    // walked over without a flag, and so don't start a new bounding set calculation.
    if (item.SSRC == ssrc_ && item.MaxTotalMediaBitRate > 0) {
      record->InsertTMMBRItem(requester, item, clock_->TimeInMilliseconds());
      info.rtcpPacketTypeFlags |= kFlagTmmbr;
    }
    kind = parser.Iterate();
  }
}

// Stores the bounding set that a remote sender announces. This is the opposite side of
// HandleTMMBR: it applies while we are not sending. BoundingSet later reads the result for the
// chosen remote.
void RTCPReceiver::HandleTMMBN(Parser& parser, PacketInfo& info) {
  ReceiveInfo* record = GetReceiveInformation(parser.Packet().TMMBN.SenderSSRC);
  if (record == nullptr || sending_) {
    parser.Iterate();
    return;
  }
  info.rtcpPacketTypeFlags |= kFlagTmmbn;
  const ptrdiff_t left = parser.LengthLeft();
  const uint32_t blocks = left > 0 ? static_cast<uint32_t>(left / 8) : 0;
  if (blocks > kMaxTmmbBlocks) {
    parser.Iterate();
    return;
  }
  record->VerifyAndAllocateBoundingSet(blocks);
  RTCPPacketType kind = parser.Iterate();
  while (kind == RTCPUtility::kRtcpTmmbnItemCode) {
    const RTCPUtility::RTCPPacketRTPFBTMMBItem& item = parser.Packet().TMMBNItem;
    // A TMMBN item beyond the room made for the announced blocks is dropped.
    if (record->tmmbnBoundingSet.lengthOfSet() < record->tmmbnBoundingSet.sizeOfSet())
      record->tmmbnBoundingSet.AddEntry(item.MaxTotalMediaBitRate, item.MeasuredOverhead, item.SSRC);
    kind = parser.Iterate();
  }
}

void RTCPReceiver::HandleSRReq(Parser& parser, PacketInfo& info) {
  if (sending_) info.rtcpPacketTypeFlags |= kFlagSrReq;
  parser.Iterate();
}

void RTCPReceiver::HandlePLI(Parser& parser, PacketInfo& info) {
  if (parser.Packet().PLI.MediaSSRC == ssrc_ && sending_) {
    TraceEventInstant(RtpCategory(), "PLI");
    info.rtcpPacketTypeFlags |= kFlagPli;
  }
  parser.Iterate();
}

// With several items in one packet, the picture id of the last one is what TriggerCallbacks passes
// on.
void RTCPReceiver::HandleSLI(Parser& parser, PacketInfo& info) {
  RTCPPacketType kind = parser.Iterate();
  while (kind == RTCPUtility::kRtcpPsfbSliItemCode) {
    if (sending_) {
      info.rtcpPacketTypeFlags |= kFlagSli;
      info.sliPictureId = parser.Packet().SLIItem.PictureId;
    }
    kind = parser.Iterate();
  }
}

void RTCPReceiver::HandleRPSI(Parser& parser, PacketInfo& info) {
  if (parser.Iterate() != RTCPUtility::kRtcpPsfbRpsiCode) return;
  if (!sending_) {
    parser.Iterate();
    return;
  }
  info.rtcpPacketTypeFlags |= kFlagRpsi;
  const RTCPUtility::RTCPPacketPSFBRPSI& rpsi = parser.Packet().RPSI;
  // The picture id is read in whole bytes, so a bit count that is not a multiple of 8 can't be
  // decoded here.
  if (rpsi.NumberOfValidBits % 8 != 0) {
    parser.Iterate();
    return;
  }
  // Never past the bit string, whatever the count says.
  uint32_t n = static_cast<uint8_t>(rpsi.NumberOfValidBits / 8);
  if (n > static_cast<uint32_t>(kRtcpRpsiMaxBitString)) n = kRtcpRpsiMaxBitString;
  uint64_t picture_id = 0;
  // Each byte carries seven bits of the id, highest group first, and its top bit is masked off.
  // The loop shifts after every byte but the last, which is added below without a shift: 0x81 0x02
  // gives 1 * 128 + 2 = 130.
  for (uint32_t i = 0; i + 1 < n; ++i) {
    picture_id += rpsi.NativeBitString[i] & 0x7F;
    picture_id <<= 7;
  }
  if (n > 0) picture_id += rpsi.NativeBitString[n - 1] & 0x7F;
  info.rpsiPictureId = picture_id;
}

// As with SLI, each item overwrites the one before, so info ends with the jitter of the last item.
void RTCPReceiver::HandleIJ(Parser& parser, PacketInfo& info) {
  RTCPPacketType kind = parser.Iterate();
  while (kind == RTCPUtility::kRtcpExtendedIjItemCode) {
    if (sending_) {
      info.rtcpPacketTypeFlags |= kFlagIj;
      info.interArrivalJitter = parser.Packet().ExtendedJitterReportItem.Jitter;
    }
    kind = parser.Iterate();
  }
}

// Asks for a key frame, filtering repeats by the sequence number and time kept in the sender's
// record. The record is looked up before the parser leaves the header, which holds the sender's
// SSRC.
void RTCPReceiver::HandleFIR(Parser& parser, PacketInfo& info) {
  ReceiveInfo* record = GetReceiveInformation(parser.Packet().FIR.SenderSSRC);
  RTCPPacketType kind = parser.Iterate();
  while (kind == RTCPUtility::kRtcpPsfbFirItemCode) {
    if (sending_) {
      const RTCPUtility::RTCPPacketPSFBFIRItem& item = parser.Packet().FIRItem;
      // An item with SSRC 0 is accepted as if it were addressed to us.
      if (item.SSRC == 0 || item.SSRC == ssrc_) {
        // Without a record there is nothing to compare with, so every such request goes through.
        if (record == nullptr) {
          info.rtcpPacketTypeFlags |= kFlagFir;
        } else if (item.CommandSequenceNumber != record->lastFIRSequenceNumber) {
          const int64_t now = clock_->TimeInMilliseconds();
          // A request that comes too early is ignored without storing its number. If the remote
          // repeats it later, it still counts as new: refused 10 ms after the last one, the same
          // number is accepted at 30 ms.
          if (now - record->lastFIRRequest > kMinFirIntervalMs) {
            record->lastFIRRequest = now;
            record->lastFIRSequenceNumber = item.CommandSequenceNumber;
            info.rtcpPacketTypeFlags |= kFlagFir;
          }
        }
      }
    }
    kind = parser.Iterate();
  }
}

// Of the application-defined feedback, REMB is the one form used. The early returns need no
// further Iterate, because the parser already stands on the next kind and the main walk picks it
// up from there.
void RTCPReceiver::HandlePsfbApp(Parser& parser, PacketInfo& info) {
  const RTCPUtility::RTCPPacketFeedback& fb = parser.Packet().PSFBAPP;
  const uint32_t sender_ssrc = fb.SenderSSRC;
  Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv PSFB(SSRC=%lu mediaSSRC=%ld)",
             static_cast<unsigned long>(sender_ssrc), static_cast<long>(fb.MediaSSRC));
  RTCPPacketType kind = parser.Iterate();
  if (kind != RTCPUtility::kRtcpPsfbRembCode) return;
  kind = parser.Iterate();
  if (kind != RTCPUtility::kRtcpPsfbRembItemCode) return;
  if (sending_) {
    const RTCPUtility::RTCPPacketPSFBREMBItem& remb = parser.Packet().REMBItem;
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: recv REMB(bitrate=%lu mediaSSRC(num=%u first=%lu))",
               static_cast<unsigned long>(remb.BitRate), remb.NumberOfSSRCs,
               static_cast<unsigned long>(remb.SSRCs[0]));
    info.rtcpPacketTypeFlags |= kFlagRemb;
    // Replaces the SSRC left by an earlier report in the same compound packet, so that the
    // estimate is reported under its real sender. Callbacks for the other blocks of this packet
    // then see this SSRC too.
    info.remoteSSRC = remb.SenderSSRC;
    info.receiverEstimatedMaxBitrate = remb.BitRate;
    info.rembSsrcCount = remb.NumberOfSSRCs;
    // The whole array is copied whatever the count says; rembSsrcCount tells the reader how many
    // entries count.
    std::memcpy(info.rembSsrcs, remb.SSRCs, sizeof info.rembSsrcs);
    // A second copy stays in the remote's record, where RemoteReceived finds it after info is
    // gone. A remote without a record still reaches the bandwidth observer through info.
    if (ReceiveInfo* record = GetReceiveInformation(remb.SenderSSRC)) {
      record->rembReceived = true;
      record->rembBitrate = remb.BitRate;
      record->rembSsrcCount = remb.NumberOfSSRCs;
      std::memcpy(record->rembSsrcs, remb.SSRCs, sizeof record->rembSsrcs);
    }
  }
  parser.Iterate();
}

void RTCPReceiver::HandleAPP(Parser& parser, PacketInfo& info) {
  info.rtcpPacketTypeFlags |= kFlagApp;
  info.applicationSubType = parser.Packet().APP.SubType;
  info.applicationName = parser.Packet().APP.Name;
  parser.Iterate();
}

// Hands the bytes on for the application callback, and also picks out two known values for the
// remote's record. Those are matched by name and subtype together, and are dropped if the remote
// has no record yet.
void RTCPReceiver::HandleAPPItem(Parser& parser, PacketInfo& info) {
  const RTCPUtility::RTCPPacketAPPItem& item = parser.Packet().APPItem;
  info.AddApplicationData(item.Data, item.Size);
  // Eight value bytes are needed; a shorter item stores no value.
  if (item.Size >= 8) {
    if (item.Name == Name4('e', 'p', 'i', 'd') && item.SubType == 31) {
      if (ReceiveInfo* record = GetReceiveInformation(item.SenderSSRC)) {
        record->endpointId = ReadU64(item.Data);
        record->endpointIdReceived = true;
      }
    } else if (item.Name == Name4('q', 'u', 'o', 'r') && sending_ && item.SubType == 29) {
      if (ReceiveInfo* record = GetReceiveInformation(item.SenderSSRC)) {
        record->quorValue = ReadU64(item.Data);
        record->quorValueReceived = true;
      }
    }
  }
  parser.Iterate();
}

// Turns the flags of a finished walk into calls. It must not be entered with the receiver lock
// held, since it calls the owner and that may lead into the RTCP sender's lock. The owner is
// called before the feedback lock is taken, the observers while it is held.
void RTCPReceiver::TriggerCallbacks(PacketInfo& info) {
  const uint32_t flags = info.rtcpPacketTypeFlags;
  // Runs before any lock is taken here, because UpdateTmmbr takes the update, receiver and
  // feedback locks itself.
  if (flags & kFlagTmmbr) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SIG [RTCP] Incoming TMMBR to id:%d", id_);
    UpdateTmmbr();
  }
  // The SSRC is copied under its own lock and used later, so the receiver lock is not held while
  // observers run.
  uint32_t local_ssrc;
  {
    CriticalSectionScoped lock(receiver_lock_.get());
    local_ssrc = ssrc_;
  }
  if (flags & kFlagSrReq) owner_->OnRequestSendReport();
  if ((flags & kFlagNack) && !info.nackSequenceNumbers.empty()) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SIG [RTCP] Incoming NACK length:%d",
               static_cast<int>(info.nackSequenceNumbers.size()));
    owner_->OnReceivedNACK(info.nackSequenceNumbers);
  }
  CriticalSectionScoped lock(feedback_lock_.get());
  if (intra_frame_callback_ != nullptr) {
    // PLI and FIR ask for the same thing, so a packet with both causes one key frame request. The
    // trace line then names the PLI.
    if (flags & (kFlagPli | kFlagFir)) {
      if (flags & kFlagPli) {
        Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SIG [RTCP] Incoming PLI from SSRC:0x%x", info.remoteSSRC);
      } else {
        Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "SIG [RTCP] Incoming FIR from SSRC:0x%x", info.remoteSSRC);
      }
      intra_frame_callback_->OnReceivedIntraFrameRequest(local_ssrc);
    }
    if (flags & kFlagSli) intra_frame_callback_->OnReceivedSLI(local_ssrc, info.sliPictureId);
    if (flags & kFlagRpsi) intra_frame_callback_->OnReceivedRPSI(local_ssrc, info.rpsiPictureId);
  }
  if (bandwidth_callback_ != nullptr) {
    if (flags & kFlagRemb) bandwidth_callback_->OnReceivedRemb(info.remoteSSRC, info.receiverEstimatedMaxBitrate);
    if ((flags & (kFlagSr | kFlagRr)) && info.reportBlock) {
      bandwidth_callback_->OnReceivedReportBlock(info.remoteSSRC, info.fractionLost, info.roundTripTime,
                                                 info.lastReceivedExtendedHighSeqNum,
                                                 static_cast<uint32_t>(clock_->TimeInMilliseconds()));
    }
  }
  if (feedback_callback_ != nullptr) {
    if (flags & kFlagSr) {
      feedback_callback_->OnReceivedSenderReport(id_, info.remoteSSRC, info.ntp_secs, info.ntp_frac,
                                                 info.rtp_timestamp);
    } else {
      feedback_callback_->OnReceivedReceiverReport(id_, info.remoteSSRC);
    }
    // The metric and the application data below are pointers into objects that info owns. An
    // observer that needs them after the call has to copy them.
    if (flags & kFlagXrVoip) feedback_callback_->OnReceivedVoipMetric(id_, info.VoIPMetric.get());
    if (flags & kFlagApp) {
      feedback_callback_->OnReceivedApp(id_, info.applicationSubType, info.applicationName, info.applicationLength,
                                        info.applicationData.get());
    }
  }
}

// ---- records ----

RTCPReceiver::ReceiveInfo* RTCPReceiver::CreateReceiveInformation(uint32_t ssrc) {
  auto it = receive_infos_.find(ssrc);
  if (it != receive_infos_.end()) return it->second.get();
  if (receive_infos_.size() >= kMaxRemoteRecords) DropOldestReceiveInformation();
  TraceRemote("add", ssrc);
  return receive_infos_.emplace(ssrc, std::make_unique<ReceiveInfo>()).first->second.get();
}

// Makes room by removing the remote with the earliest time of last report, together with its
// report block and CNAME. The chosen remote is passed over; if it is the sole entry, nothing is
// dropped.
void RTCPReceiver::DropOldestReceiveInformation() {
  auto oldest = receive_infos_.end();
  for (auto it = receive_infos_.begin(); it != receive_infos_.end(); ++it) {
    if (it->first == remote_ssrc_) continue;
    // Timed out or said BYE (time 0) before any that still reports.
    if (oldest == receive_infos_.end() || it->second->lastTimeReceived < oldest->second->lastTimeReceived) oldest = it;
  }
  if (oldest == receive_infos_.end()) return;
  // Copied first, because the iterator can't be read any more once its entry is erased.
  const uint32_t ssrc = oldest->first;
  TraceRemote("drop", ssrc);
  report_blocks_.erase(ssrc);
  cnames_.erase(ssrc);
  receive_infos_.erase(oldest);
}

// Limits the lines about remotes coming and going, so that a stream of new SSRCs can't flood the
// trace. Lines past the limit are counted, and the count is printed by the first call in a later
// window.
void RTCPReceiver::TraceRemote(const char* what, uint32_t ssrc) {
  const int64_t now = clock_->TimeInMilliseconds();
  // The window also restarts if the clock has gone backwards; otherwise the trace would stay quiet
  // until the old time was reached again.
  if (now - remote_trace_window_ms_ >= 1000 || now < remote_trace_window_ms_) {
    if (remote_trace_suppressed_ != 0) {
      Trace::Add(kTraceCritical, kTraceRtpRtcp, id_, "RTCP: send remote(%lu more lines left out)",
                 static_cast<unsigned long>(remote_trace_suppressed_));
    }
    remote_trace_window_ms_ = now;
    remote_trace_lines_ = 0;
    remote_trace_suppressed_ = 0;
  }
  if (remote_trace_lines_ >= kRemoteTraceLinesPerSecond) {
    ++remote_trace_suppressed_;
    return;
  }
  ++remote_trace_lines_;
  Trace::Add(kTraceCritical, kTraceRtpRtcp, id_, "RTCP: send remote(%s ssrc=%lu)", what, static_cast<unsigned long>(ssrc));
}

RTCPReceiver::ReceiveInfo* RTCPReceiver::GetReceiveInformation(uint32_t ssrc) {
  auto it = receive_infos_.find(ssrc);
  return it == receive_infos_.end() ? nullptr : it->second.get();
}

// Among the handlers just the sender and receiver report calls this. A remote that sends other
// feedback but no reports is therefore still timed out.
void RTCPReceiver::UpdateReceiveInformation(ReceiveInfo* info) {
  info->lastTimeReceived = clock_->TimeInMilliseconds();
}

// Has no size limit of its own. UpdateReportBlock calls it when the same SSRC has a remote record,
// and those are capped; a new caller must keep to that.
RTCPReceiver::ReportBlockInfo* RTCPReceiver::CreateReportBlockInformation(uint32_t ssrc) {
  auto it = report_blocks_.find(ssrc);
  if (it != report_blocks_.end()) return it->second.get();
  return report_blocks_.emplace(ssrc, std::make_unique<ReportBlockInfo>()).first->second.get();
}

RTCPReceiver::ReportBlockInfo* RTCPReceiver::GetReportBlockInformation(uint32_t ssrc) const {
  auto it = report_blocks_.find(ssrc);
  return it == report_blocks_.end() ? nullptr : it->second.get();
}

// Has its own cap, since CNAMEs are also stored for sources without a remote record. The entry not
// updated for longest goes first, but not that of the chosen remote.
RTCPReceiver::CnameInformation* RTCPReceiver::CreateCnameInformation(uint32_t ssrc) {
  auto it = cnames_.find(ssrc);
  if (it != cnames_.end()) return it->second.get();
  if (cnames_.size() >= kMaxRemoteRecords) {
    auto oldest = cnames_.end();
    for (auto c = cnames_.begin(); c != cnames_.end(); ++c) {
      if (c->first == remote_ssrc_) continue;
      if (oldest == cnames_.end() || c->second->lastUpdated < oldest->second->lastUpdated) oldest = c;
    }
    if (oldest != cnames_.end()) cnames_.erase(oldest);
  }
  return cnames_.emplace(ssrc, std::make_unique<CnameInformation>()).first->second.get();
}

// ---- state and statistics ----

bool RTCPReceiver::UpdateRemoteTimers() {
  // Returns true when a remote timed out in this call and lost its TMMBR requests, meaning that
  // the bounding set should be worked out again.
  CriticalSectionScoped lock(receiver_lock_.get());
  const int64_t now = clock_->TimeInMilliseconds();
  bool update_bounding_set = false;
  for (auto it = receive_infos_.begin(); it != receive_infos_.end();) {
    ReceiveInfo* record = it->second.get();
    const uint32_t ssrc = it->first;
    // Removal takes two calls. The first one past the timeout clears the requests, sets the time
    // to zero and marks the record; the next finds time zero with the mark and erases it with its
    // report block and CNAME. A report arriving in between sets the time again and keeps the
    // record.
    if (record->lastTimeReceived != 0) {
      if (now - record->lastTimeReceived > RTCPHelp::kRtcpReceiveTimeoutMs) {
        record->tmmbrSet.ClearSet();
        record->_tmmbrSetTimeouts.clear();
        record->lastTimeReceived = 0;
        record->readyForDelete = true;
        update_bounding_set = true;
        TraceRemote("timeout", ssrc);
      }
      ++it;
    } else if (record->readyForDelete) {
      TraceRemote("remove", ssrc);
      report_blocks_.erase(ssrc);
      cnames_.erase(ssrc);
      it = receive_infos_.erase(it);
    } else {
      ++it;
    }
  }
  // A CNAME without a remote record expires after the same silence.
  for (auto it = cnames_.begin(); it != cnames_.end();) {
    if (receive_infos_.count(it->first) == 0 && now - it->second->lastUpdated > RTCPHelp::kRtcpReceiveTimeoutMs) {
      it = cnames_.erase(it);
    } else {
      ++it;
    }
  }
  return update_bounding_set;
}

// True once when no report block about our stream has come for three intervals. With an interval
// of 5000 ms and the last block at 1000, it fires after 16000. Setting the time to zero then keeps
// it quiet until the next block arrives.
bool RTCPReceiver::RrTimeout(int64_t interval_ms) {
  CriticalSectionScoped lock(receiver_lock_.get());
  if (last_rr_ms_ == 0) return false;
  if (clock_->TimeInMilliseconds() > last_rr_ms_ + 3 * interval_ms) {
    last_rr_ms_ = 0;
    return true;
  }
  return false;
}

// Works like RrTimeout, but watches for progress in the highest sequence number reported, so it
// can fire even though reports keep coming.
bool RTCPReceiver::RrSequenceNumberTimeout(int64_t interval_ms) {
  CriticalSectionScoped lock(receiver_lock_.get());
  if (last_increased_sequence_number_ms_ == 0) return false;
  if (clock_->TimeInMilliseconds() > last_increased_sequence_number_ms_ + 3 * interval_ms) {
    last_increased_sequence_number_ms_ = 0;
    return true;
  }
  return false;
}

int32_t RTCPReceiver::SetPacketTimeout(uint32_t timeout_ms) {
  CriticalSectionScoped lock(receiver_lock_.get());
  packet_timeout_ms_ = timeout_ms;
  return 0;
}

// Reports silence on all RTCP, once per gap: clearing the time disarms the check until the next
// packet. A timeout setting of 0 turns it off. The callback runs after the receiver lock is
// released.
void RTCPReceiver::PacketTimeout() {
  bool timed_out = false;
  {
    CriticalSectionScoped lock(receiver_lock_.get());
    if (packet_timeout_ms_ == 0 || last_received_ms_ == 0) return;
    if (clock_->TimeInMilliseconds() - last_received_ms_ > packet_timeout_ms_) {
      last_received_ms_ = 0;
      timed_out = true;
    }
  }
  CriticalSectionScoped lock(feedback_lock_.get());
  if (timed_out && feedback_callback_ != nullptr) feedback_callback_->OnRtcpTimeout(id_);
}

int64_t RTCPReceiver::LastReceivedTime() const {
  CriticalSectionScoped lock(receiver_lock_.get());
  return last_received_ms_;
}

// Gives -1 when no remote is known, and 0 when the known ones have all timed out but are not yet
// removed.
int64_t RTCPReceiver::LastRemoteReportTime() const {
  CriticalSectionScoped lock(receiver_lock_.get());
  int64_t last = -1;
  for (const auto& entry : receive_infos_) last = std::max(last, entry.second->lastTimeReceived);
  return last;
}

// Fails with -1 until the remote has sent a report block about our stream, and again after its BYE
// or timeout removal. Each output may be null if it isn't wanted.
int32_t RTCPReceiver::RTT(uint32_t remote_ssrc, uint16_t* rtt, uint16_t* avg_rtt, uint16_t* min_rtt,
                          uint16_t* max_rtt) const {
  CriticalSectionScoped lock(receiver_lock_.get());
  const ReportBlockInfo* block = GetReportBlockInformation(remote_ssrc);
  if (block == nullptr) return -1;
  if (rtt) *rtt = block->RTT;
  if (avg_rtt) *avg_rtt = block->avgRTT;
  if (min_rtt) *min_rtt = block->minRTT;
  if (max_rtt) *max_rtt = block->maxRTT;
  return 0;
}

// Clears the round-trip values and leaves the loss and jitter of the block in place.
int32_t RTCPReceiver::ResetRTT(uint32_t remote_ssrc) {
  CriticalSectionScoped lock(receiver_lock_.get());
  ReportBlockInfo* block = GetReportBlockInformation(remote_ssrc);
  if (block == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "\tfailed to GetReportBlockInformation(%u)", remote_ssrc);
    return -1;
  }
  block->RTT = 0;
  block->avgRTT = 0;
  block->minRTT = 0;
  block->maxRTT = 0;
  return 0;
}

// Sets a round-trip time from elsewhere for use while nothing has been measured. It is refused
// once any report block exists, and the RTT getter without arguments then gives 0, so callers have
// to read the measured value per remote.
int32_t RTCPReceiver::SetRtt(uint16_t rtt) {
  CriticalSectionScoped lock(receiver_lock_.get());
  if (!report_blocks_.empty()) return -1;
  rtt_ms_ = rtt;
  return 0;
}

uint16_t RTCPReceiver::RTT() const {
  CriticalSectionScoped lock(receiver_lock_.get());
  return report_blocks_.empty() ? rtt_ms_ : 0;
}

// Succeeds even before the first sender report, in which case the arrival time is zero. Callers
// who need to tell the difference can use SenderInfoReceived.
int32_t RTCPReceiver::NTP(uint32_t* received_ntp_secs, uint32_t* received_ntp_frac, uint32_t* rtcp_arrival_time_secs,
                          uint32_t* rtcp_arrival_time_frac, uint32_t* rtcp_timestamp) const {
  CriticalSectionScoped lock(receiver_lock_.get());
  if (received_ntp_secs) *received_ntp_secs = remote_sender_info_.NTPseconds;
  if (received_ntp_frac) *received_ntp_frac = remote_sender_info_.NTPfraction;
  if (rtcp_arrival_time_secs) *rtcp_arrival_time_secs = last_received_sr_ntp_secs_;
  if (rtcp_arrival_time_frac) *rtcp_arrival_time_frac = last_received_sr_ntp_frac_;
  if (rtcp_timestamp) *rtcp_timestamp = remote_sender_info_.RTPtimeStamp;
  return 0;
}

int32_t RTCPReceiver::SenderInfoReceived(SenderInfo* sender_info) const {
  if (sender_info == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SenderInfoReceived");
    return -1;
  }
  CriticalSectionScoped lock(receiver_lock_.get());
  // Zero seconds means no report since the start or since the last SetRemoteSSRC.
  if (last_received_sr_ntp_secs_ == 0) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "%s No received SR", "SenderInfoReceived");
    return -1;
  }
  *sender_info = remote_sender_info_;
  return 0;
}

// Appends to the list and does not clear it, so a list used again still holds its earlier entries.
int32_t RTCPReceiver::StatisticsReceived(std::list<RTCPReportBlock>* receive_blocks) const {
  assert(receive_blocks);
  CriticalSectionScoped lock(receiver_lock_.get());
  for (const auto& entry : report_blocks_) receive_blocks->push_back(entry.second->remoteReceiveBlock);
  return 0;
}

// The buffer must hold RTCP_CNAME_SIZE bytes. The result is terminated in the same way as in
// HandleSDES, and the buffer is left untouched if the name is unknown.
int32_t RTCPReceiver::CNAME(uint32_t remote_ssrc, char c_name[RTCP_CNAME_SIZE]) const {
  assert(c_name);
  CriticalSectionScoped lock(receiver_lock_.get());
  auto it = cnames_.find(remote_ssrc);
  if (it == cnames_.end()) return -1;
  c_name[RTCP_CNAME_SIZE - 1] = 0;
  strncpy(c_name, it->second->name, RTCP_CNAME_SIZE - 1);
  return 0;
}

// Takes a snapshot of all remote records. Each group of values is copied along with a valid flag,
// so a value never received can be told from a real zero. A source with a CNAME but no record is
// not listed.
int32_t RTCPReceiver::RemoteReceived(std::map<uint32_t, RemoteRtcpStat>* remotes) const {
  assert(remotes);
  CriticalSectionScoped lock(receiver_lock_.get());
  for (const auto& entry : receive_infos_) {
    const ReceiveInfo& r = *entry.second;
    RemoteRtcpStat stat;
    if (r.rembReceived) {
      stat.rembValid = true;
      stat.rembBitrate = r.rembBitrate;
      stat.rembSsrcCount = r.rembSsrcCount;
      std::memcpy(stat.rembSsrcs, r.rembSsrcs, sizeof stat.rembSsrcs);
    }
    if (r.endpointIdReceived) {
      stat.endpointIdValid = true;
      stat.endpointId = r.endpointId;
    }
    if (r.quorValueReceived) {
      stat.quorValid = true;
      stat.quorValue = r.quorValue;
    }
    if (r.fractionLostKnown) {
      stat.lossValid = true;
      stat.fractionLost = r.fractionLost;
    }
    if (r.rttKnown) {
      stat.rttValid = true;
      stat.avgRtt = r.avgRTT;
    }
    auto cname = cnames_.find(entry.first);
    if (cname != cnames_.end()) {
      stat.cnameValid = true;
      strncpy(stat.cname, cname->second->name, RTCP_CNAME_SIZE - 1);
      stat.cname[RTCP_CNAME_SIZE - 1] = 0;
    }
    // emplace leaves an existing entry for the same SSRC as it was, so pass an empty map to get
    // fresh values.
    remotes->emplace(entry.first, stat);
  }
  return 0;
}

// Gives the length of the bounding set announced by the chosen remote, or -1 if that remote has no
// record. tmmbr_owner is set to true when our SSRC is in the set but is not set to false
// otherwise, so the caller has to initialise it. It is also left alone when bounding_set_rec is
// null.
int32_t RTCPReceiver::BoundingSet(bool* tmmbr_owner, TmmbrSet* bounding_set_rec) {
  CriticalSectionScoped lock(receiver_lock_.get());
  ReceiveInfo* record = GetReceiveInformation(remote_ssrc_);
  if (record == nullptr) return -1;
  const uint32_t length = record->tmmbnBoundingSet.lengthOfSet();
  if (length > 0 && bounding_set_rec != nullptr) {
    // Asks for one entry more than is filled here, leaving the last one free.
    bounding_set_rec->AllocateAndClear(length + 1);
    for (uint32_t i = 0; i < length; ++i) {
      if (record->tmmbnBoundingSet.SsrcAt(i) == ssrc_ && tmmbr_owner != nullptr) *tmmbr_owner = true;
      bounding_set_rec->SetEntry(i, record->tmmbnBoundingSet.BitrateAt(i), record->tmmbnBoundingSet.PacketOH(i),
                                 record->tmmbnBoundingSet.SsrcAt(i));
    }
  }
  return static_cast<int32_t>(length);
}

// Has two uses. With a null candidate_set it returns the number of stored requests, which the
// caller uses to size the set. With a set it copies requests from index accumulated_size on and
// returns the index after the last one. Without any remote it returns -1.
int32_t RTCPReceiver::TMMBRReceived(uint32_t size, uint32_t accumulated_size, TmmbrSet* candidate_set) {
  CriticalSectionScoped lock(receiver_lock_.get());
  if (receive_infos_.empty()) return -1;
  if (candidate_set == nullptr) {
    uint32_t sum = 0;
    for (const auto& entry : receive_infos_) sum += entry.second->tmmbrSet.lengthOfSet();
    return static_cast<int32_t>(sum);
  }
  uint32_t n = accumulated_size;
  const int64_t now = clock_->TimeInMilliseconds();
  // The bound on n matters because the lock is free between counting and filling: requests that
  // arrived meanwhile must not run past the size allocated.
  for (auto it = receive_infos_.begin(); it != receive_infos_.end() && n < size; ++it) {
    ReceiveInfo* record = it->second.get();
    // The index moves on after a copy or a refusal, but stays when an entry was removed. With
    // three entries and the second one stale, i goes 0, 1, 1 and two entries are copied.
    for (uint32_t i = 0; i < record->tmmbrSet.lengthOfSet() && n < size;) {
      const uint32_t before = record->tmmbrSet.lengthOfSet();
      if (record->GetTMMBRSet(i, n, candidate_set, now) == 0) {
        ++n;
        ++i;
      } else if (record->tmmbrSet.lengthOfSet() == before) {
        ++i;  // not removed: move on
      }
      // A removed stale entry: entry i is now the next one.
    }
  }
  return static_cast<int32_t>(n);
}

// Works out the limits that all remotes together put on our sending rate and passes the result to
// the owner. It must be called without the receiver lock, which TMMBRReceived takes for each of
// its two calls.
int32_t RTCPReceiver::UpdateTmmbr() {
  // One update at a time from start to end: the candidate set is sized,
  // filled, searched and its bounding set handed on under this lock.
  CriticalSectionScoped update(tmmbr_update_lock_.get());
  // Zero or -1 means there are no requests. The calculation still goes ahead with an empty
  // candidate set, so that the owner learns when the last limit has gone.
  const int32_t size = TMMBRReceived(0, 0, nullptr);
  TmmbrSet* candidates;
  if (size > 0) {
    candidates = AllocateCandidateSet(static_cast<uint32_t>(size));
    TMMBRReceived(static_cast<uint32_t>(size), 0, candidates);
  } else {
    candidates = AllocateCandidateSet(0);
  }
  (void)candidates;
  TmmbrSet* bounding_set = nullptr;
  const int32_t found = FindTMMBRBoundingSet(bounding_set);
  if (found == -1) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Failed to find TMMBR bounding set.");
    return -1;
  }
  // Called with the receiver lock free, because the owner may enter the RTCP sender here. A null
  // set tells it that no limit is in force.
  owner_->SetTMMBN(found > 0 ? bounding_set : nullptr);
  if (found == 0) return 0;
  uint32_t min_bitrate_kbit = 0;
  if (CalcMinBitrate(&min_bitrate_kbit)) {
    CriticalSectionScoped lock(feedback_lock_.get());
    if (bandwidth_callback_ != nullptr)
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "Set TMMBR request:%d kbps", static_cast<int>(min_bitrate_kbit));
  }
  return 0;
}

}  // namespace webrtc
