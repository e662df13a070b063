// Fixed maps between audio and video formats, RTP payload types, bit rates,
// resolutions, codec components, channel types and far-end camera requests,
// and the address type of a dial string.

#include <iterator>

#include "mtcommon/mthelpers.h"
#include "mtutils/mtutils.h"

namespace {

struct AudRow {
  uint32_t format;  // EmAudFormat
  uint8_t payload;
};
constexpr AudRow kAudPayloads[] = {
    {0, 8},     // G.711 A-law
    {1, 0},     // G.711 mu-law
    {2, 9},     // G.722
    {3, 4},     // G.723.1
    {4, 15},    // G.728
    {5, 18},    // G.729
    {6, 96},    // MP3
    {7, 2},     // G.721
    {8, 98},    // G.722.1
    {9, 99},    // G.719
    {10, 102},  // AAC-LC
    {11, 103},  // AAC-LD
    {12, 127},  // Opus
};

struct BitrateRow {
  uint32_t format;
  uint16_t kbps;
};
// No row for G.721 (7): it takes the fallback.
constexpr BitrateRow kAudBitrates[] = {
    {0, 64}, {1, 64}, {2, 64}, {3, 6},  {4, 16},  {5, 8},
    {6, 48}, {8, 40}, {9, 24}, {10, 96}, {11, 96}, {12, 64},
};
constexpr uint16_t kDefaultAudBitrate = 64;

struct VidRow {
  uint32_t format;  // EmVidFormat
  uint8_t payload;
};
constexpr VidRow kVidPayloads[] = {
    {0, 31},   // H.261
    {1, 33},   // H.262
    {2, 34},   // H.263
    {3, 101},  // H.263+
    {4, 106},  // H.264
    {5, 97},   // MPEG-4
    {6, 108},  // H.265
};

constexpr uint8_t kNoPayload = 255;
constexpr uint32_t kAudEnd = 13;  // emAudEnd
constexpr uint32_t kVidEnd = 7;   // emVEnd

struct ResRow {
  uint32_t id;  // EmMtResolution
  uint32_t width;
  uint32_t height;
};
// In ascending id order (no row for 8), so the first match is the lowest id.
constexpr ResRow kResolutions[] = {
    {1, 128, 96},     {2, 176, 144},    {3, 352, 288},    {4, 704, 288},    {5, 704, 576},
    {6, 1408, 1152},  {7, 352, 240},    {9, 704, 480},    {10, 640, 480},   {11, 800, 600},
    {12, 1024, 768},  {13, 512, 288},   {14, 112, 96},    {15, 96, 80},     {16, 1024, 576},
    {17, 1280, 720},  {18, 1280, 1024}, {19, 1600, 1200}, {20, 1920, 544},  {21, 1920, 1080},
    {22, 1280, 800},  {23, 1440, 900},  {24, 1280, 960},  {25, 1440, 816},  {26, 1280, 720},
    {27, 960, 544},   {28, 640, 368},   {29, 480, 272},   {30, 384, 272},   {31, 640, 544},
    {32, 320, 272},   {33, 960, 544},   {34, 864, 480},   {35, 640, 368},   {36, 432, 240},
    {37, 320, 192},   {38, 480, 352},   {39, 720, 480},   {40, 720, 480},   {41, 720, 576},
    {42, 720, 576},   {43, 1280, 768},  {44, 1366, 768},  {45, 1280, 854},  {46, 1680, 1050},
    {47, 1920, 1200}, {48, 3840, 2160}, {49, 1280, 600},  {50, 1360, 768},  {51, 3840, 2160},
    {52, 4096, 2048}, {53, 4096, 2160}, {54, 4096, 2304}, {55, 960, 540},   {56, 480, 270},
    {57, 640, 360},   {58, 320, 180},   {59, 480, 268},
};
static_assert(sizeof(kResolutions) / sizeof(kResolutions[0]) == 58);

// EmCodecComponent 0..9 -> EmMtChanType.
constexpr uint32_t kCodecToChan[] = {2, 3, 0, 1, 12, 12, 6, 7, 4, 5};
constexpr uint32_t kChanTypeEnd = 12;  // emChanTypeEnd
// EmMtChanType 0..7 -> EmCodecComponent.
constexpr uint32_t kChanToCodec[] = {2, 3, 0, 1, 8, 9, 6, 7};
constexpr uint32_t kCodecInvalid = 20;  // emCodecInvalid

// EmDirection 0..3 (up, down, left, right) -> H.281 pan/tilt request.
constexpr uint32_t kDirToFecc[] = {48, 32, 128, 192};
constexpr uint32_t kDirInvalid = 10;  // emDirInvalid

template <typename Row, size_t N>
const Row* FindFormat(const Row (&rows)[N], uint32_t format) {
  for (const Row& row : rows) {
    if (row.format == format) return &row;
  }
  return nullptr;
}

template <typename Row, size_t N>
uint32_t FormatOfPayload(const Row (&rows)[N], uint32_t payload, uint32_t none) {
  const uint8_t low = static_cast<uint8_t>(payload & 0xFF);
  for (const Row& row : rows) {
    if (row.payload == low) return row.format;
  }
  return none;
}

}  // namespace

