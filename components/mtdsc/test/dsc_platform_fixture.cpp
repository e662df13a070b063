// Linked into every test program of this folder: after the last test the
// data store and the platform (started by InitDSS) are stopped, so that no
// task runs while the process ends.

#include "mtdss/mtdss.h"
#include "zurtest/platform_environment.h"

namespace {

const bool kAdded = zurtest::RunPlatformForTheProgram(/*start=*/false, [] { QuitDSS(); });

}  // namespace
