/*
 * Formats call statistics into table cells and sizes the tables, then derives processor and memory
 * use from the text of /proc files. The parsers take text that was already read and return nothing
 * when a needed field is missing or malformed. The tick counters they return only ever grow in
 * normal use, so busyShare and processShare compare two samples, and the caller keeps the earlier
 * one. Without a usable earlier sample they fall back to an average over the whole run.
 */
#include "meetingpresenters/qualitypresenter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace meetingpresenters {

namespace qualitypresenter_local {

// The pattern must take exactly one long long; output past 47 characters is cut.
std::string format(const char* pattern, long long value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, pattern, value);
  return buffer;
}

std::string resolutionText(const QualityStats& s) {
  return std::to_string(s.frameWidth) + "*" + std::to_string(s.frameHeight);
}

// Fractions and times become integers cut toward zero; what no integer
// holds counts as unknown.
std::optional<long long> cutToInteger(long double value) {
  // NaN and infinity are refused here because converting them to an integer is undefined.
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  if (value >= static_cast<long double>(std::numeric_limits<int>::max())) return std::nullopt;
  return static_cast<long long>(value);
}

// ---- reading the /proc texts

// The complete lines of the text (one cut off at the end is left out).
template <class Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    // An unfinished last line may hold a number cut short, which would otherwise be read as a
    // smaller value.
    if (end == std::string_view::npos) return;
    // The callback returns false to stop the scan early.
    if (!fn(text.substr(start, end - start))) return;
    start = end + 1;
  }
}

