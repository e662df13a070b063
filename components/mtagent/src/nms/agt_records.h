#pragma once
// The fixed-layout records of the registration, link, status and command
// messages: the contents of the platform events 29001..29061 between the
// agent (or the guard) and the NMS adapter.
// - integers in host byte order (but the NMS IPv4 address: network order);
// - texts NUL-terminated within their fields; a field's size counts the NUL;
// - lists as a fixed number of entries plus a count;
// - padding bytes are zero: the padding the layout needs is named (the
//   m_abyReserved members), so a value-initialised record is all zeros.
// Every record has its natural layout; the size and offset checks below
// hold it to the bytes the peers exchange.

#include <cstddef>
#include <cstdint>

// Text field capacities (bytes, the NUL included) and list capacities.
inline constexpr size_t kAgtAddrLen = 129;      // addresses, ids, names, versions
inline constexpr size_t kAgtShortTextLen = 17;  // DNS, SIP link protocol, gateway, net card, media, codec
inline constexpr size_t kAgtSNLen = 68;         // serial number, video format of the registration
inline constexpr size_t kAgtIdLen = 65;         // device ids and types of commands, device entry texts
inline constexpr size_t kAgtDeviceTypeLen = 33; // device entry type
inline constexpr size_t kAgtTimeLen = 33;       // report and exception times, exception device version
inline constexpr size_t kAgtExceptionFileLen = 8193;
inline constexpr size_t kAgtUploadDirLen = 257;
inline constexpr size_t kAgtRawTextLen = 513;   // media-collection command text
inline constexpr size_t kAgtMaxDevices = 5;     // cameras or microphones in one list
inline constexpr size_t kAgtMaxSrv = 64;        // server types or server states in one list

// The NMS address block: where the adapter connects.
struct TAgtNmsAddr {
  uint32_t m_dwNmsIp;                 // IPv4 address, network byte order
  uint32_t m_dwNmsPort;               // the adapter uses the low 16 bits
  char m_achNmsIpv6[kAgtAddrLen];     // IPv6 address text
  uint8_t m_abyReserved[3];
  uint32_t m_bIpv6;                   // non-zero: connect to the IPv6 text
};
static_assert(sizeof(TAgtNmsAddr) == 144);
static_assert(offsetof(TAgtNmsAddr, m_dwNmsPort) == 4);
static_assert(offsetof(TAgtNmsAddr, m_achNmsIpv6) == 8);
static_assert(offsetof(TAgtNmsAddr, m_abyReserved) == 137);
static_assert(offsetof(TAgtNmsAddr, m_bIpv6) == 140);

// The four network options, flags.
struct TAgtNetworkCfg {
  uint32_t m_bPktLossResend;
  uint32_t m_bAudioFirst;
  uint32_t m_bFec;
  uint32_t m_bDecodePayloadAuto;
};
static_assert(sizeof(TAgtNetworkCfg) == 16);
static_assert(offsetof(TAgtNetworkCfg, m_bAudioFirst) == 4);
static_assert(offsetof(TAgtNetworkCfg, m_bFec) == 8);
static_assert(offsetof(TAgtNetworkCfg, m_bDecodePayloadAuto) == 12);

// One camera or microphone.
struct TAgtDevice {
  char m_achId[kAgtIdLen];
  char m_achName[kAgtAddrLen];
  char m_achType[kAgtDeviceTypeLen];
  char m_achSN[kAgtIdLen];
  char m_achVersion[kAgtIdLen];
  char m_achVersionEqp[kAgtIdLen];
  uint8_t m_abyReserved[2];
  int32_t m_nStatus;                  // written unchanged ("integer")
};
static_assert(sizeof(TAgtDevice) == 428);
static_assert(offsetof(TAgtDevice, m_achName) == 65);
static_assert(offsetof(TAgtDevice, m_achType) == 194);
static_assert(offsetof(TAgtDevice, m_achSN) == 227);
static_assert(offsetof(TAgtDevice, m_achVersion) == 292);
static_assert(offsetof(TAgtDevice, m_achVersionEqp) == 357);
static_assert(offsetof(TAgtDevice, m_abyReserved) == 422);
static_assert(offsetof(TAgtDevice, m_nStatus) == 424);

