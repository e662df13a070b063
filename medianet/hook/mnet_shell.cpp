// The library's debug shell commands: registration, the hidden debug mode,
// the help text, the library-wide switches and the per-entry settings. The
// listings (mncl, mncs, printsock, the mndg dump...) are in
// mnet_shell_list.cpp.

#include "hook/mnet_shell.h"

#include <iconv.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "core/mnet_policy.h"
#include "core/mnet_task.h"
#include "hook/mnet_hook.h"
#include "hook/mnet_shell_internal.h"
#include "qoe/mnet_qoe.h"
#include "source/adapter/mnet_nadp.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/media_debug.h"
#include "source/media/mnet_media.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "source/packetizer/rtpv2/webrtc_rtp_check.h"
#include "source/transport/trans_udp_impl.h"
#include "zur/shell.h"

#ifndef MNET_BUILD_VERSION
#define MNET_BUILD_VERSION "orb-medianet"
#endif
#ifndef MNET_BUILD_CONFIG
#define MNET_BUILD_CONFIG "c++20 unity"
#endif
#ifndef MNET_BUILD_CONFIG_ENGINE
#define MNET_BUILD_CONFIG_ENGINE "OS=linux target_arch=x64 include_opus=0"
#endif
#ifndef MNET_BUILD_INFO
#define MNET_BUILD_INFO "medianet kit engine"
#endif

namespace mnet_shell_cmds {

// ---- library-wide settings ----
std::atomic<s32> g_pdinfo{0};
std::atomic<s32> g_send_discard_span{0};
std::atomic<s32> g_recv_discard_span{0};
std::atomic<u32> g_bw_ceiling_on{1};
std::atomic<u32> g_bw_ceiling{21};
std::atomic<u32> g_csum{0};
std::atomic<u32> g_srtp_share{0};
std::atomic<s32> g_jb_callback{1};
std::atomic<u32> g_wrapper_check{0};

std::mutex g_hw_mu;
// Before any mnhw: no handle, every direction, operation and media kind.
mnet_shell_hw_t g_hw{-1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};

std::atomic<mnet_shell_ptmap_set_fn> g_ptmap_set{nullptr};
std::atomic<mnet_shell_ptmap_dump_fn> g_ptmap_dump{nullptr};

std::atomic<bool> g_registered{false};

// ---- help ----
// The help of the older commands, kept in the code page the operators'
// consoles read (GBK); printed as UTF-8 where no converter is found.
const char* const kOldHelp[] = {
    "zrtmedianethelp ----显示medianet模块帮助信息\n",
    "pbinfos(BOOL32 bShowRcv, BOOL32 bShowSnd) ----显示收发entry基本信息\n",
    "pbinfo(BOOL32 bShowRcv, BOOL32 bShowSnd, s32 nId) ----显示entry[nId]的收发基本信息\n",
    "pdinfo(s32 nShowDebugInfo) --------\n",
    "    0 ----停止medianet模块所有hook调试\n",
    "    7 ----实时显示接收数据包信息\n",
    "    8 ----实时显示接收视频帧信息\n",
    "    13 ----实时显示接收音频帧信息\n",
    "    50 ----实时显示发送帧信息\n",
    "    52 ----实时显示发送数据包信息\n",
    "setdiscardspan(s32 nDiscardSpan) ----发送端模拟丢弃小包的步长间隔设置 \n",
    "setrcvdiscardspan(s32 nDiscardSpan) ----接收端模拟丢弃小包的步长间隔设置 \n",
    "printsock() ----收发端套接字基本信息\n",
};

// Prints a UTF-8 text in GBK.
void PrintGbk(const char* text) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    mnet_printf("%s", text);
    return;
  }
  char out[512];
  char* in = const_cast<char*>(text);
  size_t in_left = std::strlen(text);
  char* dst = out;
  size_t out_left = sizeof(out) - 1;
  const size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) {
    mnet_printf("%s", text);
    return;
  }
  *dst = '\0';
  mnet_printf("%s", out);
}

void PrintHelp() {
  PrintGbk("\n******** medianet模块调试命令 ********\n");
  mnet_printf("version=====================================\n");
  mnet_printf("build version: %s\n", MNET_BUILD_VERSION);
  mnet_printf("build config : %s\n", MNET_BUILD_CONFIG);
  mnet_printf("build config webrtc: %s\n", MNET_BUILD_CONFIG_ENGINE);
  mnet_printf("build info: %s\n", MNET_BUILD_INFO);
  mnet_printf("platform: zrt\n");
  mnet_printf("old=====================================\n");
  for (const char* line : kOldHelp) PrintGbk(line);
}

// ---- hooks ----
void ClearHooks(MNET_HANDLE h) {
  for (u32 id = 1; id <= 8; ++id) clear_hook(h, id);
}

// ---- mnac ----
// The configured default key into a channel record: true when there is one.
bool TakeDefaultKey(mnac_channel_key_t* out) {
  const u32 n = mnet_debug_default_key(out->key, MNAC_KEY_MAX);
  if (n == 0) return false;
  out->key_len = n;
  out->hex_len = 2 * n;
  return true;
}

// Reads one typed hex key into its channel record, or the configured
// default key when none is typed: 0, or -1 after the message when the key
// is no typed text, or missing without a default.
s32 TakeKey(const char* name, intptr_t arg, mnac_channel_key_t* out) {
  const char* text = mnet_shell_walk::TextArg(arg);
  if (text == nullptr) {
    if (arg == 0) {
      if (TakeDefaultKey(out)) {
        mnet_printf("[mnac]use default key for %s\n", name);
        return 0;
      }
      mnet_printf("[mnac]no %s key given and MNET_DEBUG_KEY not set: a key is a hex text typed in the shell\n",
                  name);
    } else {
      mnet_printf("[mnac]check your %s key input format: a key is a hex text typed in the shell\n", name);
    }
    return -1;
  }
  const size_t n = strnlen(text, 2 * MNAC_KEY_MAX + 1);
  if (n == 0 || n > 2 * MNAC_KEY_MAX) {
    mnet_printf("[mnac]check your %s key input format: 1..%u hex digits\n", name, 2 * MNAC_KEY_MAX);
    return -1;
  }
  out->hex_len = static_cast<u32>(n);
  out->key_len = static_cast<u32>(_mnac_hexkey_to_binkey(text, out->hex_len, out->key, MNAC_KEY_MAX));
  if (out->key_len * 2 != out->hex_len) {
    mnet_printf("[mnac]check your %s key input format: hex digits only\n", name);
    return -1;
  }
  return 0;
}

