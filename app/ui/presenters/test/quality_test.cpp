/*
 * Checks how call statistics and Linux process and machine figures become the texts, row counts
 * and heights of a quality panel. Statistics arrive in batches that replace a list; the lists then
 * feed the row texts, the codecs and the bitrate totals. The machine's part parses the text of
 * /proc files into optional snapshots and turns one or two of them into a share of load. Fixed
 * texts check the exact sums, and a last test reads the running kernel's own files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "meetingpresenters/qualitypresenter.h"

namespace qualitypresenter_test {

namespace mp = meetingpresenters;

// A full set of video figures in which only the bitrate varies, so rows can be told apart by it.
// Tests that need an audio entry start from a default QualityStats instead.
mp::QualityStats videoStats(int64_t bitrate) {
  mp::QualityStats s;
  s.mediaType = 1;
  s.protocol = "H264";
  s.bitrate = bitrate;
  s.frameWidth = 1280;
  s.frameHeight = 720;
  s.frameRate = 30;
  s.frameCount = 900;
  s.lossFraction = 0.0537L;
  // 45.6 ms must show as "45ms"; rounding would give 46.
  s.roundTripTime = 0.0456;
  s.jitter = 0.012;
  s.packageLost = 7;
  return s;
}

// Reads to the end instead of asking for a size, as /proc files report a size of zero. A file that
// cannot be opened gives an empty string, which the parsers answer with no value.
std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(QualityPresenter, TheHeightsOfTheRowCounts) {
  struct Row {
    const char* what;
    mp::QualityRowCounts rows;
    int content;
    int scroll;
    int panel;
  };
  // Content is 300 plus 33 a row: 5 and 5 rows give 300 + 330 = 630. Scroll follows content up to
  // 478, and is 346 with no rows at all. The panel is scroll plus 64, except at the top, where it
  // is 544.
  const Row rows[] = {
      {"right after opening", {1, 1}, 366, 366, 430},
      {"5 and 5 rows", {5, 5}, 630, 478, 544},
      {"one encoding, nothing received", {2, 1}, 399, 399, 463},
      {"just below the top", {3, 2}, 465, 465, 529},
      {"just above the top", {3, 3}, 498, 478, 544},
      {"cleared (no rows)", {0, 0}, 300, 346, 410},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const mp::QualityHeights h = mp::qualityHeights(row.rows);
    EXPECT_EQ(h.content, row.content);
    EXPECT_EQ(h.scroll, row.scroll);
    EXPECT_EQ(h.panel, row.panel);
    EXPECT_EQ(h.sendTable, static_cast<int>(row.rows.send) * 33);
    EXPECT_EQ(h.receiveTable, static_cast<int>(row.rows.receive) * 33);
  }
  // Three encodings, one sharing row, four received streams.
  const mp::QualityRowCounts counts = mp::qualityRowCounts(3, 1, 4);
  // Each table counts its header as a row: 3 + 1 + 1 = 5 to send and 4 + 1 = 5 to receive. That is
  // why a freshly opened panel has {1, 1} and not {0, 0}.
  EXPECT_EQ(counts.send, 5u);
  EXPECT_EQ(counts.receive, 5u);
  // Absurd counts stay in range.
  EXPECT_EQ(mp::qualityHeights({std::numeric_limits<uint64_t>::max(), 1}).scroll, 478);
}

TEST(QualityPresenter, LossAndTimesAreCutToIntegers) {
  struct Row {
    long double loss;
    const char* text;
  };
  // A negative fraction stands for an unknown loss and shows dashes, as do NaN and infinity. The
  // percentage is cut, so 0.999 gives "99" and only a full loss reads "100".
  const Row losses[] = {{0.0537L, "5"},
                        {0, "0"},
                        {-1, "--"},
                        {1, "100"},
                        {0.999L, "99"},
                        {std::numeric_limits<long double>::quiet_NaN(), "--"},
                        {std::numeric_limits<long double>::infinity(), "--"}};
  for (const Row& row : losses) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(mp::lossText(row.loss), row.text);
  }
  struct TimeRow {
    double seconds;
    const char* text;
  };
  // The sign must be tested before the cut, or -0.001 would read "0ms". The 1e300 must be caught
  // before the conversion, since turning a double too large for the integer type into one is
  // undefined in C++.
  const TimeRow times[] = {{0.0456, "45ms"}, {0, "0ms"},           {-1, "--"},   {-0.001, "--"},
                           {1.5, "1500ms"},  {std::nan(""), "--"}, {1e300, "--"}};
  for (const TimeRow& row : times) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(mp::millisecondsText(row.seconds), row.text);
  }
}

TEST(QualityPresenter, WhichListABatchReplaces) {
  struct Row {
    int32_t type;
    size_t entries;
    mp::QualityList list;
    bool refresh;
  };
  // An empty batch of type 0 or 1 still names its list, so it empties that list. An empty one of
  // type 3 or 4 names none and leaves the old entries standing. Only types 1, 3 and 4 ask for a
  // refresh, and types outside 0 to 4 are dropped.
  const Row rows[] = {
      {0, 2, mp::QualityList::kMainSend, false},     {0, 0, mp::QualityList::kMainSend, false},
      {1, 0, mp::QualityList::kReceive, true},       {2, 1, mp::QualityList::kSecondSend, false},
      {3, 3, mp::QualityList::kMainSendRtp, true},   {3, 0, mp::QualityList::kNone, false},
      {4, 1, mp::QualityList::kSecondSendRtp, true}, {4, 0, mp::QualityList::kNone, false},
      {5, 1, mp::QualityList::kNone, false},         {-1, 1, mp::QualityList::kNone, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " " << row.entries);
    const mp::QualityBatchRule rule = mp::qualityBatchRule(row.type, row.entries);
    EXPECT_EQ(rule.list, row.list);
    EXPECT_EQ(rule.refresh, row.refresh);
  }
}

TEST(QualityPresenter, TheMainStreamsCodecsALaterEntryWins) {
  mp::QualityStats audio;
  audio.protocol = "opus";
  mp::QualityStats video = videoStats(1);
  mp::QualityStats video2 = videoStats(2);
  video2.protocol = "VP8";
  // The VP8 entry comes last and replaces the H264 of the first; the audio entry between them
  // fills only its own field.
  const mp::QualityCodecs codecs = mp::mainSendCodecs({video, audio, video2});
  EXPECT_EQ(codecs.video, "VP8");
  EXPECT_EQ(codecs.audio, "opus");
  // With no video entry the codec has no value at all, which differs from an empty name.
  EXPECT_FALSE(mp::mainSendCodecs({audio}).video.has_value());
}

TEST(QualityPresenter, SendRows) {
  // Four main streams, one more than there are channel labels, so the fourth repeats the label of
  // the third.
  const std::vector<mp::QualityStats> main{videoStats(1200), videoStats(600), videoStats(300), videoStats(100)};
  mp::QualityStats share = videoStats(800);
  share.lossFraction = -1;
  share.roundTripTime = -1;
  share.jitter = -1;
  const std::vector<mp::QualityStats> sharing{share};
  const mp::QualityRowTexts header = mp::sendRowTexts(0, main, sharing, "H264", "opus");
  EXPECT_EQ(header, (mp::QualityRowTexts{"本地", "音频协议", "视频协议", "分辨率", "帧率(fps)", "码率(kbps)", "丢包(%)",
                                         "延时(ms)", "抖动(ms)"}));
  EXPECT_EQ(mp::sendRowTexts(1, main, sharing, "H264", "opus"),
            (mp::QualityRowTexts{"第一路", "opus", "H264", "1280*720", "30 fps", "1200 kbps", "5", "45ms", "12ms"}));
  const char* channels[] = {"第一路", "第二路", "第三路", "第三路", "共享"};
  for (uint64_t row = 1; row <= 5; ++row) {
    SCOPED_TRACE(row);
    // Row 0 is the header, rows 1 to 4 are the main streams and row 5 is the sharing stream, hence
    // the label at row - 1.
    EXPECT_EQ(mp::sendRowTexts(row, main, sharing, "H264", "opus")[0], channels[row - 1]);
  }
  EXPECT_EQ(mp::sendRowTexts(5, main, sharing, "H264", "opus"),
            (mp::QualityRowTexts{"共享", "--", "H264", "1280*720", "30 fps", "800 kbps", "--", "--", "--"}));
  // Unknown codecs are empty; a row beyond the lists is empty.
  EXPECT_EQ(mp::sendRowTexts(1, main, sharing, "", "")[1], "");
  EXPECT_EQ(mp::sendRowTexts(6, main, sharing, "H264", "opus"), mp::QualityRowTexts{});
}

TEST(QualityPresenter, ReceiveRows) {
  mp::QualityStats video = videoStats(900);
  video.name = "terminal 3";
  mp::QualityStats audio;
  audio.name = "terminal 4";
  audio.protocol = "opus";
  audio.bitrate = 32;
  audio.lossFraction = 0.02L;
  audio.packageLost = -1;
  const std::vector<mp::QualityStats> received{video, audio};
  EXPECT_EQ(mp::receiveRowTexts(0, received), (mp::QualityRowTexts{"与会方", "通道名称", "协议", "分辨率", "帧率(fps)",
                                                                   "码率(kbps)", "接收帧数", "丢包(%)", "丢包总数"}));
  // The receive table leaves the units to its header: "30" and "900" here, where the send table
  // writes "30 fps" and "1200 kbps".
  EXPECT_EQ(mp::receiveRowTexts(1, received),
            (mp::QualityRowTexts{"terminal 3", "视频", "H264", "1280*720", "30", "900", "900", "5", "7"}));
  // An entry without video figures shows dashes for size, frame rate and frame count. The lost
  // total is -1 and shows dashes too, while the loss of 0.02 still reads "2".
  EXPECT_EQ(mp::receiveRowTexts(2, received),
            (mp::QualityRowTexts{"terminal 4", "音频", "opus", "--", "--", "32", "--", "2", "--"}));
  EXPECT_EQ(mp::receiveRowTexts(3, received), mp::QualityRowTexts{});
}

TEST(QualityPresenter, TheTotalsIncludeTheSharingSendStream) {
  const std::vector<mp::QualityStats> main{videoStats(1000), videoStats(64)};
  const std::vector<mp::QualityStats> sharing{videoStats(500)};
  // 1000 + 64 from the main streams plus 500 from sharing.
  EXPECT_EQ(mp::totalBitrate(main, sharing), 1564);
  EXPECT_EQ(mp::sendTotalText(1564), "发送统计    总码率1564kbps");
  EXPECT_EQ(mp::receiveTotalText(0), "接收统计    总码率0kbps");
}

// ---- the machine

constexpr const char* kStatBefore =
    "cpu  100 0 50 800 50 0 0 0 0 0\n"
    "cpu0 50 0 25 400 25 0 0 0 0 0\n"
    "cpu1 50 0 25 400 25 0 0 0 0 0\n"
    "intr 12345 1 2 3\n"
    "ctxt 99\n";
// Compared with kStatBefore, the first line's sum grows from 1000 to 2000 and its busy part from
// 150 to 300, which gives a share of 150 / 1000.
constexpr const char* kStatAfter =
    "cpu  200 0 100 1550 150 0 0 0 0 0\n"
    "cpu0 100 0 50 775 75 0 0 0 0 0\n"
    "cpu1 100 0 50 775 75 0 0 0 0 0\n";

TEST(QualityPresenter, TheMachinesLoadFromProcStat) {
  const std::optional<mp::CpuTicks> before = mp::parseProcStat(kStatBefore);
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->total, 1000u);
  // Busy leaves out the fourth and fifth counts, idle and waiting for I/O: 1000 - 800 - 50 = 150.
  EXPECT_EQ(before->busy, 150u);
  // Counted from the numbered cpu lines; the summary line does not count.
  EXPECT_EQ(before->processors, 2);
  const std::optional<mp::CpuTicks> after = mp::parseProcStat(kStatAfter);
  ASSERT_TRUE(after.has_value());
  EXPECT_DOUBLE_EQ(mp::busyShare(before, *after), 0.15);
  // No snapshot before: since the machine started.
  EXPECT_DOUBLE_EQ(mp::busyShare(std::nullopt, *after), 300.0 / 2000.0);
  // No tick passed; counters that went back.
  EXPECT_EQ(mp::busyShare(after, *after), 0);
  // The expected value equals the older snapshot's own 150 / 1000, so a counter that went back
  // must not yield a wrapped, huge share.
  EXPECT_DOUBLE_EQ(mp::busyShare(after, *before), 0.15);
  EXPECT_EQ(mp::percentText(0.15), "15.00%");
  // Percentages are rounded to two places, unlike the loss, which is cut: 12.3456 becomes
  // "12.35%". NaN reads as zero instead of dashes.
  EXPECT_EQ(mp::percentText(0.123456), "12.35%");
  EXPECT_EQ(mp::percentText(std::nan("")), "0.00%");
}

TEST(QualityPresenter, ProcStatTextsThatDoNotParse) {
  struct Row {
    const char* what;
    std::string text;
  };
  // One bad figure voids the whole result instead of counting as 0. In the cut-off row the final 8
  // may be the start of a longer number, so a line without its end is refused. In the last row
  // each number fits 64 bits, but the sum would wrap to 0.
  const Row rows[] = {
      {"empty", ""},
      {"no cpu line", "intr 5\nctxt 7\n"},
      {"too few fields", "cpu  1 2 3\n"},
      {"not a number", "cpu  1 2 x 4 5\n"},
      {"a negative count", "cpu  1 2 -3 4 5\n"},
      {"cut off before the line ends", "cpu  100 0 50 8"},
      {"beyond 64 bits", "cpu  99999999999999999999 0 0 0 0\n"},
      {"a sum beyond 64 bits", "cpu  18446744073709551615 1 0 0 0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(mp::parseProcStat(row.text).has_value());
  }
  // Four fields (old kernels) are enough; the rest may be cut off.
  const std::optional<mp::CpuTicks> old = mp::parseProcStat("cpu  1 2 3 4\ncpu0 1 2 3 4\nintr 1 2 3");
  ASSERT_TRUE(old.has_value());
  // All four counts make 10, and leaving out the idle 4 gives 6.
  EXPECT_EQ(old->total, 10u);
  EXPECT_EQ(old->busy, 6u);
}

// The process name holds a space and parentheses of its own. Fields must be counted from the last
// closing parenthesis, or everything behind the name shifts.
constexpr const char* kSelfStat =
    "1234 (orb (x) y) S 1 1234 1234 0 -1 4194560 1000 0 0 0 30 20 0 0 20 0 8 0 500 123456789 2500 "
    "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";

TEST(QualityPresenter, TheApplicationsOwnFiguresFromProcSelfStat) {
  const std::optional<mp::ProcessTicks> own = mp::parseProcSelfStat(kSelfStat);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->utime, 30u);
  EXPECT_EQ(own->stime, 20u);
  EXPECT_EQ(own->starttime, 500u);
  EXPECT_EQ(own->rssPages, 2500u);
  // 2500 pages of 4096 bytes are about 9.77 MiB, cut to 9.
  EXPECT_EQ(mp::mebibytesText(own->rssPages * 4096), "9");
  // The machine's total adds up both processors, while starttime runs on a single clock. The total
  // is therefore divided by 2 before 500 is taken off: 50 / (1000 - 500) = 0.1. On this scale 1
  // means one processor fully busy.
  const mp::CpuTicks machine = *mp::parseProcStat(kStatAfter);
  // Over the process's life: 50 ticks of 2000 / 2 - 500.
  EXPECT_DOUBLE_EQ(mp::processShare(std::nullopt, std::nullopt, *own, machine), 0.1);
  // Since the last sample: 30 ticks of (2000 - 1000) / 2.
  mp::ProcessTicks later = *own;
  // The copy keeps its starttime, so it stands for the same process a little later. Its 20 + 10
  // new ticks over 500 give 0.06.
  later.utime += 20;
  later.stime += 10;
  EXPECT_DOUBLE_EQ(mp::processShare(own, mp::parseProcStat(kStatBefore), later, machine), 0.06);
  struct Row {
    const char* what;
    const char* text;
  };
  const Row bad[] = {
      {"empty", ""},
      {"no parenthesis", "1234 orb S 1 2 3"},
      {"too few fields", "1234 (orb) S 1 2 3 4 5\n"},
      {"utime not a number", "1 (a) S 1 1 1 0 -1 0 0 0 0 0 x 20 0 0 20 0 8 0 500 1 2\n"},
  };
  for (const Row& row : bad) {
    SCOPED_TRACE(row.what);
    EXPECT_FALSE(mp::parseProcSelfStat(row.text).has_value());
  }
}

TEST(QualityPresenter, TheMemoryFromProcMeminfo) {
  // MemAvailable is used when present, not the sum of the other lines, which would be 1000300. The
  // line without a unit at the end must not upset the parse.
  const std::optional<mp::MemoryInfo> info = mp::parseMeminfo(
      "MemTotal:       16318480 kB\nMemFree:         1000000 kB\nMemAvailable:    8159240 kB\n"
      "Buffers:             100 kB\nCached:              200 kB\nHugePages_Total:       0\n");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->totalKiB, 16318480u);
  EXPECT_EQ(info->availableKiB, 8159240u);
  EXPECT_EQ(mp::mebibytesText(info->totalKiB * 1024), "15936");
  // An older kernel without the estimate: free + buffers + cached.
  const std::optional<mp::MemoryInfo> old =
      mp::parseMeminfo("MemTotal: 2048 kB\nMemFree: 1000 kB\nBuffers: 24 kB\nCached: 100 kB\n");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->availableKiB, 1124u);
  // A total is required, and so is some way to tell what is available; with either lacking there
  // is no result.
  EXPECT_FALSE(mp::parseMeminfo("").has_value());
  EXPECT_FALSE(mp::parseMeminfo("MemFree: 1000 kB\n").has_value());
  EXPECT_FALSE(mp::parseMeminfo("MemTotal: 2048 kB\n").has_value());
  EXPECT_FALSE(mp::parseMeminfo("MemTotal: lots kB\nMemAvailable: 1 kB\n").has_value());
}

TEST(QualityPresenter, TheKernelsOwnFilesParse) {
  // Needs a Linux /proc. The figures change from run to run, so only bounds are checked, and each
  // ASSERT stops the test before an empty optional is read.
  const std::optional<mp::CpuTicks> machine = mp::parseProcStat(slurp("/proc/stat"));
  ASSERT_TRUE(machine.has_value());
  EXPECT_GE(machine->processors, 1);
  EXPECT_GT(machine->total, 0u);
  const std::optional<mp::ProcessTicks> own = mp::parseProcSelfStat(slurp("/proc/self/stat"));
  ASSERT_TRUE(own.has_value());
  EXPECT_GT(own->rssPages, 0u);
  const std::optional<mp::MemoryInfo> memory = mp::parseMeminfo(slurp("/proc/meminfo"));
  ASSERT_TRUE(memory.has_value());
  EXPECT_GT(memory->totalKiB, 0u);
  EXPECT_LE(memory->availableKiB, memory->totalKiB);
  // Only the lower bound holds here: a process with several busy threads can exceed 1.
  const double share = mp::processShare(std::nullopt, std::nullopt, *own, *machine);
  EXPECT_GE(share, 0);
}

}  // namespace qualitypresenter_test
