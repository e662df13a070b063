// The video jitter buffer: packet insertion, frame edges and extraction.

#include <algorithm>
#include <cstdint>

#include "kit/trace.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/video_coding/main/source/jitter_buffer.h"
#include "modules/video_coding/main/source/jitter_buffer_events.h"
#include "modules/video_coding/main/source/jitter_buffer_packet.h"

namespace webrtc {

namespace jitter_buffer_flow_cc {

// A negative argument stands for a frame that has no number yet and never matches. The cast to 16
// bits carries the test across the wrap: a=0, b=65535 gives -65535, which becomes 1, so 0 counts
// as one above 65535.
bool OneAbove(int32_t a, int32_t b) {
  return a >= 0 && b >= 0 && static_cast<uint16_t>(a - b) == 1;
}

// Marks a frame's edges; *result becomes kInsertCompleted when that
// completed the frame.
void MarkEdges(FrameBuffer* frame, bool first, bool last, int32_t* result) {
  InsertResult r = static_cast<InsertResult>(*result);
  frame->MarkFrameEdges(first, last, &r);
  *result = r;
}

}  // namespace jitter_buffer_flow_cc

using jitter_buffer_flow_cc::MarkEdges;
using jitter_buffer_flow_cc::OneAbove;

// ------------------------------------------------------------- insertion

bool JitterBuffer::IsOldPacket(const VideoPacket& packet) const {
  // Before the first frame is decoded the decoding state has nothing to compare with, so the
  // oldest decodable frame serves as the limit. A packet with that frame's own timestamp is not
  // old.
  if (last_decoded_state_.IsAwaitingFirstFrame()) {
    return !decodable_frames_.empty() &&
           IsNewerTimestamp(decodable_frames_.Oldest()->TimeStamp(), jbpkt::Timestamp(packet));
  }
  return last_decoded_state_.IsOldPacket(&packet);
}

// The newest timestamp handed out counts as delivered along with the older ones, and another ssrc
// never matches, since its timestamps cannot be compared with these.
bool JitterBuffer::IsDeliveredTimestamp(uint32_t timestamp, uint32_t ssrc) const {
  return delivered_known_ && ssrc == delivered_ssrc_ && !IsNewerTimestamp(timestamp, delivered_ts_);
}

// Tells whether a packet repeats something already extracted. It relies on the number bitmap and
// timestamp that NoteDelivered keeps, and those outlive a plain flush.
bool JitterBuffer::IsDeliveredCopy(const VideoPacket& packet) const {
  if (!delivered_known_ || jbpkt::Ssrc(packet) != delivered_ssrc_) return false;
  // A number handed out is a copy, whatever timestamp the packet carries.
  if (IsDeliveredSeqNum(jbpkt::SeqNum(packet))) return true;
  // Padding sent after a frame carries its timestamp with new numbers: it
  // still goes on to the decoding state.
  const uint32_t ts = jbpkt::Timestamp(packet);
  // The newest delivered timestamp passes here as well as newer ones, because trailing padding
  // shares it.
  if (ts == delivered_ts_ || IsNewerTimestamp(ts, delivered_ts_)) return false;
  // An older timestamp: while the decoding state knows the stream it turns
  // the packet away as late (counted, and a long run of late packets
  // flushes); once a flush or recycling has cleared it, it is refused here.
  return !IsOldPacket(packet);
}

// Collects evidence that the sender began again, so each call may change the run. With nothing
// begun, numbers 65535, 0, 1 with timestamps that stay equal or rise by at most kRestartStep make
// a run of 1, 2, 3. The answer is true once the run reaches kRestartRun and its timestamp has
// moved away from the first one.
bool JitterBuffer::ContinuesRestartRun(const VideoPacket& packet) {
  const uint16_t sn = jbpkt::SeqNum(packet);
  const uint32_t ts = jbpkt::Timestamp(packet);
  // A copy of a number handed out never counts.
  if (IsDeliveredSeqNum(sn)) return false;
  const bool follows = restart_run_ > 0 && sn == static_cast<uint16_t>(restart_last_sn_ + 1) &&
                       !IsNewerTimestamp(restart_last_ts_, ts) && ts - restart_last_ts_ <= kRestartStep;
  if (follows) {
    ++restart_run_;
  } else if (restart_run_ < 2) {
    // A single packet is weak evidence and is replaced by the next one that does not follow it.
    // From two packets on, the run is kept and the stray is ignored without touching the stored
    // number and timestamp.
    restart_run_ = 1;  // a run that has not begun yet starts here
    restart_first_ts_ = ts;
  } else {
    return false;  // a packet beside a run does not break it
  }
  restart_last_sn_ = sn;
  restart_last_ts_ = ts;
  // A stream goes on over more than one frame: the run of one frame's late
  // packets (resends after it was given up) is no start.
  return restart_run_ >= kRestartRun && restart_last_ts_ != restart_first_ts_;
}

void JitterBuffer::TraceRestart(const VideoPacket& packet) {
  Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
             "JB: Stream starts over (sn=%u ts=%lu, newest handed out sn=%u ts=%lu)", jbpkt::SeqNum(packet),
             static_cast<unsigned long>(jbpkt::Timestamp(packet)), delivered_sn_,
             static_cast<unsigned long>(delivered_ts_));
  // Clearing the run makes the next restart gather its own evidence instead of building on this
  // one.
  restart_run_ = 0;
}

// Distance around the 32-bit circle, whichever way is shorter. With delivered_ts_ 100 and
// timestamp 4294967290, ahead is 4294967190 and behind is 106, so the result is 106.
uint32_t JitterBuffer::TimestampDistance(uint32_t timestamp) const {
  const uint32_t ahead = timestamp - delivered_ts_;
  const uint32_t behind = delivered_ts_ - timestamp;
  return ahead < behind ? ahead : behind;
}

