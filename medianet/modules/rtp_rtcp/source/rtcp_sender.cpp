/*
 * Builds outgoing RTCP packets and hands them to the registered transport. Settings are stored
 * ahead of time, and SendRTCP turns them and the caller's flags into packets by running the Build
 * methods in a fixed order over one buffer, with a shared write position that moves past what was
 * written. Reception statistics come from owner_ before lock_ is taken, while send counts, payload
 * type and bounding set are asked for during building. BuildSR notes the time of a sender report
 * in a ring, where SendTimeOfReport can find it again.
 */
#include "modules/rtp_rtcp/source/rtcp_sender.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/trace.h"
#include "kit/trace_event.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/rtp_rtcp/source/scoped_lock.h"

namespace webrtc {

namespace rtcp_sender_cc {

// The category is looked up on the first call and kept in a function-local static, so later calls
// cost no lookup. The language runs that initialisation once even when several threads arrive
// together.
const TraceEventCategory* Category() {
  static const TraceEventCategory* const category = TraceEventGetCategory("webrtc_rtp");
  return category;
}

// Middle 32 bits of an NTP time (the LSR of RFC 3550).
uint32_t MiddleNtp(uint32_t seconds, uint32_t fraction) { return (seconds << 16) + (fraction >> 16); }

// Keeps the low 32 bits of the millisecond time, so the value wraps after about 49.7 days.
// Differences between two such times have to be taken in unsigned 32-bit arithmetic.
uint32_t NtpMs(uint32_t seconds, uint32_t fraction) { return static_cast<uint32_t>(NtpToMs(seconds, fraction)); }

// One report block: source, loss, extended highest sequence number,
// jitter, LSR, DLSR.
void WriteReportBlock(uint8_t* at, uint32_t source, const RTCPReportBlock& block) {
  // Writes 24 bytes. The source comes in as its own argument, so the SSRC fields inside block are
  // not read and need not be filled in.
  WriteU32BigEndian(at, source);
  at[4] = block.fractionLost;
  WriteU24BigEndian(at + 5, block.cumulativeLost);
  WriteU32BigEndian(at + 8, block.extendedHighSeqNum);
  WriteU32BigEndian(at + 12, block.jitter);
  WriteU32BigEndian(at + 16, block.lastSR);
  WriteU32BigEndian(at + 20, block.delaySinceLastSR);
}

// Exponent and 17-bit mantissa of a TMMBR/TMMBN bit rate with the 9-bit
// overhead (RFC 5104 section 4.2.1.1).
void WriteTmmbItem(uint8_t* at, uint32_t ssrc, uint32_t kbps, uint32_t overhead) {
  // Widened to 64 bits before the multiplication, because 4294968 kbit/s or more times 1000 no
  // longer fits 32 bits.
  const uint64_t bitrate = static_cast<uint64_t>(kbps) * 1000;
  uint32_t exponent = 0;
  while (exponent < 63 && bitrate > (static_cast<uint64_t>(0x1FFFF) << exponent)) ++exponent;
  // The loop above stops at the smallest exponent that brings the rate down to 17 bits. For 1000
  // kbit/s, 131071 << 2 is 524284 and too small, 131071 << 3 is 1048568 and enough, so the
  // exponent is 3 and the mantissa 1000000 >> 3 = 125000. Bits shifted out are lost, so the rate
  // sent is never above the one asked for.
  const uint32_t mantissa = static_cast<uint32_t>(bitrate >> exponent) & 0x1FFFF;
  WriteU32BigEndian(at, ssrc);
  // The fields of 6, 17 and 9 bits straddle the bytes: the top two mantissa bits share a byte with
  // the exponent, and the lowest seven share one with the top bit of the overhead. Exponent 3 and
  // mantissa 125000 give 12 + 3 = 15 here.
  at[4] = static_cast<uint8_t>((exponent << 2) + ((mantissa >> 15) & 0x03));
  at[5] = static_cast<uint8_t>(mantissa >> 7);
  at[6] = static_cast<uint8_t>(((mantissa & 0x7F) << 1) + ((overhead >> 8) & 0x01));
  at[7] = static_cast<uint8_t>(overhead);
}

// The chunk of one CNAME at pos: SSRC, item 1, length, text, 1..4 zeros.
void WriteCnameChunk(uint8_t* buffer, int& pos, uint32_t ssrc, const char* name, size_t length) {
  WriteU32BigEndian(buffer + pos, ssrc);
  pos += 4;
  buffer[pos++] = 1;
  buffer[pos++] = static_cast<uint8_t>(length);
  std::memcpy(buffer + pos, name, length);
  pos += static_cast<int>(length);
  // At least one zero is needed to end the item list, so a text that ends on a 4-byte boundary
  // gets four. A 5-byte name makes 11 bytes and gets one zero, a 6-byte name makes 12 and gets
  // four. pos has to be a multiple of 4 on entry for this to agree with CnameChunkSize.
  int zeros = 4 - (pos % 4);
  for (int i = 0; i < zeros; ++i) buffer[pos++] = 0;
}

// Clears a packet buffer. Out of line, so that the clearing of the whole
// 1,500 bytes is the C library's vector loop and not an inlined string
// store, which took as long as the rest of a short report's assembly.
__attribute__((noinline)) void ClearPacket(uint8_t* buffer, size_t size) { std::memset(buffer, 0, size); }

int CnameChunkSize(size_t length) {
  // Has to give exactly what WriteCnameChunk writes: RebuildMixedChunks sizes its buffer from it
  // and BuildSDEC checks the packet space with it. A 6-byte name gives 12 + 4 = 16.
  const int body = 4 + 2 + static_cast<int>(length);
  return body + (4 - body % 4);
}

// Text form of the numbers written: runs as first-last, items separated
// by commas ("1-3,5,7-8").
std::string NackText(const uint16_t* list, int count) {
  std::string text;
  int i = 0;
  while (i < count) {
    // A run continues while the next number is one higher in 16 bits, so 65535 followed by 0 stays
    // in one run and reads "65535-0".
    int j = i;
    while (j + 1 < count && static_cast<uint16_t>(list[j] + 1) == list[j + 1]) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(list[i]);
    if (j > i) text += '-' + std::to_string(list[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace rtcp_sender_cc

using rtcp_sender_cc::Category;

// The method starts as off, so SendRTCP refuses to work until SetRTCPStatus chooses one. clock and
// owner are kept as plain pointers and are not freed by the destructor, so they have to outlive
// this object.
RTCPSender::RTCPSender(int32_t id, bool audio, Clock* clock, RtcpSenderOwner* owner)
    : id_(id),
      audio_(audio),
      clock_(clock),
      method_(kRtcpMethodOff),
      owner_(owner),
      transport_(nullptr),
      lock_(CriticalSectionWrapper::CreateCriticalSection()),
      sending_(false),
      send_tmmbn_(false),
      remb_enabled_(false),
      remb_data_set_(false),
      tmmbr_enabled_(false),
      ij_enabled_(false),
      next_report_ms_(0),
      start_timestamp_(0),
      last_rtp_timestamp_(0),
      last_capture_ms_(-1),
      ssrc_(0),
      remote_ssrc_(0),
      cname_(),
      stored_blocks_(),
      stored_ssrcs_(),
      stored_count_(0),
      camera_delay_ms_(0),
      last_sr_ntp_(),
      last_sr_ms_(),
      sr_newest_(0),
      csrc_count_(0),
      csrcs_(),
      include_csrcs_(true),
      fir_sequence_number_(0),
      remb_ssrc_count_(0),
      remb_ssrc_capacity_(0),
      remb_bitrate_(0),
      tmmbr_send_kbps_(0),
      tmmbr_overhead_(0),
      app_pending_(false),
      app_subtype_(0),
      app_name_(0),
      app_length_(0),
      xr_voip_pending_(false),
      xr_voip_metric_(),
      nack_count_(0),
      pli_count_(0),
      fir_count_(0),
      rsq_extra_word_(0),
      rsq_extra_half_word_(0) {
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s created", "RTCPSender");
}

RTCPSender::~RTCPSender() {
  stored_count_ = 0;
  mixed_cnames_.clear();
  Trace::Add(kTraceMemory, kTraceRtpRtcp, id_, "%s deleted", "~RTCPSender");
}

// ---- configuration ----

int32_t RTCPSender::SetTransport(Transport* transport) {
  // Stored without lock_. The release order pairs with the acquire loads in the send methods, so a
  // sending thread sees the transport as it was set up before this call. The pointer is not owned
  // and must stay valid while a send that has loaded it is running.
  transport_.store(transport, std::memory_order_release);
  return 0;
}

// Returns to the off state. The transport is dropped too, so SetTransport has to come after Init.
// Stored report blocks, mixed CNAMEs and include_csrcs_ are left as they are. Clearing
// remb_data_set_ keeps an earlier estimate from joining compound packets until SetREMBData is
// called again.
int32_t RTCPSender::Init() {
  ScopedLock lock(lock_.get());
  method_ = kRtcpMethodOff;
  transport_.store(nullptr, std::memory_order_release);
  sending_ = false;
  send_tmmbn_ = false;
  remb_enabled_ = false;
  remb_data_set_ = false;
  tmmbr_enabled_ = false;
  ij_enabled_ = false;
  app_pending_ = false;
  xr_voip_pending_ = false;
  ssrc_ = 0;
  remote_ssrc_ = 0;
  last_rtp_timestamp_ = 0;
  last_capture_ms_ = -1;
  start_timestamp_ = 0xFFFFFFFFu;
  next_report_ms_ = 0;
  camera_delay_ms_ = 0;
  fir_sequence_number_ = 0;
  tmmbr_send_kbps_ = 0;
  csrc_count_ = 0;
  app_data_.reset();
  app_length_ = 0;
  app_subtype_ = 0;
  app_name_ = 0;
  xr_voip_metric_ = VoipMetricRecord();
  std::memset(cname_, 0, sizeof(cname_));
  std::memset(last_sr_ntp_, 0, sizeof(last_sr_ntp_));
  std::memset(last_sr_ms_, 0, sizeof(last_sr_ms_));
  sr_newest_ = 0;
  nack_count_ = 0;
  pli_count_ = 0;
  fir_count_ = 0;
  return 0;
}

void RTCPSender::ChangeUniqueId(int32_t id) { id_ = id; }

RtcpMethod RTCPSender::Status() const {
  ScopedLock lock(lock_.get());
  return method_;
}

int32_t RTCPSender::SetRTCPStatus(RtcpMethod method) {
  ScopedLock lock(lock_.get());
  method_ = method;
  // Choosing a method puts the first report 500 ms ahead. Switching off leaves the time alone,
  // because ReportDueLocked answers false for the off state before it looks at it.
  if (method != kRtcpMethodOff) next_report_ms_ = clock_->TimeInMilliseconds() + 500;
  return 0;
}

bool RTCPSender::Sending() const {
  ScopedLock lock(lock_.get());
  return sending_;
}

int32_t RTCPSender::SetSendingStatus(bool sending) {
  // The BYE is decided under lock_ but sent after the lock is released, because SendRTCP takes it
  // itself. sending_ is already false by then, so in compound mode the BYE travels behind a
  // receiver report, not a sender report. Calling this with false when nothing was being sent
  // produces no BYE.
  bool send_bye = false;
  {
    ScopedLock lock(lock_.get());
    if (method_ != kRtcpMethodOff && sending_ && !sending) send_bye = true;
    sending_ = sending;
  }
  if (send_bye) return SendRTCP(kSendBye);
  return 0;
}

bool RTCPSender::REMB() const {
  ScopedLock lock(lock_.get());
  return remb_enabled_;
}

int32_t RTCPSender::SetREMBStatus(bool enable) {
  ScopedLock lock(lock_.get());
  remb_enabled_ = enable;
  return 0;
}

int32_t RTCPSender::SetREMBData(uint32_t bitrate, uint8_t number_of_ssrc, const uint32_t* ssrc) {
  if (number_of_ssrc > 0 && ssrc == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SetREMBData");
    return -1;
  }
  ScopedLock lock(lock_.get());
  remb_bitrate_ = bitrate;
  // The array grows but does not shrink: three SSRCs after five reuse the same storage, and
  // remb_ssrc_count_ alone tells how many entries are valid.
  if (number_of_ssrc > remb_ssrc_capacity_) {
    remb_ssrcs_.reset(new uint32_t[number_of_ssrc]);
    remb_ssrc_capacity_ = number_of_ssrc;
  }
  for (int i = 0; i < number_of_ssrc; ++i) remb_ssrcs_[i] = ssrc[i];
  remb_ssrc_count_ = number_of_ssrc;
  remb_data_set_ = true;
  return 0;
}

bool RTCPSender::TMMBR() const {
  ScopedLock lock(lock_.get());
  return tmmbr_enabled_;
}

int32_t RTCPSender::SetTMMBRStatus(bool enable) {
  ScopedLock lock(lock_.get());
  tmmbr_enabled_ = enable;
  return 0;
}

bool RTCPSender::IJ() const {
  ScopedLock lock(lock_.get());
  return ij_enabled_;
}

int32_t RTCPSender::SetIJStatus(bool enable) {
  ScopedLock lock(lock_.get());
  ij_enabled_ = enable;
  return 0;
}

void RTCPSender::SetStartTimestamp(uint32_t start_timestamp) {
  ScopedLock lock(lock_.get());
  start_timestamp_ = start_timestamp;
}

void RTCPSender::SetLastRtpTime(uint32_t rtp_timestamp, int64_t capture_time_ms) {
  ScopedLock lock(lock_.get());
  last_rtp_timestamp_ = rtp_timestamp;
  // A negative capture time means that the caller has none, and the current time takes its place.
  // BuildSR counts the age of last_rtp_timestamp_ from this value, so both are set in the same
  // locked step.
  last_capture_ms_ = capture_time_ms < 0 ? clock_->TimeInMilliseconds() : capture_time_ms;
}

void RTCPSender::SetSSRC(uint32_t ssrc) {
  ScopedLock lock(lock_.get());
  // Replacing an SSRC that was already set moves the next report to 100 ms from now. The first
  // SSRC, set while ssrc_ is still 0, leaves the schedule alone.
  if (ssrc_ != 0) next_report_ms_ = clock_->TimeInMilliseconds() + 100;
  ssrc_ = ssrc;
}

int32_t RTCPSender::SetRemoteSSRC(uint32_t ssrc) {
  ScopedLock lock(lock_.get());
  remote_ssrc_ = ssrc;
  return 0;
}

int32_t RTCPSender::SetCameraDelay(int32_t delay_ms) {
  ScopedLock lock(lock_.get());
  if (delay_ms > 1000 || delay_ms < -1000) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument, delay can't be larger than 1 sec",
               "SetCameraDelay");
    return -1;
  }
  camera_delay_ms_ = delay_ms;
  return 0;
}

int32_t RTCPSender::SetCNAME(const char* c_name) {
  if (c_name == nullptr) return -1;
  ScopedLock lock(lock_.get());
  // A longer name is cut to kCnameSize - 1 characters. BuildSDEC measures the name with strlen and
  // depends on the terminator written next.
  std::strncpy(cname_, c_name, kCnameSize - 1);
  cname_[kCnameSize - 1] = '\0';
  return 0;
}

int32_t RTCPSender::CNAME(char* c_name) const {
  if (c_name == nullptr) return -1;
  ScopedLock lock(lock_.get());
  // strncpy pads with zeros up to its limit, so the caller's buffer must hold kCnameSize bytes
  // however short the name is.
  std::strncpy(c_name, cname_, kCnameSize - 1);
  c_name[kCnameSize - 1] = '\0';
  return 0;
}

int32_t RTCPSender::AddMixedCNAME(uint32_t ssrc, const char* c_name) {
  if (c_name == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "AddMixedCNAME");
    return -1;
  }
  ScopedLock lock(lock_.get());
  // The size is tested before the SSRC is looked up, so a full table refuses a new name for a
  // known SSRC as well. Below the limit, a known SSRC has its name replaced.
  if (mixed_cnames_.size() >= static_cast<size_t>(kMaxMixedCnames)) return -1;
  mixed_cnames_[ssrc].assign(c_name, strnlen(c_name, kCnameSize - 1));
  RebuildMixedChunks();
  return 0;
}

int32_t RTCPSender::RemoveMixedCNAME(uint32_t ssrc) {
  ScopedLock lock(lock_.get());
  auto it = mixed_cnames_.find(ssrc);
  if (it == mixed_cnames_.end()) return -1;
  mixed_cnames_.erase(it);
  RebuildMixedChunks();
  return 0;
}

// Under lock_. Each chunk is a multiple of 4 bytes long, so its zeros are
// the same wherever the SDES packet begins.
void RTCPSender::RebuildMixedChunks() {
  // Formats the mixed CNAMEs once per change so that BuildSDEC can copy them as one piece for each
  // packet. It has to run after every change of mixed_cnames_, because the SDES chunk count is
  // taken from the map and the bytes from this buffer.
  size_t size = 0;
  for (const auto& entry : mixed_cnames_) size += static_cast<size_t>(rtcp_sender_cc::CnameChunkSize(entry.second.size()));
  mixed_chunks_.assign(size, 0);
  int pos = 0;
  for (const auto& entry : mixed_cnames_) {
    rtcp_sender_cc::WriteCnameChunk(mixed_chunks_.data(), pos, entry.first, entry.second.data(), entry.second.size());
  }
}

int32_t RTCPSender::AddReportBlock(uint32_t ssrc, const RTCPReportBlock* report_block) {
  if (report_block == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "AddReportBlock");
    return -1;
  }
  ScopedLock lock(lock_.get());
  // Full means full, for a block of a known SSRC too.
  if (stored_count_ >= kMaxReportBlocks) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "AddReportBlock");
    return -1;
  }
  // stored_ssrcs_ is kept in ascending order, and stored_blocks_ holds the wire form of each block
  // at the same index. With 5 and 9 stored, SSRC 7 gives at = 1: 9 and its block move up one place
  // and 7 goes in between. A known SSRC skips the shift and only has its block overwritten.
  const int at = static_cast<int>(std::lower_bound(stored_ssrcs_, stored_ssrcs_ + stored_count_, ssrc) - stored_ssrcs_);
  if (at == stored_count_ || stored_ssrcs_[at] != ssrc) {
    std::memmove(stored_ssrcs_ + at + 1, stored_ssrcs_ + at, sizeof(uint32_t) * static_cast<size_t>(stored_count_ - at));
    std::memmove(stored_blocks_ + (at + 1) * kReportBlockSize, stored_blocks_ + at * kReportBlockSize,
                 static_cast<size_t>((stored_count_ - at) * kReportBlockSize));
    stored_ssrcs_[at] = ssrc;
    ++stored_count_;
  }
  rtcp_sender_cc::WriteReportBlock(stored_blocks_ + at * kReportBlockSize, ssrc, *report_block);
  return 0;
}

