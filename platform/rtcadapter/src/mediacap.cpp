// The adapter's media vocabulary: resolutions, payload names, the default
// capability set, H.264 frame-rate and level arithmetic, and the audio and
// video alternative capability sets.

#include <strings.h>

#include <cstdint>
#include <cstring>

#include "rtc_log.h"
#include "rtcadapter/rtcbodies.h"

namespace {

// A row does not store its resolution value; its place gives it. Value r sits at index r - 1, so
// value 15 reads index 14, which is 1280 x 720. Reordering, inserting or dropping a row shifts the
// meaning of the values after it.
struct TMediaCapSize {
  uint16_t wWidth;
  uint16_t wHeight;
};

// Width and height of resolutions 1-44, by value.
constexpr TMediaCapSize kMediaCapResSizes[emRtcResolutionMax] = {
    {128, 96},    {176, 144},   {352, 288},   {576, 352},   {704, 576},   {352, 288},   {352, 240},
    {704, 480},   {640, 480},   {800, 600},   {1024, 768},  {352, 288},   {352, 288},   {1024, 576},
    {1280, 720},  {1280, 1024}, {1600, 1200}, {1920, 1080}, {1280, 800},  {1280, 768},  {480, 360},
    {1440, 900},  {1280, 960},  {512, 288},   {1366, 768},  {1680, 1050}, {2048, 1024}, {2048, 1080},
    {2048, 1536}, {2560, 1920}, {3616, 1536}, {3672, 1536}, {3840, 2160}, {4096, 2048}, {4096, 2160},
    {4096, 2304}, {7680, 4320}, {8192, 4096}, {8192, 4320}, {320, 180},   {480, 270},   {640, 360},
    {960, 540},   {480, 268},
};

// The value is written out here because row order is a matching priority, not a value. 352 x 288
// stands at values 3, 6, 12 and 13 in the table above but only once here, as 3, so going from 12
// to a size and back gives 3.
struct TMediaCapSizeRes {
  uint16_t wWidth;
  uint16_t wHeight;
  int32_t emResolution;
};

// The order in which a size is matched to a resolution (first match wins).
constexpr TMediaCapSizeRes kMediaCapSizeOrder[] = {
    {128, 96, 1},     {176, 144, 2},    {352, 240, 7},    {704, 480, 8},    {352, 288, 3},    {512, 288, 24},
    {576, 352, 4},    {704, 576, 5},    {1024, 576, 14},  {640, 480, 9},    {800, 600, 10},   {1024, 768, 11},
    {1280, 720, 15},  {1280, 768, 20},  {1366, 768, 25},  {1280, 800, 19},  {1600, 1200, 17}, {1280, 1024, 16},
    {1920, 1080, 18}, {480, 360, 21},   {1440, 900, 22},  {1280, 960, 23},  {2048, 1024, 27}, {320, 180, 40},
    {480, 270, 41},   {640, 360, 42},   {960, 540, 43},   {480, 268, 44},
};

// Read in both directions: PayloadType2Name looks up the type, Name2PayloadType the name. nCompare
// equals the length of pchName in each row, which makes the name match a prefix match.
struct TMediaCapPayloadName {
  int32_t emPayloadType;
  const char* pchName;
  size_t nCompare;  // leading characters compared, without regard to case
};

// Rows are tried in order and the compare stops after nCompare characters, so a new name that
// begins with an existing one has to stand before it.
constexpr TMediaCapPayloadName kMediaCapPayloadNames[] = {
    {emRtcPayloadOpus, "opus", 4}, {emRtcPayloadH264, "H264", 4}, {emRtcPayloadH265, "H265", 4},
    {emRtcPayloadRtx, "rtx", 3},   {emRtcPayloadRed, "red", 3},
};

// SetResolution walks the rows upward and stops at the first one whose limits are not reached.
// That works only while neither nMaxMBPS nor nMaxFS falls from one row to the next.
struct TMediaCapLevel {
  int32_t nMaxMBPS;
  int32_t nMaxFS;
  uint8_t byLevel;
};

// H.264 levels (ITU-T H.264 Table A-1 limits, H.241 level codes), in order.
constexpr TMediaCapLevel kMediaCapLevels[] = {
    {1485, 99, 15},       {3000, 396, 22},     {6000, 396, 29},      {11880, 396, 36},     {19800, 792, 50},
    {20250, 1620, 57},    {40500, 1620, 64},   {108000, 3600, 71},   {216000, 5120, 78},   {245760, 8192, 85},
    {522240, 8704, 99},   {589824, 22080, 106}, {983040, 36864, 113},
};

// Macroblocks of a frame.
int64_t MediaCapMacroblocks(uint16_t wWidth, uint16_t wHeight) {
  // Each side is rounded up to whole 16-pixel blocks: 1920 x 1080 gives 120 x 68 = 8160, because
  // 1080 / 16 is 67.5. A zero side gives 0, which GetResolution tests before it divides.
  return static_cast<int64_t>((wWidth + 15) / 16) * ((wHeight + 15) / 16);
}

// The used slot number of the index-th occurrence of type (0-based), or -1;
// index 255 is handled by the callers.
int MediaCapFindOccurrence(const int32_t* slots, int count, int32_t type, int index) {
  // Each match before the wanted one lowers index by one. With slots {H264, rtx, H264}, type H264
  // and index 1, slot 0 brings index down to 0, slot 1 is passed over and slot 2 is returned.
  for (int i = 0; i < count; ++i) {
    if (slots[i] != type) continue;
    if (index == 0) return i;
    --index;
  }
  return -1;
}

// Empties the slots holding type: all of them for index 255, else the
// index-th occurrence. False when none was emptied.
bool MediaCapDelSlots(int32_t* slots, int count, int32_t type, uint8_t byIndex) {
  // Emptied slots stay where they are and the slots behind them do not move. The occurrence
  // numbers do shift: once the first rtx is emptied, the former second one is found under index 0.
  if (byIndex == kRtcAlterAllIndex) {
    bool found = false;
    for (int i = 0; i < count; ++i) {
      if (slots[i] == type) {
        slots[i] = emRtcPayloadUnknown;
        found = true;
      }
    }
    return found;
  }
  // An index past the last occurrence gives -1, and the call then returns false with the slots
  // unchanged.
  const int slot = MediaCapFindOccurrence(slots, count, type, byIndex);
  if (slot < 0) return false;
  slots[slot] = emRtcPayloadUnknown;
  return true;
}

bool MediaCapListed(const int32_t* slots, int used, int32_t type) {
  for (int i = 0; i < used; ++i)
    if (slots[i] == type) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- resolutions and names

bool Res2WxH(int32_t emResolution, uint16_t& wWidth, uint16_t& wHeight) {
  // The range test protects the index emResolution - 1. Zero, a negative value or one above
  // emRtcResolutionMax takes the 352 x 288 fallback instead of reading outside the table.
  if (emResolution >= 1 && emResolution <= emRtcResolutionMax) {
    wWidth = kMediaCapResSizes[emResolution - 1].wWidth;
    wHeight = kMediaCapResSizes[emResolution - 1].wHeight;
  } else {
    wWidth = 352;
    wHeight = 288;
  }
  RtcLog(LOG_DEBUG, "[Res2WxH] EmRtcResolution = %d: width = %d; height = %d\n", emResolution, wWidth, wHeight);
  // True for the fallback too, so a caller cannot tell an unknown resolution from a real 352 x 288
  // by the result.
  return true;
}

bool WxH2Res(uint16_t wWidth, uint16_t wHeight, int32_t& emResolution) {
  // Set first so that a size without a row ends as unknown. Both sides must match exactly: 1920 x
  // 1088 is not taken for 1920 x 1080. The return value is true either way, so callers have to
  // look at emResolution.
  emResolution = emRtcResolutionUnknown;
  for (const TMediaCapSizeRes& row : kMediaCapSizeOrder) {
    if (row.wWidth == wWidth && row.wHeight == wHeight) {
      emResolution = row.emResolution;
      break;
    }
  }
  RtcLog(LOG_DEBUG, "[WxH2Res] EmRtcResolution = %d: width = %d; height = %d\n", emResolution, wWidth, wHeight);
  return true;
}

// The text returned is a string literal, never null, and must not be freed. "unknown" is no row of
// the table, so Name2PayloadType turns it back into emRtcPayloadUnknown.
const char* PayloadType2Name(int32_t emPayloadType) {
  for (const TMediaCapPayloadName& row : kMediaCapPayloadNames)
    if (row.emPayloadType == emPayloadType) return row.pchName;
  return "unknown";
}

// Text after the compared characters is ignored, as is case: "h264/90000" reads as H.264, while
// "H26" matches nothing because the fourth character differs.
int32_t Name2PayloadType(const char* pchName) {
  if (pchName == nullptr) return emRtcPayloadUnknown;
  for (const TMediaCapPayloadName& row : kMediaCapPayloadNames)
    if (strncasecmp(pchName, row.pchName, row.nCompare) == 0) return row.emPayloadType;
  return emRtcPayloadUnknown;
}

// ---------------------------------------------------------------- capability set

TRtcMediaCapSet::TRtcMediaCapSet() : m_byVideoNum(0), m_byDualVideoNum(0) {
  m_tAudio.m_nSampleRate = 48000;
  m_tAudio.m_wExtra = 20;
  // All entries are preset, including those past the counts, because the comparison of two sets
  // further down looks at all of them.
  for (int i = 0; i < kRtcMaxVideoCapNum; ++i) {
    m_atVideo[i].m_nSampleRate = 48000;
    m_atDualVideo[i].m_nSampleRate = 48000;
  }
}

bool operator==(const TRtcAudioCap& a, const TRtcAudioCap& b) {
  return a.m_emPayloadType == b.m_emPayloadType && a.m_nSampleRate == b.m_nSampleRate &&
         a.m_wPayload == b.m_wPayload && a.m_wExtra == b.m_wExtra;
}

bool operator==(const TRtcVideoCap& a, const TRtcVideoCap& b) {
  return a.m_emResolution == b.m_emResolution && a.m_byMaxFps == b.m_byMaxFps &&
         a.m_dwMaxBitrate == b.m_dwMaxBitrate && a.m_emProfile == b.m_emProfile;
}

bool operator==(const TRtcVideoMediaCap& a, const TRtcVideoMediaCap& b) {
  return a.m_emPayloadType == b.m_emPayloadType && a.m_nSampleRate == b.m_nSampleRate &&
         a.m_wPayload == b.m_wPayload && a.m_tCap == b.m_tCap;
}

bool operator==(const TRtcMediaCapSet& a, const TRtcMediaCapSet& b) {
  if (!(a.m_tAudio == b.m_tAudio) || a.m_byVideoNum != b.m_byVideoNum || a.m_byDualVideoNum != b.m_byDualVideoNum)
    return false;
  // Runs over the full arrays and not just up to m_byVideoNum, so different values left in entries
  // past the count make two sets unequal.
  for (int i = 0; i < kRtcMaxVideoCapNum; ++i)
    if (!(a.m_atVideo[i] == b.m_atVideo[i]) || !(a.m_atDualVideo[i] == b.m_atDualVideo[i])) return false;
  return true;
}

// ---------------------------------------------------------------- H.264 capability

uint8_t TRtcH264VideoCap::GetResolution(uint16_t wWidth, uint16_t wHeight) const {
  // The result is the highest whole frame rate at this size, and 0 means the size is not
  // supported. With m_nMaxFS 8192 and m_nMaxMBPS 245760, 1920 x 1080 has 8160 macroblocks, and
  // 245760 / 8160 gives 30.
  const int64_t n = MediaCapMacroblocks(wWidth, wHeight);
  // The zero test must come before the division below. A frame above m_nMaxFS is refused however
  // high the macroblock rate is.
  if (n == 0 || n > m_nMaxFS) return 0;
  const int64_t fps = m_nMaxMBPS / n;
  RtcLog(LOG_DEBUG, "[TRtcH264VideoCap::GetResolution] width = %u, height = %u, MaxMBPS = %d, Fps = %u\n", wWidth,
         wHeight, m_nMaxMBPS, static_cast<unsigned>(fps < 0 ? 0 : fps));
  // A negative m_nMaxMBPS would otherwise turn into a large rate in the cast to uint8_t.
  if (fps < 0) return 0;
  // Small frames pass the range of a byte: 128 x 96 has 48 macroblocks, so 245760 / 48 = 5120 is
  // reported as 255.
  return fps >= 255 ? 255 : static_cast<uint8_t>(fps);
}

// An out-of-range resolution is rated as 352 x 288, since Res2WxH falls back to that size.
uint8_t TRtcH264VideoCap::GetResolution(int32_t emResolution) const {
  uint16_t width = 0;
  uint16_t height = 0;
  (void)Res2WxH(emResolution, width, height);
  return GetResolution(width, height);
}

bool TRtcH264VideoCap::IsSupport(uint16_t wWidth, uint16_t wHeight, uint8_t byFps) const {
  // A byFps of 0 is met by any size, even one that GetResolution rates 0, so callers asking
  // whether a size fits at all should pass at least 1.
  return GetResolution(wWidth, wHeight) >= byFps;
}

bool TRtcH264VideoCap::IsSupport(int32_t emResolution, uint8_t byFps) const {
  return GetResolution(emResolution) >= byFps;
}

// Limits are only raised, so repeated calls add up. 1280 x 720 at 60 sets 3600 and 216000; 1920 x
// 1080 at 30 then raises them to 8160 and 244800, which still covers the first call.
void TRtcH264VideoCap::SetResolution(uint16_t wWidth, uint16_t wHeight, uint8_t byFps) {
  // At most 4096 x 4096 macroblocks; their rate is capped to the field.
  const int64_t n = MediaCapMacroblocks(wWidth, wHeight);
  if (n > m_nMaxFS) m_nMaxFS = static_cast<int32_t>(n);
  // Needs 64 bits: the largest frame has 16777216 macroblocks, and times 255 that is 4278190080,
  // more than an int32_t holds.
  int64_t m = n * byFps;
  if (m > INT32_MAX) m = INT32_MAX;
  if (m > m_nMaxMBPS) m_nMaxMBPS = static_cast<int32_t>(m);
  // Keeps the last row whose two limits are both reached. 1280 x 720 at 30 gives 108000 and 3600
  // and so code 71; at 25 the rate is 90000 and the code stays at 64. Below the first row
  // m_byLevel is left as it was.
  for (const TMediaCapLevel& row : kMediaCapLevels) {
    if (m_nMaxMBPS < row.nMaxMBPS || m_nMaxFS < row.nMaxFS) break;
    m_byLevel = row.byLevel;
  }
}

void TRtcH264VideoCap::SetResolution(int32_t emResolution, uint8_t byFps) {
  uint16_t width = 0;
  uint16_t height = 0;
  (void)Res2WxH(emResolution, width, height);
  SetResolution(width, height, byFps);
}

bool operator<=(const TRtcH264VideoCap& a, const TRtcH264VideoCap& b) {
  // This is a partial order: with a higher rate on one side and a larger frame on the other,
  // neither is <= the other. Profile 0 on the left fits any profile; on the right it fits only 0.
  // The level is not compared.
  return a.m_nMaxMBPS <= b.m_nMaxMBPS && a.m_nMaxFS <= b.m_nMaxFS && (a.m_nProfile == 0 || a.m_nProfile == b.m_nProfile);
}

bool operator==(const TRtcH264VideoCap& a, const TRtcH264VideoCap& b) {
  // Every member; the record has padding, so compare members, not bytes.
  return a.m_tMedia.m_emPayloadType == b.m_tMedia.m_emPayloadType &&
         a.m_tMedia.m_nSampleRate == b.m_tMedia.m_nSampleRate && a.m_tMedia.m_wPayload == b.m_tMedia.m_wPayload &&
         a.m_tMedia.m_wReserved == b.m_tMedia.m_wReserved && a.m_tMedia.m_dwReserved == b.m_tMedia.m_dwReserved &&
         a.m_nProfile == b.m_nProfile && a.m_byLevel == b.m_byLevel && a.m_nMaxMBPS == b.m_nMaxMBPS &&
         a.m_nMaxFS == b.m_nMaxFS && a.m_dwReserved1 == b.m_dwReserved1 && a.m_dwReserved2 == b.m_dwReserved2 &&
         a.m_bValid == b.m_bValid;
}

// ---------------------------------------------------------------- audio alternatives

CRtcAudioAlterCap::CRtcAudioAlterCap() : m_aemPayload{}, m_byMediaCount(0), m_tOpus{}, m_tRed{}, m_byRtxFlag(0), m_atRtx{} {
  // 0 is a valid entry number, so unused index bytes are marked with 0xFF.
  std::memset(m_abyRtxIndex, 0xFF, sizeof m_abyRtxIndex);
}

bool CRtcAudioAlterCap::AddMedia(int32_t emPayloadType, const TRtcOpusMediaEntry& tEntry) {
  if (m_byMediaCount >= kRtcAudioAlterMax) {
    RtcLog(LOG_EXP, "[CRtcAudioAlterCap::AddMedia] failed !\n");
    return false;
  }
  switch (emPayloadType) {
    case emRtcPayloadOpus:
      m_tOpus = tEntry;
      break;
    case emRtcPayloadRed:
      m_tRed = tEntry.m_tMedia;
      break;
    case emRtcPayloadRtx:
      // The set holds one rtx entry and a second one is refused, not replaced. This case records
      // its own slot and returns, so it does not reach the shared code below.
      if (m_byRtxFlag != 0) return false;
      m_atRtx[0] = tEntry.m_tMedia;
      m_aemPayload[m_byMediaCount] = emRtcPayloadRtx;
      m_abyRtxIndex[m_byMediaCount] = 0;
      m_byRtxFlag = 1;
      ++m_byMediaCount;
      return true;
    default:
      return false;
  }
  // Opus and red take one slot each. Adding one again has already overwritten the stored entry
  // above, so no second slot is used.
  if (MediaCapListed(m_aemPayload, m_byMediaCount, emPayloadType)) return true;  // entry replaced
  m_aemPayload[m_byMediaCount] = emPayloadType;
  ++m_byMediaCount;
  RtcLog(LOG_DETAIL, "[CRtcAudioAlterCap::AddMedia] emPayloadType = %d, m_byMediaCount = %d\n", emPayloadType,
         m_byMediaCount);
  return true;
}

// Wraps the entry so that both overloads share one path; only m_tMedia comes from the caller.
bool CRtcAudioAlterCap::AddMedia(int32_t emPayloadType, const TRtcMediaEntry& tEntry) {
  TRtcOpusMediaEntry entry;
  entry.m_tMedia = tEntry;
  return AddMedia(emPayloadType, entry);
}

// Reads the stored entries and not the slot list, so true for Opus or red does not show that one
// was added. byIndex counts only for rtx.
bool CRtcAudioAlterCap::GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcOpusMediaEntry& tEntry) const {
  switch (emPayloadType) {
    case emRtcPayloadOpus:
      tEntry = m_tOpus;
      return true;
    case emRtcPayloadRed:
      tEntry = TRtcOpusMediaEntry{};
      tEntry.m_tMedia = m_tRed;
      return true;
    case emRtcPayloadRtx:
      if (byIndex >= kRtcAudioAlterMax) return false;
      tEntry = TRtcOpusMediaEntry{};
      tEntry.m_tMedia = m_atRtx[byIndex];
      return true;
    default:
      return false;
  }
}

bool CRtcAudioAlterCap::GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcMediaEntry& tEntry) const {
  TRtcOpusMediaEntry entry;
  if (!GetMedia(emPayloadType, byIndex, entry)) return false;
  tEntry = entry.m_tMedia;
  return true;
}

