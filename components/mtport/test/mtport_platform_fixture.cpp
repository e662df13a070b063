// Linked into the test program of this folder: the platform runs for the
// whole program (the RPC server's task waits on platform time, the debug
// commands print through the platform), and the server and the platform are
// stopped after the last test.

#include "mtrpcserver/mtrpcserver.h"
#include "zurtest/platform_environment.h"

namespace {

const bool kAdded = zurtest::RunPlatformForTheProgram(/*start=*/true, [] { StopRpcServer(); });

}  // namespace