int32_t RTCPSender::RemoveReportBlock(uint32_t ssrc) {
  ScopedLock lock(lock_.get());
  const int at = static_cast<int>(std::lower_bound(stored_ssrcs_, stored_ssrcs_ + stored_count_, ssrc) - stored_ssrcs_);
  if (at == stored_count_ || stored_ssrcs_[at] != ssrc) return -1;
  // Both arrays close the gap by the same step, which keeps index and block matched. For the last
  // entry the size is 0 and nothing moves.
  std::memmove(stored_ssrcs_ + at, stored_ssrcs_ + at + 1, sizeof(uint32_t) * static_cast<size_t>(stored_count_ - at - 1));
  std::memmove(stored_blocks_ + at * kReportBlockSize, stored_blocks_ + (at + 1) * kReportBlockSize,
               static_cast<size_t>((stored_count_ - at - 1) * kReportBlockSize));
  --stored_count_;
  return 0;
}

int32_t RTCPSender::SetCSRCStatus(bool include) {
  ScopedLock lock(lock_.get());
  include_csrcs_ = include;
  return 0;
}

int32_t RTCPSender::SetCSRCs(const uint32_t* csrcs, uint8_t csrc_count) {
  // The arguments are checked before anything is stored, so a refused call keeps the old list. A
  // count of 0 with a null pointer is accepted and empties the list.
  if (csrc_count > kRtpCsrcSize || (csrc_count > 0 && csrcs == nullptr)) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SetCSRCs");
    return -1;
  }
  ScopedLock lock(lock_.get());
  for (int i = 0; i < csrc_count; ++i) csrcs_[i] = csrcs[i];
  csrc_count_ = csrc_count;
  return 0;
}

