/*
 * Lays out the device menu and works out what changes as the pointer moves over its rows.
 * menuHeight fixes the total height, and menuLayout takes everything else from it, so both must
 * use the same extra heights for each type. Hover state belongs to the caller, who passes the last
 * selected row in and stores the one returned.
 */
#include "meetingpresenters/menupresenter.h"

#include <algorithm>

namespace meetingpresenters {

namespace menupresenter_local {

// Above the table: the section's title.
constexpr int kTitleTop = 8;
constexpr int kTitleHeight = 30;
constexpr int kTableTop = 40;
// Below an audio table: the caption and the slider (101 in all).
constexpr int kCaptionGap = 12;
constexpr int kCaptionHeight = 20;
constexpr int kSliderGap = 8;
constexpr int kSliderHeight = 24;
constexpr int kSideMargin = 12;

}  // namespace menupresenter_local

int menuHeight(int32_t type, int64_t rows) {
  if (rows <= 0) return kMenuEmptyHeight;
  // The cap bounds the product before it is narrowed to int; 5000 rows give the same height as
  // 1000.
  const int64_t capped = std::min<int64_t>(rows, 1000);
  if (type == 0 || type == 1) return static_cast<int>(capped * kMenuRowHeight + kMenuAudioExtraHeight);
  if (type == 2) return static_cast<int>(capped * kMenuRowHeight + kMenuCameraExtraHeight);
  return kMenuEmptyHeight;
}

MenuLayout menuLayout(int32_t type, int64_t rows, int width) {
  using namespace menupresenter_local;
  MenuLayout layout;
  layout.height = menuHeight(type, rows);
  // The button fills the bottom strip. With no section the menu is only that strip, so the button
  // starts at 0.
  layout.settingsButton = {0, layout.height - kMenuEmptyHeight, width, kMenuEmptyHeight};
  const bool known = type == 0 || type == 1 || type == 2;
  layout.sectionShown = known && rows > 0;
  if (!layout.sectionShown) return layout;
  const int sectionHeight = layout.height - kMenuEmptyHeight - 1;
  layout.section = {0, 0, width, sectionHeight};
  layout.separator = {0, sectionHeight, width, 1};
  layout.title = {kSideMargin, kTitleTop, width - 2 * kSideMargin, kTitleHeight};
  // Takes off the extra that menuHeight added, which leaves the height of the rows alone.
  const int tableHeight = layout.height - (type == 2 ? kMenuCameraExtraHeight : kMenuAudioExtraHeight);
  layout.table = {0, kTableTop, width, tableHeight};
  if (type != 2) {
    // A table 60 high puts the caption at 40 + 60 + 12 = 112 and the slider at 112 + 20 + 8 = 140.
    const int captionTop = kTableTop + tableHeight + kCaptionGap;
    layout.caption = {kSideMargin, captionTop, width - 2 * kSideMargin, kCaptionHeight};
    layout.slider = {kSideMargin, captionTop + kCaptionHeight + kSliderGap, width - 2 * kSideMargin, kSliderHeight};
  }
  return layout;
}

int64_t rowOfName(const std::vector<std::string>& names, const std::string& name) {
  // An empty name means no device, even if the list has an empty entry. Among duplicates the first
  // one wins.
  if (name.empty()) return -1;
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int64_t>(it - names.begin());
}

int64_t speakerRowToShow(const std::vector<std::string>& names, int64_t k, const std::string& remembered) {
  const int64_t row = rowOfName(names, remembered);
  // When the remembered name is no longer listed, k is returned without a range check.
  return row >= 0 ? row : k;
}

MenuHoverStep menuHoverStep(int64_t mouseSelectRow, int64_t row) {
  MenuHoverStep step;
  const bool wasOnRow = mouseSelectRow != kMenuNoRow;
  if (row < 0) {
    // The sentinel kMenuNoRow is turned into -1 so that it is not taken for a row to restore.
    step.revertRow = wasOnRow ? mouseSelectRow : -1;
    step.mouseSelectRow = kMenuNoRow;
    step.changed = wasOnRow;
    return step;
  }
  if (row == mouseSelectRow) {
    step.mouseSelectRow = mouseSelectRow;
    return step;
  }
  // Moving from row 2 to row 4 reverts 2, highlights 4 and stores 4.
  step.revertRow = wasOnRow ? mouseSelectRow : -1;
  step.highlightRow = row;
  step.mouseSelectRow = row;
  step.changed = true;
  return step;
}

SliderReport microphoneSliderReport(int64_t value) { return {value == 0, value}; }

bool settingsShowsAudio(bool microphoneSectionHidden, bool speakerSectionHidden) {
  return !(microphoneSectionHidden && speakerSectionHidden);
}

}  // namespace meetingpresenters
