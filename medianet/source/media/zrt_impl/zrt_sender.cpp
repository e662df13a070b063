// CZrtNetSnd: creation and settings, the timestamp steps, the frame-send
// dispatch, one-packet audio and data frames, extended fragments, relayed
// packets, addresses, status and the debug dump.

#include "source/media/zrt_impl/zrt_sender.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "hook/mnet_hook.h"
#include "source/media/media_debug.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"
#include "source/media/zrt_impl/zrt_sender_local.h"
#include "source/common/mnet_bits.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "zur/log.h"
#include "zur/zur.h"

namespace zrt {

namespace zrt_sender {

// A random SSRC, never 0, from a generator seeded once with the platform
// tick count.
u32 random_ssrc() {
  static std::mt19937 gen(static_cast<u32>(ZurTickGet()) ^ 0x5A17C0DEu);
  u32 v = 0;
  while (v == 0) v = static_cast<u32>(gen());
  return v;
}

}  // namespace zrt_sender

CZrtNetSnd::CZrtNetSnd() {
  m_ptLastRelay = new (std::nothrow) TRtpPack();
  if (m_ptLastRelay != nullptr) std::memset(static_cast<void*>(m_ptLastRelay), 0, sizeof(TRtpPack));
  m_ptFec = zrt_snd_fec_new();
  m_tSndStatus.m_byFecMode = ZRT_SND_FEC_MODE_NONE;
  m_tSndStatus.m_dwFecPackLen = ZRT_SND_FEC_DEFAULT_LEN;
}

CZrtNetSnd::~CZrtNetSnd() {
  FreeBuffer();
  CloseDump();
  zrt_snd_fec_delete(m_ptFec);
  delete m_ptLastRelay;
}

void CZrtNetSnd::FreeBuffer() {
  delete m_pcRtp;
  delete m_pcRtcp;
  m_pcRtp = nullptr;
  m_pcRtcp = nullptr;
  delete m_ptH261HeaderList;
  delete m_ptH263HeaderList;
  delete[] m_pdwH264NaluList;
  delete[] m_pbyPackBuf;
  delete[] m_pbyPackBuf2;
  std::free(m_pbySwapBuf);
  m_ptH261HeaderList = nullptr;
  m_ptH263HeaderList = nullptr;
  m_pdwH264NaluList = nullptr;
  m_pbyPackBuf = nullptr;
  m_pbyPackBuf2 = nullptr;
  m_pbySwapBuf = nullptr;
  m_nSwapBufSize = 0;
  m_dwHDNaluNum = 0;
  std::memset(m_adwHDNaluLen, 0, sizeof(m_adwHDNaluLen));
  m_b263TransOrder = m_b263DeterminateOrder = 0;
  m_b261TransOrder = m_b261DeterminateOrder = 0;
  if (m_ptLastRelay != nullptr) std::memset(static_cast<void*>(m_ptLastRelay), 0, sizeof(TRtpPack));
  m_dwFrameId = 0;
  m_dwTimeStamp = 0;
  m_dwSSRC = 0;
  m_dwNetBand = 0;
  m_byFrameRate = 0;
  m_dwSyncType = 0;
  m_byMediaType = 0;
  m_dwMaxFrameSize = 0;
  std::memset(m_abyExBuf, 0, sizeof(m_abyExBuf));
  m_nPackNumPerFrame = 0;
  m_nBytesPerTwoFrames = 0;
  std::memset(&m_tSndStatus, 0, sizeof(m_tSndStatus));
  std::memset(&m_tStats, 0, sizeof(m_tStats));
  std::memset(&m_tTestFrame, 0, sizeof(m_tTestFrame));
  m_bRepeatSend = 0;
  m_wBufTimeSpan = 0;
  m_byActivePT = 0;
  m_bySndOption = 0;
  m_byLastEbit = 0;
  m_bVideo = 0;
  m_byNonLoopRemotes = 0;
  m_dwKbit = 0;
  m_dwScNaluNum = 0;
  m_pRtcpUser1 = nullptr;
  m_pRtcpUser2 = nullptr;
  m_bStartCode = 0;
  m_bReverseG7221c = 0;
  m_bH264HD = 0;
  m_bH264BigFragment = 0;
  m_dwSliceErrCount = 0;
  m_dwRedCount = 0;
  m_dwRedDistance = 0;
  m_dwRLBUnitNum = 0;
  zrt_snd_fec_free(m_ptFec);
  m_tSndStatus.m_byFecMode = ZRT_SND_FEC_MODE_NONE;
  m_tSndStatus.m_dwFecPackLen = ZRT_SND_FEC_DEFAULT_LEN;
}

void CZrtNetSnd::Log(u32 mask, const char* format, ...) const {
  if (mask != 0 && (m_dwDebugFlags & mask) == 0) return;
  va_list args;
  va_start(args, format);
  ZurPrintfV(1, 0, format, args);
  va_end(args);
}

u16 CZrtNetSnd::CheckSessions() const {
  return (m_pcRtp == nullptr || m_pcRtcp == nullptr) ? ZRT_ERR_NOT_CREATED : 0;
}

u16 CZrtNetSnd::Create(u32 dwMaxFrameSize, u32 dwNetBand, u8 ucFrameRate, u8 ucMediaType, u32 dwSSRC) {
  if (dwMaxFrameSize < 1 || dwMaxFrameSize > ZRT_MAX_FRAME_SIZE || dwNetBand == 0 || ucFrameRate > 60 ||
      !zrt_is_send_type(ucMediaType))
    return ZRT_ERR_PARAM;
  FreeBuffer();
  if (ucFrameRate == 0) ucFrameRate = 25;

  m_pcRtp = new (std::nothrow) CZrtRtp();
  m_pcRtcp = new (std::nothrow) CZrtRtcp();
  m_pbyPackBuf = new (std::nothrow) u8[ZRT_SND_PACK_BUF];
  m_pbyPackBuf2 = new (std::nothrow) u8[ZRT_SND_PACK_BUF2]();
  if (m_pcRtp == nullptr || m_pcRtcp == nullptr || m_pbyPackBuf == nullptr || m_pbyPackBuf2 == nullptr) {
    FreeBuffer();
    return ZRT_ERR_NOMEM;
  }

  m_dwSSRC = dwSSRC != 0 ? dwSSRC : zrt_sender::random_ssrc();
  m_dwTimeStamp = m_dwSSRC;
  ++m_dwFrameId;
  m_byFrameRate = ucFrameRate;

  m_bVideo = zrt_is_video_type(ucMediaType);
  u16 ret = m_pcRtp->Create(m_dwSSRC, m_bVideo ? 1 : 0, 0);
  if (ret == 0) ret = m_pcRtcp->Create(m_dwSSRC);
  if (ret != 0) {
    FreeBuffer();
    return ret;
  }
  m_pcRtp->SetRtcp(m_pcRtcp);
  m_pcRtcp->SetRtp(m_pcRtp);
  m_pcRtcp->SetMode(1);
  m_pcRtp->SetDebugFlags(m_dwDebugFlags);
  m_pcRtcp->SetDebugFlags(m_dwDebugFlags);

  m_byMediaType = ucMediaType;
  m_dwMaxFrameSize = dwMaxFrameSize;
  if (m_bVideo) {
    m_ptH261HeaderList = new (std::nothrow) TZrtH261HeaderList();
    m_ptH263HeaderList = new (std::nothrow) TZrtH263HeaderList();
    m_pdwH264NaluList = new (std::nothrow) u32[ZRT_SND_H264_LIST_WORDS]();
    if (m_ptH261HeaderList == nullptr || m_ptH263HeaderList == nullptr || m_pdwH264NaluList == nullptr) {
      FreeBuffer();
      return ZRT_ERR_NOMEM;
    }
  }

  ComputeBand(dwNetBand, ucFrameRate);

  m_tSndStatus.m_byMediaType = ucMediaType;
  m_tSndStatus.m_dwMaxFrameSize = dwMaxFrameSize;
  m_tSndStatus.m_dwNetBand = dwNetBand;
  m_tSndStatus.m_dwFrameID = m_dwFrameId;
  m_tSndStatus.m_byFrameRate = ucFrameRate;
  std::memset(&m_tTestFrame, 0, sizeof(m_tTestFrame));
  m_tTestFrame.m_byMediaType = ucMediaType;
  m_tTestFrame.m_byFrameRate = ucFrameRate;
  m_dwScNaluNum = 0;
  std::memset(m_atScNalu, 0, sizeof(m_atScNalu));
  m_bStartCode = 0;
  m_bH264HD = 0;
  m_bH264BigFragment = 0;
  return 0;
}

void CZrtNetSnd::ComputeBand(u32 dwNetBand, u8 ucFrameRate) {
  u64 rate = dwNetBand;
  if (m_bVideo) {
    rate = static_cast<u64>(dwNetBand) + dwNetBand / 2;
    Log(0, "Test bit rate:%d -> %d\n", static_cast<s32>(rate), static_cast<s32>(dwNetBand));
    if (m_pcRtp != nullptr) m_pcRtp->SetSendManager(0, dwNetBand);
    m_dwNetBand = dwNetBand;
    m_byFrameRate = ucFrameRate;
  }
  const u64 g = rate * 2 / (static_cast<u64>(ucFrameRate) * 8);
  u64 packs = (g + ZRT_EX_FRAG_LEN - 1) / ZRT_EX_FRAG_LEN;
  if (packs > ZRT_SND_MAX_PACKS_PER_FRAME) packs = ZRT_SND_MAX_PACKS_PER_FRAME;
  m_nPackNumPerFrame = static_cast<s32>(packs);
  m_dwKbit = m_bVideo ? (dwNetBand >> 10) : 80;
  const u64 cap = static_cast<u64>(ZRT_PACK_LEN_2) * ZRT_SND_MAX_PACKS_PER_FRAME;
  m_nBytesPerTwoFrames = static_cast<s32>(g < cap ? g : cap);
}

u16 CZrtNetSnd::SetSndInfo(u32 dwNetBand, u8 ucFrameRate) {
  if (ucFrameRate == 0) return ZRT_ERR_PARAM;
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  ComputeBand(dwNetBand, ucFrameRate);
  m_byFrameRate = ucFrameRate;
  m_tSndStatus.m_dwNetBand = dwNetBand;
  m_tSndStatus.m_dwMaxFrameSize = m_dwMaxFrameSize;
  m_tSndStatus.m_byFrameRate = ucFrameRate;
  m_tTestFrame.m_byFrameRate = ucFrameRate;
  if (m_bRepeatSend) ResetRSFlag(m_wBufTimeSpan, 1);
  RsSetSndInfo(dwNetBand, ucFrameRate);
  return 0;
}

u16 CZrtNetSnd::RefreshSndInfo() {
  return SetSndInfo(m_tSndStatus.m_dwNetBand, m_byFrameRate);
}

u16 CZrtNetSnd::SetTimeStamp(u32 dwTimeStamp) {
  m_dwTimeStamp = dwTimeStamp;
  return 0;
}

u16 CZrtNetSnd::SetSeqNum(u16 wSeq) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  m_pcRtp->SetSequence(wSeq);
  return 0;
}