int32_t RTCPSender::SetApplicationSpecificData(uint8_t sub_type, uint32_t name, const uint8_t* data,
                                               uint16_t length) {
  // The subtype shares its byte with the version bits: above 31 it would
  // corrupt the header.
  if (length % 4 != 0 || sub_type > 31 || (length > 0 && data == nullptr)) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SetApplicationSpecificData");
    return -1;
  }
  ScopedLock lock(lock_.get());
  // At least one byte is allocated because BuildAPP takes a null app_data_ to mean that nothing
  // was set. An APP packet with a name but no data is therefore possible.
  app_data_.reset(new uint8_t[length > 0 ? length : 1]);
  if (length > 0) std::memcpy(app_data_.get(), data, length);
  app_subtype_ = sub_type;
  app_name_ = name;
  app_length_ = length;
  app_pending_ = true;
  return 0;
}

int32_t RTCPSender::SetRTCPVoIPMetrics(const VoipMetricRecord* voip_metric) {
  if (voip_metric == nullptr) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SetRTCPVoIPMetrics");
    return -1;
  }
  ScopedLock lock(lock_.get());
  // The record is copied, so the caller may reuse its own at once. A second call before the next
  // compound packet replaces the first record.
  xr_voip_metric_ = *voip_metric;
  xr_voip_pending_ = true;
  return 0;
}

void RTCPSender::SetTmmbrBitrate(uint32_t bitrate_bps) {
  ScopedLock lock(lock_.get());
  // The division drops the remainder: 1999 bit/s becomes 1 kbit/s, and anything below 1000 becomes
  // 0, for which BuildTMMBR writes no request.
  tmmbr_send_kbps_ = bitrate_bps / 1000;
}

int32_t RTCPSender::SetTMMBN(const TmmbrSet* bounding_set, uint32_t max_bitrate_kbit) {
  ScopedLock lock(lock_.get());
  // The TMMBN is marked for sending only when the helper has accepted the set, so a refused set
  // schedules nothing.
  if (tmmbr_help_.SetBoundingSetToSend(bounding_set, max_bitrate_kbit) != 0) return -1;
  send_tmmbn_ = true;
  return 0;
}

void RTCPSender::SetRSQExtra(uint32_t extra_word, uint16_t extra_half_word) {
  ScopedLock lock(lock_.get());
  rsq_extra_word_ = extra_word;
  // Swapped to network order here because BuildRSQQuestQuor copies the stored bytes with memcpy
  // and converts nothing.
  rsq_extra_half_word_ = htons(extra_half_word);
}

// ---- schedule and history ----

bool RTCPSender::IsReportDue(bool key_frame_ahead) const {
  int64_t now = clock_->TimeInMilliseconds();
  ScopedLock lock(lock_.get());
  // With a key frame coming, a video report that would fall due within the next 100 ms already
  // counts as due.
  if (!audio_ && key_frame_ahead) now += 100;
  return ReportDueLocked(now);
}

bool RTCPSender::ReportDueLocked(int64_t now) const {
  if (method_ == kRtcpMethodOff) return false;
  // The planned time has to be past, not just reached. The second test covers a millisecond clock
  // that wraps at 32 bits: with a report planned at 0xFFFFFF00 and the clock back at 100, the
  // plain comparison fails although the time has gone by.
  if (now > next_report_ms_) return true;
  if (now < 0xFFFF && next_report_ms_ > static_cast<int64_t>(0xFFFF0000u)) return true;
  return false;
}

uint32_t RTCPSender::LastSentReport(uint32_t* time_ms) const {
  ScopedLock lock(lock_.get());
  // Age 0 is the newest sender report. Time and return value are both 0 as long as none has been
  // built.
  if (time_ms != nullptr) *time_ms = last_sr_ms_[SrIndex(0)];
  return last_sr_ntp_[SrIndex(0)];
}

uint32_t RTCPSender::SendTimeOfReport(uint32_t send_report) const {
  ScopedLock lock(lock_.get());
  // Unused places in the history hold 0, so a query for 0 would match one of them and is turned
  // away first. A report that has already left the ring also gives 0, which callers have to read
  // as unknown and not as a time.
  if (send_report == 0 || last_sr_ntp_[SrIndex(0)] == 0) return 0;
  for (int age = 0; age < kSrHistory; ++age) {
    const int i = SrIndex(age);
    if (last_sr_ntp_[i] == send_report) return last_sr_ms_[i];
  }
  return 0;
}

// Runs with lock_ held. The random part keeps several participants from reporting in step. r lies
// between 0 and 999, so audio reports are 1000 to 1499 ms apart, while video intervals also depend
// on the send rate.
void RTCPSender::ScheduleNextReport() {
  const uint32_t r = static_cast<uint32_t>(rand() % 1000);
  int64_t interval = 0;
  if (audio_) {
    interval = 1000 + (r * 1000 / 1000) / 2;
    if (Trace::LevelOn(kTraceStream)) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send timer(interval=%ld unit=%lu rand=%ld)",
                 static_cast<long>(interval), 1000ul, static_cast<long>(r));
    }
  } else {
    uint32_t base = 1000;
    if (sending_ && owner_ != nullptr) {
      uint32_t total = 0;
      owner_->SendBitrates(&total, nullptr, nullptr, nullptr);
      const uint32_t kbps = total / 1000;
      // A total below 1000 bit/s comes out as 0 kbit/s. It keeps the base of 1000 ms, and the test
      // also avoids a division by zero.
      if (kbps != 0) {
        base = 360000 / kbps;
        if (Trace::LevelOn(kTraceStream)) {
          Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send timer(kbps=%lu minunit=%lu)",
                     static_cast<unsigned long>(kbps), static_cast<unsigned long>(base));
        }
      }
    }
    // The base gets shorter as the send rate grows, and the cap holds it at 1000 ms for rates up
    // to 360 kbit/s. At 720 kbit/s it is 500, and r = 600 then gives 500 + (500 * 600 / 1000) / 2
    // = 650 ms.
    if (base > 1000) base = 1000;
    interval = base + (base * r / 1000) / 2;
    if (Trace::LevelOn(kTraceStream)) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send timer(interval=%ld minunit=%lu rand=%ld)",
                 static_cast<long>(interval), static_cast<unsigned long>(base), static_cast<long>(r));
    }
  }
  next_report_ms_ = clock_->TimeInMilliseconds() + interval;
}