void PrintMnacHelp() {
  mnet_printf("[mnac]mnac handle, enableflag, rtpsid, rtcpsid, rtcpfbsid, rtphexkey, rtcphexkey, rtcpfbhexkey)\n");
  mnet_printf("handle:\n");
  mnet_printf("\t =  0 help\n");
  mnet_printf("\t >  0 set for one channel\n");
  mnet_printf("\t = -1 set for all channel\n");
  mnet_printf("suite id:\n");
  static const char* const kNames[] = {
      "MNET_CRYPT_AES_ICM_128_NULL_AUTH",     "MNET_CRYPT_AES_ICM_128_HMAC_SHA1_32",
      "MNET_CRYPT_AES_ICM_128_HMAC_SHA1_80",  "MNET_CRYPT_AES_ICM_256_NULL_AUTH",
      "MNET_CRYPT_AES_ICM_256_HMAC_SHA1_32",  "MNET_CRYPT_AES_ICM_256_HMAC_SHA1_80",
      "MNET_CRYPT_AES_GCM_128_8_AUTH",        "MNET_CRYPT_AES_GCM_256_8_AUTH",
      "MNET_CRYPT_AES_GCM_128_16_AUTH",       "MNET_CRYPT_AES_GCM_256_16_AUTH",
      "MNET_CRYPT_SM4_ICM_128_NULL_AUTH",     "MNET_CRYPT_SM4_ICM_HMAC_SM3_32",
      "MNET_CRYPT_SM4_ICM_HMAC_SM3_80",       "MNET_CRYPT_SM4_ICM_HMAC_SHA1_80",
      "MNET_CRYPT_SM1_ICM_128_NULL_AUTH",     "MNET_CRYPT_SM1_ICM_HMAC_SM3_32",
      "MNET_CRYPT_SM1_ICM_HMAC_SM3_80",       "MNET_CRYPT_SM1_ICM_HMAC_SHA1_80",
      "MNET_CRYPT_NULL_CIPHER_HMAC_SHA1_80",  "MNET_CRYPT_AES_CBC_128",
      "MNET_CRYPT_AES_CBC_256",
  };
  for (u32 i = 0; i < sizeof(kNames) / sizeof(kNames[0]); ++i) mnet_printf("\t%s = %u\n", kNames[i], i + 1);
}

