#pragma once
// The frame record of the legacy RTP stack and the packet forms its sender
// puts on the wire: the payload type table, the encoder's packet lists in
// front of H.261/H.263 bitstreams, the H.264 frame layouts, the header
// extension of extended fragments, the RFC 2429 H.263+ header and the
// H.264 FU-A header bytes. The sender (zrt_sender.h) writes these forms and
// the receiver reads exactly them; the FEC headers themselves are built and
// split by source/common/mnet_bits.h.

#include "common/mnet_types.h"

namespace zrt {

// ---- the frame record ------------------------------------------------------------
// One media frame as the sender takes it and the receiver hands it out.
struct FRAMEHDR {
  u8 m_byMediaType;     // payload type (table below)
  u8* m_pData;          // the frame bytes
  u32 m_dwPreBufSize;   // bytes in front of m_pData the stack may overwrite; 0 none
  u32 m_dwDataSize;     // number of frame bytes
  u8 m_byFrameRate;     // frames per second
  u32 m_dwFrameID;      // frame number
  u32 m_dwTimeStamp;    // frame timestamp
  u32 m_dwSSRC;         // SSRC (filled by the receiver)
  union {
    struct {
      BOOL32 m_bKeyFrame;
      u16 m_wVideoWidth;
      u16 m_wVideoHeight;
    } m_tVideoParam;
    u8 m_byAudioMode;  // shares its byte with the low byte of m_bKeyFrame
  };
  u32 m_dwProfileFlag;  // video: 1 when the profile type is 2
  u32 m_dwProfileType;  // video: the frame's profile type
};
typedef FRAMEHDR* PFRAMEHDR;

// The key-frame / audio-mode byte: the first byte of the union.
inline u8 zrt_frame_mode_byte(const FRAMEHDR* frame) {
  return *reinterpret_cast<const u8*>(&frame->m_tVideoParam);
}

// ---- payload types -------------------------------------------------------------------
#define ZRT_PT_PCMU 0
#define ZRT_PT_G7231 4
#define ZRT_PT_AUDIO5 5
#define ZRT_PT_PCMA 8
#define ZRT_PT_G722 9
#define ZRT_PT_G728 15
#define ZRT_PT_G729 18
#define ZRT_PT_H261 31
#define ZRT_PT_VIDEO33 33
#define ZRT_PT_H263 34
#define ZRT_PT_MP3 96
#define ZRT_PT_MP4 97
#define ZRT_PT_G7221C 98
#define ZRT_PT_AUDIO99 99
#define ZRT_PT_DATA 100
#define ZRT_PT_H263PLUS 101
#define ZRT_PT_AUDIO102 102
#define ZRT_PT_AUDIO103 103
#define ZRT_PT_H264_ALT 105  // read as 106 by the receiver, refused by the sender
#define ZRT_PT_H264 106
#define ZRT_PT_XOR_FEC 107
#define ZRT_PT_RS_FEC 127

// 1 for 31, 33, 34, 97, 101, 106 (the types that carry packet lists and may
// use the XOR FEC).
BOOL32 zrt_is_video_type(u8 type);
// 1 for the types a sender can be created with: 0, 4, 5, 8, 9, 15, 18, 31,
// 33, 34, 96, 97, 98, 99, 100, 101, 102, 103, 106.
BOOL32 zrt_is_send_type(u8 type);

// ---- sizes of the packet forms ---------------------------------------------------------
#define ZRT_RTP_HEADER_LEN 12
#define ZRT_MAX_RTP_PACK_LEN 1468   // RTP header + extension + payload
#define ZRT_MAX_ONE_PACK_LEN 1450   // one-packet payload; H.261/H.263 packet with header
#define ZRT_EX_FRAG_LEN 1434        // payload of one extended fragment
#define ZRT_PACK_LEN_2 1456         // cap of the per-frame estimates
#define ZRT_EX_MAX_PACKS 255        // fragments per frame
#define ZRT_EX_HEADER_LEN 12        // extension bytes of the last video fragment
#define ZRT_H264_FU_LEN 1436        // unit bytes per FU-A fragment
#define ZRT_H264_FU_LEN_BIG 1454    // the same with the big-fragment flag
#define ZRT_MAX_FRAME_SIZE 524288

// ---- encoder packet lists --------------------------------------------------------------
// H.261: bytes 0..387 of the frame; the bitstream follows from byte 388.
#define ZRT_H261_MAX_PACKS 32
#define ZRT_H261_HEAD_AREA 388
struct TZrtH261Header {
  u32 m_dwHeader;  // RFC 2032 payload header: SBIT 31..29, EBIT 28..26, ...
  u32 m_dwPos;     // first byte, counted from byte 388
  u32 m_dwLen;     // bytes of the packet
};
struct TZrtH261HeaderList {
  u32 m_nNum;  // 1..32
  TZrtH261Header m_tzrtH261Header[ZRT_H261_MAX_PACKS];
};
static_assert(sizeof(TZrtH261HeaderList) == ZRT_H261_HEAD_AREA, "H.261 list layout");

// H.263 and H.263+: a 3076-byte header area whose first 3004 bytes are the
// list; the bitstream follows from byte 3076.
#define ZRT_H263_MAX_PACKS 150
#define ZRT_H263_LIST_SIZE 3004
#define ZRT_H263_HEAD_AREA 3076
#define ZRT_H263_MODE_A 0      // RFC 2190 mode A, 4-byte header
#define ZRT_H263_MODE_B 1      // RFC 2190 mode B, 8-byte header
#define ZRT_H263_MODE_A4 2     // sent with a 4-byte header
#define ZRT_H263_MODE_PLUS 3   // RFC 2429, 2-byte header (low half of word 1)
struct TZrtH263Header {
  u32 m_dwMode;
  u32 m_dwHeader1;
  u32 m_dwHeader2;
  u32 m_dwPos;  // counted from byte 3076
  u32 m_dwLen;
};
struct TZrtH263HeaderList {
  u32 m_nNum;  // 1..150
  TZrtH263Header m_tzrtH263Header[ZRT_H263_MAX_PACKS];
};
static_assert(sizeof(TZrtH263HeaderList) == ZRT_H263_LIST_SIZE, "H.263 list layout");

// RFC 2190 header word 1: SBIT 29..27, EBIT 26..24. RFC 2032: SBIT 31..29,
// EBIT 28..26.
inline u32 zrt_h263_sbit(u32 word) { return (word >> 27) & 7u; }
inline u32 zrt_h263_ebit(u32 word) { return (word >> 24) & 7u; }
inline u32 zrt_h261_sbit(u32 word) { return (word >> 29) & 7u; }
inline u32 zrt_h261_ebit(u32 word) { return (word >> 26) & 7u; }

// The RFC 2429 header, split.
struct TH263PlusHeader {
  u8 m_byRR;     // bits 15..11, must be 0
  u8 m_byP;      // bit 10: picture/GOB start, two zero bytes left out
  u8 m_byV;      // bit 9
  u8 m_byPLEN;   // bits 8..3
  u8 m_byPEBIT;  // bits 2..0
};
// Splits the header; 1 when RR is 0, else 0 (the fields are filled anyway).
BOOL32 ParseH263PlusHeader(u16 header, TH263PlusHeader* out);

// H.264 layouts without a leading start code.
#define ZRT_H264_SHORT_TABLE 512   // bytes of the short table
#define ZRT_H264_SHORT_MAX 128     // its lengths
#define ZRT_H264_HD_TABLE 2048     // bytes of the HD table
#define ZRT_H264_HD_MAX 512        // its lengths
#define ZRT_H264_MAX_SC_NALU 512   // units of a start-code frame
// 1 when the bytes begin with 00 00 00 01 (length 4 or more).
BOOL32 zrt_has_start_code(const u8* bytes, u32 length);
// The length without trailing zero bytes; 0 for a negative length.
s32 TrimTrailingZeros(const u8* bytes, s32 length);

// FU-A (RFC 6184): indicator, header and the number of fragments of a unit
// of length bytes with f unit bytes per fragment (1 for a single NAL unit
// packet: a unit of at most f + 1 bytes).
inline u8 zrt_fu_indicator(u8 first) { return static_cast<u8>((first & 0xE0u) | 28u); }
inline u8 zrt_fu_header(u8 first, BOOL32 start, BOOL32 end) {
  return static_cast<u8>((first & 0x1Fu) | (start ? 0x80u : 0u) | (end ? 0x40u : 0u));
}
inline s32 zrt_fu_count(s32 length, s32 f) { return (length - 1 + f - 1) / f; }

// ---- the header extension of extended fragments ----------------------------------------
// Byte 0 packets of the frame, 1 this packet's index (1-based), 2 key-frame
// or audio-mode byte, 3 frame rate (last video packet, else 0), 4..7 frame
// counter, 8..9 width, 10..11 height (last video packet only, big-endian).
struct TZrtExHeader {
  u8 m_byPackNum;
  u8 m_byPackIdx;
  u8 m_byMode;
  u8 m_byFrameRate;
  u32 m_dwFrameCount;
  u16 m_wWidth;
  u16 m_wHeight;
};
// Writes the 12 extension bytes (all of them; the caller sends 4 or 12).
void zrt_build_ex_header(u8 out[ZRT_EX_HEADER_LEN], const TZrtExHeader* header);
// Fragments of an extended-fragment frame: ceil(size / 1434), 1 for 0.
inline u32 zrt_ex_pack_count(u32 size) { return size == 0 ? 1u : (size + ZRT_EX_FRAG_LEN - 1) / ZRT_EX_FRAG_LEN; }

// ---- addresses ----------------------------------------------------------------------------
// An RTP/RTCP address pair (IPv4 in network order); the spare words are
// zeroed and not read by the stack.
struct TNetSession {
  u32 m_dwRTPAddr;
  u16 m_wRTPPort;
  u32 m_dwRTCPAddr;
  u16 m_wRTCPPort;
  u32 m_dwSpare[2];
};
#define ZRT_MAX_REMOTES 5
struct TSndNetParam {
  u8 m_byNum;  // at most 5
  TNetSession m_tLocalNet;
  TNetSession m_tRemoteNet[ZRT_MAX_REMOTES];
};

}  // namespace zrt
