#pragma once
// Records of the conference, performance and device reports: the contents of
// the events the agent and the guard post to the NMS adapter. Plain layouts:
// unsigned integers in host byte order, NUL-terminated texts in fixed-width
// fields, lists as a fixed number of entries plus a count, padding zero.
// The builders in nms_report_codec.h turn them into the NMS texts.

#include <cstddef>
#include <cstdint>

#include "nms/agt_records.h"  // TAgtDevice, TAgtDeviceList

// Codes carried in the channel statistics. The agent copies them from the bus
// messages (the schema's mt::EmAudFormat, mt::EmVidFormat and
// mt::EmMtResolution; a test keeps the values equal) and the codec passes
// them through unchanged, so a field may hold a code missing here.
#define NMS_AUD_FORMATS(X)                                                                         \
  X(emAG711a, 0)                                                                                   \
  X(emAG711u, 1)                                                                                   \
  X(emAG722, 2)                                                                                    \
  X(emAG7231, 3)                                                                                   \
  X(emAG728, 4)                                                                                    \
  X(emAG729, 5)                                                                                    \
  X(emAMP3, 6)                                                                                     \
  X(emAG721, 7)                                                                                    \
  X(emAG7221, 8)                                                                                   \
  X(emAG719, 9)                                                                                    \
  X(emAMpegAACLC, 10)                                                                              \
  X(emAMpegAACLD, 11)                                                                              \
  X(emAOpus, 12)                                                                                   \
  X(emAudEnd, 13)

#define NMS_VID_FORMATS(X)                                                                         \
  X(emVH261, 0)                                                                                    \
  X(emVH262, 1)                                                                                    \
  X(emVH263, 2)                                                                                    \
  X(emVH263plus, 3)                                                                                \
  X(emVH264, 4)                                                                                    \
  X(emVMPEG4, 5)                                                                                   \
  X(emVH265, 6)                                                                                    \
  X(emVEnd, 7)

#define NMS_MT_RESOLUTIONS(X)                                                                      \
  X(emMtResAuto, 0)                                                                                \
  X(emMtSQCIF, 1)                                                                                  \
  X(emMtQCIF, 2)                                                                                   \
  X(emMtCIF, 3)                                                                                    \
  X(emMt2CIF, 4)                                                                                   \
  X(emMt4CIF, 5)                                                                                   \
  X(emMt16CIF, 6)                                                                                  \
  X(emMtVGA352x240, 7)                                                                             \
  X(emMt2SIF, 8)                                                                                   \
  X(emMtVGA704x480, 9)                                                                             \
  X(emMtVGA640x480, 10)                                                                            \
  X(emMtVGA800x600, 11)                                                                            \
  X(emMtVGA1024x768, 12)                                                                           \
  X(emMtVWCIF, 13)                                                                                 \
  X(emMtVSQCIF112x96, 14)                                                                          \
  X(emMtVSQCIF96x80, 15)                                                                           \
  X(emMtVW4CIF, 16)                                                                                \
  X(emMtHD720p1280x720, 17)                                                                        \
  X(emMtVGA1280x1024, 18)                                                                          \
  X(emMtVGA1600x1200, 19)                                                                          \
  X(emMtHD1080i1920x1080, 20)                                                                      \
  X(emMtHD1080p1920x1080, 21)                                                                      \
  X(emMtVGA1280x800, 22)                                                                           \
  X(emMtVGA1440x900, 23)                                                                           \
  X(emMtVGA1280x960, 24)                                                                           \
  X(emMtV1440x816, 25)                                                                             \
  X(emMt1280x720, 26)                                                                              \
  X(emMtV960x544, 27)                                                                              \
  X(emMtV640x368, 28)                                                                              \
  X(emMtV480x272, 29)                                                                              \
  X(emMt384x272, 30)                                                                               \
  X(emMt640x544, 31)                                                                               \
  X(emMt320x272, 32)                                                                               \
  X(emMt_720_960x544, 33)                                                                          \
  X(emMt_720_864x480, 34)                                                                          \
  X(emMt_720_640x368, 35)                                                                          \
  X(emMt_720_432x240, 36)                                                                          \
  X(emMt_720_320x192, 37)                                                                          \
  X(emMtVGA480x352, 38)                                                                            \
  X(emMtHD480i720x480, 39)                                                                         \
  X(emMtHD480p720x480, 40)                                                                         \
  X(emMtHD576i720x576, 41)                                                                         \
  X(emMtHD576p720x576, 42)                                                                         \
  X(emMtVGA1280x768, 43)                                                                           \
  X(emMtVGA1366x768, 44)                                                                           \
  X(emMtVGA1280x854, 45)                                                                           \
  X(emMtVGA1680x1050, 46)                                                                          \
  X(emMtVGA1920x1200, 47)                                                                          \
  X(emMtV3840x2160, 48)                                                                            \
  X(emMt1280x600, 49)                                                                              \
  X(emMt1360x768, 50)                                                                              \
  X(emMtVRes3840x2160, 51)                                                                         \
  X(emMtVRes4096x2048, 52)                                                                         \
  X(emMtVRes4096x2160, 53)                                                                         \
  X(emMtVRes4096x2304, 54)                                                                         \
  X(emMt960x540, 55)                                                                               \
  X(emMt480x270, 56)                                                                               \
  X(emMt640x360, 57)                                                                               \
  X(emMt320x180, 58)                                                                               \
  X(emMt480x268, 59)                                                                               \
  X(emMtVResEnd, 100)

