#pragma once
// CZrtNetRcv, the receiving end of the legacy RTP stack. It owns one legacy
// RTP session and one legacy RTCP session, linked as partners; the RTP
// session parses every datagram fed to it into a TRtpPack and calls the
// intake, DealNetData. The intake checks the packet's stream and codec
// payload header, works out from the payload type how the packet is to be
// handled, and hands it under the receiver's lock to the receive packet
// buffer, which releases complete frames to the frame assembly; that fills
// the receiver's FRAMEHDR and calls the frame callback (still under the
// lock). Payload type 100 skips the buffer: each packet is a frame.
//
// Every operation answers a u16 code, 0 for success (zrt_codes.h).
//
// Threads: the intake runs on the thread that feeds the RTP session; the
// RTCP timer on the legacy media's RTCP thread; set-up on the caller's. The
// receiver's lock (not recursive) is held for the whole intake of a packet
// (checks, packet buffer, frame assembly) and by start, stop, the setters
// and the queries; the frame callback runs under it and must not call back
// into the receiver. The raw-packet callback runs before the lock is taken.

#include <cstdint>
#include <cstdio>

#include "common/mnet_os.h"
#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_block_buf.h"
#include "source/media/zrt_impl/zrt_fec_buf.h"
#include "source/media/zrt_impl/zrt_fec_repair.h"
#include "source/media/zrt_impl/zrt_frame.h"
#include "source/media/zrt_impl/zrt_payload_check.h"
#include "source/media/zrt_impl/zrt_pkt_buf.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"

namespace zrt {

struct TRtpPack;
class CZrtRtp;
class CZrtRtcp;
struct TZrtNetAddr;

// The frame callback: the header and the data it points to are the
// receiver's and are reused for the next frame.
typedef void (*PFRAMEPROC)(PFRAMEHDR frame, uintptr_t context);
// The raw-packet callback: every packet the RTP session hands up, unchanged.
typedef void (*PRTPCALLBACK)(TRtpPack* pack, uintptr_t context);

// The largest frame a receiver takes, and the head room of its frame
// buffer (the H.263 packet table and a little more fit in front of a frame).
#define ZRT_RCV_MAX_FRAME_SIZE 524288u
#define ZRT_RCV_FRAME_HEAD_ROOM 3080u

// Debug print mask bits of m_dwDebugFlag.
#define ZRT_RCV_DBG_SETUP 0x1u
#define ZRT_RCV_DBG_UNKNOWN_PT 0x2u
// ZRT_RCV_DBG_DROP 0x4 (zrt_payload_check.h): drops, failed checks, losses, stream changes
#define ZRT_RCV_DBG_FEC_FAIL 0x8u
#define ZRT_RCV_DBG_FRAME 0x10u
#define ZRT_RCV_DBG_BLOCKS 0x40u
#define ZRT_RCV_DBG_RESEND 0x80u
#define ZRT_RCV_DBG_OLD 0x100u
#define ZRT_RCV_DBG_FEC_INSERT 0x200u
#define ZRT_RCV_DBG_DATA_PT 0x2000u
#define ZRT_RCV_DBG_INSERT_ERR 0x3f8f8u

// The local addresses of a receiver (IPv4 in network order). The fields
// between the RTCP port and the back address are kept but not read.
struct TLocalNetParam {
  TNetSession m_tLocalNet;    // RTP and RTCP local address and port
  u32 m_dwRtcpBackAddr;       // where the RTCP reports go
  u16 m_wRtcpBackPort;
};

// Resend spans in ms: first, second and third request, and the reject span
// after which a frame that still lacks packets leaves without them.
struct TRSParam {
  u16 m_wFirstTimeSpan;
  u16 m_wSecondTimeSpan;
  u16 m_wThirdTimeSpan;
  u16 m_wRejectTimeSpan;
};

struct TRcvStatus {
  u32 m_bRcvStart;
  u32 m_dwLastFrameID;
  TLocalNetParam m_tRcvAddr;
  u32 m_dwFecGroupCount;
  u32 m_bReverseG7221c;
  u32 m_bH264DependInMarker;
};

struct TRcvStatistics {
  u32 m_dwRcvPackNum;       // packets that reached the intake
  u32 m_dwDropPackNum;      // dropped by the checks, received while stopped, lost outside FEC mode
  u32 m_dwDisorderPackNum;  // packets that arrived after a later one
  u32 m_dwFrameNum;         // frames delivered (or counted as such)
  u32 m_dwLostPackNum;      // lost packets, cumulative
  u32 m_dwFrameLoseNum;     // frames dropped because the H.264 packet table was full
  u32 m_dwFecLostPackNum;   // empty slots inside FEC groups
  u32 m_dwFecGroupNum;      // FEC groups handed to the FEC assembly
  u32 m_dwFecNeedRecoverNum;
  u32 m_dwFecRecoverOkNum;
  u32 m_dwFecRecoverFailNum;
  u32 m_dwFecGroupErrNum;  // FEC groups found inconsistent
};

struct TAdvancedRcvInfo {
  u32 m_dwReserved1;
  u32 m_bRepeatSnd;
  TRSParam m_tRSParam;
  u32 m_bKeyPresent;
  u8 m_byDecryptMode;
  u16 m_wKeyLen;
  u8 m_abyKey[64];
  u8 m_byRmtActivePT;
  u8 m_byRealPT;
  u8 m_byFramePT;
  u32 m_bHDFlag;
  u32 m_dwReserved2;
  u32 m_dwSlotNum;
  u32 m_dwBlockSize;
  u32 m_dwBlockNum;
  u32 m_dwDebugFlag;
  u32 m_dwSSRC;
};

class CZrtNetRcv {
 public:
  CZrtNetRcv();
  virtual ~CZrtNetRcv();
  CZrtNetRcv(const CZrtNetRcv&) = delete;
  CZrtNetRcv& operator=(const CZrtNetRcv&) = delete;