u16 CZrtNetSnd::SetSyncType(u32 dwSyncType) {
  m_dwSyncType = dwSyncType;
  return 0;
}

u16 CZrtNetSnd::SetH264HDFlag(u32 bHD) {
  m_bH264HD = bHD;
  return 0;
}

u16 CZrtNetSnd::SetH264BigFragment(u32 bBig) {
  m_bH264BigFragment = bBig;
  return 0;
}

u16 CZrtNetSnd::SetActivePT(u8 byPT) {
  m_byActivePT = byPT;
  return 0;
}

u16 CZrtNetSnd::SetEncryptKey(const u8*, u16, u8) { return 0; }

u16 CZrtNetSnd::ResetFrameId() {
  ++m_dwFrameId;
  m_tSndStatus.m_dwFrameID = m_dwFrameId;
  return 0;
}

u16 CZrtNetSnd::ResetSSRC(u32 dwSSRC) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  m_dwSSRC = dwSSRC != 0 ? dwSSRC : zrt_sender::random_ssrc();
  m_byLastEbit = 0;
  std::memset(&m_tStats, 0, sizeof(m_tStats));
  zrt_snd_fec_clear(m_ptFec);
  m_pcRtp->ResetResendBuffer();
  m_pcRtp->SetSSRC(m_dwSSRC);
  m_pcRtcp->SetSSRC(m_dwSSRC);
  return 0;
}