namespace nmsrec {
#define NMS_ENUM_ROW(name, value) name = value,
enum EmAudFormat : uint32_t { NMS_AUD_FORMATS(NMS_ENUM_ROW) };
enum EmVidFormat : uint32_t { NMS_VID_FORMATS(NMS_ENUM_ROW) };
enum EmMtResolution : uint32_t { NMS_MT_RESOLUTIONS(NMS_ENUM_ROW) };
#undef NMS_ENUM_ROW
}  // namespace nmsrec
using nmsrec::EmAudFormat;
using nmsrec::EmMtResolution;
using nmsrec::EmVidFormat;

// Terminal conference state (TAgtConfInfo::m_byMtState).
enum EmAgtMtState : uint8_t {
  emAgtMtStateMulti = 1,  // multipoint conference
  emAgtMtStateP2P = 2,    // point-to-point call
  emAgtMtStateIdle = 3,   // not in a conference
};

// Capacities of this file's texts and lists (bytes with the NUL; entries).
inline constexpr size_t kAgtE164Len = 14;          // conference and terminal numbers
inline constexpr size_t kAgtPfmNameLen = 20;       // net-card, microphone and video-index names
inline constexpr size_t kAgtSpeakerNameLen = 68;
inline constexpr size_t kAgtRegProtocolLen = 8;
inline constexpr size_t kAgtMediaTypeLen = 17;
inline constexpr size_t kAgtDirectLen = 9;
inline constexpr size_t kAgtWebrtcStatsLen = 8193;
inline constexpr size_t kAgtChanListCap = 8;       // entries of a channel list
inline constexpr size_t kAgtCodecGroupCap = 8;     // statuses of a codec group
inline constexpr size_t kAgtNetCardCap = 10;
inline constexpr size_t kAgtPfmDevCap = 5;         // microphones, loudspeakers, video resources
inline constexpr size_t kAgtSignCap = 10;          // entries of a signal-status list
inline constexpr size_t kAgtDeviceIdCap = 10;

// ---- Channel statistics ----
// Every field is 4 bytes; m_dwId is the entry's position in its list from 0.
// "integer" members are signed fields written unchanged.

struct TAgtAudSendStat {
  uint32_t m_dwId;
  uint32_t m_dwAudioUpBitrate;
  EmAudFormat m_emFormat;
  int32_t m_nEncStart;  // 0 or 1
};
static_assert(sizeof(TAgtAudSendStat) == 16);