// Meaningful only once a frame of the same stream has been delivered; InsertPacket makes sure of
// that before it calls.
bool JitterBuffer::IsFarAhead(uint32_t timestamp, int64_t now_ms) const {
  // The allowance grows with the time since the newest frame went out: a
  // sender that paused goes on with its clock (90 ticks a millisecond).
  const int64_t since = now_ms > delivered_ms_ ? now_ms - delivered_ms_ : 0;
  // Two seconds after the last delivery the limit is kDeliveredWindow plus 180000 ticks. The sum
  // is done in 64 bits and capped at half the timestamp range, beyond which a timestamp would read
  // as older anyway.
  const int64_t ticks = std::min<int64_t>(kDeliveredWindow + 90 * since, 0x7FFFFFFF);
  return IsNewerTimestamp(timestamp, delivered_ts_) && static_cast<int64_t>(timestamp - delivered_ts_) > ticks;
}

// Looks through both lists for a different frame that stores this number. The frame with the
// packet's own timestamp is skipped, because a repeat inside it is an ordinary duplicate that the
// frame's own insertion reports.
FrameBuffer* JitterBuffer::FrameHoldingSeqNum(uint16_t seq_num, uint32_t timestamp) const {
  for (const FrameList* list : {&decodable_frames_, &incomplete_frames_}) {
    for (const auto& entry : *list) {
      if (entry.first != timestamp && entry.second->Session().HoldsSeqNum(seq_num)) return entry.second;
    }
  }
  return nullptr;
}

// One bit for each of the 65536 sequence numbers, in 1024 words of 64 bits. Number 1000 lies in
// word 15, bit 40.
bool JitterBuffer::IsDeliveredSeqNum(uint16_t seq_num) const {
  return (delivered_seq_bits_[seq_num / 64] >> (seq_num % 64)) & 1u;
}

// Sets the bit of a delivered number and, when the number is the newest so far, slides the window
// forward. An older number only sets its bit and leaves the window where it is.
void JitterBuffer::MarkDeliveredSeqNum(uint16_t seq_num) {
  if (IsNewerSequenceNumber(seq_num, delivered_sn_)) {
    // The numbers now half the number space or more behind the newest
    // leave: they may come again after the wrap.
    for (uint16_t n = static_cast<uint16_t>(delivered_sn_ + 32769); n != static_cast<uint16_t>(seq_num + 32769); ++n) {
      // With delivered_sn_ 100 and seq_num 103 the loop clears 32869, 32870 and 32871, as many
      // numbers as the window advanced. Left set, those bits would make fresh packets look like
      // copies after the wrap.
      delivered_seq_bits_[n / 64] &= ~(uint64_t{1} << (n % 64));
    }
    delivered_sn_ = seq_num;
  }
  delivered_seq_bits_[seq_num / 64] |= uint64_t{1} << (seq_num % 64);
}

// Records an extracted frame as the newest one handed out, which is what the copy, distance and
// far-ahead tests in InsertPacket measure against.
void JitterBuffer::NoteDelivered(const FrameBuffer* frame) {
  if (!delivered_known_ || frame->Ssrc() != delivered_ssrc_) {
    std::fill(delivered_seq_bits_.begin(), delivered_seq_bits_.end(), 0);
    // The window has to start at this frame's lowest number. With a stale delivered_sn_ from the
    // former stream, the new numbers could look older and the window would not move.
    if (frame->GetLowSeqNum() >= 0) delivered_sn_ = static_cast<uint16_t>(frame->GetLowSeqNum());
  }
  delivered_known_ = true;
  delivered_ts_ = frame->TimeStamp();
  delivered_ms_ = time_source_->TimeInMilliseconds();
  delivered_ssrc_ = frame->Ssrc();
  for (const auto& p : frame->Session().Packets()) MarkDeliveredSeqNum(p.sn);
}

// Marks a frame complete at most once per fill; a second call returns at the first line, so the
// edge helpers and InsertPacket may all call it for the same frame.
void JitterBuffer::UpdateFrameState(FrameBuffer* frame) {
  if (frame->GetState() == kStateComplete) return;
  if (primary_) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "JB: Complete frame added to jitter buffer, ts %lu size %d type %d",
               static_cast<unsigned long>(frame->TimeStamp()), static_cast<int>(frame->SizeBytes()),
               static_cast<int>(frame->SessionFrameKind()));
  }
  // The counted mark is separate from the state, so a frame that turns complete again after being
  // counted does not raise incoming_frame_count_ a second time.
  const bool counted_before = frame->IsCounted();
  if (!counted_before) {
    ++incoming_frame_count_;
    frame->SetCounted();
  }
  frame->SetState(kStateComplete);
  jbevent::Instant(frame->SessionFrameKind() == kFrameKindKey ? "JB::AddKeyFrame" : "JB::AddFrame",
                   {{"timestamp", frame->TimeStamp()}, {"retransmit", counted_before ? 1 : 0}});
  if (frame->IsComplete()) {
    switch (frame->SessionFrameKind()) {
      case kFrameKindKey: ++frame_type_counts_[0]; break;
      case kFrameKindDelta: ++frame_type_counts_[1]; break;
      case kFrameKindGolden: ++frame_type_counts_[2]; break;
      case kFrameKindAltRef: ++frame_type_counts_[3]; break;
      case kFrameKindEmpty: ++frame_type_counts_[4]; break;
      default: break;
    }
  }
}