// ---- sending ----

int32_t RTCPSender::SendRTCP(uint32_t packet_type_flags, int32_t nack_size, const uint16_t* nack_list, bool repeat,
                             uint64_t picture_id, int32_t method_override) {
  // The report path's lines are dropped on the level filter before their
  // arguments are taken (Add would drop them on the same check).
  if (Trace::LevelOn(kTraceStream)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send API(flag=0x%x)", packet_type_flags);
  }
  if (nack_size < 0 || (nack_size > 0 && nack_list == nullptr)) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "SendRTCP");
    return -1;
  }
  int32_t method = 0;
  // Whether a report is due, read with the method: the own block's
  // statistics are told whether this report starts a new interval.
  method = method_.load();
  if (method == kRtcpMethodOff) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "%s invalid state", "SendRTCP");
    return -1;
  }
  const bool due = ReportDueLocked(clock_->TimeInMilliseconds());
  // method and compound steer different things. method decides whether an SR or RR is added
  // without being asked for; compound decides whether pending items, and the SDES behind a report,
  // join the packet. The tests below can set the two apart.
  bool compound = method == kRtcpMethodCompound;
  // 0 keeps the configured method. An override cannot switch RTCP on, because the off state has
  // been refused before this point.
  if (method_override != 0) {
    method = method_override;
    compound = method_override == kRtcpMethodCompound;
  }
  if (packet_type_flags & kSendRsq) {
    compound = false;
    method = kRtcpMethodNonCompound;
  }
  // A NACK does not force a report, yet takes the pending items along, hence compound with a
  // non-compound method. This test comes after the one for kSendRsq, so it wins when both flags
  // are set and the list goes through BuildNACK.
  if (packet_type_flags & kSendNack) {
    compound = true;
    method = kRtcpMethodNonCompound;
  }

  // Reception statistics, gathered without lock_, only when this packet
  // carries a report (a NACK alone must not start a new report interval).
  const bool report_asked = (packet_type_flags & (kSendReport | kSendSr | kSendRr)) != 0;
  bool has_own_block = false;
  RTCPReportBlock own_block;
  uint32_t jitter_transmission_offset = 0;
  uint32_t ntp_sec = 0;
  uint32_t ntp_frac = 0;
  if (method == kRtcpMethodCompound || report_asked) {
    if (owner_ != nullptr &&
        owner_->ReportBlockStatistics(&own_block.fractionLost, &own_block.cumulativeLost,
                                      &own_block.extendedHighSeqNum, &own_block.jitter,
                                      &jitter_transmission_offset, due) == 0) {
      has_own_block = true;
      uint32_t arrival_sec = 0;
      uint32_t arrival_frac = 0;
      uint32_t remote_sr = 0;
      owner_->LastReceivedNTP(&arrival_sec, &arrival_frac, &remote_sr);
      clock_->CurrentNtp(ntp_sec, ntp_frac);
      // Both parts are 0 when no sender report has arrived from the remote, and RFC 3550 asks for
      // a delay of 0 in that case.
      if (arrival_sec == 0 && arrival_frac == 0) {
        own_block.delaySinceLastSR = 0;
      } else {
        const uint32_t now_mid = rtcp_sender_cc::MiddleNtp(ntp_sec, ntp_frac);
        const uint32_t arrival_mid = rtcp_sender_cc::MiddleNtp(arrival_sec, arrival_frac);
        // Both values are middle NTP bits, so the difference counts 1/65536 s: a report that
        // arrived 2.5 s ago gives 163840. Unsigned subtraction stays right when the 16 bits of
        // seconds wrap between the two times.
        own_block.delaySinceLastSR = now_mid - arrival_mid;
      }
      own_block.lastSR = remote_sr;
    } else {
      // Without statistics there is no own block, but a sender report still needs the current NTP
      // time.
      clock_->CurrentNtp(ntp_sec, ntp_frac);
    }
  }

  uint8_t buffer[IP_PACKET_SIZE];
  int pos = 0;
  ScopedLock lock(lock_.get());
  uint32_t flags = packet_type_flags;
  if (compound) {
    // TMMBR and REMB are states: they join compound packets for as long as they are enabled, REMB
    // once it has data. APP data, the VoIP metric and TMMBN are one-shot, and their mark is taken
    // off under lock_ as they are claimed, so two threads cannot both pick up the same one.
    if (tmmbr_enabled_) flags |= kSendTmmbr;
    if (app_pending_) {
      flags |= kSendApp;
      app_pending_ = false;
    }
    if (remb_enabled_ && remb_data_set_) flags |= kSendRemb;
    if (xr_voip_pending_) {
      flags |= kSendXrVoipMetric;
      xr_voip_pending_ = false;
    }
    if (send_tmmbn_) {
      flags |= kSendTmmbn;
      send_tmmbn_ = false;
    }
  }
  if (method == kRtcpMethodCompound) {
    // Compound RTCP has to begin with a report, so one is added here whatever the caller asked
    // for. The choice between SR and RR reads sending_ under lock_, which is why a BYE sent after
    // the stream has stopped gets an RR.
    flags |= sending_ ? kSendSr : kSendRr;
    if (ij_enabled_ && has_own_block) flags |= kSendIj;
  } else if (method == kRtcpMethodNonCompound && (flags & kSendReport)) {
    flags |= sending_ ? kSendSr : kSendRr;
  }
  // The timer is renewed only when the report was really due. A report that leaves early, for
  // example because a compound packet was needed for a PLI, does not push back the planned one.
  if ((flags & (kSendSr | kSendRr)) && ReportDueLocked(clock_->TimeInMilliseconds())) ScheduleNextReport();

  rtcp_sender_cc::ClearPacket(buffer, sizeof(buffer));
  const RTCPReportBlock* own = has_own_block ? &own_block : nullptr;
  uint8_t report_count = 0;
  bool report_written = false;
  int32_t result = 0;
  // Each step: 0 goes on, -1 fails the call, -2 sends what is built.
  auto run = [&](int32_t r) {
    result = r;
    return r == 0;
  };
  bool go_on = true;
  if (flags & kSendSr) {
    go_on = run(BuildSR(buffer, pos, ntp_sec, ntp_frac, own));
    if (go_on) {
      report_written = true;
      // The report is the first thing in the buffer, so the low five bits of byte 0 are its block
      // count. BuildIJ needs that number later.
      report_count = buffer[0] & 0x1F;
      // Outside compound mode the report travels alone: go_on skips the remaining steps, while
      // result stays 0 and the packet is sent.
      if (!compound) {
        go_on = false;
      } else {
        go_on = run(BuildSDEC(buffer, pos));
      }
    }
  } else if (flags & kSendRr) {
    // An SDES follows a receiver report only if a CNAME is set, whereas a sender report in a
    // compound packet gets one even with an empty name.
    go_on = run(BuildRR(buffer, pos, ntp_sec, ntp_frac, own));
    if (go_on) {
      report_written = true;
      report_count = buffer[0] & 0x1F;
      if (!compound) {
        go_on = false;
      } else if (cname_[0] != '\0') {
        BuildSDEC(buffer, pos);  // a CNAME that does not fit is left out
      }
    }
  }
  // -1 gives up the whole packet. After -2 the remaining steps are skipped, but what was written
  // before the part that did not fit still goes to the transport at the end.
  if (result == -1) return -1;
  if (go_on && (flags & kSendIj)) {
    go_on = run(BuildIJ(buffer, pos, jitter_transmission_offset, report_written && own ? report_count : 0));
  }
  if (go_on && (flags & kSendPli)) {
    go_on = run(BuildPLI(buffer, pos));
    if (go_on) {
      // Counts packets written to the buffer; whether the transport takes the data is not known at
      // this point.
      ++pli_count_;
      if (Category()->enabled()) {
        TraceEventInstant(Category(), "RTCPSender::PLI");
        TraceEventCounterWithId(Category(), "RTCP_PLICount", ssrc_, pli_count_);
      }
    }
  }
  if (go_on && (flags & kSendFir)) {
    go_on = run(BuildFIR(buffer, pos, repeat));
    if (go_on) {
      ++fir_count_;
      if (Category()->enabled()) {
        TraceEventInstant(Category(), "RTCPSender::FIR");
        TraceEventCounterWithId(Category(), "RTCP_FIRCount", ssrc_, fir_count_);
      }
    }
  }
  // The cast keeps 8 bits and BuildSLI keeps the lowest 6 of them, so picture id 70 goes out as 6.
  if (go_on && (flags & kSendSli)) go_on = run(BuildSLI(buffer, pos, static_cast<uint8_t>(picture_id)));
  if (go_on && (flags & kSendRpsi)) {
    const int8_t payload_type = owner_ != nullptr ? owner_->CurrentSendPayloadType() : -1;
    // The far end reads the picture id by its payload type, so without one the call fails and the
    // parts already built are dropped.
    if (payload_type == -1) return -1;
    go_on = run(BuildRPSI(buffer, pos, picture_id, static_cast<uint8_t>(payload_type)));
  }
  if (go_on && (flags & kSendRemb)) {
    go_on = run(BuildREMB(buffer, pos));
    if (go_on && Category()->enabled()) TraceEventInstant(Category(), "RTCPSender::REMB");
  }
  if (go_on && (flags & kSendBye)) go_on = run(BuildBYE(buffer, pos));
  if (go_on && (flags & kSendApp)) go_on = run(BuildAPP(buffer, pos));
  if (go_on && (flags & kSendTmmbr)) go_on = run(BuildTMMBR(buffer, pos));
  if (go_on && (flags & kSendTmmbn)) go_on = run(BuildTMMBN(buffer, pos));
  if (go_on && (flags & kSendXrVoipMetric)) go_on = run(BuildVoIPMetric(buffer, pos));
  if (result == -1) return -1;
  if (go_on && (flags & (kSendNack | kSendRsq))) {
    if (compound) {
      std::string text;
      // The text is put together only while the trace category is on, which spares the string work
      // for ordinary NACKs.
      const bool events = Category()->enabled();
      result = BuildNACK(buffer, pos, nack_size, nack_list, events ? &text : nullptr);
      if (result == -1) return -1;
      if (result == 0) {
        ++nack_count_;
        if (events) {
          TraceEventInstant(Category(), "RTCPSender::NACK", {{"nacks", text}});
          TraceEventCounterWithId(Category(), "RTCP_NACKCount", ssrc_, nack_count_);
        }
      }
    } else {
      int32_t index = 0;
      // Each round starts from a cleared buffer and writes one packet for a range of up to 96
      // numbers. BuildRSQQuestQuor moves index past the numbers it covered, so the loop ends when
      // the list is used up or a packet cannot be built.
      while (index < nack_size) {
        rtcp_sender_cc::ClearPacket(buffer, sizeof(buffer));
        pos = 0;
        if (BuildRSQQuestQuor(buffer, pos, nack_size, nack_list, &index) != 0) break;
        ++nack_count_;
        SendToNetworkWithKind(buffer, pos, 2);
      }
      return 0;
    }
  }
  // The finished packet is in a local buffer, so the lock can be released first and a slow
  // transport does not hold up other users of lock_.
  lock.Leave();
  // Nothing may have been written, for example when BuildTMMBR was the only step and found its
  // limit already in force.
  if (pos == 0) return -1;
  return SendToNetwork(buffer, pos);
}

