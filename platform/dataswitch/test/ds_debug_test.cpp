// The debug-shell commands, run as the shell runs them, and the rule dump of
// an instance built by hand.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <zur/shell.h>
#include <zurtest/print_capture.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_debug_test {

// Runs one command line and returns what it printed. Each call installs a fresh capture, so texts
// of earlier commands do not add up. That the shell ran the line is checked here; the command's
// own result is not looked at.
std::string Shell(const std::string& line) {
  // A static initialiser runs once per process, so the commands are registered on the first call
  // and not again. The comma expression just gives the variable a value.
  static const bool registered = (dsRegDebugCommands(), true);
  (void)registered;
  zurtest::PrintCapture print(&dsSetPrintHookForTest);
  int result = -99;
  EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  return print.Joined();
}

sockaddr_storage V4(const char* ip, uint16_t port) { return dskit::MakeAddr(ip, port); }

// Counts occurrences, moving on by one character after each hit, so overlapping ones count too:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1)) ++n;
  return n;
}

TEST(DsDebug, DdlevelAddsBitsAndClears) {
  const uint32_t saved = g_dsLogMask;
  // Mask 2 has bit 1 set. Level 3 adds bit 3, which gives 2 + 8 = 0xA, so a level is a bit number
  // and is added to the mask instead of replacing it.
  g_dsLogMask = 2;
  EXPECT_EQ(Shell("ddlevel 3"), "[DS] log level : A\n");
  EXPECT_EQ(g_dsLogMask, 0xAu);
  EXPECT_EQ(Shell("ddlevel 35"), "[DS] log level : A\n");  // bit 35 mod 32
  // Level 0 clears the whole mask and -1 sets all 32 bits; neither is treated as a bit number.
  EXPECT_EQ(Shell("ddlevel 0"), "[DS] log level : none\n");
  EXPECT_EQ(g_dsLogMask, 0u);
  EXPECT_EQ(Shell("ddlevel -1"), "[DS] log level : all\n");
  EXPECT_EQ(g_dsLogMask, 0xFFFFFFFFu);
  // The mask is global to the process, so later tests would log differently if it were not put
  // back.
  g_dsLogMask = saved;
}

TEST(DsDebug, ChangedSsrcSequenceIncrease) {
  // The texts below contain the old value, so the test stops here if the setting does not start at
  // 6.
  ASSERT_EQ(g_ds_chgssrc_seqinc, 6u);
  // Accepted values run from 1 to 65534. The two neighbours, 0 and 65535, only print the current
  // value and change nothing.
  EXPECT_EQ(Shell("dschgssrcseqinc 65535"), "cur g_ds_chgssrc_seqinc=[6]\n");
  EXPECT_EQ(Shell("dschgssrcseqinc 0"), "cur g_ds_chgssrc_seqinc=[6]\n");
  EXPECT_EQ(g_ds_chgssrc_seqinc, 6u);
  EXPECT_EQ(Shell("dschgssrcseqinc 65534"),
            "before set g_ds_chgssrc_seqinc=[6]\nafter  set g_ds_chgssrc_seqinc=[65534]\n");
  EXPECT_EQ(Shell("dschgssrcseqinc 6"),
            "before set g_ds_chgssrc_seqinc=[65534]\nafter  set g_ds_chgssrc_seqinc=[6]\n");
}

TEST(DsDebug, DshrSettingsAndInterval) {
  const uint64_t interval0 = DsInstances()[0].statIntervalMs;
  // The interval 500 is refused and no instance changes, yet the other settings of the same
  // command stay in force.
  EXPECT_EQ(Shell("dshr 10 500 1 5"),
            "[dshr]skip_statis: 0x00000002, enable: 1, filter: 1, param: 5\n[dshr]invalid interval:500\n");
  EXPECT_EQ(g_dsSkipStatis, 2u);
  EXPECT_EQ(g_dsHrEnable, 1u);
  EXPECT_EQ(g_dsHrFilter, 1u);
  EXPECT_EQ(g_dsHrParam, 5u);
  EXPECT_EQ(g_dsGrpStatisOn, 0u);
  EXPECT_EQ(DsInstances()[0].statIntervalMs, interval0);

  // Here every argument leaves its setting as it was, and the interval 0 is passed over without
  // the error line that 500 gives.
  EXPECT_EQ(Shell("dshr -1 0 9 9"), "[dshr]skip_statis: 0x00000002, enable: 1, filter: 1, param: 5\n");
  EXPECT_EQ(g_dsHrFilter, 1u);

  const std::string out = Shell("dshr 1 2000 0 0");
  EXPECT_EQ(out.find("[dshr]skip_statis: 0x00000001, enable: 0, filter: 0, param: 0\n"), 0u);
  // An accepted interval goes to all 64 instances with one line for each. Lines count from 1 while
  // the array counts from 0, so ds:64 is index 63.
  EXPECT_EQ(Count(out, "interval:2000\n"), 64u);
  EXPECT_NE(out.find("[dshr]ds:1, interval:2000\n"), std::string::npos);
  EXPECT_NE(out.find("[dshr]ds:64, interval:2000\n"), std::string::npos);
  // Group statistics follow the first argument: they are on after 1 and off again after 2.
  EXPECT_EQ(g_dsGrpStatisOn, 1u);
  EXPECT_EQ(DsInstances()[63].statIntervalMs, 2000u);

  Shell("dshr 2 1000 0 0");
  EXPECT_EQ(g_dsSkipStatis, 2u);
  EXPECT_EQ(g_dsGrpStatisOn, 0u);
  // The command changed the interval of every instance, so each one is given back the value read
  // at the start.
  for (auto& inst : DsInstances()) inst.statIntervalMs = interval0;
}

