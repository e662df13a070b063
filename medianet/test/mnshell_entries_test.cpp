// The debug shell commands on real entries made through the handle API,
// run through the platform shell's parser: the console displays of pdinfo
// by kind, the display and discard hooks of mnhp/mnhd/mnhu, the discard
// spans, the simulated receive loss, media encryption set from typed keys,
// the listings (mncl, mncs, mncs_stat, printsock, mndc), the gated mnaq,
// the per-entry log level and the range checks that leave entries alone.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/mnet_log.h"
#include "core/mnet_api.h"
#include "hook/mnet_hook.h"
#include "hook/mnet_shell.h"
#include "mnsend_test_util.h"
#include "pktz_test_util.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/media/mnet_media.h"
#include "source/media/media_debug.h"
#include "source/packetizer/mnet_pktz_debug.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace mnshell_entries_test {

using mnsend_test_util::Instance;
using mnsend_test_util::Loopback;

constexpr u32 kVideo = 106;
constexpr u32 kAudio = 0;
constexpr u32 kNone = MNET_PTYPE_NONE;

// The library started (its start gives the engine glue the trace), then the
// glue told how to read the debug mode, before the capture takes the trace.
int StartGlue() {
  mnsend_test_util::PrepareLibrary();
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
    mnsend_test_util::Capture::Take();
  }
  ~Shell() {
    mnet_debug_lock();
  }
  std::string Run(const std::string& line) {
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
    return mnsend_test_util::Capture::Take();
  }
  void OpenDebugMode() {
    pktz_util::DrivenClock clock(50'000'000);
    Run("mnhelp");
    clock.SetUs(50'200'000);
    Run("mndg");
    ASSERT_TRUE(mnet_shell_debug_mode());
  }
  int glue;
  mnsend_test_util::Capture log;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string H(MNET_HANDLE h) { return std::to_string(h); }

// Whether a registration of cb exists at a point (no filter, no path).
bool Hooked(MNET_HANDLE h, mnet_hook_cb cb, u32 point) {
  mnet_entry_t* e = mnet_get_entry(h);
  if (e == nullptr) return false;
  mnet_hook_ext_t key{};
  key.hook_id = point;
  const bool found = is_hook_registered(e, cb, &key) == 1;
  mnet_put_entry(e);
  return found;
}

void Bind(MNET_HANDLE h, s32 type) {
  ASSERT_EQ(mnet_set_netparam(h, type, MNET_NETPARAM_UDP), 0);
  mnet_netaddr_t local = Loopback(0);
  ASSERT_EQ(mnet_set_entry_addr(h, type, &local, nullptr, nullptr, 0, 0), 0);
}

// ---- hooks ----

TEST(MnshellEntries, PdinfoInstallsTheDisplayOfItsKindOnMatchingEntriesOnly) {
  Shell sh("mnshell_pdinfo");
  Instance video(kNone, kVideo);
  Instance audio(kNone, kAudio);
  Instance sender(kVideo, kNone);
  ASSERT_TRUE(video.ok() && audio.ok() && sender.ok());
  sh.Run("pdinfo 8");
  EXPECT_TRUE(Hooked(video.handle(), &hook_show_vframe, MNET_HOOK_RECV_FRAME));
  EXPECT_FALSE(Hooked(audio.handle(), &hook_show_vframe, MNET_HOOK_RECV_FRAME));
  EXPECT_FALSE(Hooked(sender.handle(), &hook_show_vframe, MNET_HOOK_RECV_FRAME));
  // Another kind replaces it.
  sh.Run("pdinfo 50");
  EXPECT_FALSE(Hooked(video.handle(), &hook_show_vframe, MNET_HOOK_RECV_FRAME));
  EXPECT_TRUE(Hooked(sender.handle(), &hook_show_frame, MNET_HOOK_SEND_FRAME));
  EXPECT_FALSE(Hooked(video.handle(), &hook_show_frame, MNET_HOOK_SEND_FRAME));
  {
    Instance later(kVideo, kNone);  // made after the choice: it gets it too
    ASSERT_TRUE(later.ok());
    EXPECT_TRUE(Hooked(later.handle(), &hook_show_frame, MNET_HOOK_SEND_FRAME));
  }
  sh.Run("pdinfo 0");
  EXPECT_FALSE(Hooked(sender.handle(), &hook_show_frame, MNET_HOOK_SEND_FRAME));
  EXPECT_EQ(mnet_shell_pdinfo_kind(), 0);
  Instance after_off(kVideo, kNone);
  ASSERT_TRUE(after_off.ok());
  EXPECT_FALSE(Hooked(after_off.handle(), &hook_show_frame, MNET_HOOK_SEND_FRAME));
}