void Wipe(void* p, size_t n) {
  volatile u8* b = static_cast<volatile u8*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

// ---- wrappers of commands whose bodies return nothing ----
int MndtCommand() {
  mndt();
  return 0;
}
int MnvsCommand() { return mnvs(); }

// ---- the command table ----
struct Command {
  const char* name;
  ZurCmdFunc func;
  const char* usage;
  bool engine_glue;  // registered by the engine glue's start-up (one entry each)
};

const Command kCommands[] = {
    {"zrtmedianethelp", ZUR_CMD_FN(&zrtmedianethelp), "zrtmedianethelp()", false},
    {"pdinfo", ZUR_CMD_FN(&pdinfo), "pdinfo(s32 nShowDebugInfo)", false},
    {"pbinfo", ZUR_CMD_FN(&pbinfo), "pbinfo(BOOL32 bShowRcv, BOOL32 bShowSnd, s32 nId)", false},
    {"pbinfos", ZUR_CMD_FN(&pbinfos), "pbinfos(BOOL32 bShowRcv, BOOL32 bShowSnd)", false},
    {"setdiscardspan", ZUR_CMD_FN(&setdiscardspan), "setdiscardspan(s32 nDiscardSpan)", false},
    {"setrcvdiscardspan", ZUR_CMD_FN(&setrcvdiscardspan), "setrcvdiscardspan(s32 nRcvDiscardSpan)", false},
    {"printsock", ZUR_CMD_FN(&printsock), "printsock()", false},
    {"mnhelp", ZUR_CMD_FN(&mnhelp), "mnhelp()", false},
    {"mncs_stat", ZUR_CMD_FN(&mncs_stat), "mncs_stat(MNET_HANDLE handle)", false},
    {"mnhp", ZUR_CMD_FN(&mnhp), "mnhp(MNET_HANDLE handle, u32 hook_id, u32 filter_flag, u32 filter_size)", false},
    {"mnhr", ZUR_CMD_FN(&mnhr),
     "void mnhr(MNET_HANDLE handle, u32 hook_id, u32 print_flag, u32 filter_flag, u32 period, u32 bitrate)", false},
    {"mnhf", ZUR_CMD_FN(&mnhf),
     "mnhf(MNET_HANDLE handle, u32 hook_id, BOOL32 save, BOOL32 raw, char* file_path, BOOL32 enable, char "
     "*ref_file_path, u8 pt)",
     false},
    {"mnhu", ZUR_CMD_FN(&mnhu), "mnhu()", false},
    {"mnhw", ZUR_CMD_FN(&mnhw),
     "MNET_HANDLE handle, u32 send_or_recv, u32 operate, u32 audio_or_video, u32 param, BOOL32 log", false},
    {"mnhd", ZUR_CMD_FN(&mnhd), "mnhd(MNET_HANDLE handle, u32 hook_id, u8 discardspan)", false},
    {"mncl", ZUR_CMD_FN(&mncl), "mncl(BOOL32 recv, BOOL32 send, BOOL32 onlystart, BOOL32 summary)", false},
    {"mncs", ZUR_CMD_FN(&mncs), "mncs(MNET_HANDLE handle)", false},
    {"mncc_epid", ZUR_CMD_FN(&mncc_epid), "mncc_epid(MNET_HANDLE handle, char* e164, u16 streamid)", false},
    {"mncc_mtu", ZUR_CMD_FN(&mncc_mtu), "mncc_mtu(MNET_HANDLE handle, u16 mtu)", false},
    {"mncc_confmod", ZUR_CMD_FN(&mncc_confmod),
     "void mncc_confmod(MNET_HANDLE handle, u32 cloud_mode, u32 call_mode, u32 buffer_mode, u32 burst_mode, u32 "
     "total_bw, u32 channel_type)",
     false},
    {"mncd", ZUR_CMD_FN(&mncd), "void mncd(MNET_HANDLE handle)", false},
    {"mnll", ZUR_CMD_FN(&mnll), "mnll(MNET_HANDLE handle, u8 module, u32 level)", false},
    {"mnld", ZUR_CMD_FN(&mnld), "mnld(MNET_HANDLE handle, u32 dst)", false},
    {"mnld_print", ZUR_CMD_FN(&mnld_print), "mnld_print(u32 dst)", false},
    {"mnld_print_error", ZUR_CMD_FN(&mnld_print_error), "mnld_print_error(u32 dst)", false},
    {"mnlt", ZUR_CMD_FN(&mnlt), "mnlt()", false},
    {"mnle", ZUR_CMD_FN(&mnle), "mnle(BOOL32 enable)", false},
    {"mnwc", ZUR_CMD_FN(&mnwc), "mnwc(u32 print_flag)", true},
    {"mnwl", ZUR_CMD_FN(&mnwl), "mnwl(s32 engine, s32 channel, u32 level)", true},
    {"mnwd", ZUR_CMD_FN(&mnwd), "mnwd(s32 trace_dst)", true},
    {"mnwt", ZUR_CMD_FN(&mnwt), "mnwt()", true},
    {"mnwg", ZUR_CMD_FN(&mnwg), "mnwg()", true},
    {"mncc_timeout", ZUR_CMD_FN(&mncc_timeout), "mncc_timeout(u64 timeout)", false},
    {"mnvi_fixvideotsbymarker", ZUR_CMD_FN(&mnvi_fixvideotsbymarker), "mnvi_fixvideotsbymarker(BOOL32 enable)",
     false},
    {"mnvi_simulatevideotsbymarker", ZUR_CMD_FN(&mnvi_simulatevideotsbymarker),
     "mnvi_simulatevideotsbymarker(BOOL32 enable, u32 fps)", false},
    {"mnsl", ZUR_CMD_FN(&mnsl), "mnsl(MNET_HANDLE handle, u8 model, u8 percent, u32 burst)", false},
    {"mnse", ZUR_CMD_FN(&mnse), "mnse(MNET_HANDLE handle, u32 error_type, u32 flag)", false},
    {"mnaj", ZUR_CMD_FN(&mnaj), "mnaj(u32 handle, u32 anti_jitter_version)", false},
    {"mnaj_maxdelay", ZUR_CMD_FN(&mnaj_maxdelay), "mnaj_maxdelay(u32 handle, u8 policy, u32 softlimit, u32 hardlimit)",
     false},
    {"mnas", ZUR_CMD_FN(&mnas), "void mnas(BOOL32 enable)", false},
    {"mnas_grpid", ZUR_CMD_FN(&mnas_grpid), "void mnas_grpid(MNET_HANDLE handle, u32 type, char cstr[])", false},
    {"mnaq", ZUR_CMD_FN(&mnaq), "void mnaq(MNET_HANDLE handle, BOOL32 skip_aqos_force, u32 bandwidth)", false},
    {"mnaq_tos", ZUR_CMD_FN(&mnaq_tos), "void mnaq_tos(MNET_HANDLE handle, u8 tos)", false},
    {"mnaq_maxdelay", ZUR_CMD_FN(&mnaq_maxdelay), "void mnaq_maxdelay(MNET_HANDLE handle, u32 warndelay, u32 maxdelay)",
     false},
    {"mnaq_vbr", ZUR_CMD_FN(&mnaq_vbr), "void mnaq_vbr(MNET_HANDLE handle, s32 vbr_mode, u32 vbr_ratio)", false},
    {"mnaq_vbrprotect", ZUR_CMD_FN(&mnaq_vbrprotect), "void mnaq_vbrprotect(BOOL32 vbr_protect)", false},
    {"mnaq_vbrceiling", ZUR_CMD_FN(&mnaq_vbrceiling), "void mnaq_vbrceiling(BOOL32 enable, u32 bw_ceiling)", false},
    {"mnar", ZUR_CMD_FN(&mnar), "void mnar(MNET_HANDLE handle, BOOL32 enable, u32 nack_mode)", false},
    {"mnad", ZUR_CMD_FN(&mnad), "void mnad(MNET_HANDLE handle, u8 key, u16 time_ms, u8 level)", false},
    {"mnab", ZUR_CMD_FN(&mnab), "mnab(MNET_HANDLE handle, BOOL32 enable)", false},
    {"mnab_send", ZUR_CMD_FN(&mnab_send), "mnab(MNET_HANDLE handle, BOOL32 enable, u32 start_br, u32 max_br, u32 min_br)",
     false},
    {"mnab_codec", ZUR_CMD_FN(&mnab_codec_cmd), "mnab(MNET_HANDLE handle, u32 codec_br)", false},
    {"mnam", ZUR_CMD_FN(&mnam), "mnam(MNET_HANDLE handle, BOOL32 enable, u32 count)", false},
    {"mnak", ZUR_CMD_FN(&mnak), "mnak(MNET_HANDLE)", false},
    {"mnak_ratelimit", ZUR_CMD_FN(&mnak_ratelimit), "mnak_ratelimit(u32 reqPeriod, u32 rspPeriod)", false},
    {"mnak_type", ZUR_CMD_FN(&mnak_type), "mnak_type(handle, type)", false},
    {"mnaf_send", ZUR_CMD_FN(&mnaf_send),
     "mnaf_send(MNET_HANDLE handle, BOOL32 enable, u32 droprate, u32 overhead, u32 burstlen, u32 delay)", false},
    {"mnaf", ZUR_CMD_FN(&mnaf), "mnaf(MNET_HANDLE handle, BOOL32 enable)", false},
    {"mnaf_fs", ZUR_CMD_FN(&mnaf_fs), "mnaf_fs(BOOL32 enable)", false},
    {"mnaf_mp", ZUR_CMD_FN(&mnaf_mp), "mnaf_mp(BOOL32 enable, BOOL32 decodable_only)", false},
    {"mnaf_csum", ZUR_CMD_FN(&mnaf_csum), "mnaf_csum(BOOL32 enable)", false},
    {"mnac", ZUR_CMD_FN(&mnac), "mnac(MNET_HANDLE handle, BOOL32 enable, u32 cryptSuit, u32 keyLen, char * key)",
     false},
    {"mnac_share", ZUR_CMD_FN(&mnac_share), "mnac_share(int enable)", false},
    {"mndg", ZUR_CMD_FN(&mndg), "mndg()", false},
    {"mndc", ZUR_CMD_FN(&mndc), "mndc(MNET_HANDLE handle)", false},
    {"mndt", ZUR_CMD_FN(&MndtCommand), "mndt()", false},
    {"mnvd", ZUR_CMD_FN(&mnvd), "mnvd(MNET_HANDLE handle, BOOL32 enable)", false},
    {"mnvc", ZUR_CMD_FN(&mnvc), "mnvc(BOOL32 enable)", false},
    {"mnct_affinity", ZUR_CMD_FN(&mnct_affinity), "mnct_affinity(BOOL32 enable)", false},
    {"mnvi", ZUR_CMD_FN(&mnvi), "mnvi(MNET_HANDLE handle, BOOL32 strip_ex)", false},
    {"mnvi_ptmap", ZUR_CMD_FN(&mnvi_ptmap), "mnvi_ptmap(MNET_HANDLE handle, BOOL32 is_send, BOOL32 lcl, u32 rmt)",
     false},
    {"mnvs", ZUR_CMD_FN(&MnvsCommand), "mnvs() -- This command will run about 30 seconds.", false},
    {"mnvl_wrapper", ZUR_CMD_FN(&mnvl_wrapper), "mnvl_wrapper(BOOL32 wrapper)", false},
    {"mnvl_callback", ZUR_CMD_FN(&mnvl_callback), "mnvl_callback(s32 enable)", false},
    {"mnpq", ZUR_CMD_FN(&mnpq), "mnpq(MNET_HANDLE handle, BOOL32 enable)", false},
    {"mnpq_interval", ZUR_CMD_FN(&mnpq_interval), "mnpq_interval(u32 interval)", false},
};

constexpr u32 kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);
static_assert(kCommandCount == 76, "the library offers 76 shell commands");

}  // namespace mnet_shell_cmds