TEST(DsDebug, PinholeFilterTable) {
  // The test relies on payload type 102 being the one entry set at the start, and restores exactly
  // that at its end.
  EXPECT_EQ(Shell("dspfph"), "dspfph pt[102] is set filter pinhole!\n");
  // Valid payload types are 0 to 255, the indexes of the table. 256 and -1 are the first values
  // outside on each side and must be refused before the table is touched.
  EXPECT_EQ(Shell("dsfph 256 1"), "dsfph pt[256] filter[1] is error!\n");
  EXPECT_EQ(Shell("dsfph -1 1"), "dsfph pt[-1] filter[1] is error!\n");
  // Clearing an entry prints the same "is set" line as setting it; the empty listing that follows
  // is what shows the entry gone.
  EXPECT_EQ(Shell("dsfph 102 0"), "dsfph pt[102] is set filter pinhole!\n");
  EXPECT_EQ(Shell("dspfph"), "");
  EXPECT_EQ(Shell("dsfph 0 1"), "dsfph pt[0] is set filter pinhole!\n");
  EXPECT_EQ(Shell("dsfph 255 7"), "dsfph pt[255] is set filter pinhole!\n");
  // The filter value is stored as given, 7 here, and any value but 0 makes the entry appear in the
  // listing.
  EXPECT_EQ(g_dsPinholeFilterTable[255], 7);
  EXPECT_EQ(Shell("dspfph"), "dspfph pt[0] is set filter pinhole!\ndspfph pt[255] is set filter pinhole!\n");
  Shell("dsfph 0 0");
  Shell("dsfph 255 0");
  Shell("dsfph 102 1");
  EXPECT_EQ(Shell("dsph 1"), "dsph g_filter_pinhole is set [1]!\n");
  EXPECT_EQ(g_filter_pinhole, 1u);
  Shell("dsph 0");
}

TEST(DsDebug, VerboseAndPaddingSettings) {
  EXPECT_EQ(Shell("dsrl_verbose -1"), "[dsPrintVerbose]verbose: 0\n");
  // The text and the variable must agree: 65537 is both shown and kept as 1.
  EXPECT_EQ(Shell("dsrl_verbose 65537"), "[dsPrintVerbose]verbose: 1\n");
  EXPECT_EQ(g_dsrlVerbose, 1u);
  Shell("dsrl_verbose 0");
  // Values outside 0 to 3 print the usage text and leave the setting alone: 4 leaves it at 0, and
  // -1 further down leaves it at 3. The last line shows the value in force either way.
  EXPECT_EQ(Shell("dsrtppadding 4"),
            "0:disable log and assert,1:enable log,2:enable assert,3:enable log and assert\n"
            "set g_ds_assert_rtp_padding: 0\n");
  EXPECT_EQ(Shell("dsrtppadding 3"), "set g_ds_assert_rtp_padding: 3\n");
  EXPECT_EQ(Shell("dsrtppadding -1"),
            "0:disable log and assert,1:enable log,2:enable assert,3:enable log and assert\n"
            "set g_ds_assert_rtp_padding: 3\n");
  Shell("dsrtppadding 0");
}

TEST(DsDebug, TransferLimit) {
  // The arguments are the limit and the instance index. A limit of 0 only asks, and instance 0
  // answers with -1.
  EXPECT_EQ(Shell("dstranslimit 0 0"), "[DS] current trans limit is -1, max trans tick is 0\n");
  EXPECT_EQ(Shell("dstranslimit 5 1"), "[DS] old trans limit is 0\n[DS] new trans limit is 5\n");
  // Giving the limit already in force is answered like a question, with the current values and no
  // old and new lines.
  EXPECT_EQ(Shell("dstranslimit 5 1"), "[DS] current trans limit is 5, max trans tick is 0\n");
  // A negative limit is stored as -1, whatever its size: -7 becomes -1.
  EXPECT_EQ(Shell("dstranslimit -7 1"), "[DS] old trans limit is 5\n[DS] new trans limit is -1\n");
  EXPECT_EQ(g_dsTransLimit[1], -1);
  // There are 64 entries, so 64 is the first index past the end and must be refused before the
  // array is used.
  EXPECT_EQ(Shell("dstranslimit 3 64"), "[DS] trans limit instance index 64 is out of range (0-63)\n");
  // Written directly, since a limit of 0 given to the command would only ask for the value.
  g_dsTransLimit[1] = 0;
  EXPECT_EQ(Shell("dstransenable 1"), "");
  EXPECT_EQ(g_dsTransEnable, 1u);
  g_dsTransEnable = 0;
}

TEST(DsDebug, SimpleSetters) {
  // The command takes no argument and flips the flag, so it has to run an even number of times to
  // leave the flag as it was.
  EXPECT_EQ(Shell("dsjustrecv"), "ds just recv on \n");
  EXPECT_EQ(g_bDsJustRecv, 1u);
  EXPECT_EQ(Shell("dsjustrecv"), "ds just recv off\n");
  EXPECT_EQ(g_bDsJustRecv, 0u);
  EXPECT_EQ(Shell("dssetmdytick 200"), "g_mdyPacketTick = [200] \n");
  Shell("dssetmdytick 150");
  EXPECT_EQ(Shell("dstmcount 100"), "[DS] set max_rest_count_timer[100]!!\n");
  EXPECT_EQ(g_max_rest_count_timer, 100u);
  Shell("dstmcount 2000");
  EXPECT_EQ(Shell("dsperf 1"), "");
  EXPECT_EQ(g_dsPerf, 1u);
  Shell("dsperf 0");
  EXPECT_EQ(Shell("dstrace"), "");
  EXPECT_EQ(Shell("dsssrcdetect 5 5"), "");

  EXPECT_EQ(Shell("dsrcv \"127.0.0.1\" 5004"), "");
  EXPECT_EQ(g_dsRcvTraceIp, htonl(0x7F000001));
  EXPECT_EQ(g_dsRcvTracePort, 5004);
  Shell("dssnd \"10.1.2.3\" 6000");
  EXPECT_EQ(g_dsSndTraceIp, htonl(0x0A010203));
  EXPECT_EQ(g_dsSndTracePort, 6000);
  // Without arguments the command clears both address and port.
  Shell("dsrcv");
  EXPECT_EQ(g_dsRcvTraceIp, 0u);
  EXPECT_EQ(g_dsRcvTracePort, 0);
  Shell("dssnd 12345 1");  // a number is no address text
  EXPECT_EQ(g_dsSndTraceIp, 0u);
  // Text that does not parse as an address leaves 0, the same value as after clearing.
  Shell("dssnd \"not.an.address\" 0");
  EXPECT_EQ(g_dsSndTraceIp, 0u);
}

