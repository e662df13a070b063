// The binding's shared helpers: call traces, SSRC choice, address
// conversion, the crypt-configuration builders, the wrapper debug filter,
// the parameter dumps and the small free functions of the unit.

#include <netinet/in.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "binding/zrtmedianetimpl.h"
#include "common/mnet_log.h"
#include "hook/mnet_shell.h"

namespace zrtmedianet_common {

constexpr u64 kOvertimeUs = 2000;

// The streams a selector names: RTP, RTCP, RTCP feedback.
struct Streams {
  mnet_crypt_stream_cfg_t* s[3] = {nullptr, nullptr, nullptr};
  bool any = false;
};
Streams Select(TMnetCryptCfg* cfg, s32 sel) {
  Streams out;
  switch (sel) {
    case 1:
      out.s[0] = &cfg->rtp;
      break;
    case 2:
      out.s[1] = &cfg->rtcp;
      break;
    case 3:
      out.s[2] = &cfg->rtcpfb;
      break;
    case 4:
      out.s[0] = &cfg->rtp;
      out.s[1] = &cfg->rtcp;
      break;
    case 5:
      out.s[0] = &cfg->rtp;
      out.s[1] = &cfg->rtcp;
      out.s[2] = &cfg->rtcpfb;
      break;
    default:
      break;
  }
  out.any = out.s[0] || out.s[1] || out.s[2];
  return out;
}

bool Usable(const TMnetCryptCfg* cfg) { return cfg != nullptr && cfg->init != 0; }

// Clears a stream's key configuration (key_type up to, not including, the
// cipher algorithm).
void ClearKey(mnet_crypt_stream_cfg_t* s) { s->key = mnet_crypt_key_cfg_t{}; }

void ToNetaddr(const sockaddr_storage& from, bool v6, mnet_netaddr_t* to) {
  std::memset(to, 0, sizeof(*to));
  if (v6) {
    to->type = MNET_NETADDR_IPV6;
    to->len = MNET_NETADDR_IPV6_LEN;
    std::memcpy(&to->addr, &from, sizeof(sockaddr_in6));
    reinterpret_cast<sockaddr_in6*>(&to->addr)->sin6_family = AF_INET6;
  } else {
    to->type = MNET_NETADDR_IPV4;
    to->len = MNET_NETADDR_IPV4_LEN;
    std::memcpy(&to->addr, &from, sizeof(sockaddr_in));
    reinterpret_cast<sockaddr_in*>(&to->addr)->sin_family = AF_INET;
  }
}

void DumpOne(const char* tag, const sockaddr_storage& a, bool last) {
  if (a.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
    const u8* b = reinterpret_cast<const u8*>(&in->sin_addr);
    mnet_printf("%s:ipv4=%u.%u.%u.%u port=%d%s", tag, b[0], b[1], b[2], b[3], ntohs(in->sin_port), last ? "\n" : "  ");
  } else {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a);
    const u8* b = in6->sin6_addr.s6_addr;
    mnet_printf(
        "%s:ipv6=%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x:%02x%02x port=%d flowinfo=%lu "
        "scope_id=%lu%s",
        tag, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15],
        ntohs(in6->sin6_port), static_cast<unsigned long>(in6->sin6_flowinfo),
        static_cast<unsigned long>(in6->sin6_scope_id), last ? "\n" : "  ");
  }
}

}  // namespace zrtmedianet_common

// ---- call traces --------------------------------------------------------------------
u32 mnet_wrapper_latency() { return mnet_shell_wrapper_check() != 0 ? 1u : 0u; }

u32 zrt_log_level() { return mnet_log_get_global_mask() & 0xFu; }

ZrtCallTrace::ZrtCallTrace(const void* obj, const char* sig, int line, const char* fmt, ...) : obj_(obj), sig_(sig) {
  if (mnet_wrapper_latency() != 0) {
    start_ = mnet_time_us();
    timed_ = true;
  }
  if (!mnet_log_mask_passes(mnet_log_get_global_mask(), MNET_LOG_WRAPPTR)) return;
  char args[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(args, sizeof(args), fmt, ap);
  va_end(ap);
  mnet_log(nullptr, MNET_LOG_WRAPPTR, "[o=0x%-8x][WRAPPTR]---> %s:%d %s",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(obj_)), sig_, line, args);
}