// The space-separated words of a line.
std::vector<std::string_view> words(std::string_view line, size_t limit = 64) {
  // The words are views into the line, so they are valid only while the underlying text lives.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size() && out.size() < limit) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// An unsigned decimal that fits 64 bits; nothing else.
std::optional<uint64_t> number(std::string_view word) {
  // The largest 64-bit value has 20 digits, so anything longer is refused without reading it.
  if (word.empty() || word.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool addTo(uint64_t& sum, uint64_t value) {
  // On overflow the sum is left as it was.
  if (sum > std::numeric_limits<uint64_t>::max() - value) return false;
  sum += value;
  return true;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace qualitypresenter_local

// ---- statistics

QualityBatchRule qualityBatchRule(int32_t type, size_t entries) {
  switch (type) {
    case 0:
      return {QualityList::kMainSend, false};
    case 1:
      return {QualityList::kReceive, true};
    case 2:
      return {QualityList::kSecondSend, false};
    case 3:
      // An empty batch of type 3 or 4 gives the same default rule as an unknown type, while types
      // 0 to 2 keep their list even with no entries.
      return entries > 0 ? QualityBatchRule{QualityList::kMainSendRtp, true} : QualityBatchRule{};
    case 4:
      return entries > 0 ? QualityBatchRule{QualityList::kSecondSendRtp, true} : QualityBatchRule{};
    default:
      return {};
  }
}

QualityCodecs mainSendCodecs(const std::vector<QualityStats>& mainSend) {
  QualityCodecs codecs;
  // A later entry overwrites an earlier one of the same kind. Every mediaType other than 1 counts
  // as audio.
  for (const QualityStats& s : mainSend) (s.mediaType == 1 ? codecs.video : codecs.audio) = s.protocol;
  return codecs;
}

QualityRowCounts qualityRowCounts(size_t mainRtp, size_t secondRtp, size_t received) {
  // The added one is the heading row, which is row 0 in sendRowTexts and receiveRowTexts.
  return {static_cast<uint64_t>(mainRtp) + static_cast<uint64_t>(secondRtp) + 1, static_cast<uint64_t>(received) + 1};
}

QualityHeights qualityHeights(const QualityRowCounts& rows) {
  QualityHeights h;
  // Beyond a few thousand rows the content only grows: keep the numbers in
  // range of the widgets' integers.
  const uint64_t send = std::min<uint64_t>(rows.send, 100000);
  const uint64_t receive = std::min<uint64_t>(rows.receive, 100000);
  h.sendTable = static_cast<int>(send * kQualityDataRowHeight);
  h.receiveTable = static_cast<int>(receive * kQualityDataRowHeight);
  h.content = static_cast<int>(kQualityDataRowHeight * (send + receive) + kQualityContentExtra);
  // The top step is the extension panel's own height (544), not 478 + 64.
  if (h.content >= kQualityMaxScrollHeight) {
    h.scroll = kQualityMaxScrollHeight;
    h.panel = kQualityMaxPanelHeight;
  } else if (h.content > kQualityMinScrollHeight) {
    // Between the two limits the scroll area follows the content exactly, and the panel adds the
    // title.
    h.scroll = h.content;
    h.panel = h.content + kQualityTitleHeight;
  } else {
    h.scroll = kQualityMinScrollHeight;
    h.panel = kQualityMinScrollHeight + kQualityTitleHeight;
  }
  return h;
}

std::string lossText(long double fraction) {
  // A fraction of 0.057 becomes 5.7 and prints as "5", with no percent sign. A negative fraction
  // prints as "--".
  const std::optional<long long> percent = qualitypresenter_local::cutToInteger(fraction * 100);
  return percent ? std::to_string(*percent) : std::string("--");
}

std::string millisecondsText(double seconds) {
  // 0.0129 seconds is 12.9 and prints as "12ms".
  const std::optional<long long> ms = qualitypresenter_local::cutToInteger(static_cast<long double>(seconds) * 1000);
  return ms ? std::to_string(*ms) + "ms" : std::string("--");
}

QualityRowTexts sendRowTexts(uint64_t row, const std::vector<QualityStats>& mainRtp,
                             const std::vector<QualityStats>& secondRtp, const std::string& videoCodec,
                             const std::string& audioCodec) {
  using qualitypresenter_local::format;
  if (row == 0) {
    return {"本地", "音频协议", "视频协议", "分辨率", "帧率(fps)", "码率(kbps)", "丢包(%)", "延时(ms)", "抖动(ms)"};
  }
  const uint64_t m = mainRtp.size();
  const QualityStats* s = nullptr;
  QualityRowTexts texts;
  // Rows run through the heading, the main streams, then the shared ones. With 2 main and 1
  // shared, row 3 is shared entry 0 and row 4 returns empty cells.
  if (row <= m) {
    s = &mainRtp[row - 1];
    texts[0] = row == 1 ? "第一路" : row == 2 ? "第二路" : "第三路";
    texts[1] = audioCodec;
    texts[2] = videoCodec;
  } else if (row - m - 1 < secondRtp.size()) {
    // The row is greater than m here, so the unsigned subtraction cannot wrap.
    s = &secondRtp[row - m - 1];
    texts[0] = "共享";
    texts[1] = "--";
    texts[2] = videoCodec;
  } else {
    return texts;
  }
  texts[3] = qualitypresenter_local::resolutionText(*s);
  texts[4] = std::to_string(s->frameRate) + " fps";
  texts[5] = format("%lld kbps", static_cast<long long>(s->bitrate));
  texts[6] = lossText(s->lossFraction);
  texts[7] = millisecondsText(s->roundTripTime);
  texts[8] = millisecondsText(s->jitter);
  return texts;
}

QualityRowTexts receiveRowTexts(uint64_t row, const std::vector<QualityStats>& received) {
  if (row == 0) {
    return {"与会方", "通道名称", "协议", "分辨率", "帧率(fps)", "码率(kbps)", "接收帧数", "丢包(%)", "丢包总数"};
  }
  QualityRowTexts texts;
  if (row > received.size()) return texts;
  const QualityStats& s = received[row - 1];
  texts[0] = s.name;
  const bool video = s.mediaType == 1;
  texts[1] = video ? "视频" : "音频";
  texts[2] = s.protocol;
  // Resolution, frame rate and frame count mean something for video only, so audio rows show "--".
  texts[3] = video ? qualitypresenter_local::resolutionText(s) : "--";
  texts[4] = video ? std::to_string(s.frameRate) : "--";
  texts[5] = std::to_string(s.bitrate);
  texts[6] = video ? std::to_string(s.frameCount) : "--";
  texts[7] = lossText(s.lossFraction);
  // A negative count means the loss total is unknown.
  texts[8] = s.packageLost < 0 ? "--" : std::to_string(s.packageLost);
  return texts;
}

int64_t totalBitrate(const std::vector<QualityStats>& a, const std::vector<QualityStats>& b) {
  // Wraps like the counters it sums rather than overflowing.
  uint64_t sum = 0;
  // Negative values survive the cast: -1 and 5 still add up to 4 once converted back.
  for (const QualityStats& s : a) sum += static_cast<uint64_t>(s.bitrate);
  for (const QualityStats& s : b) sum += static_cast<uint64_t>(s.bitrate);
  return static_cast<int64_t>(sum);
}

std::string sendTotalText(int64_t kbps) { return "发送统计    总码率" + std::to_string(kbps) + "kbps"; }

std::string receiveTotalText(int64_t kbps) { return "接收统计    总码率" + std::to_string(kbps) + "kbps"; }

// ---- the machine

std::optional<CpuTicks> parseProcStat(std::string_view text) {
  using namespace qualitypresenter_local;
  std::optional<CpuTicks> out;
  int processors = 0;
  bool broken = false;
  forEachLine(text.substr(0, kProcReadLimit), [&](std::string_view line) {
    // Lines before the first cpu line are skipped; once the summary has been read, the first other
    // line ends the scan.
    if (!startsWith(line, "cpu")) return out.has_value() ? false : true;
    const std::vector<std::string_view> w = words(line, 16);
    if (w.empty()) return true;
    if (w[0] == "cpu") {
      if (out) return true;  // the first one counts
      // user nice system idle [iowait irq softirq steal [guest guest_nice]]:
      // the guests are in user and nice already.
      if (w.size() < 5) {
        broken = true;
        return false;
      }
      CpuTicks ticks;
      uint64_t idle = 0;
      // Stops at eight numbers so the guest times are not counted twice.
      const size_t fields = std::min<size_t>(w.size() - 1, 8);
      for (size_t i = 0; i < fields; ++i) {
        const std::optional<uint64_t> v = number(w[i + 1]);
        if (!v || !addTo(ticks.total, *v)) {
          broken = true;
          return false;
        }
        // Positions 3 and 4 are idle and iowait, both counted as not busy. "cpu 100 0 50 800 50"
        // gives a total of 1000, idle 850 and busy 150.
        if ((i == 3 || i == 4) && !addTo(idle, *v)) {
          broken = true;
          return false;
        }
      }
      // Idle is part of the total, so this cannot go below zero.
      ticks.busy = ticks.total - idle;
      out = ticks;
      return true;
    }
    // Counts "cpu0", "cpu1" and so on; a name without a number after "cpu" is left out.
    if (w[0].size() > 3 && number(w[0].substr(3))) ++processors;
    return true;
  });
  if (broken || !out) return std::nullopt;
  out->processors = processors;
  return out;
}

double busyShare(const std::optional<CpuTicks>& before, const CpuTicks& now) {
  uint64_t busy = now.busy;
  uint64_t total = now.total;
  // From 100 busy of 1000 to 150 of 1200 the share is 50 / 200 = 0.25. If a counter went
  // backwards, the earlier sample is dropped and the totals since boot are used.
  if (before && before->total <= now.total && before->busy <= now.busy) {
    busy -= before->busy;
    total -= before->total;
  }
  // Two identical samples leave a total of 0, which would divide by zero.
  if (total == 0) return 0;
  // If the idle count drops between samples, busy can grow by more than the total, hence the
  // clamp.
  return std::clamp(static_cast<double>(busy) / static_cast<double>(total), 0.0, 1.0);
}

std::optional<ProcessTicks> parseProcSelfStat(std::string_view text) {
  using namespace qualitypresenter_local;
  text = text.substr(0, kProcReadLimit);
  // The command name is in parentheses and may hold anything, ')' too: the
  // fields start after the last one.
  const size_t close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(close + 1);
  const size_t lineEnd = rest.find('\n');
  const std::vector<std::string_view> w = words(rest.substr(0, lineEnd), 32);
  // state is field 3 of the file, word 0 here: utime 14, stime 15,
  // starttime 22, rss 24.
  if (w.size() < 22) return std::nullopt;
  // A word's index is its field number minus 3, so the highest one used, 21, needs the 22 words
  // checked above.
  const std::optional<uint64_t> utime = number(w[11]);
  const std::optional<uint64_t> stime = number(w[12]);
  const std::optional<uint64_t> start = number(w[19]);
  const std::optional<uint64_t> rss = number(w[21]);
  if (!utime || !stime || !start) return std::nullopt;
  ProcessTicks ticks;
  ticks.utime = *utime;
  ticks.stime = *stime;
  ticks.starttime = *start;
  ticks.rssPages = rss.value_or(0);  // a negative count: none
  return ticks;
}

// The result is in processors, not a fraction of the machine: 1.5 means one and a half of them
// kept busy.
double processShare(const std::optional<ProcessTicks>& beforeProcess, const std::optional<CpuTicks>& beforeMachine,
                    const ProcessTicks& nowProcess, const CpuTicks& nowMachine) {
  // A sample with no per-processor lines has a count of 0, which would break the divisions.
  const double processors = std::max(1, nowMachine.processors);
  const long double used = static_cast<long double>(nowProcess.utime) + nowProcess.stime;
  long double spent = 0;
  long double elapsed = 0;
  if (beforeProcess && beforeMachine && beforeMachine->total < nowMachine.total) {
    spent = used - (static_cast<long double>(beforeProcess->utime) + beforeProcess->stime);
    // The machine total adds up all processors, so dividing by their number gives elapsed ticks.
    // With 4 processors, 400 machine ticks are 100 elapsed, and 50 spent by the process give 0.5.
    elapsed = (static_cast<long double>(nowMachine.total) - beforeMachine->total) / processors;
  } else {
    spent = used;
    // Averages over the life of the process. A total of 40000 on 4 processors is 10000 ticks since
    // boot; with starttime 9000, 1000 have elapsed.
    elapsed = static_cast<long double>(nowMachine.total) / processors - nowProcess.starttime;
  }
  // A process that has just started may have no elapsed ticks, and counters from another process
  // may be lower than before; both give 0.
  if (!(elapsed > 0) || spent < 0) return 0;
  return std::clamp(static_cast<double>(spent / elapsed), 0.0, processors);
}

std::optional<MemoryInfo> parseMeminfo(std::string_view text) {
  using namespace qualitypresenter_local;
  std::optional<uint64_t> total, available, free, buffers, cached;
  forEachLine(text.substr(0, kProcReadLimit), [&](std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    const std::string_view key = line.substr(0, colon);
    const std::vector<std::string_view> w = words(line.substr(colon + 1), 3);
    if (w.empty()) return true;
    const std::optional<uint64_t> v = number(w[0]);
    // An unreadable line is skipped, not fatal; only the checks after the scan can fail the parse.
    if (!v) return true;
    // The values are in kB; a value given in another unit is not taken.
    if (w.size() > 1 && w[1] != "kB") return true;
    // The first valid line for a key wins.
    if (key == "MemTotal" && !total) total = v;
    if (key == "MemAvailable" && !available) available = v;
    if (key == "MemFree" && !free) free = v;
    if (key == "Buffers" && !buffers) buffers = v;
    if (key == "Cached" && !cached) cached = v;
    return true;
  });
  if (!total) return std::nullopt;
  MemoryInfo info;
  info.totalKiB = *total;
  // MemAvailable is preferred; free plus buffers plus cached stands in when it is absent.
  if (available) {
    info.availableKiB = *available;
  } else if (free) {
    uint64_t sum = *free;
    // Buffers may already be added when the second addition overflows, so the sum is set back to
    // the free value.
    if (!addTo(sum, buffers.value_or(0)) || !addTo(sum, cached.value_or(0))) sum = *free;
    info.availableKiB = sum;
  } else {
    return std::nullopt;
  }
  // Keeps available within the total, so subtracting one from the other cannot wrap.
  info.availableKiB = std::min(info.availableKiB, info.totalKiB);
  return info;
}

std::string percentText(double share) {
  if (!std::isfinite(share)) share = 0;
  char buffer[64];
  // A share of 1.5 prints as "150.00%". The clamp keeps huge values from overrunning the buffer
  // and being cut.
  std::snprintf(buffer, sizeof buffer, "%.2f%%", std::clamp(share * 100, -1e12, 1e12));
  return buffer;
}

// Rounds down: 1572864 bytes, one and a half MiB, prints as "1".
std::string mebibytesText(uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)); }

}  // namespace meetingpresenters