namespace shc = mnet_shell_cmds;
namespace shw = mnet_shell_walk;

const char* mnet_shell_walk::TextArg(intptr_t value) {
  if (value == 0 || !ZurCmdArgIsText(value)) return nullptr;
  return reinterpret_cast<const char*>(value);
}

// ---- registration -------------------------------------------------------------------

void mnet_reg_debug_commands() {
  // Core files are never written; the switch only reports that.
  const char* core = std::getenv("MNET_GENERATE_CORE");
  if (std::atoi(core != nullptr ? core : "1") != 0) mnvc(1);
  // The binding's latency checks are on from every start.
  mnhw(0, 2, 10, 0, 0, 0);
  mnvl_wrapper(1);
  mnet_log_set_debug_mode_query(&mnet_shell_debug_mode);
  if (shc::g_registered.exchange(true)) return;
  for (const shc::Command& c : shc::kCommands) {
    // The engine glue registers its own five commands when it starts.
    if (c.engine_glue) continue;
    ZurRegCommand(c.name, c.func, c.usage);
  }
}

u32 mnet_shell_command_count() { return shc::kCommandCount; }

const char* mnet_shell_command_name(u32 index) {
  return index < shc::kCommandCount ? shc::kCommands[index].name : nullptr;
}

// ---- debug mode ---------------------------------------------------------------------

BOOL32 mnet_shell_debug_mode() { return mnet_debug_unlocked(); }
void mnet_shell_debug_mode_off() { mnet_debug_lock(); }

// ---- settings -----------------------------------------------------------------------

s32 mnet_shell_pdinfo_kind() { return shc::g_pdinfo.load(); }
s32 mnet_shell_send_discard_span() { return shc::g_send_discard_span.load(); }
s32 mnet_shell_recv_discard_span() { return shc::g_recv_discard_span.load(); }
BOOL32 mnet_shell_bw_ceiling_on() { return shc::g_bw_ceiling_on.load() != 0 ? TRUE : FALSE; }
u32 mnet_shell_bw_ceiling_mbps() { return shc::g_bw_ceiling.load(); }
BOOL32 mnet_shell_csum() { return shc::g_csum.load() != 0 ? TRUE : FALSE; }
BOOL32 mnet_shell_srtp_share() { return shc::g_srtp_share.load() != 0 ? TRUE : FALSE; }
s32 mnet_shell_jb_callback_check() { return shc::g_jb_callback.load(); }
BOOL32 mnet_shell_wrapper_check() { return shc::g_wrapper_check.load() != 0 ? TRUE : FALSE; }

void mnet_shell_get_hw(mnet_shell_hw_t* out) {
  if (out == nullptr) return;
  std::lock_guard<std::mutex> lock(shc::g_hw_mu);
  *out = shc::g_hw;
}

void mnet_shell_set_ptmap_ops(mnet_shell_ptmap_set_fn set, mnet_shell_ptmap_dump_fn dump) {
  shc::g_ptmap_set.store(set);
  shc::g_ptmap_dump.store(dump);
}