  // ---- set-up ---------------------------------------------------------------------------
  // Builds the sessions, buffers and lock; max_frame_size 1..524288, a
  // callback, ssrc 0 = random. 16100 for bad arguments, 16102 no memory,
  // 16201 no lock, or the sessions' codes.
  u16 Create(u32 max_frame_size, PFRAMEPROC callback, uintptr_t context, u32 ssrc);
  // The same with the raw-packet callback (no frame callback).
  u16 Create(u32 max_frame_size, PRTPCALLBACK callback, uintptr_t context, u32 ssrc);
  // Releases everything Create built and restores the defaults (the debug
  // mask and the HD flag stay).
  void FreeAll();
  u16 SetNetRcvLocalParam(u32 value, const TLocalNetParam& param);
  u16 RemoveNetRcvLocalParam();
  u16 SetActivePT(u8 remote_pt, u8 real_pt);
  u16 ResetRSFlag(const TRSParam& spans, BOOL32 repeat_snd, u32 form);
  u16 SetResendAddr(u32 ip, u16 port);
  u16 SetReverseG7221c(BOOL32 reverse);
  u16 SetRcvH264DependInMarker(u32 depend);
  u16 SetH264HDFlag(BOOL32 hd);
  u16 SetDecryptKey(const u8* key, u16 length, u8 mode);
  u16 ResetCAFlag(BOOL32 flag);
  u16 ResetRtpCalllback(PRTPCALLBACK callback, uintptr_t context);
  u16 RsFecRcvStart();
  u16 RsFecRcvStop();
  u16 StartRcv();
  u16 StopRcv();
  // The RTCP report (the legacy media calls it every 5 s per started receiver).
  u16 DealRtcpTimer();

  // ---- queries ---------------------------------------------------------------------------
  u16 GetStatus(TRcvStatus* status);
  u16 GetStatistics(TRcvStatistics* statistics);
  u16 GetMaxFrameSize(u32* size);
  u16 GetLocalMediaType(u8* pt);
  u16 GetAdvancedRcvInfo(TAdvancedRcvInfo* info);
  CZrtRtp* GetRtp() const { return m_pcRtp; }
  CZrtRtcp* GetRtcp() const { return m_pcRtcp; }