TEST(DsDebug, ConfigurationVersionAndParamTexts) {
  const std::string ver = std::string("DataSwitch.TS.6.0(Support IPv6)");
  const std::string dg = Shell("dsdg");
  const std::string head = "DataSwitch ExFlag(0x0)Socket (select) Version: " + ver + ", Compile at: ";
  // Only the text up to the compile time can be compared, because the time differs from build to
  // build. The fixed block after it is checked from the end of the output.
  EXPECT_EQ(dg.substr(0, head.size()), head);
  // The block shows global settings that the dshr test changes as well, so the values here hold
  // only as long as that test puts them back: skip 2, and 0 for enable, filter and param.
  const std::string block =
      "\nExFlag(0x0)\nSocket (select)\nskip stat(0x00000002)\ndshr enable(0), filter(0), param(0)\n"
      "ds support_ipv6_raw(0)\n";
  ASSERT_GE(dg.size(), block.size());
  EXPECT_EQ(dg.substr(dg.size() - block.size()), block);
  g_dsExFlag = 0x12;
  EXPECT_NE(Shell("dsdg").find("ExFlag(0x12)Socket (select)"), std::string::npos);
  g_dsExFlag = 0;

  const std::string v = Shell("dsver");
  EXPECT_EQ(v.find("DataSwitch Version: " + ver + "\t, Compile at: "), 0u);

  // The parameter block is overwritten below, so both it and its flag are saved first.
  const TDSInitParam savedParam = g_dsInitParam;
  const int savedSet = g_bSetInitParam;
  g_bSetInitParam = 0;
  // While the flag is 0 the path and file name are not printed at all.
  EXPECT_EQ(Shell("dsparam"), "g_bSetInitParam[0]\n");
  g_bSetInitParam = 1;
  std::memset(&g_dsInitParam, 0, sizeof g_dsInitParam);
  std::strcpy(g_dsInitParam.LogPath, "/var/log/mt");
  std::strcpy(g_dsInitParam.LogFile, "ds.log");
  EXPECT_EQ(Shell("dsparam"), "g_bSetInitParam[1]\nLogPath[/var/log/mt]\nLogFile[ds.log]\n");
  // Texts that fill their fields without a terminator stay within them.
  std::memset(g_dsInitParam.LogPath, 'p', sizeof g_dsInitParam.LogPath);
  std::memset(g_dsInitParam.LogFile, 'f', sizeof g_dsInitParam.LogFile);
  // With no terminator in either field the print has to be bounded by length: 255 characters of
  // the path and 100 of the file name come out, and nothing of what follows them in memory.
  EXPECT_EQ(Shell("dsparam"), "g_bSetInitParam[1]\nLogPath[" + std::string(255, 'p') + "]\nLogFile[" +
                                std::string(100, 'f') + "]\n");
  g_dsInitParam = savedParam;
  g_bSetInitParam = savedSet;

  const std::string help = Shell("dshelp");
  EXPECT_EQ(help.find("dsver : print current dataswitch version\n"), 0u);
  EXPECT_NE(help.find("ddlevel(u32 level) : set log level (0 : none; 1 : error; 2 : debug; 3 : recv; 4 : send; -1 : "
                      "all)\n"),
            std::string::npos);
  EXPECT_NE(help.find("     param(last period loss rate must greater than param\n"), std::string::npos);
  // The last help line is 36 characters long with its newline, so this also proves that nothing is
  // printed after it.
  EXPECT_EQ(help.substr(help.size() - 36), "dstmcount() : set timer rest count \n");
}

TEST(DsDebug, InterfaceTable) {
  // An empty table prints nothing, not even a heading.
  EXPECT_EQ(Shell("dsif"), "");
  // The table is copied as a whole and copied back at the end, as it is shared by the process.
  const TDSIfTable saved = g_dsIfTable;
  g_dsIfTable = TDSIfTable{};
  g_dsIfTable.count = 1;
  TDSIfEntry& e = g_dsIfTable.entries[0];
  e.Id = 4;
  e.State = 1;
  std::strcpy(e.Name, "eth0");
  std::strcpy(e.Description, "wired");
  // All 8 bytes are taken by text, so a print that looked for a terminator would run on into the
  // next field.
  std::memcpy(e.MacAddr, "0A0B0C0D", 8);  // all 8 bytes, no terminator
  // This count decides how many addresses are printed, and it must match the entries filled in
  // below.
  e.IpNum = 1;
  e.addrs[0] = V4("192.0.2.7", 0);
  EXPECT_EQ(Shell("dsif"),
            "\n=========== dsif no.[0] \nId[4] \nState[1] \nNamae[eth0] \nDescription[wired] \n"
            "MacAddr[0A0B0C0D] \nIpNum[1] \n[DS] Ip[0]: ipv4 ip = 192.0.2.7, port = 0\n");
  g_dsIfTable = saved;
}