// Runs under lock_ from start to end. Copies and far-ahead packets are turned away first, then
// number conflicts are settled, then the frame is fetched and late packets leave. What remains is
// stored, its frame edges are inferred and the NACK list updated, and only then is the frame put
// in a list, because inference can still turn a partial result into a completed one.
int32_t JitterBuffer::InsertPacket(const VideoPacket& packet, bool* retransmitted,
                                   int64_t* last_non_rtx_arrival_ms) {
  CriticalSectionScoped cs(lock_);
  CheckFrameBufferVerbose(false);
  const uint16_t seq_num = jbpkt::SeqNum(packet);
  // An arrival time of 0 means the packet carries none, and the current clock is used.
  const int64_t arrival_ms =
      jbpkt::ArrivalMs(packet) != 0 ? jbpkt::ArrivalMs(packet) : time_source_->TimeInMilliseconds();
  if (jbpkt::KeyFrameTagged(packet) && !peer_tags_key_frames_) {
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Peer: Keyframe packet is tagged");
    peer_tags_key_frames_ = true;
  }
  const uint32_t ts = jbpkt::Timestamp(packet);
  const bool same_stream = delivered_known_ && jbpkt::Ssrc(packet) == delivered_ssrc_;
  // A new frame far ahead of the newest handed out in its timestamp would
  // wait at the end of the lists (and, once handed out, hold back every
  // frame of the stream): taken only when the stream shows it went on
  // there.
  const bool far_ahead = same_stream && incomplete_frames_.Lookup(ts) == nullptr &&
                         decodable_frames_.Lookup(ts) == nullptr && IsFarAhead(ts, arrival_ms);
  if (far_ahead || IsDeliveredCopy(packet)) {
    if (ContinuesRestartRun(packet)) {
      TraceRestart(packet);
      Flush();
      // Control goes on from here, so the packet that proved the restart is stored as the first of
      // the new run. Without forgetting the delivered frames, the packets after it would be
      // measured against the old position and refused again.
      delivered_known_ = false;
    } else if (far_ahead) {
      ++foreign_packet_total_;
      CheckFrameBufferVerbose(false);
      return kInsertDuplicate;
    } else {
      // A copy of a frame already handed out (a resend after it was
      // decoded, perhaps after a flush forgot it, or a packet made to look
      // like one) never goes out again. It counts as late but in no run of
      // late packets: a flood of resends does not flush the buffer.
      const uint32_t size = jbpkt::SizeBytes(packet);
      // Empty packets such as padding are left out of the late media counters.
      if (size > 0) {
        ++late_media_packet_total_;
        incoming_late_bits_ += 8 * size;
      }
      ++delivered_copy_total_;
      CountAnsweredDuplicate(seq_num);
      CheckFrameBufferVerbose(false);
      return kInsertWhileDecoding;
    }
  }
  // A number another frame holds: one of the two packets is not the
  // stream's. A frame of that one packet gives way to a packet whose
  // timestamp lies nearer the newest frame handed out (the first copy of a
  // number may be the forged one); otherwise the packet is refused.
  if (FrameBuffer* holder = FrameHoldingSeqNum(seq_num, ts)) {
    // Example: delivered_ts_ is 90000, the holder has one packet at 9000000 and the new packet has
    // 93000. The distances are 3000 and 8910000, so the holder gives way. A holder with two or
    // more packets always keeps its number.
    const bool nearer = delivered_known_ && holder->Session().PacketCount() == 1 &&
                        TimestampDistance(ts) < TimestampDistance(holder->TimeStamp());
    if (!nearer) {
      ++foreign_packet_total_;
      CheckFrameBufferVerbose(false);
      return kInsertDuplicate;
    }
    Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB Recycle: Frame ts=%lu gives sn=%u to frame ts=%lu",
               static_cast<unsigned long>(holder->TimeStamp()), seq_num, static_cast<unsigned long>(ts));
    // The holder is in one of the two lists and must leave it before it is freed, or the list
    // would go on pointing to a frame that can be reused.
    if (decodable_frames_.Take(holder->TimeStamp()) == nullptr) incomplete_frames_.Take(holder->TimeStamp());
    if (holder->GetState() != kStateDecoding) holder->SetState(kStateFree);
    ++dropped_frame_total_;
    DropFramesBehindDecodable();
  }
  FrameBuffer* frame = nullptr;
  if (GetFrame(packet, &frame) != 0) {
    CheckFrameBufferVerbose(false);
    return kInsertNoFrame;
  }
  // Until a first packet has been stored, the delay measurement is started afresh on each attempt,
  // so it holds no earlier reference.
  if (awaiting_first_packet_) frame_delay_.Reset();

  // A packet of a new frame behind the newest decodable frame can never be
  // decoded: it is late.
  const bool behind_decodable = frame->GetHighSeqNum() < 0 && frame->GetState() == kStateEmpty &&
                                !decodable_frames_.empty() &&
                                !IsNewerTimestamp(jbpkt::Timestamp(packet), decodable_frames_.Newest()->TimeStamp()) &&
                                decodable_frames_.Lookup(jbpkt::Timestamp(packet)) == nullptr &&
                                incomplete_frames_.Lookup(jbpkt::Timestamp(packet)) == nullptr;
  // Two ways to be late: an untouched frame would land at or behind the newest decodable one, or
  // the decoding state is already past the packet.
  if (behind_decodable || IsOldPacket(packet)) {
    const uint32_t size = jbpkt::SizeBytes(packet);
    if (size > 0) {
      ++late_media_packet_total_;
      incoming_late_bits_ += 8 * size;
    }
    ++dropped_frame_total_;
    ++late_packet_run_;
    const bool starts_over = ContinuesRestartRun(packet);
    // The 61st late packet in a row flushes even without a proven restart. Unlike the restart
    // branch further up, this one returns, so the packet itself is not stored.
    if (late_packet_run_ > 60 || starts_over) {
      Trace::Add(kTraceError, kTraceVideoCoding, TraceId(),
                 "JB flush: receive old packet before last decoded statepacket %lu, last_decoded_state %lu",
                 static_cast<unsigned long>(jbpkt::Timestamp(packet)),
                 static_cast<unsigned long>(last_decoded_state_.time_stamp()));
      Flush();
      // Only a run of packets that follow each other shows the stream went
      // back: then the frames handed out are forgotten too.
      if (starts_over) {
        TraceRestart(packet);
        delivered_known_ = false;
      }
      CheckFrameBufferVerbose(false);
      return kInsertFlushed;
    }
    last_decoded_state_.UpdateOldPacket(&packet);
    // Padding that trails the delivered frame joins the delivered numbers, so a resend of it is
    // recognised as a copy.
    if (delivered_known_ && jbpkt::Timestamp(packet) == delivered_ts_ && jbpkt::Ssrc(packet) == delivered_ssrc_) {
      MarkDeliveredSeqNum(seq_num);
    }
    CountAnsweredDuplicate(seq_num);
    // The late packet's own result is fixed, hence the throwaway variable. The inference still
    // matters: a late last packet of the decoded frame can show where the next waiting frame
    // begins, and so complete it.
    int32_t unused = kInsertWhileDecoding;
    InferFirstPacket(packet, frame, &unused);
    InferNextFrameStart(packet, false);
    InferFrameEdges(packet, frame, &unused);
    DropPacketsFromNackList(last_decoded_state_.LastSeqNum());
    UpdateAdjustSample(packet);
    // A late packet never finds its frame in a list: the frame came from the
    // pool for it.
    if (frame->GetHighSeqNum() < 0 && decodable_frames_.Lookup(frame->TimeStamp()) != frame &&
        incomplete_frames_.Lookup(frame->TimeStamp()) != frame) {
      // Only a frame that neither list holds goes back to the pool. Freeing a listed one would let
      // it be filled again while the list still refers to it.
      frame->SetState(kStateFree);
    }
    jbevent::Instant("JB::DropLateFrame", {{"timestamp", frame->TimeStamp()}});
    DropFramesBehindDecodable();
    CheckFrameBufferVerbose(false);
    return kInsertWhileDecoding;
  }
  // Reaching this point means the packet was neither late nor a copy, which ends both the run of
  // late packets and a suspected restart.
  late_packet_run_ = 0;
  restart_run_ = 0;

  // State and newness are read before the insertion, which changes both. The switch below needs
  // the earlier values to know whether the frame is already in a list.
  const FrameBufferState previous_state = frame->GetState();
  const bool new_frame = frame->GetHighSeqNum() == -1;
  // Must be decided before newest_seq_num_ is advanced below; afterwards the packet would no
  // longer be newer than the newest and would pass for a retransmission.
  const bool is_rtx = IsRetransmission(packet);
  int32_t r = frame->InsertPacket(packet, arrival_ms, accept_decodable_frames_, round_trip_ms_, is_rtx);
  if (r == kInsertDuplicate) CountAnsweredDuplicate(seq_num);
  // The NACK list could not be kept within its limits: the packet stays
  // stored and its frame listed, the caller learns it must ask for a key
  // frame.
  bool nack_flushed = false;
  if (r > 0) {
    const uint32_t bits = 8 * jbpkt::SizeBytes(packet);
    incoming_bits_ += bits;
    if (is_rtx) incoming_rtx_bits_ += bits;
    if (r == kInsertDuplicate) incoming_dup_bits_ += bits;
    // These calls take r by pointer, and a packet stored as partial can leave them as
    // kInsertCompleted, so they have to precede the switch.
    InferFirstPacket(packet, frame, &r);
    InferNextFrameStart(packet, new_frame);
    InferFrameEdges(packet, frame, &r);
    // The first stored packet sets the starting point for gap detection. Numbers before it are
    // unknown, so nothing is treated as missing yet.
    if (awaiting_first_packet_) {
      nack_list_.set_first_seq_num(seq_num);
      newest_seq_num_ = seq_num;
      awaiting_first_packet_ = false;
    } else {
      if (before_first_decode_) {
        // Until a frame has been extracted the NACK start stays open to change. A tagged packet
        // supplies the number in its tag, any other packet its own.
        nack_list_.UpdateFirstSequenceNumber(
            jbpkt::KeyFrameTagged(packet) ? jbpkt::KeyFrameTagSeqNum(packet) : seq_num, time_source_->TimeInMilliseconds());
        if (!peer_tags_key_frames_) CheckFirstIncompleteKeyFrame(packet, frame, &r);
      }
      if (!UpdateMissingSequenceNumbers(seq_num, arrival_ms, jbpkt::FecRecovered(packet) ? 1 : 0)) {
        nack_flushed = true;
      }
      // The wrap-aware maximum keeps a reordered packet from moving the newest number back: 500
      // followed by 498 stays 500.
      newest_seq_num_ = rtp_seq_latest(newest_seq_num_, seq_num);
    }
  }

  int32_t result = r;
  // Shrinking the NACK list may have recycled the very frame just filled. Its free state shows
  // that, and the changed r keeps the switch from listing a frame that is back in the pool. The
  // caller still gets kInsertFlushed below.
  if (nack_flushed && frame->GetState() == kStateFree) r = kInsertFlushed;
  switch (r) {
    case kInsertCompleted: {
      UpdateFrameState(frame);
      *retransmitted = frame->RetransmittedPackets() > 0;
      if (last_non_rtx_arrival_ms != nullptr) *last_non_rtx_arrival_ms = frame->LatestNonRtxArrivalMs();
      // Completeness alone is not enough: a complete frame whose predecessor is missing waits in
      // incomplete_frames_. Testing the previous state avoids adding a frame that was complete,
      // and possibly listed as decodable, before this packet.
      if (IsContinuous(frame) && previous_state != kStateComplete) {
        if (!new_frame) incomplete_frames_.Take(jbpkt::Timestamp(packet));
        decodable_frames_.Add(frame);
        // Complete frames waiting behind this one may have become continuous through it, so they
        // follow before the waiting reader is woken.
        PromoteContinuousFrames(frame);
        frame_ready_event_->Set();
      } else if (new_frame) {
        incomplete_frames_.Add(frame);
      }
      packet_event_->Set();
      break;
    }
    case kInsertPartial:
    case kInsertDecodable:
      // The decoding state takes over the progress of such a frame, so nothing is left to extract.
      // It is released at once, and the caller gets the same answer as for a packet of an already
      // decoded frame.
      if (frame->GetState() == kStateEmpty && last_decoded_state_.UpdateEmptyFrame(frame)) {
        // A frame without media that only continues the sequence.
        if (new_frame) {
          frame->SetState(kStateFree);
        } else {
          FrameBuffer* taken = incomplete_frames_.Take(frame->TimeStamp());
          if (taken == nullptr) decodable_frames_.Take(frame->TimeStamp());
          frame->SetState(kStateFree);
        }
        result = kInsertWhileDecoding;
      } else if (new_frame) {
        incomplete_frames_.Add(frame);
        packet_event_->Set();
        result = kInsertNewFrame;
      }
      break;
    case kInsertFlushed:
      // Recycling took the packet's frame.
      break;
    case kInsertWhileDecoding:
    case kInsertDuplicate:
    case kInsertDuplicateTimestamp:
      // A frame fetched for a packet that was then not stored holds nothing and would otherwise be
      // lost to the pool.
      if (new_frame && frame->GetHighSeqNum() < 0 && frame->GetState() == kStateEmpty) frame->SetState(kStateFree);
      break;
    default:
      // The frame refused the packet.
      if (frame->GetHighSeqNum() < 0 && decodable_frames_.Lookup(frame->TimeStamp()) != frame &&
          incomplete_frames_.Lookup(frame->TimeStamp()) != frame) {
        frame->SetState(kStateFree);
      }
      break;
  }
  if (nack_flushed) result = kInsertFlushed;
  DropFramesBehindDecodable();
  CheckFrameBufferVerbose(false);
  return result;
}