u16 ZrtCallTrace::Exit(int line, s32 shown, u16 result) {
  u64 lat = 0;
  if (timed_ && mnet_wrapper_latency() != 0) lat = mnet_time_us() - start_;
  if (shown != 0 && mnet_log_errortr_enabled()) {
    mnet_log(nullptr, MNET_LOG_ERRORTR, "[h=%-10d][ERRORTR] %s:%d ret=%d\n", -1, sig_, line, shown);
  }
  mnet_log(nullptr, MNET_LOG_WRAPPTR, "[o=0x%-8x][WRAPPTR]   <-%s:%d ret=%d %s lat=%llu %s\n",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(obj_)), sig_, line, shown, shown != 0 ? "[FAIL]" : "",
           static_cast<unsigned long long>(lat), lat > zrtmedianet_common::kOvertimeUs ? "[OVERTIME]" : "");
  return result;
}

// ---- the wrapper debug filter ---------------------------------------------------------
mnet_wrapper_filter_t mnet_wrapper_filter() {
  mnet_shell_hw_t hw{};
  mnet_shell_get_hw(&hw);
  mnet_wrapper_filter_t out;
  out.handle = hw.handle;
  out.send_or_recv = hw.send_or_recv;
  out.operate = hw.operate;
  out.audio_or_video = hw.audio_or_video;
  out.param = hw.param;
  out.log = hw.log;
  return out;
}

// ---- small helpers --------------------------------------------------------------------
void* zero_alloc(s32 size) {
  if (size <= 0) return nullptr;
  return calloc(1, static_cast<size_t>(size));
}

u32 atomic_add_fetch(u32* counter, u32 delta) { return __atomic_add_fetch(counter, delta, __ATOMIC_SEQ_CST); }

s32 set_log_path(const char* path) { return mnet_set_log_dir(path); }

__attribute__((weak)) void mnet_set_zero_raw_addr(mnet_netaddr_t* addr, u16 type, u16 length) {
  if (addr == nullptr) return;
  std::memset(addr, 0, sizeof(*addr));
  addr->type = type;
  addr->len = length;
  // The socket address keeps the family of its type, so the channel can tell
  // "any source of this family" from an unset address.
  if (type == MNET_NETADDR_IPV4) addr->addr.ss_family = AF_INET;
  if (type == MNET_NETADDR_IPV6) addr->addr.ss_family = AF_INET6;
}

// ---- SSRC choice ---------------------------------------------------------------------
s32 set_rtp_random_ssrc(MNET_HANDLE handle, BOOL32 bSend, u32 ssrc) {
  static const char* const kSig = "s32 set_rtp_random_ssrc(MNET_HANDLE, BOOL32, u32)";
  if (ssrc & 1u) return MNET_EINVAL;
  while (ssrc == 0) ssrc = static_cast<u32>(mnet_rand()) & ~1u;
  u8 bytes[4];
  std::memcpy(bytes, &ssrc, 4);
  s32 rc = bSend ? mnet_set_send_sourceid(handle, reinterpret_cast<char*>(bytes), 4)
                 : mnet_set_recv_sourceid(handle, reinterpret_cast<char*>(bytes), 4);
  if (rc != 0) {
    mnet_log(nullptr, MNET_LOG_ERROR, "[h=%-10d][ERROR  ] %s:%d %s failed ret = %d!\n", -1, kSig, __LINE__,
             bSend ? "mnet_set_send_sourceid" : "mnet_set_recv_sourceid", rc);
    return rc;
  }
  mnet_log(nullptr, MNET_LOG_INFO, bSend ? "[h=%-10d][INFO   ] %s:%d set snd[%d] data ssrc:%d\n"
                                         : "[h=%-10d][INFO   ] %s:%d set rcv[%d] data ssrc:%d\n",
           -1, kSig, __LINE__, handle, static_cast<s32>(ssrc));
  const u32 rtx = ssrc | 1u;
  std::memcpy(bytes, &rtx, 4);
  rc = bSend ? mnet_set_send_rtx_sourceid(handle, reinterpret_cast<char*>(bytes), 4)
             : mnet_set_recv_rtx_sourceid(handle, reinterpret_cast<char*>(bytes), 4);
  if (rc != 0) {
    mnet_log(nullptr, MNET_LOG_ERROR, "[h=%-10d][ERROR  ] %s:%d %s failed ret = %d!\n", -1, kSig, __LINE__,
             bSend ? "mnet_set_send_rtx_sourceid" : "mnet_set_recv_rtx_sourceid", rc);
    return rc;
  }
  return MNET_OK;
}

