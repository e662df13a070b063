/*
 * Checks the size and layout of a device menu, which row is marked or highlighted, and what its
 * slider and settings button report. The type selects microphone (0), speaker (1) or camera (2),
 * and the row count drives the height. The hover state is not kept by the function: the caller
 * passes in the previous row and gets the next one back in mouseSelectRow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "meetingpresenters/menupresenter.h"

namespace menupresenter_test {

namespace mp = meetingpresenters;

TEST(MenuPresenter, TheHeightFollowsTheKindAndTheRows) {
  struct Row {
    const char* what;
    int32_t type;
    int64_t rows;
    int height;
  };
  // Each row adds 30 to a fixed part: 3 * 30 + 200 = 290 for microphones, 30 + 200 = 230 for a
  // speaker, 2 * 30 + 125 = 185 for cameras. Zero or negative counts and unknown types leave just
  // the 58 of the settings button.
  const Row rows[] = {
      {"three microphones", 0, 3, 290}, {"one speaker", 1, 1, 230},      {"two cameras", 2, 2, 185},
      {"no microphone", 0, 0, 58},      {"no speaker", 1, 0, 58},        {"no camera", 2, 0, 58},
      {"another type", 5, 3, 58},       {"a negative count", 0, -1, 58},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(mp::menuHeight(row.type, row.rows), row.height);
    const mp::MenuLayout layout = mp::menuLayout(row.type, row.rows);
    EXPECT_EQ(layout.height, row.height);
    // The settings button always fills the foot (all of an empty menu).
    EXPECT_EQ(layout.settingsButton, (mp::MenuRect{0, row.height - 58, mp::kMenuWidth, 58}));
  }
}

TEST(MenuPresenter, TheLayoutPutsTheTableOfRowsTimes30InTheSection) {
  const mp::MenuLayout mic = mp::menuLayout(0, 3);
  EXPECT_TRUE(mic.sectionShown);
  EXPECT_EQ(mic.table.height, 90);
  EXPECT_EQ(mic.section.height + mic.separator.height + mic.settingsButton.height, 290);
  // Title above the table, caption and slider below it, all inside.
  EXPECT_LE(mic.title.y + mic.title.height, mic.table.y);
  // y grows downwards here, so a larger y means lower in the menu.
  EXPECT_GE(mic.caption.y, mic.table.y + mic.table.height);
  EXPECT_GE(mic.slider.y, mic.caption.y + mic.caption.height);
  EXPECT_LE(mic.slider.y + mic.slider.height, mic.section.height);
  const mp::MenuLayout camera = mp::menuLayout(2, 2);
  EXPECT_EQ(camera.table.height, 60);
  // Cameras have no volume, so the slider stays a default rectangle.
  EXPECT_EQ(camera.slider, mp::MenuRect{});
  EXPECT_EQ(camera.section.height + 1 + 58, 185);
  const mp::MenuLayout empty = mp::menuLayout(1, 0);
  EXPECT_FALSE(empty.sectionShown);
  EXPECT_EQ(empty.separator, mp::MenuRect{});
}

TEST(MenuPresenter, MarksGoToTheFirstRowOfTheName) {
  const std::vector<std::string> names{"Front", "Back", "Back"};
  struct Row {
    const char* name;
    int64_t row;
  };
  // The match is exact and case sensitive, and of the two Back entries the first, row 1, wins. An
  // empty or absent name gives -1, which marks nothing.
  const Row rows[] = {{"Front", 0}, {"Back", 1}, {"Gone", -1}, {"", -1}, {"back", -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(mp::rowOfName(names, row.name), row.row);
  }
  EXPECT_EQ(mp::rowOfName({}, "Front"), -1);
}

TEST(MenuPresenter, TheRememberedSpeakerGoesBeforeTheBridgesIndex) {
  const std::vector<std::string> names{"Speakers", "Headphones"};
  // A remembered name found in the list overrides index 1. If it is gone or empty, the index
  // passed in is used as it is.
  EXPECT_EQ(mp::speakerRowToShow(names, 1, "Speakers"), 0);
  EXPECT_EQ(mp::speakerRowToShow(names, 1, "Gone"), 1);
  EXPECT_EQ(mp::speakerRowToShow(names, 0, ""), 0);
}

TEST(MenuPresenter, ThePointerMovesTheHoverColourFromRowToRow) {
  struct Row {
    const char* what;
    int64_t before;
    int64_t row;
    mp::MenuHoverStep step;
  };
  // In a step, -1 for revertRow or highlightRow means there is no row to recolour. Moving from 1
  // to 2 reverts 1 and highlights 2, while staying on 2 touches neither and reports no change. A
  // pointer outside the table arrives as -1 and is stored as kMenuNoRow.
  const Row rows[] = {
      {"onto row 1", mp::kMenuNoRow, 1, {-1, 1, 1, true}},
      {"row 1 to row 2", 1, 2, {1, 2, 2, true}},
      {"staying on row 2", 2, 2, {-1, -1, 2, false}},
      {"leaving the table", 2, -1, {2, -1, mp::kMenuNoRow, true}},
      {"outside, still outside", mp::kMenuNoRow, -1, {-1, -1, mp::kMenuNoRow, false}},
      {"onto row 0", mp::kMenuNoRow, 0, {-1, 0, 0, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const mp::MenuHoverStep step = mp::menuHoverStep(row.before, row.row);
    EXPECT_EQ(step.revertRow, row.step.revertRow);
    EXPECT_EQ(step.highlightRow, row.step.highlightRow);
    EXPECT_EQ(step.mouseSelectRow, row.step.mouseSelectRow);
    EXPECT_EQ(step.changed, row.step.changed);
  }
}

TEST(MenuPresenter, TheSlidersAndTheSettingsButton) {
  // Only the value 0 sets the flag; from 1 upwards it is clear and the value passes through.
  EXPECT_EQ(mp::microphoneSliderReport(0), (mp::SliderReport{true, 0}));
  EXPECT_EQ(mp::microphoneSliderReport(1), (mp::SliderReport{false, 1}));
  EXPECT_EQ(mp::microphoneSliderReport(200), (mp::SliderReport{false, 200}));
  struct Row {
    bool micHidden;
    bool speakerHidden;
    bool audio;
  };
  // Audio is chosen unless both parts are hidden, so one visible part is enough.
  const Row rows[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, false, true}};
  for (const Row& row : rows) EXPECT_EQ(mp::settingsShowsAudio(row.micHidden, row.speakerHidden), row.audio);
}

}  // namespace menupresenter_test
