#pragma once
// The meeting window's frame rules: the participants column (300 wide) and
// the small-video column (191 wide) in a window and in full screen, the
// video area under the title bar and over the toolbar, the sizes the window
// takes when full screen ends or when it goes back to its standard size,
// and when the full-screen bars may hide.
//
// Plain values: sizes and positions are device-independent pixels, origin
// top left, y downwards (a child's position is relative to its parent).
// A missing window or screen is passed as the zero rectangle.

#include <optional>

namespace meetingpresenters {

struct FrameSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct FrameRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  FrameSize size() const { return {width, height}; }
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// ---- the constants
inline constexpr int kFrameParticipantsColumnWidth = 300;
inline constexpr int kFrameSmallVideoColumnWidth = 191;
inline constexpr int kFrameToolbarHeight = 77;
inline constexpr int kFrameTitleBarHeight = 26;
// Title bar, toolbar and their separators: the video area in a window is
// the window's height less this.
inline constexpr int kFrameVideoAreaInset = 110;
// The small-video list's width and its gap to the right edge in full screen.
inline constexpr int kFrameSmallVideoListWidth = 186;
inline constexpr int kFrameSmallVideoListGap = 16;
inline constexpr FrameSize kFrameMinimumSize{944, 646};
inline constexpr FrameSize kFrameMinimumSizeWithColumn{1244, 646};
// Full-screen bars hide this long after the pointer last moved.
inline constexpr int kFrameBarsHideDelayMs = 5000;
// The full-screen hint stays this long.
inline constexpr int kFrameFullScreenHintMs = 2000;

// ---- the video area
// The video area's height in a window: the window's height less 110 (never
// below 0).
int videoAreaHeight(int windowHeight);

// ---- the participants column
// The window's frame after the column came (shown) or went (hidden) in a
// window: x, y and height kept, 300 wider or narrower (never below 0).
FrameRect windowFrameForColumn(const FrameRect& window, bool columnShown);

// The window's minimum content size: 1244 x 646 while the column stands in
// a window that is not full screen, otherwise 944 x 646.
FrameSize minimumContentSize(bool columnShown, bool fullScreen);

// The window's frame with the column kept on the screen's available area
// (both in the same coordinates): moved left as little as it takes, never
// past the area's left edge, and narrowed to the area's width where it is
// wider (its video area gives up the rest; the column keeps its 300). The
// zero area leaves the frame as it is.
FrameRect columnFrameOnArea(const FrameRect& frame, const FrameRect& area);

// The minimum content size on an area availableWidth wide: as above, the
// column's minimum lowered to that width (never below 944; 0 for an
// unknown area keeps it).
FrameSize minimumContentSizeOnArea(bool columnShown, bool fullScreen, int availableWidth);

// Where the views stand in full screen (the screen's frame given) with the
// column shown or not: the video area narrows by 300 instead of the window
// growing.
struct FullScreenColumnLayout {
  int meetingTopViewTrailing = 0;     // 300 with the column, 0 without
  int bigVideoViewWidth = 0;          // the screen's width
  FrameRect toolbar;                  // (0, SH - 77, SW - 300 or SW, 77)
  int smallVideoListX = 0;            // SW - 186 - 16 (- 300)
  int showVideoListViewTrailing = 0;  // 316 or 16
  FrameRect gallery;                  // (0, 0, SW - 300 or SW, SH)
  int galleryRightPageTrailing = 0;   // 310 or 8
  int systemMessageCenterX = 0;       // -150 or 0
};
FullScreenColumnLayout fullScreenColumnLayout(const FrameSize& screen, bool columnShown);

// The same in a window: the window's content (the meeting view) given; the
// window is already wider by the column when it is shown.
struct WindowColumnLayout {
  int superLargeStaticViewTrailing = 0;  // -300 with the column, 0 without
  FrameRect toolbar;                     // (0, H - 77, W - 300 or W, 77)
  FrameRect gallery;                     // (0, 0, W, H - 110)
  int galleryRightPageTrailing = 0;      // 310 or 8
  int systemMessageCenterX = 0;          // -150 or 0
};
WindowColumnLayout windowColumnLayout(const FrameSize& view, bool columnShown);

// ---- the big video and the local picture
// The local picture's rectangle: the whole screen in full screen, otherwise
// the video area less the column.
FrameRect localPictureRect(bool fullScreen, const FrameSize& screen, const FrameSize& window, bool columnShown);

// Whether the small-video column stands beside the big video in a window:
// with a forced broadcast unless exactly one stream is forced, otherwise
// unless the meeting has exactly one member.
bool smallVideoColumnShown(bool forceBroadcast, int forceBroadcastCount, int memberCount);

// The big video's explicit frame: the whole screen in full screen; in a
// window the video area less the participants column and less the
// small-video column when each is shown.
FrameRect bigVideoRect(bool fullScreen, const FrameSize& screen, const FrameSize& window, bool columnShown,
                       bool smallVideoColumn);

// Whether the small-video list has anything to show beside the big video
// in the speaker layout.
struct SmallVideoListInputs {
  bool forceBroadcast = false;
  int forceBroadcastCount = 0;
  bool audience = false;
  int playedCount = 0;
  bool vmpPublish = false;
  bool vmpModeNone = true;
  bool playsAssistantStream = false;
  int memberCount = 0;
};
bool smallVideoListHasContent(const SmallVideoListInputs& in);

// ---- full screen and the standard size
// Just before full screen: the size to give back when it ends (the
// window's size) when the participants column is shown, else none.
std::optional<FrameSize> sizeToRecoverBeforeFullScreen(bool columnShown, const FrameSize& window);

// When full screen ended: the window's new size (origin kept), or none to
// leave it. A closed view goes back to the minimum 944 x 646; a window that
// had the column gives back the column's 300 (never below the minimum).
std::optional<FrameSize> sizeAfterFullScreen(bool viewClosed, const std::optional<FrameSize>& recover);

// The standard size: 944 x 646 for a window wider than 944; none in full
// screen, without a window, or at 944 and narrower.
std::optional<FrameSize> standardSize(bool fullScreen, bool hasWindow, const FrameSize& window);

// ---- the full-screen bars
// The bars may hide only in full screen with no menu or chooser open.
struct BarsHideInputs {
  bool fullScreen = false;
  bool manageMenuShown = false;
  bool assistantScaleShown = false;
  bool viewStyleChooserShown = false;
  bool deviceMenuShown = false;
};
bool barsMayHide(const BarsHideInputs& in);

// The top of a view that hangs under the title bar (focus, system
// messages): 26 while the full-screen bars are shown, 0 while hidden (and
// 0 in a window, where the video area starts under the title bar).
int underTitleBarTop(bool fullScreen, bool barsShown);

// The big video's name tag stands at the bottom left, over the toolbar
// while the bars are shown in full screen.
int bigVideoLogoTop(int parentHeight, int logoHeight, bool fullScreen, bool barsShown);

// The recording strip's top: 50 from the screen's top less its height in
// full screen with the bars shown (under the title bar), otherwise 24 less
// its height (its parent's top).
int recStatusTop(int stripHeight, bool fullScreen, bool barsShown);

}  // namespace meetingpresenters