// ---- addresses --------------------------------------------------------------------------
bool zrt_addr_is_set(const sockaddr_storage& a) {
  if (a.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
    return in->sin_addr.s_addr != 0 && in->sin_port != 0;
  }
  if (a.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a);
    static const u8 kAny[16] = {};
    return std::memcmp(in6->sin6_addr.s6_addr, kAny, 16) != 0 && in6->sin6_port != 0;
  }
  return false;
}

BOOL32 net_param_to_mnet_addrs(mnet_netaddr_t local[2], mnet_netaddr_t first[10], mnet_netaddr_t second[10],
                               BOOL32 is_send, const TMnetNetParam& param) {
  using zrtmedianet_common::ToNetaddr;
  if (param.m_byNum > ZRT_MNET_MAX_REMOTES) return FALSE;
  // The set entries come first, for RTP and for RTCP separately.
  bool rtp_gap = false, rtcp_gap = false;
  for (u32 i = 0; i < param.m_byNum; ++i) {
    const bool rtp = zrt_addr_is_set(param.RemoteNet[i].rtp);
    const bool rtcp = zrt_addr_is_set(param.RemoteNet[i].rtcp);
    if (rtp && rtp_gap) return FALSE;
    if (rtcp && rtcp_gap) return FALSE;
    rtp_gap = rtp_gap || !rtp;
    rtcp_gap = rtcp_gap || !rtcp;
  }
  const sa_family_t family = param.LocalNet.rtp.ss_family;
  if (param.LocalNet.rtcp.ss_family != family) return FALSE;
  const bool v6 = family != AF_INET;
  if (is_send) {
    const u16 rtcp_port = v6 ? reinterpret_cast<const sockaddr_in6*>(&param.LocalNet.rtcp)->sin6_port
                             : reinterpret_cast<const sockaddr_in*>(&param.LocalNet.rtcp)->sin_port;
    if (rtcp_port == 0 || param.m_byNum < 1) return FALSE;
  } else if (param.m_byNum > 1) {
    return FALSE;
  }
  ToNetaddr(param.LocalNet.rtp, v6, &local[0]);
  ToNetaddr(param.LocalNet.rtcp, v6, &local[1]);
  for (u32 i = 0; i < param.m_byNum; ++i) {
    const TMnetRtpRtcpAddr& r = param.RemoteNet[i];
    if (r.rtp.ss_family != family || r.rtcp.ss_family != family) return FALSE;
    const bool rv6 = r.rtcp.ss_family == AF_INET6;
    if (is_send) {
      ToNetaddr(r.rtp, rv6, &first[i]);
      ToNetaddr(r.rtcp, rv6, &first[5 + i]);
      ToNetaddr(r.rtcp, rv6, &second[5 + i]);
    } else {
      ToNetaddr(r.rtp, rv6, &second[i]);
      ToNetaddr(r.rtcp, rv6, &second[5 + i]);
      ToNetaddr(r.rtcp, rv6, &first[5 + i]);
    }
  }
  return TRUE;
}

s32 set_entry_udp_addr(MNET_HANDLE handle, s32 channel, mnet_netaddr_t* local, mnet_netaddr_t* send_remotes,
                       mnet_netaddr_t* recv_remotes, s32 send_count, s32 recv_count) {
  if (mnet_set_netparam(handle, channel, MNET_NETPARAM_UDP) != 0) return MNET_EINVAL;
  return mnet_set_entry_addr(handle, channel, local, send_remotes, recv_remotes, send_count, recv_count);
}