struct TAgtAudRecvStat {
  uint32_t m_dwId;
  uint32_t m_dwAudioPktsLose;
  uint32_t m_dwAudioPktsLoseRate;
  uint32_t m_dwAudioDownBitrate;
  EmAudFormat m_emFormat;
  int32_t m_nDecStart;
};
static_assert(sizeof(TAgtAudRecvStat) == 24);

struct TAgtVidSendStat {
  uint32_t m_dwId;
  int32_t m_nVideoResourceExist;
  uint32_t m_dwFramerate;
  uint32_t m_dwVideoUpBitrate;
  EmVidFormat m_emFormat;
  uint32_t m_dwVidWidth;
  uint32_t m_dwVidHeight;
  EmMtResolution m_emRes;
  int32_t m_nEncStart;
  int32_t m_nHwEncStatus;
};
static_assert(sizeof(TAgtVidSendStat) == 40);
static_assert(offsetof(TAgtVidSendStat, m_emRes) == 28);

struct TAgtVidRecvStat {
  uint32_t m_dwId;
  uint32_t m_dwFramerate;
  uint32_t m_dwVideoPktsLose;
  uint32_t m_dwVideoPktsLoseRate;
  uint32_t m_dwVideoDownBitrate;
  EmVidFormat m_emFormat;
  uint32_t m_dwVidWidth;
  uint32_t m_dwVidHeight;
  EmMtResolution m_emRes;
  int32_t m_nDecStart;
  int32_t m_nHwDecStatus;
};
static_assert(sizeof(TAgtVidRecvStat) == 44);
static_assert(offsetof(TAgtVidRecvStat, m_emRes) == 32);

// A channel list: 8 entries and a count (1 byte, 3 of padding). Builders use
// the count's low 8 bits, capped at 8.
template <typename TStat>
struct TAgtChanList {
  TStat m_atStat[kAgtChanListCap];
  uint8_t m_byCount;
  uint8_t m_abyReserved[3];
};
using TAgtAudSendStatList = TAgtChanList<TAgtAudSendStat>;
using TAgtAudRecvStatList = TAgtChanList<TAgtAudRecvStat>;
using TAgtVidSendStatList = TAgtChanList<TAgtVidSendStat>;
using TAgtVidRecvStatList = TAgtChanList<TAgtVidRecvStat>;
static_assert(sizeof(TAgtAudSendStatList) == 8 * 16 + 4);
static_assert(sizeof(TAgtAudRecvStatList) == 8 * 24 + 4);
static_assert(sizeof(TAgtVidSendStatList) == 8 * 40 + 4);
static_assert(sizeof(TAgtVidRecvStatList) == 8 * 44 + 4);

// The six channel lists, in the order the conference and the performance
// records both hold them.
struct TAgtChanStats {
  TAgtAudSendStatList m_tAudioSend;
  TAgtAudRecvStatList m_tAudioRecv;
  TAgtVidSendStatList m_tPriVideoSend;
  TAgtVidRecvStatList m_tPriVideoRecv;
  TAgtVidSendStatList m_tAssVideoSend;
  TAgtVidRecvStatList m_tAssVideoRecv;
};
static_assert(sizeof(TAgtChanStats) == 1688);

// ---- Conference ----