TEST(MnshellEntries, MnhpEverywhereThenMnhuKeepsTheDiscardHooks) {
  Shell sh("mnshell_mnhp");
  Instance a(kVideo, kNone);
  Instance b(kNone, kVideo);
  ASSERT_TRUE(a.ok() && b.ok());
  sh.Run("mnhp 0 0");
  for (MNET_HANDLE h : {a.handle(), b.handle()}) {
    for (u32 point = 1; point <= 8; ++point) {
      const mnet_hook_cb cb = (point == 4 || point == 8) ? &hook_show_frame : &hook_show_packet;
      EXPECT_TRUE(Hooked(h, cb, point)) << "handle " << h << " point " << point;
    }
  }
  sh.Run("mnhd " + H(a.handle()) + " 0 5");  // point 6 on a send entry
  EXPECT_TRUE(Hooked(a.handle(), &hook_discard, MNET_HOOK_SEND_PACKETIZER));
  sh.Run("mnhu");
  for (MNET_HANDLE h : {a.handle(), b.handle()}) {
    for (u32 point = 1; point <= 8; ++point) {
      EXPECT_FALSE(Hooked(h, &hook_show_packet, point)) << point;
      EXPECT_FALSE(Hooked(h, &hook_show_frame, point)) << point;
    }
  }
  EXPECT_TRUE(Hooked(a.handle(), &hook_discard, MNET_HOOK_SEND_PACKETIZER));
  sh.Run("mnhd " + H(a.handle()) + " 0 0");
  EXPECT_FALSE(Hooked(a.handle(), &hook_discard, MNET_HOOK_SEND_PACKETIZER));
}

TEST(MnshellEntries, DiscardSpansReachTheirSideOnly) {
  Shell sh("mnshell_span");
  Instance send(kVideo, kNone);
  Instance recv(kNone, kVideo);
  ASSERT_TRUE(send.ok() && recv.ok());
  sh.Run("setdiscardspan 4");
  EXPECT_TRUE(Hooked(send.handle(), &hook_discard, MNET_HOOK_SEND_PACKETIZER));
  EXPECT_FALSE(Hooked(recv.handle(), &hook_discard, MNET_HOOK_RECV_TRANSPORT));
  sh.Run("setdiscardspan 4");  // the span in force: nothing changes
  EXPECT_TRUE(Hooked(send.handle(), &hook_discard, MNET_HOOK_SEND_PACKETIZER));
  sh.Run("setrcvdiscardspan 2");
  EXPECT_TRUE(Hooked(recv.handle(), &hook_discard, MNET_HOOK_RECV_TRANSPORT));
  sh.Run("setdiscardspan 0");
  EXPECT_FALSE(Hooked(send.handle(), &hook_discard, MNET_HOOK_SEND_PACKETIZER));
  sh.Run("setrcvdiscardspan 0");
  EXPECT_FALSE(Hooked(recv.handle(), &hook_discard, MNET_HOOK_RECV_TRANSPORT));
}