bool zrt_addr_from_mnet(const mnet_netaddr_t& from, sockaddr_storage* to, bool with_family) {
  if (from.type == MNET_NETADDR_IPV4) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&from.addr);
    auto* out = reinterpret_cast<sockaddr_in*>(to);
    if (with_family) out->sin_family = AF_INET;
    out->sin_port = ntohs(in->sin_port);
    out->sin_addr = in->sin_addr;
    return true;
  }
  if (from.type == MNET_NETADDR_IPV6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&from.addr);
    auto* out = reinterpret_cast<sockaddr_in6*>(to);
    if (with_family) out->sin6_family = AF_INET6;
    out->sin6_port = ntohs(in6->sin6_port);
    out->sin6_addr = in6->sin6_addr;
    return true;
  }
  return false;
}

void dump_net_addr(const TMnetRtpRtcpAddr* addr) {
  if (addr == nullptr) return;
  const sa_family_t a = addr->rtp.ss_family, b = addr->rtcp.ss_family;
  if ((a == AF_INET && b == AF_INET) || (a == AF_INET6 && b == AF_INET6)) {
    zrtmedianet_common::DumpOne("rtp", addr->rtp, false);
    zrtmedianet_common::DumpOne("rtcp", addr->rtcp, true);
  } else {
    mnet_printf("rtp:ss_family=%d  rtcp:ss_family=%d", a, b);
  }
}

void dump_net_param(const TMnetNetParam* param) {
  if (param == nullptr || zrt_log_level() < 5) return;
  mnet_printf("m_byNum=%u\nLocalNet: ", param->m_byNum);
  dump_net_addr(&param->LocalNet);
  for (u32 i = 0; i < param->m_byNum && i < ZRT_MNET_MAX_REMOTES; ++i) {
    mnet_printf("RemoteNet[%d]: ", static_cast<int>(i));
    dump_net_addr(&param->RemoteNet[i]);
  }
}

// ---- crypt-configuration builders ---------------------------------------------------------
BOOL32 mnet_crypt_cfg_init(TMnetCryptCfg* cfg, u32 send) {
  if (cfg == nullptr) return FALSE;
  std::memset(cfg, 0, sizeof(*cfg));
  cfg->init = 1;
  cfg->send = static_cast<BOOL32>(send);
  return TRUE;
}

BOOL32 mnet_crypt_cfg_set_algo(TMnetCryptCfg* cfg, s32 sel, s32 algo, BOOL32 set_cip, BOOL32 set_auth) {
  if (!zrtmedianet_common::Usable(cfg) || sel < 0 || sel > 6 || algo < 0 || algo > 9) return FALSE;
  const auto st = zrtmedianet_common::Select(cfg, sel);
  for (auto* s : st.s) {
    if (s == nullptr) continue;
    if (set_cip) s->cip_algo.algo_type = static_cast<u8>(algo);
    if (set_auth) s->auth_algo.algo_type = static_cast<u8>(algo);
  }
  return st.any ? TRUE : FALSE;
}

BOOL32 mnet_crypt_cfg_set_cip_algo(TMnetCryptCfg* cfg, s32 sel, s32 algo) {
  return mnet_crypt_cfg_set_algo(cfg, sel, algo, TRUE, FALSE);
}

BOOL32 mnet_crypt_cfg_set_auth_algo(TMnetCryptCfg* cfg, s32 sel, s32 algo) {
  return mnet_crypt_cfg_set_algo(cfg, sel, algo, FALSE, TRUE);
}

BOOL32 mnet_crypt_cfg_set_key_bits(TMnetCryptCfg* cfg, s32 sel, s32 kind, BOOL32 set_cip, BOOL32 set_auth) {
  if (!zrtmedianet_common::Usable(cfg) || sel <= 0 || sel > 6 || (kind != 1 && kind != 2)) return FALSE;
  const u16 bits = kind == 1 ? 128 : 256;
  const auto st = zrtmedianet_common::Select(cfg, sel);
  for (auto* s : st.s) {
    if (s == nullptr) continue;
    if (set_cip) s->cip_key_len = bits;
    if (set_auth) s->auth_key_len = bits;
  }
  return st.any ? TRUE : FALSE;
}

