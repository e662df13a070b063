/*
 * Pins the gallery from the space it gets to the content of a single tile. The chain runs through
 * the functions: the area and the count of remote streams go into the grid, the grid gives a rule
 * and frames, and those frames are turned into pixel frames and matched with a stream for each
 * tile. Frames of the grid have their origin at the lower left, so the upper row has the larger y,
 * until they are flipped for a top left origin. Expected sizes are recomputed here from the gap of
 * 1 and the ratio of 1.78, and float results are compared with a tolerance. The later tests cover
 * the picture, the caption and the microphone mark inside a tile.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "meetingpresenters/gallerypresenter.h"

namespace gallerypresenter_test {

using meetingpresenters::GalleryGrid;
using meetingpresenters::MicMark;
using meetingpresenters::GalleryMicState;
using meetingpresenters::GalleryPicture;
using meetingpresenters::GalleryRect;
using meetingpresenters::GalleryRemotePicture;
using meetingpresenters::GalleryRule;
using meetingpresenters::GallerySize;
using meetingpresenters::GallerySourceKind;
using meetingpresenters::GalleryTileSource;

// The sizes come from divisions by 3 and by 1.78 in float, so a different order of operations may
// change the last digits; exact equality would make the tests fragile.
constexpr float kGalleryTestTolerance = 0.01f;

::testing::AssertionResult RectNear(const GalleryRect& got, const GalleryRect& want) {
  // Compares one coordinate at a time, so an error in one can't be offset by another.
  const auto near = [](float a, float b) { return std::abs(a - b) <= kGalleryTestTolerance; };
  if (near(got.x, want.x) && near(got.y, want.y) && near(got.width, want.width) && near(got.height, want.height)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.width << " x " << got.height
                                       << "), want (" << want.x << ", " << want.y << ", " << want.width << " x "
                                       << want.height << ")";
}

// ---- the space

TEST(GalleryPresenterSpace, WindowScreenAndTheParticipantPanel) {
  struct Case {
    bool fullScreen, member;
    GallerySize expected;
  };
  const GallerySize screen{1920, 1080};
  const GallerySize window{944, 646};
  // In a window the height loses 110, 646 - 110 = 536, while full screen keeps all of it. The
  // participant panel takes 300 off the width in both: 944 gives 644 and 1920 gives 1620.
  const Case cases[] = {
      {false, false, {944, 536}},
      {false, true, {644, 536}},
      {true, false, {1920, 1080}},
      {true, true, {1620, 1080}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meetingpresenters::gallerySpace(c.fullScreen, screen, window, c.member), c.expected)
        << c.fullScreen << " " << c.member;
  }
}

// ---- the count

TEST(GalleryPresenterCount, PlayedStreamsOrForcedEntriesLessOne) {
  struct Case {
    bool forced;
    size_t played, forcedCount;
    int expected;
  };
  // The flag decides which number is read, and the other is ignored, as the rows with 5 unused
  // forced entries and 9 unused played streams show. One forced entry is taken off because the
  // grid adds a tile of its own to the count.
  const Case cases[] = {
      {false, 0, 5, 0},
      {false, 3, 0, 3},
      {false, 12, 0, 12},
      {true, 9, 1, 0},
      {true, 0, 2, 1},
      {true, 0, 12, 11},
      // An empty forced list counts 0 (one tile), never -1.
      {true, 4, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meetingpresenters::galleryRemoteCount(c.forced, c.played, c.forcedCount), c.expected)
        << c.forced << " " << c.played << " " << c.forcedCount;
  }
  // Runs the empty forced list through both steps, to show that a count of 0 still ends in one
  // tile over the whole area and not in an empty grid.
  const GalleryGrid empty =
      meetingpresenters::galleryGrid(meetingpresenters::galleryRemoteCount(true, 0, 0), GallerySize{944, 536});
  EXPECT_EQ(empty.tiles, 1);
  // ASSERT guards the access to frames[0] on the next line.
  ASSERT_EQ(empty.frames.size(), 1u);
  EXPECT_TRUE(RectNear(empty.frames[0], {0, 0, 944, 536}));
}

// ---- the grid

TEST(GalleryPresenterGrid, NoRemoteStreamOneTileOverTheArea) {
  // Negative counts behave like 0, so a caller's subtraction can't produce a grid without tiles.
  for (int n : {0, -1, -5}) {
    const GalleryGrid grid = meetingpresenters::galleryGrid(n, GallerySize{944, 536});
    EXPECT_EQ(grid.rule, GalleryRule::kSingle);
    EXPECT_EQ(grid.tiles, 1);
    EXPECT_EQ(grid.tile, (GallerySize{944, 536}));
    ASSERT_EQ(grid.frames.size(), 1u);
    EXPECT_TRUE(RectNear(grid.frames[0], {0, 0, 944, 536}));
  }
}

// The width fixes the pair: w = (944 - 1) / 2 = 471.5 and h = 471.5 / 1.78, about 264.9, for all
// three heights. In the area 200 high this puts y at (200 - 264.9) / 2, about -32.4, so the tiles
// reach past both edges by the same amount.
TEST(GalleryPresenterGrid, OneRemoteStreamAPairCentredVerticallyByTheWidthOnly) {
  for (const GallerySize space : {GallerySize{944, 536}, GallerySize{944, 200}, GallerySize{944, 1000}}) {
    const GalleryGrid grid = meetingpresenters::galleryGrid(1, space);
    const float w = (944 - 1) / 2.0f;
    const float h = w / 1.78f;
    EXPECT_EQ(grid.rule, GalleryRule::kPair);
    ASSERT_EQ(grid.frames.size(), 2u);
    // Centred even when the pair is higher than the area.
    EXPECT_TRUE(RectNear(grid.frames[0], {0, (space.height - h) / 2, w, h}));
    EXPECT_TRUE(RectNear(grid.frames[1], {w + 1, (space.height - h) / 2, w, h}));
  }
}

TEST(GalleryPresenterGrid, TwoRemoteStreamsTheLocalTileAloneInTheUpperRow) {
  // 944 / 536 = 1.761 < 1.77: width-bound.
  const GallerySize space{944, 536};
  const GalleryGrid grid = meetingpresenters::galleryGrid(2, space);
  const float w = (944 - 1) / 2.0f;
  const float h = w / 1.78f;
  // x0 and y0 are the margins left by a block of two by two tiles with one gap each way. Here x0
  // is 0, as the tiles use up the width, and y0 is about 2.6.
  const float x0 = (944 - 2 * w - 1) / 2;
  const float y0 = (536 - 2 * h - 1) / 2;
  EXPECT_EQ(grid.rule, GalleryRule::kA);
  ASSERT_EQ(grid.frames.size(), 3u);
  // The single tile is centred on the area, at (944 - 471.5) / 2 = 236.25, and not placed over
  // either tile below it.
  EXPECT_TRUE(RectNear(grid.frames[0], {(944 - w) / 2, y0 + h + 1, w, h}));
  EXPECT_TRUE(RectNear(grid.frames[1], {x0, y0, w, h}));
  EXPECT_TRUE(RectNear(grid.frames[2], {x0 + w + 1, y0, w, h}));
  // The upper row has the larger y.
  EXPECT_GT(grid.frames[0].y, grid.frames[1].y);
}

// One input for the parameterized test below. It stands at namespace scope because both the
// fixture and the instantiation name it; heightBound is the expected outcome, not something passed
// to the grid.
struct GalleryBoundCase {
  const char* name;
  int n;
  GallerySize space;
  bool heightBound;
};

class GalleryPresenterBoundTest : public ::testing::TestWithParam<GalleryBoundCase> {};

// Rules A and C share one formula with 2 or 3 tiles each way. An area with width / height below
// 1.77 is filled by width, a wider one by height: 1769 x 1000 goes by width, 1775 x 1000 by
// height. For the latter h = (1000 - 1) / 2 = 499.5 and w = 1.78 * 499.5, about 889.1.
TEST_P(GalleryPresenterBoundTest, RulesAAndCFollowTheThreshold177) {
  const GalleryBoundCase& c = GetParam();
  const GalleryGrid grid = meetingpresenters::galleryGrid(c.n, c.space);
  const float W = c.space.width;
  const float H = c.space.height;
  const bool ruleC = c.n >= 6;
  // The number of rows is also the number of columns, which is why it appears in the width formula
  // and in both margins.
  const float rows = ruleC ? 3 : 2;
  float w = 0;
  float h = 0;
  if (c.heightBound) {
    h = (H - (rows - 1)) / rows;
    w = 1.78f * h;
  } else {
    w = (W - (rows - 1)) / rows;
    h = w / 1.78f;
  }
  EXPECT_EQ(grid.rule, ruleC ? GalleryRule::kC : GalleryRule::kA);
  EXPECT_NEAR(grid.tile.width, w, kGalleryTestTolerance);
  EXPECT_NEAR(grid.tile.height, h, kGalleryTestTolerance);
  // A margin can be negative. For 1775 x 1000 two tiles and the gap need about 1779.2, so x0 is
  // about -2.1 and the block sticks out evenly on both sides.
  const float x0 = (W - rows * w - (rows - 1)) / 2;
  const float y0 = (H - rows * h - (rows - 1)) / 2;
  // The lower left tile.
  const GalleryRect lowerLeft = grid.frames[ruleC ? 6 : static_cast<size_t>(grid.tiles - 2)];
  EXPECT_TRUE(RectNear(lowerLeft, {x0, y0, w, h}));
}

// The letter at the start of a name tells the rule. GoogleTest builds test names from these, so
// they have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GalleryPresenterBoundTest,
                         ::testing::Values(GalleryBoundCase{"aWide", 3, {1920, 1000}, true},
                                           GalleryBoundCase{"aNarrow", 3, {944, 536}, false},
                                           // 1.775 lies between the threshold and the ratio: height-bound.
                                           GalleryBoundCase{"aBetween", 3, {1775, 1000}, true},
                                           GalleryBoundCase{"aJustBelow", 3, {1769, 1000}, false},
                                           GalleryBoundCase{"cWide", 8, {1920, 1000}, true},
                                           GalleryBoundCase{"cNarrow", 8, {944, 536}, false},
                                           GalleryBoundCase{"cBetween", 6, {1775, 1000}, true}),
                         [](const ::testing::TestParamInfo<GalleryBoundCase>& info) {
                           return std::string(info.param.name);
                         });

// Rule B sizes its tiles for three columns and two rows. In 1920 x 1080, w = (1920 - 2) / 3, about
// 639.3, and h about 359.2; two rows and the gap need about 719.4, which fits, so the width
// decides.
TEST(GalleryPresenterGrid, RuleBRowsOfTwoAndThreeAndTheFlatArea) {
  const GallerySize tall{1920, 1080};
  GalleryGrid grid = meetingpresenters::galleryGrid(4, tall);
  float w = (1920 - 2) / 3.0f;
  float h = w / 1.78f;
  EXPECT_EQ(grid.rule, GalleryRule::kB);
  ASSERT_EQ(grid.frames.size(), 5u);
  float y0 = (1080 - 2 * h - 1) / 2;
  // Each row is centred by its own number of tiles: x2 is the margin for a row of two, about
  // 320.2, and x3 that for a row of three, here 0.
  const float x2 = (1920 - 2 * w - 1) / 2;
  const float x3 = (1920 - 3 * w - 2) / 2;
  EXPECT_TRUE(RectNear(grid.frames[0], {x2, y0 + h + 1, w, h}));
  EXPECT_TRUE(RectNear(grid.frames[1], {x2 + w + 1, y0 + h + 1, w, h}));
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(RectNear(grid.frames[static_cast<size_t>(2 + k)], {x3 + k * (w + 1), y0, w, h}));

  // Six tiles: three and three.
  grid = meetingpresenters::galleryGrid(5, tall);
  ASSERT_EQ(grid.frames.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(RectNear(grid.frames[static_cast<size_t>(k)], {x3 + k * (w + 1), y0 + h + 1, w, h}));
    EXPECT_TRUE(RectNear(grid.frames[static_cast<size_t>(3 + k)], {x3 + k * (w + 1), y0, w, h}));
  }

  // A flat area (H < 2h + 1 for the width-bound size): height-bound tiles.
  const GallerySize flat{1920, 600};
  grid = meetingpresenters::galleryGrid(4, flat);
  h = (600 - 1) / 2.0f;
  w = 1.78f * h;
  EXPECT_NEAR(grid.tile.width, w, kGalleryTestTolerance);
  EXPECT_NEAR(grid.tile.height, h, kGalleryTestTolerance);
  y0 = (600 - 2 * h - 1) / 2;
  EXPECT_TRUE(RectNear(grid.frames[2], {(1920 - 3 * w - 2) / 2, y0, w, h}));
}

TEST(GalleryPresenterGrid, TilesByCountAndRowsFromTheTop) {
  struct Case {
    int n;
    int tiles;
    GalleryRule rule;
  };
  // The number of tiles is n + 1 up to a limit of 9. The rows for 8, 9 and 40 all give nine, so
  // further streams need another page.
  const Case cases[] = {{0, 1, GalleryRule::kSingle}, {1, 2, GalleryRule::kPair}, {2, 3, GalleryRule::kA},
                        {3, 4, GalleryRule::kA},      {4, 5, GalleryRule::kB},    {5, 6, GalleryRule::kB},
                        {6, 7, GalleryRule::kC},      {7, 8, GalleryRule::kC},    {8, 9, GalleryRule::kC},
                        {9, 9, GalleryRule::kC},      {40, 9, GalleryRule::kC}};
  for (const Case& c : cases) {
    const GalleryGrid grid = meetingpresenters::galleryGrid(c.n, GallerySize{1280, 690});
    EXPECT_EQ(grid.tiles, c.tiles) << c.n;
    EXPECT_EQ(grid.rule, c.rule) << c.n;
    EXPECT_EQ(grid.frames.size(), static_cast<size_t>(c.tiles)) << c.n;
  }
  // Rule C: tiles 0-2 on top, left to right, 1 point apart.
  const GalleryGrid grid = meetingpresenters::galleryGrid(8, GallerySize{1280, 690});
  // Tiles 0, 3 and 6 are the first of their rows, so falling y values show that the rows run from
  // the top down.
  EXPECT_GT(grid.frames[0].y, grid.frames[3].y);
  EXPECT_GT(grid.frames[3].y, grid.frames[6].y);
  EXPECT_NEAR(grid.frames[1].x - grid.frames[0].x, grid.tile.width + 1, kGalleryTestTolerance);
  EXPECT_NEAR(grid.frames[0].y - grid.frames[3].y, grid.tile.height + 1, kGalleryTestTolerance);
}

TEST(GalleryPresenterGrid, FlippedToATopLeftOrigin) {
  // The new y is the distance from the top: 500 - 20 - 50 = 430. Subtracting y alone would give
  // the tile's lower edge.
  EXPECT_EQ(meetingpresenters::galleryFlipped(GalleryRect{10, 20, 100, 50}, 500), (GalleryRect{10, 430, 100, 50}));
}

// Rounding each frame by itself could give neighbours different sizes or a gap of 0 or 2. The
// sweep over ten counts and five areas, some with odd sizes, requires one common size and a gap of
// exactly 1, and accepts a small shift from the grid in return.
TEST(GalleryPresenterGrid, PixelFramesEqualTilesOneApartInsideTheArea) {
  for (int n = 0; n <= 9; ++n) {
    for (const GallerySize space : {GallerySize{944, 536}, GallerySize{644, 536}, GallerySize{1920, 1080},
                                    GallerySize{1281, 717}, GallerySize{1775, 1000}}) {
      const GalleryGrid grid = meetingpresenters::galleryGrid(n, space);
      const auto pixels = meetingpresenters::galleryPixelFrames(grid, space.height);
      // The sizes have to match before the loop, which uses one index for both lists.
      ASSERT_EQ(pixels.size(), grid.frames.size());
      for (size_t i = 0; i < pixels.size(); ++i) {
        const auto& p = pixels[i];
        EXPECT_EQ(p.width, pixels[0].width) << n << " tile " << i;
        EXPECT_EQ(p.height, pixels[0].height) << n << " tile " << i;
        // Within two points of the grid's own frame (a row of three rounds
        // each tile down, centred).
        const GalleryRect top = meetingpresenters::galleryFlipped(grid.frames[i], space.height);
        EXPECT_NEAR(p.x, top.x, 2.0f) << n << " tile " << i;
        EXPECT_NEAR(p.y, top.y, 2.0f) << n << " tile " << i;
        // Equal y means the next tile is in the same row. At the end of a row y changes and the
        // gap does not apply.
        if (i + 1 < pixels.size() && pixels[i + 1].y == p.y) {
          EXPECT_EQ(pixels[i + 1].x, p.x + p.width + 1) << n << " tile " << i;
        }
      }
      // Inside the area when the grid is (the pair may be higher than it,
      // and between the threshold 1.77 and the ratio 1.78 a height-bound
      // grid is a little wider).
      bool inside = true;
      for (const GalleryRect& f : grid.frames) {
        // The lower limits are strict and the upper ones allow 0.01 for float rounding in the
        // sums.
        inside = inside && f.x >= 0 && f.y >= 0 && f.x + f.width <= space.width + 0.01f &&
                 f.y + f.height <= space.height + 0.01f;
      }
      if (inside) {
        for (const auto& p : pixels) {
          EXPECT_GE(p.x, 0) << n;
          EXPECT_GE(p.y, 0) << n;
          EXPECT_LE(p.x + p.width, static_cast<int>(space.width)) << n;
          EXPECT_LE(p.y + p.height, static_cast<int>(space.height)) << n;
        }
      }
    }
  }
  // Rows one apart: tile 0 above tile 3 in three rows of three.
  const GalleryGrid grid = meetingpresenters::galleryGrid(8, GallerySize{944, 536});
  const auto pixels = meetingpresenters::galleryPixelFrames(grid, 536);
  EXPECT_EQ(pixels[3].y, pixels[0].y + pixels[0].height + 1);
  EXPECT_EQ(pixels[6].y, pixels[3].y + pixels[3].height + 1);
}

// ---- the stream of each tile

TEST(GalleryPresenterSources, LocalFirstThenThePageAndALaterPageOfNine) {
  // Builds the grid and asks for its sources in one step, always on the same area, so the rows
  // below vary just the count, the forced flag and the page.
  const auto sources = [](int n, bool forced, int page) {
    return meetingpresenters::galleryTileSources(meetingpresenters::galleryGrid(n, GallerySize{1280, 690}), forced,
                                                 page);
  };
  using K = GallerySourceKind;
  EXPECT_EQ(sources(0, false, 0), (std::vector<GalleryTileSource>{{K::kLocal, 0}}));
  // Page indexes start at 0 for the first remote stream, so behind the local tile the index is one
  // less than the tile's: tile 8 takes entry 7.
  EXPECT_EQ(sources(2, false, 0), (std::vector<GalleryTileSource>{{K::kLocal, 0}, {K::kPage, 0}, {K::kPage, 1}}));
  // Six or fewer tiles: the page is not consulted.
  EXPECT_EQ(sources(2, false, 3), sources(2, false, 0));
  std::vector<GalleryTileSource> page0 = sources(12, false, 0);
  ASSERT_EQ(page0.size(), 9u);
  EXPECT_EQ(page0[0], (GalleryTileSource{K::kLocal, 0}));
  EXPECT_EQ(page0[8], (GalleryTileSource{K::kPage, 7}));
  std::vector<GalleryTileSource> page1 = sources(12, false, 1);
  ASSERT_EQ(page1.size(), 9u);
  // A later page has no local tile, so all nine tiles take page entries and tile k takes entry k.
  // The index counts within the page and does not continue from the eight shown before.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(page1[static_cast<size_t>(k)], (GalleryTileSource{K::kPage, k}));
  // Forced broadcast: forced entry k, the page not consulted.
  std::vector<GalleryTileSource> forced = sources(1, true, 2);
  // With forced entries tile 0 shows entry 0 as well; the local picture gets no tile of its own.
  EXPECT_EQ(forced, (std::vector<GalleryTileSource>{{K::kForced, 0}, {K::kForced, 1}}));
  // Must agree with the sources above: the local tile leaves the gallery on a later page under
  // rule C and under a forced broadcast, but stays under rule B even if a page number is passed.
  EXPECT_TRUE(meetingpresenters::galleryShowsLocalTile(GalleryRule::kC, false, 0));
  EXPECT_FALSE(meetingpresenters::galleryShowsLocalTile(GalleryRule::kC, false, 1));
  EXPECT_TRUE(meetingpresenters::galleryShowsLocalTile(GalleryRule::kB, false, 1));
  EXPECT_FALSE(meetingpresenters::galleryShowsLocalTile(GalleryRule::kA, true, 0));
}

// ---- the tile

TEST(GalleryPresenterTile, FitKeepsTheRatioCentred) {
  struct Case {
    GallerySize tile, video;
    GalleryRect expected;
  };
  const Case cases[] = {
      {{320, 180}, {640, 480}, {40, 0, 240, 180}},
      {{320, 180}, {1280, 720}, {0, 0, 320, 180}},
      {{320, 320}, {1280, 720}, {0, 70, 320, 180}},
      // No ratio: the tile.
      {{320, 180}, {0, 0}, {0, 0, 320, 180}},
      {{320, 180}, {640, 0}, {0, 0, 320, 180}},
  };
  for (const Case& c : cases) EXPECT_TRUE(RectNear(meetingpresenters::galleryFit(c.tile, c.video), c.expected));
}

TEST(GalleryPresenterTile, VideoSizeFallsBackToTheStreamsOwn) {
  EXPECT_EQ(meetingpresenters::galleryVideoSize(false, {640, 480}, {1280, 720}), (GallerySize{640, 480}));
  // One missing dimension discards the pair: the result is the whole 1280 x 720, not 640 with a
  // borrowed height, which would distort the ratio.
  EXPECT_EQ(meetingpresenters::galleryVideoSize(false, {640, 0}, {1280, 720}), (GallerySize{1280, 720}));
  EXPECT_EQ(meetingpresenters::galleryVideoSize(false, {0, 480}, {1280, 720}), (GallerySize{1280, 720}));
  // A share's video size, as it is.
  EXPECT_EQ(meetingpresenters::galleryVideoSize(true, {640, 0}, {1280, 720}), (GallerySize{640, 0}));
}

// The second width is the text width plus 35, or plus 10 when the flag is set and the first width
// drops from 24 to 0: 50 gives 85 or 60. An empty text keeps the fixed part, 35.
TEST(GalleryPresenterTile, CaptionWidths) {
  EXPECT_EQ(meetingpresenters::galleryCaptionWidths(50, false), (meetingpresenters::GalleryCaptionWidths{24, 85}));
  EXPECT_EQ(meetingpresenters::galleryCaptionWidths(50, true), (meetingpresenters::GalleryCaptionWidths{0, 60}));
  EXPECT_EQ(meetingpresenters::galleryCaptionWidths(0, false), (meetingpresenters::GalleryCaptionWidths{24, 35}));
}

// The first argument is heard and the second muted. Mute has to be tested first, or a muted member
// with a remaining sound level would be marked as speaking.
TEST(GalleryPresenterTile, MutedWinsOverHeard) {
  EXPECT_EQ(meetingpresenters::micMark(true, true), MicMark::kOff);
  EXPECT_EQ(meetingpresenters::micMark(false, true), MicMark::kOff);
  EXPECT_EQ(meetingpresenters::micMark(true, false), MicMark::kSpeaking);
  EXPECT_EQ(meetingpresenters::micMark(false, false), MicMark::kOn);
}

TEST(GalleryPresenterTile, TheLocalMicrophone) {
  // A first argument of 0 and a second of true each lead to {false, true}, even with the third
  // argument true. The first field is set just for (2, false, true), and the last call shows that
  // both fields can be false.
  EXPECT_EQ(meetingpresenters::galleryLocalMic(0, false, true), (GalleryMicState{false, true}));
  EXPECT_EQ(meetingpresenters::galleryLocalMic(2, true, true), (GalleryMicState{false, true}));
  EXPECT_EQ(meetingpresenters::galleryLocalMic(2, false, true), (GalleryMicState{true, false}));
  EXPECT_EQ(meetingpresenters::galleryLocalMic(1, false, false), (GalleryMicState{false, false}));
}

TEST(GalleryPresenterTile, PicturesInPlaceOfVideo) {
  struct Case {
    bool phone, is64, video, audio, frame;
    GalleryRemotePicture expected;
  };
  // The order of the checks matters: phone comes before is64, and both win although video and a
  // frame are present. After them, video that is off with audio on gives the audio picture. The
  // last field is true only when no picture stands in and no frame has arrived, so a tile with an
  // audio picture does not also wait for video.
  const Case cases[] = {
      {true, true, true, true, true, {GalleryPicture::kPhone, false}},
      {false, true, true, true, true, {GalleryPicture::kAudio, false}},
      {false, false, true, true, true, {GalleryPicture::kNone, false}},
      {false, false, true, true, false, {GalleryPicture::kNone, true}},
      {false, false, false, false, false, {GalleryPicture::kNone, true}},
      {false, false, false, true, false, {GalleryPicture::kAudio, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(meetingpresenters::galleryRemotePicture(c.phone, c.is64, c.video, c.audio, c.frame), c.expected)
        << c.phone << c.is64 << c.video << c.audio << c.frame;
  }
  // When both flags are set the audio picture wins over the static one, and with neither set
  // nothing covers the local video.
  EXPECT_EQ(meetingpresenters::galleryLocalPicture(true, true), GalleryPicture::kAudio);
  EXPECT_EQ(meetingpresenters::galleryLocalPicture(true, false), GalleryPicture::kStaticPicture);
  EXPECT_EQ(meetingpresenters::galleryLocalPicture(false, false), GalleryPicture::kNone);
}

}  // namespace gallerypresenter_test
