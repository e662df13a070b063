// The binding's send object: one library send handle behind the CZrtMediaSnd
// interface. Frames go to the library without a copy; RTP packets described
// by a TRtpPack are built in the object's own 1460-byte buffer.

#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "binding/zrtmedianetimpl.h"
#include "common/mnet_log.h"

namespace zrtmedianet_snd {

#define ZSND_E(fmt, ...) \
  mnet_log(nullptr, MNET_LOG_ERROR, "[h=%-10d][ERROR  ] %s:%d " fmt, -1, kSig, __LINE__, ##__VA_ARGS__)
#define ZSND_W(fmt, ...) \
  mnet_log(nullptr, MNET_LOG_WARNING, "[h=%-10d][WARNING] %s:%d " fmt, -1, kSig, __LINE__, ##__VA_ARGS__)
#define ZSND_I(fmt, ...) \
  mnet_log(nullptr, MNET_LOG_INFO, "[h=%-10d][INFO   ] %s:%d " fmt, -1, kSig, __LINE__, ##__VA_ARGS__)

// Whether the wrapper debug filter drops this send.
bool FilterDrops(MNET_HANDLE handle, bool audio) {
  const mnet_wrapper_filter_t f = mnet_wrapper_filter();
  if (f.operate != 1 || (f.send_or_recv != 0 && f.send_or_recv != 1)) return false;
  if (f.handle == handle) return true;
  return f.handle == 0 && (f.audio_or_video == 1 || (f.audio_or_video == 2 && audio) || (f.audio_or_video == 4 && !audio));
}

void SwapPairs(u8* data, u32 size) {
  for (u32 i = 0; i + 1 < size; i += 2) {
    const u8 t = data[i];
    data[i] = data[i + 1];
    data[i + 1] = t;
  }
}

// Fills the RTP and RTCP addresses of a record from one channel's getter.
s32 ReadChannel(MNET_HANDLE h, s32 channel, bool recv_list, TMnetNetParam* p, bool rtp) {
  mnet_netaddr_t local{};
  mnet_netaddr_t remotes[ZRT_MNET_MAX_REMOTES]{};
  s32 n = ZRT_MNET_MAX_REMOTES;
  const s32 rc = recv_list ? mnet_get_recv_addr(h, channel, &local, remotes, &n)
                           : mnet_get_send_addr(h, channel, &local, remotes, &n);
  if (rc != 0) return 1;
  if (local.type != MNET_NETADDR_IPV4 && local.type != MNET_NETADDR_IPV6) return 2;
  if (n < 0) n = 0;
  if (n > ZRT_MNET_MAX_REMOTES) n = ZRT_MNET_MAX_REMOTES;
  zrt_addr_from_mnet(local, rtp ? &p->LocalNet.rtp : &p->LocalNet.rtcp, rtp);
  for (s32 i = 0; i < n; ++i) zrt_addr_from_mnet(remotes[i], rtp ? &p->RemoteNet[i].rtp : &p->RemoteNet[i].rtcp, rtp);
  if (rtp || n > p->m_byNum) p->m_byNum = static_cast<u8>(n);
  return 0;
}

}  // namespace zrtmedianet_snd


CZrtMediaSndImpl::CZrtMediaSndImpl() : m_wMtu(1300), m_bReverseG7221c(0), m_hHandle(-1), m_ptSndWrapper(nullptr) {
  ZrtCallTrace t(this, "CZrtMediaSndImpl::CZrtMediaSndImpl()", __LINE__, "\n");
  t.Exit(__LINE__, 0);
}

CZrtMediaSndImpl::~CZrtMediaSndImpl() {
  ZrtCallTrace t(this, "virtual CZrtMediaSndImpl::~CZrtMediaSndImpl()", __LINE__, "\n");
  const MNET_HANDLE h = m_hHandle;
  m_hHandle = -1;
  if (h != -1) (void)mnet_destroy_instance(h);
  if (m_ptSndWrapper != nullptr) {
    free(m_ptSndWrapper->m_pbyRtpBuf);
    free(m_ptSndWrapper);
    m_ptSndWrapper = nullptr;
  }
  t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::Create(u32 dwMaxFrameSize, u32 dwNetBand, u8 ucFrameRate, u8 ucMediaType, u32 dwSSRC) {
  static const char* const kSig = "virtual u16 CZrtMediaSndImpl::Create(u32, u32, u8, u8, u32)";
  ZrtCallTrace t(this, kSig, __LINE__, "(dwMaxFrameSize=%u, dwNetBand=%u, ucFrameRate=%d, ucMediaType=%d, dwSSRC=%u)\n",
                 dwMaxFrameSize, dwNetBand, ucFrameRate, ucMediaType, dwSSRC);
  if (dwMaxFrameSize < 1 || dwMaxFrameSize > 1048576 || ucFrameRate > 60 || ucMediaType > 127) {
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  if (m_hHandle != -1) {
    ZSND_W("entry already created\n");
    return t.Exit(__LINE__, 0);
  }
  const MNET_HANDLE h = mnet_create_rt_instance(ucMediaType, MNET_PTYPE_NONE);
  if (h == -1) {
    ZSND_E("mnet_create_rt_instance() failed!\n");
    return t.Exit(__LINE__, ZRT_MNET_ERR_LIB);
  }
  TSndWrapper* w = nullptr;
  s32 shown = 0;
  u16 code = 0;
  const s32 ssrc_rc = set_rtp_random_ssrc(h, TRUE, 0);
  if (ssrc_rc != 0) {
    shown = code = ssrc_rc == MNET_EINVAL ? ZRT_MNET_ERR_PARAM : ZRT_MNET_ERR_LIB;
  } else if ((w = static_cast<TSndWrapper*>(zero_alloc(sizeof(TSndWrapper)))) == nullptr) {
    ZSND_E("create medianet_send_wrapper memory failed\n");
    shown = code = ZRT_MNET_ERR_NOMEM;
  } else if ((w->m_pbyRtpBuf = static_cast<u8*>(zero_alloc(ZRT_SND_RTP_BUF_SIZE))) == nullptr) {
    ZSND_E("create rtp memory failed\n");
    shown = code = ZRT_MNET_ERR_NOMEM;
  } else {
    w->m_byMediaType = ucMediaType;
    w->m_dwVad = 0xFFFFFFFFu;
    const s32 rc = mnet_set_send_ptype(h, ucMediaType, MNET_PTYPE_NONE, 0);
    if (rc != 0) {
      ZSND_E("set send ptype failed ret=%d\n", rc);
      shown = rc;
      code = ZRT_MNET_ERR_LIB;
    }
  }
  if (code != 0) {
    (void)mnet_destroy_instance(h);
    if (w != nullptr) {
      free(w->m_pbyRtpBuf);
      free(w);
    }
    return t.Exit(__LINE__, shown, code);
  }
  (void)mnet_set_conf_mode(h, 1, 2, 1, 0, 0, 0);
  (void)mnet_set_send_nack(h, 1, 1);
  (void)mnet_set_send_red(h, 1, 127);
  m_hHandle = h;
  m_ptSndWrapper = w;
  return t.Exit(__LINE__, 0);
}

void CZrtMediaSndImpl::SetUsrId(char*, u32 dwLen) {
  ZrtCallTrace t(this, "virtual void CZrtMediaSndImpl::SetUsrId(char *, u32)", __LINE__, "([h=%d] dwLen=%u)\n",
                 m_hHandle, dwLen);
  t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::ResetFrameId() {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::ResetFrameId()", __LINE__, "[h=%d]\n", m_hHandle);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetNetSndParam(TMnetNetParam param) {
  static const char* const kSig = "virtual u16 CZrtMediaSndImpl::SetNetSndParam(TMnetNetParam)";
  ZrtCallTrace t(this, kSig, __LINE__, "[h=%d]\n", m_hHandle);
  dump_net_param(&param);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  mnet_netaddr_t local[2]{};
  mnet_netaddr_t a[10]{};
  mnet_netaddr_t b[10]{};
  if (!net_param_to_mnet_addrs(local, a, b, TRUE, param)) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);

  // The present addresses, for a roll-back.
  mnet_netaddr_t old_rtp_local{}, old_rtcp_local{};
  mnet_netaddr_t old_rtp[5]{}, old_rtcp_recv[5]{}, old_rtcp_send[5]{};
  s32 n_rtp = 5, n_rtcp_recv = 5, n_rtcp_send = 5;
  if (mnet_get_send_addr(m_hHandle, MNET_CHANNEL_SEND_RTP, &old_rtp_local, old_rtp, &n_rtp) != 0) {
    old_rtp_local = mnet_netaddr_t{};
    n_rtp = 0;
  }
  if (mnet_get_recv_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP, &old_rtcp_local, old_rtcp_recv, &n_rtcp_recv) != 0)
    n_rtcp_recv = 0;
  if (mnet_get_send_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP, &old_rtcp_local, old_rtcp_send, &n_rtcp_send) != 0)
    n_rtcp_send = 0;
  const bool had = old_rtp_local.type == MNET_NETADDR_IPV4 || old_rtp_local.type == MNET_NETADDR_IPV6;
  if (had) {
    (void)mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTP);
    (void)mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP);
  }

  u16 code = 0;
  s32 shown = 0;
  s32 n = 0;
  while (n < param.m_byNum && zrt_addr_is_set(param.RemoteNet[n].rtp)) ++n;
  s32 rc = set_entry_udp_addr(m_hHandle, MNET_CHANNEL_SEND_RTP, &local[0], &a[0], nullptr, n, 0);
  if (rc != 0) {
    code = rc == MNET_EINVAL ? ZRT_MNET_ERR_PARAM : rc == MNET_EADDRINUSE ? ZRT_MNET_ERR_RTP_ADDR : ZRT_MNET_ERR_LIB;
  } else {
    s32 m = 0;
    while (m < param.m_byNum && zrt_addr_is_set(param.RemoteNet[m].rtcp)) ++m;
    s32 recv_count = m;
    if (m == 0) {
      mnet_set_zero_raw_addr(&b[5], local[1].type, local[1].len);
      recv_count = 1;
    }
    rc = set_entry_udp_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP, &local[1], &a[5], &b[5], m, recv_count);
    if (rc != 0) {
      code = rc == MNET_EINVAL ? ZRT_MNET_ERR_PARAM : rc == MNET_EADDRINUSE ? ZRT_MNET_ERR_RTCP_ADDR : ZRT_MNET_ERR_LIB;
    }
  }
  if (code == 0) return t.Exit(__LINE__, 0);
  shown = code;
  t.Exit(__LINE__, shown, code);
  (void)mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTP);
  (void)mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP);
  if (had) {
    // A failed restore leaves the handle without addresses; the caller sees
    // the first failure's code.
    if (set_entry_udp_addr(m_hHandle, MNET_CHANNEL_SEND_RTP, &old_rtp_local, old_rtp, nullptr, n_rtp, 0) != 0 ||
        set_entry_udp_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP, &old_rtcp_local, old_rtcp_send, old_rtcp_recv,
                           n_rtcp_send, n_rtcp_recv) != 0) {
      ZSND_W("[h=%d] earlier addresses not restored\n", m_hHandle);
      (void)mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTP);
      (void)mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP);
    }
  }
  return code;
}