bool CRtcAudioAlterCap::DelMedia(int32_t emPayloadType, uint8_t byIndex) {
  // Only rtx honours byIndex, including the value for all. Opus and red hold one slot at most, so
  // their first occurrence is emptied whatever index is passed.
  switch (emPayloadType) {
    case emRtcPayloadRtx:
      return MediaCapDelSlots(m_aemPayload, kRtcAudioAlterMax, emPayloadType, byIndex);
    case emRtcPayloadOpus:
    case emRtcPayloadRed:
      return MediaCapDelSlots(m_aemPayload, kRtcAudioAlterMax, emPayloadType, 0);
    default:
      return false;
  }
}

// ---------------------------------------------------------------- video alternatives

CRtcVideoAlterCap::CRtcVideoAlterCap()
    : m_aemPayload{}, m_byMediaCount(0), m_byH264Count(0), m_atH264{}, m_abyRed{}, m_byRtxCount(0), m_atRtx{} {
  std::memset(m_abyH264Index, 0xFF, sizeof m_abyH264Index);
  std::memset(m_abyRtxIndex, 0xFF, sizeof m_abyRtxIndex);
}

bool CRtcVideoAlterCap::AddMedia(int32_t emPayloadType, const TRtcH264VideoCap& tEntry) {
  // Other payloads need only the media part. H.264 has to come in through this overload, since the
  // plain one refuses it.
  if (emPayloadType != emRtcPayloadH264) return AddMedia(emPayloadType, tEntry.m_tMedia);
  if (m_byMediaCount >= kRtcVideoAlterMax) {
    RtcLog(LOG_EXP, "[CRtcVideoAlterCap::AddMedia] failed!\n");
    return false;
  }
  RtcLog(LOG_DETAIL, "[CRtcVideoAlterCap::AddMedia] Begin emPayloadType = %d, m_wPayload = %d, m_byMediaCount = %d\n",
         emPayloadType, tEntry.m_tMedia.m_wPayload, m_byMediaCount);
  // A sixth H.264 capability has no entry to go into: refused.
  int free = -1;
  // An entry is free when its m_bValid is 0.
  for (int i = 0; i < kRtcVideoH264Max; ++i) {
    if (m_atH264[i].m_bValid == 0) {
      free = i;
      break;
    }
  }
  if (free < 0 || m_byH264Count >= kRtcVideoH264Max) return false;
  m_atH264[free] = tEntry;
  // Set after the copy, because the caller's own flag may be 0 and the next add would then take
  // this entry for a free one.
  m_atH264[free].m_bValid = 1;
  m_abyH264Index[m_byH264Count] = m_byH264Count;
  ++m_byH264Count;
  const int slot = m_byMediaCount;
  m_aemPayload[slot] = emRtcPayloadH264;
  ++m_byMediaCount;
  RtcLog(LOG_DEBUG, "[CRtcVideoAlterCap::AddMedia] emPayloadType = %d, m_byMediaCount = %d, m_wPayload = %d\n",
         emRtcPayloadH264, slot, tEntry.m_tMedia.m_wPayload);
  return true;
}