u16 CZrtNetSnd::SetReverseG7221c(u32 bOn) {
  m_bReverseG7221c = bOn;
  m_tSndStatus.m_bReverseG7221c = bOn;
  return 0;
}

u16 CZrtNetSnd::SetSndOption(u8 byOption) {
  m_bySndOption = byOption;
  return 0;
}

u16 CZrtNetSnd::SetDebugFlags(u32 flags) {
  m_dwDebugFlags = flags;
  if (m_pcRtp != nullptr) m_pcRtp->SetDebugFlags(flags);
  if (m_pcRtcp != nullptr) m_pcRtcp->SetDebugFlags(flags);
  return 0;
}

u16 CZrtNetSnd::AddDebugFlags(u32 flags) { return SetDebugFlags(m_dwDebugFlags | flags); }

// ---- timestamps ------------------------------------------------------------------------------

u16 CZrtNetSnd::AddTimeStamp(u8 type, u32 size, BOOL32 bReal) {
  const BOOL32 sync = m_dwSyncType == 1;
  u32 step = 0;
  switch (type) {
    case ZRT_PT_PCMU:
    case ZRT_PT_PCMA:
      step = sync ? 240 : (bReal ? size : 40);
      break;
    case ZRT_PT_G7231:
      step = sync ? 40 : (bReal ? size : 40);
      break;
    case ZRT_PT_G722:
      step = sync ? 576 : (bReal ? size : 40);
      break;
    case ZRT_PT_G729:
      step = sync ? 80 : (bReal ? size : 40);
      break;
    case ZRT_PT_AUDIO99:
      step = sync ? 960 : (bReal ? size : 40);
      break;
    case ZRT_PT_AUDIO5:
      step = sync ? 40 : (bReal ? (size > 32 ? (size - 32) * 2 : 256) : 40);
      break;
    case ZRT_PT_G728:
      step = sync ? 240 : (bReal ? size * 4 : 40);
      break;
    case ZRT_PT_H261:
    case ZRT_PT_H263:
    case ZRT_PT_H263PLUS:
      step = 3600;
      break;
    case ZRT_PT_VIDEO33:
    case ZRT_PT_MP4:
    case ZRT_PT_DATA:
      step = 40;
      break;
    case ZRT_PT_MP3:
      step = sync ? 1152 : 40;
      break;
    case ZRT_PT_G7221C:
      step = 640;
      break;
    case ZRT_PT_AUDIO102:
      step = 1024;
      break;
    case ZRT_PT_AUDIO103:
      step = sync ? 512 : 1024;
      break;
    case ZRT_PT_H264:
      step = m_byFrameRate == 0 ? 16u * 90u : (1000u / m_byFrameRate) * 90u;
      break;
    default:
      return ZRT_ERR_PARAM;
  }
  m_dwTimeStamp += step;
  return 0;
}

