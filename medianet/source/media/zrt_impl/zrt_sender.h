#pragma once
// CZrtNetSnd, the sending end of the legacy RTP stack. It takes one frame at
// a time (FRAMEHDR), advances the stream's RTP timestamp, cuts the frame into
// packets by payload type (one packet, extended fragments, H.261, H.263,
// H.264, or the XOR FEC form) and hands every packet to its own legacy RTP
// session, which numbers it and sends it or queues it until the sender
// drains the queue after the frame. It owns one RTP and one RTCP session,
// linked to each other. Every operation answers a u16 code (0 success).
//
// No lock of its own: one thread at a time calls it (the media layer's send
// path); the RTP session serialises its own state.

#include <atomic>
#include <cstdio>

#include "common/mnet_types.h"
#include "source/media/zrt_impl/zrt_frame.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"

namespace zrt {

// ---- records ---------------------------------------------------------------------------------
struct TFecParam {
  u32 m_bEnable;
  u32 m_bIntraFrame;
  u8 m_byMode;
  u32 m_dwPackLen;  // used as u16
  s32 m_nDataNum;
  s32 m_nCrcNum;
};

struct TSndStatus {
  u8 m_byMediaType;
  u32 m_dwMaxFrameSize;
  u32 m_dwNetBand;
  u32 m_dwFrameID;
  u8 m_byFrameRate;
  TSndNetParam m_tSendAddr;
  u32 m_bFecEnable;
  u32 m_bFecIntraFrame;
  u8 m_byFecMode;
  u32 m_dwFecPackLen;
  u32 m_dwFecDataNum;
  u32 m_dwFecCrcNum;
  u32 m_bReverseG7221c;
};

struct TSndStatistics {
  u32 m_dwPackSendNum;
  u32 m_dwFrameNum;
  u32 m_dwSendErrNum;
};

struct TAdvancedSndInfo {
  u32 m_dwPackNumPerFrame;
  u32 m_bRepeatSend;
  u16 m_wBufTimeSpan;
  u32 m_bEncryption;
  u8 m_byEncryptMode;
  u16 m_wKeySize;
  u8 m_abyKeyBuf[33];
  u8 m_byActivePT;
  u32 m_dwRedundantCount;
  u32 m_dwRedundantDistance;
  u32 m_bH264HD;
  u32 m_bH264BigFragment;
  u32 m_bPaced;
  u32 m_dwRLBUnitNum;
  u32 m_dwDebugFlags;
  u32 m_dwSSRC;
};

// Debug flag bits of the sender.
#define ZRT_SND_DBG_FEC 0x1u      // FEC and repeat-send
#define ZRT_SND_DBG_ERR 0x2u      // errors
#define ZRT_SND_DBG_FRAME 0x4u    // per frame
#define ZRT_SND_DBG_BITS 0x8u     // EBIT/SBIT checks
#define ZRT_SND_DBG_PARSE 0x10u   // H.264 and H.261 parsing
#define ZRT_SND_DBG_FECFRM 0x40u  // FEC frames

// The NAL units of one H.264 frame: offset of the first byte (after a
// start code, or of the listed unit) and length.
struct TZrtNalu {
  u32 m_dwOffset;
  u32 m_dwLen;
};

// What the NAL unit inspection helper learns.
struct TH264NalInfo {
  u16 m_wWidth;
  u16 m_wHeight;
  u32 m_bKeyFrame;
  u32 m_dwSpsId;
  u32 m_bSpsSeen;
  u32 m_bPpsSeen;
};
// Reads the NAL type and, for slices, SPS and PPS units, the fields above.
// Nothing for a length of 0 or no result. No operation of the sender
// calls it.
void InspectH264Nal(const u8* unit, s32 length, TH264NalInfo* result);

// The RS sender's band figures over the last `seconds`: real, no-IP,
// repeated and redundant bytes per second (the record inside the sender).
const u32* RsUpdateBand(CRsSndFec* rs, u32 seconds);
// wN + 1.
void RsUpdateLostTimeIncN(CRsSndFec* rs);

// The XOR FEC group of the sender (defined with the sender's sources).
struct TZrtSndFec;

class CZrtNetSnd {
 public:
  CZrtNetSnd();
  virtual ~CZrtNetSnd();
  CZrtNetSnd(const CZrtNetSnd&) = delete;
  CZrtNetSnd& operator=(const CZrtNetSnd&) = delete;