void mnet_shell_dump_ptype_map(const mnet_entry_t* entry) {
  const mnet_shell_ptmap_dump_fn dump = shc::g_ptmap_dump.load();
  if (entry != nullptr && dump != nullptr) dump(static_cast<MNET_HANDLE>(entry->handle));
}

MNET_HANDLE mnet_shell_next_handle(MNET_HANDLE from) {
  const s32 size = mnet_handle_table_size();
  for (MNET_HANDLE h = from < 1 ? 1 : from; h < size; ++h) {
    mnet_entry_t* e = mnet_get_entry(h);
    if (e != nullptr) {
      mnet_put_entry(e);
      return h;
    }
  }
  return -1;
}

// ---- help and debug mode commands -----------------------------------------------------

int zrtmedianethelp() {
  shc::PrintHelp();
  return 0;
}

int mnhelp() {
  mnet_debug_arm();
  shc::PrintHelp();
  return 0;
}

// ---- hook commands ----------------------------------------------------------------------

int pdinfo(s32 kind) {
  if (kind != 0 && kind != 7 && kind != 8 && kind != 13 && kind != 50 && kind != 52) {
    mnet_printf("pdinfo %d not supported.\n", kind);
    return 0;
  }
  mnhu();
  shw::Each(0, [kind](MNET_HANDLE h, mnet_entry_t* e) {
    switch (kind) {
      case 7:
        if (shw::IsRecv(e)) show_recv_rtp_data(h, MNET_HOOK_RECV_TRANSPORT, TRUE);
        break;
      case 8:
        if (shw::IsRecv(e) && shw::IsVideo(e)) show_video_data(h, MNET_HOOK_RECV_FRAME, TRUE);
        break;
      case 13:
        if (shw::IsRecv(e)) show_audio_data(h, MNET_HOOK_RECV_FRAME, TRUE);
        break;
      case 50:
        if (shw::IsSend(e)) show_data(h, MNET_HOOK_SEND_FRAME, TRUE, 0, 0, 0, 0);
        break;
      case 52:
        if (shw::IsSend(e)) show_data(h, MNET_HOOK_SEND_ADAPTER, TRUE, 0, 0, 0, 0);
        break;
      default:
        break;
    }
  });
  shc::g_pdinfo.store(kind);
  hook_set_default_display(kind);  // entries made later get the same display
  return 0;
}

namespace mnet_shell_cmds {

// Replaces the discard hooks of one side's entries with the new span.
void ReplaceDiscardSpan(bool send, s32 span) {
  shw::Each(0, [send, span](MNET_HANDLE h, mnet_entry_t* e) {
    if (send ? !shw::IsSend(e) : shw::IsSend(e)) return;
    const u32 point = send ? MNET_HOOK_SEND_PACKETIZER : MNET_HOOK_RECV_TRANSPORT;
    set_discard_span(h, 0, point);
    if (span > 0) set_discard_span(h, static_cast<u32>(span), point);
  });
}

}  // namespace mnet_shell_cmds

int setdiscardspan(s32 span) {
  if (span == shc::g_send_discard_span.load()) return 0;
  shc::ReplaceDiscardSpan(true, span);
  shc::g_send_discard_span.store(span);
  hook_set_default_discard_span(static_cast<u32>(span < 0 ? 0 : span),
                                static_cast<u32>(shc::g_recv_discard_span.load() < 0 ? 0 : shc::g_recv_discard_span.load()));
  return 0;
}

int setrcvdiscardspan(s32 span) {
  if (span == shc::g_recv_discard_span.load()) return 0;
  shc::ReplaceDiscardSpan(false, span);
  shc::g_recv_discard_span.store(span);
  hook_set_default_discard_span(static_cast<u32>(shc::g_send_discard_span.load() < 0 ? 0 : shc::g_send_discard_span.load()),
                                static_cast<u32>(span < 0 ? 0 : span));
  return 0;
}

int mnhp(MNET_HANDLE handle, u32 hook_id, u32 filter_flag, u32 filter_size, u32 stop, u32 filter_id) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) {
    if (hook_id == 0) {
      for (u32 id = 1; id <= 8; ++id) show_data(h, id, TRUE, 0, 0, 0, 0);
    } else {
      show_data(h, hook_id, TRUE, filter_flag, filter_size, stop & 0xFFu, static_cast<u16>(filter_id));
    }
  });
  return 0;
}

int mnhr(MNET_HANDLE handle, u32 hook_id, u32 print_flag, u32 filter_flag, u32 period, u32 bitrate, u32 fps) {
  const u32 seconds = period == 0 ? 1 : period;
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (print_flag == 1 && !shw::IsAudio(e)) return;
    if (print_flag == 2 && !shw::IsVideo(e)) return;
    show_rate(h, hook_id, seconds, TRUE, filter_flag, bitrate, fps);
  });
  return 0;
}

int mnhf(MNET_HANDLE handle, u32 hook_id, BOOL32 save, BOOL32 raw, intptr_t file_name, BOOL32 enable,
         intptr_t ref_file_name, u32 pt) {
  // Files are base names inside the debug folder, typed as texts.
  const char* name = shw::TextArg(file_name);
  char path[128];
  if (name == nullptr || hook_debug_path(name, path, sizeof(path)) != 0) {
    mnet_printf("[mnhf]file name must be a base name typed as text; files live in %s\n", hook_debug_dir());
    return 0;
  }
  if (save) {
    save_data(handle, hook_id, raw ? 1u : 0u, name, enable);
    return 0;
  }
  const char* ref = shw::TextArg(ref_file_name);
  if (ref_file_name != 0 && (ref == nullptr || hook_debug_path(ref, path, sizeof(path)) != 0)) {
    mnet_printf("[mnhf]reference file name must be a base name typed as text; files live in %s\n",
                hook_debug_dir());
    return 0;
  }
  inject_data(handle, hook_id, raw ? 1u : 0u, name, enable, ref, static_cast<u8>(pt));
  return 0;
}

int mnhu() {
  shw::Each(0, [](MNET_HANDLE h, mnet_entry_t*) { shc::ClearHooks(h); });
  return 0;
}