// "EV_CONF_INFO".
struct TAgtConfInfo {
  char m_achConfE164[kAgtE164Len];  // at most 13 characters
  char m_achMtE164[kAgtE164Len];
  uint32_t m_dwBitrate;
  int32_t m_nMute;          // speaker muted, 0 or 1
  int32_t m_nDumbness;      // microphone muted, 0 or 1
  uint8_t m_byMtState;      // EmAgtMtState
  uint8_t m_abyReserved1[3];
  TAgtChanStats m_tChan;    // audio_send .. assvideo_recv
  uint32_t m_bDoubleFlow;   // a second-video channel is connected
  uint32_t m_dwFramerate;   // of that second-video channel
  EmMtResolution m_emRes;   // of that second-video channel
  uint8_t m_byEncryption;   // NMS encryption code
  uint8_t m_abyReserved2[3];
};
static_assert(sizeof(TAgtConfInfo) == 1748);
static_assert(offsetof(TAgtConfInfo, m_achMtE164) == 14);
static_assert(offsetof(TAgtConfInfo, m_dwBitrate) == 28);
static_assert(offsetof(TAgtConfInfo, m_nMute) == 32);
static_assert(offsetof(TAgtConfInfo, m_nDumbness) == 36);
static_assert(offsetof(TAgtConfInfo, m_byMtState) == 40);
static_assert(offsetof(TAgtConfInfo, m_tChan) + offsetof(TAgtChanStats, m_tAudioSend) == 44);
static_assert(offsetof(TAgtConfInfo, m_tChan) + offsetof(TAgtChanStats, m_tAudioRecv) == 176);
static_assert(offsetof(TAgtConfInfo, m_tChan) + offsetof(TAgtChanStats, m_tPriVideoSend) == 372);
static_assert(offsetof(TAgtConfInfo, m_tChan) + offsetof(TAgtChanStats, m_tPriVideoRecv) == 696);
static_assert(offsetof(TAgtConfInfo, m_tChan) + offsetof(TAgtChanStats, m_tAssVideoSend) == 1052);
static_assert(offsetof(TAgtConfInfo, m_tChan) + offsetof(TAgtChanStats, m_tAssVideoRecv) == 1376);
static_assert(offsetof(TAgtConfInfo, m_bDoubleFlow) == 1732);
static_assert(offsetof(TAgtConfInfo, m_dwFramerate) == 1736);
static_assert(offsetof(TAgtConfInfo, m_emRes) == 1740);
static_assert(offsetof(TAgtConfInfo, m_byEncryption) == 1744);

// ---- Codec status ----

// One group: 8 statuses and a count (1 byte, 3 of padding).
struct TAgtCodecGroup {
  int32_t m_anStatus[kAgtCodecGroupCap];
  uint8_t m_byCount;
  uint8_t m_abyReserved[3];
};
static_assert(sizeof(TAgtCodecGroup) == 36);

// "EV_MT_CODEC_STATUS_MSG".
struct TAgtCodecStatus {
  char m_achDevId[kAgtIdLen];
  char m_achDevType[kAgtIdLen];
  uint8_t m_abyReserved[2];
  TAgtCodecGroup m_tAudEnc;
  TAgtCodecGroup m_tAudDec;
  TAgtCodecGroup m_tPriVidEnc;
  TAgtCodecGroup m_tPriVidDec;
  TAgtCodecGroup m_tAssVidEnc;
  TAgtCodecGroup m_tAssVidDec;
};
static_assert(sizeof(TAgtCodecStatus) == 348);
static_assert(offsetof(TAgtCodecStatus, m_achDevType) == 65);
static_assert(offsetof(TAgtCodecStatus, m_abyReserved) == 130);
static_assert(offsetof(TAgtCodecStatus, m_tAudEnc) == 132);
static_assert(offsetof(TAgtCodecStatus, m_tAudDec) == 168);
static_assert(offsetof(TAgtCodecStatus, m_tPriVidEnc) == 204);
static_assert(offsetof(TAgtCodecStatus, m_tPriVidDec) == 240);
static_assert(offsetof(TAgtCodecStatus, m_tAssVidEnc) == 276);
static_assert(offsetof(TAgtCodecStatus, m_tAssVidDec) == 312);

// ---- Performance ----

struct TAgtNetCard {
  char m_achName[kAgtPfmNameLen];
  uint32_t m_dwSendKbps;
  uint32_t m_dwRecvKbps;
  uint32_t m_dwNetCardType;
};
static_assert(sizeof(TAgtNetCard) == 32);

struct TAgtPfmMic {
  char m_achName[kAgtPfmNameLen];  // at most 16 characters used
  int32_t m_nStatus;
};
static_assert(sizeof(TAgtPfmMic) == 24);

struct TAgtPfmSpeaker {
  char m_achName[kAgtSpeakerNameLen];  // at most 64 characters used
  int32_t m_nStatus;
};
static_assert(sizeof(TAgtPfmSpeaker) == 72);