u16 CZrtMediaSndImpl::RemoveNetSndLocalParam() {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::RemoveNetSndLocalParam()", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_NOHANDLE_RM, ZRT_MNET_ERR_PARAM);
  s32 rc = mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTP);
  if (rc == 0) rc = mnet_clear_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::GetNetSndParam(TMnetNetParam* param) {
  if (m_hHandle == -1 || param == nullptr) return ZRT_MNET_ERR_PARAM;
  s32 r = zrtmedianet_snd::ReadChannel(m_hHandle, MNET_CHANNEL_SEND_RTP, false, param, true);
  if (r == 0) r = zrtmedianet_snd::ReadChannel(m_hHandle, MNET_CHANNEL_SEND_RTCP, true, param, false);
  return r == 0 ? ZRT_MNET_OK : r == 1 ? ZRT_MNET_ERR_LIB : ZRT_MNET_ERR_PARAM;
}

u16 CZrtMediaSndImpl::SetCSRCs(TCsrcSet* set) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetCSRCs(TCsrcSet *)", __LINE__, "[h=%d] ()\n", m_hHandle);
  if (set == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  if (zrt_log_level() >= 5) {
    mnet_printf("pCsrcSet->m_byCsrcNum:%d\n", set->m_byCsrcNum);
    for (u32 i = 0; i < set->m_byCsrcNum && i < ZRT_MNET_MAX_CSRC; ++i)
      mnet_printf("pCsrcSet->m_byCsrcList[%d]:0x%x\n", static_cast<int>(i), set->m_byCsrcList[i]);
  }
  if (set->m_byCsrcNum > ZRT_MNET_MAX_CSRC) return t.Exit(__LINE__, MNET_EINVAL, ZRT_MNET_ERR_PARAM);
  if (m_hHandle == -1 || m_ptSndWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_NO_WRAPPER);
  mnet_csrc_set_t copy{};
  if (set->m_byCsrcNum != 0) {
    copy.num = set->m_byCsrcNum;
    for (u32 i = 0; i < ZRT_MNET_MAX_CSRC; ++i) copy.csrc[i] = set->m_byCsrcList[i];
  }
  const s32 rc = mnet_set_send_csrcset(m_hHandle, &copy);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetActivePT(u8 byLocalActivePT, u8 byRmtActivePT) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetActivePT(u8, u8)", __LINE__,
                 "[h=%d](byLocalActivePT:%u, byRmtActivePT:%u)\n", m_hHandle, byLocalActivePT, byRmtActivePT);
  if (byLocalActivePT >= 128 || (byRmtActivePT >= 128 && byRmtActivePT != 255))
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  if (m_hHandle == -1 || m_ptSndWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_NO_WRAPPER);
  mnet_map_set_t map{};
  map.num = 1;
  map.map[0][0] = byLocalActivePT;
  map.map[0][1] = byRmtActivePT;
  m_ptSndWrapper->m_byMediaType = byLocalActivePT;
  if (byLocalActivePT == 109) return t.Exit(__LINE__, ZRT_MNET_ERR_LIB);
  const s32 rc = mnet_set_send_remote_ptset(m_hHandle, &map);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetActivePT(TMapSet map) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetActivePT(TMapSet)", __LINE__, "[h=%d] m_byMapNum=%d\n",
                 m_hHandle, map.m_byMapNum);
  if (map.m_byMapNum == 0 || map.m_byMapNum > ZRT_MNET_MAX_MAP) return t.Exit(__LINE__, MNET_EINVAL, ZRT_MNET_ERR_PARAM);
  for (u32 i = 0; i < map.m_byMapNum; ++i) {
    if (zrt_log_level() >= 5)
      mnet_printf("local_pt[%d]=%d-->remote_pt[%d]=%d\n", static_cast<int>(i), map.m_tMap[i].m_byLocalPT,
                  static_cast<int>(i), map.m_tMap[i].m_byRmtPT);
  }
  for (u32 i = 0; i < map.m_byMapNum; ++i) {
    const TMapPair& p = map.m_tMap[i];
    if (p.m_byLocalPT >= 128 || (p.m_byRmtPT >= 128 && p.m_byRmtPT != 255)) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  if (m_hHandle == -1 || m_ptSndWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_NO_WRAPPER);
  mnet_map_set_t copy{};
  copy.num = map.m_byMapNum;
  for (u32 i = 0; i < map.m_byMapNum; ++i) {
    copy.map[i][0] = map.m_tMap[i].m_byLocalPT;
    copy.map[i][1] = map.m_tMap[i].m_byRmtPT;
  }
  m_ptSndWrapper->m_byMediaType = map.m_tMap[0].m_byLocalPT;
  if (map.m_tMap[0].m_byLocalPT == 109) return t.Exit(__LINE__, ZRT_MNET_ERR_LIB);
  const s32 rc = mnet_set_send_remote_ptset(m_hHandle, &copy);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetEncryptKey(s8* key, u16 KeySize, u8 EncryptMode) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetEncryptKey(s8 *, u16, u8)", __LINE__,
                 "[h=%d](KeySize=%u, EncryptMode=%u)\n", m_hHandle, KeySize, EncryptMode);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const BOOL32 enable = key != nullptr && KeySize > 0;
  TMnetCryptCfg cfg{};
  if (!zrt_build_h235_static_cfg(&cfg, 1, reinterpret_cast<u8*>(key), KeySize) && enable) {
    // A key too long to hold is refused, and said so: protection without
    // its key would refuse every packet while the call answered success.
    std::memset(&cfg, 0, sizeof(cfg));
    return t.Exit(__LINE__, MNET_EINVAL, ZRT_MNET_ERR_PARAM);
  }
  const s32 rc = mnet_enable_send_crypt(m_hHandle, enable, &cfg);
  std::memset(&cfg, 0, sizeof(cfg));
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::EnableCrypt(BOOL32 enable, TMnetCryptCfg* cfg) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::EnableCrypt(BOOL32, TMnetCryptCfg *)", __LINE__, "[h=%d]\n",
                 m_hHandle);
  zrt_dump_crypt_cfg(m_hHandle, enable, cfg);
  if (m_hHandle == -1 || cfg == nullptr || cfg->init == 0) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  if (cfg->rtp.pkt_type == MNET_CRYPT_PKT_SRTP && cfg->rtcpfb.pkt_type != MNET_CRYPT_PKT_SRTP)
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  cfg->rtp.key.handle = cfg->rtcp.key.handle = cfg->rtcpfb.key.handle = m_hHandle;
  const s32 rc = mnet_enable_send_crypt(m_hHandle, enable, cfg);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::ResetSSRC(u32 ssrc, BOOL32 force) {
  static const char* const kSig = "virtual u16 CZrtMediaSndImpl::ResetSSRC(u32, BOOL32)";
  ZrtCallTrace t(this, kSig, __LINE__, "[h=%d](ssrc=%u force=%d)\n", m_hHandle, ssrc, force);
  if (m_hHandle == -1 || ssrc != 0 || force != 0) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  (void)mnet_reset_send(m_hHandle);
  if (mnet_stop_send(m_hHandle) != 0) ZSND_W("stop handle %d send failed\n", m_hHandle);
  const s32 rc = set_rtp_random_ssrc(m_hHandle, TRUE, 0);
  if (rc != 0) return t.Exit(__LINE__, rc == MNET_EINVAL ? ZRT_MNET_ERR_PARAM : ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::ResetRSFlag(BOOL32 bRepeatSnd, TMnetRtpMode tMode) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::ResetRSFlag(BOOL32, TMnetRtpMode)", __LINE__,
                 "[h=%d](bRepeatSnd=%d tMode=%d)\n", m_hHandle, bRepeatSnd, static_cast<int>(tMode));
  if (m_hHandle == -1 || (tMode != 1 && tMode != 2)) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_set_send_nack(m_hHandle, bRepeatSnd, tMode);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetSndInfo(u32 dwNetBand, u8 byFrameRate, u32 dwBitRate) {
  static const char* const kSig = "virtual u16 CZrtMediaSndImpl::SetSndInfo(u32, u8, u32)";
  ZrtCallTrace t(this, kSig, __LINE__, "[h=%d](dwNetBand=%lu byFrameRate=%u dwBitRate=%lu)\n", m_hHandle,
                 static_cast<unsigned long>(dwNetBand), byFrameRate, static_cast<unsigned long>(dwBitRate));
  if (m_hHandle == -1 || m_ptSndWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  s32 cloud = 0, call = 0, buffer = 0, opaque = 0, channel = 0;
  u32 total = 0;
  if (mnet_get_conf_mode(m_hHandle, &cloud, &call, &buffer, &opaque, &total, &channel) != 0) {
    cloud = call = buffer = opaque = channel = 0;
    total = 0;
  }
  if (cloud < 1 || cloud > 4 || call < 1 || call > 2 || buffer < 1 || buffer > 2 || opaque < 0 || opaque > 4 ||
      total < 1 || total > 104857600) {
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  if (dwNetBand == 0 && (byFrameRate != 0) == (dwBitRate != 0)) return t.Exit(__LINE__, 0);
  if (byFrameRate == 0 || dwBitRate == 0) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const MNET_HANDLE h = m_hHandle;
  if (dwNetBand > 16777216) {
    ZSND_E("[h=%d] netband too large!\n", h);
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  if (dwBitRate > dwNetBand) {
    ZSND_E("[h=%d] bitrate larger than netband!\n", h);
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  if (static_cast<u64>(dwBitRate) >= static_cast<u64>(dwNetBand) * 95 / 100) {
    ZSND_E("[h=%d] bitrate too large!\n", h);
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  const bool audio = mnet_is_audio_ptype(m_ptSndWrapper->m_byMediaType) != 0;
  if (!audio && dwBitRate <= dwNetBand / 2) {
    ZSND_E("[h=%d] bitrate too small!\n", h);
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  (void)mnet_set_send_media_bitrate(h, dwBitRate);
  u32 red_count = 0;
  if (audio) {
    const u32 p = (dwBitRate / byFrameRate) / 8;
    // Below eight bits per frame there is no payload to measure headers
    // against: such a rate is refused.
    if (p == 0) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
    const u32 normal = 6600 / p, red1 = 6800 / p, red2 = 7800 / (2 * p);
    const u32 bytes = dwBitRate / 8;
    const u32 normal_rate = static_cast<u32>(static_cast<u64>(bytes) * (normal + 100) / 100);
    const u32 red1_rate = static_cast<u32>(static_cast<u64>(bytes) * (red1 + 100) / 100);
    const u32 red2_rate = static_cast<u32>(static_cast<u64>(2) * bytes * (red2 + 100) / 100);
    const u32 tot = dwNetBand / 8;
    const u32 effective = static_cast<u32>(static_cast<u64>(tot) * 95 / 100);
    ZSND_I("[h=%d] SetSndInfo type=audio payload_byte=%lu header_overhead(normal=%lu%% 1red=%lu%% 2red=%lu%%) "
           "netband(total=%lu effective=%lu) bitrate(normal=%lu 1red=%lu 2red=%lu)\n",
           h, static_cast<unsigned long>(p), static_cast<unsigned long>(normal), static_cast<unsigned long>(red1),
           static_cast<unsigned long>(red2), static_cast<unsigned long>(tot), static_cast<unsigned long>(effective),
           static_cast<unsigned long>(normal_rate), static_cast<unsigned long>(red1_rate),
           static_cast<unsigned long>(red2_rate));
    u64 chosen = normal_rate;
    if (effective >= static_cast<u64>(normal_rate) + red2_rate) {
      red_count = 2;
      chosen = static_cast<u64>(normal_rate) + red2_rate;
    } else if (effective >= static_cast<u64>(normal_rate) + red1_rate) {
      red_count = 1;
      chosen = static_cast<u64>(normal_rate) + red1_rate;
    } else if (effective < normal_rate) {
      ZSND_W("[h=%d] SetSndInfo type=audio BW is too low\n", h);
    }
    ZSND_I("[h=%d] SetSndInfo type=audio red_count=%u bitrate_bps=%lu\n", h, red_count,
           static_cast<unsigned long>(chosen * 8));
    if (dwBitRate <= 65536 && red_count < 2) {
      red_count = 2;
    } else if (red_count == 0) {
      red_count = 1;
    }
    ZSND_I("[h=%d] SetSndInfo type=audio red_count=%u\n", h, red_count);
  } else {
    ZSND_I("[h=%d] SetSndInfo type=video bitrate_bps=%lu netband=%lu\n", h, static_cast<unsigned long>(dwBitRate),
           static_cast<unsigned long>(dwNetBand));
  }
  s32 rc = mnet_process_workaround(h, m_ptSndWrapper->m_byMediaType, dwNetBand);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM);
  mnet_bw_cfg_t bw{};
  u32 words[3] = {dwNetBand, dwNetBand, 0};
  static_assert(sizeof(bw) >= sizeof(words), "the bandwidth record holds three words");
  std::memcpy(&bw, words, sizeof(words));
  rc = mnet_set_send_bandwidth(h, &bw);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM);
  if (audio) {
    rc = mnet_set_send_red_count(h, red_count);
    if (rc != 0) ZSND_W("mnet_set_send_red_count failed ret %d\n", rc);
  } else {
    rc = mnet_set_send_bwe_bitrate(h, dwBitRate);
    if (rc != 0) ZSND_W("set send bwd bitrate ret %d\n", rc);
  }
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SendTelephoneEvent(u8 byEvent, u16 wTimeMs, u8 byLevel) {
  static const char* const kSig = "virtual u16 CZrtMediaSndImpl::SendTelephoneEvent(u8, u16, u8)";
  ZrtCallTrace t(this, kSig, __LINE__, "[h=%d](byEvent=%u wTimeMs=%hu byLevel=%u)\n", m_hHandle, byEvent, wTimeMs,
                 byLevel);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_send_telephone_event(m_hHandle, byEvent, wTimeMs, byLevel);
  if (rc != 0) {
    ZSND_W("send_telephone_event failed ret %d\n", rc);
    return t.Exit(__LINE__, rc, 0);
  }
  return t.Exit(__LINE__, 0);
}

u32 CZrtMediaSndImpl::DecideVad(u32 given) {
  TSndWrapper* w = m_ptSndWrapper;
  if (w->m_dwVad != 1) return 0;
  u32 v = given;
  const u64 now = mnet_time_us();
  const u32 since = static_cast<u32>(now - w->m_qwForcedVadTime);
  if (w->m_dwForcedVadCount == 0 || (w->m_dwForcedVadCount < 10 && since > 1000000u)) {
    v = 1;
    w->m_qwForcedVadTime = now;
    ++w->m_dwForcedVadCount;
  }
  return v;
}

u16 CZrtMediaSndImpl::Send(PFRAMEHDR frame, BOOL32) {
  static const char* const kSig = "virtual u16 CZrtMediaSndImpl::Send(PFRAMEHDR, BOOL32)";
  ZrtCallTrace t(this, kSig);
  if (m_hHandle == -1 || m_ptSndWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  if (frame == nullptr || frame->m_pData == nullptr || frame->m_byMediaType >= 128 || frame->m_byMediaType == 120)
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  if (frame->m_dwDataSize == 0) {
    ZSND_E("[h=%d] send frame with zero length\n", m_hHandle);
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  if (frame->m_dwDataSize >= 0x80000000u) {
    ZSND_E("[h=%d] send frame with malformation length(%lu)\n", m_hHandle,
           static_cast<unsigned long>(frame->m_dwDataSize));
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  const u8 pt = frame->m_byMediaType;
  const bool audio = mnet_is_audio_ptype(pt) != 0;
  if (zrtmedianet_snd::FilterDrops(m_hHandle, audio)) return 0;
  if (pt != m_ptSndWrapper->m_byMediaType && !(audio && (pt == 127 || pt == 100 || pt == 109))) {
    ZSND_E("[h=%d] send frame type=%d while mediatype=%d \n", m_hHandle, pt, m_ptSndWrapper->m_byMediaType);
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  mnet_entry_t* entry = mnet_get_entry(m_hHandle);
  if (entry == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  mnet_frame_t* f = mnet_get_frame(entry->send_frame_pool, 0);
  (void)mnet_put_entry(entry);
  if (f == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM, ZRT_MNET_ERR_NOMEM);

  f->media_type = pt;
  f->source_id = frame->m_dwSSRC;
  f->frame_id = frame->m_dwFrameID;
  f->data = frame->m_pData;
  f->data_size = frame->m_dwDataSize;
  f->media_field[0] = 0;
  f->no_data = 1;  // the bytes stay the caller's
  f->capture_ms = mnet_time_us() / 1000;
  if (f->capture_ms == 0) f->capture_ms = 1;
  if (!audio) {
    f->key_frame = static_cast<u32>(frame->m_tVideoParam.m_bKeyFrame);
    f->width = frame->m_tVideoParam.m_wWidth;
    f->height = frame->m_tVideoParam.m_wHeight;
    f->profile_type = frame->m_tVideoParam.m_dwProfileType != 0 ? frame->m_tVideoParam.m_dwProfileType
                      : frame->m_tVideoParam.m_bHighProfile ? 2u
                                                           : 1u;
  } else {
    f->mode = frame->m_tAudioParam.m_byAudioParam;
    const u32 word = frame->m_tAudioParam.m_dwAudioParam;
    std::memcpy(&f->width, &word, sizeof(word));
    f->ali = frame->m_tAudioParam.m_dwMediaFlag;
    if (frame->m_tAudioParam.m_dwMediaFlag != 0) {
      f->level = frame->m_tAudioParam.m_byAudioLevel > 127 ? 127 : frame->m_tAudioParam.m_byAudioLevel;
      f->vad = DecideVad(frame->m_tAudioParam.m_dwVadFlag);
    }
  }
  if (pt == 98 && m_bReverseG7221c != 0) zrtmedianet_snd::SwapPairs(frame->m_pData, frame->m_dwDataSize);
  const s32 rc = mnet_send_frame(m_hHandle, f);
  (void)mnet_put_frame(f);
  // -7: a hook on the send path took the frame, which is done with it.
  if (rc == 0 || rc == MNET_ECONSUMED) return 0;
  if (rc == MNET_EINVAL) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM);
  return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
}

u16 CZrtMediaSndImpl::Send(TRtpPack* pack, BOOL32 a, BOOL32 b) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::Send(TRtpPack *, BOOL32, BOOL32)");
  if (m_hHandle == -1 || pack == nullptr || m_ptSndWrapper == nullptr || m_ptSndWrapper->m_pbyRtpBuf == nullptr ||
      a == 0 || b == 0 || (pack->m_byPayloadType != 120 && pack->m_byPayloadType != 127)) {
    return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  }
  // An empty payload is no media packet.
  if (pack->m_nPayloadLen <= 0 || pack->m_pPayload == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const bool audio = mnet_is_audio_ptype(pack->m_byPayloadType) != 0;
  if (zrtmedianet_snd::FilterDrops(m_hHandle, audio)) return 0;
  s32 words = pack->m_nExtWords > 0 ? pack->m_nExtWords : 0;
  if (words > 0 && pack->m_pExtData == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  bool ext = pack->m_nExtWords > 0;
  const bool level = audio && pack->m_bAudioLevel != 0;
  u32 v = 0;
  if (level) {
    ext = true;
    if (pack->m_byAudioLevel > 127) pack->m_byAudioLevel = 127;
    v = DecideVad(static_cast<u32>(pack->m_bVad != 0));
  }
  const s32 total_words = words + (level ? 1 : 0);
  const s64 length = static_cast<s64>(pack->m_nPayloadLen) + 12 + (ext ? 4 + 4 * static_cast<s64>(total_words) : 0);
  if (length > ZRT_SND_RTP_BUF_SIZE) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  u8* p = m_ptSndWrapper->m_pbyRtpBuf;
  p[0] = static_cast<u8>(0x80 | (ext ? 0x10 : 0) | (pack->m_byPadding != 0 ? 0x20 : 0));
  p[1] = static_cast<u8>((pack->m_byPayloadType & 0x7F) | (pack->m_byMarker != 0 ? 0x80 : 0));
  const u16 seq = htons(pack->m_wSeqNum);
  const u32 ts = htonl(pack->m_dwTimeStamp);
  const u32 ssrc = htonl(pack->m_dwSSRC);
  std::memcpy(p + 2, &seq, 2);
  std::memcpy(p + 4, &ts, 4);
  std::memcpy(p + 8, &ssrc, 4);
  u32 at = 12;
  if (ext) {
    p[at++] = 0x10;
    p[at++] = 0x00;
    const u16 wl = htons(static_cast<u16>(total_words));
    std::memcpy(p + at, &wl, 2);
    at += 2;
    if (words > 0) {
      std::memcpy(p + at, pack->m_pExtData, 4 * static_cast<size_t>(words));
      at += 4 * static_cast<u32>(words);
    }
    if (level) {
      p[at++] = 104;
      p[at++] = 1;
      p[at++] = static_cast<u8>((v != 0 ? 0x80 : 0) | pack->m_byAudioLevel);
      p[at++] = 0;
    }
  }
  std::memcpy(p + at, pack->m_pPayload, static_cast<size_t>(pack->m_nPayloadLen));
  (void)mnet_send_rtp_packet(m_hHandle, reinterpret_cast<char*>(p), static_cast<s32>(length));
  return 0;
}

u16 CZrtMediaSndImpl::SetTOS(u8 tos) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetTOS(u8)", __LINE__, "[h=%d](TOS:%u)\n", m_hHandle, tos);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_set_tos(m_hHandle, tos);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::GetTOS(u8* tos) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::GetTOS(u8 *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_get_tos(m_hHandle, tos);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetMTU(u16 mtu) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetMTU(u16)", __LINE__, "[h=%d](MTU:%u)\n", m_hHandle, mtu);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_set_send_mtu(m_hHandle, mtu);
  if (rc != 0) return t.Exit(__LINE__, rc, ZRT_MNET_ERR_LIB);
  m_wMtu = mtu;
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::EnableVad(BOOL32 bEnable) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::EnableVad(BOOL32)", __LINE__, "[h=%d](bEnable:%u)\n", m_hHandle,
                 static_cast<unsigned>(bEnable));
  if (m_hHandle == -1 || m_ptSndWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  m_ptSndWrapper->m_dwVad = static_cast<u32>(bEnable);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::GetSndStatus(TSndStatus* s) {
  if (m_hHandle == -1 || s == nullptr) return ZRT_MNET_ERR_PARAM;
  s->m_byReserved1 = 0;
  s->m_dwReserved2 = 0;
  mnet_bw_cfg_t bw{};
  if (mnet_get_send_bandwidth(m_hHandle, &bw) != 0) return ZRT_MNET_ERR_LIB;
  u32 first = 0;
  std::memcpy(&first, &bw, sizeof(first));
  s->m_dwNetBand = first;
  s->m_dwReserved3 = 0;
  if (GetNetSndParam(&s->m_tSendAddr) != 0) return ZRT_MNET_ERR_LIB;
  s->m_dwSSRC = 0;
  s32 len = 4;
  if (mnet_get_send_sourceid(m_hHandle, reinterpret_cast<char*>(&s->m_dwSSRC), &len) != 0) return ZRT_MNET_ERR_LIB;
  return 0;
}

u16 CZrtMediaSndImpl::GetSndStatis(TSndStatis* s) {
  if (m_hHandle == -1 || s == nullptr) return ZRT_MNET_ERR_PARAM;
  mnet_statistic_t st{};
  if (mnet_get_statis(m_hHandle, &st) != 0) return ZRT_MNET_ERR_LIB;
  s->m_dwPackSendNum = st.send_packets;
  s->m_dwFrameNum = st.send_frames;
  s->m_dwPackLoseNum = st.send_lost;
  return 0;
}

u16 CZrtMediaSndImpl::GetAdvancedSndInfo(TAdvancedSndInfo& info) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::GetAdvancedSndInfo(TAdvancedSndInfo &)", __LINE__, "[h=%d]\n",
                 m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  info.m_dwReserved1 = 0;
  info.m_dwReserved2 = 0;
  info.m_wReserved3 = 0;
  u8 keys[3][MNET_CRYPT_KEY_MAX] = {};
  mnet_crypt_channel_cfg_t cfg{};
  mnet_crypt_stream_cfg_t* st[3] = {&cfg.rtp, &cfg.rtcp, &cfg.rtcpfb};
  for (int i = 0; i < 3; ++i) {
    st[i]->key.key = keys[i];
    st[i]->key.key_len = MNET_CRYPT_KEY_MAX;
  }
  BOOL32 on = 0;
  s32 rc = mnet_get_send_crypt_cfg(m_hHandle, &on, &cfg);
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
  info.m_bEncrypt = on;
  if (on != 0) info.m_wKeyLen = cfg.rtp.key.key_len;
  const size_t n = cfg.rtp.key.key_len < sizeof(info.m_abyKey) ? cfg.rtp.key.key_len : sizeof(info.m_abyKey);
  std::memcpy(info.m_abyKey, keys[0], n);
  info.m_byReserved5 = 0;
  info.m_dwReserved6 = 0;
  info.m_dwReserved7 = 0;
  std::memset(keys, 0, sizeof(keys));
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetAudioResend(BOOL32 bReSend, TMnetRtpMode) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetAudioResend(BOOL32, TMnetRtpMode)", __LINE__,
                 "[h=%d](bReSend=%d)\n", m_hHandle, bReSend);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_set_send_red(m_hHandle, bReSend, 127);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetReverseG7221c(BOOL32 bReverse) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetReverseG7221c(BOOL32)", __LINE__, "[h=%d](bReverse=%d)\n",
                 m_hHandle, bReverse);
  m_bReverseG7221c = static_cast<u32>(bReverse);
  return t.Exit(__LINE__, 0);
}

BOOL32 CZrtMediaSndImpl::GetReverseG7221c() {
  ZrtCallTrace t(this, "BOOL32 CZrtMediaSndImpl::GetReverseG7221c()", __LINE__, "[h=%d]\n", m_hHandle);
  t.Exit(__LINE__, 0);
  return static_cast<BOOL32>(m_bReverseG7221c);
}

u16 CZrtMediaSndImpl::EnableBwe(BOOL32 enable, TMnetBweCfg* cfg) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::EnableBwe(BOOL32, TMnetBweCfg *)", __LINE__, "[h=%d]\n",
                 m_hHandle);
  if (zrt_log_level() >= 5) {
    if (cfg != nullptr) {
      mnet_printf("[h=%d](enable=%u, max=%lu, min=%lu, start=%lu, share:%d, cbctx:%p, cbfunc:%p)\n", m_hHandle,
                  static_cast<unsigned>(enable), static_cast<unsigned long>(cfg->max),
                  static_cast<unsigned long>(cfg->min), static_cast<unsigned long>(cfg->start), cfg->share, cfg->cbctx,
                  reinterpret_cast<void*>(cfg->cbfunc));
    } else {
      mnet_printf("[h=%d](enable=%u)\n", m_hHandle, static_cast<unsigned>(enable));
    }
  }
  mnet_bwe_cfg_t c{};
  if (cfg != nullptr) {
    c.max = cfg->max;
    c.min = cfg->min;
    c.start = cfg->start;
    c.share = static_cast<u32>(cfg->share);
    c.cbctx = cfg->cbctx;
    c.cbfunc = cfg->cbfunc;
  }
  if (enable != 0) {
    if (cfg == nullptr || cfg->max == 0 || cfg->min == 0 || cfg->start == 0 || cfg->max < cfg->start ||
        cfg->min >= cfg->start || cfg->cbfunc == nullptr || cfg->share < 1 || cfg->share > 12) {
      return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
    }
  }
  const s32 rc = mnet_set_send_bwe(m_hHandle, enable, &c);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::GetBweStatus(u32* count, mnet_bwe_receiver_t* records) {
  if (m_hHandle == -1 || count == nullptr || *count == 0 || records == nullptr) return ZRT_MNET_ERR_PARAM;
  std::memset(records, 0, sizeof(*records) * *count);
  const s32 rc = mnet_get_send_bwe_status(m_hHandle, count, records);
  if (rc == -13) return ZRT_MNET_ERR_BWE_TABLE;
  if (rc != 0) {
    *count = 0;
    return ZRT_MNET_ERR_LIB;
  }
  return 0;
}

u16 CZrtMediaSndImpl::SetRtpExtId(TMnetRtpExtSet* set) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetRtpExtId(TMnetRtpExtSet *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_set_rtp_ext_id(m_hHandle, set);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::GetRtpExtId(TMnetRtpExtSet* set) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::GetRtpExtId(TMnetRtpExtSet *)", __LINE__, "[h=%d]\n", m_hHandle);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  const s32 rc = mnet_get_rtp_ext_id(m_hHandle, set);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::EnableRtpExStrip(BOOL32 enable) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::EnableRtpExStrip(BOOL32)", __LINE__, "[h=%d](enable=%d\n)",
                 m_hHandle, enable);
  const s32 rc = mnet_strip_rtp_ex(m_hHandle, enable);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::EnableKeepAlive(BOOL32 enable, TMnetNetParam param) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::EnableKeepAlive(BOOL32, TMnetNetParam)", __LINE__,
                 "[h=%d] enable=%d\n", m_hHandle, enable);
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  if (enable == 0) {
    return mnet_clear_keepalive_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP) != 0 ? t.Exit(__LINE__, ZRT_MNET_ERR_LIB)
                                                                               : t.Exit(__LINE__, 0);
  }
  dump_net_param(&param);
  mnet_netaddr_t local[2]{};
  mnet_netaddr_t a[10]{};
  mnet_netaddr_t b[10]{};
  if (!net_param_to_mnet_addrs(local, a, b, TRUE, param)) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  s32 n = 0;
  while (n < param.m_byNum && zrt_addr_is_set(param.RemoteNet[n].rtcp)) ++n;
  if (mnet_set_keepalive_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP, &local[1], &b[5], n) != 0) {
    (void)mnet_clear_keepalive_addr(m_hHandle, MNET_CHANNEL_SEND_RTCP);
    return t.Exit(__LINE__, ZRT_MNET_ERR_LIB);
  }
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::EnableFEC(BOOL32 bEnableFec) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::EnableFEC(BOOL32)", __LINE__, "[h=%d](bEnableFec=%d)\n",
                 m_hHandle, bEnableFec);
  if (m_hHandle == -1 || m_ptSndWrapper == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_NO_WRAPPER);
  if (mnet_is_audio_ptype(m_ptSndWrapper->m_byMediaType)) return t.Exit(__LINE__, 0);
  const s32 rc = mnet_enable_send_fec(m_hHandle, bEnableFec);
  if (rc == 0) return t.Exit(__LINE__, 0);
  return t.Exit(__LINE__, rc, rc == MNET_ENOTSUPP ? ZRT_MNET_ERR_FEC_UNSUPP : ZRT_MNET_ERR_PARAM);
}

u16 CZrtMediaSndImpl::SetConfMode(TMnetConfMode* mode) {
  static const char* const kSig = "virtual u16 CZrtMediaSndImpl::SetConfMode(TMnetConfMode *)";
  ZrtCallTrace t(this, kSig, __LINE__, "[h=%d] ()\n", m_hHandle);
  if (mode == nullptr) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  ZSND_I("[h=%d] (tCloudMode=%d tCallMode=%d tBufferMode=%d tOpaqueMode=%d dwTotalBW=%u tChannelType=%d)\n", m_hHandle,
         mode->tCloudMode, mode->tCallMode, mode->tBufferMode, mode->tOpaqueMode, mode->dwTotalBW, mode->tChannelType);
  const s32 rc = mnet_set_conf_mode(m_hHandle, mode->tCloudMode, mode->tCallMode, mode->tBufferMode, mode->tOpaqueMode,
                                    mode->dwTotalBW, mode->tChannelType);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetKeyFrameRequestCallback(PKeyFrameRequestCallback cb, void* ctx) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetKeyFrameRequestCallback(PKeyFrameRequestCallback, void *)",
                 __LINE__, "[h=%d] pCallback=0x%x\n", m_hHandle,
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(cb)));
  const s32 rc = mnet_set_keyframe_request_cb(m_hHandle, cb, ctx);
  return t.Exit(__LINE__, rc, 0);
}