int mnhw(MNET_HANDLE handle, u32 send_or_recv, u32 operate, u32 audio_or_video, u32 param, BOOL32 log) {
  std::lock_guard<std::mutex> lock(shc::g_hw_mu);
  shc::g_hw = mnet_shell_hw_t{handle, send_or_recv, operate, audio_or_video, param, log};
  return 0;
}

int mnhd(MNET_HANDLE handle, u32 hook_id, u32 discard_span) {
  const u32 span = discard_span & 0xFFu;
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) { set_discard_span(h, span, hook_id); });
  return 0;
}

int mnsl(MNET_HANDLE handle, u32 hook_id, u32 model, u32 percent, u32 /*burst*/) {
  const u8 m = static_cast<u8>(model);
  const u8 p = static_cast<u8>(percent);
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) {
    if (m == 1) {
      set_discard_span(h, p, hook_id);
    } else if (m == 2) {
      set_recv_discard(h, 2, p, 1, hook_id);
    }
  });
  return 0;
}

// ---- entry settings -------------------------------------------------------------------------

int mncc_epid(MNET_HANDLE, intptr_t, u32) { return 0; }

int mncc_mtu(MNET_HANDLE handle, u32 mtu) {
  mnet_entry_t* e = mnet_get_entry(handle);
  s32 rc = MNET_EINVAL;
  if (e != nullptr) {
    rc = shw::IsSend(e) ? mnet_set_send_mtu(handle, static_cast<u16>(mtu)) : MNET_EINVAL;
    mnet_put_entry(e);
  }
  if (rc != 0 && mnet_log_errortr_enabled()) {
    mnet_log(nullptr, MNET_LOG_ERRORTR, "[h=%-10d][ERRORTR] %s:%d ret=%d\n", handle, "void mncc_mtu(MNET_HANDLE, u16)",
             __LINE__, rc);
  }
  return 0;
}

int mncc_confmod(MNET_HANDLE handle, u32 cloud_mode, u32 call_mode, u32 buffer_mode, u32 burst_mode, u32 total_bw,
                 u32 channel_type) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) {
    mnet_set_conf_mode(h, static_cast<s32>(cloud_mode), static_cast<s32>(call_mode), static_cast<s32>(buffer_mode),
                       static_cast<s32>(burst_mode), total_bw, static_cast<s32>(channel_type));
  });
  return 0;
}

int mncd(MNET_HANDLE handle) {
  shw::Each(handle, [](MNET_HANDLE h, mnet_entry_t*) {
    s32 cloud = 0, call = 0, buffer = 0, burst = 0, channel = 0;
    u32 bw = 0;
    if (mnet_get_conf_mode(h, &cloud, &call, &buffer, &burst, &bw, &channel) != 0) return;
    if (buffer == 2 && burst >= 2 && burst <= 4) mnet_set_conf_mode(h, cloud, call, buffer, 1, bw, channel);
  });
  return 0;
}

int mnll(MNET_HANDLE handle, u32 module, u32 level) {
  const u8 m = static_cast<u8>(module);
  if (handle == 0) {
    mnet_set_log_level(m, level);
    return 0;
  }
  mnet_entry_t* e = mnet_get_entry(handle);
  if (e == nullptr) {
    mnet_printf("\n [set_lot_level] entry is NULL! handle: %d\n", handle);
    return 0;
  }
  mnet_entry_wrlock(e);
  e->log_mask = static_cast<u32>(m) * 256u + 0x30u + level;
  mnet_entry_unlock(e);
  mnet_put_entry(e);
  return 0;
}

int mnld(MNET_HANDLE handle, u32 dst) {
  if (!mnet_shell_debug_mode()) return 0;
  mnet_log_set_dst(handle, dst);
  return 0;
}
int mnld_print(u32 dst) {
  mnet_log_set_print_dst(dst);
  return 0;
}
int mnld_print_error(u32 dst) {
  mnet_log_set_print_error_dst(dst);
  return 0;
}
int mnlt() {
  mnet_log_reset_file();
  return 0;
}
int mnle(BOOL32 enable) {
  mnet_log_set_errortr(enable != 0 ? TRUE : FALSE);
  return 0;
}

int mnse(MNET_HANDLE handle, u32 error_type, u32 flag) {
  if (error_type != 0) return 0;
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsRecv(e)) mnet_set_simulate_recv_fec_error_status(h, flag);
  });
  return 0;
}

int mnaj(MNET_HANDLE handle, u32 version) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) { mnet_set_antijit_ver(h, version); });
  return 0;
}

int mnaj_maxdelay(MNET_HANDLE handle, u32 policy, u32 softlimit, u32 hardlimit) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsRecv(e)) mnet_set_recv_maxdelay(h, static_cast<u8>(policy), softlimit, hardlimit);
  });
  return 0;
}

int mnas(BOOL32 enable) {
  mnet_set_auto_avsync(enable);
  return 0;
}

int mnas_grpid(MNET_HANDLE handle, u32 type, intptr_t group_id) {
  if (type != 0 && type != 1 && type != 2) {
    mnet_printf("error: SyncParam's sycnType(%u) should set to NULL_TYPE(%u), CNAMENTP_TYPE(%u) or SSRCTS_TYPE(%u)\n",
                type, 0u, 2u, 1u);
    return 0;
  }
  const char* text = shw::TextArg(group_id);
  if (text == nullptr && type != 0) {
    mnet_printf("SyncParam's groupid must be configure when syncType is not NULL_TYPE(%u)\n", 0u);
    return 0;
  }
  mnet_sync_cfg_t cfg{};
  cfg.type = type;
  if (text != nullptr) {
    const size_t n = strnlen(text, MNET_PKTZ_SYNC_ID_SIZE);
    if (n >= MNET_PKTZ_SYNC_ID_SIZE) {
      mnet_printf("error: Group_Id's length need less than %u\n", MNET_PKTZ_SYNC_ID_SIZE);
      return 0;
    }
    if (n == 0 && type != 0) {
      mnet_printf("error: Group_Id's length must more than zero when syncType is not NULL_TYPE(%u)\n", 0u);
      return 0;
    }
    std::memcpy(cfg.sync_group_id, text, n);
  }
  shw::Each(handle, [&cfg](MNET_HANDLE h, mnet_entry_t* e) {
    if (!shw::IsSend(e) || !shw::IsAudio(e)) return;
    mnet_sync_cfg_t copy = cfg;
    mnet_set_sync_param(h, &copy);
  });
  return 0;
}