bool CRtcVideoAlterCap::AddMedia(int32_t emPayloadType, const TRtcMediaEntry& tEntry) {
  if (m_byMediaCount >= kRtcVideoAlterMax) {
    RtcLog(LOG_EXP, "[CRtcVideoAlterCap::AddMedia] failed!\n");
    return false;
  }
  RtcLog(LOG_DETAIL, "[CRtcVideoAlterCap::AddMedia] Begin emPayloadType = %d, m_wPayload = %d, m_byMediaCount = %d\n",
         emPayloadType, tEntry.m_wPayload, m_byMediaCount);
  switch (emPayloadType) {
    case emRtcPayloadRed: {
      // The red entry is kept as raw bytes and turned back by the memcpy in GetMedia, so both
      // copies must use the same size and TRtcMediaEntry must be at least that large.
      std::memcpy(m_abyRed, &tEntry, sizeof m_abyRed);
      if (MediaCapListed(m_aemPayload, m_byMediaCount, emRtcPayloadRed)) return true;
      const int slot = m_byMediaCount;
      m_aemPayload[slot] = emRtcPayloadRed;
      ++m_byMediaCount;
      RtcLog(LOG_DEBUG, "[CRtcVideoAlterCap::AddMedia] emPayloadType = %d, m_byMediaCount = %d, m_wPayload = %d\n",
             emRtcPayloadRed, slot, tEntry.m_wPayload);
      return true;
    }
    case emRtcPayloadRtx: {
      if (m_byRtxCount >= kRtcVideoAlterMax) return false;
      m_atRtx[m_byRtxCount] = tEntry;
      const int slot = m_byMediaCount;
      m_aemPayload[slot] = emRtcPayloadRtx;
      // Maps the rtx number, in the order of adding, to its entry; GetMedia goes through this
      // table. Both counts rise only after their old values have been used as positions.
      m_abyRtxIndex[m_byRtxCount] = m_byRtxCount;
      RtcLog(LOG_DETAIL, "[CRtcVideoAlterCap::AddMedia] emPayloadType = %d, m_byMediaCount = %d, m_wPayload = %d\n",
             emRtcPayloadRtx, slot, m_atRtx[m_byRtxCount].m_wPayload);
      ++m_byRtxCount;
      ++m_byMediaCount;
      return true;
    }
    default:
      return false;
  }
}