struct TAgtVidRes {
  char m_achVideoIndex[kAgtPfmNameLen];
  int32_t m_nType;
};
static_assert(sizeof(TAgtVidRes) == 24);

// The performance record: both performance forms ("EV_PFMINFO_MSG" from
// events 29016 and 29022) read it.
struct TAgtPfmInfo {
  char m_achSipAddr[kAgtAddrLen];
  char m_achGkAddr[kAgtAddrLen];
  uint8_t m_abyReserved1[2];
  int32_t m_nTemperatureStatus;
  uint32_t m_dwCpuUseRate;
  uint32_t m_dwMemUseRate;
  uint32_t m_dwNetCardCount;
  TAgtNetCard m_atNetCard[kAgtNetCardCap];
  char m_achRegProtocol[kAgtRegProtocolLen];
  uint32_t m_dwRunTime;
  int32_t m_nAntiInterception;
  int32_t m_nRandomPort;
  uint16_t m_wTcpPortStart;
  uint16_t m_wUdpPortStart;
  int32_t m_nPortMultiplexing;
  uint32_t m_dwH225Port;
  uint32_t m_dwH245PortStart;
  uint32_t m_dwH245PortEnd;
  uint32_t m_dwSipPort;
  uint8_t m_abyReserved2[728];
  uint32_t m_dwMicCount;
  TAgtPfmMic m_atMic[kAgtPfmDevCap];
  uint32_t m_dwSpeakerCount;
  TAgtPfmSpeaker m_atSpeaker[kAgtPfmDevCap];
  uint32_t m_dwVidResCount;
  TAgtVidRes m_atVidRes[kAgtPfmDevCap];
  TAgtChanStats m_tChan;  // in the layout of TAgtConfInfo from offset 44
};
static_assert(sizeof(TAgtPfmInfo) == 3668);
static_assert(offsetof(TAgtPfmInfo, m_achGkAddr) == 129);
static_assert(offsetof(TAgtPfmInfo, m_abyReserved1) == 258);
static_assert(offsetof(TAgtPfmInfo, m_nTemperatureStatus) == 260);
static_assert(offsetof(TAgtPfmInfo, m_dwCpuUseRate) == 264);
static_assert(offsetof(TAgtPfmInfo, m_dwMemUseRate) == 268);
static_assert(offsetof(TAgtPfmInfo, m_dwNetCardCount) == 272);
static_assert(offsetof(TAgtPfmInfo, m_atNetCard) == 276);
static_assert(offsetof(TAgtPfmInfo, m_achRegProtocol) == 596);
static_assert(offsetof(TAgtPfmInfo, m_dwRunTime) == 604);
static_assert(offsetof(TAgtPfmInfo, m_nAntiInterception) == 608);
static_assert(offsetof(TAgtPfmInfo, m_nRandomPort) == 612);
static_assert(offsetof(TAgtPfmInfo, m_wTcpPortStart) == 616);
static_assert(offsetof(TAgtPfmInfo, m_wUdpPortStart) == 618);
static_assert(offsetof(TAgtPfmInfo, m_nPortMultiplexing) == 620);
static_assert(offsetof(TAgtPfmInfo, m_dwH225Port) == 624);
static_assert(offsetof(TAgtPfmInfo, m_dwH245PortStart) == 628);
static_assert(offsetof(TAgtPfmInfo, m_dwH245PortEnd) == 632);
static_assert(offsetof(TAgtPfmInfo, m_dwSipPort) == 636);
static_assert(offsetof(TAgtPfmInfo, m_abyReserved2) == 640);
static_assert(offsetof(TAgtPfmInfo, m_dwMicCount) == 1368);
static_assert(offsetof(TAgtPfmInfo, m_atMic) == 1372);
static_assert(offsetof(TAgtPfmInfo, m_dwSpeakerCount) == 1492);
static_assert(offsetof(TAgtPfmInfo, m_atSpeaker) == 1496);
static_assert(offsetof(TAgtPfmInfo, m_dwVidResCount) == 1856);
static_assert(offsetof(TAgtPfmInfo, m_atVidRes) == 1860);
static_assert(offsetof(TAgtPfmInfo, m_tChan) == 1980);