int mnaq(MNET_HANDLE handle, BOOL32 skip_aqos_force, u32 bandwidth) {
  if (!mnet_shell_debug_mode()) return 0;
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (!shw::IsSend(e) || !shw::IsVideo(e)) return;
    mnet_skip_aqos_force(h, skip_aqos_force);
    if (skip_aqos_force == 0 && bandwidth != 0) {
      mnet_bw_cfg_t cfg{bandwidth, bandwidth, 0};
      mnet_set_send_bandwidth(h, &cfg);
    }
  });
  return 0;
}

int mnaq_tos(MNET_HANDLE handle, u32 tos) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) { mnet_set_tos(h, static_cast<u8>(tos)); });
  return 0;
}

int mnaq_maxdelay(MNET_HANDLE handle, u32 warndelay, u32 maxdelay) {
  if (warndelay == 0 || maxdelay == 0) {
    mnet_printf("error: warndelay(%u) and maxdelay(%u) must not been zero\n", warndelay, maxdelay);
    return 0;
  }
  if (warndelay >= maxdelay) {
    mnet_printf("error: warndelay(%u) must less than maxdelay(%u)\n", warndelay, maxdelay);
    return 0;
  }
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsSend(e) && shw::IsVideo(e)) mnet_set_send_maxdelay(h, warndelay, maxdelay);
  });
  return 0;
}

int mnaq_vbr(MNET_HANDLE handle, s32 vbr_mode, u32 vbr_ratio) {
  if (vbr_mode < 0 || vbr_mode >= 3 || (vbr_ratio != 0 && vbr_ratio < 100)) {
    mnet_printf("error: vbr_mode(%lu) must less than %lu, vbr_ratio(%lu) cann't less than %lu\n",
                static_cast<unsigned long>(static_cast<u32>(vbr_mode)), 3ul, static_cast<unsigned long>(vbr_ratio),
                100ul);
    return 0;
  }
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsSend(e) && shw::IsVideo(e)) mnet_set_vbr_mode(h, vbr_mode, vbr_ratio);
  });
  return 0;
}

int mnaq_vbrprotect(BOOL32 vbr_protect) {
  mnet_policy_set_vbr_protect(vbr_protect != 0 ? TRUE : FALSE);
  return 0;
}

int mnaq_vbrceiling(BOOL32 enable, u32 bw_ceiling) {
  if (bw_ceiling <= 15) {
    mnet_printf("bw_ceiling(%lu) should not less than %luMbps\n", static_cast<unsigned long>(bw_ceiling), 16ul);
    return 0;
  }
  shc::g_bw_ceiling_on.store(enable != 0 ? 1u : 0u);
  shc::g_bw_ceiling.store(bw_ceiling);
  return 0;
}

int mnar(MNET_HANDLE handle, BOOL32 enable, u32 nack_mode) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsSend(e)) mnet_set_send_nack(h, enable, nack_mode);
    if (shw::IsRecv(e)) mnet_set_recv_nack(h, enable, nack_mode);
  });
  return 0;
}

int mnad(MNET_HANDLE handle, u32 key, u32 time_ms, u32 level) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) {
    mnet_send_telephone_event(h, static_cast<u8>(key), static_cast<u16>(time_ms), static_cast<u8>(level));
  });
  return 0;
}

int mnab(MNET_HANDLE, BOOL32) {
  mnet_printf("[mnab] not impl now\n");
  return 0;
}

int mnab_send(MNET_HANDLE, BOOL32, u32, u32, u32) { return 0; }

int mnab_codec_cmd(MNET_HANDLE handle, u32 codec_br) {
  if (handle != 0) {
    mnab_codec(handle, codec_br);
    return 0;
  }
  shw::Each(0, [=](MNET_HANDLE h, mnet_entry_t*) { mnab_codec(h, codec_br); });
  return 0;
}

int mnam(MNET_HANDLE handle, BOOL32 enable, u32 count) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (!shw::IsSend(e) || !shw::IsAudio(e)) return;
    mnet_set_send_red(h, enable, 127);
    mnet_set_send_red_count(h, count);
  });
  return 0;
}

int mnak(MNET_HANDLE handle) {
  shw::Each(handle, [](MNET_HANDLE h, mnet_entry_t* e) {
    if (!shw::IsVideo(e)) return;
    if (shw::IsRecv(e)) {
      mnet_request_keyframe(h);
    } else {
      mnet_respond_keyframe_request(h);
    }
  });
  return 0;
}

int mnak_type(MNET_HANDLE handle, u32 type) {
  if (type != 1 && type != 2) {
    mnet_printf("mnak_type(%d, %d) wrong type\n", handle, static_cast<int>(type));
    return 0;
  }
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsRecv(e) && shw::IsVideo(e)) mnet_set_keyframe_request_type(h, static_cast<s32>(type));
  });
  return 0;
}

int mnaf_send(MNET_HANDLE handle, BOOL32 enable, u32 droprate, u32 overhead, u32 burstlen, u32 delay) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (!shw::IsSend(e)) return;
    mnet_enable_send_fec(h, enable);
    mnet_alfec_param_t param{};
    param.drop_rate = droprate;
    param.overhead = overhead;
    param.burst = burstlen;
    param.delay = delay;
    mnet_set_send_fec(h, &param);
  });
  return 0;
}

int mnaf(MNET_HANDLE handle, BOOL32 enable) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsRecv(e)) mnet_enable_recv_fec(h, enable);
  });
  return 0;
}

int mnaf_csum(BOOL32 enable) {
  shc::g_csum.store(enable != 0 ? 1u : 0u);
  return 0;
}