  // ---- set-up and settings ----
  u16 Create(u32 dwMaxFrameSize, u32 dwNetBand, u8 ucFrameRate, u8 ucMediaType, u32 dwSSRC = 0);
  u16 SetSndInfo(u32 dwNetBand, u8 ucFrameRate);
  u16 RefreshSndInfo();
  u16 SetTimeStamp(u32 dwTimeStamp);
  u16 SetSeqNum(u16 wSeq);
  u16 SetSyncType(u32 dwSyncType);
  u16 SetH264HDFlag(u32 bHD);
  u16 SetH264BigFragment(u32 bBig);
  u16 SetActivePT(u8 byPT);
  u16 SetEncryptKey(const u8* key, u16 len, u8 mode);
  u16 ResetFrameId();
  u16 ResetSSRC(u32 dwSSRC);
  u16 SetReverseG7221c(u32 bOn);
  u16 SetSndOption(u8 byOption);
  u16 SetNetSndParam(TSndNetParam tParam, u32 dwFlag);
  u16 GetNetSndParam(TSndNetParam* ptParam);
  u16 RemoveNetSndLocalParam();
  u16 SetSrcAddr(TNetSession tSession);
  u16 SetRtcpSrcAddr(u32 a, u32 b);
  u16 SetRtcpUserData(void* p, void* q);
  u16 SendPacketRequest(const u8* data, s32 len);
  u16 SetDebugFlags(u32 flags);
  u16 AddDebugFlags(u32 flags);

  // ---- sending ----
  // bReal 1: a frame; 0: an empty timing frame.
  u16 Send(PFRAMEHDR ptFrame, BOOL32 bReal = 1);
  // Relays a ready packet; bKeepNum sends it with its own numbers.
  u16 Send(TRtpPack* ptPack, BOOL32 bKeepNum, BOOL32 bReal);
  u16 SendTestFrames(u32 len, u32 count, u32 interval);
  u16 DealRtcpTimer();

  // ---- status ----
  u16 GetSndStatus(TSndStatus* ptStatus);
  u16 GetSndStatistics(TSndStatistics* ptStats);
  u16 GetAdvancedSndInfo(TAdvancedSndInfo& tInfo);
  u32 GetSliceErrorCount() const { return m_dwSliceErrCount; }
  CZrtRtp* GetRtp() const { return m_pcRtp; }
  CZrtRtcp* GetRtcp() const { return m_pcRtcp; }
  u32 GetSSRC() const { return m_dwSSRC.load(std::memory_order_relaxed); }
  u32 GetTimeStamp() const { return m_dwTimeStamp; }
  u32 GetPackNumPerFrame() const { return static_cast<u32>(m_nPackNumPerFrame); }
  u32 GetBytesPerTwoFrames() const { return static_cast<u32>(m_nBytesPerTwoFrames); }

  // ---- debug dump: frames are saved under the library's debug folder,
  // only while the debug switch is on ----
  u16 SaveSndData(s32 frames);

  // ---- XOR FEC, repeat send, redundancy, RS FEC ----
  u16 SetFecParam(const TFecParam* ptParam);
  u16 SetFecMode(u8 byMode);
  u16 SetFecXY(s32 x, s32 y);
  u16 SetFecPackLen(u16 wLen);
  u16 SetFecIntraFrame(BOOL32 bOn);
  u16 EnableFEC(BOOL32 bOn);
  u16 ResetRSFlag(u16 wBufTimeSpan, BOOL32 bRepeatSnd);
  u16 SetRedundantSend(s32 count, s32 distance);
  u16 RsFecSndStart(void* context, void (*rateCallback)(void*, u32), u8 byDataNum);
  u16 RsFecSndStop();
  // One report block about this stream while the RS FEC sender runs: the
  // round trip and loss steer the encoder's rate and the block size. The
  // RTCP session calls it under the RTP session's lock, so the rate
  // callback runs under that lock too and must not call back into the
  // sender; its rate is in bits per second.
  void RsDealReportBlock(const TZrtReportBlock* block, u32 nowMiddle);

  // ---- H.264 (also used directly by the tests) ----
  u16 ParseH264Head(PFRAMEHDR ptFrame);
  u32 GetNaluNum() const;
  BOOL32 GetNalu(u32 index, TZrtNalu* out) const;
  u16 RebuildFecH264Pack(PFRAMEHDR ptFrame, u8* pDst, u32* pdwLen);

  // ---- H.261 / H.263 ----
  u16 ParasH261Head(PFRAMEHDR ptFrame);
  u16 ParasH263Head(PFRAMEHDR ptFrame);
  u32 H261TransOrderU32(const u32* word) const;
  u32 H263TransOrderU32(const u32* word) const;

  void FreeBuffer();