int32_t RTCPSender::SendToNetwork(const uint8_t* data, int length) {
  // Loaded once into a local, so the null test and the call use the same pointer even if
  // SetTransport runs in between. A result of 0 or less from the transport is reported as -1.
  Transport* const transport = transport_.load(std::memory_order_acquire);
  if (transport == nullptr) return -1;
  return transport->SendRTCPPacket(id_, data, length) > 0 ? 0 : -1;
}

int32_t RTCPSender::SendToNetworkWithKind(const uint8_t* data, int length, int kind) {
  Transport* const transport = transport_.load(std::memory_order_acquire);
  if (transport == nullptr) return -1;
  return transport->SendRTCPPacketEx(id_, data, length, kind) > 0 ? 0 : -1;
}

// ---- reports and descriptions ----

int32_t RTCPSender::BuildSR(uint8_t* rtcpbuffer, int& pos, uint32_t ntp_sec, uint32_t ntp_frac,
                            const RTCPReportBlock* received) {
  // 28 bytes of header and sender data plus room for one block of 24. Further blocks are checked
  // in AddReportBlocks.
  if (pos + 52 > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "BuildSR");
    return -2;
  }
  const int start = pos;
  rtcpbuffer[pos++] = 0x80;
  rtcpbuffer[pos++] = 200;

  // The oldest entry gives its place to the new one.
  sr_newest_ = (sr_newest_ + kSrHistory - 1) % kSrHistory;
  // The index was moved back one place above, going from 0 to kSrHistory - 1, so no older entry
  // has to be shifted. The middle NTP bits are the key that the far end returns as LSR, and the
  // time stored beside them is what SendTimeOfReport answers.
  last_sr_ms_[sr_newest_] = rtcp_sender_cc::NtpMs(ntp_sec, ntp_frac);
  last_sr_ntp_[sr_newest_] = rtcp_sender_cc::MiddleNtp(ntp_sec, ntp_frac);
  if (Trace::LevelOn(kTraceStream)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send SR(NTP(sec=%lu frac=%lu lsr=%u) local=%lu)",
               static_cast<unsigned long>(ntp_sec), static_cast<unsigned long>(ntp_frac), last_sr_ntp_[sr_newest_],
               static_cast<unsigned long>(last_sr_ms_[sr_newest_]));
  }

  uint32_t rate = 90000;
  if (audio_ && owner_ != nullptr) rate = static_cast<uint32_t>(owner_->CurrentSendFrequencyHz());
  // The caller holds lock_.
  const int64_t since_capture = clock_->TimeInMilliseconds() - last_capture_ms_;
  // Carries the RTP clock forward to the time of this report: the last timestamp plus the ticks
  // since its capture. At 90000 Hz and 40 ms after capture, 40 * 90 = 3600 ticks are added. The
  // sum wraps at 32 bits, as RTP timestamps do.
  const uint32_t rtp_timestamp = start_timestamp_ + last_rtp_timestamp_ +
                                 static_cast<uint32_t>(static_cast<uint64_t>(since_capture) * (rate / 1000));
  if (Trace::LevelOn(kTraceStream)) {
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send SR(startTS=%lu lastTS=%lu freq=%lu)",
               static_cast<unsigned long>(start_timestamp_), static_cast<unsigned long>(last_rtp_timestamp_),
               static_cast<unsigned long>(rate));
  }
  // Skips the length field, which is known only once the report blocks are in and is filled in at
  // start + 2.
  pos += 2;
  const uint32_t packets = owner_ != nullptr ? owner_->PacketCountSent() : 0;
  const uint32_t octets = owner_ != nullptr ? owner_->ByteCountSent() : 0;
  WriteU32BigEndian(rtcpbuffer + pos, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 4, ntp_sec);
  WriteU32BigEndian(rtcpbuffer + pos + 8, ntp_frac);
  WriteU32BigEndian(rtcpbuffer + pos + 12, rtp_timestamp);
  WriteU32BigEndian(rtcpbuffer + pos + 16, packets);
  WriteU32BigEndian(rtcpbuffer + pos + 20, octets);
  pos += 24;

  uint8_t count = 0;
  const int32_t r = AddReportBlocks(rtcpbuffer, pos, count, received, ntp_sec, ntp_frac);
  if (r < 0) return r;
  rtcpbuffer[start] = static_cast<uint8_t>(rtcpbuffer[start] + count);
  // RTCP counts the length in 32-bit words less one: an SR with one block has 52 bytes, which
  // gives 12.
  WriteU16BigEndian(rtcpbuffer + start + 2, static_cast<uint16_t>((pos - start) / 4 - 1));
  if (Trace::ShouldAdd(kTraceStream, kTraceRtpRtcp, id_)) {  // the counts are asked again only for the line
    Trace::Add(kTraceStream, kTraceRtpRtcp, id_, "RTCP: send SR(NTP(sec=%lu frac=%lu) TS=%lu pkt=%lu byte=%lu)",
               static_cast<unsigned long>(ntp_sec), static_cast<unsigned long>(ntp_frac),
               static_cast<unsigned long>(rtp_timestamp),
               static_cast<unsigned long>(owner_ != nullptr ? owner_->PacketCountSent() : 0),
               static_cast<unsigned long>(owner_ != nullptr ? owner_->ByteCountSent() : 0));
  }
  return 0;
}

