#pragma once
// Application-layer FEC of one RTP stream. The encoder groups consecutive
// sent RTP packets into blocks and makes repair packets for each block with
// the Reed-Solomon erasure code (alfec/vrs_fec.h); the decoder gathers the
// repair packets and the received sources of each block and rebuilds lost
// sources once any k of a block's k + m symbols are in. The encoder also
// keeps a loss state per remote receiver and decides from them whether FEC
// runs at all.
//
// Repair packet (big-endian):
//   0  0x90 (V=2, X=1, CC=0)      1  PT 124, M=0
//   2  repair sequence number     4  block timestamp      8  protected SSRC
//   12 0x1000 (profile)           14 3 (extension words)
//   16 element 105, length 8: version 1, FEC type 2, block number (4),
//      encode delay in ms (2); 26 two bytes of padding
//   28 FEC header: n_r, index, sn_base (2), bml, reserved, pkt_span (2)
//   36 mask (4 x bml bytes), then the coded length (2) and the coded
//      payload (L = the longest source packet of the block).
//
// Neither object locks: the packetizer serialises the send path against the
// timer and policy calls, and the receive path against the FEC switches.

#include <map>

#include "alfec/vrs_fec.h"
#include "common/mnet_pool.h"
#include "common/mnet_log.h"
#include "common/mnet_types.h"
#include "core/mnet_entry.h"  // the library clock, mnet_time_us

// The FEC's two print outputs: dump lines go to the print output, the
// statistics lines to the second one.
namespace rtp_alfec {
void print_dump(const char* fmt, ...) MNET_PRINTF_FMT(1, 2);
void print_stat(const char* fmt, ...) MNET_PRINTF_FMT(1, 2);
}  // namespace rtp_alfec

// ---- wire constants ----------------------------------------------------------------
#define ALFEC_REPAIR_PT 124u
#define ALFEC_EXT_ELEMENT_ID 105u
#define ALFEC_EXT_PROFILE 0x1000u
#define ALFEC_REPAIR_HEAD_LEN 38  // RTP header, extension, FEC header and coded length (no mask)
#define ALFEC_FEC_HEADER_OFFSET 28
#define ALFEC_MAX_SOURCE_PKTS 256
#define ALFEC_MAX_SOURCE_LEN 1461  // the longest source a block can protect (1461 + 38 < 1500)
#define ALFEC_MAX_DATA_SIZE 1500
#define ALFEC_BLOCK_SLOTS 32
#define ALFEC_CACHE_SLOTS 1024
#define ALFEC_ENC_POOL_BLOCKS 256
#define ALFEC_DEC_POOL_BLOCKS 8192
// The longest a rebuildable block waits for sources on their way (ms).
#define ALFEC_DEC_HOLD_MS 20
// decode's answer for a media packet the decoder already rebuilt and handed
// on: the caller drops it (the packetizer's silent drop).
#define ALFEC_DEC_EHANDED_ON (-15)
// The packet flag of a repair packet and the type tag of a rebuilt packet.
#define ALFEC_PKT_FLAG_REPAIR 0x80u
#define ALFEC_PKT_TYPE_REBUILT 13u

// ---- records -------------------------------------------------------------------------
struct mnet_alfec_param_t {
  u32 audio;        // non-zero: every packet counts as a frame
  u32 drop_rate;    // expected loss, percent
  u32 overhead;     // repair packets per 100 source packets
  u32 burst;        // kept and dumped only
  u32 delay;        // longest time a block stays open, ms (at least 100)
  u32 force_start;  // lets FEC start for one decodable or several receivers
};

inline constexpr mnet_alfec_param_t kAlfecAudioDefaults{1, 20, 150, 0, 100, 0};
inline constexpr mnet_alfec_param_t kAlfecVideoDefaults{0, 5, 15, 0, 100, 0};

// One remote receiver as the send channel knows it from RTCP.
struct mnet_send_receiver_t {
  u32 ssrc;
  u64 capability;  // upper half masked with 0xE0000000 == 0x20000000: decodes these repairs
  u8 loss;         // fraction lost, 0..255
  u32 rtt_valid;
  u16 avg_rtt;  // ms
};

struct mnet_send_fec_remote_state_t {
  u32 ssrc;
  s32 state;
};

struct mnet_send_fec_status_t {
  u32 num;  // entries of `remotes`
  mnet_send_fec_remote_state_t* remotes;
  u32 started;
  u16 max_delay;
};

