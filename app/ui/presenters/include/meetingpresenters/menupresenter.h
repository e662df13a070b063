#pragma once
// The device menu's rules: its height and the places of its parts for a
// kind and a number of devices, the marks found by name, the pointer's row
// and the colours it changes, what the volume sliders report and which
// settings page the settings button asks for.
//
// Menu types: 0 microphone, 1 speaker, 2 camera (the device kinds of
// devicepresenter.h).

#include <cstdint>
#include <string>
#include <vector>

namespace meetingpresenters {

inline constexpr int kMenuWidth = 200;
inline constexpr int kMenuRowHeight = 30;
inline constexpr int kMenuEmptyHeight = 58;
inline constexpr int kMenuAudioExtraHeight = 200;
inline constexpr int kMenuCameraExtraHeight = 125;
// No row under the pointer.
inline constexpr int64_t kMenuNoRow = 999;

// The menu's height for a kind with that many devices: audio rows × 30 +
// 200, camera rows × 30 + 125; 58 for an empty list or another type.
int menuHeight(int32_t type, int64_t rows);

struct MenuRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const MenuRect&) const = default;
};

// Where the parts lie in a menu of the kind and row count (menu
// coordinates, origin top left). The section holds the title, the table
// and, for audio, the volume caption and slider (their rectangles are in
// the section's coordinates); the separator and the settings button lie
// at the foot (the button's area is the whole of an empty menu).
struct MenuLayout {
  int height = kMenuEmptyHeight;
  bool sectionShown = false;
  MenuRect section;
  MenuRect title;
  MenuRect table;
  MenuRect caption;  // audio only
  MenuRect slider;   // audio only
  MenuRect separator;
  MenuRect settingsButton;
};
MenuLayout menuLayout(int32_t type, int64_t rows, int width = kMenuWidth);

// The first row whose name equals the name, or -1 (an empty name matches
// no row).
int64_t rowOfName(const std::vector<std::string>& names, const std::string& name);

// The speaker to show when the bridge's current output index k is within
// the n devices: the row of the toolbar's remembered name when it is in the
// list, else k.
int64_t speakerRowToShow(const std::vector<std::string>& names, int64_t k, const std::string& remembered);

// The pointer moved onto `row` (-1: outside every row): which row turns
// white again, which turns the hover colour, and the new row under the
// pointer (kMenuNoRow when none).
struct MenuHoverStep {
  int64_t revertRow = -1;  // -1: none
  int64_t highlightRow = -1;
  int64_t mouseSelectRow = kMenuNoRow;
  bool changed = false;
};
MenuHoverStep menuHoverStep(int64_t mouseSelectRow, int64_t row);

// What the microphone slider tells the delegate: muted exactly at 0.
struct SliderReport {
  bool mute = false;
  int64_t value = 0;
  bool operator==(const SliderReport&) const = default;
};
SliderReport microphoneSliderReport(int64_t value);

// The settings button asks for the audio page unless both audio sections
// are hidden.
bool settingsShowsAudio(bool microphoneSectionHidden, bool speakerSectionHidden);

}  // namespace meetingpresenters