TEST(MnshellEntries, SimulatedReceiveLossOnlyWithWholeDivisorsAndBurstsThatFit) {
  Shell sh("mnshell_loss");
  Instance recv(kNone, kVideo);
  ASSERT_TRUE(recv.ok());
  const MNET_HANDLE h = recv.handle();
  struct Step {
    u8 percent;
    u32 burst;
    bool on_after;
  };
  const Step steps[] = {
      {30, 1, false},  // 100 % 30 != 0
      {10, 11, false}, // burst past 100 / 10
      {10, 3, true},
      {20, 2, true},   // already installed: stays as it is
      {0, 1, false},   // percent 0 switches it off
  };
  for (const Step& s : steps) {
    set_recv_discard(h, 2, s.percent, s.burst, 1);
    EXPECT_EQ(Hooked(h, &media_discard_cb, MNET_HOOK_RECV_TRANSPORT), s.on_after)
        << int(s.percent) << "/" << s.burst;
  }
  set_recv_discard(h, 2, 10, 1, 9);
  EXPECT_TRUE(Has(mnsend_test_util::Capture::Take(), "hook_id error!\n"));
  // mnsl with model 2 installs the model with bursts of one.
  sh.Run("mnsl " + H(h) + " 1 2 10");
  EXPECT_TRUE(Hooked(h, &media_discard_cb, MNET_HOOK_RECV_TRANSPORT));
  sh.Run("mnsl " + H(h) + " 1 2 0");
  EXPECT_FALSE(Hooked(h, &media_discard_cb, MNET_HOOK_RECV_TRANSPORT));
}

// ---- media encryption ----

TEST(MnshellEntries, MnacOneChecksProfilesAndKeyLengths) {
  Shell sh("mnshell_mnac_one");
  Instance send(kVideo, kNone);
  ASSERT_TRUE(send.ok());
  mnac_keys_t keys{};
  keys.rtp = {3, 60, 30, {}};
  keys.rtcp = {3, 60, 30, {}};
  keys.rtcpfb = {19, 60, 30, {}};
  EXPECT_EQ(mnac_one(send.handle(), MNAC_FLAG_ENABLE, &keys), 0);
  EXPECT_TRUE(Has(mnsend_test_util::Capture::Take(), "[mnac_one]config rtcpfb profile(19) failed\n"));
  keys.rtcpfb.suite = 3;
  keys.rtp.key_len = 16;
  EXPECT_EQ(mnac_one(send.handle(), MNAC_FLAG_ENABLE, &keys), 0);
  EXPECT_TRUE(Has(mnsend_test_util::Capture::Take(), "[mnac_one]rtp profile(3) keylen error in:16, profile:30\n"));
  BOOL32 enabled = 9;
  mnet_crypt_channel_cfg_t cfg{};
  u8 kb[3][MNET_CRYPT_KEY_MAX];
  cfg.rtp.key.key = kb[0];
  cfg.rtp.key.key_len = MNET_CRYPT_KEY_MAX;
  cfg.rtcp.key.key = kb[1];
  cfg.rtcp.key.key_len = MNET_CRYPT_KEY_MAX;
  cfg.rtcpfb.key.key = kb[2];
  cfg.rtcpfb.key.key_len = MNET_CRYPT_KEY_MAX;
  mnet_get_send_crypt_cfg(send.handle(), &enabled, &cfg);
  EXPECT_FALSE(enabled) << "a refused request leaves protection off";
}

