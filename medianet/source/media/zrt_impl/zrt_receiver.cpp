// CZrtNetRcv set-up, parameters and packet intake (see zrt_receiver.h).

#include "source/media/zrt_impl/zrt_receiver.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/mnet_log.h"
#include "core/mnet_entry.h"
#include "source/media/zrt_impl/zrt_codes.h"
#include "source/media/zrt_impl/zrt_rtcp_session.h"
#include "source/media/zrt_impl/zrt_rtp_session.h"

namespace zrt {

namespace zrt_receiver {

// round(x): x rounded up to a multiple of 40 ms.
inline u32 Round40(u32 ms) { return (ms + 39u) / 40u * 40u; }

// Remote payload types 110..123 stand for these types.
constexpr u8 kMappedPT[14] = {8, 0, 2, 9, 4, 15, 18, 13, 31, 33, 34, 98, 5, 99};

// Payload types that DynamicDispatch refuses while the receiver is in audio mode. IsAudioPT is the
// opposite list, for video mode; a type in neither list passes in both modes.
bool IsVideoClass(u8 pt) {
  return pt == 31 || pt == 33 || pt == 34 || pt == 97 || pt == 101 || pt == 105 || pt == 106;
}

inline u32 TickNow() { return static_cast<u32>(mnet_time_us() / 10000u); }

}  // namespace zrt_receiver

bool CZrtNetRcv::IsAudioPT(u8 pt) {
  switch (pt) {
    case 0: case 2: case 4: case 5: case 8: case 9: case 13: case 15: case 18:
    case 96: case 98: case 99: case 102: case 103:
      return true;
    default:
      return false;
  }
}

CZrtNetRcv::CZrtNetRcv() {
  m_tFrameHdr.m_byMediaType = 255;
  // The payload check works on the receiver's own debug mask and drop counter through these
  // addresses. Both are plain members, and the resets assign to them in place, so the addresses
  // stay good for the receiver's whole life.
  m_tCheck.Bind(&m_dwDebugFlag, &m_tRcvStatistics.m_dwDropPackNum);
  m_tRcvStatus.m_bH264DependInMarker = 1;
}

CZrtNetRcv::~CZrtNetRcv() {
  FreeAll();
  // FreeAll leaves the two save files alone, so they outlast a second Create and are closed only
  // here.
  if (m_pSaveData != nullptr) fclose(m_pSaveData);
  if (m_pSaveInfo != nullptr) fclose(m_pSaveInfo);
}

// Before Create and after FreeAll there is no semaphore, and Lock and Unlock then do nothing, so
// the setters can still be called. The semaphore starts at 1 and is not recursive: a method that
// takes it must not call another one that does.
void CZrtNetRcv::Lock() {
  if (m_hSem != nullptr) mnet_os_sem_wait(m_hSem);
}

void CZrtNetRcv::Unlock() {
  if (m_hSem != nullptr) mnet_os_sem_post(m_hSem);
}

// Takes no lock and destroys the lock itself, so no other thread may be feeding packets, setting
// or querying while this runs. Pointers are cleared after they are released, which makes a second
// call in a row harmless; the failure path of CreateCommon counts on that.
void CZrtNetRcv::FreeAll() {
  if (m_pcRtp != nullptr) {
    // The hooks come off before the session is deleted, so that nothing can call into a receiver
    // that is being taken apart.
    m_pcRtp->SetRawHook(nullptr);
    m_pcRtp->SetCallBack(nullptr, nullptr);
  }
  delete m_pcRtp;
  m_pcRtp = nullptr;
  delete m_pcRtcp;
  m_pcRtcp = nullptr;
  // A slot owns its data block through m_ptData. The blocks must go back to the pool before the
  // slot array is freed, since the array holds the only pointers to them used here.
  if (m_atPackets != nullptr) {
    for (s32 i = 0; i < m_nSlotNum; ++i) {
      if (m_atPackets[i].m_ptData != nullptr) m_cPackBlocks.FreeBuff(m_atPackets[i].m_ptData);
    }
  }
  free(m_atPackets);
  m_atPackets = nullptr;
  m_nSlotNum = m_nSlotCapacity = 0;
  free(m_pbyFrameAlloc);
  // m_pbyFrameBuf points into the middle of m_pbyFrameAlloc, past the head room. Only the start of
  // the allocation may be passed to free, and both pointers have to be cleared together.
  m_pbyFrameAlloc = m_pbyFrameBuf = nullptr;
  free(m_pbyHDFrameAlloc);
  m_pbyHDFrameAlloc = m_pbyHDFrameBuf = nullptr;
  if (m_hSem != nullptr) mnet_os_sem_destroy(m_hSem);
  m_hSem = nullptr;
  m_cFecBuf.FecResetRcvBuff();

  m_bRcvStart = 0;
  m_dwLocalSSRC = 0;
  m_dwMaxFrameSize = ZRT_RCV_MAX_FRAME_SIZE;
  m_pFrameCallBackHandler = nullptr;
  m_dwContext = 0;
  m_pRtpCallBack = nullptr;
  m_dwRtpContext = 0;
  m_byRmtActivePT = m_byRealPT = 0;
  m_bRepeatSnd = 0;
  m_tRSParam = TRSParam{};
  memset(m_abySpanUnits, 0, sizeof(m_abySpanUnits));
  m_tRcvStatus = TRcvStatus{};
  m_tRcvStatistics = TRcvStatistics{};
  m_tLocalParam = TLocalNetParam{};
  m_wLastSequence = 0;
  m_byLastMark = 0;
  m_dwLastTimeStamp = 0;
  m_dwLastSSRC = 0;
  m_dwLastInsertTick = 0;
  // 255 stands for "no packet yet". Zero would not do, because 0 is a real audio payload type.
  m_byLastPT = 255;
  m_tFrameHdr = FRAMEHDR{};
  m_tFrameHdr.m_byMediaType = 255;
  m_tCheck.Reset();
  m_dwMpeg4PackSize = 0;
  m_dwResendIP = 0;
  m_wResendPort = 0;
  m_bReverseG7221c = 0;
  m_bH264DependInMarker = 1;
  // The status record was cleared as a whole a few lines up, so its copy of the marker setting has
  // to be set to 1 again to agree with the member.
  m_tRcvStatus.m_bH264DependInMarker = 1;
  m_nFecForceSpan = 0;
  m_nLastDeliveredSeq = -1;
  m_nCurFrameStartPos = -1;
  m_nBuffFrameNum = 0;
  m_nOldPackNum = 0;
  m_nFrameInterval = 0;
  m_bFecMode = 0;
}

u16 CZrtNetRcv::Create(u32 max_frame_size, PFRAMEPROC callback, uintptr_t context, u32 ssrc) {
  // The arguments are checked before FreeAll, so a bad call leaves a receiver that already exists
  // untouched. A size of 524288 is accepted; 0 and 524289 are refused.
  if (max_frame_size == 0 || max_frame_size > ZRT_RCV_MAX_FRAME_SIZE || callback == nullptr) {
    return ZRT_ERR_RCV_PARAM;
  }
  FreeAll();
  // Must follow FreeAll, which clears both callbacks.
  m_pFrameCallBackHandler = callback;
  return CreateCommon(max_frame_size, context, ssrc, true);
}

u16 CZrtNetRcv::Create(u32 max_frame_size, PRTPCALLBACK callback, uintptr_t context, u32 ssrc) {
  if (max_frame_size == 0 || max_frame_size > ZRT_RCV_MAX_FRAME_SIZE || callback == nullptr) {
    return ZRT_ERR_RCV_PARAM;
  }
  FreeAll();
  m_pRtpCallBack = callback;
  return CreateCommon(max_frame_size, context, ssrc, false);
}

// Shared tail of both Create forms. It builds sessions, frame buffer, lock and packet buffer in
// that order. A failure at any step goes through fail, which releases what was built so far and
// puts the defaults back, callbacks included, so there is no half-built receiver to clean up.
u16 CZrtNetRcv::CreateCommon(u32 max_frame_size, uintptr_t context, u32 ssrc, bool frame_form) {
  const auto fail = [this](u16 code) {
    FreeAll();
    return code;
  };
  PFRAMEPROC frame_cb = m_pFrameCallBackHandler;
  PRTPCALLBACK rtp_cb = m_pRtpCallBack;
  m_pcRtp = new (std::nothrow) CZrtRtp();
  if (m_pcRtp == nullptr) return fail(ZRT_ERR_RCV_NOMEM);
  if (frame_form && m_dwDebugFlag != 0) m_pcRtp->SetDebugFlags(0xFFFFFFFFu);
  m_pcRtcp = new (std::nothrow) CZrtRtcp();
  if (m_pcRtcp == nullptr) return fail(ZRT_ERR_RCV_NOMEM);
  if (frame_form) {
    m_pFrameCallBackHandler = frame_cb;
    m_dwContext = context;
  } else {
    m_pRtpCallBack = rtp_cb;
    m_dwRtpContext = context;
  }
  m_dwMaxFrameSize = max_frame_size;
  while (ssrc == 0) ssrc = static_cast<u32>(mnet_rand());
  // Not 0 at this point: a caller passes 0 to ask for a random value, and the loop above draws
  // again until it gets something else.
  m_dwLocalSSRC = ssrc;
  u16 rc = m_pcRtp->Create(ssrc, FALSE, 0);
  if (rc != 0) return fail(rc);
  rc = m_pcRtcp->Create(ssrc);
  if (rc != 0) return fail(rc);
  m_pcRtp->SetRtcp(m_pcRtcp);
  m_pcRtcp->SetRtp(m_pcRtp);
  m_pcRtcp->SetMode(0);
  m_pcRtp->SetCallBack(
      [](TRtpPack* pack, void* ctx) { RcvCallBack(pack, reinterpret_cast<uintptr_t>(ctx)); }, this);
  if (frame_form) m_pcRtcp->SetRequestInfoCallback(&RequestInfoCb, this);
  // Head room plus twice the largest frame. For the maximum of 524288 bytes this is 3080 + 1048576
  // = 1051656 bytes.
  const size_t bytes = ZRT_RCV_FRAME_HEAD_ROOM + 2u * static_cast<size_t>(max_frame_size);
  m_pbyFrameAlloc = static_cast<u8*>(calloc(1, bytes));
  if (m_pbyFrameAlloc == nullptr) return fail(ZRT_ERR_RCV_NOMEM);
  m_pbyFrameBuf = m_pbyFrameAlloc + ZRT_RCV_FRAME_HEAD_ROOM;
  m_hSem = mnet_os_sem_create(1);
  if (m_hSem == nullptr) return fail(ZRT_ERR_NOLOCK);
  m_nCurFrameStartPos = -1;
  m_nBuffFrameNum = 0;
  m_nOldPackNum = 0;
  m_bModeRecheck = 1;
  // The starting mode is judged from the frame size alone: 8192 or less means audio, 8193 or more
  // means video. DynamicDispatch uses it to turn away payload types of the other kind.
  m_bAudioMode = max_frame_size <= 8192 ? 1u : 0u;
  // 300 ms is also the smallest reject span ResetRSFlag allows, and it is what the all-zero spans
  // passed below come out as.
  rc = CreatePackBuff(300);
  if (rc != 0) return fail(rc);
  rc = ResetRSFlag(TRSParam{}, FALSE, 1);
  // ResetRSFlag has already called FreeAll when its buffer build fails; the second call made by
  // fail then finds nothing left to release.
  if (rc != 0) return fail(rc);
  m_bHDFlag = 0;
  return 0;
}

// Clears more than the counters: the last payload type and SSRC go too, so the next packet is
// compared with no earlier stream. It takes the lock itself, which is why StartRcv calls it before
// locking and StopRcv after unlocking.
void CZrtNetRcv::ResetRcvStatis() {
  Lock();
  m_tRcvStatistics = TRcvStatistics{};
  m_byLastPT = 255;
  m_dwLastSSRC = 0;
  Unlock();
}

u16 CZrtNetRcv::SetNetRcvLocalParam(u32 value, const TLocalNetParam& param) {
  (void)value;
  if (m_pcRtp == nullptr || m_pcRtcp == nullptr) {
    if (Debug(ZRT_RCV_DBG_SETUP)) {
      if (m_pcRtp == nullptr) mnet_printf("\n SetNetRcvLocalParam Error--m_pcRtp == NULL \n");
      if (m_pcRtcp == nullptr) mnet_printf("\n SetNetRcvLocalParam Error--m_pcRtcp == NULL \n");
    }
    return ZRT_ERR_RCV_SESSION;
  }
  ResetRcvStatis();
  const TNetSession& a = param.m_tLocalNet;
  const TNetSession& b = m_tLocalParam.m_tLocalNet;
  // The same addresses as before leave the sessions alone. The statistics have been reset by then,
  // so repeating a call still starts the counts afresh.
  if (a.m_dwRTPAddr == b.m_dwRTPAddr && a.m_wRTPPort == b.m_wRTPPort && a.m_dwRTCPAddr == b.m_dwRTCPAddr &&
      a.m_wRTCPPort == b.m_wRTCPPort && param.m_dwRtcpBackAddr == m_tLocalParam.m_dwRtcpBackAddr &&
      param.m_wRtcpBackPort == m_tLocalParam.m_wRtcpBackPort) {
    return 0;
  }
  u16 rc = m_pcRtp->SetLocalAddr(a.m_dwRTPAddr, a.m_wRTPPort);
  if (rc != 0) {
    // Forgetting the stored address on failure keeps a retry with the same non-zero address from
    // matching the test above and returning success without setting anything.
    m_tLocalParam.m_tLocalNet.m_dwRTPAddr = 0;
    m_tLocalParam.m_tLocalNet.m_wRTPPort = 0;
    return rc;
  }
  rc = m_pcRtcp->SetLocalAddr(a.m_dwRTCPAddr, a.m_wRTCPPort);
  if (rc != 0) {
    m_tLocalParam.m_tLocalNet.m_dwRTCPAddr = 0;
    m_tLocalParam.m_tLocalNet.m_wRTCPPort = 0;
    return rc;
  }
  TZrtRemoteList list{};
  // The RTCP reports get exactly one destination, the back address; whatever list was set before
  // is replaced.
  list.m_byNum = 1;
  list.m_atAddr[0].m_dwIP = param.m_dwRtcpBackAddr;
  list.m_atAddr[0].m_wPort = param.m_wRtcpBackPort;
  m_pcRtcp->SetRemoteList(&list);
  m_tLocalParam = param;
  m_tRcvStatus.m_tRcvAddr = param;
  return 0;
}

u16 CZrtNetRcv::RemoveNetRcvLocalParam() {
  if (m_pcRtp == nullptr || m_pcRtcp == nullptr) {
    if (Debug(ZRT_RCV_DBG_SETUP)) {
      if (m_pcRtp == nullptr) mnet_printf("\n RemoveNetRcvLocalParam Error--m_pcRtp == NULL \n");
      if (m_pcRtcp == nullptr) mnet_printf("\n RemoveNetRcvLocalParam Error--m_pcRtcp == NULL \n");
    }
    return ZRT_ERR_RCV_SESSION;
  }
  const u32 started = m_bRcvStart;
  // The started flag is lowered while the addresses are taken away, so a packet arriving meanwhile
  // is counted as dropped. The old value comes back at the end: a receiver that was started stays
  // started and needs no new StartRcv once it has new addresses.
  m_bRcvStart = 0;
  m_pcRtp->SetLocalAddr(0, 0);
  m_pcRtcp->SetLocalAddr(0, 0);
  TZrtRemoteList empty{};
  m_pcRtcp->SetRemoteList(&empty);
  // The resend address goes with the local one. After new local addresses are set, SetResendAddr
  // has to be called again, or requests name the local RTP address.
  m_dwResendIP = 0;
  m_wResendPort = 0;
  m_tLocalParam = TLocalNetParam{};
  m_tRcvStatus.m_tRcvAddr = TLocalNetParam{};
  m_bRcvStart = started;
  ResetRcvStatis();
  return 0;
}

// A remote_pt of 0 turns the mapping in DynamicDispatch off, and 255 makes real_pt stand for
// whatever type reaches it. Any other value maps that one type to real_pt.
u16 CZrtNetRcv::SetActivePT(u8 remote_pt, u8 real_pt) {
  Lock();
  m_byRmtActivePT = remote_pt;
  m_byRealPT = real_pt;
  Unlock();
  return 0;
}

// Normalises the spans to multiples of 40 ms, where 0 means the round is not used. A second span
// not above the first is pushed 40 ms past it, and the third likewise past the second. Spans 50,
// 70, 0 with reject 100 become 80, 120, 0; reject rounds to 120, is raised to 160 to pass the last
// round, and ends at the minimum of 300.
u16 CZrtNetRcv::ResetRSFlag(const TRSParam& spans, BOOL32 repeat_snd, u32 form) {
  using zrt_receiver::Round40;
  const u32 first = spans.m_wFirstTimeSpan == 0 ? 0u : Round40(spans.m_wFirstTimeSpan);
  u32 second = 0;
  if (spans.m_wSecondTimeSpan != 0) {
    second = Round40(spans.m_wSecondTimeSpan);
    if (second <= first) second = first + 40;
  }
  u32 third = 0;
  if (spans.m_wThirdTimeSpan != 0) {
    third = Round40(spans.m_wThirdTimeSpan);
    if (third <= second) third = second + 40;
  }
  // The last round in use. The reject span must lie beyond it, otherwise a frame could be given up
  // before its final request is due.
  const u32 base = third != 0 ? third : (second != 0 ? second : first);
  u32 reject = Round40(spans.m_wRejectTimeSpan);
  if (reject <= base) reject = base + 40;
  if (reject < 300) reject = 300;
  if (reject > 2000) reject = 2000;
  // Repeating the current spans while resending is already on returns early, without building the
  // packet buffer again or initialising the cursors, so requests under way are not disturbed.
  if (repeat_snd && m_bRepeatSnd && first == m_tRSParam.m_wFirstTimeSpan && second == m_tRSParam.m_wSecondTimeSpan &&
      third == m_tRSParam.m_wThirdTimeSpan && reject == m_tRSParam.m_wRejectTimeSpan) {
    return 0;
  }
  Lock();
  m_bRepeatSnd = repeat_snd ? 1u : 0u;
  m_tRSParam = TRSParam{static_cast<u16>(first), static_cast<u16>(second), static_cast<u16>(third),
                        static_cast<u16>(reject)};
  m_dwRSMode = form;
  // The same spans in 40 ms units. The reject span may be a clamped value that is not a multiple
  // of 40, and the division then rounds down: 300 gives 7. Its maximum of 2000 gives 50.
  m_abySpanUnits[0] = static_cast<u8>(first / 40u);
  m_abySpanUnits[1] = static_cast<u8>(second / 40u);
  m_abySpanUnits[2] = static_cast<u8>(third / 40u);
  m_abySpanUnits[3] = static_cast<u8>(reject / 40u);
  // The packet buffer is rebuilt only while the receiver is stopped. On a running receiver the new
  // spans take effect with the existing slots, so packets already waiting are kept.
  if (!m_bRcvStart) {
    const u16 rc = CreatePackBuff(reject);
    if (rc != 0) {
      // The lock has to be released first, because FreeAll destroys the semaphore.
      Unlock();
      FreeAll();
      return rc;
    }
  }
  InitRSCursors();
  Unlock();
  return 0;
}

u16 CZrtNetRcv::SetResendAddr(u32 ip, u16 port) {
  Lock();
  m_dwResendIP = ip;
  m_wResendPort = port;
  Unlock();
  return 0;
}

u16 CZrtNetRcv::SetReverseG7221c(BOOL32 reverse) {
  Lock();
  m_bReverseG7221c = reverse ? 1u : 0u;
  m_tRcvStatus.m_bReverseG7221c = m_bReverseG7221c;
  Unlock();
  return 0;
}

u16 CZrtNetRcv::SetRcvH264DependInMarker(u32 depend) {
  Lock();
  mnet_printf("[medianet] SetRcvH264DependInMarker from (%d) to (%d). \n", static_cast<s32>(m_bH264DependInMarker),
              static_cast<s32>(depend));
  m_bH264DependInMarker = depend;
  m_tRcvStatus.m_bH264DependInMarker = depend;
  Unlock();
  return 0;
}

u16 CZrtNetRcv::SetH264HDFlag(BOOL32 hd) {
  Lock();
  m_bHDFlag = hd ? 1u : 0u;
  m_cFecBuf.SetHDFlag(m_bHDFlag);
  Unlock();
  return 0;
}

u16 CZrtNetRcv::SetDecryptKey(const u8* key, u16 length, u8 mode) {
  (void)key, (void)length, (void)mode;
  return 0;
}

u16 CZrtNetRcv::ResetCAFlag(BOOL32 flag) {
  (void)flag;
  return 0;
}

// Can be used with either Create form, so a receiver may have a raw-packet and a frame callback at
// once. A null callback turns the raw one off.
u16 CZrtNetRcv::ResetRtpCalllback(PRTPCALLBACK callback, uintptr_t context) {
  Lock();
  m_pRtpCallBack = callback;
  m_dwRtpContext = context;
  Unlock();
  return 0;
}

// Takes a datagram from the filter and feeds it to the RTP session again. Empty datagrams and ones
// longer than the local copy are ignored.
void CZrtNetRcv::RsOutputCb(const u8* datagram, u16 length, void* context, const u8* src_addr) {
  auto* rtp = static_cast<CZrtRtp*>(context);
  if (rtp == nullptr || datagram == nullptr || length == 0 || length > ZRT_RTP_NETPKT_SIZE) return;
  // The session converts the header in place: it gets a copy.
  u8 copy[ZRT_RTP_NETPKT_SIZE];
  memcpy(copy, datagram, length);
  TZrtNetAddr src{};
  if (src_addr != nullptr) {
    // src_addr is six bytes, four of IP and two of port, with no alignment promised, so they are
    // copied bytewise. Without an address, src stays zero.
    memcpy(&src.m_dwIP, src_addr, 4);
    memcpy(&src.m_wPort, src_addr + 4, 2);
  }
  RtpCallBackProc(copy, length, rtp, &src);
}

void CZrtNetRcv::RsResendCb(void* receiver, u16 seq, u32 round) {
  auto* self = static_cast<CZrtNetRcv*>(receiver);
  if (self == nullptr) return;
  // The filter always asks in the resend-request form.
  const u32 form = self->m_dwRSMode;
  // RequestResend chooses its message by m_dwRSMode, where 2 means a NACK. The mode is set to 1
  // for this one call and put back straight after, so the receiver's own requests keep the form
  // given to ResetRSFlag.
  self->m_dwRSMode = 1;
  self->RequestResend(seq, round);
  self->m_dwRSMode = form;
}

void CZrtNetRcv::RequestInfoCb(void* context, u32* received, u32* lost) {
  auto* self = static_cast<CZrtNetRcv*>(context);
  if (self == nullptr) return;
  // Takes the receiver's lock, so it must not be called on a thread that already holds it.
  self->Lock();
  if (received != nullptr) *received = self->m_tRcvStatistics.m_dwRcvPackNum;
  if (lost != nullptr) *lost = self->m_tRcvStatistics.m_dwLostPackNum;
  self->Unlock();
}

u16 CZrtNetRcv::RsFecRcvStart() {
  if (m_pcRtp == nullptr || m_atPackets == nullptr) {
    mnet_printf("RsFecRcvStart Error , m_pcRtp = %x , m_atPackets = %x\n",
                static_cast<u32>(reinterpret_cast<uintptr_t>(m_pcRtp)),
                static_cast<u32>(reinterpret_cast<uintptr_t>(m_atPackets)));
    return ZRT_ERR_RSFEC;
  }
  // The filter is the RTP session's: armed here, it sees every datagram
  // that is not internal before the session parses it.
  CRsRcvFec* filter = m_pcRtp->m_pCRsRcvFec;
  if (filter == nullptr) return ZRT_ERR_RSFEC;
  // The filter is sized from the packet buffer: all its slots, and a tenth of them. With 512 slots
  // that is 512 and 51. This is why the packet buffer must exist first.
  const u8 e = filter->RsCreate(static_cast<u32>(m_nSlotNum), static_cast<u32>(m_nSlotNum) / 10u, m_pcRtp,
                                     this, &RsOutputCb, &RsResendCb);
  if (e != 0) {
    mnet_printf("m_pCRsRcvFec.RsCreate Error %d", e);
    return ZRT_ERR_RSFEC;
  }
  // Raised only after RsCreate has succeeded, so that the session does not pass datagrams to a
  // filter that is not set up.
  m_pcRtp->m_bRsRcvActive = 1;
  return 0;
}

u16 CZrtNetRcv::RsFecRcvStop() {
  if (m_pcRtp == nullptr) return ZRT_ERR_RSFEC;
  m_pcRtp->m_bRsRcvActive = 0;
  return 0;
}

bool CZrtNetRcv::FecFilterActive() const { return m_pcRtp != nullptr && m_pcRtp->m_bRsRcvActive != 0; }

u16 CZrtNetRcv::StartRcv() {
  ResetRcvStatis();
  mnet_printf("[CZrtNetRcv::StartRcv] this:0x%x\n", static_cast<u32>(reinterpret_cast<uintptr_t>(this)));
  Lock();
  if (m_pcRtp != nullptr && m_pcRtp->m_pCRsRcvFec != nullptr) m_pcRtp->m_pCRsRcvFec->RsResetBuf();
  m_bRcvStart = 1;
  m_tRcvStatus.m_bRcvStart = 1;
  m_cFecBuf.SetStarted(1);
  Unlock();
  return 0;
}

u16 CZrtNetRcv::StopRcv() {
  mnet_printf("[CZrtNetRcv::StopRcv] this:0x%x\n", static_cast<u32>(reinterpret_cast<uintptr_t>(this)));
  Lock();
  m_bRcvStart = 0;
  m_tRcvStatus.m_bRcvStart = 0;
  m_cFecBuf.SetStarted(0);
  Unlock();
  ResetRcvStatis();
  return 0;
}

// Runs without the lock, because RequestInfoCb, installed on this RTCP session in the frame form,
// takes it.
u16 CZrtNetRcv::DealRtcpTimer() {
  if (m_pcRtp == nullptr || m_pcRtcp == nullptr) return ZRT_ERR_RCV_SESSION;
  return m_pcRtcp->SendRtcp();
}

u16 CZrtNetRcv::GetStatus(TRcvStatus* status) {
  if (status == nullptr) return ZRT_ERR_PARAM;
  Lock();
  m_tRcvStatus.m_bReverseG7221c = m_bReverseG7221c;
  m_tRcvStatus.m_bH264DependInMarker = m_bH264DependInMarker;
  m_tRcvStatus.m_dwFecGroupCount = m_cFecRepair.m_tStat.m_dwFecGroupNum;
  *status = m_tRcvStatus;
  Unlock();
  return 0;
}

u16 CZrtNetRcv::GetStatistics(TRcvStatistics* statistics) {
  if (statistics == nullptr) return ZRT_ERR_PARAM;
  Lock();
  *statistics = m_tRcvStatistics;
  const TFecRepairStat& r = m_cFecRepair.m_tStat;
  // The repair and the FEC buffer keep their own counters. They are added to the caller's copy,
  // not to m_tRcvStatistics; otherwise each query would add them once more.
  statistics->m_dwFecLostPackNum += r.m_dwFecLostPackNum;
  statistics->m_dwFecNeedRecoverNum += r.m_dwFecNeedRecoverNum;
  statistics->m_dwFecRecoverOkNum += r.m_dwFecRecoverOkNum;
  statistics->m_dwFecRecoverFailNum += r.m_dwFecRecoverFailNum;
  statistics->m_dwDropPackNum += m_cFecBuf.DropPackNum();
  Unlock();
  return 0;
}

u16 CZrtNetRcv::GetMaxFrameSize(u32* size) {
  if (size == nullptr) return ZRT_ERR_PARAM;
  *size = m_dwMaxFrameSize;
  return 0;
}

// Gives 255 when no packet has been recorded since the last reset of the statistics.
u16 CZrtNetRcv::GetLocalMediaType(u8* pt) {
  if (pt == nullptr) return ZRT_ERR_PARAM;
  Lock();
  *pt = m_byLastPT;
  Unlock();
  return 0;
}

u16 CZrtNetRcv::GetAdvancedRcvInfo(TAdvancedRcvInfo* info) {
  if (info == nullptr) return ZRT_ERR_PARAM;
  Lock();
  info->m_bRepeatSnd = m_bRepeatSnd;
  info->m_tRSParam = m_tRSParam;
  info->m_bKeyPresent = 0;
  info->m_byDecryptMode = 0;
  info->m_wKeyLen = 0;
  memset(info->m_abyKey, 0, sizeof(info->m_abyKey));
  info->m_byRmtActivePT = m_byRmtActivePT;
  info->m_byRealPT = m_byRealPT;
  info->m_byFramePT = m_tFrameHdr.m_byMediaType;
  info->m_bHDFlag = m_bHDFlag;
  info->m_dwSlotNum = static_cast<u32>(m_nSlotNum);
  info->m_dwBlockSize = m_cPackBlocks.GetBlockSize();
  info->m_dwBlockNum = m_cPackBlocks.GetBlockNum();
  info->m_dwDebugFlag = m_dwDebugFlag;
  info->m_dwSSRC = m_dwLastSSRC;
  Unlock();
  return 0;
}

// ---- intake ----------------------------------------------------------------------------------

void CZrtNetRcv::RcvCallBack(TRtpPack* pack, uintptr_t context) {
  if (context != 0) reinterpret_cast<CZrtNetRcv*>(context)->DealNetData(pack);
}

void CZrtNetRcv::DealNetData(TRtpPack* pack) {
  if (pack == nullptr) return;
  // Comes before the intake on purpose: the steps below change the packet in place, mapping its
  // payload type and perhaps clearing its marker bit, and the raw callback is to see it as
  // received.
  if (m_pRtpCallBack != nullptr && m_bRcvStart) m_pRtpCallBack(pack, m_dwRtpContext);
  // The whole intake runs under the receiver's lock: the stream memory and
  // codec state it reads are also reset by start, stop and the setters.
  Lock();
  DealNetDataLocked(pack);
  Unlock();
}

void CZrtNetRcv::DealNetDataLocked(TRtpPack* pack) {
  ++m_tRcvStatistics.m_dwRcvPackNum;
  if (!m_bRcvStart) {
    if (Debug(ZRT_RCV_DBG_DROP)) {
      mnet_printf("[DealNetData] droped. obj is not start. this:0x%x Payload=%d, ssrc=%d, sn:%d\n",
                  static_cast<u32>(reinterpret_cast<uintptr_t>(this)), pack->m_byPayload,
                  static_cast<s32>(pack->m_dwSSRC), pack->m_wSequence);
    }
    ++m_tRcvStatistics.m_dwDropPackNum;
    AdvanceFrameID();
  }
  // The fixed types are tried first, so the mapping set with SetActivePT does not touch them, nor
  // does the audio or video mode test. Only what is left goes through DynamicDispatch.
  if (StaticDispatch(pack)) return;
  if (DynamicDispatch(pack)) return;
  if (Debug(ZRT_RCV_DBG_UNKNOWN_PT)) {
    mnet_printf("[DealNetData] Unknow payload --- pRtpPack->m_byPayload=%d, m_byRmtActivePT=%d, m_byRealPT=%d \n",
                pack->m_byPayload, m_byRmtActivePT, m_byRealPT);
  }
}

bool CZrtNetRcv::StaticDispatch(TRtpPack* pack) {
  switch (pack->m_byPayload) {
    case 0: case 4: case 5: case 8: case 9: case 15: case 18:
      DealG7xx(pack);
      return true;
    case ZRT_PT_H261:
      DealH261(pack);
      return true;
    case ZRT_PT_H263:
      DealH263(pack);
      return true;
    default:
      return false;
  }
}

// Replaces the payload type with the real one, then picks the codec step. With remote type 96 and
// real type 106, a packet of type 96 becomes 106. Others in 110..123 go through the table: 110
// becomes 8 and 118 becomes 31. With no active type set, the packet keeps its type.
bool CZrtNetRcv::DynamicDispatch(TRtpPack* pack) {
  if (m_byRmtActivePT != 0) {
    u8 pt = pack->m_byPayload;
    if (m_byRmtActivePT == 255 || m_byRmtActivePT == pt) {
      pt = m_byRealPT;
    } else if (pt >= 110 && pt <= 123) {
      pt = zrt_receiver::kMappedPT[pt - 110];
    }
    // Written back to the packet because the steps that follow, such as the checks and the packet
    // buffer, work from the packet and not from this local value.
    pack->m_byPayload = pt;
    // A type of the wrong kind is reported as unknown and goes no further. Types 100 and 107 are
    // in neither list, so data and FEC packets get through in both modes.
    if (m_bAudioMode ? zrt_receiver::IsVideoClass(pt) : IsAudioPT(pt)) return false;
  }
  switch (pack->m_byPayload) {
    case 0: case 4: case 5: case 8: case 9: case 15: case 18: case 98: case 99: case 102: case 103:
      DealG7xx(pack);
      return true;
    case ZRT_PT_H261:
      DealH261(pack);
      return true;
    case ZRT_PT_VIDEO33:
    case ZRT_PT_MP4:
      DealMpg4(pack);
      return true;
    case ZRT_PT_H263:
      DealH263(pack);
      return true;
    case ZRT_PT_MP3:
      DealMp3(pack);
      return true;
    case ZRT_PT_DATA:
      DealDataPayload(pack);
      return true;
    case ZRT_PT_H263PLUS:
      DealH263Plus(pack);
      return true;
    case ZRT_PT_H264_ALT:
      // Both H.264 types become one here, so later steps deal with a single value.
      pack->m_byPayload = ZRT_PT_H264;
      DealH264(pack);
      return true;
    case ZRT_PT_H264:
      DealH264(pack);
      return true;
    case ZRT_PT_XOR_FEC:
      DealFec(pack);
      return true;
    default:
      return false;
  }
}

// Despite its name it takes no lock: DealNetData already holds it, and taking it again would block
// the thread for good.
void CZrtNetRcv::LockedDeal(TRtpPack* pack) { DealPacket(pack); }

// Adds the sequence number, timestamp and SSRC after the caller's own arguments, so a format must
// end with conversions for those three, in that order. It expects a variable named pack in scope.
// The do/while makes it one statement, usable in an if without braces.
#define ZRT_RCV_STEP_FAIL(fmt, ...)                                                                 \
  do {                                                                                              \
    if (Debug(ZRT_RCV_DBG_DROP)) mnet_printf(fmt, ##__VA_ARGS__, pack->m_wSequence,                 \
                                             static_cast<s32>(pack->m_dwTimeStamp),                 \
                                             static_cast<s32>(pack->m_dwSSRC));                     \
  } while (0)

void CZrtNetRcv::DealH261(TRtpPack* pack) {
  if (!m_tCheck.CheckH26XPack(pack, m_dwLastSSRC)) {
    ZRT_RCV_STEP_FAIL("[DealH263]1CheckH26XPack return false .sn=%d, ts=%d, ssrc=%d  \n");
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealH263(TRtpPack* pack) {
  if (!m_tCheck.CheckH26XPack(pack, m_dwLastSSRC)) {
    ZRT_RCV_STEP_FAIL("[DealH263] step 2 CheckH26XPack return . sn=%d, ts=%d, ssrc=%d  \n");
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealH263Plus(TRtpPack* pack) {
  if (m_pbyFrameBuf == nullptr) {
    ZRT_RCV_STEP_FAIL("[DealH263Plus] step 1 return . sn=%d, ts=%d, ssrc=%d  \n");
    return;
  }
  if (!m_tCheck.CheckH26XPack(pack, m_dwLastSSRC)) {
    ZRT_RCV_STEP_FAIL("[DealH263Plus] step 2 CheckH26XPack return. sn=%d, ts=%d, ssrc=%d  \n");
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealH264(TRtpPack* pack) {
  // With the marker not relied on, it is cleared before anything looks at it, and the end of a
  // frame shows only when a packet with a new timestamp follows.
  if (m_bH264DependInMarker == 0) pack->m_byMark = 0;
  if (!m_tCheck.CheckH26XPack(pack, m_dwLastSSRC)) {
    ZRT_RCV_STEP_FAIL("[DealH264] step 2 CheckH26XPack return SPS=%d, PPS=%d . sn=%d, ts=%d, ssrc=%d  \n",
                      m_tCheck.m_tH264Info.m_bIsValidSPS, m_tCheck.m_tH264Info.m_bIsValidPPS);
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealMpg4(TRtpPack* pack) {
  if (!m_tCheck.CheckMpg4Pack(pack)) {
    ZRT_RCV_STEP_FAIL("[DealMpg4] step 2 CheckMpg4Pack return . sn=%d, ts=%d, ssrc=%d  \n");
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealG7xx(TRtpPack* pack) {
  if (!m_tCheck.CheckG7xxPack(pack)) {
    ZRT_RCV_STEP_FAIL("[DealG7xx:%d] step 1 CheckG7xxPack return . sn=%d, ts=%d, ssrc=%d  \n", pack->m_byPayload);
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealMp3(TRtpPack* pack) {
  if (!m_tCheck.CheckMp3Pack(pack)) {
    ZRT_RCV_STEP_FAIL("[DealG7xx:%d] step 1 CheckG7xxPack return  . sn=%d, ts=%d, ssrc=%d  \n", pack->m_byPayload);
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealFec(TRtpPack* pack) {
  // A negative size, or a size above zero without data, is refused before CheckFec reads the
  // payload. CheckFec is also given m_nFecForceSpan to fill in.
  if (pack->m_nRealSize < 0 || (pack->m_nRealSize > 0 && pack->m_pPackData == nullptr) ||
      !zrt::CheckFec(pack->m_pPackData, pack->m_nRealSize, &m_nFecForceSpan, m_dwDebugFlag)) {
    ZRT_RCV_STEP_FAIL("[DealFec]1CheckFec return false .sn=%d, ts=%d, ssrc=%d  \n");
    return;
  }
  LockedDeal(pack);
}

void CZrtNetRcv::DealDataPayload(TRtpPack* pack) {
  // A change of SSRC or payload type advances the frame ID once more than the step made for each
  // packet below, which sets the new stream's first frame apart from the old one's last.
  if (pack->m_dwSSRC != m_dwLastSSRC || pack->m_byPayload != m_byLastPT) AdvanceFrameID();
  // An equal sequence number counts too, so a duplicate is recorded as out of order. Zero is left
  // out because it normally follows 65535: after 65535, packet 0 is not counted.
  if (pack->m_dwSSRC == m_dwLastSSRC && pack->m_wSequence <= m_wLastSequence && pack->m_wSequence != 0) {
    ++m_tRcvStatistics.m_dwDisorderPackNum;
  }
  m_tFrameHdr.m_byMediaType = pack->m_byPayload;
  m_tFrameHdr.m_dwDataSize = pack->m_nRealSize > 0 ? static_cast<u32>(pack->m_nRealSize) : 0u;
  // The frame points straight at the packet's payload without a copy, so the callback must be done
  // with the data, or have copied it, when it returns.
  m_tFrameHdr.m_pData = pack->m_pPackData;
  m_tFrameHdr.m_dwTimeStamp = pack->m_dwTimeStamp;
  m_tFrameHdr.m_dwSSRC = pack->m_dwSSRC;
  AdvanceFrameID();
  ++m_tRcvStatistics.m_dwFrameNum;
  if (m_bRcvStart && m_pFrameCallBackHandler != nullptr) {
    if (Debug(ZRT_RCV_DBG_DATA_PT)) {
      mnet_printf(
          "[DealDataPayload] FRAME Info:m_byMediaType=%d, m_dwTimeStamp=%d, m_dwFrameID=%d, m_dwDataSize=%d, "
          "m_byAudioMode=%d   \n",
          m_tFrameHdr.m_byMediaType, static_cast<s32>(m_tFrameHdr.m_dwTimeStamp),
          static_cast<s32>(m_tFrameHdr.m_dwFrameID), static_cast<s32>(m_tFrameHdr.m_dwDataSize),
          m_tFrameHdr.m_byAudioMode);
    }
    m_pFrameCallBackHandler(&m_tFrameHdr, m_dwContext);
  }
  // Recorded last, since the tests at the top compare the packet with the one before it.
  m_dwLastSSRC = pack->m_dwSSRC;
  m_wLastSequence = pack->m_wSequence;
  m_byLastPT = pack->m_byPayload;
  m_dwLastTimeStamp = pack->m_dwTimeStamp;
  m_byLastMark = pack->m_byMark;
}

// ---- resend requests ----------------------------------------------------------------------------

void CZrtNetRcv::RequestResend(u16 sequence, u32 round) {
  if (m_pcRtcp == nullptr) return;
  if (Debug(ZRT_RCV_DBG_RESEND)) {
    mnet_printf("[PayLoad: %d] Acquire Resend SN:%u, %d times\n", m_byLastPT, sequence, static_cast<s32>(round));
  }
  if (m_dwRSMode == 2) {
    // Generic RTCP NACK for one packet. 0x81 is version 2 in the top two bits with format 1. The
    // length of 3 counts 32-bit words less one, so the message is 16 bytes. A zero BLP means no
    // further packets are reported lost.
    TZrtNack nack{};
    nack.m_byVpFmt = 0x81;
    nack.m_byPT = 205;
    nack.m_wLen = htons(3);
    nack.m_dwMediaSSRC = htonl(m_dwLastSSRC);
    nack.m_wPID = htons(sequence);
    nack.m_wBLP = 0;
    m_pcRtcp->SendNack(&nack);
    return;
  }
  TZrtRsqItem item{};
  item.m_byType = ZRT_SDES_RSQ;
  item.m_byLen = 30;
  // The resend address counts only when both IP and port are set; otherwise the request names the
  // local RTP address. IP addresses are already in network order, while the ports are in host
  // order and need htons.
  const bool resend_addr = m_dwResendIP != 0 && m_wResendPort != 0;
  item.m_dwIP = resend_addr ? m_dwResendIP : m_tLocalParam.m_tLocalNet.m_dwRTPAddr;
  item.m_wPort = htons(resend_addr ? m_wResendPort : m_tLocalParam.m_tLocalNet.m_wRTPPort);
  item.m_byMode = 0;
  // One bit, set for the base sequence number itself, so each request asks for a single packet.
  item.m_byBitCount = 1;
  item.m_wBaseSeq = htons(sequence);
  item.m_dwTimeStamp = 0;
  item.m_adwBitmap[0] = htonl(1);
  m_pcRtcp->SendRSQ(&item);
}

// ---- FEC mode --------------------------------------------------------------------------------------

void CZrtNetRcv::FecFrameCb(FRAMEHDR* frame, void* context) {
  auto* self = static_cast<CZrtNetRcv*>(context);
  if (self == nullptr || self->m_pFrameCallBackHandler == nullptr) return;
  // Frames out of the FEC buffer are counted and recorded here, as they do not pass through the
  // receiver's own frame delivery. Without a frame callback they are not counted.
  ++self->m_tRcvStatistics.m_dwFrameNum;
  self->m_tRcvStatus.m_dwLastFrameID = frame->m_dwFrameID;
  self->m_pFrameCallBackHandler(frame, self->m_dwContext);
}

void CZrtNetRcv::FecSaveCb(FRAMEHDR* frame, s32 first, s32 last, void* context) {
  (void)first, (void)last;
  auto* self = static_cast<CZrtNetRcv*>(context);
  if (self != nullptr) self->SaveOneFrame(frame);
}

bool CZrtNetRcv::FecPrepare() {
  TZrtFecBufCfg cfg;
  cfg.byPayloadType = ZRT_PT_XOR_FEC;
  cfg.dwMaxFrameSize = m_dwMaxFrameSize;
  cfg.bHDFlag = m_bHDFlag;
  cfg.pfnFrame = &FecFrameCb;
  cfg.pfnSave = &FecSaveCb;
  cfg.pContext = this;
  // The FEC buffer gets the address of the receiver's own frame ID, so frames from both paths are
  // numbered from one counter.
  cfg.pdwFrameID = &m_tFrameHdr.m_dwFrameID;
  cfg.dwDebug = m_dwDebugFlag;
  if (m_cFecBuf.Create(cfg) != 0) {
    mnet_printf("[create fec frame buf fail]\n");
    return false;
  }
  // The buffer may be created after StartRcv, so the started state and the current SSRC are handed
  // over here.
  m_cFecBuf.SetStarted(m_bRcvStart);
  m_cFecBuf.SetSSRC(m_dwLastSSRC);
  m_cFecRepair.SetDebug(m_dwDebugFlag);
  return true;
}

void CZrtNetRcv::FecReset() {
  if (m_cFecBuf.IsCreated()) m_cFecBuf.FecResetRcvBuff();
}

void CZrtNetRcv::FecClearGroup() {}

// Lays the ring slots from start to end out as a flat array for the repair. With 64 slots, start
// 62 and end 1, the run is slots 62, 63, 0 and 1; if slot 0 is the last with data, last_used is 2.
// The end slot must lie in the ring, since reaching it is what ends the walk normally.
s32 CZrtNetRcv::CompagesFecAndCB(s32 start, s32 end, s32 last_with_data, s32 leading, s32 extra) {
  (void)leading, (void)extra;
  if (!m_cFecBuf.IsCreated()) return ZRT_FEC_REFUSED;
  TFecRepairSlot run[ZRT_FEC_BUF_SLOTS];
  u32 count = 0;
  u32 last_used = 0;
  const s32 slots = m_nSlotNum;
  for (s32 k = start;; k = (k + 1) % slots) {
    // Tested before the entry is written, so a run longer than the array is refused whole instead
    // of overrunning it.
    if (count >= ZRT_FEC_BUF_SLOTS) return ZRT_FEC_REFUSED;
    const TPackSlot& s = m_atPackets[k];
    TFecRepairSlot& r = run[count];
    r.bUsed = s.m_bUsed;
    r.wSeq = s.m_wSequence;
    // The run borrows the block's memory and copies nothing, so the slots must keep their blocks
    // until the repair returns. An empty slot goes in as a null pointer with length 0, which keeps
    // its place in the group.
    r.pbyData = s.m_bUsed ? CListBuffMgr::GetBlockData(s.m_ptData) : nullptr;
    r.dwLen = (s.m_bUsed && s.m_ptData != nullptr) ? s.m_ptData->m_dwUsedLen : 0u;
    if (s.m_bUsed && s.m_ptData == nullptr) r.pbyData = nullptr;
    if (k == last_with_data) last_used = count;
    ++count;
    if (k == end) break;
  }
  m_cFecBuf.SetSSRC(m_dwLastSSRC);
  return m_cFecRepair.CompagesFecAndCB(run, count, last_used, &m_cFecBuf);
}

}  // namespace zrt