BOOL32 mnet_crypt_cfg_set_key(TMnetCryptCfg* cfg, s32 sel, s32 key_type, u16 key_len, u8* key) {
  if (!zrtmedianet_common::Usable(cfg) || sel < 0 || sel > 6 || key_type < 0 || key_type > 4 ||
      key_len > MNET_CRYPT_KEY_MAX || (key_type == MNET_CRYPT_KEY_STATIC && key == nullptr)) {
    return FALSE;
  }
  for (auto* s : zrtmedianet_common::Select(cfg, sel).s) {
    if (s == nullptr) continue;
    s->key.key_type = static_cast<u8>(key_type);
    s->key.key_len = key_len;
    s->key.key = key;
  }
  return TRUE;
}

BOOL32 mnet_crypt_cfg_set_stream(TMnetCryptCfg* cfg, s32 sel, s32 key_type, u16 key_len, u8* key, s32 auth_kind,
                                 s32 cip_kind) {
  if (mnet_crypt_cfg_set_key(cfg, sel, key_type, key_len, key) && mnet_crypt_cfg_set_key_bits(cfg, sel, cip_kind, TRUE, FALSE) &&
      mnet_crypt_cfg_set_key_bits(cfg, sel, auth_kind, FALSE, TRUE)) {
    return TRUE;
  }
  if (cfg != nullptr) {
    zrtmedianet_common::ClearKey(&cfg->rtp);
    zrtmedianet_common::ClearKey(&cfg->rtcp);
  }
  return FALSE;
}

BOOL32 mnet_crypt_cfg_set_static_key(TMnetCryptCfg* cfg, s32 sel, u16 key_len, u8* key) {
  if (sel != 1) return FALSE;
  return mnet_crypt_cfg_set_key(cfg, 1, MNET_CRYPT_KEY_STATIC, key_len, key);
}

BOOL32 mnet_crypt_cfg_reserved_key(TMnetCryptCfg*, s32, u16, u8*) { return FALSE; }

BOOL32 mnet_crypt_cfg_set_rekey_mode(TMnetCryptCfg* cfg, s32 sel, s32 mode) {
  if (!zrtmedianet_common::Usable(cfg) || sel < 1 || sel > 5) return FALSE;
  for (auto* s : zrtmedianet_common::Select(cfg, sel).s) {
    if (s == nullptr) continue;
    if (s->key.key_type != MNET_CRYPT_KEY_DYNAMIC) return FALSE;
    s->key.mode = static_cast<u8>(mode);
  }
  return TRUE;
}

BOOL32 mnet_crypt_cfg_set_rekey_byid(TMnetCryptCfg* cfg, s32 sel, s32 intv_code, void* ctx, u16 idLen,
                                     mnet_rekey_alloc_cb alloc_cb, mnet_rekey_find_cb find_cb) {
  if (!zrtmedianet_common::Usable(cfg) || sel < 1 || sel > 5 || intv_code != 1 || ctx == nullptr ||
      alloc_cb == nullptr || find_cb == nullptr || idLen < 1 || idLen > MNET_CRYPT_KEY_ID_MAX) {
    return FALSE;
  }
  for (auto* s : zrtmedianet_common::Select(cfg, sel).s) {
    if (s == nullptr) continue;
    if (s->key.mode != MNET_REKEY_MODE_BY_ID) return FALSE;
    s->key.intv_code = static_cast<u8>(intv_code);
    s->key.idLen = idLen;
    s->key.lenAfterId = static_cast<u16>(s->auth_tag_len / 8);
    s->key.ctx = ctx;
    s->key.alloc_cb = alloc_cb;
    s->key.find_cb = find_cb;
    s->key.intv = 0;
  }
  return TRUE;
}

BOOL32 mnet_crypt_cfg_set_rekey_bysn(TMnetCryptCfg*, s32, void*, mnet_rekey_alloc_cb, mnet_rekey_find_cb) {
  return FALSE;
}