  // ---- intake ----------------------------------------------------------------------------
  void DealNetData(TRtpPack* pack);
  // The RTP session's receive callback (context = the receiver).
  static void RcvCallBack(TRtpPack* pack, uintptr_t context);

  // ---- debug -----------------------------------------------------------------------------
  void SetDebugFlag(u32 mask);
  void AddDebugFlag(u32 mask);
  u16 RelayRtpStart(u32 ip, u16 port);
  u16 RelayRtpStop();
  // count > 0 saves the next count frames (from the first key frame on) under
  // the library's debug folder, only while the library's debug mode is on;
  // 0 stops.
  void SaveFrames(u32 count);
  void SaveOneFrame(const FRAMEHDR* frame);

  // ---- receive packet buffer (zrt_pkt_buf.cpp) ---------------------------------------------
  u16 CreatePackBuff(u32 span_ms);
  void DealPacket(TRtpPack* pack);
  bool CheckPacket(TRtpPack* pack);
  s32 InsertPacket(TRtpPack* pack);
  s32 CheckFrameEnd(s32 slot);
  s32 ProcessCurrentFrame(BOOL32 force);
  void ResetRcvBuff();
  void InitRSCursors();
  void DealRSCheck(u16 sequence, u32 timestamp);

  // ---- frame assembly (zrt_assemble.cpp) -----------------------------------------------------
  s32 CompagesH261AndCB(s32 start, s32 end);
  s32 CompagesH263AndCB(s32 start, s32 end);
  s32 CompagesH263PlusAndCB(s32 start, s32 end);
  // What an H.263 or H.263+ frame's end prints as its own.
  struct TH263FrameTexts {
    const char* who;
    u32 too_large_mask;
    const char* pic_info_error;
    const char* key_lost;
  };
  s32 FinishH263Frame(const TH263FrameTexts& texts, u8* buf, s64 w, u32 ts, bool too_large, s32 last_p);
  s32 CompagesH264AndCB(s32 start, s32 end);
  s32 CompagesMpeg4AndCB(s32 start, s32 end);
  s32 CallBackOneAudioFrame(s32 start, s32 end);

  // Audio payload types (0, 2, 4, 5, 8, 9, 13, 15, 18, 96, 98, 99, 102, 103).
  static bool IsAudioPT(u8 pt);

 protected:
  // ---- codec steps ---------------------------------------------------------------------------
  bool StaticDispatch(TRtpPack* pack);
  bool DynamicDispatch(TRtpPack* pack);
  void DealG7xx(TRtpPack* pack);
  void DealH261(TRtpPack* pack);
  void DealH263(TRtpPack* pack);
  void DealH263Plus(TRtpPack* pack);
  void DealH264(TRtpPack* pack);
  void DealMpg4(TRtpPack* pack);
  void DealMp3(TRtpPack* pack);
  void DealFec(TRtpPack* pack);
  void DealDataPayload(TRtpPack* pack);
  void LockedDeal(TRtpPack* pack);
  void DealNetDataLocked(TRtpPack* pack);
  void ResetRcvStatis();
  u16 CreateCommon(u32 max_frame_size, uintptr_t context, u32 ssrc, bool frame_form);
  bool Debug(u32 bits) const { return (m_dwDebugFlag & bits) != 0; }
  void Lock();
  void Unlock();
  // Delivery condition of the frame assembly.
  bool CanDeliver() const;
  void DeliverFrame(bool save);
  void AdvanceFrameID();
  // Sends a resend request for one sequence number in round r.
  void RequestResend(u16 sequence, u32 round);
  // FEC mode (payload 107): the FEC buffer and group repair.
  static void FecFrameCb(FRAMEHDR* frame, void* context);
  static void FecSaveCb(FRAMEHDR* frame, s32 first, s32 last, void* context);
  bool FecPrepare();
  void FecReset();
  void FecClearGroup();
  s32 CompagesFecAndCB(s32 start, s32 end, s32 last_with_data, s32 leading, s32 extra);
  bool FecFilterActive() const;

