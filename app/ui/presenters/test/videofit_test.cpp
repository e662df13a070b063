/*
 * Checks fittedVideoSize, which scales a video into a holder at the video's own ratio: a
 * relatively wider holder gives its full height (640 x 480 in 320 x 180 becomes 240 x 180), a
 * narrower one its full width. A video lacking a side gets the holder's size.
 */
#include <gtest/gtest.h>

#include "meetingpresenters/videofit.h"

namespace videofit_test {

struct VideoFitCase {
  const char* name;
  double holderWidth, holderHeight, videoWidth, videoHeight;
  double width, height;
};

TEST(VideoFitShared, FitsByTheNarrowerSide) {
  const VideoFitCase cases[] = {
      {"holder wider", 320, 180, 640, 480, 240, 180},
      {"holder narrower", 320, 180, 1920, 480, 320, 80},
      {"same ratio", 320, 180, 1280, 720, 320, 180},
      {"video without a width", 320, 180, 0, 480, 320, 180},
      {"video without a height", 320, 180, 640, 0, 320, 180},
      {"holder without a height", 320, 0, 640, 480, 320, 0},
      {"holder without a width", 0, 180, 640, 480, 0, 0},
  };
  for (const VideoFitCase& c : cases) {
    const auto fitted = meetingpresenters::fittedVideoSize(c.holderWidth, c.holderHeight, c.videoWidth, c.videoHeight);
    EXPECT_DOUBLE_EQ(fitted.width, c.width) << c.name;
    EXPECT_DOUBLE_EQ(fitted.height, c.height) << c.name;
  }
}

TEST(VideoFitShared, SinglePrecisionKeepsItsOwnArithmetic) {
  const auto fitted = meetingpresenters::fittedVideoSize(100.0f, 30.0f, 4.0f, 3.0f);
  // Each step is rounded as a float. Working in double, or multiplying before dividing, could
  // change the last bit, and EXPECT_EQ allows no difference here.
  EXPECT_EQ(fitted.width, (4.0f / 3.0f) * 30.0f);
  EXPECT_EQ(fitted.height, 30.0f);
}

}  // namespace videofit_test