// ---- the packet funnel ------------------------------------------------------------------------

u16 CZrtNetSnd::WritePack(TRtpPack* pack, BOOL32 bSendNow) {
  // A frame of more packets than the send queue holds goes out in parts:
  // the queue is drained before it would overflow (a completed RS block
  // queues its two repair packets with the packet), so no packet of a large
  // frame is refused for want of room.
  if (!bSendNow && m_pcRtp->QueueCount() >= ZRT_RTP_QUEUE_UNITS - 2) DrainQueue();
  // The encryption step of this stack is empty and always succeeds.
  return m_pcRtp->Write(pack, bSendNow, 0);
}

u16 CZrtNetSnd::DrainQueue() { return m_pcRtp->SendAll(); }

void CZrtNetSnd::FailFrame() {
  ++m_tStats.m_dwSendErrNum;
  m_pcRtp->IncSequence();
}

u8 CZrtNetSnd::WirePT(u8 type) const { return m_byActivePT != 0 ? m_byActivePT : type; }

// ---- frame send -------------------------------------------------------------------------------

u16 CZrtNetSnd::Send(PFRAMEHDR ptFrame, BOOL32 bReal) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (!bReal) {
    Log(ZRT_SND_DBG_FRAME, "[CZrtNetSnd::Send] SEND NULL FRAME. \n");
    if (ptFrame == nullptr) {
      Log(0, "[CZrtNetSnd::Send] SEND NULL FRAME Must set frame Header\n");
      return ZRT_ERR_PARAM;
    }
    if (ptFrame->m_byMediaType != ZRT_PT_MP4 && ptFrame->m_byMediaType != ZRT_PT_VIDEO33) {
      const u16 ret = AddTimeStamp(ptFrame->m_byMediaType, ptFrame->m_dwDataSize, 0);
      if (ret != 0) return ret;
      return DrainQueue();
    }
    if (ptFrame->m_dwDataSize != 0) {
      Log(0, "[CZrtNetSnd::Send] SEND NULL FRAME Must set frame len equal 0. \n");
      return ZRT_ERR_PARAM;
    }
  }
  if (ptFrame == nullptr) {
    FailFrame();
    Log(ZRT_SND_DBG_ERR, "[CZrtNetSnd::Send] Send NULL frame!\n");
    return ZRT_ERR_PARAM;
  }
  m_byMediaType = ptFrame->m_byMediaType;
  if (ptFrame->m_dwDataSize > m_dwMaxFrameSize || (ptFrame->m_dwDataSize > 0 && ptFrame->m_pData == nullptr)) {
    FailFrame();
    Log(0, "[CZrtNetSnd::Send] MediaType:%u,SEND ERR Type:%u,Data:%x, DataSiz.%d MaxFrameSize.%d.\n",
        m_byMediaType, ptFrame->m_byMediaType,
        static_cast<u32>(reinterpret_cast<uintptr_t>(ptFrame->m_pData)),
        static_cast<s32>(ptFrame->m_dwDataSize), static_cast<s32>(m_dwMaxFrameSize));
    return ZRT_ERR_PARAM;
  }
  ++m_dwFrameId;
  m_tSndStatus.m_dwFrameID = m_dwFrameId;
  ++m_tStats.m_dwFrameNum;
  const u16 step = AddTimeStamp(ptFrame->m_byMediaType, ptFrame->m_dwDataSize, 1);
  Log(ZRT_SND_DBG_FRAME,
      "[CZrtNetSnd::Send] Send Frame ID:%u, Type:%u, TS:%u, Size:%u, Key Frame:%u, Height:%u, Width:%u SrcIp:%x "
      "SrcPort:%d\n",
      ptFrame->m_dwFrameID, ptFrame->m_byMediaType, ptFrame->m_dwTimeStamp, ptFrame->m_dwDataSize,
      static_cast<u32>(ptFrame->m_tVideoParam.m_bKeyFrame), ptFrame->m_tVideoParam.m_wVideoHeight,
      ptFrame->m_tVideoParam.m_wVideoWidth, m_tSndStatus.m_tSendAddr.m_tLocalNet.m_dwRTPAddr,
      m_tSndStatus.m_tSendAddr.m_tLocalNet.m_wRTPPort);
  if (step != 0) {
    Log(ZRT_SND_DBG_ERR, "[CZrtNetSnd::Send] MEDIA_TYPE:%d ERROE CODE is %d \n", ptFrame->m_byMediaType, step);
    return step;
  }
  if (m_nDumpLeft > 0) DumpFrame(ptFrame);

  u16 ret = 0;
  if (zrt_snd_fec_on(m_ptFec) && m_bVideo) {
    ret = SendFecFrame(ptFrame);
    if (ret != 0)
      Log(ZRT_SND_DBG_ERR, "[CZrtNetSnd::Send]FEC mode send payload: MEDIA_TYPE:%d ERROE CODE is %d \n",
          ptFrame->m_byMediaType, ret);
    return ret;
  }
  switch (ptFrame->m_byMediaType) {
    case ZRT_PT_PCMU:
    case ZRT_PT_G7231:
    case ZRT_PT_AUDIO5:
    case ZRT_PT_PCMA:
    case ZRT_PT_G722:
    case ZRT_PT_G728:
    case ZRT_PT_G729:
    case ZRT_PT_G7221C:
    case ZRT_PT_AUDIO99:
    case ZRT_PT_AUDIO102:
    case ZRT_PT_AUDIO103:
      ret = SendOnePack(ptFrame, 0);
      break;
    case ZRT_PT_H261:
      ret = SendH261(ptFrame);
      break;
    case ZRT_PT_H263:
    case ZRT_PT_H263PLUS:
      ret = SendH263(ptFrame);
      break;
    case ZRT_PT_H264:
      ret = SendH264(ptFrame);
      break;
    case ZRT_PT_VIDEO33:
    case ZRT_PT_MP4:
      ret = SendExPack(ptFrame, 1);
      break;
    case ZRT_PT_MP3:
      ret = SendExPack(ptFrame, 0);
      break;
    case ZRT_PT_DATA:
      ret = SendOnePack(ptFrame, 1);
      break;
    case ZRT_PT_XOR_FEC:
      ret = SendFecFrame(ptFrame);
      break;
    default:
      ret = ZRT_ERR_PARAM;
      break;
  }
  if (ret != 0)
    Log(ZRT_SND_DBG_ERR, "[CZrtNetSnd::Send] MEDIA_TYPE:%d ERROE CODE is %d \n", ptFrame->m_byMediaType, ret);
  return ret;
}

