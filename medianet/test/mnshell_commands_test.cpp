// The library's debug shell commands run through the platform shell's own
// parser and command table (ZurShellRunLine): registration of the 76
// commands, the hidden debug mode and what it gates, media keys taken only
// from typed hex texts, file names of the capture commands kept inside the
// debug folder, the range checks and their messages, the settings the
// commands store, the hex-key conversion, the suite profiles, the burst loss
// model, the report command and the configuration folder.

#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "core/mnet_entry.h"
#include "hook/mnet_hook.h"
#include "hook/mnet_shell.h"
#include "kit/trace.h"
#include "mnsend_test_util.h"
#include "pktz_test_util.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/mnet_media.h"
#include "source/media/media_debug.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "source/packetizer/rtpv2/webrtc_rtp_check.h"
#include "zur/shell.h"
#include "zurtest/scoped_env.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace mnshell_commands_test {

using pktz_util::DrivenClock;

// Runs one shell line; the command's printed output.
// The library started (its start gives the engine glue the trace), then the
// glue told how to read the debug mode, before the capture takes the trace.
int StartGlue() {
  setenv("MNET_NORMAL_PRIO_TASK", "1", 0);
  static zurtest::TempDir log_dir("mnshell_log");
  (void)mnet_log_set_dir(log_dir.path().c_str());  // refused once the log runs
  mnet_init();
  mnet_init_media();  // again: a test of the media layer may have emptied its registry
  return webrtc_wrapper_startup(&mnet_shell_debug_mode);
}

struct Shell {
  explicit Shell(const char* /*name*/) : glue(StartGlue()) {
    mnet_reg_debug_commands();
    mnet_debug_lock();
    mnnettest_take();
  }
  ~Shell() {
    mnet_debug_lock();
  }
  std::string Run(const std::string& line, int* status = nullptr) {
    int result = -1;
    const int rc = ZurShellRunLine(line.c_str(), &result);
    if (status != nullptr) *status = rc;
    return mnnettest_take();
  }
  static std::string mnnettest_take() { return mnsend_test_util::Capture::Take(); }

  int glue;
  mnsend_test_util::Capture log;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ToGbk(const std::string& utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t out_left = out.size();
  iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

// Opens the debug mode the way an operator does, on a driven clock.
void OpenDebugMode(DrivenClock& clock, Shell& sh) {
  clock.SetUs(10'000'000);
  sh.Run("mnhelp");
  clock.SetUs(10'300'000);
  sh.Run("mndg");
  ASSERT_TRUE(mnet_shell_debug_mode());
}

// ---- registration ----

// Before any mnhw (and before the shell's set-up applies its own) the
// wrapper debug filter holds handle -1, all ones for the direction, the
// operation and the media kind, param 0 and log 0. Read in a fresh process
// (the test program re-run for this case alone), as nothing has set it yet.
TEST(MnshellRegistration, TheWrapperDebugFilterBeforeAnyCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mnet_shell_hw_t hw{};
        mnet_shell_get_hw(&hw);
        const bool initial = hw.handle == -1 && hw.send_or_recv == 0xFFFFFFFFu && hw.operate == 0xFFFFFFFFu &&
                             hw.audio_or_video == 0xFFFFFFFFu && hw.param == 0 && hw.log == 0;
        std::fprintf(stderr, "hw=%d,%u,%u,%u,%u,%d\n", static_cast<int>(hw.handle), hw.send_or_recv, hw.operate,
                     hw.audio_or_video, hw.param, static_cast<int>(hw.log));
        std::exit(initial ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "hw=-1,4294967295,4294967295,4294967295,0,0");
}

TEST(MnshellRegistration, SeventySixCommandsAllFoundByTheShell) {
  Shell sh("mnshell_reg");
  ASSERT_EQ(mnet_shell_command_count(), 76u);
  zurtest::TelnetCapture screen;
  zurhelp();
  const std::string help = screen.Take();
  std::vector<std::string> names;
  for (u32 i = 0; i < mnet_shell_command_count(); ++i) names.emplace_back(mnet_shell_command_name(i));
  EXPECT_EQ(names.front(), "zrtmedianethelp");
  EXPECT_EQ(names.back(), "mnpq_interval");
  for (const std::string& name : names) {
    EXPECT_TRUE(Has(help, name)) << name << " is not in the shell's command table";
  }
  // The usage texts are registered as the operators know them.
  EXPECT_TRUE(Has(help, "mnvs() -- This command will run about 30 seconds."));
  EXPECT_TRUE(Has(help, "mnac(MNET_HANDLE handle, BOOL32 enable, u32 cryptSuit, u32 keyLen, char * key)"));
  // A second registration adds nothing.
  auto count = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("mncs_stat"); at != std::string::npos; at = text.find("mncs_stat", at + 1)) ++n;
    return n;
  };
  mnet_reg_debug_commands();
  zurhelp();
  EXPECT_EQ(count(screen.Take()), count(help));
}