BOOL32 mnet_crypt_cfg_set_tag_bits(TMnetCryptCfg* cfg, s32 sel, s32 kind) {
  static const u16 kBits[] = {0, 0, 32, 64, 80, 128};
  if (!zrtmedianet_common::Usable(cfg) || sel < 0 || sel > 6 || kind < 1 || kind > 5) return FALSE;
  const auto st = zrtmedianet_common::Select(cfg, sel);
  for (auto* s : st.s) {
    if (s != nullptr) s->auth_tag_len = kBits[kind];
  }
  return st.any ? TRUE : FALSE;
}

BOOL32 mnet_crypt_cfg_set_pkt_type(TMnetCryptCfg* cfg, s32 sel, s32 pkt_type) {
  if (!zrtmedianet_common::Usable(cfg) || sel < 0 || sel > 6 || pkt_type < 0 || pkt_type > 4) return FALSE;
  const auto st = zrtmedianet_common::Select(cfg, sel);
  for (auto* s : st.s) {
    if (s != nullptr) s->pkt_type = static_cast<u8>(pkt_type);
  }
  return st.any ? TRUE : FALSE;
}

bool zrt_build_h235_static_cfg(TMnetCryptCfg* cfg, u32 send, u8* key, u16 key_len) {
  if (!mnet_crypt_cfg_init(cfg, send)) return false;
  mnet_crypt_cfg_set_pkt_type(cfg, 1, MNET_CRYPT_PKT_H235);
  mnet_crypt_cfg_set_cip_algo(cfg, 1, MNET_CRYPT_ALGORITHM_AES_CBC);
  return mnet_crypt_cfg_set_static_key(cfg, 1, key_len, key) != FALSE;
}

void zrt_dump_crypt_cfg(MNET_HANDLE handle, BOOL32 enable, const TMnetCryptCfg* cfg) {
  if (cfg != nullptr && cfg->rtp.key.key_type == MNET_CRYPT_KEY_DYNAMIC) sec_print_crypt_cfg(cfg, handle);
  if (zrt_log_level() < 5) return;
  if (cfg == nullptr) {
    mnet_printf("[h=%d] cfg is NULL\n", handle);
    return;
  }
  const mnet_crypt_stream_cfg_t* s[3] = {&cfg->rtp, &cfg->rtcp, &cfg->rtcpfb};
  mnet_printf(
      "[h=%d]enable=%lu init=%ld send=%ldrtp (key_len=%u key_type=%upkt_type=%u cip_algo=%u auth_algo=%u "
      "cip_key_len=%u auth_key_len=%u auth_tag_len=%u)\nrtcp (key_len=%u key_type=%u pkt_type=%u cip_algo=%u "
      "auth_algo=%u cip_key_len=%u auth_key_len=%u auth_tag_len=%u)\nrtcp feedback (key_len=%u key_type=%u "
      "pkt_type=%u cip_algo=%u auth_algo=%u cip_key_len=%u auth_key_len=%u auth_tag_len=%u)\n",
      handle, static_cast<unsigned long>(enable), static_cast<long>(cfg->init), static_cast<long>(cfg->send),
      s[0]->key.key_len, s[0]->key.key_type, s[0]->pkt_type, s[0]->cip_algo.algo_type, s[0]->auth_algo.algo_type,
      s[0]->cip_key_len, s[0]->auth_key_len, s[0]->auth_tag_len, s[1]->key.key_len, s[1]->key.key_type,
      s[1]->pkt_type, s[1]->cip_algo.algo_type, s[1]->auth_algo.algo_type, s[1]->cip_key_len, s[1]->auth_key_len,
      s[1]->auth_tag_len, s[2]->key.key_len, s[2]->key.key_type, s[2]->pkt_type, s[2]->cip_algo.algo_type,
      s[2]->auth_algo.algo_type, s[2]->cip_key_len, s[2]->auth_key_len, s[2]->auth_tag_len);
}

// ---- factories ---------------------------------------------------------------------------
CZrtMediaSnd* create_media_snd() { return new CZrtMediaSndImpl(); }

void destroy_media_snd(CZrtMediaSnd* snd) { delete snd; }

CZrtMediaRcv* create_media_rcv() { return new CZrtMediaRcvImpl(); }

void destroy_media_rcv(CZrtMediaRcv* rcv) {
  if (rcv == nullptr) return;
  (void)rcv->StopRcv();
  delete rcv;
}