TEST(MnshellEntries, MnacWithTypedKeysSwitchesProtectionOn) {
  Shell sh("mnshell_mnac_on");
  Instance send(kVideo, kNone);
  Instance recv(kNone, kVideo);
  ASSERT_TRUE(send.ok() && recv.ok());
  sh.OpenDebugMode();
  const std::string key = "\"" + std::string("00112233445566778899aabbccddeeff00112233445566778899aabbccdd") + "\"";
  const std::string out = sh.Run("mnac -1 1 3 3 3 " + key + " " + key + " " + key);
  EXPECT_TRUE(Has(out, "[mnac]h:" + H(send.handle()) + ", sid(3,3,3), ret:SUCC\n")) << out;
  EXPECT_TRUE(Has(out, "[mnac]h:" + H(recv.handle()) + ", sid(3,3,3), ret:SUCC\n")) << out;
  EXPECT_FALSE(Has(out, "00112233")) << "no key byte is printed";
  for (MNET_HANDLE h : {send.handle(), recv.handle()}) {
    BOOL32 enabled = 0;
    mnet_crypt_channel_cfg_t cfg{};
    u8 kb[3][MNET_CRYPT_KEY_MAX];
    cfg.rtp.key.key = kb[0];
    cfg.rtp.key.key_len = MNET_CRYPT_KEY_MAX;
    cfg.rtcp.key.key = kb[1];
    cfg.rtcp.key.key_len = MNET_CRYPT_KEY_MAX;
    cfg.rtcpfb.key.key = kb[2];
    cfg.rtcpfb.key.key_len = MNET_CRYPT_KEY_MAX;
    const s32 rc = h == send.handle() ? mnet_get_send_crypt_cfg(h, &enabled, &cfg)
                                      : mnet_get_recv_crypt_cfg(h, &enabled, &cfg);
    EXPECT_EQ(rc, 0) << h;
    EXPECT_TRUE(enabled) << h;
    EXPECT_EQ(cfg.rtp.pkt_type, MNET_CRYPT_PKT_SRTP) << h;
    EXPECT_EQ(cfg.rtp.key.key_len, 30) << h;
    EXPECT_EQ(kb[0][0], 0x00) << h;
    EXPECT_EQ(kb[0][1], 0x11) << h;
  }
  // Switching off takes no key at all.
  const std::string off = sh.Run("mnac " + H(send.handle()) + " 0 3 3 3");
  EXPECT_TRUE(Has(off, "ret:SUCC")) << off;
}

// ---- listings ----