// Cameras or microphones: entries 0 .. count-1 are valid.
struct TAgtDeviceList {
  uint8_t m_byCount;
  uint8_t m_abyReserved[3];
  TAgtDevice m_atDevice[kAgtMaxDevices];
};
static_assert(sizeof(TAgtDeviceList) == 2144);
static_assert(offsetof(TAgtDeviceList, m_atDevice) == 4);

// The registration record.
struct TAgtDevRegInfo {
  char m_achSipAddr[kAgtAddrLen];
  char m_achGkAddr[kAgtAddrLen];
  char m_achDevId[kAgtAddrLen];
  char m_achDevType[kAgtAddrLen];
  char m_achLocalIp[kAgtAddrLen];
  char m_achDns[kAgtShortTextLen];
  char m_achSipLinkProtocol[kAgtShortTextLen];
  char m_achGateway[kAgtShortTextLen];
  char m_achApsDomain[kAgtAddrLen];
  char m_achApsIp[kAgtAddrLen];
  char m_achDevVer[kAgtAddrLen];
  char m_achDevName[kAgtAddrLen];
  char m_achOem[kAgtAddrLen];
  char m_achOs[kAgtAddrLen];
  uint8_t m_byCpuNum;
  char m_achCpuType[kAgtAddrLen];
  uint32_t m_dwCpuFreq;
  uint32_t m_dwMemory;
  char m_achSN[kAgtSNLen];
  uint32_t m_bStateSecret;
  char m_achVideoFormat[kAgtSNLen];
  TAgtNetworkCfg m_tNetworkCfg;
  TAgtDeviceList m_tCameras;
  TAgtDeviceList m_tMicrophones;
};
static_assert(sizeof(TAgtDevRegInfo) == 6052);
static_assert(offsetof(TAgtDevRegInfo, m_achGkAddr) == 129);
static_assert(offsetof(TAgtDevRegInfo, m_achDevId) == 258);
static_assert(offsetof(TAgtDevRegInfo, m_achDevType) == 387);
static_assert(offsetof(TAgtDevRegInfo, m_achLocalIp) == 516);
static_assert(offsetof(TAgtDevRegInfo, m_achDns) == 645);
static_assert(offsetof(TAgtDevRegInfo, m_achSipLinkProtocol) == 662);
static_assert(offsetof(TAgtDevRegInfo, m_achGateway) == 679);
static_assert(offsetof(TAgtDevRegInfo, m_achApsDomain) == 696);
static_assert(offsetof(TAgtDevRegInfo, m_achApsIp) == 825);
static_assert(offsetof(TAgtDevRegInfo, m_achDevVer) == 954);
static_assert(offsetof(TAgtDevRegInfo, m_achDevName) == 1083);
static_assert(offsetof(TAgtDevRegInfo, m_achOem) == 1212);
static_assert(offsetof(TAgtDevRegInfo, m_achOs) == 1341);
static_assert(offsetof(TAgtDevRegInfo, m_byCpuNum) == 1470);
static_assert(offsetof(TAgtDevRegInfo, m_achCpuType) == 1471);
static_assert(offsetof(TAgtDevRegInfo, m_dwCpuFreq) == 1600);
static_assert(offsetof(TAgtDevRegInfo, m_dwMemory) == 1604);
static_assert(offsetof(TAgtDevRegInfo, m_achSN) == 1608);
static_assert(offsetof(TAgtDevRegInfo, m_bStateSecret) == 1676);
static_assert(offsetof(TAgtDevRegInfo, m_achVideoFormat) == 1680);
static_assert(offsetof(TAgtDevRegInfo, m_tNetworkCfg) == 1748);
static_assert(offsetof(TAgtDevRegInfo, m_tCameras) == 1764);
static_assert(offsetof(TAgtDevRegInfo, m_tMicrophones) == 3908);

