// The environment itself: the client starts and stops on the fixture.
#include "aps_env.h"

namespace {

TEST(ApsEnvTest, StartsAndStops) {
  apstest::ApsEnv env;
  env.Bus().RunUntilIdle();
}

}  // namespace
