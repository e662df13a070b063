#pragma once
// A kernel that refuses: for the scope, the lifecycle's kernel port is a
// loopback port held bound but not listening, so a connect there is refused
// at once and nobody else can take the port meanwhile. The default port is
// back at the end.

#include <cstdint>

#include "mtabstractinstance/mtlifecycle.h"
#include "zurtest/loopback.h"

namespace mtbustest {

class NoKernel {
 public:
  NoKernel() : held_(zurtest::PortUse::kBoundOnly) { MtSetKernelPort(held_.port()); }
  ~NoKernel() { MtSetKernelPort(kMtDefaultKernelPort); }
  NoKernel(const NoKernel&) = delete;
  NoKernel& operator=(const NoKernel&) = delete;
  uint16_t port() const { return held_.port(); }

 private:
  zurtest::HeldPort held_;
};

}  // namespace mtbustest