u16 CZrtMediaSndImpl::SetSyncParam(TMnetSyncParam* param) {
  ZrtCallTrace t(this, "virtual u16 CZrtMediaSndImpl::SetSyncParam(TMnetSyncParam *)", __LINE__,
                 "[h=%d](m_achGroupId=%.255s)\n", m_hHandle, param != nullptr ? param->m_achGroupId : "(null)");
  if (m_hHandle == -1) return t.Exit(__LINE__, ZRT_MNET_ERR_PARAM);
  mnet_sync_cfg_t c{};
  if (param != nullptr) {
    c.type = 1;
    std::memcpy(c.sync_group_id, param->m_achGroupId, sizeof(c.sync_group_id));
    c.sync_group_id[sizeof(c.sync_group_id) - 1] = 0;
  }
  const s32 rc = mnet_set_sync_param(m_hHandle, &c);
  return rc != 0 ? t.Exit(__LINE__, rc, ZRT_MNET_ERR_PARAM) : t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetSrcAddr(TNetSession session) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::SetSrcAddr(TNetSession)", __LINE__, "[h=%d]\n", m_hHandle);
  if (zrt_log_level() >= 5) dump_net_addr(&session.addr);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::DealRtcpTimer() {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::DealRtcpTimer()", __LINE__, "[h=%d]\n", m_hHandle);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetFecPackLen(u16 len) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::SetFecPackLen(u16)", __LINE__, "[h=%d](wPackLen=%d)\n", m_hHandle, len);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetFecIntraFrame(BOOL32 intra) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::SetFecIntraFrame(BOOL32)", __LINE__, "[h=%d](bIntraFram=%d)\n", m_hHandle,
                 intra);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetFecMode(u8 algorithm) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::SetFecMode(u8)", __LINE__, "[h=%d](byAlgorithm=%d)\n", m_hHandle,
                 algorithm);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SetFecXY(s32 data, s32 crc) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::SetFecXY(s32, s32)", __LINE__, "[h=%d](nDataPackNum=%d, nCrcPackNum=%d)\n",
                 m_hHandle, data, crc);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::GetSendRtpStatus(TSendRtpStatus*) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::GetSendRtpStatus(TSendRtpStatus *)", __LINE__, "[h=%d]\n", m_hHandle);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SendRtcpStatisReq(u8*, u16 len, u32 ip, u16 port) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::SendRtcpStatisReq(u8 *, u16, u32, u16)", __LINE__,
                 "[h=%d](wLen=%d, dwTargetIp=0x%x, wTargetPort=%d)\n", m_hHandle, len, ip, port);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::SendRtcpECInfo(u8*, u16 len, u32 ip, u16 port) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::SendRtcpECInfo(u8 *, u16, u32, u16)", __LINE__,
                 "[h=%d](wLen=%d, dwTargetIp=0x%x, wTargetPort=%d)\n", m_hHandle, len, ip, port);
  return t.Exit(__LINE__, 0);
}

u16 CZrtMediaSndImpl::RecordFrame(BOOL32 data, BOOL32 info, u32 max_key) {
  ZrtCallTrace t(this, "u16 CZrtMediaSndImpl::RecordFrame(BOOL32, BOOL32, u32)", __LINE__,
                 "[h=%d](bFrameData=%d, bFrameInfo=%d, dwMaxKeyFrame=%u)\n", m_hHandle, data, info, max_key);
  return t.Exit(__LINE__, 0);
}

#undef ZSND_E
#undef ZSND_W
#undef ZSND_I
