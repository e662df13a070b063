// Linked into the API's test program: after the last test the data store
// (started by the getter tests' fixture) and the platform are stopped.

#include "mtdss/mtdss.h"
#include "zurtest/platform_environment.h"

namespace {

const bool kShareGetPlatform = zurtest::RunPlatformForTheProgram(/*start=*/false, [] { QuitDSS(); });

}  // namespace