// The content of the agent's registration request (29003): the address
// block directly followed by the registration record.
struct TAgtRegReq {
  TAgtNmsAddr m_tNmsAddr;
  TAgtDevRegInfo m_tDevRegInfo;
};
static_assert(sizeof(TAgtRegReq) == 6196);
static_assert(offsetof(TAgtRegReq, m_tDevRegInfo) == 144);

// Server types the terminal should reach, or that are disconnected.
struct TAgtSrvTypeList {
  char m_aachSrvType[kAgtMaxSrv][kAgtAddrLen];
  uint8_t m_byCount;
};
static_assert(sizeof(TAgtSrvTypeList) == 8257);
static_assert(offsetof(TAgtSrvTypeList, m_byCount) == 8256);

// One connected server.
struct TAgtSrvState {
  char m_achSrvType[kAgtAddrLen];
  char m_achIp[kAgtIdLen];
};
static_assert(sizeof(TAgtSrvState) == 194);
static_assert(offsetof(TAgtSrvState, m_achIp) == 129);

struct TAgtSrvStateList {
  TAgtSrvState m_atSrvState[kAgtMaxSrv];
  uint8_t m_byCount;
};
static_assert(sizeof(TAgtSrvStateList) == 12417);
static_assert(offsetof(TAgtSrvStateList, m_byCount) == 12416);

// One alarm raised or cleared.
struct TAlarmInfo {
  uint32_t m_dwCodeId;
  int32_t m_nStatus;                   // 1 raised, 0 cleared; written unchanged
  char m_achReportTime[kAgtTimeLen];   // local time "%d/%02d/%02d:%02d:%02d:%02d"
  uint8_t m_abyReserved[3];
};
static_assert(sizeof(TAlarmInfo) == 44);
static_assert(offsetof(TAlarmInfo, m_nStatus) == 4);
static_assert(offsetof(TAlarmInfo, m_achReportTime) == 8);
static_assert(offsetof(TAlarmInfo, m_abyReserved) == 41);

struct TAgtExceptionFile {
  char m_achExceptionTime[kAgtTimeLen];
  char m_achExceptionFile[kAgtExceptionFileLen];
  char m_achDevVer[kAgtTimeLen];
};
static_assert(sizeof(TAgtExceptionFile) == 8259);
static_assert(offsetof(TAgtExceptionFile, m_achExceptionFile) == 33);
static_assert(offsetof(TAgtExceptionFile, m_achDevVer) == 8226);

struct TAgtBandwidth {
  uint32_t m_dwSendBandwidth;
  uint16_t m_wSendDropRate;
  uint8_t m_abyReserved1[2];
  uint32_t m_dwRecvBandwidth;
  uint16_t m_wRecvDropRate;
  uint8_t m_abyReserved2[2];
};
static_assert(sizeof(TAgtBandwidth) == 16);
static_assert(offsetof(TAgtBandwidth, m_wSendDropRate) == 4);
static_assert(offsetof(TAgtBandwidth, m_dwRecvBandwidth) == 8);
static_assert(offsetof(TAgtBandwidth, m_wRecvDropRate) == 12);

struct TAgtNetInfo {
  char m_achIp[kAgtAddrLen];
  char m_achDns[kAgtShortTextLen];
  char m_achSipLinkProtocol[kAgtShortTextLen];
  char m_achGateway[kAgtShortTextLen];
};
static_assert(sizeof(TAgtNetInfo) == 180);
static_assert(offsetof(TAgtNetInfo, m_achDns) == 129);
static_assert(offsetof(TAgtNetInfo, m_achSipLinkProtocol) == 146);
static_assert(offsetof(TAgtNetInfo, m_achGateway) == 163);

// The log upload request of the NMS. m_achKey is a secret: never logged.
// The four texts take 516 bytes; the record the peers exchange is 520, the
// rest reserved.
struct TAgtUploadReq {
  char m_achDevId[kAgtIdLen];
  char m_achDevType[kAgtIdLen];
  char m_achUploadDir[kAgtUploadDirLen];
  char m_achKey[kAgtAddrLen];
  uint8_t m_abyReserved[4];
};
static_assert(sizeof(TAgtUploadReq) == 520);
static_assert(offsetof(TAgtUploadReq, m_achDevType) == 65);
static_assert(offsetof(TAgtUploadReq, m_achUploadDir) == 130);
static_assert(offsetof(TAgtUploadReq, m_achKey) == 387);