// An explicit mark decides. Without one, and if the peer does not tag retransmissions, any number
// not above the newest is taken as resent while NACK is on: with newest 500, both 500 and 498
// count and 501 does not. Plain reordering therefore counts as well.
bool JitterBuffer::IsRetransmission(const VideoPacket& packet) const {
  if (jbpkt::PeerRtxMark(packet)) return true;
  if (peer_tags_rtx_ || !nack_list_.nack_on() || awaiting_first_packet_) return false;
  return !IsNewerSequenceNumber(jbpkt::SeqNum(packet), newest_seq_num_);
}

// ----------------------------------------------------------- frame edges

void JitterBuffer::MoveToDecodable(FrameBuffer* frame, bool promote) {
  // Doing nothing when the frame is not in the incomplete list guards against listing it twice,
  // and leaves alone a new frame that InsertPacket has not placed yet.
  if (incomplete_frames_.Take(frame->TimeStamp()) == nullptr) return;
  decodable_frames_.Add(frame);
  if (promote) PromoteContinuousFrames(frame);
  frame_ready_event_->Set();
}

// Looks for the number directly before the packet at the three places where an earlier frame can
// end: the last decoded number, the newest decodable frame and the older incomplete frames. On
// failure *seq_num is left untouched.
bool JitterBuffer::FindPrecedingSeqNum(const VideoPacket& packet, uint16_t* seq_num) const {
  const uint16_t sn = jbpkt::SeqNum(packet);
  if (!last_decoded_state_.IsAwaitingFirstFrame() &&
      static_cast<uint16_t>(sn - last_decoded_state_.LastSeqNum()) == 1) {
    *seq_num = last_decoded_state_.LastSeqNum();
    return true;
  }
  if (!decodable_frames_.empty()) {
    const int32_t high = decodable_frames_.Newest()->GetHighSeqNum();
    if (OneAbove(sn, high)) {
      *seq_num = static_cast<uint16_t>(high);
      return true;
    }
  }
  const uint32_t ts = jbpkt::Timestamp(packet);
  for (const auto& entry : incomplete_frames_) {
    // The list runs from old to new timestamps, so once the packet's own time is reached no
    // earlier frame can follow.
    if (entry.first == ts || IsNewerTimestamp(entry.first, ts)) return false;
    const int32_t high = entry.second->GetHighSeqNum();
    if (OneAbove(sn, high)) {
      *seq_num = static_cast<uint16_t>(high);
      return true;
    }
  }
  return false;
}