TEST(DsDebug, CoreFilesCommandRaisesTheLimit) {
  // The command acts on the whole process, so the core limit and the SIGSEGV action are saved
  // first and put back at the end. Otherwise they would carry over into the tests that follow.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
  struct sigaction oldSa {};
  ASSERT_EQ(sigaction(SIGSEGV, nullptr, &oldSa), 0);
  const uint32_t savedMask = g_dsLogMask;
  // The success line is printed at debug level, so its bit has to be on while the command runs.
  g_dsLogMask = 2 | (1u << DS_LOG_DBG);
  const std::string out = Shell("dsvc");
  g_dsLogMask = savedMask;
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &after), 0);
  // Root may raise the hard limit, so success is certain there. Another user fails if the hard
  // limit is finite. If it is already unlimited the outcome is left unchecked, as the call may
  // succeed without root.
  if (geteuid() == 0) {
    EXPECT_EQ(out, "[DS] Generate core file enabled!\n");
    EXPECT_EQ(after.rlim_cur, RLIM_INFINITY);
  } else if (before.rlim_max != RLIM_INFINITY) {
    EXPECT_EQ(out.find("[DS] setrlimit failed "), 0u);
  }
  setrlimit(RLIMIT_CORE, &before);
  sigaction(SIGSEGV, &oldSa, nullptr);
}

// ---- statistics printer ----------------------------------------------------------------

TDSStatRec SampleStat() {
  TDSStatRec r{};
  // Nearly every field gets a number of its own, so a field printed in the wrong place shows up in
  // the text. The total of 1000 bytes comes out as 8000 bits.
  r.pub.totalPkts = 500;
  r.pub.totalBytes = 1000;
  r.pub.ppsCur = 1;
  r.pub.ppsAvg = 2;
  r.pub.ppsMax = 3;
  r.pub.bpsCur = 4;
  r.pub.bpsAvg = 5;
  r.pub.bpsMax = 6;
  r.pub.totalErrors = 7;
  r.pub.cipherErrors = 8;
  r.pub.errorSub2 = 9;
  r.pub.totalDrops = 10;
  r.pub.dropFec = 11;
  r.pub.dropRed = 12;
  r.pub.dropSub3 = 13;
  r.pub.dropSub4 = 14;
  r.pub.dropOversize = 15;
  r.pub.dropSub6 = 16;
  r.pub.totalModified = 17;
  r.pub.removedIds = 18;
  r.pub.removedExtHdrs = 19;
  r.pub.lossCur = 20;
  r.pub.lossAvg = 21;
  r.pub.lossMax = 22;
  r.pub.reorderPkts = 23;
  r.pub.lostPkts = 24;
  r.pub.expectedPkts = 25;
  r.pub.fecPkts = 26;
  r.pub.redPkts = 27;
  r.pub.rtxPkts = 28;
  r.periodPkts = 29;
  r.periodBytes = 30;
  r.periodSsrc = 0xABCD;
  r.lowsn = 31;
  r.highsn = 32;
  r.recv = 33;
  r.expected = 34;
  return r;
}

TEST(DsDebug, StatisticsBriefAndVerbose) {
  const TDSStatRec r = SampleStat();
  static TDSText t;
  dsTextInit(&t);
  dsPrintStat(&r, "\t| ", "srcStat:", &t);
  // The short form gives current, average and maximum in that order, so pps is (1,2,3). The long
  // form below names the values and puts the maximum before the average.
  EXPECT_STREQ(dsTextGet(&t),
               "\t| srcStat: pkts=500 bits=8000 err=(7,8,9) drops=(10,11,12,13,14,15,16) mod=17 pps=(1,2,3) "
               "bps=(4,5,6) loss=(20,21,22) reorder=(23)\n");
  g_dsrlVerbose = 1;
  dsTextInit(&t);
  dsPrintStat(&r, "P", "title", &t);
  // Switched off before the check, so the global setting is back to the short form whatever the
  // comparison gives.
  g_dsrlVerbose = 0;
  // The long form adds the period values, the packet kinds and the lost and expected counts. It
  // leaves out the unnamed parts of the short form: 9 of the errors, and 13, 14 and 16 of the
  // drops.
  EXPECT_STREQ(dsTextGet(&t),
               "Ptitle\n"
               "P  status: (pkts=29 bytes=30 ssrc=0xabcd lowsn=31 highsn=32 recv:33 exp:34)\n"
               "P  total packets: 500(fec=26 red=27 rtx=28), total bits: 8000\n"
               "P  total errors: 7(cipher=8)\n"
               "P  total drops: 10(fec=11 red=12 oversize=15)\n"
               "P  pps: cur=1 max=3 avg=2\n"
               "P  bps: cur=4 max=6 avg=5\n"
               "P  loss: (loss=24/expected=25)\n"
               "P  loss: cur=20 max=22 avg=21\n"
               "P  reorder: total:23\n"
               "P  modify total: 17(rmvId=18 rmvExtHdr=19)\n");
}

// ---- the rule dump on a hand-built instance ------------------------------------------------