// The encoder's state for one receiver.
struct fec_remote_t {
  u64 capability;
  u32 rtt_valid;
  u16 avg_rtt;
  u8 loss;
  u32 updated;
  u8 loss_max;
  s32 fec_state;  // 0 no loss, 1 light, 2 heavy
  u64 state_ms;
  bool is_candidate;
};

struct mnet_recv_fec_status_t {
  u32 started;
  u16 max_delay;
};

// One remote receiver's send bandwidth status.
struct mnet_bwe_receiver_t {
  u32 bandwidth;  // the video estimator's value, unchanged; 0 on audio
  u32 reserved0;
  u32 endpoint_id;  // low 32 bits of the receiver's endpoint id
  u16 reserved1;
  u64 reserved2;
};

// A list of packets linked through their next/prev fields, in order.
struct mnet_pkt_list_t {
  mnet_pkt_t* head;
  mnet_pkt_t* tail;
  u32 count;
};
void alfec_pkt_list_init(mnet_pkt_list_t* list);
void alfec_pkt_list_append(mnet_pkt_list_t* list, mnet_pkt_t* pkt);
// Unlinks and returns the first packet (null when empty).
mnet_pkt_t* alfec_pkt_list_pop(mnet_pkt_list_t* list);
// Drops one reference of every packet and empties the list.
void alfec_pkt_list_release(mnet_pkt_list_t* list);

// Packet references (atomic): the holder that drops the last frees it.
void alfec_pkt_hold(mnet_pkt_t* pkt);
void alfec_pkt_drop(mnet_pkt_t* pkt);
// A packet's bytes and time (the packetizer view).
inline u8* alfec_pkt_data(const mnet_pkt_t* pkt) { return pkt->pktz.data; }
inline s32 alfec_pkt_len(const mnet_pkt_t* pkt) { return pkt->pktz.datalen; }
inline u64 alfec_pkt_time_us(const mnet_pkt_t* pkt) { return pkt->pktz.layer_ts; }
// Points every view of a pool packet at its own data area, `len` bytes.
void alfec_pkt_set_data(mnet_pkt_t* pkt, s32 len, u64 time_us);


// The process-wide switches of the start policy, read through these
// (the adapter's mnaf_fs / mnaf_mp switches).
s32 alfec_switch_force_start();
s32 alfec_switch_multi_point();
s32 alfec_switch_decodable_only();

// ---- encoder -------------------------------------------------------------------------
class rtp_alfec_encoder {
 public:
  rtp_alfec_encoder(u32 id, bool audio, mnet_mem_pool_t* pool);
  ~rtp_alfec_encoder();
  rtp_alfec_encoder(const rtp_alfec_encoder&) = delete;
  rtp_alfec_encoder& operator=(const rtp_alfec_encoder&) = delete;

  s32 set_param(const mnet_alfec_param_t* p);
  // Every sent media packet, complete; may close a block into `out`.
  s32 cache_source_pkt(mnet_pkt_t* pkt, mnet_pkt_list_t* out);
  // The timer: closes a block open for `delay` ms.
  s32 encode(u64 now_ms, mnet_pkt_list_t* out);

  s32 update_send_remote(u64 now_ms, u32 num, const mnet_send_receiver_t* receivers);
  s32 update_send_policy(u32 num, const mnet_send_receiver_t* receivers);
  s32 get_send_status(mnet_send_fec_status_t* st) const;

  s32 start();
  s32 stop();
  s32 reset();
  s32 clear();
  s32 clear_source_cache();
  void dump() const;

  // Read access for the packetizer's status and the tests.
  bool started() const { return started_; }
  u16 start_count() const { return start_count_; }
  u16 max_k() const { return max_k_; }
  u16 max_m() const { return max_m_; }
  u16 nums() const { return nums_; }
  u16 start_sn() const { return start_sn_; }
  s32 block_no() const { return block_no_; }
  u16 last_fec_sn() const { return last_fec_sn_; }
  u32 last_fec_stamp() const { return last_fec_stamp_; }
  u32 candidate() const { return candidate_; }
  u32 decodable() const { return decodable_; }
  u32 max_receivers() const { return max_receivers_; }
  u16 max_delay() const { return max_delay_; }
  u32 overtime_count() const { return overtime_count_; }
  const std::map<u32, fec_remote_t>& remotes() const { return remotes_; }

 private:
  void start_block(u16 sn, u64 now_ms);
  s32 try_encode(u16 delay, u64 now_ms, mnet_pkt_list_t* out);
  s32 build_repair_rtp_packet(u16 k, u16 m, mnet_pkt_list_t* out, u16 delay);