// Helps when a packet lacks the first-packet flag. If it has the lowest number in its frame and
// the number before it closes earlier data, nothing of this frame can precede it. Only the
// existence of that number counts, not its value.
void JitterBuffer::InferFirstPacket(const VideoPacket& packet, FrameBuffer* frame, int32_t* result) {
  CheckFrameBufferVerbose(true);
  const int32_t nalu = jbpkt::CompleteNalu(packet);
  if ((nalu == 1 || nalu == 5 || nalu == 2) && !jbpkt::FirstPacket(packet)) {
    uint16_t preceding = 0;
    if (static_cast<int32_t>(jbpkt::SeqNum(packet)) <= frame->GetLowSeqNum() &&
        FindPrecedingSeqNum(packet, &preceding)) {
      MarkEdges(frame, true, false, result);
    }
  }
  CheckFrameBufferVerbose(true);
}

// A marker ends its frame, so the next number opens the next one. If the marker is packet 20 and
// the nearest newer incomplete frame starts at 21, that frame has its first packet.
void JitterBuffer::InferNextFrameStart(const VideoPacket& packet, bool new_frame) {
  if (!jbpkt::Marker(packet)) return;
  CheckFrameBufferVerbose(true);
  const uint32_t ts = jbpkt::Timestamp(packet);
  for (const auto& entry : incomplete_frames_) {
    if (!IsNewerTimestamp(entry.first, ts)) continue;
    FrameBuffer* next = entry.second;
    if (OneAbove(next->GetLowSeqNum(), jbpkt::SeqNum(packet))) {
      int32_t r = kInsertPartial;
      MarkEdges(next, true, false, &r);
      if (r == kInsertCompleted) {
        UpdateFrameState(next);
        // When the marker's own frame is new it is in no list yet, and the successor is left for
        // the promotion InsertPacket does after placing that frame.
        if ((ts == last_decoded_state_.time_stamp() || !new_frame) && IsContinuous(next)) MoveToDecodable(next, true);
      }
    }
    // Only the nearest newer frame can be the successor. The loop must also stop here because the
    // move above may have removed the current entry from the list being walked.
    break;
  }
  CheckFrameBufferVerbose(true);
}