// Instance index 2 (number 3) with an RTP group holding an any-source rule
// with an SRTP destination, a by-id source in the hash, and a SIP group.
class DsDumpTest : public ::testing::Test {
 protected:
  // Index into the instance array. The number printed and stored as DsId is one higher, here 3,
  // while m_Id holds the index itself.
  static constexpr int kIdx = 2;
  // Builds the instance from fixture members without starting it: no task runs and no socket is
  // opened. List counts are set by hand next to each link, since no add function keeps them here.
  void SetUp() override {
    CSockSwitch& inst = DsInstances()[kIdx];
    inst.m_Id = kIdx;
    inst.grps.clear();
    inst.grps.resize(3);
    for (auto& g : inst.grps) {
      // Every group starts out unowned. Group 1 stays like this and must not appear among the
      // sockets in use.
      g.DsId = -1;
      dsGrpSockInit(&g.sock);
    }
    TDSRcvGrp& g = inst.grps[0];
    g.DsId = kIdx + 1;
    g.inUse = 1;
    g.emSwitchmode = DS_MODE_RTP;
    // This comes to 131073, the dsRtpSId the dump has to show.
    g.id = 2 * 65536 + 1;
    g.sock.addr = V4("127.0.0.1", 40000);
    g.sock.sockType = 1;

    // Any-source rule with an SRTP destination whose key must not show.
    dst_.id = 0;
    dst_.addr = V4("192.0.2.9", 6000);
    cipher_ = TDSCipherAttr{};
    cipher_.enable = 1;
    cipher_.policy = DS_CIPHERPOLICY_SRTP;
    cipher_.isCipher = 1;
    cipher_.keytype = DS_SECKEY_TYPE_STATIC;
    cipher_.cipherAlgId = DS_SEC_ALG_AES_128;
    cipher_.cipherMod = SRTP_AES_ICM;
    cipher_.keylen = 30;
    // The text fills exactly the 30 bytes of keylen and has no terminator. It is easy to
    // recognise, so the dump can be searched for it both as text and as hex.
    std::memcpy(cipher_.key, "SECRETKEYSECRETKEYSECRETKEY123", 30);
    // These three flags give the value 0xc1 in the dump and the letters R and F. The letters do
    // not mention the cipher, which has lines of its own.
    dst_.flags = DS_EP_CIPHER | DS_EP_FILTER_RED | DS_EP_FIXSSRC;
    dst_.ptCipherAttr = &cipher_;
    fix_ = TDSFixSsrcAttr{1, 0x1234, {}};
    dst_.ptFixSsrcAttr = &fix_;
    rule_ = TDSRule{};
    DsListInit(&rule_.link);
    // The rule takes a copy of the destination, so the flags and attribute pointers have to be
    // filled in before this line. The pointer set next leads to that copy and not to the fixture
    // member.
    rule_.dstRaw = dst_;
    rule_.dst = &rule_.dstRaw;
    rule_.ruleType = DS_RULE_RTP;
    rule_.dstInfo = &dstInfo_;
    // Resetting the record after its address was taken is fine, as only its contents change.
    dstInfo_ = TDSBindRtpDstInfo{};
    dstInfo_.stat.pub.totalPkts = 77;
    DsListAddTail(&g.rtpAny.list.rules, &rule_.link);
    g.rtpAny.list.count = 1;

    // A source by id in the RTP hash, forwarding to a bound destination.
    g.rtpById.buckets.resize(4);
    // The dump prints ids in decimal, so 0x4000 appears as 16384. The interface index -1 below
    // shows up as "s-1".
    item_.src.id = 0x4000;
    item_.src.ifindex = -1;
    rule2_ = TDSRule{};
    DsListInit(&rule2_.link);
    // This is 32769 in decimal. The destination has an id but no address, which the dump shows as
    // "<unknow addr>".
    rule2_.dstRaw.id = 0x8001;
    rule2_.dst = &rule2_.dstRaw;
    // Only the source side is bound, so the dump fills the Src part with address and group and
    // leaves the Dst part empty.
    rule2_.bindStatus = DS_BIND_SRC;
    rule2_.dsBindRtpSId = 65537;
    rule2_.bindEp.addr = V4("10.0.0.5", 7000);
    DsListAddTail(&item_.list.rules, &rule2_.link);
    item_.list.count = 1;
    // The entry goes into bucket 1 by hand and not by its hash. That is enough for a dump that
    // walks all buckets, but a lookup by id might not find it.
    DsListAddTail(&g.rtpById.buckets[1].head, &item_.link);

    // A SIP group with one any-source rule.
    TDSRcvGrp& s = inst.grps[2];
    s.DsId = kIdx + 1;
    s.inUse = 1;
    s.emSwitchmode = DS_MODE_SIP;
    s.sock.addr = V4("127.0.0.1", 40002);
    s.sock.sockType = 1;
    s.sock.pkts = 12;
    sipRule_ = TDSSipRule{};
    DsListInit(&sipRule_.link);
    std::strcpy(sipRule_.dstCopy.e164, "12345");
    std::strcpy(sipRule_.dstCopy.callId, "call-1");
    sipRule_.dstCopy.action = 1;
    sipRule_.dstCopy.addr = V4("192.0.2.20", 5060);
    sipRule_.dst = &sipRule_.dstCopy;
    // Attempts are the sum of the two counters below, 3 sent and 1 failed. The dump shows the 4 as
    // packets and the parts as fwd and fail.
    sipRule_.attempts = 4;
    sipRule_.sent = 3;
    sipRule_.failed = 1;
    DsListInit(&s.sipAny);
    DsListAddTail(&s.sipAny, &sipRule_.link);
    s.sipAnyCount = 1;

    // One audio-mute timer block.
    DsListInit(&inst.muteTimers);
    timer_ = TDSTimerBlk{};
    timer_.countTimer = 6;
    timer_.pacts = 240;
    timer_.ssrc = 0xbeef;
    DsListAddTail(&inst.muteTimers, &timer_.link);
  }
  // The instance is global and outlives the test, while its lists link to members of this fixture.
  // The timer list is emptied and the groups are dropped before those members go, and m_Id -1
  // makes the instance count as not created again.
  void TearDown() override {
    CSockSwitch& inst = DsInstances()[kIdx];
    DsListInit(&inst.muteTimers);
    inst.grps.clear();
    inst.m_Id = -1;
  }

  TDSNetAddr dst_{};
  TDSCipherAttr cipher_{};
  TDSFixSsrcAttr fix_{};
  TDSRule rule_{};
  TDSRule rule2_{};
  TDSBindRtpDstInfo dstInfo_{};
  TDSSrcItem item_{};
  TDSSipRule sipRule_{};
  TDSTimerBlk timer_{};
};