// The packet-capture upload request. m_achKey is a secret: never logged.
// The five texts take 533 bytes; the record is 540, the rest reserved.
struct TAgtNetCapReq {
  char m_achNetCard[kAgtShortTextLen];
  char m_achDevId[kAgtIdLen];
  char m_achDevType[kAgtIdLen];
  char m_achUploadDir[kAgtUploadDirLen];
  char m_achKey[kAgtAddrLen];
  uint8_t m_abyReserved[7];
};
static_assert(sizeof(TAgtNetCapReq) == 540);
static_assert(offsetof(TAgtNetCapReq, m_achDevId) == 17);
static_assert(offsetof(TAgtNetCapReq, m_achDevType) == 82);
static_assert(offsetof(TAgtNetCapReq, m_achUploadDir) == 147);
static_assert(offsetof(TAgtNetCapReq, m_achKey) == 404);

// The first video format command.
struct TAgtVideoFormatCfg {
  char m_achDevId[kAgtIdLen];
  char m_achDevType[kAgtIdLen];
  char m_achCfg[kAgtIdLen];
};
static_assert(sizeof(TAgtVideoFormatCfg) == 195);
static_assert(offsetof(TAgtVideoFormatCfg, m_achCfg) == 130);

// The registration address command.
struct TAgtRegAddrCfg {
  char m_achDevId[kAgtIdLen];
  char m_achDevType[kAgtIdLen];
  char m_achCfg[kAgtAddrLen];
};
static_assert(sizeof(TAgtRegAddrCfg) == 259);
static_assert(offsetof(TAgtRegAddrCfg, m_achCfg) == 130);

// The network options command.
struct TAgtNetworkCfgCmd {
  char m_achDevId[kAgtIdLen];
  char m_achDevType[kAgtIdLen];
  uint8_t m_abyReserved[2];
  TAgtNetworkCfg m_tNetworkCfg;
};
static_assert(sizeof(TAgtNetworkCfgCmd) == 148);
static_assert(offsetof(TAgtNetworkCfgCmd, m_tNetworkCfg) == 132);

// The media data collection command.
struct TAgtMediaCollectCfg {
  uint32_t m_bStart;                  // 1 start collecting, 0 otherwise
  char m_achMedia[kAgtShortTextLen];
  char m_achCodec[kAgtShortTextLen];
  char m_achRawText[kAgtRawTextLen];  // the whole received text
  uint8_t m_abyReserved[1];
  int32_t m_nInterval;
};
static_assert(sizeof(TAgtMediaCollectCfg) == 556);
static_assert(offsetof(TAgtMediaCollectCfg, m_achMedia) == 4);
static_assert(offsetof(TAgtMediaCollectCfg, m_achCodec) == 21);
static_assert(offsetof(TAgtMediaCollectCfg, m_achRawText) == 38);
static_assert(offsetof(TAgtMediaCollectCfg, m_nInterval) == 552);

// The result of a configuration command, reported to the NMS.
struct TAgtCfgResult {
  char m_achDevId[kAgtIdLen];
  char m_achDevType[kAgtIdLen];
  uint8_t m_abyReserved[2];
  uint32_t m_bResult;                 // flag
};
static_assert(sizeof(TAgtCfgResult) == 136);
static_assert(offsetof(TAgtCfgResult, m_bResult) == 132);

// The log package the agent made: the content of 29036 (and of 29024 when
// the agent sends one). The file's path is the directory and the name
// joined without a separator.
struct TAgtLogFileInfo {
  char m_achFileName[kAgtIdLen];
  char m_achDir[kAgtAddrLen];
};
static_assert(sizeof(TAgtLogFileInfo) == 194);
static_assert(offsetof(TAgtLogFileInfo, m_achDir) == 65);