// Derives frame borders from neighbouring numbers without relying on marker flags. If two frames
// meet without a gap, the end of one and the start of the other are known together.
void JitterBuffer::InferFrameEdges(const VideoPacket& packet, FrameBuffer* frame, int32_t* result) {
  CheckFrameBufferVerbose(true);
  const uint32_t ts = jbpkt::Timestamp(packet);
  const uint16_t sn = jbpkt::SeqNum(packet);
  // The packet belongs to the frame decoded last, so its own edges no longer matter; it can only
  // show that the oldest waiting frame starts right after it.
  if (!incomplete_frames_.empty() && !last_decoded_state_.IsAwaitingFirstFrame() &&
      ts == last_decoded_state_.time_stamp() && sn >= last_decoded_state_.LastSeqNum()) {
    FrameBuffer* oldest = incomplete_frames_.Oldest();
    if (oldest->TimeStamp() != last_decoded_state_.time_stamp() && OneAbove(oldest->GetLowSeqNum(), sn)) {
      int32_t r = kInsertPartial;
      MarkEdges(oldest, true, false, &r);
      if (r == kInsertCompleted) {
        UpdateFrameState(oldest);
        if (IsContinuous(oldest)) MoveToDecodable(oldest, true);
      }
    }
    CheckFrameBufferVerbose(true);
    return;
  }
  const int32_t low = frame->GetLowSeqNum();
  const int32_t high = frame->GetHighSeqNum();
  // A packet strictly inside its frame touches no neighbour. With low 10 and high 14, packet 12
  // leaves here, while 10 and 14 go on.
  if (low >= 0 && low < static_cast<int32_t>(sn) && static_cast<int32_t>(sn) < high) {
    CheckFrameBufferVerbose(true);
    return;
  }
  FrameBuffer* previous = nullptr;
  FrameBuffer* next = nullptr;
  // Ends with the closest older frame in previous and the closest newer one in next, thanks to the
  // timestamp order. The packet's frame may already be listed and is skipped.
  for (const auto& entry : incomplete_frames_) {
    if (entry.second == frame) continue;
    if (IsNewerTimestamp(ts, entry.first)) {
      previous = entry.second;
    } else if (IsNewerTimestamp(entry.first, ts)) {
      next = entry.second;
      break;
    }
  }
  if (previous != nullptr) {
    // If the previous frame ends at 40 and this packet is 41, then 40 closes that frame and 41
    // opens this one.
    if (previous->TimeStamp() != ts && OneAbove(sn, previous->GetHighSeqNum())) {
      MarkEdges(frame, true, false, result);
      int32_t r = kInsertPartial;
      MarkEdges(previous, false, true, &r);
      if (r == kInsertCompleted) {
        UpdateFrameState(previous);
        // No promotion here: the next in line is the frame being filled, and InsertPacket checks
        // its continuity itself when it completes.
        if (IsContinuous(previous)) MoveToDecodable(previous, false);
      }
    }
  } else if (!last_decoded_state_.IsAwaitingFirstFrame() && last_decoded_state_.ContinuousFrame(frame)) {
    MarkEdges(frame, true, false, result);
  }
  if (next != nullptr && next->TimeStamp() != ts && OneAbove(next->GetLowSeqNum(), sn)) {
    MarkEdges(frame, false, true, result);
    int32_t r = kInsertPartial;
    MarkEdges(next, true, false, &r);
    // The next frame is only marked complete, not moved, since the current frame comes before it.
    // It is promoted once this one becomes decodable.
    if (r == kInsertCompleted) UpdateFrameState(next);
  }
  CheckFrameBufferVerbose(true);
}

// Applies to peers that do not tag key frames, before anything was extracted. The frame must
// already head the lists, so the packet that creates a frame never triggers it. Treating its
// lowest packet as the first may complete the frame through *result.
void JitterBuffer::CheckFirstIncompleteKeyFrame(const VideoPacket& packet, FrameBuffer* frame, int32_t* result) {
  if (frame != HeadFrame() || frame->SessionFrameKind() != kFrameKindKey || frame->StartsWithFirstPacket() ||
      !frame->HasDecodableStart()) {
    return;
  }
  Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(), "JB: First incomplete keyframe TS=%lu might have first packet",
             static_cast<unsigned long>(frame->TimeStamp()));
  MarkEdges(frame, true, false, result);
}

// ------------------------------------------------------------ extraction

FrameBuffer* JitterBuffer::HeadFrame() const {
  // Decodable frames come first because a frame behind the newest decodable one is dropped, so the
  // incomplete list holds later frames.
  if (!decodable_frames_.empty()) return decodable_frames_.Oldest();
  if (!incomplete_frames_.empty()) return incomplete_frames_.Oldest();
  return nullptr;
}

// Brings both lists and the NACK list in line with what has been decoded. The caller must hold
// lock_; the extraction queries run it first so that they do not offer a stale frame.
void JitterBuffer::DropLateFrames() {
  CheckFrameBufferVerbose(true);
  dropped_frame_total_ += decodable_frames_.CleanUpOldOrEmptyFrames(&last_decoded_state_);
  dropped_frame_total_ += incomplete_frames_.CleanUpOldOrEmptyFrames(&last_decoded_state_);
  if (delivered_known_) {
    DropDeliveredFrames();
    DropFramesBehindDecodable();
  }
  jbevent::Counter("JBDroppedLateFrames", dropped_frame_total_);
  // Numbers up to the last decoded one are of no more use, so they need not be requested again.
  if (!last_decoded_state_.IsAwaitingFirstFrame()) DropPacketsFromNackList(last_decoded_state_.LastSeqNum());
  CheckFrameBufferVerbose(true);
}

// Detection runs first because it decides whether correction is active. A corrected value need not
// match the key a frame is listed under, which is why ExtractAndSetDecode then accepts only 0.
uint32_t JitterBuffer::ReportedTimestamp(FrameBuffer* head) {
  const bool continuous = last_decoded_state_.ContinuousFrame(head);
  DetectTimestampFixing(head, continuous);
  return IsFixingTimestamps() ? FixHeadFrameTs(continuous) : head->TimeStamp();
}