u16 CZrtNetSnd::SendOnePack(PFRAMEHDR ptFrame, BOOL32 bData) {
  if (ptFrame->m_dwDataSize > ZRT_MAX_ONE_PACK_LEN) {
    ++m_tStats.m_dwSendErrNum;
    return ZRT_ERR_PACK_LONG;
  }
  u8* payload = ptFrame->m_pData;
  s32 prebuf = bData ? 0 : static_cast<s32>(ptFrame->m_dwPreBufSize);
  if (!bData && ptFrame->m_byMediaType == ZRT_PT_G7221C && m_bReverseG7221c && ptFrame->m_dwDataSize > 0) {
    const s32 size = static_cast<s32>(ptFrame->m_dwDataSize);
    if (m_pbySwapBuf == nullptr || m_nSwapBufSize != size) {
      u8* grown = static_cast<u8*>(std::realloc(m_pbySwapBuf, static_cast<size_t>(size)));
      if (grown == nullptr) {
        ++m_tStats.m_dwSendErrNum;
        return ZRT_ERR_NOMEM;
      }
      m_pbySwapBuf = grown;
      m_nSwapBufSize = size;
    }
    std::memcpy(m_pbySwapBuf, ptFrame->m_pData, static_cast<size_t>(size));
    for (s32 i = 0; i + 1 < size; i += 2) {
      const u8 t = m_pbySwapBuf[i];
      m_pbySwapBuf[i] = m_pbySwapBuf[i + 1];
      m_pbySwapBuf[i + 1] = t;
    }
    payload = m_pbySwapBuf;
    prebuf = 0;  // the swap buffer has no room in front
  }
  TRtpPack pack;
  std::memset(static_cast<void*>(&pack), 0, sizeof(pack));
  pack.m_byMark = 0;
  pack.m_byExtence = 0;
  pack.m_byPayload = WirePT(ptFrame->m_byMediaType);
  pack.m_dwTimeStamp = m_dwTimeStamp;
  pack.m_pPackData = payload;
  pack.m_nRealSize = static_cast<s32>(ptFrame->m_dwDataSize);
  pack.m_nPreBufLen = prebuf;
  const u16 ret = WritePack(&pack, 1);
  if (ret != 0) {
    FailFrame();
    return ret;
  }
  ++m_tStats.m_dwPackSendNum;
  return 0;
}