uint8_t MtAudFormatToPayload(uint32_t format) {
  const AudRow* row = FindFormat(kAudPayloads, format);
  return row != nullptr ? row->payload : kNoPayload;
}

uint32_t MtPayloadToAudFormat(uint32_t payload) { return FormatOfPayload(kAudPayloads, payload, kAudEnd); }

uint8_t MtVidFormatToPayload(uint32_t format) {
  const VidRow* row = FindFormat(kVidPayloads, format);
  return row != nullptr ? row->payload : kNoPayload;
}

uint32_t MtPayloadToVidFormat(uint32_t payload) { return FormatOfPayload(kVidPayloads, payload, kVidEnd); }

int MtGetAudBitrate(uint32_t format, uint16_t& kbps) {
  const BitrateRow* row = FindFormat(kAudBitrates, format);
  kbps = row != nullptr ? row->kbps : kDefaultAudBitrate;
  return 0;
}

void MtAudFormatToBitrate(uint32_t format, uint16_t& kbps) {
  const BitrateRow* row = FindFormat(kAudBitrates, format);
  kbps = row != nullptr ? row->kbps : kDefaultAudBitrate;
}

int MtGetWidthHeightByRes(uint32_t res, uint32_t& width, uint32_t& height) {
  for (const ResRow& row : kResolutions) {
    if (row.id == res) {
      width = row.width;
      height = row.height;
      return 0;
    }
  }
  width = 0;
  height = 0;
  return 1;
}

int MtGetResByWidthHeight(uint32_t width, uint32_t height, uint32_t& res) {
  for (const ResRow& row : kResolutions) {
    if (row.width == width && row.height == height) {
      res = row.id;
      return 0;
    }
  }
  return 1;
}

uint32_t MtMapCodecIndex10(uint32_t codecComponent) {
  return codecComponent < std::size(kCodecToChan) ? kCodecToChan[codecComponent] : kChanTypeEnd;
}

uint32_t MtMapCodecIndex8(uint32_t chanType) {
  return chanType < std::size(kChanToCodec) ? kChanToCodec[chanType] : kCodecInvalid;
}

uint32_t MtDirectionToFeccReq(uint32_t direction) {
  return direction < std::size(kDirToFecc) ? kDirToFecc[direction] : 0;
}

uint32_t MtFeccReqToDirection(uint32_t feccReq) {
  for (uint32_t d = 0; d < std::size(kDirToFecc); ++d) {
    if (kDirToFecc[d] == feccReq) return d;
  }
  return kDirInvalid;
}

uint32_t MtGetAddrType(const char* text, uint32_t length) {
  const int type = mtGetAddrType(text, length);
  return type > 4 ? 2u : static_cast<uint32_t>(type);
}
