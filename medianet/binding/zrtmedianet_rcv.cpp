// The binding's receive object: one receive-only library handle behind the
// CZrtMediaRcv interface, its creation, addresses, control, decryption and
// status, and the two library callbacks that hand received frames and RTP
// packets to the application.

#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "binding/zrtmedianet_h26x.h"
#include "binding/zrtmedianetimpl.h"
#include "common/mnet_log.h"
#include "hook/mnet_shell.h"

namespace zrtmedianet_rcv {

#define ZRCV_E(fmt, ...) \
  mnet_log(nullptr, MNET_LOG_ERROR, "[h=%-10d][ERROR  ] %s:%d " fmt, -1, kSig, __LINE__, ##__VA_ARGS__)
#define ZRCV_W(fmt, ...) \
  mnet_log(nullptr, MNET_LOG_WARNING, "[h=%-10d][WARNING] %s:%d " fmt, -1, kSig, __LINE__, ##__VA_ARGS__)
#define ZRCV_I(fmt, ...) \
  mnet_log(nullptr, MNET_LOG_INFO, "[h=%-10d][INFO   ] %s:%d " fmt, -1, kSig, __LINE__, ##__VA_ARGS__)

// The library's frame callback returns nothing; the binding's reports a code.
void FrameThunk(mnet_frame_t* frame, void* context) { (void)frame_wrapper_cb(frame, context); }

void SwapPairs(u8* data, u32 size) {
  for (u32 i = 0; i + 1 < size; i += 2) {
    const u8 t = data[i];
    data[i] = data[i + 1];
    data[i + 1] = t;
  }
}

u16 AddrCode(s32 rc, u16 in_use) {
  if (rc == MNET_EINVAL) return ZRT_MNET_ERR_RCV_PARAM;
  return rc == MNET_EADDRINUSE ? in_use : static_cast<u16>(ZRT_MNET_ERR_LIB);
}

// The shell's payload-type map commands reach a receive object through its
// entry's packet-callback context, while that callback is the binding's.
TRcvCallbackWrapper* WrapperOf(MNET_HANDLE handle, mnet_entry_t** held) {
  mnet_entry_t* e = mnet_get_entry(handle);
  *held = e;
  if (e == nullptr) return nullptr;
  mnet_entry_rdlock(e);
  TRcvCallbackWrapper* w =
      e->recv_packet_cb == rtppkt_wrapper_cb ? static_cast<TRcvCallbackWrapper*>(e->recv_packet_ctx) : nullptr;
  mnet_entry_unlock(e);
  return w;
}

s32 ShellPtmapSet(MNET_HANDLE handle, u32 remote, u32 local) {
  mnet_entry_t* e = nullptr;
  TRcvCallbackWrapper* w = WrapperOf(handle, &e);
  if (w != nullptr) wrapper_set_ptype_map(w, static_cast<u8>(remote > 255 ? 255 : remote), static_cast<u8>(local > 255 ? 255 : local));
  if (e != nullptr) (void)mnet_put_entry(e);
  return w != nullptr ? MNET_OK : MNET_EINVAL;
}

void ShellPtmapDump(MNET_HANDLE handle) {
  mnet_entry_t* e = nullptr;
  TRcvCallbackWrapper* w = WrapperOf(handle, &e);
  if (w != nullptr) wrapper_print_ptype_map(w);
  if (e != nullptr) (void)mnet_put_entry(e);
}

std::once_flag g_shell_ops_once;

}  // namespace zrtmedianet_rcv

// ---- construction and creation ------------------------------------------------------------
CZrtMediaRcvImpl::CZrtMediaRcvImpl()
    : m_pbySpsBuf(nullptr),
      m_wSpsBufSize(0),
      m_bReverseG7221c(0),
      m_wH264Flag(0),
      m_hHandle(-1),
      m_ptRcvWrapper(nullptr) {
  ZrtCallTrace t(this, "CZrtMediaRcvImpl::CZrtMediaRcvImpl()", __LINE__, "\n");
  std::call_once(zrtmedianet_rcv::g_shell_ops_once, [] {
    mnet_shell_set_ptmap_ops(zrtmedianet_rcv::ShellPtmapSet, zrtmedianet_rcv::ShellPtmapDump);
  });
  t.Exit(__LINE__, 0);
}

CZrtMediaRcvImpl::~CZrtMediaRcvImpl() {
  ZrtCallTrace t(this, "virtual CZrtMediaRcvImpl::~CZrtMediaRcvImpl()", __LINE__, "\n");
  const MNET_HANDLE h = m_hHandle;
  m_hHandle = -1;
  // The handle goes first: no callback runs on the buffers freed below.
  if (h != -1) (void)mnet_destroy_instance(h);
  free(m_pbySpsBuf);
  m_pbySpsBuf = nullptr;
  m_wSpsBufSize = 0;
  if (m_ptRcvWrapper != nullptr) {
    if (m_ptRcvWrapper->lock != nullptr) mnet_os_rwlock_destroy(m_ptRcvWrapper->lock);
    free(m_ptRcvWrapper->sps_buf);
    free(m_ptRcvWrapper);
    m_ptRcvWrapper = nullptr;
  }
  t.Exit(__LINE__, 0);
}

template <typename Cb>
u16 CZrtMediaRcvImpl::CreateAny(u32 dwMaxFrameSize, Cb callback, uintptr_t context, u32 dwSSRC, bool frame_form,
                                const char* sig) {
  const char* const kSig = sig;
  ZrtCallTrace t(this, sig, __LINE__, "(dwMaxFrameSize=%u, dwSSRC=%u)\n", dwMaxFrameSize, dwSSRC);
  if (dwMaxFrameSize == 0 || callback == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  if (m_hHandle != -1) {
    TRcvCallbackWrapper* w = m_ptRcvWrapper;
    if (w != nullptr && context != 0) {
      mnet_os_rwlock_wrlock(w->lock);
      if constexpr (std::is_same_v<Cb, PFRAMEPROC>) {
        w->frame_cb = callback;
        w->frame_ctx = context;
      } else {
        w->rtp_cb = callback;
        w->rtp_ctx = context;
      }
      mnet_os_rwlock_unlock(w->lock);
    }
    ZRCV_W("entry already created\n");
    return t.Exit(__LINE__, 0);
  }
  const MNET_HANDLE h = mnet_create_rt_instance(MNET_PTYPE_NONE, MNET_PTYPE_DYNAMIC);
  if (h == -1) {
    mnet_printf("[CZrtMediaRcv::Create]mnet_create_rt_instance failed!\n");
    return t.Exit(__LINE__, ZRT_MNET_ERR_LIB);
  }
  u16 code = 0;
  auto* w = static_cast<TRcvCallbackWrapper*>(zero_alloc(sizeof(TRcvCallbackWrapper)));
  if (w != nullptr) w->lock = mnet_os_rwlock_create();
  if (w == nullptr || w->lock == nullptr) {
    code = ZRT_MNET_ERR_RCV_NOMEM;
  } else {
    if constexpr (std::is_same_v<Cb, PFRAMEPROC>) {
      w->flags |= ZRT_RCV_FLAG_FRAME_CB;
      w->frame_cb = callback;
      w->frame_ctx = context;
      w->vad = -1;
      w->vad_learning_state = -1;
    } else {
      w->flags |= ZRT_RCV_FLAG_RTP_CB;
      w->rtp_cb = callback;
      w->rtp_ctx = context;
    }
    w->ptype_map_idx = ZRT_RCV_MAP_IDX_UNKNOWN;
    w->handle = h;
    SetCallBackWraper(w);
    if (set_rtp_random_ssrc(h, FALSE, 0) != 0) {
      mnet_printf("[CZrtMediaRcv::Create]mnet_set_recv_sourceid failed!\n");
      code = ZRT_MNET_ERR_LIB;
    } else {
      m_hHandle = h;
      if (frame_form) {
        if (mnet_set_recv_frame_cb(h, zrtmedianet_rcv::FrameThunk, this) != 0) {
          mnet_printf("[CZrtMediaRcv::Create]mnet_set_recv_frame_cb failed!\n");
          code = ZRT_MNET_ERR_LIB;
        } else {
          (void)mnet_set_conf_mode(h, 1, 2, 1, 0, 0, 0);
          (void)mnet_set_recv_nack(h, 1, 1);
          (void)mnet_update_statis(h, MNET_QOE_API_CREATE);
        }
      } else if (mnet_set_recv_packet_cb(h, rtppkt_wrapper_cb, w) != 0) {
        code = ZRT_MNET_ERR_LIB;
      } else {
        (void)mnet_update_statis(h, MNET_QOE_API_CREATE);
      }
    }
  }
  if (code == 0) return t.Exit(__LINE__, 0);
  (void)mnet_destroy_instance(h);
  if (w != nullptr) {
    if (w->lock != nullptr) mnet_os_rwlock_destroy(w->lock);
    free(w);
  }
  SetCallBackWraper(nullptr);
  m_hHandle = -1;
  return t.Exit(__LINE__, code);
}

u16 CZrtMediaRcvImpl::Create(u32 dwMaxFrameSize, PFRAMEPROC callback, uintptr_t context, u32 dwSSRC) {
  return CreateAny(dwMaxFrameSize, callback, context, dwSSRC, true,
                   "virtual u16 CZrtMediaRcvImpl::Create(u32, PFRAMEPROC, uintptr_t, u32)");
}

u16 CZrtMediaRcvImpl::Create(u32 dwMaxFrameSize, PRTPCALLBACK callback, uintptr_t context, u32 dwSSRC) {
  return CreateAny(dwMaxFrameSize, callback, context, dwSSRC, false,
                   "virtual u16 CZrtMediaRcvImpl::Create(u32, PRTPCALLBACK, uintptr_t, u32)");
}

void CZrtMediaRcvImpl::SetUsrId(char*, u32 dwLen) {
  ZrtCallTrace t(this, "virtual void CZrtMediaRcvImpl::SetUsrId(char *, u32)", __LINE__, "([h=%d] dwLen=%u)\n",
                 m_hHandle, dwLen);
  t.Exit(__LINE__, 0);
}

// ---- addresses ------------------------------------------------------------------------------
u16 CZrtMediaRcvImpl::SetNetRcvLocalParam(TMnetNetParam param) {
  static const char* const kSig = "virtual u16 CZrtMediaRcvImpl::SetNetRcvLocalParam(TMnetNetParam)";
  ZrtCallTrace t(this, kSig, __LINE__, "[h=%d]\n", m_hHandle);
  dump_net_param(&param);
  const MNET_HANDLE h = m_hHandle;
  if (h == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  mnet_netaddr_t local[2]{};
  mnet_netaddr_t first[10]{};
  mnet_netaddr_t second[10]{};
  if (!net_param_to_mnet_addrs(local, first, second, FALSE, param)) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);

  mnet_netaddr_t s_rtp_local{}, s_rtcp_local{};
  mnet_netaddr_t s_rtp_recv[5]{}, s_rtcp_send[5]{}, s_rtcp_recv[5]{};
  s32 n_rtp_recv = 5, n_rtcp_send = 5, n_rtcp_recv = 5;
  if (mnet_get_recv_addr(h, MNET_CHANNEL_RECV_RTP, &s_rtp_local, s_rtp_recv, &n_rtp_recv) != 0) {
    s_rtp_local = mnet_netaddr_t{};
    n_rtp_recv = 0;
  }
  if (mnet_get_send_addr(h, MNET_CHANNEL_RECV_RTCP, &s_rtcp_local, s_rtcp_send, &n_rtcp_send) != 0) n_rtcp_send = 0;
  if (mnet_get_recv_addr(h, MNET_CHANNEL_RECV_RTCP, &s_rtcp_local, s_rtcp_recv, &n_rtcp_recv) != 0) n_rtcp_recv = 0;
  const bool had = s_rtp_local.type == MNET_NETADDR_IPV4 || s_rtp_local.type == MNET_NETADDR_IPV6;
  if (had) {
    (void)mnet_clear_addr(h, MNET_CHANNEL_RECV_RTP);
    (void)mnet_clear_addr(h, MNET_CHANNEL_RECV_RTCP);
  }

  u16 code = 0;
  s32 n = 0;
  while (n < param.m_byNum && zrt_addr_is_set(param.RemoteNet[n].rtp)) ++n;
  if (n == 0) {
    // No remote: packets are accepted from any source of the local family.
    mnet_set_zero_raw_addr(&second[0], local[0].type, local[0].len);
    n = 1;
  }
  s32 rc = set_entry_udp_addr(h, MNET_CHANNEL_RECV_RTP, &local[0], nullptr, &second[0], 0, n);
  if (rc != 0) {
    code = zrtmedianet_rcv::AddrCode(rc, ZRT_MNET_ERR_RTP_ADDR);
  } else if (mnet_netaddr_port(&local[1]) > 0 || mnet_netaddr_port(&first[5]) > 0) {
    s32 m = 0;
    while (m < param.m_byNum && zrt_addr_is_set(param.RemoteNet[m].rtcp)) ++m;
    mnet_set_zero_raw_addr(&second[5], local[1].type, local[1].len);
    rc = set_entry_udp_addr(h, MNET_CHANNEL_RECV_RTCP, &local[1], &first[5], &second[5], m, 1);
    if (rc != 0) code = zrtmedianet_rcv::AddrCode(rc, ZRT_MNET_ERR_RTCP_ADDR);
  }
  if (code == 0) return t.Exit(__LINE__, 0);
  t.Exit(__LINE__, code);
  (void)mnet_clear_addr(h, MNET_CHANNEL_RECV_RTP);
  (void)mnet_clear_addr(h, MNET_CHANNEL_RECV_RTCP);
  if (had) {
    bool restored = set_entry_udp_addr(h, MNET_CHANNEL_RECV_RTP, &s_rtp_local, nullptr, s_rtp_recv, 0, n_rtp_recv) == 0;
    if (restored && (mnet_netaddr_port(&s_rtcp_local) > 0 || (n_rtcp_send > 0 && mnet_netaddr_port(&s_rtcp_send[0]) > 0))) {
      restored = set_entry_udp_addr(h, MNET_CHANNEL_RECV_RTCP, &s_rtcp_local, s_rtcp_send, s_rtcp_recv, n_rtcp_send,
                                    n_rtcp_recv) == 0;
    }
    if (!restored) {
      // The handle is left without addresses rather than half restored.
      ZRCV_W("[h=%d] earlier addresses not restored\n", h);
      (void)mnet_clear_addr(h, MNET_CHANNEL_RECV_RTP);
      (void)mnet_clear_addr(h, MNET_CHANNEL_RECV_RTCP);
    }
  }
  return code;
}

u16 CZrtMediaRcvImpl::RemoveNetRcvLocalParam() {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::RemoveNetRcvLocalParam()", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  s32 rc = mnet_clear_addr(m_hHandle, MNET_CHANNEL_RECV_RTP);
  if (rc == 0) rc = mnet_clear_addr(m_hHandle, MNET_CHANNEL_RECV_RTCP);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

// ---- payload-type map and packet callback ------------------------------------------------------
s32 CZrtMediaRcvImpl::ApplyPacketCb() {
  TRcvCallbackWrapper* w = m_ptRcvWrapper;
  mnet_os_rwlock_rdlock(w->lock);
  const bool need = (w->flags & (ZRT_RCV_FLAG_RTP_CB | ZRT_RCV_FLAG_PTYPE_MAP)) != 0;
  mnet_os_rwlock_unlock(w->lock);
  return mnet_set_recv_packet_cb(m_hHandle, need ? rtppkt_wrapper_cb : nullptr, w);
}

u16 CZrtMediaRcvImpl::SetActivePT(u8 rmtPT, u8 realPT) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetActivePT(u8, u8)", __LINE__, "[h=%d](rmtPT=%u:realPT=%u)\n",
                 m_hHandle, rmtPT, realPT);
  if (realPT >= 128 || (rmtPT >= 128 && rmtPT != ZRT_RCV_MAP_ANY)) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  TRcvCallbackWrapper* w = m_ptRcvWrapper;
  if (m_hHandle == -1 || w == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_NOCTX);
  s32 rc = mnet_set_recv_ptype(m_hHandle, realPT, MNET_PTYPE_DYNAMIC);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  mnet_os_rwlock_wrlock(w->lock);
  if (realPT == rmtPT) {
    w->flags &= ~ZRT_RCV_FLAG_PTYPE_MAP;
    w->ptype_map_num = 0;
  } else {
    w->flags |= ZRT_RCV_FLAG_PTYPE_MAP;
    w->ptype_map_num = 1;
    w->ptype_map[0].remote = rmtPT;
    w->ptype_map[0].real = realPT;
  }
  w->ptype_map_idx = ZRT_RCV_MAP_IDX_UNKNOWN;
  mnet_os_rwlock_unlock(w->lock);
  rc = ApplyPacketCb();
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetActivePT(TMapSet map) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetActivePT(TMapSet)", __LINE__, "[h=%d] m_byMapNum=%d\n",
                 m_hHandle, map.m_byMapNum);
  if (map.m_byMapNum > ZRT_MNET_MAX_MAP) return t.Exit(__LINE__, MNET_EINVAL, ZRT_MNET_ERR_RCV_PARAM);
  TRcvCallbackWrapper* w = m_ptRcvWrapper;
  if (m_hHandle == -1 || w == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_NOCTX);
  TRcvPtypePair pairs[ZRT_MNET_MAX_MAP]{};
  u8 count = 0;
  for (u32 i = 0; i < map.m_byMapNum; ++i) {
    const u8 a = map.m_tMap[i].m_byLocalPT, b = map.m_tMap[i].m_byRmtPT;
    if (zrt_log_level() > 4)
      mnet_printf("remote_pt[%d]=%d-->real_pt[%d]=%d\n", static_cast<int>(i), a, static_cast<int>(i), b);
    if (a == b) continue;
    if (a >= 128 || b >= 128) return t.Exit(__LINE__, MNET_EINVAL, ZRT_MNET_ERR_RCV_PARAM);
    pairs[count].remote = a;
    pairs[count].real = b;
    ++count;
  }
  mnet_os_rwlock_wrlock(w->lock);
  if (count == 0) {
    w->flags &= ~ZRT_RCV_FLAG_PTYPE_MAP;
    w->ptype_map_num = 0;
  } else {
    w->flags |= ZRT_RCV_FLAG_PTYPE_MAP;
    std::memcpy(w->ptype_map, pairs, sizeof(pairs));
    w->ptype_map_num = count;
  }
  w->ptype_map_idx = ZRT_RCV_MAP_IDX_UNKNOWN;
  mnet_os_rwlock_unlock(w->lock);
  const s32 rc = ApplyPacketCb();
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::ResetRtpCalllback(PRTPCALLBACK cb, uintptr_t context) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::ResetRtpCalllback(PRTPCALLBACK, uintptr_t)", __LINE__,
                 "[h=%d](cb:0x%x contxt:%p)\n", m_hHandle, static_cast<unsigned>(reinterpret_cast<uintptr_t>(cb)),
                 reinterpret_cast<void*>(context));
  TRcvCallbackWrapper* w = m_ptRcvWrapper;
  if (m_hHandle == -1 || w == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  mnet_os_rwlock_wrlock(w->lock);
  w->rtp_cb = cb;
  w->rtp_ctx = context;
  if (cb != nullptr) {
    w->flags |= ZRT_RCV_FLAG_RTP_CB;
  } else {
    w->flags &= ~ZRT_RCV_FLAG_RTP_CB;
  }
  mnet_os_rwlock_unlock(w->lock);
  const s32 rc = ApplyPacketCb();
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

void wrapper_set_ptype_map(TRcvCallbackWrapper* w, u8 remote, u8 real) {
  if (w == nullptr) return;
  if (remote > 127 || real > 127) {
    mnet_printf("param error!\n");
    return;
  }
  mnet_os_rwlock_wrlock(w->lock);
  if (real == remote) {
    w->flags &= ~ZRT_RCV_FLAG_PTYPE_MAP;
    w->ptype_map_num = 0;
  } else {
    w->flags |= ZRT_RCV_FLAG_PTYPE_MAP;
    w->ptype_map_num = 1;
    w->ptype_map[0].remote = remote;
    w->ptype_map[0].real = real;
  }
  w->ptype_map_idx = ZRT_RCV_MAP_IDX_UNKNOWN;
  mnet_os_rwlock_unlock(w->lock);
}

void wrapper_print_ptype_map(TRcvCallbackWrapper* w) {
  if (w == nullptr) return;
  mnet_os_rwlock_rdlock(w->lock);
  mnet_printf("ptype map:\n");
  for (u32 i = 0; i < w->ptype_map_num && i < ZRT_MNET_MAX_MAP; ++i)
    mnet_printf("\t%u---->%u\n", w->ptype_map[i].remote, w->ptype_map[i].real);
  mnet_os_rwlock_unlock(w->lock);
}

// ---- control ------------------------------------------------------------------------------
u16 CZrtMediaRcvImpl::ResetRSFlag(BOOL32 bRepeatSnd, TMnetRtpMode tMode) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::ResetRSFlag(BOOL32, TMnetRtpMode)", __LINE__,
                 "[h=%d](bRepeatSnd=%d tMode=%d)\n", m_hHandle, bRepeatSnd, static_cast<int>(tMode));
  if (m_hHandle == -1 || (tMode != 1 && tMode != 2)) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  const s32 rc = mnet_set_recv_nack(m_hHandle, bRepeatSnd, tMode);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetDecryptKey(s8* key, u16 keySize, u8 decryptMode) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetDecryptKey(s8 *, u16, u8)", __LINE__,
                 "[h=%d](KeySize=%u  DecryptMode=%u)\n", m_hHandle, keySize, decryptMode);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  const BOOL32 enable = key != nullptr && keySize > 0;
  TMnetCryptCfg cfg{};
  if (!zrt_build_h235_static_cfg(&cfg, 0, reinterpret_cast<u8*>(key), keySize) && enable) {
    // As on the send side: a key too long to hold is refused.
    std::memset(&cfg, 0, sizeof(cfg));
    return t.Exit(__LINE__, MNET_EINVAL, ZRT_MNET_ERR_RCV_PARAM);
  }
  const s32 rc = mnet_enable_recv_crypt(m_hHandle, enable, &cfg);
  std::memset(&cfg, 0, sizeof(cfg));
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::EnableCrypt(BOOL32 bEnable, TMnetCryptCfg* cfg) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::EnableCrypt(BOOL32, TMnetCryptCfg *)", __LINE__, "[h=%d]\n",
                 m_hHandle);
  zrt_dump_crypt_cfg(m_hHandle, bEnable, cfg);
  if (m_hHandle == -1 || cfg == nullptr || cfg->init == 0) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  if (cfg->rtp.pkt_type == MNET_CRYPT_PKT_SRTP && cfg->rtcpfb.pkt_type != MNET_CRYPT_PKT_SRTP)
    return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  cfg->rtp.key.handle = cfg->rtcp.key.handle = cfg->rtcpfb.key.handle = m_hHandle;
  const s32 rc = mnet_enable_recv_crypt(m_hHandle, bEnable, cfg);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::EnableVad(BOOL32 bEnable) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::EnableVad(BOOL32)", __LINE__, "[h=%d](bEnable:%u)\n", m_hHandle,
                 static_cast<unsigned>(bEnable));
  if (m_hHandle == -1 || m_ptRcvWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_VAD);
  __atomic_store_n(&m_ptRcvWrapper->vad, bEnable, __ATOMIC_RELAXED);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::StartRcv() {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::StartRcv()", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  const s32 rc = mnet_start_recv(m_hHandle);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  (void)mnet_update_statis(m_hHandle, MNET_QOE_API_START);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::StopRcv() {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::StopRcv()", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1 || m_ptRcvWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  (void)mnet_reset_recv(m_hHandle);
  const s32 rc = mnet_stop_recv(m_hHandle);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  __atomic_store_n(&m_ptRcvWrapper->rtp_pack_count, 0u, __ATOMIC_RELAXED);
  m_ptRcvWrapper->reserved_count = 0;
  (void)mnet_update_statis(m_hHandle, MNET_QOE_API_RESET);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::EnableQoe(BOOL32 bEnable, TMnetQoeCfg*, TMnetQoeCB*) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::EnableQoe(BOOL32, TMnetQoeCfg *, TMnetQoeCB *)", __LINE__,
                 "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  const s32 rc = mnet_enable_qoe(m_hHandle, bEnable);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

// The receive half of the FEC switch: the handle's packetizer rebuilds lost
// packets from the sender's repair packets only while its decoder is on (the
// send object's EnableFEC starts the repairs; without this they would be
// dropped on arrival while the call reported success).
u16 CZrtMediaRcvImpl::EnableFEC(BOOL32 bEnableFec) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::EnableFEC(BOOL32)", __LINE__, "[h=%d](bEnableFec=%d)\n",
                 m_hHandle, bEnableFec);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  const s32 rc = mnet_enable_recv_fec(m_hHandle, bEnableFec);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetH264Flag(u16 flag, BOOL32 open) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetH264Flag(u16, BOOL32)", __LINE__,
                 "[h=%d](H264Flag:0x%x open:%d maxframesize:%d)\n", m_hHandle, flag, open, 1048576);
  const u16 next = open != 0 ? static_cast<u16>(m_wH264Flag | flag) : static_cast<u16>(m_wH264Flag & ~flag);
  __atomic_store_n(&m_wH264Flag, next, __ATOMIC_RELAXED);
  (void)mnet_set_recv_postprocess_flag(m_hHandle, next);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetReverseG7221c(BOOL32 bReverse) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetReverseG7221c(BOOL32)", __LINE__, "[h=%d](bReverse=%d)\n",
                 m_hHandle, bReverse);
  __atomic_store_n(&m_bReverseG7221c, bReverse, __ATOMIC_RELAXED);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetRtpExtId(TMnetRtpExtSet* set) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetRtpExtId(TMnetRtpExtSet *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_set_rtp_ext_id(m_hHandle, set);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::GetRtpExtId(TMnetRtpExtSet* set) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::GetRtpExtId(TMnetRtpExtSet *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_get_rtp_ext_id(m_hHandle, set);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetTOS(u8 tos) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetTOS(u8)", __LINE__, "[h=%d](TOS:%u)\n", m_hHandle, tos);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  const s32 rc = mnet_set_tos(m_hHandle, tos);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::GetTOS(u8* tos) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::GetTOS(u8 *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  const s32 rc = mnet_get_tos(m_hHandle, tos);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::EnableKeepAlive(BOOL32 enable, TMnetNetParam param) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::EnableKeepAlive(BOOL32, TMnetNetParam)", __LINE__,
                 "[h=%d] enable=%d\n", m_hHandle, enable);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  if (enable == 0) {
    return mnet_clear_keepalive_addr(m_hHandle, MNET_CHANNEL_RECV_RTP) != 0 ? t.Exit(__LINE__, ZRT_MNET_ERR_LIB)
                                                                              : t.Exit(__LINE__, 0);
  }
  dump_net_param(&param);
  mnet_netaddr_t local[2]{};
  mnet_netaddr_t first[10]{};
  mnet_netaddr_t second[10]{};
  if (!net_param_to_mnet_addrs(local, first, second, FALSE, param)) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  s32 n = 0;
  while (n < param.m_byNum && zrt_addr_is_set(param.RemoteNet[n].rtp)) ++n;
  if (mnet_set_keepalive_addr(m_hHandle, MNET_CHANNEL_RECV_RTP, &local[0], &second[0], n) != 0) {
    (void)mnet_clear_keepalive_addr(m_hHandle, MNET_CHANNEL_RECV_RTP);
    return t.Exit(__LINE__, ZRT_MNET_ERR_LIB);
  }
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetConfMode(TMnetConfMode* mode) {
  static const char* const kSig = "virtual u16 CZrtMediaRcvImpl::SetConfMode(TMnetConfMode *)";
  ZrtCallTrace t(this, kSig, __LINE__, "[h=%d] ()\n", m_hHandle);
  if (mode == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  ZRCV_I("[h=%d] (tCloudMode=%d tCallMode=%d tBufferMode=%d tOpaqueMode=%d dwTotalBW=%u tChannelType=%d)\n", m_hHandle,
         mode->tCloudMode, mode->tCallMode, mode->tBufferMode, mode->tOpaqueMode, mode->dwTotalBW, mode->tChannelType);
  const s32 rc = mnet_set_conf_mode(m_hHandle, mode->tCloudMode, mode->tCallMode, mode->tBufferMode, mode->tOpaqueMode,
                                    mode->dwTotalBW, mode->tChannelType);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::RequestIDRFrame() {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::RequestIDRFrame()", __LINE__, "[h=%d]\n", m_hHandle);
  const s32 rc = mnet_request_keyframe(m_hHandle);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetRequestIDRFrameType(TMnetKeyFrameRequestType type) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetRequestIDRFrameType(TMnetKeyFrameRequestType)", __LINE__,
                 "[h=%d](type:%d)\n", m_hHandle, static_cast<int>(type));
  if (type != 1 && type != 2) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  (void)mnet_set_keyframe_request_type(m_hHandle, type);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::SetSyncParam(TMnetSyncParam* param) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::SetSyncParam(TMnetSyncParam *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  (void)mnet_set_recv_syncparam(m_hHandle, param != nullptr ? param->m_achGroupId[0] : 0);
  return t.Exit(__LINE__, 0);
}

// ---- traced no-ops --------------------------------------------------------------------------
#define ZRCV_NOOP(ret_type, sig_text, head, fmt, ...)                              \
  ret_type CZrtMediaRcvImpl::head {                                                \
    ZrtCallTrace t(this, sig_text, __LINE__, "[h=%d]" fmt "\n", m_hHandle, ##__VA_ARGS__); \
    t.Exit(__LINE__, 0);                                                           \
    return ret_type{};                                                             \
  }

ZRCV_NOOP(u16, "virtual u16 CZrtMediaRcvImpl::SetH264BuildFrameFlag(CZrtMediaRcv::H264BuildFrameFlag)",
          SetH264BuildFrameFlag(H264BuildFrameFlag tFalg), "(tFalg=%d)", static_cast<int>(tFalg))
ZRCV_NOOP(u16, "virtual u16 CZrtMediaRcvImpl::SetH264HDFlag(BOOL32)", SetH264HDFlag(BOOL32 bHdFlag), "(bHdFlag=%d)",
          bHdFlag)
ZRCV_NOOP(u16, "virtual u16 CZrtMediaRcvImpl::SetRtpPublicAddr(TZurNetAddr)", SetRtpPublicAddr(sockaddr_storage), "")
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::ResetCAFlag(BOOL32)", ResetCAFlag(BOOL32 flag), "(bConfuedAdjust=%d)", flag)
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::SetECCallBack(void *, u32)", SetECCallBack(void*, u32), "")
ZRCV_NOOP(double, "double CZrtMediaRcvImpl::GetLostRate()", GetLostRate(), "")
ZRCV_NOOP(u64, "u64 CZrtMediaRcvImpl::GetRcvByteCnt()", GetRcvByteCnt(), "")
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::GetMaxFrameSize(u32 &)", GetMaxFrameSize(u32&), "")
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::GetLocalMediaType(u8 &)", GetLocalMediaType(u8&), "")
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::DealRtcpTimer()", DealRtcpTimer(), "")
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::RelayRtpStart(u32, u16)", RelayRtpStart(u32, u16), "")
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::RelayRtpStop()", RelayRtpStop(), "")
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::SetAudioFixDelayPackNum(s32)", SetAudioFixDelayPackNum(s32 n),
          "(nFixDelayPackNum=%d)", n)
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::RecordFrame(BOOL32, BOOL32, u32)", RecordFrame(BOOL32 d, BOOL32 i, u32 k),
          "(bFrameData=%d, bFrameInfo=%d, dwMaxKeyFrame=%u)", d, i, k)
ZRCV_NOOP(u16, "u16 CZrtMediaRcvImpl::PrintLostStatis()", PrintLostStatis(), "")
#undef ZRCV_NOOP

// ---- status and statistics ---------------------------------------------------------------------
u16 CZrtMediaRcvImpl::GetQoeStatus(TMnetQoeStatus* s) {
  if (m_hHandle == -1 || s == nullptr) return ZRT_MNET_ERR_RCV_PARAM;
  mnet_qoe_status q{};
  const s32 rc = mnet_get_qoe_stat(m_hHandle, &q);
  if (rc != 0) q = mnet_qoe_status{};
  s->m_dwCreate = q.create;
  s->m_dwStart = q.start;
  s->m_dwReset = q.reset;
  s->m_dwFirstPacket = q.first_pkt_ms;
  s->m_dwFirstKeyframe = q.first_keyframe_ms;
  s->m_dwReserved = 0;
  s->m_dwBps = q.bps;
  s->m_dwOne = 1;
  s->m_dwPps = q.pps;
  s->m_dwReqFrequency = q.kf_req_flag;
  s->m_dwReqCount = q.kf_req_count;
  s->m_dwFps = q.fps;
  s->m_dwRebuffer = q.rebuffer;
  s->m_byFractionLost = q.fraction_lost;
  s->m_dwLossCount = q.loss_count;
  s->m_dwRtt = q.rtt;
  return rc != 0 ? ZRT_MNET_ERR_LIB : ZRT_MNET_OK;
}

u16 CZrtMediaRcvImpl::GetRcvStatus(TRcvStatus* s) {
  if (m_hHandle == -1 || s == nullptr) return ZRT_MNET_ERR_RCV_PARAM;
  BOOL32 receiving = 0;
  (void)mnet_get_recv_state(m_hHandle, &receiving);
  s->m_bRcvStart = receiving;
  s->m_dwReserved1 = 0;
  mnet_netaddr_t local{};
  mnet_netaddr_t remotes[ZRT_MNET_MAX_REMOTES]{};
  s32 n = ZRT_MNET_MAX_REMOTES;
  if (mnet_get_recv_addr(m_hHandle, MNET_CHANNEL_RECV_RTP, &local, remotes, &n) != 0) return ZRT_MNET_ERR_LIB;
  if (local.type != MNET_NETADDR_IPV4 && local.type != MNET_NETADDR_IPV6) return ZRT_MNET_ERR_RCV_PARAM;
  n = n < 0 ? 0 : n > ZRT_MNET_MAX_REMOTES ? ZRT_MNET_MAX_REMOTES : n;
  TMnetNetParam& p = s->m_tRcvAddr;
  p.m_byNum = static_cast<u8>(n);
  zrt_addr_from_mnet(local, &p.LocalNet.rtp, true);
  for (s32 i = 0; i < n; ++i) zrt_addr_from_mnet(remotes[i], &p.RemoteNet[i].rtp, true);
  mnet_netaddr_t rtcp_local{};
  mnet_netaddr_t rtcp_remotes[ZRT_MNET_MAX_REMOTES]{};
  s32 m = ZRT_MNET_MAX_REMOTES;
  if (mnet_get_send_addr(m_hHandle, MNET_CHANNEL_RECV_RTCP, &rtcp_local, rtcp_remotes, &m) != 0) return ZRT_MNET_ERR_LIB;
  if (rtcp_local.type != MNET_NETADDR_IPV4 && rtcp_local.type != MNET_NETADDR_IPV6) return ZRT_MNET_ERR_RCV_PARAM;
  m = m < 0 ? 0 : m > ZRT_MNET_MAX_REMOTES ? ZRT_MNET_MAX_REMOTES : m;
  if (m > p.m_byNum) p.m_byNum = static_cast<u8>(m);
  zrt_addr_from_mnet(rtcp_local, &p.LocalNet.rtcp, false);
  for (s32 i = 0; i < m; ++i) zrt_addr_from_mnet(rtcp_remotes[i], &p.RemoteNet[i].rtcp, false);
  s->m_dwReserved2 = 0;
  s->m_dwReserved3 = 0;
  std::memset(s->m_abyRemoteSSRC, 0, sizeof(s->m_abyRemoteSSRC));
  s32 len = 4;
  if (mnet_get_recv_remote_sourceid(m_hHandle, reinterpret_cast<char*>(s->m_abyRemoteSSRC), &len) != 0)
    return ZRT_MNET_ERR_LIB;
  return 0;
}

u16 CZrtMediaRcvImpl::GetRcvStatis(TRcvStatis* s) {
  if (m_hHandle == -1 || s == nullptr) return ZRT_MNET_ERR_RCV_PARAM;
  mnet_statistic_t st{};
  if (mnet_get_statis(m_hHandle, &st) != 0) return ZRT_MNET_ERR_LIB;
  std::memset(s, 0, sizeof(*s));
  s->m_dwPackNum = st.recv_packets;
  s->m_dwPackIndex = st.recv_expected < st.recv_packets ? st.recv_packets : st.recv_expected;
  s->m_dwFrameNum = st.recv_frames;
  s->m_dwPackLose = st.recv_lost;
  s->m_dwLastWord = st.reserved13;
  return 0;
}

u16 CZrtMediaRcvImpl::GetAdvancedRcvInfo(TAdvancedRcvInfo& info) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaRcvImpl::GetAdvancedRcvInfo(TAdvancedRcvInfo &)", __LINE__, "[h=%d]\n",
                 m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  info.m_dwReserved1 = 0;
  info.m_dwReserved2 = 0;
  u8 keys[3][MNET_CRYPT_KEY_MAX] = {};
  mnet_crypt_channel_cfg_t cfg{};
  mnet_crypt_stream_cfg_t* st[3] = {&cfg.rtp, &cfg.rtcp, &cfg.rtcpfb};
  for (int i = 0; i < 3; ++i) {
    st[i]->key.key = keys[i];
    st[i]->key.key_len = MNET_CRYPT_KEY_MAX;
  }
  BOOL32 on = 0;
  s32 rc = mnet_get_recv_crypt_cfg(m_hHandle, &on, &cfg);
  // The packetizer answers -2 while no protection object exists: protection
  // is off, which is a state to report, not a failure.
  if (rc == MNET_ENOTINITED && on == 0) {
    rc = 0;
    for (auto* s : st) s->key.key_len = 0;
  }
  if (rc != 0) {
    std::memset(keys, 0, sizeof(keys));
    return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  }
  info.m_bDecrypt = on;
  const size_t n = cfg.rtp.key.key_len < sizeof(info.m_abyKey) ? cfg.rtp.key.key_len : sizeof(info.m_abyKey);
  std::memcpy(info.m_abyKey, keys[0], n);
  if (on != 0) info.m_wKeyLen = cfg.rtp.key.key_len;
  info.m_byReserved3 = info.m_byReserved4 = info.m_byReserved5 = 0;
  std::memset(keys, 0, sizeof(keys));
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaRcvImpl::GetRecvRtpStatus(TRecvRtpStatus* s) {
  ZrtCallTrace t(this, "u16 CZrtMediaRcvImpl::GetRecvRtpStatus(TRecvRtpStatus *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1 || s == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_RCV_PARAM);
  mnet_statistic_t st{};
  if (mnet_get_statis(m_hHandle, &st) != 0) st = mnet_statistic_t{};
  std::memset(s, 0, sizeof(*s));
  mnet_bw_cfg_t bw{};
  if (mnet_get_send_bandwidth(m_hHandle, &bw) == 0) {
    u32 first = 0;
    std::memcpy(&first, &bw, sizeof(first));
    s->m_adwField[3] = first / 1000;
  }
  BOOL32 frame = 0;
  if (mnet_get_recv_frame(m_hHandle, &frame) == 0) s->m_adwField[10] = static_cast<u32>(frame);
  s->m_adwField[11] = st.recv_packets;
  s->m_adwField[12] = st.recv_lost;
  s->m_adwField[14] = st.recv_expected < st.recv_packets ? st.recv_packets : st.recv_expected;
  s->m_adwField[20] = st.reserved13;
  return t.Exit(__LINE__, 0);
}

// ---- SPS scratch buffer ---------------------------------------------------------------------------
u8* CZrtMediaRcvImpl::GetSpsBuffer(u16 size) {
  if (size > m_wSpsBufSize) {
    free(m_pbySpsBuf);
    m_pbySpsBuf = nullptr;
    m_wSpsBufSize = 0;
    m_pbySpsBuf = static_cast<u8*>(zero_alloc(size));
    if (m_pbySpsBuf != nullptr) m_wSpsBufSize = size;
    return m_pbySpsBuf;
  }
  if (m_pbySpsBuf != nullptr) std::memset(m_pbySpsBuf, 0, m_wSpsBufSize);
  return m_pbySpsBuf;
}

u8* CZrtMediaRcvImpl::RemoveEmulationBytes(const u8* src, u16 size, u16* out_size) {
  u8* buf = GetSpsBuffer(size);
  if (buf == nullptr || src == nullptr) return nullptr;
  const u32 n = h26x_remove_emulation_bytes(src, size, buf);
  if (out_size != nullptr) *out_size = static_cast<u16>(n);
  return buf;
}

// ---- the frame callback -------------------------------------------------------------------------
s32 parse_h264_frame(CZrtMediaRcvImpl* obj, mnet_frame_t* frame, FRAMEHDR* hdr) {
  static const char* const kSig = "s32 parse_h264_frame(CZrtMediaRcvImpl *, mnet_frame_t *, FRAMEHDR *)";
  const u16 flags = obj->GetH264Flag();
  TRcvCallbackWrapper* w = obj->GetCallBackWraper();
  const u8* src = frame->data;
  u32 n = frame->data_size;
  if (frame->key_frame == 0) return 1;
  if (src == nullptr) return 0;
  const u64 need = static_cast<u64>(frame->data_size) + 384;
  if (need > w->sps_buf_size) {
    free(w->sps_buf);
    w->sps_buf = nullptr;
    w->sps_buf_size = 0;
    w->sps_buf = need <= 0x7FFFFFFFu ? static_cast<u8*>(malloc(static_cast<size_t>(need))) : nullptr;
    if (w->sps_buf == nullptr) {
      ZRCV_E("no memory!!!");
      return -4;
    }
    w->sps_buf_size = static_cast<u32>(need);
  }
  u8* out = w->sps_buf;
  u8* const out_end = w->sps_buf + w->sps_buf_size;
  u32 padding = 0;
  bool pps_kept = false;
  while (true) {
    u32 start = 0, size = 0;
    const s32 r = h26x_find_nal(src, n, &start, &size);
    if (r < 0) return 0;
    const u8 type = src[start] & 0x1F;
    bool keep = true;
    if (type == 6) {
      keep = (flags & 0x1) == 0;
    } else if (type == 7 || type == 15) {
      if (size > 1) {
        // The parser reads the unit's RBSP: its bytes behind the header
        // with the emulation-prevention bytes taken out.
        u16 rbsp_len = 0;
        const u16 body = static_cast<u16>(size - 1 > 0xFFFF ? 0xFFFF : size - 1);
        const u8* rbsp = obj->RemoveEmulationBytes(src + start + 1, body, &rbsp_len);
        if (rbsp == nullptr) {
          ZRCV_E("no sps memory!!!");
        } else if (h264_parse_sps(frame, rbsp, rbsp_len)) {
          hdr->m_tVideoParam.m_bHighProfile = frame->profile_type == 2 ? 1 : 0;
          hdr->m_tVideoParam.m_dwProfileType = frame->profile_type;
          if (frame->width != 0) {
            hdr->m_tVideoParam.m_wWidth = frame->width;
            hdr->m_tVideoParam.m_wHeight = frame->height;
          }
        }
      }
      if (flags == 0) return 1;
    } else if (type == 8) {
      keep = !pps_kept || (flags & 0x2) == 0;
      if (keep) pps_kept = true;
    }
    if (keep) {
      const u32 pad = (flags & 0x4) != 0 && size % 4 != 0 ? 4 - size % 4 : 0;
      // The buffer holds the frame plus 384 bytes: room for the padding of
      // 96 units; past that the frame is delivered as the library gave it.
      if (static_cast<u64>(out_end - out) < static_cast<u64>(start) + size + pad) return 0;
      std::memcpy(out, src, start + size);
      out += start + size;
      if (pad != 0) {
        std::memset(out, 0, pad);
        out += pad;
        padding += pad;
      }
    } else {
      hdr->m_dwDataSize -= start + size;
    }
    if (r == 1) {
      hdr->m_pData = w->sps_buf;
      hdr->m_dwDataSize += padding;
      return 0;
    }
    src += start + size;
    n -= start + size;
  }
}

s32 parse_h265_frame(CZrtMediaRcvImpl* obj, mnet_frame_t* frame, FRAMEHDR* hdr) {
  static const char* const kSig = "s32 parse_h265_frame(CZrtMediaRcvImpl *, mnet_frame_t *, FRAMEHDR *)";
  const u8* src = frame->data;
  u32 n = frame->data_size;
  if (src == nullptr) return 0;
  while (n >= 5) {
    u32 start = 0, size = 0;
    const s32 r = h26x_find_nal(src, n, &start, &size);
    if (r < 0) break;
    const u8* unit = src + start;
    src += start + size;
    n -= start + size;
    const u32 type = (unit[0] >> 1) & 0x3F;
    if (type == 33 && size > 2) {
      u16 rbsp_len = 0;
      const u16 body = static_cast<u16>(size - 2 > 0xFFFF ? 0xFFFF : size - 2);
      const u8* rbsp = obj->RemoveEmulationBytes(unit + 2, body, &rbsp_len);
      if (rbsp == nullptr) {
        ZRCV_E("no sps memory!!!");
        break;
      }
      if (h265_parse_sps(frame, rbsp, rbsp_len)) {
        hdr->m_tVideoParam.m_dwProfileType = frame->profile_type;
        if (frame->width != 0) {
          hdr->m_tVideoParam.m_wWidth = frame->width;
          hdr->m_tVideoParam.m_wHeight = frame->height;
        }
      }
      break;
    }
    if (r == 1) break;
  }
  return 0;
}

s32 frame_wrapper_cb(mnet_frame_t* frame, void* context) {
  static const char* const kSig = "s32 frame_wrapper_cb(mnet_frame_t *, void *)";
  auto* obj = static_cast<CZrtMediaRcvImpl*>(context);
  if (obj == nullptr || frame == nullptr) return MNET_EINVAL;
  TRcvCallbackWrapper* w = obj->GetCallBackWraper();
  if (w == nullptr || (frame->media_type & 0xFFFF) > 127) return MNET_EINVAL;
  // A second Create may replace the callback under the wrapper's lock.
  mnet_os_rwlock_rdlock(w->lock);
  const PFRAMEPROC frame_cb = w->frame_cb;
  const uintptr_t frame_ctx = w->frame_ctx;
  mnet_os_rwlock_unlock(w->lock);
  if (frame_cb == nullptr) return MNET_EINVAL;
  const bool video = mnet_is_video_ptype(frame->media_type) != 0;
  FRAMEHDR& h = w->frame_hdr;
  h.m_byMediaType = static_cast<u8>(frame->media_type);
  h.m_dwTimeStamp = frame->capture_ts;
  h.m_qwCaptureMs = frame->capture_ms;
  h.m_pData = frame->data;
  h.m_dwDataSize = frame->data_size;
  h.m_dwRecvParam = frame->media_field[0];
  if (frame->source_id != h.m_dwSSRC) {
    h.m_tVideoParam.m_wWidth = 0;
    h.m_tVideoParam.m_wHeight = 0;
    h.m_dwSSRC = frame->source_id;
  }
  if (video) {
    if (frame->media_type == 106 || frame->media_type == 108) {
      frame->width = 0;
      frame->height = 0;
      if (frame->complete != 0) {
        if (frame->media_type == 106) {
          (void)parse_h264_frame(obj, frame, &h);
        } else {
          (void)parse_h265_frame(obj, frame, &h);
        }
      }
    } else {
      h.m_tVideoParam.m_wWidth = frame->width;
      h.m_tVideoParam.m_wHeight = frame->height;
    }
    if (frame->complete == 0) h.m_dwDataSize |= 0x80000000u;
    h.m_tVideoParam.m_bKeyFrame = static_cast<BOOL32>(frame->key_frame);
    if (h.m_tVideoParam.m_wWidth == 0 || h.m_tVideoParam.m_wHeight == 0) h.m_dwDataSize = 0;
  } else {
    h.m_tAudioParam.m_byAudioParam = frame->mode;
    h.m_tAudioParam.m_dwMediaFlag = frame->ali;
    h.m_tAudioParam.m_dwVadFlag = frame->vad;
    h.m_tAudioParam.m_byAudioLevel = frame->level;
    if (frame->vad != 0 && w->vad_learning_state == -1) {
      w->vad_learning_state = 1;
      ZRCV_I("set vad_learning_state 1\n");
    }
    if (__atomic_load_n(&w->vad, __ATOMIC_RELAXED) == 0 && w->vad_learning_state == 1)
      ZRCV_W("vad was set 0, while vad_learning state is 1\n");
    if (frame->media_type == 98 && obj->GetReverseG7221c() != 0 && frame->data != nullptr)
      zrtmedianet_rcv::SwapPairs(frame->data, frame->data_size);
  }
  const u32 d = frame->frame_id - w->last_raw_frame_id;
  h.m_dwFrameID = (d > 100 && frame->frame_id == 1) ? w->last_frame_id + 2 : w->last_frame_id + d;

  const mnet_wrapper_filter_t f = mnet_wrapper_filter();
  const MNET_HANDLE handle = obj->GetRcvHandle();
  const bool recv_side = f.send_or_recv == 2 || f.send_or_recv == 0;
  bool drop = false;
  if (f.operate == 1 && recv_side) {
    drop = f.handle == handle ||
           (f.handle == 0 && (f.audio_or_video == 1 || (f.audio_or_video == 4 && video) || (f.audio_or_video == 2 && !video)));
  }
  if (!drop) {
    const bool timed = recv_side && (f.operate == 0 || f.operate == 2) && (f.handle == 0 || f.handle == handle);
    const u64 before = timed ? mnet_time_us() : 0;
    frame_cb(&h, frame_ctx);
    if (timed) {
      const u64 cb = (mnet_time_us() - before) / 1000;
      if (f.operate == 0 || (f.operate == 2 && cb > f.param)) {
        mnet_printf("[h=%d] WRAPPER: recv frame ssrc=%lu type=%u id=%lu size=%ld ts=%lu cb=%lu\n", handle,
                    static_cast<unsigned long>(h.m_dwSSRC), h.m_byMediaType, static_cast<unsigned long>(h.m_dwFrameID),
                    static_cast<long>(h.m_dwDataSize), static_cast<unsigned long>(h.m_dwTimeStamp),
                    static_cast<unsigned long>(cb));
      }
      if (f.log != 0 && f.operate == 2 && cb > f.param) {
        ZRCV_E("[h=%d] WRAPPER: recv frame ssrc=%lu type=%u id=%lu size=%ld ts=%lu cb=%lu\n", handle,
               static_cast<unsigned long>(h.m_dwSSRC), h.m_byMediaType, static_cast<unsigned long>(h.m_dwFrameID),
               static_cast<long>(h.m_dwDataSize), static_cast<unsigned long>(h.m_dwTimeStamp),
               static_cast<unsigned long>(cb));
      }
    }
  }
  w->last_frame_id = h.m_dwFrameID;
  w->last_raw_frame_id = frame->frame_id;
  return 0;
}

// ---- the packet callback --------------------------------------------------------------------------
s32 rtppkt_wrapper_cb(void* context, u8* packet, s32* length) {
  static const char* const kSig = "s32 rtppkt_wrapper_cb(void *, void *, s32 *)";
  auto* w = static_cast<TRcvCallbackWrapper*>(context);
  if (w == nullptr || packet == nullptr || length == nullptr || *length <= 0) return MNET_EINVAL;
  const s32 len = *length;
  // The fixed header must be there before any field of it is read.
  if (len < 12) {
    mnet_os_rwlock_rdlock(w->lock);
    const s32 r = w->frame_cb == nullptr ? MNET_ECONSUMED : MNET_EINVAL;
    mnet_os_rwlock_unlock(w->lock);
    return r;
  }
  const u8 marker = (packet[1] >> 7) & 1u;
  u8 pt = packet[1] & 0x7F;
  mnet_os_rwlock_rdlock(w->lock);
  if ((w->flags & (ZRT_RCV_FLAG_RTP_CB | ZRT_RCV_FLAG_PTYPE_MAP)) == 0) {
    mnet_os_rwlock_unlock(w->lock);
    return MNET_EINVAL;
  }
  if (pt != w->last_remote_ptype) {
    // A plain store under the read lock would race with other readers:
    // the cache is reset under the write lock.
    mnet_os_rwlock_unlock(w->lock);
    mnet_os_rwlock_wrlock(w->lock);
    w->ptype_map_idx = ZRT_RCV_MAP_IDX_UNKNOWN;
    w->last_remote_ptype = pt;
    mnet_os_rwlock_unlock(w->lock);
    mnet_os_rwlock_rdlock(w->lock);
  }
  if ((w->flags & ZRT_RCV_FLAG_PTYPE_MAP) != 0 && w->ptype_map_idx != ZRT_RCV_MAP_IDX_NONE) {
    s32 idx = -1;
    if (w->ptype_map_idx != ZRT_RCV_MAP_IDX_UNKNOWN) {
      const TRcvPtypePair& p = w->ptype_map[w->ptype_map_idx % ZRT_MNET_MAX_MAP];
      if (p.remote == pt || p.remote == ZRT_RCV_MAP_ANY) idx = w->ptype_map_idx;
    } else {
      for (u32 i = 0; i < w->ptype_map_num && i < ZRT_MNET_MAX_MAP; ++i) {
        if (w->ptype_map[i].remote == pt || w->ptype_map[i].remote == ZRT_RCV_MAP_ANY) {
          idx = static_cast<s32>(i);
          break;
        }
      }
      mnet_os_rwlock_unlock(w->lock);
      mnet_os_rwlock_wrlock(w->lock);
      w->ptype_map_idx = static_cast<u8>(idx >= 0 ? idx : ZRT_RCV_MAP_IDX_NONE);
      mnet_os_rwlock_unlock(w->lock);
      mnet_os_rwlock_rdlock(w->lock);
    }
    if (idx >= 0) {
      pt = w->ptype_map[idx].real;
      packet[1] = static_cast<u8>(pt | (marker << 7));
    }
  }
  s32 result = 0;
  if ((w->flags & ZRT_RCV_FLAG_RTP_CB) != 0 && w->rtp_cb != nullptr) {
    TRtpPack& r = w->rtp_pack;
    std::memset(&r, 0, sizeof(r));
    r.m_byMarker = marker;
    r.m_byExtension = (packet[0] & 0x10) != 0 ? 1 : 0;
    r.m_byPayloadType = pt;
    r.m_wSeqNum = static_cast<u16>((packet[2] << 8) | packet[3]);
    r.m_dwTimeStamp = (static_cast<u32>(packet[4]) << 24) | (static_cast<u32>(packet[5]) << 16) |
                      (static_cast<u32>(packet[6]) << 8) | packet[7];
    r.m_dwSSRC = (static_cast<u32>(packet[8]) << 24) | (static_cast<u32>(packet[9]) << 16) |
                 (static_cast<u32>(packet[10]) << 8) | packet[11];
    s32 rest = len - 12;
    s32 at = 12;
    bool bad = false;
    if ((packet[0] & 0x20) != 0) {
      r.m_byPadding = packet[len - 1];
      rest -= r.m_byPadding;
      if (rest <= 0) {
        ZRCV_E("data len < 0, param len %d, padding len %d\n", len, r.m_byPadding);
        bad = true;
      }
    }
    const s32 csrc = packet[0] & 0x0F;
    if (!bad && csrc > 0) {
      rest -= 4 * csrc;
      if (rest <= 0) {
        ZRCV_E("data len < 0, len %d, csrc num %d\n", len, csrc);
        bad = true;
      } else {
        at += 4 * csrc;
      }
    }
    if (!bad && r.m_byExtension != 0) {
      // The extension header itself must lie inside what is left.
      if (rest < 4) {
        ZRCV_E("data len < 0, len %d, ext data len %d\n", len, 0);
        bad = true;
      } else {
        r.m_nExtWords = static_cast<s32>((packet[at + 2] << 8) | packet[at + 3]);
        r.m_pExtData = packet + at + 4;
        rest -= 4 * (r.m_nExtWords + 1);
        if (rest <= 0) {
          ZRCV_E("data len < 0, len %d, ext data len %d\n", len, r.m_nExtWords);
          bad = true;
        } else {
          at += 4 * (r.m_nExtWords + 1);
        }
      }
    }
    if (bad) {
      result = MNET_EINVAL;
    } else {
      r.m_nPayloadLen = rest;
      r.m_pPayload = packet + at;
      w->rtp_cb(&r, w->rtp_ctx);
      __atomic_add_fetch(&w->rtp_pack_count, 1u, __ATOMIC_RELAXED);
    }
  }
  if (w->frame_cb == nullptr) result = MNET_ECONSUMED;
  mnet_os_rwlock_unlock(w->lock);
  return result;
}

#undef ZRCV_E
#undef ZRCV_W
#undef ZRCV_I
