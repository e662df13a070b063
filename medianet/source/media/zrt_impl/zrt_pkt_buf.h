#pragma once
// The legacy receiver's receive packet buffer: a ring of slots indexed by
// sequence number modulo the slot count (64 x 2^k). It puts one stream's
// packets back in order, finds where frames end (marker bit, or the next
// packet starting a new timestamp), decides when a frame is complete or has
// waited long enough, and hands the frame's slots to the frame assembly. It
// also asks for missing packets again (resend requests) when that is on.
// The member functions are CZrtNetRcv's (zrt_receiver.h) and run under the
// receiver's lock.

#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_block_buf.h"

namespace zrt {

// Bytes of a slot's header copy.
#define ZRT_SLOT_HEADER_COPY 16
// The smallest and the largest slot counts.
#define ZRT_MIN_SLOTS 64
#define ZRT_MAX_SLOTS 65536
// More complete frames than this in the buffer force the oldest one out.
#define ZRT_MAX_BUFF_FRAMES 2
// MPEG-4 frames are gathered into one block of this size.
#define ZRT_MPEG4_BLOCK_SIZE 131072u
// Video and audio block sizes; the FEC-mode block size.
#define ZRT_VIDEO_BLOCK_SIZE 512u
#define ZRT_AUDIO_BLOCK_SIZE 256u
#define ZRT_FEC_BLOCK_SIZE 1500u
// Consecutive old packets that empty the buffer.
#define ZRT_MAX_OLD_PACKETS 100

struct TPackSlot {
  u32 m_dwTimeStamp;
  u16 m_wSequence;
  u32 m_bUsed;
  u32 m_bFrameEnd;
  u32 m_bKey;  // H.264: key flag of the stream's head info when stored
  TBlockNode* m_ptData;
  u8 m_abyHeader[ZRT_SLOT_HEADER_COPY];
};

// One resend round's cursor: the oldest packet the round still watches.
struct TRSCursor {
  u16 m_wSequence;
  u32 m_dwTimeStamp;
};

// Target slot count for a span in ms: span / 20 for audio, span x 50 / 40
// for video, rounded up to 64 x 2^k (65536 when none up to 32768 fits).
s32 zrt_pkt_buf_slots_for_span(u32 span_ms, BOOL32 audio);

}  // namespace zrt