// Locks by hand instead of by scope, since the lock has to be released for the wait. Every return
// path must leave it exactly once.
bool JitterBuffer::NextCompleteTimestamp(uint32_t max_wait_ms, uint32_t* timestamp) {
  ScopedTraceEvent event(jbevent::Category(), "JB::NextCompleteTimestamp");
  lock_->Enter();
  if (!started_) {
    lock_->Leave();
    return false;
  }
  CheckFrameBufferVerbose(false);
  DropLateFrames();
  if (decodable_frames_.empty() && max_wait_ms != 0) {
    lock_->Leave();
    // Packet insertion takes the same lock, so waiting with it held would keep out the very frame
    // that is awaited.
    const EventTypeWrapper got = frame_ready_event_->Wait(max_wait_ms);
    lock_->Enter();
    if (got == kEventSignaled) {
      // The buffer may have been stopped while the lock was open, so the earlier check has to be
      // repeated.
      if (!started_) {
        lock_->Leave();
        return false;
      }
      DropLateFrames();
    }
    // A signal does not guarantee a frame: it may stem from one already taken, or the cleanup may
    // have dropped it. The call then fails without waiting for the rest of max_wait_ms.
    if (decodable_frames_.empty()) {
      CheckFrameBufferVerbose(false);
      lock_->Leave();
      return false;
    }
  } else {
    // A frame is already here or no wait is wanted; a leftover signal is cleared so that it does
    // not end a later wait too early.
    frame_ready_event_->Reset();
  }
  // Still empty at this point only when max_wait_ms was 0, as the waiting branch has returned
  // already.
  if (decodable_frames_.empty()) {
    CheckFrameBufferVerbose(false);
    lock_->Leave();
    return false;
  }
  *timestamp = ReportedTimestamp(decodable_frames_.Oldest());
  CheckFrameBufferVerbose(false);
  lock_->Leave();
  return true;
}

bool JitterBuffer::NextMaybeIncompleteTimestamp(uint32_t* timestamp) {
  ScopedTraceEvent event(jbevent::Category(), "JB::NextMaybeIncompleteTimestamp");
  CriticalSectionScoped cs(lock_);
  if (!started_ || !accept_decodable_frames_) return false;
  CheckFrameBufferVerbose(false);
  DropLateFrames();
  FrameBuffer* head = HeadFrame();
  if (head == nullptr) {
    CheckFrameBufferVerbose(false);
    return false;
  }
  // A lone incomplete frame may still be filling up and is held back. Once a second frame stands
  // behind it, or its state is better than incomplete, its timestamp is offered.
  if (decodable_frames_.empty() && incomplete_frames_.size() <= 1 && head->GetState() == kStateIncomplete) {
    CheckFrameBufferVerbose(false);
    return false;
  }
  *timestamp = ReportedTimestamp(head);
  CheckFrameBufferVerbose(false);
  return true;
}

// Takes a frame out of the lists and makes it the new decoding reference. Timestamp 0 asks for the
// oldest frame. The result is null if the buffer is not started or no frame matches.
VCMEncodedFrame* JitterBuffer::ExtractAndSetDecode(uint32_t timestamp, bool timing_settled, uint32_t render_delay_ms,
                                                   uint64_t render_time_ms, uint64_t now_ms) {
  ScopedTraceEvent event(jbevent::Category(), "JB::ExtractAndSetDecode");
  CriticalSectionScoped cs(lock_);
  CheckFrameBufferVerbose(false);
  if (!started_) return nullptr;
  if (IsFixingTimestamps() && timestamp != 0) return nullptr;
  FrameBuffer* frame = timestamp == 0 ? decodable_frames_.TakeOldest() : decodable_frames_.Take(timestamp);
  bool from_incomplete = false;
  // The incomplete list also holds complete frames that lack a predecessor, so from_incomplete
  // tells which list the frame came from, while incomplete below tells whether data is missing.
  if (frame == nullptr) {
    frame = timestamp == 0 ? incomplete_frames_.TakeOldest() : incomplete_frames_.Take(timestamp);
    if (frame == nullptr) return nullptr;
    from_incomplete = true;
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
             "JB Extract: TS=%lu complete=%u type=%u first=%u pktJitter=%llu OutOfOrderJitterDelay=%.4f",
             static_cast<unsigned long>(frame->TimeStamp()), from_incomplete ? 0u : 1u,
             static_cast<unsigned>(frame->SessionFrameKind()), frame->StartsWithFirstPacket() ? 1u : 0u,
             static_cast<unsigned long long>(frame->LatestArrivalMs() - frame->FirstArrivalMs()),
             static_cast<double>(nack_list_.out_of_order_jitter_delay_ms()));
  if (decodable_frames_.empty() && incomplete_frames_.empty()) {
    jbevent::Instant("JB::FrameListEmptied", {{"type", "ExtractAndSetDecode"}});
  }
  const bool incomplete = frame->GetState() != kStateComplete;
  if (frame->SizeBytes() > 0) ReportFrameToEstimator(frame, incomplete);
  // A frame that needed retransmissions counts as one that used NACK.
  if (frame->RetransmittedPackets() > 0) jitter_estimator_.CountNack();
  UpdateRenderAdjustment(frame, incomplete, timing_settled, render_delay_ms, render_time_ms, now_ms);
  UpdateRtxRetryCount(from_incomplete, frame, static_cast<int64_t>(now_ms));
  // Frames that hold retransmitted packets feed the retransmission round
  // trip the paced extraction sizes its reserve by.
  UpdateRtxRtt(frame);
  // Has to run before SetState below: it compares the frame with the one decoded before it, and
  // afterwards the frame would be compared with itself.
  VerifyAndSetPreviousFrameLost(frame);
  NoteDelivered(frame);
  frame->SetState(kStateDecoding);
  frame->SetExtractStamp(remote_ssrc_);
  undecodable_packet_count_ += frame->UndecodablePacketCount();
  // Computed before the state advances, for the same reason. The first frame has no predecessor
  // and counts as continuous.
  const bool continuous =
      last_decoded_state_.IsAwaitingFirstFrame() ? true : last_decoded_state_.ContinuousFrame(frame);
  last_decoded_state_.SetState(frame);
  CheckFrameBufferVerbose(true);
  DropPacketsFromNackList(last_decoded_state_.LastSeqNum());
  // Taking an incomplete frame skips a gap, so complete frames waiting behind it may now be
  // continuous. For a decodable frame that was settled when it was listed.
  if (from_incomplete) PromoteContinuousFrames(frame);
  frame->SummarizeChecksum();
  DetectTimestampFixing(frame, continuous);
  if (IsFixingTimestamps()) frame->SetFixedTimestamp(FixHeadFrameTs(continuous));
  CountExtractedFrame(continuous);
  // Ends the start-up phase in which InsertPacket still moves the NACK start and guesses the first
  // packet of a key frame.
  before_first_decode_ = false;
  DropFramesBehindDecodable();
  CheckFrameBufferVerbose(false);
  return frame;
}