TEST_F(DsDumpTest, DumpShowsEveryContainerAndNoKeyBytes) {
  const std::string out = Shell("dsinfo");
  // The heading is printed for each of the 64 instances, whether created or not. The line after it
  // shows that 63 were not, which leaves only the one built here.
  EXPECT_EQ(Count(out, "flag: R(filter RED) E(remove ext) F(fix ssrc) M(mod payload)\n"), 64u);
  EXPECT_EQ(Count(out, "DataSwitch is not Created!\n"), 63u);
  EXPECT_NE(out.find("DS[3]______________________________________________________________\n\nDS[3] CmdChannel["),
            std::string::npos);
  EXPECT_NE(out.find("\t=            Data Switch 3                  =\n"), std::string::npos);
  EXPECT_NE(out.find("\n----------- Rtp Switch ----------\nds statTimer intv:"), std::string::npos);
  EXPECT_NE(out.find("ds srcStat: pkts=0"), std::string::npos);
  EXPECT_NE(out.find("\n127.0.0.1:40000 HoleMode Rtp[0x0][(nil)] Rtcp[0x0][(nil)] SocketType[1] dsRtpSId[131073] "
                     "group["),
            std::string::npos);
  EXPECT_NE(out.find("[Len:0 Data:]"), std::string::npos);
  // The hash before the any-source entry.
  const size_t hash = out.find("\nRtp Hash\n16384 rtp  s-1 <any Src>");
  const size_t any = out.find("\nRtp default\n0 rtp  s0 <any Src>");
  ASSERT_NE(hash, std::string::npos);
  ASSERT_NE(any, std::string::npos);
  // Both texts were found above, so comparing the positions is meaningful; npos would otherwise
  // pass as a very late position.
  EXPECT_LT(hash, any);
  EXPECT_NE(out.find("\n\t| rtp forward to 1 destinations, (ssrc:[0x0|0] pt[0]) flag[0X00000000] mute[0]\n"),
            std::string::npos);
  EXPECT_NE(out.find("\t\t0 <192.0.2.9:6000> RF\n\t\t| rule["), std::string::npos);
  EXPECT_NE(out.find("flag[0X000000c1][RF] pdsRtpDst["), std::string::npos);
  EXPECT_NE(out.find("ruleType[0x1] silent[0]"), std::string::npos);
  EXPECT_NE(out.find("\t\t| fixed ssrc info: isValidSSRC[1] ssrc[0x1234]\n"), std::string::npos);
  // The key line gives type and length only. Names stand beside the numbers, so a changed
  // enumeration value would show here.
  EXPECT_NE(out.find("\t\t| dst cipher Info:\n\t\t| config(enable=1 policy=2(DS_CIPHERPOLICY_SRTP) isCipher=1 "
                     "isAuth=0 cipherAlgId=1(DS_SEC_ALG_AES_128) cipherMod=1(SRTP_AES_ICM) "
                     "auth_alg_id=0(DS_AUTH_ALG_NONE))\n"
                     "\t\t| seckey(keytype=1(DS_SECKEY_TYPE_STATIC) keylen=30)\n"),
            std::string::npos);
  EXPECT_EQ(out.find("SECRET"), std::string::npos);
  // The first three key bytes as hex, here with blanks and below without, in case the key were
  // dumped as bytes and not as text.
  EXPECT_EQ(out.find("53 45 43"), std::string::npos);
  EXPECT_EQ(out.find("534543"), std::string::npos);
  EXPECT_NE(out.find("\t\t| dstStat: pkts=77"), std::string::npos);
  // The bound rule's destination, id 0x8001 in decimal.
  EXPECT_NE(out.find("\t\t32769 <unknow addr> \n"), std::string::npos);
  EXPECT_NE(out.find("\t\t| bind Inf(bindStatus 1 ) bindInfo Src(10.0.0.5:7000 dsRtpId[65537]) bindInfo Dst()\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n----------- Timer ----------\n\nTimer Item\n\n\t TimerBlk Inf:rule[(nil)] rcvGrp[(nil)] "
                     "countTimer[6] epCodecType[0] calledCnt[0] ssrc[beef] seqno[0] timestamp[0] pacts[240]\n"
                     "\n----------- Timer End----------\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n----------- Sip Switch ----------\n\n127.0.0.1:40002 SocketType[1] (12 Packets)[Len:0 "
                     "Data:]\n\t| any bfcp <any Src> forward to 1 destinations,  (4 packets):"
                     "\n\t\t|e164:12345 call_id:call-1 <192.0.2.20:5060> holeAction[1] (fwd[3] fail[1])"),
            std::string::npos);
  // Both totals are 2, although three rules are set up: two RTP and one SIP.
  EXPECT_NE(out.find("\nRcvRules: 2, ItemsInMatrix: 2.\n"), std::string::npos);
  // The two command names must give the very same dump.
  EXPECT_EQ(Shell("dsrl"), out);
}

TEST_F(DsDumpTest, GroupStatisticsAndSocketsOfGroupsInUse) {
  // The group lines are printed only while this switch is on. It is turned off again before the
  // checks.
  g_dsGrpStatisOn = 1;
  DsInstances()[kIdx].grps[0].srcStat.pub.totalPkts = 5;
  const std::string out = Shell("dsinfo");
  g_dsGrpStatisOn = 0;
  EXPECT_NE(out.find("grp srcStat: pkts=5"), std::string::npos);
  EXPECT_NE(out.find("grp dstStat: pkts=0"), std::string::npos);

  TDSRcvGrp& g = DsInstances()[kIdx].grps[0];
  // With port 0 the system picks a free port, so the test cannot collide with one in use. The
  // listing still shows port 0, the address as it was asked for.
  sockaddr_storage a = V4("127.0.0.1", 0);
  ASSERT_EQ(dsGrpSockOpen(&g.sock, &a), 1);
  const std::string socks = Shell("dssock");
  // The first group has a real descriptor now. The SIP group was never opened and shows -1, and
  // the unused group between them has no line.
  EXPECT_EQ(socks, "Socket (" + std::to_string(g.sock.sock4) + ") 127.0.0.1:0\nSocket (-1) 127.0.0.1:40002\n");
  // TearDown only drops the groups, so the descriptor opened here has to be closed by hand.
  dsGrpSockClose(&g.sock);
}

