#pragma once
// The quality monitor's rules: which statistics list a batch replaces and
// whether it refreshes the panel, the row counts and the heights, the texts
// of the send and receive rows and of the totals, and the machine's figures
// read from the kernel's /proc files (the processor ticks of /proc/stat,
// the process's own of /proc/self/stat, the memory of /proc/meminfo). The
// /proc readers take the files' bytes as they come (cut off, empty or
// anything else): a text that does not parse gives nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meetingpresenters {

// ---- statistics

// One statistics record as the panel reads it (of a track or an encoding).
struct QualityStats {
  std::string name;       // the stream's display name (received streams only)
  int32_t mediaType = 0;  // 1 video, otherwise audio
  std::string protocol;
  int64_t bitrate = 0;  // kbit/s
  uint32_t frameWidth = 0;
  uint32_t frameHeight = 0;
  uint32_t frameRate = 0;
  int64_t frameCount = 0;
  long double lossFraction = -1;  // of the last interval; negative: unknown
  double roundTripTime = -1;      // seconds; negative: unknown
  double jitter = -1;             // seconds; negative: unknown
  int64_t packageLost = -1;       // in total; negative: unknown
};

// The lists a batch of a type code replaces.
enum class QualityList { kNone, kMainSend, kReceive, kSecondSend, kMainSendRtp, kSecondSendRtp };
struct QualityBatchRule {
  QualityList list = QualityList::kNone;
  bool refresh = false;
};
// 0 main send (no refresh), 1 receive (refresh), 2 sharing send (no
// refresh), 3 and 4 the RTP lists, only when not empty (then a refresh);
// anything else nothing.
QualityBatchRule qualityBatchRule(int32_t type, size_t entries);

// The main stream's codec names out of a type 0 batch (a later entry of a
// kind wins); nullopt keeps the name held before.
struct QualityCodecs {
  std::optional<std::string> video;
  std::optional<std::string> audio;
};
QualityCodecs mainSendCodecs(const std::vector<QualityStats>& mainSend);

inline constexpr int kQualityHeaderRowHeight = 32;
inline constexpr int kQualityDataRowHeight = 33;
inline constexpr int kQualityMinScrollHeight = 346;
inline constexpr int kQualityMaxScrollHeight = 478;
inline constexpr int kQualityTitleHeight = 64;
inline constexpr int kQualityMaxPanelHeight = 544;
inline constexpr int kQualityContentExtra = 300;
inline constexpr int kQualityPanelWidth = 984;
inline constexpr int kQualityDocumentWidth = 952;

// Rows of the two tables, header included.
struct QualityRowCounts {
  uint64_t send = 1;
  uint64_t receive = 1;
};
QualityRowCounts qualityRowCounts(size_t mainRtp, size_t secondRtp, size_t received);

// The heights for the row counts: the content (33 × all rows + 300), the
// outer scroll view (the content clamped to 346 … 478), the panel (the
// scroll view + 64, and 544 once the scroll view is at its top) and each
// table (rows × 33).
struct QualityHeights {
  int content = 0;
  int scroll = 0;
  int panel = 0;
  int sendTable = 0;
  int receiveTable = 0;
};
QualityHeights qualityHeights(const QualityRowCounts& rows);

// "--" for an unknown (negative, or not a number) loss, else the percent
// cut to an integer ("5" for 0.0537).
std::string lossText(long double fraction);
// "--" for an unknown time, else the milliseconds cut to an integer with
// "ms" ("45ms" for 0.0456).
std::string millisecondsText(double seconds);

// The nine texts of a send row (channel, audio codec, video codec,
// resolution, frame rate, bit rate, loss, delay, jitter): row 0 the header,
// rows 1 … m the main encodings, then the sharing rows; empty texts for a
// row beyond the lists.
using QualityRowTexts = std::array<std::string, 9>;
QualityRowTexts sendRowTexts(uint64_t row, const std::vector<QualityStats>& mainRtp,
                             const std::vector<QualityStats>& secondRtp, const std::string& videoCodec,
                             const std::string& audioCodec);
// The nine texts of a receive row (participant, channel, codec,
// resolution, frame rate, bit rate, frames received, loss, total lost).
QualityRowTexts receiveRowTexts(uint64_t row, const std::vector<QualityStats>& received);

// The totals: the send total sums the main and the sharing send lists
// (types 0 and 2), the receive total the receive list.
int64_t totalBitrate(const std::vector<QualityStats>& a, const std::vector<QualityStats>& b = {});
std::string sendTotalText(int64_t kbps);
std::string receiveTotalText(int64_t kbps);

// ---- the machine, from /proc

// The processor tick counters (the "cpu" line of /proc/stat: the machine's
// sum over its processors), and the number of "cpuN" lines.
struct CpuTicks {
  uint64_t busy = 0;
  uint64_t total = 0;
  int processors = 0;
};
std::optional<CpuTicks> parseProcStat(std::string_view text);
// The busy share between two snapshots (0 … 1); with no earlier snapshot,
// since the machine started. 0 when no tick passed.
double busyShare(const std::optional<CpuTicks>& before, const CpuTicks& now);

// The process's own counters of /proc/self/stat (ticks, pages).
struct ProcessTicks {
  uint64_t utime = 0;
  uint64_t stime = 0;
  uint64_t starttime = 0;
  uint64_t rssPages = 0;
};
std::optional<ProcessTicks> parseProcSelfStat(std::string_view text);
// The process's share of one processor between two samples (each the
// process's and the machine's ticks); with no earlier sample, over the
// process's life (the machine's ticks since it started, per processor,
// less the process's start).
double processShare(const std::optional<ProcessTicks>& beforeProcess, const std::optional<CpuTicks>& beforeMachine,
                    const ProcessTicks& nowProcess, const CpuTicks& nowMachine);

// The memory of /proc/meminfo, in KiB: the total and the available (the
// kernel's estimate, else free + buffers + cached).
struct MemoryInfo {
  uint64_t totalKiB = 0;
  uint64_t availableKiB = 0;
};
std::optional<MemoryInfo> parseMeminfo(std::string_view text);

// "%.2f%%" of share × 100.
std::string percentText(double share);
// Whole MiB, "%lu".
std::string mebibytesText(uint64_t bytes);

// The longest /proc file read (the processor lines come first in
// /proc/stat; the rest may be cut off).
inline constexpr size_t kProcReadLimit = 64 * 1024;

}  // namespace meetingpresenters