void JitterBuffer::ReportFrameToEstimator(FrameBuffer* frame, bool incomplete) {
  if (frame->LatestArrivalMs() == -1) return;
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
             incomplete ? "Received incomplete frame timestamp %u frame type %d frame size %u at time %u, jitter "
                          "estimate was %u"
                        : "Received complete frame timestamp %u frame type %d frame size %u at time %u, jitter "
                          "estimate was %u",
             frame->TimeStamp(), static_cast<int>(frame->SessionFrameKind()), frame->SizeBytes(),
             LowWord32(frame->LatestArrivalMs()), JitterEstimateMs(kTraceDebug, false));
  // The network's delay is measured by the packets it delivered on their
  // first way: a retransmission arrives a round trip late, and a packet
  // rebuilt by FEC when its repair block completed (up to the block's delay
  // later). Either would be held by the estimator as jitter and raise the
  // playout delay for as long as it keeps its largest sample.
  const int64_t wall_clock = frame->RetransmittedPackets() > 0 || frame->RecoveredPackets() > 0
                                 ? frame->LatestNonRtxArrivalMs()
                                 : frame->LatestArrivalMs();
  // A negative time means no packet came on its first way, so the frame gives no usable sample.
  if (wall_clock >= 0) FeedFrameDelay(wall_clock, frame->TimeStamp(), frame->SizeBytes(), incomplete);
}

// Turns arrival time and timestamp into a delay for the estimator. Negative delays are discarded.
void JitterBuffer::FeedFrameDelay(int64_t wall_clock_ms, uint32_t timestamp, uint32_t size, bool incomplete) {
  if (wall_clock_ms == -1) return;
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
             "Packet received and sent to jitter estimate with: timestamp=%u wall_clock=%u", timestamp,
             LowWord32(wall_clock_ms));
  int64_t delay = 0;
  if (!frame_delay_.ComputeDelay(timestamp, &delay, wall_clock_ms) || delay < 0) return;
  // A jump this large points to faulty timestamps only if the peer tags nothing: then 3500 ms is
  // dropped, while 3000 ms is still taken. With a tagging peer both reach the estimator.
  if (delay > 3000 && PeerTagsNothing()) {
    Trace::Add(kTraceError, kTraceVideoCoding, TraceId(), "TS might buggy: IFD=%lld", static_cast<long long>(delay));
    return;
  }
  jitter_estimator_.AddFrameSample(delay, size, incomplete);
}

// Sets the loss mark for a frame that does not follow the last decoded one. Key frames need no
// predecessor, and the first frame has none, so neither is marked.
void JitterBuffer::VerifyAndSetPreviousFrameLost(FrameBuffer* frame) {
  frame->DropUndecodablePackets();
  if (frame->SessionFrameKind() == kFrameKindKey || last_decoded_state_.IsAwaitingFirstFrame() ||
      last_decoded_state_.ContinuousFrame(frame)) {
    return;
  }
  frame->MarkPreviousFrameLost();
}

// Drops late frames first, so the query changes the buffer. An empty buffer or a single waiting
// frame still counts as intact; two waiting frames with none decodable mean that something is
// missing in front.
bool JitterBuffer::IsSequenceIntact() {
  CriticalSectionScoped cs(lock_);
  DropLateFrames();
  return !decodable_frames_.empty() || incomplete_frames_.size() < 2;
}

bool JitterBuffer::HasKeyFrame() const {
  CriticalSectionScoped cs(lock_);
  for (const FrameList* list : {&decodable_frames_, &incomplete_frames_}) {
    for (const auto& entry : *list) {
      if (entry.second->SessionFrameKind() == kFrameKindKey) return true;
    }
  }
  return false;
}

// Both lists are searched because a complete key frame may wait in the incomplete list for its
// predecessor.
bool JitterBuffer::HasCompleteKeyFrame() const {
  CriticalSectionScoped cs(lock_);
  for (const FrameList* list : {&decodable_frames_, &incomplete_frames_}) {
    for (const auto& entry : *list) {
      if (entry.second->SessionFrameKind() == kFrameKindKey && entry.second->GetState() == kStateComplete) return true;
    }
  }
  return false;
}

// The successor is the next entry of the same list, and it must be complete too. Sequence numbers
// between the two are not compared.
bool JitterBuffer::HasKeyFrameWithSuccessor() const {
  CriticalSectionScoped cs(lock_);
  for (const FrameList* list : {&decodable_frames_, &incomplete_frames_}) {
    for (auto it = list->begin(); it != list->end(); ++it) {
      const FrameBuffer* frame = it->second;
      if (frame->SessionFrameKind() != kFrameKindKey || frame->GetState() != kStateComplete) continue;
      auto next = std::next(it);
      if (next != list->end() && next->second->GetState() == kStateComplete) return true;
    }
  }
  return false;
}

// Looks at the kind only: the key frame may be complete and merely lack a predecessor.
bool JitterBuffer::IncompleteKeyFrameAtHead() const {
  CriticalSectionScoped cs(lock_);
  return decodable_frames_.empty() && !incomplete_frames_.empty() &&
         incomplete_frames_.Oldest()->SessionFrameKind() == kFrameKindKey;
}

// Counts the frames in both lists; an extracted frame has left them and is not included.
int JitterBuffer::BufferedFrameCount() const {
  CriticalSectionScoped cs(lock_);
  return static_cast<int>(decodable_frames_.size() + incomplete_frames_.size());
}

}  // namespace webrtc