  u32 id_;
  bool audio_;
  zrtfec* codec_ = nullptr;
  u8 version_ = 1;
  u8 pt_ = 0;

  s32 block_no_ = 0;
  u16 last_fec_sn_ = 0;
  u32 last_fec_stamp_ = 0;
  u64 last_fec_us_ = 0;

  bool started_ = false;
  u16 start_count_ = 0;
  u32 type_ = 0;
  u32 ssrc_ = 0;
  u16 last_sn_ = 0;
  u16 max_delay_ = 0;
  u32 overtime_count_ = 0;

  u16 max_frame_ = 0;
  u16 max_k_ = 0;
  u16 max_m_ = 0;
  u16 drop_rate_ = 0;
  u16 overhead_ = 0;
  u16 delay_ = 0;
  u16 burst_ = 0;

  std::map<u32, fec_remote_t> remotes_;
  u32 candidate_ = 0;
  u32 max_receivers_ = 0;
  u32 decodable_ = 0;
  u32 force_start_ = 0;

  u16 start_sn_ = 0;
  u16 nums_ = 0;
  u16 frames_ = 0;
  u64 start_ms_ = 0;
  mnet_pkt_t* cache_[ALFEC_MAX_SOURCE_PKTS] = {};

  mnet_mem_pool_t* pool_;
};

// ---- decoder -------------------------------------------------------------------------
struct fec_repair_slot_t {
  u16 sn;
  s32 data_len;  // bytes from `data` to the packet's end
  u8* data;      // the coded length field inside `pkt`
  mnet_pkt_t* pkt;
};

struct fec_pkt_block {
  u32 id;
  u64 start_ms;
  bool done;
  u8 pt;
  u32 fec_type;
  u16 start_fec_sn;
  u32 stamp;
  u16 encode_delay;
  u16 k;
  u16 m;
  s16 avail_fec_num;
  s16 avail_src_num;
  u16 start_src_sn;
  u16 end_src_sn;
  u16 spans;
  u8 bml;
  u8 mask[8];
  // Library-clock time (ms) at which the block could first be rebuilt while
  // some of its sources were still ahead of the stream; 0 while not held.
  u64 held_ms;
  fec_repair_slot_t repairs[256];
  mnet_pkt_t* src_pkts[ALFEC_MAX_SOURCE_PKTS];
};

struct fec_src_slot_t {
  u16 status;
  u16 sn;
  u32 stamp;
  s32 block_id;
  mnet_pkt_t* pkt;
};

// The FEC header of a repair packet, parsed and checked against the packet.
struct alfec_repair_info_t {
  u16 sn;
  u32 stamp;
  u32 ssrc;
  bool has_element;  // element 105 present
  u8 fec_type;
  u32 block_number;
  u16 encode_delay;
  u8 n_r;
  u8 index;
  u16 sn_base;
  u8 bml;
  u16 pkt_span;
  u8 mask[8];
  u16 k;          // sources of the block
  u16 last_pos;   // position of the block's last source
  s32 coded_off;  // offset of the coded length
  s32 coded_len;  // bytes from there to the end (coded length + payload)
};
// 0 for a repair packet whose every field fits the packet and the code's
// limits (k + n_r <= 255, pkt_span <= 256, bml <= 2, index < n_r, at least
// one payload byte); -3 otherwise.
s32 alfec_parse_repair(const u8* data, s32 len, alfec_repair_info_t* info);

// What of one stream went on from the decoder: the sequence numbers that
// passed through it and those it rebuilt, within 32768 numbers of the
// newest (older bits are cleared as the newest moves on).
struct alfec_handed_on_t {
  bool used;
  u32 ssrc;
  bool top_known;
  u16 top;
  u8 passed[8192];
  u8 rebuilt[8192];
};

class rtp_alfec_decoder {
 public:
  rtp_alfec_decoder(u32 id, mnet_mem_pool_t* pool);
  ~rtp_alfec_decoder();
  rtp_alfec_decoder(const rtp_alfec_decoder&) = delete;
  rtp_alfec_decoder& operator=(const rtp_alfec_decoder&) = delete;