TEST(MnshellEntries, MnclListsStartedReceiversThenTheTotals) {
  Shell sh("mnshell_mncl");
  Instance started(kNone, kVideo);
  Instance idle(kNone, kVideo);
  Instance sender(kVideo, kNone);
  ASSERT_TRUE(started.ok() && idle.ok() && sender.ok());
  ASSERT_EQ(mnet_start_recv(started.handle()), 0);
  const std::string out = sh.Run("mncl 1 0 1 1");
  EXPECT_TRUE(Has(out, "flag: R(-RTX) D(-RED) E(-SEI) S(-EXT) C(TS=C) V(PACMS=V) Q(QOS=I) B(+BURST)\n"));
  EXPECT_TRUE(Has(out, "Recv[" + H(started.handle()) + "] start=1 type=106")) << out;
  EXPECT_FALSE(Has(out, "Recv[" + H(idle.handle()) + "]")) << out;
  EXPECT_FALSE(Has(out, "Send[")) << out;
  EXPECT_TRUE(Has(out, "Recv entry num=2 (a=0 v=2)\n")) << out;
  EXPECT_FALSE(Has(out, "Send entry num=")) << out;
  EXPECT_TRUE(Has(out, "Total aqos num=")) << out;
  // One line per listed entry in the summary form.
  size_t lines = 0;
  for (size_t at = out.find("Recv["); at != std::string::npos; at = out.find("Recv[", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u);
  const std::string both = sh.Run("mncl 1 1 0 1");
  EXPECT_TRUE(Has(both, "Send[" + H(sender.handle()) + "] start=0 type=106")) << both;
  EXPECT_TRUE(Has(both, "Total entry num=3 (a=0 v=3)\n")) << both;
  EXPECT_EQ(sh.Run("mncl 0 0 0 0"), "");
}

TEST(MnshellEntries, DetailStatisticsAndSocketListings) {
  Shell sh("mnshell_listings");
  Instance send(kVideo, kNone);
  Instance recv(kNone, kVideo);
  ASSERT_TRUE(send.ok() && recv.ok());
  Bind(recv.handle(), MNET_CHANNEL_RECV_RTP);
  u32 port = 0;
  {
    mnet_entry_t* e = mnet_get_entry(recv.handle());
    mnet_transport_t* t = mnet_core_channel_of(e->recv_rtp_channel)->transport;
    port = t != nullptr ? t->port : 0;
    mnet_put_entry(e);
  }
  ASSERT_NE(port, 0u);
  const std::string detail = sh.Run("mncs " + H(send.handle()));
  EXPECT_TRUE(Has(detail, "\nSend[" + H(send.handle()) + "] Status ------------\n")) << detail;
  EXPECT_TRUE(Has(detail, "MediaType:[106]\n")) << detail;
  EXPECT_TRUE(Has(detail, "\nSend[" + H(send.handle()) + "] Statistics ------------\n")) << detail;
  const std::string recv_detail = sh.Run("mncs " + H(recv.handle()));
  EXPECT_TRUE(Has(recv_detail, "RecvStart[0]\n")) << recv_detail;
  EXPECT_TRUE(Has(recv_detail, "  recv rtp addr info:\n")) << recv_detail;
  EXPECT_TRUE(Has(recv_detail, "    ipv4=127.0.0.1, port=")) << recv_detail;
  const std::string stats = sh.Run("mncs_stat 0");
  EXPECT_TRUE(Has(stats, "Send[" + H(send.handle()) + "] statistics --------\n")) << stats;
  EXPECT_TRUE(Has(stats, "Recv[" + H(recv.handle()) + "] statistics --------\n")) << stats;
  EXPECT_TRUE(Has(stats, "\tmedia layer statistics: frames=0, errors=0\n")) << stats;
  const std::string socks = sh.Run("printsock");
  EXPECT_TRUE(Has(socks, "Recv socket list:\nHANDLE\tSOCKET\tLocalIP\t\tPORT\tSndBufSize\tRcvBufSize\n")) << socks;
  EXPECT_TRUE(Has(socks, "\t127.0.0.1\t" + std::to_string(port) + "\t")) << socks;
  const std::string infos = sh.Run("pbinfos 1 1");
  EXPECT_TRUE(Has(infos, "Recv[" + H(recv.handle()) + "]  start:0  type:106  frame num:0")) << infos;
  EXPECT_TRUE(Has(infos, "Send[" + H(send.handle()) + "]  type:106  frame num:0")) << infos;
  // The entry dump is gated.
  EXPECT_EQ(sh.Run("mndc " + H(recv.handle())), "");
  sh.OpenDebugMode();
  const std::string dump = sh.Run("mndc " + H(recv.handle()));
  EXPECT_TRUE(Has(dump, "\nentry[" + H(recv.handle()) + "] info ================================\n")) << dump;
  EXPECT_TRUE(Has(dump, "recv entry: enabled=0 remote_ptype=")) << dump;
  EXPECT_TRUE(Has(dump, "\trecv rtp local addr:")) << dump;
  EXPECT_TRUE(Has(dump, "qoe info --------------------------------\n")) << dump;
}

// ---- settings on entries ----

TEST(MnshellEntries, GatedAndRangeCheckedSettingsLeaveEntriesAlone) {
  Shell sh("mnshell_settings_entries");
  Instance send(kVideo, kNone);
  Instance recv(kNone, kVideo);
  Instance audio(kAudio, kNone);
  ASSERT_TRUE(send.ok() && recv.ok() && audio.ok());
  Bind(send.handle(), MNET_CHANNEL_SEND_RTP);
  auto force = [&]() {
    mnet_entry_t* e = mnet_get_entry(send.handle());
    const u32 v = e->send_rtp_channel->nadp->skip_aqos_force;
    mnet_put_entry(e);
    return v;
  };
  const u32 before = force();
  sh.Run("mnaq 0 1 0");  // debug mode off: nothing
  EXPECT_EQ(force(), before);
  s32 mode = -1;
  u32 ratio = 0;
  const s32 rc = mnet_get_vbr_mode(send.handle(), &mode, &ratio);
  sh.Run("mnaq_vbr 0 5 200");
  s32 mode2 = -1;
  u32 ratio2 = 0;
  EXPECT_EQ(mnet_get_vbr_mode(send.handle(), &mode2, &ratio2), rc);
  EXPECT_EQ(mode2, mode);
  EXPECT_EQ(ratio2, ratio);
  sh.OpenDebugMode();
  sh.Run("mnaq " + H(send.handle()) + " 1 0");
  EXPECT_EQ(force(), 1u);
  sh.Run("mnaq " + H(send.handle()) + " 0 0");
  EXPECT_EQ(force(), 0u);
  // The entry's own log code.
  sh.Run("mnll " + H(recv.handle()) + " 2 5");
  {
    mnet_entry_t* e = mnet_get_entry(recv.handle());
    EXPECT_EQ(e->log_mask, 0x235u);
    mnet_put_entry(e);
  }
  // Payload-type maps refuse types past 127.
  EXPECT_TRUE(Has(sh.Run("mnvi_ptmap " + H(send.handle()) + " 1 200 96"), "param error!\n"));
  EXPECT_TRUE(Has(sh.Run("mnvi_ptmap " + H(recv.handle()) + " 0 96 130"), "param error!\n"));
  // The bitrate switch leaves audio entries alone but says success.
  EXPECT_TRUE(Has(sh.Run("mnab_codec " + H(audio.handle()) + " 64000"),
                  "[mnab_codec][h=" + H(audio.handle()) + "]success\n"));
  // mtu on a receive entry is refused with the failing-return trace, which
  // goes to the platform print.
  zurtest::TelnetCapture screen;
  mnet_log_set_dst(0, MNET_LOG_DST_ZUR | MNET_LOG_DST_WEBRTC);
  sh.Run("mncc_mtu " + H(recv.handle()) + " 1200");
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC);
  const std::string trace = screen.Take();
  EXPECT_TRUE(Has(trace, "[ERRORTR] void mncc_mtu(MNET_HANDLE, u16):")) << trace;
  EXPECT_TRUE(Has(trace, "ret=-3")) << trace;
}