  // ---- sessions and callbacks ------------------------------------------------------------
  CZrtRtp* m_pcRtp = nullptr;
  CZrtRtcp* m_pcRtcp = nullptr;
  PFRAMEPROC m_pFrameCallBackHandler = nullptr;
  uintptr_t m_dwContext = 0;
  PRTPCALLBACK m_pRtpCallBack = nullptr;
  uintptr_t m_dwRtpContext = 0;

  // ---- parameters -------------------------------------------------------------------------
  u32 m_dwMaxFrameSize = ZRT_RCV_MAX_FRAME_SIZE;
  u32 m_dwLocalSSRC = 0;
  TLocalNetParam m_tLocalParam{};
  u32 m_dwResendIP = 0;
  u16 m_wResendPort = 0;
  u8 m_byRmtActivePT = 0;
  u8 m_byRealPT = 0;
  u32 m_bH264DependInMarker = 1;
  u32 m_bHDFlag = 0;
  u32 m_bReverseG7221c = 0;
  u32 m_dwDebugFlag = 0;

  // ---- resend ------------------------------------------------------------------------------
  u32 m_bRepeatSnd = 0;
  TRSParam m_tRSParam{};
  u8 m_abySpanUnits[4]{};
  u32 m_dwRSMode = 1;
  TRSCursor m_atRSCursor[3]{};

  // ---- state --------------------------------------------------------------------------------
  u32 m_bRcvStart = 0;
  u32 m_bAudioMode = 0;
  u32 m_bModeRecheck = 1;
  u16 m_wLastSequence = 0;
  u8 m_byLastPT = 255;
  u8 m_byLastMark = 0;
  u32 m_dwLastTimeStamp = 0;
  u32 m_dwLastSSRC = 0;
  u32 m_dwLastInsertTick = 0;

  // ---- frame ---------------------------------------------------------------------------------
  FRAMEHDR m_tFrameHdr{};
  u32 m_bFrameLost = 0;
  u8* m_pbyFrameAlloc = nullptr;  // head room + 2 x max frame size
  u8* m_pbyFrameBuf = nullptr;    // the working area, ZRT_RCV_FRAME_HEAD_ROOM in
  u8* m_pbyHDFrameAlloc = nullptr;
  u8* m_pbyHDFrameBuf = nullptr;

  // ---- codec state ---------------------------------------------------------------------------
  CZrtPayloadCheck m_tCheck;

  // ---- buffers ----------------------------------------------------------------------------------
  CListBuffMgr m_cPackBlocks;
  TPackSlot* m_atPackets = nullptr;
  s32 m_nSlotNum = 0;
  s32 m_nSlotCapacity = 0;
  s32 m_nCurFrameStartPos = -1;
  s32 m_nBuffFrameNum = 0;
  s32 m_nMaxBuffFrameNum = ZRT_MAX_BUFF_FRAMES;
  s32 m_nOldPackNum = 0;
  s32 m_nFrameInterval = 0;
  u32 m_dwMpeg4PackSize = 0;
  s32 m_nLastDeliveredSeq = -1;
  u32 m_bFecMode = 0;
  s32 m_nFecForceSpan = 0;
  CZrtFecBuf m_cFecBuf;       // the frames carried inside FEC groups
  CZrtFecRepair m_cFecRepair; // the group repair

  // ---- records ------------------------------------------------------------------------------------
  TRcvStatus m_tRcvStatus{};
  TRcvStatistics m_tRcvStatistics{};
  mnet_os_sem_t* m_hSem = nullptr;

  // ---- frame saving ---------------------------------------------------------------------------------
  FILE* m_pSaveData = nullptr;
  FILE* m_pSaveInfo = nullptr;
  u32 m_bSaving = 0;
  u32 m_dwFramesToSave = 0;

  // ---- RS FEC receive filter -----------------------------------------------------------------
  static void RsOutputCb(const u8* datagram, u16 length, void* context, const u8* src_addr);
  static void RsResendCb(void* receiver, u16 seq, u32 round);
  static void RequestInfoCb(void* context, u32* received, u32* lost);

  // ---- relay ------------------------------------------------------------------------------------------
  void* m_pRelayCell = nullptr;
};

}  // namespace zrt