int mnac(MNET_HANDLE handle, u32 enable, u32 rtp_suite, u32 rtcp_suite, u32 rtcpfb_suite, intptr_t rtp_key,
         intptr_t rtcp_key, intptr_t rtcpfb_key) {
  if (!mnet_shell_debug_mode()) return 0;
  if (handle == 0) {
    shc::PrintMnacHelp();
    return 0;
  }
  struct Channel {
    const char* name;
    u32 suite;
    intptr_t key;
  };
  const Channel channels[3] = {{"rtp", rtp_suite, rtp_key}, {"rtcp", rtcp_suite, rtcp_key},
                               {"rtcpfb", rtcpfb_suite, rtcpfb_key}};
  if ((enable & MNAC_FLAG_ENABLE) != 0) {
    for (const Channel& c : channels) {
      if (c.suite < 1 || c.suite > MNAC_SUITE_MAX) {
        mnet_printf("[mnac]%s crypt suite (%u) no such profile\n", c.name, c.suite);
        return 0;
      }
    }
  }
  mnac_keys_t* keys = new (std::nothrow) mnac_keys_t{};
  if (keys == nullptr) return 0;
  mnac_channel_key_t* slots[3] = {&keys->rtp, &keys->rtcp, &keys->rtcpfb};
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) {
    slots[i]->suite = channels[i].suite;
    // The CBC suites protect RTP only: their other channels need no key.
    const bool needs_key = (enable & MNAC_FLAG_ENABLE) != 0 &&
                           !(i > 0 && (channels[i].suite == 20 || channels[i].suite == 21));
    if (!needs_key && channels[i].key == 0) {
      // Not needed: the default key when there is one, else none.
      if (shc::TakeDefaultKey(slots[i])) mnet_printf("[mnac]use default key for %s\n", channels[i].name);
      continue;
    }
    ok = shc::TakeKey(channels[i].name, channels[i].key, slots[i]) == 0;
  }
  if (ok) {
    auto one = [&](MNET_HANDLE h) {
      const s32 r = mnac_one(h, enable, keys);
      mnet_printf("[mnac]h:%d, sid(%u,%u,%u), ret:%s\n", h, rtp_suite, rtcp_suite, rtcpfb_suite,
                  r == 1 ? "SUCC" : "FAIL");
    };
    if (handle == -1) {
      for (MNET_HANDLE h = mnet_shell_next_handle(1); h > 0; h = mnet_shell_next_handle(h + 1)) one(h);
    } else {
      one(handle);
    }
  }
  shc::Wipe(keys, sizeof(*keys));
  delete keys;
  return 0;
}

int mnac_share(s32 enable) {
  const u32 v = enable != 0 ? 1u : 0u;
  shc::g_srtp_share.store(v);
  mnet_printf("[mnac_share]set srtp share mode to :%d\n", static_cast<int>(v));
  return 0;
}

int mndc(MNET_HANDLE handle) {
  if (!mnet_shell_debug_mode()) return 0;
  shw::Each(handle, [](MNET_HANDLE h, mnet_entry_t*) { mnet_entry_dump(h); });
  return 0;
}

int mnvd(MNET_HANDLE handle, BOOL32 enable) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t*) { mnet_verify_data(h, enable); });
  return 0;
}

int mnvc(BOOL32) {
  mnet_printf("Command not supported yet\n");
  return 0;
}

int mnct_affinity(BOOL32 enable) {
  const BOOL32 on = enable != 0 ? TRUE : FALSE;
  mnet_set_task_affinity(on);
  mnet_pace_set_cpu_bind(on);
  if (pace_recv_task_pool_t* pace = mnet_media_pace_pool()) mnet_pace_bind_cpus(pace);
  if (recv_task_pool_t* recv = mnet_recv_task_pool()) mnet_recv_tasks_update_affinity(recv);
  if (send_task_pool_t* send = mnet_send_task_pool()) mnet_send_tasks_update_affinity(send);
  return 0;
}

int mnvi(MNET_HANDLE handle, BOOL32 strip_ex, u32 rtcp_mux) {
  const s32 status = rtcp_mux != 0 ? 2 : 1;
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    mnet_set_rtcp_status(h, status);
    if (shw::IsSend(e)) mnet_strip_rtp_ex(h, strip_ex);
  });
  return 0;
}

int mnvi_ptmap(MNET_HANDLE handle, BOOL32 is_send, u32 lcl, u32 rmt) {
  if (handle == 0) return 0;
  mnet_entry_t* e = mnet_get_entry(handle);
  if (e == nullptr) return 0;
  if (shw::IsSend(e) && is_send) {
    if (lcl >= 128 || (rmt >= 128 && rmt != 255)) {
      mnet_printf("param error!\n");
    } else {
      mnet_map_set_t set{};
      set.num = 1;
      set.map[0][0] = static_cast<u8>(lcl);
      set.map[0][1] = static_cast<u8>(rmt);
      mnet_set_send_remote_ptset(handle, &set);
    }
  } else if (shw::IsRecv(e) && !is_send) {
    if (lcl >= 128 || rmt >= 128) {
      mnet_printf("param error!\n");
    } else if (const mnet_shell_ptmap_set_fn set = shc::g_ptmap_set.load()) {
      set(handle, rmt, lcl);
    }
  }
  mnet_put_entry(e);
  return 0;
}

int mnvl_wrapper(BOOL32 wrapper) {
  shc::g_wrapper_check.store(wrapper != 0 ? 1u : 0u);
  return 0;
}

int mnvl_callback(s32 enable) {
  shc::g_jb_callback.store(enable);
  mnet_pace_set_gap_check(enable != 0 ? TRUE : FALSE);
  return 0;
}

int mnpq(MNET_HANDLE handle, BOOL32 enable) {
  shw::Each(handle, [=](MNET_HANDLE h, mnet_entry_t* e) {
    if (shw::IsRecv(e)) mnet_enable_qoe(h, enable);
  });
  return 0;
}
