// Linked into the test program of this folder: the platform runs for the
// whole program (the client's application lives on it), and after the last
// test the client is torn down before the platform stops.

#include "xmpp/libjingleex.h"
#include "zurtest/platform_environment.h"

namespace road_platform_fixture {

const bool kAdded = zurtest::RunPlatformForTheProgram(/*start=*/true, [] {
  if (LibJingleEx::GetJingleIfState() == STATE_IDLE) LibJingleEx::SetJingleIfState(STATE_IDLE);
});

}  // namespace road_platform_fixture