bool CRtcVideoAlterCap::GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcH264VideoCap& tEntry) const {
  RtcLog(LOG_DEBUG, "[CRtcVideoAlterCap::GetMedia] emPayloadType = %d, byIndex = %d\n", emPayloadType, byIndex);
  // An entry that was never filled is returned as well; m_bValid in the copy tells the two apart.
  if (emPayloadType != emRtcPayloadH264 || byIndex >= kRtcVideoH264Max) return false;
  tEntry = m_atH264[byIndex];
  return true;
}

bool CRtcVideoAlterCap::GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcMediaEntry& tEntry) const {
  RtcLog(LOG_DEBUG, "[CRtcVideoAlterCap::GetMedia] emPayloadType = %d, byIndex = %d\n", emPayloadType, byIndex);
  switch (emPayloadType) {
    case emRtcPayloadRed:
      // Cleared first, so that any part of the entry beyond the stored bytes has a defined value.
      tEntry = TRtcMediaEntry{};
      std::memcpy(static_cast<void*>(&tEntry), m_abyRed, sizeof m_abyRed);
      return true;
    case emRtcPayloadRtx: {
      if (byIndex >= kRtcVideoAlterMax) return false;
      const uint8_t entry = m_abyRtxIndex[byIndex];
      if (entry >= kRtcVideoAlterMax) return false;  // no rtx added under that number
      tEntry = m_atRtx[entry];
      return true;
    }
    default:
      return false;
  }
}

bool CRtcVideoAlterCap::DelMedia(int32_t emPayloadType, uint8_t byIndex) {
  switch (emPayloadType) {
    case emRtcPayloadH264:
    case emRtcPayloadRtx:
      return MediaCapDelSlots(m_aemPayload, kRtcVideoAlterMax, emPayloadType, byIndex);
    case emRtcPayloadRed:
      return MediaCapDelSlots(m_aemPayload, kRtcVideoAlterMax, emPayloadType, 0);
    default:
      return false;
  }
}

// ---------------------------------------------------------------- resolution bytes

bool TRtcResolutionBytes::Set(int32_t emResolution, uint8_t byValue) {
  // Resolutions count from 1 and the bytes from 0, so the last resolution sits at
  // emRtcResolutionMax - 1. Anything outside is refused without a write.
  if (emResolution < 1 || emResolution > emRtcResolutionMax) return false;
  m_abyValue[emResolution - 1] = byValue;
  return true;
}

uint8_t TRtcResolutionBytes::Get(int32_t emResolution) const {
  // An unknown resolution reads as 0, the same as one whose stored byte is 0.
  if (emResolution < 1 || emResolution > emRtcResolutionMax) return 0;
  return m_abyValue[emResolution - 1];
}
