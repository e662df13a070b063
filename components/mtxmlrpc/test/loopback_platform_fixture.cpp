// Linked into every test program of this folder: the platform runs for the
// whole program (the log module of the servers' warnings writes through it).

#include "zurtest/platform_environment.h"

namespace {

const bool kAdded = zurtest::RunPlatformForTheProgram(/*start=*/true);

}  // namespace