  // Every received RTP packet: -7 for a repair packet (consumed),
  // ALFEC_DEC_EHANDED_ON for a media packet the decoder already rebuilt and
  // handed on (a retransmission of it still goes on), 0 otherwise; rebuilt
  // packets are appended to `out`.
  //
  // A block is rebuilt as soon as it holds as many symbols as it has
  // sources, but for one case: repairs may arrive before the sources they
  // protect (they are not held back with the paced media on the sender's
  // side), and a source rebuilt while it is still on its way would also
  // make the receiver ask for the packets between. A block that could be
  // rebuilt while some of its missing sources are ahead of the newest source
  // received is held: it is rebuilt once the stream has passed every missing
  // source, when a newer block takes its slot, or when ALFEC_DEC_HOLD_MS
  // have passed (expire_holds, run by the receive side's timer, and any
  // packet that comes); when its sources all come in it ends without
  // decoding.
  //
  // Each packet goes on once: the decoder notes what passed through it (also
  // while stopped) and what it rebuilt, for the stream and the one it
  // replaced, and hands on no rebuilt copy of a packet that went on before.
  // A late packet of the replaced stream passes untouched, without starting
  // that stream afresh.
  s32 decode(mnet_pkt_t* pkt, mnet_pkt_list_t* out);
  // Rebuilds the held blocks whose wait has run out by now_ms (the library
  // clock): appended to `out`. The number of blocks still held.
  u32 expire_holds(u64 now_ms, mnet_pkt_list_t* out);
  s32 start();
  s32 stop();
  s32 clear_all();
  s32 get_recv_status(mnet_recv_fec_status_t* st) const;
  void dump() const;

  bool started() const { return started_; }
  u32 start_count() const { return start_count_; }
  u32 rebuilt_count() const { return rebuilt_count_; }
  u16 overwrite_count() const { return overwrite_count_; }
  u32 overtime_count() const { return overtime_count_; }
  u16 max_delay() const { return max_delay_; }
  s16 cached() const { return num_; }
  const fec_pkt_block& block(u32 i) const { return blocks_[i % ALFEC_BLOCK_SLOTS]; }

 private:
  s32 cache_repair_pkt(mnet_pkt_t* pkt, mnet_pkt_list_t* out);
  s32 cache_source_pkt(mnet_pkt_t* pkt, bool ahead, mnet_pkt_list_t* out);
  s32 find_block(u16 sn) const;
  s32 add_source_to_fec(fec_pkt_block* b, u16 sn, mnet_pkt_t* pkt);
  void try_decode(fec_pkt_block* b, u64 now_ms, mnet_pkt_list_t* out);
  bool sources_passed(const fec_pkt_block* b) const;
  void decode_held(u64 now_ms, mnet_pkt_list_t* out);
  s32 recover_packets(fec_pkt_block* b, mnet_pkt_list_t* out);
  // The record of the stream, taking the older one's place for a new SSRC.
  alfec_handed_on_t* handed_on(u32 ssrc);
  alfec_handed_on_t* find_handed_on(u32 ssrc);
  void clear_fec_block(fec_pkt_block* b);
  void finish_block(fec_pkt_block* b);
  s32 clone_and_drop_rtx(mnet_pkt_t* src, mnet_pkt_t** out);
  bool in_window(const fec_pkt_block* b, const mnet_pkt_t* pkt, s32 block_index) const;
  void release_slot(fec_src_slot_t* slot);

  u32 id_;
  u32 type_ = 0;
  zrtfec* codec_ = nullptr;
  u16 codec_k_ = 0;
  u16 codec_m_ = 0;
  u32 ssrc_ = 0;
  bool stream_known_ = false;  // ssrc_ names a stream since the start
  // The stream the current one replaced: its late packets pass untouched.
  bool replaced_known_ = false;
  u32 replaced_ssrc_ = 0;
  u16 highest_sn_ = 0;       // the newest media sequence number received
  bool highest_known_ = false;
  u32 held_ = 0;             // blocks held back (held_ms != 0)
  u16 max_delay_ = 0;
  u16 overwrite_count_ = 0;
  u32 overtime_count_ = 0;
  u32 rebuilt_count_ = 0;
  bool started_ = false;
  u32 start_count_ = 0;
  u64 last_fec_pkt_us_ = 0;
  u16 block_count_ = ALFEC_BLOCK_SLOTS;
  fec_pkt_block* blocks_;  // ALFEC_BLOCK_SLOTS, on the heap (about 6 KiB each)
  s16 num_ = 0;
  u16 size_ = ALFEC_CACHE_SLOTS;
  fec_src_slot_t cache_[ALFEC_CACHE_SLOTS];
  // The stream being decoded and the one before it; handed_on_current_ is
  // the index of the first.
  alfec_handed_on_t handed_on_[2];
  u32 handed_on_current_ = 0;
  mnet_mem_pool_t* pool_;
};

u32 alfec_block_hash(u32 stamp);