TEST(MnshellRegistration, HelpTextCarriesBuildLinesAndTheOldHelpInGbk) {
  Shell sh("mnshell_help");
  const std::string out = sh.Run("zrtmedianethelp");
  EXPECT_TRUE(Has(out, ToGbk("\n******** medianet模块调试命令 ********\n")));
  EXPECT_TRUE(Has(out, "version=====================================\n"));
  EXPECT_TRUE(Has(out, "build version: "));
  EXPECT_TRUE(Has(out, "build config webrtc: "));
  EXPECT_TRUE(Has(out, "platform: zrt\n"));
  EXPECT_TRUE(Has(out, ToGbk("printsock() ----收发端套接字基本信息\n")));
  EXPECT_TRUE(Has(out, ToGbk("    52 ----实时显示发送数据包信息\n")));
}

// ---- the hidden debug mode ----

TEST(MnshellDebugMode, MndgOpensOnlyShortlyAfterMnhelp) {
  Shell sh("mnshell_dbg");
  DrivenClock clock(1'000'000);
  struct Step {
    const char* what;
    u64 at_us;
    const char* line;
    bool on_after;
  };
  const Step steps[] = {
      {"mndg with no mnhelp before it", 1'000'000, "mndg", false},
      {"mnhelp", 5'000'000, "mnhelp", false},
      {"mndg 0.5 s later", 5'500'000, "mndg", true},
      {"mndg again 2 s later", 7'500'000, "mndg", false},
      {"mnhelp", 9'000'000, "mnhelp", false},
      {"mndg 2 s later", 11'000'000, "mndg", false},
  };
  for (const Step& s : steps) {
    clock.SetUs(s.at_us);
    const std::string out = sh.Run(s.line);
    EXPECT_EQ(mnet_shell_debug_mode() != FALSE, s.on_after) << s.what;
    if (std::strcmp(s.line, "mndg") == 0) {
      // The library dump comes whatever the mode.
      EXPECT_TRUE(Has(out, "\nMode=========\n")) << s.what;
      EXPECT_TRUE(Has(out, "\tmax entry handle: 512\n")) << s.what;
      EXPECT_TRUE(Has(out, "\nMempool=========\n")) << s.what;
    }
  }
}

TEST(MnshellDebugMode, GatedCommandsPrintNothingWhileClosed) {
  Shell sh("mnshell_gate");
  DrivenClock clock(1'000'000);
  const char* const gated[] = {"mnac 0", "mnaq 0 0 1000000", "mndc 0", "mnld -1 0", "mnwc 0"};
  for (const char* line : gated) {
    int status = -1;
    EXPECT_EQ(sh.Run(line, &status), "") << line;
    EXPECT_EQ(status, 0) << line;
  }
  OpenDebugMode(clock, sh);
  EXPECT_TRUE(Has(sh.Run("mnac 0"), "[mnac]mnac handle, enableflag, rtpsid, rtcpsid"));
}

// ---- media keys ----

TEST(MnshellMnac, HelpListsTheTwentyOneSuites) {
  Shell sh("mnshell_mnac_help");
  DrivenClock clock(1'000'000);
  OpenDebugMode(clock, sh);
  const std::string out = sh.Run("mnac 0");
  EXPECT_TRUE(Has(out, "\t = -1 set for all channel\n"));
  EXPECT_TRUE(Has(out, "\tMNET_CRYPT_AES_ICM_128_NULL_AUTH = 1\n"));
  EXPECT_TRUE(Has(out, "\tMNET_CRYPT_NULL_CIPHER_HMAC_SHA1_80 = 19\n"));
  EXPECT_TRUE(Has(out, "\tMNET_CRYPT_AES_CBC_256 = 21\n"));
}