// ---- Volume and signal status ----

// "EV_VOLUME_ACK".
struct TAgtVolume {
  uint32_t m_dwInput;
  uint32_t m_dwOutput;
};
static_assert(sizeof(TAgtVolume) == 8);

struct TAgtSignStatus {
  char m_achType[kAgtPfmNameLen];
  uint32_t m_bStatus;  // flag
};
static_assert(sizeof(TAgtSignStatus) == 24);

// A count (1 byte, 3 of padding) and 10 entries.
struct TAgtSignStatusList {
  uint8_t m_byCount;
  uint8_t m_abyReserved[3];
  TAgtSignStatus m_atSign[kAgtSignCap];
};
static_assert(sizeof(TAgtSignStatusList) == 244);
static_assert(offsetof(TAgtSignStatusList, m_atSign) == 4);

// "EV_AUDIO_VIDEO_STATUS_ACK".
struct TAgtAudVidStatus {
  TAgtSignStatusList m_tAudioInput;
  TAgtSignStatusList m_tAudioOutput;
  TAgtSignStatusList m_tVideoInput;
};
static_assert(sizeof(TAgtAudVidStatus) == 732);
static_assert(offsetof(TAgtAudVidStatus, m_tAudioOutput) == 244);
static_assert(offsetof(TAgtAudVidStatus, m_tVideoInput) == 488);

// ---- Device removal ----

// "EV_CAMERAS_DEL", "EV_MICROPHONES_DEL".
struct TAgtDeviceIdList {
  uint8_t m_byCount;
  uint8_t m_abyId[kAgtDeviceIdCap];
};
static_assert(sizeof(TAgtDeviceIdList) == 11);
static_assert(offsetof(TAgtDeviceIdList, m_abyId) == 1);

// ---- WebRTC statistics ----

// "EV_WEBRTC_STATIS".
struct TAgtWebrtcStatis {
  char m_achDevType[kAgtIdLen];
  char m_achDevId[kAgtIdLen];
  char m_achConfE164[kAgtE164Len];
  char m_achMtE164[kAgtE164Len];
  uint8_t m_abyReserved1[2];
  int64_t m_llCapTimestamp;
  char m_achMediaType[kAgtMediaTypeLen];
  char m_achDirect[kAgtDirectLen];
  char m_achStats[kAgtWebrtcStatsLen];  // a JSON array, inserted verbatim
  uint8_t m_abyReserved2[5];
};
static_assert(sizeof(TAgtWebrtcStatis) == 8392);
static_assert(offsetof(TAgtWebrtcStatis, m_achDevId) == 65);
static_assert(offsetof(TAgtWebrtcStatis, m_achConfE164) == 130);
static_assert(offsetof(TAgtWebrtcStatis, m_achMtE164) == 144);
static_assert(offsetof(TAgtWebrtcStatis, m_llCapTimestamp) == 160);
static_assert(offsetof(TAgtWebrtcStatis, m_achMediaType) == 168);
static_assert(offsetof(TAgtWebrtcStatis, m_achDirect) == 185);
static_assert(offsetof(TAgtWebrtcStatis, m_achStats) == 194);

// ---- Operation report ----

// "EV_MT_OPERATE_INFO".
struct TAgtOperateInfo {
  char m_achDevId[kAgtAddrLen];
  char m_achDevType[kAgtAddrLen];
  char m_achRptTime[kAgtTimeLen];
  char m_achOperate[kAgtShortTextLen];
};
static_assert(sizeof(TAgtOperateInfo) == 308);
static_assert(offsetof(TAgtOperateInfo, m_achDevType) == 129);
static_assert(offsetof(TAgtOperateInfo, m_achRptTime) == 258);
static_assert(offsetof(TAgtOperateInfo, m_achOperate) == 291);