int32_t RTCPSender::BuildRR(uint8_t* rtcpbuffer, int& pos, uint32_t ntp_sec, uint32_t ntp_frac,
                            const RTCPReportBlock* received) {
  // 8 bytes of header and SSRC plus one block of 24. The layout steps are those of BuildSR, but
  // nothing goes into the SR history. With one block the length field becomes 32 / 4 - 1 = 7.
  if (pos + 32 > IP_PACKET_SIZE) return -2;
  const int start = pos;
  rtcpbuffer[pos++] = 0x80;
  rtcpbuffer[pos++] = 201;
  pos += 2;
  WriteU32BigEndian(rtcpbuffer + pos, ssrc_);
  pos += 4;
  uint8_t count = 0;
  const int32_t r = AddReportBlocks(rtcpbuffer, pos, count, received, ntp_sec, ntp_frac);
  if (r < 0) return r;
  rtcpbuffer[start] = static_cast<uint8_t>(rtcpbuffer[start] + count);
  WriteU16BigEndian(rtcpbuffer + start + 2, static_cast<uint16_t>((pos - start) / 4 - 1));
  return 0;
}

// Writes the own block first, under remote_ssrc_, then the stored blocks in ascending SSRC order.
// Success returns the new write position and not 0, so callers have to test for a negative result.
int32_t RTCPSender::AddReportBlocks(uint8_t* rtcpbuffer, int& pos, uint8_t& number_of_report_blocks,
                                    const RTCPReportBlock* received, uint32_t /*ntp_sec*/,
                                    uint32_t /*ntp_frac*/) {
  if (pos + 24 > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "AddReportBlocks");
    return -1;
  }
  // At most 31 blocks fit the 5-bit count: with the own block, the stored
  // block of the highest SSRC stays out.
  int stored = stored_count_;
  if (received != nullptr && stored > kMaxReportBlocks - 1) stored = kMaxReportBlocks - 1;
  number_of_report_blocks = static_cast<uint8_t>(stored + (received != nullptr ? 1 : 0));
  if (received != nullptr) {
    // The SR history keeps the send time of the SR itself: a report block
    // that refers to it must find that time, not the time of a later RR.
    rtcp_sender_cc::WriteReportBlock(rtcpbuffer + pos, remote_ssrc_, *received);
    pos += 24;
    if (Trace::LevelOn(kTraceStateInfo)) {
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, id_,
                 "RTCP: send RR(ssrc=%lu loss(frac=%u fracRaw=%u cum=%lu) extendSN=%lu jitter=%lu lsr(NTP=%lu "
                 "delay=%lu))",
                 static_cast<unsigned long>(remote_ssrc_), static_cast<unsigned>(received->fractionLost),
                 static_cast<unsigned>(received->fractionLost * 100 / 255),
                 static_cast<unsigned long>(received->cumulativeLost),
                 static_cast<unsigned long>(received->extendedHighSeqNum),
                 static_cast<unsigned long>(received->jitter), static_cast<unsigned long>(received->lastSR),
                 static_cast<unsigned long>(received->delaySinceLastSR));
    }
  }
  // The check on entry covers a single block, so the stored ones are checked here with their real
  // number. A failure is -1, which makes SendRTCP give up the packet.
  if (pos + kReportBlockSize * stored > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "AddReportBlocks");
    return -1;
  }
  std::memcpy(rtcpbuffer + pos, stored_blocks_, static_cast<size_t>(kReportBlockSize * stored));
  pos += kReportBlockSize * stored;
  return pos;
}

int32_t RTCPSender::BuildSDEC(uint8_t* rtcpbuffer, int& pos) {
  const size_t length = std::strlen(cname_);
  int needed = 12 + static_cast<int>(length);
  int exact = 4 + rtcp_sender_cc::CnameChunkSize(length);
  const int chunks = static_cast<int>(mixed_chunks_.size());
  needed += chunks;
  exact += chunks;
  // needed allows a fixed 12 bytes beside the text, and exact counts the 1 to 4 closing zeros.
  // Either can be larger: a 5-byte name gives 17 against 16, a 6-byte name 18 against 20.
  if (pos + std::max(needed, exact) > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "BuildSDEC");
    return -2;
  }
  const int start = pos;
  rtcpbuffer[pos++] = static_cast<uint8_t>(0x80 + 1 + mixed_cnames_.size());
  rtcpbuffer[pos++] = 202;
  pos += 2;
  rtcp_sender_cc::WriteCnameChunk(rtcpbuffer, pos, ssrc_, cname_, length);
  if (chunks > 0) std::memcpy(rtcpbuffer + pos, mixed_chunks_.data(), mixed_chunks_.size());
  pos += chunks;
  WriteU16BigEndian(rtcpbuffer + start + 2, static_cast<uint16_t>((pos - start) / 4 - 1));
  return 0;
}

int32_t RTCPSender::BuildBYE(uint8_t* rtcpbuffer, int& pos) {
  // With CSRCs switched off, the BYE names the own SSRC alone. Each source takes one word, so
  // count and length are the same number: two CSRCs give 3 for both, in 16 bytes.
  const int listed = include_csrcs_ ? csrc_count_ : 0;
  if (pos + 8 + 4 * listed > IP_PACKET_SIZE) return -2;
  rtcpbuffer[pos++] = static_cast<uint8_t>(0x80 + 1 + listed);
  rtcpbuffer[pos++] = 203;
  WriteU16BigEndian(rtcpbuffer + pos, static_cast<uint16_t>(1 + listed));
  pos += 2;
  WriteU32BigEndian(rtcpbuffer + pos, ssrc_);
  pos += 4;
  for (int i = 0; i < listed; ++i) {
    WriteU32BigEndian(rtcpbuffer + pos, csrcs_[i]);
    pos += 4;
  }
  return 0;
}

int32_t RTCPSender::BuildVoIPMetric(uint8_t* rtcpbuffer, int& pos) {
  // 44 bytes are 11 words, hence the packet length of 10. The block length of 8 leaves out the
  // block's own 4-byte header and covers the remote SSRC and 28 bytes of metrics.
  if (pos + 44 > IP_PACKET_SIZE) return -2;
  const VoipMetricRecord& m = xr_voip_metric_;
  uint8_t* p = rtcpbuffer + pos;
  p[0] = 0x80;
  p[1] = 207;
  WriteU16BigEndian(p + 2, 10);
  WriteU32BigEndian(p + 4, ssrc_);
  p[8] = 7;
  p[9] = 0;
  WriteU16BigEndian(p + 10, 8);
  WriteU32BigEndian(p + 12, remote_ssrc_);
  p[16] = m.lossRate;
  p[17] = m.discardRate;
  p[18] = m.burstDensity;
  p[19] = m.gapDensity;
  WriteU16BigEndian(p + 20, m.burstDuration);
  WriteU16BigEndian(p + 22, m.gapDuration);
  WriteU16BigEndian(p + 24, m.roundTripDelay);
  WriteU16BigEndian(p + 26, m.endSystemDelay);
  p[28] = m.signalLevel;
  p[29] = m.noiseLevel;
  p[30] = m.RERL;
  p[31] = m.Gmin;
  p[32] = m.Rfactor;
  p[33] = m.extRfactor;
  p[34] = m.MOSLQ;
  p[35] = m.MOSCQ;
  p[36] = m.RXconfig;
  p[37] = 0;
  WriteU16BigEndian(p + 38, m.JBnominal);
  WriteU16BigEndian(p + 40, m.JBmax);
  WriteU16BigEndian(p + 42, m.JBabsMax);
  pos += 44;
  return 0;
}

// ---- feedback ----

int32_t RTCPSender::BuildPLI(uint8_t* rtcpbuffer, int& pos) {
  // The packet is complete with the header and the two SSRCs, so its size is always 12 bytes and
  // its length field 2.
  if (pos + 12 > IP_PACKET_SIZE) return -2;
  rtcpbuffer[pos++] = 0x80 + 1;
  rtcpbuffer[pos++] = 206;
  WriteU16BigEndian(rtcpbuffer + pos, 2);
  WriteU32BigEndian(rtcpbuffer + pos + 2, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 6, remote_ssrc_);
  pos += 10;
  return 0;
}