// ---- concurrency ----

TEST(MnshellEntries, ListingsAndHookCommandsWhileEntriesComeAndGo) {
  Shell sh("mnshell_concurrent");
  std::atomic<bool> done{false};
  std::thread churn([&done]() {
    for (int i = 0; i < 60; ++i) {
      Instance send(kVideo, kNone);
      Instance recv(kNone, i % 2 == 0 ? kVideo : kAudio);
      if (recv.ok()) mnet_start_recv(recv.handle());
    }
    done.store(true);
  });
  const char* const lines[] = {"mncl 1 1 0 2", "mncs 0",        "pdinfo 8",  "mnhp 0 0",         "mnhu",
                               "printsock",    "pbinfos 1 1",   "mncs_stat 0", "setdiscardspan 3", "setdiscardspan 0",
                               "pdinfo 0",     "mnak_type 0 1", "mnar 0 1 1", "mnpq 0 1",         "mndc 0"};
  sh.OpenDebugMode();
  size_t rounds = 0;
  // At least one round, also when the churn ends first on a slow machine.
  do {
    for (const char* line : lines) sh.Run(line);
    ++rounds;
  } while (!done.load());
  churn.join();
  EXPECT_GT(rounds, 0u);
  sh.Run("mnhu");
  sh.Run("pdinfo 0");
  EXPECT_EQ(mnet_shell_next_handle(1), -1) << "every entry is gone";
}

}  // namespace mnshell_entries_test