TEST(MnshellMnac, KeysComeOnlyFromTypedHexTexts) {
  Shell sh("mnshell_mnac_keys");
  DrivenClock clock(1'000'000);
  OpenDebugMode(clock, sh);
  const std::string key60(60, 'a');
  struct Case {
    std::string line;
    std::string expect;
  };
  const Case cases[] = {
      {"mnac 7 1 22 3 3", "[mnac]rtp crypt suite (22) no such profile\n"},
      {"mnac 7 1 3 0 3", "[mnac]rtcp crypt suite (0) no such profile\n"},
      {"mnac 7 1 3 3 3", "[mnac]no rtp key given"},
      {"mnac 7 1 3 3 3 4096 \"" + key60 + "\" \"" + key60 + "\"", "[mnac]check your rtp key input format"},
      {"mnac 7 1 3 3 3 \"" + key60 + "\" 8 \"" + key60 + "\"", "[mnac]check your rtcp key input format"},
      {"mnac 7 1 3 3 3 \"" + key60 + "\" \"" + key60 + "\"", "[mnac]no rtcpfb key given"},
      {"mnac 7 1 3 3 3 \"zz" + key60.substr(2) + "\" \"" + key60 + "\" \"" + key60 + "\"",
       "[mnac]check your rtp key input format: hex digits only"},
  };
  for (const Case& c : cases) {
    const std::string out = sh.Run(c.line);
    EXPECT_TRUE(Has(out, c.expect)) << c.line << "\n" << out;
    EXPECT_FALSE(Has(out, "default key")) << c.line;
    EXPECT_FALSE(Has(out, "[mnac_one]")) << c.line << ": nothing reaches the entry";
  }
  // A text that the shell did not parse (an address handed in by a caller)
  // is no key either.
  static const char kOutside[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d";
  mnac(7, 1, 3, 3, 3, reinterpret_cast<intptr_t>(kOutside), reinterpret_cast<intptr_t>(kOutside),
       reinterpret_cast<intptr_t>(kOutside));
  EXPECT_TRUE(Has(Shell::mnnettest_take(), "[mnac]check your rtp key input format"));
  // Typed keys reach the entry's configuration (no entry 7 here: FAIL).
  const std::string ok = sh.Run("mnac 7 1 3 3 3 \"" + key60 + "\" \"" + key60 + "\" \"" + key60 + "\"");
  EXPECT_TRUE(Has(ok, "[mnac_one]h:7, enable:1, suite(3,3,3)\n")) << ok;
  EXPECT_TRUE(Has(ok, "[mnac]h:7, sid(3,3,3), ret:FAIL\n")) << ok;
  // The CBC suites protect RTP only: the other channels need no key.
  const std::string cbc = sh.Run("mnac 7 1 20 20 20 \"" + std::string(32, 'b') + "\"");
  EXPECT_TRUE(Has(cbc, "[mnac]h:7, sid(20,20,20), ret:FAIL\n")) << cbc;
}

// A key not typed is the configured default debug key (the setting
// MNET_DEBUG_KEY, 46 bytes in 92 hex digits), announced per channel; without
// the setting, or with a malformed one, a missing key is refused as before.
TEST(MnshellMnac, WithoutATypedKeyTheConfiguredDefaultKey) {
  Shell sh("mnshell_mnac_default");
  DrivenClock clock(1'000'000);
  OpenDebugMode(clock, sh);
  std::string hex;
  u8 want[46];
  for (int i = 0; i < 46; ++i) {
    want[i] = static_cast<u8>(0xA0 + i);
    char two[3];
    std::snprintf(two, sizeof two, "%02x", want[i]);
    hex += two;
  }
  mnsend_test_util::Instance inst(106, 128);
  ASSERT_TRUE(inst.ok());
  const std::string line = "mnac " + std::to_string(inst.handle()) + " 1 3 3 3";
  struct Refused {
    const char* what;
    std::string setting;  // empty: unset
  };
  for (const Refused& r : {Refused{"no setting", ""}, Refused{"91 digits", hex.substr(1)},
                           Refused{"93 digits", hex + "0"}, Refused{"not hex", "zz" + hex.substr(2)}}) {
    SCOPED_TRACE(r.what);
    zurtest::ScopedEnv env;
    if (r.setting.empty()) {
      env.Unset("MNET_DEBUG_KEY");
    } else {
      env.Set("MNET_DEBUG_KEY", r.setting);
    }
    const std::string out = sh.Run(line);
    EXPECT_TRUE(Has(out, "[mnac]no rtp key given")) << out;
    EXPECT_FALSE(Has(out, "default key")) << out;
    EXPECT_FALSE(Has(out, "[mnac_one]")) << out;
  }
  zurtest::ScopedEnv env({{"MNET_DEBUG_KEY", hex}});
  const std::string out = sh.Run(line);
  EXPECT_TRUE(Has(out, "[mnac]use default key for rtp\n[mnac]use default key for rtcp\n"
                       "[mnac]use default key for rtcpfb\n"))
      << out;
  EXPECT_TRUE(Has(out, "ret:SUCC\n")) << out;
  EXPECT_FALSE(Has(out, hex.substr(0, 8))) << "no key byte printed";
  u8 rtp[MNET_CRYPT_KEY_MAX] = {};
  u8 rtcp[MNET_CRYPT_KEY_MAX] = {};
  u8 rtcpfb[MNET_CRYPT_KEY_MAX] = {};
  mnet_crypt_channel_cfg_t cfg{};
  cfg.rtp.key.key = rtp;
  cfg.rtp.key.key_len = MNET_CRYPT_KEY_MAX;
  cfg.rtcp.key.key = rtcp;
  cfg.rtcp.key.key_len = MNET_CRYPT_KEY_MAX;
  cfg.rtcpfb.key.key = rtcpfb;
  cfg.rtcpfb.key.key_len = MNET_CRYPT_KEY_MAX;
  BOOL32 enabled = FALSE;
  ASSERT_EQ(mnet_get_send_crypt_cfg(inst.handle(), &enabled, &cfg), 0);
  EXPECT_TRUE(enabled);
  ASSERT_GT(cfg.rtp.key.key_len, 0u);
  EXPECT_EQ(std::memcmp(rtp, want, cfg.rtp.key.key_len), 0);
  // Off again (no key needed: the default is announced all the same).
  const std::string off = sh.Run("mnac " + std::to_string(inst.handle()) + " 0 3 3 3");
  EXPECT_TRUE(Has(off, "[mnac]use default key for rtp\n")) << off;
  EXPECT_TRUE(Has(off, "ret:SUCC\n")) << off;
  // A typed key is taken as typed; only the missing ones are the default.
  const std::string typed = sh.Run(line + " \"" + std::string(60, 'b') + "\"");
  EXPECT_FALSE(Has(typed, "use default key for rtp\n")) << typed;
  EXPECT_TRUE(Has(typed, "[mnac]use default key for rtcp\n")) << typed;
  EXPECT_TRUE(Has(typed, "ret:SUCC\n")) << typed;
  sh.Run("mnac " + std::to_string(inst.handle()) + " 0 3 3 3");  // off again
}

TEST(MnshellMnac, HexKeyConversion) {
  Shell sh("mnshell_hex");
  struct Case {
    const char* text;
    u32 n;
    s32 bytes;
    std::vector<u8> out;
    const char* message;
  };
  const Case cases[] = {
      {"aBcD", 4, 2, {0xAB, 0xCD}, nullptr},
      {"abc", 3, 0, {}, "[_mnac_hexkey_to_binkey]hexlen(3) error, hexlen%2 == 2\n"},
      {"g0aa", 4, 0, {}, "[_mnac_hexkey_to_binkey]convert key error index:0, g0\n"},
      {"a1 zb", 4, 1, {0xA1}, "[_mnac_hexkey_to_binkey]convert key error index:2,  z\n"},
      {"a1b", 2, 1, {0xA1}, nullptr},
      {" a12", 4, 2, {0x0A, 0x12}, nullptr},  // leading white space is skipped
      {"7z12", 4, 2, {0x07, 0x12}, nullptr},  // a pair that stops early reads as its first digit
  };
  for (const Case& c : cases) {
    u8 out[8] = {};
    EXPECT_EQ(_mnac_hexkey_to_binkey(c.text, c.n, out, sizeof(out)), c.bytes) << c.text;
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(out[i], c.out[i]) << c.text << " byte " << i;
    const std::string printed = Shell::mnnettest_take();
    if (c.message != nullptr) {
      EXPECT_TRUE(Has(printed, c.message)) << c.text << ": " << printed;
    } else {
      EXPECT_EQ(printed, "") << c.text;
    }
  }
  u8 small[2] = {};
  EXPECT_EQ(_mnac_hexkey_to_binkey("a1b2c3", 6, small, sizeof(small)), 2);  // at most size bytes
  EXPECT_EQ(_mnac_hexkey_to_binkey(nullptr, 4, small, 2), 0);
  EXPECT_EQ(_mnac_hexkey_to_binkey("a1", 2, nullptr, 2), 0);
}

TEST(MnshellMnac, SuiteProfiles) {
  struct Case {
    u32 suite;
    bool rtp;
    s32 rc;
    u8 pkt, cipher, auth;
    u16 key_len, key_bits, auth_bits, tag_bits;
  };
  const Case cases[] = {
      {1, true, 0, MNET_CRYPT_PKT_SRTP, 4, 0, 30, 128, 0, 0},
      {3, false, 0, MNET_CRYPT_PKT_SRTP, 4, 7, 30, 128, 128, 80},
      {6, true, 0, MNET_CRYPT_PKT_SRTP, 4, 7, 46, 256, 128, 80},
      {8, true, 0, MNET_CRYPT_PKT_SRTP, 3, 7, 44, 256, 128, 64},
      {9, true, 0, MNET_CRYPT_PKT_SRTP, 3, 7, 28, 128, 128, 128},
      {12, true, 0, MNET_CRYPT_PKT_SRTP, 5, 8, 30, 128, 128, 32},
      {18, true, 0, MNET_CRYPT_PKT_SRTP, 6, 7, 30, 128, 128, 80},
      {20, true, 0, MNET_CRYPT_PKT_H235, 1, 0, 16, 128, 0, 0},
      {21, true, 0, MNET_CRYPT_PKT_H235, 1, 0, 32, 256, 0, 0},
      {21, false, 0, 0, 0, 0, 0, 0, 0, 0},  // CBC: the other channels stay off
      {19, true, MNET_EINVAL, 0, 0, 0, 0, 0, 0, 0},
      {0, true, MNET_EINVAL, 0, 0, 0, 0, 0, 0, 0},
      {22, true, MNET_EINVAL, 0, 0, 0, 0, 0, 0, 0},
  };
  u8 key[MNAC_KEY_MAX] = {};
  for (const Case& c : cases) {
    mnet_crypt_stream_cfg_t p{};
    EXPECT_EQ(mnac_fill_profile(c.suite, c.rtp ? TRUE : FALSE, 9, key, &p), c.rc) << c.suite;
    if (c.rc != 0) continue;
    EXPECT_EQ(p.pkt_type, c.pkt) << c.suite;
    EXPECT_EQ(p.cip_algo.algo_type, c.cipher) << c.suite;
    EXPECT_EQ(p.auth_algo.algo_type, c.auth) << c.suite;
    EXPECT_EQ(p.key.key_len, c.key_len) << c.suite;
    EXPECT_EQ(p.cip_key_len, c.key_bits / 8) << c.suite;  // bytes, as the security front end reads them
    EXPECT_EQ(p.auth_key_len, c.auth_bits / 8) << c.suite;
    EXPECT_EQ(p.auth_tag_len, c.tag_bits) << c.suite;
    EXPECT_EQ(p.key.handle, 9) << c.suite;
    EXPECT_EQ(p.key.key, c.pkt != 0 ? key : nullptr) << c.suite;
    EXPECT_EQ(p.key.key_type, c.pkt != 0 ? MNET_CRYPT_KEY_STATIC : MNET_CRYPT_KEY_NULL) << c.suite;
  }
}

// ---- capture files ----

TEST(MnshellMnhf, FileNamesStayInsideTheDebugFolder) {
  Shell sh("mnshell_mnhf");
  zurtest::TempDir dir("mnshell_mnhf_dir");
  hook_set_debug_dir(dir.path().c_str());
  const char* const refused[] = {
      "mnhf 1 4 1 0 \"../escape.bin\" 1",  "mnhf 1 4 1 0 \"/tmp/abs.bin\" 1", "mnhf 1 4 1 0 \"a/b.bin\" 1",
      "mnhf 1 4 1 0 4096 1",               "mnhf 1 4 1 0",                    "mnhf 1 4 1 0 \"..\" 1",
      "mnhf 1 4 0 1 \"in.bin\" 1 \"../ref\" 106", "mnhf 1 4 0 1 \"in.bin\" 1 77 106",
  };
  for (const char* line : refused) {
    const std::string out = sh.Run(line);
    EXPECT_TRUE(Has(out, "must be a base name typed as text")) << line << "\n" << out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/../escape.bin"));
  // A base name goes on to the hook (no entry 1 here: nothing is made).
  const std::string fine = sh.Run("mnhf 1 4 1 0 \"capture.bin\" 1");
  EXPECT_FALSE(Has(fine, "must be a base name")) << fine;
  hook_set_debug_dir(nullptr);
}

// ---- range checks and settings ----

TEST(MnshellRanges, OutOfRangeValuesPrintTheirMessageAndChangeNothing) {
  Shell sh("mnshell_ranges");
  const u32 ceiling = mnet_shell_bw_ceiling_mbps();
  struct Case {
    const char* line;
    const char* expect;
  };
  const Case cases[] = {
      {"pdinfo 99", "pdinfo 99 not supported.\n"},
      {"mnaq_vbr 0 5 0", "error: vbr_mode(5) must less than 3, vbr_ratio(0) cann't less than 100\n"},
      {"mnaq_vbr 0 1 50", "error: vbr_mode(1) must less than 3, vbr_ratio(50) cann't less than 100\n"},
      {"mnaq_maxdelay 0 0 5", "error: warndelay(0) and maxdelay(5) must not been zero\n"},
      {"mnaq_maxdelay 0 10 5", "error: warndelay(10) must less than maxdelay(5)\n"},
      {"mnaq_vbrceiling 1 15", "bw_ceiling(15) should not less than 16Mbps\n"},
      {"mnak_type 0 3", "mnak_type(0, 3) wrong type\n"},
      {"mnas_grpid 0 5", "error: SyncParam's sycnType(5) should set to NULL_TYPE(0), CNAMENTP_TYPE(2) or "
                         "SSRCTS_TYPE(1)\n"},
      {"mnas_grpid 0 1", "SyncParam's groupid must be configure when syncType is not NULL_TYPE(0)\n"},
      // The shell hands an empty quoted text over as no argument at all.
      {"mnas_grpid 0 1 \"\"", "SyncParam's groupid must be configure when syncType is not NULL_TYPE(0)\n"},
      {"mnvc 1", "Command not supported yet\n"},
      {"mnab 1 1", "[mnab] not impl now\n"},
      {"mnll 77 1 5", "\n [set_lot_level] entry is NULL! handle: 77\n"},
      {"mnak_ratelimit 0 0", "kf Period(request="},
  };
  for (const Case& c : cases) EXPECT_TRUE(Has(sh.Run(c.line), c.expect)) << c.line;
  EXPECT_EQ(mnet_shell_bw_ceiling_mbps(), ceiling);
  const std::string long_id(300, 'g');
  EXPECT_TRUE(Has(sh.Run("mnas_grpid 0 1 \"" + long_id + "\""), "error: Group_Id's length need less than 256\n"));
}

TEST(MnshellSettings, CommandsStoreTheLibraryWideSwitches) {
  Shell sh("mnshell_settings");
  const u32 mask = mnet_log_get_global_mask();
  sh.Run("mnll 0 2 5");
  EXPECT_EQ(mnet_log_get_global_mask(), 0x235u);
  sh.Run("mnll 0 1 14");
  EXPECT_EQ(mnet_log_get_global_mask(), 0x13Au);  // the level is cut to 10
  mnet_log_set_global_mask(mask);

  sh.Run("mncc_timeout 30");
  EXPECT_EQ(webrtc_rtp_recv_timeout_us(), 30'000'000ull);
  sh.Run("mncc_timeout 60");

  sh.Run("mnle 0");
  EXPECT_FALSE(mnet_log_errortr_enabled());
  sh.Run("mnle 1");
  EXPECT_TRUE(mnet_log_errortr_enabled());

  sh.Run("mnaq_vbrceiling 0 30");
  EXPECT_FALSE(mnet_shell_bw_ceiling_on());
  EXPECT_EQ(mnet_shell_bw_ceiling_mbps(), 30u);
  sh.Run("mnaq_vbrceiling 1 21");

  EXPECT_TRUE(Has(sh.Run("mnac_share 5"), "[mnac_share]set srtp share mode to :1\n"));
  EXPECT_TRUE(mnet_shell_srtp_share());
  sh.Run("mnac_share 0");
  sh.Run("mnaf_csum 1");
  EXPECT_TRUE(mnet_shell_csum());
  sh.Run("mnaf_csum 0");

  sh.Run("mnhw 3 1 4 2 77 1");
  mnet_shell_hw_t hw{};
  mnet_shell_get_hw(&hw);
  EXPECT_EQ(hw.handle, 3);
  EXPECT_EQ(hw.send_or_recv, 1u);
  EXPECT_EQ(hw.operate, 4u);
  EXPECT_EQ(hw.audio_or_video, 2u);
  EXPECT_EQ(hw.param, 77u);
  EXPECT_EQ(hw.log, 1);
  // Every start switches the binding's latency checks back on.
  sh.Run("mnvl_wrapper 0");
  EXPECT_FALSE(mnet_shell_wrapper_check());
  mnet_reg_debug_commands();
  EXPECT_TRUE(mnet_shell_wrapper_check());
  mnet_shell_get_hw(&hw);
  EXPECT_EQ(hw.send_or_recv, 2u);
  EXPECT_EQ(hw.operate, 10u);

  sh.Run("mnvl_callback 0");
  EXPECT_EQ(mnet_shell_jb_callback_check(), 0);
  sh.Run("mnvl_callback 1");
  // The same span again changes nothing; a new one is stored.
  sh.Run("setdiscardspan 4");
  EXPECT_EQ(mnet_shell_send_discard_span(), 4);
  sh.Run("setrcvdiscardspan 3");
  EXPECT_EQ(mnet_shell_recv_discard_span(), 3);
  u32 send_span = 0, recv_span = 0;
  hook_get_default_discard_span(&send_span, &recv_span);
  EXPECT_EQ(send_span, 4u);
  EXPECT_EQ(recv_span, 3u);
  sh.Run("setdiscardspan 0");
  sh.Run("setrcvdiscardspan 0");
  sh.Run("pdinfo 8");
  EXPECT_EQ(mnet_shell_pdinfo_kind(), 8);
  sh.Run("pdinfo 0");
  EXPECT_EQ(mnet_shell_pdinfo_kind(), 0);
}

// ---- simulated loss ----

TEST(MnshellLoss, BurstsOfOneToBurstPacketsInWindowsOfBTimesStepPlusOne) {
  media_discard_ext_t ext{};
  ext.model = 2;
  ext.percent = 10;
  ext.burst = 3;
  mnet_entry_t* some_entry = reinterpret_cast<mnet_entry_t*>(&ext);  // only tested for null
  std::srand(7);
  std::vector<bool> dropped;
  for (int i = 0; i < 20000; ++i) dropped.push_back(media_discard_cb(some_entry, nullptr, &ext) == MNET_ECONSUMED);
  // Walk the windows: each is b x 10 + 1 packets whose b before the last drop.
  size_t at = 0;
  size_t windows = 0;
  size_t lost = 0;
  while (at < dropped.size()) {
    size_t ok = 0;
    while (at + ok < dropped.size() && !dropped[at + ok]) ++ok;
    size_t b = 0;
    while (at + ok + b < dropped.size() && dropped[at + ok + b]) ++b;
    if (at + ok + b >= dropped.size()) break;  // the last window is cut off
    ASSERT_GE(b, 1u);
    ASSERT_LE(b, 3u);
    if (windows == 0) {
      EXPECT_EQ(ok + b, b * 10) << "the first window starts at the first packet";
    } else {
      EXPECT_EQ(ok + b, b * 10 + 1) << "window " << windows;
    }
    at += ok + b;
    lost += b;
    ++windows;
  }
  EXPECT_GT(windows, 500u);
  const double rate = static_cast<double>(lost) / static_cast<double>(at);
  EXPECT_NEAR(rate, 0.1, 0.01);
  EXPECT_EQ(media_discard_cb(nullptr, nullptr, &ext), MNET_EINVAL);
  EXPECT_EQ(media_discard_cb(some_entry, nullptr, nullptr), MNET_EINVAL);
}

// ---- the report command ----

TEST(MnshellReport, MnvsStopsAfterTheDumpWithoutTheDebugMode) {
  Shell sh("mnshell_mnvs");
  mnvs_set_pauses_ms(0, 0, 0);
  DrivenClock clock(3'000'000);  // a clock that stands still: mndg sees no time pass
  const std::string out = sh.Run("mnvs");
  EXPECT_TRUE(Has(out, "\nThis command will take about 30 seconds.\n"));
  EXPECT_TRUE(Has(out, "                      mnvs report begin                   \n"));
  EXPECT_TRUE(Has(out, "*******************mnhelp*******************\n"));
  EXPECT_TRUE(Has(out, "*******************mndg end*****************\n\n"));
  EXPECT_FALSE(Has(out, "mncl 1 0 1"));
  EXPECT_FALSE(Has(out, "You can copy the log files"));
  mnvs_set_pauses_ms(1000, 10000, 20000);
}

TEST(MnshellReport, MnvsRunsTheWholeReportAndClosesTheModeAtItsEnd) {
  Shell sh("mnshell_mnvs_full");
  mnvs_set_pauses_ms(0, 0, 0);
  const std::string out = sh.Run("mnvs");
  EXPECT_TRUE(Has(out, "*******************mncl 1 0 1*******************\n"));
  EXPECT_TRUE(Has(out, "*******************mndt*******************\n"));
  EXPECT_TRUE(Has(out, "Recv entry num=0 (a=0 v=0)\n"));
  EXPECT_TRUE(Has(out, "                      mnvs report end                     \n"));
  EXPECT_TRUE(Has(out, "You can copy the log files mnet"));
  EXPECT_FALSE(mnet_shell_debug_mode());
  mnvs_set_pauses_ms(1000, 10000, 20000);
  webrtc::Trace::SetLevelFilter(webrtc::kTraceDefaultLevelFilter);
}

// ---- configuration folder ----

TEST(MnshellConfigDir, UnderXdgConfigHomeOrHomeConfig) {
  zurtest::TempDir dir("mnshell_cfg");
  {
    zurtest::ScopedEnv env({{"XDG_CONFIG_HOME", dir.path() + "/xdg"}});
    const char* p = mnet_config_dir();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p), dir.path() + "/xdg/orb/medianet");
    struct stat st {};
    ASSERT_EQ(stat(p, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  {
    // A relative XDG_CONFIG_HOME is ignored: $HOME/.config is used.
    zurtest::ScopedEnv env({{"XDG_CONFIG_HOME", "relative/dir"}, {"HOME", dir.path() + "/home"}});
    const char* p = mnet_config_dir();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p), dir.path() + "/home/.config/orb/medianet");
  }
  {
    zurtest::ScopedEnv env({{"XDG_CONFIG_HOME", dir.path() + "/" + std::string(230, 'x')}});
    EXPECT_EQ(mnet_config_dir(), nullptr);  // past 239 bytes
  }
  {
    // A file where a folder should be: no folder, no answer.
    zurtest::ScopedEnv env({{"XDG_CONFIG_HOME", dir.path() + "/file"}});
    FILE* f = std::fopen((dir.path() + "/file").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(mnet_config_dir(), nullptr);
  }
  {
    zurtest::ScopedEnv env({}, {"XDG_CONFIG_HOME", "HOME"});
    EXPECT_EQ(mnet_config_dir(), nullptr);
  }
}

}  // namespace mnshell_commands_test