int32_t RTCPSender::BuildFIR(uint8_t* rtcpbuffer, int& pos, bool repeat) {
  if (pos + 20 > IP_PACKET_SIZE) return -2;
  // A repeat keeps the number, which lets the far end recognise the same request instead of a new
  // one. The space check comes first, so a FIR that does not fit uses up no number.
  if (!repeat) ++fir_sequence_number_;
  rtcpbuffer[pos++] = 0x80 + 4;
  rtcpbuffer[pos++] = 206;
  WriteU16BigEndian(rtcpbuffer + pos, 4);
  WriteU32BigEndian(rtcpbuffer + pos + 2, ssrc_);
  // The media source field stays 0, as RFC 5104 lays down for FIR; the stream that is asked for a
  // key frame stands in the entry after it.
  WriteU32BigEndian(rtcpbuffer + pos + 6, 0);
  WriteU32BigEndian(rtcpbuffer + pos + 10, remote_ssrc_);
  rtcpbuffer[pos + 14] = fir_sequence_number_;
  rtcpbuffer[pos + 15] = 0;
  rtcpbuffer[pos + 16] = 0;
  rtcpbuffer[pos + 17] = 0;
  pos += 18;
  return 0;
}

int32_t RTCPSender::BuildSLI(uint8_t* rtcpbuffer, int& pos, uint8_t picture_id) {
  // The single entry starts at the first macroblock and gives the largest count that 13 bits can
  // hold, so it reports the whole picture as lost.
  if (pos + 16 > IP_PACKET_SIZE) return -2;
  rtcpbuffer[pos++] = 0x80 + 2;
  rtcpbuffer[pos++] = 206;
  WriteU16BigEndian(rtcpbuffer + pos, 3);
  WriteU32BigEndian(rtcpbuffer + pos + 2, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 6, remote_ssrc_);
  // first 0, number 8191, picture id: 13 + 13 + 6 bits.
  WriteU32BigEndian(rtcpbuffer + pos + 10, (0u << 19) + (8191u << 6) + (picture_id & 0x3F));
  pos += 14;
  return 0;
}

int32_t RTCPSender::BuildRPSI(uint8_t* rtcpbuffer, int& pos, uint64_t picture_id, uint8_t payload_type) {
  if (pos + 24 > IP_PACKET_SIZE) return -2;
  // The id is sent in groups of seven bits. Id 0 still takes one group. The limit of 10 groups
  // covers all 64 bits and keeps the shift in the loop below 64.
  int groups = 1;
  while (groups < 10 && (picture_id >> (7 * groups)) != 0) ++groups;
  // The two bytes before the id and its groups are filled up to a multiple of 4. Id 300 takes two
  // groups, 2 + 2 = 4, so the padding of 4 is turned into 0 and the length is 3. Three groups need
  // 3 zero bytes and a length of 4.
  int padding = 4 - ((2 + groups) % 4);
  if (padding == 4) padding = 0;
  const uint16_t length = groups <= 2 ? 3 : (groups <= 6 ? 4 : 5);
  rtcpbuffer[pos++] = 0x80 + 3;
  rtcpbuffer[pos++] = 206;
  WriteU16BigEndian(rtcpbuffer + pos, length);
  WriteU32BigEndian(rtcpbuffer + pos + 2, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 6, remote_ssrc_);
  pos += 10;
  // The padding is stated in bits, so 3 bytes are written as 24.
  rtcpbuffer[pos++] = static_cast<uint8_t>(padding * 8);
  rtcpbuffer[pos++] = payload_type;
  for (int g = groups - 1; g >= 0; --g) {
    uint8_t bits = static_cast<uint8_t>((picture_id >> (7 * g)) & 0x7F);
    // The groups go out highest first, and a set top bit says that another follows: 300 becomes
    // 0x82 0x2C.
    if (g > 0) bits |= 0x80;
    rtcpbuffer[pos++] = bits;
  }
  for (int i = 0; i < padding; ++i) rtcpbuffer[pos++] = 0;
  return 0;
}

int32_t RTCPSender::BuildREMB(uint8_t* rtcpbuffer, int& pos) {
  if (pos + 20 + 4 * remb_ssrc_count_ > IP_PACKET_SIZE) return -2;
  rtcpbuffer[pos++] = 0x80 + 15;
  rtcpbuffer[pos++] = 206;
  WriteU16BigEndian(rtcpbuffer + pos, static_cast<uint16_t>(4 + remb_ssrc_count_));
  WriteU32BigEndian(rtcpbuffer + pos + 2, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 6, 0);
  pos += 10;
  rtcpbuffer[pos++] = 'R';
  rtcpbuffer[pos++] = 'E';
  rtcpbuffer[pos++] = 'M';
  rtcpbuffer[pos++] = 'B';
  rtcpbuffer[pos++] = remb_ssrc_count_;
  uint32_t exponent = 0;
  // Looks for the smallest exponent that fits the rate into 18 bits. 1000000 bit/s is above 262143
  // << 1 = 524286 but not above 262143 << 2, so the exponent is 2, the mantissa 250000 and the
  // first byte 8 + 3 = 11. Bits shifted out are dropped, which rounds the rate down.
  while (exponent < 63 && static_cast<uint64_t>(remb_bitrate_) > (static_cast<uint64_t>(262143) << exponent)) {
    ++exponent;
  }
  const uint32_t mantissa = remb_bitrate_ >> exponent;
  rtcpbuffer[pos++] = static_cast<uint8_t>((exponent << 2) + ((mantissa >> 16) & 0x03));
  rtcpbuffer[pos++] = static_cast<uint8_t>(mantissa >> 8);
  rtcpbuffer[pos++] = static_cast<uint8_t>(mantissa);
  for (int i = 0; i < remb_ssrc_count_; ++i) {
    WriteU32BigEndian(rtcpbuffer + pos, remb_ssrcs_[i]);
    pos += 4;
  }
  if (Trace::LevelOn(kTraceStateInfo)) {
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, id_,
               "RTCP: send REMB(br(raw=%lu exp=%u mantissa=%lu) SSRC(num=%u first=%lu))",
               static_cast<unsigned long>(remb_bitrate_), exponent, static_cast<unsigned long>(mantissa),
               static_cast<unsigned>(remb_ssrc_count_),
               static_cast<unsigned long>(remb_ssrc_count_ > 0 ? remb_ssrcs_[0] : 0));
  }
  if (Category()->enabled()) TraceEventCounterWithId(Category(), "RTCPRembBitrate", ssrc_, remb_bitrate_);
  return 0;
}

int32_t RTCPSender::BuildTMMBR(uint8_t* rtcpbuffer, int& pos) {
  // Decides whether a request is worth sending before it writes anything, and returns 0 with pos
  // unchanged if not. owner_ is asked while lock_ is held, so its BoundingSet must not wait for a
  // thread that needs this lock.
  bool tmmbr_owner = false;
  TmmbrSet* candidates = tmmbr_help_.GetCandidateSet();
  const int32_t entries = owner_ != nullptr ? owner_->BoundingSet(&tmmbr_owner, candidates) : -1;
  if (entries > 0) {
    const uint32_t n = std::min(static_cast<uint32_t>(entries), candidates->lengthOfSet());
    for (uint32_t i = 0; i < n; ++i) {
      if (candidates->BitrateAt(i) == tmmbr_send_kbps_ && candidates->PacketOH(i) == tmmbr_overhead_) {
        return 0;  // that limit is in force already
      }
    }
    // If the own SSRC is not in the bounding set, the new limit is tried as one more candidate and
    // is sent only if the recalculated set contains it. An SSRC that is already in the set sends a
    // changed limit without this trial.
    if (!tmmbr_owner) {
      if (candidates->lengthOfSet() >= candidates->sizeOfSet()) candidates->AllocateKeepingData(n + 1);
      candidates->AddEntry(tmmbr_send_kbps_, tmmbr_overhead_, ssrc_);
      TmmbrSet* bounding = nullptr;
      const int32_t num_bounding = tmmbr_help_.FindTMMBRBoundingSet(bounding);
      if (num_bounding <= 0 || !tmmbr_help_.IsOwner(ssrc_, static_cast<uint32_t>(num_bounding))) {
        return 0;  // the request would not change the far end's bounding set
      }
    }
  }
  if (tmmbr_send_kbps_ == 0) return 0;
  if (pos + 20 > IP_PACKET_SIZE) return -2;
  rtcpbuffer[pos++] = 0x80 + 3;
  rtcpbuffer[pos++] = 205;
  WriteU16BigEndian(rtcpbuffer + pos, 4);
  WriteU32BigEndian(rtcpbuffer + pos + 2, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 6, 0);
  pos += 10;
  rtcp_sender_cc::WriteTmmbItem(rtcpbuffer + pos, remote_ssrc_, tmmbr_send_kbps_, tmmbr_overhead_);
  pos += 8;
  return 0;
}

