#pragma once
// The legacy receiver's payload header checks: one check per received
// packet before it may be stored, reading the codec payload header at the
// start of the payload (H.261 RFC 2032, H.263 RFC 2190, H.263+ RFC 2429,
// H.264 RFC 6184) or the header extension that places an MPEG-4 or MP3
// packet in its frame, and the payload size. For H.264 the stream's
// parameter sets are followed: the SPS gives picture size and frame rate,
// the PPS is only noted. Also the small H.261/H.263 packet-table helpers the
// frame assembly uses.
//
// The state lives in the receiver; the checks run on the intake thread
// outside the receiver's lock, the table helpers inside it. Every check reads
// only within m_nRealSize bytes of payload and m_nExSize words of extension.

#include "common/mnet_types.h"
#include "source/common/mnet_bitreader.h"
#include "source/common/mnet_codec_header.h"
#include "source/media/zrt_impl/zrt_frame.h"

namespace zrt {

struct TRtpPack;

// What the H.264 checks learn of the stream.
struct TH264HeadInfo {
  u16 m_wWidth;
  u16 m_wHeight;
  u32 m_bIsKeyFrame;  // an I slice was seen in the current packet
  u32 m_dwSPSId;
  u32 m_bIsValidSPS;
  u32 m_bIsValidPPS;
  u32 m_dwFrameRate;
  u32 m_bHighProfile;  // the last SPS had profile 100, 110, 122 or 144
};

// SPS and PPS shorter than this are decoded from a stack copy with the
// emulation prevention bytes removed; longer ones are read as they stand.
#define ZRT_H264_PS_WORK_LEN 128

// The debug mask bit the checks print with.
#define ZRT_RCV_DBG_DROP 0x4u

class CZrtPayloadCheck {
 public:
  // The checks count failures in *drop_count and print under *debug_flag
  // (both the receiver's); either may be null.
  void Bind(const u32* debug_flag, u32* drop_count) {
    m_pdwDebugFlag = debug_flag;
    m_pdwDropPackNum = drop_count;
  }
  // Clears the codec state (H.264 info, extension bytes, audio mode, H.263
  // picture info, both packet tables).
  void Reset();

  // H.261 (31), H.263 (34), H.263+ (101), H.264 (106): true when the packet
  // may be stored. H.263 and a retried H.263+ packet leave as type 34.
  // current_ssrc is the SSRC of the stream in the buffer (an H.264 packet of
  // another SSRC starts the parameter-set tracking anew).
  bool CheckH26XPack(TRtpPack* pack, u32 current_ssrc);
  bool CheckMp3Pack(const TRtpPack* pack);
  bool CheckMpg4Pack(const TRtpPack* pack);
  bool CheckG7xxPack(const TRtpPack* pack);

  // 1 when an H.264 NAL unit (single NAL unit or FU-A packet) is acceptable.
  static s32 ParseH264Nalu(const u8* payload, s32 length, TH264HeadInfo* info, u32 debug_flag);
  static s32 DecodeH264SPS(bitreader_t* reader, TH264HeadInfo* info, u32 debug_flag);
  static s32 DecodeH264PPS(bitreader_t* reader, TH264HeadInfo* info);
  // Removes every 0x03 that follows two zero bytes in bytes[0..length):
  // the bytes behind move down; the new length.
  static s32 RemoveEmulationBytes(u8* bytes, s32 length);

  // RFC 2190 header length from its first byte: 4 (F=0 P=0), 8 (F=1 P=0),
  // 12 (F=1 P=1) or 0 (F=0 P=1).
  static u32 H263HeaderLen(u8 first);

  // Frame assembly helpers (under the receiver's lock).
  BOOL32 GetH263PicInfo(const u8* frame, s32 length, BOOL32* key, u16* width, u16* height);
  void ClearH261Table() { m_tH261List.m_nNum = 0; }
  void ClearH263Table() { m_tH263List.m_nNum = 0; }
  void AddH261PackInfo(u32 header, u32 length, BOOL32 shared);
  void AddH263PackInfo(u32 header1, u32 header2, u32 length, BOOL32 shared, u32 header_len);
  void AddH263PlusPackInfo(u16 header, u32 length);

  TH264HeadInfo m_tH264Info{};
  u8 m_abyExData[2]{};  // packet count and index of the last MPEG-4/MP3 extension
  u32 m_dwAudioMode = 0;
  h263_pic_info_t m_tH263PicInfo{};
  TZrtH261HeaderList m_tH261List{};
  TZrtH263HeaderList m_tH263List{};

 private:
  bool Debug(u32 bit) const { return m_pdwDebugFlag != nullptr && (*m_pdwDebugFlag & bit) != 0; }
  void CountDrop() {
    if (m_pdwDropPackNum != nullptr) ++*m_pdwDropPackNum;
  }
  bool CheckH263(TRtpPack* pack);

  const u32* m_pdwDebugFlag = nullptr;
  u32* m_pdwDropPackNum = nullptr;
};

}  // namespace zrt