// A SIP target: its address, or for a target kept by the hub that has no
// address yet "<nochange addr>)", else "<unknow addr>".
TEST_F(DsDumpTest, SipTargetAddresses) {
  TDSSipHubItem hub{};
  const struct {
    const char* name;
    bool address;
    bool inHub;
    const char* text;
  } cases[] = {
      {"an address", true, false, "|e164:12345 call_id:call-1 <192.0.2.20:5060> holeAction[1]"},
      {"the hub's, no address yet", false, true, "|e164:12345 call_id:call-1 <nochange addr>) holeAction[1]"},
      {"neither", false, false, "|e164:12345 call_id:call-1 <unknow addr> holeAction[1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A zeroed address has no family, and that counts as having no address.
    sipRule_.dstCopy.addr = c.address ? V4("192.0.2.20", 5060) : sockaddr_storage{};
    // It is enough that the pointer is set; the hub item itself is all zero.
    sipRule_.hub = c.inHub ? &hub : nullptr;
    // The second run of the command happens only if the check fails, to put the whole dump into
    // the message.
    EXPECT_NE(Shell("dsinfo").find(c.text), std::string::npos) << Shell("dsinfo");
  }
  // The hub item is local to this test, so the rule must not keep pointing to it.
  sipRule_.hub = nullptr;
}

TEST_F(DsDumpTest, SipEndpointNames) {
  static TDSText t;
  struct Case {
    TDSSipAddr ep;
    const char* text;
  };
  TDSSipAddr byCall{};
  std::strcpy(byCall.e164, "777");
  std::strcpy(byCall.callId, "c9");
  byCall.addr = V4("192.0.2.1", 5000);
  TDSSipAddr byConf{};
  byConf.confId = 12;
  byConf.userId = 3;
  TDSSipAddr none{};
  // The three cases show the order of choice: number and call id if present, else conference and
  // user id, else "any bfcp". The address part is printed in each case, as "<any Src>" when it is
  // empty.
  const Case cases[] = {{byCall, "e164:777 call_id:c9 <192.0.2.1:5000>"},
                        {byConf, "confId:12 userId:3 <any Src>"},
                        {none, "any bfcp <any Src>"}};
  for (const auto& c : cases) {
    // The buffer is static and still holds the previous text, so it is reset before each print.
    dsTextInit(&t);
    dsPrintSipAddr(&t, &c.ep);
    EXPECT_STREQ(dsTextGet(&t), c.text);
  }
  TDSNetAddr ep{};
  ep.id = 9;
  ep.addr = V4("192.0.2.3", 1);
  dsTextInit(&t);
  dsPrintNetAddr(&t, &ep);
  // This form has no name part, just the id and the address.
  EXPECT_STREQ(dsTextGet(&t), "9 <192.0.2.3:1>");
}

// The dump of a running instance: its group, its rule with an SRTP
// destination (key type and length, no key bytes), its socket.
class DsDebugLive : public dskit::SwitchFixture {};

TEST_F(DsDebugLive, DumpOfARunningInstance) {
  sockaddr_storage local{};
  const uint32_t grp = CreateRtpGroup(&local);
  ASSERT_NE(grp, 0xFFFFFFFFu);
  dskit::UdpPeer peer;
  // An any-source rule, so it must be listed under the default entry and not under the hash.
  TDSNetAddr src = AnyEp();
  TDSNetAddr dst = Ep(peer.addr());
  TDSCipherAttr c{};
  c.enable = 1;
  c.policy = DS_CIPHERPOLICY_SRTP;
  c.isCipher = 1;
  c.keytype = DS_SECKEY_TYPE_STATIC;
  c.cipherAlgId = DS_SEC_ALG_AES_256;
  c.cipherMod = SRTP_AES_GCM;
  c.keylen = 44;
  // The key is filled with 0x5A first and the text is laid over its start. The bytes after the
  // text are thus known as well, and a dump of the tail would be noticed.
  std::memset(c.key, 0x5A, sizeof c.key);
  std::memcpy(c.key, "TOPSECRETKEYMATERIAL", 20);
  ASSERT_EQ(dsSetCipherAttr(&dst, &c), 1u);
  ASSERT_EQ(dsAddRtpSwitch(grp, &src, nullptr, &dst, 1), 1u);
  // The caller's attributes are released before the dump, which still shows the cipher, so the
  // rule must hold a copy of its own.
  dsClearNetAddrAttr(&dst);

  // The fixture already captures the output, so the command is run directly and not through Shell.
  // Clearing first leaves only the dump in the text.
  print().Clear();
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("dsinfo", &result), 0);
  const std::string out = print().Joined();
  // ds() gives the instance number, which starts at 1, so the array index is one less.
  const int idx = ds() - 1;
  EXPECT_NE(out.find("\nDS[" + std::to_string(ds()) + "] CmdChannel[" + std::to_string(DsInstances()[idx].chanTask) + "/" +
                     std::to_string(DsInstances()[idx].chanCaller) + "] InterChannel["),
            std::string::npos);
  EXPECT_EQ(Count(out, "DataSwitch is not Created!\n"), 63u);
  EXPECT_NE(out.find(dskit::AddrText(local) + " HoleMode Rtp["), std::string::npos);
  EXPECT_NE(out.find("\nRtp default\n"), std::string::npos);
  EXPECT_NE(out.find("<" + dskit::AddrText(peer.addr()) + ">"), std::string::npos);
  EXPECT_NE(out.find("cipherAlgId=3(DS_SEC_ALG_AES_256) cipherMod=2(SRTP_AES_GCM)"), std::string::npos);
  EXPECT_NE(out.find("seckey(keytype=1(DS_SECKEY_TYPE_STATIC) keylen=44)"), std::string::npos);
  // The text part of the key must not appear, and the next two checks look for the filler bytes as
  // hex with and without blanks.
  EXPECT_EQ(out.find("TOPSECRET"), std::string::npos);
  EXPECT_EQ(out.find("5a 5a"), std::string::npos);
  EXPECT_EQ(out.find("5a5a"), std::string::npos);
  EXPECT_NE(out.find("\nRcvRules: 1, ItemsInMatrix: 1.\n"), std::string::npos);

  print().Clear();
  ASSERT_EQ(ZurShellRunLine("dssock", &result), 0);
  // The descriptor number is not known beforehand, so only the end of the line with the local
  // address is compared.
  EXPECT_NE(print().Joined().find(") " + dskit::AddrText(local) + "\n"), std::string::npos);
}

