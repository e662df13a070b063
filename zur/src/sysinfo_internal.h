#pragma once
// Private parts of the system information, for tests: the /proc readers with
// their source file as a parameter, the CPU sampling state, and a way to put
// any terminal (a pseudo-terminal in tests) into the serial-port table.

#include <cstdint>

#include "zur/sysinfo.h"

namespace zursys {

int CpuInfoFrom(const char* statPath, uint8_t* pbyIdle);
int MemInfoFrom(const char* path, TZurMemInfo* ptInfo);
uint32_t MemInfoExFrom(const char* path, TZurMemInfoEx* ptInfo);

struct CpuStats {
  uint32_t calls, successes, failures, reserved;
  uint8_t lastIdle, minIdle, maxIdle;
};
CpuStats CpuStatsGet();
// Back to the program-load state (no sample yet, reserve 100).
void CpuReset();

// Enters an open descriptor as port 0..9 (1) or refuses (0: bad port, port
// in use). ZurSerialClose closes it.
int SerialAdopt(uint8_t port, int fd);

}  // namespace zursys