int32_t RTCPSender::BuildTMMBN(uint8_t* rtcpbuffer, int& pos) {
  TmmbrSet* set = tmmbr_help_.GetBoundingSetToSend();
  if (set == nullptr) return -1;
  const uint32_t in_use = set->lengthOfSet();
  // Reserves room for all entries in use. Those with rate 0 are skipped below, so the packet may
  // turn out shorter but not longer.
  if (pos + 12 + 8 * static_cast<int64_t>(in_use) > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "BuildTMMBN");
    return -2;
  }
  const int start = pos;
  rtcpbuffer[pos++] = 0x80 + 4;
  rtcpbuffer[pos++] = 205;
  pos += 2;
  WriteU32BigEndian(rtcpbuffer + pos, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 4, 0);
  pos += 8;
  uint16_t written = 0;
  for (uint32_t i = 0; i < in_use; ++i) {
    if (set->BitrateAt(i) == 0) continue;
    rtcp_sender_cc::WriteTmmbItem(rtcpbuffer + pos, set->SsrcAt(i), set->BitrateAt(i), set->PacketOH(i));
    pos += 8;
    ++written;
  }
  // Two words for the SSRC fields and two for each entry written: three entries give 8. If none
  // was written, the length of 2 describes an empty bounding set.
  WriteU16BigEndian(rtcpbuffer + start + 2, static_cast<uint16_t>(2 + 2 * written));
  return 0;
}

int32_t RTCPSender::BuildAPP(uint8_t* rtcpbuffer, int& pos) {
  if (!app_data_) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "%s invalid state", "BuildAPP");
    return -1;
  }
  if (pos + 12 + app_length_ > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "BuildAPP");
    return -2;
  }
  rtcpbuffer[pos++] = static_cast<uint8_t>(0x80 + app_subtype_);
  rtcpbuffer[pos++] = 204;
  // Counts the SSRC, the name and the data in words, so 8 bytes of data give 4. The division is
  // exact because SetApplicationSpecificData refuses lengths that are not a multiple of 4.
  WriteU16BigEndian(rtcpbuffer + pos, static_cast<uint16_t>(app_length_ / 4 + 2));
  WriteU32BigEndian(rtcpbuffer + pos + 2, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 6, app_name_);
  pos += 10;
  if (app_length_ > 0) std::memcpy(rtcpbuffer + pos, app_data_.get(), app_length_);
  pos += app_length_;
  return 0;
}

int32_t RTCPSender::BuildIJ(uint8_t* rtcpbuffer, int& pos, uint32_t jitter_transmission_offset,
                            uint8_t report_blocks) {
  // RFC 5450: one jitter value per report block of the SR or RR the IJ
  // follows. Only the own block has a transmission-time-offset jitter.
  if (stored_count_ != 0) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Not implemented.");
    return 0;
  }
  // No blocks are stored at this point, so the report holds the own block or none. Without it the
  // jitter value would have nothing to refer to, and the item is left out.
  if (report_blocks != 1) return 0;
  if (pos + 8 > IP_PACKET_SIZE) return -2;
  rtcpbuffer[pos++] = 0x80 + 1;
  rtcpbuffer[pos++] = 195;
  WriteU16BigEndian(rtcpbuffer + pos, 1);
  WriteU32BigEndian(rtcpbuffer + pos + 2, jitter_transmission_offset);
  pos += 6;
  return 0;
}

int32_t RTCPSender::BuildNACK(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                              std::string* nack_string) {
  // Outside standard mode the list is written in two forms into the same packet: first the
  // 96-number ranges, then a generic NACK over the same numbers.
  if (owner_ == nullptr || !owner_->StandardMode()) {
    return BuildNACKQuor(rtcpbuffer, pos, nack_size, nack_list, nack_string);
  }
  return BuildGenericNACK(rtcpbuffer, pos, nack_size, nack_list, nack_string, "BuildNACK");
}

int32_t RTCPSender::BuildNACKQuor(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                                  std::string* nack_string) {
  // Each call covers at least one number, so the loop ends. If a range no longer fits, the ranges
  // already written stay in the packet and the generic NACK is left out.
  int32_t index = 0;
  while (index < nack_size) {
    const int32_t r = BuildRSQQuestQuor(rtcpbuffer, pos, nack_size, nack_list, &index);
    if (r != 0) return r;
  }
  return BuildGenericNACK(rtcpbuffer, pos, nack_size, nack_list, nack_string, "BuildNACKQuor");
}

int32_t RTCPSender::BuildGenericNACK(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                                     std::string* nack_string, const char* caller) {
  if (pos + 16 > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", caller);
    return -2;
  }
  const int start = pos;
  rtcpbuffer[pos++] = 0x80 + 1;
  rtcpbuffer[pos++] = 205;
  rtcpbuffer[pos++] = 0;
  pos++;  // length, below
  WriteU32BigEndian(rtcpbuffer + pos, ssrc_);
  WriteU32BigEndian(rtcpbuffer + pos + 4, remote_ssrc_);
  pos += 8;
  // The length is written into the lower byte alone, with the upper byte 0, so 2 + fields must not
  // pass 255. That limits the fields to 253, or fewer if the packet has less room left.
  const int max_fields = std::min(253, (IP_PACKET_SIZE - pos) / 4);
  int fields = 0;
  int32_t i = 0;
  while (i < nack_size && fields < max_fields) {
    const uint16_t pid = nack_list[i++];
    uint16_t blp = 0;
    while (i < nack_size) {
      // d is the bit for a number behind pid, where bit 0 stands for pid + 1. For 10, 12, 26, 27
      // the first field has pid 10 with bits 1 and 15, and 27 would need bit 16 and starts the
      // next field. The 16-bit difference lets 0 follow 65535. A repeated pid gives -1 and opens a
      // field of its own.
      const int d = static_cast<int>(static_cast<uint16_t>(nack_list[i] - pid)) - 1;
      if (d < 0 || d > 15) break;
      blp = static_cast<uint16_t>(blp | (1u << d));
      ++i;
    }
    WriteU16BigEndian(rtcpbuffer + pos, pid);
    WriteU16BigEndian(rtcpbuffer + pos + 2, blp);
    pos += 4;
    ++fields;
  }
  rtcpbuffer[start + 3] = static_cast<uint8_t>(2 + fields);
  // i is the number of entries packed, so the text names what this packet carries even if the list
  // is longer.
  if (nack_string != nullptr) *nack_string = rtcp_sender_cc::NackText(nack_list, i);
  if (i < nack_size) {
    Trace::Add(kTraceWarning, kTraceRtpRtcp, id_, "Nack list to large for one packet.");
    return -2;
  }
  return 0;
}

int32_t RTCPSender::BuildRSQQuestQuor(uint8_t* rtcpbuffer, int& pos, int32_t nack_size, const uint16_t* nack_list,
                                      int32_t* index) {
  if (pos + 40 > IP_PACKET_SIZE) {
    Trace::Add(kTraceError, kTraceRtpRtcp, id_, "%s invalid argument", "BuildRSQQuestQuor");
    return -2;
  }
  // The caller has to pass an index below nack_size; both loops that call this test it first.
  const uint16_t base = nack_list[*index];
  int32_t covered = 1;
  uint32_t map[3] = {1u, 0u, 0u};
  uint16_t last = base;
  while (*index + covered < nack_size) {
    // Taken in 16 bits, so a range may run across 65535 to 0. A number 96 or more ahead, or
    // shortly before base, ends this range and becomes the base of the next.
    const uint16_t offset = static_cast<uint16_t>(nack_list[*index + covered] - base);
    if (offset >= 96) break;
    map[offset / 32] |= 1u << (offset % 32);
    last = nack_list[*index + covered];
    ++covered;
  }
  // The count is the span from base to the last number, gaps included. For 100, 101, 140 map[0] is
  // 3, map[1] has bit 8 set and the count is 41. Offsets stay below 96, so it fits a byte.
  const uint8_t count = covered == 1 ? 1 : static_cast<uint8_t>(static_cast<uint16_t>(last - base) + 1);
  *index += covered;

  uint8_t* p = rtcpbuffer + pos;
  // The 40 bytes are a 4-byte header, the SSRC and one item of 2 + 30 bytes, and the length field
  // of 9 follows from them. Bytes not set below stay 0.
  std::memset(p, 0, 40);
  p[0] = 0x81;
  p[1] = 202;
  WriteU16BigEndian(p + 2, 9);
  WriteU32BigEndian(p + 4, ssrc_);
  uint8_t* item = p + 8;
  item[0] = 7;
  item[1] = 30;
  std::memcpy(item + 4, &rsq_extra_word_, 4);
  std::memcpy(item + 8, &rsq_extra_half_word_, 2);
  item[11] = count;
  WriteU16BigEndian(item + 12, base);
  for (int w = 0; w < 3; ++w) WriteU32BigEndian(item + 20 + 4 * w, map[w]);
  pos += 40;
  return 0;
}

}  // namespace webrtc