u16 CZrtNetSnd::SendExPack(PFRAMEHDR ptFrame, BOOL32 bVideo) {
  const u32 size = ptFrame->m_dwDataSize;
  const u32 n = zrt_ex_pack_count(size);
  if (n > ZRT_EX_MAX_PACKS) {
    ++m_tStats.m_dwSendErrNum;
    if (bVideo) DrainQueue();
    m_pcRtp->IncSequence();
    Log(0, "[SendExPack]Failed, frame is too larger. packnum = %d, MaxPackLen=%d, datasize=%d\n",
        static_cast<s32>(n), ZRT_EX_FRAG_LEN, static_cast<s32>(size));
    return ZRT_ERR_PARAM;
  }
  TZrtExHeader ex;
  std::memset(&ex, 0, sizeof(ex));
  ex.m_byPackNum = static_cast<u8>(n);
  ex.m_byMode = zrt_frame_mode_byte(ptFrame);
  for (u32 k = 1; k <= n; ++k) {
    const BOOL32 last = k == n;
    ex.m_byPackIdx = static_cast<u8>(k);
    const BOOL32 full = last && bVideo;
    if (full) {
      ex.m_byFrameRate = m_byFrameRate;
      ex.m_dwFrameCount = m_dwFrameId;
      ex.m_wWidth = ptFrame->m_tVideoParam.m_wVideoWidth;
      ex.m_wHeight = ptFrame->m_tVideoParam.m_wVideoHeight;
    }
    zrt_build_ex_header(m_abyExBuf, &ex);
    TRtpPack pack;
    std::memset(static_cast<void*>(&pack), 0, sizeof(pack));
    pack.m_byMark = full ? 1 : 0;
    pack.m_byExtence = 1;
    pack.m_byPayload = WirePT(ptFrame->m_byMediaType);
    pack.m_dwTimeStamp = m_dwTimeStamp;
    pack.m_pExtData = m_abyExBuf;
    pack.m_nExSize = full ? 3 : 1;
    const u32 offset = (k - 1) * ZRT_EX_FRAG_LEN;
    pack.m_pPackData = ptFrame->m_pData != nullptr ? ptFrame->m_pData + offset : nullptr;
    pack.m_nRealSize = static_cast<s32>(last ? size - offset : ZRT_EX_FRAG_LEN);
    pack.m_nPreBufLen = static_cast<s32>(ptFrame->m_dwPreBufSize);
    const u16 ret = WritePack(&pack, bVideo ? 0 : 1);
    if (ret != 0) {
      ++m_tStats.m_dwSendErrNum;
      if (bVideo) DrainQueue();
      m_pcRtp->IncSequence();
      return ret;
    }
    ++m_tStats.m_dwPackSendNum;
  }
  return bVideo ? DrainQueue() : 0;
}

// ---- relayed packets --------------------------------------------------------------------------

u16 CZrtNetSnd::Send(TRtpPack* ptPack, BOOL32 bKeepNum, BOOL32 bReal) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (!bReal) return 0;
  if (ptPack == nullptr || m_ptLastRelay == nullptr) return ZRT_ERR_PARAM;
  ++m_dwFrameId;
  ++m_tStats.m_dwPackSendNum;
  u16 ret = 0;
  if (bKeepNum) {
    *m_ptLastRelay = *ptPack;
    m_ptLastRelay->m_nPreBufLen = 0;
    ret = m_pcRtp->Write(m_ptLastRelay, 1, 1);
  } else {
    if (ptPack->m_wSequence != static_cast<u16>(m_ptLastRelay->m_wSequence + 1)) m_pcRtp->IncSequence();
    ret = m_pcRtp->Write(ptPack, 1, 0);
    *m_ptLastRelay = *ptPack;
  }
  if (ret != 0) ++m_tStats.m_dwSendErrNum;
  return ret;
}

u16 CZrtNetSnd::SendTestFrames(u32, u32, u32) { return CheckSessions(); }

u16 CZrtNetSnd::DealRtcpTimer() {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  return m_pcRtcp->SendRtcp();
}

u16 CZrtNetSnd::SendPacketRequest(const u8* data, s32 len) {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  return m_pcRtcp->SendPacketRequest(data, len);
}

// ---- addresses --------------------------------------------------------------------------------