TEST(DsDebug, CipherPrintNamesEveryFieldByItsEnumeration) {
  struct Case {
    uint8_t policy;
    uint32_t alg;
    uint8_t mod;
    uint32_t auth;
    uint8_t keytype;
    const char* config;
    const char* key;
  };
  // Values from both ends of each list and from its middle, then one past the end. Note the auth
  // column: 3 is a listed value with the name DS_AUTH_ALG_UNDEFINED, while 7 lies outside and
  // falls back to DS_CRYPT_UNDEFINED.
  const Case cases[] = {
      {0, 0, 0, 0, 0,
       "policy=0(DS_CIPHERPOLICY_NONE) isCipher=1 isAuth=1 cipherAlgId=0(DS_SEC_ALG_NONE) cipherMod=0(SRTP_UNDEFINED) "
       "auth_alg_id=0(DS_AUTH_ALG_NONE))",
       "keytype=0(DS_SECKEY_TYPE_UNDEFINED)"},
      {1, 5, 7, 6, 3,
       "policy=1(DS_CIPHERPOLICY_H235) isCipher=1 isAuth=1 cipherAlgId=5(DS_SEC_ALG_SM_1) cipherMod=7(SRTP_SM1_CM) "
       "auth_alg_id=6(DS_AUTH_ALG_SM_3))",
       "keytype=3(DS_SECKEY_TYPE_DTLS)"},
      {2, 4, 3, 3, 1,
       "policy=2(DS_CIPHERPOLICY_SRTP) isCipher=1 isAuth=1 cipherAlgId=4(DS_SEC_ALG_SM_4) cipherMod=3(H235_AES_CBC) "
       "auth_alg_id=3(DS_AUTH_ALG_UNDEFINED))",
       "keytype=1(DS_SECKEY_TYPE_STATIC)"},
      // Out of every list.
      {3, 6, 8, 7, 4,
       "policy=3(DS_CRYPT_UNDEFINED) isCipher=1 isAuth=1 cipherAlgId=6(DS_CRYPT_UNDEFINED) "
       "cipherMod=8(DS_CRYPT_UNDEFINED) auth_alg_id=7(DS_CRYPT_UNDEFINED))",
       "keytype=4(DS_CRYPT_UNDEFINED)"},
  };
  for (const Case& c : cases) {
    TDSCipherAttr a{};
    a.enable = 1;
    a.isCipher = 1;
    a.isAuth = 1;
    a.policy = c.policy;
    a.cipherAlgId = c.alg;
    a.cipherMod = c.mod;
    a.auth_alg_id = c.auth;
    a.keytype = c.keytype;
    a.keylen = 16;
    memcpy(a.key, "HIDDENKEY", 9);
    // The printer is used in two layouts. In the first each line starts with a tab and bar and
    // ends with a newline; in the second the newline is part of the prefix and nothing follows the
    // text, so the output ends without one.
    for (const bool dump : {true, false}) {
      TDSText t;
      dsTextInit(&t);
      dsPrintCipherAttr(&t, &a, dump ? "\t| " : "\n\t\t", dump ? "\n" : "", dump ? "seckey" : "key");
      const std::string out = dsTextGet(&t);
      const std::string config = std::string("config(enable=1 ") + c.config;
      const std::string key = std::string(dump ? "seckey(" : "key(") + c.key + " keylen=16)";
      EXPECT_EQ(out, dump ? "\t| " + config + "\n\t| " + key + "\n" : "\n\t\t" + config + "\n\t\t" + key);
      EXPECT_EQ(out.find("HIDDENKEY"), std::string::npos);
    }
  }
}

TEST(DsDebug, CipherPrintOfADynamicKeyShowsItsRekeyLines) {
  TDSCipherAttr a{};
  a.policy = DS_CIPHERPOLICY_SRTP;
  a.isCipher = 1;
  // This key type is what brings in the rekey and idcfg lines; the static key in the dump above
  // prints only config and seckey.
  a.keytype = DS_SECKEY_TYPE_DYNAMIC;
  a.rekey_mode = 1;
  a.rekey_rate = 4;
  a.intv = 3000;
  a.id_len = 2;
  a.len_after_id = 6;
  TDSText t;
  dsTextInit(&t);
  dsPrintCipherAttr(&t, &a, "\t| ", "\n", "seckey");
  const std::string out = dsTextGet(&t);
  // The search stops at the opening bracket of ctx, and the next one at that of id_buf, so what is
  // printed inside them is left open. The key length is 0 because no key was set.
  EXPECT_NE(out.find("\t| seckey(keytype=2(DS_SECKEY_TYPE_DYNAMIC) keylen=0)\n\t| rekey(rekey_mode=(1) ctx=("),
            std::string::npos);
  EXPECT_NE(out.find(")\n\t| idcfg(rekey_rate=(4) intv=(3000) id_len(2) len_after_id=(6) id_buf=("), std::string::npos);
  // The suffix must also follow the last line, or the next text in a dump would run on behind it.
  EXPECT_EQ(out.back(), '\n');
}

TEST(DsDebug, StepLineWithoutInstances) {
  // With no instance created the command still answers with one line, and its three values are 0.
  EXPECT_EQ(Shell("dsstep"), "ds step:0 ds ip:0 ds port:0\n");
}

}  // namespace ds_debug_test
