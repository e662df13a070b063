/*
 * Takes the received RTP packets of one stream, gathers repairs and sources into blocks, and
 * rebuilds lost sources by erasure decoding. Media packets first pass a per-SSRC record of what
 * has gone on, then land either in a block or in a cache indexed by sequence number until a repair
 * opens their block. Repairs open and fill the 32 block slots, and both paths end in try_decode,
 * which waits, decodes or closes the block. A packet reference is owned by one place at a time,
 * cache slot or block, and num_ and held_ must follow each move. The first repair starts the
 * decoder, and a change of SSRC flushes the held blocks before the state is cleared.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/mnet_log.h"
#include "source/packetizer/rtp_alfec.h"

namespace rtp_alfec_decoder_impl {

inline u16 rd16(const u8* p) { return static_cast<u16>((p[0] << 8) | p[1]); }
inline u32 rd32(const u8* p) {
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) | (static_cast<u32>(p[2]) << 8) | p[3];
}
// Serial-number comparison modulo 65536: newer(2, 65535) is true because the difference wraps to
// 3. Equal numbers, and numbers exactly 32768 apart, are not newer in either direction.
inline bool newer(u16 a, u16 b) { return static_cast<s16>(static_cast<u16>(a - b)) > 0; }
// Counts from the high bit of each byte, as on the wire: position 0 is 0x80 of mask[0] and
// position 9 is 0x40 of mask[1].
inline bool mask_bit(const u8* mask, u32 i) { return (mask[i / 8] >> (7 - i % 8)) & 1; }


// Whether position i of the block's span is one of its sources.
inline bool is_source(const fec_pkt_block* b, u32 i) { return b->bml == 0 || mask_bit(b->mask, i); }

inline u64 pkt_ms(const mnet_pkt_t* p) { return alfec_pkt_time_us(p) / 1000; }

// These record bitmaps count from the low bit, unlike mask_bit. The index is the sequence number
// itself, so 65536 bits fill the 8192 bytes.
inline bool bit(const u8* bits, u32 i) { return (bits[i / 8] >> (i % 8)) & 1; }
inline void set_bit(u8* bits, u32 i) { bits[i / 8] = static_cast<u8>(bits[i / 8] | (1u << (i % 8))); }
inline void clear_bit(u8* bits, u32 i) { bits[i / 8] = static_cast<u8>(bits[i / 8] & ~(1u << (i % 8))); }

// Moves the record's newest number on to sn when sn is newer, forgetting
// the numbers it passes (their bits last stood for numbers 65536 earlier).
inline void advance(alfec_handed_on_t* h, u16 sn) {
  // The first number clears nothing, since handed_on has just zeroed the whole record.
  if (!h->top_known) {
    h->top_known = true;
    h->top = sn;
    return;
  }
  if (!newer(sn, h->top)) return;
  // At most 32767, because newer has already ruled out larger distances.
  const u32 count = static_cast<u16>(sn - h->top);
  for (u32 i = 0; i < count;) {
    const u32 at = static_cast<u16>(h->top + 1 + i);
    // Whole bytes go through memset and the ragged ends bit by bit. With top 65530 and sn 10,
    // count is 16: 65531 to 65535 are cleared singly, 0 to 7 as one byte, and 8 to 10 singly.
    if (at % 8 == 0 && count - i >= 8) {
      u32 bytes = (count - i) / 8;
      // A run stops at the end of the bitmap; the next round wraps `at` to 0 through the u16 cast.
      if (bytes > (65536 - at) / 8) bytes = (65536 - at) / 8;
      std::memset(h->passed + at / 8, 0, bytes);
      std::memset(h->rebuilt + at / 8, 0, bytes);
      i += 8 * bytes;
    } else {
      clear_bit(h->passed, at);
      clear_bit(h->rebuilt, at);
      ++i;
    }
  }
  h->top = sn;
}

// The bits stand for the numbers up to the newest.
inline bool in_record(const alfec_handed_on_t* h, u16 sn) { return h->top_known && !newer(sn, h->top); }
inline bool was_rebuilt(const alfec_handed_on_t* h, u16 sn) { return in_record(h, sn) && bit(h->rebuilt, sn); }
inline bool went_on(const alfec_handed_on_t* h, u16 sn) {
  return in_record(h, sn) && (bit(h->passed, sn) || bit(h->rebuilt, sn));
}
inline void note(alfec_handed_on_t* h, u16 sn, bool rebuilt) {
  // The order matters: advance clears the bits up to and including a newer sn, so a bit set
  // beforehand would be lost. For an older sn advance does nothing and the bit is simply added.
  advance(h, sn);
  set_bit(rebuilt ? h->rebuilt : h->passed, sn);
}

// Reads the packet's extension for the marks that keep it out of the
// decoder's cache: 1 for a retransmission (element 100 with data) or a
// redundant copy (element 99), 0 for a plain packet, -1 for an extension
// that does not fit the packet.
inline s32 tagged(const u8* d, s32 len) {
  // Needs at least 12 bytes, which both callers check first. Later reads are bounded by the length
  // checks below.
  if (!(d[0] & 0x10)) return 0;
  const s32 off = 12 + 4 * (d[0] & 0x0F);
  if (off + 4 > len) return -1;
  const s32 end = off + 4 + 4 * static_cast<s32>(rd16(d + off + 2));
  if (end > len) return -1;
  if (rd16(d + off) != ALFEC_EXT_PROFILE) return 0;
  s32 p = off + 4;
  while (p + 2 <= end) {
    const u8 id = d[p];
    const u8 elen = d[p + 1];
    if (id == 99) return 1;
    if (id == 100) return elen != 0 ? 1 : 0;
    p += 2 + elen;
  }
  return 0;
}

}  // namespace rtp_alfec_decoder_impl

namespace rd = rtp_alfec_decoder_impl;

// Picks the block slot for repairs without element 105. Repairs of one block share a timestamp and
// so meet in one slot: stamp 1 gives 0x500A5, which is slot 5 of 32. Unsigned wrap-around is part
// of the mix.
u32 alfec_block_hash(u32 stamp) {
  u32 lo = stamp & 0xFFFFu;
  u32 hi = stamp >> 16;
  u32 h = 4 + lo;
  u32 t = (hi << 11) ^ h;
  h = (h << 16) ^ t;
  h = h + (h >> 11);
  return h;
}

// Walks the packet front to back, checking the remaining length before each read. On failure info
// may be partly filled, so callers must use it only after MNET_OK.
s32 alfec_parse_repair(const u8* data, s32 len, alfec_repair_info_t* info) {
  if (!data || !info || len < 12) return MNET_EINVAL;
  // The zeroed mask matters later: cache_repair_pkt compares all 8 bytes between repairs, also
  // when bml is 0 or 1 and the header fills fewer of them.
  std::memset(info, 0, sizeof(*info));
  const s32 cc = data[0] & 0x0F;
  s32 off = 12 + 4 * cc;
  if (off > len) return MNET_EINVAL;
  info->sn = rd::rd16(data + 2);
  info->stamp = rd::rd32(data + 4);
  info->ssrc = rd::rd32(data + 8);
  if (data[0] & 0x10) {
    if (off + 4 > len) return MNET_EINVAL;
    const u16 profile = rd::rd16(data + off);
    // The extension length counts 32-bit words after its four-byte head, so 3 words with no CSRC
    // end at 12 + 4 + 12 = 28.
    const s32 ext_end = off + 4 + 4 * static_cast<s32>(rd::rd16(data + off + 2));
    if (ext_end > len) return MNET_EINVAL;
    if (profile == ALFEC_EXT_PROFILE) {
      s32 p = off + 4;
      while (p < ext_end) {
        const u8 id = data[p];
        if (id == 0) {  // padding
          p++;
          continue;
        }
        if (p + 2 > ext_end) break;
        const s32 elen = data[p + 1];
        // An element running past the extension ends the walk without refusing the packet;
        // has_element stays false and the slot then comes from the timestamp hash.
        if (p + 2 + elen > ext_end) break;
        if (id == ALFEC_EXT_ELEMENT_ID && elen >= 8) {
          const u8* e = data + p + 2;
          info->has_element = true;
          info->fec_type = e[1];
          info->block_number = rd::rd32(e + 2);
          info->encode_delay = rd::rd16(e + 6);
          break;
        }
        p += 2 + elen;
      }
    }
    off = ext_end;
  }
  if (off + 8 > len) return MNET_EINVAL;
  const u8* h = data + off;
  info->n_r = h[0];
  info->index = h[1];
  info->sn_base = rd::rd16(h + 2);
  info->bml = h[4];
  info->pkt_span = rd::rd16(h + 6);
  // These limits protect fixed arrays: bml the 8-byte mask, index the repairs array and pkt_span
  // the src_pkts array of a block.
  if (info->bml > 2 || info->n_r == 0 || info->index >= info->n_r || info->pkt_span == 0 ||
      info->pkt_span > ALFEC_MAX_SOURCE_PKTS)
    return MNET_EINVAL;
  off += 8;
  if (off + 4 * info->bml > len) return MNET_EINVAL;
  if (info->bml == 0) {
    info->k = info->pkt_span;
    info->last_pos = static_cast<u16>(info->pkt_span - 1);
  } else {
    std::memcpy(info->mask, data + off, 4u * info->bml);
    u32 k = 0;
    s32 last = -1;
    // k counts the set bits and last keeps the highest position. A mask starting with 0xB0, the
    // rest zero, has sources at 0, 2 and 3, so k is 3, last is 3 and pkt_span must be at least 4.
    for (u32 i = 0; i < 32u * info->bml; i++) {
      if (rd::mask_bit(info->mask, i)) {
        k++;
        last = static_cast<s32>(i);
      }
    }
    // The sources must lie inside the span the header gives.
    if (k == 0 || last >= info->pkt_span) return MNET_EINVAL;
    info->k = static_cast<u16>(k);
    info->last_pos = static_cast<u16>(last);
    off += 4 * info->bml;
  }
  // This also refuses an unmasked span of 255 or 256, which passes the span check above but leaves
  // no room for a repair symbol.
  if (static_cast<u32>(info->k) + info->n_r > 255) return MNET_EINVAL;
  // The coded length and at least one byte of coded payload.
  if (off + 3 > len) return MNET_EINVAL;
  info->coded_off = off;
  info->coded_len = len - off;
  return MNET_OK;
}

rtp_alfec_decoder::rtp_alfec_decoder(u32 id, mnet_mem_pool_t* pool) : id_(id), pool_(pool) {
  blocks_ = new fec_pkt_block[ALFEC_BLOCK_SLOTS];
  std::memset(static_cast<void*>(blocks_), 0, sizeof(fec_pkt_block) * ALFEC_BLOCK_SLOTS);
  std::memset(cache_, 0, sizeof(cache_));
  // Zero would name block 0, so an unassigned slot needs -1.
  for (fec_src_slot_t& s : cache_) s.block_id = -1;
  std::memset(handed_on_, 0, sizeof(handed_on_));
}

alfec_handed_on_t* rtp_alfec_decoder::find_handed_on(u32 ssrc) {
  for (alfec_handed_on_t& h : handed_on_) {
    if (h.used && h.ssrc == ssrc) return &h;
  }
  return nullptr;
}

alfec_handed_on_t* rtp_alfec_decoder::handed_on(u32 ssrc) {
  if (alfec_handed_on_t* h = find_handed_on(ssrc)) return h;
  // The first stream takes entry 0; after that a new SSRC overwrites the entry that is not
  // current. decode moves handed_on_current_ when it switches streams, so the stream being decoded
  // keeps its record.
  alfec_handed_on_t* h = &handed_on_[handed_on_[0].used ? 1 - handed_on_current_ : 0];
  std::memset(h, 0, sizeof(*h));
  h->used = true;
  h->ssrc = ssrc;
  return h;
}

// The block array must outlive clear_all and stop, since both walk it to drop packet references.
rtp_alfec_decoder::~rtp_alfec_decoder() {
  clear_all();
  if (started_) stop();
  codec_ = alfec_destroy(codec_);
  delete[] blocks_;
}

void rtp_alfec_decoder::release_slot(fec_src_slot_t* slot) {
  if (slot->pkt) {
    alfec_pkt_drop(slot->pkt);
    // num_ counts the cache slots that hold a packet, so it falls only when there was one.
    num_--;
  }
  std::memset(slot, 0, sizeof(*slot));
  slot->block_id = -1;
}

// Drops every packet reference and resets the counters, but leaves the handed-on records alone:
// what has already gone on must stay known across a stop or a stream change.
s32 rtp_alfec_decoder::clear_all() {
  for (fec_src_slot_t& s : cache_) release_slot(&s);
  num_ = 0;
  // Must precede the memset, which would otherwise wipe the packet pointers with their references
  // still held.
  for (u32 i = 0; i < ALFEC_BLOCK_SLOTS; i++) clear_fec_block(&blocks_[i]);
  std::memset(static_cast<void*>(blocks_), 0, sizeof(fec_pkt_block) * ALFEC_BLOCK_SLOTS);
  block_count_ = ALFEC_BLOCK_SLOTS;
  // The memset zeroed the ids. Each block's id is its slot index, which clear_fec_block preserves
  // from here on.
  for (u32 i = 0; i < ALFEC_BLOCK_SLOTS; i++) blocks_[i].id = i;
  held_ = 0;
  highest_known_ = false;
  max_delay_ = 0;
  overwrite_count_ = 0;
  overtime_count_ = 0;
  rebuilt_count_ = 0;
  return MNET_OK;
}

s32 rtp_alfec_decoder::start() {
  // Makes repeated calls harmless to the pool: one grow here is matched by one shrink in stop.
  if (started_) return MNET_OK;
  MNET_LOG_I(nullptr, -1, "FEC-R%ld: start\n", static_cast<long>(id_));
  started_ = true;
  start_count_++;
  overwrite_count_ = 0;
  overtime_count_ = 0;
  rebuilt_count_ = 0;
  max_delay_ = 0;
  ssrc_ = 0;
  // Makes the next packet take the stream-change path in decode, which clears the state and adopts
  // its SSRC. The flag is needed because 0 is a possible SSRC.
  stream_known_ = false;
  replaced_known_ = false;
  if (pool_) mnet_pkt_pool_grow(pool_, ALFEC_DEC_POOL_BLOCKS);
  return MNET_OK;
}

s32 rtp_alfec_decoder::stop() {
  if (!started_) return MNET_OK;
  MNET_LOG_I(nullptr, -1, "FEC-R%ld: stop\n", static_cast<long>(id_));
  // Held blocks are dropped here without being rebuilt, as there is no output list to take the
  // packets.
  clear_all();
  started_ = false;
  overwrite_count_ = 0;
  overtime_count_ = 0;
  rebuilt_count_ = 0;
  max_delay_ = 0;
  ssrc_ = 0;
  if (pool_) mnet_pkt_pool_shrink(pool_, ALFEC_DEC_POOL_BLOCKS);
  return MNET_OK;
}

s32 rtp_alfec_decoder::get_recv_status(mnet_recv_fec_status_t* st) const {
  if (!st) {
    MNET_LOG_TRACE_RET(id_, MNET_EINVAL);
    return MNET_EINVAL;
  }
  st->started = started_ ? 1 : 0;
  st->max_delay = max_delay_;
  return MNET_OK;
}

void rtp_alfec_decoder::dump() const {
  rtp_alfec::print_dump("\t\tstart=%d\n", started_ ? 1 : 0);
  rtp_alfec::print_dump("\t\ttype=%d start_count=%u last_fec_pkt_us=%llu\n", static_cast<int>(type_),
                static_cast<unsigned>(start_count_), static_cast<unsigned long long>(last_fec_pkt_us_));
  rtp_alfec::print_dump("\t\tmaxDelayHit=%u\n", static_cast<unsigned>(max_delay_));
  rtp_alfec::print_dump("\t\tovertime_recovery_count=%u\n", static_cast<unsigned>(overtime_count_));
  rtp_alfec::print_dump("\t\tover_write block count :%hu\n", overwrite_count_);
  rtp_alfec::print_dump("\t\trecover source packets :%u\n", static_cast<unsigned>(rebuilt_count_));
}

// Order of work: consult the handed-on record, start or time out, switch streams, then file the
// packet and retry the held blocks. Received media stays with the caller; `out` gets rebuilt
// packets only.
s32 rtp_alfec_decoder::decode(mnet_pkt_t* pkt, mnet_pkt_list_t* out) {
  if (!pkt || !out) return MNET_OK;
  const u8* d = alfec_pkt_data(pkt);
  const s32 len = alfec_pkt_len(pkt);
  if (!d || len < 2) return MNET_OK;
  const u8 pt = d[1] & 0x7F;
  const bool repair = pt == ALFEC_REPAIR_PT;
  // A repair packet is never delivered, however it turns out here.
  const s32 result = repair ? MNET_ECONSUMED : MNET_OK;
  if (len < 12 || len > ALFEC_MAX_DATA_SIZE) return result;
  const u32 ssrc = rd::rd32(d + 8);
  const u16 sn = rd::rd16(d + 2);
  // A late packet of the stream the current one replaced (a stream change
  // that arrived reordered) passes untouched; starting that stream afresh
  // would forget the current one's blocks and cache.
  const bool of_replaced = started_ && ssrc != ssrc_ && replaced_known_ && ssrc == replaced_ssrc_;
  // Runs while stopped too, so that a later start already knows which packets went on and does not
  // hand on rebuilt copies of them.
  if (!repair) {
    alfec_handed_on_t* h = handed_on(ssrc);
    // A retransmission is a form of its own: it goes on whatever was
    // rebuilt (for the resend's accounting), and a rebuilt copy of the
    // packet as first sent may still follow it.
    const bool retransmission = rd::tagged(d, len) != 0;
    // Rebuilt and handed on already: the packet itself stays.
    if (!retransmission && rd::was_rebuilt(h, sn)) return ALFEC_DEC_EHANDED_ON;
    // Has to be read before note, which moves the record's newest number on to sn and would make
    // every packet look late.
    const bool late = rd::in_record(h, sn);
    if (!retransmission) rd::note(h, sn, false);
    // Only numbers the old record already covers count as late. A newer number from the replaced
    // stream falls through and switches the decoder back to it.
    if (of_replaced && late) return MNET_OK;
  } else if (of_replaced) {
    return MNET_ECONSUMED;
  }
  if (!started_) {
    if (!repair) return MNET_OK;
    start();
  }
  const u64 t = alfec_pkt_time_us(pkt);
  if (repair) {
    last_fec_pkt_us_ = t;
  } else if (t > last_fec_pkt_us_ && t - last_fec_pkt_us_ > 120000000ull) {
    MNET_LOG_I(nullptr, -1, "FEC-R%ld: timeout(from %llu to %llu us) to stop\n", static_cast<long>(id_),
               static_cast<unsigned long long>(last_fec_pkt_us_), static_cast<unsigned long long>(t));
    stop();
    return MNET_OK;
  }
  if (!stream_known_ || ssrc != ssrc_) {
    // The stream ends here: what its held blocks can rebuild goes on first.
    if (held_ > 0) decode_held(UINT64_MAX, out);
    // Comes after the flush of held blocks, which needs their packets. ssrc_ changes later still,
    // because recover_packets uses it to find the old stream's record.
    clear_all();
    if (stream_known_) {
      replaced_ssrc_ = ssrc_;
      replaced_known_ = true;
    }
    ssrc_ = ssrc;
    stream_known_ = true;
    // handed_on returns a pointer into handed_on_, so the difference is the index. Marking it
    // current protects this record from the next new SSRC.
    handed_on_current_ = static_cast<u32>(handed_on(ssrc) - handed_on_);
  }
  if (type_ == 0) type_ = kFecTypeVrs;
  const u64 now_ms = rd::pkt_ms(pkt);
  if (repair) {
    cache_repair_pkt(pkt, out);
    if (held_ > 0) decode_held(now_ms, out);
    return MNET_ECONSUMED;
  }
  // Repairs number their own sequence space: only media moves the stream on.
  const bool ahead = !highest_known_ || rd::newer(sn, highest_sn_);
  // highest_sn_ must move before the packet is filed, because try_decode reaches sources_passed,
  // which measures missing sources against it.
  if (ahead) {
    highest_sn_ = sn;
    highest_known_ = true;
  }
  cache_source_pkt(pkt, ahead, out);
  // This packet may have carried the stream past the last missing source of a held block other
  // than its own.
  if (held_ > 0) decode_held(now_ms, out);
  return MNET_OK;
}

u32 rtp_alfec_decoder::expire_holds(u64 now_ms, mnet_pkt_list_t* out) {
  if (!out || !started_ || held_ == 0) return held_;
  decode_held(now_ms, out);
  return held_;
}

// Example: with 101 and 103 missing, newest 102 answers false because 103 may still come, while
// newest 104 answers true.
bool rtp_alfec_decoder::sources_passed(const fec_pkt_block* b) const {
  if (!highest_known_) return false;
  // The newest source still missing decides: the stream at or beyond it
  // means it was lost (or came in a form the block cannot take, such as a
  // retransmission), not that it is on its way.
  for (u32 i = b->spans; i-- > 0;) {
    if (!rd::is_source(b, i) || b->src_pkts[i]) continue;
    return !rd::newer(static_cast<u16>(b->start_src_sn + i), highest_sn_);
  }
  return true;
}

// Finishing a block lowers held_, which ends the scan early once no held block is left. A block
// that must wait longer simply stays held.
void rtp_alfec_decoder::decode_held(u64 now_ms, mnet_pkt_list_t* out) {
  for (u32 i = 0; i < ALFEC_BLOCK_SLOTS && held_ > 0; i++) {
    fec_pkt_block* b = &blocks_[i];
    if (b->held_ms != 0 && !b->done) try_decode(b, now_ms, out);
  }
}

// Sequence numbers repeat after 65536 packets, so a matching number is accepted only within 10
// seconds of the block's start. For a block at 50000 ms, a packet at 41000 fits and one at 61000
// does not.
bool rtp_alfec_decoder::in_window(const fec_pkt_block* b, const mnet_pkt_t* pkt, s32 block_index) const {
  const u64 ms = rd::pkt_ms(pkt);
  const u64 diff = ms > b->start_ms ? ms - b->start_ms : b->start_ms - ms;
  if (diff < 10000) return true;
  rtp_alfec::print_stat("FEC-R%ld-B%ld-N%d: isolate src from block (ms not match. sn=%u len=%ld ms=%llu block_ms=%llu)\n",
                static_cast<long>(id_), static_cast<long>(block_index), b->start_ms ? b->start_fec_sn : -1,
                static_cast<unsigned>(rd::rd16(alfec_pkt_data(pkt) + 2)), static_cast<long>(alfec_pkt_len(pkt)),
                static_cast<unsigned long long>(ms), static_cast<unsigned long long>(b->start_ms));
  return false;
}

s32 rtp_alfec_decoder::cache_repair_pkt(mnet_pkt_t* pkt, mnet_pkt_list_t* out) {
  alfec_repair_info_t info;
  const u8* d = alfec_pkt_data(pkt);
  const s32 len = alfec_pkt_len(pkt);
  if (alfec_parse_repair(d, len, &info) != MNET_OK) return MNET_OK;  // malformed: dropped
  // Block numbers share slots modulo 32, so block 33 reuses the slot of block 1.
  const u32 slot = (info.has_element ? info.block_number : alfec_block_hash(info.stamp)) % ALFEC_BLOCK_SLOTS;
  fec_pkt_block* b = &blocks_[slot];
  const bool occupied = b->done || b->start_ms != 0;
  if (occupied && b->stamp == info.stamp) {
    // A late repair of a finished block changes nothing.
    if (b->done) return MNET_OK;
    fec_repair_slot_t& r = b->repairs[info.index];
    if (r.pkt && r.sn == info.sn) return MNET_OK;  // duplicate
    // Every repair of a block describes the same block.
    if (r.pkt || info.n_r != b->m || info.sn_base != b->start_src_sn || info.pkt_span != b->spans ||
        info.bml != b->bml || std::memcmp(info.mask, b->mask, sizeof(b->mask)) != 0 ||
        static_cast<u16>(info.sn - b->start_fec_sn) != info.index)
      return MNET_OK;
  } else {
    if (info.stamp == 0 && !occupied) return MNET_OK;
    if (!b->done && b->stamp != 0) {
      // The timestamp difference is taken modulo 2^32: 0x10 against 0xFFFFFFF0 gives 0x20 and
      // counts as newer. A late repair of an older block therefore cannot evict a live one.
      const u32 diff = info.stamp - b->stamp;
      if (!(diff != 0 && diff < 0x80000000u)) return MNET_OK;  // not newer than the live block
      overwrite_count_++;
      // A block held for sources on their way gets no more time.
      if (b->held_ms != 0) recover_packets(b, out);
    }
    // Drops the old block's packets and its share of held_, so it must follow the rebuild above
    // and precede the new fields.
    clear_fec_block(b);
    b->done = false;
    b->pt = d[1] & 0x7F;
    b->fec_type = info.has_element ? info.fec_type : type_;
    u64 ms = rd::pkt_ms(pkt);
    if (ms == 0) ms = mnet_time_us() / 1000;
    // start_ms also marks the slot as occupied, so it must not be 0.
    if (ms == 0) ms = 1;
    b->start_ms = ms;
    // The number of the block's repair with index 0, modulo 65536: sn 2 with index 5 gives 65533.
    // Later repairs must agree with it.
    b->start_fec_sn = static_cast<u16>(info.sn - info.index);
    b->stamp = info.stamp;
    b->encode_delay = info.has_element ? info.encode_delay : 0;
    b->m = info.n_r;
    b->start_src_sn = info.sn_base;
    b->spans = info.pkt_span;
    b->bml = info.bml;
    b->avail_fec_num = 0;
    b->avail_src_num = 0;
    b->k = info.k;
    b->end_src_sn = static_cast<u16>(info.sn_base + info.last_pos);
    std::memcpy(b->mask, info.mask, sizeof(b->mask));
    // Claim the sources that came before the block's first repair.
    for (u32 i = 0; i < b->spans; i++) {
      if (!rd::is_source(b, i)) continue;
      const u16 s = static_cast<u16>(b->start_src_sn + i);
      fec_src_slot_t& c = cache_[s % ALFEC_CACHE_SLOTS];
      // Leaves a hint in the empty slot so that the source, when it arrives, finds this block
      // without a search.
      if (!c.pkt) {
        c.block_id = static_cast<s32>(b->id);
      } else if (c.sn == s && in_window(b, c.pkt, static_cast<s32>(b->id))) {
        // The cache's reference moves to the block, so there is no extra hold or drop; only num_
        // changes. A span of at most 256 cannot hit one of the 1024 slots twice.
        b->src_pkts[i] = c.pkt;
        c.pkt = nullptr;
        c.status = 1;
        c.block_id = static_cast<s32>(b->id);
        num_--;
        b->avail_src_num++;
      }
    }
  }
  fec_repair_slot_t& r = b->repairs[info.index];
  r.sn = info.sn;
  // r.data points into this packet, so the block keeps a reference until clear_fec_block.
  alfec_pkt_hold(pkt);
  r.pkt = pkt;
  r.data = alfec_pkt_data(pkt) + info.coded_off;
  r.data_len = info.coded_len;
  b->avail_fec_num++;
  // May finish and wipe the block, so neither b's contents nor r may be relied on afterwards.
  try_decode(b, rd::pkt_ms(pkt), out);
  return MNET_OK;
}

// Finished blocks keep their span and are found too, which lets cache_source_pkt recognise a late
// source. The offset wraps: with start 65530 and span 10, sn 2 is offset 8.
s32 rtp_alfec_decoder::find_block(u16 sn) const {
  for (u32 i = 0; i < ALFEC_BLOCK_SLOTS; i++) {
    const fec_pkt_block& b = blocks_[i];
    if (b.spans != 0 && static_cast<u16>(sn - b.start_src_sn) < b.spans) return static_cast<s32>(i);
  }
  return -1;
}

// An error means the packet does not belong here and the caller goes on to the cache. MNET_OK ends
// its handling, also for a duplicate or when no copy could be made.
s32 rtp_alfec_decoder::add_source_to_fec(fec_pkt_block* b, u16 sn, mnet_pkt_t* pkt) {
  if (b->stamp == 0 || b->spans == 0 || (b->start_src_sn == 0 && b->end_src_sn == 0)) return MNET_ENOTINITED;
  const u16 i = static_cast<u16>(sn - b->start_src_sn);
  if (i >= b->spans || !rd::is_source(b, i) || !in_window(b, pkt, static_cast<s32>(b->id))) return MNET_ERROR;
  if (b->src_pkts[i]) return MNET_OK;
  mnet_pkt_t* copy = nullptr;
  if (clone_and_drop_rtx(pkt, &copy) != MNET_OK) return MNET_OK;
  // The copy arrives with ref 0; this hold makes the block its owner.
  alfec_pkt_hold(copy);
  b->src_pkts[i] = copy;
  b->avail_src_num++;
  return MNET_OK;
}

// Tries the block first and falls back to the cache, where the packet waits for a repair to claim
// it.
s32 rtp_alfec_decoder::cache_source_pkt(mnet_pkt_t* pkt, bool ahead, mnet_pkt_list_t* out) {
  const u8* d = alfec_pkt_data(pkt);
  const u16 sn = rd::rd16(d + 2);
  const u32 stamp = rd::rd32(d + 4);
  const u64 now_ms = rd::pkt_ms(pkt);
  fec_src_slot_t& slot = cache_[sn % ALFEC_CACHE_SLOTS];
  s32 bi = slot.block_id;
  // The hint may be stale, as numbers 1024 apart share a slot (5 and 1029), so it is checked
  // against the block's span. Without a hint, a packet ahead of the stream skips the search.
  if (bi < 0 || bi >= static_cast<s32>(ALFEC_BLOCK_SLOTS)) {
    bi = ahead ? -1 : find_block(sn);
  } else if (static_cast<u16>(sn - blocks_[bi].start_src_sn) >= blocks_[bi].spans) {
    bi = find_block(sn);
  }
  if (bi >= 0) {
    fec_pkt_block* b = &blocks_[bi];
    if (b->done) return MNET_OK;
    if (add_source_to_fec(b, sn, pkt) == MNET_OK) {
      try_decode(b, now_ms, out);
      return MNET_OK;
    }
  }
  const bool held = slot.pkt != nullptr;
  if (held) {
    if (slot.sn == sn && slot.stamp == stamp) return MNET_OK;  // duplicate
    if (!rd::newer(sn, slot.sn)) return MNET_OK;                // the slot holds a newer one
  }
  mnet_pkt_t* copy = nullptr;
  // The copy is made before the old packet is released, so a failed copy leaves the slot as it
  // was.
  if (clone_and_drop_rtx(pkt, &copy) != MNET_OK) return MNET_OK;
  if (held) release_slot(&slot);
  alfec_pkt_hold(copy);
  slot.pkt = copy;
  slot.status = 1;
  slot.block_id = -1;
  slot.sn = sn;
  slot.stamp = stamp;
  num_++;
  // A repair leaves its hint only in empty slots. A slot that was occupied could not point to the
  // new packet's block, so the search is made now.
  if (held) {
    const s32 fb = find_block(sn);
    if (fb >= 0) {
      fec_pkt_block* b = &blocks_[fb];
      const u16 i = static_cast<u16>(sn - b->start_src_sn);
      if (!b->done && rd::is_source(b, i) && !b->src_pkts[i] && in_window(b, copy, fb)) {
        b->src_pkts[i] = copy;
        // Ownership passes to the block; leaving the pointer here would have one reference dropped
        // twice.
        slot.pkt = nullptr;
        slot.block_id = fb;
        num_--;
        b->avail_src_num++;
        try_decode(b, now_ms, out);
      }
    }
  }
  return MNET_OK;
}

// Saves the block's identity across the wipe: the timestamp identifies late repairs, the range
// late sources. start_ms becomes 0, so done alone marks the slot as occupied.
void rtp_alfec_decoder::finish_block(fec_pkt_block* b) {
  const u32 stamp = b->stamp;
  const u16 start = b->start_src_sn, end = b->end_src_sn, spans = b->spans;
  clear_fec_block(b);
  b->stamp = stamp;
  b->start_src_sn = start;
  b->end_src_sn = end;
  b->spans = spans;
  b->done = true;
}

void rtp_alfec_decoder::try_decode(fec_pkt_block* b, u64 now_ms, mnet_pkt_list_t* out) {
  // With every source present, decoding is skipped and the block just closes. Otherwise k symbols
  // of either kind suffice: for k = 10, 8 sources and 2 repairs are enough.
  if (b->avail_src_num < b->k) {
    // Too few pieces to rebuild: the sources still to come finish the block.
    if (b->avail_src_num + b->avail_fec_num < b->k) return;
    for (u32 i = 0; i < b->spans; i++) {
      if (b->src_pkts[i] || !rd::is_source(b, i)) continue;
      const u16 s = static_cast<u16>(b->start_src_sn + i);
      fec_src_slot_t& c = cache_[s % ALFEC_CACHE_SLOTS];
      // Pulls in sources still in the cache, which may complete the block without decoding.
      if (c.pkt && c.sn == s && in_window(b, c.pkt, static_cast<s32>(b->id))) {
        b->src_pkts[i] = c.pkt;
        c.pkt = nullptr;
        c.status = 1;
        c.block_id = -1;
        num_--;
        b->avail_src_num++;
      }
    }
    if (b->avail_src_num + b->avail_fec_num < b->k) return;
    if (b->avail_src_num < b->k) {
      // Sources still ahead of the stream are most likely on their way.
      if (b->held_ms == 0) {
        // 0 means not held, so a zero time is stored as 1. The increment is undone by
        // clear_fec_block, also when the block is decoded straight away.
        b->held_ms = now_ms != 0 ? now_ms : 1;
        held_++;
      }
      // A block held since 1000 still waits at 1019 and goes at 1020. The first comparison guards
      // the unsigned subtraction against a packet time before the hold.
      const bool waited = now_ms >= b->held_ms && now_ms - b->held_ms >= ALFEC_DEC_HOLD_MS;
      if (!waited && !sources_passed(b)) return;
      recover_packets(b, out);
    }
  }
  // Complete, rebuilt or given up: only the range stays, for late packets.
  finish_block(b);
}

// Decodes twice with the same code: first the two-byte source lengths, then the packet bytes,
// whose buffers need those lengths. Rebuilt packets reach `out` only if both passes succeed; the
// block itself is left for the caller to finish.
s32 rtp_alfec_decoder::recover_packets(fec_pkt_block* b, mnet_pkt_list_t* out) {
  const u16 k = b->k;
  const u16 m = b->m;
  if (k == 0 || m == 0 || k + m > 255) return MNET_ERROR;
  fec_symbol_t slen[ALFEC_MAX_SOURCE_PKTS], sdata[ALFEC_MAX_SOURCE_PKTS];
  fec_symbol_t rlen[256], rdata[256];
  u8 len_bytes[ALFEC_MAX_SOURCE_PKTS][2];
  u16 pos[ALFEC_MAX_SOURCE_PKTS];  // span position of source number j
  std::memset(len_bytes, 0, sizeof(len_bytes));
  s32 held = 0;
  for (u16 j = 0; j < m; j++) {
    const fec_repair_slot_t& r = b->repairs[j];
    if (r.pkt && r.data_len >= 3) {
      // The repair bytes split in two: the first 2 are the coded length, the rest the coded
      // payload.
      rlen[j] = {r.data, 2, kFecSymbolAvailable};
      rdata[j] = {r.data + 2, r.data_len - 2, kFecSymbolAvailable};
      held++;
    } else {
      rlen[j] = {nullptr, 0, kFecSymbolLost};
      rdata[j] = {nullptr, 0, kFecSymbolLost};
    }
  }
  u16 j = 0;
  for (u32 i = 0; i < b->spans && j < k; i++) {
    if (!rd::is_source(b, i)) continue;
    // Source numbers skip the gaps of the mask: sources at positions 0, 2 and 3 give pos = 0, 2,
    // 3. The sequence number needs the position, the codec the source number.
    pos[j] = static_cast<u16>(i);
    mnet_pkt_t* p = b->src_pkts[i];
    if (p && alfec_pkt_len(p) <= ALFEC_MAX_DATA_SIZE) {
      const s32 l = alfec_pkt_len(p);
      // Lengths are big-endian, so 1200 becomes 0x04 0xB0.
      len_bytes[j][0] = static_cast<u8>(l >> 8);
      len_bytes[j][1] = static_cast<u8>(l);
      slen[j] = {len_bytes[j], 2, kFecSymbolAvailable};
      sdata[j] = {alfec_pkt_data(p), l, kFecSymbolAvailable};
      held++;
    } else {
      // A lost length still gets a buffer, since the first decode writes the result there. Its
      // payload has none until that length is known.
      slen[j] = {len_bytes[j], 2, kFecSymbolLost};
      sdata[j] = {nullptr, 0, kFecSymbolLost};
    }
    j++;
  }
  if (j != k || held < k) return MNET_ERROR;
  // Nothing to rebuild that has not gone on already (a source that passed
  // before the decoder started, or one rebuilt by an earlier block).
  const alfec_handed_on_t* stream = find_handed_on(ssrc_);
  bool wanted = false;
  for (u16 q = 0; q < k && !wanted; q++) {
    if (sdata[q].status == kFecSymbolLost) {
      wanted = !stream || !rd::went_on(stream, static_cast<u16>(b->start_src_sn + pos[q]));
    }
  }
  if (!wanted) return MNET_OK;
  if (b->fec_type != type_) {
    codec_ = alfec_destroy(codec_);
    type_ = b->fec_type;
  }
  if (!codec_) {
    codec_ = alfec_create(static_cast<s32>(type_), kFecRoleDecoder);
    if (!codec_) return MNET_ENOTSUPP;
    // A new codec has no dimensions yet; zeros force the alfec_init below.
    codec_k_ = codec_m_ = 0;
  }
  // The codec stays set up between blocks and is initialised again only when k or m changes.
  if (k != codec_k_ || m != codec_m_) {
    fec_param_t fp{k, m};
    if (alfec_init(codec_, &fp) != MNET_OK) {
      codec_k_ = codec_m_ = 0;
      return MNET_ERROR;
    }
    codec_k_ = k;
    codec_m_ = m;
  }
  if (alfec_decode(codec_, slen, k, rlen, m) != MNET_OK) return MNET_ERROR;
  const s32 L = alfec_get_max_repair_len(codec_, rdata, m);
  // L is the longest coded payload at hand; it bounds the rebuilt lengths and must itself fit a
  // pool packet.
  if (L <= 0 || L > ALFEC_MAX_DATA_SIZE) return MNET_ERROR;
  u16 missing[ALFEC_MAX_SOURCE_PKTS];
  s32 nmiss = 0;
  for (u16 q = 0; q < k; q++) {
    if (sdata[q].status != kFecSymbolLost) continue;
    const s32 l = (len_bytes[q][0] << 8) | len_bytes[q][1];
    // A rebuilt length must be an RTP packet that the repairs can cover.
    if (l < 12 || l > L) return MNET_ERROR;
    missing[nmiss++] = q;
  }
  if (nmiss == 0) return MNET_OK;
  mnet_pkt_t* pk[ALFEC_MAX_SOURCE_PKTS];
  if (!pool_ || mnet_alloc_pkts(pool_, nmiss, ALFEC_MAX_DATA_SIZE, pk) != MNET_OK) return MNET_ENOMEM;
  for (s32 q = 0; q < nmiss; q++) {
    const u16 src = missing[q];
    const s32 l = (len_bytes[src][0] << 8) | len_bytes[src][1];
    // Time 0 is provisional; the packet gets the current library time once it is known to go on.
    alfec_pkt_set_data(pk[q], l, 0);
    std::memset(alfec_pkt_data(pk[q]), 0, static_cast<size_t>(l));
    // The status stays lost so that the codec treats this as a buffer to fill, not as input.
    sdata[src] = {alfec_pkt_data(pk[q]), l, kFecSymbolLost};
  }
  if (alfec_decode(codec_, sdata, k, rdata, m) != MNET_OK) {
    for (s32 q = 0; q < nmiss; q++) mnet_free_pkt(pk[q]);
    return MNET_ERROR;
  }
  const u64 now_us = mnet_time_us();
  for (s32 q = 0; q < nmiss; q++) {
    mnet_pkt_t* p = pk[q];
    const u16 sn = rd::rd16(alfec_pkt_data(p) + 2);
    // Each packet goes on once: not a copy of one that passed or was
    // rebuilt before.
    alfec_handed_on_t* h = find_handed_on(rd::rd32(alfec_pkt_data(p) + 8));
    // The decode fills in each missing source of the block, including those that went on earlier;
    // those copies are freed here.
    if (h && rd::went_on(h, sn)) {
      mnet_free_pkt(p);
      continue;
    }
    if (h) rd::note(h, sn, true);
    // This one reference goes with the packet to the output list.
    p->ref = 1;
    p->injected_at = ALFEC_PKT_TYPE_REBUILT;
    alfec_pkt_set_data(p, alfec_pkt_len(p), now_us);
    alfec_pkt_list_append(out, p);
    rebuilt_count_++;
    if (static_cast<u16>(sn - b->start_src_sn) > static_cast<u16>(b->end_src_sn - b->start_src_sn))
      rtp_alfec::print_dump("ALFEC fec algorithm may error, desire sn in range of [%d, %d], wrongly get %d\n",
                    static_cast<int>(b->start_src_sn), static_cast<int>(b->end_src_sn), static_cast<int>(sn));
  }
  // The decode delay runs from the earliest source the block holds to now. With no timed source it
  // is not measured, and a delay above 120 ms counts as overtime.
  u64 first_ms = 0;
  for (u16 q = 0; q < k; q++) {
    const mnet_pkt_t* s = b->src_pkts[pos[q]];
    if (!s) continue;
    const u64 ms = rd::pkt_ms(s);
    if (ms != 0 && (first_ms == 0 || ms < first_ms)) first_ms = ms;
  }
  if (first_ms != 0) {
    const u16 delay = static_cast<u16>(now_us / 1000 - first_ms);
    if (delay > max_delay_) {
      max_delay_ = delay;
      MNET_LOG_I(nullptr, -1, "FEC-R%ld-B%ld-N%d:\tdecode max delay (max=%u encode=%u)\n", static_cast<long>(id_),
                 static_cast<long>(b->id), static_cast<int>(b->start_fec_sn), static_cast<unsigned>(max_delay_),
                 static_cast<unsigned>(b->encode_delay));
    }
    if (delay > 120) {
      overtime_count_++;
      rtp_alfec::print_stat(
          "FEC-R%ld-B%ld-N%d:\tsrc_sn=[%u\t%u]\tfec_sn=[%u\t%u]\tdecode delay (delay=%u encode=%u).\ttimeout count:%u\n",
          static_cast<long>(id_), static_cast<long>(b->id), static_cast<int>(b->start_fec_sn),
          static_cast<unsigned>(b->start_src_sn), static_cast<unsigned>(b->end_src_sn),
          static_cast<unsigned>(b->start_fec_sn), static_cast<unsigned>(b->start_fec_sn + m),
          static_cast<unsigned>(delay), static_cast<unsigned>(b->encode_delay), static_cast<unsigned>(overtime_count_));
    }
  }
  return MNET_OK;
}

// Releases all the block owns and zeroes it except for id. It is safe to repeat on an empty block,
// since the pointers and start_ms are then zero.
void rtp_alfec_decoder::clear_fec_block(fec_pkt_block* b) {
  for (mnet_pkt_t*& p : b->src_pkts) {
    if (p) alfec_pkt_drop(p);
    p = nullptr;
  }
  b->avail_src_num = 0;
  // Only a live block has a start time. Cached packets within its range and 10 seconds of it go as
  // well, so that they cannot be claimed by a later block reusing those numbers.
  if (b->start_ms != 0) {
    for (u32 i = 0; i < b->spans && i < ALFEC_MAX_SOURCE_PKTS; i++) {
      if (!rd::is_source(b, i)) continue;
      const u16 s = static_cast<u16>(b->start_src_sn + i);
      fec_src_slot_t& c = cache_[s % ALFEC_CACHE_SLOTS];
      if (c.pkt && c.sn == s) {
        const u64 ms = rd::pkt_ms(c.pkt);
        const u64 diff = ms > b->start_ms ? ms - b->start_ms : b->start_ms - ms;
        if (diff < 10000) release_slot(&c);
      }
    }
  }
  for (fec_repair_slot_t& r : b->repairs) {
    if (r.pkt) alfec_pkt_drop(r.pkt);
  }
  // Pairs with the increment in try_decode and must be read before the memset clears held_ms.
  if (b->held_ms != 0 && held_ > 0) held_--;
  const u32 id = b->id;
  std::memset(static_cast<void*>(b), 0, sizeof(*b));
  b->id = id;
}

// Sets *out only on success; the caller must take the first reference.
s32 rtp_alfec_decoder::clone_and_drop_rtx(mnet_pkt_t* src, mnet_pkt_t** out) {
  const u8* d = alfec_pkt_data(src);
  const s32 len = alfec_pkt_len(src);
  if (len < 12 || len > ALFEC_MAX_DATA_SIZE) return MNET_EINVAL;
  const s32 t = rd::tagged(d, len);
  if (t < 0) return MNET_EINVAL;
  // The code works on the whole packet as first sent, so a tagged copy with other header bytes
  // would be a wrong symbol and spoil the rebuilt packets.
  if (t > 0) return MNET_ENOTSUPP;
  mnet_pkt_t* c = pool_ ? mnet_alloc_pkt(pool_, ALFEC_MAX_DATA_SIZE) : nullptr;
  if (!c) return MNET_ENOMEM;
  alfec_pkt_set_data(c, len, alfec_pkt_time_us(src));
  // The block works on its own bytes, so later changes to the received packet do not alter the
  // symbol.
  std::memcpy(alfec_pkt_data(c), d, static_cast<size_t>(len));
  c->flags = src->flags;
  c->injected_at = src->injected_at;
  std::memcpy(c->layer_fields_b, src->layer_fields_b, sizeof(c->layer_fields_b));
  c->ref = 0;
  *out = c;
  return MNET_OK;
}