u16 CZrtNetSnd::SetNetSndParam(TSndNetParam tParam, u32 dwFlag) {
  (void)dwFlag;
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  if (tParam.m_byNum > ZRT_MAX_REMOTES) return ZRT_ERR_PARAM;
  TZrtRemoteList rtp_list;
  TZrtRemoteList rtcp_list;
  std::memset(&rtp_list, 0, sizeof(rtp_list));
  std::memset(&rtcp_list, 0, sizeof(rtcp_list));
  u8 non_loop = 0;
  BOOL32 broadcast = 0;
  BOOL32 multicast = 0;
  u32 broadcast_addr = 0;
  u32 multicast_addr = 0;
  u16 broadcast_port = 0;
  u16 multicast_port = 0;
  for (u32 i = 0; i < tParam.m_byNum; ++i) {
    const u32 a = tParam.m_tRemoteNet[i].m_dwRTPAddr;
    // A later broadcast or multicast address overrides an earlier choice.
    if (mnet_is_broadcast_ip(a)) {
      broadcast = 1;
      multicast = 0;
      broadcast_addr = a;
      broadcast_port = tParam.m_tRemoteNet[i].m_wRTPPort;
    } else if (mnet_is_multicast_ip(a)) {
      multicast = 1;
      broadcast = 0;
      multicast_addr = a;
      multicast_port = tParam.m_tRemoteNet[i].m_wRTPPort;
    }
    const u8* o = reinterpret_cast<const u8*>(&a);
    const BOOL32 loop = o[0] == 127 && o[1] == 0 && o[2] == 0 && o[3] == 1;
    if (a != 0 && !loop) ++non_loop;
    rtp_list.m_atAddr[i].m_dwIP = a;
    rtp_list.m_atAddr[i].m_wPort = tParam.m_tRemoteNet[i].m_wRTPPort;
    rtcp_list.m_atAddr[i].m_dwIP = tParam.m_tRemoteNet[i].m_dwRTCPAddr;
    rtcp_list.m_atAddr[i].m_wPort = tParam.m_tRemoteNet[i].m_wRTCPPort;
  }
  rtp_list.m_byNum = tParam.m_byNum;
  rtcp_list.m_byNum = tParam.m_byNum;
  u16 ret = m_pcRtp->SetLocalAddr(tParam.m_tLocalNet.m_dwRTPAddr, tParam.m_tLocalNet.m_wRTPPort);
  if (ret == 0 && broadcast) ret = m_pcRtp->SetBroadcast(broadcast_addr, broadcast_port);
  if (ret == 0 && multicast) ret = m_pcRtp->SetMulticast(multicast_addr, multicast_port);
  if (ret != 0) return ret;
  m_byNonLoopRemotes = non_loop;
  m_pcRtp->SetRemoteList(&rtp_list);
  m_pcRtcp->SetRemoteList(&rtcp_list);
  ret = m_pcRtcp->SetLocalAddr(tParam.m_tLocalNet.m_dwRTCPAddr, tParam.m_tLocalNet.m_wRTCPPort);
  if (ret != 0) return ret;
  m_tSndStatus.m_tSendAddr = tParam;
  return 0;
}

u16 CZrtNetSnd::GetNetSndParam(TSndNetParam* ptParam) {
  if (ptParam == nullptr) return ZRT_ERR_PARAM;
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  std::memset(ptParam, 0, sizeof(*ptParam));
  TZrtRemoteList rtp_list;
  TZrtRemoteList rtcp_list;
  m_pcRtp->GetRemoteList(&rtp_list);
  m_pcRtcp->GetRemoteList(&rtcp_list);
  ptParam->m_byNum = rtp_list.m_byNum <= ZRT_MAX_REMOTES ? rtp_list.m_byNum : ZRT_MAX_REMOTES;
  for (u32 i = 0; i < ptParam->m_byNum; ++i) {
    ptParam->m_tRemoteNet[i].m_dwRTPAddr = rtp_list.m_atAddr[i].m_dwIP;
    ptParam->m_tRemoteNet[i].m_wRTPPort = rtp_list.m_atAddr[i].m_wPort;
    ptParam->m_tRemoteNet[i].m_dwRTCPAddr = rtcp_list.m_atAddr[i].m_dwIP;
    ptParam->m_tRemoteNet[i].m_wRTCPPort = rtcp_list.m_atAddr[i].m_wPort;
  }
  return 0;
}

u16 CZrtNetSnd::RemoveNetSndLocalParam() {
  if (CheckSessions() != 0) return ZRT_ERR_NOT_CREATED;
  m_pcRtp->ResetStatistics();
  m_byNonLoopRemotes = 0;
  return 0;
}

u16 CZrtNetSnd::SetSrcAddr(TNetSession) { return CheckSessions(); }

u16 CZrtNetSnd::SetRtcpSrcAddr(u32, u32) { return CheckSessions(); }

u16 CZrtNetSnd::SetRtcpUserData(void* p, void* q) {
  m_pRtcpUser1 = p;
  m_pRtcpUser2 = q;
  return 0;
}

// ---- status -----------------------------------------------------------------------------------

u16 CZrtNetSnd::GetSndStatus(TSndStatus* ptStatus) {
  if (ptStatus == nullptr) return ZRT_ERR_PARAM;
  zrt_snd_fec_status(m_ptFec, &m_tSndStatus);
  *ptStatus = m_tSndStatus;
  return 0;
}

u16 CZrtNetSnd::GetSndStatistics(TSndStatistics* ptStats) {
  if (ptStats == nullptr) return ZRT_ERR_PARAM;
  *ptStats = m_tStats;
  return 0;
}