 private:
  u16 CheckSessions() const;
  u16 AddTimeStamp(u8 type, u32 size, BOOL32 bReal);
  void ComputeBand(u32 dwNetBand, u8 ucFrameRate);
  u16 WritePack(TRtpPack* pack, BOOL32 bSendNow);
  u16 DrainQueue();
  void FailFrame();
  u16 SendOnePack(PFRAMEHDR ptFrame, BOOL32 bData);
  u16 SendExPack(PFRAMEHDR ptFrame, BOOL32 bVideo);
  u16 SendH261(PFRAMEHDR ptFrame);
  u16 SendOneH261Pack(PFRAMEHDR ptFrame, u8* data, u32 index);
  u16 SendH263(PFRAMEHDR ptFrame);
  u16 SendOneH263Pack(PFRAMEHDR ptFrame, u8* data, u32 index);
  u16 SendH264(PFRAMEHDR ptFrame);
  u16 SendOneH264Pack(PFRAMEHDR ptFrame, u8* unit, u32 index);
  u16 SendFecFrame(PFRAMEHDR ptFrame);
  u16 AddFecUnit(const u8* bytes, u32 len, BOOL32 bLast, BOOL32 bMidFrame);
  u16 CompleteFecGroup(BOOL32 bMidFrame);
  u16 SendFecPack(u32 entry, BOOL32 bMark, u32 length);
  void ClearFecGroup();
  void DumpFrame(PFRAMEHDR ptFrame);
  void CloseDump();
  u8 WirePT(u8 type) const;
  void RsSetSndInfo(u32 dwNetBand, u8 ucFrameRate);
  void Log(u32 mask, const char* format, ...) const __attribute__((format(printf, 3, 4)));
  void DecideListOrder(const char* who, const char* codec, u32 first, u32 most, u32* trans, u32* determinate);

  TZrtH261HeaderList* m_ptH261HeaderList{};
  TZrtH263HeaderList* m_ptH263HeaderList{};
  u32* m_pdwH264NaluList{};  // count + 128 lengths (+ spare), 772 bytes
  u32 m_dwHDNaluNum{};
  u32 m_adwHDNaluLen[768]{};
  u32 m_b263TransOrder{};
  u32 m_b263DeterminateOrder{};
  u32 m_b261TransOrder{};
  u32 m_b261DeterminateOrder{};
  CZrtRtp* m_pcRtp{};
  CZrtRtcp* m_pcRtcp{};
  TRtpPack* m_ptLastRelay{};
  u32 m_dwFrameId{};
  u32 m_dwTimeStamp{};
  std::atomic<u32> m_dwSSRC{0};  // read by the RS adaptation on the receive task
  u32 m_dwNetBand{};
  u8 m_byFrameRate{};
  u32 m_dwSyncType{};
  u8 m_byMediaType{};
  u32 m_dwMaxFrameSize{};
  u8 m_abyExBuf[ZRT_EX_HEADER_LEN]{};
  s32 m_nPackNumPerFrame{};
  s32 m_nBytesPerTwoFrames{};
  TSndStatus m_tSndStatus{};
  TSndStatistics m_tStats{};
  FRAMEHDR m_tTestFrame{};
  u32 m_bRepeatSend{};
  u16 m_wBufTimeSpan{};
  u8 m_byActivePT{};
  u8 m_bySndOption{};
  u8* m_pbyPackBuf{};   // 1460 bytes
  u8* m_pbyPackBuf2{};  // 4536 bytes, used from byte 3076
  u8 m_byLastEbit{};
  u32 m_bVideo{};
  u8 m_byNonLoopRemotes{};
  u32 m_dwKbit{};
  u32 m_dwScNaluNum{};
  TZrtNalu m_atScNalu[ZRT_H264_MAX_SC_NALU]{};
  void* m_pRtcpUser1{};
  void* m_pRtcpUser2{};
  u32 m_bStartCode{};
  TZrtSndFec* m_ptFec{};
  u32 m_bReverseG7221c{};
  u8* m_pbySwapBuf{};
  s32 m_nSwapBufSize{};
  u32 m_bH264HD{};
  u32 m_bH264BigFragment{};
  FILE* m_pDumpVid{};
  FILE* m_pDumpLen{};
  u32 m_bDumpStarted{};
  s32 m_nDumpLeft{};
  u32 m_dwSliceErrCount{};
  u32 m_dwDebugFlags{};
  u32 m_dwRedCount{};
  u32 m_dwRedDistance{};
  u32 m_dwRLBUnitNum{};
};

}  // namespace zrt
