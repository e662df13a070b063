#pragma once
// System information and diagnostics: CPU, memory and disk figures, the
// machine's network addresses, serial ports, resource limits, and debug
// commands that dump descriptors, limits and the platform's features.
//
// Figures come from /proc and the system library at the moment of the call.

#include <cstdint>

#include "zur/node.h"

// Memory figures in kB.
struct TZurMemInfo {
  uint64_t qwTotal;
  uint64_t qwUsed;
  uint64_t qwFree;
};

struct TZurMemInfoEx {
  uint64_t qwTotal;
  uint64_t qwFree;
  uint64_t qwAvailable;
};

// Disk figures in MB (whole numbers that fit 32 bits).
struct TZurDiskInfo {
  uint64_t qwTotal;
  uint64_t qwUsed;
  uint64_t qwAvailable;
};

// One address of the machine.
struct TZurNetAddrEntry {
  uint32_t dwReserved;
  uint32_t dwFamily;
  uint8_t abyReserved[8];
  TZurNetAddr tAddr;
};

// Serial line time-outs in ms. A read may take
// dwReadTotalMultiplier * length + dwReadTotalConstant; the write fields are
// stored but not used.
struct TZurCommTimeouts {
  uint32_t dwReadIntervalTimeout;
  uint32_t dwReadTotalMultiplier;
  uint32_t dwReadTotalConstant;
  uint32_t dwWriteTotalMultiplier;
  uint32_t dwWriteTotalConstant;
};

// Parity codes of TZurCommState::byParity.
enum : uint8_t {
  ZUR_PARITY_NONE = 50,
  ZUR_PARITY_ODD = 51,
  ZUR_PARITY_EVEN = 52,
  ZUR_PARITY_MARK = 53,
  ZUR_PARITY_SPACE = 54,
};

struct TZurCommState {
  uint32_t dwReserved1;
  uint32_t dwBaudRate;
  uint32_t dwReserved2;
  uint32_t dwReserved3;
  uint32_t dwReserved4;
  uint8_t byByteSize;  // 5..8
  uint8_t byParity;    // ZUR_PARITY_*
  uint8_t byStopBits;  // 1 or 2
};

constexpr uint32_t kZurSerialPortNum = 10;

// ---- CPU, memory, disk ----------------------------------------------------

// Idle CPU percent over the time since the last sample; within 3 seconds of
// the last sample the previous answer is given again. 1 ok, 0 failure.
int ZurGetCpuInfo(uint8_t* pbyIdlePercent);
// 1 ok, 0 failure.
int ZurGetMemInfo(TZurMemInfo* ptMemInfo);
// 0 ok; errno * 65536 + 2 when /proc/meminfo cannot be opened;
// 0x10003 (+0x20000 no MemFree, +0x40000 no MemAvailable) when lines are missing.
uint32_t ZurGetMemInfoEx(TZurMemInfoEx* ptMemInfoEx);
// Path of 1..255 characters. 1 ok, 0 failure.
int ZurGetDiskInfo(const char* pchPath, TZurDiskInfo* ptDiskInfo);

// ---- addresses ------------------------------------------------------------

// *pwCount: in capacity, out entries filled. 0 ok, 1 the system list failed,
// 8 bad arguments.
uint16_t _zur_in_NetAddrListGet(TZurNetAddrEntry* ptEntries, uint16_t* pwCount, int bLoopback,
                                int bLinkLocal);
uint16_t ZurNetAddrListGet(TZurNetAddrEntry* ptEntries, uint16_t* pwCount);
// IPv4 addresses (network order) of the machine; their number, 0 on failure.
uint16_t ZurNetIpv4ListGet(uint32_t* pdwIps, uint16_t wCapacity);
// 1 when the address is one of the machine's (first 40) addresses.
int ZurNetIsLocalHost(TZurNetAddr tAddr);
int ZurIsLocalHost(uint32_t dwIp);

// ---- serial ports (ports 0..9 = /dev/ttyS0..9) ------------------------------

// Descriptor, or 0.
int ZurSerialOpen(uint8_t byPort);
int ZurSerialClose(int nFd);
int ZurSerialRead(int nFd, void* pBuf, uint32_t dwLen, uint32_t* pdwRead);
int ZurSerialWrite(int nFd, const void* pData, uint32_t dwLen, uint32_t* pdwWritten);
int ZurGetCommTimeouts(int nFd, TZurCommTimeouts* ptTimeouts);
int ZurSetCommTimeouts(int nFd, const TZurCommTimeouts* ptTimeouts);
int ZurSetCommState(int nFd, const TZurCommState* ptState);

// ---- resource limits --------------------------------------------------------

// Only ever raises a limit: a soft or hard value below the current one is
// kept at the current value (the call still succeeds when the rest applies).
// 1 ok, 0 failure.
int ZurSetRlimit(uint32_t dwResource, uint32_t dwSoft, uint32_t dwHard);
// Pointers may be null. 1 ok, 0 failure.
int ZurGetRlimit(uint32_t dwResource, uint32_t* pdwSoft, uint32_t* pdwHard);

// ---- debug commands ---------------------------------------------------------
int ZurCpuShow();
int zurdumpfd(intptr_t n);
int zurdumponefd(intptr_t fd);
int ZurShowRlimit(intptr_t resource);
int ZurShowRlimitDef();
int zurfeatureshow();
int zurnicdump();

// Registers the commands above (and ZurSetRlimit) in the inner command
// table; platform start-up calls it.
void ZurSysInfoRegCommands();