u16 CZrtNetSnd::GetAdvancedSndInfo(TAdvancedSndInfo& tInfo) {
  tInfo.m_dwPackNumPerFrame = static_cast<u32>(m_nPackNumPerFrame);
  tInfo.m_bRepeatSend = m_bRepeatSend;
  tInfo.m_wBufTimeSpan = m_wBufTimeSpan;
  tInfo.m_bEncryption = 0;
  tInfo.m_byEncryptMode = 0;
  tInfo.m_wKeySize = 0;
  tInfo.m_byActivePT = m_byActivePT;
  tInfo.m_dwRedundantCount = m_pcRtp != nullptr ? m_dwRedCount : 0;
  tInfo.m_dwRedundantDistance = m_pcRtp != nullptr ? m_dwRedDistance : 0;
  tInfo.m_bH264HD = m_bH264HD;
  tInfo.m_bH264BigFragment = m_bH264BigFragment;
  tInfo.m_bPaced = 0;
  tInfo.m_dwRLBUnitNum = m_pcRtp != nullptr ? m_dwRLBUnitNum : 0;
  tInfo.m_dwDebugFlags = m_dwDebugFlags;
  tInfo.m_dwSSRC = m_pcRtp != nullptr ? GetSSRC() : 0;
  return 0;
}

// ---- debug dump -------------------------------------------------------------------------------

void CZrtNetSnd::CloseDump() {
  if (m_pDumpVid != nullptr) std::fclose(m_pDumpVid);
  if (m_pDumpLen != nullptr) std::fclose(m_pDumpLen);
  m_pDumpVid = nullptr;
  m_pDumpLen = nullptr;
  m_bDumpStarted = 0;
  m_nDumpLeft = 0;
}

u16 CZrtNetSnd::SaveSndData(s32 frames) {
  if (frames <= 0) {
    const s32 left = m_nDumpLeft;
    CloseDump();
    Log(0, "Save data over! left frame:%d\n", left);
    return 0;
  }
  if (m_nDumpLeft > 0) {
    Log(0, "last save operator is not complete! left frame:%d\n", m_nDumpLeft);
    return 0;
  }
  // Frames are written only in the library's debug mode, and only into its
  // debug folder (private files, never through a link).
  if (!mnet_debug_unlocked()) return ZRT_ERR_PARAM;
  char name[64];
  char vid[128];
  char len[128];
  const unsigned long self = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this));
  std::snprintf(name, sizeof(name), "snd_%lx-%d.vid", self, static_cast<s32>(m_byMediaType));
  if (hook_debug_path(name, vid, sizeof(vid)) != 0) return ZRT_ERR_PARAM;
  std::snprintf(name, sizeof(name), "snd_%lx-%d.len", self, static_cast<s32>(m_byMediaType));
  if (hook_debug_path(name, len, sizeof(len)) != 0) return ZRT_ERR_PARAM;
  CloseDump();
  m_pDumpVid = hook_debug_fopen(vid, false);
  m_pDumpLen = m_pDumpVid != nullptr ? hook_debug_fopen(len, false) : nullptr;
  if (m_pDumpVid == nullptr || m_pDumpLen == nullptr) {
    CloseDump();
    return ZRT_ERR_PARAM;
  }
  m_nDumpLeft = frames;
  return 0;
}

void CZrtNetSnd::DumpFrame(PFRAMEHDR ptFrame) {
  if (m_pDumpVid == nullptr || m_pDumpLen == nullptr) return;
  if (!m_bDumpStarted) {
    if (!ptFrame->m_tVideoParam.m_bKeyFrame) return;
    m_bDumpStarted = 1;
  }
  if (ptFrame->m_dwDataSize > 0) {
    const size_t n = std::fwrite(ptFrame->m_pData, 1, ptFrame->m_dwDataSize, m_pDumpVid);
    if (n != ptFrame->m_dwDataSize)
      Log(0, "netsend fwrite, nret:[%d], datasize:[%d]\n", static_cast<s32>(n),
          static_cast<s32>(ptFrame->m_dwDataSize));
  }
  --m_nDumpLeft;
  std::fprintf(m_pDumpLen, "\n\nFrame Id:%u\n", ptFrame->m_dwFrameID);
  std::fprintf(m_pDumpLen, "Frame Rate:%u\t", static_cast<u32>(ptFrame->m_byFrameRate));
  std::fprintf(m_pDumpLen, "Payload:%u\t", static_cast<u32>(ptFrame->m_byMediaType));
  std::fprintf(m_pDumpLen, "TS:%u\t", m_dwTimeStamp);
  std::fprintf(m_pDumpLen, "Is Key Frame:%d\t", static_cast<s32>(ptFrame->m_tVideoParam.m_bKeyFrame));
  std::fprintf(m_pDumpLen, "Is HD:%d\t", static_cast<s32>(m_bH264HD));
  std::fprintf(m_pDumpLen, "Length:%d\t", static_cast<s32>(ptFrame->m_dwDataSize));
  std::fprintf(m_pDumpLen, "Height:%u\t", static_cast<u32>(ptFrame->m_tVideoParam.m_wVideoHeight));
  std::fprintf(m_pDumpLen, "Weidth:%u\n", static_cast<u32>(ptFrame->m_tVideoParam.m_wVideoWidth));
  if (m_nDumpLeft <= 0) CloseDump();
}

}  // namespace zrt
