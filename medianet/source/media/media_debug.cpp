// The media layer's debug command bodies: address and entry dumps, the
// simulated receive loss, the send bitrate switch, encryption from typed
// hex keys, the report command and the configuration folder.

#include "source/media/media_debug.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "common/mnet_log.h"
#include "common/mnet_slab.h"
#include "core/mnet_api.h"
#include "core/mnet_policy.h"
#include "hook/mnet_hook.h"
#include "hook/mnet_shell.h"
#include "qoe/mnet_qoe.h"
#include "source/adapter/mnet_nadp.h"
#include "source/common/mnet_print.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/transport/mnet_transport.h"
#include "source/transport/trans_udp_impl.h"

namespace media_debug {

constexpr s32 kMaxDumpRemotes = 8;

// Prints the local and the remote addresses of one channel of an entry.
void DumpAddrs(MNET_HANDLE handle, s32 kind, bool recv, const char* local_title, const char* remote_title) {
  mnet_netaddr_t local{};
  mnet_netaddr_t remotes[kMaxDumpRemotes] = {};
  s32 count = kMaxDumpRemotes;
  const s32 rc = recv ? mnet_get_recv_addr(handle, kind, &local, remotes, &count)
                      : mnet_get_send_addr(handle, kind, &local, remotes, &count);
  if (rc != 0) return;
  mnet_printf("%s", local_title);
  mnet_print_netaddr(&local);
  mnet_printf("%s", remote_title);
  if (count <= 0) {
    mnet_print_netaddr(nullptr);  // at least one line
    return;
  }
  for (s32 i = 0; i < count && i < kMaxDumpRemotes; ++i) mnet_print_netaddr(&remotes[i]);
}

void DumpChannel(const char* title, mnet_netchannel_t* ch) {
  mnet_nadp_t* nadp = ch != nullptr ? ch->nadp : nullptr;
  mnet_transport_t* t = ch != nullptr ? mnet_core_channel_of(ch)->transport : nullptr;
  mnet_printf("%s", title);
  mnet_printf("%s=%p adapter=%p transport=%p \n", ch != nullptr && ch->kind % 2 == 0 ? "fb_net" : "data_net",
              static_cast<void*>(ch), static_cast<void*>(nadp), static_cast<void*>(t));
  if (nadp != nullptr) nadp_dump(nadp);
  if (t != nullptr) transport_dump(t);
}

void DumpPools(mnet_mem_pool_t* pkt_pool, mnet_frame_pool_t* frame_pool) {
  mnet_printf("pkt pool----------\n");
  if (pkt_pool != nullptr) mnet_show_memory(pkt_pool, 1, 1);
  mnet_printf("frame pool----------\n");
  if (frame_pool != nullptr) mnet_show_memory(frame_pool, 1, 1);
}

// ---- simulated loss ----
bool LossArgumentsOk(u8 percent, u32 burst) {
  return percent >= 1 && percent <= 100 && 100 % percent == 0 && burst >= 1 && burst <= 100u / percent;
}

// ---- mnvs ----
std::atomic<u32> g_pause_first_ms{1000};
std::atomic<u32> g_pause_rate_ms{10000};
std::atomic<u32> g_pause_trace_ms{20000};

void Pause(u32 ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Banner(const char* name) { mnet_printf("*******************%s*******************\n", name); }
void BannerEnd(const char* name) { mnet_printf("*****************%s end*****************\n\n", name); }

// ---- configuration folder ----
constexpr size_t kConfigDirSize = 240;
std::mutex g_config_mu;
char g_config_dir[kConfigDirSize];

// Makes every missing folder of an absolute path (mode 0700): true when the
// whole path is a folder at the end.
bool MakeDirs(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace media_debug

namespace mdbg = media_debug;

// ---- address and entry dumps ----------------------------------------------------------

void mnet_dump_send_rtp_addr(MNET_HANDLE handle) {
  mdbg::DumpAddrs(handle, RTP_SEND_CHANNEL, false, "\tsend rtp local addr:", "\tsend rtp remote addr:");
}

void mnet_dump_send_fb_addr(MNET_HANDLE handle) {
  mdbg::DumpAddrs(handle, RTCP_SEND_CHANNEL, false, "\tsend rtcp local addr:", "\tsend rtcp remote addr:");
  mdbg::DumpAddrs(handle, RTCP_SEND_CHANNEL, true, "\trecv rtcp local addr:", "\trecv rtcp remote addr:");
}

void mnet_dump_recv_rtp_addr(MNET_HANDLE handle) {
  mdbg::DumpAddrs(handle, RTP_RECV_CHANNEL, true, "\trecv rtp local addr:", "\trecv rtp remote addr:");
}

void mnet_dump_recv_fb_addr(MNET_HANDLE handle) {
  mdbg::DumpAddrs(handle, RTCP_RECV_CHANNEL, false, "\tsend rtcp local addr:", "\tsend rtcp remote addr:");
  mdbg::DumpAddrs(handle, RTCP_RECV_CHANNEL, true, "\trecv rtcp local addr:", "\trecv rtcp remote addr:");
}

void mnet_entry_dump(MNET_HANDLE handle) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (entry == nullptr) return;
  mnet_printf("\nentry[%d] info ================================\n", handle);
  // The address dumps go through the handle API, which takes the entry's
  // lock itself: they run after this lock is released.
  const bool send = entry->send_packetizer != nullptr;
  mnet_os_rwlock_rdlock(entry->lock);
  mnet_printf("send endpoint id: rtp %llu, rtcp %llu\n", static_cast<unsigned long long>(entry->data_epid),
              static_cast<unsigned long long>(entry->fb_epid));
  if (entry->policy != nullptr) policy_print(entry->policy);
  if (send) {
    mnet_printf("send entry: enabled=%d remote_ptype=%u ref=%d\n", static_cast<int>(entry->send_started),
                entry->send_ptype, static_cast<int>(mnet_atomic_read(&entry->ref)));
    if (entry->send_media != nullptr) media_dump(entry->send_media);
    packetizer_dump(entry->send_packetizer);
    mdbg::DumpChannel("data net info --------------------------------\n", entry->send_rtp_channel);
  } else {
    mnet_printf("recv entry: enabled=%d remote_ptype=%u ref=%d\n", static_cast<int>(entry->recv_started),
                entry->recv_ptype, static_cast<int>(mnet_atomic_read(&entry->ref)));
    mnet_shell_dump_ptype_map(entry);
    if (entry->recv_media != nullptr) media_dump(entry->recv_media);
    if (entry->recv_packetizer != nullptr) packetizer_dump(entry->recv_packetizer);
    mdbg::DumpChannel("data net info --------------------------------\n", entry->recv_rtp_channel);
  }
  mnet_os_rwlock_unlock(entry->lock);
  if (send) {
    mnet_dump_send_rtp_addr(handle);
    mnet_os_rwlock_rdlock(entry->lock);
    mdbg::DumpChannel("fb net info --------------------------------\n", entry->send_rtcp_channel);
    mnet_os_rwlock_unlock(entry->lock);
    mnet_dump_send_fb_addr(handle);
    mnet_os_rwlock_rdlock(entry->lock);
    mdbg::DumpPools(entry->send_pkt_pool, entry->send_frame_pool);
    mnet_os_rwlock_unlock(entry->lock);
  } else {
    mnet_dump_recv_rtp_addr(handle);
    mnet_os_rwlock_rdlock(entry->lock);
    mdbg::DumpChannel("fb net info --------------------------------\n", entry->recv_rtcp_channel);
    mnet_os_rwlock_unlock(entry->lock);
    mnet_dump_recv_fb_addr(handle);
    mnet_os_rwlock_rdlock(entry->lock);
    mdbg::DumpPools(entry->recv_pkt_pool, entry->recv_frame_pool);
    mnet_os_rwlock_unlock(entry->lock);
    mnet_printf("qoe info --------------------------------\n");
    mnet_dump_qoe(handle);
  }
  mnet_put_entry(entry);
}

// ---- settings ---------------------------------------------------------------------------

void mnet_set_log_level(u8 module, u32 level) { mnet_log_set_global_level(module, level); }

// ---- simulated receive loss ---------------------------------------------------------------

s32 media_discard_cb(mnet_entry_t* entry, void* /*item*/, void* ext) {
  if (entry == nullptr || ext == nullptr) return MNET_EINVAL;
  media_discard_ext_t* d = static_cast<media_discard_ext_t*>(ext);
  if (d->percent == 0 || d->burst == 0) return 0;
  if (d->step == 0) {  // first packet
    d->step = static_cast<u8>(100u / d->percent);
    d->burst_len = 0;
    d->win_len = 0;
    d->win_start = 0;
    d->first_drop = 0;
    d->last_drop = 0;
    d->counter = 0;
  }
  const u64 n = d->counter;
  if (n == d->win_start + d->win_len) {
    const u32 b = static_cast<u32>(std::rand()) % d->burst + 1;
    d->burst_len = b;
    d->win_len = b * d->step;
    d->win_start = n + 1;
    d->last_drop = n + d->win_len;
    d->first_drop = d->last_drop - b + 1;
  }
  const u64 number = n + 1;
  d->counter = number;
  return number >= d->first_drop && number <= d->last_drop ? MNET_ECONSUMED : 0;
}

void set_recv_discard(MNET_HANDLE handle, u8 model, u8 percent, u32 burst, u32 hook_id) {
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (entry == nullptr) return;
  media_discard_ext_t* d = static_cast<media_discard_ext_t*>(std::calloc(1, sizeof(media_discard_ext_t)));
  if (d == nullptr) {
    mnet_printf("[set_recv_discard]mnet_zalloc for ext failed!\n");
    mnet_put_entry(entry);
    return;
  }
  if (hook_id > 8) {
    mnet_printf("hook_id error!\n");
    std::free(d);
    mnet_put_entry(entry);
    return;
  }
  d->head.hook_id = entry->send_packetizer != nullptr ? MNET_HOOK_SEND_PACKETIZER : MNET_HOOK_RECV_TRANSPORT;
  d->model = model;
  d->percent = percent;
  d->burst = burst;
  const bool registered = is_hook_registered(entry, &media_discard_cb, d) == 1;
  if (registered && model == 2 && percent == 0) {
    hook_unregister_func(entry, &media_discard_cb, d);
    std::free(d);
  } else if (!registered && model == 2 && mdbg::LossArgumentsOk(percent, burst)) {
    if (!hook_register_func(entry, &media_discard_cb, d)) std::free(d);
  } else {
    std::free(d);
  }
  mnet_put_entry(entry);
}

// ---- send bitrate --------------------------------------------------------------------------

void mnab_codec(MNET_HANDLE handle, u32 bitrate) {
  if (handle == 0) return;
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (entry == nullptr) {
    mnet_printf("[mnab_codec][h=%d]success\n", handle);
    return;
  }
  if (entry->send_packetizer == nullptr) {
    mnet_put_entry(entry);
    return;
  }
  mnet_os_rwlock_rdlock(entry->lock);
  const bool audio = (entry->send_media != nullptr && entry->send_media->cfg.audio) ||
                     (entry->recv_media != nullptr && entry->recv_media->cfg.audio);
  mnet_os_rwlock_unlock(entry->lock);
  if (!audio && mnet_set_send_bwe_bitrate(handle, bitrate) != 0) {
    mnet_put_entry(entry);
    return;
  }
  mnet_printf("[mnab_codec][h=%d]success\n", handle);
  mnet_put_entry(entry);
}

// ---- media encryption ------------------------------------------------------------------------

namespace media_debug {

struct SuiteRow {
  u8 cipher;
  u8 auth;
  u16 key_len;
  u16 key_bits;
  u16 auth_key_bits;
  u16 tag_bits;
};

// Index = suite id; key_len 0 marks a suite that is not offered.
constexpr SuiteRow kSuites[MNAC_SUITE_MAX + 1] = {
    {0, 0, 0, 0, 0, 0},         // 0
    {4, 0, 30, 128, 0, 0},      // 1 AES_ICM_128_NULL_AUTH
    {4, 7, 30, 128, 128, 32},   // 2 AES_ICM_128_HMAC_SHA1_32
    {4, 7, 30, 128, 128, 80},   // 3 AES_ICM_128_HMAC_SHA1_80
    {4, 0, 46, 256, 0, 0},      // 4 AES_ICM_256_NULL_AUTH
    {4, 7, 46, 256, 128, 32},   // 5 AES_ICM_256_HMAC_SHA1_32
    {4, 7, 46, 256, 128, 80},   // 6 AES_ICM_256_HMAC_SHA1_80
    {3, 7, 28, 128, 128, 64},   // 7 AES_GCM_128_8_AUTH
    {3, 7, 44, 256, 128, 64},   // 8 AES_GCM_256_8_AUTH
    {3, 7, 28, 128, 128, 128},  // 9 AES_GCM_128_16_AUTH
    {3, 7, 44, 256, 128, 128},  // 10 AES_GCM_256_16_AUTH
    {5, 0, 30, 128, 0, 0},      // 11 SM4_ICM_128_NULL_AUTH
    {5, 8, 30, 128, 128, 32},   // 12 SM4_ICM_HMAC_SM3_32
    {5, 8, 30, 128, 128, 80},   // 13 SM4_ICM_HMAC_SM3_80
    {5, 7, 30, 128, 128, 80},   // 14 SM4_ICM_HMAC_SHA1_80
    {6, 0, 30, 128, 0, 0},      // 15 SM1_ICM_128_NULL_AUTH
    {6, 8, 30, 128, 128, 32},   // 16 SM1_ICM_HMAC_SM3_32
    {6, 8, 30, 128, 128, 80},   // 17 SM1_ICM_HMAC_SM3_80
    {6, 7, 30, 128, 128, 80},   // 18 SM1_ICM_HMAC_SHA1_80
    {0, 0, 0, 0, 0, 0},         // 19 NULL_CIPHER_HMAC_SHA1_80: not offered
    {1, 0, 16, 128, 0, 0},      // 20 AES_CBC_128 (RTP only)
    {1, 0, 32, 256, 0, 0},      // 21 AES_CBC_256 (RTP only)
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
u8 HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<u8>(c - 'a' + 10);
  return static_cast<u8>(c - 'A' + 10);
}

// One pair as the "%2x" scan reads it: leading white space skipped, then up
// to the pair's end one or two hex digits. False when no digit is there.
bool ScanPair(const char* pair, u8* out) {
  size_t i = 0;
  while (i < 2 && (pair[i] == ' ' || pair[i] == '\t' || pair[i] == '\n' || pair[i] == '\r' || pair[i] == '\v' ||
                   pair[i] == '\f')) {
    ++i;
  }
  if (i >= 2 || !IsHexDigit(pair[i])) return false;
  u32 v = HexValue(pair[i]);
  if (i == 0 && IsHexDigit(pair[1])) v = v * 16 + HexValue(pair[1]);
  *out = static_cast<u8>(v & 0xFFu);
  return true;
}

struct ChannelSlot {
  const char* name;
  mnac_channel_key_t* key;
  mnet_crypt_stream_cfg_t* profile;
  bool rtp;
};

// The caller's key buffers of a read-back of the configuration in force.
struct ReadBack {
  u8 rtp[MNET_CRYPT_KEY_MAX];
  u8 rtcp[MNET_CRYPT_KEY_MAX];
  u8 rtcpfb[MNET_CRYPT_KEY_MAX];
};

void Wipe(void* p, size_t n) {
  volatile u8* b = static_cast<volatile u8*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

}  // namespace media_debug

s32 _mnac_hexkey_to_binkey(const char* text, u32 n, u8* out, u32 size) {
  if (text == nullptr || n == 0 || out == nullptr || size == 0) return 0;
  if (n % 2 != 0) {
    mnet_printf("[_mnac_hexkey_to_binkey]hexlen(%u) error, hexlen%%2 == 2\n", n);
    return 0;
  }
  u32 written = 0;
  for (u32 i = 0; i + 1 < n && written < size; i += 2) {
    u8 byte = 0;
    if (!mdbg::ScanPair(text + i, &byte)) {
      mnet_printf("[_mnac_hexkey_to_binkey]convert key error index:%u, %c%c\n", i, text[i], text[i + 1]);
      break;
    }
    out[written++] = byte;
  }
  return static_cast<s32>(written);
}

s32 mnac_fill_profile(u32 suite, BOOL32 rtp, MNET_HANDLE handle, u8* key, mnet_crypt_stream_cfg_t* out) {
  if (out == nullptr || suite > MNAC_SUITE_MAX || mdbg::kSuites[suite].key_len == 0) return MNET_EINVAL;
  *out = mnet_crypt_stream_cfg_t{};
  out->key.handle = handle;
  if ((suite == 20 || suite == 21) && !rtp) return MNET_OK;  // CBC suites protect RTP only
  const mdbg::SuiteRow& row = mdbg::kSuites[suite];
  out->pkt_type = (suite == 20 || suite == 21) ? MNET_CRYPT_PKT_H235 : MNET_CRYPT_PKT_SRTP;
  out->key.key_type = MNET_CRYPT_KEY_STATIC;
  out->key.key_len = row.key_len;
  out->key.key = key;
  out->cip_algo.algo_type = row.cipher;
  out->auth_algo.algo_type = row.auth;
  // The security front end takes the two key lengths in bytes.
  out->cip_key_len = static_cast<u16>(row.key_bits / 8);
  out->auth_key_len = static_cast<u16>(row.auth_key_bits / 8);
  out->auth_tag_len = row.tag_bits;
  return MNET_OK;
}

s32 mnac_one(MNET_HANDLE handle, u32 flags, mnac_keys_t* keys) {
  if (keys == nullptr) return 0;
  mnet_printf("[mnac_one]h:%d, enable:%x, suite(%u,%u,%u)\n", handle, flags, keys->rtp.suite, keys->rtcp.suite,
              keys->rtcpfb.suite);
  mnet_entry_t* entry = mnet_get_entry(handle);
  if (entry == nullptr) return 0;
  const bool send = entry->send_packetizer != nullptr;
  mnet_put_entry(entry);  // the handle API below takes its own references

  mnet_crypt_channel_cfg_t cfg{};
  cfg.init = 1;
  cfg.send = send ? TRUE : FALSE;
  cfg.rtp.key.handle = handle;
  cfg.rtcp.key.handle = handle;
  cfg.rtcpfb.key.handle = handle;
  mdbg::ChannelSlot slots[3] = {{"rtp", &keys->rtp, &cfg.rtp, true},
                                {"rtcp", &keys->rtcp, &cfg.rtcp, false},
                                {"rtcpfb", &keys->rtcpfb, &cfg.rtcpfb, false}};
  const BOOL32 enable = (flags & MNAC_FLAG_ENABLE) != 0 ? TRUE : FALSE;
  if (enable) {
    for (mdbg::ChannelSlot& s : slots) {
      if (mnac_fill_profile(s.key->suite, s.rtp, handle, s.key->key, s.profile) != MNET_OK) {
        mnet_printf("[mnac_one]config %s profile(%u) failed\n", s.name, s.key->suite);
        return 0;
      }
      if (s.key->key_len < s.profile->key.key_len) {
        mnet_printf("[mnac_one]%s profile(%u) keylen error in:%u, profile:%hu\n", s.name, s.key->suite,
                    s.key->key_len, s.profile->key.key_len);
        return 0;
      }
    }
  }
  s32 rc = 0;
  if ((flags & MNAC_FLAG_KEEP_DYN) != 0) {
    mdbg::ReadBack buffers{};
    mnet_crypt_channel_cfg_t old{};
    old.rtp.key.key = buffers.rtp;
    old.rtp.key.key_len = MNET_CRYPT_KEY_MAX;
    old.rtcp.key.key = buffers.rtcp;
    old.rtcp.key.key_len = MNET_CRYPT_KEY_MAX;
    old.rtcpfb.key.key = buffers.rtcpfb;
    old.rtcpfb.key.key_len = MNET_CRYPT_KEY_MAX;
    BOOL32 in_force = FALSE;
    rc = send ? mnet_get_send_crypt_cfg(handle, &in_force, &old) : mnet_get_recv_crypt_cfg(handle, &in_force, &old);
    if (rc != 0) {
      mnet_printf("[mnac_one]h:%d, get original config failed:%d\n", handle, rc);
      mdbg::Wipe(&buffers, sizeof(buffers));
      return 0;
    }
    if (enable && in_force) {
      const mnet_crypt_stream_cfg_t* olds[3] = {&old.rtp, &old.rtcp, &old.rtcpfb};
      for (int i = 0; i < 3; ++i) {
        if (olds[i]->key.key_type == MNET_CRYPT_KEY_DYNAMIC) {
          // The dynamic key material in force stays; the profile keeps its
          // own length and key bytes.
          const u16 len = slots[i].profile->key.key_len;
          u8* bytes = slots[i].profile->key.key;
          slots[i].profile->key = olds[i]->key;
          slots[i].profile->key.key_len = len;
          slots[i].profile->key.key = bytes;
          slots[i].profile->key.id = nullptr;
        } else {
          mnet_printf("[mnac_one]h:%d, %s key cfg(%hhu) is not dyn\n", handle, slots[i].name,
                      olds[i]->key.key_type);
        }
      }
      rc = send ? mnet_enable_send_crypt(handle, FALSE, &cfg) : mnet_enable_recv_crypt(handle, FALSE, &cfg);
      if (rc != 0) {
        mnet_printf("[mnac_one]h:%d, hold dyn key mode, disable crypt failed:%d\n", handle, rc);
        mdbg::Wipe(&buffers, sizeof(buffers));
        return 0;
      }
    }
    mdbg::Wipe(&buffers, sizeof(buffers));
  }
  rc = send ? mnet_enable_send_crypt(handle, enable, &cfg) : mnet_enable_recv_crypt(handle, enable, &cfg);
  if (rc != 0) {
    mnet_printf("[mnac_one]h:%d, re-set crypt failed:%d\n", handle, rc);
    return 0;
  }
  return 1;
}

// ---- the report command ---------------------------------------------------------------------

void mnet_print_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Y\n", &local);
  mnet_printf("%s", text);
}

void mnvs_set_pauses_ms(u32 first, u32 rate, u32 trace) {
  mdbg::g_pause_first_ms.store(first);
  mdbg::g_pause_rate_ms.store(rate);
  mdbg::g_pause_trace_ms.store(trace);
}

s32 mnvs() {
  mnet_printf("\nThis command will take about 30 seconds.\n");
  mdbg::Pause(mdbg::g_pause_first_ms.load());
  mnet_printf("\n\n************************************************************\n");
  mnet_printf("                      mnvs report begin                   \n");
  mnet_print_time();
  mnet_printf("------------------------------------------------------------\n\n");
  mdbg::Banner("mnhelp");
  mnhelp();
  mdbg::BannerEnd("mnhelp");
  mnet_printf("*********************mndg*******************\n");
  mndg();
  mnet_printf("*******************mndg end*****************\n\n");
  if (!mnet_shell_debug_mode()) return 0;

  struct Listing {
    const char* name;
    BOOL32 recv, send, onlystart;
  };
  const Listing listings[] = {{"mncl 1 0 1", 1, 0, 1}, {"mncl 0 1 1", 0, 1, 1}, {"mncl 1 0 0", 1, 0, 0},
                              {"mncl 0 1 0", 0, 1, 0}};
  for (const Listing& l : listings) {
    mdbg::Banner(l.name);
    mncl(l.recv, l.send, l.onlystart, 0);
    mdbg::BannerEnd(l.name);
  }
  mdbg::Banner("mnwc");
  mnwc(0);
  mdbg::BannerEnd("mnwc");
  mdbg::Banner("mndc");
  mndc(0);
  mdbg::BannerEnd("mndc");
  mdbg::Banner("mndt");
  mndt();
  mdbg::BannerEnd("mndt");
  mdbg::Banner("mnhr");
  mnhr(0, MNET_HOOK_RECV_FRAME, 0, 0, 1, 0, 0);
  mnhr(0, MNET_HOOK_SEND_FRAME, 0, 0, 1, 0, 0);
  mdbg::Pause(mdbg::g_pause_rate_ms.load());
  mnhu();
  mdbg::BannerEnd("mnhr");
  mdbg::Banner("mnhp");
  mnhp(0, 0, 0, 0, 0, 0);
  mnwl(-1, -1, 3087);
  mdbg::Pause(mdbg::g_pause_trace_ms.load());
  mnwl(-1, -1, 14);
  mnhu();
  mdbg::BannerEnd("mnhp");
  mnet_printf("\n\n------------------------------------------------------------\n");
  mnet_printf("                      mnvs report end                     \n");
  mnet_print_time();
  mnet_printf("************************************************************\n\n");
  const s32 slot = mnet_log_slot();
  mnet_printf("You can copy the log files mnet%d.log and mnet_engine%d.log to the\t\tdevelopers for further "
              "analysing.\n\n",
              slot, slot);
  mnet_shell_debug_mode_off();
  return 0;
}

// ---- configuration folder --------------------------------------------------------------------

const char* mnet_config_dir() {
  std::string path;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    path = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return nullptr;
    path = std::string(home) + "/.config";
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  path += "/orb/medianet";
  if (path.size() > mdbg::kConfigDirSize - 1) return nullptr;
  if (!mdbg::MakeDirs(path)) return nullptr;
  std::lock_guard<std::mutex> lock(mdbg::g_config_mu);
  if (std::strcmp(mdbg::g_config_dir, path.c_str()) != 0) {
    std::memcpy(mdbg::g_config_dir, path.c_str(), path.size() + 1);
  }
  return mdbg::g_config_dir;
}
