#pragma once
// The legacy receiver's FEC receive buffer: the inner packets that the FEC
// group repair (zrt_fec_repair.h) takes out of payload-107 groups arrive
// here renumbered; the buffer orders them in 256 slots, finds the frames
// (an inner packet with the marker bit ends one), checks the 12-byte frame
// header in front of every frame and delivers complete frames through the
// frame callback. H.264 frames of an HD receiver are rewritten into the HD
// NALU table layout first.
//
// It takes no lock: the receiver calls it under its own lock, and the
// frame callback and the save hook run inside that call.

#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_frame.h"

#define ZRT_FEC_BUF_SLOTS 256
#define ZRT_FEC_BUF_BLOCK 1500  // bytes of one slot's data block
#define ZRT_FEC_HD_HEADROOM 3080

// One inner packet handed over by the group repair.
struct TFecDealRec {
  const u8* pbyPack;  // 12-byte RTP header, then the payload
  BOOL32 bNoPayload;  // the slot is taken but holds no data
  u16 wLen;           // bytes at pbyPack, RTP header included (0 for parity members)
  u16 wSeq;           // renumbered sequence
  u16 wMark;          // ends a frame
  u32 dwTimeStamp;
  u16 wOrgSeq;        // sequence the inner packet carried on the wire
};

struct TFecPackSlot {
  u32 dwTimeStamp;
  u16 wSeq;
  u16 wOrgSeq;
  u32 bUsed;
  u32 bFrameEnd;
  u8* pbyData;   // this slot's data block, null when none is attached
  u32 dwDataLen;
};

// Frame delivery: the frame and the receiver's context.
typedef void (*ZrtFecFrameCb)(zrt::FRAMEHDR* frame, void* context);
// The frame-save hook: the frame and its first and last slot.
typedef void (*ZrtFecSaveCb)(zrt::FRAMEHDR* frame, s32 first, s32 last, void* context);

struct TZrtFecBufCfg {
  u8 byPayloadType = 107;  // printed in the messages
  u32 dwMaxFrameSize = ZRT_MAX_FRAME_SIZE;
  BOOL32 bHDFlag = 0;      // H.264 frames go out in the HD table layout
  ZrtFecFrameCb pfnFrame = nullptr;
  ZrtFecSaveCb pfnSave = nullptr;
  void* pContext = nullptr;  // m_dwContext of the receiver
  u32* pdwFrameID = nullptr; // the receiver's frame id; null uses the buffer's own
  u32 dwDebug = 0;
};

class CZrtFecBuf {
 public:
  CZrtFecBuf();
  ~CZrtFecBuf();
  CZrtFecBuf(const CZrtFecBuf&) = delete;
  CZrtFecBuf& operator=(const CZrtFecBuf&) = delete;

  // Makes the slots and the block store (once); 0, or 16102 when memory is
  // short. Replaces the configuration.
  u16 Create(const TZrtFecBufCfg& cfg);
  BOOL32 IsCreated() const { return m_ptSlots != nullptr; }
  void SetStarted(BOOL32 started) { m_bRcvStart = started; }
  void SetSSRC(u32 ssrc) { m_tFrame.m_dwSSRC = ssrc; }
  void SetDebug(u32 flags) { m_tCfg.dwDebug = flags; }
  void SetHDFlag(BOOL32 hd) { m_tCfg.bHDFlag = hd; }

  // Stores one inner packet and releases the frames it completes; 0.
  s32 FecDealPacket(const TFecDealRec* rec);
  // 1 when a frame was taken out, else 0. force takes the oldest frame out
  // even with packets missing (counted in DropPackNum).
  s32 FecProcessFrame(BOOL32 force);
  void FecResetRcvBuff();

  u32 DropPackNum() const { return m_dwDropPackNum; }
  u32 FrameNum() const { return m_tFrame.m_dwFrameID; }
  u32 FrameID() const { return *m_pdwFrameID; }
  s32 StartSlot() const { return m_nStartPos; }
  u32 CompleteFrames() const { return m_nCompleteFrames; }
  u32 FreeBlocks() const { return m_nFreeBlocks; }

 private:
  BOOL32 FecCheckPacket(const TFecDealRec* rec);
  s32 FecInsertPacket(const TFecDealRec* rec);
  s32 FecCheckFrameEnd(s32 slot);
  u16 FecCompagesFinal(s32 first, s32 last);
  u16 RewriteHD(u32 length);
  u8* TakeBlock();
  void GiveBlock(u8* block);
  void ReleaseSlot(s32 slot);
  void AdvanceFrameID() { ++*m_pdwFrameID; }

  TZrtFecBufCfg m_tCfg{};
  TFecPackSlot* m_ptSlots = nullptr;
  u8* m_pbyBlocks = nullptr;   // 256 blocks of 1500 bytes
  u8** m_ppbyFree = nullptr;   // free block stack
  u32 m_nFreeBlocks = 0;
  u32 m_nMinFreeBlocks = 0;
  s32 m_nStartPos = -1;
  u32 m_nOldPackets = 0;
  u32 m_nCompleteFrames = 0;
  u32 m_nMaxCompleteFrames = 2;
  u8* m_pbyFrameBuf = nullptr;  // gathered frame (2 x maximum frame size)
  u8* m_pbyHDBuf = nullptr;     // HD table layout
  u32 m_dwHDBufSize = 0;
  u32 m_dwFrameNum = 0;
  u32 m_dwOwnFrameID = 0;
  u32* m_pdwFrameID = &m_dwOwnFrameID;
  u32 m_dwDropPackNum = 0;
  BOOL32 m_bRcvStart = 0;
  zrt::FRAMEHDR m_tFrame{};
};
